// Reading and setting single pixels, the colour table, and key colours as pixels show them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/streams.h"
#include "png/chunk_list.h"
#include "png/header_chunk.h"
#include "png/palette_chunks.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"
#include "png_test_support.h"

namespace {

using namespace png;
using platform::RGB;
using platform::TColor;

// Encodes the image with libpng and loads those bytes through our reader.
void Read(TPngPicture& picture, const pngtest::PngImage& image)
{
    platform::TMemoryStream stream(pngtest::EncodeWithLibpng(image));
    picture.LoadFromStream(stream);
}

std::vector<uint8_t> Saved(TPngPicture& picture)
{
    platform::TMemoryStream stream;
    picture.SaveToStream(stream);
    return stream.Data();
}

// PNG colour types: 2 is RGB with 3 samples, 4 is grey with alpha with 2, 6 is RGBA with 4; grey
// (0) and palette (3) have one sample per pixel.
int ChannelsOf(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

// The colour a pixel of the image shows (identity gamma): grey scaled from its depth to
// 0..255, palette entries, the high bytes of 16-bit samples.
TColor ExpectedColor(const pngtest::PngImage& image, uint32_t x, uint32_t y)
{
    const int channels = ChannelsOf(image.colorType);
    auto sample = [&](int c) {
        // Samples are stored in order, channels per pixel, so sample c of pixel x is index
        // x*channels + c; a 16-bit sample keeps only its high byte, e.g. 0xABCD gives 0xAB.
        const int s = pngtest::SampleAt(image.rows[y], size_t(x) * channels + size_t(c), image.bitDepth);
        return image.bitDepth == 16 ? s >> 8 : s;
    };
    switch (image.colorType) {
    case 0: {
        // Grey below 8 bits is stretched to 0..255: a 4-bit level 3 gives 3*255/15 = 51, and a
        // 1-bit 1 gives 255.
        const int level = image.bitDepth >= 8 ? sample(0) : sample(0) * 255 / ((1 << image.bitDepth) - 1);
        return RGB(uint8_t(level), uint8_t(level), uint8_t(level));
    }
    case 3: {
        // The palette is packed as RGB triplets, so an entry's red is at index*3.
        const size_t i = size_t(sample(0)) * 3;
        return RGB(image.palette[i], image.palette[i + 1], image.palette[i + 2]);
    }
    // Grey with alpha shows only its grey sample; the alpha sample is left out of the colour.
    case 4: return RGB(uint8_t(sample(0)), uint8_t(sample(0)), uint8_t(sample(0)));
    default: return RGB(uint8_t(sample(0)), uint8_t(sample(1)), uint8_t(sample(2)));
    }
}

// {colour type, bit depth} pairs: each depth PNG allows for each colour type.
const int kFormats[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                           {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

TEST(PngPixelAccess, PixelColorInsideAndOutsideTheImage)
{
    uint32_t seed = 40;
    for (const auto& f : kFormats) {
        const pngtest::PngImage image = pngtest::RandomImage(13, 11, f[0], f[1], 0, seed++);
        TPngPicture picture;
        Read(picture, image);
        const std::string what = "type " + std::to_string(f[0]) + " depth " + std::to_string(f[1]);
        for (uint32_t y = 0; y < 11; ++y)
            for (uint32_t x = 0; x < 13; ++x)
                ASSERT_EQ(picture.PixelColor(int(x), int(y)), ExpectedColor(image, x, y))
                    << what << " at " << x << "," << y;
        // One step past each edge, and negative coordinates, read as 0 instead of failing.
        for (const auto& [x, y] : {std::pair{13, 0}, std::pair{0, 11}, std::pair{-1, 0}, std::pair{0, -1}})
            EXPECT_EQ(picture.PixelColor(x, y), 0u) << what << " at " << x << "," << y;
    }
    EXPECT_EQ(TPngPicture().PixelColor(0, 0), 0u);
}

TEST(PngPixelAccess, SetPixelColorByColourType)
{
    pngtest::PngImage twoBitPalette = pngtest::RandomImage(5, 3, 3, 2, 0, 1);
    // A 2-bit palette has four entries; these fixed values replace the random ones so the
    // nearest-entry cases below are known.
    twoBitPalette.palette = {250, 250, 250, 90, 90, 90, 200, 0, 0, 0, 0, 200};
    struct Case {
        const char* what;
        pngtest::PngImage image;
        TColor set;
        TColor reads;
    };
    const Case cases[] = {
        {"truecolour", pngtest::RandomImage(5, 3, 2, 8, 0, 2), RGB(1, 2, 3), RGB(1, 2, 3)},
        {"16-bit truecolour with alpha", pngtest::RandomImage(5, 3, 6, 16, 1, 3), RGB(4, 5, 6), RGB(4, 5, 6)},
        {"grey with alpha takes the red byte", pngtest::RandomImage(5, 3, 4, 8, 0, 4), RGB(7, 8, 9), RGB(7, 7, 7)},
        {"grey takes the nearest level", pngtest::RandomImage(5, 3, 0, 4, 0, 5), RGB(30, 40, 30), RGB(34, 34, 34)},
        // Black is nearer to the zero entries past the palette; only the four can be held.
        {"palette takes the nearest of its own entries", twoBitPalette, RGB(0, 0, 0), RGB(90, 90, 90)},
        {"palette entry itself", twoBitPalette, RGB(200, 0, 0), RGB(200, 0, 0)},
    };
    for (const Case& c : cases) {
        TPngPicture picture;
        Read(picture, c.image);
        // The alpha plane is copied before the change to show SetPixelColor leaves alpha alone.
        const std::vector<uint8_t> alpha = picture.HeaderChunk().AlphaPlane();
        const TColor left = picture.PixelColor(1, 2), right = picture.PixelColor(3, 2);
        picture.SetPixelColor(2, 2, c.set);
        EXPECT_EQ(picture.PixelColor(2, 2), c.reads) << c.what;
        EXPECT_EQ(picture.PixelColor(1, 2), left) << c.what << ": neighbour changed";
        EXPECT_EQ(picture.PixelColor(3, 2), right) << c.what << ": neighbour changed";
        EXPECT_EQ(picture.HeaderChunk().AlphaPlane(), alpha) << c.what << ": alpha changed";

        // Writes at coordinates outside the image must be ignored, checked by the saved bytes not
        // changing at all.
        const std::vector<uint8_t> before = Saved(picture);
        for (const auto& [x, y] : {std::pair{5, 0}, std::pair{0, 3}, std::pair{-1, 1}})
            picture.SetPixelColor(x, y, RGB(255, 255, 255));
        EXPECT_EQ(Saved(picture), before) << c.what << ": a pixel outside the image changed the file";
    }
}

TEST(PngPixelAccess, PaletteAndSetPalette)
{
    pngtest::PngImage image = pngtest::RandomImage(4, 2, 3, 4, 0, 6);
    TPngPicture picture;
    Read(picture, image);
    const platform::TPalette palette = picture.Palette();
    // A 4-bit palette image still reports 256 entries.
    ASSERT_EQ(palette.Count(), 256);
    // TRGBQuad is ordered blue, green, red, reserved, so entry 3 takes palette bytes 11, 10 and 9
    // in that order.
    EXPECT_EQ(palette[3], (platform::TRGBQuad{image.palette[11], image.palette[10], image.palette[9], 0}));

    // Each of the 16 entries is blue 1, green 2, red 3; all indices of a 4-bit image are under 16,
    // so pixel (0,0) shows RGB(3, 2, 1).
    platform::TPalette changed(std::vector<platform::TRGBQuad>(16, platform::TRGBQuad{1, 2, 3, 0}));
    picture.SetPalette(changed);
    EXPECT_EQ(picture.Palette()[3], (platform::TRGBQuad{1, 2, 3, 0}));
    EXPECT_EQ(picture.PixelColor(0, 0), RGB(3, 2, 1));
    EXPECT_EQ(picture.Palette()[16], palette[16]) << "entries past the given palette stay";

    TPngPicture truecolour;
    Read(truecolour, pngtest::RandomImage(2, 2, 2, 8, 0, 7));
    // A truecolour picture has an empty palette rather than raising; only a picture with no header
    // raises.
    EXPECT_EQ(truecolour.Palette().Count(), 0);
    EXPECT_THROW(TPngPicture().Palette(), EPNGHeaderNotPresent);
    EXPECT_THROW(TPngPicture().SetPalette(changed), EPNGHeaderNotPresent);
    EXPECT_THROW(TPngPicture().RowAddress(0), EPNGHeaderNotPresent);
}

TEST(PngPixelAccess, RowAddressIsTheImageRowFromTheTop)
{
    TPngPicture picture;
    Read(picture, pngtest::RandomImage(3, 4, 2, 8, 0, 8));
    for (int y = 0; y < 4; ++y) {
        const uint8_t* row = picture.RowAddress(y);
        ASSERT_NE(row, nullptr);
        // A DIB row stores pixels as blue, green, red, so pixel 1 sits at bytes 3 to 5, read in
        // reverse.
        EXPECT_EQ(RGB(row[5], row[4], row[3]), picture.PixelColor(1, y));
    }
    // Rows outside 0..height-1 give nullptr.
    EXPECT_EQ(picture.RowAddress(4), nullptr);
    EXPECT_EQ(picture.RowAddress(-1), nullptr);
}

// A key names the pixels that show its colour: keys of 16-bit and low-depth grey images
// read as the colour those pixels show, and a key set on such a picture is written as
// the sample its pixels are written with.
TEST(PngPixelAccess, KeysMatchThePixelsTheyName)
{
    struct Case {
        const char* what;
        int colorType, bitDepth;
        std::vector<uint8_t> row;   // pixel 0 is the keyed one
        uint16_t key[3];            // the file's key samples (grey in key[0])
    };
    const Case cases[] = {
        {"16-bit truecolour", 2, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0, 0, 0, 0, 0}, {0x1234, 0x5678, 0x9ABC}},
        {"8-bit truecolour", 2, 8, {9, 8, 7, 1, 1, 1}, {9, 8, 7}},
        {"16-bit grey", 0, 16, {0xAB, 0xCD, 0, 0}, {0xABCD}},
        {"4-bit grey", 0, 4, {0x30}, {3}},
        {"2-bit grey", 0, 2, {0x80}, {2}},
        {"1-bit grey", 0, 1, {0x80}, {1}},
    };
    for (const Case& c : cases) {
        pngtest::PngImage image;
        image.width = 2;
        image.colorType = c.colorType;
        image.bitDepth = c.bitDepth;
        image.rows = {c.row};
        image.hasTrnsColor = true;
        // Both the colour and the grey key fields are filled from key[0..2]; the colour type
        // decides which of them the file uses.
        image.trnsRed = c.key[0];
        image.trnsGreen = c.key[1];
        image.trnsBlue = c.key[2];
        image.trnsGray = c.key[0];
        TPngPicture picture;
        Read(picture, image);
        ASSERT_EQ(picture.TransparencyKind(), 1) << c.what;
        EXPECT_EQ(picture.KeyColor(), picture.PixelColor(0, 0)) << c.what;
        // Pixel 1 holds other samples, so a key that matched every pixel would fail here.
        EXPECT_NE(picture.KeyColor(), picture.PixelColor(1, 0)) << c.what;

        // Set again from the colour: the file's key must equal the keyed pixel's samples.
        picture.SetTransparentKey(picture.PixelColor(0, 0));
        const pngtest::DecodedPng back = pngtest::DecodeWithLibpng(pngtest::SaveChecked(picture));
        ASSERT_TRUE(back.ok) << c.what << ": " << back.error;
        ASSERT_TRUE(back.hasTrnsColor) << c.what;
        if (c.colorType == 2) {
            EXPECT_EQ(back.trnsRed, pngtest::SampleAt(back.rows[0], 0, back.bitDepth)) << c.what;
            EXPECT_EQ(back.trnsGreen, pngtest::SampleAt(back.rows[0], 1, back.bitDepth)) << c.what;
            EXPECT_EQ(back.trnsBlue, pngtest::SampleAt(back.rows[0], 2, back.bitDepth)) << c.what;
        } else {
            // A 16-bit grey key is compared with the whole two-byte sample, other depths with the
            // first byte of the decoded row.
            const int sample = back.bitDepth == 16 ? pngtest::SampleAt(back.rows[0], 0, 16) : back.rows[0][0];
            EXPECT_EQ(back.trnsGray, sample) << c.what;
        }
    }
}

}  // namespace
