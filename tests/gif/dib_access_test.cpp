/*
 * Tests the bit-count helpers and the DIB reader and writer. The reader converts a bitmap to the
 * requested format in place and hands out its scan lines. The writer fills rows of its own and
 * stores them into the target bitmap only when Commit is called. The writer cases cover refused
 * formats and sizes, the 8-bit colour table padded to 256 entries, and row bounds.
 */
#include <gtest/gtest.h>

#include "gif/bit_counts.h"
#include "gif/dib_access.h"
#include "gif/gif_exception.h"
#include "platform/bitmap.h"

namespace {

using platform::TBitmap;
using platform::TPixelFormat;

TEST(BitCounts, RowBytesRoundToFourBytes)
{
    struct Case { int64_t width; int bits; int64_t expected; };
    // Width times bits is rounded up to 32 bits. For 3 x 24, 72 bits is 9 bytes, padded to 12. For
    // 33 x 1, 33 bits needs 5 bytes, padded to 8. Width 0 gives 0, not one padded unit.
    for (const Case& c : {Case{3, 24, 12}, Case{5, 8, 8}, Case{4, 8, 4}, Case{1, 1, 4}, Case{33, 1, 8}, Case{0, 8, 0}})
        EXPECT_EQ(gif::RowBytes(c.width, c.bits, 32), c.expected) << c.width << "x" << c.bits;
}

TEST(BitCounts, BitsForColors)
{
    struct Case { int n; int bits; };
    // Each count gets the fewest bits whose power of two holds it: 3 needs 2 bits and 17 needs 5.
    // Zero colours gives zero bits.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{16, 4}, Case{17, 5}, Case{256, 8}})
        EXPECT_EQ(gif::BitsForColors(c.n), c.bits) << c.n;
    // A GIF table cannot hold more: 257 would need a 9-bit table.
    EXPECT_THROW(gif::BitsForColors(257), gif::GIFException);
}

TEST(DibReader, ConvertsTheBitmapAndHandsOutItsRows)
{
    TBitmap bitmap(3, 2, TPixelFormat::pf32bit);
    bitmap.SetPixel(2, 1, platform::RGB(10, 20, 30));
    // Constructing the reader converts the bitmap object itself to 24 bits, which the next check
    // sees on the original.
    gif::TDIBReader reader(bitmap, TPixelFormat::pf24bit);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    const uint8_t* row = reader.RowAddress(1);
    EXPECT_EQ(row, bitmap.ScanLine(1));
    // Pixel 2 of a 24-bit row starts at byte 6 and is stored blue first, so byte 6 is 30 and byte
    // 8 is 10.
    EXPECT_EQ(row[6], 30);  // blue, green, red
    EXPECT_EQ(row[8], 10);
    EXPECT_THROW(reader.RowAddress(2), platform::EInvalidGraphic);
}

TEST(DibWriter, RefusesFormatsAndEmptySizes)
{
    TBitmap bitmap;
    struct Case { TPixelFormat pf; int w, h; const char* message; };
    const Case cases[] = {
        {TPixelFormat::pf4bit, 4, 4, "Unsupported PixelFormat"},
        {TPixelFormat::pf32bit, 4, 4, "Unsupported PixelFormat"},
        {TPixelFormat::pf8bit, 0, 4, "Invalid image dimensions"},
        {TPixelFormat::pf24bit, 4, 0, "Invalid image dimensions"},
    };
    for (const Case& c : cases) {
        try {
            gif::TDIBWriter writer(bitmap, c.pf, c.w, c.h, nullptr);
            ADD_FAILURE() << c.message;
        } catch (const gif::GIFException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(DibWriter, EightBitTableIsThePaletteThenBlack)
{
    const platform::TPalette palette({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    TBitmap bitmap;
    gif::TDIBWriter writer(bitmap, TPixelFormat::pf8bit, 5, 3, &palette);
    writer.RowAddress(0)[4] = 3;
    writer.RowAddress(2)[0] = 1;
    writer.Commit();
    EXPECT_EQ(writer.PaletteCount(), 4);
    ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    ASSERT_EQ(bitmap.ColorTable().size(), 256u);
    // The fourth byte of each palette entry is not carried over, so {13, 14, 15, 16} becomes {13,
    // 14, 15, 0}.
    EXPECT_EQ(bitmap.ColorTable()[3], (platform::TRGBQuad{13, 14, 15, 0}));
    for (size_t i = 4; i < 256; ++i)
        EXPECT_EQ(bitmap.ColorTable()[i], platform::TRGBQuad{}) << i;
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.GetPixelIndex(4, 0), 3);
    EXPECT_EQ(bitmap.GetPixelIndex(0, 2), 1);
    EXPECT_EQ(bitmap.GetPixelIndex(0, 1), 0);  // rows never written are zero
}

TEST(DibWriter, StoresNothingWithoutRowsOrCommit)
{
    TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
    bitmap.SetPixel(0, 0, platform::RGB(1, 2, 3));
    {
        // A writer whose rows are never requested holds no buffer, so committing it leaves the
        // bitmap untouched.
        gif::TDIBWriter unused(bitmap, TPixelFormat::pf8bit, 4, 4, nullptr);
        EXPECT_FALSE(unused.HasDib());
        unused.Commit();
    }
    {
        // Rows written but never committed are dropped with the writer, and the bitmap keeps its
        // old size, format and pixels.
        gif::TDIBWriter uncommitted(bitmap, TPixelFormat::pf8bit, 4, 4, nullptr);
        uncommitted.RowAddress(0)[0] = 9;
    }
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(bitmap.GetPixel(0, 0), platform::RGB(1, 2, 3));
}

TEST(DibWriter, RowOutsideTheImageFails)
{
    TBitmap bitmap;
    gif::TDIBWriter writer(bitmap, TPixelFormat::pf24bit, 4, 3, nullptr);
    EXPECT_NO_THROW(writer.RowAddress(2));
    for (int row : {-1, 3})
        EXPECT_THROW(writer.RowAddress(row), platform::EInvalidGraphic) << row;
}

}  // namespace
