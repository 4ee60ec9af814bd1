// The control's face: loading, frame numbering, seeking, playback by a supplied clock,
// "ShowAll" geometry and the pixels painted.
#include "flash/flash_player.h"

#include <gtest/gtest.h>

#include <cstring>

#include "flash/player_test_util.h"
#include "platform/exceptions.h"

using namespace swftest;
using flashtest::Paint;
using flashtest::PixelAt;

namespace {

// Drives TFlashPlayer end to end on movies written into a temporary directory, then reads the
// painted pixels back through Paint and PixelAt as 0xRRGGBB. Stage sizes are in twips, 20 to a
// pixel, and most tests size the control to the stage so each stage pixel maps to one control
// pixel. Seeking tests compare what GotoFrame shows against a table of expected colours, or
// against a freshly loaded player, so any state carried between seeks shows up as a pixel
// difference. Clock tests feed AdvanceTime and AdvanceFrame directly. The remaining tests cover
// ShowAll letterboxing, colour blending, fill sides, depth conflicts, bitmaps, background
// overrides, load failures and mouse input.
constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kBlue{0, 0, 255, 255};
constexpr RGBA kGreen{0, 255, 0, 255};
// Background painted when nothing has been loaded or written, in the same 0xRRGGBB form that
// PixelAt returns.
constexpr uint32_t kWhite = 0xFFFFFF;

// 100 x 100 px stage. Frame 1 places a red square at (0,0); 2 moves it to (40,0);
// 3 replaces it with a blue square (keeping the position); 4 removes it; 5 places green at (0,40).
MovieBuilder FiveFrameMovie() {
    MovieBuilder m;
    // 2000 twips is 100 px. Each square's 400 twips is 20 px, and moving it to 800 twips puts it
    // at x 40..60 px.
    m.frame = {0, 2000, 0, 2000};
    m.Add(RectangleShape(1, 0, 0, 400, 400, kRed));
    m.Add(RectangleShape(2, 0, 0, 400, 400, kBlue));
    m.Add(RectangleShape(3, 0, 0, 400, 400, kGreen));
    Place p;
    p.characterId = 1;
    p.matrix = Matrix::Translate(0, 0);
    m.Add(PlaceObject2(p)).Add(ShowFrame());
    Place move;
    // A move without a character id keeps the character and changes only the matrix. With an id,
    // as on frame 3, it swaps the character and keeps the matrix, which is why Expected shows blue
    // at (45,5).
    move.move = true;
    move.matrix = Matrix::Translate(800, 0);
    m.Add(PlaceObject2(move)).Add(ShowFrame());
    Place replace;
    replace.move = true;
    replace.characterId = 2;
    m.Add(PlaceObject2(replace)).Add(ShowFrame());
    m.Add(RemoveObject2(1)).Add(ShowFrame());
    m.Add(PlaceObject(3, 1, Matrix::Translate(0, 800))).Add(ShowFrame());
    return m;
}

// Pixels at (5,5), (45,5) and (5,45).
struct FrameLook {
    uint32_t topLeft, topRight, bottomLeft;
};

// What each frame of FiveFrameMovie shows at (5,5), (45,5) and (5,45).
FrameLook Expected(int frame) {
    // (5,5) falls in a square at 0..20 px, (45,5) in the square moved to x 40..60, and (5,45) in
    // the green square at y 40..60. The default case covers frame 5 and any frame past it.
    switch (frame) {
    case 1: return {0xFF0000, kWhite, kWhite};
    case 2: return {kWhite, 0xFF0000, kWhite};
    case 3: return {kWhite, 0x0000FF, kWhite};
    case 4: return {kWhite, kWhite, kWhite};
    default: return {kWhite, kWhite, 0x00FF00};
    }
}

void ExpectFrame(const flash::TFlashPlayer& player, int frame, const std::string& why) {
    platform::TBitmap b = Paint(player);
    FrameLook want = Expected(frame);
    EXPECT_EQ(PixelAt(b, 5, 5), want.topLeft) << why;
    EXPECT_EQ(PixelAt(b, 45, 5), want.topRight) << why;
    EXPECT_EQ(PixelAt(b, 5, 45), want.bottomLeft) << why;
}

class PlayerTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
};

TEST_F(PlayerTest, LoadShowsFrameOneAndPlaysWithHeaderData) {
    MovieBuilder m = FiveFrameMovie();
    // The frame rate is 8.8 fixed point: 0x0C is 12 and 0x80 is 128/256 = 0.5, giving 12.5.
    m.frameRate = 0x0C80;  // 12.5 fps
    flashtest::Load(player, dir, m);
    ASSERT_TRUE(player.Loaded()) << player.LoadError();
    EXPECT_EQ(player.TotalFrames(), 5);
    EXPECT_EQ(player.CurrentFrame(), 1);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_DOUBLE_EQ(player.FrameRate(), 12.5);
    EXPECT_EQ(player.StageWidth(), 100);
    EXPECT_EQ(player.StageHeight(), 100);
    // Load without a file name writes movie.swf into the directory, and Movie() reports that path
    // back as it was given.
    EXPECT_EQ(player.Movie(), dir / "movie.swf");
    player.SetSize(100, 100);
    ExpectFrame(player, 1, "as loaded");
}

TEST_F(PlayerTest, GotoFrameNumbersFromOneAndClamps) {
    flashtest::Load(player, dir, FiveFrameMovie());
    player.SetSize(100, 100);
    player.SetPlaying(false);
    struct Case {
        int request, shown;
    } cases[] = {{3, 3}, {0, 1}, {1, 1}, {-7, 1}, {2, 2}, {5, 5}, {99, 5}, {4, 4}, {1, 1}, {5, 5}};
    for (const Case& c : cases) {
        player.GotoFrame(c.request);
        EXPECT_EQ(player.CurrentFrame(), c.shown) << "GotoFrame(" << c.request << ")";
        ExpectFrame(player, c.shown, "GotoFrame(" + std::to_string(c.request) + ")");
        EXPECT_FALSE(player.IsPlaying()) << "seeking never starts playback";
    }
}

TEST_F(PlayerTest, FramesPastTheLastShowFrameShowTheLastRealFrame) {
    MovieBuilder m = FiveFrameMovie();
    // The header claims 8 frames while only 5 ShowFrame tags exist. TotalFrames follows the
    // header, and frame 8 shows what frame 5 shows.
    m.frameCount = 8;
    flashtest::Load(player, dir, m);
    player.SetSize(100, 100);
    EXPECT_EQ(player.TotalFrames(), 8);
    player.GotoFrame(8);
    EXPECT_EQ(player.CurrentFrame(), 8);
    ExpectFrame(player, 5, "frame 8 of 5 real ones");
}

// A movie clip with three frames of different colours, placed on frame 1 of a
// four-frame main timeline: the clip shows the main frame's number (mod 3).
MovieBuilder ClipMovie() {
    MovieBuilder m;
    m.frame = {0, 2000, 0, 2000};
    m.Add(RectangleShape(1, 0, 0, 2000, 2000, kRed));
    m.Add(RectangleShape(2, 0, 0, 2000, 2000, kGreen));
    m.Add(RectangleShape(3, 0, 0, 2000, 2000, kBlue));
    // The sprite's frames are red, green and blue. Main frame n shows sprite frame (n - 1) mod 3 +
    // 1, so main frame 4 is red again.
    m.Add(DefineSprite(10, 3,
                       {PlaceObject(1, 1, Matrix{}), ShowFrame(), RemoveObject2(1), PlaceObject(2, 1, Matrix{}),
                        ShowFrame(), RemoveObject2(1), PlaceObject(3, 1, Matrix{}), ShowFrame()}));
    m.Add(PlaceObject(10, 1, Matrix{})).Add(ShowFrame());
    m.Add(ShowFrame()).Add(ShowFrame()).Add(ShowFrame());
    return m;
}

TEST_F(PlayerTest, MovieClipsAdvanceWithEverySoughtFrame) {
    flashtest::Load(player, dir, ClipMovie());
    player.SetSize(20, 20);
    // Indexed by main frame number, with entry 0 unused. Visiting 3, 4, 2, 1, 4 seeks both forward
    // and backward.
    const uint32_t colourOfFrame[] = {0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000};
    for (int frame : {3, 4, 2, 1, 4}) {
        player.GotoFrame(frame);
        EXPECT_EQ(PixelAt(Paint(player), 10, 10), colourOfFrame[frame]) << "main frame " << frame;
    }
}

TEST_F(PlayerTest, BackwardSeekIsPixelIdenticalToAForwardOne) {
    MovieBuilder m = ClipMovie();
    flashtest::Load(player, dir, m);
    player.SetSize(20, 20);
    for (int target = 1; target <= 4; ++target) {
        // A new player for each target gives the reference image of a seek straight from load. It
        // is written under a second file name so both movies exist at once.
        flash::TFlashPlayer fresh;
        flashtest::Load(fresh, dir, m, "fresh.swf");
        fresh.SetSize(20, 20);
        fresh.GotoFrame(target);
        // Seeking to the last frame first makes every target a backward seek from frame 4.
        player.GotoFrame(4);
        player.GotoFrame(target);
        EXPECT_TRUE(flashtest::SamePixels(Paint(player), Paint(fresh))) << "frame " << target;
    }
}

TEST_F(PlayerTest, SeekAfterLoopingPlaybackMatchesAFreshSeek) {
    // Looping keeps the clip running, so the state after a loop is not frame 1 from load.
    MovieBuilder m = ClipMovie();
    // ClipMovie ends with four ShowFrame tags. Dropping the last two leaves a 2-frame main
    // timeline, while the sprite still has 3 frames.
    m.tags.erase(m.tags.end() - 2, m.tags.end());  // main timeline of 2 frames
    flashtest::Load(player, dir, m);
    player.SetSize(20, 20);
    player.AdvanceFrame();
    player.AdvanceFrame();  // wrapped to main frame 1, the clip now on its frame 3
    EXPECT_EQ(player.CurrentFrame(), 1);
    // After two advances the sprite has run frames 1, 2 and 3, so blue shows on main frame 1,
    // unlike frame 1 right after load.
    EXPECT_EQ(PixelAt(Paint(player), 10, 10), 0x0000FFu);
    player.GotoFrame(2);
    EXPECT_EQ(PixelAt(Paint(player), 10, 10), 0x00FF00u) << "a seek gives what playing 1..n from load gives";
}

TEST_F(PlayerTest, ClockAdvancesAtTheHeaderRateAndLoops) {
    MovieBuilder m = FiveFrameMovie();
    // 12 << 8 is 12.0 in 8.8 fixed point.
    m.frameRate = 12 << 8;
    flashtest::Load(player, dir, m);
    // One second at 12 fps is 12 frames. Starting from frame 1 that reaches frame 13, and (13 - 1)
    // mod 5 + 1 gives 3.
    EXPECT_TRUE(player.AdvanceTime(1000));
    EXPECT_EQ(player.CurrentFrame(), 3) << "12 frames from frame 1 of 5, looping";
    // Time in small steps adds up the same way.
    flashtest::Load(player, dir, m);
    // Each 100 ms step is 1.2 frames. Ten steps reach frame 3 only if the fractional part carries
    // from one step to the next.
    for (int i = 0; i < 10; ++i) player.AdvanceTime(100);
    EXPECT_EQ(player.CurrentFrame(), 3);
    player.Stop();
    // While stopped, AdvanceTime returns false and leaves the frame unchanged.
    EXPECT_FALSE(player.AdvanceTime(1000));
    EXPECT_EQ(player.CurrentFrame(), 3) << "Stop stays on the current frame";
    player.Play();
    EXPECT_TRUE(player.AdvanceFrame());
    EXPECT_EQ(player.CurrentFrame(), 4);
    player.StopPlay();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.CurrentFrame(), 4) << "StopPlay does not rewind";
}

TEST_F(PlayerTest, AHeaderRateOfZeroPlaysAtTwelveFramesPerSecond) {
    MovieBuilder m = FiveFrameMovie();
    m.frameRate = 0;
    flashtest::Load(player, dir, m);
    // FrameRate reports the header value as read, while PlaybackRate is the rate the clock uses.
    EXPECT_EQ(player.FrameRate(), 0.0);
    EXPECT_EQ(player.PlaybackRate(), 12.0);
    EXPECT_TRUE(player.AdvanceTime(1000));
    EXPECT_EQ(player.CurrentFrame(), 3) << "12 frames from frame 1 of 5, looping";
}

TEST_F(PlayerTest, ShowAllPlacesTheStageWhereTheAspectCropCuts) {
    // Movie size in pixels, control size, then the rectangle where the stage is expected to land.
    struct Case {
        int movieW, movieH, controlW, controlH;
        int left, top, width, height;
    } cases[] = {
        {100, 50, 300, 300, 0, 75, 300, 150},
        {100, 50, 100, 50, 0, 0, 100, 50},
        {550, 400, 640, 480, 0, 7, 640, 465},
        {50, 100, 301, 100, 125, 0, 50, 100},
        {3, 7, 10, 10, 3, 0, 4, 10},
    };
    // Each expected rectangle is the stage scaled by the smaller of the width and height ratios
    // and truncated, then centred with the leftover halved and rounded down. For 550 x 400 in 640
    // x 480 the scale is 640/550, giving height 465 and top (480 - 465) / 2 = 7. For 3 x 7 in 10 x
    // 10 the scale is 10/7, giving width 4 and left 3.
    for (const Case& c : cases) {
        MovieBuilder m;
        m.frame = {0, c.movieW * 20, 0, c.movieH * 20};
        // Pixels outside the stage rectangle must be 0. The red shape reaches 100 twips past every
        // stage edge, so only the stage bounds cut it and the whole stage is red.
        m.Add(SetBackgroundColor(0, 0, 0));
        // Larger than the stage: what shows is cut by the stage alone.
        m.Add(RectangleShape(1, -2000, -2000, c.movieW * 20 + 4000, c.movieH * 20 + 4000, kRed));
        m.Add(PlaceObject(1, 1, Matrix{})).Add(ShowFrame());
        flashtest::Load(player, dir, m);
        player.SetSize(c.controlW, c.controlH);
        platform::TBitmap b = Paint(player);
        // Paint returns a bitmap of the control's size, not the stage's size.
        ASSERT_EQ(b.Width(), c.controlW);
        ASSERT_EQ(b.Height(), c.controlH);
        for (int y = 0; y < c.controlH; ++y)
            for (int x = 0; x < c.controlW; ++x) {
                bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
                ASSERT_EQ(PixelAt(b, x, y), inside ? 0xFF0000u : 0u)
                    << c.movieW << "x" << c.movieH << " in " << c.controlW << "x" << c.controlH << " at " << x << ","
                    << y;
            }
    }
}

TEST_F(PlayerTest, SolidColoursAreExactInsideShapes) {
    // Extreme and irregular values expose any rounding or channel swap. The expected pixel packs
    // r, g and b as 0xRRGGBB.
    const RGBA colours[] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {1, 2, 3, 255}, {254, 128, 7, 255}, {18, 52, 86, 255}};
    MovieBuilder m;
    m.frame = {0, 2000, 0, 400};
    for (int i = 0; i < 5; ++i) {
        // Each shape is 400 twips (20 px) wide and placed next to the one before. With a 100 x 20
        // control at scale 1, shape i fills x 20i..20i+19.
        m.Add(RectangleShape(static_cast<uint16_t>(i + 1), i * 400, 0, 400, 400, colours[i]));
        m.Add(PlaceObject(static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 1), Matrix{}));
    }
    m.Add(ShowFrame());
    flashtest::Load(player, dir, m);
    player.SetSize(100, 20);
    platform::TBitmap b = Paint(player);
    for (int i = 0; i < 5; ++i)
        for (int y = 0; y < 20; ++y)
            for (int x = i * 20; x < i * 20 + 20; ++x)
                ASSERT_EQ(PixelAt(b, x, y), uint32_t(colours[i].r) << 16 | colours[i].g << 8 | colours[i].b)
                    << "shape " << i << " at " << x << "," << y;
}

TEST_F(PlayerTest, TranslucentFillAndColourTransformBlendOverTheBackground) {
    MovieBuilder m;
    m.frame = {0, 400, 0, 400};
    m.Add(SetBackgroundColor(0, 0, 255));
    // The top 10 px are red at alpha 128 over the blue background, about half of each, giving
    // 0x80007F.
    m.Add(RectangleShape(1, 0, 0, 400, 200, RGBA{255, 0, 0, 128}));
    m.Add(RectangleShape(2, 0, 200, 400, 200, kRed));
    m.Add(PlaceObject(1, 1, Matrix{}));
    Place p;
    p.characterId = 2;
    p.depth = 2;
    ColorTransform half;
    half.hasMult = true;
    half.multA = 128;  // alpha x 0.5
    // A green multiplier of 0 clears green before the add, and the add then raises it to the
    // clamped 255. The result is yellow at half alpha over blue.
    half.multG = 0;
    half.hasAdd = true;
    half.addG = 300;  // clamps to 255
    p.colorTransform = half;
    m.Add(PlaceObject2(p)).Add(ShowFrame());
    flashtest::Load(player, dir, m);
    player.SetSize(20, 20);
    platform::TBitmap b = Paint(player);
    // A ChannelDistance of up to 1 allows either rounding of half of 255.
    EXPECT_LE(flashtest::ChannelDistance(PixelAt(b, 10, 5), 0x80007F), 1);
    EXPECT_LE(flashtest::ChannelDistance(PixelAt(b, 10, 15), 0x807F7F), 1);
}

TEST_F(PlayerTest, ShapeWithAHoleLeavesTheHoleEmpty) {
    // Outer square clockwise and inner square counter-clockwise, both with fill 1 on the right.
    ShapeBuilder s(3);
    int fill = s.AddFill(FillStyle::SolidColor(kRed));
    s.Fill1(fill).MoveTo(0, 0).LineTo(600, 0).LineTo(600, 600).LineTo(0, 600).LineTo(0, 0);
    s.MoveTo(200, 200).LineTo(200, 400).LineTo(400, 400).LineTo(400, 200).LineTo(200, 200);
    // The same hole drawn with the fill on the other side of clockwise edges.
    s.Fill1(0).Fill0(fill).MoveTo(800, 200).LineTo(1000, 200).LineTo(1000, 400).LineTo(800, 400).LineTo(800, 200);
    s.Fill0(0).Fill1(fill).MoveTo(600, 0).LineTo(1200, 0).LineTo(1200, 600).LineTo(600, 600).LineTo(600, 0);
    MovieBuilder m;
    m.frame = {0, 1200, 0, 600};
    m.Add(s.Build(1, Rect{0, 1200, 0, 600})).Add(PlaceObject(1, 1, Matrix{})).Add(ShowFrame());
    flashtest::Load(player, dir, m);
    // At 60 x 30 px one pixel is 20 twips. The holes sit at x 10..20 and 40..50, y 10..20, which
    // (15,15) and (45,15) sample.
    player.SetSize(60, 30);
    platform::TBitmap b = Paint(player);
    EXPECT_EQ(PixelAt(b, 15, 15), kWhite) << "hole of the first square";
    EXPECT_EQ(PixelAt(b, 45, 15), kWhite) << "hole drawn with fill 0";
    // Each of these points lies in the ring of a square and outside its hole, including the points
    // on both sides of the shared edge at x 30.
    for (auto [x, y] : {std::pair{2, 2}, {15, 5}, {27, 27}, {32, 2}, {45, 25}, {57, 15}})
        EXPECT_EQ(PixelAt(b, x, y), 0xFF0000u) << x << "," << y;
}

// A second placement on a taken depth: SWF 5 movies keep both, the newcomer under the one
// there; later movies keep only the first.
TEST_F(PlayerTest, APlacementOnATakenDepthGoesUnderInSwf5AndIsRefusedAfter) {
    // Both placements target depth 1. Versions 5 and 6 sit on either side of the rule in the
    // comment above.
    for (uint8_t version : {5, 6}) {
        ShapeBuilder first(3), second(3);
        first.Rectangle(0, 0, 400, 400, first.AddFill(FillStyle::SolidColor(kRed)));
        // Blue covers 200..600 twips (10..30 px), so it overlaps red's 0..20 px in the band
        // 10..20.
        second.Rectangle(200, 200, 400, 400, second.AddFill(FillStyle::SolidColor(kBlue)));
        MovieBuilder m;
        m.version = version;
        m.frame = {0, 600, 0, 600};
        m.Add(first.Build(1, Rect{0, 400, 0, 400})).Add(second.Build(2, Rect{200, 600, 200, 600}));
        m.Add(PlaceObject(1, 1, Matrix{})).Add(PlaceObject(2, 1, Matrix{})).Add(ShowFrame());
        flashtest::Load(player, dir, m);
        player.SetSize(30, 30);
        platform::TBitmap b = Paint(player);
        EXPECT_EQ(PixelAt(b, 15, 15), 0xFF0000u) << "version " << int(version) << ": the first stays on top";
        // (25,25) is blue only when the second placement was kept.
        EXPECT_EQ(PixelAt(b, 25, 25), version == 5 ? 0x0000FFu : kWhite) << "version " << int(version);
    }
}

TEST_F(PlayerTest, LosslessBitmapIsDrawnExactlyAtScaleOne) {
    std::vector<RGBA> pixels;
    // A 4 x 3 image with distinct channel values at each position, so an image shifted by one
    // pixel in any direction shows.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.push_back(RGBA{uint8_t(x * 60 + 10), uint8_t(y * 100 + 5), uint8_t(x * y * 20 + 1), 255});
    ShapeBuilder s(3);
    FillStyle f;
    f.kind = FillStyle::ClippedBitmap;
    f.bitmapId = 1;
    // Scale 20 maps each bitmap pixel to 20 twips, one screen pixel. The translation puts the
    // image corner at (200,100) twips, which is (10,5) px.
    f.matrix = Matrix::Scale(20, 20, 200, 100);
    int fill = s.AddFill(f);
    // 80 x 60 twips is exactly the 4 x 3 image, so every filled pixel has a bitmap source.
    s.Rectangle(200, 100, 80, 60, fill);
    MovieBuilder m;
    m.frame = {0, 400, 0, 400};
    m.Add(DefineBitsLossless(1, 4, 3, pixels, false));
    m.Add(s.Build(2, Rect{200, 280, 100, 160})).Add(PlaceObject(2, 1, Matrix{})).Add(ShowFrame());
    flashtest::Load(player, dir, m);
    player.SetSize(20, 20);
    platform::TBitmap b = Paint(player);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const RGBA& p = pixels[y * 4 + x];
            EXPECT_EQ(PixelAt(b, 10 + x, 5 + y), uint32_t(p.r) << 16 | p.g << 8 | p.b) << x << "," << y;
        }
    // (9,5) lies just left of the image, and (14,8) lies just past its right and bottom edges.
    EXPECT_EQ(PixelAt(b, 9, 5), kWhite);
    EXPECT_EQ(PixelAt(b, 14, 8), kWhite);
}

TEST_F(PlayerTest, BackgroundColourOverridesTheMovieAndSurvivesReload) {
    MovieBuilder m;
    m.frame = {0, 200, 0, 200};
    m.Add(SetBackgroundColor(0x12, 0x34, 0x56)).Add(ShowFrame());
    // Before any load and before any write, BackgroundColor reports white.
    EXPECT_EQ(player.BackgroundColor(), kWhite) << "nothing loaded, nothing written";
    flashtest::Load(player, dir, m);
    player.SetSize(10, 10);
    EXPECT_EQ(player.BackgroundColor(), 0x123456u) << "the movie's own colour until one is written";
    EXPECT_EQ(PixelAt(Paint(player), 5, 5), 0x123456u);
    player.SetBackgroundColor(0x00FF00);
    EXPECT_EQ(PixelAt(Paint(player), 5, 5), 0x00FF00u);
    // This movie cannot load, so Loaded becomes false. Movie still returns the string that was
    // given, and the written colour keeps painting.
    player.SetMovie("http://");
    EXPECT_FALSE(player.Loaded());
    EXPECT_EQ(player.Movie(), "http://");
    EXPECT_EQ(PixelAt(Paint(player), 5, 5), 0x00FF00u);
    player.SetMovie(dir / "movie.swf");
    EXPECT_EQ(player.BackgroundColor(), 0x00FF00u);
    // MovieBackgroundColor keeps the colour read from the file, while BackgroundColor returns the
    // written override.
    EXPECT_EQ(player.MovieBackgroundColor(), 0x123456u);
    EXPECT_EQ(PixelAt(Paint(player), 5, 5), 0x00FF00u);
}

TEST_F(PlayerTest, TotalFramesRaisesWithoutAMovie) {
    EXPECT_THROW(player.TotalFrames(), platform::Exception) << "nothing loaded";
    // Each payload fails at a different stage of loading, named by its first member.
    const std::pair<std::string, swftest::Bytes> bad[] = {
        {"garbage", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'}},
        {"cut header", {'F', 'W', 'S', 6, 30, 0, 0, 0, 0x78}},
        {"bad zlib", {'C', 'W', 'S', 6, 100, 0, 0, 0, 1, 2, 3, 4, 5, 6}},
        {"empty", {}},
    };
    for (const auto& [name, bytes] : bad) {
        testsupport::WriteFileBytes(dir / "bad.swf", bytes);
        player.SetMovie(dir / "bad.swf");
        EXPECT_FALSE(player.Loaded()) << name;
        EXPECT_FALSE(player.LoadError().empty()) << name;
        // A failed load keeps the name in Movie and a message in LoadError but gives no frame
        // count.
        EXPECT_THROW(player.TotalFrames(), platform::Exception) << name;
        EXPECT_EQ(player.Movie(), dir / "bad.swf") << name;
    }
    player.SetMovie(dir / "missing.swf");
    EXPECT_THROW(player.TotalFrames(), platform::Exception) << "missing file";
}

TEST_F(PlayerTest, PaintsEveryPixelAndBothPixelPaths) {
    flashtest::Load(player, dir, FiveFrameMovie());
    player.SetSize(7, 5);
    // The bitmap starts with the wrong size and format, and PaintTo must reshape it to the
    // control's 7 x 5 with 24-bit pixels.
    platform::TBitmap b(3, 3, platform::TPixelFormat::pf32bit);
    player.PaintTo(b);
    EXPECT_EQ(b.Width(), 7);
    EXPECT_EQ(b.Height(), 5);
    EXPECT_EQ(b.PixelFormat(), platform::TPixelFormat::pf24bit);
    const int stride = 32;  // rows padded past the 28 bytes of pixels
    // The padding bytes start at zero, and the comparison reads only the 28 pixel bytes of each
    // row.
    std::vector<uint8_t> bgra(stride * 5, 0);
    player.PaintToBgra(bgra.data(), 7, 5, stride);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const uint8_t* p = &bgra[size_t(y) * stride + x * 4];
            // In BGRA order p[0] is blue, p[1] green and p[2] red. They are packed to match the
            // same pixel of the 24-bit paint, and alpha must be opaque.
            EXPECT_EQ(uint32_t(p[2]) << 16 | p[1] << 8 | p[0], PixelAt(b, x, y));
            EXPECT_EQ(p[3], 255);
        }
}

}  // namespace

namespace {

// Clicks land where the stage is painted: in a 200 x 100 control the 100 px stage sits at
// x 50..150 at scale 1. A 20 px button at stage (10,10) shows blue while pressed.
TEST_F(PlayerTest, ClicksMapThroughTheStagePlacementAndSeeksReplayWithoutThem) {
    // The button is a red square in its up, over and hit states and blue in its down state. Both
    // squares are 400 twips (20 px), placed at 200 twips (10 px).
    MovieBuilder m;
    m.frame = {0, 2000, 0, 2000};
    m.Add(RectangleShape(1, 0, 0, 400, 400, kRed));
    m.Add(RectangleShape(2, 0, 0, 400, 400, kBlue));
    m.Add(DefineButton2(3, {{ButtonRecord::Up | ButtonRecord::Over | ButtonRecord::HitTest, 1, 1, Matrix{}},
                            {ButtonRecord::Down, 2, 1, Matrix{}}}));
    m.Add(PlaceObject(3, 1, Matrix::Translate(200, 200))).Add(ShowFrame()).Add(ShowFrame());
    // The size is set before Load, so the control's geometry must still apply to a movie loaded
    // afterwards.
    player.SetSize(200, 100);
    flashtest::Load(player, dir, m);
    const struct {
        double x, y;
        uint32_t shown;
    } clicks[] = {{65, 15, 0x0000FF}, {15, 15, 0xFF0000}, {45, 15, 0xFF0000}, {85, 35, 0xFF0000}};
    for (const auto& c : clicks) {
        player.MouseMove(c.x, c.y);
        player.MouseDown(c.x, c.y);
        EXPECT_EQ(PixelAt(Paint(player), 65, 15), c.shown) << c.x << "," << c.y;
        // Releasing after each click makes the next click start with the button up.
        player.MouseUp(c.x, c.y);
    }
    player.MouseDown(65, 15);
    // The press is still held during the seek. The seek rebuilds frame 2 without it, so the red of
    // the up state shows.
    player.GotoFrame(2);
    EXPECT_EQ(PixelAt(Paint(player), 65, 15), 0xFF0000u) << "a seek replays the frames without the press";
}

}  // namespace
