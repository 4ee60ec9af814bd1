// What scripts put on the stage: the drawing API, masks set by setMask, text fields
// made by createTextField and fields showing variables, checked in painted pixels.
#include <gtest/gtest.h>

#include "flash/avm1/action_interpreter.h"
#include "flash/avm1/script_test_util.h"
#include "flash/movie/action_reader.h"
#include "flash/player_test_util.h"

using namespace swftest;
using flashtest::Paint;
using flashtest::PixelAt;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

constexpr uint32_t kWhite = 0xFFFFFF;

// target.method(args...): args given first to last.
A& CallOn(A& a, const char* target, const char* method, std::vector<PushItem> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
    a.Push({int(args.size()), target}).Op(op::GetVariable).Push({method}).Op(op::CallMethod).Op(op::Pop);
    return a;
}

// A square path from (x, y), side s, in pixels.
A& Square(A& a, const char* target, int x, int y, int s) {
    CallOn(a, target, "moveTo", {x, y});
    CallOn(a, target, "lineTo", {x + s, y});
    CallOn(a, target, "lineTo", {x + s, y + s});
    CallOn(a, target, "lineTo", {x, y + s});
    return CallOn(a, target, "lineTo", {x, y});
}

struct PixelCheck {
    int x, y;
    uint32_t rgb;
    int tolerance = 0;  // largest difference in a channel
};

struct Case {
    const char* name;
    A script;
    std::vector<PixelCheck> pixels;
    uint8_t version = 8;
};

class ScriptDrawing : public ::testing::Test {
protected:
    void Check(const Case& c) {
        MovieBuilder m;
        m.version = c.version;
        m.frame = {0, 2000, 0, 2000};  // 100 x 100 px
        m.Add(DoAction(c.script)).Add(ShowFrame());
        flash::TFlashPlayer player;
        flashtest::Load(player, dir, m);
        player.SetSize(100, 100);
        platform::TBitmap b = Paint(player);
        for (const PixelCheck& p : c.pixels)
            EXPECT_LE(flashtest::ChannelDistance(PixelAt(b, p.x, p.y), p.rgb), p.tolerance)
                << c.name << " at (" << p.x << ", " << p.y << "): " << std::hex << PixelAt(b, p.x, p.y);
    }
    testsupport::TempDir dir;
};

TEST_F(ScriptDrawing, TheDrawingApiFillsStrokesAndLayers) {
    A filled;
    CallOn(filled, "_root", "lineStyle", {4, 0x00FF00, 100});
    CallOn(filled, "_root", "beginFill", {0xFF0000, 100});
    Square(filled, "_root", 20, 20, 40);
    CallOn(filled, "_root", "endFill", {});

    A layered;  // a blue square, then an overlapping red one: the later fill lies above
    CallOn(layered, "_root", "beginFill", {0x0000FF});
    Square(layered, "_root", 10, 10, 40);
    CallOn(layered, "_root", "endFill", {});
    CallOn(layered, "_root", "beginFill", {0xFF0000});
    Square(layered, "_root", 30, 30, 40);
    CallOn(layered, "_root", "endFill", {});

    A closed;  // endFill closes the outline, stroking the closing edge too
    CallOn(closed, "_root", "lineStyle", {2, 0x000000});
    CallOn(closed, "_root", "beginFill", {0xFFFF00});
    CallOn(closed, "_root", "moveTo", {20, 20});
    CallOn(closed, "_root", "lineTo", {80, 20});
    CallOn(closed, "_root", "lineTo", {80, 80});
    CallOn(closed, "_root", "endFill", {});

    A open;  // never ended: still shown closed, the closing edge stroked
    CallOn(open, "_root", "lineStyle", {2, 0x000000});
    CallOn(open, "_root", "beginFill", {0xFFFF00});
    CallOn(open, "_root", "moveTo", {20, 20});
    CallOn(open, "_root", "lineTo", {80, 20});
    CallOn(open, "_root", "lineTo", {80, 80});

    A gradient;  // a linear gradient from red at the left to blue at the right of a box
    gradient.Push({"box", 0}).Op(op::InitObject).Op(op::SetVariable);
    for (auto [field, value] : std::vector<std::pair<const char*, PushItem>>{
             {"matrixType", "box"}, {"x", 0}, {"y", 0}, {"w", 100}, {"h", 100}, {"r", 0}})
        gradient.Push({"box"}).Op(op::GetVariable).Push({field, value}).Op(op::SetMember);
    gradient.Push({"box"}).Op(op::GetVariable);
    gradient.Push({255, 0, 2}).Op(op::InitArray).Push({100, 100, 2}).Op(op::InitArray);
    gradient.Push({0x0000FF, 0xFF0000, 2}).Op(op::InitArray).Push({"linear", 5, "_root"}).Op(op::GetVariable);
    gradient.Push({"beginGradientFill"}).Op(op::CallMethod).Op(op::Pop);
    Square(gradient, "_root", 0, 0, 100);
    CallOn(gradient, "_root", "endFill", {});

    A cleared = filled;
    CallOn(cleared, "_root", "clear", {});

    A old = filled;  // SWF 5 movies do not have the drawing methods

    std::vector<Case> cases = {
        {"fill and stroke", filled, {{40, 40, 0xFF0000}, {20, 40, 0x00FF00}, {61, 40, 0x00FF00}, {10, 10, kWhite}}},
        {"later fills lie above", layered, {{20, 20, 0x0000FF}, {40, 40, 0xFF0000}, {65, 65, 0xFF0000}}},
        {"the closing edge", closed, {{70, 40, 0xFFFF00}, {50, 50, 0x000000}, {30, 70, kWhite}}},
        {"a fill left open", open, {{70, 40, 0xFFFF00}, {50, 50, 0x000000}, {30, 70, kWhite}}},
        {"gradient", gradient, {{1, 50, 0xFF0000, 8}, {98, 50, 0x0000FF, 8}, {50, 50, 0x800080, 8}}},
        {"clear", cleared, {{40, 40, kWhite}, {20, 40, kWhite}}},
        {"nothing before SWF 6", old, {{40, 40, kWhite}}, 5},
    };
    for (const Case& c : cases) Check(c);
}

// _root.beginGradientFill(type, colors, alphas, ratios, box 0,0 100x100, extra...): the
// arrays given first to last; no box when withMatrix is false.
struct GradientCall {
    PushItem type = "linear";
    std::vector<PushItem> colors = {0xFF0000, 0x0000FF}, alphas = {100, 100}, ratios = {0, 255};
    bool withMatrix = true;
    std::vector<PushItem> extra = {};
};

A& PushArray(A& a, const std::vector<PushItem>& items) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) a.Push({*it});
    return a.Push({int(items.size())}).Op(op::InitArray);
}

A& BeginGradient(A& a, const GradientCall& g) {
    for (auto it = g.extra.rbegin(); it != g.extra.rend(); ++it) a.Push({*it});
    if (g.withMatrix) {
        a.Push({"matrixType", "box", "x", 0, "y", 0, "w", 100, "h", 100, "r", 0, 6}).Op(op::InitObject);
    }
    PushArray(a, g.ratios);
    PushArray(a, g.alphas);
    PushArray(a, g.colors);
    a.Push({g.type, int(4 + g.withMatrix + g.extra.size()), "_root"}).Op(op::GetVariable);
    return a.Push({"beginGradientFill"}).Op(op::CallMethod).Op(op::Pop);
}

TEST_F(ScriptDrawing, GradientFillsTheReferencePlayerRefuses) {
    // Each case starts a red-to-blue gradient fill, then calls beginGradientFill again as
    // given and draws a square: a refused call keeps the first fill (red at the left), a
    // call that ends the fill leaves the square unfilled.
    struct GradientCase {
        const char* name;
        GradientCall second;
        uint32_t left;  // the square's colour at its left edge
    };
    const uint32_t kRed = 0xFF0000;
    std::vector<GradientCase> cases = {
        {"a valid call replaces the fill", {.colors = {0x00FF00, 0x00FF00}}, 0x00FF00},
        {"an unknown type is refused", {.type = "LINEAR"}, kRed},
        {"null for the type is refused", {.type = Null{}, .colors = {0x00FF00, 0x00FF00}}, kRed},
        {"no type ends the fill", {.type = Undefined{}}, kWhite},
        {"no matrix ends the fill", {.colors = {0x00FF00, 0x00FF00}, .withMatrix = false}, kWhite},
        {"an undefined matrix is refused",
         {.colors = {0x00FF00, 0x00FF00}, .withMatrix = false, .extra = {Undefined{}}}, kRed},
        {"a matrix that is a number is refused", {.colors = {0x00FF00, 0x00FF00}, .withMatrix = false, .extra = {5}}, kRed},
        {"more than eight arguments are refused",
         {.colors = {0x00FF00, 0x00FF00}, .extra = {"pad", "RGB", 0, "invalid"}}, kRed},
        {"arrays of different lengths are refused", {.colors = {0x00FF00, 0x00FF00}, .ratios = {255}}, kRed},
        {"a ratio below 0 is refused", {.colors = {0x00FF00, 0x00FF00}, .ratios = {-1, 255}}, kRed},
        {"a ratio above 255 is refused", {.colors = {0x00FF00, 0x00FF00}, .ratios = {0, 256}}, kRed},
        {"ratios are cut toward zero", {.colors = {0x00FF00, 0x00FF00}, .ratios = {-0.99, 255.9}}, 0x00FF00},
        {"no colours paint black", {.colors = {}, .alphas = {}, .ratios = {}}, 0x000000},
        {"colours that are not numbers are black", {.colors = {"255", "255"}}, 0x000000},
        {"alphas that are not numbers are clear", {.colors = {0x00FF00, 0x00FF00}, .alphas = {Undefined{}, "100"}}, kWhite},
    };
    for (const GradientCase& g : cases) {
        Case c{g.name, A{}, {{1, 50, g.left, 8}}};
        BeginGradient(c.script, GradientCall{});
        BeginGradient(c.script, g.second);
        Square(c.script, "_root", 0, 0, 100);
        CallOn(c.script, "_root", "endFill", {});
        Check(c);
    }
}

TEST(ScriptDrawingBounds, AnEmptyClipReportsTheLargestTwipsValueOnEverySide) {
    A a;
    a.Push({1, "e", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    auto traceBound = [&](const char* side, bool inRoot) {
        if (inRoot) a.Push({"_root"}).Op(op::GetVariable).Push({1});
        else a.Push({0});
        a.Push({"e"}).Op(op::GetVariable).Push({"getBounds"}).Op(op::CallMethod);
        a.Push({side}).Op(op::GetMember).Op(op::Trace);
    };
    traceBound("xMin", false);
    traceBound("yMax", false);
    traceBound("xMax", true);  // carried into another clip's space
    CallOn(a, "e", "beginFill", {0});
    Square(a, "e", 10, 10, 20);
    traceBound("xMax", false);
    MovieBuilder m;
    m.version = 8;
    m.Add(DoAction(a)).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m), "6710886.35\n6710886.35\n6710886.4\n30\n");
}

// Traces target.method(args...).
A& TraceCall(A& a, const char* target, const char* method, std::vector<PushItem> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
    a.Push({int(args.size()), target}).Op(op::GetVariable).Push({method}).Op(op::CallMethod).Op(op::Trace);
    return a;
}

A& MakeClip(A& a, const char* name, int depth) {
    a.Push({depth, name, 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod);
    return a.Op(op::Pop);
}

TEST(ScriptDrawingBounds, LinesSpreadTheBoxByTheirWholeWidthAndCurvesByTheirControlPoint) {
    A a;
    MakeClip(a, "c", 1);
    CallOn(a, "c", "lineStyle", {4, 0});
    CallOn(a, "c", "moveTo", {10, 10});
    CallOn(a, "c", "lineTo", {50, 10});
    CallOn(a, "c", "curveTo", {70, 30, 50, 50});  // reaches x = 60; its control point, 70
    CallOn(a, "c", "lineStyle", {0, 0});          // a hairline spreads nothing
    CallOn(a, "c", "lineTo", {50, 80});
    for (const char* side : {"xMin", "xMax", "yMin", "yMax"}) {
        a.Push({0, "c"}).Op(op::GetVariable).Push({"getBounds"}).Op(op::CallMethod);
        a.Push({side}).Op(op::GetMember).Op(op::Trace);
    }
    EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(a)), "6\n74\n6\n80\n");
}

TEST(ScriptHitTest, PointsOnTheStageAndBoxesOfTwoClips) {
    A a;
    // A triangle (10,10) (50,10) (10,50), moved 100 px right: its box takes (145, 45), its
    // shape does not.
    MakeClip(a, "t", 1);
    CallOn(a, "t", "beginFill", {0});
    CallOn(a, "t", "moveTo", {10, 10});
    CallOn(a, "t", "lineTo", {50, 10});
    CallOn(a, "t", "lineTo", {10, 50});
    CallOn(a, "t", "endFill", {});
    a.Push({"t"}).Op(op::GetVariable).Push({"_x", 100}).Op(op::SetMember);
    MakeClip(a, "near", 2);  // a square whose box meets the triangle's
    CallOn(a, "near", "beginFill", {0});
    Square(a, "near", 140, 40, 20);
    MakeClip(a, "far", 3);
    CallOn(a, "far", "beginFill", {0});
    Square(a, "far", 0, 0, 5);
    TraceCall(a, "t", "hitTest", {120, 20, true});   // inside the shape
    TraceCall(a, "t", "hitTest", {20, 20, true});    // the same point in the clip's own space
    TraceCall(a, "t", "hitTest", {145, 45, true});   // in the box, off the shape
    TraceCall(a, "t", "hitTest", {145, 45, false});
    TraceCall(a, "t", "hitTest", {105, 20, false});  // left of the box
    for (const char* other : {"near", "far"})
        a.Push({other}).Op(op::GetVariable).Push({1, "t"}).Op(op::GetVariable).Push({"hitTest"})
            .Op(op::CallMethod).Op(op::Trace);
    a.Push({"t"}).Op(op::GetVariable).Push({"_visible", false}).Op(op::SetMember);
    TraceCall(a, "t", "hitTest", {120, 20, true});  // hidden clips still answer
    TraceCall(a, "t", "hitTest", {});
    EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(a)),
              "true\nfalse\nfalse\ntrue\nfalse\ntrue\nfalse\ntrue\nfalse\n");
}

TEST(ScriptHitTest, ClosingAFillLeavesThePenWhereTheLastLineEnded) {
    A a;
    MakeClip(a, "c", 1);
    CallOn(a, "c", "beginFill", {0x00FF00});
    CallOn(a, "c", "moveTo", {0, 0});
    CallOn(a, "c", "lineTo", {0, 40});
    CallOn(a, "c", "lineTo", {40, 40});
    // The next fill closes this one back to (0, 0) but starts from (40, 40): its two lines
    // go up and down one side and enclose nothing.
    CallOn(a, "c", "beginFill", {0x0000FF});
    CallOn(a, "c", "lineTo", {40, 0});
    CallOn(a, "c", "lineTo", {40, 40});
    CallOn(a, "c", "endFill", {});
    TraceCall(a, "c", "hitTest", {5, 30, true});
    TraceCall(a, "c", "hitTest", {30, 5, true});
    EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(a)), "true\nfalse\n");
}

// hitTest(x, y, shapeFlag) takes a point of the stage: without the flag the clip's box
// counts, with it only what the clip draws. hitTest(other) asks whether the boxes meet.
TEST(ScriptDrawingBounds, HitTestMeetsTheBoxOrTheDrawnShape) {
    A a;
    int depth = 0;
    for (const char* name : {"tri", "far", "e"})
        a.Push({++depth, name, 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    a.Push({"tri"}).Op(op::GetVariable).Push({"_x", 50}).Op(op::SetMember);
    // A triangle with corners (0, 0), (40, 0) and (0, 40) of tri, so (50..90, 0..40) on the stage.
    CallOn(a, "tri", "beginFill", {0});
    CallOn(a, "tri", "moveTo", {0, 0});
    CallOn(a, "tri", "lineTo", {40, 0});
    CallOn(a, "tri", "lineTo", {0, 40});
    CallOn(a, "tri", "lineTo", {0, 0});
    CallOn(a, "tri", "endFill", {});
    CallOn(a, "far", "beginFill", {0});
    Square(a, "far", 85, 35, 10);
    auto hit = [&](const char* clip, std::vector<PushItem> args) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
        a.Push({int(args.size()), clip}).Op(op::GetVariable).Push({"hitTest"}).Op(op::CallMethod).Op(op::Trace);
    };
    hit("tri", {55, 5, true});    // on the triangle
    hit("tri", {85, 35, false});  // in its box only
    hit("tri", {85, 35, true});
    hit("tri", {5, 5, false});    // left of it: the clip's own space is not the stage's
    a.Push({"far"}).Op(op::GetVariable).Push({1, "tri"}).Op(op::GetVariable).Push({"hitTest"}).Op(op::CallMethod).Op(op::Trace);
    a.Push({"tri"}).Op(op::GetVariable).Push({1, "e"}).Op(op::GetVariable).Push({"hitTest"}).Op(op::CallMethod).Op(op::Trace);
    MovieBuilder m;
    m.version = 7;
    m.Add(DoAction(a)).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m), "true\ntrue\nfalse\nfalse\ntrue\nfalse\n");
}

TEST_F(ScriptDrawing, ClipsOfOneNameKeepTheirOwnDrawings) {
    // Two clips both named "mc": each reference draws into its own clip.
    A a;
    for (int i = 0; i < 2; ++i) {
        a.Push({i + 1, "mc", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod);
        a.StoreRegister(1).Op(op::Pop);
        a.Push({0xFF0000, 1, Reg{1}, "beginFill"}).Op(op::CallMethod).Op(op::Pop);
        for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {20, 0}, {20, 20}, {0, 20}})
            a.Push({y, x + 50 * i, 2, Reg{1}, x == 0 && y == 0 ? "moveTo" : "lineTo"}).Op(op::CallMethod).Op(op::Pop);
        a.Push({0, Reg{1}, "endFill"}).Op(op::CallMethod).Op(op::Pop);
    }
    Check({"two clips", a, {{10, 10, 0xFF0000}, {60, 10, 0xFF0000}, {35, 10, kWhite}}});
}

TEST_F(ScriptDrawing, SetMaskShowsAClipOnlyWhereItsMaskHasContent) {
    A a;
    a.Push({1, "big", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    a.Push({2, "hole", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    CallOn(a, "big", "beginFill", {0xFF0000});
    Square(a, "big", 0, 0, 100);
    CallOn(a, "hole", "beginFill", {0x00FF00});
    Square(a, "hole", 40, 40, 20);
    A masked = a;
    masked.Push({"hole"}).Op(op::GetVariable).Push({1, "big"}).Op(op::GetVariable).Push({"setMask"}).Op(op::CallMethod).Op(op::Pop);
    A unmasked = masked;
    unmasked.Push({Null{}, 1, "big"}).Op(op::GetVariable).Push({"setMask"}).Op(op::CallMethod).Op(op::Pop);
    Check({"masked", masked, {{50, 50, 0xFF0000}, {10, 10, kWhite}, {90, 90, kWhite}}});
    Check({"mask ended", unmasked, {{10, 10, 0xFF0000}, {50, 50, 0x00FF00}}});
}

// setMask takes a clip, a target path or a variable naming one; what names no clip leaves
// the mask as it was and answers false, no argument at all answers undefined. A mask is
// its fills alone: its wide line lets nothing through.
TEST_F(ScriptDrawing, SetMaskArgumentsAndWhatTheyAnswer) {
    A base;
    base.Push({1, "big", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    base.Push({2, "hole", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    CallOn(base, "big", "beginFill", {0xFF0000});
    Square(base, "big", 0, 0, 100);
    CallOn(base, "hole", "lineStyle", {10, 0x000000});
    CallOn(base, "hole", "beginFill", {0x00FF00});
    Square(base, "hole", 40, 40, 20);
    base.Push({"held", "hole"}).Op(op::GetVariable).Op(op::SetVariable);
    auto setMask = [](A& a, std::vector<PushItem> args) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
        a.Push({int(args.size()), "big"}).Op(op::GetVariable).Push({"setMask"}).Op(op::CallMethod).Op(op::Trace);
    };
    auto byClip = [](A& a) {
        a.Push({"hole"}).Op(op::GetVariable).Push({1, "big"}).Op(op::GetVariable).Push({"setMask"}).Op(op::CallMethod).Op(op::Pop);
    };
    struct MaskCase {
        const char* name;
        bool maskedFirst;  // set a mask by clip value before the call
        std::vector<PushItem> args;
        const char* answer;
        bool masked;
    };
    const MaskCase cases[] = {
        {"a sibling's name", false, {"hole"}, "true\n", true},
        {"a path from the root", false, {"_root.hole"}, "true\n", true},
        {"a level path", false, {"_level0:hole"}, "true\n", true},
        {"a variable holding the clip", false, {"held"}, "true\n", true},
        {"a name of nothing", false, {"missing"}, "false\n", false},
        {"a name of nothing keeps the mask", true, {"missing"}, "false\n", true},
        {"no argument changes nothing", true, {}, "undefined\n", true},
        {"null ends the mask", true, {Null{}}, "true\n", false},
        {"undefined ends the mask", true, {Undefined{}}, "true\n", false},
    };
    for (const MaskCase& c : cases) {
        A a = base;
        if (c.maskedFirst) byClip(a);
        setMask(a, c.args);
        MovieBuilder m;
        m.version = 8;
        m.frame = {0, 2000, 0, 2000};
        m.Add(DoAction(a)).Add(ShowFrame());
        EXPECT_EQ(flashtest::Traced(m), c.answer) << c.name;
        if (c.masked) Check({c.name, a, {{50, 50, 0xFF0000}, {10, 10, kWhite}, {37, 50, kWhite}}});
        else Check({c.name, a, {{10, 10, 0xFF0000}, {50, 50, 0x00FF00}}});
    }
    A object = base;  // a plain object is no target, whatever it prints as
    object.Push({0}).Op(op::InitObject);
    object.Push({1, "big"}).Op(op::GetVariable).Push({"setMask"}).Op(op::CallMethod).Op(op::Trace);
    MovieBuilder m;
    m.version = 8;
    m.Add(DoAction(object)).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m), "false\n");
    Check({"an object", object, {{10, 10, 0xFF0000}, {50, 50, 0x00FF00}}});
}

// A name read through a getter that removes the clip being masked: the call gives false.
TEST(ScriptDrawingMask, SetMaskOnAClipAGetterRemovesGivesFalse) {
    A a;
    a.Push({1, "big", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    a.Push({2, "hole", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    a.Push({"big"}).Op(op::GetVariable).StoreRegister(1).Op(op::Pop);
    a.Push({Null{}});
    A getter;
    getter.Push({0, "big"}).Op(op::GetVariable).Push({"removeMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    getter.Push({"got"}).Op(op::Trace);
    getter.Push({"hole"}).Op(op::GetVariable).Op(op::Return);
    a.DefineFunction("", {}, getter);
    a.Push({"g", 3, "_root"}).Op(op::GetVariable).Push({"addProperty"}).Op(op::CallMethod).Op(op::Pop);
    a.Push({"g", 1, Reg{1}, "setMask"}).Op(op::CallMethod).Op(op::Trace);
    MovieBuilder m;
    m.version = 8;
    m.Add(DoAction(a)).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m), "got\nfalse\n");
}

TEST_F(ScriptDrawing, TextFieldsScriptsMake) {
    A a;
    a.Push({40, 60, 20, 20, 1, "t", 6, "_root"}).Op(op::GetVariable).Push({"createTextField"}).Op(op::CallMethod).Op(op::Pop);
    a.Push({"t"}).Op(op::GetVariable).Push({"background", true}).Op(op::SetMember);
    a.Push({"t"}).Op(op::GetVariable).Push({"backgroundColor", 0x0000FF}).Op(op::SetMember);
    a.Push({"t"}).Op(op::GetVariable).Push({"border", true}).Op(op::SetMember);
    a.Push({"t"}).Op(op::GetVariable).Push({"borderColor", 0xFF0000}).Op(op::SetMember);
    Check({"background and border", a, {{50, 50, 0x0000FF}, {20, 40, 0xFF0000}, {80, 50, 0xFF0000}, {10, 10, kWhite}}});
}

// A field scrolled sideways shows its text moved left: the letters at its start leave
// the field and the spaces after them take their place.
TEST_F(ScriptDrawing, AFieldScrolledSidewaysShowsItsTextMovedLeft) {
    auto darkPixels = [&](bool scrolled) {
        A a;
        a.Push({30, 100, 0, 0, 1, "t", 6, "_root"}).Op(op::GetVariable).Push({"createTextField"}).Op(op::CallMethod).Op(op::Pop);
        a.Push({"t"}).Op(op::GetVariable).Push({"text", std::string("WWWW") + std::string(80, ' ') + "W"}).Op(op::SetMember);
        if (scrolled) a.Push({"t"}).Op(op::GetVariable).Push({"hscroll", 100000}).Op(op::SetMember);
        MovieBuilder m;
        m.frame = {0, 2000, 0, 2000};
        m.Add(DoAction(a)).Add(ShowFrame());
        flash::TFlashPlayer player;
        flashtest::Load(player, dir, m);
        player.SetSize(100, 100);
        platform::TBitmap b = Paint(player);
        int dark = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) dark += flashtest::ChannelDistance(PixelAt(b, x, y), kWhite) > 128;
        return dark;
    };
    EXPECT_GT(darkPixels(false), 20);
    EXPECT_EQ(darkPixels(true), 0);
}

TEST_F(ScriptDrawing, TheFocusedClipShowsTheFocusFrame) {
    A a;
    a.Push({1, "box", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    CallOn(a, "box", "beginFill", {0x0000FF});
    Square(a, "box", 20, 20, 40);
    A enabled = a;
    enabled.Push({"box"}).Op(op::GetVariable).Push({"focusEnabled", true}).Op(op::SetMember);
    for (A* script : {&a, &enabled})
        script->Push({"box"}).Op(op::GetVariable).Push({1, "Selection"}).Op(op::GetVariable).Push({"setFocus"})
            .Op(op::CallMethod).Op(op::Pop);
    // Three yellow pixels inside the box's edge, only for a clip that takes the focus.
    Check({"focus taken", enabled, {{20, 40, 0xFFFF00}, {22, 40, 0xFFFF00}, {23, 40, 0x0000FF}, {59, 40, 0xFFFF00}}});
    Check({"focus refused", a, {{20, 40, 0x0000FF}}});
}

TEST(ScriptTextFields, AFieldShowsItsVariable) {
    MovieBuilder m;
    EditText field;
    field.bounds = {0, 2000, 0, 400};
    field.text = "start";
    m.Add(DefineEditText(3, field));
    m.Add(PlaceObject2(Place{.depth = 1, .characterId = 3, .name = std::string("shown")}));
    m.Add(DoAction(A().Push({"shown"}).Op(op::GetVariable).Push({"variable", "score"}).Op(op::SetMember)));
    m.Add(ShowFrame());
    m.Add(DoAction(A().SetVar("score", 42).Op(op::Stop))).Add(ShowFrame());
    auto movie = flashtest::RunMovie(m);
    auto text = [&] {
        const flash::DisplayObject* o = flashtest::Clip(movie.state, "shown");
        if (!o) return std::string("<none>");
        if (o->fieldContent) return flash::EncodeUtf8(o->fieldContent->text.Text());
        return flash::TextFieldOf(*movie.movie, *o)->initialText;
    };
    EXPECT_EQ(text(), "start");
    EXPECT_EQ(flashtest::Var(movie.state, "score"), "start");  // the field gave the variable its text
    movie.Tick();
    EXPECT_EQ(text(), "42");
}

}  // namespace
