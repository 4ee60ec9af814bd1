// The driver's own steps: the crop to the movie's aspect ratio, frame file names and the
// frame size limits.
#include <gtest/gtest.h>

#include "app/crop_to_aspect.h"
#include "app/frame_files.h"
#include "app/frame_size_limits.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"

using namespace app;

namespace {

// Every pixel tells where it came from.
platform::TColor Marker(int x, int y)
{
    // Red holds x's low byte, green y's low byte, and blue x's high bits in its low nibble and y's
    // in its high nibble, so coordinates below 4096 give distinct colours; (701, 400) gives
    // RGB(189, 144, 18).
    return platform::RGB(uint8_t(x), uint8_t(y), uint8_t((x >> 8) | ((y >> 8) << 4)));
}

// Every pixel carries its own Marker, so after a crop any pixel's colour shows which source pixel
// it was.
platform::TBitmap MarkedBitmap(int w, int h, platform::TPixelFormat pf = platform::TPixelFormat::pf24bit)
{
    platform::TBitmap b(w, h, pf);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, Marker(x, y));
    return b;
}

}  // namespace

TEST(CropToAspect, KeepsTheLargestCentredRectangleOfTheAspectRatio)
{
    // Each case gives the source size, the aspect ratio and the expected crop size and offset. The
    // offset is half the spare width or height, rounded down, and the rounded side rounds half to
    // even: 100x100 at 3:2 keeps 100 x 66.67, rounded to 67, with top (100 - 67) / 2 = 16; 10x1 at
    // 5:2 gives 2.5, rounded to 2, with left (10 - 2) / 2 = 4.
    struct Case { int w, h, aw, ah; int cw, ch, left, top; const char* what; } cases[] = {
        {700, 400, 550, 400, 550, 400, 75, 0, "side borders"},
        {701, 400, 550, 400, 550, 400, 75, 0, "odd width remainder rounds the left edge down"},
        {550, 403, 550, 400, 550, 400, 0, 1, "odd height remainder"},
        {550, 401, 550, 400, 550, 400, 0, 0, "one spare row stays below"},
        {1100, 800, 550, 400, 1100, 800, 0, 0, "tie: the whole bitmap"},
        {100, 100, 3, 2, 100, 67, 0, 16, "rounded height"},
        {200, 100, 4, 3, 133, 100, 33, 0, "rounded width"},
        {10, 1, 5, 2, 2, 1, 4, 0, "2.5 rounds to the even 2"},
        {10, 3, 5, 2, 8, 3, 1, 0, "7.5 rounds to the even 8"},
    };
    // Every case checks the size, that the 24-bit format is kept, and that each kept pixel is the
    // source pixel shifted by left and top.
    for (const auto& c : cases) {
        platform::TBitmap b = MarkedBitmap(c.w, c.h);
        CropToAspect(b, c.aw, c.ah);
        ASSERT_EQ(b.Width(), c.cw) << c.what;
        ASSERT_EQ(b.Height(), c.ch) << c.what;
        EXPECT_EQ(b.PixelFormat(), platform::TPixelFormat::pf24bit) << c.what;
        for (int y = 0; y < c.ch; ++y)
            for (int x = 0; x < c.cw; ++x)
                ASSERT_EQ(b.GetPixel(x, y), Marker(c.left + x, c.top + y)) << c.what << " at " << x << "," << y;
    }
}

TEST(CropToAspect, KeepsThePixelFormatAndRefusesAnEmptyAspect)
{
    // A 40x10 bitmap at 1:1 keeps a 10x10 square from column (40 - 10) / 2 = 15, and it stays
    // 32-bit.
    platform::TBitmap b = MarkedBitmap(40, 10, platform::TPixelFormat::pf32bit);
    CropToAspect(b, 1, 1);
    EXPECT_EQ(b.PixelFormat(), platform::TPixelFormat::pf32bit);
    EXPECT_EQ(b.Width(), 10);
    EXPECT_EQ(b.GetPixel(0, 0), Marker(15, 0));

    // An empty bitmap is left empty and nothing is thrown.
    platform::TBitmap empty;
    CropToAspect(empty, 550, 400);
    EXPECT_TRUE(empty.Empty());

    // A zero side of the aspect throws EZeroDivide, and so does -1x5, where neither side is zero.
    for (auto [aw, ah] : {std::pair{0, 400}, std::pair{550, 0}, std::pair{-1, 5}}) {
        platform::TBitmap m = MarkedBitmap(8, 8);
        EXPECT_THROW(CropToAspect(m, aw, ah), platform::EZeroDivide) << aw << "x" << ah;
    }
}

TEST(FrameFiles, NumbersArePaddedToTheDigitsOfTheFrameCount)
{
    // The digits are those of the total frame count, and a count of 0 still gives one digit.
    struct Digits { int64_t total; int digits; } digits[] = {{9, 1}, {10, 2}, {250, 3}, {1000, 4}, {0, 1}};
    for (const auto& d : digits)
        EXPECT_EQ(FrameNumberDigits(d.total), d.digits) << d.total;

    // Shorter numbers are zero-padded to the width, and a wider number is kept whole: 1234 at 3
    // digits stays "1234".
    struct Case { int64_t frame; int digits; const char* text; } cases[] = {
        {1, 3, "001"}, {250, 3, "250"}, {7, 1, "7"}, {1234, 3, "1234"}, {40, 2, "40"}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameNumberText(c.frame, c.digits), c.text) << c.frame;

    // The name is the folder, then the movie's name without its directories and its last extension
    // (inner dots kept), then "_", the padded number and the extension.
    EXPECT_EQ(FrameFileName("/out/", "/m/My.Movie.swf", 7, 3, ".png"), "/out/My.Movie_007.png");
    EXPECT_EQ(FrameFileName("/o/", "/m/clip", 12, 1, ".bmp"), "/o/clip_12.bmp");
}

TEST(FrameSizeLimits, EmptyAndAbsurdFramesAreRefused)
{
    // A null message means the size is accepted. 65535 x 1 and 8192 x 8192 pass, but 65536 x 1 and
    // 8193 x 8192 are refused, as are sides of zero or below; each message ends with the size as
    // "WxH".
    struct Case { int64_t w, h; const char* message; } cases[] = {
        {550, 400, nullptr},
        {1, 1, nullptr},
        {65535, 1, nullptr},
        {8192, 8192, nullptr},
        {0, 400, "影片尺寸无效!0X400"},
        {550, 0, "影片尺寸无效!550X0"},
        {-5, 10, "影片尺寸无效!-5X10"},
        {65536, 1, "帧尺寸过大!65536X1"},
        {8193, 8192, "帧尺寸过大!8193X8192"},
        {107374182, 107374182, "帧尺寸过大!107374182X107374182"},
    };
    // Accepted sizes must not throw. Refused sizes must throw a platform::Exception with exactly
    // the expected message, and reaching ADD_FAILURE means a size was accepted.
    for (const auto& c : cases) {
        if (!c.message) {
            EXPECT_NO_THROW(CheckFrameSize(c.w, c.h)) << c.w << "x" << c.h;
            continue;
        }
        try {
            CheckFrameSize(c.w, c.h);
            ADD_FAILURE() << "accepted " << c.w << "x" << c.h;
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}
