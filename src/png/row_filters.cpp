/*
 * Filters each raw row with every allowed PNG filter and picks one by a repeat count. The
 * constructor sizes the buffers and StartPass clears the prior row before each pass. The caller
 * then fills RawRow, calls ChooseRowFilter and sends TypedRow of the returned type. The prior row
 * is carried in rows_[0] from one call to the next.
 */
#include "png/row_filters.h"

#include <algorithm>
#include <cstring>

namespace png {

namespace {

// The number of positions from 2 on whose byte equals one of the two before it.
size_t RepeatScore(const uint8_t* row, size_t n)
{
    // For 5 5 7 5 only position 3 matches (5 equals the byte two back), so the score is 1; rows
    // under three bytes score 0.
    size_t score = 0;
    for (size_t k = 2; k < n; ++k)
        if (row[k] == row[k - 1] || row[k] == row[k - 2])
            ++score;
    return score;
}

}  // namespace

TRowFilterer::TRowFilterer(TPngRowFilters filters, size_t maxRowBytes) : filters_(filters), raw_(maxRowBytes, 0)
{
    // Buffer 0 is always made because it holds the prior row; the others are made only for allowed
    // filters, so TypedRow of a disallowed filter finds an empty vector.
    for (uint8_t f = 0; f < 5; ++f) {
        if (f == 0 || filters_.Contains(TPngRowFilter(f))) {
            rows_[f].assign(maxRowBytes + 1, 0);
            rows_[f][0] = f;
        }
    }
}

void TRowFilterer::StartPass(size_t rowBytes, int pixelStep)
{
    rowBytes_ = rowBytes;
    // A step below 1 is taken as 1. rowBytes must not exceed the constructor's maxRowBytes, since
    // only that much is allocated.
    step_ = static_cast<size_t>(pixelStep < 1 ? 1 : pixelStep);
    std::fill_n(rows_[0].begin() + 1, rowBytes, 0);
}

uint8_t TRowFilterer::ChooseRowFilter()
{
    const size_t n = rowBytes_;
    // The first s bytes have no left neighbour; capping s at n keeps the memcpy and loops inside
    // rows shorter than one pixel.
    const size_t s = std::min(step_, n);
    const uint8_t* raw = raw_.data();
    uint8_t* prior = rows_[0].data() + 1;

    if (filters_.Contains(prfSub)) {
        uint8_t* out = rows_[prfSub].data() + 1;
        std::memcpy(out, raw, s);
        for (size_t i = s; i < n; ++i)
            out[i] = static_cast<uint8_t>(raw[i] - raw[i - s]);
    }
    if (filters_.Contains(prfUp)) {
        uint8_t* out = rows_[prfUp].data() + 1;
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>(raw[i] - prior[i]);
    }
    if (filters_.Contains(prfAverage)) {
        uint8_t* out = rows_[prfAverage].data() + 1;
        for (size_t i = 0; i < s; ++i)
            out[i] = static_cast<uint8_t>(raw[i] - prior[i] / 2);
        for (size_t i = s; i < n; ++i)
            out[i] = static_cast<uint8_t>(raw[i] - (unsigned(prior[i]) + raw[i - s]) / 2);
    }
    if (filters_.Contains(prfPaeth)) {
        uint8_t* out = rows_[prfPaeth].data() + 1;
        // With the left and upper-left bytes taken as 0, the predictor comes out as the byte
        // above.
        for (size_t i = 0; i < s; ++i)
            out[i] = static_cast<uint8_t>(raw[i] - PaethPredict(0, prior[i], 0));
        for (size_t i = s; i < n; ++i)
            out[i] = static_cast<uint8_t>(raw[i] - PaethPredict(raw[i - s], prior[i], prior[i - s]));
    }
    // Sub alone never looks at the prior row nor writes the row unfiltered.
    if ((filters_.Bits & 0x1F) != (1u << prfSub))
        std::memcpy(prior, raw, n);

    // Bits of 0 or 1 means only None, or nothing, is allowed: the output is the prior row just
    // copied.
    if ((filters_.Bits & 0x1F) <= (1u << prfNone))
        return prfNone;
    uint8_t choice = prfNone;
    size_t best = 0;
    for (uint8_t f = 0; f < 5; ++f) {
        if (!filters_.Contains(TPngRowFilter(f)))
            continue;
        // A single allowed filter is returned without scoring.
        if ((filters_.Bits & 0x1F) == (1u << f))
            return f;
        const size_t score = RepeatScore(rows_[f].data() + 1, n);
        if (score > best) {
            best = score;
            choice = f;
        }
    }
    return choice;
}

}  // namespace png
