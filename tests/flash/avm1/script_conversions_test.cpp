// Conversions, equality and enumeration as the reference player's scripts see them,
// checked through what a one-frame movie traces.
#include <gtest/gtest.h>

#include "flash/avm1/script_test_util.h"
#include "flash/movie/action_reader.h"

using namespace swftest;
using flashtest::Traced;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

struct Case {
    const char* name;
    uint8_t version;
    A code;
    const char* want;  // the traced lines
};

// Each case is loaded as its own one-frame movie at the case's SWF version, and its whole trace
// output is compared to want. EXPECT_EQ lets later cases run after a failure, and the case name
// tags the message.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Traced(flashtest::OneFrame(c.code, c.version)), c.want) << c.name;
}

// Traces the number the string converts to.
A NumberOf(const char* text) { return A().Push({text}).Op(op::ToNumber).Op(op::Trace); }

// o = {}; then a function under o.valueOf that appends mark to the variable log and returns value.
A ObjectLogging(const char* name, const char* mark, int value) {
    A a;
    // The 0 is InitObject's pair count, so an empty object is built. SetVariable then pops it as
    // the value and name as the variable.
    a.Push({name, 0}).Op(op::InitObject).Op(op::SetVariable);
    // This leaves the object and the member name on the stack. DefineFunction below pushes the
    // anonymous function, and SetMember takes all three.
    a.Push({name}).Op(op::GetVariable).Push({"valueOf"});
    // The function's body is log = log + mark, then it returns value. Callers reset log to empty
    // text after the setup, so the final log lists only the conversions the measured operation
    // caused, in order.
    a.DefineFunction("", {}, A().Push({"log", "log"}).Op(op::GetVariable).Push({mark}).Op(op::Add2).Op(op::SetVariable)
                                 .Push({value}).Op(op::Return));
    a.Op(op::SetMember);
    return a;
}

TEST(ScriptConversions, StringsToNumbersByVersion) {
    std::vector<Case> cases = {
        {"a leading zero reads as octal from SWF 6", 6, NumberOf("010"), "8\n"},
        {"octal needs octal digits", 6, NumberOf("019"), "19\n"},
        {"SWF 5 reads a leading zero as decimal", 5, NumberOf("010"), "10\n"},
        {"hexadecimal from SWF 6, a sign after 0x", 6, NumberOf("0x-10"), "-16\n"},
        {"SWF 5 knows no hexadecimal", 5, NumberOf("0x10"), "NaN\n"},
        {"spaces may lead", 7, NumberOf(" \r5"), "5\n"},
        {"spaces may not trail", 7, NumberOf("5 "), "NaN\n"},
        {"Infinity is no number text", 7, NumberOf("Infinity"), "NaN\n"},
        {"SWF 4 reads the number at the start", 4, A().Push({"300", "150a"}).Op(op::Add).Op(op::Trace), "450\n"},
        {"SWF 4 reads no number as 0", 4, A().Push({"ab", "cd"}).Op(op::Add).Op(op::Trace), "0\n"},
        {"parseFloat stays decimal", 7, A().Push({"010", 1, "parseFloat"}).Op(op::CallFunction).Op(op::Trace), "10\n"},
    };
    // The SWF 4 cases use the old Add. For example, "300" + "150a" reads 300 + 150 = 450, and text
    // with no leading number reads as 0.
    RunCases(cases);
}

TEST(ScriptConversions, IntegersWrapToThirtyTwoBits) {
    std::vector<Case> cases = {
        {"int() wraps into the signed range", 7, A().Push({4294967295.0}).Op(op::ToInteger).Op(op::Trace), "-1\n"},
        {"int() of infinity", 7, A().Push({1, 0}).Op(op::Divide).Op(op::ToInteger).Op(op::Trace), "0\n"},
        {"unsigned shift reads back signed", 8, A().Push({-3, 0}).Op(op::BitURShift).Op(op::Trace), "-3\n"},
        {"unsigned shift of a negative number", 8, A().Push({-3, 1}).Op(op::BitURShift).Op(op::Trace), "2147483646\n"},
        {"unsigned shift stays unsigned after SWF 8", 9, A().Push({-3, 0}).Op(op::BitURShift).Op(op::Trace), "4294967293\n"},
    };
    // Worked values: 4294967295 is 2^32-1 and wraps to -1. In the SWF 9 case, -3 >>> 0 gives
    // 2^32-3 = 4294967293. In the SWF 8 cases, -3 >>> 1 gives 2147483646, while -3 >>> 0 reads
    // back as -3.
    RunCases(cases);
}

TEST(ScriptConversions, EqualityAndOperandOrder) {
    A bare;  // o = {}; o.__proto__ = undefined: an object with nothing to convert it by
    bare.Push({"o", 0}).Op(op::InitObject).Op(op::SetVariable);
    // Setting o.__proto__ to undefined cuts the prototype chain, so o has no valueOf or toString
    // to convert by.
    bare.Push({"o"}).Op(op::GetVariable).Push({"__proto__", Undefined{}}).Op(op::SetMember);
    // In the logging cases, p gives 1 and q gives 2, and the log is appended to the result.
    // Multiply yields 1*2 = 2 with "LR", so left converts first. Subtract yields 1-2 = -1 with
    // "RL". The SWF 5 equality has both sides giving 1, so it is true, with "RL".
    std::vector<Case> cases = {
        {"NaN equals NaN loosely", 6, A().Push({"NaN"}).Op(op::GetVariable).Op(op::PushDuplicate).Op(op::Equals2).Op(op::Trace), "true\n"},
        {"but not strictly", 6, A().Push({"NaN"}).Op(op::GetVariable).Op(op::PushDuplicate).Op(op::StrictEquals).Op(op::Trace), "false\n"},
        {"an object without a prototype equals undefined", 6,
         A(bare).Push({"o"}).Op(op::GetVariable).Push({Undefined{}}).Op(op::Equals2).Op(op::Trace), "true\n"},
        {"and prints as its type", 6, A(bare).Push({"o"}).Op(op::GetVariable).Op(op::Trace), "[type Object]\n"},
        {"a plain object is not undefined", 6,
         A().Push({0}).Op(op::InitObject).Push({Null{}}).Op(op::Equals2).Op(op::Trace), "false\n"},
        {"_global equals undefined", 6, A().Push({"_global"}).Op(op::GetVariable).Push({Undefined{}}).Op(op::Equals2).Op(op::Trace), "true\n"},
        {"SWF 5 has no _global", 5, A().Push({"_global"}).Op(op::GetVariable).Op(op::TypeOf).Op(op::Trace), "undefined\n"},
        {"SWF 4 has no NaN", 4, A().Push({"NaN"}).Op(op::GetVariable).Op(op::TypeOf).Op(op::Trace), "undefined\n"},
        {"multiply converts the left operand first", 6,
         A(ObjectLogging("p", "L", 1)).Raw(ObjectLogging("q", "R", 2).Body())
             .Push({"log", ""}).Op(op::SetVariable)
             .Push({"p"}).Op(op::GetVariable).Push({"q"}).Op(op::GetVariable).Op(op::Multiply)
             .Push({"log"}).Op(op::GetVariable).Op(op::Add2).Op(op::Trace),
         "2LR\n"},
        {"subtract the right one", 6,
         A(ObjectLogging("p", "L", 1)).Raw(ObjectLogging("q", "R", 2).Body())
             .Push({"log", ""}).Op(op::SetVariable)
             .Push({"p"}).Op(op::GetVariable).Push({"q"}).Op(op::GetVariable).Op(op::Subtract)
             .Push({"log"}).Op(op::GetVariable).Op(op::Add2).Op(op::Trace),
         "-1RL\n"},
        {"SWF 5 compares two objects by value", 5,
         A(ObjectLogging("p", "L", 1)).Raw(ObjectLogging("q", "R", 1).Body())
             .Push({"log", ""}).Op(op::SetVariable)
             .Push({"p"}).Op(op::GetVariable).Push({"q"}).Op(op::GetVariable).Op(op::Equals2)
             .Push({"log"}).Op(op::GetVariable).Op(op::Add2).Op(op::Trace),
         "trueRL\n"},
        {"SWF 6 compares two objects by identity", 6,
         A(ObjectLogging("p", "L", 1)).Raw(ObjectLogging("q", "R", 1).Body())
             .Push({"p"}).Op(op::GetVariable).Push({"q"}).Op(op::GetVariable).Op(op::Equals2).Op(op::Trace),
         "false\n"},
        {"SWF 4 comparisons give booleans printed as numbers", 4,
         A().Push({3, 2}).Op(op::Less).Op(op::PushDuplicate).Op(op::Trace).Op(op::TypeOf).Op(op::Trace), "0\nboolean\n"},
        {"a clip compares as NaN", 6, A().Push({"a", "_root"}).Op(op::GetVariable).Op(op::Greater).Op(op::Trace), "undefined\n"},
        {"isFinite reads empty text as NaN", 6, A().Push({"", 1, "isFinite"}).Op(op::CallFunction).Op(op::Trace), "false\n"},
        {"an object equals a string through valueOf alone", 7,
         A().Push({"toString"}).DefineFunction("", {}, A().Push({"s"}).Op(op::Return)).Push({1}).Op(op::InitObject)
             .Push({"s"}).Op(op::Equals2).Op(op::Trace),
         "false\n"},
        {"a clip is no string to typed add", 7, A().Push({"_root"}).Op(op::GetVariable).Push({1}).Op(op::Add2).Op(op::Trace), "NaN\n"},
    };
    // "a clip compares as NaN" pushes "a" under _root, and Greater gives undefined rather than a
    // boolean.
    RunCases(cases);
}

// o = {}; o[method] = a function returning what body leaves on the stack.
A ObjectWith(const char* name, const char* method, const A& body) {
    A a;
    a.Push({name, 0}).Op(op::InitObject).Op(op::SetVariable);
    // A(body) copies body and appends Return, so the function returns whatever body left on top of
    // the stack.
    a.Push({name}).Op(op::GetVariable).Push({method}).DefineFunction("", {}, A(body).Op(op::Return)).Op(op::SetMember);
    return a;
}

TEST(ScriptConversions, ObjectsConvertByOneMethod) {
    // valueOf here returns a fresh empty object instead of a primitive.
    A objectValue = ObjectWith("o", "valueOf", A().Push({0}).Op(op::InitObject));
    A noText = ObjectWith("o", "toString", A().Push({Undefined{}}));
    // toString returns the number 5 rather than text, and trace then prints the type instead.
    A numberText = ObjectWith("o", "toString", A().Push({5}));
    // o.toString is a getter that throws; trace(o) in a try that traces what it caught.
    A getter;  // o.addProperty("toString", function () { throw "thrown"; }, null)
    getter.Push({"o", 0}).Op(op::InitObject).Op(op::SetVariable);
    // The null and the function pushed here are addProperty's third and second arguments.
    // Arguments are pushed last to first, so "toString" on the next line ends up as the first.
    getter.Push({Null{}}).DefineFunction("", {}, A().Push({"thrown"}).Op(op::Throw));
    // The stack holds null, the function, "toString", the count 3, o and the method name. Pop
    // discards addProperty's result.
    getter.Push({"toString", 3, "o"}).Op(op::GetVariable).Push({"addProperty"}).Op(op::CallMethod).Op(op::Pop);
    // The expected output has no "after" line: the getter's throw leaves the try body once trace
    // has printed the type.
    A trace = A().Push({"o"}).Op(op::GetVariable).Op(op::Trace).Push({"after"}).Op(op::Trace);
    A handler = A().Push({"caught "}).Push({"e"}).Op(op::GetVariable).Op(op::Add2).Op(op::Trace);
    // The handler receives the thrown value in variable e, and no further block is passed.
    getter.Try(trace, "e", &handler, nullptr);
    // In the typed add case, 1+2 traces 3 and the log reads "RL", so Add2 converts q before p.
    RunCases({
        {"typed add converts the right operand first", 7,
         A(ObjectLogging("p", "L", 1)).Raw(ObjectLogging("q", "R", 2).Body())
             .Push({"log", ""}).Op(op::SetVariable)
             .Push({"p"}).Op(op::GetVariable).Push({"q"}).Op(op::GetVariable).Op(op::Add2).Op(op::Trace)
             .Push({"log"}).Op(op::GetVariable).Op(op::Trace),
         "3\nRL\n"},
        {"a plain object is its own value, so it adds as NaN", 8,
         A().Push({0}).Op(op::InitObject).Push({1}).Op(op::Add2).Op(op::Trace), "NaN\n"},
        {"valueOf giving an object adds as NaN without asking toString", 8,
         A(objectValue).Push({"o"}).Op(op::GetVariable).Push({1}).Op(op::Add2).Op(op::Trace), "NaN\n"},
        {"but joins text by the object's own toString", 8,
         A(objectValue).Push({"o"}).Op(op::GetVariable).Push({"x"}).Op(op::Add2).Op(op::Trace), "[object Object]x\n"},
        {"toString giving nothing prints the type", 8, A(noText).Push({"o"}).Op(op::GetVariable).Op(op::Trace),
         "[type Object]\n"},
        {"so does toString giving a number", 8, A(numberText).Push({"o"}).Op(op::GetVariable).Op(op::Trace),
         "[type Object]\n"},
        {"a throwing toString getter lets the trace print the type first", 8, getter,
         "[type Object]\ncaught thrown\n"},
    });
}

TEST(ScriptConversions, ClipPropertyActionsReadObjectsOnce) {
    // t names its clip by toString, logging "T"; v gives 5 by valueOf, logging "V".
    auto logging = [](const char* name, const char* method, const char* mark, PushItem result) {
        A a;
        a.Push({name, 0}).Op(op::InitObject).Op(op::SetVariable);
        a.Push({name}).Op(op::GetVariable).Push({method});
        a.DefineFunction("", {}, A().Push({"log", "log"}).Op(op::GetVariable).Push({mark}).Op(op::Add2).Op(op::SetVariable)
                                     .Push({result}).Op(op::Return));
        a.Op(op::SetMember);
        return a;
    };
    // Raw appends the body of v's setup after t's, so both objects exist in one script. t's
    // toString returns "nowhere", and v's valueOf returns 5.
    A setup = A(logging("t", "toString", "T", "nowhere")).Raw(logging("v", "valueOf", "V", 5).Body());
    // log is reset after both definitions, so it starts empty for each measured action.
    setup.Push({"log", ""}).Op(op::SetVariable);
    A traceLog = A().Push({"log"}).Op(op::GetVariable).Op(op::Trace);
    // Each log shows one T: the target is converted once per action. With property 15, which the
    // case names read-only, v's valueOf is never called.
    RunCases({
        {"setProperty reads the target once, then the value, though no clip has that name", 8,
         A(setup).Push({"t"}).Op(op::GetVariable).Push({0, "v"}).Op(op::GetVariable).Op(op::SetProperty).Raw(traceLog.Body()),
         "TV\n"},
        {"getProperty reads the target once", 8,
         A(setup).Push({"t"}).Op(op::GetVariable).Push({0}).Op(op::GetProperty).Op(op::Pop).Raw(traceLog.Body()), "T\n"},
        {"a read-only text property takes no value", 8,
         A(setup).Push({"t"}).Op(op::GetVariable).Push({15, "v"}).Op(op::GetVariable).Op(op::SetProperty).Raw(traceLog.Body()),
         "T\n"},
    });
    // startDrag reads its target as text first, then its two switches as numbers, of which
    // only 1 turns one on: with lock and constrain both v (5) no rectangle is taken.
    auto drag = [&](PushItem constrain) {
        // Bottom to top, the stack holds "below", the four rectangle numbers, constrain, v as the
        // lock switch, and t as the target. A constrain of 1 consumes the four numbers, leaving
        // "below" for the final trace.
        A a = A(setup).Push({"below", 1, 2, 3, 4}).Push({constrain}).Push({"v"}).Op(op::GetVariable);
        a.Push({"t"}).Op(op::GetVariable).Op(op::StartDrag).Op(op::EndDrag);
        return a.Raw(traceLog.Body()).Op(op::Trace);  // then what is left on the stack
    };
    // Here v is pushed both as constrain and as lock, giving the log "TVV". Because 5 is not 1, no
    // rectangle is taken, and 4 stays on top to be traced.
    A constrainedByV = A(setup).Push({"below", 1, 2, 3, 4, "v"}).Op(op::GetVariable);
    constrainedByV.Push({"v"}).Op(op::GetVariable).Push({"t"}).Op(op::GetVariable).Op(op::StartDrag).Op(op::EndDrag);
    RunCases({
        {"startDrag with a constraint of 5 takes no rectangle", 8,
         constrainedByV.Raw(traceLog.Body()).Op(op::Trace), "TVV\n4\n"},
        {"startDrag with a constraint of 1 takes one", 8, drag(1), "TV\nbelow\n"},
    });
}

TEST(ScriptConversions, ProtoLinkKeepsWhatWasStored) {
    auto readProto = [](const char* name) { return A().Push({"o"}).Op(op::GetVariable).Push({name}).Op(op::GetMember); };
    // InitObject with count 1 takes one pair, so o starts with __proto__ holding the number 123.
    A number = A().Push({"o", "__proto__", 123, 1}).Op(op::InitObject).Op(op::SetVariable);
    A plain = A().Push({"o", 0}).Op(op::InitObject).Op(op::SetVariable);
    // Delete's result is popped. Afterwards o.toString has no chain to come from, so its type
    // traces undefined.
    A deleted = A(plain).Push({"o"}).Op(op::GetVariable).Push({"__proto__"}).Op(op::Delete).Op(op::Pop);
    // This calls o.watch("__proto__", fn) with arguments pushed last to first. fn traces "watched"
    // and returns null. The expected "null" shows the watcher's return is what gets stored, not
    // the 5.
    A watched = A(plain).DefineFunction("", {}, A().Push({"watched"}).Op(op::Trace).Push({Null{}}).Op(op::Return))
                    .Push({"__proto__", 2, "o"}).Op(op::GetVariable).Push({"watch"}).Op(op::CallMethod).Op(op::Pop);
    watched.Push({"o"}).Op(op::GetVariable).Push({"__proto__", 5}).Op(op::SetMember);
    RunCases({
        {"a number stored reads back as itself", 6, A(number).Raw(readProto("__proto__").Op(op::TypeOf).Op(op::Trace).Body()),
         "number\n"},
        {"the name ignores case before SWF 7", 6, A(plain).Raw(readProto("__PROTO__").Op(op::Trace).Body()),
         "[object Object]\n"},
        {"but not from SWF 7", 7, A(plain).Raw(readProto("__PROTO__").Op(op::Trace).Body()), "undefined\n"},
        {"delete unlinks the chain", 7, A(deleted).Raw(readProto("toString").Op(op::TypeOf).Op(op::Trace).Body()),
         "undefined\n"},
        {"a watcher sees the link set", 7, A(watched).Raw(readProto("__proto__").Op(op::Trace).Body()),
         "watched\nnull\n"},
    });
}

TEST(ScriptConversions, AClipWithAPrototypeServesAsAClass) {
    // _root.prototype = Object.prototype; trace({} instanceof _root);
    A a;
    // This stores Object.prototype as _root.prototype, which gives instanceof a prototype to match
    // {} against.
    a.Push({"_root"}).Op(op::GetVariable).Push({"prototype", "Object"}).Op(op::GetVariable).Push({"prototype"})
        .Op(op::GetMember).Op(op::SetMember);
    a.Push({0}).Op(op::InitObject).Push({"_root"}).Op(op::GetVariable).Op(op::InstanceOf).Op(op::Trace);
    A plain = A().Push({0}).Op(op::InitObject).Push({"_root"}).Op(op::GetVariable).Op(op::InstanceOf).Op(op::Trace);
    RunCases({{"with a prototype", 7, a, "true\n"}, {"without one", 7, plain, "false\n"}});
}

// A primitive made an object (to read a member, to be this of call, to be called or cast)
// is wrapped by whatever _global holds under String, Number or Boolean at the time.
TEST(ScriptConversions, PrimitivesAreWrappedByTheClassesGlobalHoldsNow) {
    // _global.Number = function (v) { trace("wrap " + v); this.v = v; };
    A replaced;
    replaced.Push({"_global"}).Op(op::GetVariable).Push({"Number"});
    // The replacement traces "wrap " + v, then stores v on this. Each wrap through this class is
    // therefore visible in the trace and readable as this.v.
    replaced.DefineFunction("", {"v"}, A().Push({"wrap "}).Push({"v"}).Op(op::GetVariable).Op(op::Add2).Op(op::Trace)
                                           .Push({"this"}).Op(op::GetVariable).Push({"v", "v"}).Op(op::GetVariable)
                                           .Op(op::SetMember));
    replaced.Op(op::SetMember);
    // trace(this.v), called on 7 through call.
    A readThis = A().Push({"this"}).Op(op::GetVariable).Push({"v"}).Op(op::GetMember).Op(op::Trace);
    // 7.v reads a member of a primitive, so 7 is wrapped by the new _global.Number first. The
    // output is "wrap 7", then 7.
    A member = A(replaced).Push({7, "v"}).Op(op::GetMember).Op(op::Trace);
    // The stack holds 7, the count 1, the function and "call", so CallMethod runs fn.call(7).
    // readThis then traces the wrapper's v.
    A called = A(replaced).Push({7, 1}).DefineFunction("", {}, readThis).Push({"call"}).Op(op::CallMethod).Op(op::Pop);
    // delete _global.Boolean; the function traces whether this is _global.
    A isGlobal = A().Push({"this"}).Op(op::GetVariable).Push({"_global"}).Op(op::GetVariable).Op(op::StrictEquals)
                     .Op(op::Trace);
    A deleted = A().Push({"_global"}).Op(op::GetVariable).Push({"Boolean"}).Op(op::Delete).Op(op::Pop);
    // With _global.Boolean deleted, true.toString has type undefined. In the next call, the
    // expected "true" shows this became _global.
    A noClass = A(deleted).Push({true, "toString"}).Op(op::GetMember).Op(op::TypeOf).Op(op::Trace);
    noClass.Push({true, 1}).DefineFunction("", {}, isGlobal).Push({"call"}).Op(op::CallMethod).Op(op::Pop);
    // 7 instanceof Number asks nothing; ({}) instanceof 7 wraps 7; a cast of 7 wraps it and fails.
    A instance = A(replaced).Push({7, "Number"}).Op(op::GetVariable).Op(op::InstanceOf).Op(op::Trace);
    instance.Push({0}).Op(op::InitObject).Push({7}).Op(op::InstanceOf).Op(op::Trace);
    instance.Push({"Object"}).Op(op::GetVariable).Push({7}).Op(op::CastOp).Op(op::Trace);
    RunCases({
        {"a member is read from the new wrapper", 7, member, "wrap 7\n7\n"},
        {"call wraps this", 7, called, "wrap 7\n7\n"},
        {"without a class nothing is read", 7, noClass, "undefined\ntrue\n"},
        {"instanceof and casts", 7, instance, "false\nwrap 7\nfalse\nwrap 7\nnull\n"},
        {"the player's own classes wrap quietly", 7,
         A().Push({7, "toString"}).Op(op::GetMember).Op(op::TypeOf).Op(op::Trace), "function\n"},
    });
}

// A class extending String, Number or Boolean builds on this through super(): the new
// object holds the value as new String(...) would.
TEST(ScriptConversions, SuperOfAPlayerClassBuildsOnThis) {
    // function S(v) { super(v); } S extends String; trace(new S("hello").length);
    A a;
    // S takes v in register 2. The body pushes v, the count 1 and super from register 1. An
    // undefined method name makes CallMethod call super itself, and its result is popped.
    a.DefineFunction2("S", 3, 0x1000, {{2, "v"}},  // super preloaded into register 1
                      A().Push({Reg{2}, 1, Reg{1}, Undefined{}}).Op(op::CallMethod).Op(op::Pop));
    a.Push({"S"}).Op(op::GetVariable).Push({"String"}).Op(op::GetVariable).Op(op::Extends);
    // new S("hello") is kept in register 0. StoreRegister leaves the value on the stack, hence the
    // Pop.
    a.Push({"hello", 1, "S"}).Op(op::NewObject).StoreRegister(0).Op(op::Pop);
    a.Push({Reg{0}, "length"}).Op(op::GetMember).Op(op::Trace);
    a.Push({Reg{0}}).Op(op::Trace);
    RunCases({{"a string subclass", 7, a, "5\nhello\n"}});
}

TEST(ScriptConversions, TraceAndEnumeration) {
    // o = {}; o.x = 1; o.y = 2; o.z = 3; delete o.y; o.y = 4; for (k in o) trace(k);
    A forIn;
    forIn.Push({"o", 0}).Op(op::InitObject).Op(op::SetVariable);
    // This sets o.x, o.y and o.z, each to 1, in that order.
    for (const char* k : {"x", "y", "z"}) forIn.Push({"o"}).Op(op::GetVariable).Push({k, 1}).Op(op::SetMember);
    forIn.Push({"o"}).Op(op::GetVariable).Push({"y"}).Op(op::Delete).Op(op::Pop);
    // After its delete, y is added again, so it now counts as the newest member.
    forIn.Push({"o"}).Op(op::GetVariable).Push({"y", 4}).Op(op::SetMember);
    forIn.Push({"o"}).Op(op::GetVariable).Push({"x", 5}).Op(op::SetMember);  // set again: keeps its place
    // Enumerate2 pushes an undefined end marker, then the names, so the last name pushed is popped
    // first.
    forIn.Push({"o"}).Op(op::GetVariable).Op(op::Enumerate2);
    // Each pass traces the top name and loops while it is not undefined. The marker is traced too,
    // which gives the final "undefined" line.
    forIn.Label("loop").Op(op::PushDuplicate).Op(op::Trace).Push({Undefined{}}).Op(op::StrictEquals).Op(op::Not).If("loop");
    // Object.prototype.p = 1; o = {a: 1}; o.b = 1; for (k in o) trace(k);
    A inherited;
    inherited.Push({"Object"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember).Push({"p", 1}).Op(op::SetMember);
    // InitObject with one pair builds o = {a: 1}. The expected order p, b, a lists the inherited p
    // first, then own members newest first.
    inherited.Push({"o", "a", 1, 1}).Op(op::InitObject).Op(op::SetVariable);
    inherited.Push({"o"}).Op(op::GetVariable).Push({"b", 1}).Op(op::SetMember);
    inherited.Push({"o"}).Op(op::GetVariable).Op(op::Enumerate2);
    inherited.Label("loop").Op(op::PushDuplicate).Op(op::Trace).Push({Undefined{}}).Op(op::StrictEquals).Op(op::Not).If("loop");
    std::vector<Case> cases = {
        {"undefined prints its name before SWF 7", 6, A().Push({Undefined{}}).Op(op::Trace), "undefined\n"},
        {"but joins as empty text", 6, A().Push({"a", Undefined{}}).Op(op::Add2).Op(op::Trace), "a\n"},
        {"every carriage return ends a line", 7, A().Push({"a\rb\r\nc"}).Op(op::Trace), "a\nb\n\nc\n"},
        {"for..in lists the newest first and ends with undefined", 6, forIn, "y\nz\nx\nundefined\n"},
        {"for..in lists what the prototype adds before the object's own", 7, inherited, "p\nb\na\nundefined\n"},
    };
    RunCases(cases);
}

}  // namespace

TEST(ScriptConversions, StringsCompareByCharacter) {
    // U+FF61 against U+10002 written as a surrogate pair, each half in three bytes.
    const char* halfWidth = "\xEF\xBD\xA1";
    // Each surrogate half is encoded alone in three bytes rather than as one four-byte character.
    const char* pair = "\xED\xA0\x80\xED\xB0\x82";
    // Less2 pops b then a and gives a < b.
    auto less = [](const char* a, const char* b) { return A().Push({a, b}).Op(op::Less2).Op(op::Trace); };
    RunCases({
        {"plain text", 7, less("A", "B"), "true\n"},
        {"a prefix first", 7, less("ab", "a"), "false\n"},
        {"a surrogate pair counts as its character", 7, less(halfWidth, pair), "true\n"},
        {"and the other way round", 7, less(pair, halfWidth), "false\n"},
        {"a lone surrogate stays below", 7, less("\xED\xA0\x80", halfWidth), "true\n"},
    });
}

TEST(ScriptConversions, AClipReferenceOutlivingItsClipPrintsEmpty) {
    // c = createEmptyMovieClip("m", 1); trace(c); c.removeMovieClip(); trace(c);
    A a;
    // The stack holds "c", then arguments depth 1 and name "m" pushed last to first, the count 2,
    // _root and the method name. The returned clip is stored in c.
    a.Push({"c", 1, "m", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::SetVariable);
    a.Push({"c"}).Op(op::GetVariable).Op(op::Trace);
    a.Push({0, "c"}).Op(op::GetVariable).Push({"removeMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    a.Push({"c"}).Op(op::GetVariable).Op(op::Trace);
    // "<" + c traces just "<": the dead reference joins as empty text, as it also traced as an
    // empty line.
    a.Push({"<"}).Push({"c"}).Op(op::GetVariable).Op(op::Add2).Op(op::Trace);
    RunCases({{"removed clip", 7, a, "_level0.m\n\n<\n"}});
}

TEST(ScriptConversions, SwfFivePlainObjectsCompareByIdentity) {
    // Plain objects are their own value: two of them are equal only when they are one.
    auto compare = [](bool same) {
        A a;
        a.Push({"p", 0}).Op(op::InitObject).Op(op::SetVariable);
        // With same set, q refers to the very object p does, so SWF 5 Equals2 is true. Otherwise q
        // is a second empty object and the result is false.
        if (same) a.Push({"q", "p"}).Op(op::GetVariable).Op(op::SetVariable);
        else a.Push({"q", 0}).Op(op::InitObject).Op(op::SetVariable);
        a.Push({"p"}).Op(op::GetVariable).Push({"q"}).Op(op::GetVariable).Op(op::Equals2).Op(op::Trace);
        return a;
    };
    RunCases({{"different", 5, compare(false), "false\n"}, {"same", 5, compare(true), "true\n"}});
}
