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
        {"so does a method call that takes the clip away",
         A().Push({3, 1, "_root"}).Op(op::GetVariable).Push({"gotoAndStop"}).Op(op::CallMethod).Op(op::Pop)
             .Push({"after"}).Op(op::Trace),
         "root 3\n", 2},
        {"a plain call after tellTarget acts on the target",
         A().SetTarget("_root").Push({3, 1, "gotoAndStop"}).Op(op::CallFunction).Op(op::Pop).Push({"after"})
             .Op(op::Trace),
         "root 3\n", 2},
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

namespace {

// A function called by a path ("mc.f", "_root.mc:f") runs with this set to the clip the
// path leads to, not to the timeline that calls it.
TEST(ScriptTargets, AFunctionCalledByAPathRunsOnWhatThePathLeadsTo) {
    A body;
    body.Push({"this"}).Op(op::GetVariable).Op(op::Trace);
    A inner;
    inner.DefineFunction("f", {}, body);
    A calls;
    for (const char* name : {"mc.f", "_root.mc:f", "/mc:f", "f"}) calls.Push({0, name}).Op(op::CallFunction).Op(op::Pop);
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {DoAction(inner), ShowFrame()}));
    Place mc;
    mc.characterId = 5;
    mc.name = "mc";
    m.Add(PlaceObject2(mc)).Add(ShowFrame());
    m.Add(DoAction(calls)).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m, 2), "_level0.mc\n_level0.mc\n_level0.mc\n");
}

}  // namespace

namespace {

// A path whose steps are variables holding objects reaches them: "/obj:x" reads and
// writes x of the object in the root's variable obj, and dots after the colon go deeper.
TEST(ScriptTargets, AVariablePathLeadsThroughObjects) {
    A a;
    a.Push({"obj", "inner", 0}).Op(op::InitObject).Push({1}).Op(op::InitObject).Op(op::DefineLocal);
    a.SetVar("/obj:Made", 1);
    a.SetVar("/obj:inner.deep", 2);
    a.Push({"obj"}).Op(op::GetVariable).Push({"made"}).Op(op::GetMember).Op(op::Trace);
    a.Push({"/obj:inner.deep"}).Op(op::GetVariable).Op(op::Trace);
    a.Push({"/nothing:x"}).Op(op::GetVariable).Op(op::Trace);
    a.SetVar("/obj:inner.deep.past", 3);  // a number holds no member: nothing happens
    a.Push({"_root.obj.inner.deep"}).Op(op::GetVariable).Op(op::Trace);
    EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(a, 6)), "1\n2\nundefined\n2\n");
}

// A frame given as "_root.mc.2" or "_root.mc.label" is a frame of the clip the dotted path
// before its last dot leads to, both for jumps and frame calls; a slash path needs a colon.
TEST(ScriptTargets, AFrameAfterADottedPathIsThatClipsFrame) {
    A frame2;
    frame2.Push({"mc frame 2"}).Op(op::Trace);
    MovieBuilder m;
    m.Add(DefineSprite(5, 2, {DoAction(A().Op(op::Stop)), ShowFrame(), FrameLabel("two"), DoAction(frame2),
                              ShowFrame()}));
    Place mc;
    mc.characterId = 5;
    mc.name = "mc";
    A calls;
    calls.Push({"_root.mc.2"}).Op(op::Call);
    calls.Push({"/mc/2"}).Op(op::Call);  // no frame: nothing runs
    calls.Push({"_root.mc.two"}).GotoFrame2(false);
    m.Add(PlaceObject2(mc)).Add(ShowFrame());
    m.Add(DoAction(calls)).Add(DoAction(A().Op(op::Stop))).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m, 3), "mc frame 2\nmc frame 2\n");
}

}  // namespace

namespace {

// SWF 4 keeps a clip's variables apart from its properties and children: GetVariable
// reads neither "/mc:_x" nor "mc" nor "_root", which SWF 5 reads as the property and clips.
TEST(ScriptTargets, Swf4VariablesAreApartFromPropertiesAndClips) {
    A reads;
    reads.SetVar("/mc:v", "set");
    for (const char* name : {"/mc:v", "/mc:_x", "mc", "_root"}) reads.Push({name}).Op(op::GetVariable).Op(op::Trace);
    reads.Push({"mc", 0}).Op(op::GetProperty).Op(op::Trace);
    const std::pair<uint8_t, const char*> cases[] = {
        {4, "set\nundefined\nundefined\nundefined\n7\n"},
        {5, "set\n7\n_level0.mc\n_level0\n7\n"},
    };
    for (const auto& [version, traced] : cases) {
        MovieBuilder m;
        m.version = version;
        m.Add(DefineSprite(5, 1, {ShowFrame()}));
        Place mc;
        mc.characterId = 5;
        mc.name = "mc";
        Matrix at;
        at.translateX = 140;  // _x 7
        mc.matrix = at;
        m.Add(PlaceObject2(mc)).Add(DoAction(reads)).Add(ShowFrame());
        EXPECT_EQ(flashtest::Traced(m), traced) << "SWF " << int(version);
    }
}

}  // namespace

namespace {

// tellTarget binds the clip its path names then: a clip made later under the same name at
// a lower depth, which the name would now find first, does not take its place.
TEST(ScriptTargets, TellTargetKeepsTheClipItFound) {
    auto make = [](A& a, const char* name, int depth) {
        a.Push({depth, name, 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod);
        a.Push({"v", depth}).Op(op::SetMember);
    };
    A a;
    make(a, "a", 10);
    a.SetTarget("a");
    make(a, "a", 5);
    a.Push({"v"}).Op(op::GetVariable).Op(op::Trace);
    a.SetTarget("");
    a.Push({"a"}).Op(op::GetVariable).Push({"v"}).Op(op::GetMember).Op(op::Trace);
    EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(a, 7)), "10\n5\n");
}

}  // namespace

namespace {

// Level names ("_level0", "_flash", "_level4294967296") name levels from any clip, after the
// clip's own variables; a child named like a property stands before the property for
// members, but not for the property action.
TEST(ScriptTargets, LevelNamesAndChildrenNamedLikeProperties) {
    A a;
    for (const char* name : {"_flash", "_level0a", "_level4294967296", "_level1", "_level-1"})
        a.Push({name}).Op(op::GetVariable).Op(op::Trace);
    a.Push({"_root"}).Op(op::GetVariable).Push({"_x"}).Op(op::GetMember).Op(op::Trace);
    a.Push({"_root", 0}).Op(op::GetProperty).Op(op::Trace);
    a.Push({"_root"}).Op(op::GetVariable).Push({"_level0", 50}).Op(op::SetMember);
    a.Push({"_level0"}).Op(op::GetVariable).Op(op::Trace);
    MovieBuilder m;
    m.version = 8;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    Place child;
    child.characterId = 5;
    child.name = "_x";
    m.Add(PlaceObject2(child)).Add(DoAction(a)).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m),
              "_level0\n_level0\n_level0\nundefined\nundefined\n_level0._x\n0\n50\n");
}

}  // namespace
