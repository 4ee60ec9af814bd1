/*
 * Builds a colour-transformed copy of a premultiplied ARGB32 Cairo image. Each pixel is
 * un-premultiplied to straight colour, passed through the transform, and packed again into a new
 * surface the caller must destroy.
 */
#include "flash/render/surface_tint.h"

#include <algorithm>
#include <cstdint>

#include "flash/movie/bitmap_decoder.h"

namespace flash {

cairo_surface_t* TintedCopy(cairo_surface_t* plain, const ColorTransform& t) {
    int w = cairo_image_surface_get_width(plain);
    int h = cairo_image_surface_get_height(plain);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        return nullptr;
    }
    // Cairo requires a flush before the pixel data is read directly, and mark_dirty after it is
    // written.
    cairo_surface_flush(plain);
    const uint8_t* src = cairo_image_surface_get_data(plain);
    uint8_t* dst = cairo_image_surface_get_data(out);
    int ss = cairo_image_surface_get_stride(plain);
    int ds = cairo_image_surface_get_stride(out);
    for (int y = 0; y < h; ++y) {
        // Rows are addressed by each surface's own stride, which may be wider than width × 4
        // bytes.
        const uint32_t* s = reinterpret_cast<const uint32_t*>(src + size_t(y) * ss);
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + size_t(y) * ds);
        for (int x = 0; x < w; ++x) {
            uint32_t p = s[x];
            uint8_t a = uint8_t(p >> 24);
            // The transform works on straight colour.
            Rgba c{0, 0, 0, a};
            if (a) {
                // This divides by alpha with rounding; for example a = 128 and premultiplied 64
                // gives (16320 + 64) / 128 = 128. The min keeps a channel larger than its alpha
                // within a byte. With zero alpha the colour stays black.
                c.r = static_cast<uint8_t>(std::min(255u, ((p >> 16 & 255) * 255 + a / 2) / a));
                c.g = static_cast<uint8_t>(std::min(255u, ((p >> 8 & 255) * 255 + a / 2) / a));
                c.b = static_cast<uint8_t>(std::min(255u, ((p & 255) * 255 + a / 2) / a));
            }
            Rgba o = t.Apply(c);
            d[x] = internal::PackStraight(o.a, o.r, o.g, o.b);
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}

}  // namespace flash
