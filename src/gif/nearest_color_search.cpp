#include "gif/nearest_color_search.h"

#include <algorithm>
#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gif {

namespace {

constexpr uint32_t kWhiteKey = 0xFFFFFF;
// An empty cache slot holds white's key, which can never be looked up there; white's
// own slot holds black's key instead.
static_assert(TNearestColorSearch::CacheSlot(0) != TNearestColorSearch::CacheSlot(kWhiteKey));

int AxisDistanceMin(int v, int lo, int hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0); }
int AxisDistanceMax(int v, int lo, int hi) { return std::max(v - lo, hi - v); }

}  // namespace

TNearestColorSearch::TNearestColorSearch(const platform::TRGBQuad* entries, int count)
    : count_(std::clamp(count, 0, 256))
{
    for (int i = 0; i < count_; ++i) {
        bool seen = false;
        for (size_t j = 0; j < uniqueIndex_.size() && !seen; ++j)
            seen = uniqueR_[j] == entries[i].rgbRed && uniqueG_[j] == entries[i].rgbGreen &&
                   uniqueB_[j] == entries[i].rgbBlue;
        if (seen)
            continue;  // an equal colour with a lower index always wins
        uniqueR_.push_back(entries[i].rgbRed);
        uniqueG_.push_back(entries[i].rgbGreen);
        uniqueB_.push_back(entries[i].rgbBlue);
        uniqueIndex_.push_back(i);
    }
    cellBlock_.assign(kCellsPerSide * kCellsPerSide * kCellsPerSide, -1);
    cellCount_.assign(cellBlock_.size(), 0);
    std::fill(std::begin(cache_), std::end(cache_), kWhiteKey << 8);
    cache_[CacheSlot(kWhiteKey)] = 0;
}

int32_t TNearestColorSearch::BuildCell(int cell)
{
    const int side = 1 << kCellBits;
    const int rLo = (cell >> (2 * kCellBits)) * side;
    const int gLo = ((cell >> kCellBits) & (kCellsPerSide - 1)) * side;
    const int bLo = (cell & (kCellsPerSide - 1)) * side;
    const int rHi = rLo + side - 1, gHi = gLo + side - 1, bHi = bLo + side - 1;

    const size_t n = uniqueIndex_.size();
    int32_t bound = INT_MAX;
    for (size_t i = 0; i < n; ++i) {
        const int dr = AxisDistanceMax(uniqueR_[i], rLo, rHi);
        const int dg = AxisDistanceMax(uniqueG_[i], gLo, gHi);
        const int db = AxisDistanceMax(uniqueB_[i], bLo, bHi);
        bound = std::min(bound, dr * dr + dg * dg + db * db);
    }
    std::vector<size_t> chosen;
    chosen.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const int dr = AxisDistanceMin(uniqueR_[i], rLo, rHi);
        const int dg = AxisDistanceMin(uniqueG_[i], gLo, gHi);
        const int db = AxisDistanceMin(uniqueB_[i], bLo, bHi);
        if (dr * dr + dg * dg + db * db <= bound)
            chosen.push_back(i);
    }

    const size_t padded = (chosen.size() + 3) & ~size_t(3);
    const size_t offset = candidates_.size();
    candidates_.resize(offset + 3 * padded);
    uint32_t* rg = candidates_.data() + offset;
    uint32_t* b = rg + padded;
    uint32_t* index = b + padded;
    for (size_t k = 0; k < padded; ++k) {
        const size_t i = chosen[k < chosen.size() ? k : 0];
        rg[k] = static_cast<uint32_t>(uniqueR_[i]) | (static_cast<uint32_t>(uniqueG_[i]) << 16);
        b[k] = static_cast<uint32_t>(uniqueB_[i]);
        index[k] = static_cast<uint32_t>(uniqueIndex_[i]);
    }
    cellBlock_[static_cast<size_t>(cell)] = static_cast<int32_t>(offset);
    cellCount_[static_cast<size_t>(cell)] = static_cast<int32_t>(padded);
    return static_cast<int32_t>(offset);
}

uint8_t TNearestColorSearch::Search(uint8_t red, uint8_t green, uint8_t blue)
{
    if (count_ == 0)
        return 0;
    const int cell = ((red >> kCellBits) << (2 * kCellBits)) | ((green >> kCellBits) << kCellBits) | (blue >> kCellBits);
    int32_t offset = cellBlock_[static_cast<size_t>(cell)];
    if (offset < 0)
        offset = BuildCell(cell);
    const int padded = cellCount_[static_cast<size_t>(cell)];
    const uint32_t* rg = candidates_.data() + offset;
    const uint32_t* b = rg + padded;
    const uint32_t* index = b + padded;

#if defined(__SSE2__)
    // Distances come from pmaddwd on 16-bit channel differences: (dr, dg) pairs give
    // dr^2 + dg^2, (db, 0) pairs give db^2. Keys stay below 2^26, so signed compares work.
    const __m128i pixelRG = _mm_set1_epi32(static_cast<int>(red | (green << 16)));
    const __m128i pixelB = _mm_set1_epi32(blue);
    __m128i best = _mm_set1_epi32(INT_MAX);
    for (int k = 0; k < padded; k += 4) {
        const __m128i drg = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rg + k)), pixelRG);
        const __m128i db = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k)), pixelB);
        const __m128i dist = _mm_add_epi32(_mm_madd_epi16(drg, drg), _mm_madd_epi16(db, db));
        const __m128i key = _mm_or_si128(_mm_slli_epi32(dist, 8),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(index + k)));
        const __m128i less = _mm_cmplt_epi32(key, best);
        best = _mm_or_si128(_mm_and_si128(less, key), _mm_andnot_si128(less, best));
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), best);
    const int32_t result = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
#else
    int32_t result = INT_MAX;
    for (int k = 0; k < padded; ++k) {
        const int dr = static_cast<int>(rg[k] & 0xFFFF) - red;
        const int dg = static_cast<int>(rg[k] >> 16) - green;
        const int db = static_cast<int>(b[k]) - blue;
        result = std::min(result, ((dr * dr + dg * dg + db * db) << 8) | static_cast<int32_t>(index[k]));
    }
#endif
    return static_cast<uint8_t>(result & 0xFF);
}

}  // namespace gif
