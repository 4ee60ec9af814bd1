#pragma once
// 4:2:0 YUV (BT.601, studio swing) to premultiplied 0xAARRGGBB. Each chroma sample covers
// its 2x2 block of pixels unblended, as the reference player shows colour edges.
#include <cstdint>

namespace flash {

struct YuvPlanes {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    const uint8_t* a = nullptr;  // full size; nullptr for opaque pictures
    int yStride = 0, uStride = 0, vStride = 0, aStride = 0;
};

// Writes width x height pixels to out (rowPixels apart).
void ConvertYuv420(const YuvPlanes& planes, int width, int height, uint32_t* out, int rowPixels);

}  // namespace flash
