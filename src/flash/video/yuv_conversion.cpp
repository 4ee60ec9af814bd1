/*
 * Converts 4:2:0 planes to packed pixels through per-byte lookup tables built once on first use,
 * so each pixel costs table reads, additions and a rounding shift. Alpha, when present,
 * premultiplies each colour channel.
 */
#include "flash/video/yuv_conversion.h"

#include <algorithm>
#include <cmath>

namespace flash {
namespace {

struct Tables {
    int32_t y[256], rv[256], gu[256], gv[256], bu[256];
    Tables() {
        // 16.16 fixed point of the BT.601 matrix scaled from studio swing to full range.
        auto fixed = [](double v) { return static_cast<int32_t>(std::lround(v * 65536)); };
        for (int i = 0; i < 256; ++i) {
            // Y 16 maps to 0 and 235 to 255; values outside that range overshoot and are clamped
            // later.
            y[i] = fixed((i - 16) * 255.0 / 219.0);
            double c = (i - 128) * 255.0 / 224.0;
            rv[i] = fixed(1.402 * c);
            gu[i] = fixed(-0.344136 * c);
            gv[i] = fixed(-0.714136 * c);
            bu[i] = fixed(1.772 * c);
        }
    }
};

const Tables& Coefficients() {
    // Built on the first call; C++ makes this initialisation happen once even across threads.
    static const Tables tables;
    return tables;
}

// Adds one half (32768) before shifting so the 16.16 sum rounds to nearest, then clamps to a byte.
inline uint32_t Channel(int32_t fixed) { return static_cast<uint32_t>(std::clamp((fixed + 32768) >> 16, 0, 255)); }

}  // namespace

void ConvertYuv420(const YuvPlanes& p, int width, int height, uint32_t* out, int rowPixels) {
    const Tables& t = Coefficients();
    for (int row = 0; row < height; ++row) {
        const uint8_t* y = p.y + std::ptrdiff_t(row) * p.yStride;
        const uint8_t* u = p.u + std::ptrdiff_t(row / 2) * p.uStride;
        const uint8_t* v = p.v + std::ptrdiff_t(row / 2) * p.vStride;
        const uint8_t* a = p.a ? p.a + std::ptrdiff_t(row) * p.aStride : nullptr;
        uint32_t* o = out + std::ptrdiff_t(row) * rowPixels;
        for (int x = 0; x < width; ++x) {
            int32_t luma = t.y[y[x]];
            uint8_t cu = u[x / 2], cv = v[x / 2];
            uint32_t r = Channel(luma + t.rv[cv]);
            uint32_t g = Channel(luma + t.gu[cu] + t.gv[cv]);
            uint32_t b = Channel(luma + t.bu[cu]);
            if (!a) {
                o[x] = 0xFF000000u | r << 16 | g << 8 | b;
                continue;
            }
            uint32_t alpha = a[x];
            // Rounds c*alpha/255 to nearest: 255 at alpha 128 gives (32640+127)/255 = 128.
            auto mul = [alpha](uint32_t c) { return (c * alpha + 127) / 255; };
            o[x] = alpha << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
        }
    }
}

}  // namespace flash
