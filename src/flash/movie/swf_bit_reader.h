#pragma once
// Bounded little-endian byte and bit reader over one tag's bytes. Every read checks
// the remaining length and raises EMovieFormat when the tag is too short.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "flash/movie/movie_format_error.h"
#include "flash/movie/swf_geometry.h"

namespace flash {

class SwfBitReader {
public:
    explicit SwfBitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t Position() const { return pos_; }
    size_t Remaining() const { return bytes_.size() - pos_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    std::span<const uint8_t> Rest() const { return bytes_.subspan(pos_); }

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int16_t S16() { return static_cast<int16_t>(U16()); }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    double Fixed8();   // signed 8.8
    double Fixed16();  // signed 16.16
    float Float32();
    uint32_t EncodedU32();
    std::span<const uint8_t> Bytes(size_t count);
    void Skip(size_t count) { Bytes(count); }
    // Zero-terminated string; a missing terminator takes the rest of the tag.
    std::string String();

    // Bit fields, most significant bit first; byte reads discard partial bytes.
    uint32_t UB(int bits);
    int32_t SB(int bits);
    double FB(int bits);  // signed 16.16 in a bit field
    void Align() { bitCount_ = 0; }

    TwipsRect Rect();
    Matrix ReadMatrix();
    ColorTransform ReadColorTransform(bool withAlpha);
    Rgba Rgb();
    Rgba RgbaColor();
    Rgba Argb();

private:
    void Need(size_t count) const;

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
};

}  // namespace flash
