#pragma once
// Bilevel pages: how a 1-bit image's two indices show, its rows as the writers code them,
// and the reduction of a colour image to one bit per pixel.
#include <cstdint>

namespace platform {
class TBitmap;
}

namespace pagewriters {

// How the page list reduces a colour page that is to be written bilevel.
enum TBilevelConversion : uint8_t {
    bcOrderedDither = 0,
    bcThreshold = 1,
};

// Whether index 0 and index 1 of a 1-bit image show white. Of two different colours the
// lighter is white; two equally light ones are both white or both black.
struct TBilevelMapping {
    bool ZeroIsWhite = false;
    bool OneIsWhite = true;
};
TBilevelMapping BilevelMappingOf(const platform::TBitmap& image);

// Row y of a 1-bit image as ceil(width / 8) bytes, 1 = white (or 1 = black when
// blackIsOne), the bits past the width 0.
void BilevelRow(const platform::TBitmap& image, int y, TBilevelMapping mapping, bool blackIsOne, uint8_t* out);

// A 1-bit copy of a colour image with the colour table black, white. An image of at most
// two colours keeps them apart (the lighter white); any other goes through the
// conversion: a threshold at half brightness, or an 8 x 8 ordered dither.
platform::TBitmap MakeBilevel(const platform::TBitmap& image, uint8_t conversion);

}  // namespace pagewriters
