// Embedded video through the player: a picture placed like any character, the frame its
// placement's ratio names, its colour transform, smoothing, masks and damaged packets.
#include <gtest/gtest.h>

#include "flash/player_test_util.h"
#include "flash/video/test_video_encoder.h"

using namespace swftest;
using flashtest::ChannelDistance;
using flashtest::Paint;
using flashtest::PixelAt;
using videotest::RgbPicture;
using videotest::TestVideoEncoder;

namespace {

// Codec ids as DefineVideoStream carries them; the decoder tests use 2 for Sorenson H.263 and 3
// for screen video too.
constexpr uint8_t kScreenVideo = 3, kSorenson = 2;

// A fresh encoder with keyframe interval 1 per call, so each packet is a keyframe that decodes
// without any packet before it.
Bytes Keyframe(uint8_t codec, const RgbPicture& picture) {
    return TestVideoEncoder(codec, picture.width, picture.height, 1).Encode(picture).data;
}

RgbPicture Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    RgbPicture p(w, h);
    p.Fill(0, 0, w, h, r, g, b);
    return p;
}

// The frame rectangle is in twips, 20 per pixel, so a 40 x 40 stage is 800 x 800 twips. The
// background 60,60,60 is the 0x3C3C3C that probes expect wherever nothing is drawn.
MovieBuilder Stage(int width, int height) {
    MovieBuilder m;
    m.version = 8;
    m.frame = {0, width * 20, 0, height * 20};
    m.Add(SetBackgroundColor(60, 60, 60));
    return m;
}

// A wanted colour at a stage pixel; tolerance is the largest channel distance allowed, and the
// default 0 demands the exact colour.
struct Probe {
    int x, y;
    uint32_t rgb;
    int tolerance = 0;
};

class VideoRendering : public ::testing::Test {
protected:
    // Each call loads the movie anew into the same player. The output is sized to the stage so one
    // stage pixel is one bitmap pixel, which lets probes use stage coordinates. Frames count from
    // 1.
    platform::TBitmap Show(const MovieBuilder& movie, int frame = 1) {
        flashtest::Load(player, dir, movie);
        EXPECT_TRUE(player.Loaded()) << player.LoadError();
        player.SetSize(player.StageWidth(), player.StageHeight());
        player.GotoFrame(frame);
        return Paint(player);
    }
    // Every probe is checked, even after one fails, and the message gives the position with the
    // got and wanted colours in hex.
    void Expect(const platform::TBitmap& b, const std::vector<Probe>& probes) {
        for (const Probe& p : probes)
            EXPECT_LE(ChannelDistance(PixelAt(b, p.x, p.y), p.rgb), p.tolerance)
                << "at " << p.x << "," << p.y << ": got " << std::hex << PixelAt(b, p.x, p.y) << " want " << p.rgb;
    }
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
};

TEST_F(VideoRendering, PictureFillsItsBoundsUnderThePlacementMatrix) {
    RgbPicture quadrants(16, 16);
    quadrants.Fill(0, 0, 8, 8, 255, 0, 0);
    quadrants.Fill(8, 0, 8, 8, 0, 255, 0);
    quadrants.Fill(0, 8, 8, 8, 0, 0, 255);
    quadrants.Fill(8, 8, 8, 8, 255, 255, 255);
    MovieBuilder m = Stage(40, 40);
    m.Add(DefineVideoStream({.id = 1, .width = 16, .height = 16, .codecId = kScreenVideo}));
    m.Add(VideoFrame(1, 0, Keyframe(kScreenVideo, quadrants)));
    // The scale of 2 turns the 16 pixel picture into 32 pixels, and the 80 twip offset is 4
    // pixels, so it covers 4..36 on both axes. (6,6) lies in the red quadrant at 4..20, and (2,2),
    // (38,20) and (20,38) lie outside the picture on the background.
    m.Add(PlaceObject2({.depth = 1, .characterId = 1, .matrix = Matrix::Scale(2, 2, 80, 80)}));
    m.Add(ShowFrame());
    Expect(Show(m), {{6, 6, 0xFF0000}, {34, 6, 0x00FF00}, {6, 34, 0x0000FF}, {34, 34, 0xFFFFFF},
                     {2, 2, 0x3C3C3C}, {38, 20, 0x3C3C3C}, {20, 38, 0x3C3C3C}});
}

// A dark square 4 pixels further right in each video frame; timeline frame k shows video
// frame k - 1 through its ratio.
MovieBuilder MovingSquareMovie(int frames) {
    // The stage matches the 96 x 48 picture and no matrix is given, so the picture covers the
    // whole stage.
    MovieBuilder m = Stage(96, 48);
    m.Add(DefineVideoStream({.id = 1, .numFrames = uint16_t(frames), .width = 96, .height = 48,
                             .codecId = kSorenson}));
    // Keyframe interval 4 gives keyframes at video frames 0, 4 and 8. Every other frame is an
    // inter frame that needs the frames before it.
    TestVideoEncoder encoder(kSorenson, 96, 48, 4);
    for (int i = 0; i < frames; ++i) {
        RgbPicture p = Solid(96, 48, 200, 200, 200);
        // The square spans x from 4i to 4i + 16 and y from 16 to 32.
        p.Fill(4 * i, 16, 16, 16, 20, 20, 20);
        m.Add(VideoFrame(1, uint16_t(i), encoder.Encode(p).data));
        // Only the first frame names the character; later frames move the same depth and change
        // only the ratio.
        if (i == 0)
            m.Add(PlaceObject2({.depth = 1, .characterId = 1, .ratio = 0}));
        else
            m.Add(PlaceObject2({.depth = 1, .move = true, .ratio = uint16_t(i)}));
        m.Add(ShowFrame());
    }
    return m;
}

TEST_F(VideoRendering, PlacementRatioNamesTheVideoFrameShown) {
    MovieBuilder m = MovingSquareMovie(10);
    for (int frame : {1, 4, 10, 7}) {
        SCOPED_TRACE(frame);
        platform::TBitmap b = Show(m, frame);
        // For timeline frame 7, video frame 6 puts the square at 24..40. So (32,24) is dark,
        // (54,24) is grey to its right and (32,8) is grey above it. The tolerance of 16 allows for
        // the lossy codec. The order 1, 4, 10, 7 ends with a step backwards.
        int left = 4 * (frame - 1);
        Expect(b, {{left + 8, 24, 0x141414, 16}, {left + 30, 24, 0xC8C8C8, 16}, {left + 8, 8, 0xC8C8C8, 16}});
    }
}

// Paints taken while playing forward become the reference. Seeks in a mixed order, with a repeat
// and jumps back across keyframes, must match them pixel for pixel.
TEST_F(VideoRendering, SeekingShowsWhatPlayingShows) {
    MovieBuilder m = MovingSquareMovie(10);
    flashtest::Load(player, dir, m);
    ASSERT_TRUE(player.Loaded());
    player.SetSize(96, 48);
    std::vector<platform::TBitmap> played;
    player.GotoFrame(1);
    player.Play();
    played.push_back(Paint(player));
    for (int i = 1; i < 10; ++i) {
        player.AdvanceFrame();
        played.push_back(Paint(player));
    }
    player.Stop();
    for (int frame : {10, 3, 1, 8, 8, 5, 9, 2}) {
        player.GotoFrame(frame);
        EXPECT_TRUE(flashtest::SamePixels(Paint(player), played[frame - 1])) << "frame " << frame;
    }
}

TEST_F(VideoRendering, ColourTransformAppliesToThePicture) {
    MovieBuilder m = Stage(40, 40);
    m.Add(DefineVideoStream({.id = 1, .width = 16, .height = 16, .codecId = kScreenVideo}));
    m.Add(VideoFrame(1, 0, Keyframe(kScreenVideo, Solid(16, 16, 200, 100, 50))));
    // noRed sets red to 0 and adds 50 to blue. 200,100,50 becomes 0,100,100, which is 0x006464.
    ColorTransform noRed{.hasMult = true, .hasAdd = true, .multR = 0, .addB = 50};
    // An alpha multiplier of 128 halves the alpha. Over the 60 grey background this gives red
    // (200+60)/2 = 130, green 80 and blue 55, which is 0x825037. The tolerance of 2 covers
    // rounding.
    ColorTransform half{.hasMult = true, .multA = 128};
    m.Add(PlaceObject2({.depth = 1, .characterId = 1, .matrix = Matrix::Translate(0, 0), .colorTransform = noRed}));
    // 400 twips is 20 pixels, so this copy covers 20..36 and (30,30) falls inside it. The first
    // copy covers 0..16.
    m.Add(PlaceObject2({.depth = 2, .characterId = 1, .matrix = Matrix::Translate(400, 400), .colorTransform = half}));
    m.Add(ShowFrame());
    Expect(Show(m), {{4, 4, 0x006464}, {30, 30, 0x825037, 2}});
}

TEST_F(VideoRendering, SmoothingFlagChoosesBilinearOrNearestScaling) {
    RgbPicture halves(8, 8);
    halves.Fill(0, 0, 4, 8, 255, 0, 0);
    halves.Fill(4, 0, 4, 8, 0, 0, 255);
    for (bool smoothing : {false, true}) {
        SCOPED_TRACE(smoothing);
        MovieBuilder m = Stage(40, 40);
        m.Add(DefineVideoStream({.id = 1, .width = 8, .height = 8, .smoothing = smoothing, .codecId = kScreenVideo}));
        m.Add(VideoFrame(1, 0, Keyframe(kScreenVideo, halves)));
        // The 8 pixel picture scaled by 4 from 4 pixels in covers 4..36. Its red/blue edge is at 4
        // + 4 * 4 = 20.
        m.Add(PlaceObject2({.depth = 1, .characterId = 1, .matrix = Matrix::Scale(4, 4, 80, 80)}));
        m.Add(ShowFrame());
        platform::TBitmap b = Show(m);
        // The last column of red before the edge at x = 20: its centre lies 3/8 of a
        // video pixel from the blue one.
        uint32_t edge = PixelAt(b, 19, 20);
        // Pixel 19 samples video x (19.5 - 4) / 4 = 3.875. Bilinear weights are 5/8 red and 3/8
        // blue, about 0x9F red and 0x60 blue, which clears both thresholds. Nearest scaling keeps
        // pure red.
        if (smoothing) {
            EXPECT_GT(edge & 0xFF, 0x40u) << std::hex << edge;
            EXPECT_GT(edge >> 16, 0x80u) << std::hex << edge;
        } else {
            EXPECT_EQ(edge, 0xFF0000u) << std::hex << edge;
        }
        Expect(b, {{10, 20, 0xFF0000}, {30, 20, 0x0000FF}});
    }
}

// Each Show reloads the movie, so timeline frames 2 and 3 are reached by seeking from a fresh
// load, not by playing.
TEST_F(VideoRendering, DamagedPacketKeepsTheLastGoodPicture) {
    MovieBuilder m = Stage(40, 40);
    m.Add(DefineVideoStream({.id = 1, .numFrames = 3, .width = 16, .height = 16, .codecId = kScreenVideo}));
    m.Add(VideoFrame(1, 0, Keyframe(kScreenVideo, Solid(16, 16, 255, 0, 0))));
    m.Add(PlaceObject2({.depth = 1, .characterId = 1, .ratio = 0}));
    m.Add(ShowFrame());
    // Three bytes that are no picture; ratio 1 must still show the red of video frame 0.
    m.Add(VideoFrame(1, 1, {0x10, 0x20, 0x30}));
    m.Add(PlaceObject2({.depth = 1, .move = true, .ratio = 1}));
    m.Add(ShowFrame());
    m.Add(VideoFrame(1, 2, Keyframe(kScreenVideo, Solid(16, 16, 0, 255, 0))));
    m.Add(PlaceObject2({.depth = 1, .move = true, .ratio = 2}));
    m.Add(ShowFrame());
    Expect(Show(m, 2), {{8, 8, 0xFF0000}});
    Expect(Show(m, 3), {{8, 8, 0x00FF00}});
}

TEST_F(VideoRendering, VideoAsAClippingLayerShowsWhatLiesAboveInsideItsBox) {
    MovieBuilder m = Stage(40, 40);
    m.Add(DefineVideoStream({.id = 1, .width = 20, .height = 20, .codecId = kScreenVideo}));
    m.Add(VideoFrame(1, 0, Keyframe(kScreenVideo, Solid(20, 20, 0, 0, 255))));
    m.Add(RectangleShape(2, 0, 0, 800, 800, RGBA{255, 0, 0, 255}));
    // The video covers 10..30 pixels. As a clipping layer up to depth 2, it limits the full-stage
    // red rectangle to that box and does not draw its own blue.
    m.Add(PlaceObject2({.depth = 1, .characterId = 1, .matrix = Matrix::Translate(200, 200), .clipDepth = 2}));
    m.Add(PlaceObject2({.depth = 2, .characterId = 2}));
    m.Add(ShowFrame());
    Expect(Show(m), {{20, 20, 0xFF0000}, {5, 5, 0x3C3C3C}, {35, 35, 0x3C3C3C}});
}

TEST_F(VideoRendering, StreamWithoutPicturesDrawsNothing) {
    MovieBuilder m = Stage(40, 40);
    // Codec 4 with four arbitrary bytes. Stream 2 below carries a valid screen video keyframe
    // under codec 9, so the packet's content does not choose the codec.
    m.Add(DefineVideoStream({.id = 1, .width = 20, .height = 20, .codecId = 4}));
    m.Add(VideoFrame(1, 0, {0x00, 0x01, 0x02, 0x03}));
    m.Add(DefineVideoStream({.id = 2, .width = 20, .height = 20, .codecId = 9}));  // no such codec
    m.Add(VideoFrame(2, 0, Keyframe(kScreenVideo, Solid(20, 20, 0, 0, 255))));
    m.Add(PlaceObject2({.depth = 1, .characterId = 1}));
    m.Add(PlaceObject2({.depth = 2, .characterId = 2, .matrix = Matrix::Translate(400, 400)}));
    m.Add(ShowFrame());
    Expect(Show(m), {{10, 10, 0x3C3C3C}, {30, 30, 0x3C3C3C}});
}

}  // namespace
