/*
 * Checks the LZW decoder against the encoder and against malformed input, and checks that packing
 * a frame's pixels leaves its saved bytes unchanged. Encode compresses index bytes.
 * DecodeImageData must give them back exactly, or throw GIFException without writing past the room
 * it is given. The packing tests compare the Save output of twin pictures built through MakeFrame.
 */
#include <gtest/gtest.h>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/lzw_decoder.h"
#include "gif/lzw_encoder.h"
#include "gif_test_support.h"

using namespace giftest;

namespace {

// Encodes the pixels as one frame with a table of 1 << bits colours. Its height is the pixel count
// divided by the width.
Bytes Encode(const Bytes& pixels, int bits, int width)
{
    platform::TMemoryStream out;
    gif::TLZWEncoder encoder;
    encoder.EncodeFrame(out, bits, width, static_cast<int>(pixels.size()) / width, false, pixels.data(), 1 << bits);
    return out.Data();
}

// The decoder must undo the encoder in every table state: clears after 4095 codes, the
// code being defined (KwKwK), every code width.
TEST(LzwDecoder, UndoesTheEncoder)
{
    struct Case {
        const char* name;
        Bytes pixels;
        int bits;
    } cases[] = {
        {"one pixel", {1}, 2},
        {"flat: long runs make KwKwK codes", Bytes(100000, 3), 2},
        {"noise of 256 colours: the table fills and clears", Noise(300000, 256, 1), 8},
        {"noise of 2 colours", Noise(50000, 2, 2), 2},
        {"noise of 16 colours with runs", Noise(70000, 16, 3), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the one-pixel case is 100 pixels or fewer, so it becomes a 1 x 1 frame. Every other
        // count divides evenly by 100.
        const Bytes data = Encode(c.pixels, c.bits, 100 < c.pixels.size() ? 100 : 1);
        Bytes back(c.pixels.size(), 0xEE);
        gif::DecodeImageData(data.data(), data.size(), back.data(), static_cast<int64_t>(back.size()));
        EXPECT_EQ(back, c.pixels);
    }
}

TEST(LzwDecoder, RefusesMalformedData)
{
    // 1000 pixels of 16 colours in rows of 100. The stream's first byte is the minimum code size,
    // set to 12 for one case. A count of 999 gives too little room, and 1001 asks for more pixels
    // than the data holds.
    const Bytes good = Encode(Noise(1000, 16, 4), 4, 100);
    Bytes badCodeSize = good;
    badCodeSize[0] = 12;
    struct Case {
        const char* name;
        Bytes data;
        int64_t count;
    } cases[] = {
        {"empty", {}, 1000},
        {"code size 12", badCodeSize, 1000},
        {"cut short", Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2)), 1000},
        {"more pixels than room", good, 999},
        {"fewer pixels than expected", good, 1001},
        {"first code beyond the roots", {2, 2, 0x07, 0x00}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sixteen spare bytes of 0xEE past the count must come back untouched even when decoding
        // throws.
        Bytes out(static_cast<size_t>(c.count) + 16, 0xEE);
        EXPECT_THROW(gif::DecodeImageData(c.data.data(), c.data.size(), out.data(), c.count), gif::GIFException);
        // Nothing past the room given.
        for (size_t i = static_cast<size_t>(c.count); i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xEE);
    }
}

// A packed frame writes the bytes the unpacked one would, and gives its indices back.
TEST(FramePacking, SameBytesAndIndices)
{
    const Bytes pixels = Noise(40 * 30, 200, 9);
    gif::TGifPicture plain, packed;
    plain.AppendFrame(MakeFrame(plain, 40, 30, 256, pixels));
    gif::TGIFSubImage& frame = packed.Frames().FrameAt(packed.AppendFrame(MakeFrame(packed, 40, 30, 256, pixels)));
    ASSERT_TRUE(frame.PackPixels());
    EXPECT_TRUE(frame.PixelsPacked());
    EXPECT_FALSE(frame.IsBlank());
    EXPECT_EQ(frame.PixelCount(), 1200);
    EXPECT_EQ(Save(packed), Save(plain));

    // A copy stays packed and writes the same.
    gif::TGifPicture copy;
    copy.Assign(&packed);
    EXPECT_TRUE(copy.Frames().FrameAt(0).PixelsPacked());
    EXPECT_EQ(Save(copy), Save(plain));

    // Reading brings the indices back and keeps the packed form; writing drops it.
    const gif::TGIFSubImage& reader = frame;
    EXPECT_EQ(Bytes(reader.PixelData(), reader.PixelData() + 1200), pixels);
    EXPECT_TRUE(frame.PixelsPacked());
    EXPECT_EQ(frame.PixelIndexAt(39, 29), pixels.back());
    EXPECT_FALSE(frame.PixelsPacked());
    EXPECT_EQ(Save(packed), Save(plain));
}

TEST(FramePacking, ChangedColoursWriteTheIndicesAfresh)
{
    const Bytes pixels = Noise(20 * 10, 4, 5);
    gif::TGifPicture picture;
    gif::TGIFSubImage& frame = picture.Frames().FrameAt(picture.AppendFrame(MakeFrame(picture, 20, 10, 256, pixels)));
    ASSERT_TRUE(frame.PackPixels());
    // The 256-entry table is swapped for 4 colours after packing. The file must equal one built
    // unpacked with those colours, so the indices are compressed again.
    frame.LocalColors().ClearEntries();
    for (int i = 0; i < 4; ++i)
        frame.LocalColors().AppendColor(platform::RGB(static_cast<uint8_t>(i), 0, 0));

    gif::TGifPicture expected;
    auto same = MakeFrame(expected, 20, 10, 0, pixels);
    for (int i = 0; i < 4; ++i)
        same->LocalColors().AppendColor(platform::RGB(static_cast<uint8_t>(i), 0, 0));
    expected.AppendFrame(std::move(same));
    EXPECT_EQ(Save(picture), Save(expected));
    // Indices outside a smaller table still fail when saved, not when packed.
    gif::TGifPicture small;
    // Indices up to 3 do not fit 2 colours: PackPixels returns false, and Save throws.
    gif::TGIFSubImage& tooFew = small.Frames().FrameAt(small.AppendFrame(MakeFrame(small, 20, 10, 2, pixels)));
    EXPECT_FALSE(tooFew.PackPixels());
    EXPECT_THROW(Save(small), gif::GIFException);
}

}  // namespace
