// Graphics paths in scripts: drawTriangles with culling and overlaps, drawPath with its
// winding rules, getRect against getBounds, and the errors of bad triangle lists.
#include <gtest/gtest.h>

#include "as3_movie.h"

namespace {

using namespace as3test;

// Drawing calls on the document's own graphics, with numbers and arrays of numbers.
struct Painter {
    As3Movie& a;
    Code& c;
    using Arg = std::variant<int32_t, std::string, std::vector<int32_t>, std::nullptr_t>;

    void Push(Code& x, const Arg& v) {
        if (auto* i = std::get_if<int32_t>(&v)) {
            x.Op(kPushInt, a.b.Int(*i));
        } else if (auto* s = std::get_if<std::string>(&v)) {
            x.Op(kPushString, a.b.String(*s));
        } else if (auto* list = std::get_if<std::vector<int32_t>>(&v)) {
            for (int32_t n : *list) x.Op(kPushInt, a.b.Int(n));
            x.Op(kNewArray, static_cast<uint32_t>(list->size()));
        } else {
            x.Op(kPushNull);
        }
    }
    void Call(uint8_t local, const char* method, const std::vector<Arg>& args) {
        c.Op(local).Op(kGetProperty, a.b.QName("graphics"));
        for (const Arg& v : args) Push(c, v);
        c.Op(kCallPropVoid, a.b.QName(method), static_cast<uint32_t>(args.size()));
    }
};

std::vector<int32_t> Square(int32_t x, int32_t y, int32_t side) {
    return {x, y, x + side, y, x + side, y + side, x, y + side, x, y};
}

TEST(Avm2Graphics, TrianglesAndPathsFillAsTheReferencePlayerFillsThem) {
    As3Movie a;
    Painter p{a, a.ctor};
    p.Call(kGetLocal0, "beginFill", {0xFF0000});
    // The same triangle twice, turned opposite ways: overlapping triangles never cancel.
    p.Call(kGetLocal0, "drawTriangles", {std::vector<int32_t>{0, 0, 40, 0, 0, 40, 0, 0, 0, 40, 40, 0}});
    // Clockwise on the screen: culled as positive, kept as negative; indices pick corners.
    p.Call(kGetLocal0, "drawTriangles", {std::vector<int32_t>{60, 0, 100, 0, 60, 40}, nullptr, nullptr,
                                         std::string("positive")});
    p.Call(kGetLocal0, "drawTriangles", {std::vector<int32_t>{0, 0, 120, 0, 160, 0, 120, 40}, std::vector<int32_t>{1, 2, 3},
                                         nullptr, std::string("negative")});
    // Two squares, one inside the other and turned the same way: a hole by even-odd, none
    // by non-zero winding.
    std::vector<int32_t> commands{1, 2, 2, 2, 2, 1, 2, 2, 2, 2};
    for (auto [x, winding] : {std::pair{0, "evenOdd"}, std::pair{60, "nonZero"}}) {
        std::vector<int32_t> data = Square(x, 50, 40), inner = Square(x + 10, 60, 20);
        data.insert(data.end(), inner.begin(), inner.end());
        p.Call(kGetLocal0, "drawPath", {commands, data, std::string(winding)});
    }
    // A data list that runs out ends the path where it is.
    p.Call(kGetLocal0, "drawPath", {std::vector<int32_t>{1, 2, 2, 2}, std::vector<int32_t>{120, 50, 160, 50, 160, 90, 120}});
    p.Call(kGetLocal0, "endFill", {});
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    std::string out;
    player.SetTraceSink([&](const std::string& line) { out += line + "\n"; });
    flashtest::Load(player, dir, a.Movie({}, 1));
    EXPECT_EQ(out, "");
    player.SetSize(200, 100);
    platform::TBitmap shot = flashtest::Paint(player);
    struct Case {
        int x, y;
        uint32_t colour;
        const char* what;
    } cases[] = {
        {8, 8, 0xFF0000, "two opposite triangles over each other"},
        {68, 8, 0xFFFFFF, "a clockwise triangle culled as positive"},
        {128, 8, 0xFF0000, "the same kept as negative, drawn from indices"},
        {20, 70, 0xFFFFFF, "the even-odd hole"},
        {5, 55, 0xFF0000, "around the even-odd hole"},
        {80, 70, 0xFF0000, "no hole by non-zero winding"},
        {150, 60, 0xFF0000, "the triangle of a path whose data ran out"},
        {125, 85, 0xFFFFFF, "beyond the last whole command"},
    };
    for (const Case& k : cases) EXPECT_EQ(flashtest::PixelAt(shot, k.x, k.y), k.colour) << k.what;
}

TEST(Avm2Graphics, GetRectLeavesOutTheWidthOfLinesAndBadTriangleListsRaise) {
    As3Movie a;
    Painter p{a, a.ctor};
    p.Call(kGetLocal0, "lineStyle", {10});
    p.Call(kGetLocal0, "drawRect", {0, 0, 10, 10});
    for (const char* method : {"getBounds", "getRect"})
        a.Trace(a.ctor, [&](Code& x) { x.Op(kGetLocal0).Op(kGetLocal0).Op(kCallProperty, a.b.QName(method), 1); });
    p.Call(kGetLocal0, "drawTriangles", {std::vector<int32_t>{0, 0, 10, 0, 0}});
    EXPECT_EQ(Play(a.Movie({}, 1), 1),
              "(x=-5, y=-5, w=20, h=20)\n(x=0, y=0, w=10, h=10)\n"
              "ArgumentError: Error #2004: One of the parameters is invalid.\n"
              "\tat flash.display::Graphics/drawTriangles()\n\tat Main()\n");
}

TEST(Avm2Graphics, AnOpaqueBackgroundFillsTheBoundsBehindTheObject) {
    // A red circle of radius 40 at (50, 50) with a green background; its twin at (150, 50)
    // has its background taken away again.
    As3Movie a;
    Code& c = a.ctor;
    Painter p{a, c};
    uint32_t background = a.b.QName("opaqueBackground");
    for (uint8_t local : {kGetLocal1, kGetLocal2}) {
        New(a, c, "flash.display", "Shape", {});
        c.Op(local == kGetLocal1 ? kSetLocal1 : kSetLocal2);
        p.Call(local, "beginFill", {0xFF0000});
        p.Call(local, "drawCircle", {local == kGetLocal1 ? 50 : 150, 50, 40});
        c.Op(local).Op(kPushInt, a.b.Int(0x00FF00)).Op(kSetProperty, background);
        c.Op(kGetLocal0).Op(local).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    }
    c.Op(kGetLocal2).Op(kPushNull).Op(kSetProperty, background);
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, background); });
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal2).Op(kGetProperty, background); });
    LoadedMovie run(a.Movie({}, 1));
    platform::TBitmap shot = flashtest::Paint(run.player);
    EXPECT_EQ(run.out, "65280\nnull\n");
    EXPECT_EQ(flashtest::PixelAt(shot, 50, 50), 0xFF0000u) << "the circle over its background";
    EXPECT_EQ(flashtest::PixelAt(shot, 15, 15), 0x00FF00u) << "the corner of its bounds";
    EXPECT_EQ(flashtest::PixelAt(shot, 115, 15), 0xFFFFFFu) << "no background once it is null";
}

TEST(Avm2Graphics, AnUnknownPathCommandEndsThePathAndNoOpsAreSkipped) {
    // Square corners (0,0) (40,0) (40,40) (0,40) with a command between the third and the
    // fourth: a no-op leaves the square whole, an unknown command leaves a triangle.
    struct Case {
        int32_t between;
        uint32_t belowTheDiagonal;
        const char* what;
    } cases[] = {{0, 0xFF0000, "a no-op"}, {7, 0xFFFFFF, "an unknown command"}, {-1, 0xFFFFFF, "a negative one"}};
    for (const Case& k : cases) {
        As3Movie a;
        Painter p{a, a.ctor};
        p.Call(kGetLocal0, "beginFill", {0xFF0000});
        p.Call(kGetLocal0, "drawPath", {std::vector<int32_t>{1, 2, 2, k.between, 2},
                                        std::vector<int32_t>{0, 0, 40, 0, 40, 40, 0, 40}});
        p.Call(kGetLocal0, "endFill", {});
        testsupport::TempDir dir;
        flash::TFlashPlayer player;
        flashtest::Load(player, dir, a.Movie({}, 1));
        player.SetSize(200, 100);
        platform::TBitmap shot = flashtest::Paint(player);
        EXPECT_EQ(flashtest::PixelAt(shot, 30, 10), 0xFF0000u) << k.what;
        EXPECT_EQ(flashtest::PixelAt(shot, 10, 30), k.belowTheDiagonal) << k.what;
    }
}

TEST(Avm2Graphics, GraphicsPathRaisesItsErrorsThroughThrowErrorAsTheReferenceBytecodeDoes) {
    // new GraphicsPath(null, null, "sideways") in the document's constructor, uncaught.
    As3Movie a;
    Code& c = a.ctor;
    uint32_t cls = a.b.QName("GraphicsPath", a.b.PackageNs("flash.display"));
    c.Op(kFindPropStrict, cls).Op(kPushNull).Op(kPushNull).Op(kPushString, a.b.String("sideways"));
    c.Op(kConstructProp, cls, 3).Op(kPop);
    EXPECT_EQ(Play(a.Movie({}, 1), 1),
              "ArgumentError: Error #2008: Parameter winding must be one of the accepted values.\n"
              "\tat Error$/throwError()\n\tat flash.display::GraphicsPath()\n\tat Main()\n");
}

}  // namespace
