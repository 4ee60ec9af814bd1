#pragma once
// Row sizes of device-independent bitmaps and bit counts of GIF colour tables.
#include <cstdint>

namespace gif {

// Bytes of one row: width x bits rounded up to a multiple of alignment bits (a power of two).
int64_t RowBytes(int64_t width, int bitsPerPixel, int alignmentBits);

// 0 for no colours, else the smallest b >= 1 with 2^b >= n. A GIF table holds at most
// 256 entries, so more raises "Color table overflow".
int BitsForColors(int n);

}  // namespace gif
