// Frame optimisation: each pass on a small fixture, and the whole set on an animation
// that must look the same to a viewer (giflib decodes both files) while getting smaller.
#include <gtest/gtest.h>

#include "gif/application_extension.h"
#include "gif/frame_optimizer.h"
#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extensions.h"
#include "gif_test_support.h"

using namespace giftest;

namespace {

// Builds a frame through MakeFrame, sets its top-left corner and gives it to the picture. The
// reference is taken before the move, because the unique_ptr is empty afterwards; it stays usable
// while the picture owns the frame.
gif::TGIFSubImage& AddFrame(gif::TGifPicture& picture, int left, int top, int w, int h, int colors, const Bytes& pixels)
{
    auto frame = MakeFrame(picture, w, h, colors, pixels);
    frame->SetBoundValue(gif::TGIFSubImage::bvLeft, left);
    frame->SetBoundValue(gif::TGIFSubImage::bvTop, top);
    gif::TGIFSubImage& raw = *frame;
    picture.AppendFrame(std::move(frame));
    return raw;
}

// Appends a graphic control extension with the given delay in hundredths and disposal. The default
// transparent of -1 leaves it opaque, so Control(frame, 0) gives an extension that sets no delay
// and no transparency, and keeps the frame.
gif::TGIFGraphicControlExtension& Control(gif::TGIFSubImage& frame, uint16_t delay, int transparent = -1,
                                          int disposal = gif::gdKeep)
{
    auto control = std::make_unique<gif::TGIFGraphicControlExtension>(&frame);
    gif::TGIFGraphicControlExtension& raw = *control;
    control->SetDelayHundredths(delay);
    control->SetDisposalMethod(disposal);
    frame.ExtensionItems().AppendItem(std::move(control));
    if (transparent >= 0) {
        raw.MarkTransparent(true);
        raw.ChooseTransparentIndex(static_cast<uint8_t>(transparent));
    }
    return raw;
}

// With no frames, no optimisation has anything to work on: the call must neither throw nor send a
// single progress report.
TEST(FrameOptimizer, EmptyPictureIsLeftAlone)
{
    gif::TGifPicture picture;
    int reports = 0;
    picture.OnProgress = [&](const gif::TGifObject*, gif::TProgressStage, int, bool, const platform::TRect&,
                             const std::string&) { ++reports; };
    picture.OptimizeFrames(gif::kAllOptimizations, gif::rpNone);
    EXPECT_EQ(reports, 0);
}

TEST(FrameOptimizer, TidyDropsWhatHasNoEffect)
{
    gif::TGifPicture picture;
    // Frame 0 carries three items: a loop extension, a control extension whose transparent index 3
    // no pixel uses (every pixel is 1), and a comment. Frame 1 carries a second loop extension and
    // a control extension that sets nothing.
    gif::TGIFSubImage& first = AddFrame(picture, 0, 0, 4, 4, 4, Bytes(16, 1));
    first.ExtensionItems().AppendItem(std::make_unique<gif::TGIFAppExtNSLoop>(&first));
    Control(first, 5, 3);  // index 3 occurs nowhere
    auto comment = std::make_unique<gif::TGIFCommentExtension>(&first);
    comment->CommentLines = {"made by hand"};
    first.ExtensionItems().AppendItem(std::move(comment));
    gif::TGIFSubImage& second = AddFrame(picture, 0, 0, 4, 4, 4, Bytes(16, 2));
    second.ExtensionItems().AppendItem(std::make_unique<gif::TGIFAppExtNSLoop>(&second));
    Control(second, 0);  // no delay, no transparency, keep: says nothing

    // Without ofTidy everything stays.
    picture.OptimizeFrames(gif::ofSortColors, gif::rpNone);
    EXPECT_EQ(first.ExtensionItems().ItemCount(), 3);
    EXPECT_TRUE(first.IsTransparent());

    // Tidy clears the unused transparency and drops the comment. It keeps the loop extension first
    // and the delay of 5. On frame 1 both items go, since the loop extension is kept only on frame
    // 0.
    picture.OptimizeFrames(gif::ofTidy, gif::rpNone);
    EXPECT_FALSE(first.IsTransparent()) << "its transparent index is not used";
    ASSERT_EQ(first.ExtensionItems().ItemCount(), 2) << "the comment went";
    EXPECT_NE(dynamic_cast<gif::TGIFAppExtNSLoop*>(&first.ExtensionItems().ExtensionAt(0)), nullptr);
    EXPECT_EQ(first.ControlExtension()->DelayHundredths(), 5);
    EXPECT_EQ(second.ExtensionItems().ItemCount(), 0) << "loop off frame 0 and an empty control went";

    // A one-frame picture loses its looping extension and any plain control extension.
    gif::TGifPicture single;
    gif::TGIFSubImage& only = AddFrame(single, 0, 0, 2, 2, 2, {});
    only.ExtensionItems().AppendItem(std::make_unique<gif::TGIFAppExtNSLoop>(&only));
    // Neither the 300-hundredths delay nor the restore disposal keeps this opaque control
    // extension on a one-frame picture.
    Control(only, 300, -1, gif::gdRestoreBackground);
    single.OptimizeFrames(gif::ofTidy, gif::rpNone);
    EXPECT_EQ(only.ExtensionItems().ItemCount(), 0);
    // With no extensions left, the saved file begins with the GIF87a signature, read here from its
    // first six bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Save(single).data()), 6), "GIF87a");
}

TEST(FrameOptimizer, TidyDropsRestoresThatTheNextFrameCovers)
{
    struct Case {
        const char* name;
        platform::TRect next;
        bool nextTransparent;
        int disposal;
    };
    // Frame 0 is 4 x 4 at the origin with restore-background disposal, on an 8 x 8 screen. TRect
    // holds left, top, right and bottom, so the frames at (2, 2) and (5, 5) still fit. The restore
    // becomes 0 for an opaque next frame with the same rectangle or one inside it. It stays for a
    // partial overlap, a separate frame or a transparent next frame.
    const Case cases[] = {
        {"same rectangle", {0, 0, 4, 4}, false, 0},
        {"next frame inside", {1, 1, 3, 3}, false, 0},
        {"next frame only overlaps", {2, 2, 6, 6}, false, gif::gdRestoreBackground},
        {"next frame apart", {5, 5, 6, 6}, false, gif::gdRestoreBackground},
        {"next frame transparent", {0, 0, 4, 4}, true, gif::gdRestoreBackground},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        picture.SetWidth(8);
        picture.SetHeight(8);
        Control(AddFrame(picture, 0, 0, 4, 4, 2, {}), 5, -1, gif::gdRestoreBackground);
        gif::TGIFSubImage& next = AddFrame(picture, c.next.Left, c.next.Top, c.next.Width(), c.next.Height(), 2, {});
        Control(next, 5, c.nextTransparent ? 0 : -1);
        picture.OptimizeFrames(gif::ofTidy, gif::rpNone);
        EXPECT_EQ(picture.Frames().FrameAt(0).ControlExtension()->DisposalMethod(), c.disposal);
    }
}

TEST(FrameOptimizer, TrimRemovesEmptiedFramesAndKeepsTheirTime)
{
    gif::TGifPicture picture;
    // Frame 0 is fully opaque. Frame 1 has one pixel that is not the transparent index 3, at
    // column 3, row 2. Frame 2 is all index 3.
    Control(AddFrame(picture, 0, 0, 5, 5, 4, Bytes(25, 1)), 65535, 3);
    Bytes dot(25, 3);
    dot[2 * 5 + 3] = 2;
    Control(AddFrame(picture, 0, 0, 5, 5, 4, dot), 7, 3);
    Control(AddFrame(picture, 0, 0, 5, 5, 4, Bytes(25, 3)), 2, 3);  // nothing opaque
    // Trim crops frame 1 to its one pixel, (3, 2)-(4, 3), and removes frame 2, adding its delay of
    // 2 to frame 1's 7. The screen keeps its width of 5.
    picture.OptimizeFrames(gif::ofTrim, gif::rpNone);
    ASSERT_EQ(picture.Frames().ItemCount(), 2);
    EXPECT_EQ(picture.Frames().FrameAt(1).BoundsBox(), platform::Rect(3, 2, 4, 3));
    EXPECT_EQ(picture.Frames().FrameAt(1).ControlExtension()->DelayHundredths(), 9) << "7 + 2";
    EXPECT_EQ(picture.Width(), 5);

    // The first frame turned empty gives its time to none; a 16-bit sum wraps.
    gif::TGifPicture wrap;
    Control(AddFrame(wrap, 0, 0, 1, 1, 2, {0}), 65535, 1);
    Control(AddFrame(wrap, 0, 0, 1, 1, 2, {1}), 3, 1);
    // Frame 0's pixel 0 is opaque, while frame 1's only pixel is its transparent index, so frame 1
    // goes. Its 3 hundredths are added to 65535, and 65538 kept in 16 bits is 2.
    wrap.OptimizeFrames(gif::ofTrim, gif::rpNone);
    ASSERT_EQ(wrap.Frames().ItemCount(), 1);
    EXPECT_EQ(wrap.Frames().FrameAt(0).ControlExtension()->DelayHundredths(), 2);
}

// The custom method is refused when ofReduce comes alone, but not alongside ofTidy or with the
// octree method. Every report says "Optimizing...". The ending reports 0, 100, 100 show that the
// refused call still ends its progress, at 0.
TEST(FrameOptimizer, ReduceWithACustomPaletteIsRefused)
{
    gif::TGifPicture picture;
    AddFrame(picture, 0, 0, 1, 1, 2, {});
    std::vector<int> ends;
    picture.OnProgress = [&](const gif::TGifObject*, gif::TProgressStage stage, int percent, bool, const platform::TRect&,
                             const std::string& m) {
        EXPECT_EQ(m, "Optimizing...");
        if (stage == gif::TProgressStage::psEnding)
            ends.push_back(percent);
    };
    try {
        picture.OptimizeFrames(gif::ofReduce, gif::rpCustom);
        FAIL();
    } catch (const gif::GIFException& e) {
        EXPECT_STREQ(e.what(), "Invalid reduction method");
    }
    EXPECT_NO_THROW(picture.OptimizeFrames(gif::ofReduce | gif::ofTidy, gif::rpCustom));
    EXPECT_NO_THROW(picture.OptimizeFrames(gif::ofReduce, gif::rpOctree));
    EXPECT_EQ(ends, (std::vector<int>{0, 100, 100}));
}

TEST(FrameOptimizer, AnimationLooksTheSameAndShrinks)
{
    // 24 x 16, 8 colours per frame: a background, then frames that change a small area,
    // one that changes nothing, and one whose colours come in another order.
    const int w = 24, h = 16;
    gif::TGifPicture picture;
    Bytes base = Noise(w * h, 8, 1);
    Control(AddFrame(picture, 0, 0, w, h, 8, base), 10);
    picture.Frames().FrameAt(0).ExtensionItems().AppendItem(
        std::make_unique<gif::TGIFAppExtNSLoop>(&picture.Frames().FrameAt(0)));
    Bytes moved = base;
    // Rewrites the block of columns 10 to 15 and rows 5 to 8, which is the 6 x 4 size that the
    // optimised frame 1 is expected to have.
    for (int y = 5; y < 9; ++y)
        for (int x = 10; x < 16; ++x)
            moved[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>((x + y) % 8);
    Control(AddFrame(picture, 0, 0, w, h, 8, moved), 20);
    Control(AddFrame(picture, 0, 0, w, h, 8, moved), 30);  // unchanged: folds into the one before
    Bytes last = moved;
    // Frame 3 changes only the first and last pixel, at opposite corners. Adding 1 or 3 modulo 8
    // always gives a new value.
    last[0] = static_cast<uint8_t>((last[0] + 1) % 8);
    last[static_cast<size_t>(w * h - 1)] = static_cast<uint8_t>((last[w * h - 1] + 3) % 8);
    Control(AddFrame(picture, 0, 0, w, h, 8, last), 40);

    const Bytes before = Save(picture);
    picture.OptimizeFrames(gif::kAllOptimizations, gif::rpNone);
    const Bytes after = Save(picture);

    const DecodedGif original = DecodeWithGiflib(before);
    const DecodedGif optimized = DecodeWithGiflib(after);
    ASSERT_EQ(optimized.error, 0);
    // The optimised file shows three frames, matching the original's frames 0, 1 and 3. Frame 2
    // changed nothing, so its 30 hundredths join frame 1's 20, making 50.
    const auto wanted = Composite(original);
    const auto shown = Composite(optimized);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[0] == wanted[0]);
    EXPECT_TRUE(shown[1] == wanted[1]);
    EXPECT_TRUE(shown[2] == wanted[3]);
    EXPECT_EQ(optimized.frames[1].delay, 50) << "the unchanged frame's time went to the one before";
    EXPECT_EQ(optimized.frames[1].width, 6);
    EXPECT_EQ(optimized.frames[1].height, 4);
    EXPECT_LT(after.size(), before.size());
}

}  // namespace
