// The stack machine: operators and conversions by the movie's version, functions with
// closures and registers, exceptions, objects and the built-in classes. Each case runs a
// one-frame movie whose script leaves its answer in the variable r.
#include <gtest/gtest.h>

#include <functional>

#include "flash/avm1/script_test_util.h"
#include "flash/movie/action_reader.h"

using namespace swftest;
using flashtest::RunMovie;
using flashtest::Var;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

// r = what the code leaves on the stack.
A R(const std::function<void(A&)>& code) {
    A a;
    // "r" goes in first so it lies under whatever the code leaves; SetVariable pops that value and
    // then the name below it, so the code's top value becomes r.
    a.Push({"r"});
    code(a);
    a.Op(op::SetVariable);
    return a;
}

// object.method(args): args pushed last first, then their count, the object, the name.
void Method(A& a, std::initializer_list<PushItem> argsReversed, int count, PushItem object, const char* name) {
    // Method(a, {2, -3}, 2, Reg{1}, "substr") pushes 2, then -3, then the count, register 1 and
    // the name; CallMethod pops name, object and count and then -3 as the first argument:
    // substr(-3, 2).
    a.Push(argsReversed).Push({count, object});
    a.Push({name}).Op(op::CallMethod);
}

// The same layout without an object: Call(a, {"0x1F"}, 1, "parseInt") is parseInt("0x1F"), 31.
void Call(A& a, std::initializer_list<PushItem> argsReversed, int count, const char* name) {
    a.Push(argsReversed).Push({count, name}).Op(op::CallFunction);
}

// version is the SWF version the movie is built with, which picks the version-dependent rules;
// want is compared with r as text, so numbers, booleans and undefined are written as they print.
struct Case {
    const char* name;
    uint8_t version;
    A code;
    const char* want;
};

// Each case loads its own movie, so no variable or register carries over from one case to the
// next, and a failure is reported with the case's name.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        auto m = RunMovie(flashtest::OneFrame(c.code, c.version));
        EXPECT_EQ(Var(m.state, "r"), c.want) << c.name;
    }
}

TEST(ActionInterpreter, OperatorsFollowTheMovieVersion) {
    // Binary operators take their right operand from the top and the left one below it, so
    // Push({1, 0}) then Divide is 1 / 0, and Push({"b", "a"}) then Greater asks whether "b" > "a".
    // Worked values: -1 >>> 28 keeps the top four bits, 15; in the wrapped extract, 4294967299
    // becomes 3 and -4294967294 becomes 2, so extraction starts at the third unit, just past the
    // pair, and takes "te"; chr(65616) wraps to 80, "P".
    std::vector<Case> cases = {
        {"typed add joins a string and a number", 6, R([](A& a) { a.Push({"a", 1}).Op(op::Add2); }), "a1"},
        {"typed add adds numbers", 6, R([](A& a) { a.Push({2, 3.5}).Op(op::Add2); }), "5.5"},
        {"the first add reads strings as numbers", 6, R([](A& a) { a.Push({"2", "3"}).Op(op::Add); }), "5"},
        {"sums print with 15 digits", 6, R([](A& a) { a.Push({0.1, 0.2}).Op(op::Add2); }), "0.3"},
        {"large numbers print with an exponent", 6, R([](A& a) { a.Push({1e21}); }), "1e+21"},
        {"small numbers print with an exponent", 6, R([](A& a) { a.Push({0.0000015}); }), "1.5e-6"},
        {"division by zero is infinite", 6, R([](A& a) { a.Push({1, 0}).Op(op::Divide); }), "Infinity"},
        {"division by zero in SWF 4 is an error text", 4, R([](A& a) { a.Push({1, 0}).Op(op::Divide); }), "#ERROR#"},
        {"modulo keeps the dividend's sign", 6, R([](A& a) { a.Push({-7, 3}).Op(op::Modulo); }), "-1"},
        {"toInteger truncates toward zero", 6, R([](A& a) { a.Push({-2.7}).Op(op::ToInteger); }), "-2"},
        {"unsigned shift of -1", 6, R([](A& a) { a.Push({-1, 28}).Op(op::BitURShift); }), "15"},
        {"left shift into the sign bit", 6, R([](A& a) { a.Push({1, 31}).Op(op::BitLShift); }), "-2147483648"},
        {"and of bits", 6, R([](A& a) { a.Push({5, 3}).Op(op::BitAnd); }), "1"},
        {"loose equality of number and string", 6, R([](A& a) { a.Push({1, "1"}).Op(op::Equals2); }), "true"},
        {"null equals undefined", 6, R([](A& a) { a.Push({Null{}, Undefined{}}).Op(op::Equals2); }), "true"},
        {"strict equality tells types apart", 6, R([](A& a) { a.Push({1, "1"}).Op(op::StrictEquals); }), "false"},
        {"comparison with NaN is undefined", 6, R([](A& a) { a.Push({1, "x"}).Op(op::ToNumber).Op(op::Less2); }), "undefined"},
        {"strings compare as strings", 6, R([](A& a) { a.Push({"b", "a"}).Op(op::Greater); }), "true"},
        {"SWF 4 logic gives booleans", 4, R([](A& a) { a.Push({1, 1}).Op(op::And).Op(op::TypeOf); }), "boolean"},
        {"SWF 5 logic gives booleans", 5, R([](A& a) { a.Push({1, 0}).Op(op::Or); }), "true"},
        {"undefined reads as empty text before SWF 7", 6, R([](A& a) { a.Push({"x", Undefined{}}).Op(op::Add2); }), "x"},
        {"undefined reads as its name from SWF 7", 7, R([](A& a) { a.Push({"x", Undefined{}}).Op(op::Add2); }), "xundefined"},
        {"a string is true when it holds a number before SWF 7", 6, R([](A& a) { a.Push({"abc"}).Op(op::Not); }), "true"},
        {"a string is true when it is not empty from SWF 7", 7, R([](A& a) { a.Push({"abc"}).Op(op::Not); }), "false"},
        {"extract counts from 1", 6, R([](A& a) { a.Push({"hello", 2, 3}).Op(op::StringExtract); }), "ell"},
        {"string length counts characters", 6, R([](A& a) { a.Push({"h\xC3\xA9llo"}).Op(op::StringLength); }), "5"},
        {"a character past the basic plane is two units from SWF 6", 6,
         R([](A& a) { a.Push({"\xF0\x9F\x98\x8Bx"}).Op(op::StringLength); }), "3"},
        {"and one character in SWF 5", 5, R([](A& a) { a.Push({"\xF0\x9F\x98\x8Bx"}).Op(op::MBStringLength); }), "2"},
        {"extract cuts units, its numbers wrapping to 32 bits", 6,
         R([](A& a) { a.Push({"\xF0\x9F\x98\x8Btesting", 4294967299.0, -4294967294.0}).Op(op::StringExtract); }), "te"},
        {"ord of half a pair is the replacement character", 6,
         R([](A& a) { a.Push({"\xF0\x9F\x98\x8B"}).Op(op::CharToAscii); }), "65533"},
        {"chr wraps its code to 16 bits", 6, R([](A& a) { a.Push({65616}).Op(op::AsciiToChar); }), "P"},
        {"chr of a surrogate is the replacement character", 6,
         R([](A& a) { a.Push({0xD801}).Op(op::MBAsciiToChar); }), "\xEF\xBF\xBD"},
        {"typeof a function", 6, R([](A& a) { a.Push({"Math"}).Op(op::GetVariable).Push({"floor"}).Op(op::GetMember).Op(op::TypeOf); }), "function"},
        {"typeof the root", 6, R([](A& a) { a.Push({"_root"}).Op(op::GetVariable).Op(op::TypeOf); }), "movieclip"},
        {"constant pool", 6, R([](A& a) { a.ConstantPool({"zero", "one"}).Push({Const{1}}); }), "one"},
        {"registers keep values", 6, R([](A& a) { a.Push({5}).StoreRegister(1).Op(op::Pop).Push({Reg{1}}); }), "5"},
        {"an empty stack gives undefined", 6, R([](A& a) { a.Op(op::Pop).Op(op::Pop).Op(op::TypeOf); }), "undefined"},
    };
    RunCases(cases);
}

TEST(ActionInterpreter, FunctionsClosuresAndExceptions) {
    A makeBody;  // function make(n) { return function () { return n; }; }
    // The inner function reads n only when it is called, so the closure case gets 7 back only if
    // the function made inside make(7) keeps make's scope after make has returned.
    makeBody.DefineFunction("", {}, A().Push({"n"}).Op(op::GetVariable).Op(op::Return)).Op(op::Return);
    A throwing;
    throwing.Push({"boom"}).Op(op::Throw);
    A handler;
    // The catch binds the thrown value to e; GetVariable replaces "e" with that value, leaving "r"
    // below it for SetVariable.
    handler.Push({"r", "e"}).Op(op::GetVariable).Op(op::SetVariable);
    A returnsInTry;  // function f() { try { return 1; } finally { r = "finally ran"; } }
    A tryReturn, finallySet;
    tryReturn.Push({1}).Op(op::Return);
    finallySet.SetVar("r", "finally ran");
    // No catch name or body, only a finally, so the return inside try has to run finallySet before
    // f is left.
    returnsInTry.Try(tryReturn, "", nullptr, &finallySet);

    // Closure case: make(7) leaves the inner function above "r"; pushing 0 and swapping puts the
    // argument count under it, and CallMethod with an undefined name calls that function value
    // itself, leaving 7. Registers case: 3 is pushed before 10, so a is 10 and b is 3, giving 7.
    // With cases: createEmptyMovieClip("m", 5) makes a clip at depth 5, which getDepth reports.
    std::vector<Case> cases = {
        {"a closure keeps its parameter", 6,
         A().DefineFunction("make", {"n"}, makeBody)
             .Push({"r", 7, 1, "make"}).Op(op::CallFunction)
             .Push({0}).Op(op::StackSwap).Push({Undefined{}}).Op(op::CallMethod).Op(op::SetVariable),
         "7"},
        {"DefineFunction2 preloads this into a register", 7,
         A().Push({"o", "v", 3, 1}).Op(op::InitObject).Op(op::SetVariable)
             .Push({"o"}).Op(op::GetVariable).Push({"f"})
             .DefineFunction2("", 2, 0x0100, {}, A().Push({Reg{1}, "v"}).Op(op::GetMember).Push({2}).Op(op::Multiply).Op(op::Return))
             .Op(op::SetMember)
             .Push({"r"}).Push({0, "o"}).Op(op::GetVariable).Push({"f"}).Op(op::CallMethod).Op(op::SetVariable),
         "6"},
        {"parameters in registers", 7,
         A().DefineFunction2("sub", 3, 0, {{1, "a"}, {2, "b"}}, A().Push({Reg{1}, Reg{2}}).Op(op::Subtract).Op(op::Return))
             .Push({"r", 3, 10, 2, "sub"}).Op(op::CallFunction).Op(op::SetVariable),
         "7"},
        {"arguments counts what was passed", 6,
         A().DefineFunction("count", {}, A().Push({"arguments"}).Op(op::GetVariable).Push({"length"}).Op(op::GetMember).Op(op::Return))
             .Push({"r", 3, 2, 1, 3, "count"}).Op(op::CallFunction).Op(op::SetVariable),
         "3"},
        {"recursion", 6,
         A().DefineFunction("fact", {"n"},
                            A().Push({"n"}).Op(op::GetVariable).Push({1}).Op(op::Greater).If("more")
                                .Push({1}).Op(op::Return)
                                .Label("more")
                                .Push({"n"}).Op(op::GetVariable)
                                .Push({"n"}).Op(op::GetVariable).Op(op::Decrement).Push({1, "fact"}).Op(op::CallFunction)
                                .Op(op::Multiply).Op(op::Return))
             .Push({"r", 10, 1, "fact"}).Op(op::CallFunction).Op(op::SetVariable),
         "3628800"},
        {"a thrown value reaches its catch", 6, A().Try(throwing, "e", &handler, nullptr), "boom"},
        {"finally runs after a return in try", 6,
         A().DefineFunction("f", {}, returnsInTry).Push({0, "f"}).Op(op::CallFunction).Op(op::Pop), "finally ran"},
        {"with looks names up in the object first", 6,
         A().Push({"o", "a", 4, 1}).Op(op::InitObject).Op(op::SetVariable)
             .Push({"o"}).Op(op::GetVariable)
             .With(A().Push({"r", "a"}).Op(op::GetVariable).Op(op::SetVariable)),
         "4"},
        {"a method found through with on a clip runs on that clip", 6,
         A().Push({5, "m", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod)
             .With(A().Push({"r", 0, "getDepth"}).Op(op::CallFunction).Op(op::SetVariable)),
         "5"},
        {"a timeline function called within with still runs on the timeline", 6,
         A().DefineFunction("f", {}, A().Push({"this"}).Op(op::GetVariable).Op(op::Return))
             .Push({5, "m", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod)
             .With(A().Push({"r", 0, "f"}).Op(op::CallFunction).Op(op::SetVariable)),
         "_level0"},
        {"a local variable stays in its function", 6,
         A().SetVar("r", "timeline")
             .DefineFunction("f", {}, A().Push({"r", "local"}).Op(op::DefineLocal))
             .Push({0, "f"}).Op(op::CallFunction).Op(op::Pop),
         "timeline"},
        {"a plain assignment in a function reaches the timeline", 6,
         A().DefineFunction("f", {}, A().SetVar("r", "set"))
             .Push({0, "f"}).Op(op::CallFunction).Op(op::Pop),
         "set"},
    };
    RunCases(cases);
}

TEST(ActionInterpreter, ObjectsArraysAndBuiltIns) {
    // Arguments go in last first, so Push({2, "a"}) with count 2 is indexOf("a", 2), which skips
    // the a at 1 and finds the one at 3; split keeps the empty piece between the two commas,
    // giving four parts.
    std::vector<Case> cases = {
        {"new Array and join", 6,
         R([](A& a) {
             // new Array(1, 2, 3): the values are pushed last first, then the count and the
             // constructor name; StoreRegister leaves the object on the stack, so Pop drops that
             // copy and only register 1 keeps it.
             a.Push({3, 2, 1, 3, "Array"}).Op(op::NewObject).StoreRegister(1).Op(op::Pop);
             Method(a, {"-"}, 1, Reg{1}, "join");
         }),
         "1-2-3"},
        {"numeric sort", 6,
         R([](A& a) {
             // The array holds 10, 1 and 3; sorted numerically they read 1,3,10, where a text sort
             // would give 1,10,3.
             a.Push({10, 1, 3, 3}).Op(op::InitArray).StoreRegister(1).Op(op::Pop);
             Method(a, {16}, 1, Reg{1}, "sort");
             a.Op(op::Pop).Push({Reg{1}}).Op(op::ToString);
         }),
         "1,3,10"},
        {"array length follows assignment past the end", 6,
         R([](A& a) {
             a.Push({0}).Op(op::InitArray).StoreRegister(1).Op(op::Pop);
             // Setting element "4" of an empty array grows its length to 5, one past the highest
             // index.
             a.Push({Reg{1}, "4", "x"}).Op(op::SetMember);
             a.Push({Reg{1}, "length"}).Op(op::GetMember);
         }),
         "5"},
        {"object properties by enumeration", 6,
         R([](A& a) {
             a.Push({"p", 1, "q", 2, 2}).Op(op::InitObject).Op(op::Enumerate2);
             // Enumerate2 leaves a null marker under the names. Each pass swaps the next name
             // above the text built so far, duplicates it so Equals2 against null uses up only the
             // copy, and Add2 appends the name; when the marker comes up, done pops it, leaving
             // the joined names.
             a.Push({""}).Label("loop").Op(op::StackSwap).Op(op::PushDuplicate).Push({Null{}}).Op(op::Equals2).If("done");
             a.Op(op::Add2).Jump("loop").Label("done").Op(op::Pop);
         }),
         "pq"},
        {"string methods", 6,
         R([](A& a) {
             Method(a, {}, 0, "Hello", "toUpperCase");
             a.StoreRegister(1).Op(op::Pop);
             // "Hello".toUpperCase() is "HELLO"; substr(-3, 2) starts three from the end, at the
             // first L, and takes two characters, "LL".
             Method(a, {2, -3}, 2, Reg{1}, "substr");
         }),
         "LL"},
        {"split and length", 6, R([](A& a) { Method(a, {","}, 1, "a,b,,c", "split"); a.Push({"length"}).Op(op::GetMember); }), "4"},
        {"indexOf from a start", 6, R([](A& a) { Method(a, {2, "a"}, 2, "banana", "indexOf"); }), "3"},
        {"Math.max", 6, R([](A& a) { a.Push({3, 5, 1, 3, "Math"}).Op(op::GetVariable).Push({"max"}).Op(op::CallMethod); }), "5"},
        {"parseInt reads hexadecimal", 6, R([](A& a) { Call(a, {"0x1F"}, 1, "parseInt"); }), "31"},
        {"parseInt stops at a letter", 6, R([](A& a) { Call(a, {"12px"}, 1, "parseInt"); }), "12"},
        {"number in another radix", 6, R([](A& a) { a.Push({16, 1, 255}).Op(op::ToNumber).Push({"toString"}).Op(op::CallMethod); }), "ff"},
        {"the date is fixed", 6,
         R([](A& a) { a.Push({0, "Date"}).Op(op::NewObject).StoreRegister(1).Op(op::Pop); Method(a, {}, 0, Reg{1}, "getFullYear"); }),
         "2010"},
        {"instanceof follows extends", 6,
         R([](A& a) {
             a.DefineFunction("Base", {}, A()).DefineFunction("Derived", {}, A());
             // Extends makes Derived's prototype inherit from Base's, so an object made by new
             // Derived is an instance of Base as well.
             a.Push({"Derived"}).Op(op::GetVariable).Push({"Base"}).Op(op::GetVariable).Op(op::Extends);
             a.Push({0, "Derived"}).Op(op::NewObject).Push({"Base"}).Op(op::GetVariable).Op(op::InstanceOf);
         }),
         "true"},
        {"a method found on the prototype", 6,
         R([](A& a) {
             a.DefineFunction("Point", {}, A());
             // Point.prototype and "twice" wait on the stack while the unnamed function is
             // defined; SetMember stores it as Point.prototype.twice, which a new Point finds
             // there: 21 * 2 = 42.
             a.Push({"Point"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember).Push({"twice"});
             a.DefineFunction("", {"x"}, A().Push({"x"}).Op(op::GetVariable).Push({2}).Op(op::Multiply).Op(op::Return));
             a.Op(op::SetMember);
             a.Push({0, "Point"}).Op(op::NewObject).StoreRegister(1).Op(op::Pop);
             Method(a, {21}, 1, Reg{1}, "twice");
         }),
         "42"},
        {"a getter from addProperty", 6,
         R([](A& a) {
             a.Push({0}).Op(op::InitObject).StoreRegister(1).Op(op::Pop);
             // addProperty's arguments go in last first: null as the setter, then the getter, then
             // the name "v" and the count 3; reading v then runs the getter.
             a.Push({Null{}});
             a.DefineFunction("", {}, A().Push({"got"}).Op(op::Return));
             a.Push({"v", 3, Reg{1}, "addProperty"}).Op(op::CallMethod).Op(op::Pop);
             a.Push({Reg{1}, "v"}).Op(op::GetMember);
         }),
         "got"},
        {"super calls the class above's constructor and methods", 6,
         R([](A& a) {
             // new Derived(5) calls super(5 * 2), so Base's constructor sets this.v to 10;
             // Derived's describe returns "B" plus super.describe(), which returns "A" plus
             // this.v: "B" + "A10" = "BA10".
             a.DefineFunction("Base", {"v"}, A().Push({"this"}).Op(op::GetVariable).Push({"v", "v"}).Op(op::GetVariable).Op(op::SetMember));
             a.Push({"Base"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember).Push({"describe"});
             a.DefineFunction("", {}, A().Push({"A", "this"}).Op(op::GetVariable).Push({"v"}).Op(op::GetMember).Op(op::Add2).Op(op::Return));
             a.Op(op::SetMember);
             a.DefineFunction("Derived", {"v"}, A().Push({"v"}).Op(op::GetVariable).Push({2}).Op(op::Multiply)
                                                   .Push({1, "super"}).Op(op::GetVariable).Push({Undefined{}}).Op(op::CallMethod).Op(op::Pop));
             a.Push({"Derived"}).Op(op::GetVariable).Push({"Base"}).Op(op::GetVariable).Op(op::Extends);
             a.Push({"Derived"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember).Push({"describe"});
             a.DefineFunction("", {}, A().Push({"B", 0, "super"}).Op(op::GetVariable).Push({"describe"}).Op(op::CallMethod).Op(op::Add2).Op(op::Return));
             a.Op(op::SetMember);
             a.Push({0, 5, 1, "Derived"}).Op(op::NewObject).Push({"describe"}).Op(op::CallMethod);
         }),
         "BA10"},
        {"super's __proto__ is the link of the prototype it starts at", 6,
         R([](A& a) {
             // Derived's method reads super.__proto__: Base.prototype's link, Object.prototype.
             a.DefineFunction("Base", {}, A());
             a.DefineFunction("Derived", {}, A());
             a.Push({"Derived"}).Op(op::GetVariable).Push({"Base"}).Op(op::GetVariable).Op(op::Extends);
             a.Push({"Derived"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember).Push({"up"});
             a.DefineFunction("", {}, A().Push({"super"}).Op(op::GetVariable).Push({"__proto__"}).Op(op::GetMember)
                                          .Push({"Object"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember)
                                          .Op(op::StrictEquals).Op(op::Return));
             a.Op(op::SetMember);
             // The first 0 stays below as up's argument count and the second is Derived's, so both
             // calls take no arguments.
             a.Push({0, 0, "Derived"}).Op(op::NewObject).Push({"up"}).Op(op::CallMethod);
         }),
         "true"},
        {"Function.call passes this", 6,
         R([](A& a) {
             // With {k: 9} in register 1, getK.call(obj) passes obj as this, so this.k reads 9.
             a.Push({"k", 9, 1}).Op(op::InitObject).StoreRegister(1).Op(op::Pop);
             a.DefineFunction("getK", {}, A().Push({"this"}).Op(op::GetVariable).Push({"k"}).Op(op::GetMember).Op(op::Return));
             a.Push({Reg{1}, 1, "getK"}).Op(op::GetVariable).Push({"call"}).Op(op::CallMethod);
         }),
         "9"},
    };
    RunCases(cases);
}

// Math.random() plus random(1000) gives a number, not undefined; the two RunMovie calls load the
// same movie separately, so equal results require each load to start the random sequence from the
// same state.
TEST(ActionInterpreter, RandomNumbersRepeatFromLoadToLoad) {
    A a = R([](A& code) {
        code.Push({0, "Math"}).Op(op::GetVariable).Push({"random"}).Op(op::CallMethod);
        code.Push({1000}).Op(op::RandomNumber).Op(op::Add2);
    });
    auto first = RunMovie(flashtest::OneFrame(a));
    auto second = RunMovie(flashtest::OneFrame(a));
    EXPECT_NE(Var(first.state, "r"), "undefined");
    EXPECT_EQ(Var(first.state, "r"), Var(second.state, "r"));
}

}  // namespace
