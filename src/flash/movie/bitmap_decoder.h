#pragma once
// Bitmap characters to pixels: DefineBits with the movie's JPEG tables, DefineBitsJPEG
// 2-4 (JPEG, PNG or GIF payloads, zlib alpha plane) and DefineBitsLossless 1-2.
#include <cstdint>
#include <span>
#include <vector>

namespace flash {

// Premultiplied pixels, 0xAARRGGBB in native order (what Cairo's ARGB32 surfaces hold).
struct DecodedBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// tagData: the tag after the character id. Raises EMovieFormat on bad or oversized data.
DecodedBitmap DecodeBitmap(uint16_t tagCode, std::span<const uint8_t> tagData, std::span<const uint8_t> jpegTables,
                           int64_t maxPixels);

namespace internal {
DecodedBitmap DecodeJpeg(std::span<const uint8_t> data, int64_t maxPixels);
DecodedBitmap DecodePng(std::span<const uint8_t> data, int64_t maxPixels);
DecodedBitmap DecodeGif(std::span<const uint8_t> data, int64_t maxPixels);
// Bounded inflate of exactly-or-less expected bytes; short output is padded with zeros.
std::vector<uint8_t> InflateExactly(std::span<const uint8_t> data, size_t expected);
inline uint32_t Pack(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}
// Premultiplies straight colour by alpha.
inline uint32_t PackStraight(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    auto mul = [a](uint8_t c) { return static_cast<uint8_t>((c * a + 127) / 255); };
    return Pack(a, mul(r), mul(g), mul(b));
}
void CheckPixels(int64_t width, int64_t height, int64_t maxPixels);
}  // namespace internal

}  // namespace flash
