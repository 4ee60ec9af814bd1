/*
 * Checks the LZW image-data encoder byte for byte: golden outputs for tiny frames, the empty
 * frame, a code stream that exactly fills one sub-block, and the rejection of out-of-range
 * indices. It also checks how the sub-block writer frames raw writes. Every encoding uses a fresh
 * encoder and memory stream, so each case starts from an empty string table and empty output.
 */
#include <gtest/gtest.h>

#include "gif/gif_exception.h"
#include "gif/lzw_encoder.h"
#include "gif/sub_block_writer.h"
#include "gif_test_support.h"

using namespace giftest;

namespace {

// Returns every byte written, starting with the minimum code size byte; interlaced is passed
// straight through to EncodeFrame.
Bytes Encode(int bits, int w, int h, const Bytes& pixels, int colorCount, bool interlaced = false)
{
    platform::TMemoryStream out;
    gif::TLZWEncoder encoder;
    encoder.EncodeFrame(out, bits, w, h, interlaced, pixels.data(), colorCount);
    return out.Data();
}

struct GoldenCase {
    const char* name;
    int bits, w, h;
    Bytes pixels;
    int colors;
    Bytes expected;
};

TEST(LzwEncoder, GoldenImageData)
{
    // The expected bytes are fixed outputs, so a change in code order, code width growth or bit
    // packing shows up as a hex difference.
    const GoldenCase cases[] = {
        {"one pixel, codes 256 0 257 at 9 bits", 8, 1, 1, {0}, 256, {0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00}},
        {"2x2 of index 0, codes 256 0 258 0 257", 8, 2, 2, {0, 0, 0, 0}, 256,
         {0x08, 0x06, 0x00, 0x01, 0x08, 0x04, 0x10, 0x10, 0x00}},
        {"two colours: code size raised to 2, width grows to 4", 1, 2, 2, {0, 1, 1, 0}, 2,
         {0x02, 0x03, 0x44, 0x02, 0x05, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Encode(c.bits, c.w, c.h, c.pixels, c.colors)), Hex(c.expected)) << c.name;
}

TEST(LzwEncoder, EmptyFrameWritesOnlyTheEndCode)
{
    // No pixels: minimum code size, one sub-block holding the End code, terminator.
    EXPECT_EQ(Hex(Encode(8, 0, 0, {}, 256)), "08 02 01 01 00");
}

TEST(LzwEncoder, FullSubBlockIsNotFollowedByAnEmptyOne)
{
    // Find a frame whose code stream is exactly 255 bytes.
    bool found = false;
    // Lengths 200 to 399 are tried until one gives exactly code size, a length byte of 255, its
    // 255 data bytes and the terminator; an extra empty sub-block would add a byte.
    for (int n = 200; n < 400 && !found; ++n) {
        const Bytes out = Encode(8, n, 1, Noise(n, 256, 7), 256);
        if (out.size() != 1 + 1 + 255 + 1)
            continue;
        found = true;
        EXPECT_EQ(out[1], 255);
        EXPECT_EQ(out.back(), 0);
    }
    EXPECT_TRUE(found);
}

TEST(LzwEncoder, PixelOutsideTheColourCountFails)
{
    // Index count - 1 is accepted.
    EXPECT_NO_THROW(Encode(2, 3, 1, {0, 1, 2}, 3));

    platform::TMemoryStream out;
    gif::TLZWEncoder encoder;
    Bytes pixels = Noise(40, 3, 5);
    // The bad index is the last pixel of a 41 x 1 frame, so the earlier pixels are packed before
    // the check throws.
    pixels.push_back(3);
    try {
        encoder.EncodeFrame(out, 2, 41, 1, false, pixels.data(), 3);
        FAIL() << "no exception";
    } catch (const gif::GIFException& e) {
        EXPECT_STREQ(e.what(), "Color not in color table");
    }
    // What was packed went out as a partial sub-block; no terminator follows it.
    ASSERT_GE(out.Data().size(), 3u);
    // The minimum code size, 2, comes first, and one length byte plus its data make up the rest,
    // so the size equals out[1] + 2.
    EXPECT_EQ(out.Data()[0], 2);
    EXPECT_EQ(out.Data()[1] + 2u, out.Data().size());
}

TEST(LzwEncoder, FirstPixelIsCheckedToo)
{
    // Index 5 with 5 colours is one past the table; in a 1x1 frame it is the only pixel, which the
    // check must still cover.
    EXPECT_THROW(Encode(8, 1, 1, {5}, 5), gif::GIFException);
}

TEST(SubBlockWriter, RefusesReadAndSeek)
{
    platform::TMemoryStream target;
    gif::TGIFWriter writer(target);
    uint8_t b;
    // Unary plus turns each captureless lambda into a plain function pointer, so both share one
    // type in the initializer list.
    for (auto op : {+[](gif::TGIFWriter& w, uint8_t* p) { w.Read(p, 1); },
                    +[](gif::TGIFWriter& w, uint8_t*) { w.Seek(0, platform::TSeekOrigin::soBeginning); }}) {
        try {
            op(writer, &b);
            FAIL() << "no exception";
        } catch (const gif::GIFException&) {
            FAIL() << "a stream error, not a GIF error";
        } catch (const platform::Exception& e) {
            EXPECT_STREQ(e.what(), "Invalid stream operation");
        }
    }
}

TEST(SubBlockWriter, FramesWritesIntoFullBlocks)
{
    platform::TMemoryStream target;
    gif::TGIFWriter writer(target);
    const Bytes data = Noise(600, 256, 3);
    // 600 bytes become sub-blocks of 255, 255 and 90, with length bytes at offsets 0, 256 and 512;
    // FlushBlock writes the partial block and no terminator, giving 603 bytes.
    writer.Write(data.data(), data.size());
    writer.FlushBlock();
    const Bytes& out = target.Data();
    ASSERT_EQ(out.size(), 600u + 3);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[256], 255);
    EXPECT_EQ(out[512], 90);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 255, out.begin() + 1));
    EXPECT_TRUE(std::equal(data.begin() + 510, data.end(), out.begin() + 513));
}

}  // namespace
