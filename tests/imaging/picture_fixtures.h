#pragma once
// Tiny picture files built in code with the format libraries, for the loader tests.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"

namespace imaging::testing {

struct Rgba {
    uint8_t r, g, b, a;
};

// A PNG of w x h straight RGBA pixels; pixelsPerMetre > 0 adds a pHYs chunk in metres.
std::vector<uint8_t> PngFile(int w, int h, const std::vector<Rgba>& pixels, uint32_t pixelsPerMetre = 0);

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // width x height
    int transparent = -1;
    int disposal = 0;  // 0 unspecified, 1 keep, 2 background, 3 previous
};
// A GIF89a with a logical screen of w x h and one global palette of RGB triples.
std::vector<uint8_t> GifFile(int w, int h, const std::vector<Rgba>& palette, const std::vector<GifFrame>& frames);

// A TIFF with one RGB page per entry, each page a single colour.
std::vector<uint8_t> TiffFile(int w, int h, const std::vector<Rgba>& pageColours, float dpi = 0);

// An icon's bitmap image: the bitmap's BMP data without the file header, its height doubled,
// and below it the 1-bit mask of the pixels marked see-through (x + y * width).
std::vector<uint8_t> IconBitmapImage(const platform::TBitmap& colour, const std::vector<int>& seeThrough);
// An icon file whose directory lists the images (PNG files or icon bitmap images) in order.
std::vector<uint8_t> IcoFile(const std::vector<std::vector<uint8_t>>& images);

// Writes bytes to a file in a fresh folder of the test and returns its path.
std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes);
std::string TempDir();

}  // namespace imaging::testing
