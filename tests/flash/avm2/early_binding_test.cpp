// What a method's class decides before it runs: names of the class's own slots bound to
// them even where a subclass declares the same name, super reaching the base's traits,
// and operands whose known type an instruction cannot take refusing the whole method.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "flash/avm2/abc/abc_reader.h"
#include "flash/avm2/abc/opcodes.h"
#include "flash/avm2/vm/machine.h"
#include "support/abc_assembler.h"

namespace {

using namespace flash::avm2;
using abctest::AbcBuilder;
using abctest::Code;

// Builds the assembled file and loads it, which runs the script initializer, and returns the trace
// lines joined with newlines. If a script error escapes the load, its text follows as "uncaught
// <error>", so a case can check both what ran and how it stopped.
std::string RunScripts(AbcBuilder& b) {
    Machine m;
    std::string out;
    // The sink writes to the local out by reference. Each trace adds a newline, so expected
    // outputs read like "base\nset\n".
    m.traceSink = [&](const std::string& line) { out += line + "\n"; };
    try {
        // A method the verifier refuses raises its VerifyError from here as well. Lines traced
        // before the throw stay in out.
        m.Load(ReadAbc(b.Build()), false);
    } catch (const ScriptError& e) {
        // The thrown value is turned to text by the machine, for example "VerifyError: Error
        // #1058: ...".
        out += "uncaught " + m.ToString(e.value)->ToUtf8() + "\n";
    }
    return out;
}

// Base { var field = "base"; const fixed = "fixed"; get readOnly(); set writeOnly(v);
//        function show() { <base code> } }
// Derived extends Base { var field = "derived"; function probe() { <probe code> } }
// The script makes both classes and calls new Derived().probe().
struct Shadowing {
    // The builder is declared before the name fields because members are initialized in
    // declaration order. Each of the QName initializers below calls it.
    AbcBuilder b;
    // The names are interned once per instance. That lets the probe body, the base body and the
    // trait tables all refer to the same multiname indices.
    uint32_t trace = b.QName("trace"), field = b.QName("field"), fixed = b.QName("fixed");
    uint32_t readOnly = b.QName("readOnly"), writeOnly = b.QName("writeOnly"), show = b.QName("show");

    // trace(<what value pushes>)
    void Trace(Code& c, const std::function<void(Code&)>& value) {
        // Pushes the object that holds trace. The value callback then pushes one argument, and
        // callpropvoid with an argument count of 1 consumes both.
        c.Op(kFindPropStrict, trace);
        value(c);
        c.Op(kCallPropVoid, trace, 1);
    }
    // Assembles Base, Derived and the script around the two bodies, then runs them. shown defaults
    // to empty, which leaves Base.show with nothing but its prologue. Every test builds a fresh
    // Shadowing for each Run.
    std::string Run(const std::function<void(Code&)>& probe, const std::function<void(Code&)>& shown = {}) {
        uint32_t object = b.QName("Object"), baseName = b.QName("Base"), derivedName = b.QName("Derived");
        uint32_t probeName = b.QName("probe");
        // Wraps a body between a getlocal0/pushscope prologue and a returnvoid. The scope push is
        // what lets getlex find members on this.
        auto method = [&](const std::function<void(Code&)>& body) {
            uint32_t mi = b.Method();
            Code c;
            c.Op(kGetLocal0).Op(kPushScope);
            // An empty std::function adds nothing, which is how the class initializers and the
            // default show are built.
            if (body) body(c);
            c.Op(kReturnVoid);
            b.Body(mi, c, 4, 2, 0, 4);
            return mi;
        };
        // Each call makes a separate constructor that runs the superclass constructor with no
        // arguments. Base and Derived each get their own.
        auto init = [&] {
            return method([](Code& c) { c.Op(kGetLocal0).Op(kConstructSuper, 0); });
        };
        // The getter always returns "got". The setter ignores its argument, so a write through it
        // changes nothing that can be read back.
        uint32_t getter = b.Method(), setter = b.Method();
        b.Body(getter, Code().Op(kPushString, b.String("got")).Op(kReturnValue), 1, 1, 0, 1);
        b.Body(setter, Code().Op(kReturnVoid), 1, 2, 0, 1);
        AbcBuilder::ClassSpec base;
        base.name = baseName, base.superName = object, base.flags = 0x01;
        base.iinit = init(), base.cinit = method({});
        // Trait kinds follow the ABC trait table. field is a slot (0) defaulting to "base", fixed
        // is a constant (6), readOnly has only a getter (2), writeOnly has only a setter (3), and
        // show is a method (1).
        base.instanceTraits = {{field, 0, 0, 0, 0, b.String("base"), 0x01},
                               {fixed, 6, 0, 0, 0, b.String("fixed"), 0x01},
                               {readOnly, 2, 0, 0, 0, getter},
                               {writeOnly, 3, 0, 0, 0, setter},
                               {show, 1, 0, 0, 0, method(shown)}};
        // Base is added before Derived because Derived names it as superName, and the script
        // creates the classes in the same order.
        uint32_t baseIndex = b.Class(base);
        AbcBuilder::ClassSpec derived;
        derived.name = derivedName, derived.superName = baseName, derived.flags = 0x01;
        derived.iinit = init(), derived.cinit = method({});
        // Derived redeclares field as its own slot holding "derived". Two slots of one name on the
        // same object is the shadowing under test.
        derived.instanceTraits = {{field, 0, 0, 0, 0, b.String("derived"), 0x01}, {probeName, 1, 0, 0, 0, method(probe)}};
        uint32_t derivedIndex = b.Class(derived);
        Code script;
        script.Op(kGetLocal0).Op(kPushScope);
        // newclass takes the base class object from the stack, so Object must be looked up for
        // Base and Base for Derived. Each result is stored on the global scope object under its
        // name.
        script.Op(kGetScopeObject, 0).Op(kGetLex, object).Op(kNewClass, baseIndex).Op(kInitProperty, baseName);
        script.Op(kGetScopeObject, 0).Op(kGetLex, baseName).Op(kNewClass, derivedIndex).Op(kInitProperty, derivedName);
        // Constructs Derived with no arguments and calls probe. Every traced line comes from this
        // one call.
        script.Op(kFindPropStrict, derivedName).Op(kConstructProp, derivedName, 0).Op(kCallPropVoid, probeName, 0);
        script.Op(kReturnVoid);
        uint32_t scriptInit = b.Method();
        b.Body(scriptInit, script, 4, 1, 0, 4);
        // Class traits (kind 4) with slot ids 1 and 2 give the global object the names that
        // initproperty writes above.
        b.Script(scriptInit, {{baseName, 4, 0, 1, 0, baseIndex}, {derivedName, 4, 0, 2, 0, derivedIndex}});
        return RunScripts(b);
    }
};

TEST(EarlyBinding, AClassesMethodsUseItsOwnSlotsWhereASubclassRedeclaresTheName) {
    Shadowing s;
    auto traceField = [&](Code& c) { s.Trace(c, [&](Code& v) { v.Op(kGetLocal0).Op(kGetProperty, s.field); }); };
    std::string out = s.Run(
        [&](Code& c) {
            c.Op(kGetLocal0).Op(kCallPropVoid, s.show, 0);
            traceField(c);
            // From outside the classes' code the most derived slot is the one named.
            c.Op(kGetLocal0).Op(kCoerceA).Op(kPushString, s.b.String("late")).Op(kSetProperty, s.field);
            // show runs again after the outside write. Base's own slot still holds "written by
            // base", so all three of show's traces repeat it.
            c.Op(kGetLocal0).Op(kCallPropVoid, s.show, 0);
            traceField(c);
        },
        [&](Code& c) {
            traceField(c);
            s.Trace(c, [&](Code& v) { v.Op(kGetLex, s.field); });  // found on this, in the scopes
            c.Op(kFindProperty, s.field).Op(kPushString, s.b.String("written by base")).Op(kSetProperty, s.field);
            traceField(c);
        });
    // Trace, step by step: show reads Base's slot ("base"), getlex finds it on this ("base"), and
    // the write goes to Base's slot, which is then read back ("written by base"). probe reads
    // Derived's slot ("derived"). The untyped write sets Derived's slot, show repeats "written by
    // base" three times, and probe reads "late".
    EXPECT_EQ(out, "base\nbase\nwritten by base\nderived\nwritten by base\nwritten by base\nwritten by base\nlate\n");
}

TEST(EarlyBinding, SuperReachesTheBasesTraits) {
    struct Case {
        const char* name;
        std::function<void(Shadowing&, Code&)> probe;
        const char* output;
    };
    const Case cases[] = {
        {"reads and writes the base's slot, not the subclass's of the same name",
         [](Shadowing& s, Code& c) {
             // getsuper reads Base's slot ("base"), and setsuper writes Base's slot ("set"). The
             // plain getproperty then still reads Derived's untouched "derived".
             s.Trace(c, [&](Code& v) { v.Op(kGetLocal0).Op(kGetSuper, s.field); });
             c.Op(kGetLocal0).Op(kPushString, s.b.String("set")).Op(kSetSuper, s.field);
             s.Trace(c, [&](Code& v) { v.Op(kGetLocal0).Op(kGetSuper, s.field); });
             s.Trace(c, [&](Code& v) { v.Op(kGetLocal0).Op(kGetProperty, s.field); });
         },
         "base\nset\nderived\n"},
        {"a constant or a getter without setter written through super is let be",
         [](Shadowing& s, Code& c) {
             // Neither write throws or traces anything. The only output is the getter's "got",
             // which shows readOnly still answers through its getter.
             c.Op(kGetLocal0).PushByte(1).Op(kSetSuper, s.fixed);
             c.Op(kGetLocal0).PushByte(1).Op(kSetSuper, s.readOnly);
             s.Trace(c, [&](Code& v) { v.Op(kGetLocal0).Op(kGetSuper, s.readOnly); });
         },
         "got\n"},
        {"a setter without getter read through super",
         [](Shadowing& s, Code& c) { s.Trace(c, [&](Code& v) { v.Op(kGetLocal0).Op(kGetSuper, s.writeOnly); }); },
         "uncaught ReferenceError: Error #1077: Illegal read of write-only property writeOnly on Derived.\n"},
    };
    for (const Case& c : cases) {
        Shadowing s;
        // Each case takes a new Shadowing because Run adds its classes and script to that
        // instance's builder.
        EXPECT_EQ(s.Run([&](Code& code) { c.probe(s, code); }), c.output) << c.name;
    }
}

TEST(EarlyBinding, OperandsOfAKnownWrongTypeFailTheMethodBeforeItRuns) {
    struct Case {
        const char* name;
        std::function<void(AbcBuilder&, Code&)> body;
        const char* output;  // after "ran" the method prints when it runs at all
    };
    const Case cases[] = {
        {"a switch on a Number",
         [](AbcBuilder& b, Code& c) {
             // pushdouble gives lookupswitch an operand known to be Number. The whole method is
             // refused, so even the "ran" traced before the switch never appears.
             c.Op(kPushDouble, b.Double(1.5)).LookupSwitch("end", {"end"}).Label("end");
         },
         "uncaught VerifyError: Error #1058: Illegal operand type: Number must be int.\n"},
        {"a switch on ints that meet from two paths",
         [](AbcBuilder&, Code& c) {
             // One path pushes 0 and the other pushes 1. Both are int, so the type where the paths
             // meet at "switch" stays int, and the method verifies and runs.
             c.Op(kPushTrue).Branch(kIfTrue, "one").PushByte(0).Branch(kJump, "switch");
             c.Label("one").PushByte(1).Label("switch").LookupSwitch("end", {"end"}).Label("end");
         },
         "ran\n"},
        {"a switch on a value of unknown type is left to run",
         [](AbcBuilder&, Code& c) { c.Op(kGetLocal1).LookupSwitch("end", {"end"}).Label("end"); }, "ran\n"},
        {"a slot of an untyped value",
         [](AbcBuilder&, Code& c) { c.Op(kNewObject, 0).Op(kCoerceA).Op(kGetSlot, 1).Op(kPop); },
         "uncaught VerifyError: Error #1051: Illegal early binding access to *.\n"},
        {"a slot of a number", [](AbcBuilder&, Code& c) { c.PushByte(1).PushByte(2).Op(kSetSlot, 1); },
         "uncaught VerifyError: Error #1051: Illegal early binding access to int.\n"},
        {"a slot of an object of unknown type is left to run",
         [](AbcBuilder&, Code& c) { c.Op(kGetGlobalScope).Op(kGetSlot, 1).Op(kPop); }, "ran\n"},
    };
    // Every case traces "ran" first and then runs its own body. An output of just "ran\n" means
    // the method was accepted; an output without "ran" means it was refused before any instruction
    // ran.
    for (const Case& c : cases) {
        AbcBuilder b;
        uint32_t trace = b.QName("trace");
        uint32_t init = b.Method();
        Code code;
        code.Op(kGetLocal0).Op(kPushScope).Op(kFindPropStrict, trace).Op(kPushString, b.String("ran"));
        code.Op(kCallPropVoid, trace, 1);
        c.body(b, code);
        code.Op(kReturnVoid);
        b.Body(init, code, 4, 2, 0, 2);
        // Declares a slot x on the script's global object with slot id 1. That is the slot the
        // last case reads through getglobalscope and getslot 1.
        b.Script(init, {{b.QName("x"), 0, 0, 1}});
        EXPECT_EQ(RunScripts(b), c.output) << c.name;
    }
}

}  // namespace
