// Sniffing and the header reader: what the movie loader and the batch run rely on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "platform/exceptions.h"
#include "swf/swf_errors.h"
#include "swf/swf_header_reader.h"
#include "swf/swf_kind.h"
#include "swf_test_files.h"

using namespace swftest;
using swf::ReadSwfHeader;
using swf::SwfKind;
using swf::SwfKindEx;
using swf::TSWFHeader;

namespace {

// Copies the characters without a terminating zero.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The same movie as an uncompressed file and as a compressed one.
const char* const kSignatures[] = {"FWS", "CWS"};

}  // namespace

class SwfKindTest : public TempFolderTest {};

// Kind 0 means not a movie, 1 FWS and 2 CWS. The version is the fourth byte whenever there is one,
// even in other files, and 0 for shorter files.
TEST_F(SwfKindTest, KindAndVersionFromTheFirstFourBytes)
{
    struct Case {
        const char* name;
        Bytes data;
        int32_t kind;
        uint8_t version;
    } cases[] = {
        {"empty file", {}, 0, 0},
        {"3 bytes, even FWS", Text("FWS"), 0, 0},
        {"FWS and version 7", Concat({Text("FWS"), {7}}), 1, 7},
        {"CWS", Concat({Text("CWS"), {10, 1, 2, 3}}), 2, 10},
        {"lower case is not a movie", Concat({Text("fws"), {6}}), 0, 6},
        {"another file keeps its fourth byte", Text("GIF89a"), 0, '8'},
    };
    for (const Case& c : cases) {
        const std::string path = Write("kind.bin", c.data);
        // Starts at 99 so that a version left unwritten would show.
        uint8_t version = 99;
        EXPECT_EQ(SwfKindEx(path, version), c.kind) << c.name;
        EXPECT_EQ(version, c.version) << c.name;
        EXPECT_EQ(SwfKind(path), c.kind) << c.name;
    }
}

TEST_F(SwfKindTest, UnopenableFilesRaiseWithoutBlocking)
{
    // Opening a FIFO for reading waits for a writer, so this checks that no open blocks.
    ASSERT_EQ(::mkfifo(Path("fifo.swf").c_str(), 0600), 0);
    for (const std::string& path : {Path("missing.swf"), dir_, Path("fifo.swf")})
        EXPECT_THROW(SwfKind(path), platform::EFOpenError) << path;
}

class ReadSwfHeaderTest : public TempFolderTest {
protected:
    // A header record as a caller prepares it: no colour read yet.
    static TSWFHeader Fresh()
    {
        // The colour 1, 2, 3 marks the fields as not yet read, so tests can see whether the reader
        // wrote them.
        TSWFHeader h;
        h.BgColor.R = 1;
        h.BgColor.G = 2;
        h.BgColor.B = 3;
        return h;
    }
};

TEST_F(ReadSwfHeaderTest, FrameHeaderFields)
{
    // Rates are two bytes with the integer part high: 0x0C80 gives 12 and 128. Fields are not
    // sign-extended, so -20 in 10 bits reads 1024 − 20 = 1004.
    struct Case {
        const char* name;
        std::optional<int> rectBits;
        Rect frame;
        uint16_t frameRate;
        uint16_t frameCount;
        int32_t xMin, xMax, yMin, yMax;
        uint8_t rateInt, rateFrac;
    } cases[] = {
        {"550 x 400 at 12 fps", {}, {0, 11000, 0, 8000}, 12 << 8, 1, 0, 11000, 0, 8000, 12, 0},
        {"NBits 0: no coordinates, rate right after", 0, {5, 5, 5, 5}, 0x0C80, 7, 0, 0, 0, 0, 12, 128},
        {"NBits 31: a 17-byte rectangle", 31, {1, 0x7FFFFFFF, 0x12345678, 0x40000000}, 0x1E00, 2,
         1, 0x7FFFFFFF, 0x12345678, 0x40000000, 30, 0},
        {"top bit of a 15-bit field is not a sign", 15, {0, 0x4000, 0, 0x4000}, 0x0100, 1,
         0, 16384, 0, 16384, 1, 0},
        {"fields with offsets", {}, {-20, 200, 40, 400}, 0x1840, 3, 1004 /* -20 in 10 bits */, 200, 40, 400,
         24, 64},
        {"frame count 0xFFFF", {}, {0, 2000, 0, 2000}, 0x1900, 0xFFFF, 0, 2000, 0, 2000, 25, 0},
    };
    for (const char* sig : kSignatures) {
        for (const Case& c : cases) {
            MovieBuilder m;
            m.signature = sig;
            m.rectBits = c.rectBits;
            m.frame = c.frame;
            m.frameRate = c.frameRate;
            m.frameCount = c.frameCount;
            m.Add(RawTag(2, Bytes(10)));  // enough bytes to be looked at
            const Bytes file = m.Build();
            TSWFHeader h = Fresh();
            ASSERT_TRUE(ReadSwfHeader(Write("m.swf", file), h)) << sig << ": " << c.name;
            EXPECT_EQ(h.Signature, sig);
            EXPECT_EQ(h.Version, 6);
            // FileLength is the little-endian word at bytes 4 to 7.
            EXPECT_EQ(h.FileLength, file[4] | (file[5] << 8) | (file[6] << 16) | (uint32_t(file[7]) << 24));
            EXPECT_EQ(h.XMin, c.xMin) << sig << ": " << c.name;
            EXPECT_EQ(h.XMax, c.xMax) << sig << ": " << c.name;
            EXPECT_EQ(h.YMin, c.yMin) << sig << ": " << c.name;
            EXPECT_EQ(h.YMax, c.yMax) << sig << ": " << c.name;
            EXPECT_EQ(h.FrameRateInt, c.rateInt) << sig << ": " << c.name;
            EXPECT_EQ(h.FrameRateFrac, c.rateFrac) << sig << ": " << c.name;
            EXPECT_EQ(h.FrameCount, c.frameCount) << sig << ": " << c.name;
        }
    }
}

TEST_F(ReadSwfHeaderTest, AcceptsOnlyMoviesItCanRead)
{
    MovieBuilder plain;  // no tags: 8 + 9 + 4 + End = 23 bytes
    Bytes movie = plain.Build();
    ASSERT_EQ(movie.size(), 23u);
    MovieBuilder compressed;
    compressed.signature = "CWS";
    auto withVersion = [](MovieBuilder m, uint8_t v) { m.version = v; return m.Build(); };
    Bytes lowerCase = movie;
    lowerCase[0] = 'f';

    struct Case {
        const char* name;
        Bytes data;
        bool result;
    } cases[] = {
        {"23 bytes", movie, true},
        {"22 bytes", Bytes(movie.begin(), movie.end() - 1), false},
        {"lower-case signature", lowerCase, false},
        {"CWS below version 5", withVersion(compressed, 4), false},
        {"CWS version 5", withVersion(compressed, 5), true},
        {"FWS of any version", withVersion(plain, 1), true},
        {"not a movie", Bytes(100, 'x'), false},
    };
    for (const Case& c : cases) {
        TSWFHeader h = Fresh();
        EXPECT_EQ(ReadSwfHeader(Write("m.swf", c.data), h), c.result) << c.name;
    }
}

TEST_F(ReadSwfHeaderTest, RefusedFileKeepsItsFirstEightBytes)
{
    MovieBuilder m;
    m.signature = "CWS";
    m.version = 4;
    TSWFHeader h = Fresh();
    // A refused file still fills signature and version, while the rectangle stays 0.
    ASSERT_FALSE(ReadSwfHeader(Write("old.swf", m.Build()), h));
    EXPECT_EQ(h.Signature, "CWS");
    EXPECT_EQ(h.Version, 4);
    EXPECT_EQ(h.XMax, 0);
}

TEST_F(ReadSwfHeaderTest, MissingOrSpecialFilesAreNotMovies)
{
    ASSERT_EQ(::mkfifo(Path("fifo.swf").c_str(), 0600), 0);
    for (const std::string& path : {Path("missing.swf"), dir_, Path("fifo.swf")}) {
        TSWFHeader h = Fresh();
        EXPECT_FALSE(ReadSwfHeader(path, h)) << path;
    }
}

TEST_F(ReadSwfHeaderTest, BackgroundColourWithinTheWindow)
{
    // A tag of code 69 with four zero bytes, placed before the colour in some cases.
    const Tag fileAttributes = RawTag(69, {0, 0, 0, 0});
    struct Case {
        const char* name;
        std::vector<Tag> tags;
        std::string hexText;  // "" = the colour fields stay as the caller set them
    } cases[] = {
        {"first tag", {SetBackgroundColor(0, 10, 255)}, "000AFF"},
        {"white", {SetBackgroundColor(255, 255, 255)}, "FFFFFF"},
        {"after FileAttributes", {fileAttributes, SetBackgroundColor(0x12, 0x34, 0x56)}, "123456"},
        {"after a long-form tag", {RawTag(777, Bytes(10), true), SetBackgroundColor(1, 2, 3)}, "010203"},
        {"after a code above 511", {RawTag(600, {9, 9}), SetBackgroundColor(4, 5, 6)}, "040506"},
        {"End is not looked at", {End(), SetBackgroundColor(7, 8, 9)}, "070809"},
        {"written in the long form", {RawTag(9, {0xA0, 0xB0, 0xC0}, true)}, "A0B0C0"},
        {"long tag ending past the window", {RawTag(777, Bytes(100), true), SetBackgroundColor(1, 2, 3)}, ""},
        {"starts past the window", {RawTag(2, Bytes(50)), SetBackgroundColor(1, 2, 3)}, ""},
        // Rectangle 9 + rate and count 4 + 47 + 2 = 62: the header fits, the colour does not.
        {"colour bytes past the window", {RawTag(2, Bytes(45)), SetBackgroundColor(1, 2, 3)}, ""},
        {"colour bytes end the window", {RawTag(2, Bytes(44)), SetBackgroundColor(4, 5, 6)}, "040506"},
        {"no colour tag", {ShowFrame()}, ""},
    };
    // The window is 64 body bytes after the 8-byte file header. With a 44-byte tag the colour
    // takes bytes 61 to 63; with 50 the tag ends at 13 + 52 = 65.
    for (const char* sig : kSignatures) {
        for (const Case& c : cases) {
            MovieBuilder m;
            m.signature = sig;
            // The trailing tags make every movie longer than the window, so only the window limit,
            // not the file's end, stops the search.
            m.Add(c.tags).Add(ShowFrame()).Add(RawTag(2, Bytes(200)));
            TSWFHeader h = Fresh();
            ASSERT_TRUE(ReadSwfHeader(Write("m.swf", m.Build()), h)) << sig << ": " << c.name;
            EXPECT_EQ(h.BgColor.HexText, c.hexText) << sig << ": " << c.name;
            if (c.hexText.empty()) {
                EXPECT_EQ(h.BgColor.R, 1) << c.name;
                EXPECT_EQ(h.BgColor.G, 2) << c.name;
                EXPECT_EQ(h.BgColor.B, 3) << c.name;
            } else {
                // The three fields pack into the hex value: "000AFF" is 0x000AFF.
                EXPECT_EQ((h.BgColor.R << 16) | (h.BgColor.G << 8) | h.BgColor.B, std::stoi(c.hexText, nullptr, 16))
                    << c.name;
            }
        }
    }
}

TEST_F(ReadSwfHeaderTest, ShortBodiesReadAsZerosPastTheirEnd)
{
    // A 17-byte rectangle: a 27-byte file ends right after the frame rate.
    MovieBuilder wide;
    wide.rectBits = 31;
    wide.frame = {0, 0x7FFFFFFF, 0, 1000};
    wide.frameCount = 9;
    Bytes wideFile = wide.Build();
    // The frame count bytes are missing, so it reads 0.
    wideFile.resize(27);

    // The file ends after a colour tag's record header, before its three bytes: zeros
    // there must not turn into a black background.
    MovieBuilder plain;
    plain.appendEnd = false;
    plain.Add(RawTag(9, {}));
    const Bytes headerOnly = plain.Build();
    ASSERT_EQ(headerOnly.size(), 23u);

    struct Case {
        const char* name;
        Bytes file;
        int32_t xMax, yMax;
        uint8_t rateInt;
        int32_t frameCount;
    } cases[] = {
        {"file ends inside the frame header", wideFile, 0x7FFFFFFF, 1000, 12, 0},
        {"colour tag without its bytes", headerOnly, 11000, 8000, 12, 0},
    };
    for (const Case& c : cases) {
        const Bytes body(c.file.begin() + 8, c.file.end());
        // Each case is tried as is and as CWS: the original version and length bytes, then the
        // body deflated. A short compressed body must then pad with zeros the same way.
        for (const Bytes& file : {c.file, Concat({Text("CWS"), Bytes(c.file.begin() + 3, c.file.begin() + 8),
                                                  Deflate(body)})}) {
            TSWFHeader h = Fresh();
            ASSERT_TRUE(ReadSwfHeader(Write("short.swf", file), h)) << file[0] << ": " << c.name;
            EXPECT_EQ(h.XMax, c.xMax) << file[0] << ": " << c.name;
            EXPECT_EQ(h.YMax, c.yMax) << file[0] << ": " << c.name;
            EXPECT_EQ(h.FrameRateInt, c.rateInt) << file[0] << ": " << c.name;
            EXPECT_EQ(h.FrameCount, c.frameCount) << file[0] << ": " << c.name;
            EXPECT_EQ(h.BgColor.HexText, "") << file[0] << ": " << c.name;
            EXPECT_EQ(h.BgColor.R, 1) << file[0] << ": " << c.name;
        }
    }
}

TEST_F(ReadSwfHeaderTest, CorruptCompressedBodyRaises)
{
    std::mt19937 rng(3);
    Bytes noise(300);
    for (auto& b : noise)
        b = static_cast<uint8_t>(rng());
    MovieBuilder m;
    m.signature = "CWS";
    m.Add(RawTag(2, noise));
    const Bytes good = m.Build();

    // The 8 header bytes are followed by 0xFF bytes that are not valid deflate data.
    const Bytes garbage = Concat({Bytes(good.begin(), good.begin() + 8), Bytes(192, 0xFF)});
    // Incompressible data is stored as is: 50 bytes hold less than the 64-byte window.
    const Bytes cut(good.begin(), good.begin() + 50);
    for (const Bytes& bad : {garbage, cut}) {
        TSWFHeader h = Fresh();
        EXPECT_THROW(ReadSwfHeader(Write("bad.swf", bad), h), swf::EZDecompressionError);
    }
}

TEST_F(ReadSwfHeaderTest, CompressedBodyIsInflatedOnlyAsFarAsTheWindow)
{
    // A long incompressible tag after the colour, its compressed tail then destroyed: a
    // reader that inflated the whole body would fail, the header reader never gets there.
    std::mt19937 rng(7);
    Bytes noise(200000);
    for (auto& b : noise)
        b = static_cast<uint8_t>(rng());
    MovieBuilder m;
    m.signature = "CWS";
    m.Add(SetBackgroundColor(9, 8, 7)).Add(RawTag(2, noise));
    Bytes file = m.Build();
    // Only the last 5000 bytes are damaged, far past the window's end.
    for (size_t i = file.size() - 5000; i < file.size(); ++i)
        file[i] ^= 0x5A;
    TSWFHeader h = Fresh();
    ASSERT_TRUE(ReadSwfHeader(Write("tail.swf", file), h));
    EXPECT_EQ(h.BgColor.HexText, "090807");
    EXPECT_EQ(h.XMax, 11000);
}
