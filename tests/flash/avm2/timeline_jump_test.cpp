// ActionScript 3 timelines jumping back and clips off the display list: which objects a
// backward jump keeps, what removed events show, and how orphaned clips play on.
#include <gtest/gtest.h>

#include "as3_movie.h"

namespace {

using namespace as3test;

// A root of three frames: frame 1 places a clip at depth 1 as first given, frame 2 changes
// it as second gives, and frame 3's script keeps the object at depth 1 and jumps back to
// frame 1, whose script traces whether depth 1 still holds the kept object (false the first
// time, when nothing was kept).
std::string KeptAfterJumpBack(const Place& first, const std::vector<Tag>& second) {
    As3Movie a;
    uint32_t kept = a.Var("kept");
    uint32_t getChildAt = a.b.QName("getChildAt");
    Code f1, f3;
    a.Trace(f1, [&](Code& c) {
        c.Op(kGetLocal0).PushByte(0).Op(kCallProperty, getChildAt, 1).Op(kGetLocal0).Op(kGetProperty, kept);
        c.Op(kStrictEquals);
    });
    f3.Op(kGetLocal0).Op(kGetLocal0).PushByte(0).Op(kCallProperty, getChildAt, 1).Op(kSetProperty, kept);
    f3.Op(kGetLocal0).PushByte(1).Op(kCallPropVoid, a.b.QName("gotoAndStop"), 1);
    uint32_t frame1 = a.Method("frame1", f1), frame3 = a.Method("frame3", f3);
    a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, frame1).PushByte(2).Op(kGetLocal0);
    a.ctor.Op(kGetProperty, frame3).Op(kCallPropVoid, a.b.QName("addFrameScript"), 4);
    Tag box = RectangleShape(1, 0, 0, 100, 100, kRed);
    Tag clip = DefineSprite(2, 1, {PlaceObject2([] {
                                       Place p;
                                       p.characterId = 1;
                                       return p;
                                   }()),
                                   ShowFrame()});
    MovieBuilder movie = a.Movie({box, clip, PlaceObject2(first)}, 1);
    for (const Tag& t : second) movie.Add(t);
    movie.Add(ShowFrame()).Add(ShowFrame());
    return Play(movie, 3);
}

TEST(Avm2TimelineJump, AJumpBackKeepsAnObjectOfTheSameCharacterOnlyWithTheRatioTheFrameWants) {
    Place plain;
    plain.characterId = 2;
    Place withRatio = plain;
    withRatio.ratio = 1;
    Place moveRatio;
    moveRatio.move = true;
    moveRatio.ratio = 5;
    Place moveOnly;
    moveOnly.move = true;
    moveOnly.matrix = Matrix{};
    struct Case {
        const char* what;
        Place first;
        std::vector<Tag> second;
        const char* out;
    };
    const Case cases[] = {
        {"untouched", plain, {}, "false\ntrue\n"},
        {"moved without a ratio", plain, {PlaceObject2(moveOnly)}, "false\ntrue\n"},
        {"placed anew with the same ratio", withRatio, {RemoveObject2(1), PlaceObject2(withRatio)}, "false\ntrue\n"},
        {"placed anew with another ratio", plain, {RemoveObject2(1), PlaceObject2(withRatio)}, "false\nfalse\n"},
        {"its ratio moved", plain, {PlaceObject2(moveRatio)}, "false\nfalse\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeptAfterJumpBack(c.first, c.second), c.out);
    }
}

// Root frames 1 to 3: a clip named a at depth 1 in frame 1, taken away in frame 2 for a
// clip named b of another ratio. Objects taken away trace their name and the frame the
// root shows while they hear removed; frame1 is the first frame's script, when given.
std::string RemovedFrames(const std::function<void(As3Movie&, Code&)>& frame1, int frames) {
    As3Movie a;
    Code onRemoved;
    a.Trace(onRemoved, [&](Code& c) {
        c.Op(kPushString, a.b.String("removed ")).Op(kGetLocal1).Op(kGetProperty, a.b.QName("target"));
        c.Op(kGetProperty, a.b.QName("name")).Op(kAdd).Op(kPushString, a.b.String(" ")).Op(kAdd);
        c.Op(kGetLocal0).Op(kGetProperty, a.b.QName("currentFrame")).Op(kAdd);
    });
    uint32_t handler = a.Method("onRemoved", onRemoved, 1);
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("removed")).Op(kGetLocal0).Op(kGetProperty, handler);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    if (frame1) {
        Code f1;
        frame1(a, f1);
        uint32_t script = a.Method("frame1", f1);
        a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, script);
        a.ctor.Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    }
    Place first;
    first.characterId = 2;
    first.name = "a";
    Place second = first;
    second.name = "b";
    second.ratio = 1;
    Tag clip = DefineSprite(2, 1, {ShowFrame()});
    MovieBuilder movie = a.Movie({clip, PlaceObject2(first)}, 1);
    movie.Add(RemoveObject2(1)).Add(PlaceObject2(second)).Add(ShowFrame()).Add(ShowFrame());
    return Play(movie, frames);
}

TEST(Avm2TimelineJump, WhatAMoveAheadTakesAwayHearsRemovedOnTheFrameLeftAndAMoveBackOnTheNewOne) {
    // Playing on, then looping back to frame 1.
    EXPECT_EQ(RemovedFrames(nullptr, 4), "removed a 1\nremoved b 1\n");
    // A jump ahead from a script, and the playhead looping back.
    EXPECT_EQ(RemovedFrames([](As3Movie& a, Code& c) {
                  c.Op(kGetLocal0).PushByte(3).Op(kCallPropVoid, a.b.QName("gotoAndStop"), 1);
              }, 1),
              "removed a 1\n");
}

TEST(Avm2TimelineJump, AFrameLeftAndEnteredAgainBeforeTheScriptPhaseRunsItsScriptAgain) {
    // Frames 1 to 3 play with frame 3's script; when frame 1 comes round again, frameConstructed
    // jumps to frame 3 before any script ran: frame 3's script is due again.
    As3Movie a;
    uint32_t visits = a.Var("visits");
    uint32_t currentFrame = a.b.QName("currentFrame");
    Code onConstructed, f3;
    onConstructed.Op(kGetLocal0).Op(kGetProperty, currentFrame).PushByte(1).Branch(kIfNe, "done");
    onConstructed.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, visits).Op(kIncrement).Op(kSetProperty, visits);
    onConstructed.Op(kGetLocal0).Op(kGetProperty, visits).PushByte(2).Branch(kIfNe, "done");
    onConstructed.Op(kGetLocal0).PushByte(3).Op(kCallPropVoid, a.b.QName("gotoAndStop"), 1);
    onConstructed.Label("done");
    uint32_t handler = a.Method("onConstructed", onConstructed, 1);
    a.ctor.Op(kGetLocal0).PushByte(0).Op(kSetProperty, visits);
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("frameConstructed")).Op(kGetLocal0).Op(kGetProperty, handler);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    a.Trace(f3, [&](Code& c) { c.Op(kPushString, a.b.String("frame 3")); });
    uint32_t frame3 = a.Method("frame3", f3);
    a.ctor.Op(kGetLocal0).PushByte(2).Op(kGetLocal0).Op(kGetProperty, frame3);
    a.ctor.Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    EXPECT_EQ(Play(a.Movie({}, 3), 4), "frame 3\nframe 3\n");
}

TEST(Avm2TimelineJump, WhatTheTimelinesPlacedIsNullUntilItIsBuilt) {
    // Frame 2 places a clip: enterFrame comes before it is built (it counts, but is null),
    // frameConstructed after.
    As3Movie a;
    Code onEvent;
    a.Trace(onEvent, [&](Code& c) {
        c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("type")).Op(kPushString, a.b.String(" ")).Op(kAdd);
        c.Op(kGetLocal0).Op(kGetProperty, a.b.QName("numChildren")).Op(kAdd);
        c.Op(kPushString, a.b.String(" ")).Op(kAdd);
        c.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, a.b.QName("numChildren")).PushByte(1).Op(kSubtract);
        c.Op(kCallProperty, a.b.QName("getChildAt"), 1).Op(kAdd);
    });
    uint32_t handler = a.Method("onEvent", onEvent, 1);
    for (const char* type : {"enterFrame", "frameConstructed"}) {
        a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String(type)).Op(kGetLocal0).Op(kGetProperty, handler);
        a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    }
    Place place;
    place.characterId = 2;
    MovieBuilder movie = a.Movie({DefineSprite(2, 1, {ShowFrame()}), PlaceObject2(place)}, 1);
    place.depth = 2;
    movie.Add(PlaceObject2(place)).Add(ShowFrame());
    EXPECT_EQ(Play(movie, 2),
              "frameConstructed 1 [object MovieClip]\nenterFrame 2 null\nframeConstructed 2 [object MovieClip]\n");
}

TEST(Avm2TimelineJump, AJumpFromAClipsOwnFrameScriptWaitsForItToReturn) {
    // The constructor jumps to frame 2, whose script jumps to frame 3. From version 10 on the
    // constructor's jump is a frame of its own; before, frame 2's script waits for the phase.
    struct Case {
        uint8_t version;
        const char* out;
    };
    const Case cases[] = {
        {9, "constructed\nframe 2\njumped\nframe 3\n"},
        {10, "frame 2\njumped\nframe 3\nconstructed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        As3Movie a;
        a.version = c.version;
        Code f2, f3;
        a.TraceString(f2, "frame 2");
        f2.Op(kGetLocal0).PushByte(3).Op(kCallPropVoid, a.b.QName("gotoAndStop"), 1);
        a.TraceString(f2, "jumped");
        a.TraceString(f3, "frame 3");
        uint32_t frame2 = a.Method("frame2", f2), frame3 = a.Method("frame3", f3);
        a.ctor.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, frame2).PushByte(2).Op(kGetLocal0);
        a.ctor.Op(kGetProperty, frame3).Op(kCallPropVoid, a.b.QName("addFrameScript"), 4);
        a.ctor.Op(kGetLocal0).PushByte(2).Op(kCallPropVoid, a.b.QName("gotoAndStop"), 1);
        a.TraceString(a.ctor, "constructed");
        EXPECT_EQ(Play(a.Movie({}, 3), 1), c.out);
    }
}

// A root whose header counts two frames while the file holds three, with one scene "s"
// from frame 2 on. The constructor jumps to a frame of "s" and traces where the root then
// stands: scene, frame in the scene, frames in all.
std::string WhereAJumpLands(int frame) {
    As3Movie a;
    a.ctor.Op(kGetLocal0).PushByte(frame).Op(kPushString, a.b.String("s"));
    a.ctor.Op(kCallPropVoid, a.b.QName("gotoAndStop"), 2);
    a.Trace(a.ctor, [&](Code& c) {
        c.Op(kGetLocal0).Op(kGetProperty, a.b.QName("currentScene")).Op(kGetProperty, a.b.QName("name"));
        c.Op(kPushString, a.b.String(",")).Op(kAdd).Op(kGetLocal0).Op(kGetProperty, a.b.QName("currentFrame")).Op(kAdd);
        c.Op(kPushString, a.b.String(",")).Op(kAdd).Op(kGetLocal0).Op(kGetProperty, a.b.QName("totalFrames")).Op(kAdd);
    });
    Bytes scenes = {1, 1, 's', 0, 0};  // one scene at frame offset 1, no labels
    MovieBuilder movie = a.Movie({RawTag(86, scenes)}, 3);
    movie.frameCount = 2;
    return Play(movie, 1);
}

TEST(Avm2TimelineJump, AJumpReachesTheFramesTheFileHoldsPastTheCountItStates) {
    struct Case {
        const char* what;
        int frame;
        const char* out;
    };
    const Case cases[] = {
        {"the scene's second frame", 2, "s,2,2\n"},
        {"past the last frame held", 9, "s,2,2\n"},
        {"the scene's first frame", 1, "s,1,2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WhereAJumpLands(c.frame), c.out);
    }
}

TEST(Avm2TimelineJump, AScriptGivenForAFrameDuringThePhaseRunsAtItsQueuedTurnUnlessAJumpRanThePhase) {
    // The constructor gives the child "kid" a script for its frame; the root's frame script,
    // which runs first, replaces it. The walk runs the new script at kid's turn and the queue
    // runs it again, unless the root jumped to its own frame meanwhile: that jump's frame
    // runs what is due in tree order, and the queue is spent.
    struct Case {
        bool jump;
        const char* out;
    };
    const Case cases[] = {
        {false, "root\nkid 2\nkid 2\n"},
        {true, "root\nkid 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jump);
        As3Movie a;
        uint32_t kid = a.Var("kid");
        uint32_t addFrameScript = a.b.QName("addFrameScript");
        Code k1, k2, f1;
        a.TraceString(k1, "kid 1");
        a.TraceString(k2, "kid 2");
        uint32_t kid1 = a.Method("kid1", k1), kid2 = a.Method("kid2", k2);
        a.TraceString(f1, "root");
        f1.Op(kGetLocal0).Op(kGetProperty, kid).PushByte(0).Op(kGetLocal0).Op(kGetProperty, kid2);
        f1.Op(kCallPropVoid, addFrameScript, 2);
        if (c.jump) f1.Op(kGetLocal0).PushByte(1).Op(kCallPropVoid, a.b.QName("gotoAndPlay"), 1);
        uint32_t frame1 = a.Method("frame1", f1);
        a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, frame1).Op(kCallPropVoid, addFrameScript, 2);
        a.ctor.Op(kGetLocal0).Op(kGetProperty, kid).PushByte(0).Op(kGetLocal0).Op(kGetProperty, kid1);
        a.ctor.Op(kCallPropVoid, addFrameScript, 2);
        Place place;
        place.characterId = 2;
        place.name = "kid";
        EXPECT_EQ(Play(a.Movie({DefineSprite(2, 1, {ShowFrame()}), PlaceObject2(place)}, 1), 1), c.out);
    }
}

TEST(Avm2TimelineJump, AScriptGivenOutsideThePhaseForTheFrameShownRunsAgainInTheComingPhase) {
    // A one-frame root whose enterFrame gives its frame a script (the same one again): the
    // frame shown has a fresh script, due though the frame ran one already. A script for
    // another frame changes nothing now.
    struct Case {
        int frame;
        const char* out;
    };
    const Case cases[] = {
        {0, "frame 1\nframe 1\n"},
        {1, "frame 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        As3Movie a;
        uint32_t addFrameScript = a.b.QName("addFrameScript");
        Code f1, onEnter;
        a.TraceString(f1, "frame 1");
        uint32_t frame1 = a.Method("frame1", f1);
        onEnter.Op(kGetLocal0).PushByte(c.frame).Op(kGetLocal0).Op(kGetProperty, frame1);
        onEnter.Op(kCallPropVoid, addFrameScript, 2);
        uint32_t handler = a.Method("onEnter", onEnter, 1);
        a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, frame1).Op(kCallPropVoid, addFrameScript, 2);
        a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("enterFrame")).Op(kGetLocal0).Op(kGetProperty, handler);
        a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
        EXPECT_EQ(Play(a.Movie({}, 1), 2), c.out);
    }
}

}  // namespace

// A clip of five frames placed at depth 1 in frame 1 and held in a var; frame 3 takes it away
// (by the timeline's RemoveObject, or by removeChild in frame 3's script), and every frame's
// script from 3 on traces the held clip's name and frame.
std::string HeldAfterRemoval(bool byScript) {
    As3Movie a;
    uint32_t held = a.Var("held");
    uint32_t getChildAt = a.b.QName("getChildAt");
    Code f1, f3;
    f1.Op(kGetLocal0).Op(kGetLocal0).PushByte(0).Op(kCallProperty, getChildAt, 1).Op(kSetProperty, held);
    if (byScript) f3.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, held).Op(kCallPropVoid, a.b.QName("removeChild"), 1);
    Code traceHeld;
    a.Trace(traceHeld, [&](Code& c) {
        c.Op(kGetLocal0).Op(kGetProperty, held).Op(kGetProperty, a.b.QName("name"));
        c.Op(kPushString, a.b.String(" ")).Op(kAdd);
        c.Op(kGetLocal0).Op(kGetProperty, held).Op(kGetProperty, a.b.QName("currentFrame")).Op(kAdd);
    });
    f3.Raw(traceHeld.Build());
    uint32_t frame1 = a.Method("frame1", f1), frame3 = a.Method("frame3", f3), traceFrame = a.Method("traceHeld", traceHeld);
    a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, frame1).PushByte(2).Op(kGetLocal0);
    a.ctor.Op(kGetProperty, frame3).PushByte(3).Op(kGetLocal0).Op(kGetProperty, traceFrame).PushByte(4);
    a.ctor.Op(kGetLocal0).Op(kGetProperty, traceFrame).Op(kCallPropVoid, a.b.QName("addFrameScript"), 8);
    Place p;
    p.characterId = 2;
    p.name = "c";
    Tag clip = DefineSprite(2, 5, {ShowFrame(), ShowFrame(), ShowFrame(), ShowFrame(), ShowFrame()});
    MovieBuilder movie = a.Movie({clip, PlaceObject2(p)}, 1);
    movie.Add(ShowFrame());
    if (!byScript) movie.Add(RemoveObject2(1));
    movie.Add(ShowFrame()).Add(ShowFrame()).Add(ShowFrame());
    return Play(movie, 5);
}

TEST(Avm2TimelineJump, AClipTheTimelineTookAwayStaysAsItWasWhileOneARemoveChildTookPlaysOn) {
    // Either way the clip moves on with the frame that takes it away.
    EXPECT_EQ(HeldAfterRemoval(false), "c 3\nc 3\nc 3\n");
    EXPECT_EQ(HeldAfterRemoval(true), "c 3\nc 4\nc 5\n");
}

// The constructor makes a sprite that hears enterFrame and adds a sprite to it, holding as
// asked: nothing, the sprite, or its child. Frame 2's script makes enough garbage for the
// machine to collect at the frame's end. Each enterFrame traces "tick".
std::string TicksOfAnOrphan(const char* held) {
    As3Movie a;
    uint32_t keep = a.Var("keep");
    Code tick;
    a.TraceString(tick, "tick");
    uint32_t onTick = a.Method("onTick", tick, 1);
    Code& c = a.ctor;
    New(a, c, "flash.display", "Sprite", {});
    c.Op(kSetLocal1);
    New(a, c, "flash.display", "Sprite", {});
    c.Op(kSetLocal2);
    c.Op(kGetLocal1).Op(kPushString, a.b.String("enterFrame")).Op(kGetLocal0).Op(kGetProperty, onTick);
    c.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    c.Op(kGetLocal1).Op(kGetLocal2).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    if (std::string(held) == "sprite") c.Op(kGetLocal0).Op(kGetLocal1).Op(kSetProperty, keep);
    if (std::string(held) == "child") c.Op(kGetLocal0).Op(kGetLocal2).Op(kSetProperty, keep);
    Code garbage;
    garbage.Op(kPushInt, a.b.Int(70000)).Op(kSetLocal1).Label("loop");
    garbage.Op(kNewObject, 0).Op(kPop).Op(kDecLocalI, 1).Op(kGetLocal1).PushByte(0).Branch(kIfGt, "loop");
    uint32_t frame2 = a.Method("frame2", garbage);
    c.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, frame2).Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    return Play(a.Movie({}, 4), 4);
}

TEST(Avm2TimelineJump, AClipOnNoListRunsUntilCollectedOnceNothingButItsListenersHoldsIt) {
    struct Case {
        const char* held;
        const char* out;
    };
    const Case cases[] = {
        {"nothing", "tick\n"},
        {"sprite", "tick\ntick\ntick\n"},
        // Its child reaches it as parent.
        {"child", "tick\ntick\ntick\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.held);
        EXPECT_EQ(TicksOfAnOrphan(k.held), k.out);
    }
}

// Clips a (depth 1) and b (depth 2) placed in frame 1; the constructor reorders them as
// reorder does; frame 2 runs the timeline tags given (by default it removes depths 1 and 2)
// and its script traces the names of the children in order.
std::string LeftAfterTimelineRemovals(const std::function<void(As3Movie&, Code&)>& reorder,
                                      std::vector<Tag> tags = {RemoveObject2(1), RemoveObject2(2)}) {
    As3Movie a;
    Code f2;
    a.Trace(f2, [&](Code& c) {
        c.Op(kPushString, a.b.String(""));
        for (int i = 0; i < 4; ++i) {
            c.Op(kGetLocal0).Op(kGetProperty, a.b.QName("numChildren")).PushByte(static_cast<int8_t>(i));
            c.Op(kGreaterThan).Branch(kIfFalse, "skip" + std::to_string(i));
            c.Op(kGetLocal0).PushByte(static_cast<int8_t>(i)).Op(kCallProperty, a.b.QName("getChildAt"), 1);
            c.Op(kGetProperty, a.b.QName("name")).Op(kAdd).Label("skip" + std::to_string(i));
        }
    });
    uint32_t frame2 = a.Method("frame2", f2);
    reorder(a, a.ctor);
    a.ctor.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, frame2);
    a.ctor.Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    Place pa;
    pa.characterId = 2;
    pa.name = "a";
    Place pb = pa;
    pb.depth = 2;
    pb.name = "b";
    MovieBuilder movie = a.Movie({DefineSprite(2, 1, {ShowFrame()}), PlaceObject2(pa), PlaceObject2(pb)}, 1);
    for (const Tag& t : tags) movie.Add(t);
    movie.Add(ShowFrame());
    return Play(movie, 2);
}

TEST(Avm2TimelineJump, ChildrenAScriptReorderedAreNoLongerTheTimelinesToRemove) {
    auto child = [](As3Movie& a, Code& c, const char* name) {
        c.Op(kGetLocal0).Op(kPushString, a.b.String(name)).Op(kCallProperty, a.b.QName("getChildByName"), 1);
    };
    struct Case {
        const char* what;
        std::function<void(As3Movie&, Code&)> reorder;
        const char* out;
    };
    const Case cases[] = {
        {"untouched", [](As3Movie&, Code&) {}, "\n"},
        {"swapped",
         [&](As3Movie& a, Code& c) {
             c.Op(kGetLocal0);
             child(a, c, "a");
             child(a, c, "b");
             c.Op(kCallPropVoid, a.b.QName("swapChildren"), 2);
         },
         "ba\n"},
        {"a added again on top",
         [&](As3Movie& a, Code& c) {
             c.Op(kGetLocal0);
             child(a, c, "a");
             c.Op(kCallPropVoid, a.b.QName("addChild"), 1);
         },
         "a\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(LeftAfterTimelineRemovals(k.reorder), k.out);
    }
}

TEST(Avm2TimelineJump, TheTimelinePlacesAmongItsOwnChildrenWhereverScriptsPutTheirs) {
    auto child = [](As3Movie& a, Code& c, const char* name) {
        c.Op(kGetLocal0).Op(kPushString, a.b.String(name)).Op(kCallProperty, a.b.QName("getChildByName"), 1);
    };
    // a is added again on top: b stays the timeline's, a is the script's.
    auto aOnTop = [&](As3Movie& a, Code& c) {
        c.Op(kGetLocal0);
        child(a, c, "a");
        c.Op(kCallPropVoid, a.b.QName("addChild"), 1);
    };
    // A new sprite named s between a and b.
    auto sBetween = [&](As3Movie& a, Code& c) {
        c.Op(kGetLocal0);
        New(a, c, "flash.display", "Sprite", {});
        c.Op(kDup).Op(kPushString, a.b.String("s")).Op(kSetProperty, a.b.QName("name"));
        c.PushByte(1).Op(kCallPropVoid, a.b.QName("addChildAt"), 2);
    };
    Place x;
    x.characterId = 2;
    x.name = "x";
    Place x3 = x;
    x3.depth = 3;
    struct Case {
        const char* what;
        std::function<void(As3Movie&, Code&)> reorder;
        std::vector<Tag> frame2;
        const char* out;
    };
    const Case cases[] = {
        // No child of the timeline's lies deeper: x goes on top of the script's a.
        {"placed with only a script's child left", aOnTop, {RemoveObject2(2), PlaceObject2(x)}, "ax\n"},
        {"placed below a child of the timeline's", aOnTop, {RemoveObject2(1), PlaceObject2(x)}, "xba\n"},
        {"placed above every child", sBetween, {PlaceObject2(x3)}, "asbx\n"},
        // The script's child took no depth from b.
        {"b removed by its depth", sBetween, {RemoveObject2(2)}, "as\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(LeftAfterTimelineRemovals(k.reorder, k.frame2), k.out);
    }
}

TEST(Avm2TimelineJump, AMaskOnNoListStaysWhileWhatItMasksDoes) {
    // A sprite on the stage is masked by a shape on no list that nothing else holds; frame
    // 2's script makes enough garbage for a collection, frame 3's traces the mask.
    As3Movie a;
    uint32_t masked = a.Var("masked");
    Code& c = a.ctor;
    c.Op(kGetLocal0);
    New(a, c, "flash.display", "Sprite", {});
    c.Op(kSetProperty, masked);
    c.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, masked).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    c.Op(kGetLocal0).Op(kGetProperty, masked);
    New(a, c, "flash.display", "Shape", {});
    c.Op(kSetProperty, a.b.QName("mask"));
    Code garbage;
    garbage.Op(kPushInt, a.b.Int(70000)).Op(kSetLocal1).Label("loop");
    garbage.Op(kNewObject, 0).Op(kPop).Op(kDecLocalI, 1).Op(kGetLocal1).PushByte(0).Branch(kIfGt, "loop");
    Code f3;
    a.Trace(f3, [&](Code& x) { x.Op(kGetLocal0).Op(kGetProperty, masked).Op(kGetProperty, a.b.QName("mask")); });
    uint32_t frame2 = a.Method("frame2", garbage), frame3 = a.Method("frame3", f3);
    c.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, frame2).PushByte(2).Op(kGetLocal0);
    c.Op(kGetProperty, frame3).Op(kCallPropVoid, a.b.QName("addFrameScript"), 4);
    EXPECT_EQ(Play(a.Movie({}, 3), 3), "[object Shape]\n");
}
