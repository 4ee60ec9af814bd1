// Filters of placed objects as the player draws them: in the stage's pixels whatever the
// object's own matrix, on whole pixels, within the filtered bitmap's bounds, and not at
// all past the reference player's largest bitmap.
#include <gtest/gtest.h>

#include "flash/player_test_util.h"

using namespace swftest;
using flashtest::ChannelDistance;
using flashtest::Paint;
using flashtest::PixelAt;

namespace {

constexpr RGBA kBlack{0, 0, 0, 255};
constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kBlue{0, 0, 255, 255};
constexpr RGBA kGreen{0, 255, 0, 255};

struct Probe {
    int x, y;
    uint32_t rgb;
    int tolerance = 0;
};

platform::TBitmap Render(const MovieBuilder& movie, int width, int height) {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, movie);
    EXPECT_TRUE(player.Loaded()) << player.LoadError();
    player.SetSize(width, height);
    return Paint(player);
}

void ExpectPixels(const MovieBuilder& movie, const std::vector<Probe>& probes, const std::string& what,
                  int width = 40, int height = 40) {
    platform::TBitmap b = Render(movie, width, height);
    for (const Probe& p : probes)
        EXPECT_LE(ChannelDistance(PixelAt(b, p.x, p.y), p.rgb), p.tolerance)
            << what << " at " << p.x << "," << p.y << ": got " << std::hex << PixelAt(b, p.x, p.y) << " want "
            << p.rgb;
}

// A 40 x 40 px white stage with one shape (id 1) placed by PlaceObject3.
MovieBuilder Placed(Tag shape, std::vector<Filter> filters, Matrix matrix = {}) {
    MovieBuilder m;
    m.frame = {0, 800, 0, 800};
    m.Add(std::move(shape));
    Place p;
    p.characterId = 1;
    p.matrix = matrix;
    p.filters = std::move(filters);
    m.Add(PlaceObject3(p)).Add(ShowFrame());
    return m;
}

// A black square, side px wide, its corner at the shape's origin.
Tag Square(int side, RGBA colour = kBlack, uint16_t id = 1) {
    return RectangleShape(id, 0, 0, side * 20, side * 20, colour);
}

Filter Shadow(double distance, double angle) {
    Filter f;
    f.color = kRed;
    f.distance = distance;
    f.angle = angle;
    f.blurX = f.blurY = 0;
    return f;
}

TEST(FilterRendering, FollowTheStagesScaleNotTheObjects) {
    const double kDown = 1.5707963267948966;
    // A 10 px square scaled to 20 px at (10, 10): its shadow still falls 5 px down.
    ExpectPixels(Placed(Square(10), {Shadow(5, kDown)}, Matrix::Scale(2, 2, 200, 200)),
                 {{15, 15, 0x000000}, {15, 32, 0xFF0000}, {15, 34, 0xFF0000}, {15, 36, 0xFFFFFF}},
                 "object scaled by two");
    // Turned a quarter: the shadow falls down the screen, not along the object's own axis.
    Matrix turned;
    turned.hasRotate = true;
    turned.hasScale = true;
    turned.scaleX = turned.scaleY = 0;
    turned.rotateSkew0 = 1;
    turned.rotateSkew1 = -1;
    turned.translateX = 200;
    turned.translateY = 200;
    ExpectPixels(Placed(Square(10), {Shadow(5, kDown)}, turned),
                 {{5, 15, 0x000000}, {5, 22, 0xFF0000}, {12, 15, 0xFFFFFF}}, "object turned");
    // The whole stage drawn twice as large: the shadow is 10 px long.
    ExpectPixels(Placed(Square(10), {Shadow(5, kDown)}, Matrix::Translate(200, 200)),
                 {{30, 30, 0x000000}, {30, 45, 0xFF0000}, {30, 49, 0xFF0000}, {30, 51, 0xFFFFFF}},
                 "stage scaled by two", 80, 80);
}

TEST(FilterRendering, FilteredObjectLandsOnWholePixels) {
    // Half a pixel right of x = 10: unfiltered, column 10 is half covered; filtered, the
    // object's bitmap moves to the nearest whole pixel.
    Filter faint = Shadow(0, 0);
    faint.strength = 0;
    ExpectPixels(Placed(Square(10), {}, Matrix::Translate(210, 200)), {{10, 15, 0x808080, 8}}, "unfiltered");
    ExpectPixels(Placed(Square(10), {faint}, Matrix::Translate(210, 200)),
                 {{10, 15, 0xFFFFFF}, {11, 15, 0x000000}, {20, 15, 0x000000}, {21, 15, 0xFFFFFF}}, "filtered");
}

TEST(FilterRendering, ColourMatrixReachesTheWholeBitmapAndNoFurther) {
    // A triangle: its empty corner lies inside the bitmap the filter works on.
    ShapeBuilder s(3);
    s.Fill1(s.AddFill(FillStyle::SolidColor(kBlack))).MoveTo(0, 0).LineTo(400, 0).LineTo(0, 400).LineTo(0, 0);
    Filter opaqueGreen;
    opaqueGreen.kind = Filter::ColorMatrix;
    opaqueGreen.matrix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255};
    ExpectPixels(Placed(s.Build(1, Rect{0, 400, 0, 400}), {opaqueGreen}, Matrix::Translate(200, 200)),
                 {{12, 12, 0x00FF00}, {27, 27, 0x00FF00}, {8, 20, 0xFFFFFF}, {20, 32, 0xFFFFFF}}, "alpha offset");
}

TEST(FilterRendering, BitmapsPastTheLargestSizeShowTheObjectUnfiltered) {
    const struct {
        int width;  // px of a rectangle 10 px high at y = 20, its middle on the stage
        bool glows;
    } cases[] = {{8000, true}, {8200, false}};
    for (const auto& c : cases) {
        Filter glow;
        glow.kind = Filter::Glow;
        glow.color = kRed;
        glow.blurX = glow.blurY = 8;
        glow.strength = 2;
        MovieBuilder m = Placed(Square(10), {glow}, Matrix::Scale(c.width / 10.0, 1, -(c.width / 2 - 20) * 20, 400));
        ExpectPixels(m, {{20, 25, 0x000000}, {20, 18, c.glows ? 0xFF0000u : 0xFFFFFFu, c.glows ? 140 : 0}},
                     std::to_string(c.width) + " px wide");
    }
}

TEST(FilterRendering, ReadsEveryFilterKindFromTheFile) {
    Filter invert;
    invert.kind = Filter::Convolution;
    invert.columns = invert.rows = 1;
    invert.matrix = {-1};
    invert.bias = 255;
    ExpectPixels(Placed(Square(10, kRed), {invert}, Matrix::Translate(200, 200)),
                 {{15, 15, 0x00FFFF}, {5, 5, 0xFFFFFF}}, "convolution inverting colour, alpha kept");

    Filter bevel;
    bevel.kind = Filter::Bevel;
    bevel.color = kRed;
    bevel.secondColor = kBlue;
    bevel.angle = 0.7853981633974483;
    bevel.distance = 2;
    bevel.blurX = bevel.blurY = 2;
    bevel.inner = true;
    ExpectPixels(Placed(Square(20, RGBA{255, 255, 255, 255}), {bevel}, Matrix::Translate(200, 200)),
                 {{10, 10, 0xFF0000, 100}, {29, 29, 0x0000FF, 100}, {20, 20, 0xFFFFFF}}, "inner bevel");

    Filter gradientGlow;
    gradientGlow.kind = Filter::GradientGlow;
    gradientGlow.gradient = {{0, RGBA{0, 0, 0, 0}}, {255, kGreen}};
    gradientGlow.blurX = gradientGlow.blurY = 6;
    gradientGlow.strength = 2;
    ExpectPixels(Placed(Square(10), {gradientGlow}, Matrix::Translate(200, 200)),
                 {{15, 15, 0x000000}, {20, 15, 0x00FF00, 130}, {30, 15, 0xFFFFFF}}, "gradient glow");

    Filter gradientBevel;
    gradientBevel.kind = Filter::GradientBevel;
    gradientBevel.gradient = {{0, kRed}, {128, RGBA{0, 0, 0, 0}}, {255, kBlue}};
    gradientBevel.angle = 0.7853981633974483;
    gradientBevel.distance = 2;
    gradientBevel.blurX = gradientBevel.blurY = 2;
    gradientBevel.inner = true;
    ExpectPixels(Placed(Square(20, RGBA{255, 255, 255, 255}), {gradientBevel}, Matrix::Translate(200, 200)),
                 {{10, 10, 0xFF0000, 100}, {29, 29, 0x0000FF, 100}}, "gradient bevel");

    Filter blur;
    blur.kind = Filter::Blur;
    blur.blurX = blur.blurY = 4;
    for (uint8_t passes : {1, 3}) {
        blur.passes = passes;
        ExpectPixels(Placed(Square(10), {blur}, Matrix::Translate(200, 200)),
                     {{15, 15, 0x000000, 60}, {23, 15, 0xFFFFFF, passes == 1 ? 0 : 254}, {15, 35, 0xFFFFFF}},
                     "blur of quality " + std::to_string(passes));
    }
}

TEST(FilterRendering, CachedBitmapsPastTheLargestSizeAreNotCached) {
    const struct {
        int width;  // px of a square stretched wide, its top at y = 10.5
        bool cached;
    } cases[] = {{100, true}, {8000, true}, {8200, false}};
    for (const auto& c : cases) {
        MovieBuilder m;
        m.frame = {0, 800, 0, 800};
        m.Add(Square(10));
        Place p;
        p.characterId = 1;
        p.matrix = Matrix::Scale(c.width / 10.0, 1, -(c.width / 2 - 20) * 20, 210);
        p.cacheAsBitmap = true;
        m.Add(PlaceObject3(p)).Add(ShowFrame());
        // A cached bitmap lands on whole pixels; drawn as it stands, row 10 is half covered.
        ExpectPixels(m, {{20, 10, c.cached ? 0xFFFFFFu : 0x808080u, 8}, {20, 15, 0x000000}},
                     std::to_string(c.width) + " px wide");
    }
}

TEST(FilterRendering, AFilteredParentHoldsWhatItsChildrensFiltersSpread) {
    MovieBuilder m;
    m.frame = {0, 800, 0, 800};
    m.Add(Square(10));
    Place child;
    child.characterId = 1;
    child.matrix = Matrix::Translate(200, 200);
    child.filters = std::vector<Filter>{Shadow(8, 1.5707963267948966)};  // 8 px down
    m.Add(DefineSprite(2, 1, {PlaceObject3(child), ShowFrame()}));
    Filter identity;
    identity.kind = Filter::ColorMatrix;
    identity.matrix = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    Place parent;
    parent.characterId = 2;
    parent.filters = std::vector<Filter>{identity};
    m.Add(PlaceObject3(parent)).Add(ShowFrame());
    ExpectPixels(m, {{15, 15, 0x000000}, {15, 25, 0xFF0000}, {15, 29, 0xFFFFFF}}, "shadow inside a filtered parent");
}

TEST(FilterRendering, ACachedMaskOverCachedObjectsMasksByItsAlpha) {
    const struct {
        bool maskCached, maskeeCached;
        uint32_t expected;  // where the half-transparent mask covers the red square
    } cases[] = {{false, false, 0xFF0000}, {true, false, 0xFF0000}, {false, true, 0xFF0000}, {true, true, 0xFF8080}};
    for (const auto& c : cases) {
        MovieBuilder m;
        m.frame = {0, 800, 0, 800};
        m.Add(RectangleShape(1, 0, 0, 800, 800, RGBA{0, 0, 255, 128}));  // the mask: half-transparent blue
        m.Add(Square(40, kRed, 2));
        Place mask;
        mask.characterId = 1;
        mask.depth = 1;
        mask.clipDepth = 2;
        if (c.maskCached) mask.cacheAsBitmap = true;
        Place maskee;
        maskee.characterId = 2;
        maskee.depth = 2;
        if (c.maskeeCached) maskee.cacheAsBitmap = true;
        m.Add(PlaceObject3(mask)).Add(PlaceObject3(maskee)).Add(ShowFrame());
        ExpectPixels(m, {{20, 20, c.expected, 2}},
                     std::string("mask ") + (c.maskCached ? "cached" : "drawn") + ", maskee " +
                         (c.maskeeCached ? "cached" : "drawn"));
    }
}

TEST(FilterRendering, ACachedClipTakesItsColourTransformAsAWhole) {
    // Two overlapping black squares in a clip at half alpha: drawn child by child the
    // overlap is darker; cached, the clip is one bitmap faded once. A tint reaches the
    // clip's shadow too.
    const struct {
        bool cached;
        bool shadow;
        ColorTransform transform;
        uint32_t single, overlap, shadowed;
    } cases[] = {
        {false, false, {true, false, 256, 256, 256, 128}, 0x7F7F7F, 0x404040, 0xFFFFFF},
        {true, false, {true, false, 256, 256, 256, 128}, 0x7F7F7F, 0x7F7F7F, 0xFFFFFF},
        {true, true, {true, true, 0, 0, 0, 256, 0, 0, 255, 0}, 0x0000FF, 0x0000FF, 0x0000FF},
    };
    for (const auto& c : cases) {
        MovieBuilder m;
        m.frame = {0, 800, 0, 800};
        m.Add(Square(10));
        Place a, b;
        a.characterId = b.characterId = 1;
        a.depth = 1;
        b.depth = 2;
        a.matrix = Matrix::Translate(100, 100);
        b.matrix = Matrix::Translate(200, 200);  // overlapping from (10, 10) to (15, 15)
        m.Add(DefineSprite(2, 1, {PlaceObject2(a), PlaceObject2(b), ShowFrame()}));
        Place clip;
        clip.characterId = 2;
        clip.colorTransform = c.transform;
        if (c.cached) clip.cacheAsBitmap = true;
        if (c.shadow) clip.filters = std::vector<Filter>{Shadow(6, 0)};
        m.Add(PlaceObject3(clip)).Add(ShowFrame());
        ExpectPixels(m, {{7, 7, c.single, 2}, {12, 12, c.overlap, 2}, {24, 17, c.shadowed, 2}},
                     std::string(c.cached ? "cached" : "drawn") + (c.shadow ? " with a shadow" : ""));
    }
}

TEST(FilterRendering, FiltersOfChildrenShowInsideACachedParent) {
    MovieBuilder m;
    m.frame = {0, 800, 0, 800};
    m.Add(Square(10));
    Place child;
    child.characterId = 1;
    child.matrix = Matrix::Translate(200, 200);
    child.filters = std::vector<Filter>{Shadow(5, 0)};
    m.Add(DefineSprite(2, 1, {PlaceObject3(child), ShowFrame()}));
    Place parent;
    parent.characterId = 2;
    parent.cacheAsBitmap = true;
    m.Add(PlaceObject3(parent)).Add(ShowFrame());
    ExpectPixels(m, {{15, 15, 0x000000}, {22, 15, 0xFF0000}, {26, 15, 0xFFFFFF}}, "shadow under a cached parent");
}

}  // namespace
