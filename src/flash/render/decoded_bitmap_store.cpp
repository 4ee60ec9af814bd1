/*
 * Caches decoded bitmaps under each movie's loadId and character id, so that threads asking at
 * once decode a bitmap only once. The first Find for a key stores a shared future, then decodes
 * outside the mutex while later callers wait on that future. Pixels stored are counted, and past
 * kMaxPixels the finished entries are dropped and the count starts again.
 */
#include "flash/render/decoded_bitmap_store.h"

#include <chrono>
#include <variant>

#include "flash/movie/movie_format_error.h"

namespace flash {

// Null for a missing id, a character that is no bitmap, a format error or an empty size; any other
// exception passes to the caller.
std::shared_ptr<const DecodedBitmap> DecodeBitmapCharacter(const Movie& movie, uint16_t id) {
    const Character* c = movie.Find(id);
    const auto* b = c ? std::get_if<BitmapCharacter>(c) : nullptr;
    if (!b) return nullptr;
    try {
        auto bmp = std::make_shared<DecodedBitmap>(
            DecodeBitmap(b->tagCode, b->data, movie.jpegTables, movie.limits.maxBitmapPixels));
        if (bmp->width <= 0 || bmp->height <= 0) return nullptr;
        return bmp;
    } catch (const EMovieFormat&) {
        return nullptr;
    }
}

std::shared_ptr<const DecodedBitmap> DecodedBitmapStore::Find(const Movie& movie, uint16_t id) {
    const std::pair<uint64_t, uint16_t> key{movie.loadId, id};
    std::unique_lock hold(lock_);
    // The wait happens after unlocking. A null result is kept like any other, so a failed decode
    // is not tried again.
    if (auto it = bitmaps_.find(key); it != bitmaps_.end()) {
        std::shared_future<std::shared_ptr<const DecodedBitmap>> found = it->second;
        hold.unlock();
        return found.get();
    }
    std::promise<std::shared_ptr<const DecodedBitmap>> decoding;
    // The future is stored before unlocking, so anyone asking meanwhile waits on this decode.
    bitmaps_.emplace(key, decoding.get_future().share());
    hold.unlock();
    // Decoded outside the lock, so that other bitmaps are found meanwhile.
    std::shared_ptr<const DecodedBitmap> bmp;
    try {
        bmp = DecodeBitmapCharacter(movie, id);
    } catch (...) {
        // Waiters get null, and the entry is removed so a later Find tries again; then the
        // exception goes on to the caller.
        decoding.set_value(nullptr);
        hold.lock();
        bitmaps_.erase(key);
        throw;
    }
    decoding.set_value(bmp);
    const int64_t pixels = bmp ? int64_t(bmp->width) * bmp->height : 0;
    hold.lock();
    if (pixels_ + pixels > kMaxPixels) {
        // Those others are decoding stay, so that their waiters find them.
        for (auto it = bitmaps_.begin(); it != bitmaps_.end();) {
            // A zero wait checks readiness without blocking.
            const bool ready = it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            if (it->first != key && ready)
                it = bitmaps_.erase(it);
            else
                ++it;
        }
        // The count restarts from zero and then takes this bitmap's pixels, though entries still
        // decoding are kept.
        pixels_ = 0;
    }
    pixels_ += pixels;
    return bmp;
}

}  // namespace flash
