// Targets of timeline code whose clips leave the stage while it runs: where variables,
// frame calls and later tellTargets then go.
#include <gtest/gtest.h>

#include "flash/avm1/script_test_util.h"
#include "flash/movie/action_reader.h"

using namespace swftest;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

A Trace(A a, const char* name) {
    a.Push({name}).Op(op::GetVariable).Op(op::Trace);
    return a;
}

// Root frame 1 places clip "mc" (depth 1, runs `code` in its first frame) and clip "t"
// (depth 2, no code), sets v = "root" and stops; frame 2 has only "mc"; frame 3 has no
// clips and traces "root 3" (when entered, and when called).
struct Played {
    std::string traced;
    uint32_t rootFrame = 0;
};

Played PlayWith(const A& code) {
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {DoAction(code), ShowFrame()}));
    m.Add(DefineSprite(6, 1, {ShowFrame()}));
    Place mc;
    mc.characterId = 5;
    mc.name = "mc";
    Place t;
    t.depth = 2;
    t.characterId = 6;
    t.name = "t";
    m.Add(DoAction(A().SetVar("v", "root").Op(op::Stop)));
    m.Add(PlaceObject2(mc)).Add(PlaceObject2(t)).Add(ShowFrame());
    m.Add(RemoveObject2(2)).Add(ShowFrame());
    m.Add(RemoveObject2(1)).Add(DoAction(A().Push({"root 3"}).Op(op::Trace))).Add(ShowFrame());
    swftest::Bytes bytes = m.Build();
    auto movie = flash::LoadMovie(bytes, {});
    flash::MovieRunner runner(*movie, flash::NewActionScriptMachine(*movie));
    Played run;
    runner.SetTraceSink([&](const std::string& line) { run.traced += line + "\n"; });
    flash::StageState state = runner.Load();
    run.rootFrame = state.root.frame;
    return run;
}

// mc sends the root to its third frame, which takes mc itself away.
A RemoveSelf() {
    return A().SetVar("v", "mc").SetTarget("_root").GotoFrame(2).SetTarget("");
}

TEST(ScriptTargets, CodeOfARemovedClipFallsBackToItsClipThenTheRoot) {
    struct Case {
        const char* name;
        A code;
        const char* traced;
        uint32_t rootFrame;
    };
    const Case cases[] = {
        {"variables of a removed clip are the root's", Trace(RemoveSelf(), "v"), "root\nroot 3\n", 2},
        {"a variable set there goes to the root", Trace(RemoveSelf().SetVar("w", "set"), "_root.w"), "set\nroot 3\n", 2},
        {"a removed target gives way to the clip the code runs for",
         Trace(A().SetVar("v", "mc").SetTarget("/t").Push({2, 1, "_root"}).Op(op::GetVariable)
                   .Push({"gotoAndStop"}).Op(op::CallMethod).Op(op::Pop), "v"),
         "mc\n", 1},
        {"from a removed clip a tellTarget reaches nothing", RemoveSelf().SetTarget("_root").GotoFrame(0), "root 3\n", 2},
        {"a method that takes the clip away ends the clip's code",
         A().Push({3, 1, "_root"}).Op(op::GetVariable).Push({"gotoAndStop"}).Op(op::CallMethod).Op(op::Pop)
             .Push({"after"}).Op(op::Trace),
         "root 3\n", 2},
        {"a frame call runs the root's frame and ends the removed clip's code",
         RemoveSelf().Push({3}).Op(op::Call).Push({"after"}).Op(op::Trace), "root 3\nroot 3\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Played run = PlayWith(c.code);
        EXPECT_EQ(run.traced, c.traced);
        EXPECT_EQ(run.rootFrame, c.rootFrame);
    }
}

}  // namespace

namespace {

TEST(ScriptTargets, APlainCallRunsOnTheTimelineUnlessTheFunctionIsAnotherFunctionsOwn) {
    // Traces whether this is the root, then whether it has the caller's local "mark".
    A body;
    body.Push({"this"}).Op(op::GetVariable).Push({"_root"}).Op(op::GetVariable).Op(op::Equals2).Op(op::Trace);
    body.Push({"this"}).Op(op::GetVariable).Push({"mark"}).Op(op::GetMember).Op(op::Trace);
    A outer;
    outer.Push({"mark", "local"}).Op(op::DefineLocal);
    outer.DefineFunction("inner", {}, body);
    outer.Push({0, "inner"}).Op(op::CallFunction).Op(op::Pop);
    outer.Push({0, "top"}).Op(op::CallFunction).Op(op::Pop);
    A code;
    code.DefineFunction("top", {}, body).DefineFunction("outer", {}, outer);
    code.Push({0, "outer"}).Op(op::CallFunction).Op(op::Pop);
    MovieBuilder m;
    m.Add(DoAction(code)).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m), "false\nlocal\ntrue\nundefined\n");
}

}  // namespace
