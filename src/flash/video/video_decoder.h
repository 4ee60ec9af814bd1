#pragma once
// One codec instance for one stream: packets in, pictures at the stream's size out. The
// only place that talks to libavcodec; callers never see its types.
#include <cstdint>
#include <memory>
#include <span>

#include "flash/video/video_packet.h"
#include "flash/video/video_stream.h"

namespace flash {

class VideoDecoder {
public:
    // A codec the library cannot open leaves a decoder whose every Decode fails.
    VideoDecoder(const VideoStreamInfo& info, const VideoLimits& limits);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Decodes one packet (header as InspectVideoPacket read it). On success the picture
    // becomes the frame at the stream's size and true is returned; a packet that is
    // malformed, too large or fails to decode returns false and leaves the picture alone.
    bool Decode(std::span<const uint8_t> packet, const VideoPacketInfo& header, VideoImage& picture);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace flash
