// The machine running assembled bytecode: arithmetic and conversions, control flow,
// exceptions, closures, classes, enumeration, and the limits that keep a hostile
// script from hanging or exhausting the player.
#include <gtest/gtest.h>

#include <functional>

#include "flash/avm2/abc/abc_reader.h"
#include "flash/avm2/abc/opcodes.h"
#include "flash/avm2/vm/machine.h"
#include "support/abc_assembler.h"

namespace {

using namespace flash::avm2;
using abctest::AbcBuilder;
using abctest::Code;

// A script whose initialiser runs the code given; trace() lines are collected.
struct Program {
    // The builder owns every constant pool, so each index below, and the ones the tests intern
    // later, belong to this one program.
    AbcBuilder b;
    // Holds the script initialiser's instructions; the constructor writes its prologue first, so
    // label offsets read from here are offsets into the method body Build emits.
    Code code;
    // Interned once, so each Trace call reuses one multiname index for the global trace function.
    uint32_t trace;
    // Passed to Script; tests that define classes put their class traits here so initproperty has
    // a declared slot to fill.
    std::vector<abctest::Trait> scriptTraits;
    // The exception table of the initialiser; its ranges and targets come from Code::Offset on
    // labels, so it must be set after those labels are placed.
    std::vector<abctest::Exception> handlers;
    // Local register count for the initialiser; the tests keep their values in registers 1 and 2
    // besides the receiver in 0.
    uint32_t locals = 8;
    // Copied onto the machine before loading, for the cases whose result depends on the movie's
    // version.
    int swfVersion = 10;

    // The prologue pushes the global object as the outer scope; without it findpropstrict could
    // not find trace or any other global name.
    Program() {
        trace = b.QName("trace");
        code.Op(kGetLocal0).Op(kPushScope);
    }
    // trace(<what pushes one value>)
    Program& Trace(const std::function<void(Program&)>& value) {
        // The receiver is found before the value is pushed, and callpropvoid with one argument
        // pops both and pushes nothing, so a Trace leaves the stack as it found it and can sit
        // anywhere in the code.
        code.Op(kFindPropStrict, trace);
        value(*this);
        code.Op(kCallPropVoid, trace, 1);
        return *this;
    }
    // The lambda captures s by reference; that is sound only because Trace calls it at once,
    // before TraceString returns.
    Program& TraceString(const std::string& s) {
        return Trace([&](Program& p) { p.code.Op(kPushString, p.b.String(s)); });
    }
    abctest::Bytes Build() {
        // Builds from a copy, so Program::code stays without the trailing return and Build yields
        // the same bytes each time it is called.
        Code all = code;
        // The appended return keeps the initialiser from running off its end; tests that want
        // other endings bypass Program.
        all.Op(kReturnVoid);
        uint32_t init = b.Method();
        b.Body(init, all, 16, locals, 0, 8, handlers);
        b.Script(init, scriptTraits);
        return b.Build();
    }
    // A fresh Machine per call, so no heap, budget or definitions carry over between runs.
    std::string Run(MachineLimits limits = {}) {
        Machine m(limits);
        m.swfVersion = swfVersion;
        std::string out;
        // Each trace line gets a newline, which is why every expected output ends with one.
        m.traceSink = [&](const std::string& line) { out += line + "\n"; };
        try {
            m.Load(ReadAbc(Build()), false);
        } catch (const ScriptError& e) {
            out += "uncaught " + m.ToString(e.value)->ToUtf8() + "\n";
        }
        return out;
    }
};

// The value goes into the int pool and pushint refers to it by index; PushDouble and PushString do
// the same with their pools.
void PushInt(Program& p, int32_t v) { p.code.Op(kPushInt, p.b.Int(v)); }
void PushDouble(Program& p, double v) { p.code.Op(kPushDouble, p.b.Double(v)); }
void PushString(Program& p, const std::string& s) { p.code.Op(kPushString, p.b.String(s)); }
// value is <class>, the value already pushed.
void IsA(Program& p, const char* cls) { p.code.Op(kGetLex, p.b.QName(cls)).Op(kIsTypeLate); }

// Each case builds its own one-line program that traces a single value, so a failure points at one
// conversion rule.
TEST(Machine, ArithmeticAndConversions) {
    struct Case {
        const char* name;
        std::function<void(Program&)> value;
        const char* expected;
    };
    // Worked values: 2147483647 + 1 by add gives 2147483648 while add_i wraps to -2147483648; -7 %
    // 3 keeps the dividend's sign, -1; -1 >>> 0 reads the bits as unsigned, 4294967295; 0xFF
    // through sxi8 takes its low byte as signed, -1; "10" < "9" is true because '1' comes before
    // '9'; " 0x1F " is trimmed and read as hex, 31; 4294967295 fits uint but not int.
    const std::vector<Case> cases = {
        {"int addition leaves the int range", [](Program& p) { PushInt(p, 2147483647); PushInt(p, 1); p.code.Op(kAdd); }, "2147483648"},
        {"add_i wraps", [](Program& p) { PushInt(p, 2147483647); PushInt(p, 1); p.code.Op(kAddI); }, "-2147483648"},
        {"doubles print shortest", [](Program& p) { PushDouble(p, 0.1); PushDouble(p, 0.2); p.code.Op(kAdd); }, "0.30000000000000004"},
        {"large numbers use exponents", [](Program& p) { PushDouble(p, 1e21); }, "1e+21"},
        {"small numbers use exponents", [](Program& p) { PushDouble(p, 1.5e-7); }, "1.5e-7"},
        {"string plus number concatenates", [](Program& p) { PushString(p, "a"); PushInt(p, 5); p.code.Op(kAdd); }, "a5"},
        {"division by zero", [](Program& p) { PushInt(p, 1); PushInt(p, 0); p.code.Op(kDivide); }, "Infinity"},
        {"modulo keeps the sign", [](Program& p) { PushInt(p, -7); PushInt(p, 3); p.code.Op(kModulo); }, "-1"},
        {"unsigned shift of -1", [](Program& p) { PushInt(p, -1); p.code.PushByte(0); p.code.Op(kURShift); }, "4294967295"},
        {"convert_i truncates", [](Program& p) { PushDouble(p, -3.7); p.code.Op(kConvertI); }, "-3"},
        {"convert_u wraps", [](Program& p) { PushInt(p, -1); p.code.Op(kConvertU); }, "4294967295"},
        {"string to number", [](Program& p) { PushString(p, " 0x1F "); p.code.Op(kConvertD); }, "31"},
        {"bad string is NaN", [](Program& p) { PushString(p, "12px"); p.code.Op(kConvertD); }, "NaN"},
        {"strings compare by code unit", [](Program& p) { PushString(p, "10"); PushString(p, "9"); p.code.Op(kLessThan); }, "true"},
        {"NaN compares false", [](Program& p) { p.code.Op(kPushNaN); PushInt(p, 1); p.code.Op(kLessEquals); }, "false"},
        {"loose equality converts", [](Program& p) { PushString(p, "1"); p.code.Op(kPushTrue); p.code.Op(kEquals); }, "true"},
        {"strict equality does not", [](Program& p) { PushString(p, "1"); PushInt(p, 1); p.code.Op(kStrictEquals); }, "false"},
        {"typeof null", [](Program& p) { p.code.Op(kPushNull); p.code.Op(kTypeOf); }, "object"},
        {"sign extension", [](Program& p) { PushInt(p, 0xFF); p.code.Op(kSxi8); }, "-1"},
        {"a number past int's range is no int", [](Program& p) { PushDouble(p, 4294967295.0); IsA(p, "int"); }, "false"},
        {"but a uint", [](Program& p) { PushDouble(p, 4294967295.0); IsA(p, "uint"); }, "true"},
        {"int's least value is an int", [](Program& p) { PushDouble(p, -2147483648.0); IsA(p, "int"); }, "true"},
        {"NaN is no int", [](Program& p) { p.code.Op(kPushNaN); IsA(p, "int"); }, "false"},
    };
    // A fresh Program per case keeps pool indexes and labels from one case out of the next.
    for (const Case& c : cases) {
        Program p;
        p.Trace(c.value);
        EXPECT_EQ(p.Run(), std::string(c.expected) + "\n") << c.name;
    }
}

// Register 1 is i and register 2 the sum; both start at 0 from pushbyte.
TEST(Machine, BranchesLoopsAndSwitches) {
    Program p;
    // for (i = 0; i < 5; i++) sum += i;  then a switch on the sum.
    p.code.PushByte(0).Op(kSetLocal1).PushByte(0).Op(kSetLocal2);
    // Jumping to the test first makes the loop check its condition before the first pass, as a for
    // loop does.
    p.code.Branch(kJump, "test").Label("body");
    // inclocal_i bumps register 1 in place, so i needs no load and store of its own.
    p.code.Op(kGetLocal2).Op(kGetLocal1).Op(kAdd).Op(kSetLocal2).Op(kIncLocalI, 1);
    // The loop runs while i < 5, so the sum is 0 + 1 + 2 + 3 + 4 = 10.
    p.code.Label("test").Op(kGetLocal1).PushByte(5).Branch(kIfLt, "body");
    p.Trace([](Program& q) { q.code.Op(kGetLocal2); });
    // 10 - 9 = 1 becomes the switch index, which picks the second case label, "one"; any index
    // outside the list goes to "other".
    p.code.Op(kGetLocal2).PushByte(9).Op(kSubtract);
    p.code.LookupSwitch("other", {"zero", "one"});
    p.code.Label("zero");
    p.TraceString("zero");
    // Each case jumps to the end itself, since the labels that follow would otherwise run too.
    p.code.Branch(kJump, "end");
    p.code.Label("one");
    p.TraceString("one");
    p.code.Branch(kJump, "end");
    p.code.Label("other");
    p.TraceString("other");
    p.code.Label("end");
    EXPECT_EQ(p.Run(), "10\none\n");
}

TEST(Machine, TypedHandlersCatchAndOthersPassThrough) {
    Program p;
    uint32_t typeError = p.b.QName("TypeError");
    uint32_t rangeError = p.b.QName("RangeError");
    // try { null.foo } catch (e:RangeError) {...} catch (e:TypeError) { trace(e) }
    p.code.Label("from").Op(kPushNull).Op(kGetProperty, p.b.QName("foo")).Op(kPop).Label("to");
    p.code.Branch(kJump, "after");
    // A handler starts with the caught value on the stack; this one discards it and pushes the
    // global scope again so trace can be found.
    p.code.Label("range").Op(kPop).Op(kGetLocal0).Op(kPushScope);
    p.TraceString("range");
    p.code.Branch(kJump, "after");
    // The TypeError handler keeps the error in register 1 to trace it after restoring the scope.
    p.code.Label("type").Op(kSetLocal1).Op(kGetLocal0).Op(kPushScope);
    p.Trace([](Program& q) { q.code.Op(kGetLocal1); });
    p.code.Label("after");
    p.TraceString("done");
    // Both entries cover the same range; the RangeError entry is listed first and does not match,
    // so the search goes on to the TypeError entry.
    p.handlers = {{p.code.Offset("from"), p.code.Offset("to"), p.code.Offset("range"), rangeError, 0},
                  {p.code.Offset("from"), p.code.Offset("to"), p.code.Offset("type"), typeError, 0}};
    EXPECT_EQ(p.Run(),
              "TypeError: Error #1009: Cannot access a property or method of a null object reference.\ndone\n");

    Program q;
    // With no handler, the thrown string leaves Load as a ScriptError and Run reports it as the
    // uncaught value.
    q.code.Op(kPushString, q.b.String("boom")).Op(kThrow);
    EXPECT_EQ(q.Run(), "uncaught boom\n");
}

TEST(Machine, ErrorsOfTheMethodsOwnInstructionsReachTheRightHandler) {
    // try { 1; 2; <code> } catch (e:RangeError) { trace("range " + e) } catch (e) { trace("other " + e) }
    // The values left on the stack are dropped before a handler runs.
    struct Case {
        const char* what;
        std::function<void(Program&)> code;
        const char* out;
    };
    // Cases 1 to 3 touch global memory out of range: a read at -1, a four-byte read from 1021 and
    // an eight-byte write from 1017 each reach past the memory's bounds and raise RangeError
    // #1506.
    const std::string range = "range RangeError: Error #1506: The specified range is invalid.\n";
    const Case cases[] = {
        {"a read before the memory", [](Program& p) { p.code.PushByte(-1).Op(kLi8); }, range.c_str()},
        {"a read past its end",
         [](Program& p) { p.code.Op(kPushShort, 1021).Op(kLf32); }, range.c_str()},
        {"a write past its end",
         [](Program& p) { p.code.PushByte(1).Op(kPushShort, 1017).Op(kSf64); }, range.c_str()},
        {"a thrown value of another type", [](Program& p) { p.code.Op(kPushString, p.b.String("boom")).Op(kThrow); },
         "other boom\n"},
        {"a method that raises it without a handler of its own",
         [](Program& p) {
             // The function reads at -1 and has no handler, so its RangeError unwinds out of the
             // call into the script's handler.
             Code fc;
             fc.PushByte(-1).Op(kLi32).Op(kReturnValue);
             uint32_t fn = p.b.Function(fc, {});
             // The function is called with null as the receiver; the call sits inside the caller's
             // protected range.
             p.code.Op(kNewFunction, fn).Op(kPushNull).Op(kCall, 0);
         },
         range.c_str()},
    };
    for (const Case& c : cases) {
        Program p;
        uint32_t rangeError = p.b.QName("RangeError");
        // Two values pushed inside the range are still on the stack when the case's code throws;
        // the handler must see them dropped and only the error pushed.
        p.code.Label("from").PushByte(1).PushByte(2);
        c.code(p);
        p.code.Op(kPop).Op(kPop).Op(kPop).Label("to").Branch(kJump, "after");
        // The two handlers are emitted by one loop, and each label doubles as the prefix its
        // handler traces.
        for (const char* label : {"range", "other"}) {
            // The caught value goes to register 1 before the scope is restored, since pushscope
            // needs the stack top.
            p.code.Label(label).Op(kSetLocal1).Op(kGetLocal0).Op(kPushScope);
            p.Trace([&](Program& q) {
                // Adding a string to the error converts the error with its toString, giving "range
                // RangeError: ...".
                q.code.Op(kPushString, q.b.String(std::string(label) + " ")).Op(kGetLocal1).Op(kAdd);
            });
            p.code.Branch(kJump, "after");
        }
        p.code.Label("after");
        p.TraceString("done");
        // Type 0 in the second entry catches any value, so a thrown string that fails the
        // RangeError entry lands in "other".
        p.handlers = {{p.code.Offset("from"), p.code.Offset("to"), p.code.Offset("range"), rangeError, 0},
                      {p.code.Offset("from"), p.code.Offset("to"), p.code.Offset("other"), 0, 0}};
        EXPECT_EQ(p.Run(), std::string(c.out) + "done\n") << c.what;
    }
}

TEST(Machine, ClosuresKeepTheirActivation) {
    // function counter() { var n = 0; return function() { return ++n; } }
    Program p;
    AbcBuilder& b = p.b;
    // The captured variable is looked up by name, so the same multiname serves the activation's
    // slot trait and the inner function's reads and writes.
    uint32_t n = b.QName("n");
    uint32_t inner = b.Method();
    Code ic;
    ic.Op(kGetLocal0).Op(kPushScope);
    // getlex finds n in the activation captured on the inner function's scope chain; dup keeps the
    // new value to return, and findproperty then swap put the activation under it so setproperty
    // stores it back.
    ic.Op(kGetLex, n).Op(kIncrement).Op(kDup).Op(kFindProperty, n).Op(kSwap).Op(kSetProperty, n).Op(kReturnValue);
    b.Body(inner, ic, 4, 1, 0, 4);
    // The activation flag lets the outer method execute newactivation.
    uint32_t outer = b.Method(AbcBuilder::MethodSpec{{}, 0, "counter", kNeedActivation});
    Code oc;
    // The activation is kept in register 1 and pushed as a scope, so newfunction below captures it
    // in the closure's scope chain.
    oc.Op(kGetLocal0).Op(kPushScope).Op(kNewActivation).Op(kDup).Op(kSetLocal1).Op(kPushScope);
    // Scope index 0 is the global object and 1 the activation; slot 1 is set to 0, the counter's
    // start.
    oc.Op(kGetScopeObject, 1).PushByte(0).Op(kSetSlot, 1);
    oc.Op(kNewFunction, inner).Op(kReturnValue);
    abctest::Trait slot;
    slot.name = n;
    slot.slotId = 1;
    // The slot trait gives the activation a named slot 1, which is what lets the inner function
    // reach n by name.
    b.Body(outer, oc, 4, 2, 0, 4, {}, {slot});
    // counter() is called with the global object as receiver and the returned closure stays in
    // register 1.
    p.code.Op(kNewFunction, outer).Op(kGetGlobalScope).Op(kCall, 0).Op(kSetLocal1);
    // All three calls share the one activation, so n climbs 1, 2, 3 instead of restarting.
    for (int i = 0; i < 3; ++i) p.Trace([](Program& q) { q.code.Op(kGetLocal1).Op(kGetGlobalScope).Op(kCall, 0); });
    EXPECT_EQ(p.Run(), "1\n2\n3\n");
}

TEST(Machine, AFunctionsPrototypeTakenAwayIsMadeAnewByNew) {
    // f.prototype = null reads back as undefined; new f() gives f a fresh prototype object.
    Program p;
    AbcBuilder& b = p.b;
    uint32_t prototype = b.QName("prototype");
    uint32_t fn = b.Method();
    Code fc;
    fc.Op(kReturnVoid);
    b.Body(fn, fc, 1, 1, 0, 1);
    p.code.Op(kNewFunction, fn).Op(kSetLocal1);
    // Sets the function's prototype to null; the next trace reads it back as undefined.
    p.code.Op(kGetLocal1).Op(kPushNull).Op(kSetProperty, prototype);
    p.Trace([&](Program& q) { q.code.Op(kGetLocal1).Op(kGetProperty, prototype); });
    // Constructing through the function still yields a plain object, and afterwards prototype
    // reads as an object again.
    p.Trace([&](Program& q) { q.code.Op(kGetLocal1).Op(kConstruct, 0); });
    p.Trace([&](Program& q) { q.code.Op(kGetLocal1).Op(kGetProperty, prototype); });
    EXPECT_EQ(p.Run(), "undefined\n[object Object]\n[object Object]\n");
}

TEST(Machine, ClassesInheritOverrideAndCallSuper) {
    Program p;
    AbcBuilder& b = p.b;
    uint32_t objectName = b.QName("Object");
    uint32_t baseName = b.QName("Base");
    uint32_t derivedName = b.QName("Derived");
    uint32_t speak = b.QName("speak");
    uint32_t value = b.QName("value");
    // Instance initialisers call the super constructor on the receiver; class initialisers only
    // set up the scope and return.
    auto trivial = [&](uint32_t method, bool callSuper) {
        Code c;
        c.Op(kGetLocal0).Op(kPushScope);
        if (callSuper) c.Op(kGetLocal0).Op(kConstructSuper, 0);
        c.Op(kReturnVoid);
        b.Body(method, c, 2, 1, 0, 4);
    };
    // Base.speak() returns "base"; the getter value returns 42.
    uint32_t baseSpeak = b.Method();
    // The method reads nothing by name, so it needs no scope prologue.
    b.Body(baseSpeak, Code().Op(kPushString, b.String("base")).Op(kReturnValue), 1, 1, 0, 1);
    uint32_t baseValue = b.Method();
    b.Body(baseValue, Code().PushByte(42).Op(kReturnValue), 1, 1, 0, 1);
    uint32_t baseInit = b.Method(), baseCinit = b.Method();
    trivial(baseInit, true);
    trivial(baseCinit, false);
    AbcBuilder::ClassSpec base;
    base.name = baseName;
    base.superName = objectName;
    base.flags = 0x01;
    base.iinit = baseInit;
    base.cinit = baseCinit;
    // speak is a method trait and value a getter trait with no setter, which later makes value
    // read-only.
    base.instanceTraits = {{speak, 1, 0, 0, 0, baseSpeak}, {value, 2, 0, 0, 0, baseValue}};
    uint32_t baseIndex = b.Class(base);
    // Derived.speak() returns super.speak() + "+derived".
    uint32_t derivedSpeak = b.Method();
    Code ds;
    ds.Op(kGetLocal0).Op(kPushScope).Op(kGetLocal0).Op(kCallSuper, speak, 0);
    ds.Op(kPushString, b.String("+derived")).Op(kAdd).Op(kReturnValue);
    b.Body(derivedSpeak, ds, 3, 1, 0, 4);
    uint32_t derivedInit = b.Method(), derivedCinit = b.Method();
    trivial(derivedInit, true);
    trivial(derivedCinit, false);
    AbcBuilder::ClassSpec derived;
    derived.name = derivedName;
    derived.superName = baseName;
    derived.flags = 0x01;
    derived.iinit = derivedInit;
    derived.cinit = derivedCinit;
    // Derived redeclares speak with the override attribute, which it needs because Base already
    // declares that name.
    derived.instanceTraits = {{speak, 1, 0x2, 0, 0, derivedSpeak}};
    uint32_t derivedIndex = b.Class(derived);
    // Class traits in slots 1 and 2 of the script give initproperty a declared place for each
    // class object.
    p.scriptTraits = {{baseName, 4, 0, 1, 0, baseIndex}, {derivedName, 4, 0, 2, 0, derivedIndex}};
    // The global object is pushed first as initproperty's target; Object sits on the scope stack
    // while newclass runs, newclass takes the second Object as the base class, and popscope
    // removes the scope afterwards.
    p.code.Op(kGetScopeObject, 0).Op(kGetLex, objectName).Op(kPushScope).Op(kGetLex, objectName);
    p.code.Op(kNewClass, baseIndex).Op(kPopScope).Op(kInitProperty, baseName);
    p.code.Op(kGetScopeObject, 0).Op(kGetLex, objectName).Op(kPushScope).Op(kGetLex, baseName).Op(kPushScope);
    // Derived gets both Object and Base on its scope chain, and both scopes are popped in reverse
    // before the class is stored.
    p.code.Op(kGetLex, baseName).Op(kNewClass, derivedIndex).Op(kPopScope).Op(kPopScope).Op(kInitProperty, derivedName);
    p.code.Op(kFindPropStrict, derivedName).Op(kConstructProp, derivedName, 0).Op(kSetLocal1);
    // Dispatch reaches Derived's speak, which adds "+derived" to Base's result from callsuper.
    p.Trace([&](Program& q) { q.code.Op(kGetLocal1).Op(kCallProperty, speak, 0); });
    // The getter is inherited from Base and returns 42.
    p.Trace([&](Program& q) { q.code.Op(kGetLocal1).Op(kGetProperty, value); });
    // An instance of Derived passes the is test for its base class.
    p.Trace([&](Program& q) { q.code.Op(kGetLocal1).Op(kGetLex, baseName).Op(kIsTypeLate); });
    // Writing a read-only accessor is an error naming the class.
    p.Trace([&](Program& q) { q.code.Op(kGetLocal1); });
    // Writing a getter-only accessor raises ReferenceError #1074 naming Derived, and with no
    // handler it ends the run.
    p.code.Op(kGetLocal1).PushByte(1).Op(kSetProperty, value);
    EXPECT_EQ(p.Run(), "base+derived\n42\ntrue\n[object Derived]\n"
                       "uncaught ReferenceError: Error #1074: Illegal write to read-only property value on Derived.\n");
}

TEST(Machine, AClosureOfAFilePrivateClassIsDescribedByTheClassesOwnName) {
    // A class declared outside the package of its file lives in the file's private
    // namespace; errors name it and its methods without that namespace.
    Program p;
    AbcBuilder& b = p.b;
    uint32_t objectName = b.QName("Object");
    // The class name's namespace is private, as a class outside its file's package is given.
    uint32_t hidden = b.QName("Hidden", b.PrivateNs("Test.as$1"));
    uint32_t speak = b.QName("speak");
    uint32_t init = b.Method(), cinit = b.Method(), speakMethod = b.Method();
    b.Body(init, Code().Op(kGetLocal0).Op(kPushScope).Op(kGetLocal0).Op(kConstructSuper, 0).Op(kReturnVoid), 2, 1, 0, 4);
    b.Body(cinit, Code().Op(kReturnVoid), 1, 1, 0, 1);
    b.Body(speakMethod, Code().Op(kReturnVoid), 1, 1, 0, 1);
    AbcBuilder::ClassSpec spec;
    spec.name = hidden, spec.superName = objectName, spec.flags = 0x01, spec.iinit = init, spec.cinit = cinit;
    spec.instanceTraits = {{speak, 1, 0, 0, 0, speakMethod}};
    uint32_t index = b.Class(spec);
    p.scriptTraits = {{hidden, 4, 0, 1, 0, index}};
    // The class is made with Object as base without pushing scopes, since its methods here look up
    // nothing by name.
    p.code.Op(kGetScopeObject, 0).Op(kGetLex, objectName).Op(kNewClass, index).Op(kInitProperty, hidden);
    // Reading speak from an instance yields a method closure bound to that instance.
    p.code.Op(kFindPropStrict, hidden).Op(kConstructProp, hidden, 0).Op(kGetProperty, speak);
    // Coercing the closure to RegExp fails, and the expected message names it by Hidden and
    // Hidden/speak() without the private namespace.
    p.code.Op(kCoerce, b.QName("RegExp"));
    EXPECT_EQ(p.Run(), "uncaught TypeError: Error #1034: Type Coercion failed: cannot convert "
                       "MC{Hidden@00000000000 Hidden/speak()}@00000000000 to RegExp.\n");
}

TEST(Machine, ASealedArraySubclassKeepsItsElementsFromScripts) {
    // class Sealed extends Array, not dynamic: only the Array methods reach its elements,
    // and from version 13 on they cannot store any either.
    struct Case {
        const char* name;
        int version;
        std::function<void(Program&, uint32_t sealed)> body;
        const char* expected;
    };
    // Calls push(9, 1, 0) on the instance in register 1, storing three elements through Array's
    // own method.
    auto push3 = [](Program& p) {
        p.code.Op(kGetLocal1).PushByte(9).PushByte(1).PushByte(0).Op(kCallPropVoid, p.b.QName("push"), 3);
    };
    // A runtime-named multiname in the public namespace; the index to read or write comes from the
    // stack.
    auto index0 = [](Program& p) { return p.b.MultinameL(p.b.NsSet({p.b.PackageNs()})); };
    const Case cases[] = {
        {"methods store and move elements up to version 12; setting length does nothing", 12,
         [&](Program& p, uint32_t) {
             // After push the elements are 9, 1, 0; setting length to 1 leaves all three, so pop
             // returns 0, concat then gives "9,1", and 0 in the instance is false because the in
             // test cannot see them.
             push3(p);
             p.code.Op(kGetLocal1).PushByte(1).Op(kSetProperty, p.b.QName("length"));
             p.Trace([](Program& q) { q.code.Op(kGetLocal1).Op(kCallProperty, q.b.QName("pop"), 0); });
             p.Trace([](Program& q) { q.code.Op(kGetLocal1).Op(kCallProperty, q.b.QName("concat"), 0); });
             p.Trace([](Program& q) { q.code.PushByte(0).Op(kGetLocal1).Op(kIn); });
         },
         "0\n9,1\nfalse\n"},
        {"reading an element by index fails", 12,
         [&](Program& p, uint32_t) {
             push3(p);
             // A direct read of element 0 from outside the class fails with #1069 naming Sealed.
             p.code.Op(kGetLocal1).PushByte(0).Op(kGetProperty, index0(p));
         },
         "uncaught ReferenceError: Error #1069: Property 0 not found on Sealed and there is no default value.\n"},
        {"methods that read by index fail", 12,
         [&](Program& p, uint32_t) {
             push3(p);
             // join reads each element by index and so fails the same way as a direct read.
             p.code.Op(kGetLocal1).Op(kCallProperty, p.b.QName("join"), 0);
         },
         "uncaught ReferenceError: Error #1069: Property 0 not found on Sealed and there is no default value.\n"},
        {"writing an element by index fails", 12,
         [&](Program& p, uint32_t) {
             push3(p);
             // A direct store of element 0 is refused with #1056 since the class is not dynamic.
             p.code.Op(kGetLocal1).PushByte(0).PushByte(5).Op(kSetProperty, index0(p));
         },
         "uncaught ReferenceError: Error #1056: Cannot create property 0 on Sealed.\n"},
        {"from version 13 methods cannot store elements", 13,
         [&](Program& p, uint32_t) {
             // At version 13 unshift can no longer place its element either, failing with the
             // store error.
             p.code.Op(kGetLocal1).PushByte(4).Op(kCallPropVoid, p.b.QName("unshift"), 1);
         },
         "uncaught ReferenceError: Error #1056: Cannot create property 0 on Sealed.\n"},
    };
    for (const Case& c : cases) {
        Program p;
        // The version is set before Run, which copies it onto the machine before loading.
        p.swfVersion = c.version;
        AbcBuilder& b = p.b;
        uint32_t sealed = b.QName("Sealed"), array = b.QName("Array");
        uint32_t init = b.Method(), cinit = b.Method();
        b.Body(init, Code().Op(kGetLocal0).Op(kPushScope).Op(kGetLocal0).Op(kConstructSuper, 0).Op(kReturnVoid), 2, 1, 0, 4);
        b.Body(cinit, Code().Op(kReturnVoid), 1, 1, 0, 1);
        AbcBuilder::ClassSpec spec;
        spec.name = sealed, spec.superName = array, spec.flags = 0x01, spec.iinit = init, spec.cinit = cinit;
        uint32_t index = b.Class(spec);
        p.scriptTraits = {{sealed, 4, 0, 1, 0, index}};
        // The class is built on Array as its base, with no scopes pushed around newclass.
        p.code.Op(kGetScopeObject, 0).Op(kGetLex, array).Op(kNewClass, index).Op(kInitProperty, sealed);
        p.code.Op(kFindPropStrict, sealed).Op(kConstructProp, sealed, 0).Op(kSetLocal1);
        c.body(p, sealed);
        EXPECT_EQ(p.Run(), c.expected) << c.name;
    }
}

TEST(Machine, ANameInSeveralNamespacesFindsTheMostDerivedTrait) {
    // Base has a private "field", Derived a public one, More an internal one; a runtime
    // name whose namespace set holds all three finds the most derived class's.
    Program p;
    AbcBuilder& b = p.b;
    uint32_t objectName = b.QName("Object");
    // Base's field is private to Base, Derived's is public and More's is in an internal namespace
    // with an empty uri.
    uint32_t priv = b.PrivateNs("Base"), internal = b.Namespace(0x17, "");
    uint32_t field = b.String("field");
    // One runtime-named multiname whose namespace set holds all three, so any level's field
    // matches it.
    uint32_t anyField = b.MultinameL(b.NsSet({priv, b.PackageNs(), internal}));
    struct Level {
        const char* name;
        uint32_t ns;
        uint32_t qname = 0, index = 0;
    } levels[] = {{"Base", priv}, {"Derived", b.PackageNs()}, {"More", internal}};
    // The base starts at Object and advances each pass, making Derived extend Base and More extend
    // Derived.
    uint32_t super = objectName;
    for (Level& l : levels) {
        l.qname = b.QName(l.name);
        uint32_t init = b.Method(), cinit = b.Method();
        Code c;
        c.Op(kGetLocal0).Op(kPushScope).Op(kGetLocal0).Op(kConstructSuper, 0);
        // Each constructor first runs its super constructor, then sets its own field to its class
        // name, so a More instance holds all three fields.
        c.Op(kGetLocal0).Op(kPushString, b.String(l.name)).Op(kInitProperty, b.QName("field", l.ns)).Op(kReturnVoid);
        b.Body(init, c, 3, 1, 0, 4);
        b.Body(cinit, Code().Op(kReturnVoid), 1, 1, 0, 1);
        AbcBuilder::ClassSpec spec;
        spec.name = l.qname, spec.superName = super, spec.flags = 0x01, spec.iinit = init, spec.cinit = cinit;
        // A slot trait declares field in the level's namespace, which is what the lookup weighs by
        // class depth.
        spec.instanceTraits = {{b.QName("field", l.ns), 0, 0, 0, 0, 0}};
        l.index = b.Class(spec);
        // Slot ids 1, 2, 3 come from the number of traits already listed.
        p.scriptTraits.push_back({l.qname, 4, 0, static_cast<uint32_t>(p.scriptTraits.size() + 1), 0, l.index});
        p.code.Op(kGetScopeObject, 0).Op(kGetLex, super).Op(kNewClass, l.index).Op(kInitProperty, l.qname);
        super = l.qname;
    }
    for (const Level& l : levels)
        p.Trace([&](Program& q) {
            q.code.Op(kFindPropStrict, l.qname).Op(kConstructProp, l.qname, 0);
            // The name "field" is pushed at run time; the read yields the value from the most
            // derived class's declaration, so each class prints its own name.
            q.code.Op(kPushString, field).Op(kGetProperty, anyField);
        });
    EXPECT_EQ(p.Run(), "Base\nDerived\nMore\n");
}

TEST(Machine, MethodsAreVerifiedAsAWholeBeforeTheyRun) {
    struct Case {
        const char* name;
        std::function<void(AbcBuilder&, Code&, uint32_t trace)> body;
        uint8_t flags;
        const char* output;
    };
    // The prologue that traces "ran" takes nine bytes when each pool index fits one byte:
    // getlocal0, pushscope, findpropstrict and pushstring with one operand each, callpropvoid with
    // two, so the first raw byte sits at offset 9; "ran" prints only if the whole method verifies.
    const Case cases[] = {
        {"junk after the last return is never reached",
         [](AbcBuilder&, Code& c, uint32_t) { c.Op(kReturnVoid).Raw({0x6B, 0xFF}); }, 0, "ran\n"},
        {"a jump over junk lands on a real instruction",
         [](AbcBuilder&, Code& c, uint32_t) { c.Branch(kJump, "end").Raw({0x6B, 0x6B}).Label("end").Op(kReturnVoid); }, 0,
         "ran\n"},
        {"an unknown opcode the code reaches fails before anything runs",
         [](AbcBuilder&, Code& c, uint32_t) { c.Raw({0x6B}).Op(kReturnVoid); }, 0,
         "uncaught VerifyError: Error #1011: Method global$init() contained illegal opcode 107 at offset 9.\n"},
        {"falling off the end", [](AbcBuilder&, Code& c, uint32_t) { c.Op(kNop); }, 0,
         "uncaught VerifyError: Error #1020: Code cannot fall off the end of a method.\n"},
        {"a jump onto itself",
         [](AbcBuilder&, Code& c, uint32_t) { c.Label("self").Branch(kJump, "self"); }, 0,
         "uncaught VerifyError: Error #1021: At least one branch target was not on a valid instruction in the method.\n"},
        {"dxns without the method's flag",
         [](AbcBuilder& b, Code& c, uint32_t) { c.Op(kDxns, b.String("http://x")).Op(kReturnVoid); }, 0,
         "uncaught VerifyError: Error #1015: Method global$init() cannot set default xml namespace\n"},
        {"dxns with it", [](AbcBuilder& b, Code& c, uint32_t) { c.Op(kDxns, b.String("http://x")).Op(kReturnVoid); },
         0x40, "ran\n"},
    };
    // Each case uses its own builder instead of Program, because the case must choose the method's
    // flags and how the body ends; nothing is appended after its code.
    for (const Case& c : cases) {
        AbcBuilder b;
        uint32_t trace = b.QName("trace");
        AbcBuilder::MethodSpec spec;
        spec.flags = c.flags;
        // Only the dxns cases set a flag, and only the one carrying it may use dxns.
        uint32_t init = b.Method(spec);
        Code code;
        code.Op(kGetLocal0).Op(kPushScope).Op(kFindPropStrict, trace).Op(kPushString, b.String("ran"));
        code.Op(kCallPropVoid, trace, 1);
        c.body(b, code, trace);
        // The body is built from the prologue plus the case's code, so nothing else decides
        // whether it falls off the end.
        b.Body(init, code, 4, 2, 0, 2);
        b.Script(init, {});
        Machine m;
        std::string out;
        m.traceSink = [&](const std::string& line) { out += line + "\n"; };
        try {
            m.Load(ReadAbc(b.Build()), false);
        } catch (const ScriptError& e) {
            out += "uncaught " + m.ToString(e.value)->ToUtf8() + "\n";
        }
        EXPECT_EQ(out, c.output) << c.name;
    }
}

// The same method is given two bodies; Load refuses the file with #1121 before anything runs, and
// the test fails if it loads.
TEST(Machine, AFileGivingAMethodTwoBodiesIsRefused) {
    AbcBuilder b;
    uint32_t init = b.Method();
    b.Script(init, {});
    b.Body(init, Code().Op(kReturnVoid), 1, 1, 0, 1);
    b.Body(init, Code().Op(kReturnVoid), 1, 1, 0, 1);
    Machine m;
    try {
        m.Load(ReadAbc(b.Build()), false);
        ADD_FAILURE() << "loaded";
    } catch (const ScriptError& e) {
        EXPECT_EQ(m.ToString(e.value)->ToUtf8(), "VerifyError: Error #1121: Method () has a duplicate method body.");
    }
}

TEST(Machine, ThrowErrorFillsEachPlaceOfTheTextInOnePass) {
    struct Case {
        std::vector<const char*> args;
        int id;
        const char* message;
    };
    // Places are filled in one pass, so an argument holding "%2" is printed as given and not
    // filled again; with no arguments each place is left empty.
    const Case cases[] = {
        {{"a", "b"}, 3683, "Texture too big (max is axa)."},
        {{"%2", "b"}, 3683, "Texture too big (max is %2x%2)."},
        {{}, 3683, "Texture too big (max is x)."},
        // Only the first six arguments take places; later places are left empty.
        {{"a", "b", "c", "d", "e", "f", "g", "h"}, 3723,
         "Invalid Context3D bounds. Context3D instance bounds must be contained within Stage bounds in constrained "
         "mode. Requested Context3D bounds were (a,b,c,d), stage bounds are (e,f,,)."},
    };
    for (const Case& c : cases) {
        Program p;
        uint32_t error = p.b.QName("Error"), throwError = p.b.QName("throwError");
        // Error is read twice: once as the receiver of throwError and once as the class of the
        // error to throw, followed by the error id.
        p.code.Op(kGetLex, error).Op(kGetLex, error).Op(kPushShort, static_cast<uint32_t>(c.id));
        for (const char* a : c.args) PushString(p, a);
        // The argument count is the error class and id plus the text arguments.
        p.code.Op(kCallPropVoid, throwError, static_cast<uint32_t>(c.args.size() + 2));
        EXPECT_EQ(p.Run(), "uncaught Error: Error #" + std::to_string(c.id) + ": " + c.message + "\n") << c.message;
    }
}

TEST(Machine, NewClassMayRunTwiceAndInterfacesCannotBeMade) {
    Program p;
    AbcBuilder& b = p.b;
    uint32_t objectName = b.QName("Object"), thing = b.QName("Thing"), face = b.QName("Face");
    uint32_t thingInit = b.Method(), thingCinit = b.Method(), faceInit = b.Method(), faceCinit = b.Method();
    Code ctor;
    ctor.Op(kGetLocal0).Op(kPushScope).Op(kGetLocal0).Op(kConstructSuper, 0).Op(kReturnVoid);
    b.Body(thingInit, ctor, 2, 1, 0, 4);
    Code cinit;
    // The class initialiser traces "cinit", so each time it runs shows in the output.
    cinit.Op(kGetLocal0).Op(kPushScope).Op(kFindPropStrict, p.trace).Op(kPushString, b.String("cinit"));
    cinit.Op(kCallPropVoid, p.trace, 1).Op(kReturnVoid);
    b.Body(thingCinit, cinit, 2, 1, 0, 4);
    b.Body(faceCinit, Code().Op(kReturnVoid), 1, 1, 0, 1);  // the interface's initialiser has no body
    AbcBuilder::ClassSpec thingSpec;
    thingSpec.name = thing, thingSpec.superName = objectName, thingSpec.flags = 0x01;
    thingSpec.iinit = thingInit, thingSpec.cinit = thingCinit;
    uint32_t thingIndex = b.Class(thingSpec);
    AbcBuilder::ClassSpec faceSpec;
    // Face is flagged as an interface, and faceInit is never given a body.
    faceSpec.name = face, faceSpec.flags = 0x01 | 0x04, faceSpec.iinit = faceInit, faceSpec.cinit = faceCinit;
    uint32_t faceIndex = b.Class(faceSpec);
    p.scriptTraits = {{thing, 4, 0, 1, 0, thingIndex}, {face, 4, 0, 2, 0, faceIndex}};
    // The first class object is made and dropped; newclass runs the class initialiser again the
    // second time, so "cinit" prints twice.
    p.code.Op(kGetScopeObject, 0).Op(kGetLex, objectName).Op(kNewClass, thingIndex).Op(kPop);
    p.code.Op(kGetLex, objectName).Op(kNewClass, thingIndex).Op(kInitProperty, thing);
    // An interface's base is pushed as null.
    p.code.Op(kGetScopeObject, 0).Op(kPushNull).Op(kNewClass, faceIndex).Op(kInitProperty, face);
    p.Trace([&](Program& q) { q.code.Op(kFindPropStrict, thing).Op(kConstructProp, thing, 0); });
    // Constructing the interface reaches its bodiless initialiser and fails with VerifyError
    // #1001.
    p.code.Op(kFindPropStrict, face).Op(kConstructProp, face, 0);
    EXPECT_EQ(p.Run(), "cinit\ncinit\n[object Thing]\nuncaught VerifyError: Error #1001: The method Face() is not implemented.\n");
}

// A file may define an interface after the classes that implement it: they, and the
// subclasses made before it, implement it all the same.
TEST(Machine, AnInterfaceDefinedAfterItsImplementersIsImplemented) {
    Program p;
    AbcBuilder& b = p.b;
    uint32_t objectName = b.QName("Object"), thing = b.QName("Thing"), sub = b.QName("Sub"), face = b.QName("Face");
    Code ctor;
    ctor.Op(kGetLocal0).Op(kPushScope).Op(kGetLocal0).Op(kConstructSuper, 0).Op(kReturnVoid);
    Code empty;
    empty.Op(kReturnVoid);
    // Interfaces get the empty body for their instance initialiser, every other class the
    // constructor that calls its super.
    auto spec = [&](uint32_t name, uint32_t super, uint8_t flags, std::vector<uint32_t> interfaces) {
        AbcBuilder::ClassSpec c;
        c.name = name, c.superName = super, c.flags = flags, c.interfaces = std::move(interfaces);
        c.iinit = b.Method(), c.cinit = b.Method();
        b.Body(c.iinit, flags & 0x04 ? empty : ctor, 2, 1, 0, 4);
        b.Body(c.cinit, empty, 1, 1, 0, 1);
        return b.Class(c);
    };
    // Thing names Face among its interfaces although Face's class entry comes later; Sub only
    // inherits from Thing.
    uint32_t thingIndex = spec(thing, objectName, 0x01, {face});
    uint32_t subIndex = spec(sub, thing, 0x01, {});
    // Face has no base class name, and its class object is made last, after Thing and Sub.
    uint32_t faceIndex = spec(face, 0, 0x01 | 0x04, {});
    p.scriptTraits = {{thing, 4, 0, 1, 0, thingIndex}, {sub, 4, 0, 2, 0, subIndex}, {face, 4, 0, 3, 0, faceIndex}};
    p.code.Op(kGetScopeObject, 0).Op(kGetLex, objectName).Op(kNewClass, thingIndex).Op(kInitProperty, thing);
    p.code.Op(kGetScopeObject, 0).Op(kGetLex, thing).Op(kNewClass, subIndex).Op(kInitProperty, sub);
    p.code.Op(kGetScopeObject, 0).Op(kPushNull).Op(kNewClass, faceIndex).Op(kInitProperty, face);
    // An instance of each class must test as Face, though both were made before the interface
    // existed.
    for (uint32_t cls : {thing, sub})
        p.Trace([&](Program& q) {
            q.code.Op(kFindPropStrict, cls).Op(kConstructProp, cls, 0);
            IsA(q, "Face");
        });
    EXPECT_EQ(p.Run(), "true\ntrue\n");
}

TEST(Machine, DescribeTypeListsTheMembersAClassDeclares) {
    Program p;
    AbcBuilder& b = p.b;
    uint32_t objectName = b.QName("Object");
    uint32_t baseName = b.QName("Base"), derivedName = b.QName("Derived");
    uint32_t size = b.QName("size"), label = b.QName("label"), act = b.QName("act");
    uint32_t hidden = b.QName("hidden", b.PrivateNs("Base"));
    uint32_t stringType = b.QName("String"), numberType = b.QName("Number"), booleanType = b.QName("Boolean");
    // Tag carries one key and value, Note none; the expected output prints both under the traits
    // they are attached to.
    uint32_t tag = b.Metadata("Tag", {{"k", "v"}}), note = b.Metadata("Note", {});
    auto body = [&](uint32_t method, bool callSuper) {
        Code c;
        c.Op(kGetLocal0).Op(kPushScope);
        if (callSuper) c.Op(kGetLocal0).Op(kConstructSuper, 0);
        c.Op(kReturnVoid);
        b.Body(method, c, 2, 3, 0, 4);
    };
    // Gives each accessor and method its own trivial body so the class builds.
    auto method = [&](AbcBuilder::MethodSpec spec) {
        uint32_t mi = b.Method(spec);
        body(mi, false);
        return mi;
    };
    // The getter returns String, the setter takes a String, and act takes a String and a Number
    // and returns Boolean.
    AbcBuilder::MethodSpec getter{{}, stringType}, setter{{stringType}}, actSpec{{stringType, numberType}, booleanType};
    actSpec.flags = 0x08;
    // One optional default, so act's last parameter is listed as optional and the first as
    // required.
    actSpec.optional = {{b.Int(1), 0x03}};
    uint32_t baseInit = b.Method(), baseCinit = b.Method(), derivedInit = b.Method(), derivedCinit = b.Method();
    body(baseInit, true), body(baseCinit, false), body(derivedInit, true), body(derivedCinit, false);
    AbcBuilder::ClassSpec base;
    base.name = baseName, base.superName = objectName, base.flags = 0x01, base.iinit = baseInit, base.cinit = baseCinit;
    // size is an int variable with Tag, hidden is private to Base and so left out of the listing,
    // label has a getter and a setter with Note, and act is a method.
    base.instanceTraits = {{size, 0, 0x4, 0, b.QName("int"), 0, 0, {tag}}, {hidden, 0, 0, 0, 0, 0},
                           {label, 2, 0, 0, 0, method(getter)}, {label, 3, 0x4, 0, 0, method(setter), 0, {note}},
                           {act, 1, 0, 0, 0, method(actSpec)}};
    uint32_t baseIndex = b.Class(base);
    AbcBuilder::ClassSpec derived;
    derived.name = derivedName, derived.superName = baseName, derived.flags = 0x01;
    derived.iinit = derivedInit, derived.cinit = derivedCinit;
    // Overrides the getter only: the accessor stays read-write and is declared here.
    derived.instanceTraits = {{label, 2, 0x2, 0, 0, method(getter)}};
    uint32_t derivedIndex = b.Class(derived);
    p.scriptTraits = {{baseName, 4, 0, 1, 0, baseIndex}, {derivedName, 4, 0, 2, 0, derivedIndex}};
    p.code.Op(kGetScopeObject, 0).Op(kGetLex, objectName).Op(kPushScope).Op(kGetLex, objectName);
    p.code.Op(kNewClass, baseIndex).Op(kPopScope).Op(kInitProperty, baseName);
    p.code.Op(kGetScopeObject, 0).Op(kGetLex, objectName).Op(kPushScope).Op(kGetLex, baseName).Op(kPushScope);
    p.code.Op(kGetLex, baseName).Op(kNewClass, derivedIndex).Op(kPopScope).Op(kPopScope).Op(kInitProperty, derivedName);
    uint32_t describeType = b.QName("describeType", b.PackageNs("flash.utils"));
    uint32_t describeJson = b.QName("describeTypeJSON", b.PackageNs("avmplus"));
    p.Trace([&](Program& q) {
        // Describes an instance of Derived: its bases, the accessor declared by Derived with the
        // setter's metadata, the variable without a declaredBy, and act declared by Base with
        // parameters counted from 1.
        q.code.Op(kFindPropStrict, describeType).Op(kFindPropStrict, derivedName).Op(kConstructProp, derivedName, 0);
        q.code.Op(kCallProperty, describeType, 1);
    });
    // USE_ITRAITS describes only classes; TRAITS without the other flags leaves every list out.
    p.Trace([&](Program& q) {
        // Passes the Base class with 0x300 and reads traits.methods, which the run prints as null.
        q.code.Op(kFindPropStrict, describeJson).Op(kGetLex, baseName).Op(kPushShort, 0x300).Op(kCallProperty, describeJson, 2);
        q.code.Op(kGetProperty, b.QName("traits")).Op(kGetProperty, b.QName("methods"));
    });
    p.Trace([&](Program& q) {
        // Passes an instance rather than a class with 0x200; the whole result prints as null.
        q.code.Op(kFindPropStrict, describeJson).Op(kFindPropStrict, baseName).Op(kConstructProp, baseName, 0);
        q.code.Op(kPushShort, 0x200).Op(kCallProperty, describeJson, 2);
    });
    EXPECT_EQ(p.Run(),
              "<type name=\"Derived\" base=\"Base\" isDynamic=\"false\" isFinal=\"false\" isStatic=\"false\">\n"
              "  <extendsClass type=\"Base\"/>\n"
              "  <extendsClass type=\"Object\"/>\n"
              "  <accessor name=\"label\" access=\"readwrite\" type=\"String\" declaredBy=\"Derived\">\n"
              "    <metadata name=\"Note\"/>\n"
              "  </accessor>\n"
              "  <variable name=\"size\" type=\"int\">\n"
              "    <metadata name=\"Tag\">\n"
              "      <arg key=\"k\" value=\"v\"/>\n"
              "    </metadata>\n"
              "  </variable>\n"
              "  <method name=\"act\" declaredBy=\"Base\" returnType=\"Boolean\">\n"
              "    <parameter index=\"1\" type=\"String\" optional=\"false\"/>\n"
              "    <parameter index=\"2\" type=\"Number\" optional=\"true\"/>\n"
              "  </method>\n"
              "</type>\n"
              "null\n"
              "null\n");
}

TEST(Machine, DescribeTypeGivesThePlayersClassesTheirDeclaredTypes) {
    Program p;
    AbcBuilder& b = p.b;
    uint32_t describeType = b.QName("describeType", b.PackageNs("flash.utils"));
    uint32_t drm = b.QName("DRMManagerError", b.PackageNs("flash.errors"));
    p.Trace([&](Program& q) {
        // DRMManagerError is made with a message and two ints, matching the three parameters its
        // described constructor lists.
        q.code.Op(kFindPropStrict, describeType).Op(kFindPropStrict, drm);
        PushString(q, "m");
        PushInt(q, 1);
        PushInt(q, 2);
        q.code.Op(kConstructProp, drm, 3).Op(kCallProperty, describeType, 1);
    });
    EXPECT_EQ(p.Run(),
              "<type name=\"flash.errors::DRMManagerError\" base=\"Error\" isDynamic=\"true\" isFinal=\"false\" "
              "isStatic=\"false\">\n"
              "  <extendsClass type=\"Error\"/>\n"
              "  <extendsClass type=\"Object\"/>\n"
              "  <constructor>\n"
              "    <parameter index=\"1\" type=\"String\" optional=\"false\"/>\n"
              "    <parameter index=\"2\" type=\"int\" optional=\"false\"/>\n"
              "    <parameter index=\"3\" type=\"int\" optional=\"false\"/>\n"
              "  </constructor>\n"
              "  <method name=\"toString\" declaredBy=\"flash.errors::DRMManagerError\" returnType=\"String\"/>\n"
              "  <accessor name=\"subErrorID\" access=\"readonly\" type=\"int\" declaredBy=\"flash.errors::DRMManagerError\"/>\n"
              "  <variable name=\"message\" type=\"*\"/>\n"
              "  <variable name=\"name\" type=\"*\"/>\n"
              "  <accessor name=\"errorID\" access=\"readonly\" type=\"int\" declaredBy=\"Error\"/>\n"
              "  <method name=\"getStackTrace\" declaredBy=\"Error\" returnType=\"String\"/>\n"
              "</type>\n");
}

TEST(Machine, DescribeTypeListsDeclaredVariablesAndConstantTypes) {
    Program p;
    AbcBuilder& b = p.b;
    uint32_t describeType = b.QName("describeType", b.PackageNs("flash.utils"));
    uint32_t node = b.QName("XMLNode", b.PackageNs("flash.xml")), types = b.QName("XMLNodeType", b.PackageNs("flash.xml"));
    p.Trace([&](Program& q) {
        // XMLNode is constructed with a type and a value and described as an instance; XMLNodeType
        // is then described as a class.
        q.code.Op(kFindPropStrict, describeType).Op(kFindPropStrict, node);
        PushInt(q, 1);
        PushString(q, "a");
        q.code.Op(kConstructProp, node, 2).Op(kCallProperty, describeType, 1);
    });
    p.Trace([&](Program& q) { q.code.Op(kFindPropStrict, describeType).Op(kGetLex, types).Op(kCallProperty, describeType, 1); });
    // The output is long, so the checks below look only for the entries that matter.
    std::string out = p.Run();
    for (const char* expected : {
             "<variable name=\"firstChild\" type=\"flash.xml::XMLNode\"/>",
             "<variable name=\"nodeType\" type=\"uint\"/>",
             "<accessor name=\"childNodes\" access=\"readonly\" type=\"Array\" declaredBy=\"flash.xml::XMLNode\"/>",
             "<method name=\"insertBefore\" declaredBy=\"flash.xml::XMLNode\" returnType=\"void\">\n"
             "    <parameter index=\"1\" type=\"flash.xml::XMLNode\" optional=\"false\"/>\n"
             "    <parameter index=\"2\" type=\"flash.xml::XMLNode\" optional=\"false\"/>\n"
             "  </method>",
             "<constant name=\"ELEMENT_NODE\" type=\"uint\"/>",
         })
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\nin:\n" << out;
    // A variable the reference declares is listed once, never also as an accessor.
    EXPECT_EQ(out.find("<accessor name=\"nodeName\""), std::string::npos);
}

TEST(Machine, AnErrorIsNamedByItsPrototypeWhenMade) {
    // name is each error's own variable: later changes to the prototype leave it be.
    Program p;
    AbcBuilder& b = p.b;
    uint32_t typeError = b.QName("TypeError"), ioError = b.QName("IOError", b.PackageNs("flash.errors"));
    uint32_t name = b.QName("name"), prototype = b.QName("prototype");
    // This TypeError is made before the prototype's name changes.
    p.code.Op(kFindPropStrict, typeError).Op(kConstructProp, typeError, 0).Op(kSetLocal1);
    p.code.Op(kGetLex, typeError).Op(kGetProperty, prototype);
    PushString(p, "Changed");
    // Sets name on TypeError's prototype to "Changed".
    p.code.Op(kSetProperty, name);
    // The earlier error still prints TypeError, since its name was fixed when it was made.
    p.Trace([&](Program& q) { q.code.Op(kGetLocal1).Op(kGetProperty, name); });
    // A TypeError made after the change takes the new name from the prototype.
    p.Trace([&](Program& q) { q.code.Op(kFindPropStrict, typeError).Op(kConstructProp, typeError, 0).Op(kGetProperty, name); });
    // IOError prints Error as its name.
    p.Trace([&](Program& q) { q.code.Op(kFindPropStrict, ioError).Op(kConstructProp, ioError, 0).Op(kGetProperty, name); });
    EXPECT_EQ(p.Run(), "TypeError\nChanged\nError\n");
}

TEST(Machine, ForInVisitsDynamicPropertiesInOrder) {
    Program p;
    // newobject takes name and value pairs, giving {b: 1, a: 2}.
    p.code.Op(kPushString, p.b.String("b")).PushByte(1).Op(kPushString, p.b.String("a")).PushByte(2);
    // The object goes to register 1 and the enumeration index in register 2 starts at 0.
    p.code.Op(kNewObject, 2).Op(kSetLocal1).PushByte(0).Op(kSetLocal2);
    p.code.Branch(kJump, "test").Label("body");
    // nextname gives the name at the current index, in the order the properties were added.
    p.Trace([](Program& q) { q.code.Op(kGetLocal1).Op(kGetLocal2).Op(kNextName); });
    // hasnext2 advances the object and index registers together and pushes whether another
    // property follows.
    p.code.Label("test").Op(kHasNext2, 1, 2).Branch(kIfTrue, "body");
    EXPECT_EQ(p.Run(), "b\na\n");
}

TEST(Machine, ForInGivesIndexNamesAsNumbers) {
    // {"1": 0, "01": 0, "x": 0}: only the canonical integer name comes back a number.
    Program p;
    // Builds {"1": 0, "01": 0, "x": 0}; only "1" is the canonical text of an integer.
    for (const char* name : {"1", "01", "x"}) p.code.Op(kPushString, p.b.String(name)).PushByte(0);
    p.code.Op(kNewObject, 3).Op(kSetLocal1).PushByte(0).Op(kSetLocal2);
    p.code.Branch(kJump, "test").Label("body");
    p.Trace([](Program& q) { q.code.Op(kGetLocal1).Op(kGetLocal2).Op(kNextName).Op(kTypeOf); });
    p.code.Label("test").Op(kHasNext2, 1, 2).Branch(kIfTrue, "body");
    EXPECT_EQ(p.Run(), "number\nstring\nstring\n");

    // An array's indexes, dense or beyond a gap: [4, 5] with a[10] = 6.
    Program a;
    a.code.PushByte(4).PushByte(5).Op(kNewArray, 2).Op(kSetLocal1);
    // a[10] = 6 through a runtime name leaves a gap after the two dense elements.
    a.code.Op(kGetLocal1).PushByte(10).PushByte(6).Op(kSetProperty, a.b.MultinameL(a.b.NsSet({a.b.PackageNs()}))).PushByte(0).Op(kSetLocal2);
    a.code.Branch(kJump, "test").Label("body");
    // Adding 1 shows each name is a number: 0 + 1 = 1, 1 + 1 = 2, 10 + 1 = 11; as strings they
    // would concatenate to "01" and so on.
    a.Trace([](Program& q) { q.code.Op(kGetLocal1).Op(kGetLocal2).Op(kNextName).PushByte(1).Op(kAdd); });
    a.code.Label("test").Op(kHasNext2, 1, 2).Branch(kIfTrue, "body");
    EXPECT_EQ(a.Run(), "1\n2\n11\n");
}

TEST(Machine, CoreLibraryEdgesAsTheReferencePlayerHasThem) {
    // Pushes each int argument, then calls the method on the value already under them.
    auto call = [](Program& p, const char* method, std::vector<int32_t> args) {
        for (int32_t a : args) PushInt(p, a);
        p.code.Op(kCallProperty, p.b.QName(method), static_cast<uint32_t>(args.size()));
    };
    // An empty Vector.<type>'s pop().
    auto emptyPop = [call](const char* type, const char* ns) {
        return [call, type, ns](Program& p) {
            p.code.Op(kGetLex, p.b.QName("Vector", p.b.PackageNs("__AS3__.vec")));
            p.code.Op(kGetLex, p.b.QName(type, p.b.PackageNs(ns))).Op(kApplyType, 1).Op(kConstruct, 0);
            call(p, "pop", {});
        };
    };
    struct Case {
        const char* name;
        std::function<void(Program&)> value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"escape(undefined) escapes null's text",
         [](Program& p) {
             // escape is called with undefined and prints "null".
             p.code.Op(kFindPropStrict, p.b.QName("escape")).Op(kPushUndefined).Op(kCallProperty, p.b.QName("escape"), 1);
         },
         "null"},
        {"substr with a negative length counts from the end",
         [call](Program& p) { PushString(p, "abcdefg"); call(p, "substr", {1, -2}); }, "bcdef"},
        {"substr whose negative length reaches the end gives nothing",
         [call](Program& p) { PushString(p, "abcdefg"); call(p, "substr", {2, -2}); }, ""},
        {"substr with a length past the end stops there",
         [call](Program& p) { PushString(p, "abcdefg"); call(p, "substr", {3, 9}); }, "defg"},
        {"String lastIndexOf from before the start finds nothing",
         [call](Program& p) { PushString(p, "5515"); call(p, "lastIndexOf", {5, -1}); }, "-1"},
        {"String lastIndexOf from the start finds a match there",
         [call](Program& p) { PushString(p, "5515"); call(p, "lastIndexOf", {5, 0}); }, "0"},
        {"String lastIndexOf looks back from its start",
         [call](Program& p) { PushString(p, "5515"); call(p, "lastIndexOf", {5, 2}); }, "1"},
        {"lastIndexOf from before the first element looks at the first",
         [call](Program& p) { p.code.PushByte(5).PushByte(1).Op(kNewArray, 2); call(p, "lastIndexOf", {5, -9}); }, "0"},
        {"splice() splices nothing and returns nothing",
         [call](Program& p) { p.code.PushByte(5).Op(kNewArray, 1); call(p, "splice", {}); }, "undefined"},
        {"removeAt counts a negative index from the end",
         [call](Program& p) { p.code.PushByte(5).PushByte(6).PushByte(7).Op(kNewArray, 3); call(p, "removeAt", {-1}); }, "7"},
        {"removeAt past the end removes nothing",
         [call](Program& p) { p.code.PushByte(5).Op(kNewArray, 1); call(p, "removeAt", {9}); }, "undefined"},
        {"insertAt puts the element before the index",
         [call](Program& p) {
             // dup keeps the array on the stack so join can run after insertAt.
             p.code.PushByte(5).PushByte(6).PushByte(7).Op(kNewArray, 3).Op(kDup);
             call(p, "insertAt", {-1, 9});
             // Drops insertAt's result; inserting 9 at -1 into 5,6,7 places it before the last
             // element, giving 5,6,9,7.
             p.code.Op(kPop);
             call(p, "join", {});
         },
         "5,6,9,7"},
        {"the player's own errors print as Error",
         [](Program& p) {
             uint32_t eof = p.b.QName("EOFError", p.b.PackageNs("flash.errors"));
             p.code.Op(kFindPropStrict, eof);
             PushString(p, "x");
             // EOFError made with "x" converts to text with the name Error.
             p.code.Op(kConstructProp, eof, 1);
         },
         "Error: x"},
        {"a ByteArray's text keeps its zero bytes, which the log leaves out",
         [call](Program& p) {
             uint32_t ba = p.b.QName("ByteArray", p.b.PackageNs("flash.utils"));
             p.code.Op(kFindPropStrict, ba).Op(kConstructProp, ba, 0).Op(kSetLocal1);
             // Writes 65, 0 and 66, so the array holds three bytes.
             for (int32_t b : {65, 0, 66}) {
                 p.code.Op(kGetLocal1);
                 call(p, "writeByte", {b});
                 p.code.Op(kPop);
             }
             p.code.Op(kGetLocal1);
             call(p, "toString", {});
             // The text is joined with its own length: "AB" plus the zero byte has length 3, and
             // the trace log drops the zero, printing "AB3".
             p.code.Op(kDup).Op(kGetProperty, p.b.QName("length")).Op(kAdd);
         },
         "AB3"},
        {"a Number vector's new slots hold 0",
         [](Program& p) {
             p.code.Op(kGetLex, p.b.QName("Vector", p.b.PackageNs("__AS3__.vec")));
             p.code.Op(kGetLex, p.b.QName("Number")).Op(kApplyType, 1).Op(kConstruct, 0).Op(kDup);
             // Growing the vector to length 2 fills the new slots; reading index 1 gives 0.
             p.code.PushByte(2).Op(kSetProperty, p.b.QName("length"));
             p.code.PushByte(1).Op(kGetProperty, p.b.MultinameL(p.b.NsSet({p.b.PackageNs()})));
         },
         "0"},
        {"an empty int vector pops 0", emptyPop("int", ""), "0"},
        {"an empty Number vector pops NaN", emptyPop("Number", ""), "NaN"},
        {"an empty String vector pops undefined", emptyPop("String", ""), "undefined"},
    };
    for (const Case& c : cases) {
        Program p;
        p.Trace(c.value);
        EXPECT_EQ(p.Run(), std::string(c.expected) + "\n") << c.name;
    }
}

TEST(Machine, NewOfANamedValueThatIsNoConstructor) {
    // new o.foo(): what o.foo holds, and the movie's version, decide the error.
    struct Case {
        const char* name;
        int swfVersion;
        std::function<void(Program&)> holder;  // pushes o
        bool namesIt;                          // #1115 naming foo, else the generic #1007
    };
    // Builds {foo: value} from the value the inner function pushes.
    auto objectWithFoo = [](std::function<void(Program&)> value) {
        return [value](Program& p) {
            PushString(p, "foo");
            value(p);
            p.code.Op(kNewObject, 1);
        };
    };
    // A plain object in foo gives the named #1115 error only at version 10, like null and
    // undefined.
    auto plainObject = objectWithFoo([](Program& p) { p.code.Op(kNewObject, 0); });
    auto null = objectWithFoo([](Program& p) { p.code.Op(kPushNull); });
    auto undefined = objectWithFoo([](Program& p) { p.code.Op(kPushUndefined); });
    const Case cases[] = {
        {"primitive without foo", 10, [](Program& p) { PushInt(p, 5); }, false},
        {"namespace without foo", 10, [](Program& p) { p.code.Op(kPushNamespace, p.b.PackageNs("x")); }, false},
        {"number", 10, objectWithFoo([](Program& p) { PushInt(p, 0); }), false},
        {"string", 10, objectWithFoo([](Program& p) { PushString(p, "x"); }), false},
        {"plain object", 10, plainObject, true},
        {"null", 10, null, true},
        {"undefined", 10, undefined, true},
        {"plain object, version 11", 11, plainObject, false},
        {"null, version 17", 17, null, false},
        {"undefined, version 11", 11, undefined, false},
    };
    for (const Case& c : cases) {
        Program p;
        p.swfVersion = c.swfVersion;
        p.Trace([&](Program& q) {
            c.holder(q);
            // new o.foo() with no arguments on the holder just pushed.
            q.code.Op(kConstructProp, q.b.QName("foo"), 0);
        });
        EXPECT_EQ(p.Run(), c.namesIt ? "uncaught TypeError: Error #1115: foo is not a constructor.\n"
                                     : "uncaught TypeError: Error #1007: Instantiation attempted on a non-constructor.\n")
            << c.name;
    }
}

TEST(Machine, AnUnknownDefinitionIsNamedWithoutItsPackage) {
    Program p;
    p.Trace([](Program& q) {
        uint32_t get = q.b.QName("getDefinitionByName", q.b.PackageNs("flash.utils"));
        q.code.Op(kFindPropStrict, get);
        // The name is looked up with its package, and the error names only Nope.
        PushString(q, "some.package.Nope");
        q.code.Op(kCallProperty, get, 1);
    });
    EXPECT_EQ(p.Run(), "uncaught ReferenceError: Error #1065: Variable Nope is not defined.\n");
}

TEST(Machine, ApplicationDomainFindsDefinitionsAndHoldsTheMemory) {
    Program p;
    uint32_t domainClass = p.b.QName("ApplicationDomain", p.b.PackageNs("flash.system"));
    uint32_t byteArray = p.b.QName("ByteArray", p.b.PackageNs("flash.utils"));
    uint32_t current = p.b.QName("currentDomain"), has = p.b.QName("hasDefinition");
    uint32_t memory = p.b.QName("domainMemory"), length = p.b.QName("length");
    // Each call adds a trace of currentDomain.hasDefinition on the name its argument pushes.
    auto hasDefinition = [&](const std::function<void(Program&)>& name) {
        p.Trace([&](Program& q) {
            q.code.Op(kGetLex, domainClass).Op(kGetProperty, current);
            name(q);
            q.code.Op(kCallProperty, has, 1);
        });
    };
    // null, the ByteArray's full name and an unknown name give false, true and false.
    hasDefinition([](Program& q) { q.code.Op(kPushNull); });
    hasDefinition([](Program& q) { PushString(q, "flash.utils.ByteArray"); });
    hasDefinition([](Program& q) { PushString(q, "NoSuchThing"); });
    // Before a script gives memory there is scratch memory of the least size.
    p.code.PushByte(7).PushByte(3).Op(kSi8);
    // Reading byte 3 gives back the 7, so that memory is usable though no script gave one.
    p.Trace([](Program& q) { q.code.PushByte(3).Op(kLi8); });
    // A ByteArray of 1024 bytes becomes the memory the instructions reach.
    p.code.Op(kFindPropStrict, byteArray).Op(kConstructProp, byteArray, 0).Op(kSetLocal1);
    p.code.Op(kGetLocal1);
    PushInt(p, 1024);
    p.code.Op(kSetProperty, length);
    // A 1024-byte ByteArray is set as the domain's memory.
    p.code.Op(kGetLex, domainClass).Op(kGetProperty, current).Op(kGetLocal1).Op(kSetProperty, memory);
    // Stores 42 at byte 5 through the memory instructions.
    p.code.PushByte(42).PushByte(5).Op(kSi8);
    // Reading index 5 of the ByteArray itself gives 42, so the instructions write into that array.
    p.Trace([&](Program& q) { q.code.Op(kGetLocal1).PushByte(5).Op(kGetProperty, q.b.MultinameL(q.b.NsSet({q.b.PackageNs()}))); });
    // Less than that is refused.
    p.code.Op(kGetLocal1).PushByte(10).Op(kSetProperty, length);
    p.code.Op(kGetLex, domainClass).Op(kGetProperty, current).Op(kGetLocal1).Op(kSetProperty, memory);
    EXPECT_EQ(p.Run(), "false\ntrue\nfalse\n7\n42\nuncaught RangeError: Error #1506: The specified range is invalid.\n");
}

TEST(Machine, AnEndlessLoopSpendsTheBudgetAndStopsScripts) {
    Program p;
    // The loop does no work but spends one instruction of the budget each pass.
    p.code.Label("loop").Op(kLabel).Branch(kJump, "loop");
    MachineLimits limits;
    // The frame's budget is 10000 instructions.
    limits.instructionsPerFrame = 10000;
    Machine m(limits);
    // Exhausting the budget throws ScriptAbort, not a ScriptError a script could catch, so
    // Program::Run cannot be used here.
    EXPECT_THROW(m.Load(ReadAbc(p.Build()), false), ScriptAbort);
    EXPECT_TRUE(m.Halted());
    // Even with the budget reset, the halted machine refuses to spend more.
    m.ResetBudget();
    EXPECT_THROW(m.Spend(1), ScriptAbort);
}

TEST(Machine, DeepRecursionIsACatchableError) {
    // function f() { f() } ; try { f() } catch (e) { trace(e) }
    Program p;
    uint32_t f = p.b.QName("f");
    uint32_t method = p.b.Method();
    Code body;
    // f calls itself by name through the global scope with no end.
    body.Op(kGetLocal0).Op(kPushScope).Op(kFindPropStrict, f).Op(kCallPropVoid, f, 0).Op(kReturnVoid);
    p.b.Body(method, body, 2, 1, 0, 2);
    // A method trait binds f on the script, so the findpropstrict calls find it.
    p.scriptTraits = {{f, 1, 0, 0, 0, method}};
    p.code.Label("from").Op(kFindPropStrict, f).Op(kCallPropVoid, f, 0).Label("to");
    p.code.Branch(kJump, "end").Label("catch");
    // The error is kept on the stack while the scope is restored, then stored in register 1.
    p.code.Op(kGetLocal0).Op(kPushScope).Op(kSetLocal1);
    p.Trace([](Program& q) { q.code.Op(kGetLocal1); });
    p.code.Label("end");
    // Type 0 catches any value; the stack overflow error is caught and traced instead of ending
    // the run.
    p.handlers = {{p.code.Offset("from"), p.code.Offset("to"), p.code.Offset("catch"), 0, 0}};
    EXPECT_EQ(p.Run(), "Error: Error #1023: Stack overflow occurred.\n");
}

TEST(Machine, GarbageCyclesAreFreed) {
    // 200000 times: o = {}; o.self = o;
    Program p;
    uint32_t self = p.b.QName("self");
    // Register 2 counts down from 200000.
    p.code.Op(kPushInt, p.b.Int(200000)).Op(kSetLocal2).Label("loop");
    // Each pass makes an object, stores it in its own self property and puts it in register 1,
    // leaving the previous object reachable only from itself.
    p.code.Op(kNewObject, 0).Op(kDup).Op(kDup).Op(kSetProperty, self).Op(kSetLocal1);
    // declocal_i counts down and the loop continues while the count is above 0.
    p.code.Op(kDecLocalI, 2).Op(kGetLocal2).PushByte(0).Branch(kIfGt, "loop");
    MachineLimits limits;
    // A collection runs every 1000 allocations.
    limits.collectAfter = 1000;
    Machine m(limits);
    m.Load(ReadAbc(p.Build()), false);
    // Fewer than 50000 live objects after 200000 passes shows the self-cycles were freed.
    EXPECT_LT(m.heap().Live(), 50000u);
}

TEST(Machine, UnrunnableCodeFailsOnlyWhenReached) {
    // Junk after the return never runs.
    Program ok;
    ok.TraceString("fine");
    // The two bytes after the return are never reached, so the method verifies and prints "fine".
    ok.code.Op(kReturnVoid).Raw({0xFE, 0xFE});
    EXPECT_EQ(ok.Run(), "fine\n");

    Program junk;
    // The unknown byte sits after getlocal0 and pushscope, at offset 2, and is reached, so
    // verification fails.
    junk.code.Raw({0xFE});
    EXPECT_EQ(junk.Run(), "uncaught VerifyError: Error #1011: Method global$init() contained illegal opcode 254 at offset 2.\n");

    // A branch into the middle of an instruction.
    Program mid;
    // The jump is four bytes with an offset of 1 from the next instruction, landing on pushint's
    // operand instead of an instruction.
    mid.code.Raw({kJump, 1, 0, 0}).Op(kPushInt, 1).Op(kPop);
    EXPECT_EQ(mid.Run(), "uncaught VerifyError: Error #1021: At least one branch target was not on a valid "
                         "instruction in the method.\n");

    // Pool indexes past their pool name the pool's size.
    Program pool;
    // No classes are defined, so class 40 is out of range.
    pool.code.Op(kPushNull).Op(kNewClass, 40);
    EXPECT_EQ(pool.Run(), "uncaught VerifyError: Error #1060: ClassInfo 40 exceeds class_count=0.\n");
    Program ints;
    // Int constant 7 is requested from a pool holding only its first entry.
    ints.code.Op(kPushInt, 7).Op(kPop);
    EXPECT_EQ(ints.Run(), "uncaught VerifyError: Error #1032: Cpool index 7 is out of range 1.\n");

    Program underflow;
    // pushscope already took the global object off the stack, so the pop has nothing to remove.
    underflow.code.Op(kPop);
    EXPECT_EQ(underflow.Run(), "uncaught VerifyError: Error #1024: Stack underflow occurred.\n");
}

}  // namespace

TEST(Machine, AProxyAnswersReadsCallsAndTestsThroughItsOverrides) {
    Program p;
    AbcBuilder& b = p.b;
    uint32_t proxyName = b.QName("Proxy", b.PackageNs("flash.utils"));
    uint32_t objectName = b.QName("Object");
    // The proxy namespace, in which the overriding methods must be declared.
    uint32_t proxyNs = b.Namespace(0x08, "http://www.adobe.com/2006/actionscript/flash/proxy");
    uint32_t bagName = b.QName("Bag"), bareName = b.QName("Bare");
    uint32_t localName = b.QName("localName"), uri = b.QName("uri");
    // Makes a fresh constructor or class initialiser body for each class.
    auto trivial = [&](bool callSuper) {
        uint32_t method = b.Method();
        Code c;
        c.Op(kGetLocal0).Op(kPushScope);
        if (callSuper) c.Op(kGetLocal0).Op(kConstructSuper, 0);
        c.Op(kReturnVoid);
        b.Body(method, c, 2, 1, 0, 4);
        return method;
    };
    // getProperty(name): "get " + name.uri + ":" + name.localName
    AbcBuilder::MethodSpec one;
    one.params = {0};
    uint32_t get = b.Method(one);
    Code g;
    // Builds "get " + uri + ":" + localName from the name object the Proxy passes in register 1.
    g.Op(kPushString, b.String("get ")).Op(kGetLocal1).Op(kGetProperty, uri).Op(kAdd);
    g.Op(kPushString, b.String(":")).Op(kAdd).Op(kGetLocal1).Op(kGetProperty, localName).Op(kAdd).Op(kReturnValue);
    b.Body(get, g, 4, 2, 0, 1);
    // callProperty(name, a): "call " + name.localName + a
    AbcBuilder::MethodSpec two;
    two.params = {0, 0};
    uint32_t call = b.Method(two);
    Code c;
    // Joins the called name with the single argument from register 2.
    c.Op(kPushString, b.String("call ")).Op(kGetLocal1).Op(kGetProperty, localName).Op(kAdd).Op(kGetLocal2).Op(kAdd);
    b.Body(call, c.Op(kReturnValue), 4, 3, 0, 1);
    // hasProperty(name): name == "here"
    uint32_t has = b.Method(one);
    // Compares the name with "here" using loose equality.
    b.Body(has, Code().Op(kGetLocal1).Op(kPushString, b.String("here")).Op(kEquals).Op(kReturnValue), 2, 2, 0, 1);
    AbcBuilder::ClassSpec bag;
    bag.name = bagName;
    bag.superName = proxyName;
    bag.flags = 0x01;
    bag.iinit = trivial(true);
    bag.cinit = trivial(false);
    // All three override Proxy's methods, so each carries the override attribute.
    bag.instanceTraits = {{b.QName("getProperty", proxyNs), 1, 0x2, 0, 0, get},
                          {b.QName("callProperty", proxyNs), 1, 0x2, 0, 0, call},
                          {b.QName("hasProperty", proxyNs), 1, 0x2, 0, 0, has}};
    uint32_t bagIndex = b.Class(bag);
    // Bare copies Bag's spec but gets its own initialisers and no traits, so it overrides nothing.
    AbcBuilder::ClassSpec bare = bag;
    bare.name = bareName;
    bare.iinit = trivial(true);
    bare.cinit = trivial(false);
    bare.instanceTraits = {};
    uint32_t bareIndex = b.Class(bare);
    p.scriptTraits = {{bagName, 4, 0, 1, 0, bagIndex}, {bareName, 4, 0, 2, 0, bareIndex}};
    for (auto [name, index] : {std::pair{bagName, bagIndex}, std::pair{bareName, bareIndex}}) {
        // Each class is made with Object and Proxy as scopes and Proxy as base, the scopes popped
        // before the class is stored.
        p.code.Op(kGetScopeObject, 0).Op(kGetLex, objectName).Op(kPushScope).Op(kGetLex, proxyName).Op(kPushScope);
        p.code.Op(kGetLex, proxyName).Op(kNewClass, index).Op(kPopScope).Op(kPopScope).Op(kInitProperty, name);
    }
    p.code.Op(kFindPropStrict, bagName).Op(kConstructProp, bagName, 0).Op(kSetLocal1);
    // color is public, so its uri is empty: "get :color".
    p.Trace([&](Program& q) { q.code.Op(kGetLocal1).Op(kGetProperty, b.QName("color")); });
    // tint in namespace "ns" gives "get ns:tint".
    p.Trace([&](Program& q) { q.code.Op(kGetLocal1).Op(kGetProperty, b.QName("tint", b.Namespace(0x08, "ns"))); });
    // Calling paint with 7 reaches callProperty, giving "call paint7".
    p.Trace([&](Program& q) { q.code.Op(kGetLocal1).PushByte(7).Op(kCallProperty, b.QName("paint"), 1); });
    // The in test goes through hasProperty: "here" is true and "gone" false.
    p.Trace([&](Program& q) { q.code.Op(kPushString, b.String("here")).Op(kGetLocal1).Op(kIn); });
    p.Trace([&](Program& q) { q.code.Op(kPushString, b.String("gone")).Op(kGetLocal1).Op(kIn); });
    // A Proxy that overrides nothing refuses, naming the method.
    p.code.Op(kFindPropStrict, bareName).Op(kConstructProp, bareName, 0).Op(kGetProperty, b.QName("x")).Op(kPop);
    Machine m;
    std::string out;
    m.traceSink = [&](const std::string& line) { out += line + "\n"; };
    try {
        m.Load(ReadAbc(p.Build()), false);
    } catch (const ScriptError& e) {
        // UncaughtText gives the error with its stack, so the log includes the throwError frame.
        out += m.UncaughtText(e.value).value_or("");
    }
    // Output is cut at the Proxy frame, keeping the traces, the message and the throwError frame.
    EXPECT_EQ(out.substr(0, out.find("\tat flash.utils::Proxy")),
              "get :color\nget ns:tint\ncall paint7\ntrue\nfalse\n"
              "Error: Error #2088: The Proxy class does not implement getProperty. It must be overridden by a "
              "subclass.\n\tat Error$/throwError()\n");
}

// Movies before version 18 get no stack traces from the release player; later ones get
// the error's text and the calls that made it.
TEST(Machine, StackTracesAreGivenToMoviesFromVersion18) {
    struct Case {
        int version;
        const char* printed;
    } cases[] = {{10, "null\n"}, {17, "null\n"}, {18, "Error: oops\n"}, {20, "Error: oops\n"}};
    for (const Case& c : cases) {
        Program p;
        uint32_t error = p.b.QName("Error");
        p.Trace([&](Program& q) {
            q.code.Op(kFindPropStrict, error);
            PushString(q, "oops");
            q.code.Op(kConstructProp, error, 1).Op(kCallProperty, q.b.QName("getStackTrace"), 0);
        });
        p.swfVersion = c.version;
        std::string out = p.Run();
        // The text is cut at the first tab, dropping the frame lines that follow it.
        EXPECT_EQ(out.substr(0, out.find('\t')), c.printed) << c.version;
    }
    // The player's own log of an uncaught error shows its stack whatever the version.
    Program p;
    uint32_t error = p.b.QName("Error");
    p.code.Op(kFindPropStrict, error);
    PushString(p, "oops");
    // The error is thrown with no handler at version 10.
    p.code.Op(kConstructProp, error, 1).Op(kThrow);
    Machine m;
    m.swfVersion = 10;
    std::string logged;
    try {
        m.Load(ReadAbc(p.Build()), false);
    } catch (const ScriptError& e) {
        logged = m.UncaughtText(e.value).value_or("");
    }
    // The uncaught log shows the error's text even though the movie's version gives scripts no
    // stack.
    EXPECT_EQ(logged.substr(0, logged.find('\t')), "Error: oops\n");
    // The flag is clear again after UncaughtText returns.
    EXPECT_FALSE(m.reportingUncaught);
}

TEST(Machine, ErrorThrowErrorThrowsItsTypeWithThePlayersMessage) {
    struct Case {
        int32_t id;
        std::vector<std::string> args;
        const char* printed;
    } cases[] = {
        {2006, {}, "uncaught RangeError: Error #2006: The supplied index is out of bounds.\n"},
        {2109, {"a", "b"}, "uncaught RangeError: Error #2109: Frame label a not found in scene b.\n"},
        {12, {"x"}, "uncaught RangeError: Error #12\n"},  // an id the player has no text for
    };
    for (const Case& c : cases) {
        Program p;
        uint32_t error = p.b.QName("Error");
        // Error is the receiver and RangeError the class of the error thrown.
        p.code.Op(kGetLex, error).Op(kGetLex, p.b.QName("RangeError"));
        PushInt(p, c.id);
        for (const std::string& a : c.args) PushString(p, a);
        // The argument count is the class, the id and the text arguments.
        p.code.Op(kCallPropVoid, p.b.QName("throwError"), static_cast<uint32_t>(2 + c.args.size()));
        EXPECT_EQ(p.Run(), c.printed) << c.id;
    }
}

TEST(Machine, TheShellsDescribeTypeHonoursItsFlags) {
    // flash.utils' form always hides Object; avmplus' form takes the flags it is given.
    struct Case {
        const char* package;
        int32_t flags;  // < 0: not passed
        bool listsObjectMethods;
    } cases[] = {
        {"flash.utils", -1, false},
        {"avmplus", 0x05FF & ~0x0400, true},  // FLASH10_FLAGS without HIDE_OBJECT
        {"avmplus", 0x05FF, false},
    };
    for (const Case& c : cases) {
        Program p;
        uint32_t describe = p.b.QName("describeType", p.b.PackageNs(c.package));
        p.Trace([&](Program& q) {
            q.code.Op(kFindPropStrict, describe).Op(kNewObject, 0);
            // A negative flags value means the call passes only the object.
            if (c.flags >= 0) PushInt(q, c.flags);
            q.code.Op(kCallProperty, describe, c.flags >= 0 ? 2 : 1);
        });
        std::string out = p.Run();
        // Object's hasOwnProperty shows only when Object is not hidden.
        EXPECT_EQ(out.find("<method name=\"hasOwnProperty\" declaredBy=\"Object\" returnType=\"Boolean\" "
                           "uri=\"http://adobe.com/AS3/2006/builtin\">") != std::string::npos,
                  c.listsObjectMethods)
            << c.package << " " << c.flags << "\n" << out;
    }
}

TEST(Machine, AWriteToAConstantNamesItsNamespaceWhenItHasAUri) {
    struct Case {
        uint8_t nsKind;
        const char* uri;
        const char* named;
    } cases[] = {
        {0x16, "", "c"},
        {0x16, "pkg", "pkg::c"},
        {0x17, "pkg:ns1", "pkg:ns1::c"},  // a namespace declared in a package without a uri
        {0x17, "", "c"},
    };
    for (const Case& c : cases) {
        Program p;
        // The constant's name is c in a namespace of the case's kind and uri.
        uint32_t name = p.b.QName("c", p.b.Namespace(c.nsKind, c.uri));
        // A constant trait in slot 1 of the script.
        p.scriptTraits = {{name, 6, 0, 1}};
        // Writing the constant through the global object raises #1074; the name is qualified by
        // its namespace only when the uri is not empty, so "pkg" gives pkg::c and "" gives c.
        p.code.Op(kGetGlobalScope).Op(kPushByte, 1).Op(kSetProperty, name);
        std::string out = p.Run();
        EXPECT_NE(out.find(std::string("Error #1074: Illegal write to read-only property ") + c.named + " on "),
                  std::string::npos)
            << c.uri << ": " << out;
    }
}

TEST(Machine, DatesPrototypeIsAnInvalidDateWithDatesMethods) {
    Program p;
    uint32_t date = p.b.QName("Date"), proto = p.b.QName("prototype");
    uint32_t as3ValueOf = p.b.QName("valueOf", p.b.Namespace(0x08, "http://adobe.com/AS3/2006/builtin"));
    // Date's prototype converts to "Invalid Date".
    p.Trace([&](Program& q) { q.code.Op(kGetLex, date).Op(kGetProperty, proto).Op(kCallProperty, q.b.QName("toString"), 0); });
    // The AS3 valueOf on the prototype gives NaN.
    p.Trace([&](Program& q) { q.code.Op(kGetLex, date).Op(kGetProperty, proto).Op(kCallProperty, as3ValueOf, 0); });
    // The method is a trait of the prototype itself: writing over it is refused.
    p.code.Op(kGetLex, date).Op(kGetProperty, proto).Op(kPushNull).Op(kSetProperty, as3ValueOf);
    EXPECT_EQ(p.Run(),
              "Invalid Date\n"
              "NaN\n"
              "uncaught ReferenceError: Error #1037: Cannot assign to a method "
              "http://adobe.com/AS3/2006/builtin::valueOf on Date.\n");
}
