// The picture class: building, keys, copying, saving and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "png/ancillary_chunks.h"
#include "png/chunk_list.h"
#include "png/header_chunk.h"
#include "png/palette_chunks.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"
#include "png/text_chunks.h"
#include "png_test_support.h"
#include "support/test_files.h"

namespace {

using namespace png;
using platform::RGB;
using platform::TBitmap;
using platform::TPixelFormat;

// Saves into a memory stream and returns the bytes as written, with no further checking, so any
// exception from SaveToStream reaches the caller; the tests use it where a save is meant to throw
// or where the output of an empty picture is wanted.
std::vector<uint8_t> SaveUnchecked(TPngPicture& picture)
{
    platform::TMemoryStream s;
    picture.SaveToStream(s);
    return s.Data();
}

// A default picture has no header, so its size, row geometry and key colour all read as zero and
// saving writes the PNG signature and nothing after it, not even an IEND chunk.
TEST(PngPicture, NewPictureIsEmptyAndSavesTheSignatureAlone)
{
    TPngPicture picture;
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Height(), 0);
    EXPECT_EQ(picture.RowGeometry().RowBytes, 0u);
    EXPECT_EQ(picture.KeyColor(), 0u);
    picture.SetTransparentKey(RGB(1, 2, 3));  // nothing without a header
    // kPngSignature is the whole expected output, so any chunk written by the ignored
    // SetTransparentKey call would make the vectors differ.
    EXPECT_EQ(SaveUnchecked(picture), std::vector<uint8_t>(kPngSignature.begin(), kPngSignature.end()));
}

// A second SetTransparentKey replaces the first key instead of adding to it: the file keeps
// exactly one tRNS, placed between IHDR and IDAT, and libpng decodes it as the second colour.
TEST(PngPicture, SettingTheKeyTwiceKeepsOneTrnsWithTheSecondColour)
{
    TPngPicture picture;
    picture.Assign(pngtest::RandomBitmap(6, 6, TPixelFormat::pf24bit, 3));
    // Kind 0 means no transparency; after a key is set on this 24-bit picture it becomes 1.
    EXPECT_EQ(picture.TransparencyKind(), 0);
    picture.SetTransparentKey(RGB(1, 2, 3));
    picture.SetTransparentKey(RGB(200, 100, 50));
    EXPECT_EQ(picture.TransparencyKind(), 1);
    EXPECT_EQ(picture.KeyColor(), RGB(200, 100, 50));
    const std::vector<uint8_t> file = pngtest::SaveChecked(picture);
    EXPECT_EQ(pngtest::ChunkNames(file), (std::vector<std::string>{"IHDR", "tRNS", "IDAT", "IEND"}));
    // libpng reads the file on its own, so the key is checked as a decoder other than ours sees
    // it.
    const pngtest::DecodedPng decoded = pngtest::DecodeWithLibpng(file);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_TRUE(decoded.hasTrnsColor);
    EXPECT_EQ(RGB(uint8_t(decoded.trnsRed), uint8_t(decoded.trnsGreen), uint8_t(decoded.trnsBlue)),
              RGB(200, 100, 50));
}

// Kind by colour type: grey and truecolour are 0 without a key and 1 with one, and the two alpha
// types are 2 from their per-pixel alpha even when no key is set.
TEST(PngPicture, TransparencyKindByColourType)
{
    struct Case {
        uint8_t colorType;
        bool key;
        int kind;
    };
    for (const Case& c : {Case{COLOR_GRAYSCALE, false, 0}, Case{COLOR_GRAYSCALE, true, 1}, Case{COLOR_RGB, true, 1},
                          Case{COLOR_GRAYSCALEALPHA, false, 2}, Case{COLOR_RGBALPHA, false, 2}}) {
        TPngPicture picture;
        picture.Assign(TBitmap(2, 2, TPixelFormat::pf24bit));
        // The colour type is changed in place after Assign, and PrepareDibBuffer is called again
        // straight after; withHeader below uses the same two steps.
        picture.HeaderChunk().HeaderFields.ColorType = c.colorType;
        picture.HeaderChunk().PrepareDibBuffer();
        if (c.key)
            picture.SetTransparentKey(RGB(5, 5, 5));
        EXPECT_EQ(picture.TransparencyKind(), c.kind) << int(c.colorType);
        // The saved bytes are not compared; the save runs so that a picture with the changed
        // colour type must still save through SaveChecked.
        pngtest::SaveChecked(picture);
    }
}

// A copy saves to the same bytes, settings included.
TEST(PngPicture, CopySavesTheSameBytes)
{
    TPngPicture original;
    TBitmap bitmap = pngtest::RandomBitmap(21, 17, TPixelFormat::pf8bit, 9);
    original.Assign(bitmap);
    // The key is taken from entry 3 of the 8-bit bitmap's own colour table, so it is a colour the
    // palette can hold.
    original.SetTransparentKey(platform::ColorFromQuad(bitmap.ColorTable()[3]));
    original.Interlacing = 1;
    original.DeflateLevel = 9;
    original.RowFilters = {prfNone, prfUp, prfPaeth};
    auto* text = original.ChunkList().AddChunkByClass<TChunktEXt>();
    text->Keyword = "Software";
    text->Text = "qz";
    auto* time = original.ChunkList().AddChunkByClass<TChunktIME>();
    time->Year = 2024;
    time->Month = 5;
    time->Day = 17;
    // An unknown chunk name gives a chunk that only carries its body bytes; InsertAt at Count() -
    // 1 puts it before the last chunk in the list and returns false if it refuses.
    auto unknown = CreateChunkForName(original, MakeChunkName("prVt"));
    unknown->Body() = {1, 2, 3};
    ASSERT_TRUE(original.ChunkList().InsertAt(original.ChunkList().Count() - 1, unknown));

    const std::vector<uint8_t> expected = pngtest::SaveChecked(original);
    TPngPicture copy;
    // The cast makes Assign take the base graphic type, so this is the path used when the source
    // is known only as a graphic, not the bitmap overload.
    copy.Assign(static_cast<const platform::TGraphic&>(original));
    EXPECT_EQ(copy.Interlacing, 1);
    EXPECT_EQ(copy.DeflateLevel, 9);
    EXPECT_EQ(copy.RowFilters, original.RowFilters);
    // Comparing whole files covers what the three field checks above miss: the key, the tEXt, tIME
    // and prVt chunks and their order.
    EXPECT_EQ(pngtest::SaveChecked(copy), expected);
    copy.Assign(copy);  // copying onto itself changes nothing
    EXPECT_EQ(pngtest::SaveChecked(copy), expected);
}

// The fixed English messages of every PNG error class, each raised where it arises
// (the reader's own errors, which nothing here raises yet, by construction).
TEST(PngPicture, ErrorClassesAndMessages)
{
    // Each case runs an action and names the exact dynamic exception type expected and its full
    // message.
    struct Case {
        const char* what;
        std::function<void()> action;
        const std::type_info& type;
        std::string message;
    };
    // Builds a 2x2 picture whose header is then forced to the given colour type, so a case can
    // call a method on a header of any type.
    auto withHeader = [](uint8_t colorType) {
        auto p = std::make_shared<TPngPicture>();
        p->Assign(TBitmap(2, 2, TPixelFormat::pf24bit));
        p->HeaderChunk().HeaderFields.ColorType = colorType;
        p->HeaderChunk().PrepareDibBuffer();
        return p;
    };
    // The quoted format name, repeated in many of the messages below.
    const std::string q = "\"Portable Network Graphics\"";
    const Case cases[] = {
        {"set width", [] { TPngPicture().SetWidth(5); }, typeid(EPngError),
         "The " + q + " image can not be resize by changing width and height properties. Try assigning the image "
                      "from a bitmap."},
        {"set height", [] { TPngPicture().SetHeight(5); }, typeid(EPngError),
         "The " + q + " image can not be resize by changing width and height properties. Try assigning the image "
                      "from a bitmap."},
        {"key on truecolour with alpha", [&] { withHeader(COLOR_RGBALPHA)->SetTransparentKey(0); },
         typeid(EPNGCannotChangeTransparent),
         "Setting bit transparency color is not allowed for png images containing alpha value for each pixel "
         "(COLOR_RGBALPHA and COLOR_GRAYSCALEALPHA)"},
        {"key on grey with alpha", [&] { withHeader(COLOR_GRAYSCALEALPHA)->SetTransparentKey(0); },
         typeid(EPNGCannotChangeTransparent),
         "Setting bit transparency color is not allowed for png images containing alpha value for each pixel "
         "(COLOR_RGBALPHA and COLOR_GRAYSCALEALPHA)"},
        {"header of an empty picture", [] { TPngPicture().HeaderChunk(); }, typeid(EPNGHeaderNotPresent),
         "This operation is not valid because the current image contains no valid header."},
        {"transparency of an empty picture", [] { TPngPicture().TransparencyKind(); }, typeid(EPNGHeaderNotPresent),
         "This operation is not valid because the current image contains no valid header."},
        {"adding IHDR", [&] { withHeader(COLOR_RGB)->ChunkList().AddChunkByClass<TChunkIHDR>(); }, typeid(EPngError),
         "The program tried to add a existent critical chunk to the current image which is not allowed."},
        {"adding to an empty list", [] { TPngPicture().ChunkList().AddChunkByClass<TChunktEXt>(); },
         typeid(EPngError), "It's not allowed to add a new chunk because the current image is invalid."},
        {"zlib failure while saving",
         [&] {
             // zlib levels run from 0 to 9, so 10 makes the deflate setup fail with
             // Z_STREAM_ERROR, which the message ends with as "stream error (-2)".
             auto p = withHeader(COLOR_RGB);
             p->DeflateLevel = 10;
             SaveUnchecked(*p);
         },
         typeid(EPNGZLIBError),
         "Could not decompress the image because it contains invalid compressed data.\r\n Description: stream "
         "error (-2)"},
        {"out of resources", [] { throw EPNGOutMemory(); }, typeid(EPNGOutMemory),
         "Some operation could not be performed because the system is out of resources. Close some windows and "
         "try again."},
        {"bad CRC", [] { throw EPngInvalidCRC(); }, typeid(EPngInvalidCRC),
         "This " + q + " image is not valid because it contains invalid pieces of data (crc error)"},
        {"bad IHDR", [] { throw EPngInvalidIHDR(); }, typeid(EPngInvalidIHDR),
         "The " + q + " image could not be loaded because one of its main piece of data (ihdr) might be corrupted"},
        {"too large", [] { throw EPNGSizeExceeds(); }, typeid(EPNGSizeExceeds),
         "This " + q + " image is not supported because either it's width or height exceeds the maximum size, "
                       "which is 65535 pixels length."},
        {"compression", [] { throw EPNGUnknownCompression(); }, typeid(EPNGUnknownCompression),
         "This " + q + " image is encoded with an unknown compression scheme which could not be decoded."},
        {"interlace", [] { throw EPNGUnknownInterlace(); }, typeid(EPNGUnknownInterlace),
         "This " + q + " image uses an unknown interlace scheme which could not be decoded."},
        {"palette", [] { throw EPNGInvalidPalette(); }, typeid(EPNGInvalidPalette),
         "The " + q + " image contains an invalid palette."},
        {"missing IDAT", [] { throw EPNGMissingMultipleIDAT(); }, typeid(EPNGMissingMultipleIDAT),
         "This " + q + " image is invalid because it has missing image parts."},
        {"file header", [] { throw EPNGInvalidFileHeader(); }, typeid(EPNGInvalidFileHeader),
         "The file being readed is not a valid " + q +
             " image because it contains an invalid header. This file may be corruped, try obtaining it again."},
        {"unexpected end", [] { throw EPngUnexpectedEnd(); }, typeid(EPngUnexpectedEnd),
         "This " + q + " image is invalid because the decoder found an unexpected end of the file."},
        {"IHDR not first", [] { throw EPNGIHDRNotFirst(); }, typeid(EPNGIHDRNotFirst),
         "This " + q + " image is not supported or it might be invalid.\r\n(IHDR chunk is not the first)"},
        {"unknown critical chunk", [] { throw EPNGUnknownCriticalChunk(); }, typeid(EPNGUnknownCriticalChunk),
         "This " + q + " image contains an unknown critical part which could not be decoded."},
        {"no image data", [] { throw EPNGNoImageData(); }, typeid(EPNGNoImageData),
         "This " + q + " image contains no data."},
    };
    // If nothing is raised the case is recorded as a failure and the loop goes on; an exception
    // not derived from EInvalidGraphic leaves the loop and fails the whole test.
    for (const Case& c : cases) {
        try {
            c.action();
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const platform::EInvalidGraphic& e) {
            // typeid of a reference gives the dynamic type, so a subclass raised in place of the
            // expected class does not pass.
            EXPECT_EQ(typeid(e), c.type) << c.what << " raised " << typeid(e).name();
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
    }
}

// Pictures that would make an invalid file are refused instead of written.
TEST(PngPicture, InvalidPicturesAreRefused)
{
    TPngPicture picture;
    picture.Assign(TBitmap(3, 3, TPixelFormat::pf24bit));
    // The refused bitmap must not replace or partly change the 3x3 content, which the width check
    // on the next line confirms.
    EXPECT_THROW(picture.Assign(TBitmap()), EPngError) << "an empty bitmap";
    EXPECT_EQ(picture.Width(), 3) << "a refused bitmap leaves the picture as it was";
    EXPECT_THROW(picture.Assign(TBitmap(0, 5, TPixelFormat::pf8bit)), EPngError);

    // Header fields changed after the pixels were made: the pixels no longer match.
    picture.HeaderChunk().HeaderFields.Width = 300;
    // The header now says 300 wide while the pixel buffer was made for 3, and saving raises
    // EPNGHeaderNotPresent instead of writing a file from the mismatched buffer.
    EXPECT_THROW(SaveUnchecked(picture), EPNGHeaderNotPresent);
    picture.HeaderChunk().HeaderFields.Width = 0;
    // A width of 0 is refused too, with the general EPngError.
    EXPECT_THROW(SaveUnchecked(picture), EPngError);
}

// A stream that takes only the first `capacity` bytes, as a full disk does.
class ShortStream : public platform::TStream {
public:
    // Read always returns 0, as the stream is only written to.
    explicit ShortStream(size_t capacity) : capacity_(capacity) {}
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void*, size_t count) override
    {
        // written_ never exceeds capacity_, so the subtraction cannot wrap; with capacity 5 an
        // 8-byte signature write returns 5, and every write after that returns 0.
        const size_t n = std::min(count, capacity_ - written_);
        written_ += n;
        return n;
    }
    // Ignores its arguments and reports the count written so far as the position.
    int64_t Seek(int64_t, platform::TSeekOrigin) override { return int64_t(written_); }

private:
    size_t capacity_;
    size_t written_ = 0;
};

TEST(PngPicture, EveryWriteIsChecked)
{
    TPngPicture picture;
    picture.Assign(pngtest::RandomBitmap(300, 300, TPixelFormat::pf24bit, 4));
    picture.SetTransparentKey(RGB(1, 1, 1));
    // The size of a full save lets the last two cuts land 20 bytes and 1 byte before the end,
    // whatever size the compressed image data comes out at.
    const size_t size = SaveUnchecked(picture).size();
    // Cut inside the signature, IHDR, tRNS, the first and the last IDAT chunk, and IEND.
    for (size_t capacity : {size_t(0), size_t(5), size_t(20), size_t(40), size_t(70000), size - 20, size - 1}) {
        ShortStream stream(capacity);
        // Every cut, from the very first write to the last byte, must raise EWriteError instead of
        // returning as if the save had succeeded.
        EXPECT_THROW(picture.SaveToStream(stream), platform::EWriteError) << "capacity " << capacity;
    }
}

TEST(PngPicture, SavingToAFullDeviceRaisesWithThePath)
{
    TPngPicture picture;
    picture.Assign(TBitmap(8, 8, TPixelFormat::pf24bit));
    try {
        // Every write to /dev/full fails with ENOSPC, so the save must raise, and its message must
        // carry the path.
        picture.SaveToFile("/dev/full");
        ADD_FAILURE() << "saving to /dev/full succeeded";
    } catch (const platform::EWriteError& e) {
        EXPECT_NE(e.Message().find("/dev/full"), std::string::npos) << e.Message();
    }
}

TEST(PngPicture, SaveToFileWritesTheStreamBytesAndAFailureKeepsTheOldFile)
{
    testsupport::TempDir dir;
    const std::string path = dir / "frame.png";
    TPngPicture picture;
    picture.Assign(pngtest::RandomBitmap(40, 30, TPixelFormat::pf24bit, 8));
    picture.SetTransparentKey(RGB(0, 0, 0));
    const std::vector<uint8_t> expected = pngtest::SaveChecked(picture);
    picture.SaveToFile(path);
    // The file must hold exactly the bytes a stream save gives, and pngcheck must then accept it
    // with exit code 0.
    EXPECT_EQ(platform::ReadWholeFile(path, 1 << 20), expected);
    const testsupport::CommandResult check = testsupport::RunCommand("pngcheck -v " + testsupport::ShellQuote(path));
    EXPECT_EQ(check.exitCode, 0) << check.output;

    // A save that fails half way leaves the earlier file and no stray temporary file.
    picture.DeflateLevel = 42;
    EXPECT_THROW(picture.SaveToFile(path), EPNGZLIBError);
    EXPECT_EQ(platform::ReadWholeFile(path, 1 << 20), expected);
    // Exactly one entry in the directory means only frame.png is there and the failed save left no
    // temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
