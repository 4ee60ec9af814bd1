/*
 * Tests reading and writing GIF extension blocks through a frame's extension list. It covers
 * byte-for-byte round trips, the fields each kind decodes, the error text for malformed input and
 * where list loading stops. It also covers how graphic control extensions tie themselves to their
 * frame. Helpers load bytes into a fresh frame and save only that frame's extensions back, so each
 * case compares the bytes written with those read.
 */
#include <gtest/gtest.h>

#include <functional>

#include "gif/application_extension.h"
#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extensions.h"
#include "gif_test_support.h"

using namespace giftest;

namespace {

// Copies the characters of s as bytes with no terminating zero, for building application
// identifiers and comment text.
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Saves only the frame's extension items, not a whole GIF stream.
Bytes SaveExtensions(gif::TGIFSubImage& frame)
{
    platform::TMemoryStream out;
    frame.ExtensionItems().SaveItems(out);
    return out.Data();
}

// Reads every extension of bytes into a new frame of picture.
std::unique_ptr<gif::TGIFSubImage> LoadExtensions(gif::TGifPicture& picture, const Bytes& bytes)
{
    auto frame = std::make_unique<gif::TGIFSubImage>(&picture);
    platform::TMemoryStream in(bytes);
    frame->ExtensionItems().LoadItems(in);
    // Every case must consume its input completely; leftover bytes would mean the list stopped
    // reading early.
    EXPECT_EQ(in.Position(), in.Size());
    return frame;
}

struct RoundTripCase {
    const char* name;
    Bytes bytes;        // as read
    Bytes written;      // as written back (empty: the same bytes)
    const char* className;
};

// Maps the dynamic type of an extension to a short name for comparison; a type matching none of
// the five gives "?".
const char* ClassName(gif::TGIFExtension& e)
{
    if (dynamic_cast<gif::TGIFGraphicControlExtension*>(&e)) return "control";
    if (dynamic_cast<gif::TGIFCommentExtension*>(&e)) return "comment";
    if (dynamic_cast<gif::TGIFTextExtension*>(&e)) return "text";
    if (dynamic_cast<gif::TGIFAppExtNSLoop*>(&e)) return "loop";
    if (dynamic_cast<gif::TGIFUnknownAppExtension*>(&e)) return "unknown app";
    return "?";
}

TEST(Extensions, WriteReadWrite)
{
    const Bytes netscape = Str("NETSCAPE2.0");
    // A full sub-block: the length byte 255 is the most a single byte allows, followed by 255 data
    // bytes.
    Bytes block255(256, 0x5A);
    block255[0] = 255;
    // Several cases do not come back as read. An unknown sub-block inside a loop extension is
    // dropped. Any application block size other than 11 is written as 11. A 10-byte identifier is
    // padded with one zero byte, and the bytes beyond 11 are discarded.
    const RoundTripCase cases[] = {
        {"graphic control", {0x21, 0xF9, 4, 0x09, 0x34, 0x12, 7, 0}, {}, "control"},
        {"graphic control, reserved bits kept", {0x21, 0xF9, 4, 0xE2, 0, 0, 0, 0}, {}, "control"},
        {"comment of two sub-blocks", {0x21, 0xFE, 2, 'a', 'b', 2, 'c', 'd', 0}, {}, "comment"},
        {"plain text", Concat({{0x21, 0x01, 12, 1, 0, 2, 0, 3, 0, 4, 0, 8, 16, 1, 2}, {3, 'h', 'e', 'y', 0}}), {},
         "text"},
        {"loop count 5", Concat({{0x21, 0xFF, 11}, netscape, {3, 1, 5, 0, 0}}), {}, "loop"},
        {"loop with buffer size 1024", Concat({{0x21, 0xFF, 11}, netscape, {3, 1, 0, 0, 5, 2, 0, 4, 0, 0, 0}}), {},
         "loop"},
        {"loop read as ANIMEXTS1.0 keeps its identifier", Concat({{0x21, 0xFF, 11}, Str("ANIMEXTS1.0"), {3, 1, 2, 0, 0}}),
         {}, "loop"},
        {"loop with an unknown sub-block", Concat({{0x21, 0xFF, 11}, netscape, {2, 7, 9, 3, 1, 5, 0, 0}}),
         Concat({{0x21, 0xFF, 11}, netscape, {3, 1, 5, 0, 0}}), "loop"},
        {"unknown application, blocks of 4 and 255",
         Concat({{0x21, 0xFF, 11}, Str("XMP DataXMP"), {4, 1, 2, 3, 4}, block255, {0}}), {}, "unknown app"},
        {"application block size 10", Concat({{0x21, 0xFF, 10}, Str("ABCDEFGHIJ"), {1, 7, 0}}),
         Concat({{0x21, 0xFF, 11}, Str("ABCDEFGHIJ"), {0, 1, 7, 0}}), "unknown app"},
        // A block above 11 bytes keeps its identifier and data; the extra bytes go.
        {"looping extension with block size 12", Concat({{0x21, 0xFF, 12}, netscape, {'!', 3, 1, 5, 0, 0}}),
         Concat({{0x21, 0xFF, 11}, netscape, {3, 1, 5, 0, 0}}), "loop"},
        {"unknown application with block size 13", Concat({{0x21, 0xFF, 13}, Str("XMP DataXMP"), {'!', '!', 1, 9, 0}}),
         Concat({{0x21, 0xFF, 11}, Str("XMP DataXMP"), {1, 9, 0}}), "unknown app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        auto frame = LoadExtensions(picture, c.bytes);
        ASSERT_EQ(frame->ExtensionItems().ItemCount(), 1);
        EXPECT_STREQ(ClassName(frame->ExtensionItems().ExtensionAt(0)), c.className);
        const Bytes written = SaveExtensions(*frame);
        // An empty expected sequence means the bytes must come back exactly as read; hex strings
        // make a mismatch readable.
        EXPECT_EQ(Hex(written), Hex(c.written.empty() ? c.bytes : c.written));
        // Reloading what was written and saving again must give the same bytes, even where the
        // first write normalised the input.
        auto again = LoadExtensions(picture, written);
        EXPECT_EQ(Hex(SaveExtensions(*again)), Hex(written));
    }
}

TEST(Extensions, FieldsReadBack)
{
    gif::TGifPicture picture;
    // Three extensions in a row: a control block with packed byte 0x0B, delay 0x1234 and index 7,
    // then a loop extension with a count and a buffer sub-block, then a two-part comment.
    auto frame = LoadExtensions(
        picture, Concat({{0x21, 0xF9, 4, 0x0B, 0x34, 0x12, 7, 0}, {0x21, 0xFF, 11}, Str("NETSCAPE2.0"),
                         {3, 1, 5, 0, 5, 2, 0, 0, 1, 0, 0}, {0x21, 0xFE, 2, 'a', 'b', 2, 'c', 'd', 0}}));
    ASSERT_EQ(frame->ExtensionItems().ItemCount(), 3);
    auto& control = dynamic_cast<gif::TGIFGraphicControlExtension&>(frame->ExtensionItems().ExtensionAt(0));
    EXPECT_EQ(control.DelayHundredths(), 0x1234);
    // Packed 0x0B is binary 00001011. Bits 2 to 4 give disposal 2, bit 1 asks for user input and
    // bit 0 marks transparency.
    EXPECT_EQ(control.DisposalMethod(), 2);
    EXPECT_TRUE(control.WantsUserInput());
    EXPECT_TRUE(control.HasTransparency());
    EXPECT_EQ(control.TransparentIndex(), 7);
    EXPECT_TRUE(frame->IsTransparent());
    EXPECT_EQ(frame->ControlExtension(), &control);
    auto& loop = dynamic_cast<gif::TGIFAppExtNSLoop&>(frame->ExtensionItems().ExtensionAt(1));
    // The loop sub-block {3, 1, 5, 0} is identifier 1 followed by the little-endian count 5.
    EXPECT_EQ(loop.LoopCount, 5);
    // The buffer sub-block {5, 2, 0, 0, 1, 0} is identifier 2 followed by four little-endian
    // bytes, giving 1 shl 16 = 65536.
    EXPECT_EQ(loop.BufferSize, 65536u);
    auto& comment = dynamic_cast<gif::TGIFCommentExtension&>(frame->ExtensionItems().ExtensionAt(2));
    EXPECT_EQ(comment.CommentLines, (std::vector<std::string>{"ab", "cd"}));
}

TEST(Extensions, ReadErrors)
{
    const Bytes netscape = Str("NETSCAPE2.0");
    struct Case { const char* name; Bytes bytes; const char* message; };
    // Truncation reports premature end of data. A length-2 loop sub-block or a length-4 buffer
    // sub-block is reported as invalid data instead. An application block size of 9 is refused,
    // while 10 and above are read.
    const Case cases[] = {
        {"introducer only", {0x21}, "Premature end of data"},
        {"unregistered label", {0x21, 0x77, 0}, "Unknown extension type"},
        {"loop sub-block of 2 with identifier 1", Concat({{0x21, 0xFF, 11}, netscape, {2, 1, 5, 0}}), "Invalid GIF data"},
        {"buffer sub-block too short", Concat({{0x21, 0xFF, 11}, netscape, {4, 2, 0, 0, 0, 0}}), "Invalid GIF data"},
        {"loop data cut off", Concat({{0x21, 0xFF, 11}, netscape, {3, 1, 5}}), "Premature end of data"},
        {"loop without terminator", Concat({{0x21, 0xFF, 11}, netscape, {3, 1, 5, 0}}), "Premature end of data"},
        {"loop sub-block skip past the end", Concat({{0x21, 0xFF, 11}, netscape, {200, 9, 1}}), "Premature end of data"},
        {"application block size 9", Concat({{0x21, 0xFF, 9}, Str("ABCDEFGHI"), {0}}),
         "Unsupported Application Extension block size"},
        {"application identifier cut off", {0x21, 0xFF, 11, 'N', 'E'}, "Premature end of data"},
        {"application without block size", {0x21, 0xFF}, "Premature end of data"},
        {"application block size 20 past the end", Concat({{0x21, 0xFF, 20}, netscape}), "Premature end of data"},
        {"unknown application block cut off", Concat({{0x21, 0xFF, 11}, Str("XMP DataXMP"), {9, 1, 2}}),
         "Premature end of data"},
        {"plain text block cut off", {0x21, 0x01, 12, 0, 0}, "Premature end of data"},
        {"comment block cut off", {0x21, 0xFE, 5, 'a'}, "Premature end of data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        gif::TGIFSubImage frame(&picture);
        platform::TMemoryStream in(c.bytes);
        try {
            frame.ExtensionItems().LoadItems(in);
            ADD_FAILURE() << "no exception";
        } catch (const gif::GIFException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // A failed load leaves the list empty and the frame with no control reference, even when
        // the error comes after a block was parsed.
        EXPECT_EQ(frame.ExtensionItems().ItemCount(), 0);
        EXPECT_EQ(frame.ControlExtension(), nullptr);
    }
}

TEST(Extensions, SingleExtensionReadChecksItsLabel)
{
    gif::TGifPicture picture;
    gif::TGIFSubImage frame(&picture);
    struct Case { Bytes bytes; const char* message; };
    // The introducer is checked first, then whether the label matches this object's own kind. A
    // comment extension given the graphic control label fails as an internal error, and a lone
    // introducer runs out of data.
    for (const Case& c : {Case{{0x2C, 0xFE, 0}, "Invalid extension introducer"},
                          Case{{0x21, 0xF9, 0}, "Internal error: Extension Instance does not match Extension Label"},
                          Case{{0x21}, "Premature end of data"}}) {
        gif::TGIFCommentExtension comment(&frame);
        platform::TMemoryStream in(c.bytes);
        try {
            comment.LoadFromStream(in);
            ADD_FAILURE() << c.message;
        } catch (const gif::GIFException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Extensions, ShortControlBlockOnlyWarns)
{
    gif::TGifPicture picture;
    std::vector<std::string> warnings;
    picture.OnGifWarning = [&](const gif::TGifObject*, int, const std::string& m) { warnings.push_back(m); };
    // The control block declares 4 bytes but only 2 follow and there is no terminator. Here a
    // warning is raised instead of an exception, and the extension is still kept.
    auto frame = LoadExtensions(picture, {0x21, 0xF9, 4, 1, 10});
    EXPECT_EQ(frame->ExtensionItems().ItemCount(), 1);
    EXPECT_EQ(warnings, std::vector<std::string>{"Premature end of data"});
}

TEST(ExtensionList, StopsBeforeTheImageOrATrailerOrABadByte)
{
    struct Case { Bytes bytes; int count; int64_t position; const char* warning; };
    // Loading stops at an image descriptor (0x2C) or trailer (0x3B) without consuming it, leaving
    // the position on that byte. Any other byte is not consumed either but raises one warning.
    // Empty input loads nothing and stays quiet.
    const Case cases[] = {
        {{0x21, 0xFE, 0, 0x2C, 1}, 1, 3, nullptr},
        {{0x21, 0xFE, 0, 0x21, 0xFE, 0, 0x3B}, 2, 6, nullptr},
        {{0x21, 0xFE, 0, 0x99}, 1, 3, "Invalid extension introducer"},
        {{0x2C}, 0, 0, nullptr},
        {{}, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        gif::TGifPicture picture;
        std::vector<std::string> warnings;
        picture.OnGifWarning = [&](const gif::TGifObject*, int, const std::string& m) { warnings.push_back(m); };
        gif::TGIFSubImage frame(&picture);
        platform::TMemoryStream in(c.bytes);
        frame.ExtensionItems().LoadItems(in);
        EXPECT_EQ(frame.ExtensionItems().ItemCount(), c.count) << Hex(c.bytes);
        EXPECT_EQ(in.Position(), c.position) << Hex(c.bytes);
        EXPECT_EQ(warnings.size(), c.warning ? 1u : 0u) << Hex(c.bytes);
    }
}

TEST(GraphicControl, TransparentIndexIsCheckedAgainstTheActiveTable)
{
    struct Case { int localColors; int globalColors; int index; int stored; bool warns; };
    // The index is checked against the local table when the frame has one, else against the global
    // table. An index outside it stores 0 and warns. With no table at all, any value is stored.
    const Case cases[] = {
        {16, 0, 200, 0, true},
        {16, 0, 15, 15, false},
        {0, 0, 200, 200, false},  // no colours at all: nothing to check against
        {0, 4, 4, 0, true},       // the global table is the active one
    };
    for (const auto& c : cases) {
        gif::TGifPicture picture;
        int warnings = 0;
        picture.OnGifWarning = [&](const gif::TGifObject*, int, const std::string& m) {
            EXPECT_EQ(m, "Invalid color index");
            ++warnings;
        };
        for (int i = 0; i < c.globalColors; ++i)
            picture.GlobalColors().AppendColor(platform::RGB(static_cast<uint8_t>(i), 0, 0));
        auto frame = MakeFrame(picture, 1, 1, c.localColors);
        gif::TGIFGraphicControlExtension control(frame.get());
        control.ChooseTransparentIndex(static_cast<uint8_t>(c.index));
        EXPECT_EQ(control.TransparentIndex(), c.stored) << c.index;
        EXPECT_EQ(warnings, c.warns ? 1 : 0) << c.index;
    }
}

TEST(GraphicControl, PackedByteSetters)
{
    gif::TGifPicture picture;
    gif::TGIFSubImage frame(&picture);
    gif::TGIFGraphicControlExtension control(&frame);
    // 0xE3 sets the three reserved top bits, user input and transparency. SetDisposalMethod keeps
    // only the low three bits of its argument, so 9 becomes 1 and the packed byte becomes 0xE7.
    control.ControlBlock.Packed = 0xE3;
    control.SetDisposalMethod(9);
    EXPECT_EQ(control.DisposalMethod(), 1);
    EXPECT_EQ(control.ControlBlock.Packed, 0xE7);
    control.SetDisposalMethod(gif::gdRestoreBackground);
    control.MarkTransparent(false);
    // Disposal 2 with transparency cleared gives 0xEA; the reserved and user-input bits are left
    // as they were.
    EXPECT_EQ(control.ControlBlock.Packed, 0xEA);
    EXPECT_FALSE(frame.IsTransparent());
    control.MarkTransparent(true);
    EXPECT_TRUE(frame.IsTransparent());
}

TEST(GraphicControl, FrameReferenceFollowsTheExtensionsLife)
{
    gif::TGifPicture picture;
    gif::TGIFSubImage frame(&picture);
    auto first = std::make_unique<gif::TGIFGraphicControlExtension>(&frame);
    gif::TGIFGraphicControlExtension* firstPtr = first.get();
    auto second = std::make_unique<gif::TGIFGraphicControlExtension>(&frame);
    EXPECT_EQ(frame.ControlExtension(), firstPtr) << "the first one made stays the frame's";
    first->MarkTransparent(true);
    frame.ExtensionItems().AppendItem(std::move(first));
    frame.ExtensionItems().AppendItem(std::move(second));

    // Detached, the extension still belongs to the frame until it is freed.
    auto detached = frame.ExtensionItems().DetachExtension(firstPtr);
    EXPECT_EQ(frame.ControlExtension(), firstPtr);
    detached.reset();
    // Freeing the first control extension clears the frame's reference; it does not pass to the
    // second one still in the list.
    EXPECT_EQ(frame.ControlExtension(), nullptr);
    EXPECT_FALSE(frame.IsTransparent());

    // A control extension made but never appended leaves no dangling reference.
    {
        gif::TGIFSubImage other(&picture);
        { gif::TGIFGraphicControlExtension discarded(&other); }
        EXPECT_EQ(other.ControlExtension(), nullptr);
    }
    // Only the second extension remains, at index 0; deleting past the end throws a list error.
    frame.ExtensionItems().DeleteItem(0);
    EXPECT_EQ(frame.ExtensionItems().ItemCount(), 0);
    EXPECT_THROW(frame.ExtensionItems().DeleteItem(0), gif::EListError);
}

TEST(Registries, LatestRegistrationWins)
{
    gif::TAppExtensionList list;
    const gif::TGifAppIdent ident = gif::AppIdent("ABCDEFGH1.0");
    EXPECT_EQ(list.ClassOf(ident), nullptr);
    list.Register(ident, &gif::TGIFUnknownAppExtension::ClassInfo());
    // Registering the same identifier again replaces the earlier class, so lookups return the loop
    // class.
    list.Register(ident, &gif::TGIFAppExtNSLoop::ClassInfo());
    EXPECT_EQ(list.ClassOf(ident), &gif::TGIFAppExtNSLoop::ClassInfo());
    // The global label registry maps 0xF9 to the graphic control class and has nothing for label
    // 0x02.
    EXPECT_EQ(gif::ExtensionRegistry().ClassOf(0xF9), &gif::TGIFGraphicControlExtension::ClassInfo());
    EXPECT_EQ(gif::ExtensionRegistry().ClassOf(0x02), nullptr);
}

}  // namespace
