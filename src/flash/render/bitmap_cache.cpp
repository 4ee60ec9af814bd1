/*
 * Wraps bitmap pixels in Cairo image surfaces without copying them: movie bitmaps by character id,
 * script bitmaps by table id. Surface(id) decodes on the first miss, through the shared store when
 * there is one, and the tinted overload builds on its result. Both charge each surface's pixel
 * count to cachedPixels_ and drop cached surfaces once kMaxCachedPixels would be passed. Script
 * surfaces are made anew on each request and kept beside a shared pointer to their bitmap until
 * ReleaseScriptSurfaces.
 */
#include "flash/render/bitmap_cache.h"

#include <algorithm>
#include <cstring>

#include "flash/movie/bitmap_decoder.h"
#include "flash/render/bitmap_data.h"
#include "flash/render/surface_tint.h"

namespace flash {

BitmapCache::~BitmapCache() {
    Clear();
    ReleaseScriptSurfaces();
}

// Surfaces from the previous table read that table's bitmaps, so they are destroyed before the new
// table is taken.
void BitmapCache::UseScriptBitmaps(const ScriptBitmaps* table) {
    ReleaseScriptSurfaces();
    scriptBitmaps_ = table;
}

void BitmapCache::ReleaseScriptSurfaces() {
    for (ScriptSurfaceEntry& e : scriptSurfaces_) cairo_surface_destroy(e.surface);
    scriptSurfaces_.clear();
}

// Nothing is looked up in scriptSurfaces_, so each call makes and records a new surface, and
// repeated calls in one frame add entries until the next release.
cairo_surface_t* BitmapCache::ScriptSurface(uint32_t id, const ColorTransform& transform) {
    if (!scriptBitmaps_) return nullptr;
    auto it = scriptBitmaps_->find(id);
    if (it == scriptBitmaps_->end() || !it->second) return nullptr;
    const BitmapData& b = *it->second;
    if (b.Width() <= 0 || b.Height() <= 0) return nullptr;
    // The bitmap keeps premultiplied native-order ARGB, which is Cairo's own format; the
    // surface only reads it.
    cairo_surface_t* plain = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(b.Pixels())),
        b.Transparent() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, b.Width(), b.Height(), b.Width() * 4);
    // A failed creation still returns a surface object in an error state, which must be destroyed
    // like any other.
    if (cairo_surface_status(plain) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(plain);
        return nullptr;
    }
    cairo_surface_t* s = plain;
    if (!transform.IsIdentity()) {
        s = TintedCopy(plain, transform);
        cairo_surface_destroy(plain);
        if (!s) return nullptr;
    }
    scriptSurfaces_.push_back({it->second, s});
    return s;
}

void BitmapCache::Clear() {
    for (auto& [id, s] : plain_)
        if (s) cairo_surface_destroy(s);
    for (auto& [key, s] : tinted_)
        if (s) cairo_surface_destroy(s);
    plain_.clear();
    tinted_.clear();
    cachedPixels_ = 0;
}

namespace {

// Width times height in 64 bits; a null surface, such as a failed decode, costs nothing.
int64_t PixelsOf(cairo_surface_t* s) {
    return s ? int64_t(cairo_image_surface_get_width(s)) * cairo_image_surface_get_height(s) : 0;
}

const cairo_user_data_key_t kPixelsKey{};

// A surface that reads the decoded pixels in place (they are Cairo's own format) and keeps
// them alive as long as it lives; Cairo only reads them.
cairo_surface_t* SurfaceOver(std::shared_ptr<const DecodedBitmap> bmp) {
    // Decoded rows are packed at width times 4 bytes; when Cairo wants another stride for this
    // width, the pixels cannot be wrapped in place.
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, bmp->width) != bmp->width * 4) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bmp->pixels.data())), CAIRO_FORMAT_ARGB32,
        bmp->width, bmp->height, bmp->width * 4);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Cairo holds a heap copy of the shared pointer as user data and deletes it through the
    // callback when the surface is finally destroyed.
    auto* keep = new std::shared_ptr<const DecodedBitmap>(std::move(bmp));
    if (cairo_surface_set_user_data(s, &kPixelsKey, keep,
                                    [](void* p) { delete static_cast<std::shared_ptr<const DecodedBitmap>*>(p); }) !=
        CAIRO_STATUS_SUCCESS) {
        delete keep;
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

}  // namespace

cairo_surface_t* BitmapCache::Surface(uint16_t id) {
    auto it = plain_.find(id);
    if (it != plain_.end()) return it->second;
    std::shared_ptr<const DecodedBitmap> bmp = store_ ? store_->Find(movie_, id) : DecodeBitmapCharacter(movie_, id);
    cairo_surface_t* surface = bmp ? SurfaceOver(std::move(bmp)) : nullptr;
    // Over budget the whole cache, tinted copies included, is emptied before the new surface is
    // counted. With 60,000,000 pixels held, a 4096 x 2048 bitmap (8,388,608) passes 2^26 =
    // 67,108,864, so the count restarts at 8,388,608. A single bitmap above the budget is still
    // kept.
    if (cachedPixels_ + PixelsOf(surface) > kMaxCachedPixels) Clear();
    cachedPixels_ += PixelsOf(surface);
    plain_[id] = surface;
    return surface;
}

cairo_surface_t* BitmapCache::Surface(uint16_t id, const ColorTransform& t) {
    cairo_surface_t* plain = Surface(id);
    if (!plain || t.IsIdentity()) return plain;
    // All eight terms are in the key and compared exactly, so transforms that differ in any one
    // term get separate copies.
    TintKey key{id, t.rMult, t.gMult, t.bMult, t.aMult, t.rAdd, t.gAdd, t.bAdd, t.aAdd};
    auto it = tinted_.find(key);
    if (it != tinted_.end()) return it->second;
    // Tinted copies are evicted all at once: at 64 entries, or when one more of the plain
    // surface's size would pass the budget. Plain surfaces stay.
    if (tinted_.size() >= 64 || cachedPixels_ + PixelsOf(plain) > kMaxCachedPixels) {
        for (auto& [k, s] : tinted_) {
            cachedPixels_ -= PixelsOf(s);
            if (s) cairo_surface_destroy(s);
        }
        tinted_.clear();
    }
    cairo_surface_t* out = TintedCopy(plain, t);
    // A failed tint falls back to the untinted surface and caches nothing, so the next call tries
    // again.
    if (!out) return plain;
    cachedPixels_ += PixelsOf(out);
    tinted_[key] = out;
    return out;
}

}  // namespace flash
