// What the player draws for each kind of character and placement: morph shapes at a
// ratio, static text, buttons, clipping layers, nested colour transforms, blend modes,
// gradients and lines. Each case paints a tiny stage and checks a few pixels.
#include <gtest/gtest.h>

#include "flash/player_test_util.h"

using namespace swftest;
using flashtest::ChannelDistance;
using flashtest::Paint;
using flashtest::PixelAt;

namespace {

constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kBlue{0, 0, 255, 255};
constexpr RGBA kGreen{0, 255, 0, 255};

struct Probe {
    int x, y;
    uint32_t rgb;
    int tolerance = 0;
};

// Loads a 40 x 40 px movie and checks the probes on its first frame.
void ExpectPixels(const MovieBuilder& movie, const std::vector<Probe>& probes, const std::string& what) {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, movie);
    ASSERT_TRUE(player.Loaded()) << what << ": " << player.LoadError();
    player.SetSize(player.StageWidth(), player.StageHeight());
    platform::TBitmap b = Paint(player);
    for (const Probe& p : probes)
        EXPECT_LE(ChannelDistance(PixelAt(b, p.x, p.y), p.rgb), p.tolerance)
            << what << " at " << p.x << "," << p.y << ": got " << std::hex << PixelAt(b, p.x, p.y) << " want "
            << p.rgb;
}

MovieBuilder Stage() {
    MovieBuilder m;
    m.frame = {0, 800, 0, 800};  // 40 x 40 px, white
    return m;
}

ShapeBuilder Square(int32_t x, int32_t y, int32_t side) {
    ShapeBuilder s(3);
    s.Fill1(1).MoveTo(x, y).LineTo(x + side, y).LineTo(x + side, y + side).LineTo(x, y + side).LineTo(x, y);
    return s;
}

TEST(Rendering, MorphShapeIsDrawnAtThePlacedRatio) {
    struct Case {
        uint16_t ratio;
        std::vector<Probe> probes;
    } cases[] = {
        {0, {{5, 5, 0xFF0000}, {25, 5, 0xFFFFFF}}},
        {65535, {{5, 5, 0xFFFFFF}, {25, 5, 0x0000FF}}},
        // Halfway: the square stands between both places in a colour between both.
        {32768, {{15, 5, 0x800080, 1}, {3, 5, 0xFFFFFF}, {37, 5, 0xFFFFFF}}},
    };
    for (const Case& c : cases) {
        MovieBuilder m = Stage();
        m.Add(DefineMorphShape(1, Rect{0, 200, 0, 200}, Rect{400, 600, 0, 200}, kRed, kBlue, Square(0, 0, 200),
                               Square(400, 0, 200)));
        Place p;
        p.characterId = 1;
        p.ratio = c.ratio;
        m.Add(PlaceObject2(p)).Add(ShowFrame());
        ExpectPixels(m, c.probes, "ratio " + std::to_string(c.ratio));
    }
}

TEST(Rendering, StaticTextInANamedFontDrawsTheSystemsGlyphs) {
    // A font without outlines names the system font; the text keeps its own advances.
    ShapeBuilder none(3);
    MovieBuilder m = Stage();
    m.Add(DefineFont2(1, "DejaVu Sans", {none, none}, {'I', 'l'}));
    // 400-twip (20 px) text on a baseline at y = 600 twips (30 px): 'I' at x = 5 px, 'l' at 25 px.
    m.Add(DefineText(2, Rect{0, 1000, 0, 800}, 1, 400, RGBA{0, 0, 255, 255}, 100, 600, {{0, 400}, {1, 400}}));
    m.Add(PlaceObject(2, 1, Matrix{})).Add(ShowFrame());
    // DejaVu Sans 'I' is a stem about 2.9 px wide, 2 px right of the pen; 'l' likewise.
    ExpectPixels(m,
                 {{8, 20, 0x0000FF}, {8, 31, 0xFFFFFF}, {4, 20, 0xFFFFFF}, {14, 20, 0xFFFFFF},
                  {28, 20, 0x0000FF}, {24, 20, 0xFFFFFF}},
                 "device text");
}

TEST(Rendering, StaticTextDrawsGlyphShapesWithAdvancesAndColour) {
    // Glyph 0: a full em square; glyph 1: the left half of the em.
    ShapeBuilder full(3), half(3);
    full.Fill1(1).MoveTo(0, -1024).LineTo(1024, -1024).LineTo(1024, 0).LineTo(0, 0).LineTo(0, -1024);
    half.Fill1(1).MoveTo(0, -1024).LineTo(512, -1024).LineTo(512, 0).LineTo(0, 0).LineTo(0, -1024);
    MovieBuilder m = Stage();
    m.Add(DefineFont2(1, "Boxes", {full, half}, {'A', 'B'}));
    // 200-twip (10 px) glyphs on a baseline at y = 300 twips, starting at x = 100 twips.
    m.Add(DefineText(2, Rect{0, 800, 0, 400}, 1, 200, RGBA{0, 128, 0, 255}, 100, 300,
                     {{1, 300}, {0, 200}, {1, 200}}));
    m.Add(PlaceObject(2, 1, Matrix{})).Add(ShowFrame());
    ExpectPixels(m,
                 {{7, 10, 0x008000},    // first glyph: left half of 5..15 px
                  {12, 10, 0xFFFFFF},   // its right half stays empty
                  {22, 10, 0x008000},   // second glyph after the 300-twip advance: 20..30 px
                  {28, 10, 0x008000},
                  {32, 10, 0x008000},   // third glyph at 30..35 px
                  {37, 10, 0xFFFFFF},
                  {22, 16, 0xFFFFFF}},  // below the baseline
                 "text");
}

TEST(Rendering, ButtonShowsItsUpState) {
    MovieBuilder m = Stage();
    m.Add(RectangleShape(1, 0, 0, 800, 800, kRed));
    m.Add(RectangleShape(2, 0, 0, 800, 800, kBlue));
    m.Add(DefineButton2(3, {{ButtonRecord::Over | ButtonRecord::Down, 2, 1, Matrix{}},
                            {ButtonRecord::Up | ButtonRecord::HitTest, 1, 2, Matrix::Translate(400, 0)}}));
    m.Add(PlaceObject(3, 1, Matrix{})).Add(ShowFrame());
    ExpectPixels(m, {{10, 20, 0xFFFFFF}, {30, 20, 0xFF0000}}, "button");
}

TEST(Rendering, ClipLayerMasksTheDepthsItCovers) {
    MovieBuilder m = Stage();
    m.Add(RectangleShape(1, 0, 0, 400, 800, kGreen));  // the mask: left half
    m.Add(RectangleShape(2, 0, 0, 800, 400, kRed));    // top half, masked
    m.Add(RectangleShape(3, 0, 400, 800, 400, kBlue)); // bottom half, above the clip depth
    Place mask;
    mask.characterId = 1;
    mask.depth = 1;
    mask.clipDepth = 2;
    m.Add(PlaceObject2(mask));
    m.Add(PlaceObject(2, 2, Matrix{}));
    m.Add(PlaceObject(3, 3, Matrix{})).Add(ShowFrame());
    ExpectPixels(m,
                 {{10, 10, 0xFF0000},   // masked object inside the mask
                  {30, 10, 0xFFFFFF},   // masked object outside: nothing, the mask itself unseen
                  {10, 30, 0x0000FF},   // depth 3 is not masked
                  {30, 30, 0x0000FF}},
                 "mask");
}

TEST(Rendering, ColourTransformsComposeThroughNestedClips) {
    MovieBuilder m = Stage();
    m.Add(SetBackgroundColor(0, 0, 0));
    m.Add(RectangleShape(1, 0, 0, 800, 800, RGBA{200, 100, 40, 255}));
    ColorTransform inner;  // red x 0.5, green + 20
    inner.hasMult = true;
    inner.multR = 128;
    inner.hasAdd = true;
    inner.addG = 20;
    Place child;
    child.characterId = 1;
    child.colorTransform = inner;
    m.Add(DefineSprite(2, 1, {PlaceObject2(child), ShowFrame()}));
    ColorTransform outer;  // all x 2, blue - 100 (clamped at 0)
    outer.hasMult = true;
    outer.multR = outer.multG = outer.multB = 512;
    outer.hasAdd = true;
    outer.addB = -100;
    Place clip;
    clip.characterId = 2;
    clip.colorTransform = outer;
    m.Add(PlaceObject2(clip)).Add(ShowFrame());
    // red 200*0.5*2 = 200, green (100+20)*2 = 240, blue 40*2-100 -> 0
    ExpectPixels(m, {{20, 20, 0xC8F000, 1}}, "nested colour transforms");
}

TEST(Rendering, BlendModesCombineWithWhatIsBelow) {
    struct Case {
        uint8_t mode;
        RGBA bottom, top;
        uint32_t expected;
    } cases[] = {
        {3, {128, 64, 32, 255}, {128, 128, 128, 255}, 0x402010},   // multiply
        {8, {128, 64, 32, 255}, {64, 96, 112, 255}, 0xC0A090},     // add
        {4, {128, 128, 128, 255}, {64, 64, 64, 255}, 0xA0A0A0},    // screen
        {1, {128, 64, 32, 255}, {64, 96, 128, 255}, 0x406080},     // normal: the top colour
        {9, {128, 64, 32, 255}, {64, 96, 16, 255}, 0x400010},      // subtract, never below 0
        {9, {128, 64, 32, 255}, {64, 96, 16, 128}, 0x602018},      // half of it for a half-transparent top
    };
    for (const Case& c : cases) {
        MovieBuilder m = Stage();
        m.Add(RectangleShape(1, 0, 0, 800, 800, c.bottom));
        m.Add(RectangleShape(2, 0, 0, 800, 800, c.top));
        m.Add(PlaceObject(1, 1, Matrix{}));
        Place p;
        p.characterId = 2;
        p.depth = 2;
        p.blendMode = c.mode;
        m.Add(PlaceObject3(p)).Add(ShowFrame());
        ExpectPixels(m, {{20, 20, c.expected, 2}}, "blend mode " + std::to_string(c.mode));
    }
}

TEST(Rendering, GradientRampFollowsThePlayersRatioRules) {
    // A linear gradient across the 40 px stage: x = 0..40 px covers ratios 0..255.
    auto movie = [](std::vector<GradientStop> stops) {
        ShapeBuilder s(3);
        FillStyle g;
        g.kind = FillStyle::Linear;
        g.matrix = Matrix::Scale(800.0 / 32768, 800.0 / 32768, 400, 400);
        g.stops = std::move(stops);
        int f = s.AddFill(g);
        s.Rectangle(0, 0, 800, 800, f);
        MovieBuilder m = Stage();
        m.Add(s.Build(1, Rect{0, 800, 0, 800})).Add(PlaceObject(1, 1, Matrix{})).Add(ShowFrame());
        return m;
    };
    // Plain ramp: ends and middle.
    ExpectPixels(movie({{0, kRed}, {255, kBlue}}), {{0, 5, 0xFF0000, 8}, {39, 5, 0x0000FF, 8}, {20, 5, 0x7F007F, 6}},
                 "plain ramp");
    // A ratio below the one before moves up to it (plus one): a hard step at the middle.
    ExpectPixels(movie({{127, kRed}, {0, kGreen}}), {{18, 5, 0xFF0000}, {21, 5, 0x00FF00}}, "ratio going back");
    // A stop pushed past 255 is dropped: the last kept colour pads the end.
    ExpectPixels(movie({{254, kRed}, {0, kBlue}, {0, kGreen}}), {{20, 5, 0xFF0000}, {39, 5, 0xFF0000, 16}},
                 "stops past the end");
    // After a stop whose ratio went back (blue, 64, placed at 129) the mix towards the next
    // follows the stops' own ratios: at ratio 163, three quarters of the way from 64 to 192.
    ExpectPixels(movie({{0, kRed}, {128, kGreen}, {64, kBlue}, {192, kRed}}), {{25, 5, 0xC5003A, 10}},
                 "mix after a ratio going back");
}

TEST(Rendering, RadialRampsMixInLinearLight) {
    auto movie = [](FillStyle::Kind kind, uint8_t interpolation) {
        ShapeBuilder s(4);
        FillStyle g;
        g.kind = kind;
        g.interpolation = interpolation;
        g.matrix = Matrix::Scale(800.0 / 32768, 800.0 / 32768, 400, 400);  // radius 20 px at the middle
        g.stops = {{0, RGBA{0, 0, 0, 255}}, {255, RGBA{255, 255, 255, 255}}};
        s.Rectangle(0, 0, 800, 800, s.AddFill(g));
        MovieBuilder m = Stage();
        m.Add(s.Build(1, Rect{0, 800, 0, 800})).Add(PlaceObject(1, 1, Matrix{})).Add(ShowFrame());
        return m;
    };
    // Halfway out, black to white mixed in linear light is far lighter than mixed in sRGB.
    ExpectPixels(movie(FillStyle::Radial, 0), {{30, 20, 0x808080, 12}}, "sRGB");
    ExpectPixels(movie(FillStyle::Radial, 1), {{30, 20, 0xBCBCBC, 12}}, "linear light");
}

TEST(Rendering, HairlinesAreAtLeastOnePixelWide) {
    ShapeBuilder s(3);
    LineStyle thin;
    thin.width = 1;  // a twentieth of a pixel
    thin.color = kBlue;
    int line = s.AddLine(thin);
    s.Line(line).MoveTo(0, 410).LineTo(800, 410);
    MovieBuilder m = Stage();
    m.Add(s.Build(1, Rect{0, 800, 400, 420})).Add(PlaceObject(1, 1, Matrix{})).Add(ShowFrame());
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, m);
    player.SetSize(40, 40);
    platform::TBitmap b = Paint(player);
    // Across the line's column the darkest pixel shows a full pixel's worth of blue.
    int darkest = 255;
    for (int y = 18; y < 23; ++y) darkest = std::min<int>(darkest, PixelAt(b, 20, y) >> 16 & 255);
    EXPECT_LE(darkest, 128);
}

// One-pixel lines along an axis cover one row or column whether they lie on a pixel edge
// or a pixel centre; wider lines keep their place.
TEST(Rendering, ThinStraightLinesCoverWholePixels) {
    struct Case {
        const char* what;
        uint16_t width;                  // twips
        int32_t x0, y0, x1, y1;          // twips
        std::vector<Probe> probes;
    } cases[] = {
        {"a pixel wide on a pixel edge", 20, 0, 200, 800, 200, {{20, 10, 0x0000FF}, {20, 9, 0xFFFFFF}, {20, 11, 0xFFFFFF}}},
        {"a pixel wide on a pixel centre", 20, 0, 210, 800, 210, {{20, 10, 0x0000FF}, {20, 9, 0xFFFFFF}, {20, 11, 0xFFFFFF}}},
        {"a hairline down a pixel edge", 0, 300, 0, 300, 800, {{15, 20, 0x0000FF}, {14, 20, 0xFFFFFF}, {16, 20, 0xFFFFFF}}},
        {"four pixels wide stays put", 80, 0, 200, 800, 200,
         {{20, 8, 0x0000FF}, {20, 11, 0x0000FF}, {20, 7, 0xFFFFFF}, {20, 12, 0xFFFFFF}}},
    };
    for (const Case& k : cases) {
        ShapeBuilder s(3);
        LineStyle pen;
        pen.width = k.width;
        pen.color = kBlue;
        int line = s.AddLine(pen);
        s.Line(line).MoveTo(k.x0, k.y0).LineTo(k.x1, k.y1);
        MovieBuilder m = Stage();
        m.Add(s.Build(1, Rect{0, 800, 0, 800})).Add(PlaceObject(1, 1, Matrix{})).Add(ShowFrame());
        ExpectPixels(m, k.probes, k.what);
    }
}

// Fills of one shape that share an edge: the edge pixel is theirs alone, with no background
// through the seam; a later fill that overlaps an earlier one covers it.
TEST(Rendering, FillsMeetWithoutASeamAndOverlapOneOverTheOther) {
    ShapeBuilder s(3);
    FillStyle red, blue;
    red.color = kRed;
    blue.color = kBlue;
    int r = s.AddFill(red), b = s.AddFill(blue);
    // Red on the left, blue on the right of one edge down x = 10.5 px.
    s.Fill0(0).Fill1(r).MoveTo(0, 0).LineTo(210, 0);
    s.Fill0(b).LineTo(210, 400);
    s.Fill0(0).LineTo(0, 400).LineTo(0, 0);
    s.Fill0(0).Fill1(b).MoveTo(210, 0).LineTo(420, 0).LineTo(420, 400).LineTo(210, 400);
    // A blue square inside the red part.
    s.Fill0(0).Fill1(b).MoveTo(40, 40).LineTo(140, 40).LineTo(140, 140).LineTo(40, 140).LineTo(40, 40);
    MovieBuilder m = Stage();
    m.Add(s.Build(1, Rect{0, 420, 0, 400})).Add(PlaceObject(1, 1, Matrix{})).Add(ShowFrame());
    ExpectPixels(m, {{10, 15, 0x800080, 2}, {5, 15, 0xFF0000}, {15, 15, 0x0000FF}, {4, 4, 0x0000FF}},
                 "red and blue fills");
}

}  // namespace

namespace {

MovieBuilder SquareWithFilters(std::vector<Filter> filters) {
    MovieBuilder m = Stage();
    m.Add(RectangleShape(1, 200, 200, 200, 200, RGBA{0, 0, 0, 255}));  // 10 px square at (10, 10)
    Place p;
    p.characterId = 1;
    p.filters = std::move(filters);
    m.Add(PlaceObject3(p)).Add(ShowFrame());
    return m;
}

TEST(Rendering, FiltersShadowGlowAndBlurTheObject) {
    Filter shadow;
    shadow.color = kRed;
    shadow.distance = 5;  // to the right, unblurred
    ExpectPixels(SquareWithFilters({shadow}),
                 {{15, 15, 0x000000}, {22, 15, 0xFF0000}, {26, 15, 0xFFFFFF}, {15, 8, 0xFFFFFF}}, "drop shadow");
    Filter knockout = shadow;
    knockout.knockout = true;
    ExpectPixels(SquareWithFilters({knockout}), {{12, 15, 0xFFFFFF}, {22, 15, 0xFF0000}}, "knocked-out shadow");
    Filter hidden = shadow;
    hidden.compositeSource = false;
    ExpectPixels(SquareWithFilters({hidden}), {{17, 15, 0xFF0000}, {12, 15, 0xFFFFFF}}, "shadow without the object");
    Filter glow;
    glow.kind = Filter::Glow;
    glow.color = kBlue;
    glow.blurX = glow.blurY = 5;
    glow.strength = 2;
    // Just outside the square the glow shows; inside, the square covers it.
    ExpectPixels(SquareWithFilters({glow}), {{15, 15, 0x000000}, {20, 15, 0x3333FF, 40}, {30, 15, 0xFFFFFF}},
                 "outer glow");
    Filter blur;
    blur.kind = Filter::Blur;
    blur.blurX = blur.blurY = 9;
    // The edge of the blurred square is half covered; its middle stays black.
    ExpectPixels(SquareWithFilters({blur}), {{15, 15, 0x000000, 40}, {20, 15, 0x808080, 40}, {26, 15, 0xFFFFFF}},
                 "blur");
}

TEST(Rendering, TextFieldBorderSitsOnWholePixels) {
    MovieBuilder m = Stage();
    m.Add(SetBackgroundColor(0, 255, 0));
    EditText field;
    field.bounds = Rect{0, 100, 0, 100};  // 5 x 5 px
    field.border = true;
    m.Add(DefineEditText(1, field)).Add(PlaceObject(1, 1, Matrix::Translate(200, 200))).Add(ShowFrame());
    // The frame covers the rows and columns x = 10, 15 and y = 10, 15 with their corners;
    // inside is white.
    ExpectPixels(m,
                 {{10, 10, 0x000000}, {15, 10, 0x000000}, {10, 15, 0x000000}, {15, 14, 0x000000}, {14, 15, 0x000000},
                  {15, 15, 0x000000}, {12, 12, 0xFFFFFF}, {16, 12, 0x00FF00}, {12, 16, 0x00FF00}},
                 "border");
}

TEST(Rendering, TextFieldLaysOutEmbeddedGlyphs) {
    ShapeBuilder box(3);
    box.Fill1(1).MoveTo(0, -1024).LineTo(1024, -1024).LineTo(1024, 0).LineTo(0, 0).LineTo(0, -1024);
    // Glyph 'A' is a full em square advancing 1.5 em.
    MovieBuilder base = Stage();
    base.Add(DefineFont2(1, "Box", {box}, {'A'}, {1536}, 1024, 0));
    // 120-twip (6 px) blue glyphs.
    auto field = [](Rect bounds, uint8_t align, const char* text, bool html, bool wrap) {
        EditText f;
        f.bounds = bounds;
        f.fontId = 1;
        f.height = 120;
        f.color = RGBA{0, 0, 255, 255};
        f.useOutlines = true;
        f.align = align;
        f.text = text;
        f.html = html;
        f.wordWrap = f.multiline = wrap;
        return f;
    };
    struct Case {
        const char* name;
        EditText field;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        // The first baseline lies 2 px gutter + 6 px ascent below the top; glyphs start 2 px in.
        {"left", field(Rect{0, 800, 0, 400}, 0, "AA", false, false),
         {{4, 5, 0x0000FF}, {9, 5, 0xFFFFFF}, {12, 5, 0x0000FF}, {4, 9, 0xFFFFFF}, {20, 5, 0xFFFFFF}}},
        {"right", field(Rect{0, 800, 0, 400}, 1, "A", false, false), {{32, 5, 0x0000FF}, {27, 5, 0xFFFFFF}, {4, 5, 0xFFFFFF}}},
        {"html colour and line break", field(Rect{0, 800, 0, 800}, 0, "<p><font color=\"#FF0000\">A</font><br>A</p>", true, true),
         {{4, 5, 0xFF0000}, {4, 11, 0x0000FF}}},
        // 22 px wide: "AA" fits in what the gutters leave, "AA AA" does not.
        {"word wrap", field(Rect{0, 440, 0, 800}, 0, "AA AA", false, true),
         {{4, 5, 0x0000FF}, {12, 5, 0x0000FF}, {4, 11, 0x0000FF}, {12, 11, 0x0000FF}}},
    };
    for (const Case& c : cases) {
        MovieBuilder m = base;
        m.Add(DefineEditText(2, c.field)).Add(PlaceObject(2, 1, Matrix{})).Add(ShowFrame());
        ExpectPixels(m, c.probes, std::string("text field, ") + c.name);
    }
}

}  // namespace
