// Arrays with holes and a length of their own: what length, for..in and join report
// after the steps a script takes on an array.
#include <gtest/gtest.h>

#include <functional>

#include "flash/avm1/script_test_util.h"
#include "flash/movie/action_reader.h"

using namespace swftest;
using flashtest::Traced;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

// r1 = new Array(args...), the arguments pushed last first.
void NewArray(A& a, std::initializer_list<PushItem> argsReversed, int count) {
    // Arguments are pushed before the count and the name "Array", so NewObject takes the first
    // argument from nearest the top. NewArray(a, {3, 2, 1}, 3) therefore builds [1, 2, 3].
    // StoreRegister keeps the array in r1, and Pop drops the copy left on the stack.
    a.Push(argsReversed).Push({count, "Array"}).Op(op::NewObject).StoreRegister(1).Op(op::Pop);
}

// SetMember takes object, name and value off the stack. The name may be a number or digits, and
// SetAt(a, 3, "x") stores r1[3].
void SetAt(A& a, PushItem name, PushItem value) { a.Push({Reg{1}, name, value}).Op(op::SetMember); }

// The method's answer is popped, so a case sees only what the call did to r1 and never what it
// returned.
void CallOn(A& a, const char* method, std::initializer_list<PushItem> argsReversed, int count) {
    a.Push(argsReversed).Push({count, Reg{1}, method}).Op(op::CallMethod).Op(op::Pop);
}

// ASSetPropFlags(r1, names, flags).
void SetFlags(A& a, const char* names, int flags) {
    // The three arguments go in last first, flags deepest. The answer is dropped.
    a.Push({flags, names, Reg{1}, 3, "ASSetPropFlags"}).Op(op::CallFunction).Op(op::Pop);
}

// Traces r1.length, then the names for..in lists (each followed by a space), then r1.
void TraceArray(A& a) {
    // The length is traced before anything is listed, so it shows the stored length even where the
    // join below stops the script.
    a.Push({Reg{1}, "length"}).Op(op::GetMember).Op(op::Trace);
    // r2 gathers the listed names and starts empty, so an array with no listed names traces an
    // empty line.
    a.Push({""}).StoreRegister(2).Op(op::Pop);
    a.Push({Reg{1}}).Op(op::Enumerate2);
    // StoreRegister leaves each name on the stack while saving it in r0. Equals2 then takes the
    // name and the pushed null. The loop leaves at the null that Enumerate2 places below the
    // names.
    a.Label("next").StoreRegister(0).Push({Null{}}).Op(op::Equals2).If("done");
    a.Push({Reg{2}, Reg{0}}).Op(op::StringAdd).Push({" "}).Op(op::StringAdd).StoreRegister(2).Op(op::Pop);
    a.Jump("next");
    a.Label("done").Push({Reg{2}}).Op(op::Trace);
    // Tracing r1 turns it into text by joining its elements up to the length with commas, giving
    // the third line of each case.
    a.Push({Reg{1}}).Op(op::Trace);
}

TEST(ScriptArrayLength, HolesAndLengthFollowTheScript) {
    struct Case {
        const char* what;
        std::function<void(A&)> steps;
        const char* want;  // length, keys, join
    };
    const Case cases[] = {
        {"new Array(3) stores nothing", [](A& a) { NewArray(a, {3}, 1); },
         "3\n\nundefined,undefined,undefined\n"},
        {"a negative length holds no elements", [](A& a) { NewArray(a, {-1}, 1); }, "-1\n\n\n"},
        {"storing past the end leaves holes",
         [](A& a) {
             NewArray(a, {}, 0);
             SetAt(a, 3, "x");
         },
         "4\n3 \nundefined,undefined,undefined,x\n"},
        {"delete leaves a hole and the length",
         [](A& a) {
             NewArray(a, {3, 2, 1}, 3);
             a.Push({Reg{1}, "1"}).Op(op::Delete).Op(op::Pop);
         },
         "3\n2 0 \n1,undefined,3\n"},
        // Joining two billion holes would outgrow any string: the script ends there.
        {"a long length allocates nothing",
         [](A& a) {
             NewArray(a, {}, 0);
             SetAt(a, "length", 2e9);
         },
         "2000000000\n\n"},
        {"a shorter length drops elements, a longer one adds holes",
         [](A& a) {
             NewArray(a, {3, 2, 1}, 3);
             SetAt(a, "length", 1);
             SetAt(a, "length", 3);
         },
         "3\n0 \n1,undefined,undefined\n"},
        {"the largest index wraps the length and drops the elements",
         [](A& a) {
             NewArray(a, {3, 2, 1}, 3);
             // Index 2147483647 makes the length 2147483647 + 1 = 2^31, which, read as a signed
             // 32-bit number, is -2147483648. No elements lie below a negative length, so the join
             // is empty.
             SetAt(a, "2147483647", "x");
         },
         "-2147483648\n2147483647 \n\n"},
        {"an index past the length as digits modulo 2^32",
         [](A& a) {
             NewArray(a, {}, 0);
             // The length counts 4294967296 as index 0 and so becomes 1. The key still lists with
             // all its digits.
             SetAt(a, "4294967296", "x");  // 0
         },
         "1\n4294967296 \nundefined\n"},
        {"elements and properties list newest first",
         [](A& a) {
             NewArray(a, {"e"}, 1);
             SetAt(a, "foo", 2);
             SetAt(a, 1, 3);
         },
         "2\n1 foo 0 \ne,3\n"},
        {"shift stores every element anew",
         [](A& a) {
             NewArray(a, {3}, 1);
             SetAt(a, 2, "z");
             CallOn(a, "shift", {}, 0);
         },
         "2\n1 0 \nundefined,z\n"},
        {"unshift moves the old elements down from the top",
         [](A& a) {
             NewArray(a, {2, 1}, 2);
             CallOn(a, "unshift", {"a"}, 1);
         },
         "3\n0 1 2 \na,1,2\n"},
        {"an element that may not be deleted keeps its place and, read-only, its value",
         [](A& a) {
             NewArray(a, {3, 2, 1}, 3);
             // Index 0 can neither be deleted nor written, so unshift's "a" is lost and 1 stays at
             // 0. The old elements land on 1 to 3 as newer names and list before 0.
             SetFlags(a, "0", 6);  // DontDelete | ReadOnly
             CallOn(a, "unshift", {"a"}, 1);
         },
         "4\n1 2 3 0 \n1,1,2,3\n"},
        {"shift makes a hidden element anew",
         [](A& a) {
             NewArray(a, {3, 2, 1}, 3);
             // The hidden element is stored again by shift, so the flag does not follow it and
             // both remaining names list.
             SetFlags(a, "1", 1);  // DontEnum
             CallOn(a, "shift", {}, 0);
         },
         "2\n1 0 \n2,3\n"},
        {"a kept element may stand past the length",
         [](A& a) {
             NewArray(a, {3, 2, 1}, 3);
             // Shift cannot delete index 2, so it stays listed past the new length of 2. The join
             // stops at the length.
             SetFlags(a, "2", 2);  // DontDelete
             CallOn(a, "shift", {}, 0);
         },
         "2\n1 0 2 \n2,3\n"},
        {"slice reads holes without filling them",
         [](A& a) {
             NewArray(a, {2}, 1);
             // Slice's answer is popped, and r1 still holds two holes with no listed names.
             CallOn(a, "slice", {}, 0);
         },
         "2\n\nundefined,undefined\n"},
    };
    for (const Case& c : cases) {
        A a;
        c.steps(a);
        TraceArray(a);
        EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), c.want) << c.what;
    }
}

// A hole is no own property, and reads through to the prototype like any missing name.
TEST(ScriptArrayLength, HolesAreNoOwnProperties) {
    A a;
    NewArray(a, {2}, 1);
    SetAt(a, 1, "y");
    // Index 0 is a hole and answers false; index 1 was stored and answers true.
    for (int i : {0, 1}) a.Push({i, 1, Reg{1}, "hasOwnProperty"}).Op(op::CallMethod).Op(op::Trace);
    // Array.prototype["0"] = "p": the read of r1[0] below finds nothing of its own at the hole and
    // takes the prototype's value.
    a.Push({"Array"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember).Push({"0", "p"}).Op(op::SetMember);
    a.Push({Reg{1}, 0}).Op(op::GetMember).Op(op::Trace);
    EXPECT_EQ(Traced(flashtest::OneFrame(a, 7)), "false\ntrue\np\n");
}

}  // namespace
