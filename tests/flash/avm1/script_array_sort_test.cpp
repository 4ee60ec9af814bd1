// Array.sort follows the reference player's quicksort: a comparison function sees the
// same calls in the same order, and ties keep the order that player leaves them in.
#include <gtest/gtest.h>

#include "flash/avm1/script_test_util.h"
#include "flash/movie/action_reader.h"

using namespace swftest;
using flashtest::Traced;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

// r1 = [0, 1, ..., n-1].
A& CountingArray(A& a, int n) {
    for (int i = n - 1; i >= 0; --i) a.Push({i});
    return a.Push({n}).Op(op::InitArray).StoreRegister(1).Op(op::Pop);
}

// r1.sort(args...) with the result dropped, then trace(r1).
A& SortAndTrace(A& a, std::initializer_list<PushItem> argsReversed, int count) {
    a.Push(argsReversed).Push({count, Reg{1}, "sort"}).Op(op::CallMethod).Op(op::Pop);
    return a.Push({Reg{1}}).Op(op::Trace);
}

TEST(ScriptArraySort, ComparisonFunctionSeesTheReferenceCallsInOrder) {
    struct Case {
        int answer;  // what the comparison function always answers
        const char* want;
    };
    // Each call traces its two arguments (the pivot first), the sorted array comes last.
    const Case cases[] = {
        {0, "01 04 03 02 01 12 14 13 12 23 24 23 34 0,1,2,3,4"},
        {1, "01 02 03 04 41 42 43 31 32 21 1,2,3,4,0"},
        {-1, "01 04 03 02 01 12 14 13 12 23 24 23 34 0,1,2,3,4"},
    };
    for (const Case& c : cases) {
        // r1.sort(f), f pushed as a value.
        A b;
        CountingArray(b, 5);
        b.DefineFunction("f", {"a", "b"},
                         A().Push({"a"}).Op(op::GetVariable).Push({"b"}).Op(op::GetVariable).Op(op::StringAdd).Op(op::Trace)
                             .Push({c.answer}).Op(op::Return));
        b.Push({"f"}).Op(op::GetVariable).Push({1, Reg{1}, "sort"}).Op(op::CallMethod).Op(op::Pop);
        b.Push({Reg{1}}).Op(op::Trace);
        std::string got = Traced(flashtest::OneFrame(b, 7));
        for (char& ch : got) ch = ch == '\n' ? ' ' : ch;
        EXPECT_EQ(got, std::string(c.want) + " ") << "always " << c.answer;
    }
}

TEST(ScriptArraySort, TiesKeepTheReferenceOrder) {
    A a;
    for (const char* s : {"a", "C", "c", "B", "a", "A", "b"}) a.Push({s});
    a.Push({7}).Op(op::InitArray).StoreRegister(1).Op(op::Pop);
    SortAndTrace(a, {1}, 1);  // CASEINSENSITIVE
    EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), "a,A,a,b,B,c,C\n");
}

TEST(ScriptArraySort, LongOrderedArraySortsWithinTheFrame) {
    // Ordered input is the quicksort's worst case: quadratic comparisons, deep ranges.
    constexpr int n = 3000;
    A a;
    a.Push({0}).Op(op::InitArray).StoreRegister(1).Op(op::Pop);
    a.Push({0}).StoreRegister(2).Op(op::Pop);
    a.Label("loop").Push({Reg{2}, n}).Op(op::Less2).Op(op::Not).If("done");
    a.Push({Reg{2}, 1, Reg{1}, "push"}).Op(op::CallMethod).Op(op::Pop);
    a.Push({Reg{2}}).Op(op::Increment).StoreRegister(2).Op(op::Pop).Jump("loop").Label("done");
    a.Push({16, 1, Reg{1}, "sort"}).Op(op::CallMethod).Op(op::Pop);  // NUMERIC
    a.Push({Reg{1}, 0}).Op(op::GetMember).Push({"-"}).Op(op::StringAdd);
    a.Push({Reg{1}, n - 1}).Op(op::GetMember).Op(op::StringAdd).Op(op::Trace);
    EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), "0-2999\n");
}

}  // namespace
