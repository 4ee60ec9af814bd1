#pragma once
// Screen video packets checked block by block before the codec sees them: every block
// sent must inflate to the pixels it covers. The codec fills a short block from scratch
// memory, so a packet with one is refused as damaged.
#include <cstdint>
#include <span>
#include <vector>

namespace flash {

class ScreenVideoBlocks {
public:
    // version2: screen video 2 blocks (flags, diff rows, 24-bit or hybrid colour, zlib
    // primed with the keyframe's block).
    explicit ScreenVideoBlocks(bool version2) : version2_(version2) {}

    // A keyframe's blocks are kept: later blocks may be compressed against them.
    bool Complete(std::span<const uint8_t> packet, bool keyframe);

private:
    bool version2_;
    std::vector<std::vector<uint8_t>> keyframeBlocks_;  // compressed, in packet order
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> dictionary_;
};

}  // namespace flash
