// ActionScript 3 events, the stage and display lists as scripts see them: what the stage
// refuses, names the timelines fix, removing ranges of children, frame scripts taken away,
// events of scripts' own classes, and when the scripts of a frame's bytecode run.
#include <gtest/gtest.h>

#include "as3_movie.h"

namespace {

using namespace as3test;

// A lazily loaded unit defining class <name> extends <basePkg>::<base>, whose script traces
// scriptText (when given) as it runs; the constructor passes params arguments to the base.
Bytes ClassAbc(const std::string& name, const std::string& basePkg, const std::string& base, uint32_t params,
               const std::string& scriptText = "",
               const std::function<void(AbcBuilder&, Code&)>& ctorBody = nullptr) {
    // Builds a unit of one class and one script: an instance constructor that forwards its
    // arguments to the base, an empty class initialiser, and a script initialiser that creates the
    // class and stores it on the script's global.
    AbcBuilder b;
    // The base is qualified by its package so both superName and the getlex below name it exactly,
    // e.g. flash.events::Event for DynEvent; an empty basePkg, as for Linked extending Object,
    // gives the package namespace with an empty name.
    uint32_t cls = b.QName(name), baseName = b.QName(base, b.PackageNs(basePkg)), trace = b.QName("trace");
    AbcBuilder::MethodSpec spec;
    // Every parameter gets type index 0, the any type in the ABC format, so the constructor takes
    // params arguments of whatever type the caller passes.
    spec.params.assign(params, 0);
    uint32_t iinit = b.Method(spec);
    Code i;
    // Pushes this as the scope, then this again as the receiver that constructsuper pops below the
    // arguments.
    i.Op(kGetLocal0).Op(kPushScope).Op(kGetLocal0);
    // Locals 1 to params hold the arguments in order; for DynEvent, with params 3, this pushes
    // type, bubbles and cancelable.
    for (uint32_t p = 1; p <= params; ++p) i.Op(kGetLocal, p);
    // The base is built before ctorBody runs, so that code can already use parent, gotoAndStop and
    // the other members of the base.
    i.Op(kConstructSuper, params);
    if (ctorBody) ctorBody(b, i);
    i.Op(kReturnVoid);
    // The stack has room for the receiver, the arguments and what ctorBody pushes, and the locals
    // cover this plus one per argument.
    b.Body(iinit, i, params + 4, params + 1, 0, 2);
    // The class initialiser only returns; the class has no static state.
    uint32_t cinit = b.Method();
    b.Body(cinit, Code().Op(kReturnVoid), 1, 1, 0, 1);
    AbcBuilder::ClassSpec cs;
    cs.name = cls;
    cs.superName = baseName;
    cs.iinit = iinit;
    cs.cinit = cinit;  // flags 0: dynamic
    // The index returned here is what newclass and the class trait below refer to.
    uint32_t index = b.Class(cs);
    uint32_t init = b.Method();
    Code s;
    // The script pushes its global as the scope, so getscopeobject 0 below yields the global the
    // class is stored on.
    s.Op(kGetLocal0).Op(kPushScope);
    // The optional trace runs before the class exists, which lets a test see when the unit's
    // script runs relative to other scripts.
    if (!scriptText.empty()) s.Op(kFindPropStrict, trace).Op(kPushString, b.String(scriptText)).Op(kCallPropVoid, trace, 1);
    // getlex resolves the base when the script runs, newclass builds the class on top of it, and
    // initproperty stores it under the class name on the global.
    s.Op(kGetScopeObject, 0).Op(kGetLex, baseName).Op(kNewClass, index).Op(kInitProperty, cls).Op(kReturnVoid);
    b.Body(init, s, 4, 1, 0, 2);
    // Kind 4 is a class trait in the ABC format; it names cls and ties it to the class index, so
    // the name can be found in this unit.
    b.Script(init, {{cls, 4, 0, 1, 0, index}});
    return b.Build();
}

// A unit of one script that only traces text.
Bytes TracingAbc(const std::string& text) {
    // Builds a unit whose script has no traits and only traces text, used to show when a unit's
    // script runs.
    AbcBuilder b;
    uint32_t trace = b.QName("trace");
    uint32_t init = b.Method();
    Code s;
    s.Op(kGetLocal0).Op(kPushScope).Op(kFindPropStrict, trace).Op(kPushString, b.String(text));
    s.Op(kCallPropVoid, trace, 1).Op(kReturnVoid);
    b.Body(init, s, 2, 1, 0, 1);
    // The empty trait list means nothing in the unit names this script.
    b.Script(init, {});
    return b.Build();
}

// Keeps the text before the first newline, or all of it when there is none: "set\n" gives "set",
// so a case compares only the error line and not the stack trace below it.
std::string FirstLine(const std::string& out) { return out.substr(0, out.find('\n')); }

// Each case sets this.stage.<property> to 1 in the constructor and then traces "set"; a throw ends
// the constructor before that trace, so the first line is either the error or "set".
TEST(Avm2DisplayEvents, TheStageRefusesWhatItDoesNotImplementAndKeepsTheRest) {
    struct Case {
        const char* property;
        const char* firstLine;
    };
    const std::string notImplemented = "Error: Error #2071: The Stage class does not implement this property or method.";
    // The error text is held in a std::string that lives through the loop, so the c_str pointers
    // stored in the cases stay valid.
    const Case cases[] = {
        {"x", notImplemented.c_str()},
        {"alpha", notImplemented.c_str()},
        {"name", notImplemented.c_str()},
        {"mouseEnabled", notImplemented.c_str()},  // a plain value on other objects
        {"rotationX", notImplemented.c_str()},
        {"accessibilityImplementation", notImplemented.c_str()},
        // The argument's type is checked before the stage says no.
        {"scrollRect", "TypeError: Error #1034: Type Coercion failed: cannot convert 1 to flash.geom.Rectangle."},
        {"mouseChildren", "set"},
    };
    // Each case plays its own movie, so an error in one case leaves the next untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        As3Movie a;
        // The value is always the integer 1, which scrollRect cannot coerce to a Rectangle; that
        // coercion error comes before the stage's own refusal.
        a.ctor.Op(kGetLocal0).Op(kGetProperty, a.b.QName("stage")).PushByte(1).Op(kSetProperty, a.b.QName(c.property));
        a.TraceString(a.ctor, "set");
        EXPECT_EQ(FirstLine(Play(a.Movie({}, 1), 1)), c.firstLine);
    }
}

// The first trace, 4294967295, is 0xFFFFFFFF: white at full alpha. Setting 0x22CCAA55 reads back
// as 4291603029, which is 0xFFCCAA55: the colour is kept and the alpha forced to 0xFF.
TEST(Avm2DisplayEvents, TheStageColourIsTheBackgroundAndAlwaysOpaque) {
    As3Movie a;
    a.version = 16;  // the full-screen flags came with it
    uint32_t stage = a.b.QName("stage"), color = a.b.QName("color");
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, stage).Op(kGetProperty, color); });
    a.ctor.Op(kGetLocal0).Op(kGetProperty, stage).Op(kPushInt, a.b.Int(0x22CCAA55)).Op(kSetProperty, color);
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, stage).Op(kGetProperty, color); });
    // The output expects allowsFullScreen true and allowsFullScreenInteractive false.
    for (const char* flag : {"allowsFullScreen", "allowsFullScreenInteractive"})
        a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, stage).Op(kGetProperty, a.b.QName(flag)); });
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "4294967295\n4291603029\ntrue\nfalse\n");
}

// A Sprite the constructor made takes a new name; a shape placed by PlaceObject2 refuses one even
// after it is taken off the list.
TEST(Avm2DisplayEvents, OnlyObjectsScriptsMadeCanBeRenamed) {
    As3Movie a;
    uint32_t name = a.b.QName("name"), s = a.Var("s");
    a.ctor.Op(kGetLocal0);
    New(a, a.ctor, "flash.display", "Sprite", {});
    a.ctor.Op(kInitProperty, s);
    a.ctor.Op(kGetLocal0).Op(kGetProperty, s).Op(kPushString, a.b.String("renamed")).Op(kSetProperty, name);
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, s).Op(kGetProperty, name); });
    // Taken off the list and back, a timeline object still keeps its name.
    uint32_t circle = a.Var("circle");
    // The placed shape is found by the name its placement gave it and kept in the circle property
    // before it is removed.
    a.ctor.Op(kGetLocal0).Op(kGetLocal0).Op(kPushString, a.b.String("circle"));
    a.ctor.Op(kCallProperty, a.b.QName("getChildByName"), 1).Op(kInitProperty, circle);
    a.ctor.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, circle).Op(kCallPropVoid, a.b.QName("removeChild"), 1);
    a.ctor.Op(kGetLocal0).Op(kGetProperty, circle).Op(kPushString, a.b.String("square")).Op(kSetProperty, name);
    Place place;
    place.characterId = 1;
    place.name = "circle";
    // Frame 1 holds a 100 by 100 red rectangle, character 1, placed under the name circle; the
    // constructor runs with it already on the list.
    std::string out = Play(a.Movie({RectangleShape(1, 0, 0, 100, 100, kRed), PlaceObject2(place)}, 1), 1);
    // The output is cut at the first stack line so only the traced name and the error message are
    // compared.
    EXPECT_EQ(out.substr(0, out.find("\tat")),
              "renamed\nError: Error #2078: The name property of a Timeline-placed object cannot be modified.\n");
}

// The cases trace numChildren after the call: with 3 children, (0, 1) removes indexes 0 and 1 and
// leaves 1, (1) removes from 1 to the end and leaves 1, and (0, 0) removes index 0 only and leaves
// 2.
TEST(Avm2DisplayEvents, RemoveChildrenTakesRangesAndRefusesEndsPastTheList) {
    struct Case {
        int children;
        std::vector<int32_t> args;
        const char* out;
    };
    const std::string outOfBounds = "RangeError: Error #2006: The supplied index is out of bounds.";
    // An end of 0x7FFFFFFF reaches every child, while an explicit end past the last index, or any
    // range on an empty list, gives the out of bounds error.
    const Case cases[] = {
        {3, {}, "0"},
        {3, {0, 1}, "1"},
        {3, {1}, "1"},
        {3, {0, 0}, "2"},
        {3, {0, 0x7FFFFFFF}, "0"},
        {1, {1}, "1"},    // a start past the end removes nothing
        {1, {100}, "1"},
        {0, {}, "0"},
        {0, {0, 0}, outOfBounds.c_str()},
        {3, {0, 5}, outOfBounds.c_str()},
    };
    for (const Case& c : cases) {
        // The trace message names the case by its child count and argument count, so a failure
        // points to its row.
        SCOPED_TRACE(testing::Message() << c.children << " children, " << c.args.size() << " arguments");
        As3Movie a;
        a.version = 13;  // removeChildren came with version 13
        for (int i = 0; i < c.children; ++i) {
            a.ctor.Op(kGetLocal0);
            New(a, a.ctor, "flash.display", "Shape", {});
            a.ctor.Op(kCallPropVoid, a.b.QName("addChild"), 1);
        }
        a.ctor.Op(kGetLocal0);
        for (int32_t v : c.args) a.ctor.Op(kPushInt, a.b.Int(v));
        // The argument count follows the case, so a case with fewer arguments leaves the rest to
        // removeChildren's defaults.
        a.ctor.Op(kCallPropVoid, a.b.QName("removeChildren"), static_cast<uint32_t>(c.args.size()));
        a.Trace(a.ctor, [&](Code& x) { x.Op(kGetLocal0).Op(kGetProperty, a.b.QName("numChildren")); });
        EXPECT_EQ(FirstLine(Play(a.Movie({}, 1), 1)), c.out);
    }
}

// Frame scripts are set for frames 1 and 2, then frame 2's slot gets a string; over three frames
// only frame 1's script runs.
TEST(Avm2DisplayEvents, AFrameScriptThatIsNoFunctionTakesTheFramesScriptAway) {
    As3Movie a;
    Code f1, f2;
    a.TraceString(f1, "frame 1");
    a.TraceString(f2, "frame 2");
    uint32_t frame1 = a.Method("frame1", f1), frame2 = a.Method("frame2", f2);
    uint32_t addFrameScript = a.b.QName("addFrameScript");
    // The call takes pairs of frame index and function: index 0 is frame 1 and index 1 is frame 2,
    // four arguments in all.
    a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, frame1).PushByte(1).Op(kGetLocal0);
    a.ctor.Op(kGetProperty, frame2).Op(kCallPropVoid, addFrameScript, 4);
    // A second call for index 1 replaces frame 2's script with a value that is no function, which
    // leaves that frame without a script.
    a.ctor.Op(kGetLocal0).PushByte(1).Op(kPushString, a.b.String("not a function")).Op(kCallPropVoid, addFrameScript, 2);
    EXPECT_EQ(Play(a.Movie({}, 3), 3), "frame 1\n");
}

// A fresh EventDispatcher and the document clip both answer calls made through the
// IEventDispatcher namespace, and super.toString reaches the dispatcher's method.
TEST(Avm2DisplayEvents, DispatchersAnswerThroughTheirInterfaceAndToString) {
    As3Movie a;
    // Kind 0x08 is a plain namespace in the ABC format, here named by the interface's qualified
    // name as interface methods are.
    uint32_t iface = a.b.Namespace(0x08, "flash.events:IEventDispatcher");
    uint32_t ed = a.Var("ed");
    a.ctor.Op(kGetLocal0);
    New(a, a.ctor, "flash.events", "EventDispatcher", {});
    a.ctor.Op(kInitProperty, ed);
    // A call through the interface's namespace, on a built-in dispatcher and on this clip.
    a.Trace(a.ctor, [&](Code& c) {
        // A dispatcher with no listeners answers false to hasEventListener("x").
        c.Op(kGetLocal0).Op(kGetProperty, ed).Op(kPushString, a.b.String("x"));
        c.Op(kCallProperty, a.b.QName("hasEventListener", iface), 1);
    });
    a.Trace(a.ctor, [&](Code& c) {
        // willTrigger is called on the document clip itself, which has no "x" listener either.
        c.Op(kGetLocal0).Op(kPushString, a.b.String("x")).Op(kCallProperty, a.b.QName("willTrigger", iface), 1);
    });
    // super.toString() of a display class reaches the dispatcher's own.
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kCallSuper, a.b.QName("toString"), 0); });
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "false\nfalse\n[object Main]\n");
}

// DynEvent extends Event and passes its three constructor arguments on; clone, which DynEvent does
// not define, returns something that is not a DynEvent.
TEST(Avm2DisplayEvents, AnEventClassWithoutItsOwnCloneClonesAsItsBuiltInBase) {
    As3Movie a;
    uint32_t dynEvent = a.b.QName("DynEvent"), e = a.Var("e"), clone = a.Var("c");
    // e = new DynEvent("custom", false, true): type, bubbles false, cancelable true, as the traced
    // clone shows.
    a.ctor.Op(kGetLocal0).Op(kFindPropStrict, dynEvent).Op(kPushString, a.b.String("custom")).Op(kPushFalse);
    a.ctor.Op(kPushTrue).Op(kConstructProp, dynEvent, 3).Op(kInitProperty, e);
    a.ctor.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, e).Op(kCallProperty, a.b.QName("clone"), 0);
    a.ctor.Op(kInitProperty, clone);
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, clone).Op(kGetLex, dynEvent).Op(kInstanceOf); });
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, clone); });
    // The DynEvent unit is added as a tag of frame 1 alongside the document class.
    MovieBuilder movie = a.Movie({abctest::DoAbcTag(ClassAbc("DynEvent", "flash.events", "Event", 3), "event", 1)}, 1);
    EXPECT_EQ(Play(movie, 1), "false\n[Event type=\"custom\" bubbles=false cancelable=true eventPhase=2]\n");
}

// The eager unit only traces; the lazy unit defines Linked, and the SymbolClass tag links
// character 7, which the movie never defines, to it.
TEST(Avm2DisplayEvents, AFramesEntryScriptRunsAfterTheClassesSymbolClassNames) {
    // The eager unit comes first, yet the class a later SymbolClass links is looked up, and
    // its script run, before it; a class linked to no character is still looked up.
    As3Movie a;
    // Tag order matters: the entry unit comes first, yet the output expects the linked class's
    // script to trace before it.
    std::vector<Tag> frame1{abctest::DoAbcTag(TracingAbc("entry script"), "entry", 0),
                            abctest::DoAbcTag(ClassAbc("Linked", "", "Object", 0, "linked class script"), "linked", 1),
                            abctest::SymbolClassTag({{7, "Linked"}})};
    EXPECT_EQ(Play(a.Movie(frame1, 1), 1), "linked class script\nentry script\n");
}

// Two sprites are made in the constructor and c is added to p while p is on no list; frame 2 adds
// p to the document clip and checks p's first child is still c by strict equality.
TEST(Avm2DisplayEvents, ASpritesChildrenKeepTheirObjectsWhileItIsOffTheList) {
    // The sprite stays off the list over a frame, then joins it: its child is the same object.
    As3Movie a;
    uint32_t p = a.Var("p"), c = a.Var("c");
    for (uint32_t v : {p, c}) {
        a.ctor.Op(kGetLocal0);
        New(a, a.ctor, "flash.display", "Sprite", {});
        a.ctor.Op(kInitProperty, v);
    }
    // p.addChild(c) happens in frame 1, a frame before p joins the list.
    a.ctor.Op(kGetLocal0).Op(kGetProperty, p).Op(kGetLocal0).Op(kGetProperty, c).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    Code f2;
    f2.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, p).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    a.Trace(f2, [&](Code& x) {
        x.Op(kGetLocal0).Op(kGetProperty, p).PushByte(0).Op(kCallProperty, a.b.QName("getChildAt"), 1);
        x.Op(kGetLocal0).Op(kGetProperty, c).Op(kStrictEquals);
    });
    uint32_t frame2 = a.Method("frame2", f2);
    // Frame index 1 is the second frame, so the check runs after p has spent a frame off the list.
    a.ctor.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, frame2).Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    EXPECT_EQ(Play(a.Movie({}, 2), 2), "true\n");
}

// first listens for added, removed and removedFromStage; it is added, then second, then first
// again, and only one added is heard with no removed.
TEST(Avm2DisplayEvents, AddingAChildAgainOnlyMovesItToTheTop) {
    As3Movie a;
    Code onEvent;
    a.Trace(onEvent, [&](Code& c) { c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("type")); });
    uint32_t handler = a.Method("onEvent", onEvent, 1);
    uint32_t first = a.Var("first"), second = a.Var("second"), addChild = a.b.QName("addChild");
    for (uint32_t v : {first, second}) {
        a.ctor.Op(kGetLocal0);
        New(a, a.ctor, "flash.display", "Sprite", {});
        a.ctor.Op(kInitProperty, v);
    }
    for (const char* type : {"added", "removed", "removedFromStage"}) {
        a.ctor.Op(kGetLocal0).Op(kGetProperty, first).Op(kPushString, a.b.String(type)).Op(kGetLocal0);
        a.ctor.Op(kGetProperty, handler).Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    }
    // The order first, second, first leaves first at index 1 of two, the top, as the traced
    // getChildIndex shows.
    for (uint32_t v : {first, second, first}) a.ctor.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, v).Op(kCallPropVoid, addChild, 1);
    a.Trace(a.ctor, [&](Code& c) {
        c.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, first).Op(kCallProperty, a.b.QName("getChildIndex"), 1);
    });
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "added\n1\n");
}

// A MovieClip made by script reports currentFrame 0 and totalFrames 1, while the document clip
// reports frame 1.
TEST(Avm2DisplayEvents, AClipWithoutASymbolIsOnNoFrame) {
    As3Movie a;
    uint32_t clip = a.Var("clip");
    a.ctor.Op(kGetLocal0);
    New(a, a.ctor, "flash.display", "MovieClip", {});
    a.ctor.Op(kInitProperty, clip);
    for (const char* p : {"currentFrame", "totalFrames"})
        a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, clip).Op(kGetProperty, a.b.QName(p)); });
    // The document clip is on its first frame; asking for a collection changes nothing.
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, a.b.QName("currentFrame")); });
    uint32_t system = a.b.QName("System", a.b.PackageNs("flash.system"));
    // System.gc is called through getlex on flash.system::System; the trace after it shows the
    // constructor carries on.
    a.ctor.Op(kGetLex, system).Op(kCallPropVoid, a.b.QName("gc"), 0);
    a.TraceString(a.ctor, "collected");
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "0\n1\n1\ncollected\n");
}

// The constructor sees the placed shape in circle, the removed listener sees its name, and frame
// 2's script finds the property null.
TEST(Avm2DisplayEvents, WhatTheTimelineTakesAwayKeepsItsNameAndLeavesItsProperty) {
    // A named shape placed on frame 1 and removed on frame 2: while it hears removed it still
    // has its name; afterwards the clip's property of that name is empty.
    As3Movie a;
    uint32_t circle = a.Var("circle");
    Code onRemoved;
    a.Trace(onRemoved, [&](Code& c) {
        c.Op(kPushString, a.b.String("removed ")).Op(kGetLocal1).Op(kGetProperty, a.b.QName("target"));
        c.Op(kGetProperty, a.b.QName("name")).Op(kAdd);
    });
    // The handler takes one argument, the event, read as local 1.
    uint32_t handler = a.Method("onRemoved", onRemoved, 1);
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("removed")).Op(kGetLocal0).Op(kGetProperty, handler);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    Code f2;
    // Frame 2's script reads circle after the removal, expecting null.
    a.Trace(f2, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, circle); });
    uint32_t frame2 = a.Method("frame2", f2);
    a.ctor.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, frame2).Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, circle); });
    Place place;
    place.characterId = 1;
    place.name = "circle";
    // Frame 1 places the red rectangle, character 1, named circle; the document class declares a
    // circle property for it.
    MovieBuilder movie = a.Movie({RectangleShape(1, 0, 0, 100, 100, kRed), PlaceObject2(place)}, 1);
    // Appends frame 2, which removes depth 1 and shows the frame.
    movie.Add(RemoveObject2(1)).Add(ShowFrame());
    EXPECT_EQ(Play(movie, 2), "[object Shape]\nremoved circle\nnull\n");
}

// A TextField added to the document clip takes stage focus twice, loses it when removed, and a
// Shape is refused as focus.
TEST(Avm2DisplayEvents, FocusIsLostWhenItsObjectLeavesTheStage) {
    As3Movie a;
    uint32_t stage = a.b.QName("stage"), focus = a.b.QName("focus"), field = a.Var("field");
    a.ctor.Op(kGetLocal0);
    New(a, a.ctor, "flash.text", "TextField", {});
    a.ctor.Op(kInitProperty, field);
    a.ctor.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, field).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    // Taking focus is heard once, with what had it before.
    Code onFocus;
    // Traces "focusIn from " plus relatedObject, which is null when nothing held focus before.
    a.Trace(onFocus, [&](Code& c) {
        c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("type")).Op(kPushString, a.b.String(" from ")).Op(kAdd);
        c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("relatedObject")).Op(kAdd);
    });
    uint32_t handler = a.Method("onFocus", onFocus, 1);
    a.ctor.Op(kGetLocal0).Op(kGetProperty, stage).Op(kPushString, a.b.String("focusIn")).Op(kGetLocal0);
    a.ctor.Op(kGetProperty, handler).Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    // The second assignment of the same field must not be heard again, so one focusIn line is
    // expected.
    for (int i = 0; i < 2; ++i)
        a.ctor.Op(kGetLocal0).Op(kGetProperty, stage).Op(kGetLocal0).Op(kGetProperty, field).Op(kSetProperty, focus);
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, stage).Op(kGetProperty, focus); });
    // Once the field leaves the list, stage.focus reads null.
    a.ctor.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, field).Op(kCallPropVoid, a.b.QName("removeChild"), 1);
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, stage).Op(kGetProperty, focus); });
    // Only interactive objects take focus.
    a.ctor.Op(kGetLocal0).Op(kGetProperty, stage);
    New(a, a.ctor, "flash.display", "Shape", {});
    a.ctor.Op(kSetProperty, focus);
    // The output is cut at the first '@' so the comparison stops at the Shape's class name.
    std::string out = Play(a.Movie({}, 1), 1);
    EXPECT_EQ(out.substr(0, out.find('@')),
              "focusIn from null\n[object TextField]\nnull\nTypeError: Error #1034: Type Coercion failed: cannot convert "
              "flash.display::Shape");
}

// Version 9 runs frame 2's script inside frame 1's events; version 10 wraps it in a second
// frameConstructed and exitFrame, so each listener fires twice.
TEST(Avm2DisplayEvents, FromVersion10AJumpIsAFrameOfItsOwn) {
    // The first frame's script jumps to the second: from version 10 on the jump brings its
    // own frameConstructed and exitFrame around the new frame's script.
    struct Case {
        uint8_t version;
        const char* out;
    };
    const Case cases[] = {
        {9, "frameConstructed\nframe 1\nframe 2\nexitFrame\n"},
        {10, "frameConstructed\nframe 1\nframeConstructed\nframe 2\nexitFrame\nexitFrame\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        As3Movie a;
        a.version = c.version;
        Code onEvent, f1, f2;
        a.Trace(onEvent, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, a.b.QName("type")); });
        uint32_t handler = a.Method("onEvent", onEvent, 1);
        for (const char* type : {"frameConstructed", "exitFrame"}) {
            a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String(type)).Op(kGetLocal0).Op(kGetProperty, handler);
            a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
        }
        a.TraceString(f1, "frame 1");
        // gotoAndStop(2) runs from within frame 1's script, so the jump happens during the only
        // frame played.
        f1.Op(kGetLocal0).PushByte(2).Op(kCallPropVoid, a.b.QName("gotoAndStop"), 1);
        a.TraceString(f2, "frame 2");
        uint32_t frame1 = a.Method("frame1", f1), frame2 = a.Method("frame2", f2);
        a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, frame1).PushByte(1).Op(kGetLocal0);
        a.ctor.Op(kGetProperty, frame2).Op(kCallPropVoid, a.b.QName("addFrameScript"), 4);
        // The movie has two frames but only one is played; frame 2's trace comes from the jump
        // alone.
        EXPECT_EQ(Play(a.Movie({}, 2), 1), c.out);
    }
}

// Frame 1's script jumps to frame 2, which removes circle; the removed event is heard between two
// frameConstructed events, and root1 is the name the document clip reports.
TEST(Avm2DisplayEvents, WhatAJumpTakesAwayHearsRemovedBeforeTheJumpsFrame) {
    As3Movie a;
    Code onEvent;
    a.Trace(onEvent, [&](Code& c) {
        c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("type")).Op(kPushString, a.b.String(" "));
        c.Op(kAdd).Op(kGetLocal1).Op(kGetProperty, a.b.QName("target")).Op(kGetProperty, a.b.QName("name")).Op(kAdd);
    });
    uint32_t handler = a.Method("onEvent", onEvent, 1);
    // One handler serves both event types and traces the type and the target's name.
    for (const char* type : {"removed", "frameConstructed"}) {
        a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String(type)).Op(kGetLocal0).Op(kGetProperty, handler);
        a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    }
    Code f1;
    f1.Op(kGetLocal0).PushByte(2).Op(kCallPropVoid, a.b.QName("gotoAndStop"), 1);
    uint32_t frame1 = a.Method("frame1", f1);
    a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, frame1).Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    // Declares the circle property for the named placement; the returned index is not needed here.
    a.Var("circle");
    Place place;
    place.characterId = 1;
    place.name = "circle";
    MovieBuilder movie = a.Movie({RectangleShape(1, 0, 0, 100, 100, kRed), PlaceObject2(place)}, 1);
    // Frame 2 removes depth 1, the object the jump takes away.
    movie.Add(RemoveObject2(1)).Add(ShowFrame());
    EXPECT_EQ(Play(movie, 1), "frameConstructed root1\nremoved circle\nframeConstructed root1\n");
}

// enterFrame of frame 2 traces 2; the first Child's constructor traces null for index 1, and the
// second, at index 1 itself, traces [object Child].
TEST(Avm2DisplayEvents, NewTimelineObjectsCountBeforeTheyAreBuiltButAreNullUntilTheirTurn) {
    // Frame 2 places two clips of a linked class: enterFrame already counts them; while the
    // first is constructed, the second is still null to it.
    As3Movie a;
    Code onEnter;
    a.Trace(onEnter, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, a.b.QName("numChildren")); });
    uint32_t handler = a.Method("onEnter", onEnter, 1);
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("enterFrame")).Op(kGetLocal0).Op(kGetProperty, handler);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    // Child's constructor body, after the base is built, traces parent.getChildAt(1), the second
    // child of its parent.
    Bytes child = ClassAbc("Child", "flash.display", "MovieClip", 0, "", [](AbcBuilder& b, Code& c) {
        uint32_t trace = b.QName("trace");
        c.Op(kFindPropStrict, trace).Op(kGetLocal0).Op(kGetProperty, b.QName("parent")).PushByte(1);
        c.Op(kCallProperty, b.QName("getChildAt"), 1).Op(kCallPropVoid, trace, 1);
    });
    // Sprite 2 has one frame and is linked to Child by SymbolClass.
    MovieBuilder movie = a.Movie({DefineSprite(2, 1, {ShowFrame()}), abctest::DoAbcTag(child, "child", 1),
                                  abctest::SymbolClassTag({{2, "Child"}})},
                                 1);
    // Frame 2 places character 2 twice, at depths 1 and 2, making two Child clips.
    movie.Add(PlaceObject(2, 1, Matrix{})).Add(PlaceObject(2, 2, Matrix{})).Add(ShowFrame());
    EXPECT_EQ(Play(movie, 2), "2\nnull\n[object Child]\n");
}

// Jumper's constructor jumps to its own frame 2 and then reads parent.getChildAt(1); the sibling
// of character 3 at depth 2 still reads null.
TEST(Avm2DisplayEvents, AJumpInAConstructorBuildsOnlyWhatItPlacedNotTheSiblingsStillWaiting) {
    // Frame 2 places a clip whose constructor jumps to its frame 2, then a sibling: the jump's
    // own frame leaves the sibling to its turn, so the constructor still sees it null.
    As3Movie a;
    Bytes jumper = ClassAbc("Jumper", "flash.display", "MovieClip", 0, "", [](AbcBuilder& b, Code& c) {
        uint32_t trace = b.QName("trace");
        c.Op(kGetLocal0).PushByte(2).Op(kCallPropVoid, b.QName("gotoAndStop"), 1);
        c.Op(kFindPropStrict, trace).Op(kGetLocal0).Op(kGetProperty, b.QName("parent")).PushByte(1);
        c.Op(kCallProperty, b.QName("getChildAt"), 1).Op(kCallPropVoid, trace, 1);
    });
    // Sprite 2 has two frames so gotoAndStop(2) has a frame to reach; sprite 3 is the plain
    // sibling placed after it.
    MovieBuilder movie = a.Movie({DefineSprite(2, 2, {ShowFrame(), ShowFrame()}), DefineSprite(3, 1, {ShowFrame()}),
                                  abctest::DoAbcTag(jumper, "jumper", 1), abctest::SymbolClassTag({{2, "Jumper"}})},
                                 1);
    movie.Add(PlaceObject(2, 1, Matrix{})).Add(PlaceObject(3, 2, Matrix{})).Add(ShowFrame());
    EXPECT_EQ(Play(movie, 2), "null\n");
}

// The stage's width and height equal the document clip's; the 2000 by 1000 rectangle gives a width
// of 100, as 2000 twips are 100 pixels.
TEST(Avm2DisplayEvents, TheStageMeasuresWhatItHoldsAndButtonsTakeTheirStatesWhenMade) {
    As3Movie a;
    uint32_t stage = a.b.QName("stage");
    for (const char* p : {"width", "height"})
        a.Trace(a.ctor, [&](Code& c) {
            c.Op(kGetLocal0).Op(kGetProperty, stage).Op(kGetProperty, a.b.QName(p));
            c.Op(kGetLocal0).Op(kGetProperty, a.b.QName(p)).Op(kStrictEquals);
        });
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, stage).Op(kGetProperty, a.b.QName("width")); });
    uint32_t button = a.Var("button"), cls = a.b.QName("SimpleButton", a.b.PackageNs("flash.display"));
    // new SimpleButton(new Sprite, null, new Shape) fills upState, overState and downState in that
    // order; hitTestState is left out and reads null.
    a.ctor.Op(kGetLocal0).Op(kFindPropStrict, cls);
    New(a, a.ctor, "flash.display", "Sprite", {});
    a.ctor.Op(kPushNull);
    New(a, a.ctor, "flash.display", "Shape", {});
    // Three constructor arguments: the class reference was pushed first by findpropstrict, then
    // the three states.
    a.ctor.Op(kConstructProp, cls, 3).Op(kInitProperty, button);
    for (const char* state : {"upState", "overState", "downState", "hitTestState"})
        a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, button).Op(kGetProperty, a.b.QName(state)); });
    // The rectangle is character 1, placed on frame 1 so the document clip has something to
    // measure.
    MovieBuilder movie = a.Movie({RectangleShape(1, 0, 0, 2000, 1000, kRed), PlaceObject(1, 1, Matrix{})}, 1);
    EXPECT_EQ(Play(movie, 1), "true\ntrue\n100\n[object Sprite]\nnull\n[object Shape]\nnull\n");
}

// The constructor jumps to frame 2, whose only tag is an eager unit; its script traces before the
// constructor's next line.
TEST(Avm2DisplayEvents, AJumpOfTheRootAheadLoadsTheBytecodeOfTheFramesItReaches) {
    As3Movie a;
    a.ctor.Op(kGetLocal0).PushByte(2).Op(kCallPropVoid, a.b.QName("gotoAndStop"), 1);
    a.TraceString(a.ctor, "after the jump");
    MovieBuilder movie = a.Movie({}, 1);
    // Frame 2's unit has flag 0, like the entry unit of the SymbolClass test.
    movie.Add(abctest::DoAbcTag(TracingAbc("frame 2 code"), "frame2", 0)).Add(ShowFrame());
    EXPECT_EQ(Play(movie, 2), "frame 2 code\nafter the jump\n");
}

}  // namespace

namespace {

// The expected lines give each clip's currentFrame per enterFrame: "1 1 1 3" first, as the jumped
// clip went from 2 to 3, then every clip steps on and wraps after frame 3.
TEST(Avm2DisplayEvents, ClipsScriptsMakePlayFromTheFrameAfterTheNextOnAListOrOnNone) {
    // The constructor makes four three-frame clips: one it keeps off the list, one added and
    // taken off again at once, one added, and one added and sent playing from frame 2 (which
    // has it play on from there). enterFrame traces the frames they show.
    As3Movie a;
    uint32_t kept = a.Var("kept"), taken = a.Var("taken"), shown = a.Var("shown"), jumped = a.Var("jumped");
    uint32_t child = a.b.QName("Child"), currentFrame = a.b.QName("currentFrame");
    // Each of the four properties gets its own new Child.
    for (uint32_t var : {kept, taken, shown, jumped})
        a.ctor.Op(kGetLocal0).Op(kFindPropStrict, child).Op(kConstructProp, child, 0).Op(kSetProperty, var);
    for (uint32_t var : {taken, shown, jumped})
        a.ctor.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, var).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    // taken is removed right after being added, within the same constructor.
    a.ctor.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, taken).Op(kCallPropVoid, a.b.QName("removeChild"), 1);
    // gotoAndPlay(2) leaves jumped playing from frame 2 on.
    a.ctor.Op(kGetLocal0).Op(kGetProperty, jumped).PushByte(2).Op(kCallPropVoid, a.b.QName("gotoAndPlay"), 1);
    Code onEnter;
    // Builds "kept taken shown jumped" by adding a space and each clip's currentFrame in turn.
    a.Trace(onEnter, [&](Code& c) {
        c.Op(kGetLocal0).Op(kGetProperty, kept).Op(kGetProperty, currentFrame);
        for (uint32_t var : {taken, shown, jumped}) {
            c.Op(kPushString, a.b.String(" ")).Op(kAdd);
            c.Op(kGetLocal0).Op(kGetProperty, var).Op(kGetProperty, currentFrame).Op(kAdd);
        }
    });
    uint32_t handler = a.Method("onEnter", onEnter, 1);
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("enterFrame")).Op(kGetLocal0).Op(kGetProperty, handler);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    MovieBuilder movie = a.Movie({DefineSprite(2, 3, {ShowFrame(), ShowFrame(), ShowFrame()}),
                                  abctest::DoAbcTag(ClassAbc("Child", "flash.display", "MovieClip", 0), "child", 1),
                                  abctest::SymbolClassTag({{2, "Child"}})},
                                 1);
    // Five frames are played and four lines are expected, one per enterFrame traced.
    EXPECT_EQ(Play(movie, 5), "1 1 1 3\n2 2 2 1\n3 3 3 2\n1 1 1 3\n");
}

// The expected output is false at first, then true after play, false after stop, true after
// gotoAndPlay(1) and false after gotoAndStop(1).
TEST(Avm2DisplayEvents, IsPlayingOnlyAfterAScriptSetTheClipPlaying) {
    // A clip plays from the start, but the player reports it playing only once play() or
    // gotoAndPlay was called, and until stop() or gotoAndStop.
    As3Movie a;
    uint32_t clip = a.Var("clip"), isPlaying = a.b.QName("isPlaying");
    New(a, a.ctor, "flash.display", "MovieClip", {});
    // New leaves the clip on the stack; pushing this and swapping puts the receiver below the
    // value, the order setproperty needs.
    a.ctor.Op(kGetLocal0).Op(kSwap).Op(kSetProperty, clip);
    auto traceIt = [&] { a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, clip).Op(kGetProperty, isPlaying); }); };
    traceIt();
    for (const char* call : {"play", "stop", "gotoAndPlay", "gotoAndStop"}) {
        a.ctor.Op(kGetLocal0).Op(kGetProperty, clip);
        // Only gotoAndPlay and gotoAndStop start with 'g'; they get frame 1 as their one argument,
        // play and stop get none.
        bool frameArg = call[0] == 'g';
        if (frameArg) a.ctor.PushByte(1);
        a.ctor.Op(kCallPropVoid, a.b.QName(call), frameArg ? 1 : 0);
        traceIt();
    }
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "false\ntrue\nfalse\ntrue\nfalse\n");
}

// kept stays off every list; on frame 2's enterFrame the handler makes it jump to frame 3, and the
// main timeline's frame 2 script traces between "jump" and "jumped".
TEST(Avm2DisplayEvents, AJumpOfAClipOnNoListIsAFrameOfItsOwnForTheWholeStage) {
    // From version 10 on, enterFrame of frame 2 makes a clip the constructor keeps off the
    // list jump: the main timeline's frame 2 script, due anywhere, runs within the jump.
    As3Movie a;
    uint32_t kept = a.Var("kept"), child = a.b.QName("Child");
    // kept is made in the constructor and never added to a list.
    a.ctor.Op(kGetLocal0).Op(kFindPropStrict, child).Op(kConstructProp, child, 0).Op(kSetProperty, kept);
    Code onEnter, f2;
    a.TraceString(onEnter, "jump");
    // Frame 3 exists because sprite 2, linked to Child, has three frames.
    onEnter.Op(kGetLocal0).Op(kGetProperty, kept).PushByte(3).Op(kCallPropVoid, a.b.QName("gotoAndStop"), 1);
    a.TraceString(onEnter, "jumped");
    uint32_t handler = a.Method("onEnter", onEnter, 1);
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("enterFrame")).Op(kGetLocal0).Op(kGetProperty, handler);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    a.TraceString(f2, "frame 2");
    uint32_t frame2 = a.Method("frame2", f2);
    a.ctor.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, frame2);
    a.ctor.Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    // The main timeline has two frames, so frame 2 gets a script through addFrameScript index 1.
    MovieBuilder movie = a.Movie({DefineSprite(2, 3, {ShowFrame(), ShowFrame(), ShowFrame()}),
                                  abctest::DoAbcTag(ClassAbc("Child", "flash.display", "MovieClip", 0), "child", 1),
                                  abctest::SymbolClassTag({{2, "Child"}})},
                                 2);
    EXPECT_EQ(Play(movie, 2), "jump\nframe 2\njumped\n");
}

// The first dispatch, with no listener, leaves target null; after a listener is added, a second
// dispatch of the same event sets target and currentTarget to the dispatcher.
TEST(Avm2DisplayEvents, AnEventOffTheListIsTargetedOnlyWhenHeardAndKeepsItsTargets) {
    // The same Event dispatched by a plain EventDispatcher, first with no listener, then with one.
    As3Movie a;
    uint32_t dispatch = a.b.QName("dispatchEvent");
    Code onCustom;
    // The handler's body is empty: it only makes the second dispatch heard.
    uint32_t handler = a.Method("onCustom", onCustom, 1);
    New(a, a.ctor, "flash.events", "EventDispatcher", {});
    // Local 1 holds the dispatcher and local 2 the event, reused by both dispatches and the
    // traces.
    a.ctor.Op(kSetLocal1);
    uint32_t eventClass = a.b.QName("Event", a.b.PackageNs("flash.events"));
    a.ctor.Op(kFindPropStrict, eventClass).Op(kPushString, a.b.String("custom")).Op(kConstructProp, eventClass, 1);
    a.ctor.Op(kSetLocal2);
    a.ctor.Op(kGetLocal1).Op(kGetLocal2).Op(kCallPropVoid, dispatch, 1);
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal2).Op(kGetProperty, a.b.QName("target")); });
    a.ctor.Op(kGetLocal1).Op(kPushString, a.b.String("custom")).Op(kGetLocal0).Op(kGetProperty, handler);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    a.ctor.Op(kGetLocal1).Op(kGetLocal2).Op(kCallPropVoid, dispatch, 1);
    for (const char* property : {"target", "currentTarget"})
        a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal2).Op(kGetProperty, a.b.QName(property)).Op(kGetLocal1).Op(kStrictEquals); });
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "null\ntrue\ntrue\n");
}

}  // namespace

namespace {

// The listener is a function made by newfunction, not a method, so this inside it is a global on
// which typeof parseFloat reads function.
TEST(Avm2DisplayEvents, AListenerThatIsNoMethodRunsOnTheBuiltinsGlobal) {
    // addEventListener("x", function(e) { trace(typeof this.parseFloat); }); dispatchEvent(new Event("x")).
    As3Movie a;
    AbcBuilder& b = a.b;
    AbcBuilder::MethodSpec spec;
    // One parameter, the event; the body uses local 0 only.
    spec.params.assign(1, 0);
    uint32_t listener = b.Method(spec);
    Code body;
    a.Trace(body, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, b.QName("parseFloat")).Op(kTypeOf); });
    body.Op(kReturnVoid);
    b.Body(listener, body, 4, 2, 0, 1);
    Code& c = a.ctor;
    // newfunction makes the closure that addEventListener stores as the listener for type "x".
    c.Op(kGetLocal0).Op(kPushString, b.String("x")).Op(kNewFunction, listener);
    c.Op(kCallPropVoid, b.QName("addEventListener"), 2);
    uint32_t event = b.QName("Event", b.PackageNs("flash.events"));
    // Dispatches new Event("x") on the document clip, which calls the listener once.
    c.Op(kGetLocal0).Op(kFindPropStrict, event).Op(kPushString, b.String("x")).Op(kConstructProp, event, 1);
    c.Op(kCallPropVoid, b.QName("dispatchEvent"), 1);
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "function\n");
}

}  // namespace
