// Whole files: the layout the converter writes, byte for byte, and the picture's save,
// copy and settings.
#include <gtest/gtest.h>

#include <filesystem>

#include "gif/application_extension.h"
#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/lzw_encoder.h"
#include "gif/text_extensions.h"
#include "gif_test_support.h"
#include "support/test_files.h"

using namespace giftest;

namespace {

// A frame as the animation builder leaves it: 256 local colours, a looping extension
// on frame 0 and a graphic control extension on every frame.
void AddAnimationFrame(gif::TGifPicture& picture, int w, int h, const Bytes& pixels, uint16_t delay,
                       bool transparent, bool dispose)
{
    // 256 local colours, so every frame gets a full-size local table of 768 bytes.
    auto frame = MakeFrame(picture, w, h, 256, pixels);
    gif::TGIFSubImage* raw = frame.get();
    // AppendFrame returns the new frame's position, and only position 0 receives the looping
    // extension.
    const int index = picture.AppendFrame(std::move(frame));
    if (index == 0)
        raw->ExtensionItems().AppendItem(std::make_unique<gif::TGIFAppExtNSLoop>(raw));
    auto control = std::make_unique<gif::TGIFGraphicControlExtension>(raw);
    control->SetDelayHundredths(delay);
    if (transparent) {
        control->MarkTransparent(true);
        // The index of the bottom-left pixel becomes transparent. Disposal is set only for
        // transparent frames, so an opaque frame keeps the default whatever dispose says.
        control->ChooseTransparentIndex(raw->PixelIndexAt(0, h - 1));
        if (dispose)
            control->SetDisposalMethod(gif::gdRestoreBackground);
    }
    raw->ExtensionItems().AppendItem(std::move(control));
}

// Encodes the pixels alone with minimum code size 8, no interlace and 256 colours, which gives the
// image data expected inside the saved file.
Bytes ImageData(int w, int h, const Bytes& pixels)
{
    platform::TMemoryStream out;
    gif::TLZWEncoder encoder;
    encoder.EncodeFrame(out, 8, w, h, false, pixels.data(), 256);
    return out.Data();
}

// Does no bounds checks; callers must pass a range that lies inside b.
Bytes Slice(const Bytes& b, size_t from, size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

TEST(GifFile, TwoFrameAnimationByteForByte)
{
    const int w = 3, h = 2;
    const Bytes pixels0 = {0, 1, 2, 3, 4, 5};
    const Bytes pixels1 = {9, 9, 9, 7, 9, 9};
    gif::TGifPicture picture;
    AddAnimationFrame(picture, w, h, pixels0, 12, false, true);
    AddAnimationFrame(picture, w, h, pixels1, 6553, true, true);
    const Bytes file = Save(picture);

    const Bytes data0 = ImageData(w, h, pixels0);
    const Bytes data1 = ImageData(w, h, pixels1);
    // Frame 1 starts after a 13-byte header with no global table, a 19-byte looping extension, an
    // 8-byte control extension, a 10-byte descriptor and a 768-byte local table (13 + 19 + 8 + 10
    // + 768 = 818), followed by frame 0's image data.
    const size_t frame1 = 818 + data0.size();
    // Frame 1 adds its control extension, descriptor, table and data; the final 1 is the trailer.
    ASSERT_EQ(file.size(), frame1 + 8 + 10 + 768 + data1.size() + 1);

    EXPECT_EQ(Hex(Slice(file, 0, 13)), "47 49 46 38 39 61 03 00 02 00 77 00 00");
    EXPECT_EQ(Hex(Slice(file, 13, 3)), "21 FF 0B");
    EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 27), "NETSCAPE2.0");
    EXPECT_EQ(Hex(Slice(file, 27, 5)), "03 01 00 00 00");
    EXPECT_EQ(Hex(Slice(file, 32, 8)), "21 F9 04 00 0C 00 00 00") << "opaque: no disposal whatever was asked";
    EXPECT_EQ(Hex(Slice(file, 40, 10)), "2C 00 00 00 00 03 00 02 00 87");
    EXPECT_EQ(Slice(file, 50, 3), (Bytes{0, 255, 0}));  // first grey of the map
    EXPECT_EQ(Slice(file, 818, data0.size()), data0);
    // Image data opens with the minimum code size, which is 8 for a 256-colour table.
    EXPECT_EQ(file[818], 0x08);

    // A delay of 6553 needs both bytes of the delay field, so their order is checked too.
    EXPECT_EQ(Hex(Slice(file, frame1, 8)), "21 F9 04 09 99 19 07 00") << "transparent index of the bottom-left pixel";
    EXPECT_EQ(Hex(Slice(file, frame1 + 8, 10)), "2C 00 00 00 00 03 00 02 00 87");
    EXPECT_EQ(Slice(file, frame1 + 18 + 768, data1.size()), data1);
    EXPECT_EQ(file.back(), 0x3B);
}

TEST(GifFile, VersionFollowsTheFrames)
{
    gif::TGifPicture picture;
    // One frame with an unsorted 2-colour local table and no extensions needs only 87a.
    picture.AppendFrame(MakeFrame(picture, 2, 2, 2));
    const Bytes plain = Save(picture);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 6), "GIF87a");
    // Sorting the table makes the next save write an 89a header.
    picture.Frames().FrameAt(0).LocalColors().SetSorted(true);
    const Bytes sorted = Save(picture);
    EXPECT_EQ(std::string(sorted.begin(), sorted.begin() + 6), "GIF89a");
}

TEST(GifFile, EmptyFrameWritesOnlyItsExtensions)
{
    gif::TGifPicture picture;
    picture.AppendFrame(MakeFrame(picture, 2, 2, 2));
    // A frame with no image, holding only a comment, placed between two real frames.
    auto empty = std::make_unique<gif::TGIFSubImage>(&picture);
    auto comment = std::make_unique<gif::TGIFCommentExtension>(empty.get());
    // 300 bytes of text must be split into sub-blocks of at most 255 bytes.
    comment->CommentLines = {std::string(300, 'c')};
    empty->ExtensionItems().AppendItem(std::move(comment));
    picture.AppendFrame(std::move(empty));
    picture.AppendFrame(MakeFrame(picture, 2, 2, 2, {1, 1, 1, 1}));
    const Bytes file = Save(picture);

    // giflib sees only the two frames with images, so the third appended frame is its second.
    const DecodedGif decoded = DecodeWithGiflib(file);
    ASSERT_EQ(decoded.error, 0);
    ASSERT_EQ(decoded.frames.size(), 2u);
    EXPECT_EQ(decoded.frames[1].pixels, (Bytes{1, 1, 1, 1}));
    // The comment: 255 bytes, 45 bytes, terminator.
    const Bytes head = {0x21, 0xFE, 255};
    // Finds the comment extension by its introducer, its label and a first sub-block length of
    // 255.
    auto at = std::search(file.begin(), file.end(), head.begin(), head.end());
    ASSERT_NE(at, file.end());
    const size_t pos = static_cast<size_t>(at - file.begin());
    EXPECT_EQ(file[pos + 3 + 255], 45);
    EXPECT_EQ(file[pos + 3 + 255 + 1 + 45], 0);
    // The comment's terminator is followed directly by the next image separator, with no
    // descriptor from the blank frame.
    EXPECT_EQ(file[pos + 3 + 255 + 1 + 45 + 1], 0x2C);
}

TEST(GifFile, PictureWithoutFramesWritesNothing)
{
    gif::TGifPicture picture;
    std::vector<std::string> stages;
    // Records the message, stage and percent of each progress report.
    picture.OnProgress = [&](const gif::TGifObject*, gif::TProgressStage stage, int percent, bool, const platform::TRect&,
                             const std::string& message) {
        stages.push_back(message + " " + std::to_string(static_cast<int>(stage)) + " " + std::to_string(percent));
    };
    platform::TMemoryStream out;
    try {
        // With no frames there is no version to write, so saving fails before any byte is written.
        picture.SaveToStream(out);
        FAIL();
    } catch (const gif::GIFException& e) {
        EXPECT_STREQ(e.what(), "Unsupported GIF version");
    }
    EXPECT_TRUE(out.Data().empty());
    // Saving still reports its start and end stages, both at 0 percent.
    EXPECT_EQ(stages, (std::vector<std::string>{"Saving... 0 0", "Saving... 2 0"}));

    // A file of that name keeps its old content, and no temporary file is left.
    const testsupport::TempDir folder;
    const std::string path = folder / "out.gif";
    testsupport::WriteFileText(path, "old");
    EXPECT_THROW(picture.SaveToFile(path), gif::GIFException);
    EXPECT_EQ(testsupport::ReadFileText(path), "old");
    // Exactly one entry is left in the folder: the old file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator{}), 1);
}

TEST(GifItem, SavesAndLoadsItselfAsAFile)
{
    const testsupport::TempDir folder;
    const std::string path = folder / "control.bin";
    gif::TGifPicture picture;
    gif::TGIFSubImage frame(&picture);
    // A control extension saved and loaded as a file of its own, outside any picture file.
    gif::TGIFGraphicControlExtension control(&frame);
    control.SetDelayHundredths(77);
    control.SaveItemToFile(path);
    EXPECT_EQ(Hex(testsupport::ReadFileBytes(path)), "21 F9 04 00 4D 00 00 00");
    gif::TGIFGraphicControlExtension back(&frame);
    back.LoadItemFromFile(path);
    EXPECT_EQ(back.DelayHundredths(), 77);
    // A frame read from that file is the extension alone, without an image.
    frame.LoadItemFromFile(path);
    EXPECT_EQ(frame.ExtensionItems().ItemCount(), 1);
    EXPECT_TRUE(frame.IsBlank());
}

TEST(GifPicture, AssignCopiesSettingsButNoHandlers)
{
    gif::TGifPicture source;
    AddAnimationFrame(source, 8, 6, Noise(48, 256, 1), 10, true, true);
    AddAnimationFrame(source, 8, 6, Noise(48, 256, 2), 20, false, false);
    source.GlobalColors().AppendColor(platform::RGB(1, 2, 3));
    // Settings are given non-default values so the copy can show which ones Assign carries over.
    source.Header().ScreenDescriptor.PixelAspect = 49;
    source.PaintOptions = 0x0001;
    source.ReductionPalette = gif::rpWebSafe;
    source.DitherKind = gif::dkBurkes;
    source.PinnedFrame = 1;
    source.PainterPriority = 5;
    source.PaintBackground = platform::RGB(4, 5, 6);
    source.PaletteBits = 4;
    source.PlaybackSpeed = 50;
    source.FrameEncoding = gif::feRle;
    int warnings = 0, progress = 0;
    // Counting handlers; the copy must not inherit them.
    source.OnGifWarning = [&](const gif::TGifObject*, int, const std::string&) { ++warnings; };
    source.OnProgress = [&](const gif::TGifObject*, gif::TProgressStage, int, bool, const platform::TRect&,
                            const std::string& m) {
        // Assign reports through the source's handler, with this message.
        EXPECT_EQ(m, "Copying...");
        ++progress;
    };

    gif::TGifPicture copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.PaintOptions, 0x0001);
    EXPECT_EQ(copy.ReductionPalette, gif::rpWebSafe);
    EXPECT_EQ(copy.DitherKind, gif::dkBurkes);
    EXPECT_EQ(copy.PinnedFrame, 1);
    EXPECT_EQ(copy.PainterPriority, 5);
    EXPECT_EQ(copy.PaintBackground, platform::RGB(4, 5, 6));
    EXPECT_EQ(copy.PaletteBits, gif::kDefaultPaletteBits) << "not copied";
    EXPECT_EQ(copy.PlaybackSpeed, gif::kDefaultPlaybackSpeed) << "not copied";
    EXPECT_EQ(copy.FrameEncoding, gif::feLzw) << "not copied";
    EXPECT_FALSE(copy.OnGifWarning);
    EXPECT_FALSE(copy.OnProgress);
    EXPECT_EQ(progress, 4) << "start, two frames, end: through the source's handler";
    EXPECT_EQ(copy.Header().ScreenDescriptor.PixelAspect, 49);
    ASSERT_EQ(copy.Frames().ItemCount(), 2);
    EXPECT_EQ(copy.Frames().FrameAt(1).Image(), &copy);

    // The copy's extensions were rebuilt from their bytes: saving gives the same file.
    source.FrameEncoding = gif::feLzw;
    // The copy has the default LZW encoding, so the source is switched to match before the bytes
    // are compared. The progress handler is removed so that saving the source does not fail the
    // message check above.
    source.OnProgress = nullptr;
    EXPECT_EQ(Save(copy), Save(source));
    EXPECT_EQ(warnings, 0);

    // Assigning null empties the picture and shrinks its screen to 0.
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.Width(), 0);
}

TEST(GifPicture, ScreenSettersRespectTheFrames)
{
    gif::TGifPicture picture;
    auto frame = MakeFrame(picture, 10, 5, 2);
    frame->SetBoundValue(gif::TGIFSubImage::bvLeft, 4);
    picture.AppendFrame(std::move(frame));
    // The screen width is left plus width, 4 + 10 = 14.
    EXPECT_EQ(picture.Width(), 14);
    // Anything below 14 would cut off the frame, and 0 is refused with the same message.
    for (int bad : {13, 0}) {
        try {
            picture.SetWidth(bad);
            ADD_FAILURE() << bad;
        } catch (const gif::GIFException& e) {
            EXPECT_STREQ(e.what(), "Image width too small for contained frames");
        }
    }
    EXPECT_THROW(picture.SetHeight(4), gif::GIFException);
    // 65536 does not fit the 16-bit screen field; after these refusals the width is still 14.
    EXPECT_THROW(picture.SetWidth(65536), gif::GIFException);
    EXPECT_EQ(picture.Width(), 14);
    // A wider screen is allowed and written into the file, as giflib reads it back.
    picture.SetWidth(20);
    EXPECT_EQ(picture.Width(), 20);
    EXPECT_EQ(DecodeWithGiflib(Save(picture)).width, 20);
}

TEST(GifPicture, ListsFreeFrontToBackAndDetachHandsOver)
{
    gif::TGifPicture picture;
    for (int i = 0; i < 3; ++i)
        picture.AppendFrame(MakeFrame(picture, 1, 1, 2));
    gif::TGIFSubImage* middle = &picture.Frames().FrameAt(1);
    int former = -1;
    // DetachFrame hands the frame's ownership to the caller and reports its former position
    // through the second argument.
    std::unique_ptr<gif::TGIFSubImage> detached = picture.Frames().DetachFrame(middle, &former);
    EXPECT_EQ(former, 1);
    EXPECT_EQ(detached.get(), middle);
    EXPECT_EQ(picture.Frames().ItemCount(), 2);
    // A frame no longer in the list is not found: the result is nullptr and the position is set to
    // -1.
    EXPECT_EQ(picture.Frames().DetachFrame(middle, &former), nullptr);
    EXPECT_EQ(former, -1);
    // Two frames remain, so position 2 is out of range.
    EXPECT_THROW(picture.Frames().FrameAt(2), gif::EListError);
}

}  // namespace
