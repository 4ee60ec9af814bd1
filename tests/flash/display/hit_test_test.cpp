// Which points lie on what objects show: shapes' own outlines under their transform,
// masks, invisible objects, and buttons by their hit state.
#include "flash/display/hit_test.h"

#include <gtest/gtest.h>

#include "flash/display/movie_runner.h"
#include "flash/movie/movie_loader.h"
#include "support/swf_writer.h"

namespace {

using namespace swftest;

// Builds small movies, loads their first frame through MovieRunner and asks HitsObject whether a
// stage point in twips falls on a placed object. Each test places characters at known depths and
// looks the instance up with At. The points are chosen where an object's bounding box and its
// drawn area disagree: inside the box but outside the outline, inside a sprite but outside its
// mask, inside an invisible instance, and inside a button's shown state but not its hit state.
constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kBlue{0, 0, 255, 255};

// A right triangle with its corner at the origin and legs of 1000 twips.
Tag Triangle(uint16_t id) {
    ShapeBuilder s;
    int fill = s.AddFill(FillStyle::SolidColor(kRed));
    s.Fill1(fill).MoveTo(0, 0).LineTo(1000, 0).LineTo(0, 1000).LineTo(0, 0);
    return s.Build(id, {0, 1000, 0, 1000});
}

// Holds the runner next to the movie it was built on. Members are destroyed in reverse order, so
// the runner goes before the movie it references, and moving a Loaded keeps the movie at the same
// address.
struct Loaded {
    std::unique_ptr<flash::Movie> movie;
    std::unique_ptr<flash::MovieRunner> runner;
    flash::StageState state;
};

Loaded LoadStage(const MovieBuilder& m) {
    Loaded l;
    l.movie = flash::LoadMovie(m.Build(), {});
    l.runner = std::make_unique<flash::MovieRunner>(*l.movie, nullptr);
    l.state = l.runner->Load();
    return l;
}

// Searches only the root's direct children, so objects inside sprites are not found. A missing
// depth throws, which fails the test instead of returning a dangling reference.
const flash::DisplayObject& At(const Loaded& l, int32_t depth) {
    for (const flash::DisplayObject& o : l.state.root.children)
        if (o.depth == depth) return o;
    throw std::runtime_error("no object at that depth");
}

struct PointCase {
    double x, y;
    bool hit;
};

TEST(HitTest, ShapesTakeTheirOutlineUnderTheirFullTransformNotTheirBox) {
    MovieBuilder m;
    m.Add(Triangle(1));
    Place scaled;
    scaled.characterId = 1;
    scaled.depth = 1;
    scaled.matrix = Matrix::Scale(2, 2, 3000, 0);  // 2000 twips legs, from x 3000
    m.Add(PlaceObject2(scaled)).Add(PlaceObject(1, 2, Matrix{})).Add(ShowFrame());
    Loaded l = LoadStage(m);
    // Inside the triangle means x + y <= 1000 with both coordinates non-negative: (900,50) sums to
    // 950 and hits, while (800,800) lies inside the bounding box but sums to 1600.
    const PointCase plain[] = {{100, 100, true}, {900, 50, true}, {800, 800, false}, {-10, 10, false}};
    for (const PointCase& c : plain)
        EXPECT_EQ(flash::HitsObject(*l.movie, At(l, 2), c.x, c.y), c.hit) << c.x << "," << c.y;
    // The scaled legs run from x 3000 to 5000, so a hit needs (x - 3000) + y <= 2000: (4800,100)
    // gives 1900 and hits, (4500,1500) gives 3000 and misses although it is inside the box, and
    // (2900,100) lies left of the corner.
    const PointCase big[] = {{3100, 100, true}, {4800, 100, true}, {3100, 1800, true}, {4500, 1500, false},
                             {2900, 100, false}};
    for (const PointCase& c : big)
        EXPECT_EQ(flash::HitsObject(*l.movie, At(l, 1), c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(HitTest, MasksCutWhatTheyCoverAndHiddenObjectsTakeNothing) {
    MovieBuilder m;
    m.Add(RectangleShape(1, 0, 0, 500, 500, kRed));     // the mask
    m.Add(RectangleShape(2, 0, 0, 1000, 1000, kBlue));  // masked
    Place mask;
    mask.characterId = 1;
    mask.depth = 1;
    // Clip depth 2 makes this shape the mask for the blue rectangle placed at depth 2 of the same
    // sprite.
    mask.clipDepth = 2;
    m.Add(DefineSprite(5, 1, {PlaceObject2(mask), PlaceObject(2, 2, Matrix{}), ShowFrame()}));
    Place clip;
    clip.characterId = 5;
    clip.depth = 1;
    clip.name = "masked";
    Place hidden;
    hidden.characterId = 2;
    hidden.depth = 2;
    hidden.matrix = Matrix::Translate(4000, 0);
    hidden.visible = false;
    m.version = 8;
    m.Add(PlaceObject2(clip)).Add(PlaceObject3(hidden)).Add(ShowFrame());
    Loaded l = LoadStage(m);
    // (200,200) lies inside both the 500-twip mask and the 1000-twip blue square, while (700,700)
    // is inside the blue one only.
    EXPECT_TRUE(flash::HitsObject(*l.movie, At(l, 1), 200, 200));
    EXPECT_FALSE(flash::HitsObject(*l.movie, At(l, 1), 700, 700)) << "outside the mask";
    // After its translation the hidden square covers x 4000..5000, so (4200,200) would hit it if
    // it were visible.
    EXPECT_FALSE(flash::HitsObject(*l.movie, At(l, 2), 4200, 200)) << "an invisible object";
}

TEST(HitTest, ButtonsAreHitByTheirHitStateOnly) {
    MovieBuilder m;
    m.Add(RectangleShape(1, 0, 0, 500, 500, kRed));
    m.Add(RectangleShape(2, 0, 0, 500, 500, kBlue));
    // Shows a red square at 0..500 but is hit on a blue square at 1000..1500.
    m.Add(DefineButton2(3, {{ButtonRecord::Up | ButtonRecord::Over | ButtonRecord::Down, 1, 1, Matrix{}},
                            {ButtonRecord::HitTest, 2, 2, Matrix::Translate(1000, 0)}}));
    // The button sits at y 1000..1500. Its up state covers x 0..500, and its hit state covers x
    // 1000..1500 after the record's own translation.
    m.Add(PlaceObject(3, 1, Matrix::Translate(0, 1000))).Add(ShowFrame());
    Loaded l = LoadStage(m);
    ASSERT_TRUE(flash::IsButton(*l.movie, At(l, 1)));
    EXPECT_FALSE(flash::HitsObject(*l.movie, At(l, 1), 200, 1200)) << "what the up state shows";
    EXPECT_TRUE(flash::HitsObject(*l.movie, At(l, 1), 1200, 1200)) << "the hit state";
}

}  // namespace
