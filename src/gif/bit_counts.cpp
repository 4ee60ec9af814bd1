/*
 * Computes padded row sizes in bytes and the bit depth a colour count needs.
 */
#include "gif/bit_counts.h"

#include "gif/gif_exception.h"

namespace gif {

int64_t RowBytes(int64_t width, int bitsPerPixel, int alignmentBits)
{
    const int64_t bits = width * bitsPerPixel;
    const int64_t mask = alignmentBits - 1;
    // 10 pixels, 4 bits, 32-bit alignment: 40 bits round up to 64, giving 8.
    return ((bits + mask) & ~mask) / 8;
}

int BitsForColors(int n)
{
    if (n > 256)
        RaiseGifError(msg::ColorTableOverflow);
    if (n <= 0)
        return 0;
    int bits = 1;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

}  // namespace gif
