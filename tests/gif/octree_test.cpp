/*
 * Tests the octree colour quantizer and the palettes built from it. Small hand-traced bitmaps pin
 * down which nodes merge and how averages truncate. Random bitmaps are compared, fold for fold,
 * with ReferenceOctreeColors. The palette builders are checked for their layout around the system
 * colours, for leaving a 32-bit source at 24 bits, and for sums over very large bitmaps. Pixels go
 * in as 24-bit bitmaps, stored blue, green, red.
 */
#include <gtest/gtest.h>

#include "gif/dib_access.h"
#include "gif/fixed_palettes.h"
#include "gif/octree_quantizer.h"
#include "reduction_reference.h"

using namespace giftest;

namespace {

platform::TBitmap BitmapOf(const std::vector<Rgb>& pixels, int width = 0)
{
    if (width == 0)
        width = static_cast<int>(pixels.size());
    const int height = static_cast<int>(pixels.size()) / width;
    platform::TBitmap bitmap(width, height, platform::TPixelFormat::pf24bit);
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint8_t* p = bitmap.ScanLine(static_cast<int>(i) / width) + 3 * (static_cast<int>(i) % width);
        p[0] = static_cast<uint8_t>(pixels[i].b);
        p[1] = static_cast<uint8_t>(pixels[i].g);
        p[2] = static_cast<uint8_t>(pixels[i].r);
    }
    return bitmap;
}

// Returns the entries from index from up to, but not including, to.
std::vector<Rgb> ColorsOf(const platform::TPalette& palette, int from, int to)
{
    std::vector<Rgb> out;
    for (int i = from; i < to; ++i)
        out.push_back({palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue});
    return out;
}

// Runs the quantizer at 8 colour bits over a one-row bitmap and returns only the n colours
// FillColorTable reports, in tree order.
std::vector<Rgb> Quantize(const std::vector<Rgb>& pixels, int maxColors)
{
    platform::TBitmap bitmap = BitmapOf(pixels);
    gif::TDIBReader reader(bitmap, platform::TPixelFormat::pf24bit);
    gif::TColorQuantizer quantizer(maxColors, 8);
    quantizer.ScanBitmap(reader);
    platform::TRGBQuad table[256] = {};
    const int n = quantizer.FillColorTable(table);
    std::vector<Rgb> out;
    for (int i = 0; i < n; ++i)
        out.push_back({table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue});
    return out;
}

std::vector<Rgb> Reds(int from, int to)
{
    std::vector<Rgb> out;
    for (int r = from; r < to; ++r)
        out.push_back({r, 0, 0});
    return out;
}

TEST(Octree, Folding)
{
    std::vector<Rgb> redsThen236 = Reds(0, 237);
    std::vector<Rgb> foldedReds = Reds(0, 234);
    foldedReds.push_back({234, 0, 0});  // (234 + 235) div 2, truncated
    foldedReds.push_back({236, 0, 0});
    // The child index takes the red, green and blue bits as 4, 2 and 1, so black, blue, green and
    // red come out in that order. Black, white and red average to 510 / 3 = 170, 255 / 3 = 85 and
    // 85. Three blacks and one red of 1 give 1 / 4, truncated to 0.
    struct Case {
        const char* name;
        std::vector<Rgb> pixels;
        int maxColors;
        std::vector<Rgb> colors;
    } cases[] = {
        {"one colour, many pixels", {{9, 8, 7}, {9, 8, 7}, {9, 8, 7}}, 236, {{9, 8, 7}}},
        {"interleaved-bit order", {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}}, 236,
         {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}}},
        {"254 and 255 share a parent: the average is truncated", {{254, 0, 0}, {255, 0, 0}}, 1, {{254, 0, 0}}},
        // The 237th red makes a level-7 node of one child, folded first for nothing; the
        // next most recent one (234, 235) then brings the count back to 236.
        {"the 237th colour folds the most recent level-7 nodes", redsThen236, 236, foldedReds},
        // Single-child nodes fold all the way up until the root takes all three pixels.
        {"black, white, red with at most 2 colours", {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}}, 2, {{170, 85, 85}}},
        {"counts weigh the average", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 1, {{0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Quantize(c.pixels, c.maxColors), c.colors);
    }
}

// The pooled nodes, the leaf cache and the runs of equal pixels must build the tree the
// plain one-node-per-colour version builds, fold for fold.
TEST(Octree, EqualsTheReferenceTree)
{
    struct Case {
        // distinct 0 gives each run a fresh random colour, maxRun bounds the run length, and
        // colorBits below 8 put the leaves higher in the tree.
        int distinct, maxRun, maxColors, colorBits, width = 97, height = 61;
    } cases[] = {
        {0, 1, 236, 8}, {0, 4, 236, 8}, {400, 6, 236, 8}, {3000, 2, 16, 8}, {0, 3, 2, 8},
        {0, 2, 1, 8},   {50, 9, 236, 8}, {0, 2, 64, 5},   {0, 2, 8, 1},   {0, 3, 3, 3},
        {0, 1, 236, 8, 400, 300},  // many folds: nodes are freed and reused all the time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("distinct " + std::to_string(c.distinct) + " max " + std::to_string(c.maxColors) + " bits " +
                     std::to_string(c.colorBits));
        // The seed comes from the case, so the same bitmap is built on every run.
        platform::TBitmap bitmap = RandomBitmap(c.width, c.height, static_cast<uint32_t>(c.distinct + c.maxColors),
                                                c.distinct, c.maxRun);
        const std::vector<platform::TRGBQuad> expected = ReferenceOctreeColors(bitmap, c.maxColors, c.colorBits);
        gif::TDIBReader reader(bitmap, platform::TPixelFormat::pf24bit);
        gif::TColorQuantizer quantizer(c.maxColors, c.colorBits);
        quantizer.ScanBitmap(reader);
        platform::TRGBQuad table[256] = {};
        const int n = quantizer.FillColorTable(table);
        EXPECT_EQ(std::vector<platform::TRGBQuad>(table, table + n), expected);
    }
}

TEST(OctreePalette, FramedByTheSystemColours)
{
    const platform::TPalette system = gif::DefaultSystemPalette();
    {
        SCOPED_TRACE("a single colour: entry 10, then black up to 245");
        platform::TBitmap bitmap = BitmapOf({{12, 34, 56}, {12, 34, 56}});
        // With system colours, system entries 0..9 sit at 0..9, the 236 octree slots at 10..245
        // and system entries 10..19 at 246..255; unused octree slots stay black.
        const platform::TPalette palette = gif::BuildOctreePaletteFromBitmap(bitmap, 256, 8, true);
        ASSERT_EQ(palette.Count(), 256);
        EXPECT_EQ(ColorsOf(palette, 0, 10), ColorsOf(system, 0, 10));
        EXPECT_EQ(ColorsOf(palette, 246, 256), ColorsOf(system, 10, 20));
        EXPECT_EQ(ColorsOf(palette, 10, 11), (std::vector<Rgb>{{12, 34, 56}}));
        EXPECT_EQ(ColorsOf(palette, 11, 246), std::vector<Rgb>(235, Rgb{0, 0, 0}));
    }
    {
        SCOPED_TRACE("exactly 236 colours come through unchanged, in tree order");
        std::vector<Rgb> pixels;
        for (int i = 0; i < 236; ++i)
            pixels.push_back({(i * 37) & 0xFF, (i * 11) & 0xFF, i});
        // 236 distinct colours exactly fill the 236 free slots, so no fold happens and the order
        // must equal the reference tree's.
        platform::TBitmap bitmap = BitmapOf(pixels, 4);
        const platform::TPalette palette = gif::BuildOctreePaletteFromBitmap(bitmap, 256, 8, true);
        std::vector<Rgb> expected;
        for (const platform::TRGBQuad& q : ReferenceOctreeColors(bitmap, 236, 8))
            expected.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue});
        ASSERT_EQ(expected.size(), 236u);
        EXPECT_EQ(ColorsOf(palette, 10, 246), expected);
    }
    {
        SCOPED_TRACE("without system colours the octree starts at 0 and the count is the colours asked");
        platform::TBitmap bitmap = BitmapOf({{1, 2, 3}, {200, 100, 50}});
        gif::TDIBReader reader(bitmap, platform::TPixelFormat::pf24bit);
        // Without system colours the palette has the 4 entries asked for: the two tree colours at
        // 0 and 1, then black.
        const platform::TPalette palette = gif::BuildOctreePalette(reader, 4, 8, false);
        EXPECT_EQ(ColorsOf(palette, 0, 4), (std::vector<Rgb>{{1, 2, 3}, {200, 100, 50}, {0, 0, 0}, {0, 0, 0}}));
    }
}

TEST(OctreePalette, SourceIsLeftAt24Bits)
{
    platform::TBitmap bitmap(3, 2, platform::TPixelFormat::pf32bit);
    bitmap.Clear(platform::RGB(5, 6, 7));
    // The builder converts the 32-bit bitmap to 24 bits in place, and the bitmap keeps that format
    // afterwards.
    const platform::TPalette palette = gif::BuildOctreePaletteFromBitmap(bitmap, 256, 8, true);
    EXPECT_EQ(bitmap.PixelFormat(), platform::TPixelFormat::pf24bit);
    EXPECT_EQ(ColorsOf(palette, 10, 11), (std::vector<Rgb>{{5, 6, 7}}));
}

// 32-bit sums overflow past (2^31 - 1) div 255 = 8421504 pixels of one full-intensity colour.
TEST(OctreePalette, LargePlainBackgroundDoesNotOverflow)
{
    // 4000 x 2200 = 8,800,000 pixels of one colour fall into one leaf, and its red sum, 8,800,000
    // x 255, does not fit in a 32-bit int.
    platform::TBitmap bitmap(4000, 2200, platform::TPixelFormat::pf24bit);
    bitmap.Clear(platform::RGB(255, 255, 254));
    const platform::TPalette palette = gif::BuildOctreePaletteFromBitmap(bitmap, 256, 8, true);
    EXPECT_EQ(ColorsOf(palette, 10, 11), (std::vector<Rgb>{{255, 255, 254}}));
}

}  // namespace
