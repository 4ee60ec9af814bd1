#pragma once
// Pictures of one colour, encoded by libjpeg and libpng, for tests that hand a player or
// decoder the bytes a movie would hold.
#include <cstdint>
#include <vector>

namespace swftest {

// A baseline JPEG at quality 100, so the colour survives within a level or two.
std::vector<uint8_t> EncodeJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b);

// An RGBA PNG, alpha not premultiplied as the format wants it.
std::vector<uint8_t> EncodePng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

}  // namespace swftest
