// Global functions, AsBroadcaster and the scope rules of calls and tellTarget, checked
// through what one-frame movies trace.
#include <gtest/gtest.h>

#include "flash/avm1/script_test_util.h"
#include "flash/movie/action_reader.h"

using namespace swftest;
using flashtest::Traced;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

// One movie to build and run: the SWF version it is built for, its frame script, and the exact
// text its traces must print, with name labelling any failure.
struct Case {
    const char* name;
    uint8_t version;
    A code;
    const char* want;
};

// Each case is built as a one-frame movie of its own version and compared on its whole trace
// output; EXPECT_EQ lets the remaining cases run after a mismatch.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Traced(flashtest::OneFrame(c.code, c.version)), c.want) << c.name;
}

// Calls name(args) and traces the result; args are pushed last first.
A TraceCall(std::initializer_list<PushItem> argsReversed, int count, const char* name) {
    // The stack ends as args, count, name, so CallFunction pops the name, then the count, then
    // that many arguments; TraceCall({2, "100"}, 2, "parseInt") pushes 2 below "100", so the call
    // is parseInt("100", 2).
    return A().Push(argsReversed).Push({count, name}).Op(op::CallFunction).Op(op::Trace);
}

// object.method(args) with the result left on the stack.
A& CallMethod(A& a, std::initializer_list<PushItem> argsReversed, int count, const char* object, const char* method) {
    // The stack is args, count, object, method name, which CallMethod pops in reverse; the
    // reference to a is returned so the caller can append a Trace or a Pop for the result.
    a.Push(argsReversed).Push({count, object}).Op(op::GetVariable).Push({method}).Op(op::CallMethod);
    return a;
}

TEST(ScriptGlobals, FunctionsAnswerOddArguments) {
    std::vector<Case> cases = {
        {"parseInt of nothing is undefined", 7, TraceCall({}, 0, "parseInt"), "undefined\n"},
        {"parseInt with radix 0 is NaN", 7, TraceCall({0, "100"}, 2, "parseInt"), "NaN\n"},
        {"parseInt with radix 2", 7, TraceCall({2, "100"}, 2, "parseInt"), "4\n"},
        {"Function(x) is x", 7, TraceCall({"abc"}, 1, "Function"), "abc\n"},
        {"Function() is a bare object", 7, TraceCall({}, 0, "Function"), "[type Object]\n"},
        {"SWF 4 prints booleans as numbers", 4, A().Push({true}).Op(op::Trace), "1\n"},
    };
    // All three registerClass calls share one script and one case, so their results come out in
    // loop order.
    A registerCases;
    for (auto* args : {"none", "number", "null"}) {
        // Only the class name, which is one argument; the number and null branches pass 5 and null
        // as the second argument, and only null is accepted.
        if (std::string(args) == "none") CallMethod(registerCases, {"Foo"}, 1, "Object", "registerClass");
        else if (std::string(args) == "number") CallMethod(registerCases, {5, "Foo"}, 2, "Object", "registerClass");
        else CallMethod(registerCases, {Null{}, "Foo"}, 2, "Object", "registerClass");
        registerCases.Op(op::Trace);
    }
    // The expected lines follow the loop order: none, number, null.
    cases.push_back({"registerClass refuses too few arguments and a non-function", 7, registerCases, "false\nfalse\ntrue\n"});
    RunCases(cases);
}

TEST(ScriptGlobals, ParseIntReadsPrefixesAndRadixesAsTheReferencePlayer) {
    // An empty radix means parseInt gets the text alone; a set one is passed as the second
    // argument.
    struct P {
        const char* text;
        std::optional<double> radix;
        const char* want;
    };
    // Worked values: "0x123" reads as hex, 1*256 + 2*16 + 3 = 291; "077" as octal, 7*8 + 7 = 63,
    // but a space before or after drops the octal reading and gives 77; "100" in radix 36 is 36*36
    // = 1296; radix 3.8 acts as 3, so "11" is 3 + 1 = 4; radixes 1 and 37 give NaN while 2 and 36
    // work.
    std::vector<P> cases = {
        {"0x123", {}, "291"},       {"0x-100", {}, "-256"},     {"0x -100", {}, "-256"},
        {" 0x-100", {}, "0"},       {"-0x100", {}, "NaN"},      {"0x", {}, "NaN"},
        {"-0100", {}, "-64"},       {"077", {}, "63"},          {"077 ", {}, "77"},
        {"  077", {}, "77"},        {"-0100z", {}, "-100"},     {"0-100", {}, "0"},
        {"++1", {}, "NaN"},         {"100", 36, "1296"},        {"0x100", 36, "1296"},
        {"-0x100", 36, "1540944"},  {" -0x100", 36, "-1540944"}, {"+0x123", 33, "NaN"},
        {"11", 3.8, "4"},           {"100", 37, "NaN"},         {"100", 1, "NaN"},
    };
    for (const P& c : cases) {
        // The radix is pushed first so it sits below the text and is popped as the second
        // argument.
        A a = c.radix ? TraceCall({*c.radix, c.text}, 2, "parseInt") : TraceCall({c.text}, 1, "parseInt");
        EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), std::string(c.want) + "\n") << c.text;
    }
    // An explicit undefined radix still makes two arguments, and parseInt then answers NaN for
    // "100".
    A undefinedRadix = A().Push({Undefined{}, "100"}).Push({2, "parseInt"}).Op(op::CallFunction).Op(op::Trace);
    EXPECT_EQ(Traced(flashtest::OneFrame(undefinedRadix, 7)), "NaN\n");
}

TEST(ScriptGlobals, PreloadedOrSuppressedThisAndArgumentsAreNotFoundByName) {
    struct F {
        uint16_t flags;
        const char* want;  // this === o, arguments, register 1, register 2
    };
    std::vector<F> cases = {
        {0x0000, "true\n1,2\nundefined\nundefined\n"},
        {0x0500, "false\nundefined\n[object Object]\n1,2\n"},  // preloaded
        {0x0A00, "false\nundefined\nundefined\nundefined\n"},  // suppressed
        {0x0F00, "false\nundefined\nundefined\n1,2\n"},  // both: this stays out, arguments comes in
    };
    // Each flag value gets a fresh movie, so no state from one case reaches the next.
    for (const F& c : cases) {
        A body;
        // The first trace asks whether the name "this" resolves to o; when this is preloaded or
        // suppressed the name no longer finds it.
        body.Push({"this"}).Op(op::GetVariable).Push({"o"}).Op(op::GetVariable).Op(op::StrictEquals).Op(op::Trace);
        body.Push({"arguments"}).Op(op::GetVariable).Op(op::Trace);
        // Registers 1 and 2 are read directly; the expected lines show this landing in register 1
        // and arguments in register 2 when each is preloaded.
        body.Push({Reg{1}}).Op(op::Trace).Push({Reg{2}}).Op(op::Trace);
        A a;
        a.Push({"o", 0, "Object"}).Op(op::NewObject).Op(op::SetVariable);
        // The function gets 3 registers and no parameters and is stored as o.f, so calling it as a
        // method makes o its this.
        a.Push({"o"}).Op(op::GetVariable).Push({"f"}).DefineFunction2("", 3, c.flags, {}, body).Op(op::SetMember);
        // Arguments 2 then 1 are pushed, so the call is o.f(1, 2) and arguments traces "1,2"; the
        // return value is discarded.
        a.Push({2, 1, 2, "o"}).Op(op::GetVariable).Push({"f"}).Op(op::CallMethod).Op(op::Pop);
        EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), c.want) << c.flags;
    }
}

TEST(ScriptGlobals, ADottedVariablePathIsTriedInEveryScopeThatHasItsFirstName) {
    A a;
    // _global.a = {b: {c: "global"}}; a = {b: "root"};
    a.Push({"_global"}).Op(op::GetVariable).Push({"a", "b", "c", "global", 1}).Op(op::InitObject);
    // This wraps the inner object as {b: {c: "global"}}, and SetMember stores it as _global.a.
    a.Push({1}).Op(op::InitObject).Op(op::SetMember);
    // The timeline's a = {b: "root"} shadows _global.a for the first name of each path.
    a.Push({"a", "b", "root", 1}).Op(op::InitObject).Op(op::SetVariable);
    // Traced results: "a.b.c" finds no c on the string "root" and falls through to _global, giving
    // "global"; "a.b" stops at the timeline's "root"; "a.x.y" misses everywhere; "a.b.length" is
    // the length of "root", 4.
    for (const char* path : {"a.b.c", "a.b", "a.x.y", "a.b.length"}) a.Push({path}).Op(op::GetVariable).Op(op::Trace);
    EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), "global\nroot\nundefined\n4\n");
}

TEST(ScriptGlobals, HasOwnPropertyCountsTheProtoLinkAndNoNamelessMember) {
    A a;
    a.Push({"o", 0}).Op(op::InitObject).Op(op::SetVariable);
    // o[""] really is set here, yet hasOwnProperty("") still answers false.
    a.Push({"o"}).Op(op::GetVariable).Push({"", "nameless"}).Op(op::SetMember);
    for (const char* name : {"", "__proto__", "prototype"})
        CallMethod(a, {name}, 1, "o", "hasOwnProperty").Op(op::Trace);
    EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), "false\ntrue\nfalse\n");
}

TEST(ScriptGlobals, BroadcasterListsEachListenerOnce) {
    A a;
    // b = {}; AsBroadcaster.initialize(b); l = {onPing: function (x) { trace(this === l); trace(x); }};
    // b.addListener(l) twice; then its listener count, a broadcast, two removals.
    a.Push({"b", 0}).Op(op::InitObject).Op(op::SetVariable);
    // The stack is b, 1, AsBroadcaster, "initialize", so this calls AsBroadcaster.initialize(b)
    // and drops its result.
    a.Push({"b"}).Op(op::GetVariable).Push({1, "AsBroadcaster"}).Op(op::GetVariable).Push({"initialize"}).Op(op::CallMethod).Op(op::Pop);
    a.Push({"l", 0}).Op(op::InitObject).Op(op::SetVariable);
    a.Push({"l"}).Op(op::GetVariable).Push({"onPing"});
    // The handler traces whether this is l, so the broadcast shows that listeners are called as
    // methods of themselves.
    a.DefineFunction("", {"x"}, A().Push({"this"}).Op(op::GetVariable).Push({"l"}).Op(op::GetVariable).Op(op::StrictEquals)
                                    .Op(op::Trace).Push({"x"}).Op(op::GetVariable).Op(op::Trace));
    a.Op(op::SetMember);
    // The same listener is added twice; the length read next shows only one entry is kept.
    for (int i = 0; i < 2; ++i)
        a.Push({"l"}).Op(op::GetVariable).Push({1, "b"}).Op(op::GetVariable).Push({"addListener"}).Op(op::CallMethod).Op(op::Pop);
    a.Push({"b"}).Op(op::GetVariable).Push({"_listeners"}).Op(op::GetMember).Push({"length"}).Op(op::GetMember).Op(op::Trace);
    // broadcastMessage("onPing", 7): the handler traces true and 7, and the broadcast's own return
    // value is traced after them.
    a.Push({7, "onPing", 2, "b"}).Op(op::GetVariable).Push({"broadcastMessage"}).Op(op::CallMethod).Op(op::Trace);
    // The first removal answers true and the second false, as the single entry is already gone.
    for (int i = 0; i < 2; ++i)
        a.Push({"l"}).Op(op::GetVariable).Push({1, "b"}).Op(op::GetVariable).Push({"removeListener"}).Op(op::CallMethod).Op(op::Trace);
    // Key's addListener is compared with AsBroadcaster's, and they are the same function.
    a.Push({"Key"}).Op(op::GetVariable).Push({"addListener"}).Op(op::GetMember);
    a.Push({"AsBroadcaster"}).Op(op::GetVariable).Push({"addListener"}).Op(op::GetMember).Op(op::StrictEquals).Op(op::Trace);
    EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), "1\ntrue\n7\ntrue\ntrue\nfalse\ntrue\n");
}

TEST(ScriptGlobals, AFailedLoadIsToldWithinItsFrame) {
    // mcl = new MovieClipLoader(); mcl.onLoadError = function (t, why) { trace(why); };
    // mcl.loadClip("missing.swf", _root); trace("asked");
    A a;
    a.Push({"mcl", 0, "MovieClipLoader"}).Op(op::NewObject).Op(op::SetVariable);
    a.Push({"mcl"}).Op(op::GetVariable).Push({"onLoadError"});
    a.DefineFunction("", {"t", "why"}, A().Push({"why"}).Op(op::GetVariable).Op(op::Trace));
    a.Op(op::SetMember);
    // loadClip("missing.swf", _root) answers true at once; the error handler's "URLNotFound"
    // appears only after "asked", later in the same frame.
    a.Push({"_root"}).Op(op::GetVariable).Push({"missing.swf", 2, "mcl"}).Op(op::GetVariable).Push({"loadClip"}).Op(op::CallMethod).Op(op::Trace);
    a.Push({"asked"}).Op(op::Trace);
    EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), "true\nasked\nURLNotFound\n");
}

TEST(ScriptGlobals, CallersAndTargets) {
    // function inner() { trace(arguments.caller == outer); } function outer() { inner(); }
    A callers;
    // The comparison is strict, so it holds only when caller is the very function object stored in
    // outer.
    callers.DefineFunction("inner", {}, A().Push({"arguments"}).Op(op::GetVariable).Push({"caller"}).Op(op::GetMember)
                                           .Push({"outer"}).Op(op::GetVariable).Op(op::StrictEquals).Op(op::Trace));
    callers.DefineFunction("outer", {}, A().Push({0, "inner"}).Op(op::CallFunction).Op(op::Pop));
    callers.Push({0, "outer"}).Op(op::CallFunction).Op(op::Pop);
    // top is called straight from the frame script, so arguments.caller has no function and traces
    // null.
    callers.DefineFunction("top", {}, A().Push({"arguments"}).Op(op::GetVariable).Push({"caller"}).Op(op::GetMember).Op(op::Trace));
    callers.Push({0, "top"}).Op(op::CallFunction).Op(op::Pop);
    // n = "root"; tellTarget("nowhere") { trace(n); }
    A target;
    // The target names no clip, so the read of n inside it still finds the root's variable;
    // SetTarget("") returns to the main timeline.
    target.SetVar("n", "root").SetTarget("nowhere").Push({"n"}).Op(op::GetVariable).Op(op::Trace).SetTarget("");
    std::vector<Case> cases = {
        {"arguments.caller names the calling function, null at the top", 7, callers, "true\nnull\n"},
        {"tellTarget of a missing clip acts on the root", 5, target, "root\n"},
    };
    RunCases(cases);
}

TEST(ScriptGlobals, WatchersSeeAndChangeAssignments) {
    // o = {v: 1}; o.watch("v", function (name, old, now, data) { trace(name + old + now + data); return now * 10; }, "!");
    A a;
    // InitObject with one pair, value 1 under name "v", gives o = {v: 1}.
    a.Push({"o", "v", 1, 1}).Op(op::InitObject).Op(op::SetVariable);
    // "!" is pushed before the function and the name, so it is popped last and becomes watch's
    // third argument, the data passed to the handler.
    a.Push({"!"});
    // The handler's return value replaces the assigned one; assigning 2 stores 2 * 10 = 20.
    a.DefineFunction("", {"name", "old", "now", "data"},
                     A().Push({"name"}).Op(op::GetVariable).Push({"old"}).Op(op::GetVariable).Op(op::Add2)
                         .Push({"now"}).Op(op::GetVariable).Op(op::Add2).Push({"data"}).Op(op::GetVariable).Op(op::Add2)
                         .Op(op::Trace).Push({"now"}).Op(op::GetVariable).Push({10}).Op(op::Multiply).Op(op::Return));
    // watch("v", handler, "!") answers true.
    a.Push({"v", 3, "o"}).Op(op::GetVariable).Push({"watch"}).Op(op::CallMethod).Op(op::Trace);
    // This assignment calls the handler with name "v", old 1, new 2 and data "!", which traces
    // "v12!".
    a.Push({"o"}).Op(op::GetVariable).Push({"v", 2}).Op(op::SetMember);
    a.Push({"o"}).Op(op::GetVariable).Push({"v"}).Op(op::GetMember).Op(op::Trace);
    a.Push({"v", 1, "o"}).Op(op::GetVariable).Push({"unwatch"}).Op(op::CallMethod).Op(op::Trace);
    // The watch is gone, so 3 is stored unchanged.
    a.Push({"o"}).Op(op::GetVariable).Push({"v", 3}).Op(op::SetMember);
    a.Push({"o"}).Op(op::GetVariable).Push({"v"}).Op(op::GetMember).Op(op::Trace);
    // A second unwatch of the same property answers false.
    a.Push({"v", 1, "o"}).Op(op::GetVariable).Push({"unwatch"}).Op(op::CallMethod).Op(op::Trace);
    a.Push({"v", 1, "o"}).Op(op::GetVariable).Push({"watch"}).Op(op::CallMethod).Op(op::Trace);  // no function
    EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), "true\nv12!\n20\ntrue\n3\nfalse\nfalse\n");
}

TEST(ScriptGlobals, ObjectLiteralsSetTheirPrototype) {
    // p = {k: "inherited"}; o = {__proto__: p}; trace(o.k);
    A a;
    a.Push({"p", "k", "inherited", 1}).Op(op::InitObject).Op(op::SetVariable);
    // A "__proto__" pair in the literal becomes the prototype link, so o.k is found on p.
    a.Push({"o", "__proto__", "p"}).Op(op::GetVariable).Push({1}).Op(op::InitObject).Op(op::SetVariable);
    a.Push({"o"}).Op(op::GetVariable).Push({"k"}).Op(op::GetMember).Op(op::Trace);
    EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), "inherited\n");
}

TEST(ScriptGlobals, ThrowsPassThroughFinallyAndReachTheLog) {
    // try { throw "a"; } catch (e) { trace("caught " + e); throw "b"; } finally { trace("finally"); }
    A body, handler, cleanup;
    body.Push({"a"}).Op(op::Throw);
    handler.Push({"caught ", "e"}).Op(op::GetVariable).Op(op::Add2).Op(op::Trace).Push({"b"}).Op(op::Throw);
    cleanup.Push({"finally"}).Op(op::Trace);
    A rethrow;
    // The handler throws again, so cleanup runs, the throw leaves the script uncaught and is
    // logged as a warning, and "not reached" never prints.
    rethrow.Try(body, "e", &handler, &cleanup).Push({"not reached"}).Op(op::Trace);
    // function f() { try { throw "c"; } finally { return "returned"; } } trace(f());
    A returnBody;
    returnBody.Push({"returned"}).Op(op::Return);
    A swallowed;
    // An empty catch name with no handler gives a try with only a finally; the return in it
    // replaces the pending throw of "c".
    swallowed.DefineFunction("f", {}, A().Try(A().Push({"c"}).Op(op::Throw), "", nullptr, &returnBody));
    swallowed.Push({0, "f"}).Op(op::CallFunction).Op(op::Trace);
    std::vector<Case> cases = {
        {"a throw from catch runs finally, then reaches the log", 7, rethrow, "caught a\nfinally\nWarning: Uncaught exception, b\n"},
        {"a return in finally ends the throw", 7, swallowed, "returned\n"},
    };
    RunCases(cases);
}

TEST(ScriptGlobals, TheMovieLimitsRecursionAndLoopsEndTheScript) {
    // function down() { trace("in"); down(); } down(); trace("after"); in a movie allowing 4 levels.
    A recursion;
    recursion.DefineFunction("down", {}, A().Push({"in"}).Op(op::Trace).Push({0, "down"}).Op(op::CallFunction).Op(op::Pop));
    recursion.Push({0, "down"}).Op(op::CallFunction).Op(op::Pop).Push({"after"}).Op(op::Trace);
    swftest::MovieBuilder limited = flashtest::OneFrame(recursion, 7);
    // Inserted ahead of the frame so the limit is in force when the script runs; with 4 levels the
    // frame script and three calls of down fit, so "in" prints three times and the overflow ends
    // the whole script, "after" included.
    limited.tags.insert(limited.tags.begin(), RawTag(65, {4, 0, 10, 0}));
    EXPECT_EQ(Traced(limited), "in\nin\nin\n") << "the frame's script is the first of 4 levels";

    // a = {}; a.__proto__ = a; trace(a.missing); trace("after");
    A loop;
    loop.Push({"a", 0}).Op(op::InitObject).Op(op::SetVariable);
    // a.__proto__ = a makes a lookup of any missing name follow the link forever.
    loop.Push({"a"}).Op(op::GetVariable).Push({"__proto__", "a"}).Op(op::GetVariable).Op(op::SetMember);
    loop.Push({"a"}).Op(op::GetVariable).Push({"missing"}).Op(op::GetMember).Op(op::Trace).Push({"after"}).Op(op::Trace);
    // Nothing is traced, not even "after": the endless lookup ends the script at the read of
    // a.missing.
    EXPECT_EQ(Traced(flashtest::OneFrame(loop, 6)), "") << "a prototype loop";
}

TEST(ScriptGlobals, SystemAnswersAsForAMovieFromAFile) {
    A a;
    a.Push({"System"}).Op(op::GetVariable).Push({"security"}).Op(op::GetMember).Push({"sandboxType"}).Op(op::GetMember).Op(op::Trace);
    EXPECT_EQ(Traced(flashtest::OneFrame(a, 8)), "localWithFile\n");
}

TEST(ScriptGlobals, ClassesAndInterfaces) {
    // function I() {} function J() {} function C() {} C implements I; x = new C();
    // trace(x instanceof I); trace(x instanceof J); trace(x.hasOwnProperty("constructor"));
    auto program = [] {
        A a;
        for (const char* f : {"I", "J", "C"}) a.DefineFunction(f, {}, A());
        // The stack is I, 1, C: ImplementsOp pops the class, then the count, then that many
        // interfaces, so C implements I.
        a.Push({"I"}).Op(op::GetVariable).Push({1, "C"}).Op(op::GetVariable).Op(op::ImplementsOp);
        a.Push({"x", 0, "C"}).Op(op::NewObject).Op(op::SetVariable);
        for (const char* f : {"I", "J"}) a.Push({"x"}).Op(op::GetVariable).Push({f}).Op(op::GetVariable).Op(op::InstanceOf).Op(op::Trace);
        // Whether x owns "constructor" is the only result that differs between versions 6 and 7.
        a.Push({"constructor", 1, "x"}).Op(op::GetVariable).Push({"hasOwnProperty"}).Op(op::CallMethod).Op(op::Trace);
        return a;
    };
    std::vector<Case> cases = {
        {"an instance of an implemented interface; SWF 6 keeps the constructor on it", 6, program(), "true\nfalse\ntrue\n"},
        {"SWF 7 keeps the constructor only on the prototype", 7, program(), "true\nfalse\nfalse\n"},
    };
    RunCases(cases);
}

TEST(ScriptGlobals, DuplicateRecordsTakeTimelineDepths) {
    // duplicateMovieClip(mc, "dup", 1) compiles to CloneSprite with depth 16384 + 1.
    MovieBuilder m;
    m.version = 6;
    m.frame = {0, 2000, 0, 2000};
    // Sprite 5 has a single frame and is placed under the name mc.
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    Place p;
    p.characterId = 5;
    p.name = "mc";
    m.Add(PlaceObject2(p));
    A a;
    // Pops in order depth 16385, target "dup", source "mc"; getDepth on the copy answers 1, 16384
    // below the depth passed here.
    a.Push({"mc", "dup", 16385}).Op(op::CloneSprite);
    // The count 0 sits under "dup", so getDepth is called with no arguments.
    a.Push({0, "dup"}).Op(op::GetVariable).Push({"getDepth"}).Op(op::CallMethod).Op(op::Trace);
    m.Add(DoAction(a)).Add(ShowFrame());
    EXPECT_EQ(Traced(m), "1\n");
}

TEST(ScriptGlobals, ANamedShapeStandsForItsClip) {
    MovieBuilder m;
    m.version = 6;
    m.frame = {0, 2000, 0, 2000};
    m.Add(RectangleShape(1, 0, 0, 200, 200, RGBA{255, 0, 0, 255}));
    Place p;
    p.characterId = 1;
    p.name = "box";
    m.Add(PlaceObject2(p));
    A a;
    // PushDuplicate keeps a copy of the value so it can be traced and then passed to TypeOf: the
    // shape's name finds its clip, _level0, typed movieclip.
    a.Push({"box"}).Op(op::GetVariable).Op(op::PushDuplicate).Op(op::Trace).Op(op::TypeOf).Op(op::Trace);
    m.Add(DoAction(a)).Add(ShowFrame());
    EXPECT_EQ(Traced(m), "_level0\nmovieclip\n");
}

TEST(ScriptGlobals, SpliceWithoutAStartOrWithANegativeCountChangesNothing) {
    // a = [1, 2, 3]; trace(a.splice(args)); trace(a);
    auto splice = [](std::initializer_list<PushItem> argsReversed, int count) {
        A a;
        // InitArray pops the count 3, then 1, 2, 3 in that order, giving a = [1, 2, 3].
        a.Push({"a", 3, 2, 1, 3}).Op(op::InitArray).Op(op::SetVariable);
        a.Push(argsReversed).Push({count, "a"}).Op(op::GetVariable).Push({"splice"}).Op(op::CallMethod).Op(op::Trace);
        a.Push({"a"}).Op(op::GetVariable).Op(op::Trace);
        return a;
    };
    // Arguments are pushed last first: {-2, 1} is splice(1, -2). Only splice(1) acts, returning
    // [2, 3] and leaving a as [1].
    std::vector<Case> cases = {
        {"no start", 7, splice({Undefined{}}, 1), "undefined\n1,2,3\n"},
        {"a negative count", 7, splice({-2, 1}, 2), "undefined\n1,2,3\n"},
        {"an undefined count", 7, splice({Undefined{}, 1}, 2), "undefined\n1,2,3\n"},
        {"a start alone removes the rest", 7, splice({1}, 1), "2,3\n1\n"},
    };
    RunCases(cases);
}

TEST(ScriptGlobals, AFieldGivesItsVariableItsTextBeforeTheFrameScripts) {
    // Two fields bound to variables, one defined with text and one without; the frame's
    // script reads both variables.
    MovieBuilder m;
    m.version = 6;
    m.frame = {0, 2000, 0, 2000};
    EditText withText;
    withText.bounds = {0, 1000, 0, 400};
    withText.text = "hello";
    withText.variable = "greeting";
    // The copy keeps the same bounds; only the text and the bound variable differ.
    EditText empty = withText;
    empty.text = "";
    empty.variable = "nothing";
    m.Add(DefineEditText(1, withText)).Add(DefineEditText(2, empty));
    // Each field sits at a depth equal to its id, so the two placements use different depths.
    for (uint16_t id : {1, 2}) {
        Place p;
        p.characterId = id;
        p.depth = id;
        m.Add(PlaceObject2(p));
    }
    A a;
    a.Push({"greeting"}).Op(op::GetVariable).Op(op::Trace);
    a.Push({"nothing"}).Op(op::GetVariable).Op(op::TypeOf).Op(op::Trace);
    m.Add(DoAction(a)).Add(ShowFrame());
    // The field with text has set greeting before the frame's script runs; the empty one leaves
    // nothing undefined, as typeof shows.
    EXPECT_EQ(Traced(m), "hello\nundefined\n");
}

TEST(ScriptGlobals, StageDisplayStateTellsListeners) {
    // l = {onFullScreen: function (full) { trace("full " + full); }}; Stage.addListener(l);
    // then displayState set to "other", "FULLSCREEN", "fullScreen", "normal", each read back.
    A a;
    a.Push({"l", 0}).Op(op::InitObject).Op(op::SetVariable);
    a.Push({"l"}).Op(op::GetVariable).Push({"onFullScreen"});
    a.DefineFunction("", {"full"}, A().Push({"full ", "full"}).Op(op::GetVariable).Op(op::Add2).Op(op::Trace));
    a.Op(op::SetMember);
    a.Push({"l"}).Op(op::GetVariable).Push({1, "Stage"}).Op(op::GetVariable).Push({"addListener"}).Op(op::CallMethod).Op(op::Pop);
    // "other" is ignored and reads back "normal"; "FULLSCREEN" switches and reads back as
    // "fullScreen" with one event of true; setting "fullScreen" again raises no event; "normal"
    // raises false.
    for (const char* state : {"other", "FULLSCREEN", "fullScreen", "normal"}) {
        a.Push({"Stage"}).Op(op::GetVariable).Push({"displayState", state}).Op(op::SetMember);
        a.Push({"Stage"}).Op(op::GetVariable).Push({"displayState"}).Op(op::GetMember).Op(op::Trace);
    }
    EXPECT_EQ(Traced(flashtest::OneFrame(a, 8)), "normal\nfull true\nfullScreen\nfullScreen\nfull false\nnormal\n");
}

TEST(ScriptGlobals, SetIntervalRefusesWhatItCannotCall) {
    A a;
    a.DefineFunction("tick", {}, A());
    // setInterval(5), a number with nothing to call, answers undefined.
    a.Raw(TraceCall({5}, 1, "setInterval").Body());                          // a number
    a.Push({"tick"}).Op(op::GetVariable).Push({1, "setInterval"}).Op(op::CallFunction).Op(op::Trace);  // no period
    // InitObject with count 0 leaves {} above "m", so this is setInterval({}, "m") with no period,
    // also undefined.
    a.Push({"m", 0}).Op(op::InitObject).Push({2, "setInterval"}).Op(op::CallFunction).Op(op::Trace);   // no period
    // setInterval(tick, 10) is the only accepted call and answers 1.
    a.Push({10}).Push({"tick"}).Op(op::GetVariable).Push({2, "setInterval"}).Op(op::CallFunction).Op(op::Trace);
    EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), "undefined\nundefined\nundefined\n1\n");
}

}  // namespace

// o = {prop: 1}; ASSetPropFlags(o, names, set, 0); then traces o.prop, whether o owns it,
// and o.prop after assigning 2.
A HideAndProbe(PushItem names, int set) {
    A a;
    a.Push({"o", "prop", 1, 1}).Op(op::InitObject).Op(op::SetVariable);
    // The stack is 0, set, names, o, 4, so the call is ASSetPropFlags(o, names, set, 0) and its
    // result is dropped.
    a.Push({0, set, names, "o"}).Op(op::GetVariable).Push({4, "ASSetPropFlags"}).Op(op::CallFunction).Op(op::Pop);
    a.Push({"o"}).Op(op::GetVariable).Push({"prop"}).Op(op::GetMember).Op(op::Trace);
    // hasOwnProperty stays true in every case, hidden or not.
    CallMethod(a, {"prop"}, 1, "o", "hasOwnProperty").Op(op::Trace);
    // Assigning 2 shows whether a write gets through: a read-only property keeps 1, and a hidden
    // one is made anew with 2.
    a.Push({"o"}).Op(op::GetVariable).Push({"prop", 2}).Op(op::SetMember);
    a.Push({"o"}).Op(op::GetVariable).Push({"prop"}).Op(op::GetMember).Op(op::Trace);
    return a;
}

TEST(ScriptGlobals, SetPropFlagsHidesPropertiesFromOlderMovies) {
    // hidden: the read misses, the property is still owned, and the new write lands.
    const char* hidden = "undefined\ntrue\n2\n";  // assigning makes the property anew
    const char* shown = "1\ntrue\n2\n";
    const char* readOnly = "1\ntrue\n1\n";
    // Setting the read-only bit together with 0x400 in version 6 still lets the write land, as the
    // hidden result shows. " prop" with a leading space matches no property, null acts on every
    // property, and undefined names no property called prop.
    RunCases({
        {"read-only stays readable", 6, HideAndProbe("prop", 4), readOnly},
        {"from 6 on, in 5", 5, HideAndProbe("prop", 0x80), hidden},
        {"from 6 on, in 6", 6, HideAndProbe("prop", 0x80), shown},
        {"not in 6, in 6", 6, HideAndProbe("prop", 0x100), hidden},
        {"not in 6, in 7", 7, HideAndProbe("prop", 0x100), shown},
        {"from 7 on, in 6", 6, HideAndProbe("prop", 0x400), hidden},
        {"from 8 on, in 7", 7, HideAndProbe("prop", 0x1000), hidden},
        {"from 8 on, in 8", 8, HideAndProbe("prop", 0x1000), shown},
        {"from 9 on, in 8", 8, HideAndProbe("prop", 0x2000), hidden},
        {"from 9 on, in 9", 9, HideAndProbe("prop", 0x2000), shown},
        {"from 10 on, in 9", 9, HideAndProbe("prop", 0x4000), hidden},
        {"hidden along with read-only", 6, HideAndProbe("prop", 0x404), hidden},
        {"names listed with spaces miss", 7, HideAndProbe(" prop", 0x1000), shown},
        {"null names every property", 7, HideAndProbe(Null{}, 0x1000), hidden},
        {"undefined names a property called undefined", 7, HideAndProbe(Undefined{}, 0x1000), shown},
    });
}

TEST(ScriptGlobals, SetPropFlagsReadsNamesFromAnyObjectAfterTheFlags) {
    // The names argument is an object whose toString lists "a,b"; the flags convert first.
    A a;
    A names, flag;
    names.Push({"toString called"}).Op(op::Trace).Push({"a,b"}).Op(op::Return);
    flag.Push({"valueOf called"}).Op(op::Trace).Push({1}).Op(op::Return);
    // o = {a: 1, b: 2, c: 3}, built from three name and value pairs.
    a.Push({"o", "a", 1, "b", 2, "c", 3, 3}).Op(op::InitObject).Op(op::SetVariable);
    // n's toString traces that it ran and answers "a,b", so n acts as the list of names.
    a.Push({"n", "toString"}).DefineFunction("", {}, names).Push({1}).Op(op::InitObject).Op(op::SetVariable);
    a.Push({"f", "valueOf"}).DefineFunction("", {}, flag).Push({1}).Op(op::InitObject).Op(op::SetVariable);
    // With 4 pushed next, this makes the call ASSetPropFlags(o, n, f, 0); f's valueOf gives 1 as
    // the flags.
    a.Push({0, "f"}).Op(op::GetVariable).Push({"n"}).Op(op::GetVariable).Push({"o"}).Op(op::GetVariable);
    a.Push({4, "ASSetPropFlags"}).Op(op::CallFunction).Op(op::Pop);
    // After the call, a and b are not enumerable and c still is.
    for (const char* p : {"a", "b", "c"}) CallMethod(a, {p}, 1, "o", "isPropertyEnumerable").Op(op::Trace);
    // valueOf runs before toString, though the flags come after the names in the argument list.
    RunCases({{"object names", 7, a, "valueOf called\ntoString called\nfalse\nfalse\ntrue\n"}});
}

TEST(ScriptGlobals, AsNativeGivesTheGlobalFunctionsByNumber) {
    auto callNative = [](PushItem table, PushItem index, PushItem arg) {
        A a;
        // ASnative(table, index) leaves a function above arg and count 1; an undefined method name
        // makes CallMethod call that function itself with arg.
        a.Push({arg, 1, index, table, 2, "ASnative"}).Op(op::CallFunction).Push({Undefined{}}).Op(op::CallMethod);
        return a.Op(op::Trace);
    };
    // Strings pass as table and index, and 4.5 acts as 4; an unknown table, an index past the
    // table, or a single argument all answer undefined.
    RunCases({
        {"escape", 8, callNative(100, 0, "&"), "%26\n"},
        {"unescape from strings", 8, callNative("100", "1", "%26"), "&\n"},
        {"parseInt", 8, callNative(100, 2, "12px"), "12\n"},
        {"trace prints, index truncated", 8, callNative(100, 4.5, "printed"), "printed\nundefined\n"},
        {"an unknown table", 8, callNative(101, 0, "x"), "undefined\n"},
        {"an index past the table", 8, callNative(100, 65540, "x"), "undefined\n"},
        {"one argument gives nothing", 8, TraceCall({100}, 1, "ASnative"), "undefined\n"},
    });
}

TEST(ScriptGlobals, DeviceAndPlayerClassesAreConstructors) {
    A a;
    for (const char* name : {"Camera", "Microphone", "SharedObject", "Video", "Button"})
        a.Push({name}).Op(op::GetVariable).Op(op::TypeOf).Op(op::Trace);
    a.Push({"Accessibility"}).Op(op::GetVariable).Op(op::TypeOf).Op(op::Trace);
    a.Push({"o"}).Op(op::GetVariable).Op(op::Trace);
    RunCases({{"types", 6, a, "function\nfunction\nfunction\nfunction\nfunction\nobject\nnull\n"}});
}

TEST(ScriptGlobals, SlashPathsRefuseANamelessStep) {
    // _root.createEmptyMovieClip("a", 1).createEmptyMovieClip("b", 1).createEmptyMovieClip("c", 1);
    // then variables by path.
    auto setUp = [] {
        A a;
        // Each call returns the new clip, which becomes the object of the next CallMethod; the
        // chain creates _root.a.b.c, each at depth 1.
        a.Push({1, "c", 2, 1, "b", 2, 1, "a", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod);
        a.Push({"createEmptyMovieClip"}).Op(op::CallMethod).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
        // Sets v on clip b and w on clip c by slash paths.
        a.Push({"/a/b:v", "set"}).Op(op::SetVariable);
        a.Push({"/a/b/c:w", "deep"}).Op(op::SetVariable);
        return a;
    };
    // Each read builds the whole setup again, so every case runs in a movie of its own.
    auto read = [&](const char* path) {
        A a = setUp();
        a.Push({path}).Op(op::GetVariable).Op(op::Trace);
        return a;
    };
    // Worked path: "a/b/c/..:v" steps from c up to b, whose v is "set"; "a/b/.." without a colon
    // gives undefined, and "a/b" alone names the clip, traced as "_level0.a.b".
    RunCases({
        {"plain", 7, read("/a/b:v"), "set\n"},
        {"a closing slash", 7, read("a/b/:v"), "set\n"},
        {"steps up and down", 7, read("/a/../a/b/../b:v"), "set\n"},
        {"a doubled slash", 7, read("a/b//:v"), "undefined\n"},
        {"a doubled slash inside", 7, read("/a//b:v"), "undefined\n"},
        {"dots before the first slash", 7, read("a.b/c:w"), "deep\n"},
        {"no dots after it", 7, read("a/b.c:w"), "undefined\n"},
        {"without a colon the last dot names the variable", 7, read("a/b/c.w"), "deep\n"},
        {"but only after the slashes", 7, read("a/b.c.w"), "undefined\n"},
        {"a colon inside the target", 7, read("a:b.c:w"), "deep\n"},
        {"a step up is no clip without a colon", 7, read("a/b/.."), "undefined\n"},
        {"but is one with a colon", 7, read("a/b/c/..:v"), "set\n"},
        {"a clip by slashes alone", 7, read("a/b"), "_level0.a.b\n"},
    });
}

TEST(ScriptGlobals, AddPropertyNeedsASetterAndStandsBeforeArrayElements) {
    // function ten() { return 10; } then o.addProperty(name, ten, setter) and a read of o[name].
    auto add = [](bool array, PushItem name, bool withSetter) {
        A a;
        a.DefineFunction("ten", {}, A().Push({10}).Op(op::Return));
        if (array) a.Push({"o", 3, 2, 1, 3}).Op(op::InitArray).Op(op::SetVariable);
        else a.Push({"o", 0}).Op(op::InitObject).Op(op::SetVariable);
        // The null setter is pushed first so it is popped as addProperty's third argument.
        if (withSetter) a.Push({Null{}});
        // The argument count is 3 with a setter and 2 without, so the call is o.addProperty(name,
        // ten, null) or o.addProperty(name, ten).
        a.Push({"ten"}).Op(op::GetVariable).Push({name, withSetter ? 3 : 2, "o"}).Op(op::GetVariable);
        a.Push({"addProperty"}).Op(op::CallMethod).Op(op::Trace);
        a.Push({"o"}).Op(op::GetVariable).Push({name}).Op(op::GetMember).Op(op::Trace);
        return a;
    };
    A pop = add(true, "length", true);
    // pop still answers 3, the last element, while length reads 10 through the added property.
    pop.Push({0, "o"}).Op(op::GetVariable).Push({"pop"}).Op(op::CallMethod).Op(op::Trace);
    // Without a setter argument addProperty answers false and the read finds nothing; with a null
    // one it answers true and reads give 10.
    RunCases({
        {"no setter argument refuses", 7, add(false, "p", false), "false\nundefined\n"},
        {"a null setter makes it read-only", 7, add(false, "p", true), "true\n10\n"},
        {"over an element", 7, add(true, 2, true), "true\n10\n"},
        {"over the length; the elements stay", 7, pop, "true\n10\n3\n"},
    });
}

TEST(ScriptGlobals, ArrayMethodsWorkOnArrayLikeObjects) {
    // o = {0: "a", 1: "b", length: 2}; then Array.prototype[method].call(o, args...) and o's state.
    auto call = [](const char* method, std::initializer_list<PushItem> argsReversed, int count) {
        A a;
        // o = {"0": "a", "1": "b", length: 2}, built from three pairs.
        a.Push({"o", "0", "a", "1", "b", "length", 2, 3}).Op(op::InitObject).Op(op::SetVariable);
        // o is pushed as the first argument of call, to serve as this, so the count is one more
        // than the method's own arguments.
        a.Push(argsReversed).Push({"o"}).Op(op::GetVariable).Push({count + 1});
        a.Push({"Array"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember).Push({method}).Op(op::GetMember);
        // Array.prototype[method].call(o, args) is traced, and then o's "0", "1", "2" and length
        // are read back.
        a.Push({"call"}).Op(op::CallMethod).Op(op::Trace);
        for (const char* k : {"0", "1", "2", "length"}) a.Push({"o"}).Op(op::GetVariable).Push({k}).Op(op::GetMember).Op(op::Trace);
        return a;
    };
    // An object inheriting from an array sees its elements but joins only its own.
    A inherit;
    inherit.Push({"o", "length", 2, 1}).Op(op::InitObject).Op(op::SetVariable);
    // InitArray pops 2, then "x" and "y", so o.__proto__ = ["x", "y"].
    inherit.Push({"o"}).Op(op::GetVariable).Push({"__proto__", "y", "x", 2}).Op(op::InitArray).Op(op::SetMember);
    inherit.Push({"o"}).Op(op::GetVariable).Push({"1"}).Op(op::GetMember).Op(op::Trace);
    inherit.Push({"o"}).Op(op::GetVariable).Op(op::Trace);
    // Worked case: pop returns "b" and leaves o with "a" at "0", nothing at "1" or "2", and length
    // 1; concat spreads o into "a,b,c" without changing it.
    RunCases({
        {"pop", 7, call("pop", {}, 0), "b\na\nundefined\nundefined\n1\n"},
        {"push", 7, call("push", {"c"}, 1), "3\na\nb\nc\n3\n"},
        {"shift", 7, call("shift", {}, 0), "a\nb\nundefined\nundefined\n1\n"},
        {"slice leaves it", 7, call("slice", {1}, 1), "b\na\nb\nundefined\n2\n"},
        {"concat spreads no other array-like", 7, call("concat", {"c"}, 1), "a,b,c\na\nb\nundefined\n2\n"},
        {"reverse answers the object", 7, call("reverse", {}, 0), "[object Object]\nb\na\nundefined\n2\n"},
        {"inherited elements", 7, inherit, "y\nundefined,undefined\n"},
    });
}

TEST(ScriptGlobals, StyleSheetsKeepCopiesOfTheirStyles) {
    // s = new TextField.StyleSheet(); st = {color: "#FF0000"}; s.setStyle("h", st); st.color = "x";
    A a;
    // The count 0 goes below TextField; NewMethod with the member name "StyleSheet" constructs
    // TextField.StyleSheet with no arguments.
    a.Push({0, "TextField"}).Op(op::GetVariable).Push({"StyleSheet"}).Op(op::NewMethod);
    // StackSwap puts the name "s" below the new object, the order SetVariable pops them in.
    a.Push({"s"}).Op(op::StackSwap).Op(op::SetVariable);
    a.Push({"st", "color", "#FF0000", 1}).Op(op::InitObject).Op(op::SetVariable);
    // The stack is st, "h", 2, s, so the call is s.setStyle("h", st).
    a.Push({"st"}).Op(op::GetVariable).Push({"h", 2, "s"}).Op(op::GetVariable).Push({"setStyle"}).Op(op::CallMethod).Op(op::Pop);
    // st is changed after setStyle, yet getStyle still answers "#FF0000", which shows the sheet
    // keeps its own copy.
    a.Push({"st"}).Op(op::GetVariable).Push({"color", "x"}).Op(op::SetMember);
    CallMethod(a, {"h"}, 1, "s", "getStyle").Push({"color"}).Op(op::GetMember).Op(op::Trace);
    CallMethod(a, {}, 0, "s", "getStyleNames").Op(op::Trace);
    CallMethod(a, {}, 0, "s", "clear").Op(op::Pop);
    // After clear the style "h" is gone and getStyle answers null.
    CallMethod(a, {"h"}, 1, "s", "getStyle").Op(op::Trace);
    A old;
    // In version 6 TextField has no StyleSheet member, so typeof answers undefined.
    old.Push({"TextField"}).Op(op::GetVariable).Push({"StyleSheet"}).Op(op::GetMember).Op(op::TypeOf).Op(op::Trace);
    RunCases({
        {"copies, names and clear", 7, a, "#FF0000\nh\nnull\n"},
        {"none before SWF 7", 6, old, "undefined\n"},
    });
}
