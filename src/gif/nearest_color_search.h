#pragma once
// Exact nearest-entry search over a palette of up to 256 colours: the smallest squared
// RGB distance, the lowest index on ties, the same answer as a plain scan of every
// entry (platform::TPalette::NearestIndex).
//
// Two things make it fast without changing an answer:
// - a cache of exact colours already asked for (flat areas repeat their colour), which
//   also holds the chosen entry's colour, so a hit is one load;
// - the colour cube is cut into cells, and a cell, when first asked for, gets the list
//   of the only entries that can be nearest to a point inside it: those whose distance
//   to the cell is at most the smallest farthest-corner distance of any entry. The list
//   is scanned several entries at a time (8 with AVX2, else 4), each candidate as the key
//   (distance << 8) | index, so the minimum key is the nearest entry with the lowest index.
#include <cstdint>
#include <vector>

#include "platform/color.h"

namespace gif {

// The chosen entry: index and colour.
struct TNearestEntry {
    uint8_t Index, Red, Green, Blue;
};

class TNearestColorSearch {
public:
    // count 0 gives index 0, black, for every colour.
    TNearestColorSearch(const platform::TRGBQuad* entries, int count);
    TNearestColorSearch(const TNearestColorSearch&) = delete;
    TNearestColorSearch& operator=(const TNearestColorSearch&) = delete;

    TNearestEntry Nearest(uint8_t red, uint8_t green, uint8_t blue)
    {
        const uint32_t key = (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | blue;
        uint64_t& slot = cache_[CacheSlot(red, green, blue)];
        uint32_t packed = static_cast<uint32_t>(slot);
        if ((slot >> 32) != key) {
            packed = Packed(Search(red, green, blue));
            slot = (static_cast<uint64_t>(key) << 32) | packed;
        }
        return {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16),
                static_cast<uint8_t>(packed >> 24)};
    }

    // The index, without the cache (for tests and benchmarks).
    uint8_t Search(uint8_t red, uint8_t green, uint8_t blue);

private:
    static constexpr int kCacheBits = 14;
    // Shifts and exclusive ors only: the slot sits on the chain from one pixel's error to
    // the next pixel's lookup. The low bits of the three channels, where neighbouring
    // dithered colours differ, land on different bits.
    static constexpr uint32_t CacheSlot(uint32_t red, uint32_t green, uint32_t blue)
    {
        return ((red << 6) ^ (green << 3) ^ blue) & ((1u << kCacheBits) - 1);
    }
    static constexpr int kCellBits = 4;  // cells of 16 x 16 x 16 colours
    static constexpr int kSideBits = 8 - kCellBits;  // bits of a cell's place along one axis
    static constexpr int kCellsPerSide = 1 << kSideBits;
    static constexpr int kBlockAlign = 8;  // candidates per cell rounded up to this

    uint32_t Packed(uint8_t index) const
    {
        const platform::TRGBQuad& e = entries_[index];
        return index | (static_cast<uint32_t>(e.rgbRed) << 8) | (static_cast<uint32_t>(e.rgbGreen) << 16) |
               (static_cast<uint32_t>(e.rgbBlue) << 24);
    }
    int32_t BuildCell(int cell);

    int count_;
    platform::TRGBQuad entries_[256] = {};
    // The entries that can ever be chosen: the first of each distinct colour, in index order.
    std::vector<int32_t> uniqueR_, uniqueG_, uniqueB_, uniqueIndex_;
    // Per cell: offset into candidates_ of its block, -1 before it is built, and the
    // block's candidate count rounded up (padding repeats the first candidate).
    // A block holds three runs of that many words: (red | green << 16), blue, index.
    std::vector<int32_t> cellBlock_;
    std::vector<int32_t> cellCount_;
    std::vector<uint32_t> candidates_;
    // Key << 32 | index, red << 8, green << 16, blue << 24; an empty slot's key is all ones.
    uint64_t cache_[1u << kCacheBits];
};

}  // namespace gif
