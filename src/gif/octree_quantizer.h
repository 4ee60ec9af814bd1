#pragma once
// The octree colour quantizer: every pixel walks down a tree of eight-way nodes, one
// level per bit of its red, green and blue from the top bit, to a leaf of its own colour;
// whenever the leaves outnumber the colours wanted, the most recently created inner node
// of the deepest level that still has one is folded into a single leaf. The leaves' mean
// colours, in tree order, are the palette.
//
// Nodes live in one pool sized for the largest tree the limits allow, so no node is
// allocated per pixel; sums and counts are 64-bit, so no frame size can overflow them.
// Runs of equal pixels go in at once, and a walk starts at the node the colour's top five
// bits reached before; neither changes the tree that pixel-by-pixel insertion builds.
#include <cstdint>
#include <vector>

#include "gif/dib_access.h"
#include "platform/color.h"

namespace gif {

// What a walk down the tree reads comes first, in one cache line.
struct TOctreeNode {
    int32_t Children[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool Leaf = false;
    uint32_t Version = 0;        // changes each time the pool slot is freed
    int32_t NextReducible = -1;  // the next inner node of the same level
    int64_t PixelCount = 0;
    int64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
};

class TColorQuantizer {
public:
    // maxColors at least 1; colorBits from 1 to 8 (the level of the leaves).
    TColorQuantizer(int maxColors, int colorBits);
    TColorQuantizer(const TColorQuantizer&) = delete;
    TColorQuantizer& operator=(const TColorQuantizer&) = delete;

    // Every pixel of a 24-bit reader's bitmap, rows from the top, each row left to right.
    bool ScanBitmap(TDIBReader& reader);
    // count pixels of one colour in a row; folds as needed afterwards. Several equal
    // pixels in a row give the same tree as adding them one by one: after the first, the
    // colour's leaf exists and the others only add to it.
    void AddColor(uint8_t red, uint8_t green, uint8_t blue, int64_t count = 1);
    void FoldDeepestNode();

    // One entry per leaf (red, green, blue = the sums divided by the count, truncated), in
    // tree order, into a 256-entry table from index 0. Returns the number written.
    int FillColorTable(platform::TRGBQuad* table);

    int LeafCount() const { return leafCount_; }

private:
    // A leaf at the leaf level or when asked; otherwise an inner node in its level's list.
    int32_t NewNode(int level, bool leaf = false);
    void FreeNode(int32_t node);
    // Adds the pixels to the leaf the colour leads to, making the nodes missing on the way.
    void InsertColor(uint8_t red, uint8_t green, uint8_t blue, int64_t count);
    void CollectLeafColors(int32_t node, platform::TRGBQuad* table, int& index) const;

    std::vector<TOctreeNode> pool_;
    int32_t freeList_ = -1;  // through Children[0]
    int32_t root_ = -1;
    int leafCount_ = 0;
    int32_t reducible_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int maxColors_;
    int colorBits_;
    // Top jumpLevel_ bits of each channel -> the node at that level (or the leaf above it)
    // on their path, valid while its slot keeps its version.
    struct TJumpSlot {
        int32_t Node = -1;
        uint32_t Version = 0;
        int Level = 0;
    };
    int jumpLevel_ = 0;
    std::vector<TJumpSlot> jumps_;
};

// A palette of `colors` (1 to 256) entries from the reader's pixels. With system colours:
// entries 0-9 and 246-255 are the 20 default system colours and the octree gives 236
// colours from entry 10 on, whatever `colors` says; the entry count is then 256. Entries
// the tree does not fill are black.
platform::TPalette BuildOctreePalette(TDIBReader& reader, int colors, int colorBits, bool withSystemColors);
// The same on a bitmap, which is converted to 24 bits per pixel in place first.
platform::TPalette BuildOctreePaletteFromBitmap(platform::TBitmap& bitmap, int colors, int colorBits,
                                                bool withSystemColors);

}  // namespace gif
