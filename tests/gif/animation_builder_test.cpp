/*
 * Tests the GIF animation builder and the frame-by-frame animation writer. A TGifAnimationBuilder
 * must be started with BeginGifAnimation before AddGifFrame, and FinishGifAnimation hands over the
 * picture and ends building. Each added frame gets a graphic control extension carrying its delay,
 * transparency and disposal, and may widen the logical screen. The writer tests encode frames one
 * at a time with EncodeGifFrame, append them to a stream, and require the same bytes the builder's
 * picture saves. A corpus test reads the saved file back with gifsicle and giflib and compares its
 * indices with a reference reduction pipeline.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "gif/application_extension.h"
#include "gif/fixed_palettes.h"
#include "gif/gif_animation_builder.h"
#include "gif/gif_animation_writer.h"
#include "gif/gif_exception.h"
#include "gif/graphic_control_extension.h"
#include "gif_test_support.h"
#include "imaging/bitmap_resize.h"
#include "imaging/picture_loading.h"
#include "reduction_reference.h"
#include "support/test_files.h"

using namespace giftest;

namespace {

// Builds a solid 24-bit bitmap of the given size, so a frame's colour content is one known value.
platform::TBitmap Plain(int w, int h, platform::TColor color)
{
    platform::TBitmap bitmap(w, h, platform::TPixelFormat::pf24bit);
    bitmap.Clear(color);
    return bitmap;
}

// Every frame the builder adds is expected to carry a graphic control extension; this records a
// test failure when the frame has none, then hands back the extension.
gif::TGIFGraphicControlExtension& ControlOf(gif::TGIFSubImage& frame)
{
    EXPECT_NE(frame.ControlExtension(), nullptr);
    return *frame.ControlExtension();
}

TEST(AnimationBuilder, DelayInHundredths)
{
    // Milliseconds become whole hundredths, truncated: 125 ms gives 12 and 9 ms gives 0. 4000000
    // ms would be 400000 hundredths and is held at 65535.
    struct Case {
        uint32_t ms;
        int hundredths;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {125, 12}, {65535, 6553},
                 // Beyond the 16-bit field the delay stays at its maximum instead of wrapping.
                 {83333, 8333}, {655359, 65535}, {4000000, 65535}};
    // One builder takes every case as a further frame; AddGifFrame returns the new frame's index,
    // which is used to read back that frame's extension.
    gif::TGifAnimationBuilder builder;
    builder.BeginGifAnimation(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        platform::TBitmap bitmap = Plain(2, 2, platform::clWhite);
        const int index = builder.AddGifFrame(bitmap, false, c.ms, 0, 0, false);
        EXPECT_EQ(ControlOf(builder.CurrentAnimation()->Frames().FrameAt(index)).DelayHundredths(), c.hundredths);
    }
}

TEST(AnimationBuilder, TransparencyAndDisposalByte)
{
    // Packed is the GIF graphic control byte: bit 0 is the transparent flag and bits 2-4 the
    // disposal method. Transparency with disposal gives 0x09, disposal 2 (0x08) plus the flag,
    // while disposal alone gives 0x00, so the dispose request only shows up on a transparent
    // frame.
    struct Case {
        bool transparent, dispose;
        uint8_t packed;
    } cases[] = {{false, false, 0x00}, {false, true, 0x00}, {true, false, 0x01}, {true, true, 0x09}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.transparent) + std::to_string(c.dispose));
        // A fresh builder for each case keeps the frame under test at index 0.
        gif::TGifAnimationBuilder builder;
        builder.BeginGifAnimation(true);
        platform::TBitmap bitmap = Plain(3, 3, platform::RGB(1, 2, 3));
        builder.AddGifFrame(bitmap, c.transparent, 100, 0, 0, c.dispose);
        gif::TGIFSubImage& frame = builder.CurrentAnimation()->Frames().FrameAt(0);
        EXPECT_EQ(ControlOf(frame).ControlBlock.Packed, c.packed);
        EXPECT_EQ(frame.IsTransparent(), c.transparent);
    }
}

TEST(AnimationBuilder, ExtensionsOfEachFrame)
{
    gif::TGifAnimationBuilder builder;
    builder.BeginGifAnimation(true);
    for (int i = 0; i < 3; ++i) {
        platform::TBitmap bitmap = Plain(4, 4, platform::RGB(static_cast<uint8_t>(i * 50), 0, 0));
        EXPECT_EQ(builder.AddGifFrame(bitmap, false, 40, 0, 0, false), i);
    }
    const gif::TGifPicture& picture = *builder.CurrentAnimation();
    // A finished frame keeps only what the file needs: no display bitmap, packed indices.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(picture.Frames().FrameAt(i).BitmapCached());
        EXPECT_TRUE(picture.Frames().FrameAt(i).PixelsPacked());
    }
    // Only the first frame carries the looping application extension, with LoopCount 0, placed
    // ahead of its control extension; later frames carry only the control extension.
    const gif::TGIFExtensionList& first = picture.Frames().FrameAt(0).ExtensionItems();
    ASSERT_EQ(first.ItemCount(), 2);
    const auto* loop = dynamic_cast<const gif::TGIFAppExtNSLoop*>(&first.ExtensionAt(0));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->LoopCount, 0);
    EXPECT_NE(dynamic_cast<const gif::TGIFGraphicControlExtension*>(&first.ExtensionAt(1)), nullptr);
    for (int i = 1; i < 3; ++i) {
        const gif::TGIFExtensionList& later = picture.Frames().FrameAt(i).ExtensionItems();
        ASSERT_EQ(later.ItemCount(), 1);
        EXPECT_NE(dynamic_cast<const gif::TGIFGraphicControlExtension*>(&later.ExtensionAt(0)), nullptr);
    }
}

// The transparent index is the bottom-left pixel's after reduction, even for a colour
// found nowhere else in the frame.
TEST(AnimationBuilder, TransparentIndexIsTheBottomLeftPixels)
{
    gif::TGifAnimationBuilder builder;
    builder.BeginGifAnimation(true);
    // In a 6x5 bitmap the bottom-left pixel is (0, 4). It alone is green and the rest is blue, so
    // the transparent entry must be the green one and its neighbour (1, 4) must map to another
    // index.
    platform::TBitmap bitmap = Plain(6, 5, platform::RGB(0, 0, 200));
    bitmap.SetPixel(0, 4, platform::RGB(90, 180, 20));
    builder.AddGifFrame(bitmap, true, 100, 0, 0, true);
    gif::TGIFSubImage& frame = builder.CurrentAnimation()->Frames().FrameAt(0);
    const uint8_t t = ControlOf(frame).TransparentIndex();
    EXPECT_EQ(t, gif::BottomLeftPixelIndex(frame));
    EXPECT_EQ(frame.ActiveColors().ColorAt(t), platform::RGB(90, 180, 20));
    EXPECT_NE(frame.PixelIndexAt(1, 4), t);
}

TEST(AnimationBuilder, PlacementGrowsTheScreen)
{
    gif::TGifAnimationBuilder builder;
    builder.BeginGifAnimation(true);
    // The screen covers every frame rectangle measured from the origin: 10x8 at (5, 7) makes it
    // 15x15. The 30x5 frame then widens it to 30 while the height stays 15, so the screen only
    // grows.
    platform::TBitmap small = Plain(10, 8, platform::clBlack);
    platform::TBitmap large = Plain(30, 5, platform::clBlack);
    builder.AddGifFrame(small, false, 0, 5, 7, false);
    gif::TGifPicture& picture = *builder.CurrentAnimation();
    EXPECT_EQ(picture.Frames().FrameAt(0).Left(), 5);
    EXPECT_EQ(picture.Frames().FrameAt(0).Top(), 7);
    EXPECT_EQ(picture.Width(), 15);
    EXPECT_EQ(picture.Height(), 15);
    builder.AddGifFrame(large, false, 0, 0, 0, false);
    EXPECT_EQ(picture.Width(), 30);
    EXPECT_EQ(picture.Height(), 15);
}

TEST(AnimationBuilder, Lifecycle)
{
    gif::TGifAnimationBuilder builder;
    platform::TBitmap bitmap = Plain(2, 2, platform::clWhite);
    // Before BeginGifAnimation there is no animation: finishing returns null and adding a frame
    // throws.
    EXPECT_EQ(builder.FinishGifAnimation(), nullptr);
    EXPECT_THROW(builder.AddGifFrame(bitmap, false, 0, 0, 0, false), gif::GIFException);

    builder.BeginGifAnimation(true);
    builder.AddGifFrame(bitmap, false, 0, 0, 0, false);
    builder.BeginGifAnimation(true);  // discards the first animation
    EXPECT_EQ(builder.CurrentAnimation()->Frames().ItemCount(), 0);

    // Refused bitmaps add no frame.
    platform::TBitmap empty;
    // A frame 4467 pixels wide placed at left 65530 would end at 69997, past 65535, the largest
    // 16-bit screen position, so it is refused, as is the empty bitmap.
    platform::TBitmap tooWide = Plain(70000 - 65535 + 2, 1, platform::clWhite);
    EXPECT_THROW(builder.AddGifFrame(empty, true, 0, 0, 0, false), gif::GIFException);
    EXPECT_THROW(builder.AddGifFrame(tooWide, false, 0, 65535 - 5, 0, false), gif::GIFException);
    EXPECT_EQ(builder.CurrentAnimation()->Frames().ItemCount(), 0);

    // Finishing with no frames still hands over a picture and leaves the builder idle; it is the
    // save of that frameless picture that throws.
    const std::unique_ptr<gif::TGifPicture> picture = builder.FinishGifAnimation();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(builder.Building());
    platform::TMemoryStream out;
    try {
        picture->SaveToStream(out);
        ADD_FAILURE() << "an animation without frames was saved";
    } catch (const gif::GIFException& e) {
        EXPECT_STREQ(e.what(), "Unsupported GIF version");
    }
}

// Real movie frames through the builder into a file that independent decoders read:
// gifsicle's summary, giflib's frames, and pixels close to the frames given; the indices
// are exactly those of the plain reference pipeline (octree by the book, full-image
// Floyd-Steinberg, nearest entry by scanning every entry).
TEST(AnimationBuilder, CorpusFramesDecodeAndMatchTheReference)
{
    // QZ_CORPUS_DIR comes from the build; a missing corpus picture skips the test rather than
    // failing it.
    const std::string corpus = QZ_CORPUS_DIR "/dev/ruffle/";
    const char* pictures[] = {"from_shumway/acid/acid-large/expected.png", "visual/filters/bevel/expected.png",
                              "visual/simple_shapes/gradients/gradients/expected.png"};
    std::vector<platform::TBitmap> frames;
    for (const char* name : pictures) {
        if (!std::filesystem::exists(corpus + name))
            GTEST_SKIP() << "corpus picture missing: " << name;
        platform::TBitmap bitmap;
        imaging::LoadPictureBitmap(corpus + name, bitmap, platform::TPixelFormat::pf24bit, false);
        // Each picture is scaled to 275x200, so the three frames share one size.
        imaging::ResizeBitmap(bitmap, 275, 200);
        frames.push_back(std::move(bitmap));
    }

    gif::TGifAnimationBuilder builder;
    builder.BeginGifAnimation(true);
    for (platform::TBitmap& frame : frames) {
        // AddGifFrame takes a non-const bitmap, so it gets a copy and frames[i] stays as given for
        // the comparisons below.
        platform::TBitmap copy = frame;
        // 83 ms becomes 8 hundredths, which gifsicle prints as 0.08s and giflib reports as a delay
        // of 8.
        builder.AddGifFrame(copy, false, 83, 0, 0, false);
    }
    const std::unique_ptr<gif::TGifPicture> picture = builder.FinishGifAnimation();
    const testsupport::TempDir folder;
    const std::string path = folder / "movie.gif";
    picture->SaveToFile(path);

    const testsupport::CommandResult info = testsupport::RunCommand("gifsicle --info " + testsupport::ShellQuote(path));
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("3 images"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("loop forever"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("delay 0.08s"), std::string::npos) << info.output;

    // The decoder must report no error and one entry per frame, each with its pixels as colour
    // indices.
    const DecodedGif decoded = DecodeWithGiflib(testsupport::ReadFileBytes(path));
    ASSERT_EQ(decoded.error, 0);
    ASSERT_EQ(decoded.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(pictures[i]);
        const DecodedFrame& f = decoded.frames[i];
        EXPECT_EQ(f.localColors, 256);
        EXPECT_EQ(f.delay, 8);

        // The reference pipeline.
        std::vector<platform::TRGBQuad> entries = gif::DefaultSystemPalette().Entries();
        // The reference palette is the 20 system colours with the octree colours inserted after
        // the first 10. resize pins the octree list at 236, so the total is 10 + 236 + 10 = 256,
        // the local table size checked above.
        std::vector<platform::TRGBQuad> octree = ReferenceOctreeColors(frames[i], 236, 8);
        octree.resize(236);
        entries.insert(entries.begin() + 10, octree.begin(), octree.end());
        const platform::TPalette palette(entries);
        EXPECT_EQ(f.pixels, ReferenceDither(frames[i], gif::dkFloydSteinberg, PlainNearest(palette)));

        // What a viewer shows: the decoded colours, close to the frame.
        const gif::TGIFColorMap& map = picture->Frames().FrameAt(static_cast<int>(i)).LocalColors();
        // Each decoded index is looked up in the frame's local map and compared channel by channel
        // with the given pixel. The sum of absolute differences divided by 3 * width * height is
        // the mean error per channel, which must stay under 6 of 255.
        double error = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const platform::TColor shown = map.ColorAt(f.pixels[static_cast<size_t>(y) * f.width + x]);
                const platform::TColor given = frames[i].GetPixel(x, y);
                error += std::abs(platform::GetRValue(shown) - platform::GetRValue(given)) +
                         std::abs(platform::GetGValue(shown) - platform::GetGValue(given)) +
                         std::abs(platform::GetBValue(shown) - platform::GetBValue(given));
            }
        const double mean = error / (3.0 * f.width * f.height);
        std::printf("mean error per channel %s: %.2f\n", pictures[i], mean);
        EXPECT_LT(mean, 6.0);
    }
}

}  // namespace

namespace {

// Frames that change what the header must say: sizes and places that grow the screen,
// transparency, disposal, a frame of few colours and one of many.
struct StreamFrame {
    platform::TBitmap bitmap;
    bool transparent, dispose;
    uint32_t delay;
    uint16_t left, top;
};

// The test needs two calls to give equal but separate frames, one set for the builder and one for
// the writer.
std::vector<StreamFrame> StreamFrames()
{
    std::vector<StreamFrame> frames;
    frames.push_back({Plain(40, 30, platform::RGB(10, 200, 30)), false, false, 100, 0, 0});
    frames.push_back({RandomBitmap(64, 20, 7, 0, 3), true, true, 40, 5, 0});
    frames.push_back({RandomBitmap(17, 90, 11, 300, 8), true, false, 0, 0, 12});
    // 70000 ms is 7000 hundredths, inside the 16-bit delay field.
    frames.push_back({Plain(3, 3, platform::clBlack), false, true, 70000, 2, 2});
    return frames;
}

}  // namespace

// Written frame by frame, an animation has the bytes of the same frames saved at once.
TEST(AnimationWriter, StreamedFramesGiveTheSavedPicturesBytes)
{
    // Every prefix of one to four frames is compared, so a mismatch points to the frame that
    // introduces it.
    for (size_t count = 1; count <= 4; ++count) {
        SCOPED_TRACE(count);
        // Separate frame sets, because the builder and the encoder both receive non-const bitmaps,
        // and the second run must start from frames neither has touched.
        std::vector<StreamFrame> a = StreamFrames(), b = StreamFrames();
        gif::TGifAnimationBuilder builder;
        builder.BeginGifAnimation(true);
        for (size_t i = 0; i < count; ++i)
            builder.AddGifFrame(a[i].bitmap, a[i].transparent, a[i].delay, a[i].left, a[i].top, a[i].dispose);
        platform::TMemoryStream saved;
        builder.FinishGifAnimation()->SaveToStream(saved);

        platform::TMemoryStream streamed;
        streamed.WriteBuffer("xy", 2);  // the GIF starts where the stream stands
        gif::TGifAnimationWriter writer(streamed);
        for (size_t i = 0; i < count; ++i)
            writer.AppendFrame(gif::EncodeGifFrame(b[i].bitmap, i == 0, b[i].transparent, b[i].delay, b[i].left,
                                                   b[i].top, b[i].dispose));
        writer.Finish();
        EXPECT_EQ(writer.FrameCount(), static_cast<int>(count));
        // The streamed output must be the saved bytes, shifted by the two-byte prefix.
        ASSERT_EQ(streamed.Size(), saved.Size() + 2);
        EXPECT_TRUE(std::equal(saved.Data().begin(), saved.Data().end(), streamed.Data().begin() + 2));
    }
}

TEST(AnimationWriter, RefusalsMatchTheBuilders)
{
    platform::TMemoryStream stream;
    gif::TGifAnimationWriter writer(stream);
    try {
        // Finishing with no frames throws the same message as saving a frameless picture and
        // leaves the stream empty.
        writer.Finish();
        ADD_FAILURE() << "an animation without frames was written";
    } catch (const gif::GIFException& e) {
        EXPECT_STREQ(e.what(), "Unsupported GIF version");
    }
    EXPECT_EQ(stream.Size(), 0);

    platform::TBitmap empty;
    // 60000 pixels wide at left 6000 would end at 66000, past 65535.
    platform::TBitmap wide = Plain(60000, 1, platform::clWhite);
    struct Case { platform::TBitmap* bitmap; uint16_t left; const char* message; } cases[] = {
        {&empty, 0, "Image is empty"}, {&wide, 6000, "Invalid image dimensions"}};
    for (const Case& c : cases) {
        try {
            gif::EncodeGifFrame(*c.bitmap, true, false, 0, c.left, 0, false);
            ADD_FAILURE() << c.message;
        } catch (const gif::GIFException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}
