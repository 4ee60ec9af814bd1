#pragma once
// How much a GIF read may allocate. A frame's descriptor can ask for 65535 x 65535
// indices in a dozen bytes, so sizes are checked against these before any store is made.
#include <cstdint>

namespace gif {

struct TGifReadLimits {
    // Indices of one frame (one byte each).
    int64_t MaxFramePixels = int64_t(1) << 26;
    // Indices of all frames of one picture together.
    int64_t MaxTotalPixels = int64_t(1) << 28;
};

}  // namespace gif
