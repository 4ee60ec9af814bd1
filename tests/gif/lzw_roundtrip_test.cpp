// The encoder's output decoded by giflib must give back every index.
#include <gtest/gtest.h>

#include "gif/bit_counts.h"
#include "gif/gif_picture.h"
#include "gif_test_support.h"

using namespace giftest;

namespace {

enum class Pattern { Noise, Flat, Stripes };

struct RoundTripCase {
    const char* name;
    int w, h, colors;
    Pattern pattern;
};

// Builds w * h indices in row order; the count is formed in 64 bits before it becomes a size.
Bytes Pixels(const RoundTripCase& c)
{
    const int64_t n = static_cast<int64_t>(c.w) * c.h;
    switch (c.pattern) {
    // The seed comes from the size, so each case gets its own fixed stream.
    case Pattern::Noise: return Noise(n, c.colors, static_cast<uint32_t>(c.w * 31 + c.h));
    // A flat frame uses the highest index, colors - 1, for every pixel.
    case Pattern::Flat: return Bytes(static_cast<size_t>(n), static_cast<uint8_t>(c.colors - 1));
    case Pattern::Stripes: {
        Bytes b(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            b[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 7) % c.colors);
        return b;
    }
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

TEST(LzwRoundTrip, GiflibDecodesEveryIndex)
{
    const RoundTripCase cases[] = {
        {"noise, 256 colours, many clears", 320, 240, 256, Pattern::Noise},
        {"noise, 2 colours, table fills at code size 2", 256, 256, 2, Pattern::Noise},
        {"3 colours", 64, 48, 3, Pattern::Noise},
        {"17 colours", 64, 48, 17, Pattern::Noise},
        {"flat frame, long strings", 1000, 1000, 256, Pattern::Flat},
        {"flat frame long enough to fill the table", 2800, 2800, 2, Pattern::Flat},
        {"stripes", 640, 480, 256, Pattern::Stripes},
        {"1x1", 1, 1, 256, Pattern::Noise},
        {"1xN", 1, 500, 256, Pattern::Noise},
        {"wide", 5000, 3, 17, Pattern::Noise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        const Bytes pixels = Pixels(c);
        picture.AppendFrame(MakeFrame(picture, c.w, c.h, c.colors, pixels));
        // Save writes the whole picture and giflib decodes it; an error of 0 means giflib reported
        // no failure.
        const DecodedGif decoded = DecodeWithGiflib(Save(picture));
        ASSERT_EQ(decoded.error, 0);
        ASSERT_EQ(decoded.frames.size(), 1u);
        EXPECT_EQ(decoded.frames[0].width, c.w);
        EXPECT_EQ(decoded.frames[0].height, c.h);
        // giflib reports the local table at its stored size, a power of two given by BitsForColors
        // of the colour count.
        EXPECT_EQ(decoded.frames[0].localColors, 1 << gif::BitsForColors(c.colors));
        EXPECT_TRUE(decoded.frames[0].pixels == pixels);
    }
}

TEST(LzwRoundTrip, InterlacedRowsComeBackInPlace)
{
    // Frames coloured by the global table keep their interlace flag, so the rows go in
    // interlaced order; every row index is its own colour.
    for (int h = 1; h <= 9; ++h) {
        SCOPED_TRACE("height " + std::to_string(h));
        gif::TGifPicture picture;
        for (int i = 0; i < 16; ++i)
            picture.GlobalColors().AppendColor(platform::RGB(static_cast<uint8_t>(i * 16), 0, 0));
        Bytes pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 5; ++x)
                pixels.push_back(static_cast<uint8_t>(y));
        auto frame = MakeFrame(picture, 5, h, 0, pixels);
        // 0x40 is the interlace bit in the packed byte of a GIF image descriptor.
        frame->SetPackedFields(0x40);
        picture.AppendFrame(std::move(frame));
        const DecodedGif decoded = DecodeWithGiflib(Save(picture));
        ASSERT_EQ(decoded.error, 0);
        ASSERT_EQ(decoded.frames.size(), 1u);
        EXPECT_TRUE(decoded.frames[0].interlaced);
        EXPECT_EQ(decoded.globalColors, 16);
        EXPECT_TRUE(decoded.frames[0].pixels == pixels);
    }
}

}  // namespace
