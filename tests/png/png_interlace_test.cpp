// Every colour type and depth the encoder packs, written plain and Adam7-interlaced:
// both must decode (with libpng) to the samples held in the picture.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "png/chunk_list.h"
#include "png/header_chunk.h"
#include "png/palette_chunks.h"
#include "png/png_picture.h"
#include "png_test_support.h"

namespace {

using png::TChunkIHDR;
using png::TPngPicture;

// A picture of the given colour type and depth with random pixels and alpha, made
// through the chunk model: the header's fields, a fresh DIB, a palette where needed.
void FillPicture(TPngPicture& picture, uint8_t colorType, uint8_t depth, int width, int height, uint32_t seed)
{
    picture.Assign(platform::TBitmap(width, height, platform::TPixelFormat::pf24bit));
    TChunkIHDR& header = picture.HeaderChunk();
    header.HeaderFields.ColorType = colorType;
    header.HeaderFields.BitDepth = depth;
    header.PrepareDibBuffer();
    std::mt19937 rng(seed);
    for (uint8_t* p = header.PixelRows(); p != header.PixelRows() + header.RowStride() * height; ++p)
        *p = uint8_t(rng());
    for (uint8_t& a : header.AlphaPlane())
        a = uint8_t(rng());
    if (colorType == png::COLOR_PALETTE) {
        auto plte = std::unique_ptr<png::TChunk>(std::make_unique<png::TChunkPLTE>(picture));
        const int entries = 1 << (depth == 2 ? 4 : depth);
        static_cast<png::TChunkPLTE*>(plte.get())->EntryCount = uint32_t(entries);
        for (int i = 0; i < entries; ++i)
            header.DibInfo.Colors[size_t(i)] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
        ASSERT_TRUE(picture.ChunkList().InsertAt(1, plte));
    }
}

// The samples one pixel should decode to, from the DIB as the picture holds it; colour
// samples (not grey, not alpha, not palette indices) go through the inverse gamma table.
std::vector<uint8_t> ExpectedSamples(const TPngPicture& picture, uint32_t x, uint32_t y)
{
    const TChunkIHDR& header = picture.HeaderChunk();
    const auto& inv = picture.InverseGammaTable;
    const png::TPngHeaderFields& f = header.HeaderFields;
    const uint8_t* row = header.ImageRow(y);
    const uint8_t alpha = header.AlphaPlane().empty() ? 0 : header.AlphaPlane()[size_t(y) * f.Width + x];
    const int bits = header.DibInfo.BitCount;
    switch (f.ColorType) {
    case png::COLOR_GRAYSCALE:
    case png::COLOR_PALETTE: {
        const size_t bit = size_t(x) * bits;
        const uint8_t sample = uint8_t((row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
        return f.BitDepth == 16 ? std::vector<uint8_t>{sample, 0} : std::vector<uint8_t>{sample};
    }
    case png::COLOR_RGB:
        if (f.BitDepth == 16)
            return {inv[row[3 * x + 2]], 0, inv[row[3 * x + 1]], 0, inv[row[3 * x]], 0};
        return {inv[row[3 * x + 2]], inv[row[3 * x + 1]], inv[row[3 * x]]};
    case png::COLOR_GRAYSCALEALPHA:
        if (f.BitDepth == 16)
            return {row[x], 0, alpha, 0};
        return {row[x], alpha};
    case png::COLOR_RGBALPHA:
        if (f.BitDepth == 16)
            return {inv[row[3 * x + 2]], 0, inv[row[3 * x + 1]], 0, inv[row[3 * x]], 0, alpha, 0};
        return {inv[row[3 * x + 2]], inv[row[3 * x + 1]], inv[row[3 * x]], alpha};
    default:
        return {};
    }
}

struct Format {
    uint8_t colorType;
    uint8_t depth;       // as set in the header
    int writtenDepth;    // as the file says (2 is held and written as 4)
};

const Format kFormats[] = {
    {0, 1, 1}, {0, 2, 4}, {0, 4, 4}, {0, 8, 8}, {0, 16, 16}, {2, 8, 8},  {2, 16, 16}, {3, 1, 1},
    {3, 2, 4}, {3, 4, 4}, {3, 8, 8}, {4, 8, 8}, {4, 16, 16}, {6, 8, 8}, {6, 16, 16},
};

struct Size {
    int width, height;
};

// 1x1 and 1-pixel-wide images leave most passes empty; 13x11 fills all seven unevenly.
const Size kSizes[] = {{1, 1}, {1, 9}, {5, 3}, {13, 11}};

const png::TPngRowFilters kFilterSets[] = {
    {png::prfSub},
    {png::prfNone, png::prfSub, png::prfUp, png::prfAverage, png::prfPaeth},
};

// Writes the picture plain and interlaced and checks both decode to its samples.
void ExpectBothTwinsHoldThePicture(TPngPicture& picture, const Format& format)
{
    picture.Interlacing = 0;
    const pngtest::DecodedPng plain = pngtest::DecodeWithLibpng(pngtest::SaveChecked(picture));
    picture.Interlacing = 1;
    const pngtest::DecodedPng adam7 = pngtest::DecodeWithLibpng(pngtest::SaveChecked(picture));
    ASSERT_TRUE(plain.ok) << plain.error;
    ASSERT_TRUE(adam7.ok) << adam7.error;
    EXPECT_EQ(plain.interlace, 0);
    EXPECT_EQ(adam7.interlace, 1);
    EXPECT_EQ(plain.bitDepth, format.writtenDepth);
    EXPECT_EQ(plain.colorType, format.colorType);
    EXPECT_EQ(adam7.rows, plain.rows) << "interlaced twin differs";

    const TChunkIHDR& header = picture.HeaderChunk();
    for (uint32_t y = 0; y < header.HeaderFields.Height; ++y)
        for (uint32_t x = 0; x < header.HeaderFields.Width; ++x) {
            const std::vector<uint8_t> want = ExpectedSamples(picture, x, y);
            const std::vector<uint8_t> got(plain.rows[y].begin() + long(x * want.size()),
                                           plain.rows[y].begin() + long((x + 1) * want.size()));
            ASSERT_EQ(got, want) << "pixel " << x << "," << y;
        }
    if (format.colorType == png::COLOR_PALETTE)
        for (size_t i = 0; i < plain.palette.size() / 3; ++i) {
            const platform::TRGBQuad& q = header.DibInfo.Colors[i];
            const auto& inv = picture.InverseGammaTable;
            ASSERT_EQ(std::vector<uint8_t>(plain.palette.begin() + long(3 * i), plain.palette.begin() + long(3 * i + 3)),
                      (std::vector<uint8_t>{inv[q.rgbRed], inv[q.rgbGreen], inv[q.rgbBlue]}))
                << "palette entry " << i;
        }
}

TEST(PngInterlace, EveryFormatDecodesToTheSamePixelsPlainAndInterlaced)
{
    uint32_t seed = 1;
    for (const Format& format : kFormats)
        for (const Size& size : kSizes)
            for (const png::TPngRowFilters& filters : kFilterSets) {
                SCOPED_TRACE("colour type " + std::to_string(format.colorType) + " depth " +
                             std::to_string(format.depth) + " size " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + " filters " + std::to_string(filters.Bits));
                TPngPicture picture;
                FillPicture(picture, format.colorType, format.depth, size.width, size.height, seed++);
                picture.RowFilters = filters;
                ExpectBothTwinsHoldThePicture(picture, format);
            }
}

// With a gamma table in force, colour samples and palette entries are written through
// its inverse, in whole rows and in passes alike; grey and alpha are written as held.
TEST(PngInterlace, ColourSamplesGoThroughTheInverseGammaTable)
{
    for (const Format& format : kFormats) {
        SCOPED_TRACE("colour type " + std::to_string(format.colorType) + " depth " + std::to_string(format.depth));
        TPngPicture picture;
        FillPicture(picture, format.colorType, format.depth, 13, 11, 77);
        for (int i = 0; i < 256; ++i)
            picture.InverseGammaTable[size_t(i)] = uint8_t(255 - i);
        ExpectBothTwinsHoldThePicture(picture, format);
    }
}

// Passes with no columns write nothing: a 1-pixel-wide 1-bit image has rows only in
// passes 1, 3, 5 and 7, each one filter byte and one data byte whose low bits are 0.
TEST(PngInterlace, NarrowImageWritesOnlyNonEmptyPasses)
{
    TPngPicture picture;
    platform::TBitmap bitmap(1, 8, platform::TPixelFormat::pf1bit);
    for (int y = 0; y < 8; ++y)
        bitmap.SetPixelIndex(0, y, 1);
    picture.Assign(bitmap);
    picture.Interlacing = 1;
    const std::vector<uint8_t> raw = pngtest::InflatedImageData(pngtest::SaveChecked(picture));
    // Pass rows: pass 1: row 0; pass 3: row 4; pass 5: rows 2, 6; pass 7: rows 1, 3, 5, 7.
    ASSERT_EQ(raw.size(), 8u * 2);
    for (size_t i = 0; i < raw.size(); i += 2) {
        EXPECT_EQ(raw[i], 1) << "filter byte";
        EXPECT_EQ(raw[i + 1], 0x80) << "one pixel, low seven bits clear";
    }
}

}  // namespace
