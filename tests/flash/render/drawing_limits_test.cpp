// Drawing keeps to its limits whatever the movie asks: filters as the reference player
// limits them, worked economically past a frame's work; shapes up to a frame's work; and
// painting that stops once its asker gives up.
#include <gtest/gtest.h>

#include <cairo.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "flash/display/movie_runner.h"
#include "flash/flash_player.h"
#include "flash/movie/movie_loader.h"
#include "flash/player_test_util.h"
#include "flash/render/stage_renderer.h"
#include "flash/render/bitmap_filters.h"
#include "flash/render/shape_renderer.h"
#include "support/hostile_movies.h"

using namespace swftest;
using flashtest::PixelAt;

namespace {

struct Drawn {
    int64_t pixelWork = 0, shapeWork = 0;
    bool whole = false;
    platform::TBitmap picture;
};

// One frame of the movie drawn at width x height with the given limits.
Drawn DrawFrame(const MovieBuilder& built, const flash::DrawingLimits& limits, int width, int height,
                const std::atomic<bool>* giveUp = nullptr) {
    const Bytes bytes = built.Build();
    auto movie = flash::LoadMovie(std::span<const uint8_t>(bytes.data(), bytes.size()), flash::MovieLimits{});
    flash::MovieRunner runner(*movie, nullptr);
    flash::StageState state = runner.Load();
    flash::StageRenderer renderer(*movie, limits);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    flash::DrawingBudget budget(limits, giveUp);
    const double sx = width * 20.0 / built.frame.xMax, sy = height * 20.0 / built.frame.yMax;
    Drawn d;
    d.whole = renderer.Render(cr, state.root, flash::Matrix{sx / 20, 0, 0, sy / 20, 0, 0}, &budget);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    d.picture.SetPixelFormat(platform::TPixelFormat::pf24bit);
    d.picture.SetSize(width, height);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                d.picture.ScanLine(y)[x * 3 + c] = data[size_t(y) * cairo_image_surface_get_stride(surface) + x * 4 + c];
    cairo_surface_destroy(surface);
    d.pixelWork = budget.PixelWorkUsed();
    d.shapeWork = budget.ShapeWorkUsed();
    return d;
}

// A premultiplied image: an opaque red square in the middle of clear pixels.
std::vector<uint32_t> Square(int side, int inner) {
    std::vector<uint32_t> pixels(size_t(side) * side, 0);
    const int a = (side - inner) / 2;
    for (int y = a; y < a + inner; ++y)
        for (int x = a; x < a + inner; ++x) pixels[size_t(y) * side + x] = 0xFFFF0000u;
    return pixels;
}

// The first pixel of the middle row whose alpha reaches level.
int FirstReaching(const std::vector<uint32_t>& pixels, int side, uint32_t level) {
    for (int x = 0; x < side; ++x)
        if ((pixels[size_t(side / 2) * side + x] >> 24) >= level) return x;
    return side;
}

flash::BitmapFilter Blur(double blur, int quality) { return flash::BlurFilter{blur, blur, quality}; }

}  // namespace

// 255 blurs of the largest size and quality: their filtered bitmap would be far too large,
// so the shape is drawn without them, as the reference player draws it, at once. Blurs that
// fit a filtered bitmap but would take minutes worked as asked are worked economically
// within the frame's work, and the shape is still blurred, not left sharp.
TEST(DrawingLimits, BlurBombsStayWithinTheFramesWork) {
    const flash::DrawingLimits limits;
    const MovieBuilder bomb = BlurBombMovie();
    EXPECT_LT(bomb.Build().size(), 200u) << "a small file";
    const Drawn unfiltered = DrawFrame(bomb, limits, 550, 400);
    EXPECT_TRUE(unfiltered.whole);
    EXPECT_LT(unfiltered.pixelWork, 10'000'000);
    EXPECT_EQ(PixelAt(unfiltered.picture, 0, 200), 0xFF0000u) << "no filter on so large a bitmap";

    const Drawn heavy = DrawFrame(HeavyBlurMovie(), limits, 550, 400);
    EXPECT_TRUE(heavy.whole);
    EXPECT_LE(heavy.pixelWork, limits.framePixelWork);
    EXPECT_GT(heavy.pixelWork, limits.framePixelWork / 10);
    // Blurred, the red at the stage's edge fades into the white beyond it.
    const uint32_t edge = PixelAt(heavy.picture, 0, 200);
    EXPECT_NE(edge, 0xFF0000u) << "the filters were left out";
    EXPECT_EQ(edge >> 16, 0xFFu) << std::hex << edge;
    // The same list worked as the movie asks would cost far more than a frame may.
    const std::vector<flash::BitmapFilter> list(24, Blur(10, 15));
    EXPECT_GT(flash::FilterWork(list, 4000 * 4000), 10 * limits.framePixelWork);
}

// Economical work keeps what a blur looks like: its spread stays, its passes go.
TEST(DrawingLimits, EconomicalBlursLookLikeTheBlursAsked) {
    struct Case {
        const char* name;
        std::vector<flash::BitmapFilter> filters;
    } cases[] = {
        {"one blur of fifteen passes", {Blur(13, 15)}},
        {"three blurs in a row", {Blur(9, 3), Blur(11, 2), Blur(7, 4)}},
        {"a glow of fifteen passes", {flash::GlowFilter{{0, 0, 255, 255}, 12, 12, 2, 15}}},
    };
    for (const Case& c : cases) {
        const std::vector<flash::BitmapFilter> economical = flash::EconomicalFilters(c.filters, 3);
        std::vector<uint32_t> a = Square(160, 60), b = a;
        for (const auto& f : c.filters) flash::ApplyFilter(flash::PixelView{160, 160, 160, a.data()}, f);
        for (const auto& f : economical) flash::ApplyFilter(flash::PixelView{160, 160, 160, b.data()}, f);
        // The blur reaches as far: along the middle row the alpha rises through a quarter
        // and a half at the same places, give or take a few pixels (each pass rounds down,
        // so fifteen passes come out a shade fainter than three).
        for (uint32_t level : {32u, 128u}) {
            const int exact = FirstReaching(a, 160, level), cheap = FirstReaching(b, 160, level);
            if (level == 32) {
                EXPECT_LT(exact, 50 - 5) << c.name << ": blurred at all";
            }
            EXPECT_NEAR(exact, cheap, 3) << c.name << " at alpha " << level;
        }
        EXPECT_LT(flash::FilterWork(economical, 160 * 160), flash::FilterWork(c.filters, 160 * 160)) << c.name;
    }
    // Blurs already as cheap are kept as they are.
    const std::vector<flash::BitmapFilter> cheap{Blur(4, 1), Blur(6, 2)};
    const auto kept = flash::EconomicalFilters(cheap, 3);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(std::get<flash::BlurFilter>(kept[1]).blurX, 6);
}

// The reference player draws no filter on an object whose filtered bitmap is wider (or
// taller) than 8191 pixels.
TEST(DrawingLimits, AnObjectTooWideForItsFilterBitmapIsDrawnWithoutFilters) {
    for (int width : {8000, 9000}) {
        MovieBuilder m;
        m.version = 8;
        m.frame = {0, width * 20, 0, 40 * 20};
        // A bar 1000 px wide (an edge reaches at most 65535 twips) stretched across the stage.
        m.Add(RectangleShape(1, 0, 200, 20000, 400, {0, 0, 0, 255}));
        Filter glow;
        glow.kind = Filter::Glow;
        glow.color = {0, 0, 255, 255};
        glow.blurX = glow.blurY = 4;
        glow.strength = 2;
        Place p;
        p.characterId = 1;
        p.matrix = Matrix::Scale((width - 20) / 1000.0, 1, 200, 0);
        p.filters = std::vector<Filter>{glow};
        m.Add(PlaceObject3(p)).Add(ShowFrame());
        const Drawn d = DrawFrame(m, flash::DrawingLimits{}, width, 40);
        const uint32_t above = PixelAt(d.picture, width / 2, 8);
        if (width < 8191)
            EXPECT_NE(above, 0xFFFFFFu) << "the glow shows above the bar";
        else
            EXPECT_EQ(above, 0xFFFFFFu) << "no filter on a bitmap wider than 8191 pixels";
        EXPECT_EQ(PixelAt(d.picture, width / 2, 15), 0x000000u) << width;
    }
}

// Shapes of many edges: a frame draws them until its shape work is spent, then no more; a
// shape whose edges all meet in every row, which would take the scan converter minutes, is
// left out whole, while one of as many edges spread thin is drawn.
TEST(DrawingLimits, AFramesShapeWorkIsCapped) {
    const flash::DrawingLimits limits;
    const Drawn many = DrawFrame(ZigzagEdgesMovie(2000, 400), limits, 550, 400);
    EXPECT_LE(many.shapeWork, limits.frameShapeWork);
    EXPECT_GT(many.shapeWork, limits.frameShapeWork * 9 / 10) << "shapes were drawn up to the limit";
    // The zigzag (its first hundred pixels) has teeth far thinner than a pixel: it shows as
    // a bluish grey.
    const uint32_t drawn = PixelAt(many.picture, 50, 200);
    EXPECT_GT(int(drawn & 255), int(drawn >> 16 & 255) + 40) << std::hex << drawn;

    const Drawn dense = DrawFrame(ZigzagEdgesMovie(200'000, 1), limits, 550, 400);
    EXPECT_EQ(dense.shapeWork, 0);
    EXPECT_EQ(PixelAt(dense.picture, 275, 200), 0xFFFFFFu);

    const Drawn fine = DrawFrame(FineEdgesMovie(200'000, 1), limits, 550, 400);
    EXPECT_GT(fine.shapeWork, 0);
    EXPECT_LT(fine.shapeWork, limits.frameShapeWork / 10);
}

// Coordinates so far out that placing them overflows give no row: such a shape costs as
// if it crossed each of the clip's rows, not the rows of the whole number range.
TEST(DrawingLimits, OverflowingCoordinatesCostTheClipsRows) {
    flash::Contour c;
    c.x0 = 1e308;
    c.y0 = -1e308;
    c.segments.push_back({false, 0, 0, 0, 0});
    flash::DrawItem item;
    item.contours.push_back(c);
    flash::ShapeGeometry shape;
    shape.items.push_back(item);
    const int64_t work = flash::ShapeWork(shape, flash::Matrix{1, 10, 0, 10, 0, 0}, 0, 99);
    EXPECT_GE(work, 100);
    EXPECT_LT(work, 1000);
}

// An asker that gives up gets no picture, soon, whatever the frame would cost.
TEST(DrawingLimits, PaintingStopsWhenItsAskerGivesUp) {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, HeavyBlurMovie());
    const auto frame = player.Snapshot();
    flash::TFramePainter painter;
    platform::TBitmap picture;
    std::atomic<bool> giveUp{true};
    EXPECT_FALSE(painter.PaintTo(*frame, picture, &giveUp)) << "given up before it began";
    giveUp = false;
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        giveUp = true;
    });
    EXPECT_FALSE(painter.PaintTo(*frame, picture, &giveUp)) << "given up while it painted";
    asker.join();
    // Wanted to the end, the picture is the player's own.
    giveUp = false;
    player.SetMovie("");
    flashtest::Load(player, dir, FineEdgesMovie(1000, 2));
    ASSERT_TRUE(painter.PaintTo(*player.Snapshot(), picture, &giveUp));
    EXPECT_TRUE(flashtest::SamePixels(picture, flashtest::Paint(player)));
}
