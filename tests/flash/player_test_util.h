#pragma once
// Helpers for player tests: save a built movie, load it, paint it, read pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "flash/flash_player.h"
#include "platform/bitmap.h"
#include "support/swf_writer.h"
#include "support/test_files.h"

namespace flashtest {

// 0xRRGGBB of the 24-bit pixel at (x, y).
inline uint32_t PixelAt(const platform::TBitmap& b, int x, int y) {
    const uint8_t* p = b.ScanLine(y) + x * 3;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

inline int ChannelDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
    return d;
}

// Loads the movie into the player from a file in dir.
inline void Load(flash::TFlashPlayer& player, const testsupport::TempDir& dir, const swftest::MovieBuilder& movie,
                 const std::string& name = "movie.swf") {
    std::string path = dir / name;
    movie.Save(path);
    player.SetMovie(path);
}

inline platform::TBitmap Paint(const flash::TFlashPlayer& player) {
    platform::TBitmap b;
    player.PaintTo(b);
    return b;
}

inline bool SamePixels(const platform::TBitmap& a, const platform::TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width()) * 3) != 0) return false;
    return true;
}

}  // namespace flashtest
