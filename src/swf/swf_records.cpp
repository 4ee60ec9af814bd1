/*
 * Bounds-tolerant readers for SWF framing. Every byte access goes through ByteAt, which returns
 * zero for an index outside the buffer, so reads past the data give zeros instead of touching
 * memory outside the span.
 */
#include "swf/swf_records.h"

#include <cstdio>

namespace swf {

namespace {

uint8_t ByteAt(std::span<const uint8_t> buffer, int64_t index)
{
    return index >= 0 && index < static_cast<int64_t>(buffer.size()) ? buffer[static_cast<size_t>(index)] : 0;
}

}  // namespace

uint32_t ReadBits(std::span<const uint8_t> buffer, int32_t bitPos, int32_t count)
{
    uint32_t value = 0;
    for (int64_t bit = bitPos, end = int64_t(bitPos) + count; bit < end; ++bit) {
        // Floor division keeps negative positions outside the buffer.
        const int64_t byteIndex = bit >= 0 ? bit / 8 : -1;
        // Example: bit 13 lies in byte 1 and is taken with a shift of 7 - 5 = 2.
        const uint32_t b = (ByteAt(buffer, byteIndex) >> (7 - (bit & 7))) & 1u;
        value = (value << 1) | b;
    }
    return value;
}

void ReadTagHeader(std::span<const uint8_t> buffer, int32_t pos, TSWFTagHeader& header)
{
    // The code sits in the top 10 bits and the length in the low 6: word 0x0243 gives code 9 and
    // length 3.
    const uint16_t word = static_cast<uint16_t>(ByteAt(buffer, pos) | (ByteAt(buffer, int64_t(pos) + 1) << 8));
    header.TagCode = word >> 6;
    header.TagLength = word & 0x3Fu;
    header.HeaderSize = 2;
    // A 6-bit length of 63 marks the long form, whose 32-bit little-endian length follows the code
    // word.
    if (header.TagLength == 0x3F) {
        header.TagLength = 0;
        for (int i = 3; i >= 0; --i)
            header.TagLength = (header.TagLength << 8) | ByteAt(buffer, int64_t(pos) + 2 + i);
        header.HeaderSize = 6;
    }
}

std::string ColorHexText(uint8_t r, uint8_t g, uint8_t b)
{
    // Seven chars hold the six digits and the terminator.
    char text[7];
    std::snprintf(text, sizeof text, "%02X%02X%02X", r, g, b);
    return text;
}

}  // namespace swf
