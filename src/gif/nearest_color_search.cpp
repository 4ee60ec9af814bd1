/*
 * Finds the palette entry nearest to a colour using per-cell candidate lists. The constructor
 * keeps the first entry of each distinct colour. Search maps the colour to its cell, builds that
 * cell's candidate block through BuildCell on first use, and hands the block to a scan routine
 * chosen once at start-up: AVX2 or SSE2 on x86, a plain loop elsewhere. Blocks are appended to
 * candidates_ and never removed, so a stored offset stays valid for the object's lifetime.
 */
#include "gif/nearest_color_search.h"

#include <algorithm>
#include <climits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QZ_X86 1
#endif

namespace gif {

namespace {

// Distance from v to the range, 0 inside it. AxisDistanceMax gives the distance to the farther
// end. For v 20 and range 16..31, these are 0 and 11.
int AxisDistanceMin(int v, int lo, int hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0); }
int AxisDistanceMax(int v, int lo, int hi) { return std::max(v - lo, hi - v); }

// Minimum key over a candidate block. Distances come from pmaddwd on 16-bit channel
// differences: (dr, dg) pairs give dr^2 + dg^2, (db, 0) pairs give db^2. Keys stay
// below 2^26, so signed compares work.
using TScan = int32_t (*)(const uint32_t* rg, const uint32_t* b, const uint32_t* index, int padded, uint32_t pixelRG,
                          uint32_t pixelB);

#if !QZ_X86
int32_t ScanPlain(const uint32_t* rg, const uint32_t* b, const uint32_t* index, int padded, uint32_t pixelRG,
                  uint32_t pixelB)
{
    int32_t best = INT_MAX;
    const int red = static_cast<int>(pixelRG & 0xFFFF), green = static_cast<int>(pixelRG >> 16);
    for (int k = 0; k < padded; ++k) {
        const int dr = static_cast<int>(rg[k] & 0xFFFF) - red;
        const int dg = static_cast<int>(rg[k] >> 16) - green;
        const int db = static_cast<int>(b[k]) - static_cast<int>(pixelB);
        // For example, distance 5 and index 3 give key 1283. The largest distance, 3 * 255², is
        // below 2^18, so the shifted key stays below 2^26.
        best = std::min(best, ((dr * dr + dg * dg + db * db) << 8) | static_cast<int32_t>(index[k]));
    }
    return best;
}
#endif

#if QZ_X86
int32_t ScanSse2(const uint32_t* rg, const uint32_t* b, const uint32_t* index, int padded, uint32_t pixelRG,
                 uint32_t pixelB)
{
    const __m128i qrg = _mm_set1_epi32(static_cast<int>(pixelRG));
    const __m128i qb = _mm_set1_epi32(static_cast<int>(pixelB));
    __m128i best = _mm_set1_epi32(INT_MAX);
    for (int k = 0; k < padded; k += 4) {
        // Channel values fit 16-bit lanes, so each 32-bit lane holds dr and dg after the
        // subtraction, while the blue lane's high half stays 0 - 0.
        const __m128i drg = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rg + k)), qrg);
        const __m128i db = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k)), qb);
        const __m128i dist = _mm_add_epi32(_mm_madd_epi16(drg, drg), _mm_madd_epi16(db, db));
        const __m128i key =
            _mm_or_si128(_mm_slli_epi32(dist, 8), _mm_loadu_si128(reinterpret_cast<const __m128i*>(index + k)));
        const __m128i less = _mm_cmplt_epi32(key, best);
        // SSE2 has no signed 32-bit minimum, so compare and select build one.
        best = _mm_or_si128(_mm_and_si128(less, key), _mm_andnot_si128(less, best));
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), best);
    return std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
}

__attribute__((target("avx2"))) int32_t ScanAvx2(const uint32_t* rg, const uint32_t* b, const uint32_t* index,
                                                  int padded, uint32_t pixelRG, uint32_t pixelB)
{
    const __m256i qrg = _mm256_set1_epi32(static_cast<int>(pixelRG));
    const __m256i qb = _mm256_set1_epi32(static_cast<int>(pixelB));
    __m256i best = _mm256_set1_epi32(INT_MAX);
    // kBlockAlign 8 makes padded a multiple of 8, so neither vector loop reads past the block.
    for (int k = 0; k < padded; k += 8) {
        const __m256i drg = _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rg + k)), qrg);
        const __m256i db = _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k)), qb);
        const __m256i dist = _mm256_add_epi32(_mm256_madd_epi16(drg, drg), _mm256_madd_epi16(db, db));
        const __m256i key = _mm256_or_si256(_mm256_slli_epi32(dist, 8),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + k)));
        best = _mm256_min_epi32(best, key);
    }
    __m128i m = _mm_min_epi32(_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1));
    // Swapping the halves and then the neighbouring lanes leaves the overall minimum in lane 0.
    m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
    m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1));
    return _mm_cvtsi128_si32(m);
}
#endif

TScan ChooseScan()
{
#if QZ_X86
    __builtin_cpu_init();  // this may run before the library's own start-up has done it
    if (__builtin_cpu_supports("avx2"))
        return ScanAvx2;
    return ScanSse2;
#else
    return ScanPlain;
#endif
}

// Chosen once during static initialisation, before any search runs.
const TScan kScan = ChooseScan();

}  // namespace

TNearestColorSearch::TNearestColorSearch(const platform::TRGBQuad* entries, int count)
    : count_(std::clamp(count, 0, 256))
{
    std::copy(entries, entries + count_, entries_);
    for (int i = 0; i < count_; ++i) {
        bool seen = false;
        // A linear check is enough for at most 256 entries.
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
    // 16³ = 4096 cells, each marked as not yet built.
    cellBlock_.assign(kCellsPerSide * kCellsPerSide * kCellsPerSide, -1);
    cellCount_.assign(cellBlock_.size(), 0);
    // Real keys have only 24 bits, so the all-ones key never matches.
    std::fill(std::begin(cache_), std::end(cache_), ~uint64_t(0));
}

int32_t TNearestColorSearch::BuildCell(int cell)
{
    const int side = 1 << kCellBits;
    // For example, cell 0x123 gives rLo 16, gLo 32 and bLo 48, each range spanning 16 values.
    const int rLo = (cell >> (2 * kSideBits)) * side;
    const int gLo = ((cell >> kSideBits) & (kCellsPerSide - 1)) * side;
    const int bLo = (cell & (kCellsPerSide - 1)) * side;
    const int rHi = rLo + side - 1, gHi = gLo + side - 1, bHi = bLo + side - 1;

    const size_t n = uniqueIndex_.size();
    // The entry that sets bound lies within bound of every point in the cell, so an entry whose
    // nearest distance to the cell exceeds bound can win nowhere in it.
    int32_t bound = INT_MAX;
    for (size_t i = 0; i < n; ++i) {
        const int dr = AxisDistanceMax(uniqueR_[i], rLo, rHi);
        const int dg = AxisDistanceMax(uniqueG_[i], gLo, gHi);
        const int db = AxisDistanceMax(uniqueB_[i], bLo, bHi);
        bound = std::min(bound, dr * dr + dg * dg + db * db);
    }
    int chosen[256];
    int found = 0;
    for (size_t i = 0; i < n; ++i) {
        const int dr = AxisDistanceMin(uniqueR_[i], rLo, rHi);
        const int dg = AxisDistanceMin(uniqueG_[i], gLo, gHi);
        const int db = AxisDistanceMin(uniqueB_[i], bLo, bHi);
        // Keeping ties preserves lower-index entries at equal distance. The entry that set bound
        // always passes, so found is at least 1 whenever there are entries.
        if (dr * dr + dg * dg + db * db <= bound)
            chosen[found++] = static_cast<int>(i);
    }

    // For example, 5 candidates round up to 8.
    const size_t padded = (static_cast<size_t>(found) + kBlockAlign - 1) & ~size_t(kBlockAlign - 1);
    const size_t offset = candidates_.size();
    // The resize may move the storage, which is why cells record offsets rather than pointers.
    candidates_.resize(offset + 3 * padded);
    uint32_t* rg = candidates_.data() + offset;
    uint32_t* b = rg + padded;
    uint32_t* index = b + padded;
    for (size_t k = 0; k < padded; ++k) {
        // Padding repeats the first candidate's key, which leaves the minimum unchanged.
        const size_t i = static_cast<size_t>(chosen[k < static_cast<size_t>(found) ? k : 0]);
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
    // An empty palette would leave every cell without candidates.
    if (count_ == 0)
        return 0;
    // The top four bits of each channel pick the cell.
    const int cell = ((red >> kCellBits) << (2 * kSideBits)) | ((green >> kCellBits) << kSideBits) | (blue >> kCellBits);
    int32_t offset = cellBlock_[static_cast<size_t>(cell)];
    if (offset < 0)
        offset = BuildCell(cell);
    const int padded = cellCount_[static_cast<size_t>(cell)];
    const uint32_t* rg = candidates_.data() + offset;
    // The block's three runs start at offset, offset + padded and offset + 2 * padded. The key's
    // low byte is the winning index.
    const int32_t best = kScan(rg, rg + padded, rg + 2 * padded, padded, red | (static_cast<uint32_t>(green) << 16), blue);
    return static_cast<uint8_t>(best & 0xFF);
}

}  // namespace gif
