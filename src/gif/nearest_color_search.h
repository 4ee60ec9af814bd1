#pragma once
// Exact nearest-entry search over a palette of up to 256 colours: the smallest squared
// RGB distance, the lowest index on ties, the same answer as a plain scan of every
// entry (platform::TPalette::NearestIndex).
//
// Two things make it fast without changing an answer:
// - a cache of exact colours already asked for (flat areas repeat their colour);
// - the colour cube is cut into 16 x 16 x 16 cells, and a cell, when first asked for,
//   gets the list of the only entries that can be nearest to a point inside it: those
//   whose distance to the cell is at most the smallest farthest-corner distance of any
//   entry. The list is then scanned four entries at a time, each candidate as the key
//   (distance << 8) | index, so the minimum key is the nearest entry with the lowest index.
#include <cstdint>
#include <vector>

#include "platform/color.h"

namespace gif {

class TNearestColorSearch {
public:
    // count 0 gives index 0 for every colour.
    TNearestColorSearch(const platform::TRGBQuad* entries, int count);
    TNearestColorSearch(const TNearestColorSearch&) = delete;
    TNearestColorSearch& operator=(const TNearestColorSearch&) = delete;

    uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue)
    {
        const uint32_t key = (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | blue;
        uint32_t& slot = cache_[CacheSlot(key)];
        if ((slot >> 8) == key)
            return static_cast<uint8_t>(slot);
        const uint8_t index = Search(red, green, blue);
        slot = (key << 8) | index;
        return index;
    }

    // The search without the cache (for tests and benchmarks).
    uint8_t Search(uint8_t red, uint8_t green, uint8_t blue);

    static constexpr int kCacheBits = 12;
    static constexpr uint32_t CacheSlot(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kCacheBits); }

private:
    static constexpr int kCellBits = 3;  // 16 values per cell side
    static constexpr int kCellsPerSide = 256 >> kCellBits;

    int32_t BuildCell(int cell);

    int count_;
    // The entries that can ever be chosen: the first of each distinct colour, in index order.
    std::vector<int32_t> uniqueR_, uniqueG_, uniqueB_, uniqueIndex_;
    // Per cell: offset into candidates_ of its block, -1 before it is built, and the
    // block's candidate count rounded up to 4 (padding repeats the first candidate).
    // A block holds three runs of that many words: (red | green << 16), blue, index.
    std::vector<int32_t> cellBlock_;
    std::vector<int32_t> cellCount_;
    std::vector<uint32_t> candidates_;
    uint32_t cache_[1u << kCacheBits];
};

}  // namespace gif
