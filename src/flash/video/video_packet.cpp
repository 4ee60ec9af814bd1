#include "flash/video/video_packet.h"

namespace flash {
namespace {

// Most significant bit first, as the codecs' headers are laid out; reads past the end
// give zeros and mark the reader short.
class HeaderBits {
public:
    explicit HeaderBits(std::span<const uint8_t> data) : data_(data) {}
    uint32_t Read(int bits) {
        uint32_t v = 0;
        for (int i = 0; i < bits; ++i) {
            size_t byte = pos_ >> 3;
            uint32_t bit = 0;
            if (byte < data_.size())
                bit = (data_[byte] >> (7 - (pos_ & 7))) & 1;
            else
                short_ = true;
            v = v << 1 | bit;
            ++pos_;
        }
        return v;
    }
    bool Short() const { return short_; }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool short_ = false;
};

// Sorenson H.263 picture header.
VideoPacketInfo InspectH263(std::span<const uint8_t> data) {
    VideoPacketInfo info;
    HeaderBits b(data);
    if (b.Read(17) != 1) return info;  // picture start code
    if (b.Read(5) > 1) return info;    // version 0 or 1
    b.Read(8);                         // temporal reference
    static constexpr int kSizes[][2] = {{0, 0}, {0, 0}, {352, 288}, {176, 144}, {128, 96}, {320, 240}, {160, 120}};
    uint32_t size = b.Read(3);
    if (size == 7) return info;
    int width = kSizes[size][0], height = kSizes[size][1];
    if (size <= 1) {
        int bits = size == 0 ? 8 : 16;
        width = static_cast<int>(b.Read(bits));
        height = static_cast<int>(b.Read(bits));
    }
    uint32_t type = b.Read(2);  // 0 intra, 1 inter, 2 disposable inter
    if (type == 3) return info;
    info.deblocking = b.Read(1);
    info.quantizer = static_cast<int>(b.Read(5));
    if (b.Short() || width == 0 || height == 0) return info;
    info.valid = true;
    info.keyframe = type == 0;
    info.codedWidth = width;
    info.codedHeight = height;
    return info;
}

// On2 VP6 frame header; a keyframe names its size in macroblocks.
VideoPacketInfo InspectVp6(std::span<const uint8_t> data) {
    VideoPacketInfo info;
    if (data.empty()) return info;
    if (data[0] & 0x80) {  // inter frame: keeps the size of the keyframe before it
        info.valid = true;
        return info;
    }
    if (data.size() < 2) return info;
    bool separatedCoefficients = data[0] & 1;
    bool simpleProfile = (data[1] & 0x06) == 0;
    // A 16-bit offset to the second partition comes first in these cases.
    size_t at = (separatedCoefficients || simpleProfile) ? 4 : 2;
    if (data.size() < at + 2) return info;
    int rows = data[at], columns = data[at + 1];
    if (rows == 0 || columns == 0) return info;
    info.valid = true;
    info.keyframe = true;
    info.codedWidth = columns * 16;
    info.codedHeight = rows * 16;
    return info;
}

// VP6 with alpha: a 24-bit offset to the alpha frame, the colour frame, the alpha frame.
VideoPacketInfo InspectVp6Alpha(std::span<const uint8_t> data) {
    if (data.size() < 3) return {};
    size_t alphaOffset = size_t(data[0]) << 16 | size_t(data[1]) << 8 | data[2];
    if (alphaOffset > data.size() - 3) return {};
    VideoPacketInfo colour = InspectVp6(data.subspan(3, alphaOffset));
    VideoPacketInfo alpha = InspectVp6(data.subspan(3 + alphaOffset));
    if (!colour.valid || !alpha.valid || colour.keyframe != alpha.keyframe) return {};
    return colour;
}

// Screen video 1 and 2: image and block sizes, then each block's 16-bit data size (0 =
// unchanged since the frame before). A frame that sends every block whole is a keyframe.
VideoPacketInfo InspectScreenVideo(std::span<const uint8_t> data, bool version2) {
    VideoPacketInfo info;
    if (data.size() < 4) return info;
    int blockWidth = ((data[0] >> 4) + 1) * 16;
    int width = (data[0] & 0x0F) << 8 | data[1];
    int blockHeight = ((data[2] >> 4) + 1) * 16;
    int height = (data[2] & 0x0F) << 8 | data[3];
    if (width == 0 || height == 0) return info;
    info.valid = true;
    info.codedWidth = width;
    info.codedHeight = height;
    size_t at = 4;
    if (version2) {
        if (data.size() < 5) return {};
        // An I-frame image or a palette of its own: not a picture on its own as far as we
        // can tell, so never a starting point.
        if (data[4] & 0x03) return info;
        at = 5;
    }
    int64_t blocks = int64_t((width + blockWidth - 1) / blockWidth) * ((height + blockHeight - 1) / blockHeight);
    bool whole = true;
    for (int64_t i = 0; i < blocks; ++i) {
        if (at + 2 > data.size()) return info;
        size_t size = size_t(data[at]) << 8 | data[at + 1];
        at += 2;
        if (size == 0) {
            whole = false;
            continue;
        }
        if (size > data.size() - at) return info;
        // Version 2 blocks start with flags: reserved 3, colour depth 2, diff block,
        // zlib primed by the current frame, zlib primed by the previous one.
        if (version2 && (data[at] & 0x05)) whole = false;
        at += size;
    }
    info.keyframe = whole;
    return info;
}

}  // namespace

VideoPacketInfo InspectVideoPacket(VideoCodec codec, std::span<const uint8_t> data) {
    switch (codec) {
    case VideoCodec::SorensonH263: return InspectH263(data);
    case VideoCodec::ScreenVideo: return InspectScreenVideo(data, false);
    case VideoCodec::Vp6: return InspectVp6(data);
    case VideoCodec::Vp6Alpha: return InspectVp6Alpha(data);
    case VideoCodec::ScreenVideoV2: return InspectScreenVideo(data, true);
    }
    return {};
}

}  // namespace flash
