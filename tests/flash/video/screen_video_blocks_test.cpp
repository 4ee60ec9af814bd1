// Screen video blocks are checked before decoding: a block that inflates to fewer bytes
// than its pixels would be completed by the codec from scratch memory.
#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <vector>

#include "flash/video/screen_video_blocks.h"
#include "flash/video/test_video_encoder.h"
#include "flash/video/video_stream_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// compressBound gives room for the worst case; compress writes the real length back into size, and
// the buffer is cut to it.
Bytes Zlib(const Bytes& raw) {
    uLongf size = compressBound(raw.size());
    Bytes out(size);
    compress(out.data(), &size, raw.data(), raw.size());
    out.resize(size);
    return out;
}

// One 16 x 16 block; version 2 packets carry their block flags first.
Bytes Packet(const Bytes& block, bool version2, std::optional<uint8_t> flags = std::nullopt) {
    // Four header bytes: a zero block-size code with a 12-bit width of 16, then the same for the
    // height, so the frame holds exactly one 16 x 16 block.
    Bytes p = {0x00, 16, 0x00, 16};
    // Version 2 has one more byte after the sizes; zero leaves all its bits clear.
    if (version2) p.push_back(0);
    Bytes body;
    if (flags) body.push_back(*flags);
    body.insert(body.end(), block.begin(), block.end());
    // The block's length goes big-endian in two bytes and counts the flags byte too, e.g. a
    // 300-byte body gives 0x01 0x2C.
    p.push_back(uint8_t(body.size() >> 8));
    p.push_back(uint8_t(body.size()));
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// One packet and the answer Complete must give for it.
struct BlockCase {
    const char* name;
    bool version2;
    Bytes packet;
    bool complete;
};

TEST(ScreenVideoBlocks, EveryBlockSentMustCoverItsPixels) {
    // A 16 x 16 block of 24-bit pixels inflates to 768 bytes; short_ has 767.
    const Bytes whole(16 * 16 * 3, 0x40), short_(16 * 16 * 3 - 1, 0x40);
    Bytes palette(256, 0x05);  // hybrid: one byte a pixel
    Bytes mixed;               // hybrid: 15-bit colours take two bytes
    // Each pair starts with a byte whose top bit is set, so the 256 bytes hold 128 two-byte
    // colours, not 256 indices.
    for (int i = 0; i < 128; ++i) mixed.insert(mixed.end(), {0x81, 0x02});
    for (const BlockCase& c : {
             // Block flags 0x00, 0x10 and 0x04 select 24-bit, hybrid and row-diff data; 0x01 and
             // 0x02 ask for priming, and both of those cases are expected to be refused.
             BlockCase{"v1 whole block", false, Packet(Zlib(whole), false), true},
             BlockCase{"v1 block a byte short", false, Packet(Zlib(short_), false), false},
             BlockCase{"v1 block that is no zlib", false, Packet(Bytes(40, 0x11), false), false},
             BlockCase{"v1 block unchanged", false, Bytes{0x00, 16, 0x00, 16, 0, 0}, true},
             BlockCase{"v1 block size past the end", false, Bytes{0x00, 16, 0x00, 16, 0, 9, 1}, false},
             BlockCase{"v2 24-bit block", true, Packet(Zlib(whole), true, 0x00), true},
             BlockCase{"v2 hybrid palette indices", true, Packet(Zlib(palette), true, 0x10), true},
             BlockCase{"v2 hybrid a pixel short", true, Packet(Zlib(Bytes(255, 0x05)), true, 0x10), false},
             BlockCase{"v2 hybrid colours for half the pixels", true, Packet(Zlib(mixed), true, 0x10), false},  // 128 of 256 pixels
             BlockCase{"v2 diff rows", true, Packet([] { Bytes d = {2, 3}; Bytes z = Zlib(Bytes(16 * 3 * 3, 1));
                                                   // The diff header names start row 2 and 3 rows, and
                                                   // the zlib data inflates to 16 x 3 x 3 = 144 bytes,
                                                   // exactly those rows; the next case's start row 15
                                                   // with 3 rows runs past the block's 16 rows.
                                                   d.insert(d.end(), z.begin(), z.end()); return d; }(),
                                              true, 0x04),
                       true},
             BlockCase{"v2 diff rows past the block", true, Packet(Bytes{15, 3, 0x78, 0x9C}, true, 0x04), false},
             BlockCase{"v2 primed without a keyframe", true, Packet(Zlib(whole), true, 0x01), false},
             BlockCase{"v2 primed with the current frame", true, Packet(Zlib(whole), true, 0x02), false},
         }) {
        SCOPED_TRACE(c.name);
        // A fresh checker for each case, so nothing carries over from the previous packet.
        flash::ScreenVideoBlocks blocks(c.version2);
        EXPECT_EQ(blocks.Complete(c.packet, false), c.complete);
    }
}

// Through the decoder: a packet with a short block shows the picture before it.
TEST(ScreenVideoBlocks, ShortBlockLeavesThePictureBefore) {
    videotest::RgbPicture red(16, 16);
    red.Fill(0, 0, 16, 16, 255, 0, 0);
    flash::VideoStream s;
    // In DefineVideoStream order: character 1, two frames, 16 by 16, no deblocking, no smoothing,
    // codec 3.
    s.info = {1, 2, 16, 16, 0, false, 3};
    s.frames[0] = videotest::TestVideoEncoder(3, 16, 16, 1).Encode(red).data;
    // The second packet's only block inflates to 100 bytes, far short of the 768 its pixels need.
    s.frames[1] = Packet(Zlib(Bytes(100, 0xFF)), false);
    flash::VideoStreamDecoder decoder(s, {});
    ASSERT_NE(decoder.FrameAt(0), nullptr);
    // Copied, so the comparison holds whatever becomes of the image behind FrameAt(0) once frame 1
    // is decoded.
    flash::VideoImage first = *decoder.FrameAt(0);
    const flash::VideoImage* second = decoder.FrameAt(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pixels, first.pixels);
    // Opaque red in ARGB, so frame 0 really decoded to the encoded picture and the equality above
    // does not compare two blank images.
    EXPECT_EQ(first.pixels[0], 0xFFFF0000u);
}

}  // namespace
