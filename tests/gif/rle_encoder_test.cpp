// The run-length-style encoder: the codes it writes for small runs, its cost arithmetic,
// and, above all, that standard decoders (giflib and ours) read every run back.
#include <gtest/gtest.h>

#include <cmath>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/rle_encoder.h"
#include "gif_test_support.h"

using namespace giftest;

namespace {

// Runs TRLEEncoder on one frame into a memory stream and returns only the image-data bytes it
// wrote. bits is the minimum code size; colorCount is the table size the encoder checks indices
// against.
Bytes EncodeRle(int bits, int w, int h, const Bytes& pixels, int colorCount, bool interlaced = false)
{
    platform::TMemoryStream out;
    gif::TRLEEncoder encoder;
    encoder.EncodeFrame(out, bits, w, h, interlaced, pixels.data(), colorCount);
    return out.Data();
}

// Image data of 8-bit codes all 9 bits wide, in one sub-block.
Bytes NineBitData(const std::vector<int>& codes)
{
    // Packs codes least-significant bit first, flushing each whole byte as soon as 8 bits are
    // ready. Example: 256 fills acc = 0x100 with 9 bits, so byte 0x00 goes out, leaving acc 1 and
    // 1 bit. Then 7 << 1 | 1 = 15 with 10 bits, so byte 0x0F goes out, leaving 2 zero bits.
    Bytes data;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
        acc |= static_cast<uint32_t>(c) << bits;
        bits += 9;
        while (bits >= 8) {
            data.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    // Fewer than 8 leftover bits become one last byte, its high bits zero.
    if (bits > 0)
        data.push_back(static_cast<uint8_t>(acc));
    // Minimum code size 8, one sub-block whose length byte is data.size(), the data, then the zero
    // block terminator. The cases here stay short enough for a single length byte.
    return Concat({{8, static_cast<uint8_t>(data.size())}, data, {0}});
}

// With 8-bit codes Clear is 256 and End is 257, so table codes start at 258. In the "five" case
// the codes after Clear cover 1 + 2 + 2 pixels; in the "six" case they cover 1 + 2 + 3.
TEST(RleEncoder, CodesOfShortRuns)
{
    struct Case {
        const char* name;
        Bytes pixels;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"five of one index: the pixel, then two runs of two", {7, 7, 7, 7, 7}, {256, 7, 258, 258, 257}},
        {"three different indices", {1, 2, 3}, {256, 1, 2, 3, 257}},
        {"run of three after a single", {4, 9, 9, 9}, {256, 4, 9, 9, 9, 257}},
        {"run of six: 1 + 2 + 3", Bytes(6, 5), {256, 5, 258, 259, 257}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a single row as wide as its pixel count, with a full 256-entry table so no
        // index is refused.
        EXPECT_EQ(Hex(EncodeRle(8, static_cast<int>(c.pixels.size()), 1, c.pixels, 256)), Hex(NineBitData(c.codes)));
    }
}

TEST(RleEncoder, IntegerSqrtAndRunCost)
{
    const std::pair<int64_t, int64_t> roots[] = {{0, 0},  {1, 1},  {2, 1},   {4, 2},       {8, 2},
                                                 {15, 3}, {16, 4}, {99, 9}, {1000000007, 31622}};
    for (const auto& [x, root] : roots)
        EXPECT_EQ(gif::IntegerSqrt(x), root) << x;
    // IntegerSqrt must floor, checked against the truncated double square root for every x below
    // 200000.
    for (int64_t x = 0; x < 200000; ++x)
        ASSERT_EQ(gif::IntegerSqrt(x), static_cast<int64_t>(std::sqrt(static_cast<double>(x)))) << x;

    // The expected costs are the smallest k with 1 + 2 + ... + k >= count: 1 gives 1, 3 gives 2, 6
    // gives 3, 7 gives 4. A full table of 3837 codes covers 3837 * 3838 / 2 pixels, so one pixel
    // more costs one more code. A count of zero costs zero.
    struct Cost {
        int64_t count, codes, cost;
    };
    const Cost costs[] = {
        {1, 3837, 1}, {3, 3837, 2}, {6, 3837, 3}, {7, 3837, 4},
        // A full table covers 1 + 2 + ... + codes pixels; the rest starts over.
        {3837LL * 3838 / 2, 3837, 3837}, {3837LL * 3838 / 2 + 1, 3837, 3838}, {0, 5, 0},
    };
    for (const auto& c : costs)
        EXPECT_EQ(gif::TRLEEncoder::RunCost(c.count, c.codes), c.cost) << c.count;
}

// Runs of random lengths up to maxRun, of random indices below colours.
Bytes Runs(int64_t n, int colors, int maxRun, uint32_t seed)
{
    // Produces exactly n pixels. Each run is 1 + lengths[i] * maxRun / 256 long, so 1 to maxRun,
    // and the last run is clipped to what is left; e.g. lengths[i] = 128 with maxRun 6 gives 4.
    // Every pass adds at least one pixel, so i stays below n and within both noise arrays.
    Bytes out;
    out.reserve(static_cast<size_t>(n));
    const Bytes lengths = Noise(n, 256, seed);
    const Bytes values = Noise(n, colors, seed + 1);
    for (size_t i = 0; static_cast<int64_t>(out.size()) < n; ++i) {
        const int64_t run = std::min<int64_t>(1 + lengths[i] * maxRun / 256, n - static_cast<int64_t>(out.size()));
        out.insert(out.end(), static_cast<size_t>(run), values[i]);
    }
    return out;
}

// Each case is saved as a whole GIF with RLE frame encoding and decoded by giflib and by
// TGifPicture. Both must return the exact pixels, and our loader must report no warning.
TEST(RleEncoder, DecodersReadEveryRunBack)
{
    struct Case {
        const char* name;
        int w, h, colors;
        Bytes pixels;
        bool interlaced;
    };
    const Case cases[] = {
        {"short runs, 256 colours", 300, 200, 256, Runs(60000, 256, 6, 1), false},
        {"long runs, 16 colours", 640, 480, 16, Runs(640 * 480, 16, 2000, 2), false},
        {"two colours: Clear every 9 codes", 256, 256, 2, Runs(65536, 2, 40, 3), false},
        {"four colours, mixed runs", 123, 77, 4, Runs(123 * 77, 4, 300, 4), false},
        {"noise: no runs at all", 200, 100, 256, Noise(20000, 256, 5), false},
        {"one run longer than a full table", 2800, 2800, 2, Bytes(2800 * 2800, 1), false},
        {"flat 256-colour frame", 1000, 1000, 256, Bytes(1000000, 200), false},
        {"runs that break at the end of rows, interlaced", 97, 61, 8, Runs(97 * 61, 8, 150, 6), true},
        {"1x1", 1, 1, 256, {9}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TGifPicture picture;
        picture.FrameEncoding = gif::feRle;
        // In the interlaced case the colours go into the global table and MakeFrame gets 0 as its
        // colour count.
        if (c.interlaced) {
            for (int i = 0; i < c.colors; ++i)
                picture.GlobalColors().AppendColor(platform::RGB(static_cast<uint8_t>(i), 0, 0));
        }
        auto frame = MakeFrame(picture, c.w, c.h, c.interlaced ? 0 : c.colors, c.pixels);
        if (c.interlaced)
            frame->SetPackedFields(0x40);
        picture.AppendFrame(std::move(frame));
        const Bytes file = Save(picture);

        const DecodedGif decoded = DecodeWithGiflib(file);
        ASSERT_EQ(decoded.error, 0);
        ASSERT_EQ(decoded.frames.size(), 1u);
        EXPECT_TRUE(decoded.frames[0].pixels == c.pixels);

        gif::TGifPicture ours;
        std::vector<std::string> warnings;
        ours.OnGifWarning = [&](const gif::TGifObject*, int, const std::string& m) { warnings.push_back(m); };
        platform::TMemoryStream in(file);
        ours.LoadFromStream(in);
        ASSERT_EQ(ours.Frames().ItemCount(), 1);
        // Only the first c.pixels.size() bytes of our decoded frame are compared.
        EXPECT_TRUE(Bytes(ours.Frames().FrameAt(0).PixelData(), ours.Frames().FrameAt(0).PixelData() + c.pixels.size()) ==
                    c.pixels);
        EXPECT_TRUE(warnings.empty());
    }
}

TEST(RleEncoder, RandomRunsForEveryTableSize)
{
    // Every code width the decoder goes through, with runs long and short, for each
    // minimum code size.
    for (int colors : {2, 3, 4, 5, 8, 16, 31, 64, 128, 200, 256}) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::to_string(colors) + " colours, seed " + std::to_string(seed));
            // maxRun grows with the seed (40, 160, 360, 640), and the pixel seed also depends on
            // the colour count, so no two cases share data.
            const int maxRun = static_cast<int>(seed * seed * 40);
            const Bytes pixels = Runs(300 * 100, colors, maxRun, seed * 77 + static_cast<uint32_t>(colors));
            gif::TGifPicture picture;
            picture.FrameEncoding = gif::feRle;
            picture.AppendFrame(MakeFrame(picture, 300, 100, colors, pixels));
            const DecodedGif decoded = DecodeWithGiflib(Save(picture));
            ASSERT_EQ(decoded.error, 0);
            ASSERT_EQ(decoded.frames.size(), 1u);
            ASSERT_TRUE(decoded.frames[0].pixels == pixels);
        }
    }
}

TEST(RleEncoder, RefusesIndicesOutsideTheTable)
{
    try {
        // Index 4 lies outside a 4-entry table and must throw; the top index 3 must not.
        EncodeRle(2, 4, 1, {1, 1, 4, 1}, 4);
        FAIL();
    } catch (const gif::GIFException& e) {
        EXPECT_STREQ(e.what(), "Color not in color table");
    }
    EXPECT_NO_THROW(EncodeRle(2, 4, 1, {3, 3, 3, 3}, 4));
}

TEST(RleEncoder, CopiesOfAPictureWriteLzw)
{
    // A copy keeps its own frame encoding, so an RLE picture's copy is saved with LZW.
    gif::TGifPicture rle;
    rle.FrameEncoding = gif::feRle;
    rle.AppendFrame(MakeFrame(rle, 40, 40, 4, Runs(1600, 4, 30, 9)));
    gif::TGifPicture lzw;
    lzw.AppendFrame(MakeFrame(lzw, 40, 40, 4, Runs(1600, 4, 30, 9)));
    gif::TGifPicture copy;
    copy.Assign(&rle);
    // Runs is deterministic for a seed, so the copy must match the default-encoded picture byte
    // for byte, while the RLE original must differ from it.
    EXPECT_EQ(Hex(Save(copy)), Hex(Save(lzw)));
    EXPECT_NE(Hex(Save(rle)), Hex(Save(lzw)));
}

}  // namespace
