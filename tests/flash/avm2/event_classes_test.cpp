// The event classes the player declares but seldom raises: reflection shows their fields
// with the declared types and kinds the reference shows, their constructors fill the
// fields in order, readonly ones included, and clone and toString carry them.
#include <gtest/gtest.h>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"
#include "flash/avm2/vm/machine.h"

namespace {

using namespace flash::avm2;

class EventClasses : public ::testing::Test {
protected:
    EventClasses() {
        m.AddNatives(StageNatives());
        m.ResetBudget();
    }
    Machine m;

    Value S(const std::string& s) { return Value::Str(m.NewString(Utf8ToUtf16(s))); }
    Value Class(const char* name) { return Value::Obj(m.FindClass(std::string_view(name))); }
    Value New(const char* cls, std::vector<Value> args) { return m.Construct(Class(cls), Args(args)); }
    std::string Text(const Value& v) { return m.ToString(v)->ToUtf8(); }
    std::string Describe(const char* cls) {
        Value describe = lib::DefinitionByName(m, S("flash.utils.describeType"));
        Value x = m.Call(describe, Value::Null(), Args(std::vector<Value>{Class(cls)}));
        return Text(m.CallMethod(x, "toXMLString", Args()));
    }
};

TEST_F(EventClasses, ReflectionShowsDeclaredKindsAndTypes) {
    struct Case {
        const char* cls;
        const char* line;
    };
    const Case cases[] = {
        // Fields the reference declares as accessors, readonly or not.
        {"flash.events::AVHTTPStatusEvent",
         R"(<accessor name="status" access="readonly" type="int" declaredBy="flash.events::AVHTTPStatusEvent"/>)"},
        {"flash.events::AVHTTPStatusEvent",
         R"(<accessor name="responseHeaders" access="readwrite" type="Array" declaredBy="flash.events::AVHTTPStatusEvent"/>)"},
        // ... inherited from a base the table also made.
        {"flash.events::TransformGestureEvent",
         R"(<accessor name="phase" access="readwrite" type="String" declaredBy="flash.events::GestureEvent"/>)"},
        // Plain variables and instance constants keep their kind.
        {"flash.events::AsyncErrorEvent", R"(<variable name="error" type="Error"/>)"},
        {"flash.events::StageVideoEvent", R"(<constant name="codecInfo" type="String"/>)"},
        // Static constants, typed as declared.
        {"flash.events::EventPhase", R"(<constant name="AT_TARGET" type="uint"/>)"},
        {"flash.events::TouchEvent", R"(<constant name="TOUCH_TAP" type="String"/>)"},
        // The constructor's parameters and the methods the class declares itself.
        {"flash.events::SoftKeyboardEvent", R"(<parameter index="4" type="flash.display::InteractiveObject" optional="false"/>)"},
        {"flash.events::StatusEvent",
         R"(<method name="clone" declaredBy="flash.events::StatusEvent" returnType="flash.events::Event"/>)"},
        {"flash.events::GestureEvent",
         R"(<method name="updateAfterEvent" declaredBy="flash.events::GestureEvent" returnType="void"/>)"},
    };
    for (const Case& c : cases) EXPECT_NE(Describe(c.cls).find(c.line), std::string::npos) << c.cls << ": " << c.line;
    // A class that declares no toString of its own inherits its base's.
    EXPECT_NE(Describe("flash.events::DRMAuthenticationCompleteEvent")
                  .find(R"(<method name="toString" declaredBy="flash.events::Event" returnType="String"/>)"),
              std::string::npos);
}

TEST_F(EventClasses, ConstructorFillsFieldsInOrderAndConvertsThem) {
    Value e = New("flash.events::AVHTTPStatusEvent", {S("httpResponseStatus"), Value::Bool(true), Value::Bool(false),
                                                       S("404"), S("http://x/"), Value::Null()});
    // A readonly field is set by the constructor, converted to its declared type.
    EXPECT_TRUE(m.Get(e, "status").IsInt());
    EXPECT_EQ(Text(m.Get(e, "status")), "404");
    EXPECT_EQ(Text(m.Get(e, "responseURL")), "http://x/");
    // ... and refuses a script's write.
    EXPECT_THROW(m.Set(e, "status", Value::Int(200)), ScriptError);
    EXPECT_EQ(Text(m.Get(e, "status")), "404");
    // Omitted arguments leave the declared defaults.
    Value a = New("flash.events::AccelerometerEvent", {S("update")});
    EXPECT_EQ(Text(m.Get(a, "accelerationX")), "0");
    EXPECT_EQ(Text(m.Get(Class("flash.events::EventPhase"), "BUBBLING_PHASE")), "3");
}

TEST_F(EventClasses, CloneAndToStringCarryTheFields) {
    Value e = New("flash.events::StatusEvent",
                  {S("status"), Value::Bool(false), Value::Bool(true), S("NetConnection.Connect.Success"), S("status")});
    EXPECT_EQ(Text(e), R"([StatusEvent type="status" bubbles=false cancelable=true eventPhase=2 )"
                       R"(code="NetConnection.Connect.Success" level="status"])");
    Value copy = m.CallMethod(e, "clone", Args());
    EXPECT_EQ(copy.AsObject()->classObject(), Class("flash.events::StatusEvent").AsObject());
    EXPECT_EQ(Text(copy), Text(e));
    // An argument no field keeps is skipped; the fields after it still line up.
    Value full = New("flash.events::FullScreenEvent", {S("fullScreen"), Value::Bool(false), Value::Bool(false),
                                                        Value::Bool(true), Value::Bool(true)});
    EXPECT_EQ(Text(m.Get(m.CallMethod(full, "clone", Args()), "fullScreen")), "true");
}

}  // namespace
