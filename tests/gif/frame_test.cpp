/*
 * Tests one image frame on its own: how its bounds resize the owning picture's logical screen and
 * raise warnings, how it writes its image descriptor and local colour table, which format version
 * it needs, and how resetting and copying treat its extensions and cached bitmap. SaveFrame
 * serializes a single frame to memory so descriptor bytes can be checked by offset. MakeFrame,
 * from the shared test support, builds frames with a local table of a given size. Frames are
 * always created against a picture, because bounds changes warn and resize the screen through it.
 */
#include <gtest/gtest.h>

#include "gif/application_extension.h"
#include "gif/bit_counts.h"
#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extensions.h"
#include "gif_test_support.h"

using namespace giftest;

namespace {

// Writes only this frame, not a whole file, so byte 0 is its image separator and byte 9 its packed
// field.
Bytes SaveFrame(gif::TGIFSubImage& frame)
{
    platform::TMemoryStream out;
    frame.SaveToStream(out);
    return out.Data();
}

TEST(Frame, DescriptorPackedByteAndCodeSize)
{
    // storedPacked is what the frame holds before saving and packed is the byte expected in the
    // output, because the writer works out the table, sort and size bits itself. For 2 colours the
    // size bits are 0 (2 entries), yet the code size is still 2, the smallest a GIF allows.
    struct Case {
        const char* name;
        int localColors;
        bool sorted;
        uint8_t storedPacked;
        uint8_t packed;
        int codeSize;
    };
    const Case cases[] = {
        {"256 local entries", 256, false, 0x00, 0x87, 8},
        {"sorted 256", 256, true, 0x00, 0xA7, 8},
        {"local table clears a stored interlace bit", 256, false, 0x40, 0x87, 8},
        {"2 colours", 2, false, 0x00, 0x80, 2},
        {"3 colours", 3, false, 0x00, 0x81, 2},
        {"17 colours", 17, false, 0x00, 0x84, 5},
        {"no local table keeps interlace and reserved bits", 0, false, 0xFF, 0x58, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        auto frame = MakeFrame(picture, 3, 2, c.localColors);
        frame->LocalColors().SetSorted(c.sorted);
        // Set after the colours, so the writer rather than this stored value decides the
        // colour-table bits. A local table clears a stored interlace bit. Without a table, the
        // interlace and reserved bits pass through and the table, sort and size bits are cleared,
        // so 0xFF becomes 0x58.
        frame->SetPackedFields(c.storedPacked);
        const Bytes bytes = SaveFrame(*frame);
        ASSERT_GT(bytes.size(), 10u);
        EXPECT_EQ(bytes[0], 0x2C);
        EXPECT_EQ(bytes[9], c.packed);
        // The local table lies between the 10-byte descriptor and the minimum code size, at 3
        // bytes per entry padded to a power of two. For 17 colours the packed 0x84 declares 32
        // entries, which is 96 bytes, so the code size is read at byte 106.
        const size_t table = c.localColors ? 3u << gif::BitsForColors(c.localColors) : 0;
        EXPECT_EQ(bytes[10 + table], c.codeSize);
    }
}

TEST(Frame, BoundsGrowTheScreenWithWarnings)
{
    gif::TGifPicture picture;
    std::vector<std::string> warnings;
    // Collects warning texts so the test can check which bounds changes were reported, and in what
    // order.
    picture.OnGifWarning = [&](const gif::TGifObject*, int, const std::string& m) { warnings.push_back(m); };

    // The frame is not in the picture yet when it is sized, and the screen grows to 10 x 5 without
    // any warning.
    auto first = std::make_unique<gif::TGIFSubImage>(&picture);
    first->SetBoundValue(gif::TGIFSubImage::bvWidth, 10);
    first->SetBoundValue(gif::TGIFSubImage::bvHeight, 5);
    EXPECT_EQ(first->PixelCount(), 50);
    EXPECT_EQ(picture.Width(), 10);
    EXPECT_EQ(picture.Height(), 5);
    EXPECT_TRUE(warnings.empty());
    picture.AppendFrame(std::move(first));

    // Twelve columns are wider than the 10-column screen, which now holds a frame, so the screen
    // widens and both warnings arrive in this order.
    auto second = MakeFrame(picture, 12, 5, 2);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Image width too small for contained frames",
                                                  "Image exceeds Logical Screen size"}));
    EXPECT_EQ(picture.Width(), 12);

    // Only a new size drops the indices.
    second->PixelData()[0] = 1;
    // Moving the frame keeps its pixel indices but widens the screen to left plus width, 3 + 12 =
    // 15.
    second->SetBoundValue(gif::TGIFSubImage::bvLeft, 3);
    EXPECT_EQ(second->PixelIndexAt(0, 0), 1);
    EXPECT_EQ(picture.Width(), 15);
    // A new width reallocates the indices, 20 x 5 = 100 of them, all back to 0.
    second->SetBoundValue(gif::TGIFSubImage::bvWidth, 20);
    EXPECT_EQ(second->PixelCount(), 100);
    EXPECT_EQ(second->PixelIndexAt(0, 0), 0);
    // 9 names no bound, so the set is ignored and the read gives 0; the box still spans from left
    // 3 to 3 + 20 = 23.
    second->SetBoundValue(9, 100);
    EXPECT_EQ(second->BoundValue(9), 0);
    EXPECT_EQ(second->BoundsBox(), platform::Rect(3, 0, 23, 5));
}

TEST(Frame, SizesBeyondSixteenBitsAreRefused)
{
    // ok marks bounds that fit 16-bit fields, where left plus width and top plus height must also
    // stay at or below 65535.
    struct Case { const char* name; int left, top, width, height; bool ok; };
    const Case cases[] = {
        {"largest side", 0, 0, 65535, 1, true},
        {"right edge at 65535", 65000, 0, 535, 1, true},
        {"width 65536", 0, 0, 65536, 1, false},
        {"height 65536", 0, 0, 1, 65536, false},
        {"left + width above 65535", 65535, 0, 1, 1, false},
        {"top + height above 65535", 0, 60000, 1, 6000, false},
        {"negative", -1, 0, 1, 1, false},
    };
    for (const auto& c : cases) {
        gif::TGifPicture picture;
        gif::TGIFSubImage frame(&picture);
        if (c.ok) {
            EXPECT_NO_THROW(frame.ApplyBounds(c.left, c.top, c.width, c.height)) << c.name;
            continue;
        }
        // Refused bounds raise GIFException, and the checks after the catch show that neither the
        // frame nor the screen keeps any part of them.
        try {
            frame.ApplyBounds(c.left, c.top, c.width, c.height);
            ADD_FAILURE() << c.name;
        } catch (const gif::GIFException& e) {
            EXPECT_STREQ(e.what(), "Invalid image dimensions") << c.name;
        }
        EXPECT_EQ(frame.Width(), 0) << c.name;
        EXPECT_EQ(picture.Width(), 0) << c.name;
    }
}

TEST(Frame, PixelAccessOutsideTheFrameFails)
{
    gif::TGifPicture picture;
    auto frame = MakeFrame(picture, 4, 3, 2);
    // One step past each edge of the 4 x 3 frame, in each direction.
    const std::pair<int, int> outside[] = {{4, 0}, {-1, 0}, {0, 3}, {0, -1}};
    for (auto [x, y] : outside) {
        try {
            frame->PixelIndexAt(x, y);
            ADD_FAILURE() << x << "," << y;
        } catch (const gif::GIFException& e) {
            EXPECT_STREQ(e.what(), "Invalid pixel coordinates");
        }
    }
    // Row 3 is one past the last row, and a frame with no size has no row 0 at all.
    EXPECT_THROW(frame->RowPointer(3), gif::GIFException);
    gif::TGIFSubImage empty(&picture);
    EXPECT_THROW(empty.RowPointer(0), gif::GIFException);
}

TEST(Frame, NewFrameIsBlankAndWritesNothing)
{
    gif::TGifPicture picture;
    gif::TGIFSubImage frame(&picture);
    EXPECT_TRUE(frame.IsBlank());
    EXPECT_EQ(frame.Descriptor().Separator, 0x2C);
    EXPECT_EQ(frame.NeededVersion(), gif::gsv87a);
    // A blank frame without extensions writes no bytes, not even an image separator.
    EXPECT_TRUE(SaveFrame(frame).empty());
}

TEST(Frame, VersionNeeded)
{
    gif::TGifPicture picture;
    auto plain = MakeFrame(picture, 1, 1, 2);
    EXPECT_EQ(plain->NeededVersion(), gif::gsv87a);
    // A sorted local table or any extension raises the version needed from 87a to 89a.
    plain->LocalColors().SetSorted(true);
    EXPECT_EQ(plain->NeededVersion(), gif::gsv89a);
    auto withComment = MakeFrame(picture, 1, 1, 2);
    withComment->ExtensionItems().AppendItem(std::make_unique<gif::TGIFCommentExtension>(withComment.get()));
    EXPECT_EQ(withComment->NeededVersion(), gif::gsv89a);
}

TEST(Frame, ResetKeepsPlaceButDropsEverythingElse)
{
    gif::TGifPicture picture;
    auto frame = MakeFrame(picture, 4, 3, 2);
    frame->SetBoundValue(gif::TGIFSubImage::bvLeft, 2);
    auto control = std::make_unique<gif::TGIFGraphicControlExtension>(frame.get());
    control->MarkTransparent(true);
    frame->ExtensionItems().AppendItem(std::move(control));
    // Builds the cached bitmap so the test can show that the reset drops it.
    frame->FreshBitmap();
    // Left survives the reset. Size, pixels, colours, extensions, the control extension pointer,
    // transparency and the cached bitmap are all dropped.
    frame->ResetFrame();
    EXPECT_EQ(frame->Left(), 2);
    EXPECT_EQ(frame->Width(), 0);
    EXPECT_EQ(frame->PixelCount(), 0);
    EXPECT_EQ(frame->LocalColors().Count(), 0);
    EXPECT_EQ(frame->ExtensionItems().ItemCount(), 0);
    EXPECT_EQ(frame->ControlExtension(), nullptr);
    EXPECT_FALSE(frame->IsTransparent());
    EXPECT_FALSE(frame->BitmapCached());
}

TEST(FrameCopy, DeepCopyOwnsItsExtensions)
{
    gif::TGifPicture picture;
    // 17 colours over 20 pixels from seed 9, plus a top offset of 3, so that placement is copied
    // too.
    auto source = MakeFrame(picture, 5, 4, 17, Noise(20, 17, 9));
    source->SetBoundValue(gif::TGIFSubImage::bvTop, 3);
    auto loop = std::make_unique<gif::TGIFAppExtNSLoop>(source.get());
    loop->LoopCount = 3;
    source->ExtensionItems().AppendItem(std::move(loop));
    auto control = std::make_unique<gif::TGIFGraphicControlExtension>(source.get());
    control->MarkTransparent(true);
    control->ChooseTransparentIndex(16);
    control->SetDelayHundredths(12);
    source->ExtensionItems().AppendItem(std::move(control));
    // Gives the source a cached bitmap so the copy's cache can be checked to be a separate object.
    source->FreshBitmap() = platform::TBitmap(2, 2, platform::TPixelFormat::pf8bit);

    gif::TGifPicture other;
    // The copy belongs to another picture, and Assign leaves that picture's screen size alone.
    gif::TGIFSubImage copy(&other);
    copy.Assign(source.get());
    EXPECT_EQ(copy.Top(), 3);
    EXPECT_EQ(other.Height(), 0) << "the copy does not touch the screen";
    EXPECT_TRUE(copy.IsTransparent());
    ASSERT_EQ(copy.ExtensionItems().ItemCount(), 2);
    ASSERT_NE(copy.ControlExtension(), nullptr);
    EXPECT_NE(copy.ControlExtension(), source->ControlExtension());
    // The copy's control extension pointer must point at its own second list item, and that item's
    // owner must be the copy, not the source.
    EXPECT_EQ(copy.ControlExtension(), &copy.ExtensionItems().ExtensionAt(1));
    EXPECT_EQ(copy.ControlExtension()->TransparentIndex(), 16);
    EXPECT_EQ(copy.ControlExtension()->Frame(), &copy);
    EXPECT_EQ(dynamic_cast<gif::TGIFAppExtNSLoop&>(copy.ExtensionItems().ExtensionAt(0)).LoopCount, 3);
    EXPECT_EQ(copy.LocalColors().Count(), 17);
    ASSERT_TRUE(copy.BitmapCached());
    EXPECT_NE(copy.CachedBitmap(), source->CachedBitmap());
    // Equal saved bytes show that the copy writes exactly what the source does.
    EXPECT_EQ(SaveFrame(copy), SaveFrame(*source));

    // Destroying the source shows the copy holds none of the source's extensions.
    source.reset();
    EXPECT_EQ(copy.ControlExtension()->TransparentIndex(), 16) << "nothing shared with the source";

    copy.Assign(&copy);
    EXPECT_EQ(copy.ExtensionItems().ItemCount(), 2) << "assigning itself changes nothing";
    // Assigning null clears the copy back to a blank frame without extensions.
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.IsBlank());
    EXPECT_EQ(copy.ExtensionItems().ItemCount(), 0);
}

TEST(FrameCopy, BlankFrameKeepsItsExtensions)
{
    gif::TGifPicture picture;
    // A frame with extensions but no image, the shape a comment between frames takes.
    gif::TGIFSubImage source(&picture);
    auto comment = std::make_unique<gif::TGIFCommentExtension>(&source);
    comment->CommentLines = {"between frames"};
    source.ExtensionItems().AppendItem(std::move(comment));
    gif::TGIFSubImage copy(&picture);
    copy.Assign(&source);
    EXPECT_TRUE(copy.IsBlank());
    EXPECT_EQ(SaveFrame(copy), SaveFrame(source));
}

}  // namespace
