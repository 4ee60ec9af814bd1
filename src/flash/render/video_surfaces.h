#pragma once
// Cairo surfaces of the movie's video streams at the frames the display asks for, with
// one decoder per stream kept between paints so that playing forward decodes a packet a
// frame. Owned by the renderer; not shared between threads.
#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>

#include "flash/movie/movie.h"
#include "flash/video/video_stream_decoder.h"

namespace flash {

class VideoSurfaces {
public:
    explicit VideoSurfaces(const Movie& movie) : movie_(movie) {}
    ~VideoSurfaces();
    VideoSurfaces(const VideoSurfaces&) = delete;
    VideoSurfaces& operator=(const VideoSurfaces&) = delete;

    // The picture of video character id at frame, colour transformed; nullptr when the id
    // names no video or nothing up to that frame decodes. Valid until the next call.
    cairo_surface_t* Surface(uint16_t id, uint16_t frame, const ColorTransform& transform);

    // Pictures of streams kept at most; past this the other streams start again.
    static constexpr int64_t kMaxLivePixels = int64_t(1) << 26;

private:
    struct Stream {
        std::unique_ptr<VideoStreamDecoder> decoder;
        uint64_t serial = 0;  // of the picture the surfaces show
        cairo_surface_t* plain = nullptr;
        cairo_surface_t* tinted = nullptr;
        ColorTransform tint;
        int64_t pixels = 0;
    };
    static void Release(Stream& s);
    Stream* StreamOf(uint16_t id);

    const Movie& movie_;
    std::map<uint16_t, Stream> streams_;
    int64_t livePixels_ = 0;
};

}  // namespace flash
