// Classes only the player makes refuse new of themselves;
// services a conversion lacks report themselves unsupported; the automation actions and
// capture events hold what scripts give them; reflection shows the built-in classes as the
// reference does.
#include <gtest/gtest.h>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"
#include "machine_fixture.h"

namespace {

using namespace flash::avm2;

class PlayerMadeClasses : public MachineTest {
protected:
    PlayerMadeClasses() {
        // The test movies declare version 20, and the reflection test depends on it: it hides
        // toFixed at version 20 and shows it only once the version drops to 17.
        m.swfVersion = 20;
        // Registers the stage binding's natives before any test looks up or constructs a class, so
        // that the display and stage classes in the cases below can be found.
        m.AddNatives(StageNatives());
        m.ResetBudget();
    }
};

TEST_F(PlayerMadeClasses, NewOfTheClassItselfFailsAsInTheReference) {
    struct Case {
        const char* cls;
        const char* error;
    };
    // Each case pairs a class with the exact error text New must raise. Only Class gives TypeError
    // #1115 rather than ArgumentError #2012.
    const Case cases[] = {
        {"flash.net.drm::DRMManager", "ArgumentError: Error #2012: DRMManager$ class cannot be instantiated."},
        {"flash.system::Worker", "ArgumentError: Error #2012: Worker$ class cannot be instantiated."},
        {"flash.net::SharedObject", "ArgumentError: Error #2012: SharedObject$ class cannot be instantiated."},
        {"flash.ui::Keyboard", "ArgumentError: Error #2012: Keyboard$ class cannot be instantiated."},
        {"flash.display::DisplayObject", "ArgumentError: Error #2012: DisplayObject$ class cannot be instantiated."},
        {"flash.display::Stage", "ArgumentError: Error #2012: Stage$ class cannot be instantiated."},
        {"flash.display3D::Context3D", "ArgumentError: Error #2012: Context3D$ class cannot be instantiated."},
        {"flash.text.engine::TextLine", "ArgumentError: Error #2012: TextLine$ class cannot be instantiated."},
        {"JSON", "ArgumentError: Error #2012: JSON$ class cannot be instantiated."},
        // The reference names this one without the class object's mark.
        {"flash.system::SecurityDomain", "ArgumentError: Error #2012: SecurityDomain class cannot be instantiated."},
        {"Class", "TypeError: Error #1115: Class$ is not a constructor."},
    };
    for (const Case& c : cases) {
        // Asserting the lookup first means a missing class stops the case here, instead of showing
        // up as a mismatch in the error text.
        ASSERT_NE(m.FindClass(std::string_view(c.cls)), nullptr) << c.cls;
        // Thrown returns the text of the error raised inside the lambda, so a class that does
        // construct fails this comparison.
        EXPECT_EQ(Thrown([&] { New(c.cls); }), c.error) << c.cls;
    }
}

TEST_F(PlayerMadeClasses, AbsentServicesAreUnsupportedAndKeyCodesAreKnown) {
    for (const char* cls : {"flash.net.drm::DRMManager", "flash.system::Worker", "flash.system::WorkerDomain",
                            "flash.system::IME"})
        EXPECT_EQ(Text(m.Get(Class(cls), "isSupported")), "false") << cls;
    // Multitouch has no isSupported here, so its touch support is read from supportsTouchEvents.
    EXPECT_EQ(Text(m.Get(Class("flash.ui::Multitouch"), "supportsTouchEvents")), "false");
    struct Key {
        const char* name;
        const char* code;
    };
    // Key codes are read as class constants and compared as their text, so "37" stands for the
    // integer 37.
    for (Key k : {Key{"LEFT", "37"}, Key{"A", "65"}, Key{"NUMBER_0", "48"}, Key{"F1", "112"}, Key{"F15", "126"},
                  Key{"NUMPAD_ENTER", "108"}, Key{"SPACE", "32"}, Key{"QUOTE", "222"}})
        EXPECT_EQ(Text(m.Get(Class("flash.ui::Keyboard"), k.name)), k.code) << k.name;
}

TEST_F(PlayerMadeClasses, AutomationActionsCheckArgumentsAndConvertFields) {
    // The base action takes no arguments, so passing even one reports an argument count mismatch
    // with Expected 0.
    EXPECT_EQ(Thrown([&] { New("flash.automation::AutomationAction", {N(1)}); }),
              "ArgumentError: Error #1063: Argument count mismatch on flash.automation::AutomationAction(). "
              "Expected 0, got 1.");
    // The mouse action needs at least its type, so a bare New reports Expected 1, got 0.
    EXPECT_EQ(Thrown([&] { New("flash.automation::MouseAutomationAction"); }),
              "ArgumentError: Error #1063: Argument count mismatch on flash.automation::MouseAutomationAction(). "
              "Expected 1, got 0.");
    Value key = New("flash.automation::KeyboardAutomationAction", {S("keyDown"), N(12345)});
    EXPECT_EQ(Text(m.Get(key, "keyCode")), "12345");
    // keyCode holds an unsigned 32-bit value, so the negative write wraps: -500 becomes 4294967296
    // - 500 = 4294966796.
    m.Set(key, "keyCode", N(-500));
    EXPECT_EQ(Text(m.Get(key, "keyCode")), "4294966796");
    // type keeps a string whatever it is given, so the number 123.45 is converted rather than
    // stored as a number.
    m.Set(key, "type", N(123.45));
    EXPECT_TRUE(m.Get(key, "type").IsString());
    // The arguments after the type are stageX, stageY and delta, in that order.
    Value mouse = New("flash.automation::MouseAutomationAction", {S("mouseWheel"), N(4.56), N(7.89), N(9.5)});
    EXPECT_EQ(Text(m.Get(mouse, "stageY")), "7.89");
    // delta is an integer field, so 9.5 is truncated to 9, while stageY stays a Number (7.89).
    EXPECT_EQ(Text(m.Get(mouse, "delta")), "9");
    EXPECT_EQ(Text(m.Get(Class("flash.automation::StageCapture"), "RASTER")), "raster");
}

TEST_F(PlayerMadeClasses, CaptureEventFieldsAreReadOnlyAndCloneLeavesOutTheTimestamp) {
    const char* cls = "flash.automation::StageCaptureEvent";
    EXPECT_EQ(Thrown([&] { New(cls); }),
              "ArgumentError: Error #1063: Argument count mismatch on flash.automation::StageCaptureEvent(). "
              "Expected 1, got 0.");
    // Given only a type, url defaults to the empty string.
    EXPECT_EQ(Text(m.Get(New(cls, {S("capture")}), "url")), "");
    // Arguments in order: type, bubbles, cancelable, url, checksum, pts. The number 1.23 becomes
    // the url string "1.23", and -4 wraps to the unsigned checksum 4294967292.
    Value e = New(cls, {S("capture"), Value::Bool(false), Value::Bool(true), N(1.23), N(-4), N(7.89)});
    EXPECT_EQ(Text(m.Get(e, "pts")), "7.89");
    EXPECT_EQ(Thrown([&] { m.Set(e, "url", S("x")); }),
              "ReferenceError: Error #1074: Illegal write to read-only property url on "
              "flash.automation.StageCaptureEvent.");
    // eventPhase shows 2 here even though the event was never dispatched. pts is not part of the
    // string.
    EXPECT_EQ(Text(Call(e, "toString")),
              "[StageCaptureEvent type=\"capture\" bubbles=false cancelable=true eventPhase=2 url=\"1.23\" "
              "checksum=4294967292]");
    Value copy = Call(e, "clone");
    EXPECT_EQ(Text(m.Get(copy, "checksum")), "4294967292");
    // clone copies checksum but not pts, which starts again at 0.
    EXPECT_EQ(Text(m.Get(copy, "pts")), "0");
}

TEST_F(PlayerMadeClasses, ReflectionHidesTheBuiltInAs3MethodsAndNamesIntValues) {
    std::string five = Describe(Value::Int(5));
    EXPECT_NE(five.find(R"(<type name="int" base="Object")"), std::string::npos) << five;
    // The int description keeps the optional untyped parameter at index 1, even though its
    // AS3-namespace methods are hidden.
    EXPECT_NE(five.find(R"(<parameter index="1" type="*" optional="true"/>)"), std::string::npos) << five;
    EXPECT_EQ(five.find("toFixed"), std::string::npos) << five;
    EXPECT_EQ(Describe(N(0.5)).find("toFixed"), std::string::npos);
    // Older movies still see them.
    m.swfVersion = 17;
    EXPECT_NE(Describe(Value::Int(5)).find(R"(<method name="toFixed" declaredBy="int")"), std::string::npos);
    // Restores the fixture's version, so the descriptions below are read the way a version 20
    // movie sees them.
    m.swfVersion = 20;
    std::string cls = Describe(Class("Class"));
    EXPECT_NE(cls.find(R"(<constant name="length" type="int"/>)"), std::string::npos) << cls;
    // Dictionary is described from an instance. Its constructor's optional Boolean parameter is
    // listed at index 1.
    std::string dictionary = Describe(New("flash.utils::Dictionary"));
    EXPECT_NE(dictionary.find(R"(<parameter index="1" type="Boolean" optional="true"/>)"), std::string::npos)
        << dictionary;
}

}  // namespace
