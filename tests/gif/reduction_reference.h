#pragma once
// Plain reference versions of the colour reduction's pieces, written for clarity and
// nothing else: the encoder's fast versions must give the same bytes.
#include <cstdint>
#include <functional>
#include <vector>

#include "gif/reduction_kinds.h"
#include "platform/bitmap.h"
#include "platform/color.h"

namespace giftest {

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Index and chosen colour for a colour.
using ReferenceLookup = std::function<uint8_t(int r, int g, int b, Rgb& chosen)>;

// Every entry scanned, squared distance, the lowest index on ties.
ReferenceLookup PlainNearest(const platform::TPalette& palette);

// Serpentine error diffusion with the errors of every pixel kept in full-image arrays:
// each pixel's sum is gathered from the kernel's weights of the pixels already visited.
// Returns one index per pixel, rows top-down.
std::vector<uint8_t> ReferenceDither(const platform::TBitmap& source24, gif::TDitherKind kind,
                                     const ReferenceLookup& lookup);

// The octree palette by the book: a node per colour, one pixel at a time.
std::vector<platform::TRGBQuad> ReferenceOctreeColors(const platform::TBitmap& source24, int maxColors,
                                                      int colorBits);

// A 24-bit bitmap of pseudo-random colours drawn from `distinct` colours (0: any colour),
// in runs of 1 to maxRun equal pixels.
platform::TBitmap RandomBitmap(int width, int height, uint32_t seed, int distinct, int maxRun);
// Up to 256 pseudo-random entries, some repeated.
platform::TPalette RandomPalette(int count, uint32_t seed);

// The 8-bit bitmap's indices, rows top-down.
std::vector<uint8_t> IndicesOf(const platform::TBitmap& bitmap8);

}  // namespace giftest
