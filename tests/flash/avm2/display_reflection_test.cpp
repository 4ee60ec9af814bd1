// Reflection over the display classes as an older movie sees them: members a class
// overrides without changing are listed as its own, behaviour the stage adds to inherited
// members leaves their declaring class alone, and members of later players stay hidden.
#include <gtest/gtest.h>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"
#include "machine_fixture.h"

namespace {

using namespace flash::avm2;

class DisplayReflection : public MachineTest {
protected:
    DisplayReflection() {
        m.swfVersion = 9;
        m.AddNatives(StageNatives());
        m.ResetBudget();
    }
};

TEST_F(DisplayReflection, DeclaringClassesAndKindsAreTheReferences) {
    struct Case {
        const char* cls;
        const char* line;
        bool present;
    };
    const Case cases[] = {
        // Redeclared by the stage: methods and accessors of its bases.
        {"flash.display::Stage", R"(<method name="addChild" declaredBy="flash.display::Stage")", true},
        {"flash.display::Stage", R"(<method name="willTrigger" declaredBy="flash.display::Stage")", true},
        {"flash.display::Stage",
         R"(<accessor name="numChildren" access="readonly" type="int" declaredBy="flash.display::Stage"/>)", true},
        // A setter the stage overrides to throw still reads as one readwrite accessor.
        {"flash.display::Stage",
         R"(<accessor name="width" access="readwrite" type="Number" declaredBy="flash.display::Stage"/>)", true},
        // Behaviour the stage adds to what the reference inherits is no declaration.
        {"flash.display::Stage",
         R"(<accessor name="x" access="readwrite" type="Number" declaredBy="flash.display::DisplayObject"/>)", true},
        {"flash.display::Stage",
         R"(<accessor name="tabIndex" access="readwrite" type="int" declaredBy="flash.display::InteractiveObject"/>)",
         true},
        // Fields kept as values, declared as accessors.
        {"flash.display::Stage",
         R"(<accessor name="scaleMode" access="readwrite" type="String" declaredBy="flash.display::Stage"/>)", true},
        // Members of later players.
        {"flash.display::Stage", R"(name="allowsFullScreen")", false},
        {"flash.display::Stage", R"(name="color")", false},
        {"flash.display::Stage", R"(name="stage3Ds")", false},
        // Other classes the same way.
        {"flash.display::LoaderInfo", R"(<method name="dispatchEvent" declaredBy="flash.display::LoaderInfo")", true},
        {"flash.display::LoaderInfo", R"(<method name="addEventListener" declaredBy="flash.events::EventDispatcher")",
         true},
        {"flash.display::Sprite",
         R"(<accessor name="textSnapshot" access="readonly" type="flash.text::TextSnapshot" declaredBy="flash.display::DisplayObjectContainer"/>)",
         true},
        {"flash.display::SimpleButton",
         R"(<accessor name="soundTransform" access="readwrite" type="flash.media::SoundTransform" declaredBy="flash.display::SimpleButton"/>)",
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(c.cls).find(c.line) != std::string::npos, c.present) << c.cls << ": " << c.line;
}

TEST_F(DisplayReflection, LaterPlayersStageMembersAppearFromTheirVersion) {
    Machine later;
    later.swfVersion = 16;
    later.AddNatives(StageNatives());
    later.ResetBudget();
    Value describe = lib::DefinitionByName(later, Value::Str(later.Str("flash.utils.describeType")));
    Value cls = Value::Obj(later.FindClass(std::string_view("flash.display::Stage")));
    std::string xml =
        later.ToString(later.CallMethod(later.Call(describe, Value::Null(), Args(std::vector<Value>{cls})), "toXMLString",
                                        Args()))
            ->ToUtf8();
    for (const char* member : {"allowsFullScreen", "color", "stage3Ds"})
        EXPECT_NE(xml.find(std::string("name=\"") + member + "\""), std::string::npos) << member;
    EXPECT_EQ(xml.find("name=\"browserZoomFactor\""), std::string::npos);
}

TEST_F(DisplayReflection, AnEmptyTextSnapshotTakesRangesPastItsEnd) {
    // A snapshot of no static text, as a container without any gives.
    Value none = Value::Obj(m.Allocate(m.FindClass(std::string_view("flash.text::TextSnapshot"))).get());
    EXPECT_EQ(Text(m.Get(none, "charCount")), "0");
    EXPECT_EQ(Text(Call(none, "getText", {N(0), N(5)})), "");
    EXPECT_EQ(Text(Call(none, "findText", {N(0), S("a"), Value::Bool(false)})), "-1");
    EXPECT_EQ(Text(Call(none, "getSelected", {N(0), N(5)})), "false");
    Call(none, "setSelected", {N(-3), N(99), Value::Bool(true)});
    EXPECT_EQ(Text(Call(none, "getSelectedText", {})), "");
}

}  // namespace
