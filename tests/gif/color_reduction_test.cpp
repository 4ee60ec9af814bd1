/*
 * Tests ReduceToPalette, which gives an 8-bit bitmap with a 256-entry colour table for a chosen
 * palette kind and dither kind. Each palette kind is checked by the table it leaves and the index
 * one colour gets. The octree kinds are checked by exact reproduction of few colours and by the
 * highest index palette bits allow. Bad arguments are checked by the message of the GIFException
 * thrown. The source is converted to 24 bits in place by the reducing kinds tested, and rpNone
 * returns a 24-bit copy that leaves it as it was.
 */
#include <gtest/gtest.h>

#include <set>

#include "gif/color_reduction.h"
#include "gif/fixed_palettes.h"
#include "gif/gif_exception.h"
#include "reduction_reference.h"

using namespace giftest;

namespace {

// Splits a pixel into an Rgb, so comparisons report each channel.
Rgb PixelOf(const platform::TBitmap& bitmap, int x, int y)
{
    const platform::TColor c = bitmap.GetPixel(x, y);
    return {platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)};
}

TEST(ColorReduction, FewColoursComeThroughExactly)
{
    // 200 distinct colours: all get their own octree entry, so every error is 0.
    const platform::TBitmap source = RandomBitmap(64, 48, 17, 200, 5);
    // The plain and diffusing dither kinds alike must reproduce every pixel, since zero error
    // leaves nothing to spread.
    for (const gif::TDitherKind kind : {gif::dkFloydSteinberg, gif::dkNearest, gif::dkStucki}) {
        SCOPED_TRACE(kind);
        platform::TBitmap copy = source;
        const auto reduced = gif::ReduceToPalette(copy, gif::rpOctreeSystem, kind, 8, nullptr);
        ASSERT_EQ(reduced->PixelFormat(), platform::TPixelFormat::pf8bit);
        ASSERT_EQ(reduced->ColorTable().size(), 256u);
        for (int y = 0; y < source.Height(); ++y)
            for (int x = 0; x < source.Width(); ++x)
                ASSERT_EQ(PixelOf(*reduced, x, y), PixelOf(source, x, y)) << x << "," << y;
    }
}

// Each palette kind: the colour table it leaves and where one colour lands.
TEST(ColorReduction, PaletteKinds)
{
    // Quads are blue-green-red, so this palette holds red, green and blue in that order.
    const platform::TPalette custom({{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}});
    struct Case {
        const char* name;
        gif::TReductionPalette kind;
        int paletteBits;
        platform::TPalette expectedPrefix;
        Rgb pixel;
        int index;
    } cases[] = {
        {"system 20", gif::rpSystem20, 8, gif::DefaultSystemPalette(), {250, 0, 5}, 13},
        {"halftone", gif::rpHalftone, 8, gif::MakeHalftonePalette(), {255, 255, 255}, 215 + 10},
        {"four greys", gif::rpFourGreys, 8, gif::MakeFourGreyPalette(), {170, 170, 170}, 2},
        {"black and white", gif::rpBlackWhite, 8, gif::MakeBlackWhitePalette(), {200, 200, 200}, 1},
        {"grey ramp", gif::rpGreyRamp, 8, gif::MakeGreyRampPalette(), {100, 100, 100}, 100},
        {"web-safe", gif::rpWebSafe, 8, gif::MakeWebSafePalette(), {47, 48, 255}, 11},
        {"custom", gif::rpCustom, 8, custom, {250, 10, 10}, 0},
        {"octree of 2 colours", gif::rpOctree, 1, platform::TPalette({{0, 0, 255, 0}, {0, 0, 0, 0}}), {255, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::TBitmap source(3, 2, platform::TPixelFormat::pf24bit);
        source.Clear(platform::RGB(static_cast<uint8_t>(c.pixel.r), static_cast<uint8_t>(c.pixel.g),
                                   static_cast<uint8_t>(c.pixel.b)));
        const auto reduced = gif::ReduceToPalette(source, c.kind, gif::dkNearest, c.paletteBits, &custom);
        ASSERT_EQ(reduced->ColorTable().size(), 256u);
        for (int i = 0; i < 256; ++i) {
            // The table always has 256 entries, and those past the expected palette must be zero.
            const platform::TRGBQuad expected = i < c.expectedPrefix.Count() ? c.expectedPrefix[i] : platform::TRGBQuad{};
            const platform::TRGBQuad got = reduced->ColorTable()[static_cast<size_t>(i)];
            ASSERT_EQ((Rgb{got.rgbRed, got.rgbGreen, got.rgbBlue}),
                      (Rgb{expected.rgbRed, expected.rgbGreen, expected.rgbBlue}))
                << "entry " << i;
        }
        // (2, 1) is the bottom-right pixel of the 3x2 source; every pixel has the same colour.
        EXPECT_EQ(reduced->GetPixelIndex(2, 1), c.index);
    }
}

TEST(ColorReduction, OctreePaletteSizeFollowsPaletteBits)
{
    const platform::TBitmap source = RandomBitmap(40, 40, 3, 0, 1);
    for (int bits = 1; bits <= 8; ++bits) {
        SCOPED_TRACE(bits);
        platform::TBitmap copy = source;
        // For each palette bits value from 1 to 8, the highest index used must stay below 2^bits.
        const auto reduced = gif::ReduceToPalette(copy, gif::rpOctree, gif::dkFloydSteinberg, bits, nullptr);
        std::set<int> used;
        for (const uint8_t i : IndicesOf(*reduced))
            used.insert(i);
        EXPECT_LT(*used.rbegin(), 1 << bits);
    }
}

TEST(ColorReduction, NoneGivesA24BitCopy)
{
    platform::TBitmap source(2, 2, platform::TPixelFormat::pf32bit);
    source.Clear(platform::RGB(1, 2, 3));
    // rpNone returns a 24-bit copy and leaves the 32-bit source as it was.
    const auto copy = gif::ReduceToPalette(source, gif::rpNone, gif::dkFloydSteinberg, 8, nullptr);
    EXPECT_EQ(copy->PixelFormat(), platform::TPixelFormat::pf24bit);
    EXPECT_EQ(copy->GetPixel(1, 1), platform::RGB(1, 2, 3));
    EXPECT_EQ(source.PixelFormat(), platform::TPixelFormat::pf32bit);
}

TEST(ColorReduction, SourceIsConvertedTo24BitsInPlace)
{
    for (const auto format : {platform::TPixelFormat::pf32bit, platform::TPixelFormat::pf8bit}) {
        platform::TBitmap source(1, 5, format);
        source.Clear(platform::clWhite);
        // The 32-bit and 8-bit sources are both converted to 24 bits in place, and the result
        // keeps the 1x5 size and the white pixels.
        const auto reduced = gif::ReduceToPalette(source, gif::rpOctreeSystem, gif::dkFloydSteinberg, 8, nullptr);
        EXPECT_EQ(source.PixelFormat(), platform::TPixelFormat::pf24bit);
        EXPECT_EQ(reduced->Width(), 1);
        EXPECT_EQ(reduced->Height(), 5);
        EXPECT_EQ(reduced->GetPixel(0, 4), platform::clWhite);
    }
}

// Where the original returned an empty bitmap as if all went well, these now fail.
TEST(ColorReduction, Refusals)
{
    struct Case {
        const char* name;
        int width;
        int kind;
        int dither;
        int paletteBits;
        const char* message;
    } cases[] = {
        {"palette kind above rpCustom", 4, 10, 1, 8, "Unsupported reduction palette"},
        {"dither kind above dkBurkes", 4, 8, 7, 8, "Unsupported dither kind"},
        {"custom without a palette", 4, 9, 1, 8, "Reduction palette has no colors"},
        {"octree of 2^0 colours", 4, 7, 1, 0, "Palette bits must be from 1 to 8"},
        {"octree of 2^9 colours", 4, 7, 1, 9, "Palette bits must be from 1 to 8"},
        {"empty source", 0, 8, 1, 8, "Invalid image dimensions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::TBitmap source(c.width, 3, platform::TPixelFormat::pf24bit);
        try {
            gif::ReduceToPalette(source, static_cast<gif::TReductionPalette>(c.kind),
                                 static_cast<gif::TDitherKind>(c.dither), c.paletteBits, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const gif::GIFException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
