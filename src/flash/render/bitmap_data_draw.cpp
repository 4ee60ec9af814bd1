// BitmapData.draw: display objects and bitmaps drawn into a bitmap by the stage's renderer,
// so that what scripts capture looks as the stage would show it.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "flash/display/display_list.h"
#include "flash/render/bitmap_data.h"
#include "flash/render/stage_renderer.h"

namespace flash {

void BitmapData::DrawObject(const Movie& movie, const DisplayObject& object, const DrawParams& params,
                            const ScriptBitmaps* scriptBitmaps) {
    if (pixels_.empty()) return;
    if (params.blendMode == BlendMode::Alpha || params.blendMode == BlendMode::Erase) {
        // The object's alpha keeps (alpha) or takes away (erase) the bitmap's pixels over the
        // box the object covers; its colours are not laid.
        if (!transparent_) return;
        BitmapData layer(width_, height_, true);
        DrawParams plain = params;
        plain.blendMode = BlendMode::Normal;
        layer.DrawObject(movie, object, plain, scriptBitmaps);
        int x0 = width_, y0 = height_, x1 = 0, y1 = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (layer.pixels_[size_t(y) * width_ + x] >> 24) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x + 1);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y + 1);
                }
        const bool erase = params.blendMode == BlendMode::Erase;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = size_t(y) * width_ + x;
                uint32_t k = layer.pixels_[i] >> 24;
                if (erase) k = 255 - k;
                uint32_t& d = pixels_[i];
                uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) out |= ((d >> shift & 255) * k + 127) / 255 << shift;
                d = out;
            }
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels_.data()), CAIRO_FORMAT_ARGB32, width_, height_, width_ * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_t* cr = cairo_create(surface);
    if (params.clip) {
        cairo_rectangle(cr, params.clip->x, params.clip->y, params.clip->width, params.clip->height);
        cairo_clip(cr);
    }
    // The object without its own place and colour: the draw's matrix and colour transform
    // stand for them; it goes under a stand-in root, so that its blend mode and filters apply.
    DisplayObject holder;
    holder.isClip = true;
    DisplayObject copy = object;
    copy.matrix = Matrix{};
    copy.colorTransform = params.colorTransform;
    copy.blendMode = params.blendMode;
    copy.visible = true;
    copy.depth = 1;
    copy.clipDepth = 0;
    holder.children.push_back(std::move(copy));
    const Matrix& m = params.matrix;
    Matrix stage{m.a / 20, m.b / 20, m.c / 20, m.d / 20, m.tx, m.ty};
    StageRenderer renderer(movie);
    renderer.LeaveOutFocusFrame();
    if (params.scene) {
        const Matrix& o = params.objectToScene;
        double det = o.Determinant();
        if (det != 0 && std::isfinite(det)) {
            Matrix inverse{o.d / det, -o.b / det, -o.c / det, o.a / det, (o.c * o.ty - o.d * o.tx) / det,
                           (o.b * o.tx - o.a * o.ty) / det};
            renderer.UseMaskScene(params.scene, Matrix::Concat(stage, inverse));
        }
    }
    renderer.Render(cr, holder, stage, nullptr, scriptBitmaps);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (!transparent_)
        for (uint32_t& p : pixels_) p = Unpremultiply(p) | 0xFF000000u;
}

void BitmapData::DrawBitmap(const Movie& movie, const BitmapData& source, const DrawParams& params) {
    // A bitmap has no parent to take alpha or erase against: the reference player draws nothing.
    if (pixels_.empty() || params.blendMode == BlendMode::Alpha || params.blendMode == BlendMode::Erase) return;
    // The source as an attached bitmap of a stand-in object, under a table of its own.
    constexpr uint32_t kSourceId = 1;
    ScriptBitmaps table;
    std::shared_ptr<BitmapData> copy(new BitmapData(source));
    DrawParams plain = params;
    if (!params.colorTransform.IsIdentity()) {
        // The colour transform works on the bitmap's own pixels: what is fully transparent
        // stays so, whatever the alpha offset.
        const ColorTransform& t = params.colorTransform;
        for (uint32_t& p : copy->pixels_) {
            if (p >> 24 == 0) continue;
            uint32_t u = Unpremultiply(p);
            Rgba c = t.Apply(Rgba{uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u), uint8_t(u >> 24)});
            p = Premultiply(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        }
        plain.colorTransform = ColorTransform{};
    }
    table.emplace(kSourceId, std::move(copy));
    DisplayObject object;
    object.bitmap = kSourceId;
    object.bitmapSmoothing = params.smoothing;
    DrawObject(movie, object, plain, &table);
}

}  // namespace flash
