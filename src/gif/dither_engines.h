#pragma once
// Dither engines: they turn the pixels of a row, in the order they dictate, into palette
// indices through a colour lookup, spreading each pixel's error (its corrected colour
// minus the chosen entry's colour) over pixels not yet visited. Rows run alternately
// left to right and right to left, starting left to right.
//
// Each engine is a template on its lookup: over a final lookup class NearestColor is
// inlined into the pixel loop; over TColorLookup it is the virtual call. Error terms are
// whole multiples of the error, one division per pixel and channel, the division
// truncating toward zero; the three channels of a column lie side by side.
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/color_lookups.h"
#include "gif/reduction_kinds.h"

namespace gif {

class TDitherEngine {
public:
    explicit TDitherEngine(int width) : width_(width) {}
    virtual ~TDitherEngine() = default;
    TDitherEngine(const TDitherEngine&) = delete;
    TDitherEngine& operator=(const TDitherEngine&) = delete;

    // The index for the pixel at Column(); the column then moves on by Direction().
    virtual uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, TChosenColor& chosen) = 0;
    // After each row: reverses the direction, puts the column at the new row's start and
    // moves the error rows on.
    virtual void StartNextRow() = 0;
    // Skips a pixel: the column moves on, the error rows do not.
    void StepColumn() { column_ += direction_; }

    int Direction() const { return direction_; }
    int Column() const { return column_; }
    int Width() const { return width_; }

protected:
    void ReverseDirection()
    {
        direction_ = -direction_;
        column_ = direction_ > 0 ? 0 : width_ - 1;
    }

    int direction_ = 1;
    int column_ = 0;
    int width_;
};

namespace dither_internal {

// Error terms of one column, red, green, blue.
struct TTerms {
    int32_t Red = 0, Green = 0, Blue = 0;
};

inline int Corrected(int value, int32_t sum, int32_t half, int32_t divisor)
{
    const int v = value + (sum + half) / divisor;
    // Clamping is rare; a predicted branch keeps it off the chain from one pixel's error
    // to the next pixel's lookup, where conditional moves would sit.
    if (static_cast<unsigned>(v) > 255u) [[unlikely]]
        return v < 0 ? 0 : 255;
    return v;
}

}  // namespace dither_internal

// dkNearest: the lookup's index for the pixel as it is; no error is carried.
template <class TLookup>
class TNearestDitherer final : public TDitherEngine {
public:
    TNearestDitherer(int width, TLookup& lookup) : TDitherEngine(width), lookup_(lookup) {}

    uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, TChosenColor& chosen) override
    {
        column_ += direction_;
        return lookup_.NearestColor(red, green, blue, chosen);
    }
    void StartNextRow() override { ReverseDirection(); }

private:
    TLookup& lookup_;
};

// Floyd-Steinberg with one error row of width + 2 entries: 7/16 of the error to the next
// pixel of the row, 3/16, 5/16 and 1/16 to the pixels behind, under and ahead in the next
// row. Each entry is read for the pixel at hand and at once overwritten with the finished
// sum for the next row; the column at x uses entry x in rows scanned left to right and
// entry x + 1 in rows scanned right to left.
template <class TLookup>
class TFloydSteinbergDitherer final : public TDitherEngine {
public:
    TFloydSteinbergDitherer(int width, TLookup& lookup)
        : TDitherEngine(width), lookup_(lookup), row_(static_cast<size_t>(width) + 2)
    {
    }

    uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, TChosenColor& chosen) override
    {
        using dither_internal::Corrected;
        dither_internal::TTerms& entry = row_[static_cast<size_t>(cursor_)];
        const int r = Corrected(red, entry.Red + carried_.Red, 8, 16);
        const int g = Corrected(green, entry.Green + carried_.Green, 8, 16);
        const int b = Corrected(blue, entry.Blue + carried_.Blue, 8, 16);
        const uint8_t index =
            lookup_.NearestColor(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), chosen);
        const int32_t er = r - chosen.Red, eg = g - chosen.Green, eb = b - chosen.Blue;
        entry = {under_.Red + 3 * er, under_.Green + 3 * eg, under_.Blue + 3 * eb};
        under_ = {ahead_.Red + 5 * er, ahead_.Green + 5 * eg, ahead_.Blue + 5 * eb};
        ahead_ = {er, eg, eb};
        carried_ = {7 * er, 7 * eg, 7 * eb};
        cursor_ += direction_;
        column_ += direction_;
        return index;
    }

    void StartNextRow() override
    {
        row_[static_cast<size_t>(cursor_)] = under_;
        carried_ = under_ = ahead_ = {};
        ReverseDirection();
        cursor_ = direction_ > 0 ? 0 : width_;
    }

    // The rest of the row in the engine's order, then StartNextRow: src holds blue, green,
    // red per pixel, dst gets the indices. The same steps as DitherPixel, with the running
    // terms in locals: stores of index bytes may alias anything, and members would go
    // back to memory after every pixel.
    void DitherRow(const uint8_t* src, uint8_t* dst)
    {
        if (direction_ > 0)
            DitherRowIn<1>(src, dst);
        else
            DitherRowIn<-1>(src, dst);
        StartNextRow();
    }

private:
    template <int D>
    void DitherRowIn(const uint8_t* src, uint8_t* dst)
    {
        using dither_internal::Corrected;
        int32_t cr = carried_.Red, cg = carried_.Green, cb = carried_.Blue;
        int32_t ur = under_.Red, ug = under_.Green, ub = under_.Blue;
        int32_t ar = ahead_.Red, ag = ahead_.Green, ab = ahead_.Blue;
        dither_internal::TTerms* entry = row_.data() + cursor_;
        const int count = D > 0 ? width_ - column_ : column_ + 1;
        int x = column_;
        TLookup& lookup = lookup_;
        TChosenColor chosen;
        for (int i = 0; i < count; ++i, x += D, entry += D) {
            const uint8_t* p = src + 3 * x;
            const int r = Corrected(p[2], entry->Red + cr, 8, 16);
            const int g = Corrected(p[1], entry->Green + cg, 8, 16);
            const int b = Corrected(p[0], entry->Blue + cb, 8, 16);
            dst[x] = lookup.NearestColor(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                                         chosen);
            const int32_t er = r - chosen.Red, eg = g - chosen.Green, eb = b - chosen.Blue;
            *entry = {ur + 3 * er, ug + 3 * eg, ub + 3 * eb};
            ur = ar + 5 * er;
            ug = ag + 5 * eg;
            ub = ab + 5 * eb;
            ar = er;
            ag = eg;
            ab = eb;
            cr = 7 * er;
            cg = 7 * eg;
            cb = 7 * eb;
        }
        carried_ = {cr, cg, cb};
        under_ = {ur, ug, ub};
        ahead_ = {ar, ag, ab};
        cursor_ += D * count;
        column_ = x;
    }

    TLookup& lookup_;
    std::vector<dither_internal::TTerms> row_;
    int cursor_ = 0;
    dither_internal::TTerms carried_, under_, ahead_;
};

// One weight of a kernel: the row it lands in (0 = this row), the column offset counted
// in the row's direction, the weight. The tables below keep one kernel row per line.
struct TKernelWeight {
    int Row, Offset, Weight;
};

struct TStuckiKernel {
    static constexpr int Rows = 3, Guard = 2, Divisor = 42;
    static constexpr TKernelWeight Weights[] = {
        {0, 1, 8},  {0, 2, 4},
        {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
        {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}};
};
struct TSierraKernel {
    static constexpr int Rows = 3, Guard = 2, Divisor = 32;
    static constexpr TKernelWeight Weights[] = {
        {0, 1, 5},  {0, 2, 3},
        {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
        {2, -1, 2}, {2, 0, 3},  {2, 1, 2}};
};
struct TJaJuNiKernel {
    static constexpr int Rows = 3, Guard = 2, Divisor = 48;
    static constexpr TKernelWeight Weights[] = {
        {0, 1, 7},  {0, 2, 5},
        {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
        {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}};
};
struct TBurkesKernel {
    static constexpr int Rows = 2, Guard = 2, Divisor = 32;
    static constexpr TKernelWeight Weights[] = {
        {0, 1, 8},  {0, 2, 4},
        {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}};
};
struct TSteveArcheKernel {
    static constexpr int Rows = 4, Guard = 3, Divisor = 200;
    static constexpr TKernelWeight Weights[] = {
        {0, 2, 32},
        {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
        {2, -2, 12}, {2, 0, 26},  {2, 2, 12},
        {3, -3, 5},  {3, -1, 12}, {3, 1, 12}, {3, 3, 5}};
};

// The kernel engines: Rows error rows of width + 2 Guard entries, indexed by column +
// Guard so every term lands inside its row. Row 0 holds the sums for the row being
// dithered; after each row it is cleared and becomes the last.
template <class TKernel, class TLookup>
class TKernelDitherer final : public TDitherEngine {
public:
    TKernelDitherer(int width, TLookup& lookup)
        : TDitherEngine(width),
          lookup_(lookup),
          stride_(static_cast<size_t>(width) + 2 * TKernel::Guard),
          storage_(stride_ * TKernel::Rows)
    {
        for (int r = 0; r < TKernel::Rows; ++r)
            rows_[r] = storage_.data() + stride_ * static_cast<size_t>(r);
    }

    uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, TChosenColor& chosen) override
    {
        using dither_internal::Corrected;
        constexpr int32_t d = TKernel::Divisor, half = TKernel::Divisor / 2;
        const dither_internal::TTerms& sum = rows_[0][column_ + TKernel::Guard];
        const int r = Corrected(red, sum.Red, half, d);
        const int g = Corrected(green, sum.Green, half, d);
        const int b = Corrected(blue, sum.Blue, half, d);
        const uint8_t index =
            lookup_.NearestColor(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), chosen);
        const int32_t er = r - chosen.Red, eg = g - chosen.Green, eb = b - chosen.Blue;
        for (const TKernelWeight& w : TKernel::Weights) {
            dither_internal::TTerms& t = rows_[w.Row][column_ + w.Offset * direction_ + TKernel::Guard];
            t.Red += w.Weight * er;
            t.Green += w.Weight * eg;
            t.Blue += w.Weight * eb;
        }
        column_ += direction_;
        return index;
    }

    void StartNextRow() override
    {
        dither_internal::TTerms* first = rows_[0];
        std::fill(first, first + stride_, dither_internal::TTerms{});
        for (int r = 0; r + 1 < TKernel::Rows; ++r)
            rows_[r] = rows_[r + 1];
        rows_[TKernel::Rows - 1] = first;
        ReverseDirection();
    }

private:
    TLookup& lookup_;
    size_t stride_;
    std::vector<dither_internal::TTerms> storage_;
    dither_internal::TTerms* rows_[TKernel::Rows];
};

template <class TLookup> using TStuckiDitherer = TKernelDitherer<TStuckiKernel, TLookup>;
template <class TLookup> using TSierraDitherer = TKernelDitherer<TSierraKernel, TLookup>;
template <class TLookup> using TJaJuNiDitherer = TKernelDitherer<TJaJuNiKernel, TLookup>;
template <class TLookup> using TBurkesDitherer = TKernelDitherer<TBurkesKernel, TLookup>;
template <class TLookup> using TSteveArcheDitherer = TKernelDitherer<TSteveArcheKernel, TLookup>;

// The engine of a dither kind over any lookup (virtual calls). A kind above dkBurkes
// fails with "Unsupported dither kind".
std::unique_ptr<TDitherEngine> MakeDitherEngine(TDitherKind kind, int width, TColorLookup& lookup);

// Calls work(engine) with the engine of the kind, made over the lookup's own class, so the
// pixel loop inside work is free of virtual calls. Unknown kinds raise as above.
template <class TLookup, class TWork>
void WithDitherEngine(TDitherKind kind, int width, TLookup& lookup, TWork&& work);

[[noreturn]] void RaiseUnsupportedDitherKind();

template <class TLookup, class TWork>
void WithDitherEngine(TDitherKind kind, int width, TLookup& lookup, TWork&& work)
{
    switch (kind) {
    case dkNearest: { TNearestDitherer<TLookup> e(width, lookup); work(e); return; }
    case dkFloydSteinberg: { TFloydSteinbergDitherer<TLookup> e(width, lookup); work(e); return; }
    case dkStucki: { TStuckiDitherer<TLookup> e(width, lookup); work(e); return; }
    case dkSierra: { TSierraDitherer<TLookup> e(width, lookup); work(e); return; }
    case dkJaJuNi: { TJaJuNiDitherer<TLookup> e(width, lookup); work(e); return; }
    case dkSteveArche: { TSteveArcheDitherer<TLookup> e(width, lookup); work(e); return; }
    case dkBurkes: { TBurkesDitherer<TLookup> e(width, lookup); work(e); return; }
    }
    RaiseUnsupportedDitherKind();
}

}  // namespace gif
