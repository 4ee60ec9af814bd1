/*
 * Tests the watermark helpers. WatermarkPlacement turns a position code, frame and watermark
 * sizes, a given point and a random callback into a top-left point. BlendBitmap mixes a watermark
 * into a frame with opacity, a key colour that is left out, a turn angle and a scale factor.
 * DrawBitmapWatermark and DrawPictureWatermark scale, place and blend in one call, the latter
 * loading the watermark from a file. NoRandom returns 0 so that random placements are fixed.
 */
#include <gtest/gtest.h>

#include "imaging/watermarks.h"
#include "picture_fixtures.h"
#include "platform/exceptions.h"

namespace imaging {
namespace {

using platform::RGB;
using platform::TBitmap;
using platform::TColor;

// Returns 0 for any range, so a random placement lands at its lowest point.
int NoRandom(int) { return 0; }

TEST(WatermarkPlacement, PositionTable)
{
    // A 30 x 11 watermark on a 100 x 40 frame.
    struct Case { int position; TPoint at; } cases[] = {
        {0, {0, 0}},   {1, {0, 14}},  {2, {0, 29}},  {3, {35, 0}},  {4, {35, 14}}, {5, {35, 29}},
        {6, {70, 0}},  {7, {70, 14}}, {8, {70, 29}}, {10, {12, 34}}, {-1, {0, 0}}, {12, {0, 0}},
    };
    // Codes 0 to 8 run down each column. x is 0, (100-30)/2=35 or 100-30=70, and y is 0,
    // (40-11)/2=14 (14.5 rounded down) or 40-11=29. Code 10 returns the given point (12,34), and
    // -1 and 12 give the origin.
    for (const Case& c : cases)
        EXPECT_EQ(WatermarkPlacement(c.position, 100, 40, 30, 11, 12, 34, NoRandom), c.at) << c.position;
}

TEST(WatermarkPlacement, OversizedWatermarkGoesNegative)
{
    // Bottom right is simply frame minus watermark: 10-30=-20 and 10-20=-10.
    EXPECT_EQ(WatermarkPlacement(wpBottomRight, 10, 10, 30, 20, 0, 0, NoRandom), (TPoint{-20, -10}));
    // Centring divides a negative difference with truncation toward zero: (10-31)/2 is -10, not
    // -11, and (10-21)/2 is -5.
    EXPECT_EQ(WatermarkPlacement(wpCentre, 10, 10, 31, 21, 0, 0, NoRandom), (TPoint{-10, -5}));
}

TEST(WatermarkPlacement, RandomTakesXFirstAndKeepsAFittingWatermarkInside)
{
    std::vector<int> asked;
    // Returns the top of each asked range, which exposes the clamping. 99 becomes 100-30=70 and 39
    // becomes 40-11=29, and the ranges asked are the frame width first, then the height.
    auto last = [&](int range) {
        asked.push_back(range);
        return range - 1;
    };
    EXPECT_EQ(WatermarkPlacement(wpRandom, 100, 40, 30, 11, 0, 0, last), (TPoint{70, 29}));
    EXPECT_EQ(asked, (std::vector<int>{100, 40}));
    // Wider than the frame: pushed to the left edge's negative side.
    EXPECT_EQ(WatermarkPlacement(wpRandom, 10, 40, 30, 11, 0, 0, NoRandom).X, -20);
    // With the real random source, 200 draws must all keep the 30 by 11 watermark inside the
    // frame.
    for (int i = 0; i < 200; ++i) {
        const TPoint p = WatermarkPlacement(wpRandom, 100, 40, 30, 11, 0, 0, WatermarkRandom);
        ASSERT_GE(p.X, 0);
        ASSERT_LE(p.X + 30, 100);
        ASSERT_GE(p.Y, 0);
        ASSERT_LE(p.Y + 11, 40);
    }
}

TEST(BlendBitmap, OpacityTable)
{
    // Results follow frame + (mark - frame) × opacity / 100, truncated and then clamped to a byte,
    // while opacity itself is not clamped. For example, 200 + (100-200)×0.3 = 170, 255×0.3 = 76.5
    // gives 76, 100 + 100×1.5 = 250, and 10 + 190×2.5 = 485 clamps to 255. With -200, 200 +
    // (0-200)×(-2) = 600 also clamps to 255.
    struct Case { int opacity; uint8_t frame, mark, expected; } cases[] = {
        {30, 200, 100, 170}, {30, 0, 255, 76}, {0, 200, 100, 200}, {100, 200, 100, 100},
        {150, 100, 200, 250}, {-50, 100, 200, 50}, {250, 10, 200, 255}, {-200, 200, 0, 255},
    };
    for (const Case& c : cases) {
        TBitmap frame(1, 1), mark(1, 1);
        frame.SetPixel(0, 0, RGB(c.frame, c.frame, c.frame));
        // Green is 1 so that the 255 case never equals the white key colour.
        mark.SetPixel(0, 0, RGB(c.mark, 1, c.mark));
        // The arguments after the point are opacity, key colour, turn angle and scale factor, with
        // 1.0 meaning unscaled.
        BlendBitmap(frame, mark, {0, 0}, c.opacity, 0x00FFFFFF, 0, 1.0);
        EXPECT_EQ(platform::GetRValue(frame.GetPixel(0, 0)), c.expected) << c.opacity;
        EXPECT_EQ(platform::GetBValue(frame.GetPixel(0, 0)), c.expected) << c.opacity;
    }
}

TEST(BlendBitmap, KeyColourAndClipping)
{
    TBitmap frame(4, 3);
    frame.Clear(RGB(50, 50, 50));
    TBitmap mark(3, 2);
    mark.Clear(RGB(200, 0, 0));
    mark.SetPixel(0, 0, platform::clWhite);
    // At (2,2) only the mark's left two columns of its top row overlap the frame, and its white
    // corner is the key.
    BlendBitmap(frame, mark, {2, 2}, 100, 0x00FFFFFF, 0, 1.0);
    EXPECT_EQ(frame.GetPixel(2, 2), RGB(50, 50, 50));  // key colour left out
    EXPECT_EQ(frame.GetPixel(3, 2), RGB(200, 0, 0));
    EXPECT_EQ(frame.GetPixel(1, 2), RGB(50, 50, 50));  // left of the watermark

    TBitmap frame2(4, 3);
    frame2.Clear(RGB(50, 50, 50));
    TBitmap mark2(3, 2);
    mark2.Clear(RGB(0, 0, 200));
    mark2.SetPixel(0, 0, RGB(1, 2, 3));
    // At (-1,-1), mark pixel (1,1) falls on frame (0,0), and frame x=2 would be mark column 3,
    // past its width of 3.
    BlendBitmap(frame2, mark2, {-1, -1}, 100, -1, 0, 1.0);  // key from the top-left pixel
    EXPECT_EQ(frame2.GetPixel(0, 0), RGB(0, 0, 200));
    EXPECT_EQ(frame2.GetPixel(2, 0), RGB(50, 50, 50));

    TBitmap outside(4, 3);
    outside.Clear(RGB(9, 9, 9));
    BlendBitmap(outside, mark2, {100, -50}, 100, 0x00FFFFFF, 0, 1.0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(outside.GetPixel(x, y), RGB(9, 9, 9));
}

TEST(BlendBitmap, EmptyWatermarkLeavesTheFrame)
{
    TBitmap frame(2, 2);
    frame.Clear(RGB(1, 2, 3));
    TBitmap empty;
    BlendBitmap(frame, empty, {0, 0}, 50, -1, 30, 1.0);
    TBitmap tiny(3, 3);
    tiny.Clear(platform::clBlack);
    // At 0.1, 3 pixels scale to 0.3, leaving no watermark pixels to blend.
    BlendBitmap(frame, tiny, {0, 0}, 50, -1, 0, 0.1);  // scaled to nothing
    EXPECT_EQ(frame.GetPixel(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(frame.GetPixel(1, 1), RGB(1, 2, 3));
}

TEST(BlendBitmap, TurnedWatermarkKeepsItsCornersOut)
{
    TBitmap frame(60, 60);
    frame.Clear(RGB(0, 0, 0));
    TBitmap mark(20, 20);
    mark.Clear(RGB(255, 0, 0));
    // The green key differs from the red mark, so only the area added by turning is keyed out.
    // (10,10) falls in such a corner, while (24,24) lies inside the turned square.
    BlendBitmap(frame, mark, {10, 10}, 100, RGB(0, 255, 0), 45, 1.0);
    // The turned square's corners are filled with the key colour and so are left out.
    EXPECT_EQ(frame.GetPixel(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(frame.GetPixel(24, 24), RGB(255, 0, 0));
}

TEST(DrawBitmapWatermark, ScalesPlacesAndBlends)
{
    TBitmap frame(100, 40);
    frame.Clear(RGB(0, 0, 0));
    TBitmap mark(61, 23);
    mark.Clear(RGB(100, 100, 100));
    // Here scale is a percentage and opacity 50 halves the step from 0 to 100, giving 50. The 61
    // by 23 mark shrinks to 30 by 11, which the next lines check on the mark itself.
    DrawBitmapWatermark(frame, mark, wpCentre, 0, 0, 50, 0x00FFFFFF, 0, 50, NoRandom);
    // Centred, the scaled mark covers x 35 to 64 and y 14 to 24, so the four probes sit on its
    // corners and just outside them.
    EXPECT_EQ(mark.Width(), 30);
    EXPECT_EQ(mark.Height(), 11);
    EXPECT_EQ(frame.GetPixel(35, 14), RGB(50, 50, 50));
    EXPECT_EQ(frame.GetPixel(64, 24), RGB(50, 50, 50));
    EXPECT_EQ(frame.GetPixel(34, 14), RGB(0, 0, 0));
    EXPECT_EQ(frame.GetPixel(65, 25), RGB(0, 0, 0));
}

TEST(DrawBitmapWatermark, NoneAndNothingLeaveTheFrame)
{
    // wpNone leaves the frame at any scale. At 1%, 20 pixels shrink to 0.2, and scale 0 gives
    // nothing to draw.
    struct Case { int position; double scale; } cases[] = {{wpNone, 100}, {wpNone, 50}, {wpCentre, 1}, {wpTopLeft, 0}};
    for (const Case& c : cases) {
        TBitmap frame(10, 10);
        frame.Clear(RGB(7, 7, 7));
        TBitmap mark(20, 20);
        mark.Clear(RGB(200, 0, 0));
        DrawBitmapWatermark(frame, mark, c.position, 0, 0, 100, 0x00FFFFFF, 0, c.scale, NoRandom);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(frame.GetPixel(x, y), RGB(7, 7, 7)) << c.position << " " << c.scale;
    }
}

TEST(DrawPictureWatermark, LoadsThePictureWithTransparencyAsKey)
{
    const std::string png =
        testing::WriteTemp("mark.png", testing::PngFile(2, 1, {{0, 0, 0, 0}, {0, 0, 255, 255}}));
    TBitmap frame(4, 4);
    frame.Clear(RGB(10, 10, 10));
    // Of the 2 by 1 PNG, the first pixel has alpha 0 and is left out, while the opaque blue one is
    // blended at full opacity.
    DrawPictureWatermark(frame, png, wpTopLeft, 0, 0, 100, 0x00FFFFFF, 0, 100, NoRandom);
    EXPECT_EQ(frame.GetPixel(0, 0), RGB(10, 10, 10));
    EXPECT_EQ(frame.GetPixel(1, 0), RGB(0, 0, 255));

    // An icon: its masked pixels are left out like a PNG's see-through ones.
    TBitmap icon(2, 1);
    icon.Clear(RGB(0, 200, 0));
    const std::string ico = testing::WriteTemp("mark.ico", testing::IcoFile({testing::IconBitmapImage(icon, {0})}));
    frame.Clear(RGB(10, 10, 10));
    // At top right the 2-pixel icon covers x 2 and 3. Its masked first pixel leaves x=2 unchanged.
    DrawPictureWatermark(frame, ico, wpTopRight, 0, 0, 100, 0x00FFFFFF, 0, 100, NoRandom);
    EXPECT_EQ(frame.GetPixel(2, 0), RGB(10, 10, 10));
    EXPECT_EQ(frame.GetPixel(3, 0), RGB(0, 200, 0));

    const std::string missing = testing::TempDir() + "/nothing.png";
    try {
        DrawPictureWatermark(frame, missing, wpTopLeft, 0, 0, 100, 0x00FFFFFF, 0, 100, NoRandom);
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& e) {
        // A missing file raises an exception whose message is a fixed prefix followed by the path.
        EXPECT_EQ(e.Message(), "文件不存在!" + missing);
    }
}

TEST(WatermarkHelpers, ClampByteAndRgbToColor)
{
    struct Case { int v, clamped; } cases[] = {{-1, 0}, {0, 0}, {128, 128}, {255, 255}, {256, 255}, {100000, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampByte(c.v), c.clamped) << c.v;
    EXPECT_EQ(RgbToColor(0x112233), RGB(0x11, 0x22, 0x33));
    // RgbToColor reverses the byte order: red from the high byte of 0x112233 moves to the low
    // byte, matching RGB's layout.
    EXPECT_EQ(RgbToColor(0x112233), 0x332211u);
}

}  // namespace
}  // namespace imaging
