#pragma once
// Limits a PNG read works within; a file that needs more is refused, never trusted.
#include <cstdint>

namespace png {

struct TPngReadLimits {
    // Bytes of pixel memory (DIB rows and alpha plane) one image may take.
    uint64_t MaxPixelBytes = uint64_t(1) << 30;
    // Bytes a zTXt text may inflate to; more counts as a text that cannot be read.
    uint64_t MaxTextBytes = uint64_t(1) << 20;
};

}  // namespace png
