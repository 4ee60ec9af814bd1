#pragma once
// The colours of a palette or grey TIFF page: a 24-bit image mapped to at most 256
// indices. A grey image becomes grey levels; an image with few enough colours keeps them
// exactly; any other is reduced by median cut.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/color.h"

namespace platform {
class TBitmap;
}

namespace pagewriters {

class TPageQuantizer {
public:
    // image is 24-bit; colours is 2 to 256.
    TPageQuantizer(const platform::TBitmap& image, int colours);

    // Every pixel has red = green = blue; Index then gives the level of colours grey
    // levels spread evenly from black (0) to white (colours - 1).
    bool Grey() const { return grey_; }
    int Colours() const { return colours_; }
    // colours entries; those no pixel uses are black.
    const std::vector<platform::TRGBQuad>& Palette() const { return palette_; }

    int Index(const uint8_t* bgr) const
    {
        if (grey_)
            return greyIndex_[bgr[0]];
        if (exact_)
            return exactIndex_.at(Key(bgr));
        return cellIndex_[Cell(bgr)];
    }

private:
    static uint32_t Key(const uint8_t* bgr) { return bgr[0] | (uint32_t{bgr[1]} << 8) | (uint32_t{bgr[2]} << 16); }
    static uint32_t Cell(const uint8_t* bgr) { return (bgr[2] >> 3) << 10 | (bgr[1] >> 3) << 5 | (bgr[0] >> 3); }
    void MedianCut(const platform::TBitmap& image);

    int colours_;
    bool grey_ = true;
    bool exact_ = false;
    std::vector<platform::TRGBQuad> palette_;
    std::vector<uint8_t> greyIndex_;
    std::unordered_map<uint32_t, uint8_t> exactIndex_;
    std::vector<uint8_t> cellIndex_;  // by 5-bit red, green, blue
};

}  // namespace pagewriters
