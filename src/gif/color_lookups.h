#pragma once
// Colour lookups: one colour to the index of a palette entry and that entry's colour.
// The classes are final so that the dither engines, templated on the lookup, call
// NearestColor without a virtual dispatch; the base stays for callers that only hold
// "some lookup".
#include <cstdint>
#include <memory>

#include "gif/nearest_color_search.h"
#include "platform/color.h"

namespace gif {

struct TChosenColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
};

class TColorLookup {
public:
    explicit TColorLookup(int colorCount) : ColorCount(colorCount) {}
    virtual ~TColorLookup() = default;
    TColorLookup(const TColorLookup&) = delete;
    TColorLookup& operator=(const TColorLookup&) = delete;

    virtual uint8_t NearestColor(uint8_t red, uint8_t green, uint8_t blue, TChosenColor& chosen) = 0;

    // Entries the lookup maps onto; 0 marks a lookup that cannot be used.
    int ColorCount;
};

// Nearest entry of a palette by squared RGB distance, the lowest index on ties (the
// platform's nearest-entry rule). The search is exact; see nearest_color_search.h.
class TSlowColorLookup final : public TColorLookup {
public:
    // Copies the first 256 entries at most; none (or an empty palette) gives ColorCount 0.
    explicit TSlowColorLookup(const platform::TPalette* palette);

    uint8_t NearestColor(uint8_t red, uint8_t green, uint8_t blue, TChosenColor& chosen) override
    {
        const TNearestEntry e = search_->Nearest(red, green, blue);
        chosen = {e.Red, e.Green, e.Blue};
        return e.Index;
    }

private:
    std::unique_ptr<TNearestColorSearch> search_;
};

// The 6 x 6 x 6 web-safe cube: level (value + 3) div 51 per channel, which is not the
// nearest level (47 gives 0, 48 gives 1); index 36 r + 6 g + b.
class TNetscapeColorLookup final : public TColorLookup {
public:
    TNetscapeColorLookup() : TColorLookup(216) {}

    uint8_t NearestColor(uint8_t red, uint8_t green, uint8_t blue, TChosenColor& chosen) override
    {
        const int r = (red + 3) / 51, g = (green + 3) / 51, b = (blue + 3) / 51;
        chosen = {static_cast<uint8_t>(51 * r), static_cast<uint8_t>(51 * g), static_cast<uint8_t>(51 * b)};
        return static_cast<uint8_t>(36 * r + 6 * g + b);
    }
};

// 256 greys: (77 r + 150 g + 29 b) shr 8.
class TGrayScaleLookup final : public TColorLookup {
public:
    TGrayScaleLookup() : TColorLookup(256) {}

    uint8_t NearestColor(uint8_t red, uint8_t green, uint8_t blue, TChosenColor& chosen) override
    {
        const uint8_t grey = static_cast<uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
        chosen = {grey, grey, grey};
        return grey;
    }
};

// Black 0 and white 1, white when 77 r + 150 g + 29 b exceeds 32512.
class TMonochromeLookup final : public TColorLookup {
public:
    TMonochromeLookup() : TColorLookup(2) {}

    uint8_t NearestColor(uint8_t red, uint8_t green, uint8_t blue, TChosenColor& chosen) override
    {
        if (77 * red + 150 * green + 29 * blue > 32512) {
            chosen = {255, 255, 255};
            return 1;
        }
        chosen = {0, 0, 0};
        return 0;
    }
};

}  // namespace gif
