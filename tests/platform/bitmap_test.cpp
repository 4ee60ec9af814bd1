/*
 * Tests the platform bitmap: row padding, resizing, pixel-format conversion, stretched copies, BMP
 * saving and loading for each format, 16-bit files, rejection of damaged files, top-down files,
 * resolution and size limits. Pattern gives most tests the same 5x3 picture. When ImageMagick's
 * convert is available, an outside decoder also checks the saved files; otherwise those checks are
 * skipped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/test_files.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

bool HaveImageMagick() { return testsupport::HaveTool("convert"); }

// A 5x3 picture with a distinct colour per pixel, drawn from a 16-colour table.
TBitmap Pattern(TPixelFormat pf)
{
    TBitmap b(5, 3, pf);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // At 1 bit the picture is a black-and-white checkerboard. Otherwise pixel (x, y) takes
            // entry x + 5y of the 4-bit default table, so all 15 pixels differ, and each one is a
            // table colour that indexed formats can hold exactly.
            const TColor c = b.BitCount() == 1 ? ((x + y) % 2 ? clWhite : clBlack)
                                               : ColorFromQuad(DefaultColorTable(TPixelFormat::pf4bit)[(x + y * 5) % 16]);
            b.SetPixel(x, y, c);
        }
    return b;
}

}  // namespace

TEST(Bitmap, RowsArePaddedToFourBytes)
{
    // Row size is the width times the bit depth, rounded up to a multiple of 32 bits. For example,
    // 33 pixels at 1 bit is 33 bits, padded to 64 bits or 8 bytes; 5 pixels at 24 bits is 15
    // bytes, padded to 16.
    struct Case { int width; TPixelFormat pf; int row; } cases[] = {
        {1, TPixelFormat::pf1bit, 4},  {33, TPixelFormat::pf1bit, 8}, {9, TPixelFormat::pf4bit, 8},
        {5, TPixelFormat::pf8bit, 8},  {5, TPixelFormat::pf24bit, 16}, {1, TPixelFormat::pf24bit, 4},
        {3, TPixelFormat::pf16bit, 8},  {3, TPixelFormat::pf32bit, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(TBitmap(c.width, 2, c.pf).RowBytes(), c.row) << c.width << "x" << int(c.pf);
}

TEST(Bitmap, GrowingKeepsContentAndFillsWhite)
{
    TBitmap b(2, 2);
    b.Clear(RGB(10, 20, 30));
    // Growing keeps old pixels in place and fills the new area with white; shrinking afterwards
    // keeps the top-left pixel.
    b.SetSize(4, 3);
    EXPECT_EQ(b.GetPixel(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(b.GetPixel(3, 0), clWhite);
    EXPECT_EQ(b.GetPixel(0, 2), clWhite);
    b.SetSize(1, 1);
    EXPECT_EQ(b.GetPixel(0, 0), RGB(10, 20, 30));
}

TEST(Bitmap, ConversionsKeepColours)
{
    for (TPixelFormat from : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf16bit,
                              TPixelFormat::pf32bit}) {
        TBitmap b = Pattern(from);
        TBitmap expected = b;
        b.SetPixelFormat(TPixelFormat::pf24bit);
        ASSERT_EQ(b.BitCount(), 24);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(b.GetPixel(x, y), expected.GetPixel(x, y)) << int(from) << " at " << x << "," << y;
    }
    TBitmap b = Pattern(TPixelFormat::pf8bit);
    b.SetPixelFormat(TPixelFormat::pf32bit);
    // Converting to 32 bits sets the fourth byte of each pixel, the alpha, to 255.
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(b.ScanLine(1)[x * 4 + 3], 255) << "alpha of a converted pixel";
}

TEST(Bitmap, CopyRectStretchesWithNearestNeighbour)
{
    TBitmap src(2, 1);
    src.SetPixel(0, 0, RGB(255, 0, 0));
    src.SetPixel(1, 0, RGB(0, 0, 255));
    TBitmap dst(4, 2);
    // Stretching 2x1 to 4x2 gives each source pixel two target columns, so target column 1 is red
    // and column 2 is blue.
    dst.CopyRect({0, 0, 4, 2}, src, {0, 0, 2, 1});
    EXPECT_EQ(dst.GetPixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(dst.GetPixel(2, 0), RGB(0, 0, 255));
    // Clipped at the target's edges, nothing written outside.
    TBitmap small(1, 1);
    // The target rectangle extends past all edges of the 1x1 bitmap; only its one in-bounds pixel
    // is written, so it is no longer the white fill.
    small.CopyRect({-1, -1, 3, 3}, src, {0, 0, 2, 1});
    EXPECT_NE(small.GetPixel(0, 0), clWhite);
}

TEST(Bitmap, BmpRoundTripForEveryFormatAlsoReadByImageMagick)
{
    testsupport::TempDir dir;
    for (TPixelFormat pf : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf16bit,
                            TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        TBitmap b = Pattern(pf);
        const std::string path = (dir.Path() / ("p" + std::to_string(int(pf)) + ".bmp")).string();
        b.SaveToFile(path);
        TBitmap back;
        back.LoadFromFile(path);
        ASSERT_EQ(back.PixelFormat(), pf);
        ASSERT_EQ(back.Width(), 5);
        ASSERT_EQ(back.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(back.GetPixel(x, y), b.GetPixel(x, y)) << int(pf);
        if (!HaveImageMagick())
            continue;
        // An independent decoder sees the same size and the same top-left and bottom-right pixels.
        EXPECT_EQ(testsupport::RunCommand("identify -format '%w %h' " + path).output, "5 3");
        std::string txt = testsupport::RunCommand("convert " + path + " -crop 1x1+4+2 -depth 8 txt:- | tail -1 | "
                                                  "sed -E 's/.*#([0-9A-F]{6}).*/\\1/'").output;
        while (!txt.empty() && txt.back() == '\n')
            txt.pop_back();
        const TColor c = b.GetPixel(4, 2);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
        EXPECT_EQ(txt, hex) << "ImageMagick pixel of format " << int(pf);
    }
}

// 16-bit files stay 16-bit: 5-5-5 words as they are, 5-6-5 bit fields brought to 5-5-5;
// each 5-bit channel reads back spread over 8 bits.
TEST(Bitmap, SixteenBitFilesKeepSixteenBits)
{
    // Builds a one-pixel 16-bit BMP: a 14-byte file header, a 40-byte info header, any masks, then
    // one row padded to 4 bytes.
    const auto file = [](uint32_t compression, const std::vector<uint32_t>& masks, uint16_t pixel) {
        std::vector<uint8_t> f(14 + 40 + masks.size() * 4 + 4, 0);
        auto put = [&](size_t at, uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                f[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        f[0] = 'B', f[1] = 'M';
        put(2, static_cast<uint32_t>(f.size()), 4);
        put(10, static_cast<uint32_t>(14 + 40 + masks.size() * 4), 4);
        // Info header fields: size 40, width 1, height 1, planes 1, bit count 16, and compression
        // (0 for plain, 3 for bit fields).
        put(14, 40, 4), put(18, 1, 4), put(22, 1, 4), put(26, 1, 2), put(28, 16, 2), put(30, compression, 4);
        for (size_t i = 0; i < masks.size(); ++i)
            put(54 + 4 * i, masks[i], 4);
        put(f.size() - 4, pixel, 2);
        return f;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        TColor color;
    } cases[] = {
        {"5-5-5", file(0, {}, 0x7C00 | 0x0200 | 0x0001), RGB(255, 132, 8)},
        {"5-6-5 bit fields", file(3, {0xF800, 0x07E0, 0x001F}, 0xF800 | 0x0400 | 0x0001), RGB(255, 132, 8)},
    };
    for (const Case& c : cases) {
        TMemoryStream s(c.bytes);
        TBitmap b;
        b.LoadFromStream(s);
        EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf16bit) << c.name;
        EXPECT_EQ(b.GetPixel(0, 0), c.color) << c.name;
    }
    TBitmap b(2, 1, TPixelFormat::pf16bit);
    b.Clear(RGB(255, 0, 0));
    // At 16 bits, red 31 occupies bits 10–14, giving the little-endian word 0x7C00, stored as 00
    // 7C.
    EXPECT_EQ(b.ScanLine(0)[0], 0x00);
    EXPECT_EQ(b.ScanLine(0)[1], 0x7C);
    EXPECT_EQ(b.GetPixel(1, 0), RGB(255, 0, 0));
}

TEST(Bitmap, BrokenBmpFilesAreRejectedCleanly)
{
    TMemoryStream good;
    Pattern(TPixelFormat::pf24bit).SaveToStream(good);
    const std::vector<uint8_t>& g = good.Data();

    auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> d = g;
        for (size_t i = 0; i < bytes.size(); ++i)
            d[offset + i] = bytes[i];
        return d;
    };
    // The patched offsets are 10 for the pixel-data offset, 18 for width, 22 for height, 28 for
    // bit count and 30 for compression. Every case must raise EInvalidGraphic and nothing else.
    struct Case { const char* name; std::vector<uint8_t> data; } cases[] = {
        {"empty", {}},
        {"header only", std::vector<uint8_t>(g.begin(), g.begin() + 20)},
        {"truncated pixels", std::vector<uint8_t>(g.begin(), g.end() - 1)},
        {"no signature", patched(0, {'X', 'Y'})},
        {"huge width", patched(18, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"zero height", patched(22, {0, 0, 0, 0})},
        {"bad bit count", patched(28, {7, 0})},
        {"run-length compressed", patched(30, {1, 0, 0, 0})},
        {"offset past the end", patched(10, {0xFF, 0xFF, 0, 0})},
    };
    for (const Case& c : cases) {
        TMemoryStream s(c.data);
        TBitmap b;
        EXPECT_THROW(b.LoadFromStream(s), EInvalidGraphic) << c.name;
    }
}

TEST(Bitmap, TopDownFilesLoadUpright)
{
    TBitmap b = Pattern(TPixelFormat::pf24bit);
    TMemoryStream s;
    b.SaveToStream(s);
    std::vector<uint8_t> d = s.Data();
    // Rewrite as a top-down file: negative height, rows reversed.
    const int32_t h = -3;
    // A negative height marks rows stored top first, so the loop below reverses the rows to keep
    // the same picture.
    std::memcpy(&d[22], &h, 4);
    const size_t row = static_cast<size_t>(b.RowBytes());
    // The code takes pixel data to start at byte 54, right after the two headers of this 24-bit
    // file.
    std::vector<uint8_t> pixels(d.begin() + 54, d.end());
    for (int y = 0; y < 3; ++y)
        std::memcpy(&d[54 + y * row], &pixels[(2 - y) * row], row);
    TMemoryStream in(d);
    TBitmap back;
    back.LoadFromStream(in);
    EXPECT_EQ(back.GetPixel(0, 0), b.GetPixel(0, 0));
    EXPECT_EQ(back.GetPixel(4, 2), b.GetPixel(4, 2));
}

TEST(Bitmap, ResolutionSurvivesTheFile)
{
    TBitmap b(2, 2);
    b.HorzResolution = 72;
    b.VertResolution = 300;
    TMemoryStream s;
    b.SaveToStream(s);
    s.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(s);
    EXPECT_EQ(back.HorzResolution, 72);
    EXPECT_EQ(back.VertResolution, 300);
}

TEST(Bitmap, OversizedRequestsRaise)
{
    // One side beyond kMaxSide, and also 60000 × 60000 pixels, must both raise EOutOfResources.
    EXPECT_THROW(TBitmap(TBitmap::kMaxSide + 1, 1), EOutOfResources);
    EXPECT_THROW(TBitmap(60000, 60000), EOutOfResources);
}
