// A machine driven from a test as scripts drive it: values, classes by name, construction,
// method calls, reflection, and what a call throws.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/vm/machine.h"

namespace flash::avm2 {

class MachineTest : public ::testing::Test {
protected:
    MachineTest() { m.ResetBudget(); }

    Machine m;

    Value S(const std::u16string& s) { return Value::Str(m.NewString(s)); }
    Value S(const std::string& s) { return Value::Str(m.NewString(Utf8ToUtf16(s))); }
    Value S(const char* s) { return S(std::string(s)); }
    static Value N(double d) { return Value::Number(d); }
    Value Class(std::string_view name) { return Value::Obj(m.FindClass(name)); }
    Value New(std::string_view cls, std::vector<Value> args = {}) { return m.Construct(Class(cls), Args(args)); }
    Value Call(const Value& obj, const char* method, std::vector<Value> args = {}) {
        return m.CallMethod(obj, method, Args(args));
    }
    std::string Text(const Value& v) { return m.ToString(v)->ToUtf8(); }
    // describeType of a value or of a class by name, as XML text.
    std::string Describe(const Value& v) {
        Value describe = lib::DefinitionByName(m, S("flash.utils.describeType"));
        Value x = m.Call(describe, Value::Null(), Args(std::vector<Value>{v}));
        return Text(m.CallMethod(x, "toXMLString", Args()));
    }
    std::string Describe(const char* cls) { return Describe(Class(cls)); }
    // What a call throws, as the error's text; "" when it throws nothing.
    template <typename F>
    std::string Thrown(F&& f) {
        try {
            f();
        } catch (const ScriptError& e) {
            return Text(e.value);
        }
        return "";
    }
};

}  // namespace flash::avm2
