#pragma once
// Colour values are 32 bits with red in the low byte (0x00BBGGRR), as every
// stored colour of the program is; palettes search by squared RGB distance.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// One colour-table entry as bitmaps store it: blue, green, red, reserved.
struct TRGBQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
    friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

constexpr TRGBQuad QuadFromColor(TColor c) { return {GetBValue(c), GetGValue(c), GetRValue(c), 0}; }
constexpr TColor ColorFromQuad(const TRGBQuad& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// A colour table of up to 256 entries.
class TPalette {
public:
    TPalette() = default;
    explicit TPalette(std::vector<TRGBQuad> entries);

    int Count() const { return static_cast<int>(entries_.size()); }
    const TRGBQuad& operator[](int index) const { return entries_[static_cast<size_t>(index)]; }
    TRGBQuad& operator[](int index) { return entries_[static_cast<size_t>(index)]; }
    const std::vector<TRGBQuad>& Entries() const { return entries_; }
    void Add(const TRGBQuad& entry);

    // Entry with the smallest squared RGB distance; the lowest index wins ties. -1 when empty.
    int NearestIndex(TColor color) const;
    int NearestIndex(uint8_t r, uint8_t g, uint8_t b) const;

private:
    std::vector<TRGBQuad> entries_;
};

}  // namespace platform
