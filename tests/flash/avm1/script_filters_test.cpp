// Filters and scroll rectangles scripts of SWF 8 movies give clips: flash.filters
// objects set through the filters property and read back as copies, and scrollRect.
#include <gtest/gtest.h>

#include "flash/avm1/script_test_util.h"
#include "flash/player_test_util.h"

using namespace swftest;
using flashtest::Paint;
using flashtest::PixelAt;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

// Colour the checks expect wherever no square, shadow or glow reaches.
constexpr uint32_t kWhite = 0xFFFFFF;

// target.method(args...): args given first to last.
A& CallOn(A& a, const char* target, const char* method, std::vector<PushItem> args) {
    // CallMethod takes the first argument from the top of the stack, so arguments go in last to
    // first; for moveTo {x, 20} the 20 is pushed before x.
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
    // The argument count sits under the target, which GetVariable turns from a name into the clip;
    // the final Pop drops the call's result so consecutive calls leave the stack empty.
    a.Push({int(args.size()), target}).Op(op::GetVariable).Push({method}).Op(op::CallMethod).Op(op::Pop);
    return a;
}

// A clip "box" with a red square at (20, 20), 20 px wide, and a blue one right of it.
A Box() {
    A a;
    // createEmptyMovieClip("box", 1) on _root: depth 1 is pushed first as the last argument, then
    // the name, the count 2 and the target.
    a.Push({1, "box", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    // Each square spans 20 px both ways: red x 20..40 and blue x 40..60, both y 20..40, so they
    // share the edge at x 40.
    for (auto [colour, x] : std::vector<std::pair<int, int>>{{0xFF0000, 20}, {0x0000FF, 40}}) {
        CallOn(a, "box", "beginFill", {colour});
        CallOn(a, "box", "moveTo", {x, 20});
        CallOn(a, "box", "lineTo", {x + 20, 20});
        CallOn(a, "box", "lineTo", {x + 20, 40});
        CallOn(a, "box", "lineTo", {x, 40});
        CallOn(a, "box", "endFill", {});
    }
    return a;
}

// new flash.filters.<name>(args...), left on the stack.
A& NewFilter(A& a, const char* name, std::vector<PushItem> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
    // Resolves the flash.filters package object with the argument count beneath it; NewMethod pops
    // the class name, that object, the count and then the arguments.
    a.Push({int(args.size()), "flash"}).Op(op::GetVariable).Push({"filters"}).Op(op::GetMember);
    return a.Push({name}).Op(op::NewMethod);
}

// box.filters = [new flash.filters.<name>(args...)]
A& SetFilter(A& a, const char* name, std::vector<PushItem> args) {
    // Object and property name go first because SetMember pops the value, then the name, then the
    // object.
    a.Push({"box"}).Op(op::GetVariable).Push({"filters"});
    NewFilter(a, name, std::move(args));
    // InitArray with a count of 1 wraps the new filter into a one-element array, which is the
    // value SetMember assigns.
    return a.Push({1}).Op(op::InitArray).Op(op::SetMember);
}

// tolerance is the largest ChannelDistance accepted between the painted pixel and rgb; the default
// 0 asks for an exact match.
struct PixelCheck {
    int x, y;
    uint32_t rgb;
    int tolerance = 0;
};

// Builds a one-frame movie of the given SWF version from script, paints it at 100 x 100 and checks
// every listed pixel, printing the actual colour in hex on failure; version defaults to 8.
void ExpectPixels(const A& script, const std::vector<PixelCheck>& pixels, const std::string& what,
                  uint8_t version = 8) {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, flashtest::OneFrame(script, version));
    player.SetSize(100, 100);
    platform::TBitmap b = Paint(player);
    for (const PixelCheck& p : pixels)
        EXPECT_LE(flashtest::ChannelDistance(PixelAt(b, p.x, p.y), p.rgb), p.tolerance)
            << what << " at (" << p.x << ", " << p.y << "): " << std::hex << PixelAt(b, p.x, p.y);
}

TEST(ScriptFilters, FilterObjectsDrawOnTheClip) {
    A shadow = Box();
    SetFilter(shadow, "DropShadowFilter", {10, 90, 0x00FF00, 1, 0, 0});  // 10 px straight down, unblurred
    // The shadow is the boxes moved 10 px down, to y 30..50: (30, 45) and (55, 45) lie below the
    // squares inside it, while (30, 55) is past its bottom edge.
    ExpectPixels(shadow, {{30, 30, 0xFF0000}, {30, 45, 0x00FF00}, {55, 45, 0x00FF00}, {30, 55, kWhite}},
                 "drop shadow");
    // The same script in a SWF 7 movie: the filter has no drawn effect, so below the red square
    // stays white.
    ExpectPixels(shadow, {{30, 30, 0xFF0000}, {30, 45, kWhite}}, "no filters before SWF 8", 7);

    A glow = Box();
    // Green glow blurred 8 px both ways at strength 3; the 110 tolerance at (30, 41), 1 px under
    // the red square, allows for the blurred fall-off, and 20 px out at (30, 60) nothing remains.
    SetFilter(glow, "GlowFilter", {0x00FF00, 1, 8, 8, 3});
    ExpectPixels(glow, {{30, 30, 0xFF0000}, {30, 41, 0x00FF00, 110}, {30, 60, kWhite}}, "glow");

    A matrix = Box();
    matrix.Push({"box"}).Op(op::GetVariable).Push({"filters"});
    // Red and blue change places; InitArray takes the last pushed value first.
    const int swap[] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    // The 20 entries form four rows of five: red output takes blue input, green keeps green, blue
    // takes red and alpha keeps alpha.
    for (int i = 19; i >= 0; --i) matrix.Push({swap[i]});
    // InitArray gathers the 20 numbers into one array, which becomes the ColorMatrixFilter's
    // single argument, hence the count 1 pushed before flash.
    matrix.Push({20}).Op(op::InitArray).Push({1, "flash"}).Op(op::GetVariable).Push({"filters"}).Op(op::GetMember);
    matrix.Push({"ColorMatrixFilter"}).Op(op::NewMethod).Push({1}).Op(op::InitArray).Op(op::SetMember);
    ExpectPixels(matrix, {{30, 30, 0x0000FF}, {50, 30, 0xFF0000}}, "colour matrix");

    // A is copied by value, so cleared runs the whole drop shadow script and then assigns an empty
    // array (InitArray with count 0) to filters.
    A cleared = shadow;
    cleared.Push({"box"}).Op(op::GetVariable).Push({"filters", 0}).Op(op::InitArray).Op(op::SetMember);
    ExpectPixels(cleared, {{30, 45, kWhite}}, "filters taken away");
}

TEST(ScriptFilters, ConvolutionEdgeAlphaFollowsTheColourGiven) {
    struct Case {
        const char* name;
        std::vector<PushItem> args;
        const char* want;  // color, then alpha
    };
    // The eighth and ninth arguments are the colour and its alpha; each case adds one more of them
    // to the same 3 x 3 setup with a null matrix.
    const Case cases[] = {
        {"no colour", {3, 3, Null{}, 9, 0, true, true}, "0 0"},
        {"a colour alone is opaque", {3, 3, Null{}, 9, 0, true, true, 128}, "128 1"},
        {"a colour and its alpha", {3, 3, Null{}, 9, 0, true, true, 128, 0.5}, "128 0.5"},
    };
    for (const Case& c : cases) {
        A a;
        NewFilter(a, "ConvolutionFilter", c.args);
        // The filter is kept in register 1 and the stack copy popped, so it can be read twice
        // below.
        a.StoreRegister(1).Op(op::Pop);
        // Builds color + " " + alpha with StringAdd and traces it, giving lines such as "128 0.5".
        a.Push({Reg{1}, "color"}).Op(op::GetMember).Push({" "}).Op(op::StringAdd);
        a.Push({Reg{1}, "alpha"}).Op(op::GetMember).Op(op::StringAdd).Op(op::Trace);
        // Each trace ends in a newline, hence the appended \n.
        EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(a, 8)), std::string(c.want) + "\n") << c.name;
    }
}

TEST(ScriptFilters, TheFiltersPropertyHandsOutCopies) {
    A a = Box();
    // Nine arguments, so distance 10, angle 90, alpha 0.5, quality 2 and inner true are all set
    // and read back below.
    SetFilter(a, "DropShadowFilter", {10, 90, 0x00FF00, 0.5, 2, 3, 1, 2, true});
    // The variable name is pushed before the value because SetVariable pops the value first; f
    // holds what box.filters returns.
    a.Push({"f"}).Push({"box"}).Op(op::GetVariable).Push({"filters"}).Op(op::GetMember).Op(op::SetVariable);
    a.Push({"count"}).Push({"f"}).Op(op::GetVariable).Push({"length"}).Op(op::GetMember).Op(op::SetVariable);
    // Stores f[0][name] in the script variable var.
    auto field = [&](const char* var, const char* name) {
        a.Push({var}).Push({"f"}).Op(op::GetVariable).Push({0}).Op(op::GetMember).Push({name}).Op(op::GetMember);
        a.Op(op::SetVariable);
    };
    field("distance", "distance");
    field("angle", "angle");
    field("alpha", "alpha");
    field("quality", "quality");
    field("inner", "inner");
    a.Push({"isShadow"}).Push({"f"}).Op(op::GetVariable).Push({0}).Op(op::GetMember);
    a.Push({"flash"}).Op(op::GetVariable).Push({"filters"}).Op(op::GetMember).Push({"DropShadowFilter"});
    // isShadow = f[0] instanceof flash.filters.DropShadowFilter, so the returned copy keeps its
    // class.
    a.Op(op::GetMember).Op(op::InstanceOf).Op(op::SetVariable);
    // Changing the copy leaves the clip's filter alone.
    a.Push({"f"}).Op(op::GetVariable).Push({0}).Op(op::GetMember).Push({"distance", 1}).Op(op::SetMember);
    a.Push({"after"}).Push({"box"}).Op(op::GetVariable).Push({"filters"}).Op(op::GetMember).Push({0});
    a.Op(op::GetMember).Push({"distance"}).Op(op::GetMember).Op(op::SetVariable);
    // clone() copies a filter of the script's own.
    a.Push({0});
    NewFilter(a, "BlurFilter", {7, 2, 3});
    // StackSwap moves the name "cloned" under the clone so GetMember and SetVariable see the name,
    // then the value.
    a.Push({"clone"}).Op(op::CallMethod).Push({"cloned"}).Op(op::StackSwap).Push({"blurX"}).Op(op::GetMember);
    a.Op(op::SetVariable);
    // Defaults of a filter made without arguments.
    NewFilter(a, "GlowFilter", {});
    a.Push({"glowColor"}).Op(op::StackSwap).Push({"color"}).Op(op::GetMember).Op(op::SetVariable);
    // RunMovie plays the frame and keeps its state so Var can read the script variables as text.
    auto movie = flashtest::RunMovie(flashtest::OneFrame(a, 8));
    // alpha comes back as 0.501960784313725, which is 128/255, not the 0.5 given; after staying 10
    // shows that setting distance on f's copy did not reach the clip.
    const struct {
        const char* name;
        const char* value;
    } expected[] = {{"count", "1"},       {"distance", "10"}, {"angle", "90"},  {"alpha", "0.501960784313725"},
                    {"quality", "2"},     {"inner", "true"},  {"isShadow", "true"}, {"after", "10"},
                    {"cloned", "7"},      {"glowColor", "16711680"}};
    for (const auto& e : expected) EXPECT_EQ(flashtest::Var(movie.state, e.name), e.value) << e.name;
}

TEST(ScriptFilters, SetMaskWithBothClipsCachedMasksByAlpha) {
    // "box" masked by "veil", a half-transparent square over its red part.
    A a = Box();
    // Depth 2 keeps veil from taking box's depth 1.
    a.Push({2, "veil", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    // Black at alpha 50 across the full 100 x 100 area, so the mask's outline covers both squares.
    CallOn(a, "veil", "beginFill", {0x000000, 50});
    CallOn(a, "veil", "moveTo", {0, 0});
    CallOn(a, "veil", "lineTo", {100, 0});
    CallOn(a, "veil", "lineTo", {100, 100});
    CallOn(a, "veil", "lineTo", {0, 100});
    CallOn(a, "veil", "endFill", {});
    // box.setMask(veil): veil is resolved first as the single argument.
    a.Push({"veil"}).Op(op::GetVariable).Push({1, "box"}).Op(op::GetVariable).Push({"setMask"}).Op(op::CallMethod);
    a.Op(op::Pop);
    // cached is a copy taken before caching, so a alone masks by shape.
    A cached = a;
    for (const char* clip : {"box", "veil"})
        cached.Push({clip}).Op(op::GetVariable).Push({"cacheAsBitmap", true}).Op(op::SetMember);
    // Masking by shape only cuts to veil's outline, which covers the whole square, so red stays
    // red.
    ExpectPixels(a, {{30, 30, 0xFF0000, 2}}, "shape mask");
    // With both clips cached the mask uses veil's alpha 50, so the red is half shown and reads
    // 0xFF8080 within 3.
    ExpectPixels(cached, {{30, 30, 0xFF8080, 3}}, "alpha mask");
}

TEST(ScriptScrollRect, ShowsThePartOfTheClipItNames) {
    A a = Box();
    // Show x 40..60, y 20..40 of the clip's own space at its origin: the blue square.
    a.Push({"box"}).Op(op::GetVariable).Push({"scrollRect", 20, 20, 20, 40, 4, "flash"}).Op(op::GetVariable);
    a.Push({"geom"}).Op(op::GetMember).Push({"Rectangle"}).Op(op::NewMethod).Op(op::SetMember);
    // read adds the getters to a copy so the painted script a stays as it is.
    A read = a;
    read.Push({"w"}).Push({"box"}).Op(op::GetVariable).Push({"scrollRect"}).Op(op::GetMember).Push({"width"});
    read.Op(op::GetMember).Op(op::SetVariable);
    read.Push({"x"}).Push({"box"}).Op(op::GetVariable).Push({"scrollRect"}).Op(op::GetMember).Push({"x"});
    read.Op(op::GetMember).Op(op::SetVariable);
    read.Push({"clipWidth"}).Push({"box"}).Op(op::GetVariable).Push({"_width"}).Op(op::GetMember).Op(op::SetVariable);
    // The blue square now shows at 0..20: (10, 10) is blue, (25, 10) lies outside the rectangle,
    // and the squares' own spots (30, 30) and (50, 30) are white.
    ExpectPixels(a, {{10, 10, 0x0000FF}, {25, 10, kWhite}, {30, 30, kWhite}, {50, 30, kWhite}}, "scrolled");
    auto movie = flashtest::RunMovie(flashtest::OneFrame(read, 8));
    EXPECT_EQ(flashtest::Var(movie.state, "w"), "20");
    EXPECT_EQ(flashtest::Var(movie.state, "x"), "40");
    // _width reports the rectangle's 20 px, not the 40 px the two squares span.
    EXPECT_EQ(flashtest::Var(movie.state, "clipWidth"), "20");

    A moved = a;  // the clip's own matrix carries the shown part
    // _x 50 and _xscale 200 place the 20 px view at x 50..90: (55, 10) and (85, 10) are blue, (95,
    // 10) beyond it white.
    moved.Push({"box"}).Op(op::GetVariable).Push({"_x", 50}).Op(op::SetMember);
    moved.Push({"box"}).Op(op::GetVariable).Push({"_xscale", 200}).Op(op::SetMember);
    ExpectPixels(moved, {{10, 10, kWhite}, {55, 10, 0x0000FF}, {85, 10, 0x0000FF}, {95, 10, kWhite}},
                 "scrolled, moved and stretched");

    A removed = a;
    // Assigning undefined takes the rectangle away, so both squares paint at their drawn positions
    // again.
    removed.Push({"box"}).Op(op::GetVariable).Push({"scrollRect"}).Push({Undefined{}}).Op(op::SetMember);
    ExpectPixels(removed, {{10, 10, kWhite}, {30, 30, 0xFF0000}, {50, 30, 0x0000FF}}, "rectangle taken away");
}

}  // namespace
