// The boxes objects take up: a morph shape's box follows its ratio.
#include "flash/display/display_bounds.h"

#include <gtest/gtest.h>

#include "flash/display/movie_runner.h"
#include "flash/movie/movie_loader.h"
#include "support/swf_writer.h"

namespace {

using namespace swftest;

// A closed square of side twips from (x, 0), filled with fill style 1.
ShapeBuilder Square(int32_t x, int32_t side) {
    ShapeBuilder s(3);
    s.Fill1(1).MoveTo(x, 0).LineTo(x + side, 0).LineTo(x + side, side).LineTo(x, side).LineTo(x, 0);
    return s;
}

TEST(DisplayBounds, AMorphShapeTakesTheBoxOfItsRatio) {
    // From a 200-twip square at x 0 to a 600-twip one at x 400.
    struct Case {
        uint16_t ratio;
        double x0, x1, y1;
    } cases[] = {{0, 0, 200, 200}, {65535, 400, 1000, 600}, {32768, 200, 600, 400}};
    for (const Case& k : cases) {
        MovieBuilder m;
        // The two boxes given match the start square and the end square.
        m.Add(DefineMorphShape(1, Rect{0, 200, 0, 200}, Rect{400, 1000, 0, 600}, RGBA{255, 0, 0, 255},
                               RGBA{0, 0, 255, 255}, Square(0, 200), Square(400, 600)));
        Place p;
        p.characterId = 1;
        p.ratio = k.ratio;
        m.Add(PlaceObject2(p)).Add(ShowFrame());
        std::unique_ptr<flash::Movie> movie = flash::LoadMovie(m.Build(), {});
        flash::MovieRunner runner(*movie, nullptr);
        flash::StageState state = runner.Load();
        ASSERT_EQ(state.root.children.size(), 1u);
        flash::Bounds b = flash::ContentBounds(*movie, state.root.children[0]);
        EXPECT_NEAR(b.x0, k.x0, 0.5) << k.ratio;
        EXPECT_NEAR(b.x1, k.x1, 0.5) << k.ratio;
        // Both squares start at y 0, so y0 stays 0 at every ratio.
        EXPECT_NEAR(b.y0, 0, 0.5) << k.ratio;
        EXPECT_NEAR(b.y1, k.y1, 0.5) << k.ratio;
    }
}

}  // namespace
