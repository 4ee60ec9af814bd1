#pragma once
// Views of 32-bit pixels (blue, green, red, alpha in memory) over a bitmap's own rows or
// over memory the view owns, and the copy and blend operations between two views.
// The frame resizer turns bitmaps into views and scales one into the other.
#include <cstdint>
#include <memory>

#include "platform/bitmap.h"

namespace imaging {

struct PixelBufferView {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;       // bytes from one row to the next; negative for bottom-up rows
    int32_t PixelFormat = 0;  // bits per pixel x 256
    uint8_t* Scan0 = nullptr; // first pixel of the top row
    bool OwnsMemory = false;
    bool HasAlpha = false;
    uint8_t SamplerMode = 0;  // 0 and 2 bilinear, 1 nearest, 3 bicubic

    // Storage of a view made by NewPixelBuffer; Scan0 points into it.
    std::unique_ptr<uint8_t[]> Memory;

    uint8_t* Row(int y) const { return Scan0 + static_cast<intptr_t>(y) * Stride; }
};

constexpr int32_t kPixelFormat32 = 32 * 256;

// Tables built once: Recip32Table[i] = ceiling(2^32 / i), Recip16Table[i] = ceiling(65536 / i),
// both saturated for 0 and 1.
uint32_t Recip32(int i);
uint16_t Recip16(int i);

// Division by 255 of a 16-bit lane value, as the blends do it.
inline uint16_t Div255(uint32_t x)
{
    uint32_t v = ((x * 4113u) >> 16) + 8u;
    if (v > 0xFFFF)
        v = 0xFFFF;
    return static_cast<uint16_t>(v >> 4);
}

int32_t PixelFormatCode(platform::TPixelFormat pf);

// Fills a view over existing memory; stride 0 means rows padded to 4 bytes.
void InitPixelBuffer(int32_t width, int32_t height, int32_t stride, uint8_t* scan0,
                     platform::TPixelFormat pf, bool hasAlpha, PixelBufferView& view);
// A view over new zero-filled memory it owns.
void NewPixelBuffer(int32_t width, int32_t height, platform::TPixelFormat pf, PixelBufferView& view);
// A view over the bitmap's own pixels, rows top-down. With convertTo32 the bitmap is switched
// to 32 bits first (alpha 255 where it had none). Valid while the bitmap keeps size and format.
void PixelBufferFromBitmap(platform::TBitmap& bitmap, bool convertTo32, PixelBufferView& view);
// A view of a rectangle of src sharing its memory; false (and no pixels) when the rectangle is empty.
bool SubPixelBuffer(const PixelBufferView& src, int32_t x, int32_t y, int32_t w, int32_t h,
                    PixelBufferView& dst);
void FlipPixelBuffer(PixelBufferView& view);
void FreePixelBuffer(PixelBufferView& view);

// Copies or blends src into dst over the common size; alpha 1 to 256.
void BlendPixelBuffer(PixelBufferView& dst, const PixelBufferView& src, int alpha);
// Copies src into dst, premultiplied by alpha unless alpha is 256 and src has none.
void CopyPixelBufferAlpha(PixelBufferView& dst, const PixelBufferView& src, int alpha);
// Replicates the pixels next to a border of radius pixels into the border. Flag bits 0-11
// skip the left and right columns, bits 16-27 the top and bottom rows.
void ExtendPixelBufferEdges(PixelBufferView& view, int radius, uint32_t flags);

// Composites pixel s with weight a over pixel d (which carries its own alpha).
void CompositePixel(const uint8_t* s, int a, uint8_t* d);

}  // namespace imaging
