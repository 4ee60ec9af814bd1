// Reading, writing and copying the chunk classes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/bitmap.h"
#include "platform/streams.h"
#include "png/ancillary_chunks.h"
#include "png/chunk_list.h"
#include "png/header_chunk.h"
#include "png/palette_chunks.h"
#include "png/png_crc.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"
#include "png/text_chunks.h"

namespace {

using namespace png;
using platform::RGB;
using platform::TMemoryStream;

// Copies the string's bytes as they are, so a string built with an explicit length keeps its
// embedded NULs.
std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// What follows a chunk's name in a file: the data and the CRC over name and data.
TMemoryStream DataAndCrc(const std::string& name, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes = data;
    // The CRC covers the four name bytes and the data, not the length.
    const uint32_t crc = ChunkCrc(name.data(), data.data(), data.size());
    // Appends the CRC most significant byte first, using shifts of 24, 16, 8 and 0.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(crc >> shift));
    return TMemoryStream(bytes);
}

// Reads a chunk of that name from its data, as the file reader will.
void Load(TChunk& chunk, const std::string& name, const std::vector<uint8_t>& data)
{
    TMemoryStream s = DataAndCrc(name, data);
    // The data's own size is passed as the length, so the chunk reads exactly the data and then
    // the four CRC bytes.
    chunk.LoadFromStream(s, MakeChunkName(name), uint32_t(data.size()));
}

// The data the chunk writes for itself (framing checked and stripped).
std::vector<uint8_t> WrittenData(TChunk& chunk)
{
    TMemoryStream s;
    chunk.SaveToStream(s);
    const std::vector<uint8_t>& b = s.Data();
    // Saved output is a 4-byte length, a 4-byte name, the data and a 4-byte CRC, so 12 bytes is
    // the bare framing. Anything shorter returns empty, which makes the caller's comparison fail
    // instead of indexing past the end.
    if (b.size() < 12)
        return {};
    const uint32_t length = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    // The length field must count only the data; for example, 3 data bytes give 15 bytes in all.
    EXPECT_EQ(length + 12, b.size());
    EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 8), chunk.Name());
    std::vector<uint8_t> data(b.begin() + 8, b.end() - 4);
    const uint32_t crc = uint32_t(b[b.size() - 4]) << 24 | uint32_t(b[b.size() - 3]) << 16 |
                         uint32_t(b[b.size() - 2]) << 8 | b[b.size() - 1];
    // The trailing CRC is recomputed over the name and the stripped data.
    EXPECT_EQ(crc, ChunkCrc(chunk.Name().data(), data.data(), data.size()));
    return data;
}

// Builds the 13-byte IHDR payload: big-endian width and height, then depth, colour type,
// compression, filter and interlace. For example, IhdrData(10, 3, 2, 0, 0, 0, 1) gives 0,0,0,10,
// 0,0,0,3, 2,0,0,0,1.
std::vector<uint8_t> IhdrData(uint32_t w, uint32_t h, uint8_t depth, uint8_t type, uint8_t compression = 0,
                              uint8_t filter = 0, uint8_t interlace = 0)
{
    return {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24), uint8_t(h >> 16),
            uint8_t(h >> 8),  uint8_t(h),       depth,           type,      compression,      filter,
            interlace};
}

// A picture with a header (a truecolour 4x4 image) so chunks that need one can read.
struct PictureFixture {
    TPngPicture picture;
    // Assigning a 4x4 24-bit bitmap gives the picture a valid header, and later tests check that
    // these dimensions survive a refused header.
    PictureFixture() { picture.Assign(platform::TBitmap(4, 4, platform::TPixelFormat::pf24bit)); }
    TChunkIHDR& Header() { return picture.HeaderChunk(); }
};

// Runs the action and returns the message if it raised exactly E.
template <class E>
std::function<std::string()> Raises(std::function<void()> action)
{
    // The action is captured by value so the check can run later. catch (const E&) also catches
    // classes derived from E, so the typeid comparison reports a subclass as a wrong class. Other
    // std exceptions come back as text.
    return [action]() -> std::string {
        try {
            action();
        } catch (const E& e) {
            if (typeid(e) != typeid(E))
                return std::string("wrong class: ") + typeid(e).name();
            return e.what();
        } catch (const std::exception& e) {
            return std::string("other exception: ") + e.what();
        }
        return "nothing raised";
    };
}

TEST(ChunkClasses, BadChunksRaiseTheirErrors)
{
    struct Case {
        const char* what;
        std::function<std::string()> run;
        const char* message;
    };
    // Each run builds a fresh picture and asks CreateChunkForName for the class that matches the
    // name, so the load goes through that class's reader.
    auto loadInto = [](const std::string& name, std::vector<uint8_t> data) {
        return [name, data] {
            PictureFixture f;
            std::unique_ptr<TChunk> chunk = CreateChunkForName(f.picture, MakeChunkName(name));
            Load(*chunk, name, data);
        };
    };
    // Both dimensions are capped at 65535, so 65536 and 70000 are refused. 65535x65535 at depth 16
    // with colour type 6 passes those caps but exceeds the pixel limit. PLTE must be a multiple of
    // 3 with at most 256 entries (771 = 257 × 3), and tRNS may hold at most 256 bytes.
    const Case cases[] = {
        {"flipped data bit",
         Raises<EPngInvalidCRC>([] {
             PictureFixture f;
             TMemoryStream s = DataAndCrc("tEXt", Text(std::string("a\0b", 3)));
             // Byte 1 lies inside the three data bytes, so the stored CRC no longer matches.
             s.Data()[1] ^= 0x04;
             TChunk(f.picture).LoadFromStream(s, MakeChunkName("tEXt"), 3);
         }),
         messages::kInvalidCrc},
        {"length above 2^31-1",
         Raises<EPngUnexpectedEnd>([] {
             PictureFixture f;
             TMemoryStream s = DataAndCrc("abCD", Text("xyz"));
             // 0x80000000 is 2^31, one past the largest length allowed. It is refused as an
             // unexpected end even though the stream holds data.
             TChunk(f.picture).LoadFromStream(s, MakeChunkName("abCD"), 0x80000000u);
         }),
         messages::kUnexpectedEnd},
        {"length past the end of the stream",
         Raises<EPngUnexpectedEnd>([] {
             PictureFixture f;
             TMemoryStream s = DataAndCrc("abCD", Text("xyz"));
             // The stream holds 3 data bytes plus a 4-byte CRC, which is 7 bytes. Reading 4 data
             // bytes and then a CRC needs 8.
             TChunk(f.picture).LoadFromStream(s, MakeChunkName("abCD"), 4);
         }),
         messages::kUnexpectedEnd},
        {"CRC cut short",
         Raises<EPngUnexpectedEnd>([] {
             PictureFixture f;
             TMemoryStream s = DataAndCrc("abCD", Text("xyz"));
             // Size 5 keeps the 3 data bytes and only 2 of the 4 CRC bytes.
             s.SetSize(5);
             TChunk(f.picture).LoadFromStream(s, MakeChunkName("abCD"), 3);
         }),
         messages::kUnexpectedEnd},
        {"IHDR of 12 bytes", Raises<EPngInvalidIHDR>(loadInto("IHDR", std::vector<uint8_t>(12, 1))),
         messages::kInvalidIhdr},
        {"IHDR width 65536", Raises<EPNGSizeExceeds>(loadInto("IHDR", IhdrData(65536, 1, 8, 2))),
         messages::kSizeExceeds},
        {"IHDR height 70000", Raises<EPNGSizeExceeds>(loadInto("IHDR", IhdrData(1, 70000, 8, 2))),
         messages::kSizeExceeds},
        {"IHDR compression 1", Raises<EPNGUnknownCompression>(loadInto("IHDR", IhdrData(1, 1, 8, 2, 1))),
         messages::kUnknownCompression},
        {"IHDR interlace 2", Raises<EPNGUnknownInterlace>(loadInto("IHDR", IhdrData(1, 1, 8, 2, 0, 0, 2))),
         messages::kUnknownInterlace},
        {"IHDR width 0", Raises<EPngInvalidIHDR>(loadInto("IHDR", IhdrData(0, 5, 8, 2))), messages::kInvalidIhdr},
        {"IHDR truecolour of depth 4", Raises<EPngInvalidIHDR>(loadInto("IHDR", IhdrData(2, 2, 4, 2))),
         messages::kInvalidIhdr},
        {"IHDR colour type 5", Raises<EPngInvalidIHDR>(loadInto("IHDR", IhdrData(2, 2, 8, 5))),
         messages::kInvalidIhdr},
        {"IHDR larger than the pixel limit",
         Raises<EPNGOutMemory>(loadInto("IHDR", IhdrData(65535, 65535, 16, 6))), messages::kOutOfResources},
        {"PLTE of 4 bytes", Raises<EPNGInvalidPalette>(loadInto("PLTE", std::vector<uint8_t>(4))),
         messages::kInvalidPalette},
        {"PLTE of 257 entries", Raises<EPNGInvalidPalette>(loadInto("PLTE", std::vector<uint8_t>(771))),
         messages::kInvalidPalette},
        {"tRNS of 257 bytes", Raises<EPNGInvalidPalette>(loadInto("tRNS", std::vector<uint8_t>(257))),
         messages::kInvalidPalette},
    };
    // Each case's returned text is either the expected message or an explanation of what went
    // wrong.
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.message) << c.what;
}

TEST(ChunkClasses, HeaderReadPreparesPixelsAndInterlacing)
{
    PictureFixture f;
    // A 10x3 greyscale image at depth 2 with interlace 1.
    Load(f.Header(), "IHDR", IhdrData(10, 3, 2, 0, 0, 0, 1));
    EXPECT_EQ(f.picture.Interlacing, 1);
    EXPECT_EQ(f.picture.Width(), 10);
    EXPECT_EQ(f.Header().DibInfo.BitCount, 4) << "2-bit samples are held a nibble each";
    // 10 samples held as nibbles take 5 bytes, and the expected stride of 8 is 5 rounded up to a
    // four-byte boundary.
    EXPECT_EQ(f.Header().RowStride(), 8);
    EXPECT_TRUE(f.Header().UsesColorTable());
    EXPECT_TRUE(f.Header().DibMatchesHeader());

    // An RGBA image at depth 16 gives 24-bit colour plus a separate alpha plane of one byte per
    // pixel: 5 × 2 = 10.
    Load(f.Header(), "IHDR", IhdrData(5, 2, 16, 6));
    EXPECT_EQ(f.Header().DibInfo.BitCount, 24);
    EXPECT_EQ(f.Header().AlphaPlane().size(), 10u);
    EXPECT_FALSE(f.Header().UsesColorTable());
}

// A refused header keeps the fields it had, so nothing later sizes pixels from it.
TEST(ChunkClasses, RefusedHeaderLeavesTheFieldsAsTheyWere)
{
    // The four headers have a huge height, a width above 65535, compression 1 and a width of 0.
    // Each case uses a fresh picture.
    for (const std::vector<uint8_t>& bad :
         {IhdrData(7, 1314062342, 8, 2), IhdrData(70000, 3, 8, 2), IhdrData(3, 3, 8, 2, 1), IhdrData(0, 3, 8, 2)}) {
        PictureFixture f;
        EXPECT_THROW(Load(f.Header(), "IHDR", bad), platform::EInvalidGraphic);
        EXPECT_EQ(f.picture.Width(), 4);
        EXPECT_EQ(f.picture.Height(), 4);
        TPngPicture copy;
        // Copying the picture rechecks that the header and the pixel layout still agree after the
        // refusal.
        copy.Assign(f.picture);
        EXPECT_TRUE(copy.HeaderChunk().DibMatchesHeader());
    }
}

// A depth of 2 goes out as 4, and the header keeps 4 from then on.
TEST(ChunkClasses, HeaderWritesDepthTwoAsFour)
{
    PictureFixture f;
    f.Header().HeaderFields.ColorType = COLOR_GRAYSCALE;
    f.Header().HeaderFields.BitDepth = 2;
    f.picture.Interlacing = 1;
    // The 4x4 dimensions come from the fixture. Writing the header also changes the stored depth
    // from 2 to 4, which the next check confirms.
    const std::vector<uint8_t> data = WrittenData(f.Header());
    EXPECT_EQ(data, IhdrData(4, 4, 4, 0, 0, 0, 1));
    EXPECT_EQ(f.Header().HeaderFields.BitDepth, 4);
}

TEST(ChunkClasses, GammaTablesFollowTheGammaValue)
{
    struct Case {
        uint32_t value;
        bool identity;
        int at1, at128;  // GammaTable[1], GammaTable[128] when not the identity
    };
    // 45455 must leave both tables as the identity. With 100000, entry 1 maps to 21 and 128 maps
    // to 186, and the inverse table maps 186 back to 128.
    for (const Case& c : {Case{45455, true, 1, 128}, Case{100000, false, 21, 186}}) {
        PictureFixture f;
        TChunkgAMA gama(f.picture);
        Load(gama, "gAMA", {uint8_t(c.value >> 24), uint8_t(c.value >> 16), uint8_t(c.value >> 8), uint8_t(c.value)});
        EXPECT_EQ(gama.GammaValue(), c.value);
        EXPECT_EQ(f.picture.GammaTable[1], c.at1) << c.value;
        EXPECT_EQ(f.picture.GammaTable[128], c.at128) << c.value;
        if (c.identity)
            for (int i = 0; i < 256; ++i) {
                ASSERT_EQ(f.picture.GammaTable[size_t(i)], i) << i;
                ASSERT_EQ(f.picture.InverseGammaTable[size_t(i)], i) << i;
            }
        else
            EXPECT_EQ(f.picture.InverseGammaTable[186], 128);
    }
    PictureFixture f;
    // A planted 99 shows whether loading a zero value rewrote the table.
    f.picture.GammaTable[7] = 99;
    TChunkgAMA zero(f.picture);
    Load(zero, "gAMA", {0, 0, 0, 0});
    EXPECT_EQ(f.picture.GammaTable[7], 99) << "a value of 0 leaves the tables alone";
    EXPECT_EQ(TChunkgAMA(f.picture).GammaValue(), 1u) << "a new gAMA holds 1";
}

// Each ancillary chunk writes what it reads.
TEST(ChunkClasses, AncillaryChunksWriteWhatTheyRead)
{
    PictureFixture f;
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    // An unrecognised name with empty data must round-trip unchanged too. The second tEXt has a
    // keyword and an empty text.
    const Case cases[] = {
        {"gAMA", {0, 0, 0xB1, 0x8F}},
        {"tIME", {0x07, 0xE8, 2, 29, 23, 59, 60}},
        {"tEXt", Text(std::string("Title\0abc", 9))},
        {"tEXt", Text(std::string("Comment\0", 8))},
        {"sRGB", {0}},
        {"teST", {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TChunk> chunk = CreateChunkForName(f.picture, MakeChunkName(c.name));
        Load(*chunk, c.name, c.data);
        EXPECT_EQ(WrittenData(*chunk), c.data) << c.name;
    }
    TChunktIME time(f.picture);
    // The first two tIME bytes form the year big-endian. The last byte, 60, is kept as it is.
    Load(time, "tIME", {0x07, 0xE8, 2, 29, 23, 59, 60});
    EXPECT_EQ(time.Year, 2024);
    EXPECT_EQ(time.Second, 60);
}

TEST(ChunkClasses, TextChunks)
{
    PictureFixture f;
    TChunktEXt text(f.picture);
    text.Keyword = "Title";
    text.Text = "abc";
    // 5 keyword bytes, one NUL and 3 text bytes make 9.
    EXPECT_EQ(WrittenData(text).size(), 9u) << "keyword, 00, text: no terminator";

    TChunkzTXt z(f.picture);
    z.Keyword = "Comment";
    // 5000 repeated characters go through compression and back.
    z.Text = std::string(5000, 'x');
    TChunkzTXt back(f.picture);
    Load(back, "zTXt", WrittenData(z));
    EXPECT_EQ(back.Keyword, "Comment");
    EXPECT_EQ(back.Text, z.Text);

    TChunkzTXt empty(f.picture);
    empty.Keyword = "k";
    // Reusing the chunk that already holds 5000 characters shows that a load replaces the old
    // text.
    Load(back, "zTXt", WrittenData(empty));
    EXPECT_EQ(back.Text, " ") << "an empty text is stored as one space";
}

// A zTXt payload is the keyword, a NUL separator, a method byte and then the compressed stream.
std::vector<uint8_t> ZtxtData(const std::string& keyword, uint8_t method, const std::vector<uint8_t>& stream)
{
    std::vector<uint8_t> d(keyword.begin(), keyword.end());
    d.push_back(0);
    d.push_back(method);
    d.insert(d.end(), stream.begin(), stream.end());
    return d;
}

// Compresses at level 9. A non-empty dictionary makes the stream require that dictionary to
// decompress.
std::vector<uint8_t> Deflated(const std::string& text, const std::string& dictionary = "")
{
    z_stream z{};
    deflateInit(&z, 9);
    if (!dictionary.empty())
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), uInt(dictionary.size()));
    // The buffer is sized with deflateBound so that a single Z_FINISH call completes. It is then
    // trimmed to total_out.
    std::vector<uint8_t> out(deflateBound(&z, uLong(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// zTXt texts that cannot be read come out empty, never as a hang or a huge allocation.
TEST(ChunkClasses, UnreadableCompressedTextIsEmpty)
{
    std::vector<uint8_t> cut = Deflated("hello hello hello");
    // Dropping the last 6 bytes removes the 4-byte Adler-32 trailer and part of the data, so
    // inflation cannot finish.
    cut.resize(cut.size() - 6);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        std::string text;
    };
    // 2 << 20 is 2 MiB of one letter. It compresses to very little but expands beyond the reader's
    // limit.
    const Case cases[] = {
        {"readable", ZtxtData("k", 0, Deflated("hello")), "hello"},
        {"not zlib data", ZtxtData("k", 0, Text("garbage!")), ""},
        {"stream cut short", ZtxtData("k", 0, cut), ""},
        {"needs a dictionary", ZtxtData("k", 0, Deflated("hello", "hello world")), ""},
        {"unknown method", ZtxtData("k", 1, Deflated("hello")), ""},
        {"expands past the limit", ZtxtData("k", 0, Deflated(std::string(2 << 20, 'a'))), ""},
    };
    for (const Case& c : cases) {
        PictureFixture f;
        TChunkzTXt z(f.picture);
        // The "stale" text shows that failures leave the text empty instead of keeping the old
        // value.
        z.Text = "stale";
        Load(z, "zTXt", c.data);
        EXPECT_EQ(z.Keyword, "k") << c.what;
        EXPECT_EQ(z.Text, c.text) << c.what;
    }
}

TEST(ChunkClasses, KeyColourRoundTripsThroughTrns)
{
    struct Case {
        uint8_t colorType;
        platform::TColor key;
        std::vector<uint8_t> data;
        platform::TColor readBack;
    };
    // An RGB key is written as three 16-bit big-endian samples. A greyscale key writes only the
    // red value as one sample and reads back a grey of that value.
    const Case cases[] = {
        {COLOR_RGB, RGB(0, 128, 255), {0, 0, 0, 128, 0, 255}, RGB(0, 128, 255)},
        {COLOR_RGB, RGB(9, 8, 7), {0, 9, 0, 8, 0, 7}, RGB(9, 8, 7)},
        {COLOR_GRAYSCALE, RGB(77, 1, 2), {0, 77}, RGB(77, 77, 77)},
    };
    for (const Case& c : cases) {
        PictureFixture f;
        f.Header().HeaderFields.ColorType = c.colorType;
        TChunktRNS trns(f.picture);
        trns.StoreKeyColor(c.key);
        EXPECT_EQ(WrittenData(trns), c.data);
        EXPECT_EQ(trns.KeyColor(), c.readBack);
        TChunktRNS back(f.picture);
        Load(back, "tRNS", c.data);
        // A loaded key colour turns on bit transparency.
        EXPECT_TRUE(back.IsBitTransparency);
        EXPECT_EQ(back.KeyColor(), c.readBack);
    }
}

// Palette entries come back red-low, like every colour value of the program.
TEST(ChunkClasses, PaletteEntriesAreColourValues)
{
    PictureFixture f;
    f.Header().HeaderFields.ColorType = COLOR_PALETTE;
    TChunkPLTE plte(f.picture);
    // Six bytes make two entries, and entry 1 is the second triple. Index 2 is past the end and
    // raises.
    Load(plte, "PLTE", {10, 20, 30, 40, 50, 60});
    EXPECT_EQ(plte.EntryCount, 2u);
    EXPECT_EQ(plte.EntryColor(1), RGB(40, 50, 60));
    EXPECT_EQ(WrittenData(plte), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(Raises<EPngError>([&] { plte.EntryColor(2); })(), messages::kNoSuchPaletteEntry);
}

TEST(ChunkClasses, CopyingBetweenDifferentClassesIsRefused)
{
    PictureFixture f;
    TChunkPLTE plte(f.picture);
    TChunkgAMA gama(f.picture);
    TChunktEXt text(f.picture);
    TChunkzTXt ztxt(f.picture);
    ztxt.Keyword = "k";
    // Each pair copies between unrelated chunk classes, and every one must be refused with the
    // same message.
    const std::pair<TChunk*, const TChunk*> pairs[] = {{&f.Header(), &plte}, {&plte, &gama}, {&gama, &text},
                                                       {&text, &plte}};
    for (const auto& [target, source] : pairs)
        EXPECT_EQ(Raises<EPngError>([&] { target->CopyContents(*source); })(), messages::kIncompatibleChunks)
            << target->Name() << " from " << source->Name();
    // Copying from a zTXt into a tEXt is allowed and brings its keyword across.
    text.CopyContents(ztxt);
    EXPECT_EQ(text.Keyword, "k") << "a zTXt is a tEXt";
}

}  // namespace
