#include "png/row_unpacking.h"

#include <algorithm>
#include <cstring>

#include "png/header_chunk.h"
#include "png/row_filters.h"

namespace png::internal {

void UnfilterRow(uint8_t* row, const uint8_t* prior, uint64_t rowBytes, int step)
{
    const size_t n = static_cast<size_t>(rowBytes);
    const size_t s = std::min<size_t>(step < 1 ? 1 : static_cast<size_t>(step), n);
    uint8_t* r = row + 1;
    const uint8_t* p = prior + 1;
    switch (row[0]) {
    case prfSub:
        for (size_t i = s; i < n; ++i)
            r[i] = static_cast<uint8_t>(r[i] + r[i - s]);
        break;
    case prfUp:
        for (size_t i = 0; i < n; ++i)
            r[i] = static_cast<uint8_t>(r[i] + p[i]);
        break;
    case prfAverage:
        for (size_t i = 0; i < s; ++i)
            r[i] = static_cast<uint8_t>(r[i] + (p[i] >> 1));
        for (size_t i = s; i < n; ++i)
            r[i] = static_cast<uint8_t>(r[i] + ((unsigned(p[i]) + r[i - s]) >> 1));
        break;
    case prfPaeth:
        // Without a left neighbour the predictor is the byte above.
        for (size_t i = 0; i < s; ++i)
            r[i] = static_cast<uint8_t>(r[i] + p[i]);
        for (size_t i = s; i < n; ++i)
            r[i] = static_cast<uint8_t>(r[i] + PaethPredict(r[i - s], p[i], p[i - s]));
        break;
    default:
        break;  // None, and types no encoder writes: taken as they stand
    }
}

namespace {

// 1, 4 and 8-bit samples: the DIB's bit order is PNG's, so a whole row is a copy; a pass
// row puts every sample at its column's bit position.
template <unsigned D>
void UnpackIndexed(const uint8_t* src, uint8_t* dib, uint8_t*, const uint8_t*, uint32_t first, uint32_t step,
                   uint32_t width)
{
    if (first == 0 && step == 1) {
        std::memcpy(dib, src, (size_t(width) * D + 7) / 8);
        return;
    }
    constexpr unsigned mask = (1u << D) - 1;
    size_t inBit = 0;
    for (uint32_t x = first; x < width; x += step, inBit += D) {
        const unsigned sample = (src[inBit / 8] >> (8 - D - inBit % 8)) & mask;
        const size_t outBit = size_t(x) * D;
        dib[outBit / 8] = static_cast<uint8_t>(dib[outBit / 8] | (sample << (8 - D - outBit % 8)));
    }
}

// 2-bit samples are held a nibble each. Palette indices keep their value; grey levels are
// scaled to the nibble's range (s x 5 maps 0..3 onto 0..15 exactly: the grey table then
// shows 0, 85, 170 and 255, and a saved copy writes the same levels at 4 bits).
template <unsigned Scale>
void UnpackTwoBit(const uint8_t* src, uint8_t* dib, uint8_t*, const uint8_t*, uint32_t first, uint32_t step,
                  uint32_t width)
{
    size_t inBit = 0;
    for (uint32_t x = first; x < width; x += step, inBit += 2) {
        const unsigned sample = ((src[inBit / 8] >> (6 - inBit % 8)) & 3u) * Scale;
        dib[x / 2] = static_cast<uint8_t>(dib[x / 2] | (x % 2 == 0 ? sample << 4 : sample));
    }
}

// 16-bit samples contribute their high byte.
void UnpackGrey16(const uint8_t* src, uint8_t* dib, uint8_t*, const uint8_t*, uint32_t first, uint32_t step,
                  uint32_t width)
{
    for (uint32_t x = first; x < width; x += step, src += 2)
        dib[x] = src[0];
}

// Truecolour: Bytes per sample (1 or 2, the high byte first), Alpha when a fourth sample
// follows, Gamma when colour samples go through the table.
template <unsigned Bytes, bool Alpha, bool Gamma>
void UnpackRgb(const uint8_t* src, uint8_t* dib, uint8_t* alpha, const uint8_t* gamma, uint32_t first, uint32_t step,
               uint32_t width)
{
    constexpr unsigned pixel = Bytes * (Alpha ? 4 : 3);
    for (uint32_t x = first; x < width; x += step, src += pixel) {
        uint8_t* d = dib + size_t(x) * 3;
        if constexpr (Gamma) {
            d[0] = gamma[src[2 * Bytes]];
            d[1] = gamma[src[Bytes]];
            d[2] = gamma[src[0]];
        } else {
            d[0] = src[2 * Bytes];
            d[1] = src[Bytes];
            d[2] = src[0];
        }
        if constexpr (Alpha)
            alpha[x] = src[3 * Bytes];
    }
}

template <unsigned Bytes>
void UnpackGreyAlpha(const uint8_t* src, uint8_t* dib, uint8_t* alpha, const uint8_t*, uint32_t first, uint32_t step,
                     uint32_t width)
{
    for (uint32_t x = first; x < width; x += step, src += 2 * Bytes) {
        dib[x] = src[0];
        alpha[x] = src[Bytes];
    }
}

}  // namespace

TRowUnpacker RowUnpackerFor(uint8_t colorType, uint8_t bitDepth, bool identityGamma)
{
    switch (colorType) {
    case COLOR_GRAYSCALE:
    case COLOR_PALETTE:
        switch (bitDepth) {
        case 1: return UnpackIndexed<1>;
        case 2: return colorType == COLOR_GRAYSCALE ? UnpackTwoBit<5> : UnpackTwoBit<1>;
        case 4: return UnpackIndexed<4>;
        case 8: return UnpackIndexed<8>;
        case 16: return colorType == COLOR_GRAYSCALE ? UnpackGrey16 : nullptr;
        default: return nullptr;
        }
    case COLOR_RGB:
        if (bitDepth == 8)
            return identityGamma ? UnpackRgb<1, false, false> : UnpackRgb<1, false, true>;
        if (bitDepth == 16)
            return identityGamma ? UnpackRgb<2, false, false> : UnpackRgb<2, false, true>;
        return nullptr;
    case COLOR_RGBALPHA:
        if (bitDepth == 8)
            return identityGamma ? UnpackRgb<1, true, false> : UnpackRgb<1, true, true>;
        if (bitDepth == 16)
            return identityGamma ? UnpackRgb<2, true, false> : UnpackRgb<2, true, true>;
        return nullptr;
    case COLOR_GRAYSCALEALPHA:
        return bitDepth == 8 ? UnpackGreyAlpha<1> : bitDepth == 16 ? UnpackGreyAlpha<2> : nullptr;
    default:
        return nullptr;
    }
}

}  // namespace png::internal
