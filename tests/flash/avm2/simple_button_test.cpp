// SimpleButton's states as display objects of their own: a timeline button's records
// become them (several records a Sprite holding them), scripts read and replace them, a
// state has no parent, and what the state shown holds is what the button draws.
#include <gtest/gtest.h>

#include "flash/avm2/as3_movie.h"

namespace {

using namespace as3test;

constexpr RGBA kGreen{0, 255, 0, 255};

uint32_t Cls(As3Movie& a, const char* name) { return a.b.QName(name, a.b.PackageNs("flash.display")); }

// this.<child>.<path...> left on the stack; an empty child is this.
void Get(As3Movie& a, Code& c, const std::string& child, const std::vector<std::string>& path) {
    c.Op(kGetLocal0);
    if (!child.empty()) c.Op(kGetProperty, a.b.QName(child));
    for (const std::string& p : path) c.Op(kGetProperty, a.b.QName(p));
}

TEST(Avm2SimpleButton, AStateObjectLeavesItsListAndTheButtonKeepsIt) {
    As3Movie a;
    Code& c = a.ctor;
    uint32_t up = a.b.QName("upState"), parent = a.b.QName("parent"), num = a.b.QName("numChildren");
    uint32_t addChild = a.b.QName("addChild");
    c.Op(kFindPropStrict, Cls(a, "MovieClip")).Op(kConstructProp, Cls(a, "MovieClip"), 0).Op(kSetLocal1);
    c.Op(kFindPropStrict, Cls(a, "SimpleButton")).Op(kConstructProp, Cls(a, "SimpleButton"), 0).Op(kSetLocal2);
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, addChild, 1);
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal2).Op(kGetProperty, up); });
    c.Op(kGetLocal2).Op(kGetLocal1).Op(kSetProperty, up);
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, parent); });
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal0).Op(kGetProperty, num); });
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal2).Op(kGetProperty, up); });
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, addChild, 1);
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, parent); });
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal2).Op(kGetProperty, up); });
    c.Op(kGetLocal2).Op(kPushNull).Op(kSetProperty, up);
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal2).Op(kGetProperty, up); });
    EXPECT_EQ(Play(a.Movie({}, 1), 1),
              "null\n"
              "null\n0\n[object MovieClip]\n"  // taken from the root, held by the button
              "[object Main]\n[object MovieClip]\n"  // added again: the button still names it
              "null\n");
}

TEST(Avm2SimpleButton, TheStateShownIsOnTheStageWithoutAParent) {
    As3Movie a;
    Code& c = a.ctor;
    // var btn = new SimpleButton(new Sprite(), new Shape()); addChild(btn)
    c.Op(kFindPropStrict, Cls(a, "SimpleButton"));
    New(a, c, "flash.display", "Sprite", {});
    New(a, c, "flash.display", "Shape", {});
    c.Op(kConstructProp, Cls(a, "SimpleButton"), 2).Op(kSetLocal1);
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    struct Case {
        const char* state;
        const char* property;
        const char* expected;
    };
    const Case cases[] = {
        {"upState", "parent", "null"},        {"upState", "stage", "[object Stage]"},
        {"upState", "root", "[object Main]"}, {"overState", "parent", "null"},
        {"overState", "stage", "null"},       {"downState", "stage", "null"},  // never given: null itself
    };
    std::string expected;
    for (const Case& k : cases) {
        a.Trace(c, [&](Code& x) {
            x.Op(kGetLocal1).Op(kGetProperty, a.b.QName(k.state));
            if (std::string(k.state) != "downState") x.Op(kGetProperty, a.b.QName(k.property));
        });
        expected += std::string(k.expected) + "\n";
    }
    EXPECT_EQ(Play(a.Movie({}, 1), 1), expected);
}

// A button of a red and a second red record when up, a green one when over and one record
// to hit, placed as "btn" on the root; the constructor traces what each state is.
MovieBuilder TimelineButton(As3Movie& a) {
    a.Var("btn");
    const char* traces[][2] = {{"upState", ""},         {"upState", "numChildren"}, {"overState", ""},
                               {"overState", "parent"}, {"downState", ""},          {"hitTestState", ""}};
    for (const auto& t : traces)
        a.Trace(a.ctor, [&](Code& x) {
            Get(a, x, "btn", {t[0]});
            if (*t[1]) x.Op(kGetProperty, a.b.QName(t[1]));
        });
    using R = swftest::ButtonRecord;
    Place btn;
    btn.depth = 1;
    btn.characterId = 4;
    btn.name = "btn";
    return a.Movie({RectangleShape(1, 0, 0, 400, 400, kRed), RectangleShape(2, 0, 0, 400, 400, kGreen),
                    RectangleShape(3, 400, 0, 400, 400, kRed),
                    DefineButton2(4, {{R::Up, 1, 1, {}}, {R::Up, 3, 2, {}}, {R::Over, 2, 1, {}}, {R::HitTest, 1, 1, {}}}),
                    PlaceObject2(btn)},
                   1);
}

TEST(Avm2SimpleButton, ATimelineButtonsRecordsBecomeItsStates) {
    As3Movie a;
    EXPECT_EQ(Play(TimelineButton(a), 1),
              "[object Sprite]\n2\n"  // two records: a Sprite holding them
              "[object Shape]\nnull\n"  // one record is the state itself, with no parent
              "null\n"  // no record: no state
              "[object Shape]\n");
}

TEST(Avm2SimpleButton, TheButtonDrawsTheStateItShowsAsTheMouseMoves) {
    As3Movie a;
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    player.SetSize(200, 100);
    flashtest::Load(player, dir, TimelineButton(a));
    platform::TBitmap up = flashtest::Paint(player);
    EXPECT_EQ(flashtest::PixelAt(up, 5, 5), 0xFF0000u);
    EXPECT_EQ(flashtest::PixelAt(up, 25, 5), 0xFF0000u) << "the up state's second record";
    player.MouseMove(5, 5);
    platform::TBitmap over = flashtest::Paint(player);
    EXPECT_EQ(flashtest::PixelAt(over, 5, 5), 0x00FF00u);
    EXPECT_EQ(flashtest::PixelAt(over, 25, 5), 0xFFFFFFu) << "only the over state shows";
    player.MouseMove(150, 50);
    EXPECT_EQ(flashtest::PixelAt(flashtest::Paint(player), 25, 5), 0xFF0000u) << "up again";
}

// The colour at (5, 5) px before the mouse comes, over the button, and after it left.
std::vector<uint32_t> ColoursAsTheMouseCrosses(const MovieBuilder& movie) {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    player.SetSize(200, 100);
    flashtest::Load(player, dir, movie);
    std::vector<uint32_t> seen{flashtest::PixelAt(flashtest::Paint(player), 5, 5)};
    player.MouseMove(5, 5);
    seen.push_back(flashtest::PixelAt(flashtest::Paint(player), 5, 5));
    player.MouseMove(150, 50);
    seen.push_back(flashtest::PixelAt(flashtest::Paint(player), 5, 5));
    return seen;
}

TEST(Avm2SimpleButton, AButtonTakesTheMouseWhereItsHitStateIs) {
    const std::vector<uint32_t> changes{0xFF0000u, 0x00FF00u, 0xFF0000u}, stays{0xFF0000u, 0xFF0000u, 0xFF0000u};
    {
        // new SimpleButton(red, green, null, red) of the root's two sprites, added to the root
        As3Movie a;
        a.Var("red");
        a.Var("green");
        Code& c = a.ctor;
        c.Op(kFindPropStrict, Cls(a, "SimpleButton"));
        Get(a, c, "red", {});
        Get(a, c, "green", {});
        c.Op(kPushNull);
        Get(a, c, "red", {});
        c.Op(kConstructProp, Cls(a, "SimpleButton"), 4).Op(kSetLocal1);
        c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("addChild"), 1);
        Place red, green;
        red.depth = 1;
        red.characterId = 3;
        red.name = "red";
        green.depth = 2;
        green.characterId = 4;
        green.name = "green";
        MovieBuilder movie = a.Movie({RectangleShape(1, 0, 0, 400, 400, kRed), RectangleShape(2, 0, 0, 400, 400, kGreen),
                                      DefineSprite(3, 1, {PlaceObject(1, 1, Matrix{}), ShowFrame()}),
                                      DefineSprite(4, 1, {PlaceObject(2, 1, Matrix{}), ShowFrame()}),
                                      PlaceObject2(red), PlaceObject2(green)},
                                     1);
        EXPECT_EQ(ColoursAsTheMouseCrosses(movie), changes) << "a button made by a script";
    }
    {
        As3Movie a;
        MovieBuilder movie = TimelineButton(a);
        EXPECT_EQ(ColoursAsTheMouseCrosses(movie), changes) << "a timeline button";
    }
    {
        As3Movie a;
        a.ctor.Op(kGetLocal0).Op(kGetProperty, a.b.QName("btn")).Op(kPushNull);
        a.ctor.Op(kSetProperty, a.b.QName("hitTestState"));
        MovieBuilder movie = TimelineButton(a);
        EXPECT_EQ(ColoursAsTheMouseCrosses(movie), stays) << "a timeline button without its hit state";
    }
}

}  // namespace

namespace {

TEST(Avm2SimpleButton, HiddenStatesPlayWithTheButton) {
    // The up and over states are two-frame clips: in frame 2 both show their second frame,
    // though only up is on the stage.
    As3Movie a;
    a.Var("btn");
    Code onEnter;
    a.Trace(onEnter, [&](Code& x) {
        Get(a, x, "btn", {"upState", "currentFrame"});
        x.Op(kPushString, a.b.String(" ")).Op(kAdd);
        Get(a, x, "btn", {"overState", "currentFrame"});
        x.Op(kAdd);
    });
    uint32_t handler = a.Method("onEnter", onEnter, 1);
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("enterFrame")).Op(kGetLocal0).Op(kGetProperty, handler);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    using R = swftest::ButtonRecord;
    Place btn;
    btn.characterId = 4;
    btn.name = "btn";
    EXPECT_EQ(Play(a.Movie({DefineSprite(2, 2, {ShowFrame(), ShowFrame()}), DefineSprite(3, 2, {ShowFrame(), ShowFrame()}),
                            DefineButton2(4, {{R::Up, 2, 1, {}}, {R::Over, 3, 1, {}}}), PlaceObject2(btn)},
                           2),
                   2),
              "2 2\n");
}

TEST(Avm2SimpleButton, StatesHoldingAMovieClipHaveAFrameOfTheirOwnAsTheButtonIsBuilt) {
    // Frame 2 places a button whose up state is a clip or a shape: with a clip, building it
    // broadcasts frameConstructed, runs the scripts due (the root's for frame 2) and
    // broadcasts exitFrame, before the frame's own.
    struct Case {
        bool clip;
        const char* out;
    };
    const Case cases[] = {
        {true, "frameConstructed\nexitFrame\nframeConstructed\nframe 2\nexitFrame\nframeConstructed\nexitFrame\n"},
        {false, "frameConstructed\nexitFrame\nframeConstructed\nframe 2\nexitFrame\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        As3Movie a;
        Code onEvent;
        a.Trace(onEvent, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, a.b.QName("type")); });
        uint32_t handler = a.Method("onEvent", onEvent, 1);
        for (const char* type : {"frameConstructed", "exitFrame"}) {
            a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String(type)).Op(kGetLocal0).Op(kGetProperty, handler);
            a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
        }
        Code f2;
        a.TraceString(f2, "frame 2");
        uint32_t frame2 = a.Method("frame2", f2);
        a.ctor.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, frame2);
        a.ctor.Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
        using R = swftest::ButtonRecord;
        Tag state = c.clip ? DefineSprite(2, 1, {ShowFrame()}) : RectangleShape(2, 0, 0, 400, 400, kGreen);
        MovieBuilder movie = a.Movie({state, DefineButton2(4, {{R::Up, 2, 1, {}}})}, 1);
        Place btn;
        btn.characterId = 4;
        movie.Add(PlaceObject2(btn)).Add(ShowFrame());
        EXPECT_EQ(Play(movie, 2), c.out);
    }
}

}  // namespace
