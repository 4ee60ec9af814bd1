/*
 * Builds the fixed palettes from quad entries. The default colours are a literal table and the
 * cube and grey ramps are made by loops. The halftone palette splices the cube and twenty extra
 * greys between the two halves of the default table.
 */
#include "gif/fixed_palettes.h"

#include <vector>

namespace gif {

namespace {

// Logical palettes of grey ramps carry the no-collapse flag.
constexpr uint8_t kNoCollapse = 4;

// Quads store blue, green, red, flags, so the arguments are laid out in reverse.
platform::TRGBQuad Entry(uint8_t r, uint8_t g, uint8_t b, uint8_t flags = 0) { return {b, g, r, flags}; }

platform::TRGBQuad Grey(uint8_t v) { return Entry(v, v, v, kNoCollapse); }

}  // namespace

platform::TPalette DefaultSystemPalette()
{
    return platform::TPalette({
        Entry(0x00, 0x00, 0x00), Entry(0x80, 0x00, 0x00), Entry(0x00, 0x80, 0x00), Entry(0x80, 0x80, 0x00),
        Entry(0x00, 0x00, 0x80), Entry(0x80, 0x00, 0x80), Entry(0x00, 0x80, 0x80), Entry(0xC0, 0xC0, 0xC0),
        Entry(0xC0, 0xDC, 0xC0), Entry(0xA6, 0xCA, 0xF0), Entry(0xFF, 0xFB, 0xF0), Entry(0xA0, 0xA0, 0xA4),
        Entry(0x80, 0x80, 0x80), Entry(0xFF, 0x00, 0x00), Entry(0x00, 0xFF, 0x00), Entry(0xFF, 0xFF, 0x00),
        Entry(0x00, 0x00, 0xFF), Entry(0xFF, 0x00, 0xFF), Entry(0x00, 0xFF, 0xFF), Entry(0xFF, 0xFF, 0xFF),
    });
}

platform::TPalette MakeWebSafePalette()
{
    std::vector<platform::TRGBQuad> entries;
    entries.reserve(216);
    // Red varies slowest, giving entry 36 r + 6 g + b; entry 43 is r = g = b = 1, the grey (51,
    // 51, 51).
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                entries.push_back(Entry(static_cast<uint8_t>(51 * r), static_cast<uint8_t>(51 * g),
                                        static_cast<uint8_t>(51 * b)));
    return platform::TPalette(std::move(entries));
}

platform::TPalette MakeGreyRampPalette()
{
    std::vector<platform::TRGBQuad> entries;
    entries.reserve(256);
    for (int i = 0; i < 256; ++i)
        entries.push_back(Grey(static_cast<uint8_t>(i)));
    return platform::TPalette(std::move(entries));
}

platform::TPalette MakeBlackWhitePalette() { return platform::TPalette({Grey(0), Grey(255)}); }

platform::TPalette MakeFourGreyPalette() { return platform::TPalette({Grey(0), Grey(128), Grey(192), Grey(255)}); }

platform::TPalette MakeHalftonePalette()
{
    const std::vector<platform::TRGBQuad> system = DefaultSystemPalette().Entries();
    const std::vector<platform::TRGBQuad> cube = MakeWebSafePalette().Entries();
    // The first ten default colours come before the cube, and the other ten close the palette.
    std::vector<platform::TRGBQuad> entries(system.begin(), system.begin() + 10);
    entries.insert(entries.end(), cube.begin(), cube.end());
    // Greys between the cube's six grey levels: 255 i / 21 never falls on a multiple of 51.
    for (int i = 1; i <= 20; ++i) {
        // Rounded to nearest: i = 1 gives 265 / 21 = 12, and i = 20 gives 5110 / 21 = 243.
        const uint8_t v = static_cast<uint8_t>((255 * i + 10) / 21);
        entries.push_back(Entry(v, v, v));
    }
    // The total is 10 + 216 + 20 + 10 = 256 entries.
    entries.insert(entries.end(), system.begin() + 10, system.end());
    return platform::TPalette(std::move(entries));
}

}  // namespace gif
