// Getters, setters and watchers that call themselves: the reference stops each property's
// nested calls after a bounded number and carries on with the script.
#include <gtest/gtest.h>

#include "script_test_util.h"

namespace {

using A = swftest::ActionAssembler;
using flashtest::Traced;
namespace op = flash::op;

// n = n + 1
A CountCall() { return A().Push({"n", "n"}).Op(op::GetVariable).Push({1}).Op(op::Add2).Op(op::SetVariable); }

A TraceVar(const char* name) { return A().Push({name}).Op(op::GetVariable).Op(op::Trace); }

// trace(o.p)
A TraceMember() { return A().Push({"o"}).Op(op::GetVariable).Push({"p"}).Op(op::GetMember).Op(op::Trace); }

// o.addProperty("p", get, set)
A AddProperty(const char* setter) {
    A a;
    if (setter) a.Push({setter}).Op(op::GetVariable);
    else a.Push({swftest::Null{}});
    return a.Push({"get"}).Op(op::GetVariable).Push({"p", 3, "o"}).Op(op::GetVariable).Push({"addProperty"})
        .Op(op::CallMethod).Op(op::Pop);
}

// o = {}; n = 0; get() { n++; return o.p; } set(v) { n++; o.p = "f"; } o.addProperty("p", get, set);
// o.p = "b"; trace(n); n = 0; trace(o.p); trace(n);
A SelfCallingAccessors() {
    A a;
    a.Push({"o", 0}).Op(op::InitObject).Op(op::SetVariable).SetVar("n", 0);
    a.DefineFunction("get", {}, A(CountCall()).Push({"o"}).Op(op::GetVariable).Push({"p"}).Op(op::GetMember).Op(op::Return));
    a.DefineFunction("set", {"v"}, A(CountCall()).Push({"o"}).Op(op::GetVariable).Push({"p", "f"}).Op(op::SetMember));
    a.Raw(AddProperty("set").Body());
    a.Push({"o"}).Op(op::GetVariable).Push({"p", "b"}).Op(op::SetMember);
    a.Raw(TraceVar("n").Body()).SetVar("n", 0).Raw(TraceMember().Body()).Raw(TraceVar("n").Body());
    return a;
}

// o = {p: "a"}; n = 0; o.watch("p", function (name, old, v) { n++; o.p = "k"; return v; });
// o.p = "b"; trace(n); trace(o.p);
A SelfCallingWatcher() {
    A a;
    a.Push({"o", 0}).Op(op::InitObject).Op(op::SetVariable).SetVar("n", 0);
    a.Push({"o"}).Op(op::GetVariable).Push({"p", "a"}).Op(op::SetMember);
    a.DefineFunction("w", {"name", "old", "v"},
                     A(CountCall()).Push({"o"}).Op(op::GetVariable).Push({"p", "k"}).Op(op::SetMember)
                         .Push({"v"}).Op(op::GetVariable).Op(op::Return));
    a.Push({"w"}).Op(op::GetVariable).Push({"p", 2, "o"}).Op(op::GetVariable).Push({"watch"}).Op(op::CallMethod).Op(op::Pop);
    a.Push({"o"}).Op(op::GetVariable).Push({"p", "b"}).Op(op::SetMember);
    a.Raw(TraceVar("n").Body()).Raw(TraceMember().Body());
    return a;
}

// A getter that deletes its property and adds a new one before reading it again: every
// read meets a fresh property, so only the machine's call depth ends it.
// get() { n++; delete o.p; o.addProperty("p", get, null); return o.p; } trace(o.p); trace("after");
A GetterRemakingItsProperty() {
    A a;
    a.Push({"o", 0}).Op(op::InitObject).Op(op::SetVariable).SetVar("n", 0);
    A body = CountCall();
    body.Push({"o"}).Op(op::GetVariable).Push({"p"}).Op(op::Delete).Op(op::Pop);
    body.Raw(AddProperty(nullptr).Body());
    body.Push({"o"}).Op(op::GetVariable).Push({"p"}).Op(op::GetMember).Op(op::Return);
    a.DefineFunction("get", {}, body);
    a.Raw(AddProperty(nullptr).Body());
    a.Raw(TraceMember().Body()).Push({"after"}).Op(op::Trace);
    return a;
}

TEST(ScriptAccessorRecursion, EachPropertyStopsItsOwnNestedCallsAndTheScriptGoesOn) {
    struct Case {
        const char* name;
        uint8_t version;
        A code;
        const char* want;
    };
    const std::vector<Case> cases = {
        // The slot keeps the value the outermost set passed; a read the getter passes over gives it.
        {"accessors in SWF 7 nest 65 deep", 7, SelfCallingAccessors(), "65\nb\n65\n"},
        {"accessors before SWF 7 are not entered again", 6, SelfCallingAccessors(), "1\nb\n1\n"},
        // A set the watcher passes over is stored as it is; the outer watcher's answer wins.
        {"a watcher in SWF 7 nests 65 deep", 7, SelfCallingWatcher(), "65\nb\n"},
        {"a watcher before SWF 7 is not entered again", 6, SelfCallingWatcher(), "1\nb\n"},
        {"a property made anew each call meets the call-depth limit", 7, GetterRemakingItsProperty(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Traced(flashtest::OneFrame(c.code, c.version)), c.want) << c.name;
}

}  // namespace
