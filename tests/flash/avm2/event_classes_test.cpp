// The event classes the player declares but seldom raises: reflection shows their fields
// with the declared types and kinds the reference shows, their constructors fill the
// fields in order, readonly ones included, and clone and toString carry them.
#include <gtest/gtest.h>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"
#include "flash/avm2/vm/machine.h"
#include "machine_fixture.h"

namespace {

using namespace flash::avm2;

class EventClasses : public MachineTest {
protected:
    EventClasses() {
        m.AddNatives(StageNatives());
        m.ResetBudget();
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

TEST_F(EventClasses, ErrorAndProgressEventsCloneWithTheirFields) {
    struct Case {
        const char* cls;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"flash.events::ErrorEvent", {"text", "errorID"}},
        {"flash.events::IOErrorEvent", {"text", "errorID"}},
        {"flash.events::TextEvent", {"text"}},
        {"flash.events::ProgressEvent", {"bytesLoaded", "bytesTotal"}},
        {"flash.events::HTTPStatusEvent", {"status"}},
    };
    for (const Case& c : cases) {
        std::vector<Value> args = {S("x"), Value::Bool(true), Value::Bool(false)};
        for (size_t i = 0; i < c.fields.size(); ++i) args.push_back(Value::Int(int(40 + i)));
        Value e = New(c.cls, args);
        Value copy = m.CallMethod(e, "clone", Args());
        EXPECT_EQ(copy.AsObject()->classObject(), Class(c.cls).AsObject()) << c.cls;
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(Text(m.Get(copy, c.fields[i])), std::to_string(40 + i)) << c.cls << "." << c.fields[i];
    }
    // errorID is the constructor's to set: scripts only read it.
    Value e = New("flash.events::ErrorEvent", {S("error"), Value::Bool(false), Value::Bool(false), S("t"), Value::Int(7)});
    EXPECT_THROW(m.Set(e, "errorID", Value::Int(8)), ScriptError);
    EXPECT_EQ(Text(m.Get(e, "errorID")), "7");
    EXPECT_NE(Describe("flash.events::IOErrorEvent")
                  .find(R"(<accessor name="errorID" access="readonly" type="int" declaredBy="flash.events::ErrorEvent"/>)"),
              std::string::npos);
}

// Whether reading the property finds it (a sealed object throws for a name it lacks).
bool Has(Machine& m, const Value& obj, const char* name) {
    try {
        return !m.Get(obj, name).IsUndefined();
    } catch (const ScriptError&) {
        return false;
    }
}

// Members a later player added are missing from older movies' classes, and reflection
// agrees; members only the desktop runtime had are never there.
TEST(EventClassVersions, MembersAppearFromTheVersionThatAddedThem) {
    struct Case {
        int version;
        const char* cls;
        const char* member;
        bool present;
    };
    const Case cases[] = {
        {12, "flash.events::MouseEvent", "RIGHT_CLICK", false},
        {15, "flash.events::MouseEvent", "RIGHT_CLICK", true},
        {12, "flash.events::MouseEvent", "CLICK", true},
        {30, "flash.events::HTTPStatusEvent", "HTTP_RESPONSE_STATUS", false},
    };
    for (const Case& c : cases) {
        Machine m;
        m.swfVersion = c.version;
        m.AddNatives(StageNatives());
        m.ResetBudget();
        Value cls = Value::Obj(m.FindClass(std::string_view(c.cls)));
        EXPECT_EQ(Has(m, cls, c.member), c.present) << c.version << " " << c.cls << "." << c.member;
        Value describe = lib::DefinitionByName(m, Value::Str(m.Str("flash.utils.describeType")));
        std::string xml =
            m.ToString(m.CallMethod(m.Call(describe, Value::Null(), Args(std::vector<Value>{cls})), "toXMLString", Args()))
                ->ToUtf8();
        EXPECT_EQ(xml.find(std::string("name=\"") + c.member + "\"") != std::string::npos, c.present)
            << c.version << " " << c.cls << "." << c.member;
    }
    // The third dimension of display objects came with version 10.
    for (int version : {9, 10}) {
        Machine v;
        v.swfVersion = version;
        v.AddNatives(StageNatives());
        v.ResetBudget();
        Value describe = lib::DefinitionByName(v, Value::Str(v.Str("flash.utils.describeType")));
        Value cls = Value::Obj(v.FindClass(std::string_view("flash.display::DisplayObject")));
        std::string xml =
            v.ToString(v.CallMethod(v.Call(describe, Value::Null(), Args(std::vector<Value>{cls})), "toXMLString", Args()))
                ->ToUtf8();
        for (const char* member : {"rotationX", "z", "scaleZ", "blendShader"})
            EXPECT_EQ(xml.find(std::string("name=\"") + member + "\"") != std::string::npos, version >= 10)
                << version << " " << member;
        EXPECT_NE(xml.find(R"(<accessor name="scrollRect" access="readwrite" type="flash.geom::Rectangle")"),
                  std::string::npos);
    }
    // Instance members too: a desktop-only field is no property of the player's events.
    Machine m;
    m.swfVersion = 30;
    m.AddNatives(StageNatives());
    m.ResetBudget();
    Value e = m.Construct(Value::Obj(m.FindClass(std::string_view("flash.events::KeyboardEvent"))),
                          Args(std::vector<Value>{Value::Str(m.Str("keyDown"))}));
    EXPECT_FALSE(Has(m, e, "commandKey"));
    EXPECT_TRUE(Has(m, e, "ctrlKey"));
}

// A class a later player added is no name in an older movie's scripts, though the player
// itself still builds it.
TEST(EventClassVersions, ClassesAppearFromTheVersionThatAddedThem) {
    struct Case {
        int version;
        const char* name;
        bool nameable;
    };
    const Case cases[] = {
        {9, "flash.display.GraphicsPath", false},  {10, "flash.display.GraphicsPath", true},
        {9, "flash.display.Shader", false},        {12, "flash.display.Stage3D", false},
        {13, "flash.display.Stage3D", true},       {9, "flash.display.Sprite", true},
    };
    for (const Case& c : cases) {
        Machine m;
        m.swfVersion = c.version;
        m.AddNatives(StageNatives());
        m.ResetBudget();
        bool found = true;
        try {
            found = lib::DefinitionByName(m, Value::Str(m.Str(c.name))).IsObject();
        } catch (const ScriptError&) {
            found = false;
        }
        EXPECT_EQ(found, c.nameable) << c.version << " " << c.name;
        std::string qname = c.name;
        qname.replace(qname.rfind('.'), 1, "::");
        EXPECT_NE(m.FindClass(std::string_view(qname)), nullptr) << c.version << " " << c.name;
    }
}

}  // namespace
