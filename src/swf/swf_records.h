#pragma once
// The records filled from a movie's header, and the two primitives of the SWF framing:
// bit fields packed most significant bit first, and tag record headers.
#include <cstdint>
#include <span>
#include <string>

namespace swf {

struct TSWFColor {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    // Six upper-case hex digits, red first ("000AFF"); empty when no colour was read.
    std::string HexText;
};

struct TSWFHeader {
    std::string Signature;  // the file's first 3 bytes as they stand: "FWS" or "CWS"
    uint8_t Version = 0;
    uint32_t FileLength = 0;  // uncompressed length, the 8 header bytes included
    // Frame rectangle in twips, each read as an unsigned field of at most 31 bits.
    int32_t XMin = 0;
    int32_t XMax = 0;
    int32_t YMin = 0;
    int32_t YMax = 0;
    uint8_t FrameRateInt = 0;   // 8.8 frame rate: integer part
    uint8_t FrameRateFrac = 0;  // and fraction in 1/256
    int32_t FrameCount = 0;     // the file's 16-bit count
    TSWFColor BgColor;
};

struct TSWFTagHeader {
    int32_t TagCode = 0;     // 0 to 1023
    uint32_t TagLength = 0;  // body length in bytes
    int32_t HeaderSize = 0;  // 2 short form, 6 long form
};

// Tag codes this area interprets.
enum : int32_t {
    tagEnd = 0, tagSetBackgroundColor = 9, tagDefineSound = 14, tagSoundStreamHead = 18,
    tagSoundStreamBlock = 19, tagSoundStreamHead2 = 45,
};

// The count bits from bitPos on, the first as the most significant; bit 0 is the top bit of
// byte 0. Count <= 0 gives 0. Bits outside the buffer read as zero; beyond 32 bits only the
// last 32 are kept.
uint32_t ReadBits(std::span<const uint8_t> buffer, int32_t bitPos, int32_t count);

// The record header of the tag at pos. Bytes outside the buffer read as zero; callers that
// must not look past their data check the bounds first.
void ReadTagHeader(std::span<const uint8_t> buffer, int32_t pos, TSWFTagHeader& header);

// Red, green, blue as six upper-case hex digits.
std::string ColorHexText(uint8_t r, uint8_t g, uint8_t b);

}  // namespace swf
