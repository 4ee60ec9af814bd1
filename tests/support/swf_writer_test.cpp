// The test movie writer is the base of many other tests, so its byte layout is pinned here.
#include <gtest/gtest.h>
#include <zlib.h>

#include "support/swf_writer.h"

using namespace swftest;

TEST(SwfWriter, HeaderOfA550x400MovieAt12Fps)
{
    MovieBuilder m;
    m.Add(SetBackgroundColor(0x00, 0x0A, 0xFF)).Add(ShowFrame());
    Bytes b = m.Build();
    // The frame rectangle's largest value, 11000 twips, needs 15 signed bits, so the five-bit
    // NBits field is 01111 and the rectangle takes 5 + 4*15 = 65 bits, padded to nine bytes.
    // Background tag header: code 9 shifted left six is 0x240, plus length 3, gives 0x0243, stored
    // little-endian.
    const Bytes expected = {'F', 'W', 'S', 6, 0, 0, 0, 0,
                            0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00,  // RECT, 15 bits
                            0x00, 0x0C,                                           // 12.0 fps
                            0x01, 0x00,                                           // one frame
                            0x43, 0x02, 0x00, 0x0A, 0xFF,                         // background
                            0x40, 0x00,                                           // ShowFrame
                            0x00, 0x00};                                          // End
    ASSERT_EQ(b.size(), expected.size());
    // Byte 4 is the low byte of the little-endian 32-bit file length; the bytes before 8 are not
    // compared in the loop below.
    EXPECT_EQ(b[4], expected.size());  // file length
    for (size_t i = 8; i < b.size(); ++i)
        EXPECT_EQ(b[i], expected[i]) << "byte " << i;
}

TEST(SwfWriter, TagHeadersShortAndLong)
{
    // 62 is the largest length a short header holds, and 63 is the first that needs the long form;
    // 70000 needs more than 16 bits of length.
    struct Case { size_t len; bool forceLong; size_t headerBytes; } cases[] = {
        {0, false, 2}, {62, false, 2}, {63, false, 6}, {5, true, 6}, {70000, false, 6}};
    for (const Case& c : cases) {
        Bytes e = EncodeTag(RawTag(777, Bytes(c.len, 0xAB), c.forceLong));
        ASSERT_EQ(e.size(), c.len + c.headerBytes);
        const uint16_t h = static_cast<uint16_t>(e[0] | (e[1] << 8));
        EXPECT_EQ(h >> 6, 777);
        if (c.headerBytes == 6) {
            EXPECT_EQ(h & 0x3F, 0x3F);
            // Only the low three of the four length bytes are read, which is enough for 70000.
            EXPECT_EQ(size_t(e[2]) | (size_t(e[3]) << 8) | (size_t(e[4]) << 16), c.len);
        } else {
            EXPECT_EQ(h & 0x3F, c.len);
        }
    }
}

TEST(SwfWriter, CompressedBodyInflatesToTheUncompressedOne)
{
    MovieBuilder m;
    m.Add(RectangleShape(1, 0, 0, 2000, 1000, {255, 0, 0, 255}))
        .Add(PlaceObject2({.depth = 1, .characterId = 1}))
        .Add(ShowFrame());
    Bytes plain = m.Build();
    m.signature = "CWS";
    Bytes packed = m.Build();
    ASSERT_EQ(packed[0], 'C');
    // The version and the file length are equal in both builds, so the length stays the
    // uncompressed one.
    EXPECT_EQ(Bytes(packed.begin() + 3, packed.begin() + 8), Bytes(plain.begin() + 3, plain.begin() + 8));
    Bytes inflated(plain.size() - 8);
    uLongf size = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &size, packed.data() + 8, static_cast<uLong>(packed.size() - 8)), Z_OK);
    EXPECT_EQ(Bytes(plain.begin() + 8, plain.end()), inflated);
}

TEST(SwfWriter, BitFieldsCrossByteBoundaries)
{
    BitWriter w;
    // 101 then 1111101 then 1 packs as 10111111 011, and the final byte is zero-padded.
    w.WriteUB(0b101, 3);
    w.WriteSB(-3, 7);   // 1111101
    w.WriteUB(1, 1);
    const Bytes& d = w.Data();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0], 0b10111111);
    EXPECT_EQ(d[1], 0b01100000);
    EXPECT_EQ(SignedBits(0), 1);
    EXPECT_EQ(SignedBits(-1), 1);
    EXPECT_EQ(SignedBits(1), 2);
    // The sign bit counts, so 1 needs 2 bits; 11000 fits 14 magnitude bits plus sign.
    EXPECT_EQ(SignedBits(11000), 15);
}
