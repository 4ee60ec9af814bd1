// Scripts driving timelines: stops and jumps of the main timeline and of clips, the
// display list a backward jump rebuilds, clip events, init actions, clips that scripts
// create and remove, registered classes and interval timers.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "flash/avm1/script_test_util.h"
#include "flash/movie/action_reader.h"

using namespace swftest;
using flashtest::Clip;
using flashtest::RunMovie;
using flashtest::Var;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

// Opaque red fill shared by every rectangle shape here. Colour plays no part in any expectation.
constexpr RGBA kRed{255, 0, 0, 255};

// name = name + text, on the root: the order things ran in.
A Append(const char* text) {
    // The assembled code pushes the root path twice. The first copy is the SetVariable target; the
    // second is read through GetVariable and joined with text by Add2. Each call therefore leaves
    // one more piece in "order", and several tests read the order in which handlers and frames ran
    // from it. On the first append the variable is undefined.
    A a;
    a.Push({"/:order", "/:order"}).Op(op::GetVariable).Push({text}).Op(op::Add2).Op(op::SetVariable);
    return a;
}

// /:name = /:name + 1
A Count(const char* name) {
    // Building the "/:" path here lets one helper count any root variable. Examples are "ticks"
    // for clip enterFrame events and "n" for timer and onEnterFrame runs.
    std::string path = std::string("/:") + name;
    A a;
    // Increment on a value read before it is set starts from undefined, yet the tests expect "1"
    // after one run. The first increment therefore yields 1.
    a.Push({path, path}).Op(op::GetVariable).Op(op::Increment).Op(op::SetVariable);
    return a;
}

// Returns ticks + 1 entries: the root's 0-based frame at load, then one more after each Tick. The
// first entry shows where the first frame's own script left the root before any tick.
std::vector<uint32_t> RootFrames(flashtest::RunningMovie& m, int ticks) {
    std::vector<uint32_t> frames{m.state.root.frame};
    for (int i = 0; i < ticks; ++i) {
        m.Tick();
        frames.push_back(m.state.root.frame);
    }
    return frames;
}

// Each case builds four root frames, with the script on scriptFrame and the label "end" on frame
// 3. The root's frame is then traced through as many ticks as the expected list needs.
TEST(ScriptTimeline, StopsAndJumpsOfTheMainTimeline) {
    struct Case {
        const char* name;
        int scriptFrame;  // 0-based frame whose DoAction holds the script
        A script;
        std::vector<uint32_t> frames;  // the root's frame at load and after each tick
    };
    // In the loop case the script on frame 2 jumps back to 0 and plays, so frame 2 is never seen:
    // 0, 1, 0, 1. GotoFrame2 reads its number from 1, so a pushed 3 stands at 0-based frame 2. The
    // WaitForFrame case stays at 0 because frame 3 is loaded, so its one skipped action, Stop,
    // runs. An unknown label leaves playback looping 0, 1, 2, 3, 0.
    std::vector<Case> cases = {
        {"stop", 1, A().Op(op::Stop), {0, 1, 1, 1, 1}},
        {"gotoAndPlay loops back within the frame", 2, A().GotoFrame(0).Op(op::Play), {0, 1, 0, 1, 0, 1}},
        {"a label jump stops there", 1, A().GotoLabel("end"), {0, 3, 3, 3}},
        {"a jump to a label by name, playing", 0, A().Push({"end"}).GotoFrame2(true), {3, 3, 3, 3}},
        {"a jump by number, stopped", 0, A().Push({3}).GotoFrame2(false), {2, 2, 2}},
        {"next frame stops there", 1, A().Op(op::NextFrame), {0, 2, 2, 2}},
        {"previous frame stops there", 2, A().Op(op::PreviousFrame), {0, 1, 1, 1}},
        {"every frame is loaded: nothing is skipped", 0, A().WaitForFrame(3, 1).Op(op::Stop), {0, 0, 0}},
        {"an unknown label does nothing", 1, A().GotoLabel("nowhere"), {0, 1, 2, 3, 0}},
    };
    // Each case gets a fresh builder and movie, so no state carries between cases.
    for (const Case& c : cases) {
        MovieBuilder m;
        for (int f = 0; f < 4; ++f) {
            // The label tag goes before the frame's other tags so that it names frame 3 (0-based),
            // which is where the label cases land.
            if (f == 3) m.Add(FrameLabel("end"));
            if (f == c.scriptFrame) m.Add(DoAction(c.script));
            m.Add(ShowFrame());
        }
        auto movie = RunMovie(m);
        // The tick count is one less than the expected list, because the list also holds the frame
        // at load.
        EXPECT_EQ(RootFrames(movie, int(c.frames.size()) - 1), c.frames) << c.name;
    }
}

// A three-frame sprite 5 holding a red square, placed as "mc" at depth 1.
MovieBuilder WithClip(const std::vector<Tag>& spriteFrame2, const std::vector<Tag>& rootFrame1) {
    // Character 1 is the square and 5 the sprite. The caller's sprite tags land in the sprite's
    // second frame, so a Stop there leaves the clip at 0-based frame 1.
    MovieBuilder m;
    m.Add(RectangleShape(1, 0, 0, 200, 200, kRed));
    // The sprite's first frame places the square at depth 1, so the clip has content from its
    // first frame.
    std::vector<Tag> sprite{PlaceObject(1, 1, Matrix{}), ShowFrame()};
    sprite.insert(sprite.end(), spriteFrame2.begin(), spriteFrame2.end());
    // The two ShowFrames after the caller's tags end frames 2 and 3, giving the sprite the three
    // frames its header states.
    sprite.push_back(ShowFrame());
    sprite.push_back(ShowFrame());
    m.Add(DefineSprite(5, 3, sprite));
    Place p;
    p.characterId = 5;
    p.name = "mc";
    // The clip goes on the root's first frame before rootFrame1's tags, so a root script in that
    // frame can already find "mc".
    m.Add(PlaceObject2(p));
    m.Add(rootFrame1);
    m.Add(ShowFrame());
    return m;
}

// Three ways to stop the clip: its own Stop in frame 2, the root using SetTarget, and a
// gotoAndStop method call.
TEST(ScriptTimeline, ClipsStopThemselvesOrAreToldTo) {
    // The clip reaches its second frame on the first tick and runs Stop there. Later ticks leave
    // it at 0-based frame 1.
    auto ownStop = RunMovie(WithClip({DoAction(A().Op(op::Stop))}, {}));
    ownStop.Tick(4);
    EXPECT_EQ(Clip(ownStop.state, "mc")->frame, 1u);

    // The root's first-frame script targets "mc" and stops it before it ever advances.
    // SetTarget("") then returns to the root, so the root is not stopped and keeps playing.
    auto told = RunMovie(WithClip({}, {DoAction(A().SetTarget("mc").Op(op::Stop).SetTarget(""))}));
    told.Tick(4);
    EXPECT_EQ(Clip(told.state, "mc")->frame, 0u);

    // For CallMethod the argument 3 and count 1 sit below the object and method name. gotoAndStop
    // counts from 1, so 3 lands on 0-based 2 at once, within the first frame.
    auto method = RunMovie(WithClip({}, {DoAction(A().Push({3, 1, "mc"}).Op(op::GetVariable).Push({"gotoAndStop"}).Op(op::CallMethod))}));
    EXPECT_EQ(Clip(method.state, "mc")->frame, 2u);
    method.Tick(2);
    EXPECT_EQ(Clip(method.state, "mc")->frame, 2u);
}

// Frames 0 to 2 place 10 at depth 1 and 11 at depth 2, then remove depth 1 and place 12 at depth
// 3. Frame 3 jumps back to 0-based frame 1.
TEST(ScriptTimeline, ABackwardJumpRebuildsTheFrameKeepingWhatStays) {
    MovieBuilder m;
    m.Add(RectangleShape(10, 0, 0, 100, 100, kRed));
    m.Add(RectangleShape(11, 0, 0, 100, 100, kRed));
    m.Add(RectangleShape(12, 0, 0, 100, 100, kRed));
    m.Add(PlaceObject(10, 1, Matrix{})).Add(ShowFrame());
    m.Add(PlaceObject(11, 2, Matrix{})).Add(ShowFrame());
    m.Add(RemoveObject2(1)).Add(PlaceObject(12, 3, Matrix{})).Add(ShowFrame());
    m.Add(DoAction(A().GotoFrame(1))).Add(ShowFrame());
    auto movie = RunMovie(m);
    // Three ticks reach frame 3, whose action jumps back. The root then stands at frame 1 with the
    // display list that frame implies: depth 1 holds 10 again, depth 2 holds 11, and depth 3's
    // shape from the later frame is gone.
    movie.Tick(3);
    EXPECT_EQ(movie.state.root.frame, 1u);
    std::vector<std::pair<int32_t, uint16_t>> shown;
    for (const flash::DisplayObject& o : movie.state.root.children) shown.push_back({o.depth, o.characterId});
    EXPECT_EQ(shown, (std::vector<std::pair<int32_t, uint16_t>>{{1, 10}, {2, 11}}));
}

// The clip is first sent to its last frame, 0-based 2, so a jump that does nothing leaves 2
// showing.
TEST(ScriptTimeline, GotoFrameNumbersWrapTo32BitsAndZeroOrLessDoesNothing) {
    struct Case {
        double frame;
        uint32_t shown;  // 0-based, the clip standing at its last frame (2) before
    };
    // Examples: 4294967298 wraps modulo 2^32 to 2, which is 0-based 1. 2147483648 and -2147483648
    // are negative as 32-bit numbers, so nothing happens. NaN, 0 and -99 name no frame either. 999
    // stops at the last frame, 2.
    for (const Case& c : std::vector<Case>{{1, 0}, {2, 1}, {999, 2}, {0, 2}, {-99, 2}, {4294967298.0, 1},
                                           {2147483648.0, 2}, {-2147483648.0, 2}, {std::nan(""), 2}}) {
        A a;
        // The Pop drops the first call's return value, so the second call's stack is not
        // disturbed.
        a.Push({3, 1, "mc"}).Op(op::GetVariable).Push({"gotoAndStop"}).Op(op::CallMethod).Op(op::Pop);
        a.Push({c.frame, 1, "mc"}).Op(op::GetVariable).Push({"gotoAndStop"}).Op(op::CallMethod);
        auto movie = RunMovie(WithClip({}, {DoAction(a)}));
        EXPECT_EQ(Clip(movie.state, "mc")->frame, c.shown) << c.frame;
    }
}

TEST(ScriptTimeline, AMethodsTimelineActionsActWhereItWasDefinedFromSwf6) {
    // Versions 5 and 6 run the same movie and differ only in which timeline the method's GotoFrame
    // and Stop act on.
    for (uint8_t version : {5, 6}) {
        MovieBuilder m;
        m.version = version;
        // The sprite stops itself in its first frame, so it stays at 0 unless the method's actions
        // move it.
        m.Add(DefineSprite(5, 3, {DoAction(A().Op(op::Stop)), ShowFrame(), ShowFrame(), ShowFrame()}));
        Place p;
        p.characterId = 5;
        p.name = "mc";
        m.Add(PlaceObject2(p));
        // mc.jump = function () { gotoAndStop(3); }; mc.jump();
        A a;
        // DefineFunction with an empty name leaves the function on the stack as the value that
        // SetMember assigns to mc.jump. Its body is gotoAndStop on 0-based frame 2.
        a.Push({"mc"}).Op(op::GetVariable).Push({"jump"}).DefineFunction("", {}, A().GotoFrame(2).Op(op::Stop));
        a.Op(op::SetMember);
        // After the call the root runs Stop. From SWF 6 the method's jump has already moved the
        // root to 2. In SWF 5 the jump went to mc, and the root stays at 0.
        a.Push({0, "mc"}).Op(op::GetVariable).Push({"jump"}).Op(op::CallMethod).Op(op::Pop).Op(op::Stop);
        m.Add(DoAction(a)).Add(ShowFrame()).Add(ShowFrame()).Add(ShowFrame());
        auto movie = RunMovie(m);
        bool onRoot = version >= 6;
        EXPECT_EQ(movie.state.root.frame, onRoot ? 2u : 0u) << int(version);
        EXPECT_EQ(Clip(movie.state, "mc")->frame, onRoot ? 0u : 2u) << int(version);
    }
}

TEST(ScriptTimeline, ABackwardJumpKeepsALaterPlacementOnlyWithTheRatioTheFrameWants) {
    // Sprite 5 says "c" when it starts; frame 2 places it, 3 removes it, 4 places it again
    // and 5 jumps back to frame 2. Authoring tools give each timeline instance its own ratio.
    struct Case {
        // Ratios of the first and the later placement of sprite 5 at depth 1. With no value, the
        // placement carries no ratio.
        std::optional<uint16_t> first, later;
        const char* order;
    };
    // {1, 3}: the jump back finds the ratio differs from frame 1's, so the later clip is replaced
    // by a new one saying a third "c". Two missing ratios, or two equal ratios, count as the same
    // placement, so the later clip stays.
    for (const Case& c : std::vector<Case>{{1, 3, "ccc"}, {std::nullopt, std::nullopt, "cc"}, {2, 2, "cc"}}) {
        // Every placement uses PlaceObject2's default depth, which makes the RemoveObject2(1) in
        // frame 3 take out the first clip.
        auto place = [](std::optional<uint16_t> ratio, const char* name) {
            Place p;
            p.characterId = 5;
            p.matrix = Matrix{};
            p.ratio = ratio;
            p.name = name;
            return PlaceObject2(p);
        };
        MovieBuilder m;
        // The one-frame sprite appends "c" in its only frame. Each new instance adds one "c", and
        // a kept instance adds none.
        m.Add(DefineSprite(5, 1, {DoAction(Append("c")), ShowFrame()}));
        m.Add(ShowFrame());
        m.Add(place(c.first, "first")).Add(ShowFrame());
        m.Add(RemoveObject2(1)).Add(ShowFrame());
        m.Add(place(c.later, "later")).Add(ShowFrame());
        m.Add(DoAction(A().GotoFrame(1).Op(op::Stop))).Add(ShowFrame());
        auto movie = RunMovie(m);
        // Four ticks move the root from frame 0 to 4, whose action jumps back to frame 1 and stops
        // there.
        movie.Tick(4);
        // "cc" is the only expected order in which the later clip is kept, so it decides which
        // name must survive.
        const bool kept = std::string(c.order) == "cc";
        EXPECT_EQ(Var(movie.state, "order"), c.order) << c.order;
        // A clip that stays keeps the name scripts know it by.
        EXPECT_EQ(Clip(movie.state, "later") != nullptr, kept) << c.order;
        EXPECT_EQ(Clip(movie.state, "first") != nullptr, !kept) << c.order;
    }
}

// A script sets _x on the root's clip. Later, a timeline move of the same depth tries to set
// another matrix.
TEST(ScriptTimeline, ATransformSetByAScriptIsNoLongerTheTimelines) {
    MovieBuilder m;
    m.Add(RectangleShape(1, 0, 0, 200, 200, kRed));
    m.Add(DefineSprite(5, 1, {PlaceObject(1, 1, Matrix{}), ShowFrame()}));
    Place p;
    p.characterId = 5;
    p.name = "mc";
    // Translate(0, 0) gives the clip an explicit matrix at the origin, so its position comes from
    // the script alone.
    p.matrix = Matrix::Translate(0, 0);
    m.Add(PlaceObject2(p));
    // _x is given in pixels and stored in twips, at 20 twips a pixel: 10 becomes a tx of 200.
    m.Add(DoAction(A().Push({"mc"}).Op(op::GetVariable).Push({"_x", 10}).Op(op::SetMember))).Add(ShowFrame());
    Place move;
    move.move = true;
    move.matrix = Matrix::Translate(1000, 0);
    // A move with no characterId changes only the existing clip at the default depth. Its tx of
    // 1000 must be ignored once a script has set the transform.
    m.Add(PlaceObject2(move)).Add(ShowFrame());
    auto movie = RunMovie(m);
    // One tick plays frame 2's move; tx staying at 200 shows the timeline's matrix was refused.
    movie.Tick();
    EXPECT_EQ(Clip(movie.state, "mc")->matrix.tx, 200);
}

TEST(ScriptTimeline, ClipEventsLoadEnterFrameAndUnload) {
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    Place p;
    p.characterId = 5;
    p.name = "mc";
    // Load sets "loaded", each enterFrame counts "ticks", and unload sets "gone". Every variable
    // is set on the root so the test can read it there.
    p.clipActions = {{EventLoad, A().SetVar("/:loaded", "yes").Build()},
                     {EventEnterFrame, Count("ticks").Build()},
                     {EventUnload, A().SetVar("/:gone", "yes").Build()}};
    m.Add(PlaceObject2(p)).Add(ShowFrame());
    m.Add(ShowFrame());
    // Frame 3 removes the clip and stops the root, so the clip never comes back on a loop.
    m.Add(RemoveObject2(1)).Add(DoAction(A().Op(op::Stop))).Add(ShowFrame());
    auto movie = RunMovie(m);
    // Load has already fired within the first frame, while enterFrame has not run yet. The count
    // starts with the frame after the placement.
    EXPECT_EQ(Var(movie.state, "loaded"), "yes");
    EXPECT_EQ(Var(movie.state, "ticks"), "undefined");
    movie.Tick();
    EXPECT_EQ(Var(movie.state, "ticks"), "1");
    EXPECT_EQ(Var(movie.state, "gone"), "undefined");
    // Frame 3 takes the clip away before the frame's enterFrame handlers run.
    movie.Tick();
    EXPECT_EQ(Var(movie.state, "ticks"), "1");
    EXPECT_EQ(Var(movie.state, "gone"), "yes");
    // Two more ticks on the stopped root change nothing, since the clip is gone.
    movie.Tick(2);
    EXPECT_EQ(Var(movie.state, "ticks"), "1");
}

// The sprite appends "s" in its frame, its init action appends "i", and the root appends "f".
TEST(ScriptTimeline, InitActionsRunOnceBeforeTheirSpriteIsPlaced) {
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {DoAction(Append("s")), ShowFrame()}));
    // The placement comes before DoInitAction in the tag stream, yet "i" still comes first in the
    // order.
    m.Add(PlaceObject(5, 1, Matrix{}));
    m.Add(DoInitAction(5, Append("i")));
    m.Add(DoAction(Append("f")));
    // The second ShowFrame gives the root two frames, so two ticks loop it back to frame 0.
    m.Add(ShowFrame()).Add(ShowFrame());
    auto movie = RunMovie(m);
    // The clip placed before the root's action runs its frame first.
    EXPECT_EQ(Var(movie.state, "order"), "isf");
    movie.Tick(2);  // back to frame 1: the root's script again, the kept clip's not, the init never
    EXPECT_EQ(Var(movie.state, "order"), "isff");
}

TEST(ScriptTimeline, ClipsThatWereThereRunTheirFrameBeforeTheirParentNewestFirst) {
    MovieBuilder m;
    // Two-frame sprites: frame 1 says "a1" or "b1", frame 2 "a2" or "b2".
    m.Add(DefineSprite(5, 2, {DoAction(Append("a1")), ShowFrame(), DoAction(Append("a2")), ShowFrame()}));
    m.Add(DefineSprite(6, 2, {DoAction(Append("b1")), ShowFrame(), DoAction(Append("b2")), ShowFrame()}));
    // Within frame 1 the root's action comes first, then the placements in tag order, so r1
    // precedes a1 and b1.
    m.Add(DoAction(Append("r1"))).Add(PlaceObject(5, 2, Matrix{})).Add(PlaceObject(6, 1, Matrix{})).Add(ShowFrame());
    // A(Append(...)) copies the helper's code and then adds Stop, so the root ends on its second
    // frame.
    m.Add(DoAction(A(Append("r2")).Op(op::Stop))).Add(ShowFrame());
    auto movie = RunMovie(m);
    // Placed in frame 1: after the root, in the order placed.
    EXPECT_EQ(Var(movie.state, "order"), "r1a1b1");
    movie.Tick();
    // Then the newest clip first, whatever its depth, and the root last.
    EXPECT_EQ(Var(movie.state, "order"), "r1a1b1b2a2r2");
}

TEST(ScriptTimeline, AFramesActionsRunWhereTheirTagStandsAmongThePlacements) {
    // Sprite 5 places sprite 4 (saying "i") before or after its own action "o".
    struct Case {
        // innerFirst puts sprite 4's placement before "o" inside sprite 5. rootActionFirst puts
        // the root's "r" before the placement of sprite 5.
        bool innerFirst, rootActionFirst;
        const char* order;
    };
    // Traces: {true, true} gives r, then the outer clip, whose inner placement comes before its
    // own "o": "rio". Moving the root's action after the placement gives "ior". {false, false}
    // places the inner clip after "o": "oir".
    for (const Case& c : std::vector<Case>{{true, true, "rio"}, {true, false, "ior"}, {false, false, "oir"}}) {
        MovieBuilder m;
        m.Add(DefineSprite(4, 1, {DoAction(Append("i")), ShowFrame()}));
        std::vector<Tag> outer{DoAction(Append("o"))};
        // Inserting at begin or end of a one-tag vector puts the placement before or after the
        // DoAction "o".
        outer.insert(c.innerFirst ? outer.begin() : outer.end(), PlaceObject(4, 1, Matrix{}));
        outer.push_back(ShowFrame());
        m.Add(DefineSprite(5, 1, outer));
        if (c.rootActionFirst) m.Add(DoAction(Append("r"))).Add(PlaceObject(5, 1, Matrix{}));
        else m.Add(PlaceObject(5, 1, Matrix{})).Add(DoAction(Append("r")));
        m.Add(ShowFrame());
        // No tick is needed, because the whole order comes from the first frame.
        EXPECT_EQ(Var(RunMovie(m).state, "order"), c.order) << c.innerFirst << c.rootActionFirst;
    }
}

TEST(ScriptTimeline, TheMainTimelineHearsOnLoadAfterItsFirstFrame) {
    // The first frame appends "r", then assigns a function appending "L" as _root.onLoad.
    A script = Append("r");
    script.Push({"_root"}).Op(op::GetVariable).Push({"onLoad"});
    script.DefineFunction("", {}, Append("L"));
    script.Op(op::SetMember);
    MovieBuilder m;
    // The second frame appends "2". The root has no Stop, so it loops back to frame 0 on the
    // second tick.
    m.Add(DoAction(script)).Add(ShowFrame()).Add(DoAction(Append("2"))).Add(ShowFrame());
    auto movie = RunMovie(m);
    movie.Tick(2);
    // Trace: "r" on load, "L" after that first frame, "2" on tick one, and "r" again on the loop
    // with no second "L".
    EXPECT_EQ(Var(movie.state, "order"), "rL2r");  // once, not again when the timeline loops
}

TEST(ScriptTimeline, APlacementOnATakenDepthIsRefusedWithAWarningFromSwf7) {
    // The same placements run as SWF 6 and 7. Only the traced warning changes.
    for (uint8_t version : {6, 7}) {
        MovieBuilder m;
        m.version = version;
        // Each sprite traces its own number in its first frame, so the output shows which one was
        // actually placed.
        m.Add(DefineSprite(5, 1, {DoAction(A().Push({"five"}).Op(op::Trace)), ShowFrame()}));
        m.Add(DefineSprite(6, 1, {DoAction(A().Push({"six"}).Op(op::Trace)), ShowFrame()}));
        Place move;
        move.depth = 1;
        move.characterId = 6;
        move.move = true;
        // Sprite 6's second PlaceObject targets depth 1, which sprite 5 already holds. The move
        // with characterId 6 that follows is a modification, not a new placement.
        m.Add(PlaceObject(5, 1, Matrix{})).Add(PlaceObject(6, 1, Matrix{})).Add(PlaceObject2(move));
        // The Stop keeps the root on its single frame, so the traced lines come from one pass.
        m.Add(DoAction(A().Op(op::Stop))).Add(ShowFrame());
        // The first stays; a move is no new placement and says nothing.
        EXPECT_EQ(flashtest::Traced(m, 2),
                  version >= 7 ? "Warning: Failed to place object at depth 1.\nfive\n" : "five\n");
    }
}

TEST(ScriptTimeline, WaitForFrameSkipsOnlyPastTheFramesThePlayerCounts) {
    A a;
    // Each say() emits two actions, a Push and a Trace. That is why the WaitForFrame skip count of
    // 2 drops exactly the say() after it.
    auto say = [&](const char* text) { a.Push({text}).Op(op::Trace); };
    // A 0-based frame 16000 counts as loaded in a one-frame movie and 16001 does not, so only
    // "16000" is traced.
    a.WaitForFrame(16000, 2);
    say("16000");
    a.WaitForFrame(16001, 2);
    say("16001");
    // WaitForFrame2 counts from 1; what is no whole number names a label and waits for nothing.
    for (PushItem frame : std::vector<PushItem>{16001, 16002, 16002.5, "abc", -43, 2147483648.0}) {
        a.Push({frame}).Raw({0x8D, 1, 0, 2});
        a.Push({"waited"}).Op(op::Trace);
    }
    // Version 7 is passed to OneFrame for the movie carrying this code.
    EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(a, 7)), "16000\nwaited\nwaited\nwaited\nwaited\n");
}

TEST(ScriptTimeline, HowFarTimelinesPlayFollowsTheFramesTheFileHolds) {
    // The sprite's two frames append "1" and "2". The root appends "r" and stops, so the order
    // shows only the sprite's playback.
    std::vector<Tag> frames{DoAction(Append("1")), ShowFrame(), DoAction(Append("2")), ShowFrame()};
    struct Case {
        const char* name;
        Tag sprite;
        const char* order;  // after four more frames
    };
    // A sprite with an End loops 1, 2, 1, 2, 1 over five frames. One cut before its End stops at
    // its second frame. A stated count of 3 with two ShowFrames still loops after two. Tags after
    // the last ShowFrame leave a second frame that never runs.
    std::vector<Case> cases = {
        {"a closed sprite loops", DefineSprite(5, 2, frames), "r12121"},
        {"a sprite cut before its End waits at its last frame", SpriteWithoutEnd(5, 2, frames), "r12"},
        {"a clip plays the frames it holds, not the count it states", DefineSprite(5, 3, frames), "r12121"},
        {"actions after the last ShowFrame are a last frame still loading",
         DefineSprite(5, 1, {DoAction(Append("1")), ShowFrame(), DoAction(Append("2"))}), "r12"},
    };
    for (const Case& c : cases) {
        MovieBuilder m;
        // The root's action runs before the placement in frame 0, so every expected order starts
        // with "r" and then the sprite's first "1".
        m.Add(c.sprite).Add(DoAction(A(Append("r")).Op(op::Stop))).Add(PlaceObject(5, 1, Matrix{})).Add(ShowFrame());
        auto movie = RunMovie(m);
        movie.Tick(4);
        EXPECT_EQ(Var(movie.state, "order"), c.order) << c.name;
    }
    // The main timeline plays past a header count that says fewer frames, then loops.
    MovieBuilder m;
    // The header's frame count says 1, but the two ShowFrames are what the root plays: "a", "b",
    // then "a" again on the loop.
    m.frameCount = 1;
    m.Add(DoAction(Append("a"))).Add(ShowFrame()).Add(DoAction(Append("b"))).Add(ShowFrame());
    auto movie = RunMovie(m);
    movie.Tick(2);
    EXPECT_EQ(Var(movie.state, "order"), "aba");
    // A main timeline whose reading ended at a malformed tag stays at the last frame it has.
    MovieBuilder cut;
    cut.frameCount = 3;
    cut.Add(DoAction(Append("a"))).Add(ShowFrame()).Add(DoAction(Append("b"))).Add(ShowFrame());
    // A raw tag whose body is malformed stops the reading of the main timeline there. The root has
    // only the two frames read before it and waits on the second, so "ab" never grows.
    cut.Add(RawTag(26, {0x02})).Add(ShowFrame());
    auto cutMovie = RunMovie(cut);
    cutMovie.Tick(4);
    EXPECT_EQ(Var(cutMovie.state, "order"), "ab");
}

TEST(ScriptTimeline, QuitEndsTheMovieAfterTheFrame) {
    struct Case {
        const char* name;
        A command;
        const char* order;  // after three more frames
    };
    // The command is matched without regard to case, and any other command leaves playback
    // running. In that case frame 2 and the loop back add to the order.
    std::vector<Case> cases = {
        {"GetURL quit", A().GetUrl("FSCommand:quit", ""), "ac"},
        {"any case", A().GetUrl("fscommand:QUIT", ""), "ac"},
        {"fscommand() as a call", A().Push({"FSCommand:quit", ""}).Raw({0x9A, 1, 0, 0}), "ac"},
        {"another command", A().GetUrl("FSCommand:quitx", ""), "acxca"},
    };
    for (const Case& c : cases) {
        MovieBuilder m;
        // Raw copies only the command's action bytes after "a", so the quit request comes after
        // the append within the same DoAction.
        m.Add(DoAction(A(Append("a")).Raw(c.command.Body())));
        m.Add(DefineSprite(5, 1, {DoAction(Append("c")), ShowFrame()}));
        m.Add(PlaceObject(5, 1, Matrix{})).Add(ShowFrame());
        // Frame 2 would append "x" and remove the sprite. In the quit cases none of it runs, so
        // the order stays "ac".
        m.Add(DoAction(Append("x"))).Add(RemoveObject2(1)).Add(ShowFrame());
        auto movie = RunMovie(m);
        movie.Tick(2);
        // The frame that asked runs to its end; nothing runs after it.
        EXPECT_EQ(Var(movie.state, "order"), c.order) << c.name;
    }
}

TEST(ScriptTimeline, OnEnterFrameRunsEveryFrame) {
    A script;
    // "this" inside the first frame's script is the root, so the handler is attached to the main
    // timeline.
    script.Push({"this"}).Op(op::GetVariable).Push({"onEnterFrame"});
    script.DefineFunction("", {}, Count("n"));
    script.Op(op::SetMember);
    auto movie = RunMovie(flashtest::OneFrame(script));
    // The handler does not run during the first frame, only on each later one. Three ticks give n
    // = 3.
    movie.Tick(3);
    EXPECT_EQ(Var(movie.state, "n"), "3");
}

TEST(ScriptTimeline, ClipsScriptsMakeAndRemove) {
    MovieBuilder m;
    m.Add(RectangleShape(1, 0, 0, 200, 200, kRed));
    m.Add(DefineSprite(5, 1, {PlaceObject(1, 1, Matrix{}), ShowFrame()}));
    // The export gives sprite 5 the linkage name "box" that attachMovie needs.
    m.Add(ExportAssets({{5, "box"}}));
    A s;
    // Arguments are pushed last to first: attachMovie("box", "a", 6) on _root. Further scripts use
    // depths 7 and 8 so all three clips differ.
    s.Push({6, "a", "box", 3, "_root"}).Op(op::GetVariable).Push({"attachMovie"}).Op(op::CallMethod).Op(op::Pop);
    // duplicateMovieClip("b", 7) on "a" makes "b" at depth 7, placed on a's parent, the root.
    s.Push({7, "b", 2, "a"}).Op(op::GetVariable).Push({"duplicateMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    s.Push({8, "e", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    // Removing "a" after the copy leaves "b" standing alone, so only b and e are listed.
    s.Push({0, "a"}).Op(op::GetVariable).Push({"removeMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    // 25 pixels becomes 500 twips on b's matrix.
    s.Push({"b"}).Op(op::GetVariable).Push({"_x", 25}).Op(op::SetMember);
    // getDepth returns the script depth 8, while the display list stores 16384 + 8.
    s.Push({"r", 0, "e"}).Op(op::GetVariable).Push({"getDepth"}).Op(op::CallMethod).Op(op::SetVariable);
    m.Add(DoAction(s)).Add(ShowFrame());
    auto movie = RunMovie(m);
    std::vector<std::pair<std::string, int32_t>> shown;
    for (const flash::DisplayObject& o : movie.state.root.children) shown.push_back({o.name, o.depth});
    // Script depths are stored offset by 16384: depth 7 lies at 16391 and depth 8 at 16392.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, int32_t>>{{"b", 16384 + 7}, {"e", 16384 + 8}}));
    EXPECT_EQ(Clip(movie.state, "b")->matrix.tx, 500);
    ASSERT_EQ(Clip(movie.state, "b")->children.size(), 1u);  // the copy starts with its own content
    EXPECT_EQ(Var(movie.state, "r"), "8");
}

TEST(ScriptTimeline, ARegisteredClassBuildsItsClips) {
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    m.Add(ExportAssets({{5, "thing"}}));
    A s;
    // The constructor writes "made" onto "this", so the attached clip carries the mark only if the
    // class was run for it.
    s.DefineFunction("Thing", {}, A().Push({"this"}).Op(op::GetVariable).Push({"made", "by class"}).Op(op::SetMember));
    // Object.registerClass("thing", Thing): arguments pushed last to first, then the object Object
    // and the method name.
    s.Push({"Thing"}).Op(op::GetVariable).Push({"thing", 2, "Object"}).Op(op::GetVariable).Push({"registerClass"}).Op(op::CallMethod).Op(op::Pop);
    // attachMovie("thing", "t", 1) must apply the registered class to the new clip.
    s.Push({1, "t", "thing", 3, "_root"}).Op(op::GetVariable).Push({"attachMovie"}).Op(op::CallMethod).Op(op::Pop);
    m.Add(DoAction(s)).Add(ShowFrame());
    auto movie = RunMovie(m);
    EXPECT_EQ(Var(movie.state, "made", "t"), "by class");
}

TEST(ScriptTimeline, OnConstructRunsFirstWithinTheClassesConstruction) {
    // The construct clip event is given by its flag value, here as a bare number.
    constexpr uint32_t kEventConstruct = 0x40000;
    for (bool registered : {true, false}) {
        MovieBuilder m;
        m.Add(DefineSprite(5, 1, {ShowFrame()}));
        m.Add(ExportAssets({{5, "thing"}}));
        // With a class registered, its constructor "k" runs between the construct handler "c" and
        // the load handler "l". Without one, only "cl" is left.
        if (registered) {
            A init;
            init.DefineFunction("Thing", {}, Append("k"));
            init.Push({"Thing"}).Op(op::GetVariable).Push({"thing", 2, "Object"}).Op(op::GetVariable);
            init.Push({"registerClass"}).Op(op::CallMethod).Op(op::Pop);
            // The registration sits in sprite 5's init action, so it runs before the sprite is
            // placed in this frame.
            m.Add(DoInitAction(5, init));
        }
        Place p;
        p.characterId = 5;
        p.name = "mc";
        // The handlers are listed load first and construct second, which differs from the expected
        // order. The order comes from event kind, not from list position.
        p.clipActions = {{EventLoad, Append("l").Build()}, {kEventConstruct, Append("c").Build()}};
        m.Add(PlaceObject2(p)).Add(ShowFrame());
        EXPECT_EQ(Var(RunMovie(m).state, "order"), registered ? "ckl" : "cl") << registered;
    }
}

TEST(ScriptTimeline, AClipAScriptCopiesIsBuiltBeforeTheCallReturns) {
    constexpr uint32_t kEventConstruct = 0x40000;
    // The placed clip says "c" when built; the frame's action copies it, then says "r".
    for (bool action : {false, true}) {
        MovieBuilder m;
        m.Add(DefineSprite(5, 1, {ShowFrame()}));
        Place p;
        p.characterId = 5;
        p.name = "mc";
        // Only a construct handler is set, so every "c" in the order marks one clip being built.
        p.clipActions = {{kEventConstruct, Append("c").Build()}};
        m.Add(PlaceObject2(p));
        A s;
        // CloneSprite takes its target, new name and depth from the stack. 16384 + 3 is the stored
        // form of script depth 3.
        if (action) s.Push({"mc", "copy", 16384 + 3}).Op(op::CloneSprite);
        else s.Push({3, "copy", 2, "mc"}).Op(op::GetVariable).Push({"duplicateMovieClip"}).Op(op::CallMethod).Op(op::Pop);
        // "r" follows the copy call, so "ccr" proves the copy was built before the call returned.
        s.Raw(Append("r").Body());
        m.Add(DoAction(s)).Add(ShowFrame());
        EXPECT_EQ(Var(RunMovie(m).state, "order"), "ccr") << action;
    }
}

// A button "b" (character 3) at depth 1 and a clip "mc" (character 5) at depth 2.
MovieBuilder ButtonAndClip() {
    MovieBuilder m;
    m.Add(RectangleShape(1, 0, 0, 200, 200, kRed));
    // The button's single record shows shape 1 in its up state and as its hit area.
    m.Add(DefineButton2(3, {{ButtonRecord::Up | ButtonRecord::HitTest, 1, 1, Matrix{}}}));
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    // The button goes at depth 1 and the clip at depth 2, each under the name listed beside it.
    for (auto [id, depth, name] : {std::tuple{3, 1, "b"}, std::tuple{5, 2, "mc"}}) {
        Place p;
        p.characterId = uint16_t(id);
        p.depth = uint16_t(depth);
        p.name = name;
        m.Add(PlaceObject2(p));
    }
    return m;
}

TEST(ScriptTimeline, AButtonIsAnObjectOfItsOwnClassAndIsCopiedByTheAction) {
    MovieBuilder m = ButtonAndClip();
    A s;
    // typeof on the button gives "object" and on the clip gives "movieclip".
    s.Push({"tb", "b"}).Op(op::GetVariable).Op(op::TypeOf).Op(op::SetVariable);
    s.Push({"tm", "mc"}).Op(op::GetVariable).Op(op::TypeOf).Op(op::SetVariable);
    // A button has no duplicateMovieClip method of its own (Button is no MovieClip); the
    // action copies it all the same.
    s.Push({"bm", "b"}).Op(op::GetVariable).Push({"duplicateMovieClip"}).Op(op::GetMember).Op(op::TypeOf);
    s.Op(op::SetVariable);
    // CloneSprite copies the button to "b2" at script depth 5, even though the button has no such
    // method.
    s.Push({"b", "b2", 16384 + 5}).Op(op::CloneSprite);
    // InitObject builds {x: 4} and leaves it on the stack. The duplicateMovieClip call below takes
    // it as its third argument, the one pushed deepest.
    s.Push({"x", 4, 1}).Op(op::InitObject);
    // With count 3 the arguments are "mc2", depth 6 and the object left by InitObject, so the copy
    // receives x = 4.
    s.Push({6, "mc2", 3, "mc"}).Op(op::GetVariable).Push({"duplicateMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    s.Push({"xmc2", "mc2"}).Op(op::GetVariable).Push({"x"}).Op(op::GetMember).Op(op::SetVariable);
    m.Add(DoAction(s)).Add(ShowFrame());
    auto movie = RunMovie(m);
    EXPECT_EQ(Var(movie.state, "tb"), "object");
    EXPECT_EQ(Var(movie.state, "tm"), "movieclip");
    EXPECT_EQ(Var(movie.state, "bm"), "undefined");
    ASSERT_NE(Clip(movie.state, "b2"), nullptr);
    EXPECT_EQ(Var(movie.state, "xmc2"), "4");
}

// Clips and buttons keep their tab index as a whole 32-bit number; for..in lists a
// button's, set or not, and never a clip's.
TEST(ScriptTimeline, TabIndexOfClipsAndButtons) {
    struct Case {
        PushItem value;
        const char* want;
    };
    // Values become a whole 32-bit number: 1.9 truncates to 1, and 2147483648 wraps to
    // -2147483648. "x" also reads back as -2147483648. Undefined is kept as undefined.
    const Case cases[] = {{4, "4"}, {-4, "-4"}, {2147483648.0, "-2147483648"}, {"x", "-2147483648"},
                          {1.9, "1"}, {Undefined{}, "undefined"}};
    for (const Case& c : cases) {
        for (const char* target : {"b", "mc"}) {
            MovieBuilder m = ButtonAndClip();
            A s;
            // Set and read back through the same member on each target, so both conversion and
            // storage are covered.
            s.Push({target}).Op(op::GetVariable).Push({"tabIndex", c.value}).Op(op::SetMember);
            s.Push({"v", target}).Op(op::GetVariable).Push({"tabIndex"}).Op(op::GetMember).Op(op::SetVariable);
            // listed = "" + each key named tabIndex
            s.Push({"listed", ""}).Op(op::SetVariable);
            // Enumerate2 pushes a null marker, then each key name. The loop below pops keys until
            // it reaches the null.
            s.Push({target}).Op(op::GetVariable).Op(op::Enumerate2);
            // PushDuplicate keeps the key for the next test while the copy is compared with null
            // to end the loop.
            s.Label("next").Op(op::PushDuplicate).Push({Null{}}).Op(op::Equals2).If("done");
            // Keys other than "tabIndex" jump back for the next key. A match falls through and
            // adds a "y".
            s.Push({"tabIndex"}).Op(op::Equals2).Op(op::Not).If("next");
            s.Push({"listed", "listed"}).Op(op::GetVariable).Push({"y"}).Op(op::StringAdd).Op(op::SetVariable);
            // After the loop, the null marker is still on the stack and is popped.
            s.Jump("next").Label("done").Op(op::Pop);
            m.Add(DoAction(s)).Add(ShowFrame());
            auto movie = RunMovie(m);
            EXPECT_EQ(Var(movie.state, "v"), c.want) << target;
            // The button lists tabIndex even when it was set to undefined. The clip never lists
            // it.
            EXPECT_EQ(Var(movie.state, "listed"), target == std::string("b") ? "y" : "") << target;
        }
    }
}

TEST(ScriptTimeline, AButtonPlacedWithClipEventsRunsNone) {
    // The initialize and construct events are given by their flag values.
    constexpr uint32_t kEventInitialize = 0x200;
    constexpr uint32_t kEventConstruct = 0x40000;
    MovieBuilder m;
    m.Add(RectangleShape(1, 0, 0, 200, 200, kRed));
    m.Add(DefineButton2(3, {{ButtonRecord::Up | ButtonRecord::HitTest, 1, 1, Matrix{}}}));
    // "order" starts as an empty string rather than undefined, so the test can tell "nothing ran"
    // from "never set".
    m.Add(DoAction(A().SetVar("/:order", "")));
    Place p;
    p.characterId = 3;
    p.name = "b";
    p.clipActions = {{kEventInitialize, Append("i").Build()}, {kEventConstruct, Append("c").Build()},
                     {EventLoad, Append("l").Build()}, {EventEnterFrame, Append("e").Build()}};
    // Two frames and two ticks give load and enterFrame every chance to fire. None may fire on a
    // button.
    m.Add(PlaceObject2(p)).Add(ShowFrame()).Add(ShowFrame());
    auto movie = RunMovie(m);
    movie.Tick(2);
    EXPECT_EQ(Var(movie.state, "order"), "");
}

TEST(ScriptTimeline, AMoveNamingAnotherSpriteMovesTheClipThereKeepingItsName) {
    // Frame 2 moves depth 1 with sprite 6 and the name "other": the clip of sprite 5 stays,
    // moved, under its own name.
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    m.Add(DefineSprite(6, 1, {ShowFrame()}));
    Place p;
    p.characterId = 5;
    p.name = "mc";
    p.matrix = Matrix{};
    m.Add(PlaceObject2(p)).Add(ShowFrame());
    Place move;
    move.move = true;
    // The move names sprite 6 and "other", but the existing clip keeps its character 5 and its
    // name "mc". Only the matrix is taken from the move.
    move.characterId = 6;
    move.name = "other";
    move.matrix = Matrix::Translate(1000, 0);
    m.Add(PlaceObject2(move)).Add(DoAction(A().Op(op::Stop))).Add(ShowFrame());
    auto movie = RunMovie(m);
    movie.Tick(1);
    const flash::DisplayObject* mc = Clip(movie.state, "mc");
    ASSERT_NE(mc, nullptr);
    EXPECT_EQ(mc->characterId, 5);
    EXPECT_EQ(mc->matrix.tx, 1000);
    EXPECT_EQ(Clip(movie.state, "other"), nullptr);
}

TEST(ScriptTimeline, TheTimelineNoLongerMovesAClipSwapDepthsMoved) {
    // Frame 1 swaps the clip away and back when asked; frame 2 moves it to x 50.
    for (bool swapped : {false, true}) {
        MovieBuilder m;
        m.Add(DefineSprite(5, 1, {ShowFrame()}));
        Place p;
        p.characterId = 5;
        p.name = "mc";
        p.matrix = Matrix{};
        m.Add(PlaceObject2(p));
        A s;
        if (swapped) {
            s.Push({5, 1, "mc"}).Op(op::GetVariable).Push({"swapDepths"}).Op(op::CallMethod).Op(op::Pop);
            // After both swaps the clip sits at its old depth, yet the timeline no longer moves
            // it. tx stays 0 instead of 1000.
            s.Push({1 - 16384, 1, "mc"}).Op(op::GetVariable).Push({"swapDepths"}).Op(op::CallMethod).Op(op::Pop);
        }
        m.Add(DoAction(s)).Add(ShowFrame());
        Place move;
        move.move = true;
        move.matrix = Matrix::Translate(1000, 0);
        m.Add(PlaceObject2(move)).Add(DoAction(A().Op(op::Stop))).Add(ShowFrame());
        auto movie = RunMovie(m);
        movie.Tick(1);
        ASSERT_NE(Clip(movie.state, "mc"), nullptr);
        EXPECT_EQ(Clip(movie.state, "mc")->depth, 1);
        EXPECT_EQ(Clip(movie.state, "mc")->matrix.tx, swapped ? 0 : 1000) << swapped;
    }
}

TEST(ScriptTimeline, APlacedClipIsInitializedAndBuiltBeforeTheScriptsWaiting) {
    constexpr uint32_t kEventInitialize = 0x200;
    constexpr uint32_t kEventConstruct = 0x40000;
    // The root's action "f" comes before the placement in the frame; the clip's load
    // handler keeps its place after it, its initialize and construct handlers and its
    // class's constructor "k" do not.
    struct Case {
        bool registered;
        const char* order;
    };
    // Unregistered: "i", "c", "f", "l". Registered: the constructor "k" falls between construct
    // and the action.
    for (const Case& c : std::vector<Case>{{false, "icfl"}, {true, "ickfl"}}) {
        MovieBuilder m;
        m.Add(DefineSprite(5, 1, {ShowFrame()}));
        m.Add(ExportAssets({{5, "thing"}}));
        if (c.registered) {
            A init;
            init.DefineFunction("Thing", {}, Append("k"));
            init.Push({"Thing"}).Op(op::GetVariable).Push({"thing", 2, "Object"}).Op(op::GetVariable);
            init.Push({"registerClass"}).Op(op::CallMethod).Op(op::Pop);
            m.Add(DoInitAction(5, init));
        }
        m.Add(DoAction(Append("f")));
        Place p;
        p.characterId = 5;
        p.name = "mc";
        p.clipActions = {{EventLoad, Append("l").Build()},
                         {kEventConstruct, Append("c").Build()},
                         {kEventInitialize, Append("i").Build()}};
        m.Add(PlaceObject2(p)).Add(ShowFrame());
        EXPECT_EQ(Var(RunMovie(m).state, "order"), c.order) << c.registered;
    }
}

TEST(ScriptTimeline, EveryClipAFramePlacesIsInitializedBeforeAnyIsBuilt) {
    // Clips "a" (sprite 5) and "b" (sprite 4) are placed in one frame, and "a" holds its own child
    // "n".
    static constexpr uint32_t kEventInitialize = 0x200;
    static constexpr uint32_t kEventConstruct = 0x40000;
    // "a" holds "n"; "a" and then "b" are placed in one frame; each says i or c and its name.
    MovieBuilder m;
    // Each clip's initialize handler appends i and its construct handler appends c, with the
    // clip's name attached to both.
    auto clip = [](const char* name, uint16_t character, uint16_t depth, const char* i, const char* c) {
        Place p;
        p.characterId = character;
        p.name = name;
        p.depth = depth;
        p.clipActions = {{kEventInitialize, Append(i).Build()}, {kEventConstruct, Append(c).Build()}};
        return PlaceObject2(p);
    };
    m.Add(DefineSprite(4, 1, {ShowFrame()}));
    m.Add(DefineSprite(5, 1, {clip("n", 4, 1, "in", "cn"), ShowFrame()}));
    m.Add(clip("a", 5, 1, "ia", "ca")).Add(clip("b", 4, 2, "ib", "cb")).Add(ShowFrame());
    // Every initialize runs first, including the nested "n", in placement order: a, n, b. The
    // construct handlers then run in the same order.
    EXPECT_EQ(Var(RunMovie(m).state, "order"), "iainib" "cacncb");
}

TEST(ScriptTimeline, AClipWithAnUnloadHandlerStaysBelowEverythingUntilTheNextFrame) {
    // mc, at timeline depth 1, goes in frame 2; frames 2 and 3 note its depth as scripts see it.
    enum Handler { None, ClipEvent, Method };
    struct Case {
        Handler handler;
        const char* frame2Depth;
        const char* unloaded;
    };
    auto noteDepth = [](const char* variable) {
        A a;
        // getDepth returns script depth. A missing clip gives undefined, which is what the None
        // case expects in both frames.
        a.Push({variable, 0, "mc"}).Op(op::GetVariable).Push({"getDepth"}).Op(op::CallMethod).Op(op::SetVariable);
        return a;
    };
    // With an unload handler, the removed clip lingers at stored depth -2, which scripts see as -2
    // - 16384 = -16386. The handler sets "unloaded".
    for (const Case& c : std::vector<Case>{{None, "undefined", "undefined"},
                                           {ClipEvent, "-16386", "yes"},
                                           {Method, "-16386", "yes"}}) {
        MovieBuilder m;
        // Version 7 is set on the movie for this case.
        m.version = 7;
        m.Add(DefineSprite(5, 1, {ShowFrame()}));
        Place p;
        p.characterId = 5;
        p.name = "mc";
        p.depth = 1;
        // The handler is given either as a clip event or as an onUnload method set from script.
        if (c.handler == ClipEvent) p.clipActions = {{EventUnload, A().SetVar("/:unloaded", "yes").Build()}};
        m.Add(PlaceObject2(p));
        if (c.handler == Method) {
            A f;
            f.Push({"mc"}).Op(op::GetVariable).Push({"onUnload"});
            f.DefineFunction("", {}, A().SetVar("/:unloaded", "yes")).Op(op::SetMember);
            m.Add(DoAction(f));
        }
        m.Add(ShowFrame());
        // Frame 2 removes the clip and reads its depth in the same frame, while it still lingers.
        m.Add(RemoveObject2(1)).Add(DoAction(noteDepth("d2"))).Add(ShowFrame());
        m.Add(DoAction(A(noteDepth("d3")).Op(op::Stop))).Add(ShowFrame());
        auto movie = RunMovie(m);
        movie.Tick();
        EXPECT_EQ(Var(movie.state, "d2"), c.frame2Depth) << c.handler;
        EXPECT_EQ(Var(movie.state, "unloaded"), c.unloaded) << c.handler;
        movie.Tick();
        // One frame later the lingering clip is gone, whatever handler it had.
        EXPECT_EQ(Var(movie.state, "d3"), "undefined") << c.handler;
        EXPECT_EQ(Clip(movie.state, "mc"), nullptr) << c.handler;
    }
}

TEST(ScriptTimeline, ClipsAJumpPlacesAndTakesFromOneDepthAllLinger) {
    // Frame 1 jumps to 6 over frames placing a at depth 1, removing it, placing b there and
    // removing it; both have unload handlers, so both stay at depth -2 for the frame.
    MovieBuilder m;
    m.version = 7;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    A s;
    // "order" is cleared first so the unload appends start from an empty string.
    s.SetVar("/:order", "");
    // 0-based frame 5 lies past both placements and removals, which the jump crosses in one step.
    s.GotoFrame(5);
    s.Push({"da", 0, "a"}).Op(op::GetVariable).Push({"getDepth"}).Op(op::CallMethod).Op(op::SetVariable);
    s.Push({"db", 0, "b"}).Op(op::GetVariable).Push({"getDepth"}).Op(op::CallMethod).Op(op::SetVariable);
    s.Op(op::Stop);
    m.Add(DoAction(s)).Add(ShowFrame());
    // Frames 1 to 4 place "a", remove depth 1, place "b" and remove it again. Each clip appends
    // its own name when unloaded.
    for (const char* name : {"a", "b"}) {
        Place p;
        p.characterId = 5;
        p.name = name;
        p.clipActions = {{EventUnload, Append(name).Build()}};
        m.Add(PlaceObject2(p)).Add(ShowFrame());
        m.Add(RemoveObject2(1)).Add(ShowFrame());
    }
    // A final empty frame is frame 5, the jump's target.
    m.Add(ShowFrame());
    auto movie = RunMovie(m);
    // Both clips linger at stored depth -2 (-16386 to scripts), and both unload in placement
    // order: "ab".
    EXPECT_EQ(Var(movie.state, "da"), "-16386");
    EXPECT_EQ(Var(movie.state, "db"), "-16386");
    EXPECT_EQ(Var(movie.state, "order"), "ab");
    movie.Tick();
    EXPECT_EQ(Clip(movie.state, "a"), nullptr);
    EXPECT_EQ(Clip(movie.state, "b"), nullptr);
}

TEST(ScriptTimeline, ABackwardJumpKeepsOnlyScriptClipsAboveTheTimelinesDepths) {
    // Frame 1 makes clips at script depths -5 (timeline depth 16379) and 5, swaps the
    // timeline's clips a and b, and moves c to the empty timeline depth 6; frame 3 jumps back to 2.
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    // Clips a, b and c are placed at timeline depths 1, 2 and 4.
    for (auto [name, depth] : {std::pair{"a", 1}, std::pair{"b", 2}, std::pair{"c", 4}}) {
        Place p;
        p.characterId = 5;
        p.name = name;
        p.depth = uint16_t(depth);
        m.Add(PlaceObject2(p));
    }
    A make;
    // Script depth -5 is stored as 16379, still inside the timeline's range, so the backward jump
    // removes it.
    make.Push({-5, "low", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    make.Push({5, "high", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    // a.swapDepths(b) exchanges their places: b moves to depth 1 and a to depth 2.
    make.Push({"b"}).Op(op::GetVariable).Push({1, "a"}).Op(op::GetVariable).Push({"swapDepths"}).Op(op::CallMethod).Op(op::Pop);
    // 6 - 16384 is the script form of timeline depth 6, a depth no frame places anything at.
    make.Push({6 - 16384, 1, "c"}).Op(op::GetVariable).Push({"swapDepths"}).Op(op::CallMethod).Op(op::Pop);
    m.Add(DoAction(make)).Add(ShowFrame());
    m.Add(ShowFrame());
    // Frame 2 (0-based) jumps back to frame 1 and stops, rebuilding the list from frames 0 and 1.
    m.Add(DoAction(A().GotoFrame(1).Op(op::Stop))).Add(ShowFrame());
    auto movie = RunMovie(m);
    ASSERT_NE(Clip(movie.state, "low"), nullptr);
    ASSERT_NE(movie.state.root.ChildAt(6), nullptr);
    // Serials tell clip instances apart, so the check below can show that a and b were kept and
    // not made again.
    const uint32_t a = Clip(movie.state, "a")->serial, b = Clip(movie.state, "b")->serial;
    movie.Tick(2);
    EXPECT_EQ(movie.state.root.frame, 1u);
    EXPECT_EQ(Clip(movie.state, "low"), nullptr);
    EXPECT_NE(Clip(movie.state, "high"), nullptr);
    // Swapped clips stay where the swap put them while the frame fills that depth too.
    EXPECT_EQ(movie.state.root.ChildAt(6), nullptr);
    std::vector<std::pair<int32_t, uint32_t>> timeline;
    // Only timeline depths below 3 are collected. "high", stored at 16389, is left out.
    for (const flash::DisplayObject& o : movie.state.root.children)
        if (o.depth < 3) timeline.push_back({o.depth, o.serial});
    EXPECT_EQ(timeline, (std::vector<std::pair<int32_t, uint32_t>>{{1, b}, {2, a}}));
}

TEST(ScriptTimeline, DuplicateMovieClipWithAnEmptyNameStillMakesTheCopy) {
    A s;
    s.Push({1, "mc", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    // The new name "" and depth 2 go to duplicateMovieClip on mc. The returned clip is stored in
    // "copy".
    s.Push({"copy", 2, "", 2, "mc"}).Op(op::GetVariable).Push({"duplicateMovieClip"}).Op(op::CallMethod);
    s.Op(op::SetVariable);
    s.Push({"name", "copy"}).Op(op::GetVariable).Push({"_name"}).Op(op::GetMember).Op(op::SetVariable);
    s.Push({"depth", 0, "copy"}).Op(op::GetVariable).Push({"getDepth"}).Op(op::CallMethod).Op(op::SetVariable);
    auto movie = RunMovie(flashtest::OneFrame(s, 7));
    EXPECT_EQ(Var(movie.state, "name"), "");
    // The empty name is kept as given, and the copy stands at script depth 2.
    EXPECT_EQ(Var(movie.state, "depth"), "2");
}

TEST(ScriptTimeline, AttachMovieKnowsOnlyNamesExportedInFramesReached) {
    // The export stands in frame 2: frame 1's attachMovie finds nothing, frame 2's the clip.
    auto attach = [](const char* name, int depth) {
        A a;
        a.Push({name, depth, name, "thing", 3, "_root"}).Op(op::GetVariable).Push({"attachMovie"}).Op(op::CallMethod);
        a.Op(op::SetVariable);
        return a;
    };
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    // The first frame's attach runs before the ExportAssets tag in frame 2 has been reached.
    m.Add(DoAction(attach("early", 1))).Add(ShowFrame());
    m.Add(ExportAssets({{5, "thing"}}));
    m.Add(DoAction(A(attach("late", 2)).Op(op::Stop))).Add(ShowFrame());
    auto movie = RunMovie(m);
    EXPECT_EQ(Var(movie.state, "early"), "undefined");
    movie.Tick();
    // After the export is reached, the returned clip converts to its target path.
    EXPECT_EQ(Var(movie.state, "late"), "_level0.late");
}

TEST(ScriptTimeline, APlacementGivingAnEmptyNameTakesNoInstanceName) {
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    Place named;
    named.characterId = 5;
    // An explicit empty name counts as a name, so this placement keeps "". The nameless placement
    // at depth 2 gets a generated name.
    named.name = "";
    named.depth = 1;
    Place unnamed;
    unnamed.characterId = 5;
    unnamed.depth = 2;
    m.Add(PlaceObject2(named)).Add(PlaceObject2(unnamed)).Add(ShowFrame());
    auto movie = RunMovie(m);
    std::vector<std::string> names;
    for (const flash::DisplayObject& o : movie.state.root.children) names.push_back(o.name);
    EXPECT_EQ(names, (std::vector<std::string>{"", "instance1"}));
}

TEST(ScriptTimeline, InitActionsRunOnceTheFramesPlacementsAreAllMade) {
    // The init action stands before the placement of "mc" in the frame, yet sees it.
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    // The init action stores the typeof of "mc". "movieclip" shows the placement later in the same
    // frame had already been made.
    m.Add(DoInitAction(5, A().Push({"/:seen", "mc"}).Op(op::GetVariable).Op(op::TypeOf).Op(op::SetVariable)));
    Place p;
    p.characterId = 5;
    p.name = "mc";
    m.Add(PlaceObject2(p)).Add(ShowFrame());
    EXPECT_EQ(Var(RunMovie(m).state, "seen"), "movieclip");
}

TEST(ScriptTimeline, InitActionsAJumpReachesWaitForTheScriptThatJumped) {
    // Frame 1 jumps over frame 2, whose init action registers the class of the clip it
    // places; the script reads what the init action set right after its jump.
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    m.Add(ExportAssets({{5, "thing"}}));
    // GotoFrame(2) reaches the frame holding the init action and placement. The lines after it
    // read "/:v" as it stands right after the jump.
    A jump = A().GotoFrame(2).Op(op::Stop);
    // "seen" stays undefined because the init action waits until the jumping script has finished.
    jump.Push({"/:seen", "/:v"}).Op(op::GetVariable).Op(op::SetVariable);
    m.Add(DoAction(jump)).Add(ShowFrame());
    A init;
    init.Push({"/:v", 1}).Op(op::SetVariable);
    init.DefineFunction("Thing", {}, Append("k"));
    init.Push({"Thing"}).Op(op::GetVariable).Push({"thing", 2, "Object"}).Op(op::GetVariable);
    init.Push({"registerClass"}).Op(op::CallMethod).Op(op::Pop);
    // The init action sets "/:v" and registers class Thing for "thing". The placement that follows
    // then runs the constructor "k" once.
    m.Add(DoInitAction(5, init));
    Place p;
    p.characterId = 5;
    p.name = "mc";
    m.Add(PlaceObject2(p)).Add(ShowFrame()).Add(ShowFrame());
    auto movie = RunMovie(m);
    EXPECT_EQ(Var(movie.state, "seen"), "undefined");
    EXPECT_EQ(Var(movie.state, "v"), "1");
    EXPECT_EQ(Var(movie.state, "order"), "k");
}

TEST(ScriptTimeline, EnterFrameHandlersRunNewestClipFirstFromTheFrameAfterThePlacement) {
    // Frame 1 places a, b and c, frame 2 places d and stops; each says its name on enterFrame.
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    // Each clip appends its own name on enterFrame. Depths 2, 1 and 3 keep depth order apart from
    // placement order.
    auto place = [&](const char* name, int depth) {
        Place p;
        p.characterId = 5;
        p.name = name;
        p.depth = uint16_t(depth);
        p.clipActions = {{EventEnterFrame, Append(name).Build()}};
        m.Add(PlaceObject2(p));
    };
    place("a", 2);
    place("b", 1);
    place("c", 3);
    m.Add(ShowFrame());
    place("d", 4);
    m.Add(DoAction(A().Op(op::Stop))).Add(ShowFrame());
    auto movie = RunMovie(m);
    movie.Tick();
    // On the first tick only the frame-1 clips run, newest first: c, b, a.
    EXPECT_EQ(Var(movie.state, "order"), "cba");
    movie.Tick();
    // "d" was placed in frame 2 and runs from the next tick, ahead of the older clips: "dcba".
    EXPECT_EQ(Var(movie.state, "order"), "cbadcba");
}

TEST(ScriptTimeline, AClipHearsEnterFrameBeforeItsParent) {
    MovieBuilder m;
    Place inner;
    inner.characterId = 4;
    inner.name = "in";
    inner.clipActions = {{EventEnterFrame, Append("i").Build()}};
    m.Add(DefineSprite(4, 1, {ShowFrame()}));
    // Sprite 5 places the inner clip in its only frame, so "in" is a child of "out".
    m.Add(DefineSprite(5, 1, {PlaceObject2(inner), ShowFrame()}));
    Place outer;
    outer.characterId = 5;
    outer.name = "out";
    outer.clipActions = {{EventEnterFrame, Append("o").Build()}};
    m.Add(PlaceObject2(outer)).Add(ShowFrame());
    auto movie = RunMovie(m);
    movie.Tick();
    // One tick: the child's "i" comes before its parent's "o".
    EXPECT_EQ(Var(movie.state, "order"), "io");
}

TEST(ScriptTimeline, EnterFrameFollowsTheAgeOfClipsAcrossTheWholeStage) {
    // "out" and then "side" are placed in frame 1; out's second frame places "in", which
    // is then newer than side although it lies deeper.
    MovieBuilder m;
    Place inner;
    inner.characterId = 4;
    inner.name = "in";
    inner.clipActions = {{EventEnterFrame, Append("i").Build()}};
    m.Add(DefineSprite(4, 1, {ShowFrame()}));
    // Sprite 5 places "in" in its second frame and then stops, so "in" appears one tick after
    // "side".
    m.Add(DefineSprite(5, 2, {ShowFrame(), PlaceObject2(inner), DoAction(A().Op(op::Stop)), ShowFrame()}));
    Place outer;
    outer.characterId = 5;
    outer.name = "out";
    outer.depth = 1;
    outer.clipActions = {{EventEnterFrame, Append("o").Build()}};
    Place side;
    side.characterId = 4;
    side.name = "side";
    side.depth = 2;
    side.clipActions = {{EventEnterFrame, Append("s").Build()}};
    m.Add(PlaceObject2(outer)).Add(PlaceObject2(side)).Add(ShowFrame());
    auto movie = RunMovie(m);
    movie.Tick(2);
    // Tick one runs "s" then "o", newest first. On tick two "in" is newest and runs before them:
    // "iso".
    EXPECT_EQ(Var(movie.state, "order"), "so" "iso");
}

TEST(ScriptTimeline, AClipItsParentTakesAwayInTheFrameMissesThatFramesEnterFrame) {
    // "p" places "c" in its first frame and removes it in its second; c is newer, so its
    // enterFrame is asked for before p moves on, and must not run once c is gone.
    for (bool lingers : {false, true}) {
        SCOPED_TRACE(lingers ? "kept for its unload handler" : "gone at once");
        MovieBuilder m;
        Place child;
        child.characterId = 4;
        child.name = "c";
        child.clipActions = {{EventEnterFrame, Append("c").Build()}};
        if (lingers) child.clipActions.push_back({EventUnload, Append("u").Build()});
        m.Add(DefineSprite(4, 1, {ShowFrame()}));
        // Sprite 5 places "c" in its first frame and removes it in its second.
        m.Add(DefineSprite(5, 2, {PlaceObject2(child), ShowFrame(), RemoveObject2(1), ShowFrame()}));
        Place parent;
        parent.characterId = 5;
        parent.name = "p";
        parent.clipActions = {{EventEnterFrame, Append("p").Build()}};
        // "p" is placed on the root's first frame. One tick moves p to its second frame.
        m.Add(PlaceObject2(parent)).Add(ShowFrame());
        auto movie = RunMovie(m);
        movie.Tick();
        // c's enterFrame never runs. With an unload handler only "u" is added after p's "p".
        EXPECT_EQ(Var(movie.state, "order"), lingers ? "pu" : "p");
    }
}

TEST(ScriptTimeline, ASpriteCountsTheBytesOfItsOwnTags) {
    MovieBuilder m;
    // A ShowFrame and an End tag each take a 2-byte header with no body, so the sprite's content
    // is 6 bytes.
    m.Add(DefineSprite(5, 2, {ShowFrame(), ShowFrame()}));  // three tags of 2 bytes with its End
    m.Add(PlaceObject(5, 1, Matrix{}));
    A s;
    // The nameless placement gets the generated name "instance1", which is used here to reach the
    // clip.
    s.Push({"clip", 0, "instance1"}).Op(op::GetVariable).Push({"getBytesTotal"}).Op(op::CallMethod).Op(op::SetVariable);
    s.Push({"root", 0, "_root"}).Op(op::GetVariable).Push({"getBytesTotal"}).Op(op::CallMethod).Op(op::SetVariable);
    m.Add(DoAction(s)).Add(ShowFrame());
    // The root's total is compared with the size of the whole built file.
    swftest::Bytes file = m.Build();
    auto movie = RunMovie(m);
    EXPECT_EQ(Var(movie.state, "clip"), "6");
    EXPECT_EQ(Var(movie.state, "root"), std::to_string(file.size()));
}

TEST(ScriptTimeline, IntervalsFireFromThePlaybackClock) {
    A s;
    // The interval of 250 ms is pushed below the function, then the count 2 and the name
    // setInterval.
    s.Push({250});
    s.DefineFunction("", {}, Count("n"));
    s.Push({2, "setInterval"}).Op(op::CallFunction).Op(op::Pop);
    auto movie = RunMovie(flashtest::OneFrame(s));  // 12 frames a second
    // Twelve ticks at 12 frames a second cover one second, enough for four 250 ms firings.
    movie.Tick(12);
    EXPECT_EQ(Var(movie.state, "n"), "4");
}

// A movie at 10 frames a second whose first frame runs script.
MovieBuilder TenPerSecond(const A& script) {
    MovieBuilder m = flashtest::OneFrame(script);
    // The frame rate is stored in 8.8 fixed point, so 10 << 8 = 2560 means 10 frames a second.
    m.frameRate = 10 << 8;
    return m;
}

TEST(ScriptTimeline, TimersDueBeforeTheNextFrameFireWithinTheFrameSeeingTheirTime) {
    // Every 30 ms in frames of 100 ms: 30, 60 and 90 fall in the first frame.
    A every30;
    every30.Push({30});
    // Each run traces getTimer, so the output shows the time each firing saw.
    every30.DefineFunction("", {}, A().Push({0, "getTimer"}).Op(op::CallFunction).Op(op::Trace));
    every30.Push({2, "setInterval"}).Op(op::CallFunction).Op(op::Pop);
    EXPECT_EQ(flashtest::Traced(TenPerSecond(every30)), "30\n60\n90\n");
    // Two frames reach 200 ms, so firings at 120, 150 and 180 follow the first three.
    EXPECT_EQ(flashtest::Traced(TenPerSecond(every30), 2), "30\n60\n90\n120\n150\n180\n");
    // Periods under 10 ms are 10: nine runs before the next frame, however short the period.
    A every1;
    every1.Push({1});
    every1.DefineFunction("", {}, Count("n"));
    every1.Push({2, "setInterval"}).Op(op::CallFunction).Op(op::Pop);
    // Period 1 becomes 10, giving firings at 10 through 90 ms. That is nine before the frame at
    // 100.
    EXPECT_EQ(Var(RunMovie(TenPerSecond(every1)).state, "n"), "9");
}

TEST(ScriptTimeline, TimersDueTogetherAllFireBeforeTheScriptsTheyQueue) {
    // Two timers due at 50 ms each append "x" and jump the root to frame 2, whose action
    // appends "F" and clears both; the jump's action waits until both have fired.
    A tick = Append("x");
    // Each timer appends "x", then calls _root.gotoAndStop(2), which queues frame 2's action.
    tick.Push({2, 1, "_root"}).Op(op::GetVariable).Push({"gotoAndStop"}).Op(op::CallMethod).Op(op::Pop);
    A start;
    for (const char* id : {"/:a", "/:b"}) {
        // The interval ids are stored in "/:a" and "/:b" so the frame-2 action can clear them.
        start.Push({id, 50});
        start.DefineFunction("", {}, tick);
        start.Push({2, "setInterval"}).Op(op::CallFunction).Op(op::SetVariable);
    }
    start.Op(op::Stop);
    A clear = Append("F");
    for (const char* id : {"/:a", "/:b"})
        clear.Push({id}).Op(op::GetVariable).Push({1, "clearInterval"}).Op(op::CallFunction).Op(op::Pop);
    MovieBuilder m = TenPerSecond(start);
    m.Add(DoAction(clear)).Add(ShowFrame());
    auto movie = RunMovie(m);
    EXPECT_EQ(Var(movie.state, "order"), "xxF");
    movie.Tick(2);
    // Two more ticks add nothing: both timers were cleared and the root stays stopped.
    EXPECT_EQ(Var(movie.state, "order"), "xxF");
}

}  // namespace

namespace {

// Sprite "mc" of four frames labelled "8" (frame 2) and "1.5" (frame 3), standing at frame
// 2 (0-based 1) when the root's code jumps it with GotoFrame2 to what `push` leaves.
uint32_t FrameAfterJump(const A& push) {
    MovieBuilder m;
    // The sprite stops in its first frame. The label "8" names its second frame and "1.5" its
    // third. The fourth frame's action sets "ran", which shows whether a jump played that frame's
    // actions.
    m.Add(DefineSprite(5, 4, {DoAction(A().Op(op::Stop)), ShowFrame(), FrameLabel("8"), ShowFrame(),
                              FrameLabel("1.5"), ShowFrame(), DoAction(A().Push({"/:ran", 1}).Op(op::SetVariable)),
                              ShowFrame()}));
    Place p;
    p.characterId = 5;
    p.name = "mc";
    m.Add(PlaceObject2(p));
    // GotoFrame(1) moves mc to 0-based frame 1 first, the frame that cases doing nothing must
    // leave showing.
    A jump = A().SetTarget("mc").GotoFrame(1);
    // The case's code pushes the jump's argument, then GotoFrame2 stops there and SetTarget("")
    // returns to the root.
    jump.Raw(push.Body());
    jump.GotoFrame2(false).SetTarget("");
    m.Add(DoAction(jump)).Add(ShowFrame());
    auto movie = RunMovie(m);
    EXPECT_EQ(Var(movie.state, "ran"), "undefined") << "the last frame's actions ran";
    // Returns mc's 0-based frame after the root's first frame.
    return Clip(movie.state, "mc")->frame;
}

}  // namespace

TEST(ScriptTimeline, GotoFrame2ReadsNumbersStringsAndObjects) {
    A stringObject;
    // new String("3") is an object whose text is "3", which names 0-based frame 2.
    stringObject.Push({"3", 1, "String"}).Op(op::NewObject);
    A numberWithText;  // a Number object whose toString says 3
    // A Number object built from 1 gets a toString returning "3". The jump reads that text and not
    // the value 1.
    numberWithText.Push({"n", 1, 1, "Number"}).Op(op::NewObject).Op(op::DefineLocal);
    numberWithText.Push({"n"}).Op(op::GetVariable).Push({"toString"})
        .DefineFunction("", {}, A().Push({"3"}).Op(op::Return)).Op(op::SetMember);
    numberWithText.Push({"n"}).Op(op::GetVariable);
    struct Case {
        const char* name;
        A push;
        uint32_t frame;  // 0-based
    };
    // Traces: 1.5 has no frame number but matches the label "1.5" (frame 2). 2.5 matches nothing.
    // "8" is read as frame 8, past the end, and stops at the last frame, 3.
    const Case cases[] = {
        {"a whole number is a frame", A().Push({3}), 2},
        {"zero names no frame", A().Push({0}), 1},
        {"below zero names no frame", A().Push({-1}), 1},
        {"a fraction names only the label written so", A().Push({1.5}), 2},
        {"a fraction without such a label does nothing", A().Push({2.5}), 1},
        {"a numeric string is a frame before a label", A().Push({"8"}), 3},
        {"other text is a label", A().Push({"1.5"}), 2},
        {"a String object jumps by its text", stringObject, 2},
        {"another object jumps by its toString", numberWithText, 2},
        {"past the end stops at the last frame", A().Push({99}), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameAfterJump(c.push), c.frame);
    }
}

TEST(ScriptTimeline, AClipAJumpPlacesAndRemovesHearsLoadAndUnloadButRunsNoFrameActions) {
    for (bool withUnload : {true, false}) {
        MovieBuilder m;
        m.Add(DefineSprite(5, 1, {DoAction(Append("a")), ShowFrame()}));
        // Frame 0 jumps to 0-based frame 3, across the placement in frame 1 and the removal in
        // frame 2.
        m.Add(DoAction(A().GotoFrame(3))).Add(ShowFrame());
        Place p;
        p.characterId = 5;
        p.name = "mc";
        // The clip is still placed and removed on the way, so load fires. Sprite 5's own frame
        // action "a" never runs.
        p.clipActions = {{EventLoad, Append("l").Build()}};
        if (withUnload) p.clipActions.push_back({EventUnload, Append("u").Build()});
        m.Add(PlaceObject2(p)).Add(ShowFrame());
        m.Add(RemoveObject2(1)).Add(ShowFrame());
        m.Add(DoAction(A().Op(op::Stop))).Add(ShowFrame());
        auto movie = RunMovie(m);
        EXPECT_EQ(Var(movie.state, "order"), withUnload ? "lu" : "l") << withUnload;
    }
}

TEST(ScriptTimeline, ChildrenHearUnloadBeforeTheirParent) {
    MovieBuilder m;
    m.Add(DefineSprite(6, 1, {ShowFrame()}));
    Place kid;
    kid.characterId = 6;
    kid.name = "kid";
    kid.clipActions = {{EventUnload, Append("k").Build()}};
    // The kid is placed inside sprite 5, so removing depth 1 on the root unloads both.
    m.Add(DefineSprite(5, 1, {PlaceObject2(kid), ShowFrame()}));
    Place p;
    p.characterId = 5;
    p.name = "mc";
    p.clipActions = {{EventUnload, Append("p").Build()}};
    m.Add(PlaceObject2(p)).Add(ShowFrame());
    m.Add(RemoveObject2(1)).Add(DoAction(A().Op(op::Stop))).Add(ShowFrame());
    auto movie = RunMovie(m);
    movie.Tick();
    // Child first, then parent: "kp".
    EXPECT_EQ(Var(movie.state, "order"), "kp");
}

TEST(ScriptTimeline, ARegisteredClassesConstructorReachesItsSuperclassAndIsKept) {
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    m.Add(ExportAssets({{5, "thing"}}));
    A s;
    s.DefineFunction("Base", {}, A().Push({"this"}).Op(op::GetVariable).Push({"base", "ran"}).Op(op::SetMember));
    // Base extends MovieClip, and Thing extends Base. Thing's constructor calls super(), reaching
    // Base's.
    s.Push({"Base"}).Op(op::GetVariable).Push({"MovieClip"}).Op(op::GetVariable).Op(op::Extends);
    s.DefineFunction("Thing", {}, A().Push({0, "super"}).Op(op::CallFunction).Op(op::Pop));
    s.Push({"Thing"}).Op(op::GetVariable).Push({"Base"}).Op(op::GetVariable).Op(op::Extends);
    // Registering Thing for "thing" makes attachMovie run it.
    s.Push({"Thing"}).Op(op::GetVariable).Push({"thing", 2, "Object"}).Op(op::GetVariable).Push({"registerClass"}).Op(op::CallMethod).Op(op::Pop);
    s.Push({1, "t", "thing", 3, "_root"}).Op(op::GetVariable).Push({"attachMovie"}).Op(op::CallMethod).Op(op::Pop);
    // "own" is true when the new clip itself holds __constructor__.
    s.Push({"/:own", "__constructor__", 1, "t"}).Op(op::GetVariable).Push({"hasOwnProperty"}).Op(op::CallMethod).Op(op::SetVariable);
    m.Add(DoAction(s)).Add(ShowFrame());
    auto movie = RunMovie(m);
    EXPECT_EQ(Var(movie.state, "base", "t"), "ran");
    EXPECT_EQ(Var(movie.state, "own"), "true");
}

TEST(ScriptTimeline, BeforeSwf6AButtonIsNoObjectAndItsNameStandsForItsParent) {
    // Button "b" shows sprite "inner", whose code asks for its _parent; the root asks for b.
    for (uint8_t version : {5, 6}) {
        MovieBuilder m;
        m.version = version;
        A inner;
        // The sprite inside the button stores the target path of its _parent.
        inner.Push({"/:parentIs", "_parent"}).Op(op::GetVariable).Op(op::TargetPath).Op(op::SetVariable);
        m.Add(DefineSprite(5, 1, {DoAction(inner), ShowFrame()}));
        // The button shows sprite 5 at depth 1 in its up and hit states.
        m.Add(DefineButton2(3, {{ButtonRecord::Up | ButtonRecord::HitTest, 5, 1, Matrix{}}}));
        Place p;
        p.characterId = 3;
        p.name = "b";
        m.Add(PlaceObject2(p));
        m.Add(DoAction(A().Push({"bIs", "b"}).Op(op::GetVariable).Op(op::TargetPath).Op(op::SetVariable)));
        m.Add(ShowFrame());
        auto movie = RunMovie(m);
        SCOPED_TRACE(int(version));
        // Before SWF 6 both reads give _level0. The name "b" and the sprite's parent both stand
        // for the root there.
        EXPECT_EQ(Var(movie.state, "bIs"), version < 6 ? "_level0" : "_level0.b");
        EXPECT_EQ(Var(movie.state, "parentIs"), version < 6 ? "_level0" : "_level0.b");
    }
}

TEST(ScriptTimeline, AClipsProtoIsMovieClipsPrototypeBeforeAndAfterItHoldsVariables) {
    A s;
    s.Push({"/:before", "mc"}).Op(op::GetVariable).Push({"__proto__"}).Op(op::GetMember);
    // Equals2 compares mc.__proto__ with MovieClip.prototype before any variable is set on the
    // clip.
    s.Push({"MovieClip"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember).Op(op::Equals2).Op(op::SetVariable);
    // Setting mc.v = 1 gives the clip a variable of its own, after which the prototype is checked
    // again.
    s.Push({"mc"}).Op(op::GetVariable).Push({"v", 1}).Op(op::SetMember);
    s.Push({"/:after", "mc"}).Op(op::GetVariable).Push({"__proto__"}).Op(op::GetMember);
    s.Push({"MovieClip"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember).Op(op::Equals2).Op(op::SetVariable);
    auto movie = RunMovie(WithClip({}, {DoAction(s)}));
    EXPECT_EQ(Var(movie.state, "before"), "true");
    EXPECT_EQ(Var(movie.state, "after"), "true");
}
