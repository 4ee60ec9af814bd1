#pragma once
// The surface filters of placed objects (blur, drop shadow, glow, bevel, colour
// matrix) applied to a premultiplied ARGB32 image of the object in device pixels.
#include <cstdint>
#include <vector>

#include "flash/movie/swf_records.h"

namespace flash {

struct FilterImage {
    int width = 0, height = 0, stride = 0;  // stride in pixels
    uint32_t* pixels = nullptr;             // premultiplied 0xAARRGGBB
};

// Pixels a filter list may spread beyond the object, at pixelScale device pixels per
// stage pixel.
int FilterMargin(const std::vector<FilterRecord>& filters, double pixelScale);
void ApplyFilters(FilterImage image, const std::vector<FilterRecord>& filters, double pixelScale);

}  // namespace flash
