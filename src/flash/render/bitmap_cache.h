#pragma once
// Cairo surfaces of the movie's bitmaps, decoded on first use and kept, plus copies
// tinted by colour transforms. Owned by the renderer; not shared between threads, though
// the decoded pixels may be (DecodedBitmapStore).
#include <cairo.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "flash/display/stage_state.h"

#include "flash/movie/movie.h"
#include "flash/render/decoded_bitmap_store.h"

namespace flash {

class BitmapCache {
public:
    // store: where decoded pixels are shared with other renderers; null decodes here.
    explicit BitmapCache(const Movie& movie, DecodedBitmapStore* store = nullptr) : movie_(movie), store_(store) {}
    ~BitmapCache();
    BitmapCache(const BitmapCache&) = delete;
    BitmapCache& operator=(const BitmapCache&) = delete;

    // nullptr when the id names no bitmap or it cannot be decoded. The pointer stays valid
    // until the next call (the cache is emptied when it outgrows its budget).
    cairo_surface_t* Surface(uint16_t id);
    cairo_surface_t* Surface(uint16_t id, const ColorTransform& transform);

    // Script bitmaps (BitmapData) are looked up in table while a frame is drawn, and their
    // surfaces, which read the bitmaps' own pixels, let go afterwards.
    void UseScriptBitmaps(const ScriptBitmaps* table);
    void ReleaseScriptSurfaces();
    // nullptr when there is no such bitmap.
    cairo_surface_t* ScriptSurface(uint32_t id, const ColorTransform& transform);

    // Decoded pixels kept at most; past this the cache starts again empty.
    static constexpr int64_t kMaxCachedPixels = int64_t(1) << 26;

private:
    void Clear();
    using TintKey = std::tuple<uint16_t, double, double, double, double, double, double, double, double>;
    const Movie& movie_;
    DecodedBitmapStore* store_;
    std::map<uint16_t, cairo_surface_t*> plain_;  // nullptr remembers a failed decode
    std::map<TintKey, cairo_surface_t*> tinted_;
    int64_t cachedPixels_ = 0;
    const ScriptBitmaps* scriptBitmaps_ = nullptr;
    struct ScriptSurfaceEntry {
        std::shared_ptr<const BitmapData> bitmap;
        cairo_surface_t* surface;
    };
    std::vector<ScriptSurfaceEntry> scriptSurfaces_;
};

}  // namespace flash
