// What the packet headers say before any decoding: keyframes, coded sizes and refusals.
#include <gtest/gtest.h>

#include <vector>

#include "flash/video/video_packet.h"

namespace {

using flash::InspectVideoPacket;
using flash::VideoCodec;

// Most significant bit first, as the codecs lay out their headers.
struct Bits {
    // used counts the bits filled in the last byte; starting at 8 makes the first Put open a new
    // byte.
    std::vector<uint8_t> bytes;
    int used = 8;
    Bits& Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            // Bit number used counts from the top, e.g. Put(5, 3) into an empty Bits gives the
            // byte 0xA0.
            if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> used);
            ++used;
        }
        return *this;
    }
    Bits& Raw(std::vector<uint8_t> more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        // Whole bytes end any partial byte: its unused low bits stay zero and the next Put starts
        // a fresh byte.
        used = 8;
        return *this;
    }
};

// Sorenson H.263: start code, version, temporal reference, size code [, custom size].
Bits H263(uint32_t sizeCode, int width = 0, int height = 0, int sizeBits = 8) {
    Bits b;
    // The 17-bit start code is sixteen zeros and a one; version and temporal reference are zero.
    b.Put(1, 17).Put(0, 5).Put(0, 8).Put(sizeCode, 3);
    // Only size codes 0 and 1 carry a size, and callers pass 16 for sizeBits with code 1.
    if (sizeCode <= 1) b.Put(width, sizeBits).Put(height, sizeBits);
    return b;
}

// width and height are checked only where valid is true.
struct PacketCase {
    const char* name;
    VideoCodec codec;
    std::vector<uint8_t> data;
    bool valid, keyframe;
    int width, height;
};

// VP6 cases: a first byte with its top bit clear marks a keyframe, 0xE4 an inter frame, and a
// keyframe gives its size as macroblock rows then columns, e.g. 30 and 40 make 480 high by 640
// wide; the simple-profile case has two more bytes before them. VP6 alpha first gives the colour
// packet's length in 24 bits big-endian, 6 here, with the alpha packet after it.
std::vector<PacketCase> Cases() {
    // H.263 cases follow the header with a 2-bit picture type (0 intra, 1 inter, 2 disposable, 3
    // reserved), the deblocking bit, the 5-bit quantizer and 16 zero bits. Screen video gives a
    // 4-bit block-size code and a 12-bit size for width, then height, then blocks with 16-bit
    // lengths; code 1 makes 32-pixel blocks. A frame is a keyframe here when every block is sent
    // whole; a zero-length block, one past the end, a diff or priming block flag, or version 2's
    // palette bit each make it not one.
    return {
        {"h263 custom 8-bit size, intra", VideoCodec::SorensonH263,
         H263(0, 100, 60).Put(0, 2).Put(1, 1).Put(5, 5).Put(0, 16).bytes, true, true, 100, 60},
        {"h263 custom 16-bit size", VideoCodec::SorensonH263,
         H263(1, 1000, 700, 16).Put(0, 2).Put(0, 6).Put(0, 16).bytes, true, true, 1000, 700},
        {"h263 QCIF inter", VideoCodec::SorensonH263, H263(3).Put(1, 2).Put(0, 6).Put(0, 16).bytes, true, false, 176,
         144},
        {"h263 disposable inter", VideoCodec::SorensonH263, H263(6).Put(2, 2).Put(0, 6).Put(0, 16).bytes, true, false,
         160, 120},
        {"h263 reserved picture type", VideoCodec::SorensonH263, H263(6).Put(3, 2).Put(0, 6).Put(0, 16).bytes, false,
         false, 0, 0},
        {"h263 reserved size code", VideoCodec::SorensonH263, H263(7).Put(0, 2).Put(0, 6).Put(0, 16).bytes, false,
         false, 0, 0},
        {"h263 zero width", VideoCodec::SorensonH263, H263(0, 0, 60).Put(0, 8).Put(0, 16).bytes, false, false, 0, 0},
        {"h263 wrong start code", VideoCodec::SorensonH263, Bits().Put(3, 17).Put(0, 32).bytes, false, false, 0, 0},
        {"h263 cut inside the header", VideoCodec::SorensonH263, H263(1, 1000, 700, 16).bytes, false, false, 0, 0},
        {"vp6 keyframe, simple profile", VideoCodec::Vp6, {0x64, 0x30, 0x01, 0x47, 30, 40, 30, 40}, true, true, 640,
         480},
        {"vp6 keyframe, advanced profile", VideoCodec::Vp6, {0x64, 0x36, 9, 11, 9, 11}, true, true, 176, 144},
        {"vp6 inter frame keeps the keyframe's size", VideoCodec::Vp6, {0xE4, 0x00}, true, false, 0, 0},
        {"vp6 keyframe without rows", VideoCodec::Vp6, {0x64, 0x30, 0x01, 0x47, 0, 40}, false, false, 0, 0},
        {"vp6 keyframe cut short", VideoCodec::Vp6, {0x64, 0x30, 0x01}, false, false, 0, 0},
        {"vp6 empty", VideoCodec::Vp6, {}, false, false, 0, 0},
        {"vp6 alpha: colour and alpha keyframes", VideoCodec::Vp6Alpha,
         {0, 0, 6, 0x64, 0x36, 2, 3, 2, 3, 0x64, 0x36, 2, 3, 2, 3}, true, true, 48, 32},
        {"vp6 alpha offset past the end", VideoCodec::Vp6Alpha, {0, 0x40, 0, 0x64, 0x36, 2, 3}, false, false, 0, 0},
        {"screen video, every block sent", VideoCodec::ScreenVideo,
         Bits().Put(0, 4).Put(32, 12).Put(0, 4).Put(16, 12).Raw({0, 1, 0xAA, 0, 1, 0xBB}).bytes, true, true, 32, 16},
        {"screen video, one block unchanged", VideoCodec::ScreenVideo,
         Bits().Put(0, 4).Put(32, 12).Put(0, 4).Put(16, 12).Raw({0, 1, 0xAA, 0, 0}).bytes, true, false, 32, 16},
        {"screen video, block past the end", VideoCodec::ScreenVideo,
         Bits().Put(0, 4).Put(32, 12).Put(0, 4).Put(16, 12).Raw({0, 9, 0xAA}).bytes, true, false, 32, 16},
        {"screen video, zero height", VideoCodec::ScreenVideo, Bits().Put(0, 4).Put(32, 12).Put(0, 16).bytes, false,
         false, 0, 0},
        {"screen video 2, whole blocks", VideoCodec::ScreenVideoV2,
         Bits().Put(1, 4).Put(32, 12).Put(1, 4).Put(32, 12).Raw({0x00, 0, 2, 0x00, 0xAA}).bytes, true, true, 32, 32},
        {"screen video 2, a diff block", VideoCodec::ScreenVideoV2,
         Bits().Put(1, 4).Put(32, 12).Put(1, 4).Put(32, 12).Raw({0x00, 0, 4, 0x04, 0, 8, 0xAA}).bytes, true, false,
         32, 32},
        {"screen video 2, primed by the frame before", VideoCodec::ScreenVideoV2,
         Bits().Put(1, 4).Put(32, 12).Put(1, 4).Put(32, 12).Raw({0x00, 0, 2, 0x01, 0xAA}).bytes, true, false, 32, 32},
        {"screen video 2, own palette", VideoCodec::ScreenVideoV2,
         Bits().Put(1, 4).Put(32, 12).Put(1, 4).Put(32, 12).Raw({0x01, 0, 2, 0x00, 0xAA}).bytes, true, false, 32, 32},
    };
}

TEST(VideoPacket, HeadersAreReadBeforeDecoding) {
    for (const PacketCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        flash::VideoPacketInfo info = InspectVideoPacket(c.codec, c.data);
        EXPECT_EQ(info.valid, c.valid);
        EXPECT_EQ(info.keyframe, c.keyframe);
        // A refused packet's sizes are not specified, so they are compared only when valid.
        if (c.valid) {
            EXPECT_EQ(info.codedWidth, c.width);
            EXPECT_EQ(info.codedHeight, c.height);
        }
    }
}

TEST(VideoPacket, H263CarriesItsDeblockingRequestAndQuantizer) {
    // Size code 6 carries no size bits, so picture type, deblocking bit and quantizer follow the
    // size code directly.
    auto on = InspectVideoPacket(VideoCodec::SorensonH263, H263(6).Put(0, 2).Put(1, 1).Put(17, 5).Put(0, 16).bytes);
    auto off = InspectVideoPacket(VideoCodec::SorensonH263, H263(6).Put(0, 2).Put(0, 1).Put(3, 5).Put(0, 16).bytes);
    EXPECT_TRUE(on.deblocking);
    EXPECT_EQ(on.quantizer, 17);
    EXPECT_FALSE(off.deblocking);
    EXPECT_EQ(off.quantizer, 3);
}

}  // namespace
