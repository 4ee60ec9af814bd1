// Action bytes to records: every push type, branch and body targets as record indices,
// and bytes that are cut short or claim too much.
#include "flash/movie/action_reader.h"

#include <gtest/gtest.h>

#include "support/action_assembler.h"

using namespace swftest;
namespace op = flash::op;

namespace {

// Assembles action bytes with ActionAssembler or writes them by hand, runs ReadActions over them
// and checks the resulting record list. Branch offsets, function bodies and try sections, which
// the bytes give as byte counts, must come back as indices into that same list, with bodies kept
// inline after their header. Truncated or malformed input is expected to end the list where the
// damage is rather than throw. A record limit caps the list's length, and Read passes a default
// limit of 1000.
flash::ActionProgram Read(const ActionAssembler& a, size_t maxRecords = 1000) {
    Bytes b = a.Build();
    return flash::ReadActions(b, maxRecords);
}

TEST(ActionReader, PushReadsEveryValueType) {
    ActionAssembler a;
    // Const{300} needs an index wider than one byte, and Int{-7} is read back as a Number.
    a.Push({"text", Float{1.5f}, Null{}, Undefined{}, Reg{3}, true, 1234.5678, Int{-7}, Const{2}, Const{300}});
    auto p = Read(a);
    ASSERT_EQ(p->records.size(), 2u);  // Push, End
    const auto& v = p->records[0].values;
    ASSERT_EQ(v.size(), 10u);
    using K = flash::PushValue;
    struct Want {
        K::Kind kind;
        double number;
        uint32_t index;
    };
    // Only the field that matches the kind is set and the others stay 0. A Boolean keeps its value
    // as number 1.
    const Want want[] = {{K::String, 0, 0},  {K::Number, 1.5, 0},    {K::Null, 0, 0},  {K::Undefined, 0, 0},
                         {K::Register, 0, 3}, {K::Boolean, 1, 0},    {K::Number, 1234.5678, 0},
                         {K::Number, -7, 0},  {K::Constant, 0, 2},   {K::Constant, 0, 300}};
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i].kind, want[i].kind) << "value " << i;
        EXPECT_EQ(v[i].number, want[i].number) << "value " << i;
        EXPECT_EQ(v[i].index, want[i].index) << "value " << i;
    }
    EXPECT_EQ(v[0].text, "text");
}

TEST(ActionReader, BranchesAndBodiesBecomeRecordIndices) {
    ActionAssembler body;
    body.Push({1}).Op(op::Return);
    ActionAssembler a;
    a.Label("top")                          // 0
        .Push({true})                       // 0
        .If("skip")                         // 1 -> 4
        .Op(op::Play)                       // 2
        .Jump("top")                        // 3 -> 0
        .Label("skip")
        .DefineFunction("f", {"x"}, body)   // 4, body 5..6, continues at 7
        .Op(op::Stop);                      // 7
    auto p = Read(a);
    // The records are Push, If, Play, Jump, DefineFunction, the body's Push and Return, Stop and
    // End.
    ASSERT_EQ(p->records.size(), 9u);
    EXPECT_EQ(p->records[1].code, op::If);
    EXPECT_EQ(p->records[1].target, 4u);
    EXPECT_EQ(p->records[3].target, 0u);
    ASSERT_TRUE(p->records[4].function);
    EXPECT_EQ(p->records[4].function->name, "f");
    EXPECT_EQ(p->records[4].function->params, std::vector<std::string>{"x"});
    // A function record's target is the record that follows its body.
    EXPECT_EQ(p->records[4].target, 7u);
    EXPECT_EQ(p->records[7].code, op::Stop);
}

TEST(ActionReader, BranchTargetsOutsideTheRecordsAreMarked) {
    struct Case {
        const char* name;
        int16_t offset;  // from the end of the Jump, which is record 0 of [Jump, Push 1, End]
        uint32_t want;
    };
    // Push {1} as a double is 1 + 2 + 9 = 12 bytes; End is 1 byte.
    const Case cases[] = {
        {"next record", 0, 1},
        {"End record", 12, 2},
        {"just past the last record", 13, 3},
        {"far past the end", 1000, 3},
        {"inside the push", 5, flash::kBadTarget},
        {"before the block", -100, flash::kBadTarget},
    };
    // An offset of 0 lands on the Push and 12 lands on End. Offsets past the last record clamp to
    // the record count, 3. Offsets landing inside a record or before the block give kBadTarget.
    for (const Case& c : cases) {
        // A hand-written Jump record with a 2-byte little-endian offset, followed by the assembled
        // Push and its End.
        Bytes b{0x99, 2, 0, static_cast<uint8_t>(c.offset), static_cast<uint8_t>(c.offset >> 8)};
        Bytes push = ActionAssembler().Push({1.0}).Build();
        b.insert(b.end(), push.begin(), push.end());
        auto p = flash::ReadActions(b, 100);
        ASSERT_EQ(p->records.size(), 3u) << c.name;
        EXPECT_EQ(p->records[0].target, c.want) << c.name;
    }
}

TEST(ActionReader, MalformedBytesEndTheBlockWhereTheyStand) {
    struct Case {
        const char* name;
        Bytes bytes;
        size_t records;
    };
    // Each count is the number of records kept. Reading stops at the damage without throwing, and
    // a string missing its terminator is read to the end of the block rather than refused.
    const Case cases[] = {
        {"length runs past the end", {0x06, 0x96, 10, 0, 0, 'a'}, 1},
        {"record header cut", {0x07, 0x96, 1}, 1},
        {"push of an unknown type", {0x06, 0x96, 2, 0, 42, 0x07}, 1},
        {"string without its terminator reads to the end", {0x8C, 2, 0, 'a', 'b', 0x06}, 2},
        {"function header cut short", {0x9B, 3, 0, 'f', 0, 1, 0x06}, 0},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        auto p = flash::ReadActions(c.bytes, 100);
        EXPECT_EQ(p->records.size(), c.records) << c.name;
    }
}

TEST(ActionReader, FunctionBodiesAndTryBlocksAreBounded) {
    // A body claiming more bytes than follow runs to the end of the block.
    Bytes b{0x9B, 5, 0, 0, 0, 0, 0xFF, 0x7F, 0x06, 0x07};
    auto p = flash::ReadActions(b, 100);
    ASSERT_EQ(p->records.size(), 3u);
    // The function record's target is 3, equal to the record count, because its body runs to the
    // end of the block.
    EXPECT_EQ(p->records[0].target, 3u);

    ActionAssembler body, handler, cleanup;
    body.Op(op::Play);
    handler.Op(op::Stop).Op(op::Stop);
    cleanup.Op(op::NextFrame);
    ActionAssembler a;
    a.Try(body, "e", &handler, &cleanup).Op(op::PreviousFrame);
    p = Read(a);
    // The records are Try, Play, Stop, Stop, NextFrame, PreviousFrame and End. So the catch begins
    // at 2, the finally at 4, and the code after the try at 5.
    ASSERT_EQ(p->records.size(), 7u);
    const flash::TryHeader& t = *p->records[0].tryBlock;
    EXPECT_TRUE(t.hasCatch);
    EXPECT_TRUE(t.hasFinally);
    EXPECT_EQ(t.catchName, "e");
    EXPECT_EQ(t.catchBegin, 2u);
    EXPECT_EQ(t.finallyBegin, 4u);
    EXPECT_EQ(t.end, 5u);
}

TEST(ActionReader, DefineFunction2KeepsRegistersAndPreloads) {
    ActionAssembler body;
    body.Op(op::Return);
    ActionAssembler a;
    // Parameters are kept in order together with their register numbers, including 0.
    a.DefineFunction2("g", 5, 0x0401 | 0x4000, {{2, "a"}, {0, "b"}}, body);
    auto p = Read(a);
    const flash::FunctionHeader& f = *p->records[0].function;
    EXPECT_TRUE(f.version2);
    EXPECT_EQ(f.registerCount, 5);
    EXPECT_EQ(f.paramRegisters, (std::vector<uint8_t>{2, 0}));
    EXPECT_EQ(f.params, (std::vector<std::string>{"a", "b"}));
    // The flag word given above must come back as exactly these three preload flags.
    EXPECT_EQ(f.flags, flash::FunctionHeader::PreloadArguments | flash::FunctionHeader::PreloadRoot |
                           flash::FunctionHeader::PreloadGlobal);
}

TEST(ActionReader, RecordsStopAtTheLimit) {
    ActionAssembler a;
    for (int i = 0; i < 50; ++i) a.Op(op::Play);
    // Fifty Play records with a limit of 10 stop at 10, so End is never reached.
    EXPECT_EQ(Read(a, 10)->records.size(), 10u);
}

}  // namespace
