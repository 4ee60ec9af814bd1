/*
 * Tests turning bitmaps and other pictures into GIF frames. Indexed bitmaps keep their indices and
 * colour table, and true colour is either reduced to a 256-entry map or indexed directly.
 * Transparency comes from a bitmap's transparent colour or from a mask, and assigning a whole
 * picture replaces a GIF picture's frames. The last test runs HideUnchangedPixels between two
 * frames, where pixels equal to the previous frame take a transparent index. Some results are
 * checked by decoding the saved output with giflib.
 */
#include <gtest/gtest.h>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif_test_support.h"
#include "imaging/gdip_bitmap.h"
#include "platform/exceptions.h"
#include "png/png_picture.h"
#include "reduction_reference.h"

using namespace giftest;

namespace {

// Copies the frame's index bytes, one per pixel, so whole frames compare as byte vectors.
Bytes PixelsOf(const gif::TGIFSubImage& frame)
{
    return Bytes(frame.PixelData(), frame.PixelData() + frame.PixelCount());
}

// Builds an indexed bitmap in which every row starts with the same raw scan-line bytes, so packed
// 1- and 4-bit layouts can be written directly.
platform::TBitmap IndexedBitmap(int width, int height, platform::TPixelFormat format, const Bytes& rowBytes,
                                std::vector<platform::TRGBQuad> table)
{
    platform::TBitmap bitmap(width, height, format);
    bitmap.SetColorTable(table);
    for (int y = 0; y < height; ++y)
        std::copy(rowBytes.begin(), rowBytes.end(), bitmap.ScanLine(y));
    return bitmap;
}

TEST(FrameImport, IndexedBitmapsKeepTheirIndicesAndTable)
{
    std::vector<platform::TRGBQuad> table16(16);
    for (int i = 0; i < 16; ++i)
        table16[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), 0, 0, 0};
    std::vector<platform::TRGBQuad> table256(256, platform::TRGBQuad{1, 2, 3, 0});
    // For 1 bit, the bytes 0xAA 0x80 unpack high bit first to 1,0,1,0,1,0,1,0 and then 1 for the
    // ninth pixel. For 4 bits, 0x12 0x30 gives nibbles 1, 2, 3, and the fourth nibble lies beyond
    // width 3. The map size follows the bitmap's table, 256 or 5 entries, not the highest index
    // used.
    struct Case {
        const char* name;
        platform::TBitmap bitmap;
        Bytes pixels;
        int mapEntries;
    } cases[] = {
        {"1 bit, most significant bit first", IndexedBitmap(9, 1, platform::TPixelFormat::pf1bit, {0xAA, 0x80},
                                                            {{0, 0, 0, 0}, {255, 255, 255, 0}}),
         {1, 0, 1, 0, 1, 0, 1, 0, 1}, 2},
        {"4 bits, high nibble first", IndexedBitmap(3, 1, platform::TPixelFormat::pf4bit, {0x12, 0x30}, table16),
         {1, 2, 3}, 16},
        {"8 bits with a 256-entry table whatever the pixels use",
         IndexedBitmap(2, 2, platform::TPixelFormat::pf8bit, {7, 9}, table256), {7, 9, 7, 9}, 256},
        {"8 bits with a 5-entry table", IndexedBitmap(2, 1, platform::TPixelFormat::pf8bit, {4, 0},
                                                      std::vector<platform::TRGBQuad>(5)),
         {4, 0}, 5},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        gif::TGIFSubImage frame(&picture);
        frame.Assign(c.bitmap);
        EXPECT_EQ(PixelsOf(frame), c.pixels);
        EXPECT_EQ(frame.LocalColors().Count(), c.mapEntries);
        EXPECT_EQ(frame.Width(), c.bitmap.Width());
        // Assigning a frame to an empty picture also gives the picture the bitmap's width.
        EXPECT_EQ(picture.Width(), c.bitmap.Width());
    }
}

TEST(FrameImport, TrueColourIsReducedToA256EntryMap)
{
    gif::TGifPicture picture;
    platform::TBitmap bitmap(5, 4, platform::TPixelFormat::pf24bit);
    bitmap.Clear(platform::RGB(10, 200, 30));
    gif::TGIFSubImage frame(&picture);
    frame.Assign(bitmap);
    // Even a single colour gets a full 256-entry map. The test expects that colour at entry 10, so
    // all 20 pixels hold 10.
    EXPECT_EQ(frame.LocalColors().Count(), 256);
    EXPECT_EQ(PixelsOf(frame), Bytes(20, 10));  // entry 10: the first octree colour
    EXPECT_EQ(frame.LocalColors().ColorAt(10), platform::RGB(10, 200, 30));
    ASSERT_TRUE(frame.BitmapCached());
    EXPECT_EQ(frame.CachedBitmap()->PixelFormat(), platform::TPixelFormat::pf8bit);
}

// Without reduction the colours are indexed in order of first appearance, up to 256.
TEST(FrameImport, UnreducedTrueColour)
{
    // 3 and 256 distinct colours fit the map; 257 must throw.
    for (const int colors : {3, 256, 257}) {
        SCOPED_TRACE(colors);
        gif::TGifPicture picture;
        picture.ReductionPalette = gif::rpNone;
        // The order built below holds colors + 2 pixels: 0, 1, 0, then 2 up to colors - 1, then 1
        // again.
        platform::TBitmap bitmap(colors + 2, 1, platform::TPixelFormat::pf24bit);
        // Colours 0, 1, 0, 2, 3, ...: one repeat comes back from the recent-colour ring.
        std::vector<int> order = {0, 1, 0};
        for (int i = 2; i < colors; ++i)
            order.push_back(i);
        order.push_back(1);
        for (int x = 0; x < static_cast<int>(order.size()); ++x)
            bitmap.SetPixel(x, 0, platform::RGB(static_cast<uint8_t>(order[x]), 7, static_cast<uint8_t>(order[x] >> 8)));
        gif::TGIFSubImage frame(&picture);
        if (colors > 256) {
            EXPECT_THROW(frame.Assign(bitmap), gif::GIFException);
            continue;
        }
        frame.Assign(bitmap);
        ASSERT_EQ(frame.LocalColors().Count(), colors);
        for (int x = 0; x < static_cast<int>(order.size()); ++x)
            EXPECT_EQ(frame.PixelData()[x], order[x]);
        EXPECT_EQ(frame.LocalColors().ColorAt(colors - 1),
                  platform::RGB(static_cast<uint8_t>(colors - 1), 7, static_cast<uint8_t>((colors - 1) >> 8)));
    }
}

TEST(FrameImport, TransparentBitmapBringsItsMask)
{
    gif::TGifPicture picture;
    platform::TBitmap bitmap(3, 1, platform::TPixelFormat::pf24bit);
    bitmap.SetPixel(0, 0, platform::RGB(255, 0, 0));
    bitmap.SetPixel(1, 0, platform::RGB(0, 255, 0));
    bitmap.SetPixel(2, 0, platform::RGB(255, 0, 0));
    bitmap.Transparent = true;
    bitmap.TransparentColor = platform::RGB(255, 0, 0);
    gif::TGIFSubImage frame(&picture);
    frame.Assign(bitmap);
    ASSERT_TRUE(frame.IsTransparent());
    ASSERT_NE(frame.ControlExtension(), nullptr);
    const int t = frame.ControlExtension()->TransparentIndex();
    // Red is the transparent colour, so pixels 0 and 2 share the transparent index while green
    // gets another.
    EXPECT_EQ(frame.PixelData()[0], t);
    EXPECT_EQ(frame.PixelData()[2], t);
    EXPECT_NE(frame.PixelData()[1], t);
    // Sorted by use, unused entries dropped, black appended for the transparent pixels.
    EXPECT_EQ(frame.LocalColors().Count(), 3);
    EXPECT_EQ(frame.LocalColors().ColorAt(t), platform::clBlack);
}

TEST(FrameImport, MaskAddsNothingToAFullMap)
{
    gif::TGifPicture picture;
    Bytes pixels(256);
    for (int i = 0; i < 256; ++i)
        pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // All 256 entries are used, so no index is free for transparent pixels.
    auto frame = MakeFrame(picture, 256, 1, 256, pixels);
    std::vector<platform::TColor> shown;
    for (int x = 0; x < 256; ++x)
        shown.push_back(frame->LocalColors().ColorAt(frame->PixelData()[x]));
    platform::TBitmap mask(256, 1, platform::TPixelFormat::pf8bit);
    mask.Clear(platform::clWhite);
    frame->AddTransparencyMask(mask);
    // With no spare entry the mask changes nothing visible: no transparency and no control
    // extension are added.
    EXPECT_FALSE(frame->IsTransparent());
    EXPECT_EQ(frame->ExtensionItems().ItemCount(), 0);
    // The map may have been reordered by use; every pixel still shows its colour.
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(frame->LocalColors().ColorAt(frame->PixelData()[x]), shown[static_cast<size_t>(x)]);
}

TEST(FrameImport, EmptyBitmapLeavesTheFrameReset)
{
    gif::TGifPicture picture;
    auto frame = MakeFrame(picture, 2, 2, 4);
    platform::TBitmap empty;
    frame->Assign(empty);
    // Assigning an empty bitmap resets the frame: it becomes blank and its local map is emptied.
    EXPECT_TRUE(frame->IsBlank());
    EXPECT_EQ(frame->LocalColors().Count(), 0);
}

TEST(FrameImport, FailedImportAppendsNothing)
{
    gif::TGifPicture picture;
    // An out-of-range dither kind makes the import throw. AppendFrame must then leave no
    // half-built frame in the list.
    picture.DitherKind = static_cast<gif::TDitherKind>(9);
    platform::TBitmap bitmap(4, 4, platform::TPixelFormat::pf24bit);
    EXPECT_THROW(picture.AppendFrame(bitmap), gif::GIFException);
    EXPECT_EQ(picture.Frames().ItemCount(), 0);
}

// Any other picture becomes the one frame of a GIF picture: a PNG picture with its key colour
// transparent, a decoded picture, another GIF picture's first frame as shown. giflib reads
// what is saved.
TEST(FrameImport, OtherPicturesBecomeTheOnlyFrame)
{
    // A 3 x 2 blue image with one red pixel at (1, 0), which is pixel 1 in row-major order.
    platform::TBitmap pixels(3, 2, platform::TPixelFormat::pf24bit);
    pixels.Clear(platform::RGB(0, 0, 255));
    pixels.SetPixel(1, 0, platform::RGB(255, 0, 0));
    png::TPngPicture keyed;
    keyed.Assign(pixels);
    keyed.SetTransparentKey(platform::RGB(255, 0, 0));
    png::TPngPicture opaque;
    opaque.Assign(pixels);
    imaging::TGdipBitmap decoded;
    decoded.Bitmap() = pixels;
    gif::TGifPicture gifSource;
    gifSource.AppendFrame(pixels);

    struct Case {
        const char* name;
        platform::TGraphic* source;
        bool transparent;
    } cases[] = {
        {"PNG picture with a key colour", &keyed, true},
        {"PNG picture", &opaque, false},
        {"decoded picture", &decoded, false},
        {"GIF picture", &gifSource, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        // Two frames added beforehand must be replaced by Assign, not added to.
        picture.AppendFrame(pixels);
        picture.AppendFrame(pixels);
        picture.Assign(*c.source);
        ASSERT_EQ(picture.Frames().ItemCount(), 1);
        EXPECT_EQ(picture.Width(), 3);
        EXPECT_EQ(picture.Height(), 2);
        const DecodedGif d = DecodeWithGiflib(Save(picture));
        ASSERT_EQ(d.error, 0);
        ASSERT_EQ(d.frames.size(), 1u);
        const DecodedFrame& f = d.frames[0];
        // Maps a pixel's index through the decoded colour map to the colour shown; at() throws on
        // an out-of-range index or pixel.
        const auto shown = [&](int i) { return f.colors.at(f.pixels.at(static_cast<size_t>(i))); };
        if (c.transparent) {
            // The red key pixel must carry the transparent index; the blue pixels keep showing
            // blue.
            EXPECT_EQ(f.transparentIndex, f.pixels[1]);
        } else {
            EXPECT_EQ(f.transparentIndex, -1);
            EXPECT_EQ(shown(1), platform::RGB(255, 0, 0));
        }
        EXPECT_EQ(shown(0), platform::RGB(0, 0, 255));
        EXPECT_EQ(shown(5), platform::RGB(0, 0, 255));
    }

    // Appended, a picture adds a frame to those already there.
    gif::TGifPicture animation;
    animation.AppendFrame(pixels);
    // AppendFrame returns the new frame's index, 1 here because one frame was already there.
    EXPECT_EQ(animation.AppendFrame(keyed), 1);
    EXPECT_TRUE(animation.Frames().FrameAt(1).IsTransparent());
}

// A picture that can be neither copied into a bitmap nor drawn is refused, and the GIF
// picture it was assigned to is left empty; an empty picture gives one blank frame.
TEST(FrameImport, PicturesWithoutPixelsAreRefusedOrLeaveTheFrameBlank)
{
    struct Opaque : platform::TGraphic {
        int Width() const override { return 2; }
        int Height() const override { return 2; }
        void SaveToStream(platform::TStream&) override {}
    } unreadable;
    platform::TBitmap pixels(2, 2);
    gif::TGifPicture picture;
    picture.AppendFrame(pixels);
    // The refused Assign still removes the frame appended before it.
    EXPECT_THROW(picture.Assign(unreadable), platform::EConvertError);
    EXPECT_EQ(picture.Frames().ItemCount(), 0);

    png::TPngPicture empty;
    gif::TGIFSubImage frame(&picture);
    frame.Assign(empty);
    EXPECT_TRUE(frame.IsBlank());
}

// Two frames and what HideUnchangedPixels leaves in the second.
struct HideCase {
    const char* name;
    int colors;               // local entries of both frames (0: the global map of 4 greys)
    Bytes previousPixels;     // 2 x 2
    Bytes pixels;             // 2 x 2
    int previousDisposal;
    int otherTransparent;     // a third frame, transparent with this index and no local map; -1 none
    Bytes expectedPixels;
    int expectedTransparent;  // -1: not transparent
    int expectedColors;       // entries of this frame's active map afterwards
};

TEST(HideUnchangedPixels, Cases)
{
    // With 4 local entries, comparing {0,2,2,1} against {0,1,2,3} finds positions 0 and 2 equal.
    // Those pixels get the new black transparent entry 4, and the map grows to 5. When nothing is
    // equal, no entry is taken, and a full 256-entry map has no room. A previous frame with
    // disposal 2 is not left on screen, so nothing is hidden.
    const HideCase cases[] = {
        {"identical frames: all pixels take a new black entry", 4, {0, 1, 2, 3}, {0, 1, 2, 3}, 0, -1, {4, 4, 4, 4}, 4, 5},
        {"only equal pixels change", 4, {0, 1, 2, 3}, {0, 2, 2, 1}, 0, -1, {4, 2, 4, 1}, 4, 5},
        {"nothing equal: no colour is taken", 4, {0, 1, 2, 3}, {1, 0, 3, 2}, 0, -1, {1, 0, 3, 2}, -1, 4},
        {"full maps leave no room", 256, {0, 1, 2, 3}, {0, 1, 2, 3}, 0, -1, {0, 1, 2, 3}, -1, 256},
        {"a previous frame that is restored to background does not stay", 4, {0, 1, 2, 3}, {0, 1, 2, 3}, 2, -1,
         {0, 1, 2, 3}, -1, 4},
        {"the global map: another frame's transparent index is reused when unused here", 0, {0, 1, 2, 2},
         {0, 1, 2, 2}, 0, 3, {3, 3, 3, 3}, 3, 4},
        // Reusing index 1 would hide the pixel that still shows colour 1.
        {"the global map: a transparent index in use here is not reused", 0, {0, 2, 2, 2}, {0, 1, 2, 2}, 0, 1,
         {4, 1, 4, 4}, 4, 5},
    };
    for (const HideCase& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        if (c.colors == 0)
            for (const int grey : {0, 85, 170, 255})
                picture.GlobalColors().AppendColor(platform::RGB(static_cast<uint8_t>(grey), static_cast<uint8_t>(grey),
                                                                 static_cast<uint8_t>(grey)));
        // The extra frame, transparent with an index into the global map, is appended ahead of the
        // other two so its index is already in the picture.
        if (c.otherTransparent >= 0) {
            auto other = MakeFrame(picture, 1, 1, 0);
            auto control = std::make_unique<gif::TGIFGraphicControlExtension>(other.get());
            control->MarkTransparent(true);
            control->ChooseTransparentIndex(static_cast<uint8_t>(c.otherTransparent));
            other->ExtensionItems().AppendItem(std::move(control));
            picture.AppendFrame(std::move(other));
        }
        auto previous = MakeFrame(picture, 2, 2, c.colors, c.previousPixels);
        if (c.previousDisposal) {
            auto control = std::make_unique<gif::TGIFGraphicControlExtension>(previous.get());
            control->SetDisposalMethod(c.previousDisposal);
            previous->ExtensionItems().AppendItem(std::move(control));
        }
        // AppendFrame's returned index gives a reference to the frame now owned by the picture.
        // The second frame is only compared against it, never appended.
        gif::TGIFSubImage& before = picture.Frames().FrameAt(picture.AppendFrame(std::move(previous)));
        auto frame = MakeFrame(picture, 2, 2, c.colors, c.pixels);
        frame->HideUnchangedPixels(&before);
        EXPECT_EQ(PixelsOf(*frame), c.expectedPixels);
        EXPECT_EQ(frame->IsTransparent(), c.expectedTransparent >= 0);
        if (c.expectedTransparent >= 0) {
            ASSERT_NE(frame->ControlExtension(), nullptr);
            EXPECT_EQ(frame->ControlExtension()->TransparentIndex(), c.expectedTransparent);
            EXPECT_EQ(frame->ExtensionItems().ItemCount(), 1);
            // The black check applies only when the map grew, that is, when an entry was added
            // instead of an index being reused. Without local entries the base size is the 4
            // global greys.
            if (c.expectedColors > (c.colors ? c.colors : 4)) {
                EXPECT_EQ(frame->ActiveColors().ColorAt(c.expectedTransparent), platform::clBlack);
            }
        }
        EXPECT_EQ(frame->ActiveColors().Count(), c.expectedColors);
    }
}

}  // namespace
