/*
 * Tests the imaging geometry functions on small bitmaps, comparing them pixel by pixel through
 * GetPixel. Covered are resize, resize into a second bitmap, scale, triangle-filter resampling,
 * quarter and 45-degree rotation, and replacement of one exact colour. Noise fills a 24-bit bitmap
 * and only then converts it to the format under test. Marked gives six distinct reds, so their
 * places after a turn show where each pixel went.
 */
#include <gtest/gtest.h>

#include <random>

#include "imaging/bitmap_resize.h"
#include "imaging/bitmap_rotate.h"
#include "imaging/frame_savers.h"
#include "platform/exceptions.h"

namespace imaging {
namespace {

using platform::RGB;
using platform::TBitmap;
using platform::TColor;
using platform::TPixelFormat;

// The pixels are set while the bitmap is 24-bit and converted to pf afterwards.
TBitmap Noise(int w, int h, TPixelFormat pf, uint32_t seed)
{
    TBitmap b(w, h, TPixelFormat::pf24bit);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, rng() & 0xFFFFFF);
    b.SetPixelFormat(pf);
    return b;
}

// Comparing through GetPixel lets bitmaps of different pixel formats match.
bool SamePixels(const TBitmap& a, const TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return false;
    return true;
}

// A same-size resize must still make the bitmap 24-bit and keep every pixel, from 32-bit and 8-bit
// sources too.
TEST(ResizeBitmap, SameSizeCopiesEveryPixel)
{
    for (TPixelFormat pf : {TPixelFormat::pf24bit, TPixelFormat::pf32bit, TPixelFormat::pf8bit}) {
        const TBitmap original = Noise(7, 5, pf, 11);
        TBitmap b = original;
        ResizeBitmap(b, 7, 5);
        EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
        EXPECT_TRUE(SamePixels(b, original)) << int(pf);
    }
}

TEST(ResizeBitmap, GivesExactlyTheAskedSize)
{
    // Enlarging, halving, shrinking to 1 x 1, and stretching one pixel to 20000 wide.
    struct Case { int w, h, tw, th; } cases[] = {{100, 50, 200, 200}, {1920, 1080, 960, 540}, {3, 3, 1, 1}, {1, 1, 20000, 1}};
    for (const Case& c : cases) {
        TBitmap b(c.w, c.h);
        b.Clear(RGB(10, 200, 30));
        ResizeBitmap(b, c.tw, c.th);
        EXPECT_EQ(b.Width(), c.tw);
        EXPECT_EQ(b.Height(), c.th);
        EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
        // A flat picture stays within the bilinear weights' rounding of its colour.
        const TColor p = b.GetPixel(c.tw / 2, c.th / 2);
        // Only the green channel of the centre pixel is checked, within 3.
        EXPECT_NEAR(platform::GetGValue(p), 200, 3);
    }
}

TEST(ResizeBitmap, RefusesSizesBelowOnePixel)
{
    struct Case { int w, h; } cases[] = {{0, 10}, {10, 0}, {-1, 5}, {0, 0}};
    // A zero or negative dimension must throw and leave the bitmap at 4 x 4.
    for (const Case& c : cases) {
        TBitmap b(4, 4);
        EXPECT_THROW(ResizeBitmap(b, c.w, c.h), platform::Exception) << c.w << "x" << c.h;
        EXPECT_EQ(b.Width(), 4);
    }
}

TEST(ResizeBitmapTo, LeavesTheSourceAlone)
{
    const TBitmap original = Noise(6, 4, TPixelFormat::pf24bit, 5);
    TBitmap source = original, target;
    ResizeBitmapTo(source, target, 12, 8);
    EXPECT_TRUE(SamePixels(source, original));
    EXPECT_EQ(source.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(target.Width(), 12);
}

TEST(ScaleBitmap, TruncatesTheScaledSize)
{
    struct Case { int w, h; double f; int tw, th; } cases[] = {
        {101, 51, 0.5, 50, 25}, {101, 21, 0.5, 50, 10}, {10, 10, 1.55, 15, 15}, {3, 3, 0.2, 0, 0}};
    for (const Case& c : cases) {
        TBitmap b(c.w, c.h);
        ScaleBitmap(b, true, c.f);
        EXPECT_EQ(b.Width(), c.tw);
        EXPECT_EQ(b.Height(), c.th);
    }
}

TEST(ResampleBitmap, TriangleFilterAveragesWhenShrinking)
{
    TBitmap b(4, 1);
    const uint8_t v[] = {0, 100, 200, 60};
    for (int x = 0; x < 4; ++x)
        b.SetPixel(x, 0, RGB(v[x], v[x], v[x]));
    ResampleBitmap(b, 2, 1, true);
    // Halving widens the triangle to two source pixels each side of the target's centre:
    // weights 3/4, 3/4, 1/4 over (0, 100, 200) and 1/4, 3/4, 3/4 over (100, 200, 60).
    EXPECT_NEAR(platform::GetRValue(b.GetPixel(0, 0)), 71, 1);
    EXPECT_NEAR(platform::GetRValue(b.GetPixel(1, 0)), 126, 1);

    // A flat colour must come out exactly when widening (9 to 20) and narrowing (7 to 3) at once.
    TBitmap flat(9, 7);
    flat.Clear(RGB(77, 88, 99));
    ResampleBitmap(flat, 20, 3, true);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(flat.GetPixel(x, y), RGB(77, 88, 99));
}

// A 3 x 2 bitmap whose every pixel is distinct: 0 1 2 / 3 4 5.
TBitmap Marked()
{
    TBitmap b(3, 2);
    for (int i = 0; i < 6; ++i)
        b.SetPixel(i % 3, i / 3, RGB(uint8_t(i * 40), 0, 0));
    return b;
}

// The 90 case shows a clockwise turn: the new top row is the old left column read upwards, 3 then
// 0. -90 equals 270 and 450 equals 90, and each quarter turn swaps width and height.
TEST(RotateBitmap, QuarterTurnsMovePixelsExactly)
{
    struct Case {
        double angle;
        int w, h;
        std::vector<int> rows;  // marks row by row after the turn
    } cases[] = {
        {0, 3, 2, {0, 1, 2, 3, 4, 5}},
        {90, 2, 3, {3, 0, 4, 1, 5, 2}},
        {180, 3, 2, {5, 4, 3, 2, 1, 0}},
        {270, 2, 3, {2, 5, 1, 4, 0, 3}},
        {-90, 2, 3, {2, 5, 1, 4, 0, 3}},
        {450, 2, 3, {3, 0, 4, 1, 5, 2}},
    };
    for (const Case& c : cases) {
        TBitmap b = Marked();
        RotateBitmap(b, platform::clWhite, c.angle);
        ASSERT_EQ(b.Width(), c.w) << c.angle;
        ASSERT_EQ(b.Height(), c.h) << c.angle;
        for (int i = 0; i < c.w * c.h; ++i)
            EXPECT_EQ(b.GetPixel(i % c.w, i / c.w), RGB(uint8_t(c.rows[size_t(i)] * 40), 0, 0)) << c.angle << " #" << i;
    }
}

TEST(RotateBitmap, FortyFiveDegreesGrowsToTheBoundsWithBackgroundCorners)
{
    TBitmap b(40, 20);
    b.Clear(RGB(0, 0, 255));
    const TColor background = RGB(0, 255, 0);
    RotateBitmap(b, background, 45);
    // 0.707 x (40 + 20) on each side.
    EXPECT_EQ(b.Width(), 42);
    EXPECT_EQ(b.Height(), 42);
    for (auto [x, y] : {std::pair{0, 0}, {41, 0}, {0, 41}, {41, 41}})
        EXPECT_EQ(b.GetPixel(x, y), background) << x << "," << y;
    EXPECT_EQ(b.GetPixel(21, 21), RGB(0, 0, 255));
    // The edges are smoothed: somewhere a pixel lies strictly between the two colours.
    bool mixed = false;
    for (int x = 0; x < 42 && !mixed; ++x) {
        // Row 13, eight pixels above the centre, crosses a slanted edge of the turned rectangle.
        const TColor p = b.GetPixel(x, 21 - 8);
        mixed = platform::GetGValue(p) > 0 && platform::GetGValue(p) < 255;
    }
    EXPECT_TRUE(mixed);
}

TEST(RotateBitmapTo, KeepsTheSource)
{
    const TBitmap source = Marked();
    TBitmap target;
    // Turning the 3 x 2 source into target gives target width 2, and the source must stay
    // unchanged.
    RotateBitmapTo(source, target, platform::clWhite, 90);
    EXPECT_TRUE(SamePixels(source, Marked()));
    EXPECT_EQ(target.Width(), 2);
}

TEST(ReplaceTransparentColor, WhitensOnlyTheExactColour)
{
    TBitmap b(3, 1, TPixelFormat::pf32bit);
    b.SetPixel(0, 0, RGB(10, 20, 30));
    b.SetPixel(1, 0, RGB(10, 20, 31));
    b.SetPixel(2, 0, platform::clWhite);
    // Only the exact colour becomes white: a blue value one higher stays, and the result is
    // 24-bit.
    ReplaceTransparentColor(b, RGB(10, 20, 30));
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(b.GetPixel(0, 0), platform::clWhite);
    EXPECT_EQ(b.GetPixel(1, 0), RGB(10, 20, 31));
    EXPECT_EQ(b.GetPixel(2, 0), platform::clWhite);
}

}  // namespace
}  // namespace imaging
