#pragma once
// The surface filters of placed objects (blur, drop shadow, glow, bevel, colour
// matrix) applied to a premultiplied ARGB32 image of the object in device pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "flash/movie/swf_records.h"
#include "flash/render/drawing_limits.h"

namespace flash {

struct FilterImage {
    int width = 0, height = 0, stride = 0;  // stride in pixels
    uint32_t* pixels = nullptr;             // premultiplied 0xAARRGGBB
};

// How filters are worked: as the movie asks, or economically: each run of blurs merged
// into one, and every blur of more passes than the limits' economy passes cut to those,
// each keeping the spread (the variance) it had.
enum class FilterEconomy { Exact, Economical };

// Pixels a filter list may spread beyond the object, at pixelScale device pixels per
// stage pixel.
int FilterMargin(const std::vector<FilterRecord>& filters, double pixelScale);

// The work (pixels visited) of applying the first count filters to an image of `pixels`
// pixels.
int64_t FilterWork(const std::vector<FilterRecord>& filters, size_t count, int64_t pixels, double pixelScale,
                   FilterEconomy economy, const DrawingLimits& limits);

// Applies the first count filters. Gives up, returning false with the image half done, once
// the budget's asker no longer wants the picture.
bool ApplyFilters(FilterImage image, const std::vector<FilterRecord>& filters, size_t count, double pixelScale,
                  FilterEconomy economy, const DrawingBudget& budget);

}  // namespace flash
