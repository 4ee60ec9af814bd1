// Drawing pictures onto bitmaps (stretched, keyed, blended) and copying them into bitmaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "png/header_chunk.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"
#include "png_test_support.h"

namespace {

using namespace png;
using platform::RGB;
using platform::TBitmap;
using platform::TColor;
using platform::TPixelFormat;

// A mid grey that no test picture uses, so untouched canvas pixels are recognisable; it is also
// the background value in the blend examples.
const TColor kBackground = RGB(100, 100, 100);

// The picture is loaded from libpng's encoding of the image, so these tests go through the real
// loader.
void Read(TPngPicture& picture, const pngtest::PngImage& image)
{
    platform::TMemoryStream stream(pngtest::EncodeWithLibpng(image));
    picture.LoadFromStream(stream);
}

// Builds a one-row image whose row holds raw PNG samples for the given colour type and depth; the
// height comes from the single row.
pngtest::PngImage Image(uint32_t width, int colorType, int depth, std::vector<uint8_t> row)
{
    pngtest::PngImage image;
    image.width = width;
    image.colorType = colorType;
    image.bitDepth = depth;
    image.rows = {std::move(row)};
    return image;
}

TBitmap Canvas(int width, int height, TPixelFormat format)
{
    TBitmap canvas(width, height, format);
    canvas.Clear(kBackground);
    return canvas;
}

// A 2x2 truecolour picture from a bitmap: red, green / blue, white.
void TwoByTwo(TPngPicture& picture)
{
    // Assigning from a 24-bit bitmap gives the picture a truecolour header with these four pixels.
    TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
    bitmap.SetPixel(0, 0, RGB(255, 0, 0));
    bitmap.SetPixel(1, 0, RGB(0, 255, 0));
    bitmap.SetPixel(0, 1, RGB(0, 0, 255));
    bitmap.SetPixel(1, 1, RGB(255, 255, 255));
    picture.Assign(bitmap);
}

// The 2x2 picture is stretched into a 4x4 rectangle at (1,1), so each source pixel covers a 2x2
// block. For example, canvas (4,2) maps to source ((4-1)/2,(2-1)/2) = (1,0), which is green. With
// the green key those pixels keep the background. Pixels outside the rectangle are never touched.
TEST(PngDrawing, OpaqueAndKeyedPicturesStretchIntoTheRectangle)
{
    struct Case {
        const char* what;
        TColor key;  // clBlack: none
        TPixelFormat canvas;
    };
    for (const Case& c : {Case{"opaque on 24 bits", platform::clBlack, TPixelFormat::pf24bit},
                          Case{"opaque on 32 bits", platform::clBlack, TPixelFormat::pf32bit},
                          Case{"keyed green", RGB(0, 255, 0), TPixelFormat::pf24bit}}) {
        TPngPicture picture;
        TwoByTwo(picture);
        if (c.key != platform::clBlack)
            picture.SetTransparentKey(c.key);
        TBitmap canvas = Canvas(6, 6, c.canvas);
        picture.Draw(canvas, platform::Rect(1, 1, 5, 5));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                TColor want = kBackground;
                if (x >= 1 && x < 5 && y >= 1 && y < 5) {
                    const TColor source = picture.PixelColor((x - 1) / 2, (y - 1) / 2);
                    want = source == c.key ? kBackground : source;
                }
                ASSERT_EQ(canvas.GetPixel(x, y), want) << c.what << " at " << x << "," << y;
            }
    }
}

// Rect(-2,-2,2,2) is 4x4 with only its lower right quarter on the canvas. Canvas (1,1) maps to
// source ((1+2)/2,(1+2)/2) = (1,1), which is white, while (2,2) lies outside the rectangle.
// Rect(2,2,40,40) starts its source pixel (0,0), red, at canvas (2,2).
TEST(PngDrawing, RectanglesReachingPastTheCanvasAreClipped)
{
    TPngPicture picture;
    TwoByTwo(picture);
    TBitmap canvas = Canvas(3, 3, TPixelFormat::pf24bit);
    picture.Draw(canvas, platform::Rect(-2, -2, 2, 2));  // the lower right quarter shows
    EXPECT_EQ(canvas.GetPixel(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(canvas.GetPixel(2, 2), kBackground);
    picture.Draw(canvas, platform::Rect(2, 2, 40, 40));
    EXPECT_EQ(canvas.GetPixel(2, 2), RGB(255, 0, 0));
    // The raw bytes are snapshotted so that any change at all from the empty rectangles is caught,
    // not just at sampled pixels.
    const std::vector<uint8_t> before(canvas.Bits(), canvas.Bits() + canvas.ImageSize());
    // The rectangle has zero width, and the next one has right and bottom edges before its left
    // and top edges.
    picture.Draw(canvas, platform::Rect(1, 1, 1, 3));  // empty rectangles draw nothing
    picture.Draw(canvas, platform::Rect(2, 2, 0, 0));
    EXPECT_EQ(std::vector<uint8_t>(canvas.Bits(), canvas.Bits() + canvas.ImageSize()), before);
}

// Blend example with alpha 128 over 100: red (128x200 + 127x100 + 255) div 256 = 38555 div 256 =
// 150. Green 60 gives 80 and blue 0 gives 50, hence RGB(150,80,50).
TEST(PngDrawing, AlphaIsBlendedAtTheImagesOwnSize)
{
    // out = (alpha x image + (255 - alpha) x background + 255) div 256, background 100.
    struct Case {
        const char* what;
        pngtest::PngImage image;
        std::vector<TColor> row;  // expected canvas row 0, columns 0 to 3
    };
    // At 2 bits per pixel, 0x1B packs the indices 00, 01, 10 and 11 from the high bits down; the
    // width of 3 leaves the last one as row padding.
    pngtest::PngImage palette = Image(3, 3, 2, {0x1B});  // indices 0, 1, 2 (and a spare 3)
    palette.palette = {200, 0, 0, 0, 200, 0, 0, 0, 200, 9, 9, 9};
    // Entry 0 is fully clear and entry 1 half clear. Entry 2 has no alpha, so it is opaque. Entry
    // 1's (0,200,0) at 128 over 100 blends to (50,150,50).
    palette.trnsAlpha = {0, 128};
    const Case cases[] = {
        {"truecolour with alpha",
         Image(3, 6, 8, {200, 0, 50, 0, 200, 60, 0, 255, 200, 60, 0, 128}),
         {kBackground, RGB(200, 60, 0), RGB(150, 80, 50), kBackground}},
        {"16-bit truecolour with alpha",
         Image(3, 6, 16, {200, 1, 0, 0, 50, 0, 0, 0, 200, 0, 60, 9, 0, 0, 255, 255, 200, 0, 60, 0, 0, 0, 128, 0}),
         {kBackground, RGB(200, 60, 0), RGB(150, 80, 50), kBackground}},
        {"grey with alpha", Image(3, 4, 8, {60, 0, 60, 255, 60, 128}),
         {kBackground, RGB(60, 60, 60), RGB(80, 80, 80), kBackground}},
        {"palette with partial alpha", palette, {kBackground, RGB(50, 150, 50), RGB(0, 0, 200), kBackground}},
    };
    for (const Case& c : cases) {
        TPngPicture picture;
        Read(picture, c.image);
        // Every case must report kind 2, the kind these alpha-carrying images are expected to have
        // before drawing.
        ASSERT_EQ(picture.TransparencyKind(), 2) << c.what;
        TBitmap canvas = Canvas(4, 2, TPixelFormat::pf24bit);
        // The 3x1 image is drawn at its own size from the rectangle's origin, so column 3 and row
        // 1 keep the background.
        picture.Draw(canvas, platform::Rect(0, 0, 4, 2));  // twice the width: not stretched
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(canvas.GetPixel(x, 0), c.row[size_t(x)]) << c.what << " column " << x;
        EXPECT_EQ(canvas.GetPixel(0, 1), kBackground) << c.what;
    }
}

// Pixel 0 has alpha 0 and pixel 1 alpha 255. The +255 in the formula makes both exact for every
// background value. At alpha 0 over 255: (255x255 + 255) div 256 = 255. At alpha 255 with image 7:
// (1785 + 255) div 256 = 7.
TEST(PngDrawing, BlendingKeepsEveryBackgroundUnderClearPixelsAndCoversItUnderOpaqueOnes)
{
    TPngPicture picture;
    Read(picture, Image(2, 6, 8, {9, 99, 199, 0, 7, 77, 177, 255}));
    TBitmap canvas(2, 256, TPixelFormat::pf24bit);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 2; ++x)
            canvas.SetPixel(x, y, RGB(uint8_t(y), uint8_t(255 - y), uint8_t(y)));
    // Each Draw places the two-pixel image on row y only, testing one background value per row.
    for (int y = 0; y < 256; ++y)
        picture.Draw(canvas, platform::Rect(0, y, 2, y + 1));
    for (int y = 0; y < 256; ++y) {
        ASSERT_EQ(canvas.GetPixel(0, y), RGB(uint8_t(y), uint8_t(255 - y), uint8_t(y))) << "background " << y;
        ASSERT_EQ(canvas.GetPixel(1, y), RGB(7, 77, 177)) << "background " << y;
    }
}

TEST(PngDrawing, BlendedPaletteIndexWithoutAnEntryRaises)
{
    pngtest::PngImage image = Image(2, 3, 8, {0, 1});
    image.palette = {1, 2, 3, 4, 5, 6};
    image.trnsAlpha = {0, 128};
    TPngPicture picture;
    Read(picture, image);
    // Writing 2 straight into the held 8-bit row after loading gives a pixel index with no palette
    // entry, whatever the loader would accept.
    picture.HeaderChunk().ImageRow(0)[1] = 2;  // past the two entries
    TBitmap canvas = Canvas(2, 1, TPixelFormat::pf24bit);
    try {
        picture.Draw(canvas, platform::Rect(0, 0, 2, 1));
        FAIL() << "drawn without error";
    } catch (const EPngError& e) {
        EXPECT_EQ(e.Message(), messages::kNoSuchPaletteEntry);
    }
}

// Without a header, Draw leaves the canvas as it was, while copying into a bitmap raises
// EConvertError.
TEST(PngDrawing, PictureWithoutAHeaderDrawsNothing)
{
    TPngPicture empty;
    TBitmap canvas = Canvas(2, 2, TPixelFormat::pf24bit);
    empty.Draw(canvas, platform::Rect(0, 0, 2, 2));
    EXPECT_EQ(canvas.GetPixel(1, 1), kBackground);
    TBitmap target;
    EXPECT_THROW(empty.AssignTo(target), platform::EConvertError);
}

// Copying into a bitmap keeps the pixels, the format (held bits) and the key colour.
TEST(PngDrawing, AssignToBitmapCopiesPixelsFormatAndKey)
{
    struct Case {
        const char* what;
        pngtest::PngImage image;
        TPixelFormat format;
        bool transparent;
    };
    // The key is taken from the image's own samples in row 1, so the colour it names occurs in the
    // picture.
    pngtest::PngImage keyed = pngtest::RandomImage(7, 5, 2, 8, 0, 3);
    keyed.hasTrnsColor = true;
    keyed.trnsRed = keyed.rows[1][3];
    keyed.trnsGreen = keyed.rows[1][4];
    keyed.trnsBlue = keyed.rows[1][5];
    // Held depths decide the bitmap format: 2-bit palette gives pf4bit, 16-bit grey gives pf8bit,
    // and alpha is dropped to pf24bit without a key.
    const Case cases[] = {
        {"truecolour with a key", keyed, TPixelFormat::pf24bit, true},
        {"truecolour with alpha", pngtest::RandomImage(7, 5, 6, 16, 1, 4), TPixelFormat::pf24bit, false},
        {"4-bit palette", pngtest::RandomImage(7, 5, 3, 4, 0, 5), TPixelFormat::pf4bit, false},
        {"2-bit palette", pngtest::RandomImage(7, 5, 3, 2, 1, 6), TPixelFormat::pf4bit, false},
        {"1-bit grey", pngtest::RandomImage(7, 5, 0, 1, 0, 7), TPixelFormat::pf1bit, false},
        {"16-bit grey", pngtest::RandomImage(7, 5, 0, 16, 0, 8), TPixelFormat::pf8bit, false},
    };
    for (const Case& c : cases) {
        TPngPicture picture;
        Read(picture, c.image);
        TBitmap bitmap;
        picture.AssignTo(bitmap);
        ASSERT_EQ(bitmap.PixelFormat(), c.format) << c.what;
        ASSERT_EQ(bitmap.Width(), 7) << c.what;
        ASSERT_EQ(bitmap.Height(), 5) << c.what;
        EXPECT_EQ(bitmap.Transparent, c.transparent) << c.what;
        if (c.transparent) {
            EXPECT_EQ(bitmap.TransparentColor, RGB(uint8_t(keyed.trnsRed), uint8_t(keyed.trnsGreen),
                                                   uint8_t(keyed.trnsBlue)))
                << c.what;
        }
        // Every pixel must match what the picture itself reports, which covers palette lookup and
        // depth reduction together.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(bitmap.GetPixel(x, y), picture.PixelColor(x, y)) << c.what << " at " << x << "," << y;
    }
}

// The copy must save to the same bytes as the source, comparing the whole file rather than single
// fields.
TEST(PngDrawing, AssignToPictureCopiesIt)
{
    TPngPicture picture;
    Read(picture, pngtest::RandomImage(9, 4, 4, 8, 1, 11));
    TPngPicture copy;
    picture.AssignTo(copy);
    EXPECT_EQ(pngtest::SaveChecked(copy), pngtest::SaveChecked(picture));
}

}  // namespace
