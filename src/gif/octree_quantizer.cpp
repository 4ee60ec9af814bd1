#include "gif/octree_quantizer.h"

#include <algorithm>
#include <stdexcept>

#include "gif/fixed_palettes.h"

namespace gif {

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits) : maxColors_(maxColors), colorBits_(colorBits)
{
    if (maxColors < 1 || colorBits < 1 || colorBits > 8)
        throw std::invalid_argument("octree limits out of range");
    // Every inner node has a leaf below it and a leaf has at most colorBits inner nodes
    // above it; while a pixel is added there is at most one leaf more than maxColors.
    const int64_t leaves = std::min<int64_t>(maxColors, int64_t(1) << (3 * colorBits)) + 1;
    pool_.reserve(static_cast<size_t>(leaves * (colorBits + 1)));
    // Five bits a channel (32768 slots) leave three levels to walk and still fit the cache
    // beside the tree; measured a third faster than four on movie frames.
    jumpLevel_ = std::min(colorBits, 5);
    jumps_.resize(size_t(1) << (3 * jumpLevel_));
}

int32_t TColorQuantizer::NewNode(int level, bool leaf)
{
    int32_t node;
    if (freeList_ >= 0) {
        node = freeList_;
        TOctreeNode& n = pool_[static_cast<size_t>(node)];
        freeList_ = n.Children[0];
        const uint32_t version = n.Version;
        n = TOctreeNode{};
        n.Version = version;
    } else {
        node = static_cast<int32_t>(pool_.size());
        pool_.emplace_back();
    }
    TOctreeNode& n = pool_[static_cast<size_t>(node)];
    if (leaf || level == colorBits_) {
        n.Leaf = true;
        ++leafCount_;
    } else {
        n.NextReducible = reducible_[level];
        reducible_[level] = node;
    }
    return node;
}

void TColorQuantizer::FreeNode(int32_t node)
{
    TOctreeNode& n = pool_[static_cast<size_t>(node)];
    ++n.Version;
    n.Children[0] = freeList_;
    freeList_ = node;
}

void TColorQuantizer::InsertColor(uint8_t red, uint8_t green, uint8_t blue, int64_t count)
{
    // Start from the node this colour's top bits led to last time, while it is alive: every
    // node above it is then still in place.
    const int jumpShift = 8 - jumpLevel_;
    TJumpSlot& jump = jumps_[(static_cast<size_t>(red >> jumpShift) << (2 * jumpLevel_)) |
                             (static_cast<size_t>(green >> jumpShift) << jumpLevel_) | (blue >> jumpShift)];
    int32_t node;
    int level;
    if (jump.Node >= 0 && pool_[static_cast<size_t>(jump.Node)].Version == jump.Version) {
        node = jump.Node;
        level = jump.Level;
    } else {
        if (root_ < 0)
            root_ = NewNode(0);
        node = root_;
        level = 0;
    }
    for (;; ++level) {
        TOctreeNode& n = pool_[static_cast<size_t>(node)];
        if (level <= jumpLevel_)
            jump = {node, n.Version, level};
        if (n.Leaf) {
            n.PixelCount += count;
            n.RedSum += static_cast<int64_t>(red) * count;
            n.GreenSum += static_cast<int64_t>(green) * count;
            n.BlueSum += static_cast<int64_t>(blue) * count;
            return;
        }
        const int shift = 7 - level;
        const int child = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
        int32_t next = n.Children[child];
        if (next < 0) {
            // A new colour in a full tree with no inner node below this level: the chain
            // of single-child nodes down to its leaf would be folded straight back, deepest
            // first, into the chain's top node. That node becomes the leaf at once.
            bool foldsBack = leafCount_ >= maxColors_;
            for (int l = level + 1; l < colorBits_ && foldsBack; ++l)
                foldsBack = reducible_[l] < 0;
            next = NewNode(level + 1, foldsBack);  // may move the pool: n is not used after this
            pool_[static_cast<size_t>(node)].Children[child] = next;
        }
        node = next;
    }
}

void TColorQuantizer::AddColor(uint8_t red, uint8_t green, uint8_t blue, int64_t count)
{
    InsertColor(red, green, blue, count);
    while (leafCount_ > maxColors_)
        FoldDeepestNode();
}

void TColorQuantizer::FoldDeepestNode()
{
    int level = colorBits_ - 1;
    while (level > 0 && reducible_[level] < 0)
        --level;
    const int32_t node = reducible_[level];
    if (node < 0)
        throw std::logic_error("octree has nothing left to fold");
    TOctreeNode& n = pool_[static_cast<size_t>(node)];
    reducible_[level] = n.NextReducible;
    n.NextReducible = -1;
    int children = 0;
    for (int i = 7; i >= 0; --i) {
        const int32_t child = n.Children[i];
        if (child < 0)
            continue;
        const TOctreeNode& c = pool_[static_cast<size_t>(child)];
        n.PixelCount += c.PixelCount;
        n.RedSum += c.RedSum;
        n.GreenSum += c.GreenSum;
        n.BlueSum += c.BlueSum;
        n.Children[i] = -1;
        FreeNode(child);
        ++children;
    }
    n.Leaf = true;
    leafCount_ -= children - 1;
}

bool TColorQuantizer::ScanBitmap(TDIBReader& reader)
{
    const platform::TBitmap& bitmap = reader.Bitmap();
    const int width = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* p = reader.RowAddress(y);
        const uint8_t* end = p + static_cast<ptrdiff_t>(width) * 3;
        while (p < end) {
            const uint8_t b = p[0], g = p[1], r = p[2];
            const uint8_t* q = p + 3;
            while (q < end && q[0] == b && q[1] == g && q[2] == r)
                q += 3;
            AddColor(r, g, b, (q - p) / 3);
            p = q;
        }
    }
    return true;
}

void TColorQuantizer::CollectLeafColors(int32_t node, platform::TRGBQuad* table, int& index) const
{
    const TOctreeNode& n = pool_[static_cast<size_t>(node)];
    if (n.Leaf) {
        if (index >= 256)
            return;
        platform::TRGBQuad& e = table[index];
        if (n.PixelCount > 0) {
            e.rgbRed = static_cast<uint8_t>(n.RedSum / n.PixelCount);
            e.rgbGreen = static_cast<uint8_t>(n.GreenSum / n.PixelCount);
            e.rgbBlue = static_cast<uint8_t>(n.BlueSum / n.PixelCount);
        } else {
            e.rgbRed = e.rgbGreen = e.rgbBlue = 0;
        }
        e.rgbReserved = 0;
        ++index;
        return;
    }
    for (int i = 0; i < 8; ++i)
        if (n.Children[i] >= 0)
            CollectLeafColors(n.Children[i], table, index);
}

int TColorQuantizer::FillColorTable(platform::TRGBQuad* table)
{
    int index = 0;
    if (root_ >= 0)
        CollectLeafColors(root_, table, index);
    return index;
}

platform::TPalette BuildOctreePalette(TDIBReader& reader, int colors, int colorBits, bool withSystemColors)
{
    // The entries of a fresh logical palette: black with the no-collapse flag.
    std::vector<platform::TRGBQuad> entries(256, platform::TRGBQuad{0, 0, 0, 4});
    int first = 0;
    int octreeColors = colors;
    int entryCount = colors;
    if (withSystemColors) {
        const std::vector<platform::TRGBQuad> system = DefaultSystemPalette().Entries();
        for (int i = 0; i < 10; ++i) {
            entries[static_cast<size_t>(i)] = system[static_cast<size_t>(i)];
            entries[static_cast<size_t>(246 + i)] = system[static_cast<size_t>(10 + i)];
        }
        first = 10;
        octreeColors = 236;
        entryCount = 256;
    }
    platform::TRGBQuad table[256] = {};
    {
        TColorQuantizer quantizer(octreeColors, colorBits);
        quantizer.ScanBitmap(reader);
        quantizer.FillColorTable(table);
    }
    for (int i = 0; i < octreeColors; ++i)
        entries[static_cast<size_t>(first + i)] = table[i];
    entries.resize(static_cast<size_t>(entryCount));
    return platform::TPalette(std::move(entries));
}

platform::TPalette BuildOctreePaletteFromBitmap(platform::TBitmap& bitmap, int colors, int colorBits,
                                                bool withSystemColors)
{
    TDIBReader reader(bitmap, platform::TPixelFormat::pf24bit);
    return BuildOctreePalette(reader, colors, colorBits, withSystemColors);
}

}  // namespace gif
