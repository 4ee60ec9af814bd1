#pragma once
// The picture a video stream shows at a given frame. Showing frame n decodes from the last
// keyframe at or before n; playing forward goes on from the frame shown before, so each
// step decodes one packet. A frame that fails to decode leaves the picture before it.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "flash/video/video_decoder.h"
#include "flash/video/video_packet.h"
#include "flash/video/video_stream.h"

namespace flash {

class VideoStreamDecoder {
public:
    // The stream must outlive the decoder.
    VideoStreamDecoder(const VideoStream& stream, const VideoLimits& limits);
    ~VideoStreamDecoder();
    VideoStreamDecoder(const VideoStreamDecoder&) = delete;
    VideoStreamDecoder& operator=(const VideoStreamDecoder&) = delete;

    // nullptr while no frame up to `frame` has decoded. Valid until the next call.
    const VideoImage* FrameAt(uint16_t frame);
    // Changes whenever the picture FrameAt answers with does, so drawings of it can be kept.
    uint64_t PictureSerial() const { return serial_; }
    const VideoStreamInfo& Info() const { return stream_.info; }

private:
    struct Packet {
        uint16_t frame;
        const std::vector<uint8_t>* data;
        VideoPacketInfo header;
    };
    // Pixels a packet costs against the request's budget.
    int64_t Cost(const Packet& p);

    const VideoStream& stream_;
    VideoLimits limits_;
    std::vector<Packet> packets_;  // ascending frame numbers
    std::set<size_t> brokenKeyframes_;
    std::unique_ptr<VideoDecoder> decoder_;
    std::optional<size_t> next_;      // index of the packet the decoder takes next
    int64_t budget_ = 0;
    int64_t codedPixels_ = 0;
    VideoImage picture_;
    bool hasPicture_ = false;
    uint64_t serial_ = 0;
};

}  // namespace flash
