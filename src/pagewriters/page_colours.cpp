/*
 * Converts rows of stored blue, green, red pixels, each pixelStride bytes apart, into TIFF's
 * separated CMYK bytes or its 8-bit CIELab bytes. The CIELab path undoes the sRGB curve through a
 * table, converts to XYZ with the sRGB matrix and applies the Lab curve.
 */
#include "pagewriters/page_colours.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pagewriters {

namespace {

// sRGB's transfer curve undone: light in 0..1 for each stored value.
std::array<double, 256> MakeLinearTable()
{
    std::array<double, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const double v = i / 255.0;
        table[static_cast<size_t>(i)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return table;
}

double LabCurve(double t)
{
    constexpr double kDelta = 6.0 / 29.0;
    // Cube root above (6/29)³ ≈ 0.008856, a straight line below it, so the darkest colours get a
    // finite slope.
    return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3 * kDelta * kDelta) + 4.0 / 29.0;
}

uint8_t SignedByte(double v)
{
    // Clamped to -128..127, rounded, then kept as a two's-complement byte: -5 becomes 251.
    const long rounded = std::lround(std::clamp(v, -128.0, 127.0));
    return static_cast<uint8_t>(static_cast<int8_t>(rounded));
}

}  // namespace

void BgrRowToCmyk(const uint8_t* bgr, int pixelStride, int width, uint8_t* cmyk)
{
    for (int x = 0; x < width; ++x, bgr += pixelStride, cmyk += 4) {
        const int b = bgr[0], g = bgr[1], r = bgr[2];
        const int mx = std::max({r, g, b});
        if (mx == 0) {
            cmyk[0] = cmyk[1] = cmyk[2] = 0;
            cmyk[3] = 255;
            continue;
        }
        // Example: red 200, green 100, blue 50 gives mx 200, cyan 0, magenta 25600/200 = 128,
        // yellow 38350/200 = 191 and black 55; a grey has r = g = b = mx, so it gets black ink
        // only.
        cmyk[0] = static_cast<uint8_t>(((mx - r) * 255 + mx / 2) / mx);
        cmyk[1] = static_cast<uint8_t>(((mx - g) * 255 + mx / 2) / mx);
        cmyk[2] = static_cast<uint8_t>(((mx - b) * 255 + mx / 2) / mx);
        cmyk[3] = static_cast<uint8_t>(255 - mx);
    }
}

void BgrRowToCieLab(const uint8_t* bgr, int pixelStride, int width, uint8_t* lab)
{
    // Built on the first call; later calls share it.
    static const std::array<double, 256> linear = MakeLinearTable();
    // D65 white of sRGB.
    constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;
    for (int x = 0; x < width; ++x, bgr += pixelStride, lab += 3) {
        const double r = linear[bgr[2]], g = linear[bgr[1]], b = linear[bgr[0]];
        const double fx = LabCurve((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kXn);
        const double fy = LabCurve((0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / kYn);
        const double fz = LabCurve((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / kZn);
        const double l = 116 * fy - 16;
        lab[0] = static_cast<uint8_t>(std::lround(std::clamp(l * 255.0 / 100.0, 0.0, 255.0)));
        lab[1] = SignedByte(500 * (fx - fy));
        lab[2] = SignedByte(200 * (fy - fz));
    }
}

}  // namespace pagewriters
