/*
 * Simple case mapping of single UTF-16 code units. ASCII is handled inline, and every other unit
 * is looked up in the run tables of the included data. Each run maps the units first,
 * first+stride, … up to last by adding delta. CaseEquivalents goes the other way through a sorted
 * inverse of the fold table, built once on first use.
 */
#include "flash/avm2/support/unicode_case.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace flash::avm2::support {
namespace {

struct CaseRun {
    char16_t first;
    char16_t last;
    int32_t delta;
    uint8_t stride;
};

#include "flash/avm2/support/unicode_case_data.inc"

template <size_t N>
char16_t Map(const CaseRun (&runs)[N], char16_t c) {
    // Binary search for the last run whose first is <= c; the tables must be sorted by first. A
    // run {first 10, last 20, delta 1, stride 2} maps 14 to 15 and leaves 15 unchanged.
    const CaseRun* it = std::upper_bound(runs, runs + N, c, [](char16_t v, const CaseRun& r) { return v < r.first; });
    if (it == runs) return c;
    --it;
    if (c > it->last || (c - it->first) % it->stride != 0) return c;
    return static_cast<char16_t>(c + it->delta);
}

// (fold, unit) for every unit whose fold is another unit, ordered by fold.
const std::vector<std::pair<char16_t, char16_t>>& FoldedUnits() {
    // The static local is built on the first call and reused, and its first use is made
    // thread-safe by the language; the sort on pairs orders by fold, then by unit, as equal_range
    // needs.
    static const std::vector<std::pair<char16_t, char16_t>> units = [] {
        std::vector<std::pair<char16_t, char16_t>> out;
        for (const CaseRun& r : kFoldRuns)
            for (uint32_t c = r.first; c <= r.last; c += r.stride)
                out.emplace_back(static_cast<char16_t>(c + r.delta), static_cast<char16_t>(c));
        std::sort(out.begin(), out.end());
        return out;
    }();
    return units;
}

}  // namespace

char16_t FoldCase(char16_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c;
    return Map(kFoldRuns, c);
}

char16_t ToUpperCase(char16_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? static_cast<char16_t>(c - 32) : c;
    return Map(kUpperRuns, c);
}

char16_t ToLowerCase(char16_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c;
    return Map(kLowerRuns, c);
}

size_t CaseEquivalents(char16_t c, char16_t (&out)[4]) {
    char16_t fold = FoldCase(c);
    size_t n = 0;
    // The fold comes first when it differs from c; then come all other units with the same fold
    // except c itself, with at most four written and the rest dropped.
    if (fold != c) out[n++] = fold;
    const auto& units = FoldedUnits();
    auto range = std::equal_range(units.begin(), units.end(), std::make_pair(fold, char16_t{0}),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = range.first; it != range.second && n < 4; ++it)
        if (it->second != c) out[n++] = it->second;
    return n;
}

}  // namespace flash::avm2::support
