/*
 * Reads little-endian integers, fixed-point numbers, strings and most-significant-bit-first bit
 * fields from one span, keeping a byte position and a partly used byte. Byte-sized reads call
 * Align first, dropping any unread bits, and Need raises EMovieFormat before a read would pass the
 * end. Rect, ReadMatrix and ReadColorTransform are built on UB and SB and align before and after,
 * so the next byte read starts on a fresh byte.
 */
#include "flash/movie/swf_bit_reader.h"

#include <cstring>

namespace flash {

void SwfBitReader::Need(size_t count) const {
    // Comparing against the remaining length, not pos_ plus count, keeps a huge count from
    // wrapping around.
    if (count > bytes_.size() - pos_) throw EMovieFormat("SWF tag is truncated");
}

uint8_t SwfBitReader::U8() {
    Align();
    Need(1);
    return bytes_[pos_++];
}

uint16_t SwfBitReader::U16() {
    Align();
    Need(2);
    uint16_t v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t SwfBitReader::U32() {
    Align();
    Need(4);
    uint32_t v = uint32_t(bytes_[pos_]) | uint32_t(bytes_[pos_ + 1]) << 8 |
                 uint32_t(bytes_[pos_ + 2]) << 16 | uint32_t(bytes_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
}

// For example the raw value 0x0180 gives 1.5.
double SwfBitReader::Fixed8() { return S16() / 256.0; }

double SwfBitReader::Fixed16() { return S32() / 65536.0; }

float SwfBitReader::Float32() {
    uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Seven bits per byte, lowest group first, while bit 0x80 says more follow, for at most five
// bytes: 0x81 0x01 gives 1 + 128 = 129.
uint32_t SwfBitReader::EncodedU32() {
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t byte = U8();
        value |= uint32_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) break;
    }
    return value;
}

std::span<const uint8_t> SwfBitReader::Bytes(size_t count) {
    Align();
    Need(count);
    auto out = bytes_.subspan(pos_, count);
    pos_ += count;
    return out;
}

std::string SwfBitReader::String() {
    Align();
    size_t end = pos_;
    while (end < bytes_.size() && bytes_[end] != 0) ++end;
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), end - pos_);
    // The position steps past the terminator only when one was found.
    pos_ = end < bytes_.size() ? end + 1 : end;
    return s;
}

uint32_t SwfBitReader::UB(int bits) {
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i) {
        // A fresh byte is loaded only when the buffer is empty; bits are taken from its high end.
        if (bitCount_ == 0) {
            Need(1);
            bitBuffer_ = bytes_[pos_++];
            bitCount_ = 8;
        }
        --bitCount_;
        value = (value << 1) | ((bitBuffer_ >> bitCount_) & 1);
    }
    return value;
}

int32_t SwfBitReader::SB(int bits) {
    if (bits == 0) return 0;
    uint32_t raw = UB(bits);
    // A set top bit is sign-extended: 3 bits of 0b110 give -2. A 32-bit field already fills the
    // word.
    if (bits < 32 && (raw & (uint32_t(1) << (bits - 1)))) raw |= ~uint32_t(0) << bits;
    return static_cast<int32_t>(raw);
}

double SwfBitReader::FB(int bits) { return SB(bits) / 65536.0; }

TwipsRect SwfBitReader::Rect() {
    Align();
    // One five-bit width serves all four coordinates, read in the order xMin, xMax, yMin, yMax.
    int n = static_cast<int>(UB(5));
    TwipsRect r;
    r.xMin = SB(n);
    r.xMax = SB(n);
    r.yMin = SB(n);
    r.yMax = SB(n);
    Align();
    return r;
}

Matrix SwfBitReader::ReadMatrix() {
    Align();
    Matrix m;
    // Scale and rotate parts appear only when flagged and are otherwise left at their defaults;
    // the translation is always present.
    if (UB(1)) {
        int n = static_cast<int>(UB(5));
        m.a = FB(n);
        m.d = FB(n);
    }
    if (UB(1)) {
        int n = static_cast<int>(UB(5));
        m.b = FB(n);
        m.c = FB(n);
    }
    int n = static_cast<int>(UB(5));
    m.tx = SB(n);
    m.ty = SB(n);
    Align();
    return m;
}

ColorTransform SwfBitReader::ReadColorTransform(bool withAlpha) {
    Align();
    bool hasAdd = UB(1);
    bool hasMult = UB(1);
    // One four-bit width serves every field; multipliers are 8.8, so 256 gives 1.0, and they are
    // read before the adds.
    int n = static_cast<int>(UB(4));
    ColorTransform cx;
    if (hasMult) {
        cx.rMult = SB(n) / 256.0;
        cx.gMult = SB(n) / 256.0;
        cx.bMult = SB(n) / 256.0;
        if (withAlpha) cx.aMult = SB(n) / 256.0;
    }
    if (hasAdd) {
        cx.rAdd = SB(n);
        cx.gAdd = SB(n);
        cx.bAdd = SB(n);
        if (withAlpha) cx.aAdd = SB(n);
    }
    Align();
    return cx;
}

Rgba SwfBitReader::Rgb() {
    Rgba c;
    c.r = U8();
    c.g = U8();
    c.b = U8();
    return c;
}

Rgba SwfBitReader::RgbaColor() {
    Rgba c = Rgb();
    c.a = U8();
    return c;
}

// Alpha comes first here, unlike in RgbaColor.
Rgba SwfBitReader::Argb() {
    Rgba c;
    c.a = U8();
    c.r = U8();
    c.g = U8();
    c.b = U8();
    return c;
}

}  // namespace flash
