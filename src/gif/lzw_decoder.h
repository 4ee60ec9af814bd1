#pragma once
// The GIF LZW decompressor for image data in memory: minimum code size, code
// sub-blocks, terminator. It brings back the indices of frames kept compressed.
#include <cstddef>
#include <cstdint>

namespace gif {

// Decodes into count bytes of pixels (in the order the codes give them). Data that is
// malformed, ends early or yields a different number of pixels fails with "Invalid GIF
// data"; nothing is written outside pixels.
void DecodeImageData(const uint8_t* data, size_t size, uint8_t* pixels, int64_t count);

}  // namespace gif
