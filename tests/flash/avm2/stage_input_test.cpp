// The mouse and keys in ActionScript 3 movies through the player's input calls: the object
// under the mouse hears MouseEvent at its target with its ancestors in the bubble phase,
// rollOver and rollOut as the mouse enters and leaves, a click from a press and release
// on it, mouseChildren handing the mouse to the container, KeyboardEvent on the stage.
#include <gtest/gtest.h>

#include "flash/avm2/as3_movie.h"

namespace {

using namespace as3test;

// Document class Main extends MovieClip with a timeline child "box" (a 20 px red square
// at 50,0 px); the constructor adds listeners that trace what they hear.
class InputMovie {
public:
    // trace(prefix + e.p1 + " " + e.p2 ...) as an instance method of Main taking the event.
    uint32_t Tracer(const std::string& name, const std::string& prefix, const std::vector<std::string>& parts) {
        AbcBuilder& b = a_.b;
        Code c;
        c.Op(kFindPropStrict, a_.trace).Op(kPushString, b.String(prefix));
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i) c.Op(kPushString, b.String(" ")).Op(kAdd);
            if (parts[i] == "stage.mouseX") {
                c.Op(kGetLocal0).Op(kGetProperty, b.QName("stage")).Op(kGetProperty, b.QName("mouseX"));
            } else {
                c.Op(kGetLocal1).Op(kGetProperty, b.QName(parts[i]));
            }
            c.Op(kAdd);
        }
        c.Op(kCallPropVoid, a_.trace, 1);
        return a_.Method(name, c, 1);
    }
    // owner.addEventListener(type, this.method): owner "" is this, else this.<owner>.
    void Listen(const std::string& owner, const std::string& type, uint32_t method) {
        Code& c = a_.ctor;
        c.Op(kGetLocal0);
        if (!owner.empty()) c.Op(kGetProperty, a_.b.QName(owner));
        c.Op(kPushString, a_.b.String(type)).Op(kGetLocal0).Op(kGetProperty, method);
        c.Op(kCallPropVoid, a_.b.QName("addEventListener"), 2);
    }
    // this.<owner>.<name> = false
    void SetFalse(const std::string& owner, const std::string& name) {
        Code& c = a_.ctor;
        c.Op(kGetLocal0);
        if (!owner.empty()) c.Op(kGetProperty, a_.b.QName(owner));
        c.Op(kPushFalse).Op(kSetProperty, a_.b.QName(name));
    }

    MovieBuilder Movie() {
        a_.Var("box");
        Place box;
        box.depth = 1;
        box.characterId = 2;
        box.name = "box";
        box.matrix = Matrix::Translate(1000, 0);
        return a_.Movie({RectangleShape(1, 0, 0, 400, 400, kRed),
                         DefineSprite(2, 1, {PlaceObject(1, 1, Matrix{}), ShowFrame()}), PlaceObject2(box)},
                        1);
    }

private:
    As3Movie a_;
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
