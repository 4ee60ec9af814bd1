#include "flash/video/h263_deblocking.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace flash {
namespace {

// Filter strength by QUANT (1 to 31), as H.263 Annex J tabulates it.
constexpr int kStrength[32] = {1, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7,
                               7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12};

int UpDownRamp(int x, int strength) {
    int magnitude = std::max(0, std::abs(x) - std::max(0, 2 * (std::abs(x) - strength)));
    return x < 0 ? -magnitude : magnitude;
}

uint8_t Clip(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// A B | C D across one edge; step walks from A to D.
void FilterEdge(uint8_t* c, std::ptrdiff_t step, int strength) {
    int a = c[-2 * step], b = c[-step], cc = c[0], d = c[step];
    // Shifts, not divisions: they round toward minus infinity, as the reference player does.
    int d1 = UpDownRamp((a - 4 * b + 4 * cc - d) >> 3, strength);
    int limit = std::abs(d1) / 2;
    int d2 = std::clamp((a - d) >> 2, -limit, limit);
    c[-2 * step] = Clip(a - d2);
    c[-step] = Clip(b + d1);
    c[0] = Clip(cc - d1);
    c[step] = Clip(d + d2);
}

void FilterPlane(uint8_t* plane, int stride, int width, int height, int strength) {
    // Horizontal block edges first, then vertical ones.
    for (int y = 8; y + 1 < height; y += 8)
        for (int x = 0; x < width; ++x) FilterEdge(plane + size_t(y) * stride + x, stride, strength);
    for (int y = 0; y < height; ++y)
        for (int x = 8; x + 1 < width; x += 8) FilterEdge(plane + size_t(y) * stride + x, 1, strength);
}

}  // namespace

void DeblockedPlanes::Filter(const uint8_t* const planes[], const int strides[], int width, int height,
                             int quantizer) {
    int strength = kStrength[std::clamp(quantizer, 0, 31)];
    for (int i = 0; i < 3; ++i) {
        int w = i == 0 ? width : (width + 1) / 2;
        int h = i == 0 ? height : (height + 1) / 2;
        copies_[i].resize(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(&copies_[i][size_t(y) * w], planes[i] + std::ptrdiff_t(y) * strides[i], size_t(w));
        FilterPlane(copies_[i].data(), w, w, h, strength);
        planes_[i] = copies_[i].data();
        strides_[i] = w;
    }
    planes_[3] = nullptr;
    strides_[3] = 0;
}

}  // namespace flash
