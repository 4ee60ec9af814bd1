#pragma once
// What a VideoFrame payload says about itself before any decoding: whether it starts a
// picture on its own (a keyframe), the coded size it will allocate, and the H.263
// deblocking request. Reading the codec's own header lets sizes be checked up front.
#include <cstdint>
#include <span>

#include "flash/video/video_stream.h"

namespace flash {

struct VideoPacketInfo {
    bool valid = false;     // the header reads and names a usable size
    bool keyframe = false;  // decodes without any earlier frame
    int codedWidth = 0;     // the picture the codec allocates; 0 for VP6 inter frames,
    int codedHeight = 0;    // which keep the keyframe's size
    bool deblocking = false;  // Sorenson H.263 packets: the encoder asks for the filter
    int quantizer = 0;        // Sorenson H.263: the picture's QUANT, which sets filter strength
};

VideoPacketInfo InspectVideoPacket(VideoCodec codec, std::span<const uint8_t> data);

}  // namespace flash
