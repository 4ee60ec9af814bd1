#pragma once
// Making a picture smaller before it is saved: the passes of TGifPicture::OptimizeFrames.
#include <cstdint>

namespace gif {

// Passes, in the order they run (ofReduce has none of its own).
enum : uint8_t {
    ofTrim = 0x01,           // crop transparent frames to their opaque pixels; drop emptied ones
    ofHideUnchanged = 0x02,  // pixels equal to the previous frame's become transparent
    ofTidy = 0x04,           // drop unused transparency, needless disposal, extensions and frames that carry nothing
    ofSortColors = 0x08,     // sort every colour table by use
    ofReduce = 0x10,
};
inline constexpr uint8_t kAllOptimizations = 0x1F;

// True when value occurs among the first count bytes.
bool ContainsByte(const uint8_t* bytes, uint8_t value, int64_t count);

}  // namespace gif
