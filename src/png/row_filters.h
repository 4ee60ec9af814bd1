#pragma once
// The five PNG row filters and the choice among those a picture allows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace png {

enum TPngRowFilter : uint8_t { prfNone = 0, prfSub = 1, prfUp = 2, prfAverage = 3, prfPaeth = 4 };

// A set of filters, bit n for filter n.
struct TPngRowFilters {
    uint8_t Bits = 0;

    constexpr TPngRowFilters() = default;
    constexpr TPngRowFilters(std::initializer_list<TPngRowFilter> filters)
    {
        for (TPngRowFilter f : filters)
            Bits = static_cast<uint8_t>(Bits | (1u << f));
    }
    constexpr bool Contains(TPngRowFilter f) const { return (Bits >> f) & 1u; }
    constexpr bool Empty() const { return (Bits & 0x1F) == 0; }
    friend constexpr bool operator==(TPngRowFilters, TPngRowFilters) = default;
};

// The PNG standard's predictor: left, above or upper left, whichever is nearest to
// left + above - upper left (ties in that order).
inline uint8_t PaethPredict(uint8_t a, uint8_t b, uint8_t c)
{
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int sum = int(a) + int(b) - 2 * int(c);
    const int pc = sum < 0 ? -sum : sum;
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// The filter buffers of one encoding: the current raw row, the prior raw row (which is
// also the output of filter None), and one output row per allowed filter. Each output
// row is stored right after its filter type byte, so a row and its type go to the
// compressor as one block.
class TRowFilterer {
public:
    TRowFilterer(TPngRowFilters filters, size_t maxRowBytes);

    // A new pass (or image): rows of rowBytes bytes, pixelStep bytes per complete pixel,
    // and an all-zero prior row.
    void StartPass(size_t rowBytes, int pixelStep);
    uint8_t* RawRow() { return raw_.data(); }
    // Fills the buffers of the allowed filters from the raw row, makes the raw row the
    // prior row, and picks a filter: the only one allowed; else the one whose output has
    // most bytes equal to one of the two before it, ties to the lower filter, and None
    // when every score is 0 (even when None is not allowed).
    uint8_t ChooseRowFilter();
    // The filter type byte followed by that filter's output row (rowBytes + 1 bytes).
    const uint8_t* TypedRow(uint8_t filter) const { return rows_[filter].data(); }
    size_t RowBytes() const { return rowBytes_; }

private:
    TPngRowFilters filters_;
    size_t rowBytes_ = 0;
    size_t step_ = 1;
    std::vector<uint8_t> raw_;
    std::array<std::vector<uint8_t>, 5> rows_;  // [type byte][row]; rows_[0] is the prior row
};

}  // namespace png
