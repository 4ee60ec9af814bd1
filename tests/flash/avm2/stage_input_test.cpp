// The mouse and keys in ActionScript 3 movies through the player's input calls: the object
// under the mouse hears MouseEvent at its target with its ancestors in the bubble phase,
// rollOver and rollOut as the mouse enters and leaves, a click from a press and release
// on it, mouseChildren handing the mouse to the container, KeyboardEvent on the stage.
#include <gtest/gtest.h>

#include "flash/avm2/abc/opcodes.h"
#include "flash/player_test_util.h"
#include "support/abc_assembler.h"

namespace {

using namespace flash::avm2;
using abctest::AbcBuilder;
using abctest::Code;
using namespace swftest;

constexpr RGBA kRed{255, 0, 0, 255};

// Document class Main extends MovieClip with a timeline child "box" (a 20 px red square
// at 50,0 px); the constructor adds listeners that trace what they hear.
class InputMovie {
public:
    InputMovie() : main_(b_.QName("Main")), trace_(b_.QName("trace")) {}

    // trace(prefix + e.p1 + " " + e.p2 ...) as an instance method of Main taking the event.
    uint32_t Tracer(const std::string& name, const std::string& prefix, const std::vector<std::string>& parts) {
        Code c;
        c.Op(kFindPropStrict, trace_).Op(kPushString, b_.String(prefix));
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i) c.Op(kPushString, b_.String(" ")).Op(kAdd);
            if (parts[i] == "stage.mouseX") {
                c.Op(kGetLocal0).Op(kGetProperty, b_.QName("stage")).Op(kGetProperty, b_.QName("mouseX"));
            } else {
                c.Op(kGetLocal1).Op(kGetProperty, b_.QName(parts[i]));
            }
            c.Op(kAdd);
        }
        c.Op(kCallPropVoid, trace_, 1);
        AbcBuilder::MethodSpec spec;
        spec.params = {0};
        uint32_t m = b_.Method(spec);
        Code body;
        body.Op(kGetLocal0).Op(kPushScope).Raw(c.Build()).Op(kReturnVoid);
        b_.Body(m, body, 8, 4, 0, 4);
        uint32_t qname = b_.QName(name);
        traits_.push_back({qname, 1, 0, 0, 0, m});
        return qname;
    }
    // owner.addEventListener(type, this.method): owner "" is this, else this.<owner>.
    void Listen(const std::string& owner, const std::string& type, uint32_t method) {
        ctor_.Op(kGetLocal0);
        if (!owner.empty()) ctor_.Op(kGetProperty, b_.QName(owner));
        ctor_.Op(kPushString, b_.String(type)).Op(kGetLocal0).Op(kGetProperty, method);
        ctor_.Op(kCallPropVoid, b_.QName("addEventListener"), 2);
    }
    // this.<owner>.<name> = false
    void SetFalse(const std::string& owner, const std::string& name) {
        ctor_.Op(kGetLocal0);
        if (!owner.empty()) ctor_.Op(kGetProperty, b_.QName(owner));
        ctor_.Op(kPushFalse).Op(kSetProperty, b_.QName(name));
    }

    MovieBuilder Movie() {
        traits_.push_back({b_.QName("box"), 0, 0, 0, 0, 0});
        uint32_t movieClip = b_.QName("MovieClip", b_.PackageNs("flash.display"));
        uint32_t iinit = b_.Method();
        Code i;
        i.Op(kGetLocal0).Op(kPushScope).Op(kGetLocal0).Op(kConstructSuper, 0).Raw(ctor_.Build()).Op(kReturnVoid);
        b_.Body(iinit, i, 8, 4, 0, 4);
        uint32_t cinit = b_.Method();
        b_.Body(cinit, Code().Op(kReturnVoid), 1, 1, 0, 1);
        AbcBuilder::ClassSpec cs;
        cs.name = main_;
        cs.superName = movieClip;
        cs.flags = 0x01;
        cs.iinit = iinit;
        cs.cinit = cinit;
        cs.instanceTraits = traits_;
        uint32_t index = b_.Class(cs);
        uint32_t init = b_.Method();
        Code s;
        s.Op(kGetLocal0).Op(kPushScope).Op(kGetScopeObject, 0).Op(kGetLex, movieClip).Op(kNewClass, index);
        s.Op(kInitProperty, main_).Op(kReturnVoid);
        b_.Body(init, s, 4, 1, 0, 2);
        b_.Script(init, {{main_, 4, 0, 1, 0, index}});

        MovieBuilder m;
        m.version = 10;
        m.frame = {0, 4000, 0, 2000};
        m.Add(abctest::FileAttributesTag(true));
        m.Add(RectangleShape(1, 0, 0, 400, 400, kRed));
        m.Add(DefineSprite(2, 1, {PlaceObject(1, 1, Matrix{}), ShowFrame()}));
        Place box;
        box.depth = 1;
        box.characterId = 2;
        box.name = "box";
        box.matrix = Matrix::Translate(1000, 0);
        m.Add(PlaceObject2(box));
        m.Add(abctest::DoAbcTag(b_.Build(), "frame1", 1)).Add(abctest::SymbolClassTag({{0, "Main"}})).Add(ShowFrame());
        return m;
    }

private:
    AbcBuilder b_;
    uint32_t main_, trace_;
    Code ctor_;
    std::vector<abctest::Trait> traits_;
};

struct Session {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    std::string out;

    explicit Session(const MovieBuilder& movie) {
        player.SetTraceSink([this](const std::string& line) { out += line + "\n"; });
        player.SetSize(200, 100);
        flashtest::Load(player, dir, movie);
    }
    std::string Take() { return std::exchange(out, std::string()); }
};

TEST(Avm2Input, MouseEventsReachTheTargetAndBubbleThroughItsAncestors) {
    InputMovie a;
    uint32_t onBox = a.Tracer("onBox", "box ", {"type", "eventPhase", "localX", "stageX"});
    uint32_t onRoot = a.Tracer("onRoot", "root ", {"type", "eventPhase"});
    uint32_t onKey = a.Tracer("onKey", "key ", {"type", "keyCode", "charCode", "stage.mouseX"});
    for (const char* type : {"rollOver", "rollOut", "mouseDown", "mouseUp", "click"}) a.Listen("box", type, onBox);
    a.Listen("", "click", onRoot);
    a.Listen("", "rollOver", onRoot);
    a.Listen("", "mouseOver", onRoot);
    a.Listen("stage", "keyDown", onKey);
    Session s(a.Movie());
    ASSERT_EQ(s.Take(), "");
    s.player.MouseMove(55, 5);
    EXPECT_EQ(s.Take(), "root mouseOver 3\nroot rollOver 2\nbox rollOver 2 5 55\n")
        << "mouseOver bubbles from the box; rollOver goes to each object entered, outermost first";
    s.player.MouseDown(55, 5);
    s.player.MouseUp(56, 6);
    EXPECT_EQ(s.Take(), "box mouseDown 2 5 55\nbox mouseUp 2 6 56\nbox click 2 6 56\nroot click 3\n");
    s.player.MouseMove(150, 50);
    EXPECT_EQ(s.Take(), "box rollOut 2 100 150\n") << "the stage is under an empty place";
    s.player.MouseDown(150, 50);
    s.player.MouseUp(150, 50);
    EXPECT_EQ(s.Take(), "") << "a click on the stage does not reach the root";
    s.player.KeyDown(65, 'a');
    EXPECT_EQ(s.Take(), "key keyDown 65 97 150\n");
}

TEST(Avm2Input, MouseChildrenFalseGivesTheContainerTheMouse) {
    InputMovie a;
    uint32_t onRoot = a.Tracer("onRoot", "root ", {"type", "eventPhase"});
    uint32_t onBox = a.Tracer("onBox", "box ", {"type"});
    a.Listen("box", "click", onBox);
    a.Listen("", "click", onRoot);
    a.SetFalse("", "mouseChildren");
    Session s(a.Movie());
    s.player.MouseDown(55, 5);
    s.player.MouseUp(55, 5);
    EXPECT_EQ(s.Take(), "root click 2\n");
}

TEST(Avm2Input, ObjectsWithMouseEnabledFalseAreSkipped) {
    InputMovie a;
    uint32_t onRoot = a.Tracer("onRoot", "root ", {"type", "eventPhase"});
    a.Listen("", "mouseDown", onRoot);
    a.SetFalse("box", "mouseEnabled");
    Session s(a.Movie());
    s.player.MouseDown(55, 5);
    EXPECT_EQ(s.Take(), "root mouseDown 2\n") << "the box passes the mouse to its container";
}

}  // namespace
