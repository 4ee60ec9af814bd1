// A frame on screen: its rendered bitmap and mask, where it lands on a canvas, and the
// crop to its opaque pixels; the picture's cached bitmap, palette and static drawing.
#include <gtest/gtest.h>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif_test_support.h"

using namespace giftest;
using platform::RGB;
using platform::TColor;

namespace {

// Grey fills canvases, so any pixel still grey was never painted.
constexpr TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255),
                 kGrey = RGB(128, 128, 128);

// A frame coloured red, green, blue, white by index, appended to the picture.
gif::TGIFSubImage& AddFrame(gif::TGifPicture& picture, int left, int top, int w, int h, const Bytes& pixels,
                            int transparentIndex = -1)
{
    // Builds the frame by hand with local colours red, green, blue and white at indices 0 to 3.
    // The pixels must not outnumber w x h. A non-negative transparentIndex adds a control
    // extension after the move, through the reference kept beforehand.
    auto frame = std::make_unique<gif::TGIFSubImage>(&picture);
    frame->ApplyBounds(left, top, w, h);
    for (TColor c : {kRed, kGreen, kBlue, kWhite})
        frame->LocalColors().AppendColor(c);
    std::copy(pixels.begin(), pixels.end(), frame->PixelData());
    gif::TGIFSubImage& raw = *frame;
    picture.AppendFrame(std::move(frame));
    if (transparentIndex >= 0) {
        auto control = std::make_unique<gif::TGIFGraphicControlExtension>(&raw);
        control->MarkTransparent(true);
        control->ChooseTransparentIndex(static_cast<uint8_t>(transparentIndex));
        raw.ExtensionItems().AppendItem(std::move(control));
    }
    return raw;
}

platform::TBitmap Canvas(int w, int h, TColor color)
{
    platform::TBitmap canvas(w, h);
    canvas.Clear(color);
    return canvas;
}

// The canvas as rows of letters: R, G, B, W, . for grey (untouched), ? for anything else.
std::vector<std::string> Letters(const platform::TBitmap& canvas)
{
    std::vector<std::string> rows;
    for (int y = 0; y < canvas.Height(); ++y) {
        std::string row;
        for (int x = 0; x < canvas.Width(); ++x) {
            const TColor c = canvas.GetPixel(x, y);
            row += c == kRed ? 'R' : c == kGreen ? 'G' : c == kBlue ? 'B' : c == kWhite ? 'W' : c == kGrey ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(FrameRendering, BitmapCarriesIndicesAndColours)
{
    gif::TGifPicture picture;
    gif::TGIFSubImage& frame = AddFrame(picture, 0, 0, 3, 2, {0, 1, 2, 3, 2, 1});
    std::vector<std::string> progress;
    picture.OnProgress = [&](const gif::TGifObject*, gif::TProgressStage stage, int percent, bool,
                             const platform::TRect&, const std::string& m) {
        progress.push_back(m + " " + std::to_string(static_cast<int>(stage)) + " " + std::to_string(percent));
    };
    // In rows of 3, index 2 sits at (2, 0), white at (0, 1) and blue at (1, 1). The first render
    // reports "Rendering..." at stages 0 and 1 with 0 percent, and at stage 2 with 100.
    const platform::TBitmap* bitmap = frame.DisplayBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->PixelFormat(), platform::TPixelFormat::pf8bit);
    EXPECT_EQ(bitmap->GetPixelIndex(2, 0), 2);
    EXPECT_EQ(bitmap->GetPixel(0, 1), kWhite);
    EXPECT_EQ(bitmap->GetPixel(1, 1), kBlue);
    EXPECT_EQ(progress, (std::vector<std::string>{"Rendering... 0 0", "Rendering... 1 0", "Rendering... 2 100"}));
    EXPECT_EQ(frame.DisplayBitmap(), bitmap) << "cached";
    EXPECT_EQ(frame.Mask(), nullptr) << "opaque frames have no mask";

    // A blank frame has no bitmap and reports nothing.
    progress.clear();
    // Never given bounds, this frame is blank: DisplayBitmap returns null without any progress
    // report.
    gif::TGIFSubImage blank(&picture);
    EXPECT_EQ(blank.DisplayBitmap(), nullptr);
    EXPECT_TRUE(progress.empty());
}

TEST(FrameRendering, MaskMarksTheTransparentIndex)
{
    gif::TGifPicture picture;
    Bytes pixels(20 * 2, 0);
    // Pixels 3 and 19 lie in row 0, and pixel 20 starts row 1. A row's 20 one-bit mask pixels need
    // 3 bytes, and rows are padded to 4.
    pixels[3] = pixels[19] = pixels[20] = 2;
    gif::TGIFSubImage& frame = AddFrame(picture, 0, 0, 20, 2, pixels, 2);
    ASSERT_TRUE(frame.MaskReady());
    const platform::TBitmap& mask = *frame.Mask();
    EXPECT_EQ(mask.RowBytes(), 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(mask.GetPixelIndex(x, y), pixels[static_cast<size_t>(y * 20 + x)] == 2 ? 1 : 0) << x << "," << y;

    // An index no pixel uses gives no mask, until the mask is dropped.
    gif::TGIFSubImage& unused = AddFrame(picture, 0, 0, 4, 1, {0, 1, 0, 1}, 3);
    // Whether a mask is needed is worked out once. Making pixel 2 use index 3 changes nothing
    // until DropMask clears that answer; after that a mask is ready.
    EXPECT_FALSE(unused.MaskReady());
    EXPECT_FALSE(unused.MaskNeeded());
    unused.PixelData()[2] = 3;
    EXPECT_FALSE(unused.MaskReady());
    unused.DropMask();
    EXPECT_TRUE(unused.MaskReady());
}

TEST(FrameRendering, ScreenToRectScalesTheBounds)
{
    struct Case {
        int left, top, w, h;
        platform::TRect into, expected;
    };
    // On the 20 x 20 screen the scale is the target size over 20. A 10 x 10 frame at (10, 10)
    // doubles to (20, 20)-(40, 40). At half scale, (1, 3)-(4, 6) becomes 0.5, 1.5, 2 and 3, giving
    // (1, 2)-(2, 3).
    const Case cases[] = {
        {10, 10, 10, 10, {0, 0, 40, 40}, {20, 20, 40, 40}},
        {0, 0, 20, 20, {5, 7, 25, 27}, {5, 7, 25, 27}},
        {1, 3, 3, 3, {0, 0, 10, 10}, {1, 2, 2, 3}},  // 0.5 and 1.5 round half away from zero
    };
    for (const auto& c : cases) {
        gif::TGifPicture picture;
        picture.SetWidth(20);
        picture.SetHeight(20);
        gif::TGIFSubImage& frame = AddFrame(picture, c.left, c.top, c.w, c.h, Bytes(static_cast<size_t>(c.w * c.h)));
        EXPECT_EQ(frame.ScreenToRect(c.into), c.expected) << c.left;
    }
}

TEST(FrameRendering, PaintFramePlacesScalesTilesAndMasks)
{
    // A 4 x 2 screen; the frame is 2 x 2 at (2, 0): red, transparent / blue, green.
    struct Case {
        const char* name;
        bool transparent, tile;
        platform::TRect rect;
        std::vector<std::string> expected;
    };
    // The frame's white pixel is drawn only when transparency is off. The canvas is 4 x 4 for the
    // 4 x 2 target and 8 x 4 otherwise, so unreached rows stay grey. Doubling moves the frame to x
    // = 4 in 2 x 2 blocks. Tiling repeats it unscaled every 4 columns and 2 rows, from its own
    // place at (2, 0).
    const Case cases[] = {
        {"opaque, in place", false, false, {0, 0, 4, 2}, {"..RW", "..BG", "....", "...."}},
        {"transparent pixel keeps the canvas", true, false, {0, 0, 4, 2}, {"..R.", "..BG", "....", "...."}},
        {"scaled twice", true, false, {0, 0, 8, 4}, {"....RR..", "....RR..", "....BBGG", "....BBGG"}},
        {"tiled from the corner in screen steps", true, true, {0, 0, 8, 4}, {"..R...R.", "..BG..BG", "..R...R.", "..BG..BG"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        picture.SetWidth(4);
        picture.SetHeight(2);
        gif::TGIFSubImage& frame = AddFrame(picture, 2, 0, 2, 2, {0, 3, 2, 1}, 3);
        platform::TBitmap canvas = Canvas(c.rect.Width() == 4 ? 4 : 8, 4, kGrey);
        frame.PaintFrame(canvas, c.rect, c.transparent, c.tile);
        EXPECT_EQ(Letters(canvas), c.expected);
    }
}

TEST(FrameRendering, TrimTransparentCropsToOpaquePixels)
{
    gif::TGifPicture picture;
    picture.SetWidth(20);
    picture.SetHeight(20);
    Bytes pixels(25, 3);
    pixels[3 * 5 + 2] = 1;
    // The one opaque pixel is at column 2, row 3 of a 5 x 5 frame at (4, 6), so the crop leaves a
    // single pixel at (6, 9).
    gif::TGIFSubImage& frame = AddFrame(picture, 4, 6, 5, 5, pixels, 3);
    frame.TrimTransparent();
    EXPECT_EQ(frame.BoundsBox(), platform::Rect(6, 9, 7, 10));
    ASSERT_EQ(frame.PixelCount(), 1);
    EXPECT_EQ(frame.PixelData()[0], 1);
    EXPECT_EQ(picture.Width(), 20) << "the screen stays";

    Bytes corner(12, 3);
    corner[0] = corner[11] = 0;
    // Opaque pixels in the first and last corners make the opaque box the whole 4 x 3 frame.
    gif::TGIFSubImage& wide = AddFrame(picture, 0, 0, 4, 3, corner, 3);
    wide.TrimTransparent();
    EXPECT_EQ(wide.BoundsBox(), platform::Rect(0, 0, 4, 3)) << "opaque corners keep everything";

    // An all-transparent frame becomes blank and loses every extension, its control extension
    // included.
    gif::TGIFSubImage& empty = AddFrame(picture, 1, 1, 3, 3, Bytes(9, 3), 3);
    empty.TrimTransparent();
    EXPECT_TRUE(empty.IsBlank());
    EXPECT_EQ(empty.ExtensionItems().ItemCount(), 0);

    // Without a control extension, index 3 is an ordinary colour, so nothing is cropped.
    gif::TGIFSubImage& opaque = AddFrame(picture, 0, 0, 2, 2, Bytes(4, 3));
    opaque.TrimTransparent();
    EXPECT_EQ(opaque.Width(), 2) << "only transparent frames are cropped";
}

TEST(FrameRendering, PaletteFollowsTheColourMap)
{
    gif::TGifPicture picture;
    gif::TGIFSubImage& frame = AddFrame(picture, 0, 0, 2, 1, {0, 1});
    EXPECT_EQ(frame.DisplayPalette().Count(), 4);
    ASSERT_NE(frame.DisplayBitmap(), nullptr);
    EXPECT_EQ(frame.DisplayBitmap()->GetPixel(0, 0), kRed);

    // Changing the map drops the kept palette; the bitmap is rendered again with the new colours.
    frame.DropBitmap();
    (void)frame.DisplayPalette();
    ASSERT_NE(frame.DisplayBitmap(), nullptr);
    // Deleting entry 0 moves green to index 0, and grey is appended. The change must drop the
    // cached bitmap and set PaletteModified, so pixel 0, still index 0, now renders green.
    frame.LocalColors().DeleteColor(0);
    frame.LocalColors().AppendColor(kGrey);
    EXPECT_FALSE(frame.BitmapCached());
    EXPECT_TRUE(picture.PaletteModified);
    EXPECT_EQ(frame.DisplayBitmap()->GetPixel(0, 0), kGreen);
}

TEST(FrameRendering, DitheredForAPalettedDisplay)
{
    struct Case {
        const char* name;
        uint16_t options;
        bool paletted;
        bool dithered;
    };
    const Case cases[] = {
        {"poDither alone", gif::poDither, false, true},
        {"poAutoDither on a true-colour display", gif::poDither | gif::poAutoDither, false, false},
        {"poAutoDither on a paletted display", gif::poDither | gif::poAutoDither, true, true},
        {"no poDither", gif::poAutoDither, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // PalettedDisplay is global; it is set for each case and reset to false after the loop so
        // that later tests see a true-colour display.
        gif::PalettedDisplay = c.paletted;
        gif::TGifPicture picture;
        picture.PaintOptions = c.options;
        // Dark grey 30 lies between the cube's 0 and 51; index 1 is transparent.
        auto frame = std::make_unique<gif::TGIFSubImage>(&picture);
        frame->ApplyBounds(0, 0, 16, 16);
        frame->LocalColors().AppendColor(RGB(30, 30, 30));
        frame->LocalColors().AppendColor(RGB(200, 10, 10));
        frame->PixelData()[5] = 1;
        gif::TGIFSubImage& raw = *frame;
        picture.AppendFrame(std::move(frame));
        auto control = std::make_unique<gif::TGIFGraphicControlExtension>(&raw);
        control->MarkTransparent(true);
        control->ChooseTransparentIndex(1);
        raw.ExtensionItems().AppendItem(std::move(control));

        EXPECT_EQ(picture.UseDither(), c.dithered);
        // With dither the palette is the 216-entry colour cube; without it, the frame's own 2
        // colours.
        EXPECT_EQ(picture.GetPalette().Count(), c.dithered ? 216 : 2);
        const platform::TBitmap* bitmap = raw.DisplayBitmap();
        ASSERT_NE(bitmap, nullptr);
        int sum = 0, levels = 0;
        // Pixel (5, 0) holds the transparent index and is skipped. The levels bits are 1 for red
        // 0, 2 for red 51 and 4 for anything else. Dithering must use only 0 and 51, with the mean
        // red over the 255 counted pixels within 2 of 30.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                if (y == 0 && x == 5)
                    continue;
                const TColor color = bitmap->GetPixel(x, y);
                sum += platform::GetRValue(color);
                levels |= platform::GetRValue(color) == 0 ? 1 : platform::GetRValue(color) == 51 ? 2 : 4;
            }
        if (c.dithered) {
            EXPECT_EQ(levels, 3) << "a mix of the two neighbouring cube levels";
            EXPECT_NEAR(sum / 255.0, 30.0, 2.0);
        } else {
            EXPECT_EQ(levels, 4) << "the colour itself";
        }
        // Dithered or not, the mask marks the transparent pixel (5, 0) and not its neighbour.
        ASSERT_NE(raw.Mask(), nullptr);
        EXPECT_EQ(raw.Mask()->GetPixelIndex(5, 0), 1);
        EXPECT_EQ(raw.Mask()->GetPixelIndex(6, 0), 0);
    }
    gif::PalettedDisplay = false;
}

TEST(PictureDisplay, PaletteAndRenderedBitmap)
{
    // Global colours give the picture's palette; frame 0 covering the screen is the bitmap.
    gif::TGifPicture picture;
    // The 2 global colours set the palette, yet the pixels still map through the frame's local
    // colours, so index 3 at (1, 1) copies out as white.
    picture.GlobalColors().AppendColor(kBlue);
    picture.GlobalColors().AppendColor(kWhite);
    AddFrame(picture, 0, 0, 2, 2, {0, 1, 2, 3});
    EXPECT_EQ(picture.GetPalette().Count(), 2);
    platform::TBitmap copy;
    picture.AssignTo(copy);
    EXPECT_EQ(copy.PixelFormat(), platform::TPixelFormat::pf8bit);
    EXPECT_EQ(copy.GetPixel(1, 1), kWhite);

    // A smaller frame 0 is drawn at its place onto a screen-sized bitmap.
    gif::TGifPicture offset;
    // A 3 x 1 screen holds a 2 x 1 frame at x = 1. The rendered bitmap takes the screen's width
    // and shows green and blue at columns 1 and 2.
    offset.SetWidth(3);
    offset.SetHeight(1);
    AddFrame(offset, 1, 0, 2, 1, {1, 2});
    platform::TBitmap* rendered = offset.RenderedBitmap();
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(rendered->Width(), 3);
    EXPECT_EQ(rendered->GetPixel(1, 0), kGreen);
    EXPECT_EQ(rendered->GetPixel(2, 0), kBlue);

    // No colour table anywhere: asking the palette comes back to the picture itself.
    gif::TGifPicture bare;
    // A frame with bounds but no colours, in a picture with no global table, makes GetPalette
    // throw. A picture with no frames gives a null bitmap and an empty palette.
    auto frame = std::make_unique<gif::TGIFSubImage>(&bare);
    frame->ApplyBounds(0, 0, 1, 1);
    bare.AppendFrame(std::move(frame));
    try {
        bare.GetPalette();
        FAIL();
    } catch (const gif::GIFException& e) {
        EXPECT_STREQ(e.what(), "No global or local color table defined");
    }
    gif::TGifPicture empty;
    EXPECT_EQ(empty.RenderedBitmap(), nullptr);
    EXPECT_EQ(empty.GetPalette().Count(), 0);
}

TEST(PictureDisplay, StaticDrawIsStretchedWithItsTransparency)
{
    // The about box's road: one frame drawn stretched into the picture's rectangle.
    gif::TGifPicture picture;
    // Stretched into the 8 x 4 rectangle at x = 1, each pixel of the 4 x 2 frame becomes a 2 x 2
    // block, and index 3 stays transparent. With one frame no painter starts, despite poAnimate.
    AddFrame(picture, 0, 0, 4, 2, {0, 3, 3, 1, 2, 2, 3, 3}, 3);
    picture.PaintOptions |= gif::poAnimate;  // one frame is drawn statically all the same
    platform::TBitmap canvas = Canvas(10, 4, kGrey);
    picture.Draw(canvas, platform::Rect(1, 0, 9, 4));
    EXPECT_EQ(Letters(canvas), (std::vector<std::string>{".RR....GG.", ".RR....GG.", ".BBBB.....", ".BBBB....."}));
    EXPECT_EQ(picture.PainterCount(), 0);

    // Without animation the pinned frame is drawn; out of range, frame 0.
    AddFrame(picture, 0, 0, 4, 2, Bytes(8, 1));
    picture.PaintOptions = gif::poTransparent;
    for (const auto& [pinned, letter] : std::vector<std::pair<int, char>>{{1, 'G'}, {5, 'R'}, {-1, 'R'}}) {
        picture.PinnedFrame = pinned;
        platform::TBitmap small = Canvas(4, 2, kGrey);
        picture.Draw(small, platform::Rect(0, 0, 4, 2));
        EXPECT_EQ(Letters(small)[0][0], letter) << pinned;
    }
}

}  // namespace
