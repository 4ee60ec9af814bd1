#pragma once
// An embedded video stream as a movie holds it: the DefineVideoStream parameters and the
// VideoFrame payloads by frame number, plus the picture a decoded frame becomes. Plain
// data; decoding lives in video_stream_decoder.h.
#include <cstdint>
#include <map>
#include <vector>

namespace flash {

// DefineVideoStream's CodecID.
enum class VideoCodec : uint8_t { SorensonH263 = 2, ScreenVideo = 3, Vp6 = 4, Vp6Alpha = 5, ScreenVideoV2 = 6 };

// VideoFlagsDeblocking: 0 lets each packet decide; 1 switches the filter off; 2 and up ask
// for it (levels 2 to 5 are VP6's stronger filters).
enum class VideoDeblocking : uint8_t { AsPacketSays = 0, Off = 1, Level1 = 2, Level2 = 3, Level3 = 4, Level4 = 5 };

struct VideoStreamInfo {
    uint16_t characterId = 0;
    uint16_t numFrames = 0;
    uint16_t width = 0;   // pixels; the picture is shown at this size
    uint16_t height = 0;
    uint8_t deblocking = 0;  // a VideoDeblocking value as the file gives it (3 bits)
    bool smoothing = false;  // bilinear rather than nearest-pixel scaling when drawn
    uint8_t codecId = 0;
};

struct VideoStream {
    VideoStreamInfo info;
    std::map<uint16_t, std::vector<uint8_t>> frames;  // FrameNum -> VideoData
};

// Premultiplied pixels, 0xAARRGGBB in native order (what Cairo's ARGB32 surfaces hold),
// rows top-down without padding.
struct VideoImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

struct VideoLimits {
    int64_t maxPixels = int64_t(1) << 24;  // per coded picture, and the stream's own size
    // Pixels decoded to answer one request for a frame; past it the picture shown is the
    // last one reached, and the next request goes on from there.
    int64_t maxDecodedPixelsPerRequest = int64_t(1) << 28;
};

}  // namespace flash
