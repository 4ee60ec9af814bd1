/*
 * Builds a palette of 2 to 256 colours for a page image read as 3 bytes per pixel, plus the table
 * that maps pixels to palette indices. One scan decides the path. If grey_ survives the scan, the
 * palette is evenly spaced grey levels. If there are no more distinct colours than palette
 * entries, those colours are the palette. Otherwise median cut counts pixels into 5-bit cells,
 * splits boxes of cells until the palette is full or nothing can split, and gives each box the
 * mean of its pixels.
 */
#include "pagewriters/page_quantizer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/bitmap.h"

namespace pagewriters {

namespace {

// 32768 cells, one per 5-bit red, green, blue triple.
constexpr int kCells = 1 << 15;

// Count and full 8-bit channel sums, so a box's mean keeps the bits the 5-bit cell drops.
struct TCell {
    uint32_t Count = 0;
    uint64_t Red = 0, Green = 0, Blue = 0;
};

// A box of 5-bit cells, shrunk to the cells that hold pixels.
struct TBox {
    std::array<int, 3> Low{}, High{};  // red, green, blue
    uint64_t Count = 0;
};

// Red in bits 10-14, green in 5-9, blue in 0-4: CellOf(31, 0, 1) = 31745.
int CellOf(int r, int g, int b) { return r << 10 | g << 5 | b; }

void Shrink(TBox& box, const std::vector<TCell>& cells)
{
    // Starting bounds are inverted so the first occupied cell sets both; a box with no pixels
    // keeps Low 31, High 0 and Count 0.
    std::array<int, 3> low = {31, 31, 31}, high = {0, 0, 0};
    box.Count = 0;
    for (int r = box.Low[0]; r <= box.High[0]; ++r)
        for (int g = box.Low[1]; g <= box.High[1]; ++g)
            for (int b = box.Low[2]; b <= box.High[2]; ++b) {
                const uint32_t n = cells[static_cast<size_t>(CellOf(r, g, b))].Count;
                if (n == 0)
                    continue;
                box.Count += n;
                const int v[3] = {r, g, b};
                for (int k = 0; k < 3; ++k) {
                    low[k] = std::min(low[k], v[k]);
                    high[k] = std::max(high[k], v[k]);
                }
            }
    box.Low = low;
    box.High = high;
}

bool Splittable(const TBox& box) { return box.Low != box.High; }

// Cuts the box across its longest side where half of its pixels lie on either side.
std::pair<TBox, TBox> Split(const TBox& box, const std::vector<TCell>& cells)
{
    // Ties go to the earliest of red, green, blue.
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
        if (box.High[k] - box.Low[k] > box.High[axis] - box.Low[axis])
            axis = k;
    }
    std::vector<uint64_t> slab(32, 0);
    for (int r = box.Low[0]; r <= box.High[0]; ++r)
        for (int g = box.Low[1]; g <= box.High[1]; ++g)
            for (int b = box.Low[2]; b <= box.High[2]; ++b) {
                const int v[3] = {r, g, b};
                slab[static_cast<size_t>(v[axis])] += cells[static_cast<size_t>(CellOf(r, g, b))].Count;
            }
    uint64_t below = 0;
    int cut = box.Low[axis];
    // cut stops at High-1 at most, so each half keeps at least one slab. The slab that reaches
    // half the pixels goes to the first half. Example: slabs 0..3 holding 10, 5, 5, 20 of 40
    // pixels end at cut 2, giving 20 pixels on each side.
    for (; cut < box.High[axis] - 1; ++cut) {
        below += slab[static_cast<size_t>(cut)];
        if (below * 2 >= box.Count)
            break;
    }
    TBox first = box, second = box;
    first.High[axis] = cut;
    second.Low[axis] = cut + 1;
    Shrink(first, cells);
    Shrink(second, cells);
    return {first, second};
}

}  // namespace

TPageQuantizer::TPageQuantizer(const platform::TBitmap& image, int colours) : colours_(std::clamp(colours, 2, 256))
{
    palette_.assign(static_cast<size_t>(colours_), platform::TRGBQuad{});
    // Distinct colours in first-seen order, until there are too many to keep.
    std::unordered_map<uint32_t, uint8_t> seen;
    std::vector<uint32_t> order;
    bool tooMany = false;
    for (int y = 0; y < image.Height(); ++y) {
        const uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x, p += 3) {
            // One differing byte anywhere clears grey_ for the whole image.
            if (p[0] != p[1] || p[1] != p[2])
                grey_ = false;
            if (!tooMany && seen.find(Key(p)) == seen.end()) {
                // The first colour past colours_ stops the collection for good.
                if (order.size() == static_cast<size_t>(colours_)) {
                    tooMany = true;
                } else {
                    seen.emplace(Key(p), static_cast<uint8_t>(order.size()));
                    order.push_back(Key(p));
                }
            }
        }
    }
    // Greys come before the exact path, so even a few grey values get evenly spaced levels. With n
    // = 4, value 128 maps to (384+127)/255 = 2, and level 2 is (510+1)/3 = 170.
    if (grey_) {
        greyIndex_.resize(256);
        for (int v = 0; v < 256; ++v)
            greyIndex_[static_cast<size_t>(v)] = static_cast<uint8_t>((v * (colours_ - 1) + 127) / 255);
        for (int i = 0; i < colours_; ++i) {
            const auto level = static_cast<uint8_t>((i * 255 + (colours_ - 1) / 2) / (colours_ - 1));
            palette_[static_cast<size_t>(i)] = {level, level, level, 0};
        }
        return;
    }
    // Palette slot i holds the colour that exactIndex_ maps to i; slots past the colours found
    // stay zero.
    if (!tooMany) {
        exact_ = true;
        exactIndex_ = std::move(seen);
        for (size_t i = 0; i < order.size(); ++i) {
            const uint32_t c = order[i];
            palette_[i] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0};
        }
        return;
    }
    MedianCut(image);
}

void TPageQuantizer::MedianCut(const platform::TBitmap& image)
{
    std::vector<TCell> cells(kCells);
    for (int y = 0; y < image.Height(); ++y) {
        const uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x, p += 3) {
            TCell& cell = cells[Cell(p)];
            ++cell.Count;
            cell.Blue += p[0];
            cell.Green += p[1];
            cell.Red += p[2];
        }
    }
    std::vector<TBox> boxes(1);
    boxes[0].High = {31, 31, 31};
    Shrink(boxes[0], cells);
    // Weight is count times longest side: 1000 pixels with side 4 (4000) split before 3000 with
    // side 1 (3000). On equal weights the earlier box wins.
    while (boxes.size() < static_cast<size_t>(colours_)) {
        // The box whose pixels are the most spread: its count times its longest side.
        int pick = -1;
        uint64_t best = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (!Splittable(boxes[i]))
                continue;
            const TBox& b = boxes[i];
            const int side = std::max({b.High[0] - b.Low[0], b.High[1] - b.Low[1], b.High[2] - b.Low[2]});
            const uint64_t weight = b.Count * static_cast<uint64_t>(side);
            if (pick < 0 || weight > best)
                pick = static_cast<int>(i), best = weight;
        }
        if (pick < 0)
            break;
        auto [first, second] = Split(boxes[static_cast<size_t>(pick)], cells);
        boxes[static_cast<size_t>(pick)] = first;
        boxes.push_back(second);
    }
    // Cells with no pixels keep index 0.
    cellIndex_.assign(kCells, 0);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const TBox& box = boxes[i];
        uint64_t n = 0, r = 0, g = 0, b = 0;
        for (int cr = box.Low[0]; cr <= box.High[0]; ++cr)
            for (int cg = box.Low[1]; cg <= box.High[1]; ++cg)
                for (int cb = box.Low[2]; cb <= box.High[2]; ++cb) {
                    const size_t at = static_cast<size_t>(CellOf(cr, cg, cb));
                    const TCell& cell = cells[at];
                    if (cell.Count == 0)
                        continue;
                    cellIndex_[at] = static_cast<uint8_t>(i);
                    n += cell.Count;
                    r += cell.Red;
                    g += cell.Green;
                    b += cell.Blue;
                }
        // Rounded mean of the 8-bit sums, stored blue, green, red; slots past the box count stay
        // zero.
        if (n > 0)
            palette_[i] = {static_cast<uint8_t>((b + n / 2) / n), static_cast<uint8_t>((g + n / 2) / n),
                           static_cast<uint8_t>((r + n / 2) / n), 0};
    }
}

}  // namespace pagewriters
