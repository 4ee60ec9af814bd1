/*
 * Slow, direct versions of the dithering and octree quantizing code, for tests to compare against,
 * plus seeded random bitmaps and palettes. ReferenceDither walks the rows in serpentine order and
 * spreads each pixel's error through a kernel into 64-bit sums, choosing colours through a
 * caller's lookup such as PlainNearest. ReferenceOctreeColors builds an octree with one heap node
 * per tree node and folds after every pixel. RandomBitmap and RandomPalette draw from the xorshift
 * generator Next, so a given seed always yields the same data.
 */
#include "reduction_reference.h"

#include <algorithm>
#include <array>
#include <memory>

namespace giftest {

namespace {

// One kernel tap: how many rows below the current one, the offset along the scan direction, and a
// weight that is later divided by Kernel::divisor.
struct Weight {
    int row, offset, weight;
};
struct Kernel {
    int divisor;
    std::vector<Weight> weights;
};

// The published kernels, offsets counted in the direction of the row being scanned.
Kernel KernelOf(gif::TDitherKind kind)
{
    switch (kind) {
    case gif::dkFloydSteinberg: return {16, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}};
    case gif::dkStucki:
        return {42, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
                     {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}}};
    case gif::dkSierra:
        return {32, {{0, 1, 5}, {0, 2, 3}, {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
                     {2, -1, 2}, {2, 0, 3}, {2, 1, 2}}};
    case gif::dkJaJuNi:
        return {48, {{0, 1, 7}, {0, 2, 5}, {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
                     {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}}};
    case gif::dkBurkes:
        return {32, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}};
    case gif::dkSteveArche:
        return {200, {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16}, {2, -2, 12}, {2, 0, 26},
                      {2, 2, 12}, {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}}};
    // Nearest has no taps and a divisor of 1, so no error spreads and each pixel is looked up as
    // it is.
    case gif::dkNearest: break;
    }
    return {1, {}};
}

// A 32-bit xorshift with shifts 13, 17 and 5; a state of zero would stay zero.
uint32_t Next(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

struct Node {
    bool leaf = false;
    // Counts and channel sums are 64-bit, so a leaf holding millions of full-intensity pixels does
    // not overflow.
    int64_t count = 0, r = 0, g = 0, b = 0;
    std::unique_ptr<Node> child[8];
    Node* nextReducible = nullptr;
};

struct Octree {
    std::unique_ptr<Node> root;
    int leaves = 0;
    // For each level, the head of a list of unfolded interior nodes, newest first; level 0 holds
    // the root.
    Node* reducible[8] = {};
    int maxColors, bits;

    void Insert(std::unique_ptr<Node>& slot, int r, int g, int b, int level)
    {
        // A new node at depth bits is a leaf; a new node above that joins its level's list, so the
        // most recently created node is folded first.
        if (!slot) {
            slot = std::make_unique<Node>();
            if (level == bits) {
                slot->leaf = true;
                ++leaves;
            } else {
                slot->nextReducible = reducible[level];
                reducible[level] = slot.get();
            }
        }
        if (slot->leaf) {
            ++slot->count;
            slot->r += r;
            slot->g += g;
            slot->b += b;
            return;
        }
        const int shift = 7 - level;
        // Level 0 uses the top bit of each channel, with red, green and blue as bits 4, 2 and 1:
        // (255, 0, 0) goes to child 4 and (0, 0, 255) to child 1.
        const int i = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
        Insert(slot->child[i], r, g, b, level + 1);
    }

    void Fold()
    {
        // Takes the deepest level that has an unfolded node, searching down to level 1 and falling
        // to level 0, the root. Since every deeper list is empty, the chosen node's children are
        // all leaves.
        int level = bits - 1;
        while (level > 0 && !reducible[level])
            --level;
        Node* n = reducible[level];
        reducible[level] = n->nextReducible;
        int children = 0;
        for (int i = 7; i >= 0; --i)
            if (n->child[i]) {
                n->count += n->child[i]->count;
                n->r += n->child[i]->r;
                n->g += n->child[i]->g;
                n->b += n->child[i]->b;
                n->child[i].reset();
                ++children;
            }
        n->leaf = true;
        // k children become one leaf, which removes k - 1 leaves; a node with one child changes
        // nothing, so the caller folds again.
        leaves -= children - 1;
    }

    void Collect(const Node* n, std::vector<platform::TRGBQuad>& out) const
    {
        if (n->leaf) {
            // Averages truncate, so 254 and 255 give 254; the quad is filled blue, green, red,
            // then 0.
            out.push_back({static_cast<uint8_t>(n->b / n->count), static_cast<uint8_t>(n->g / n->count),
                           static_cast<uint8_t>(n->r / n->count), 0});
            return;
        }
        // Children are visited from 0 to 7, which sets the palette order.
        for (const auto& c : n->child)
            if (c)
                Collect(c.get(), out);
    }
};

}  // namespace

ReferenceLookup PlainNearest(const platform::TPalette& palette)
{
    // Uses squared RGB distance. The strict < keeps the lowest index on ties, and -1 marks that no
    // entry has been seen yet.
    return [palette](int r, int g, int b, Rgb& chosen) {
        int best = 0;
        int bestDistance = -1;
        for (int i = 0; i < palette.Count(); ++i) {
            const int dr = palette[i].rgbRed - r, dg = palette[i].rgbGreen - g, db = palette[i].rgbBlue - b;
            const int d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        chosen = {palette[best].rgbRed, palette[best].rgbGreen, palette[best].rgbBlue};
        return static_cast<uint8_t>(best);
    };
}

std::vector<uint8_t> ReferenceDither(const platform::TBitmap& source24, gif::TDitherKind kind,
                                     const ReferenceLookup& lookup)
{
    const int w = source24.Width(), h = source24.Height();
    const Kernel kernel = KernelOf(kind);
    // Sums of weighted errors aimed at each pixel, per channel.
    std::vector<std::array<int64_t, 3>> sums(static_cast<size_t>(w) * h, {0, 0, 0});
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // Even rows run left to right and odd rows right to left; d mirrors every kernel offset to
        // match.
        const int d = y % 2 == 0 ? 1 : -1;
        const uint8_t* row = source24.ScanLine(y);
        for (int i = 0; i < w; ++i) {
            const int x = d > 0 ? i : w - 1 - i;
            const int input[3] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
            int v[3];
            for (int c = 0; c < 3; ++c) {
                const int64_t s = sums[static_cast<size_t>(y) * w + x][c];
                // C++ division truncates toward zero, as the encoder's must.
                const int64_t corrected = input[c] + (s + kernel.divisor / 2) / kernel.divisor;
                v[c] = static_cast<int>(std::clamp<int64_t>(corrected, 0, 255));
            }
            Rgb chosen;
            out[static_cast<size_t>(y) * w + x] = lookup(v[0], v[1], v[2], chosen);
            // The error is measured from the clamped value, not the raw input, to the colour the
            // lookup chose.
            const int e[3] = {v[0] - chosen.r, v[1] - chosen.g, v[2] - chosen.b};
            for (const Weight& k : kernel.weights) {
                const int tx = x + k.offset * d, ty = y + k.row;
                // Taps past either edge or below the last row are dropped; taps never point
                // upward, so ty is never negative.
                if (tx < 0 || tx >= w || ty >= h)
                    continue;
                for (int c = 0; c < 3; ++c)
                    sums[static_cast<size_t>(ty) * w + tx][c] += static_cast<int64_t>(k.weight) * e[c];
            }
        }
    }
    return out;
}

std::vector<platform::TRGBQuad> ReferenceOctreeColors(const platform::TBitmap& source24, int maxColors,
                                                      int colorBits)
{
    Octree tree;
    tree.maxColors = maxColors;
    tree.bits = colorBits;
    for (int y = 0; y < source24.Height(); ++y) {
        const uint8_t* row = source24.ScanLine(y);
        for (int x = 0; x < source24.Width(); ++x) {
            tree.Insert(tree.root, row[3 * x + 2], row[3 * x + 1], row[3 * x], 0);
            // Folding after each pixel, rather than at the end, keeps the leaves at or below
            // maxColors and decides which nodes fold.
            while (tree.leaves > tree.maxColors)
                tree.Fold();
        }
    }
    std::vector<platform::TRGBQuad> out;
    // An empty bitmap creates no root and yields no colours.
    if (tree.root)
        tree.Collect(tree.root.get(), out);
    return out;
}

platform::TBitmap RandomBitmap(int width, int height, uint32_t seed, int distinct, int maxRun)
{
    // If distinct > 0, that many colours are drawn first and every run picks from them; otherwise
    // each run draws a fresh 24-bit colour.
    uint32_t state = seed * 2654435761u + 1;
    std::vector<uint32_t> colors;
    for (int i = 0; i < distinct; ++i)
        colors.push_back(Next(state) & 0xFFFFFF);
    platform::TBitmap bitmap(width, height, platform::TPixelFormat::pf24bit);
    uint32_t color = 0;
    int left = 0;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (left == 0) {
                color = distinct > 0 ? colors[Next(state) % colors.size()] : (Next(state) & 0xFFFFFF);
                // A run shares one colour over 1 to maxRun pixels and carries on across row ends;
                // a maxRun below 1 counts as 1.
                left = 1 + static_cast<int>(Next(state) % static_cast<uint32_t>(std::max(maxRun, 1)));
            }
            --left;
            // Stored blue, green, red from the low byte of the colour up.
            row[3 * x] = static_cast<uint8_t>(color);
            row[3 * x + 1] = static_cast<uint8_t>(color >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(color >> 16);
        }
    }
    return bitmap;
}

platform::TPalette RandomPalette(int count, uint32_t seed)
{
    uint32_t state = seed * 2246822519u + 7;
    std::vector<platform::TRGBQuad> entries;
    for (int i = 0; i < count; ++i) {
        // After the first entry, about one draw in eight copies an earlier entry, giving duplicate
        // colours.
        if (i > 0 && Next(state) % 8 == 0) {
            entries.push_back(entries[Next(state) % entries.size()]);  // a repeated colour
            continue;
        }
        const uint32_t c = Next(state);
        entries.push_back({static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0});
    }
    return platform::TPalette(std::move(entries));
}

std::vector<uint8_t> IndicesOf(const platform::TBitmap& bitmap8)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < bitmap8.Height(); ++y)
        out.insert(out.end(), bitmap8.ScanLine(y), bitmap8.ScanLine(y) + bitmap8.Width());
    return out;
}

}  // namespace giftest
