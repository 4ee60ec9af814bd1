// Reading GIF files: what our encoder, giflib and ImageMagick write comes back as the
// same frames, indices and extensions; damaged files read as far as they go or fail with
// the reader's messages, and never ask for more memory than the limits allow.
#include <gtest/gtest.h>

#include "gif/application_extension.h"
#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extensions.h"
#include "gif_test_support.h"
#include "support/test_files.h"

using namespace giftest;

namespace {

// A picture loaded from bytes, with the warnings it gave.
struct Loaded {
    gif::TGifPicture picture;
    std::vector<std::string> warnings;

    // The warning handler is installed before loading, so warnings raised while reading are
    // captured. A failed load throws GIFException out of this constructor, which the limits test
    // relies on.
    explicit Loaded(const Bytes& file, const gif::TGifReadLimits& limits = {})
    {
        picture.OnGifWarning = [this](const gif::TGifObject*, int, const std::string& m) { warnings.push_back(m); };
        platform::TMemoryStream in(file);
        picture.LoadFromStream(in, limits);
    }
    gif::TGIFSubImage& Frame(int i) { return picture.Frames().FrameAt(i); }
    // Copies PixelCount indices of frame i into a byte vector, so frames can be compared by value.
    Bytes Pixels(int i) { return Bytes(Frame(i).PixelData(), Frame(i).PixelData() + Frame(i).PixelCount()); }
};

// Names an extension's class so the lists of two pictures can be compared item by item; anything
// unmatched is "?".
const char* ClassName(const gif::TGIFExtension& e)
{
    if (dynamic_cast<const gif::TGIFGraphicControlExtension*>(&e))
        return "control";
    if (dynamic_cast<const gif::TGIFAppExtNSLoop*>(&e))
        return "loop";
    if (dynamic_cast<const gif::TGIFUnknownAppExtension*>(&e))
        return "unknown app";
    if (dynamic_cast<const gif::TGIFCommentExtension*>(&e))
        return "comment";
    if (dynamic_cast<const gif::TGIFTextExtension*>(&e))
        return "text";
    return "?";
}

// A hand-made code stream for minimum code size 2 (Clear 4, End 5), each code at the
// width a decoder reads it with: the table gains an entry for every code but the first
// after a Clear, and the width grows when the next free code reaches a power of two.
Bytes Codes(const std::vector<int>& codes)
{
    Bytes out;
    uint32_t acc = 0;
    // Codes start 3 bits wide, one more than the minimum code size, and after Clear 4 and End 5
    // the first free table entry is 6.
    int bits = 0, width = 3, next = 6;
    bool first = true;
    for (int code : codes) {
        // Codes are packed least significant bit first; each full byte leaves the accumulator from
        // the bottom.
        acc |= static_cast<uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
        // Clear resets the width, the next free entry and the first-code rule, just as a decoder
        // does.
        if (code == 4) {
            width = 3;
            next = 6;
            first = true;
        } else if (code != 5) {
            // Example: Codes({4, 2, 2, 2, 2}) writes Clear and the first 2 at 3 bits. The second 2
            // makes next 7, and the third makes next 8, which equals 1 << 3, so the last 2 goes
            // out at 4 bits: 3 + 3 + 3 + 3 + 4 = 16 bits. The 4096 and 12 checks stop growth at 12
            // bits.
            if (!first && next < 4096 && ++next == (1 << width) && width < 12)
                ++width;
            first = false;
        }
    }
    // A partial last byte is flushed with its upper bits zero.
    if (bits > 0)
        out.push_back(static_cast<uint8_t>(acc));
    return out;
}
// Clear, count single codes of index, End.
Bytes SingleCodes(int count, int index)
{
    // Each single index code decodes to one pixel, so count codes give count pixels.
    std::vector<int> codes = {4};
    codes.insert(codes.end(), static_cast<size_t>(count), index);
    codes.push_back(5);
    return Codes(codes);
}

// Data as sub-blocks of at most blockSize bytes, without the terminator.
Bytes SubBlocks(const Bytes& data, size_t blockSize = 255)
{
    // Each block is a length byte followed by up to blockSize bytes, so 300 bytes at the default
    // size become a 255-byte block and a 45-byte block. Callers add the 0 terminator themselves,
    // which lets damaged streams leave it out.
    Bytes out;
    for (size_t i = 0; i < data.size(); i += blockSize) {
        const size_t n = std::min(blockSize, data.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(i), data.begin() + static_cast<ptrdiff_t>(i + n));
    }
    return out;
}

// GIF89a, a w x h screen with a global table of four colours.
Bytes Head(int w, int h)
{
    // Sizes go into the low byte only, so w and h must stay below 256. Packed 0x81 sets the
    // global-table flag with size bits 1, meaning four entries, so 12 colour bytes follow.
    return {'G', 'I', 'F', '8', '9', 'a', static_cast<uint8_t>(w), 0, static_cast<uint8_t>(h), 0, 0x81, 0, 0,
            0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
}
Bytes Descriptor(int left, int top, int w, int h, uint8_t packed = 0)
{
    // Separator, then left, top, width and height as little-endian 16-bit fields with only their
    // low byte used, then the packed field; values must stay below 256.
    return {0x2C, static_cast<uint8_t>(left), 0, static_cast<uint8_t>(top), 0, static_cast<uint8_t>(w), 0,
            static_cast<uint8_t>(h), 0, packed};
}
Bytes Control(int transparentIndex)
{
    // A graphic control extension with zero delay. An index of -1 means opaque; any other index
    // sets the transparency flag and is stored as the transparent index.
    return {0x21, 0xF9, 4, static_cast<uint8_t>(transparentIndex >= 0 ? 1 : 0), 0, 0,
            static_cast<uint8_t>(transparentIndex >= 0 ? transparentIndex : 0), 0};
}
void AddFrame(gif::TGifPicture& picture, int left, int top, int w, int h, int colors, const Bytes& pixels)
{
    // Frames with 0 colours get no local table and index the picture's global one.
    auto frame = MakeFrame(picture, w, h, colors, pixels);
    frame->SetBoundValue(gif::TGIFSubImage::bvLeft, left);
    frame->SetBoundValue(gif::TGIFSubImage::bvTop, top);
    picture.AppendFrame(std::move(frame));
}

// Appends an Ext owned by the frame and returns a reference for setting its fields; the reference
// stays valid while the frame keeps the extension.
template <class Ext>
Ext& Append(gif::TGIFSubImage& frame)
{
    auto ext = std::make_unique<Ext>(&frame);
    Ext& raw = *ext;
    frame.ExtensionItems().AppendItem(std::move(ext));
    return raw;
}

TEST(GifReader, ReadsBackWhatTheEncoderWrote)
{
    struct Case {
        const char* name;
        // build fills the original picture; each result is saved, read back and compared, then
        // saved again.
        void (*build)(gif::TGifPicture&);
    };
    const Case cases[] = {
        {"animation as the converter writes it",
         [](gif::TGifPicture& p) {
             for (int f = 0; f < 3; ++f) {
                 AddFrame(p, 0, 0, 40, 30, 256, Noise(1200, 256, static_cast<uint32_t>(f + 7)));
                 gif::TGIFSubImage& frame = p.Frames().FrameAt(f);
                 if (f == 0)
                     Append<gif::TGIFAppExtNSLoop>(frame);
                 auto& control = Append<gif::TGIFGraphicControlExtension>(frame);
                 control.SetDelayHundredths(static_cast<uint16_t>(5 + f));
                 control.MarkTransparent(f > 0);
                 // Frame 0 is opaque, and f * 40 stays below 256 for the frames that are
                 // transparent.
                 control.ChooseTransparentIndex(static_cast<uint8_t>(f * 40));
                 control.SetDisposalMethod(f == 2 ? gif::gdRestoreBackground : gif::gdUnspecified);
             }
         }},
        {"global table, interlaced frames of every height up to 9",
         [](gif::TGifPicture& p) {
             for (int i = 0; i < 16; ++i)
                 p.GlobalColors().AppendColor(platform::RGB(static_cast<uint8_t>(i * 16), 3, 4));
             // Each row holds its own y, so a row placed in the wrong interlace pass shows up as a
             // wrong value. Heights 1 to 9 split the passes differently, and left h puts each
             // frame at a different position.
             for (int h = 1; h <= 9; ++h) {
                 Bytes rows;
                 for (int y = 0; y < h; ++y)
                     rows.insert(rows.end(), 5, static_cast<uint8_t>(y));
                 AddFrame(p, h, 0, 5, h, 0, rows);
                 p.Frames().FrameAt(h - 1).SetPackedFields(0x40);
             }
         }},
        {"small tables at offsets",
         [](gif::TGifPicture& p) {
             AddFrame(p, 0, 0, 7, 5, 2, Noise(35, 2, 1));
             AddFrame(p, 3, 2, 6, 4, 3, Noise(24, 3, 2));
             AddFrame(p, 10, 20, 33, 17, 17, Noise(33 * 17, 17, 3));
             // Sorting is kept only in the packed field and must survive the round trip byte for
             // byte.
             p.Frames().FrameAt(2).LocalColors().SetSorted(true);
         }},
        {"every extension class, and a frame of extensions only",
         [](gif::TGifPicture& p) {
             AddFrame(p, 0, 0, 4, 4, 4, Noise(16, 4, 5));
             gif::TGIFSubImage& first = p.Frames().FrameAt(0);
             Append<gif::TGIFCommentExtension>(first).CommentLines = {"made by", std::string(300, 'x')};
             auto& text = Append<gif::TGIFTextExtension>(first);
             text.TextBlock.Left = 1;
             text.TextBlock.CellWidth = 8;
             text.TextLines = {"hello"};
             auto& app = Append<gif::TGIFUnknownAppExtension>(first);
             app.Identifier = gif::AppIdent("XMP DataXMP");
             // One short block and one of the full 255 bytes, the longest a sub-block can be.
             app.Blocks = {{Bytes{1, 2, 3}}, {Bytes(255, 9)}};
             AddFrame(p, 1, 1, 3, 3, 2, Noise(9, 2, 6));
             // Only a last frame can be extensions alone: anywhere else its extensions
             // belong to the image that follows.
             auto tail = std::make_unique<gif::TGIFSubImage>(&p);
             Append<gif::TGIFCommentExtension>(*tail).CommentLines = {"the end"};
             p.AppendFrame(std::move(tail));
         }},
        {"run-length-style image data",
         [](gif::TGifPicture& p) {
             // The run-length style output must still be read by the normal decoder. The loaded
             // picture is switched to the same setting before it is saved again.
             p.FrameEncoding = gif::feRle;
             Bytes runs;
             // Runs 1 to 13 long of values 0 to 6. 384 full cycles of 91 pixels plus runs of 1 to
             // 8 (36 pixels) make 34980 pixels, which are cut to 349 rows of 100.
             for (int i = 0; i < 5000; ++i)
                 runs.insert(runs.end(), static_cast<size_t>(1 + i % 13), static_cast<uint8_t>(i % 7));
             AddFrame(p, 0, 0, 100, static_cast<int>(runs.size() / 100), 7, Bytes(runs.begin(), runs.begin() + static_cast<ptrdiff_t>(runs.size() / 100 * 100)));
             AddFrame(p, 0, 0, 3, 3, 2, {1, 1, 1, 1, 1, 1, 1, 1, 0});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture original;
        c.build(original);
        const Bytes file = Save(original);

        Loaded loaded(file);
        // The text after << runs only when the expectation fails, that is when warnings is not
        // empty, so front() is never called on an empty vector.
        EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.front();
        ASSERT_EQ(loaded.picture.Frames().ItemCount(), original.Frames().ItemCount());
        EXPECT_EQ(loaded.picture.Width(), original.Width());
        EXPECT_EQ(loaded.picture.Height(), original.Height());
        EXPECT_EQ(loaded.picture.GlobalColors().Count(), original.GlobalColors().Count());
        for (int i = 0; i < original.Frames().ItemCount(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const gif::TGIFSubImage& want = original.Frames().FrameAt(i);
            gif::TGIFSubImage& got = loaded.Frame(i);
            EXPECT_EQ(got.BoundsBox(), want.BoundsBox());
            EXPECT_EQ(got.IsBlank(), want.IsBlank());
            // A local table is read back at its padded size of 1 << IndexBits entries, so 3
            // written colours come back as 4; a frame with no local table stays at 0.
            EXPECT_EQ(got.LocalColors().Count(), want.LocalColors().Count() ? 1 << want.IndexBits() : 0);
            EXPECT_EQ(got.IsTransparent(), want.IsTransparent());
            EXPECT_TRUE(loaded.Pixels(i) == Bytes(want.PixelData(), want.PixelData() + want.PixelCount()));
            ASSERT_EQ(got.ExtensionItems().ItemCount(), want.ExtensionItems().ItemCount());
            // Extensions are compared only by class and order here; their contents are covered by
            // the byte comparison after the loop.
            for (int e = 0; e < want.ExtensionItems().ItemCount(); ++e)
                EXPECT_STREQ(ClassName(got.ExtensionItems().ExtensionAt(e)),
                             ClassName(want.ExtensionItems().ExtensionAt(e)));
        }
        // Written again, the file is the same byte for byte (padded tables read back full).
        loaded.picture.FrameEncoding = original.FrameEncoding;
        // Comparing hex strings shows the differing bytes readably when the files do not match.
        EXPECT_EQ(Hex(Save(loaded.picture)), Hex(file));
    }
}

TEST(GifReader, ReadsFilesWrittenByGiflib)
{
    const std::vector<platform::TColor> four = {platform::RGB(1, 2, 3), platform::RGB(250, 0, 0),
                                                platform::RGB(0, 250, 0), platform::RGB(0, 0, 250)};
    std::vector<platform::TColor> grey256;
    for (int i = 0; i < 256; ++i)
        grey256.push_back(platform::RGB(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)));

    // A 64 x 50 screen with four global colours, background index 2 and a loop count of 3, for
    // giflib to write.
    GiflibFile file;
    file.width = 64;
    file.height = 50;
    file.globalColors = four;
    file.background = 2;
    file.loopCount = 3;
    // Full-screen and interlaced, with global colours and a delay of 25.
    GiflibFrame interlaced;
    interlaced.width = 64;
    interlaced.height = 50;
    interlaced.interlaced = true;
    interlaced.pixels = Noise(64 * 50, 4, 11);
    interlaced.hasControl = true;
    interlaced.delay = 25;
    file.frames.push_back(interlaced);
    // Offset, with a 256-entry grey local table, transparent index 200, disposal 2 and a comment.
    GiflibFrame local;
    local.left = 10;
    local.top = 7;
    local.width = 31;
    local.height = 29;
    local.localColors = grey256;
    local.pixels = Noise(31 * 29, 256, 12);
    local.hasControl = true;
    local.transparentIndex = 200;
    local.disposal = 2;
    local.comment = "giflib wrote this";
    file.frames.push_back(local);
    // One pixel with no control extension.
    GiflibFrame plain;
    plain.width = 1;
    plain.height = 1;
    plain.pixels = {3};
    file.frames.push_back(plain);

    Loaded loaded(EncodeWithGiflib(file));
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_EQ(loaded.picture.Width(), 64);
    EXPECT_EQ(loaded.picture.Height(), 50);
    EXPECT_EQ(loaded.picture.Header().ScreenDescriptor.BackgroundIndex, 2);
    // Background index 2 picks the third global colour.
    EXPECT_EQ(loaded.picture.ScreenBackgroundColor(), platform::RGB(0, 250, 0));
    ASSERT_EQ(loaded.picture.Frames().ItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const GiflibFrame& want = file.frames[static_cast<size_t>(i)];
        gif::TGIFSubImage& got = loaded.Frame(i);
        EXPECT_EQ(got.BoundsBox(), platform::Rect(want.left, want.top, want.left + want.width, want.top + want.height));
        EXPECT_EQ(got.InterlaceFlag(), want.interlaced);
        EXPECT_TRUE(loaded.Pixels(i) == want.pixels);
        // giflib writes exactly 256 local entries, so the count matches without padding; frames
        // using the global table expect 0.
        EXPECT_EQ(got.LocalColors().Count(), static_cast<int>(want.localColors.size()));
        for (size_t k = 0; k < want.localColors.size(); ++k)
            EXPECT_EQ(got.LocalColors().ColorAt(static_cast<int>(k)), want.localColors[k]);
        EXPECT_EQ(got.IsTransparent(), want.transparentIndex >= 0);
        // Only frames with a control extension have a delay and disposal to check; the third frame
        // has none.
        if (want.hasControl) {
            ASSERT_NE(got.ControlExtension(), nullptr);
            EXPECT_EQ(got.ControlExtension()->DelayHundredths(), want.delay);
            EXPECT_EQ(got.ControlExtension()->DisposalMethod(), want.disposal);
            if (want.transparentIndex >= 0) {
                EXPECT_EQ(got.ControlExtension()->TransparentIndex(), want.transparentIndex);
            }
        }
    }
    const gif::TGIFExtensionList& first = loaded.Frame(0).ExtensionItems();
    // The loop extension comes first, then the control extension.
    ASSERT_EQ(first.ItemCount(), 2);
    EXPECT_EQ(dynamic_cast<gif::TGIFAppExtNSLoop&>(first.ExtensionAt(0)).LoopCount, 3);
    const gif::TGIFExtensionList& second = loaded.Frame(1).ExtensionItems();
    // In frame 1 the comment comes before the control extension.
    ASSERT_EQ(second.ItemCount(), 2);
    EXPECT_EQ(dynamic_cast<gif::TGIFCommentExtension&>(second.ExtensionAt(0)).CommentLines,
              (std::vector<std::string>{"giflib wrote this"}));
}

TEST(GifReader, ReadsFilesWrittenByImageMagick)
{
    // The test is skipped, not failed, where ImageMagick's convert is absent.
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick not installed";
    const testsupport::TempDir folder;
    struct Case {
        const char* name;
        const char* arguments;
    };
    // Interlaced output, a multi-frame file with local tables and transparency, and a dithered
    // 256-colour frame.
    const Case cases[] = {
        {"interlaced gradient", "-size 37x23 gradient:red-blue -interlace GIF"},
        {"animation with local tables and transparency",
         "-delay 7 -size 16x12 xc:red \\( -size 9x5 xc:none -fill blue -draw \"point 2,2\" \\) "
         "\\( -size 16x12 plasma:fractal -colors 200 \\) -loop 0"},
        {"dithered photo-like frame", "-size 64x48 plasma:fractal -colors 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "magick.gif";
        // A fixed seed makes the plasma frames the same on every run, and stderr is folded into
        // the output shown when convert fails.
        const auto r = testsupport::RunCommand("convert -seed 7 " + std::string(c.arguments) + " " +
                                               testsupport::ShellQuote(path) + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const Bytes file = testsupport::ReadFileBytes(path);
        // giflib's decoding of the same bytes is the reference that the reader must match.
        const DecodedGif want = DecodeWithGiflib(file);
        ASSERT_EQ(want.error, 0);

        Loaded loaded(file);
        EXPECT_TRUE(loaded.warnings.empty());
        EXPECT_EQ(loaded.picture.Width(), want.width);
        EXPECT_EQ(loaded.picture.Height(), want.height);
        ASSERT_EQ(loaded.picture.Frames().ItemCount(), static_cast<int>(want.frames.size()));
        for (size_t i = 0; i < want.frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const DecodedFrame& w = want.frames[i];
            gif::TGIFSubImage& got = loaded.Frame(static_cast<int>(i));
            EXPECT_EQ(got.BoundsBox(), platform::Rect(w.left, w.top, w.left + w.width, w.top + w.height));
            // w.localColors counts giflib's local entries, and is 0 where a frame uses the global
            // table.
            EXPECT_EQ(got.LocalColors().Count(), w.localColors);
            EXPECT_TRUE(loaded.Pixels(static_cast<int>(i)) == w.pixels);
            EXPECT_EQ(got.IsTransparent(), w.transparentIndex >= 0);
        }
    }
}

TEST(GifReader, DamagedImageDataReadsAsFarAsItGoes)
{
    // Frame 0: 4 x 2 on a 4-colour screen, transparent index 3 when asked.
    struct Case {
        const char* name;
        Bytes frameData;  // after the descriptor: code size and blocks
        // -1 means no control extension; otherwise it is the transparent index, 3 in every case
        // that has one.
        int transparent;
        Bytes pixels;
        std::vector<std::string> warnings;
        // Whether the file goes on with a second frame and a trailer. It is false where the damage
        // stops reading, so the file ends right after frame 0's data.
        bool secondFrameRead;
    };
    // Eight codes of index 2 fill all 4 x 2 pixels.
    const Bytes full = SingleCodes(8, 2);
    // Five pixels of 1 and then End, so the last three pixels are never decoded.
    const Bytes fiveThenEnd = Codes({4, 1, 1, 1, 1, 1, 5});
    const Bytes fourCodesNoEnd = Codes({4, 2, 2, 2, 2});  // 16 bits: no padding to misread
    // Eight 1s fill the frame; three 2s and End follow, and the reader must skip them.
    const Bytes allThenMore = Codes({4, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 5});
    // Pixels never decoded take the transparent index when a control extension gives one,
    // otherwise 0. A truncated stream keeps what was decoded: four 2s fill exactly the 16 bits of
    // two bytes, so "ends inside a block" gets four pixels. Only data that stops before the code
    // size gives no warning.
    const Case cases[] = {
        {"complete", Concat({{2}, SubBlocks(full), {0}}), -1, Bytes(8, 2), {}, true},
        {"End code before the last pixel", Concat({{2}, SubBlocks(fiveThenEnd), {0}}), 3, {1, 1, 1, 1, 1, 3, 3, 3}, {},
         true},
        {"terminator before the last pixel", Concat({{2}, SubBlocks(fourCodesNoEnd), {0}}), 3,
         {2, 2, 2, 2, 3, 3, 3, 3}, {"Decoder bit buffer under-run"}, true},
        {"codes after the last pixel, in blocks of one byte", Concat({{2}, SubBlocks(allThenMore, 1), {0}}), -1,
         {1, 1, 1, 1, 1, 1, 1, 1}, {}, true},
        {"stream ends inside a block", Concat({{2}, {20}, Bytes(full.begin(), full.begin() + 2)}), 3,
         {2, 2, 2, 2, 3, 3, 3, 3}, {"Premature end of data"}, false},
        {"stream ends after the code size", {2}, 3, Bytes(8, 3), {"Premature end of data"}, false},
        {"stream ends before the code size", {}, -1, Bytes(8, 0), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One pixel of index 3; reading it shows where reading resumes after frame 0's data.
        const Bytes second = Concat({Descriptor(0, 0, 1, 1), {2}, SubBlocks(SingleCodes(1, 3)), {0}});
        const bool complete = c.secondFrameRead;
        const Bytes file = Concat({Head(4, 2), c.transparent >= 0 ? Control(c.transparent) : Bytes{},
                                   Descriptor(0, 0, 4, 2), c.frameData, complete ? second : Bytes{},
                                   complete ? Bytes{0x3B} : Bytes{}});
        Loaded loaded(file);
        // Where reading stops inside frame 0, that damaged frame is still kept.
        ASSERT_EQ(loaded.picture.Frames().ItemCount(), complete ? 2 : 1);
        EXPECT_TRUE(loaded.Pixels(0) == c.pixels) << Hex(loaded.Pixels(0));
        EXPECT_EQ(loaded.warnings, c.warnings);
        if (complete) {
            EXPECT_TRUE(loaded.Pixels(1) == Bytes{3});
        }
    }
}

TEST(GifReader, StructureOfTheFile)
{
    // A 2 x 1 frame of index 1, reused in every case.
    const Bytes frame = Concat({Descriptor(0, 0, 2, 1), {2}, SubBlocks(SingleCodes(2, 1)), {0}});
    struct Case {
        const char* name;
        Bytes body;  // after the header
        int frames;
        std::vector<std::string> warnings;
    };
    // A stray 0x77 stops reading with two warnings, so the frame after it is lost. A trailer
    // directly after a control extension gives a second, blank frame that holds the extension.
    const Case cases[] = {
        {"zeros between frames are skipped", Concat({frame, {0, 0, 0}, frame, {0x3B}}), 2, {}},
        {"trailer missing", Concat({frame, frame}), 2, {}},
        {"a byte that starts no block ends the list", Concat({frame, {0x77}, frame, {0x3B}}), 1,
         {"Unknown GIF block type", "Invalid Image trailer"}},
        {"trailer where an image should follow its extensions", Concat({frame, Control(1), {0x3B}}), 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded(Concat({Head(2, 1), c.body}));
        EXPECT_EQ(loaded.picture.Frames().ItemCount(), c.frames);
        EXPECT_EQ(loaded.warnings, c.warnings);
    }

    // A frame that is only extensions keeps them and has no image.
    Loaded tail(Concat({Head(2, 1), frame, Control(1), {0x3B}}));
    // The second frame is the control extension alone, and its transparency is taken from that
    // extension.
    ASSERT_EQ(tail.picture.Frames().ItemCount(), 2);
    EXPECT_TRUE(tail.Frame(1).IsBlank());
    EXPECT_EQ(tail.Frame(1).ExtensionItems().ItemCount(), 1);
    EXPECT_TRUE(tail.Frame(1).IsTransparent());
}

TEST(GifReader, FrameBoundsAreStoredAsRead)
{
    // A frame larger than the screen keeps its size; the screen does not grow.
    Loaded beyond(Concat({Head(2, 1), Descriptor(1, 0, 4, 2), {2}, SubBlocks(SingleCodes(8, 1)), {0, 0x3B}}));
    // Reading never grows the screen, unlike setting bounds in code, and gives no warning.
    EXPECT_EQ(beyond.picture.Width(), 2);
    EXPECT_EQ(beyond.Frame(0).BoundsBox(), platform::Rect(1, 0, 5, 2));
    EXPECT_TRUE(beyond.warnings.empty());

    // A width or height of 0 takes the screen's size.
    Loaded zero(Concat({Head(3, 2), Descriptor(0, 0, 0, 5), {2}, SubBlocks(SingleCodes(6, 2)), {0, 0x3B}}));
    // A zero width replaces both sides with the screen's 3 x 2, even the declared height of 5, and
    // gives one warning.
    EXPECT_EQ(zero.Frame(0).BoundsBox(), platform::Rect(0, 0, 3, 2));
    EXPECT_TRUE(zero.Pixels(0) == Bytes(6, 2));
    EXPECT_EQ(zero.warnings, std::vector<std::string>{"Image exceeds Logical Screen size"});
}

TEST(GifReader, FailuresRestoreTheStream)
{
    // Code 7 comes before its entry exists; the entry 7 then made has itself as prefix.
    const Bytes circular = Codes({4, 0, 7, 1, 7, 5});
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    // The short global table declares 256 entries (packed 0x87) but has 3 bytes; the short local
    // one declares 8 entries, 24 bytes, but has 20. Code sizes 9 and 1 are refused. The last
    // descriptor asks for 65535 x 65535 pixels, beyond the default read limits.
    const Case cases[] = {
        {"not a GIF", {'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Invalid GIF signature"},
        {"short screen descriptor", {'G', 'I', 'F', '8', '9', 'a', 1, 0}, "Premature end of data"},
        {"short global table", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x87, 0, 0, 1, 2, 3}, "Premature end of data"},
        {"short image descriptor", Concat({Head(2, 1), {0x2C, 0, 0, 0}}), "Premature end of data"},
        {"short local table", Concat({Head(2, 1), Descriptor(0, 0, 2, 1, 0x82), Bytes(20, 1)}), "Premature end of data"},
        {"code size 9", Concat({Head(2, 1), Descriptor(0, 0, 2, 1), {9, 1, 0, 0}}), "Invalid GIF data"},
        {"code size 1", Concat({Head(2, 1), Descriptor(0, 0, 2, 1), {1, 1, 0, 0}}), "Invalid GIF data"},
        {"a table entry that is its own prefix", Concat({Head(8, 1), Descriptor(0, 0, 8, 1), {2}, SubBlocks(circular), {0}}),
         "Circular decoder table entry"},
        {"unknown extension", Concat({Head(2, 1), {0x21, 0x42, 0}}), "Unknown extension type"},
        {"frame larger than the limit", Concat({Head(2, 1), {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}}),
         "Invalid image dimensions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three bytes in front make the start position 3, so returning to where loading began is
        // told apart from rewinding to 0.
        const Bytes lead = {'x', 'y', 'z'};
        platform::TMemoryStream in(Concat({lead, c.file}));
        in.SetPosition(3);
        gif::TGifPicture picture;
        try {
            picture.LoadFromStream(in);
            FAIL() << "no failure";
        } catch (const gif::GIFException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // After every failure the stream is back where loading began.
        EXPECT_EQ(in.Position(), 3);
    }
}

TEST(GifReader, LimitsCapWhatFramesMayAllocate)
{
    // Each frame is 10 x 10 = 100 pixels, and the file holds three of them, 300 in all.
    const Bytes frame = Concat({Descriptor(0, 0, 10, 10), {2}, SubBlocks(SingleCodes(100, 1)), {0}});
    const Bytes file = Concat({Head(10, 10), frame, frame, frame, {0x3B}});
    gif::TGifReadLimits limits;
    limits.MaxFramePixels = 100;
    limits.MaxTotalPixels = 300;
    // Limits equal to the need pass, so both limits are inclusive.
    EXPECT_EQ(Loaded(file, limits).picture.Frames().ItemCount(), 3);

    limits.MaxFramePixels = 99;
    // One pixel under the per-frame need refuses every frame, and the load throws.
    EXPECT_THROW(Loaded(file, limits), gif::GIFException);
    limits.MaxFramePixels = 100;
    limits.MaxTotalPixels = 299;
    // A total one under 300 lets two frames in and refuses the third.
    EXPECT_THROW(Loaded(file, limits), gif::GIFException);
}

TEST(GifReader, ReportsLoadingProgress)
{
    gif::TGifPicture original;
    // Two 2 x 2 frames with empty pixel data; only the reports matter here.
    AddFrame(original, 0, 0, 2, 2, 2, {});
    AddFrame(original, 0, 0, 2, 2, 2, {});
    const Bytes file = Save(original);
    gif::TGifPicture picture;
    std::vector<std::string> reports;
    picture.OnProgress = [&](const gif::TGifObject* sender, gif::TProgressStage stage, int percent, bool,
                             const platform::TRect&, const std::string& message) {
        reports.push_back(message + " " + std::to_string(static_cast<int>(stage)) + " " + std::to_string(percent) +
                          (sender == &picture.Frames() ? " list" : ""));
    };
    platform::TMemoryStream in(file);
    picture.LoadFromStream(in);
    // Four reports: the start at 0 percent, two in between, and the end at 100 percent.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0], "Loading... 0 0");
    EXPECT_EQ(reports[3], "Loading... 2 100");
    // The second report is sent by the frame list, not by the picture.
    EXPECT_NE(reports[1].find(" list"), std::string::npos);
}

}  // namespace
