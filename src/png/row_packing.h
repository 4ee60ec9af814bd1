#pragma once
// Row geometry of PNG image data, and the packers that turn a DIB row (blue-green-red
// or palette indices, bottom-up rows, separate alpha plane) into PNG sample order.
#include <cstdint>

namespace png {

struct TRowGeometry {
    uint64_t RowBytes = 0;  // bytes of one packed row, without the filter type byte
    int PixelStep = 0;      // bytes of one complete pixel (at least 1), the filters' distance
};

// Bytes of a packed row of `pixels` pixels; 0 for colour types outside the standard.
uint64_t PackedRowBytes(uint64_t pixels, uint8_t colorType, uint8_t bitDepth);
TRowGeometry RowGeometryOf(uint64_t width, uint8_t colorType, uint8_t bitDepth);

namespace internal {

// Packs the pixels at columns first, first + step, ... below width of one image row.
// dib: the row in the DIB; alpha: the row of the alpha plane (or null); inverse: the
// inverse gamma table applied to colour samples (not to grey or alpha).
using TRowPacker = void (*)(const uint8_t* dib, const uint8_t* alpha, const uint8_t* inverse, uint8_t* dest,
                            uint32_t first, uint32_t step, uint32_t width, uint8_t bitDepth);

// The packer for a colour type and depth as held (depth 2 is held and written as 4);
// null for combinations that have none. identityGamma picks a table-free packer where
// one exists (the converter's frames always have the identity table).
TRowPacker RowPackerFor(uint8_t colorType, uint8_t bitDepth, bool identityGamma = false);

}  // namespace internal

}  // namespace png
