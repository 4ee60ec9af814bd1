// The TIFF LZW coder: exact bytes where they are known, code widths at the width changes
// and the table's end, and round trips through a TIFF 6 decoder.
#include "pagewriters/tiff_lzw.h"

#include <gtest/gtest.h>

#include <random>

#include "lzw_probe.h"
#include "page_fixtures.h"
#include "platform/streams.h"

namespace pagewriters {
namespace {

// Codes pieces as the writers do: one call per piece, then the closing call.
std::vector<uint8_t> Encode(const std::vector<std::vector<uint8_t>>& pieces)
{
    platform::TMemoryStream out;
    TAbortFlag abort;
    std::unique_ptr<TiffLzwEncoder> state;
    for (const auto& piece : pieces)
        TiffLzwEncode(piece.data(), piece.size(), out, abort, state);
    TiffLzwEncode(nullptr, 0, out, abort, state);
    EXPECT_EQ(state, nullptr) << "the closing call frees the state";
    EXPECT_FALSE(abort.Requested);
    return out.Data();
}

// Bytes whose pairs never repeat for a while, so every byte costs one code.
std::vector<uint8_t> FreshPairs(size_t count)
{
    std::vector<uint8_t> data;
    for (size_t i = 0; data.size() < count; ++i)
        for (int k = 0; k < 256 && data.size() < count; ++k)
            data.push_back(static_cast<uint8_t>(k * (2 * i + 1)));
    return data;
}

TEST(TiffLzw, OneByteGivesClearByteAndEndAtNineBits)
{
    EXPECT_EQ(Encode({{0x41}}), (std::vector<uint8_t>{0x80, 0x10, 0x60, 0x20}));
}

TEST(TiffLzw, PiecesGiveTheSameStreamAsTheWhole)
{
    EXPECT_EQ(Encode({{1, 2, 3}, {1, 2, 3, 1}}), Encode({{1, 2, 3, 1, 2, 3, 1}}));
    std::mt19937 rng(7);
    std::vector<uint8_t> data(20000);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng() % 5);
    std::vector<std::vector<uint8_t>> rows;
    for (size_t at = 0; at < data.size(); at += 333)
        rows.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(std::min(at + 333, data.size())));
    EXPECT_EQ(Encode(rows), Encode({data}));
}

TEST(TiffLzw, WidthGrowsOneCodeBeforeTheTableNeedsIt)
{
    // Every byte of fresh pairs is one code; the code written while code 511 is the next
    // free one is the 254th data code.
    const pagetest::TLzwDecoded d = pagetest::DecodeTiffLzw(Encode({FreshPairs(300)}));
    ASSERT_EQ(d.Error, "");
    EXPECT_EQ(d.Bytes, FreshPairs(300));
    ASSERT_GT(d.Codes.size(), 256u);
    EXPECT_EQ(d.Codes[0].Code, 256);
    EXPECT_EQ(d.Codes[254].Width, 9) << "written while the next free code is 511";
    EXPECT_EQ(d.Codes[255].Width, 10);
    EXPECT_EQ(d.Codes.back().Code, 257);
}

TEST(TiffLzw, FullTableWritesAClearAtTwelveBitsAndStartsOverAtNine)
{
    const std::vector<uint8_t> data = FreshPairs(5000);
    const pagetest::TLzwDecoded d = pagetest::DecodeTiffLzw(Encode({data}));
    ASSERT_EQ(d.Error, "");
    EXPECT_EQ(d.Bytes, data);
    // Codes 258 to 4093 are 3836 strings: the clear follows the 3837th data code.
    ASSERT_GT(d.Codes.size(), 3840u);
    for (size_t i = 1; i <= 3837; ++i)
        ASSERT_NE(d.Codes[i].Code, 256) << i;
    EXPECT_EQ(d.Codes[3837].Width, 12);
    EXPECT_EQ(d.Codes[3838].Code, 256);
    EXPECT_EQ(d.Codes[3838].Width, 12);
    EXPECT_EQ(d.Codes[3839].Width, 9);
}

TEST(TiffLzw, RoundTripsData)
{
    std::mt19937 rng(3);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> random(70000), runs, text;
    for (auto& b : random)
        b = static_cast<uint8_t>(rng());
    for (int i = 0; i < 300; ++i)
        runs.insert(runs.end(), static_cast<size_t>(rng() % 700), static_cast<uint8_t>(rng() % 3));
    for (int i = 0; i < 20000; ++i)
        text.push_back(static_cast<uint8_t>("abcabdabceab"[rng() % 12]));
    const Case cases[] = {
        {"one byte repeated", std::vector<uint8_t>(100000, 0)},  // zeros meet the key-0 slot
        {"random bytes", random},
        {"runs", runs},
        {"few symbols", text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pagetest::TLzwDecoded d = pagetest::DecodeTiffLzw(Encode({c.data}));
        ASSERT_EQ(d.Error, "");
        EXPECT_EQ(d.Bytes, c.data);
        for (const pagetest::TLzwCode& code : d.Codes)
            ASSERT_LE(code.Width, 12);
    }
}

TEST(TiffLzw, ShortWriteSetsTheAbortFlag)
{
    pagetest::TLimitedStream out(100);
    TAbortFlag abort;
    std::unique_ptr<TiffLzwEncoder> state;
    std::mt19937 rng(1);
    std::vector<uint8_t> data(5000);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng());
    TiffLzwEncode(data.data(), data.size(), out, abort, state);
    TiffLzwEncode(nullptr, 0, out, abort, state);
    EXPECT_TRUE(abort.Requested);
    EXPECT_NE(abort.Reason.find("Stream write error"), std::string::npos) << abort.Reason;
    EXPECT_EQ(out.Accepted(), 100u);
}

}  // namespace
}  // namespace pagewriters
