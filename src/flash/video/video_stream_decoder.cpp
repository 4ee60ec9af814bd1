/*
 * Answers frame requests for one stream by decoding forward, either from the last keyframe up to
 * the request or from where the previous request stopped. The decoder, the index of its next
 * packet and the current picture persist across calls, so stepping forward costs one packet. Each
 * request has a pixel budget; running out keeps the latest picture, and later requests resume from
 * there.
 */
#include "flash/video/video_stream_decoder.h"

#include <algorithm>

namespace flash {

VideoStreamDecoder::VideoStreamDecoder(const VideoStream& stream, const VideoLimits& limits)
    : stream_(stream), limits_(limits) {
    auto codec = static_cast<VideoCodec>(stream.info.codecId);
    packets_.reserve(stream.frames.size());
    for (const auto& [frame, data] : stream.frames) packets_.push_back({frame, &data, InspectVideoPacket(codec, data)});
}

VideoStreamDecoder::~VideoStreamDecoder() = default;

// Charges at least the stream's display size; a packet without a coded size is charged the last
// coded size seen by any earlier Cost call.
int64_t VideoStreamDecoder::Cost(const Packet& p) {
    // VP6 inter frames keep the size of the keyframe before them.
    if (p.header.codedWidth > 0) codedPixels_ = int64_t(p.header.codedWidth) * p.header.codedHeight;
    return std::max<int64_t>({codedPixels_, int64_t(stream_.info.width) * stream_.info.height, 1});
}

const VideoImage* VideoStreamDecoder::FrameAt(uint16_t frame) {
    // One past the last packet at or before the request: packets at frames 0, 5 and 9 with a
    // request for 7 give 2.
    size_t end = std::upper_bound(packets_.begin(), packets_.end(), frame,
                                  [](uint16_t f, const Packet& p) { return f < p.frame; }) -
                 packets_.begin();
    if (next_ != end) {
        budget_ = limits_.maxDecodedPixelsPerRequest;
        bool canContinue = next_ && *next_ < end;
        bool started = false;
        // The last keyframe that decodes on a fresh decoder starts the run, unless the
        // decoder already stands at or past it.
        for (size_t i = end; i-- > 0 && !(canContinue && i < *next_);) {
            const Packet& p = packets_[i];
            if (!p.header.keyframe || brokenKeyframes_.count(i)) continue;
            int64_t cost = Cost(p);
            // A keyframe too costly for this request ends it without moving the decoder, so the
            // old picture, if any, stays.
            if (cost > budget_) return hasPicture_ ? &picture_ : nullptr;
            budget_ -= cost;
            auto trial = std::make_unique<VideoDecoder>(stream_.info, limits_);
            VideoImage picture;
            if (trial->Decode(*p.data, p.header, picture)) {
                decoder_ = std::move(trial);
                picture_ = std::move(picture);
                hasPicture_ = true;
                ++serial_;
                next_ = i + 1;
                started = true;
                break;
            }
            brokenKeyframes_.insert(i);
        }
        if (!started && !canContinue) {
            // No keyframe to stand on: decode from the first packet as playback would.
            decoder_ = std::make_unique<VideoDecoder>(stream_.info, limits_);
            hasPicture_ = false;
            picture_ = {};
            ++serial_;
            next_ = 0;
        }
        while (*next_ < end) {
            const Packet& p = packets_[*next_];
            int64_t cost = Cost(p);
            if (cost > budget_) break;
            budget_ -= cost;
            // A failed decode leaves picture_ as it was but still advances past the packet.
            if (decoder_->Decode(*p.data, p.header, picture_)) {
                hasPicture_ = true;
                ++serial_;
            }
            ++*next_;
        }
    }
    return hasPicture_ ? &picture_ : nullptr;
}

}  // namespace flash
