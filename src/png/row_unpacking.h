#pragma once
// The reading side of the row format: reversing a row's filter, and unpacking PNG
// samples into the header's DIB row (blue-green-red or palette indices) and alpha row.
#include <cstdint>

namespace png::internal {

// Reverses the filter of one row in place. row[0] is the filter type byte, row[1..rowBytes]
// the samples; prior is the previous row of the same pass in the same layout (all zero for
// a pass's first row); step is the bytes of one complete pixel. An unknown filter type
// leaves the row as it is.
void UnfilterRow(uint8_t* row, const uint8_t* prior, uint64_t rowBytes, int step);

// Writes the pixels of one unfiltered row to the image columns first, first + step, ...
// below width. src: the row's samples (without the filter byte); dib: the image row in
// the DIB (zero when prepared: sub-byte samples of a pass are ORed in); alpha: the image
// row of the alpha plane (or null); gamma: the picture's gamma table, applied to colour
// samples (truecolour only; grey levels get theirs through the grey colour table).
using TRowUnpacker = void (*)(const uint8_t* src, uint8_t* dib, uint8_t* alpha, const uint8_t* gamma,
                              uint32_t first, uint32_t step, uint32_t width);

// The unpacker for a colour type and depth as the file gives them; null for combinations
// outside the standard. identityGamma picks a table-free unpacker where one exists.
TRowUnpacker RowUnpackerFor(uint8_t colorType, uint8_t bitDepth, bool identityGamma = false);

}  // namespace png::internal
