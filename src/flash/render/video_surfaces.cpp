/*
 * Keeps one decoder per video character, plus the last frame it decoded as a Cairo surface and an
 * optional tinted copy. Surface looks up or creates the stream through StreamOf, rebuilds the
 * plain surface only when the decoder's picture serial changes, and rebuilds the tint only when
 * the transform changes.
 */
#include "flash/render/video_surfaces.h"

#include <algorithm>
#include <cstring>

#include "flash/render/surface_tint.h"

namespace flash {

VideoSurfaces::~VideoSurfaces() {
    // Each stream's surfaces are destroyed here; its decoder is freed by its unique_ptr.
    for (auto& [id, s] : streams_) Release(s);
}

void VideoSurfaces::Release(Stream& s) {
    if (s.tinted) cairo_surface_destroy(s.tinted);
    if (s.plain) cairo_surface_destroy(s.plain);
    // The decoder is kept, so the same stream can carry on decoding later.
    s.tinted = s.plain = nullptr;
}

VideoSurfaces::Stream* VideoSurfaces::StreamOf(uint16_t id) {
    auto it = streams_.find(id);
    if (it != streams_.end()) return &it->second;
    const Character* c = movie_.Find(id);
    const auto* video = c ? std::get_if<VideoCharacter>(c) : nullptr;
    if (!video) return nullptr;
    // A decoder holds its picture and the codec's reference pictures: a few of the
    // stream's size, counted as one.
    int64_t pixels = std::max<int64_t>(int64_t(video->stream.info.width) * video->stream.info.height, 1);
    if (livePixels_ + pixels > kMaxLivePixels) {
        // Every stream is dropped, decoders included, so each stream played afterwards decodes
        // from the start. This also invalidates surfaces returned earlier.
        for (auto& [other, s] : streams_) Release(s);
        streams_.clear();
        livePixels_ = 0;
    }
    livePixels_ += pixels;
    Stream& s = streams_[id];
    s.decoder = std::make_unique<VideoStreamDecoder>(video->stream, movie_.limits.video);
    s.pixels = pixels;
    return &s;
}

cairo_surface_t* VideoSurfaces::Surface(uint16_t id, uint16_t frame, const ColorTransform& transform) {
    Stream* s = StreamOf(id);
    if (!s) return nullptr;
    const VideoImage* image = s->decoder->FrameAt(frame);
    if (!image || image->width <= 0 || image->height <= 0) return nullptr;
    // A new picture serial means the decoder moved on; Release drops the stale tint together with
    // the plain picture.
    if (!s->plain || s->serial != s->decoder->PictureSerial()) {
        Release(*s);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image->width, image->height);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        cairo_surface_flush(surface);
        uint8_t* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < image->height; ++y)
            std::memcpy(data + size_t(y) * stride, &image->pixels[size_t(y) * image->width], size_t(image->width) * 4);
        cairo_surface_mark_dirty(surface);
        s->plain = surface;
        s->serial = s->decoder->PictureSerial();
    }
    if (transform.IsIdentity()) return s->plain;
    if (!s->tinted || !(s->tint == transform)) {
        if (s->tinted) cairo_surface_destroy(s->tinted);
        s->tinted = TintedCopy(s->plain, transform);
        s->tint = transform;
        // When the tint cannot be made, the untinted picture is shown. tinted stays null, so the
        // next call tries again.
        if (!s->tinted) return s->plain;
    }
    return s->tinted;
}

}  // namespace flash
