#pragma once
// The CRC-32 every PNG chunk carries over its name and data (reflected polynomial
// 0xEDB88320, register preset to all ones, result complemented).
#include <cstddef>
#include <cstdint>

namespace png {

inline constexpr uint32_t kCrcStart = 0xFFFFFFFFu;

// Continues a running register over a buffer; start with kCrcStart and complement the
// final register, so a chunk's name and data can be fed in two calls.
uint32_t UpdateCrc(uint32_t crcRegister, const uint8_t* data, size_t count);

// The finished CRC of one buffer.
inline uint32_t Crc32(const uint8_t* data, size_t count) { return ~UpdateCrc(kCrcStart, data, count); }

// The CRC stored after a chunk: over the four name bytes, then the data.
uint32_t ChunkCrc(const char name[4], const uint8_t* data, size_t count);

}  // namespace png
