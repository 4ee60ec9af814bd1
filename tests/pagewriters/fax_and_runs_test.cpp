// Fax codes and byte run-length codes: exact bytes for the cases the formats fix, the
// search for the next change, and coders carrying their bits from row to row.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "page_fixtures.h"
#include "pagewriters/ccitt_codes.h"
#include "pagewriters/run_length.h"
#include "pagewriters/tiff_ccitt.h"
#include "platform/streams.h"

namespace pagewriters {
namespace {

using Bytes = std::vector<uint8_t>;

// A row of width pixels from runs, white first; a 1 bit is black.
Bytes RowOfRuns(int width, const std::vector<int>& runs)
{
    // A row takes (width + 7) / 8 bytes, so width 7 uses 1 byte. Pixel x is bit 0x80 >> (x & 7),
    // most significant first. A leading run of 0 makes the row start black.
    Bytes row((static_cast<size_t>(width) + 7) / 8, 0);
    int x = 0;
    bool black = false;
    for (int run : runs) {
        for (int i = 0; i < run; ++i, ++x)
            if (black)
                row[static_cast<size_t>(x) >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        black = !black;
    }
    return row;
}

// Bits written as "0101...": the fax codes as T.4 prints them.
Bytes BitsToBytes(const std::string& bits)
{
    // Bits are packed most significant first, and the tail is zero-filled to a whole byte, the
    // same padding the coders are expected to write.
    Bytes out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            out[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
    return out;
}

TEST(CcittNextChange, FindsTheFirstPixelOfAColour)
{
    struct Case {
        const char* name;
        Bytes row;
        int width, start, colour, expected;
    };
    // Byte 37 starts at pixel 296 and 0x10 is its fourth bit, giving 299. Starting at 3 makes the
    // search cross whole white words.
    const Bytes longRow = [] {
        Bytes r(40, 0);
        r[37] = 0x10;  // one black pixel at 299, past whole 64-bit words of white
        return r;
    }();
    // When no pixel of the colour is found, the width is returned. This includes set padding bits
    // past the width and a start equal to the width.
    const Case cases[] = {
        {"black at 0", {0x80}, 8, 0, 1, 0},
        {"white after a black start", {0xE0}, 8, 0, 0, 3},
        {"start inside a byte skips earlier pixels", {0x81}, 8, 1, 1, 7},
        {"none: the width", {0x00}, 8, 0, 1, 8},
        {"padding past the width is not a pixel", {0x01}, 7, 0, 1, 7},
        {"start at the width", {0xFF}, 8, 8, 1, 8},
        {"across whole words", longRow, 320, 3, 1, 299},
        {"white across whole words of black", Bytes(40, 0xFF), 310, 0, 0, 310},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CcittNextChange(c.row.data(), c.start, c.width, c.colour), c.expected);
    }
}

TEST(CcittCoders, OneDimensionalRowsHaveTheStandardCodes)
{
    struct Case {
        const char* name;
        int width;
        std::vector<int> runs;
        std::string bits;  // before padding to a byte
    };
    // Each run ends with a terminating code, and longer runs put make-up codes before it. 1728 is
    // make-up 1728 plus white 0. 2624 is extended 2560 plus 64 plus 0. 5000 is 2560 plus 2432 plus
    // terminating 8, since extended codes take the longest fitting length. The black make-up 1792
    // uses the same extended code as white.
    const Case cases[] = {
        {"all white 1728", 1728, {1728}, "010011011" "00110101"},
        {"starts black", 8, {0, 1, 7}, "00110101" "010" "1111"},
        {"white run of 64", 64, {64}, "11011" "00110101"},
        {"white run of exactly 2560", 2560, {2560}, "000000011111" "00110101"},
        {"white run of 2624", 2624, {2624}, "000000011111" "11011" "00110101"},
        {"white run of 5000", 5000, {5000}, "000000011111" "000000011101" "10011"},
        {"black run of 1792, white run of 64", 1856, {0, 1792, 64}, "00110101" "00000001000" "0000110111" "11011" "00110101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes row = RowOfRuns(c.width, c.runs);
        platform::TMemoryStream out;
        TAbortFlag abort;
        CcittEncodeHuffmanRow(row.data(), c.width, out, 1, abort);
        EXPECT_EQ(out.Data(), BitsToBytes(c.bits));
    }
}

TEST(CcittCoders, FillOrderTwoPutsTheFirstBitLow)
{
    Bytes bytes;
    // The 2 selects the second fill order.
    TCcittBitSink sink(bytes, 2, 0, 0);
    // The bits 0, 1, 1 go into bit 0, bit 1 and bit 2, giving binary 110 = 0x06.
    sink.PutBits(0x3, 3);  // 011
    sink.PadToByte();
    EXPECT_EQ(bytes, Bytes{0x06});
}

TEST(CcittCoders, StripsCodedRowByRowWithTheirClosings)
{
    using Coder = std::function<void(const uint8_t*, platform::TStream&, TAbortFlag&, TCcittState&)>;
    struct Case {
        const char* name;
        Coder coder;
        std::vector<Bytes> rows;
        std::string bits;
    };
    // w is a const int set from a constant, so the lambdas below may read it without capturing it.
    const int w = 8;
    const auto g4 = [](const uint8_t* r, platform::TStream& s, TAbortFlag& a, TCcittState& st) {
        CcittEncodeG4Row(r, w, s, 1, a, st);
    };
    const auto g3 = [](const uint8_t* r, platform::TStream& s, TAbortFlag& a, TCcittState& st) {
        CcittEncodeG3Row2D(r, w, s, 1, a, st);
    };
    const auto g3OneD = [](const uint8_t* r, platform::TStream& s, TAbortFlag& a, TCcittState& st) {
        CcittEncodeG3Row1D(r, w, s, 1, a, st);
    };
    const std::string eol = "000000000001";
    // Group 4 closes with two EOLs. Group 3 two-dimensional starts each row with an EOL and a tag
    // bit: 1 for the first row coded one-dimensionally (white 8 is 10011), and 0 for the next row
    // coded against it. Its closing call adds one EOL, while the one-dimensional closing adds
    // nothing.
    const Case cases[] = {
        // a1 = b1 = 8: V0, then the end of facsimile block: 0x80 0x08 0x00 0x80.
        {"Group 4, one white row", g4, {RowOfRuns(w, {8})}, "1" + eol + eol},
        {"Group 4, vertical modes", g4, {RowOfRuns(w, {2, 3, 3}), RowOfRuns(w, {3, 3, 2})},
         // row 1 vs white: a1=2 b1=8 -> horizontal 2 white, 3 black; a0=5, a1=8 b1=8 -> V0
         "001" "0111" "10" "1"
         // row 2 vs row 1: a1=3 b1=2 -> VR1; a1=6 b1=5 -> VR1; a1=8 b1=8 -> V0
         "011" "011" "1" + eol + eol},
        {"Group 4, pass mode", g4, {RowOfRuns(w, {1, 1, 6}), RowOfRuns(w, {8})},
         // row 1: a1=1 b1=8 -> H (1 white, 1 black); a0=2, a1=8 b1=8 -> V0
         "001" "000111" "010" "1"
         // row 2: b1=1 b2=2 < a1=8 -> pass; a0=2: b1=8 -> V0
         "0001" "1" + eol + eol},
        {"Group 3 two-dimensional", g3, {RowOfRuns(w, {8}), RowOfRuns(w, {8})},
         eol + "1" "10011" + eol + "0" "1" + eol},
        {"Group 3 one-dimensional", g3OneD, {RowOfRuns(w, {8}), RowOfRuns(w, {0, 8})},
         eol + "10011" + eol + "00110101" "000101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::TMemoryStream out;
        TAbortFlag abort;
        TCcittState state;
        for (const Bytes& row : c.rows)
            c.coder(row.data(), out, abort, state);
        // A null row is the closing call that writes the trailing codes and resets the state.
        c.coder(nullptr, out, abort, state);
        EXPECT_EQ(out.Data(), BitsToBytes(c.bits));
        EXPECT_EQ(state.BitCount, 0);
        EXPECT_FALSE(state.HasReference) << "the closing call clears the state";
    }
}

TEST(CcittCoders, ShortWriteSetsTheAbortFlag)
{
    // A limit of 0 fails the first write. The coder reports the failure through the abort flag
    // rather than throwing.
    pagetest::TLimitedStream out(0);
    TAbortFlag abort;
    TCcittState state;
    const Bytes row = RowOfRuns(64, {3, 5, 56});
    CcittEncodeG4Row(row.data(), 64, out, 1, abort, state);
    EXPECT_TRUE(abort.Requested);
}

TEST(PackBits, RowsAreCodedAsTheFormatSays)
{
    struct Case {
        const char* name;
        Bytes data, expected;
    };
    Bytes literals130(130);
    for (size_t i = 0; i < literals130.size(); ++i)
        literals130[i] = static_cast<uint8_t>(i);
    Bytes literalsThenRun = {1, 2, 2, 2, 3, 3, 3, 3, 3};
    Bytes expected130 = {127};
    expected130.insert(expected130.end(), literals130.begin(), literals130.begin() + 128);
    expected130.insert(expected130.end(), {1, 128, 129});
    // Runs start at four equal bytes with header 257 - n, so 5 gives 0xFC and 4 gives 0xFD. Three
    // equal bytes stay inside a literal with header n - 1. Runs and literals stop at 128 bytes. In
    // 130 equal bytes, 128 make a run (0x81) and the last 2 are too few for a run, so they become
    // a literal.
    const Case cases[] = {
        {"five equal bytes", Bytes(5, 0x41), {0xFC, 0x41}},
        {"three equal bytes stay literal", Bytes(3, 0x41), {0x02, 0x41, 0x41, 0x41}},
        {"four equal bytes make a run", Bytes(4, 0x41), {0xFD, 0x41}},
        {"130 equal bytes", Bytes(130, 0x41), {0x81, 0x41, 0x01, 0x41, 0x41}},
        {"130 different bytes", literals130, expected130},
        {"literals then a run", literalsThenRun, {0x03, 1, 2, 2, 2, 0xFC, 3}},
        {"one byte", {9}, {0x00, 9}},
        {"empty row", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        PackBitsEncode(c.data.data(), c.data.size(), out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(PdfRunLength, DataIsCodedForRunLengthDecode)
{
    struct Case {
        const char* name;
        Bytes data, expected;
    };
    Bytes different(129);
    for (size_t i = 0; i < different.size(); ++i)
        different[i] = static_cast<uint8_t>(i);
    Bytes expectedDifferent = {127};
    expectedDifferent.insert(expectedDifferent.end(), different.begin(), different.begin() + 128);
    expectedDifferent.insert(expectedDifferent.end(), {0, 128, 128});
    // These follow PDF's RunLengthDecode. A length of 0 to 127 copies length + 1 bytes, 129 to 255
    // repeats the next byte 257 - length times, and 128 ends the data. Unlike PackBits here, two
    // equal bytes already form a run (255), and output always ends with 128, even for no data.
    const Case cases[] = {
        {"two equal bytes are a run", {7, 7}, {255, 7, 128}},
        {"literal ends before a pair", {1, 2, 3, 3, 4}, {1, 1, 2, 255, 3, 0, 4, 128}},
        {"129 equal bytes", Bytes(129, 5), {129, 5, 0, 5, 128}},
        {"129 different bytes", different, expectedDifferent},
        {"nothing", {}, {128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PdfRunLengthEncode(c.data), c.expected);
    }
}

}  // namespace
}  // namespace pagewriters
