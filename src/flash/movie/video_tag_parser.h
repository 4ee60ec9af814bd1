#pragma once
// DefineVideoStream and VideoFrame tag bodies.
#include <cstdint>
#include <span>

#include "flash/movie/swf_bit_reader.h"
#include "flash/video/video_stream.h"

namespace flash {

struct VideoFrameTag {
    uint16_t streamId = 0;
    uint16_t frameNum = 0;
    std::span<const uint8_t> data;  // the codec's packet
};

// Both raise EMovieFormat when the tag is too short.
VideoStreamInfo ParseDefineVideoStream(SwfBitReader& r);
VideoFrameTag ParseVideoFrame(SwfBitReader& r);

}  // namespace flash
