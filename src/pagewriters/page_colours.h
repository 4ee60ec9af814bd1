#pragma once
// The colour conversions of TIFF's separated (CMYK) and CIELab pages, from the stored
// blue, green, red pixels.
#include <cstdint>

namespace pagewriters {

// Cyan, magenta, yellow and black ink as TIFF's separated pages hold them (0 no ink,
// 255 full ink), with all of the grey in the black ink.
void BgrRowToCmyk(const uint8_t* bgr, int pixelStride, int width, uint8_t* cmyk);

// CIE L*a*b* of sRGB colours against the D65 white, coded as TIFF's 8-bit CIELab:
// L* x 255 / 100, then a* and b* as signed bytes.
void BgrRowToCieLab(const uint8_t* bgr, int pixelStride, int width, uint8_t* lab);

}  // namespace pagewriters
