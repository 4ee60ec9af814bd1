// The bytes of the files the picture writes: framing and CRC, chunk order, the
// converter's 24-bit frames, palette images, and how image data is cut into IDAT chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/streams.h"
#include "png/header_chunk.h"
#include "png/png_crc.h"
#include "png/png_picture.h"
#include "png_test_support.h"

namespace {

using platform::RGB;
using platform::TBitmap;
using platform::TPixelFormat;
using png::TPngPicture;
using pngtest::SaveChecked;

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> v;
    for (int b : values)
        v.push_back(static_cast<uint8_t>(b));
    return v;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t from, size_t count)
{
    if (from + count > v.size())
        return {};
    return {v.begin() + long(from), v.begin() + long(from + count)};
}

// The check values and example chunks the format is pinned to.
TEST(PngFileLayout, GoldenBytes)
{
    const std::string digits = "123456789";
    EXPECT_EQ(png::Crc32(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xCBF43926u);

    TPngPicture frame;
    frame.Assign(TBitmap(320, 240, TPixelFormat::pf24bit));
    frame.SetTransparentKey(RGB(0, 128, 255));
    const std::vector<uint8_t> file = SaveChecked(frame);

    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"signature", 0, Bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})},
        {"IHDR of a 320x240 frame", 8,
         Bytes({0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x01, 0x40, 0x00, 0x00, 0x00, 0xF0, 0x08,
                0x02, 0x00, 0x00, 0x00, 0xFE, 0x4F, 0x2A, 0x3C})},
        {"tRNS of key 0,128,255 right after IHDR", 33,
         Bytes({0x00, 0x00, 0x00, 0x06, 0x74, 0x52, 0x4E, 0x53, 0x00, 0x00, 0x00, 0x80, 0x00, 0xFF, 0xA2, 0x91, 0xF3,
                0x9C})},
        {"IEND closes the file", file.size() - 12,
         Bytes({0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Slice(file, c.offset, c.expected.size()), c.expected) << c.what;

    // Every chunk's CRC covers its name and data, not its length.
    for (const pngtest::FileChunk& chunk : pngtest::SplitChunks(file))
        EXPECT_EQ(chunk.storedCrc, png::ChunkCrc(chunk.name.data(), chunk.data.data(), chunk.data.size()))
            << chunk.name;
}

// The converter's frames: 8-bit truecolour, every row Sub-filtered, pixels as in the bitmap.
TEST(PngFileLayout, TruecolourFramesRoundTripWithSubFilterOnEveryRow)
{
    for (int width : {1, 3, 5, 320}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int height = 7;
        const TBitmap frame = pngtest::RandomBitmap(width, height, TPixelFormat::pf24bit, uint32_t(width));
        TPngPicture picture;
        picture.Assign(frame);
        const std::vector<uint8_t> file = SaveChecked(picture);
        EXPECT_EQ(pngtest::ChunkNames(file), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

        const std::vector<uint8_t> raw = pngtest::InflatedImageData(file);
        const size_t stride = 1 + 3 * size_t(width);
        ASSERT_EQ(raw.size(), stride * height);
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(raw[y * stride], 1) << "filter byte of row " << y;

        const pngtest::DecodedPng decoded = pngtest::DecodeWithLibpng(file);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.colorType, 2);
        EXPECT_EQ(decoded.bitDepth, 8);
        EXPECT_EQ(decoded.interlace, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = frame.ScanLine(y) + 3 * x;
                const uint8_t* q = decoded.rows[y].data() + 3 * x;
                ASSERT_EQ(RGB(q[0], q[1], q[2]), RGB(p[2], p[1], p[0])) << x << "," << y;
            }
    }
}

// 32-bit bitmaps drop their alpha and are written like 24-bit ones.
TEST(PngFileLayout, ThirtyTwoBitBitmapIsWrittenAsTruecolour)
{
    const TBitmap source = pngtest::RandomBitmap(9, 4, TPixelFormat::pf32bit, 11);
    TPngPicture picture;
    picture.Assign(source);
    const pngtest::DecodedPng decoded = pngtest::DecodeWithLibpng(SaveChecked(picture));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.colorType, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) {
            const uint8_t* p = source.ScanLine(y) + 4 * x;
            const uint8_t* q = decoded.rows[y].data() + 3 * x;
            ASSERT_EQ(RGB(q[0], q[1], q[2]), RGB(p[2], p[1], p[0])) << x << "," << y;
        }
}

// Palette bitmaps: colour type 3 at the bitmap's depth, a PLTE of 2^bits entries from its
// colour table, and with a key the first matching entry transparent, entries before it opaque.
TEST(PngFileLayout, PaletteBitmapsKeepDepthPaletteAndKey)
{
    struct Case {
        TPixelFormat format;
        int depth;
        int keyEntry;  // the table entry whose colour becomes the key
    };
    for (const Case& c : {Case{TPixelFormat::pf1bit, 1, 1}, Case{TPixelFormat::pf4bit, 4, 9},
                          Case{TPixelFormat::pf8bit, 8, 200}}) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        TBitmap bitmap = pngtest::RandomBitmap(13, 5, c.format, uint32_t(c.depth));
        // Make the key entry's colour unique so the first match is that entry.
        std::vector<platform::TRGBQuad> table = bitmap.ColorTable();
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = {uint8_t(i), uint8_t(i / 2), 7, 0};
        bitmap.SetColorTable(table);
        const platform::TColor key = platform::ColorFromQuad(table[size_t(c.keyEntry)]);
        bitmap.Transparent = true;
        bitmap.TransparentColor = key;

        TPngPicture picture;
        picture.Assign(bitmap);
        EXPECT_EQ(picture.KeyColor(), key) << "red in the low byte";
        EXPECT_EQ(picture.TransparencyKind(), 1);
        const std::vector<uint8_t> file = SaveChecked(picture);
        EXPECT_EQ(pngtest::ChunkNames(file), (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));

        const pngtest::DecodedPng decoded = pngtest::DecodeWithLibpng(file);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.colorType, 3);
        EXPECT_EQ(decoded.bitDepth, c.depth);
        ASSERT_EQ(decoded.palette.size(), 3u << c.depth);
        for (size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(RGB(decoded.palette[3 * i], decoded.palette[3 * i + 1], decoded.palette[3 * i + 2]),
                      platform::ColorFromQuad(table[i]))
                << "entry " << i;
        std::vector<uint8_t> alpha(size_t(c.keyEntry) + 1, 255);
        alpha.back() = 0;
        EXPECT_EQ(decoded.trnsAlpha, alpha);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(decoded.rows[y][x], bitmap.GetPixelIndex(x, y)) << x << "," << y;
    }
}

// A colour table shorter than the depth allows is written padded to 2^bits entries.
TEST(PngFileLayout, ShortColourTableGivesFullPalette)
{
    TBitmap bitmap(3, 2, TPixelFormat::pf4bit);
    bitmap.SetColorTable({{1, 2, 3, 0}, {4, 5, 6, 0}});
    TPngPicture picture;
    picture.Assign(bitmap);
    const pngtest::DecodedPng decoded = pngtest::DecodeWithLibpng(SaveChecked(picture));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.palette.size(), 48u);
    EXPECT_EQ(decoded.palette[0], 3);  // red of entry 0
    EXPECT_EQ(decoded.palette[5], 4);  // blue of entry 1
}

// A key that no palette entry holds makes nothing transparent, and no tRNS is written
// (searching past the palette would have produced a tRNS longer than PLTE).
TEST(PngFileLayout, KeyMissingFromPaletteWritesNoTrns)
{
    // Black is in no entry of the palette, but the slots past it are black.
    TBitmap bitmap(4, 4, TPixelFormat::pf4bit);
    bitmap.SetColorTable(std::vector<platform::TRGBQuad>(16, {9, 9, 9, 0}));
    for (bool viaBitmap : {true, false}) {
        TPngPicture picture;
        bitmap.Transparent = viaBitmap;
        bitmap.TransparentColor = RGB(0, 0, 0);
        picture.Assign(bitmap);
        if (!viaBitmap)
            picture.SetTransparentKey(RGB(0, 0, 0));
        EXPECT_EQ(picture.TransparencyKind(), 0);
        EXPECT_EQ(picture.KeyColor(), 0u);
        EXPECT_EQ(pngtest::ChunkNames(SaveChecked(picture)),
                  (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    }
}

struct IdatSizes {
    std::vector<size_t> lengths;
    size_t total = 0;
};

IdatSizes IdatChunkLengths(const std::vector<uint8_t>& file)
{
    IdatSizes s;
    for (const pngtest::FileChunk& c : pngtest::SplitChunks(file))
        if (c.name == "IDAT") {
            s.lengths.push_back(c.data.size());
            s.total += c.data.size();
        }
    return s;
}

// Saves a one-row 8-bit palette image of `width` pixels stored uncompressed (level 0),
// whose compressed size therefore follows the width byte for byte.
std::vector<uint8_t> StoredRow(int width)
{
    TBitmap bitmap = pngtest::RandomBitmap(width, 1, TPixelFormat::pf8bit, 5);
    TPngPicture picture;
    picture.Assign(bitmap);
    picture.DeflateLevel = 0;
    platform::TMemoryStream stream;
    picture.SaveToStream(stream);
    return stream.Data();
}

// Compressed data is cut into chunks of 65535 bytes and one last chunk of the rest:
// exactly 65535 bytes make one chunk, 65536 make two, and no chunk is ever empty.
TEST(PngFileLayout, IdatChunksAreCutAt65535Bytes)
{
    struct Case {
        size_t compressed;
        std::vector<size_t> chunks;
    };
    for (const Case& c : {Case{65535, {65535}}, Case{65536, {65535, 1}}, Case{2 * 65535, {65535, 65535}},
                          Case{2 * 65535 + 1, {65535, 65535, 1}}}) {
        SCOPED_TRACE("compressed " + std::to_string(c.compressed));
        // Find the width whose stored stream has the wanted size.
        int width = int(c.compressed) - 20;
        std::vector<uint8_t> file;
        for (int attempt = 0; attempt < 20; ++attempt) {
            file = StoredRow(width);
            const size_t total = IdatChunkLengths(file).total;
            if (total == c.compressed)
                break;
            width += int(c.compressed) - int(total);
        }
        const IdatSizes sizes = IdatChunkLengths(file);
        ASSERT_EQ(sizes.total, c.compressed) << "no width gives this size";
        EXPECT_EQ(sizes.lengths, c.chunks);
        bool ok = false;
        EXPECT_TRUE((pngtest::RunPngcheck(file, ok), ok));
        const pngtest::DecodedPng decoded = pngtest::DecodeWithLibpng(file);
        EXPECT_TRUE(decoded.ok) << decoded.error;
    }
}

}  // namespace
