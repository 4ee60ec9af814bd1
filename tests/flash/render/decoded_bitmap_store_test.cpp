/*
 * Tests a store that turns a movie's bitmap characters into decoded pixels when asked. Eight
 * threads finding one id at once must all get the same decoded object. A missing id, a non-bitmap
 * character or a truncated body gives null, on every ask. Movies with different loadId keep
 * separate results for the same id. Lossless builds a zlib-compressed bitmap body, and Add puts a
 * character into a movie's dictionary.
 */
#include "flash/render/decoded_bitmap_store.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>
#include <vector>

namespace flash {
namespace {

// A DefineBitsLossless2 body (after the id): one opaque w x h picture of one colour.
BitmapCharacter Lossless(int w, int h, uint32_t argb) {
    // Four bytes per pixel, alpha first, so a 64 x 32 picture gives 8192 bytes.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i)
        for (int shift : {24, 16, 8, 0}) pixels.push_back(uint8_t(argb >> shift));
    uLongf size = compressBound(uLong(pixels.size()));
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, pixels.data(), uLong(pixels.size()));
    packed.resize(size);
    // A leading 5, then width and height little-endian: a width of 64 gives bytes 64, 0.
    const uint8_t head[] = {5, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
    packed.insert(packed.begin(), std::begin(head), std::end(head));
    return BitmapCharacter{36, std::move(packed)};
}

void Add(Movie& movie, uint16_t id, Character c) { movie.dictionary[id] = std::make_unique<const Character>(std::move(c)); }

TEST(DecodedBitmapStore, ThreadsAskingAtOnceShareOneDecode) {
    Movie movie;
    Add(movie, 1, Lossless(64, 32, 0xFF102030));
    DecodedBitmapStore store;
    std::vector<std::shared_ptr<const DecodedBitmap>> found(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so no lock is needed.
    for (size_t i = 0; i < found.size(); ++i) threads.emplace_back([&, i] { found[i] = store.Find(movie, 1); });
    for (std::thread& t : threads) t.join();
    ASSERT_TRUE(found[0]);
    EXPECT_EQ(found[0]->width, 64);
    EXPECT_EQ(found[0]->height, 32);
    EXPECT_EQ(found[0]->pixels[0], 0xFF102030u);
    // shared_ptr equality compares pointers, so this checks that every thread got the same object.
    for (const auto& f : found) EXPECT_EQ(f, found[0]);
}

TEST(DecodedBitmapStore, WhatIsNoBitmapOrCannotBeDecodedIsNull) {
    Movie movie;
    // The body holds the 5 and the width bytes 4, 0, but no height.
    Add(movie, 1, BitmapCharacter{36, {5, 4, 0}});  // cut inside its header
    Add(movie, 2, ShapeCharacter{});
    DecodedBitmapStore store;
    for (uint16_t id : {1, 2, 3}) {
        EXPECT_FALSE(store.Find(movie, id)) << id;
        // A failed or absent id stays null when asked a second time.
        EXPECT_FALSE(store.Find(movie, id)) << id << ", asked again";
    }
}

TEST(DecodedBitmapStore, LoadedMoviesKeepTheirOwnBitmaps) {
    Movie main, loaded;
    // Both movies use id 1 and differ only in loadId.
    loaded.loadId = 1;
    Add(main, 1, Lossless(2, 2, 0xFFFF0000));
    Add(loaded, 1, Lossless(2, 2, 0xFF0000FF));
    DecodedBitmapStore store;
    ASSERT_TRUE(store.Find(main, 1) && store.Find(loaded, 1));
    EXPECT_EQ(store.Find(main, 1)->pixels[0], 0xFFFF0000u);
    EXPECT_EQ(store.Find(loaded, 1)->pixels[0], 0xFF0000FFu);
}

}  // namespace
}  // namespace flash
