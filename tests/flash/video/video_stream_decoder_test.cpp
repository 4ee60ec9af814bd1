// Decoding streams built from pictures the test draws and encodes with libavcodec's own
// encoders: the picture shown, seeking, damaged frames, sizes, limits and deblocking.
#include <gtest/gtest.h>

#include <cstdlib>

#include "flash/video/test_video_encoder.h"
#include "flash/video/video_stream_decoder.h"

namespace {

using flash::VideoImage;
using flash::VideoStream;
using flash::VideoStreamDecoder;
using videotest::RgbPicture;
using videotest::TestVideoEncoder;

struct Pixel {
    int a, r, g, b;
};
// Pixels are row-major with stride width and packed as ARGB. at() throws on a position outside the
// buffer.
Pixel At(const VideoImage& image, int x, int y) {
    uint32_t p = image.pixels.at(size_t(y) * image.width + x);
    return {int(p >> 24), int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
}
::testing::AssertionResult Near(const VideoImage& image, int x, int y, int r, int g, int b, int tolerance) {
    Pixel p = At(image, x, y);
    if (p.a == 255 && std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
        std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << p.a << "/" << p.r << "," << p.g
                                         << "," << p.b << ", want " << r << "," << g << "," << b;
}
// Two nulls count as equal, and one null never equals a picture. Otherwise size and every pixel
// must match.
bool Same(const VideoImage* a, const VideoImage* b) {
    if (!a || !b) return a == b;
    return a->width == b->width && a->height == b->height && a->pixels == b->pixels;
}

// The right and bottom parts take w - w/2 and h - h/2, so odd sizes are still fully covered. At 64
// x 48 each quadrant is 32 x 24.
RgbPicture Quadrants(int w, int h) {
    RgbPicture p(w, h);
    p.Fill(0, 0, w / 2, h / 2, 220, 30, 30);
    p.Fill(w / 2, 0, w - w / 2, h / 2, 30, 200, 40);
    p.Fill(0, h / 2, w / 2, h - h / 2, 40, 40, 210);
    p.Fill(w / 2, h / 2, w - w / 2, h - h / 2, 235, 235, 235);
    return p;
}
// A dark 16x16 square on grey, 4 pixels further right in each frame.
RgbPicture MovingSquare(int frame) {
    RgbPicture p(96, 48);
    p.Fill(0, 0, 96, 48, 160, 160, 160);
    p.Fill(4 * frame, 16, 16, 16, 20, 20, 20);
    return p;
}

// The stream has no packets, and numFrames keeps its default.
VideoStream MakeStream(uint8_t codecId, int width, int height) {
    VideoStream s;
    s.info.characterId = 1;
    s.info.width = static_cast<uint16_t>(width);
    s.info.height = static_cast<uint16_t>(height);
    s.info.codecId = codecId;
    return s;
}

// One encoder is shared across frames so inter frames refer to the frames before them. Keyframes
// fall at 0, k, 2k and so on for interval k.
VideoStream MovingSquareStream(uint8_t codecId, int frames, int keyframeInterval) {
    VideoStream s = MakeStream(codecId, 96, 48);
    TestVideoEncoder encoder(codecId, 96, 48, keyframeInterval);
    for (int i = 0; i < frames; ++i) s.frames[static_cast<uint16_t>(i)] = encoder.Encode(MovingSquare(i)).data;
    s.info.numFrames = static_cast<uint16_t>(frames);
    return s;
}

// One decoder is asked for each frame in order. A null result becomes an empty image of width 0,
// so comparisons still work.
std::vector<VideoImage> PlayForward(const VideoStream& s, int frames) {
    VideoStreamDecoder decoder(s, {});
    std::vector<VideoImage> shown;
    for (int i = 0; i < frames; ++i) {
        const VideoImage* image = decoder.FrameAt(static_cast<uint16_t>(i));
        shown.push_back(image ? *image : VideoImage{});
    }
    return shown;
}

struct CodecCase {
    const char* name;
    uint8_t codecId;
    int tolerance;  // H.263 is lossy; screen video 1 keeps pixels, 2 rounds colours
};

class EncodedStreams : public ::testing::TestWithParam<CodecCase> {};

// Each case name becomes the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Codecs, EncodedStreams,
                         ::testing::Values(CodecCase{"SorensonH263", 2, 12}, CodecCase{"ScreenVideo", 3, 0},
                                           CodecCase{"ScreenVideoV2", 6, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(EncodedStreams, KeyframeShowsTheEncodedPictureAtTheStreamSize) {
    const CodecCase& c = GetParam();
    VideoStream s = MakeStream(c.codecId, 64, 48);
    s.frames[0] = TestVideoEncoder(c.codecId, 64, 48, 1).Encode(Quadrants(64, 48)).data;
    VideoStreamDecoder decoder(s, {});
    const VideoImage* image = decoder.FrameAt(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 48);
    EXPECT_TRUE(Near(*image, 8, 8, 220, 30, 30, c.tolerance));
    EXPECT_TRUE(Near(*image, 56, 8, 30, 200, 40, c.tolerance));
    EXPECT_TRUE(Near(*image, 8, 40, 40, 40, 210, c.tolerance));
    EXPECT_TRUE(Near(*image, 56, 40, 235, 235, 235, c.tolerance));
}

TEST_P(EncodedStreams, EachFrameShowsItsOwnPicture) {
    const CodecCase& c = GetParam();
    VideoStream s = MovingSquareStream(c.codecId, 12, 4);
    std::vector<VideoImage> shown = PlayForward(s, 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(shown[i].width, 96);
        // The square spans 4i..4i+16, so x = 4i + 8 is inside it. For i = 11, x = 84 to its right
        // is still inside 96. The extra 8 of tolerance allows for error building up through inter
        // frames.
        EXPECT_TRUE(Near(shown[i], 4 * i + 8, 24, 20, 20, 20, c.tolerance + 8));  // inside the square
        EXPECT_TRUE(Near(shown[i], 4 * i + 40, 24, 160, 160, 160, c.tolerance + 8));  // right of it
    }
}

TEST_P(EncodedStreams, SeekingShowsWhatPlayingForwardShows) {
    const CodecCase& c = GetParam();
    VideoStream s = MovingSquareStream(c.codecId, 12, 4);
    std::vector<VideoImage> forward = PlayForward(s, 12);
    VideoStreamDecoder decoder(s, {});
    // Backward jumps and the repeated 5 make the decoder go back to a keyframe or reuse its
    // picture. Either way the result must equal the forward decode exactly.
    for (int frame : {11, 3, 7, 0, 10, 5, 5, 2, 11, 9, 1, 4, 6}) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(Same(decoder.FrameAt(static_cast<uint16_t>(frame)), &forward[frame]));
    }
}

TEST_P(EncodedStreams, DamagedFramesLeaveTheLastGoodPicture) {
    const CodecCase& c = GetParam();
    VideoStream s = MovingSquareStream(c.codecId, 9, 3);  // keyframes 0, 3, 6
    std::vector<VideoImage> clean = PlayForward(s, 9);
    // Frame 2 can no longer decode, so frame 2 shows frame 1.
    s.frames[2].resize(3);        // an inter frame cut inside its header
    // The keyframe at 3 is lost too. Frame 3 still shows frame 1, since frame 2 never replaced it.
    s.frames[3].assign(40, 0xFF);  // a keyframe that is noise
    std::vector<VideoImage> forward = PlayForward(s, 9);
    EXPECT_TRUE(Same(&forward[0], &clean[0]));
    EXPECT_TRUE(Same(&forward[1], &clean[1]));
    EXPECT_TRUE(Same(&forward[2], &clean[1]));
    EXPECT_TRUE(Same(&forward[3], &clean[1]));
    EXPECT_TRUE(Same(&forward[6], &clean[6]));  // the next keyframe recovers
    // Seeking straight to a damaged frame shows the same as playing up to it.
    for (int frame : {3, 2, 4, 5, 8, 3}) {
        SCOPED_TRACE(frame);
        // Each seek uses a fresh decoder so no state from earlier requests helps.
        VideoStreamDecoder fresh(s, {});
        EXPECT_TRUE(Same(fresh.FrameAt(static_cast<uint16_t>(frame)), &forward[frame]));
    }
}

// The header reads as a keyframe, the body does not decode: playing and seeking both
// fall back to the keyframe before it.
TEST(VideoStreamDecoder, KeyframeThatFailsToDecodeLeavesThePictureBefore) {
    VideoStream s = MovingSquareStream(2, 9, 3);
    std::vector<VideoImage> clean = PlayForward(s, 9);
    std::vector<uint8_t>& keyframe = s.frames[3];
    // Bytes from 12 on are scrambled so the body fails while the header, checked next, still reads
    // as a keyframe.
    for (size_t i = 12; i < keyframe.size(); ++i) keyframe[i] ^= 0x5A;
    ASSERT_TRUE(flash::InspectVideoPacket(flash::VideoCodec::SorensonH263, keyframe).keyframe);
    std::vector<VideoImage> forward = PlayForward(s, 9);
    EXPECT_TRUE(Same(&forward[3], &clean[2]));
    // Frame 7 is an inter frame after the keyframe at 6, so it decodes as in the clean stream.
    EXPECT_TRUE(Same(&forward[7], &clean[7]));
    for (int frame : {3, 5, 4, 3, 8}) {
        SCOPED_TRACE(frame);
        VideoStreamDecoder fresh(s, {});
        EXPECT_TRUE(Same(fresh.FrameAt(static_cast<uint16_t>(frame)), &forward[frame]));
    }
}

// Packets exist only at 2 and 6, and each is a keyframe since the interval is 1. Frames 0 and 1
// have no picture yet, and 3 to 5 hold the picture from 2.
TEST(VideoStreamDecoder, FramesWithoutPacketsHoldThePictureBefore) {
    VideoStream s = MakeStream(3, 96, 48);
    TestVideoEncoder encoder(3, 96, 48, 1);
    s.frames[2] = encoder.Encode(MovingSquare(0)).data;
    s.frames[6] = encoder.Encode(MovingSquare(5)).data;
    VideoStreamDecoder decoder(s, {});
    EXPECT_EQ(decoder.FrameAt(0), nullptr);
    EXPECT_EQ(decoder.FrameAt(1), nullptr);
    VideoImage second = *decoder.FrameAt(2);
    EXPECT_TRUE(Same(decoder.FrameAt(5), &second));
    // The picture from 5 puts the square at 20..36, so x = 28 is dark. Tolerance 0 holds because
    // screen video keeps pixels.
    EXPECT_TRUE(Near(*decoder.FrameAt(6), 28, 24, 20, 20, 20, 0));
    EXPECT_TRUE(Same(decoder.FrameAt(4), &second));
    // A frame far past the last packet holds the last picture.
    EXPECT_TRUE(Near(*decoder.FrameAt(900), 28, 24, 20, 20, 20, 0));
}

TEST(VideoStreamDecoder, StreamSizeCutsMacroblockPaddingAndScalesOtherSizes) {
    std::vector<uint8_t> packet = TestVideoEncoder(2, 64, 48, 1).Encode(Quadrants(64, 48)).data;
    auto shownAt = [&](int width, int height) {
        VideoStream s = MakeStream(2, width, height);
        s.frames[0] = packet;
        VideoStreamDecoder decoder(s, {});
        const VideoImage* image = decoder.FrameAt(0);
        return image ? *image : VideoImage{};
    };
    VideoImage whole = shownAt(64, 48);
    // The packet is 64 x 48. A 60 x 40 stream shows its top-left 60 x 40 unchanged, pixel for
    // pixel.
    VideoImage cropped = shownAt(60, 40);
    ASSERT_EQ(cropped.width, 60);
    ASSERT_EQ(cropped.height, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(cropped.pixels[y * 60 + x], whole.pixels[y * 64 + x]) << x << "," << y;

    // At 32 x 24 the picture is halved, so (4,4) lands in the red quadrant at 0..16 and (28,20) in
    // the light one.
    VideoImage scaled = shownAt(32, 24);
    ASSERT_EQ(scaled.width, 32);
    ASSERT_EQ(scaled.height, 24);
    EXPECT_TRUE(Near(scaled, 4, 4, 220, 30, 30, 14));
    EXPECT_TRUE(Near(scaled, 28, 20, 235, 235, 235, 14));
}

TEST(VideoStreamDecoder, OversizedPicturesAreRefusedBeforeDecoding) {
    flash::VideoLimits limits;
    // The limit is 3072 pixels.
    limits.maxPixels = 64 * 48;
    VideoStream fits = MakeStream(2, 64, 48);
    fits.frames[0] = TestVideoEncoder(2, 64, 48, 1).Encode(Quadrants(64, 48)).data;
    EXPECT_NE(VideoStreamDecoder(fits, limits).FrameAt(0), nullptr);

    VideoStream bigStage = fits;
    bigStage.info.width = 65;
    // At 65 x 48 = 3120 the stream size alone exceeds the limit, though the packet is the same.
    EXPECT_EQ(VideoStreamDecoder(bigStage, limits).FrameAt(0), nullptr);

    VideoStream bigPicture = MakeStream(2, 64, 48);
    bigPicture.frames[0] = TestVideoEncoder(2, 80, 48, 1).Encode(Quadrants(80, 48)).data;
    // The packet's own 80 x 48 = 3840 exceeds the limit inside a stream that fits.
    EXPECT_EQ(VideoStreamDecoder(bigPicture, limits).FrameAt(0), nullptr);

    // A header naming 65535 x 65535 pixels is refused on what it says.
    VideoStream huge = MakeStream(2, 64, 48);
    huge.frames[0] = {0x00, 0x00, 0x84, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00};
    EXPECT_EQ(VideoStreamDecoder(huge, {}).FrameAt(0), nullptr);
}

TEST(VideoStreamDecoder, EachRequestDecodesWithinItsBudgetAndTheNextGoesOn) {
    // With interval 100, only frame 0 is a keyframe.
    VideoStream s = MovingSquareStream(2, 10, 100);  // one keyframe, then inter frames
    std::vector<VideoImage> forward = PlayForward(s, 10);
    flash::VideoLimits limits;
    // A budget of three frames' pixels per request. Each request for frame 9 decodes three more
    // frames and returns the latest: frames 0..2, then 3..5, then 6..8, then 9. After that it has
    // nothing left to decode and keeps returning frame 9.
    limits.maxDecodedPixelsPerRequest = 3 * 96 * 48;
    VideoStreamDecoder decoder(s, limits);
    EXPECT_TRUE(Same(decoder.FrameAt(9), &forward[2]));
    EXPECT_TRUE(Same(decoder.FrameAt(9), &forward[5]));
    EXPECT_TRUE(Same(decoder.FrameAt(9), &forward[8]));
    EXPECT_TRUE(Same(decoder.FrameAt(9), &forward[9]));
    EXPECT_TRUE(Same(decoder.FrameAt(9), &forward[9]));
}

// A blocky picture (coarse quantizer, smooth gradient) filtered or not.
struct DeblockingCase {
    const char* name;
    // 0 leaves the choice to the packet, 1 turns filtering off, and 2 or 5 turn it on.
    uint8_t streamFlag;  // VideoFlagsDeblocking
    bool packetAsks;
    bool filtered;
};

TEST(VideoStreamDecoder, DeblockingFollowsTheStreamFlagOrElseThePacket) {
    RgbPicture gradient(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) gradient.Fill(x, y, 1, 1, uint8_t(x * 4), uint8_t(y * 5), uint8_t(128));
    // The x * 4 and y * 5 gradients, encoded with a coarse quantizer of 31, leave block edges that
    // the filter changes visibly.
    std::vector<uint8_t> packet = TestVideoEncoder(2, 64, 48, 1, 31).Encode(gradient).data;
    auto decode = [&](uint8_t flag, bool asks) {
        VideoStream s = MakeStream(2, 64, 48);
        s.info.deblocking = flag;
        s.frames[0] = packet;
        videotest::SetH263DeblockingFlag(s.frames[0], asks);
        return *VideoStreamDecoder(s, {}).FrameAt(0);
    };
    // Stream flag 1 (off) and flag 2 (on) give the two reference pictures. The assertion that they
    // differ makes sure each case can tell filtering apart.
    VideoImage plain = decode(1, false);
    VideoImage smoothed = decode(2, false);
    ASSERT_FALSE(Same(&plain, &smoothed));
    for (const DeblockingCase& c : {DeblockingCase{"packet asks", 0, true, true},
                                    DeblockingCase{"packet does not ask", 0, false, false},
                                    DeblockingCase{"stream switches it off", 1, true, false},
                                    DeblockingCase{"stream asks", 2, false, true},
                                    DeblockingCase{"stream asks a VP6 level", 5, false, true}}) {
        SCOPED_TRACE(c.name);
        VideoImage got = decode(c.streamFlag, c.packetAsks);
        EXPECT_TRUE(Same(&got, c.filtered ? &smoothed : &plain));
    }
}

}  // namespace
