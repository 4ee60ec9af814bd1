/*
 * Computes packed PNG row sizes and filter distances from colour type and depth, and picks
 * per-format functions that copy one DIB row into PNG sample order. Callers take RowGeometryOf for
 * buffer sizes, ask RowPackerFor once per image and call the returned packer for every row. The
 * first and step arguments pick the columns of an interlace pass (0 and 1 for a whole row). Colour
 * packers read blue-green-red triples and write red first; 16-bit output puts the 8-bit DIB sample
 * in the high byte and 0 in the low byte.
 */
#include "png/row_packing.h"

#include <cstring>

#include "png/header_chunk.h"

namespace png {

uint64_t PackedRowBytes(uint64_t pixels, uint8_t colorType, uint8_t bitDepth)
{
    const uint64_t d = bitDepth;
    switch (colorType) {
    case COLOR_GRAYSCALE:
    // Sub-byte depths round up to whole bytes: 10 pixels at 4 bits are (40 + 7) / 8 = 5 bytes. The
    // other types take 8 or 16 bits per sample, so their division is exact: 10 RGB pixels at 8
    // bits are 30 bytes.
    case COLOR_PALETTE: return (pixels * d + 7) / 8;
    case COLOR_RGB: return pixels * d * 3 / 8;
    case COLOR_GRAYSCALEALPHA: return pixels * d * 2 / 8;
    case COLOR_RGBALPHA: return pixels * d * 4 / 8;
    default: return 0;
    }
}

TRowGeometry RowGeometryOf(uint64_t width, uint8_t colorType, uint8_t bitDepth)
{
    TRowGeometry g;
    g.RowBytes = PackedRowBytes(width, colorType, bitDepth);
    switch (colorType) {
    // Grey and palette rows below 8 bits still filter at a distance of 1 byte; for the rest this
    // is bytes per pixel, e.g. RGB 16 gives 6, grey-alpha 8 gives 2, RGBA 16 gives 8.
    case COLOR_GRAYSCALE: g.PixelStep = bitDepth == 16 ? 2 : 1; break;
    case COLOR_PALETTE: g.PixelStep = 1; break;
    case COLOR_RGB: g.PixelStep = bitDepth * 3 / 8; break;
    case COLOR_GRAYSCALEALPHA: g.PixelStep = bitDepth / 4; break;
    case COLOR_RGBALPHA: g.PixelStep = bitDepth / 2; break;
    // An unknown colour type yields 0 row bytes and a PixelStep of 0.
    default: g = {}; break;
    }
    return g;
}

namespace internal {

namespace {

// 1, 4 and 8-bit samples: the DIB's bit order is PNG's, so a whole row is a copy; a
// pass row gathers every step-th sample, most significant bits first.
void PackIndexed(const uint8_t* dib, const uint8_t*, const uint8_t*, uint8_t* dest, uint32_t first, uint32_t step,
                 uint32_t width, uint8_t d)
{
    if (first == 0 && step == 1) {
        std::memcpy(dest, dib, static_cast<size_t>(PackedRowBytes(width, COLOR_PALETTE, d)));
        return;
    }
    // Pixels in the pass row: width 10, first 1, step 2 gives (9 + 1) / 2 = 5, the columns 1, 3,
    // 5, 7 and 9.
    const uint32_t count = width > first ? (width - first + step - 1) / step : 0;
    // Samples are ORed in below, so the destination has to start at zero.
    std::memset(dest, 0, static_cast<size_t>(PackedRowBytes(count, COLOR_PALETTE, d)));
    const unsigned mask = (1u << d) - 1;
    uint64_t outBit = 0;
    for (uint32_t x = first; x < width; x += step, outBit += d) {
        const uint64_t inBit = uint64_t(x) * d;
        // Bit offsets count from the top of the byte: at 4 bits column 3 starts at bit 12, in byte
        // 1, with shift 8 - 4 - 4 = 0, the low nibble.
        const unsigned sample = (dib[inBit / 8] >> (8 - d - inBit % 8)) & mask;
        dest[outBit / 8] = static_cast<uint8_t>(dest[outBit / 8] | (sample << (8 - d - outBit % 8)));
    }
}

// Grey held as the high byte of a 16-bit sample.
void PackGrey16(const uint8_t* dib, const uint8_t*, const uint8_t*, uint8_t* dest, uint32_t first, uint32_t step,
                uint32_t width, uint8_t)
{
    // Grey 0xAB goes out as the two bytes AB 00.
    for (uint32_t x = first; x < width; x += step) {
        *dest++ = dib[x];
        *dest++ = 0;
    }
}

void PackRgb8(const uint8_t* dib, const uint8_t*, const uint8_t* inv, uint8_t* dest, uint32_t first, uint32_t step,
              uint32_t width, uint8_t)
{
    if (step == 1) {
        const uint8_t* p = dib + size_t(first) * 3;
        const uint8_t* end = dib + size_t(width) * 3;
        for (; p < end; p += 3, dest += 3) {
            // The DIB holds blue, green, red, so p[2] is red and is written first.
            dest[0] = inv[p[2]];
            dest[1] = inv[p[1]];
            dest[2] = inv[p[0]];
        }
        return;
    }
    for (uint32_t x = first; x < width; x += step) {
        const uint8_t* p = dib + size_t(x) * 3;
        *dest++ = inv[p[2]];
        *dest++ = inv[p[1]];
        *dest++ = inv[p[0]];
    }
}

// The same with the identity table: a plain byte swap the compiler can vectorise.
void PackRgb8Identity(const uint8_t* dib, const uint8_t*, const uint8_t*, uint8_t* dest, uint32_t first,
                      uint32_t step, uint32_t width, uint8_t)
{
    if (step == 1) {
        const uint8_t* p = dib + size_t(first) * 3;
        // A pass start at or past width writes nothing.
        const size_t count = width > first ? width - first : 0;
        for (size_t i = 0; i < count; ++i) {
            dest[3 * i] = p[3 * i + 2];
            dest[3 * i + 1] = p[3 * i + 1];
            dest[3 * i + 2] = p[3 * i];
        }
        return;
    }
    for (uint32_t x = first; x < width; x += step) {
        const uint8_t* p = dib + size_t(x) * 3;
        *dest++ = p[2];
        *dest++ = p[1];
        *dest++ = p[0];
    }
}

void PackRgb16(const uint8_t* dib, const uint8_t*, const uint8_t* inv, uint8_t* dest, uint32_t first, uint32_t step,
               uint32_t width, uint8_t)
{
    for (uint32_t x = first; x < width; x += step) {
        const uint8_t* p = dib + size_t(x) * 3;
        // Each colour sample, after the table, becomes the high byte of its 16-bit sample with a
        // zero low byte.
        const uint8_t samples[6] = {inv[p[2]], 0, inv[p[1]], 0, inv[p[0]], 0};
        std::memcpy(dest, samples, 6);
        dest += 6;
    }
}

void PackGreyAlpha8(const uint8_t* dib, const uint8_t* alpha, const uint8_t*, uint8_t* dest, uint32_t first,
                    uint32_t step, uint32_t width, uint8_t)
{
    // alpha is read for every column, so the packers with alpha need a non-null alpha row.
    for (uint32_t x = first; x < width; x += step) {
        *dest++ = dib[x];
        *dest++ = alpha[x];
    }
}

void PackGreyAlpha16(const uint8_t* dib, const uint8_t* alpha, const uint8_t*, uint8_t* dest, uint32_t first,
                     uint32_t step, uint32_t width, uint8_t)
{
    for (uint32_t x = first; x < width; x += step) {
        const uint8_t samples[4] = {dib[x], 0, alpha[x], 0};
        std::memcpy(dest, samples, 4);
        dest += 4;
    }
}

void PackRgba8(const uint8_t* dib, const uint8_t* alpha, const uint8_t* inv, uint8_t* dest, uint32_t first,
               uint32_t step, uint32_t width, uint8_t)
{
    for (uint32_t x = first; x < width; x += step) {
        const uint8_t* p = dib + size_t(x) * 3;
        const uint8_t samples[4] = {inv[p[2]], inv[p[1]], inv[p[0]], alpha[x]};
        std::memcpy(dest, samples, 4);
        dest += 4;
    }
}

// Colour samples go through the inverse gamma table in interlaced passes too, so an
// interlaced file holds the same pixels as its plain twin.
void PackRgba16(const uint8_t* dib, const uint8_t* alpha, const uint8_t* inv, uint8_t* dest, uint32_t first,
                uint32_t step, uint32_t width, uint8_t)
{
    for (uint32_t x = first; x < width; x += step) {
        const uint8_t* p = dib + size_t(x) * 3;
        const uint8_t samples[8] = {inv[p[2]], 0, inv[p[1]], 0, inv[p[0]], 0, alpha[x], 0};
        std::memcpy(dest, samples, 8);
        dest += 8;
    }
}

}  // namespace

// Depth 2, palette at 16 bits and any depth not listed give null, so callers check the result
// before calling it.
TRowPacker RowPackerFor(uint8_t colorType, uint8_t bitDepth, bool identityGamma)
{
    switch (colorType) {
    case COLOR_GRAYSCALE:
    case COLOR_PALETTE:
        if (bitDepth == 1 || bitDepth == 4 || bitDepth == 8)
            return PackIndexed;
        if (bitDepth == 16 && colorType == COLOR_GRAYSCALE)
            return PackGrey16;
        return nullptr;
    case COLOR_RGB:
        if (bitDepth == 8)
            return identityGamma ? PackRgb8Identity : PackRgb8;
        return bitDepth == 16 ? PackRgb16 : nullptr;
    case COLOR_GRAYSCALEALPHA: return bitDepth == 8 ? PackGreyAlpha8 : bitDepth == 16 ? PackGreyAlpha16 : nullptr;
    case COLOR_RGBALPHA: return bitDepth == 8 ? PackRgba8 : bitDepth == 16 ? PackRgba16 : nullptr;
    default: return nullptr;
    }
}

}  // namespace internal

}  // namespace png
