// The pixel filters on small images built in code. Blur figures come from the reference
// player's pictures of fractional and multi-pass blurs.
#include "flash/render/bitmap_filters.h"

#include <gtest/gtest.h>

#include <random>

namespace flash {
namespace {

// Pixels are ARGB words stored row after row, with a stride equal to the width.
struct Image {
    int width, height;
    std::vector<uint32_t> pixels;
    Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    PixelView View() { return {width, height, width, pixels.data()}; }
    uint32_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    int Alpha(int x, int y) { return At(x, y) >> 24; }
    int Red(int x, int y) { return At(x, y) >> 16 & 255; }
    int Green(int x, int y) { return At(x, y) >> 8 & 255; }
    int Blue(int x, int y) { return At(x, y) & 255; }
    // The rectangle is half-open: x0 and y0 are included, x1 and y1 are not.
    void Fill(int x0, int y0, int x1, int y1, uint32_t colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) At(x, y) = colour;
    }
};

constexpr uint32_t kWhite = 0xffffffff, kRed = 0xffff0000, kBlue = 0xff0000ff;

// A row of black with a white bar 11 pixels wide from x = 20.
Image Bar() {
    // The white run covers x 20 to 30, so its middle is x 25.
    Image img(60, 1, 0xff000000);
    img.Fill(20, 0, 31, 1, kWhite);
    return img;
}

struct BlurCase {
    const char* name;
    double width;
    int passes;
    // The eight values cover x 14 to 21, which straddles the bar's left edge at 20.
    std::vector<int> expected;  // red from x = 14 on
};

TEST(BoxBlur, MatchesTheReferencePlayersEdges) {
    // The width-2 values match weights of 1/4, 1/2 and 1/4 (x 19 gives 255 / 4 = 63, and x 20
    // gives 191). Width 3 takes a plain third from each pixel (85 and 170), and width 7 at x 17
    // sees one white pixel in seven (36).
    const BlurCase cases[] = {
        {"below one pixel: unchanged", 0.9, 1, {0, 0, 0, 0, 0, 0, 255, 255}},
        {"one pixel: unchanged", 1, 1, {0, 0, 0, 0, 0, 0, 255, 255}},
        {"two: half of each neighbour", 2, 1, {0, 0, 0, 0, 0, 63, 191, 255}},
        {"fraction weighs the cut pixels", 2.5, 1, {0, 0, 0, 0, 0, 76, 178, 255}},
        {"three", 3, 1, {0, 0, 0, 0, 0, 85, 170, 255}},
        {"three and a half", 3.5, 1, {0, 0, 0, 0, 18, 91, 163, 236}},
        {"seven", 7, 1, {0, 0, 0, 36, 72, 109, 145, 182}},
        {"seven twice", 7, 2, {5, 15, 30, 51, 77, 108, 145, 176}},
        {"seven three times", 7, 3, {14, 25, 40, 61, 86, 112, 140, 166}},
        {"quality zero: unchanged", 7, 0, {0, 0, 0, 0, 0, 0, 255, 255}},
    };
    for (const BlurCase& c : cases) {
        Image img = Bar();
        // The vertical width is 1, so only the horizontal pass changes the single row.
        BoxBlur(img.View(), c.width, 1, c.passes);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(img.Red(14 + int(i), 0), c.expected[i], 3) << c.name << " at x " << 14 + i;
        // Symmetric about the bar's middle.
        for (int d = 0; d < 20; ++d) EXPECT_EQ(img.Red(25 - d, 0), img.Red(25 + d, 0)) << c.name;
    }
}

TEST(BoxBlur, KeepsColourWithinAlphaAndFullAreasFull) {
    // A fixed seed keeps the noise, and so any failure, repeatable.
    std::mt19937 random(7);
    Image img(40, 30);
    for (uint32_t& p : img.pixels) {
        uint32_t a = random() & 255;
        // Each colour channel is drawn from 0 to a, so every input is a valid premultiplied pixel.
        p = a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | random() % (a + 1);
    }
    img.Fill(0, 0, 20, 30, kWhite);
    // Fractional widths on both axes with three passes, so both the partial weights and the
    // repeated passes are exercised.
    BoxBlur(img.View(), 5.5, 3.25, 3);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            int a = img.Alpha(x, y);
            ASSERT_LE(img.Red(x, y), a);
            ASSERT_LE(img.Green(x, y), a);
            ASSERT_LE(img.Blue(x, y), a);
        }
    EXPECT_EQ(img.At(10, 15), kWhite);  // beyond the blur's reach of noise and edge, white stays white
}

TEST(FilterSpread, CoversWhereABlurReaches) {
    const struct {
        double blur;
        int quality;
    } cases[] = {{2, 1}, {2.5, 1}, {3, 1}, {7.5, 1}, {7, 2}, {4.2, 3}, {1, 5}, {10, 15}};
    for (const auto& c : cases) {
        // An opaque left half, so the blur's tail is as long as it gets.
        const int size = 301, edge = 150;
        Image img(size, 3);
        img.Fill(0, 0, edge, 3, kWhite);
        // A vertical blur of 0 means the spread's top must come out as 0.
        BlurFilter f{c.blur, 0, c.quality};
        FilterSpread spread = SpreadOf(BitmapFilter{f});
        ApplyFilter(img.View(), f);
        int reach = 0;
        for (int x = edge; x < size; ++x)
            if (img.Alpha(x, 1) > 0) reach = x - edge + 1;
        EXPECT_LE(reach, spread.right) << c.blur << " x" << c.quality;
        if (c.quality == 1) {
            // With one pass the spread is exact, not just a bound.
            EXPECT_EQ(reach, spread.right) << c.blur;
        }
        EXPECT_EQ(spread.left, spread.right);
        EXPECT_EQ(spread.top, 0);
    }
}

TEST(FilterSpread, ScalesWithTheStageAndAddsUp) {
    BlurFilter blur{4, 2, 1};
    FilterSpread one = SpreadOf(BitmapFilter{blur});
    FilterSpace doubled;
    doubled.scaleX = doubled.scaleY = 2;
    FilterSpread two = SpreadOf(BitmapFilter{blur}, doubled);
    // A horizontal blur of 4 reaches half of that (2) on a side, and 2 vertically reaches 1; a
    // stage scale of 2 doubles both.
    EXPECT_EQ(one.left, 2);
    EXPECT_EQ(one.top, 1);
    EXPECT_EQ(two.left, 4);
    EXPECT_EQ(two.top, 2);
    DropShadowFilter shadow;
    shadow.angle = 0;
    shadow.distance = 10;
    FilterSpread moved = SpreadOf(BitmapFilter{shadow});
    // The shadow's blur widens both sides equally, so only the move of 10 shows up in the
    // difference.
    EXPECT_EQ(moved.right - moved.left, 10);
    FilterSpread both = SpreadOf(std::vector<BitmapFilter>{blur, shadow});
    // The spreads of a chain of filters add up.
    EXPECT_EQ(both.right, one.right + moved.right);
    EXPECT_EQ(SpreadOf(BitmapFilter{ColorMatrixFilter{}}).right, 0);
}

// A red square 10 pixels wide in the middle of a 40x40 image.
Image Square(uint32_t colour = kRed) {
    // The square covers x and y 15 through 24.
    Image img(40, 40);
    img.Fill(15, 15, 25, 25, colour);
    return img;
}

DropShadowFilter Shadow(bool inner, bool knockout, bool hide) {
    DropShadowFilter f;
    f.angle = 0;  // to the right
    f.distance = 4;
    // With no blur the shadow is the square's exact shape, moved 4 pixels to the right to cover x
    // 19 to 28.
    f.blurX = f.blurY = 0;
    f.color = FilterColor{0, 0, 255, 255};
    f.inner = inner;
    f.knockout = knockout;
    f.hideObject = hide;
    return f;
}

TEST(DropShadow, FallsAlongTheAngleAndComposesAsItsFlagsSay) {
    const struct {
        const char* name;
        bool inner, knockout, hide;
        uint32_t inside, besideRight, insideRightEdge, insideLeftEdge;
    } cases[] = {
        // Shadow of a solid square moved 4 to the right, no blur.
        {"outer", false, false, false, kRed, kBlue, kRed, kRed},
        {"outer knockout: only the shadow outside", false, true, false, 0, kBlue, 0, 0},
        {"outer hiding the object: the whole shadow", false, false, true, kBlue, kBlue, kBlue, 0},
        // Inner: the inverted alpha moved right shades the left edge inside.
        {"inner", true, false, false, kRed, 0, kRed, kBlue},
        {"inner knockout: only the shadow inside", true, true, false, 0, 0, 0, kBlue},
    };
    for (const auto& c : cases) {
        Image img = Square();
        ApplyFilter(img.View(), Shadow(c.inner, c.knockout, c.hide));
        EXPECT_EQ(img.At(20, 20), c.inside) << c.name;
        EXPECT_EQ(img.At(27, 20), c.besideRight) << c.name;
        EXPECT_EQ(img.At(24, 20), c.insideRightEdge) << c.name;
        EXPECT_EQ(img.At(16, 20), c.insideLeftEdge) << c.name;
        // A shadow moved to the right leaves x 12 untouched in every mode.
        EXPECT_EQ(img.At(12, 20), 0u) << c.name;  // nothing falls to the left
    }
}

TEST(DropShadow, MovesByTheStageScale) {
    Image img = Square();
    FilterSpace space;
    space.scaleX = space.scaleY = 2;
    DropShadowFilter f = Shadow(false, true, false);
    f.angle = 1.5707963267948966;  // down
    ApplyFilter(img.View(), f, space);
    // Distance 4 times scale 2 moves the shadow 8 pixels, so it covers rows 23 to 32.
    EXPECT_EQ(img.At(20, 32), kBlue);  // 8 pixels below the square's last row (24)
    EXPECT_EQ(img.At(20, 33), 0u);
}

TEST(Glow, StrengthAndAlphaShapeTheBlurredEdge) {
    const struct {
        double strength;
        uint8_t alpha;
        int expected;  // glow alpha one pixel off the square's edge
    } cases[] = {{1, 255, 85}, {2, 255, 170}, {3, 255, 255}, {1, 128, 43}, {0, 255, 0}};
    for (const auto& c : cases) {
        Image img = Square();
        GlowFilter f;
        f.blurX = f.blurY = 3;
        f.strength = c.strength;
        f.color = FilterColor{0, 255, 0, c.alpha};
        ApplyFilter(img.View(), f);
        // Beside the middle of the right edge; the vertical blur keeps the full column.
        EXPECT_NEAR(img.Alpha(25, 20), c.expected, 2) << c.strength << " " << int(c.alpha);
        EXPECT_EQ(img.Red(25, 20), 0);
        EXPECT_EQ(img.At(20, 20), kRed);  // the object over its glow
        // x 27 is past the 3-pixel box's reach from the square's last column, 24.
        EXPECT_EQ(img.At(27, 20), 0u);
    }
}

TEST(Glow, InnerStaysInsideAndKeepsTheObjectsShape) {
    GlowFilter f;
    f.inner = true;
    f.blurX = f.blurY = 4;
    f.strength = 1;
    f.color = FilterColor{0, 255, 0, 255};
    {
        Image img = Square();
        ApplyFilter(img.View(), f);
        // The inner glow must leave the row outside the square transparent and every pixel inside
        // it opaque.
        for (int x = 0; x < 40; ++x) {
            if (x < 15 || x >= 25) {
                EXPECT_EQ(img.At(x, 20), 0u) << x;
            } else {
                EXPECT_EQ(img.Alpha(x, 20), 255) << x;
            }
        }
        EXPECT_GT(img.Green(15, 20), img.Green(16, 20));  // strongest at the edge
        EXPECT_EQ(img.At(20, 20), kRed);                    // the middle is beyond the blur
    }
    {
        // A half-transparent object keeps its alpha; what it lets through glows too.
        Image img(40, 40);
        // Premultiplied full red at half alpha.
        img.Fill(15, 15, 25, 25, 0x80800000);
        ApplyFilter(img.View(), f);
        EXPECT_EQ(img.Alpha(20, 20), 0x80);
        // The object's inverted alpha is 0x7f everywhere inside it, so even the middle picks up
        // green.
        EXPECT_GT(img.Green(20, 20), 0);
        EXPECT_EQ(img.At(12, 20), 0u);
    }
}

BevelFilter Bevel(BevelType type, bool knockout) {
    BevelFilter f;
    // At pi / 4 the highlight falls on the top-left edges and the shadow on the bottom-right.
    f.angle = 0.7853981633974483;  // light from the top left
    f.distance = 2;
    f.blurX = f.blurY = 2;
    f.strength = 1;
    f.highlight = FilterColor{255, 255, 255, 255};
    f.shadow = FilterColor{0, 0, 255, 255};
    f.type = type;
    f.knockout = knockout;
    return f;
}

TEST(Bevel, LightsTheEdgesFacingTheLight) {
    const struct {
        const char* name;
        BevelType type;
        bool knockout;
        bool litInside, litOutside, middleKept;
    } cases[] = {
        {"inner", BevelType::Inner, false, true, false, true},
        {"outer", BevelType::Outer, false, false, true, true},
        {"full", BevelType::Full, false, true, true, true},
        {"inner knockout", BevelType::Inner, true, true, false, false},
        {"outer knockout", BevelType::Outer, true, false, true, false},
    };
    for (const auto& c : cases) {
        Image img = Square();
        ApplyFilter(img.View(), Bevel(c.type, c.knockout));
        // Just inside the top-left corner: highlight (white); just inside the bottom right: shadow (blue).
        bool highlightInside = img.Green(15, 15) > 100;
        bool shadowInside = img.Blue(24, 24) > 100 && img.Green(24, 24) < 50;
        EXPECT_EQ(highlightInside, c.litInside) << c.name;
        EXPECT_EQ(shadowInside, c.litInside) << c.name;
        bool highlightOutside = img.Alpha(13, 13) > 0 && img.Green(13, 13) > 0;
        bool shadowOutside = img.Alpha(26, 26) > 0 && img.Blue(26, 26) > img.Green(26, 26);
        EXPECT_EQ(highlightOutside, c.litOutside) << c.name;
        EXPECT_EQ(shadowOutside, c.litOutside) << c.name;
        // Only the knockout cases drop the object's own pixels.
        EXPECT_EQ(img.At(20, 20) == kRed, c.middleKept) << c.name;
    }
}

TEST(GradientGlow, MapsTheGlowsStrengthOntoTheRamp) {
    Image img = Square();
    GradientGlowFilter f;
    f.type = BevelType::Outer;
    f.distance = 0;
    f.blurX = f.blurY = 9;
    f.strength = 2;
    // Ratios 0, 128 and 255 place a transparent stop, then green, then blue, so weak glow maps to
    // little or nothing and the strongest glow to blue.
    f.colors = {{0, 0, 0, 0}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    f.ratios = {0, 128, 255};
    ApplyFilter(img.View(), f);
    // Near the object the glow is strong (blue end); further out it fades through green.
    EXPECT_GT(img.Blue(25, 20), img.Green(25, 20));
    EXPECT_GT(img.Green(28, 20), img.Blue(28, 20));
    EXPECT_EQ(img.At(20, 20), kRed);
    // x 35 is past the blur's reach from the square.
    EXPECT_EQ(img.At(35, 20), 0u);
}

TEST(GradientBevel, TakesTheHighlightFromTheRampsStart) {
    Image img = Square();
    GradientBevelFilter f;
    f.type = BevelType::Inner;
    f.distance = 2;
    f.blurX = f.blurY = 2;
    // The ramp's first stop (green) acts as the highlight and its last (blue) as the shadow, while
    // the transparent middle stop leaves flat areas alone.
    f.colors = {{0, 255, 0, 255}, {0, 0, 0, 0}, {0, 0, 255, 255}};
    f.ratios = {0, 128, 255};
    ApplyFilter(img.View(), f);
    EXPECT_GT(img.Green(15, 15), 100);  // highlight corner: green
    EXPECT_GT(img.Blue(24, 24), 100);   // shadow corner: blue
    EXPECT_EQ(img.At(20, 20), kRed);    // flat middle: transparent ramp, object shows
}

TEST(ColorMatrix, WorksOnUnpremultipliedColour) {
    const struct {
        const char* name;
        std::array<float, 20> matrix;
        uint32_t in, out;
    } cases[] = {
        {"identity", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, 0x80402010, 0x80402010},
        {"swap red and blue", {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0xffff8000, 0xff0080ff},
        {"half-transparent red turned green stays half", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
         0x80800000, 0x80008000},
        {"alpha offset fills transparent pixels", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 255, 0, 0, 0, 0, 255},
         0x00000000, 0xff0000ff},
        {"clamps beyond white", {2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0}, 0xffc08040, 0xffffff80},
    };
    for (const auto& c : cases) {
        Image img(1, 1, c.in);
        ApplyFilter(img.View(), ColorMatrixFilter{c.matrix});
        EXPECT_EQ(img.At(0, 0), c.out) << c.name;
    }
}

ConvolutionFilter Kernel3(std::vector<float> m, float divisor, float bias, bool preserveAlpha, bool clamp) {
    ConvolutionFilter f;
    f.matrixX = f.matrixY = 3;
    f.matrix = std::move(m);
    f.divisor = divisor;
    f.bias = bias;
    f.preserveAlpha = preserveAlpha;
    f.clamp = clamp;
    // The opaque blue is the colour read beyond the image when clamp is off.
    f.color = FilterColor{0, 0, 255, 255};
    return f;
}

TEST(Convolution, DivisorBiasAlphaAndEdges) {
    // A grey 5x5 image with a brighter middle pixel.
    auto grey = [] {
        Image img(5, 5, 0xff404040);
        img.At(2, 2) = 0xff606060;
        return img;
    };
    {
        Image img = grey();
        ApplyFilter(img.View(), Kernel3({0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 0, true, true));
        EXPECT_EQ(img.At(2, 2), 0xffe0e0e0u) << "sharpen: 5*96 - 4*64";
        EXPECT_EQ(img.At(2, 1), 0xff202020u) << "neighbour: 5*64 - 96 - 3*64";
        // Clamped edges repeat the nearest pixel, so a kernel that sums to 1 leaves the corner's
        // grey unchanged.
        EXPECT_EQ(img.At(0, 4), 0xff404040u) << "clamped corner sees only its own grey";
    }
    {
        Image img = grey();
        // At corner (0, 0) every one of the nine clamped samples is 0x40, so the average is 0x40
        // before the bias of 16 is added.
        ApplyFilter(img.View(), Kernel3({1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 16, true, true));
        EXPECT_EQ(img.Red(0, 0), 0x40 + 16) << "average plus bias";
        EXPECT_NEAR(img.Red(2, 2), (8 * 0x40 + 0x60) / 9.0 + 16, 1);
    }
    {
        Image img = grey();
        // preserveAlpha is off, so alpha is convolved too, and clamp is off, so the five samples
        // off the image read the opaque blue.
        ApplyFilter(img.View(), Kernel3({1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0, false, false));
        // The corner averages four grey pixels with five of the opaque blue edge colour.
        EXPECT_EQ(img.Alpha(0, 0), 255);
        EXPECT_NEAR(img.Blue(0, 0), (4 * 0x40 + 5 * 255) / 9, 1);
        EXPECT_NEAR(img.Red(0, 0), 4 * 0x40 / 9, 1);
    }
    {
        Image img = grey();
        ConvolutionFilter f = Kernel3({0, 0, 0, 0, 1, 0, 0, 0, 0}, 0, 0, false, true);
        f.matrixX = 16;  // beyond the largest kernel: ignored
        ApplyFilter(img.View(), f);
        // With the oversized kernel ignored, the centre pixel is unchanged.
        EXPECT_EQ(img.At(2, 2), 0xff606060u);
    }
}

std::shared_ptr<DisplacementMapImage> ConstantMap(int w, int h, uint32_t pixel) {
    auto map = std::make_shared<DisplacementMapImage>();
    map->width = w;
    map->height = h;
    // Every map pixel holds the same value, so every pixel is displaced by the same amount.
    map->pixels.assign(size_t(w) * h, pixel);
    return map;
}

TEST(DisplacementMap, MovesByTheMapsChannelsAndHandlesTheEdgesByMode) {
    // Columns coloured by x: red = 10 * x.
    Image src(8, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) src.At(x, y) = 0xff000000u | uint32_t(10 * x) << 16;
    const struct {
        const char* name;
        DisplacementMode mode;
        // Column 7 reads column 9. Wrap brings that back to column 1, clamp holds it at 7, ignore
        // keeps column 7's own pixel, and colour mode gives the filter's green.
        int fromColumn0, fromColumn7;  // red/10 of the result, -1 for the edge colour
    } cases[] = {
        // Red 192 with scale 8: (192 - 128) * 8 / 256 = 2 pixels to the right.
        {"wrap", DisplacementMode::Wrap, 2, 1},
        {"clamp", DisplacementMode::Clamp, 2, 7},
        {"ignore", DisplacementMode::Ignore, 2, 7},
        {"colour", DisplacementMode::Color, 2, -1},
    };
    for (const auto& c : cases) {
        Image img = src;
        DisplacementMapFilter f;
        f.map = ConstantMap(8, 2, 0xffc00000);
        f.componentX = 1;
        f.componentY = 2;  // green 0: 128 below the middle, scale 0 so no move
        f.scaleX = 8;
        f.mode = c.mode;
        f.color = FilterColor{0, 255, 0, 255};
        ApplyFilter(img.View(), f);
        EXPECT_EQ(img.Red(0, 0), c.fromColumn0 * 10) << c.name;
        if (c.fromColumn7 < 0) {
            EXPECT_EQ(img.At(7, 0), 0xff00ff00u) << c.name;
        } else {
            EXPECT_EQ(img.Red(7, 0), c.fromColumn7 * 10) << c.name;
        }
    }
    // Outside the map nothing moves.
    Image img = src;
    DisplacementMapFilter f;
    // The 2-wide map at mapX 3 covers only columns 3 and 4, so column 3 reads column 5 (red 50),
    // while column 5 keeps its own 50.
    f.map = ConstantMap(2, 2, 0xffc00000);
    f.mapX = 3;
    f.componentX = 1;
    f.scaleX = 8;
    ApplyFilter(img.View(), f);
    EXPECT_EQ(img.Red(0, 0), 0);
    EXPECT_EQ(img.Red(3, 0), 50);
    EXPECT_EQ(img.Red(5, 0), 50);
}

TEST(ApplyFilterToBitmap, KeepsToTheRectangleUnlessItReachesTheSourcesEdge) {
    // A horizontal blur of red with blue on both sides: a rectangle inside the source sees
    // the blue around it but lays nothing beyond itself; the whole source spreads beyond
    // its rectangle and fades into the transparency around it.
    Image source(30, 1, kBlue);
    source.Fill(10, 0, 20, 1, kRed);
    const BlurFilter blur{4, 1, 1};
    // A 4-wide blur reaches 2 pixels on each side.
    ASSERT_EQ(SpreadOf(BitmapFilter{blur}).left, 2);

    Image inside(30, 1);
    // The rectangle is source columns 10 to 19, drawn at destination column 10.
    ApplyFilterToBitmap(source.View(), PixelRect{10, 0, 10, 1}, inside.View(), 10, 0, blur);
    EXPECT_EQ(inside.Alpha(9, 0), 0);
    EXPECT_EQ(inside.Alpha(20, 0), 0);
    // Blur at the rectangle's edge mixes in the opaque blue just outside it.
    EXPECT_EQ(inside.Alpha(10, 0), 255) << "the pixels around the rectangle are the source's";
    EXPECT_GT(inside.Blue(10, 0), 0);
    EXPECT_EQ(inside.Red(15, 0), 255);

    Image red(10, 1, kRed), whole(30, 1);
    // The rectangle is the whole 10-pixel source at destination 10, so the blur spills 2 pixels
    // each side, onto columns 8 to 21.
    ApplyFilterToBitmap(red.View(), PixelRect{0, 0, 10, 1}, whole.View(), 10, 0, blur);
    EXPECT_EQ(whole.Alpha(7, 0), 0);
    EXPECT_GT(whole.Alpha(9, 0), 0) << "spread left of the corner";
    EXPECT_GT(whole.Alpha(20, 0), 0) << "spread right of the rectangle";
    EXPECT_LT(whole.Alpha(10, 0), 255) << "transparent beyond the source";
    EXPECT_EQ(whole.Alpha(22, 0), 0);

    // A rectangle at the source's left edge only spreads to the left.
    Image half(30, 1);
    // Source columns 0 to 14 are drawn at destination 5. Only the left edge is also the source's
    // edge, so the spread reaches columns 3 and 4 but nothing past 19.
    ApplyFilterToBitmap(source.View(), PixelRect{0, 0, 15, 1}, half.View(), 5, 0, blur);
    EXPECT_GT(half.Alpha(4, 0), 0);
    EXPECT_EQ(half.Alpha(20, 0), 0);
    EXPECT_EQ(half.Alpha(19, 0), 255);
}

TEST(FilterLimits, BitmapsPastTheReferencePlayersSizeAreNotDrawn) {
    const struct {
        int64_t w, h;
        bool fits;
    } cases[] = {{8191, 2048, true}, {8192, 1, false}, {1, 8192, false}, {4096, 4096, false},
                 {4095, 4097, true}, {0, 10, false},   {8191, 8191, false}};
    for (const auto& c : cases) EXPECT_EQ(FilterLimits::BitmapFits(c.w, c.h), c.fits) << c.w << "x" << c.h;
}

TEST(Filters, HostileParametersStayBounded) {
    Image img = Square();
    // A huge blur, a negative vertical blur and a quality far past the maximum.
    BlurFilter blur{1e300, -5, 1000};
    ApplyFilter(img.View(), blur);
    FilterSpread s = SpreadOf(BitmapFilter{blur});
    // The spread stays bounded by 128 * kMaxQuality, and the negative vertical blur spreads
    // nothing.
    EXPECT_LE(s.left, 128 * FilterLimits::kMaxQuality);
    EXPECT_EQ(s.top, 0);
    DropShadowFilter nan;
    // These calls only have to return: a NaN move, infinite strength, a NaN matrix entry and a
    // displacement map with no map image set.
    nan.distance = std::nan("");
    nan.strength = std::numeric_limits<double>::infinity();
    ApplyFilter(img.View(), nan);
    ColorMatrixFilter m;
    m.matrix[0] = std::numeric_limits<float>::quiet_NaN();
    ApplyFilter(img.View(), m);
    DisplacementMapFilter empty;
    ApplyFilter(img.View(), empty);
}

}  // namespace
}  // namespace flash
