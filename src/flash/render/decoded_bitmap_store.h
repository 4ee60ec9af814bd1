#pragma once
// Decoded pixels of movies' bitmaps, shared by renderers that paint on several threads at
// once, so that each bitmap is decoded once between them. The pixels are never changed
// after they are stored; a renderer's surfaces read them in place.
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "flash/movie/bitmap_decoder.h"
#include "flash/movie/movie.h"

namespace flash {

class DecodedBitmapStore {
public:
    // The bitmap character id of movie, decoded (premultiplied native-order ARGB, rows of
    // width * 4 bytes); null when the id names no bitmap or it cannot be decoded. Movies
    // are told apart by their loadId, so one store serves one main movie.
    std::shared_ptr<const DecodedBitmap> Find(const Movie& movie, uint16_t id);

    // Decoded pixels kept at most; past this the store starts again empty (pixels a
    // renderer still shows stay alive with it).
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

private:
    std::mutex lock_;
    // A bitmap being decoded is there already: who asks for it meanwhile waits for it.
    std::map<std::pair<uint64_t, uint16_t>, std::shared_future<std::shared_ptr<const DecodedBitmap>>> bitmaps_;
    int64_t pixels_ = 0;
};

// The pixels of a bitmap character, decoded; null when it is none or cannot be decoded.
std::shared_ptr<const DecodedBitmap> DecodeBitmapCharacter(const Movie& movie, uint16_t id);

}  // namespace flash
