/*
 * Tests lookups that map an RGB triple to a palette index and report the colour chosen, together
 * with the fixed palettes they belong to. The web-safe, grey and monochrome lookups compute their
 * index arithmetically. They are checked against worked values and against the palette they imply.
 * The slow lookup is checked against a plain scan of every entry over many queries, with ties,
 * duplicates and repeated queries included.
 */
#include <gtest/gtest.h>

#include "gif/color_lookups.h"
#include "gif/fixed_palettes.h"
#include "gif/nearest_color_search.h"
#include "reduction_reference.h"

using namespace giftest;

namespace {

// One query: the lookup to ask, the input colour, and the index and colour it must return. The
// lookup is held by reference, so the lookup objects must outlive the case array.
struct LookupCase {
    const char* name;
    gif::TColorLookup& lookup;
    uint8_t r, g, b;
    uint8_t index;
    Rgb chosen;
};

TEST(ColorLookups, ArithmeticLookups)
{
    gif::TNetscapeColorLookup web;
    gif::TGrayScaleLookup grey;
    gif::TMonochromeLookup mono;
    // Web-safe: 47 gives (47+3)/51 = 0, 48 gives 1, and 255 gives 5. The index is r*36 + g*6 + b =
    // 6 + 5 = 11, and the colour is each level times 51. Grey is (77r + 150g + 29b) >> 8, so red
    // 255 gives 19635 >> 8 = 76. Mono turns white only when that weighted sum is strictly above
    // 32512; grey 127 sums to exactly 32512 and stays black.
    const LookupCase cases[] = {
        {"web-safe levels are (v + 3) div 51, not the nearest", web, 47, 48, 255, 11, {0, 51, 255}},
        {"web-safe black", web, 0, 0, 0, 0, {0, 0, 0}},
        {"web-safe white", web, 255, 255, 255, 215, {255, 255, 255}},
        {"web-safe 24 rounds down, 25 still down", web, 24, 25, 26, 0, {0, 0, 0}},
        {"grey white", grey, 255, 255, 255, 255, {255, 255, 255}},
        {"grey black", grey, 0, 0, 0, 0, {0, 0, 0}},
        {"grey weights 77/150/29 shr 8", grey, 255, 0, 0, 76, {76, 76, 76}},
        {"grey green", grey, 0, 255, 0, 149, {149, 149, 149}},
        {"mono 128 grey is above 32512", mono, 128, 128, 128, 1, {255, 255, 255}},
        {"mono 127 grey is exactly 32512: black", mono, 127, 127, 127, 0, {0, 0, 0}},
        {"mono pure green", mono, 0, 255, 0, 1, {255, 255, 255}},
        {"mono pure red", mono, 255, 0, 0, 0, {0, 0, 0}},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        gif::TChosenColor chosen;
        // NearestColor returns the index and fills chosen with the colour it stands for.
        EXPECT_EQ(c.lookup.NearestColor(c.r, c.g, c.b, chosen), c.index);
        EXPECT_EQ((Rgb{chosen.Red, chosen.Green, chosen.Blue}), c.chosen);
    }
}

// The arithmetic lookups stand in for a search over their palettes: the index they give
// must name an entry of exactly the colour they report.
TEST(ColorLookups, ArithmeticIndicesFollowTheirPalettes)
{
    gif::TNetscapeColorLookup web;
    gif::TGrayScaleLookup grey;
    gif::TMonochromeLookup mono;
    struct Case {
        const char* name;
        gif::TColorLookup& lookup;
        platform::TPalette palette;
    } cases[] = {
        {"web-safe", web, gif::MakeWebSafePalette()},
        {"grey ramp", grey, gif::MakeGreyRampPalette()},
        {"black and white", mono, gif::MakeBlackWhitePalette()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ColorCount must equal the palette size, so every index the lookup returns names a real
        // entry.
        EXPECT_EQ(c.lookup.ColorCount, c.palette.Count());
        // v steps by 7 up to 2^18. Red takes its low byte, while green and blue take overlapping
        // shifts of it, so many mixed colours are tried without a full 2^24 sweep.
        for (int v = 0; v < (1 << 18); v += 7) {
            const uint8_t r = static_cast<uint8_t>(v), g = static_cast<uint8_t>(v >> 6), b = static_cast<uint8_t>(v >> 10);
            gif::TChosenColor chosen;
            const int index = c.lookup.NearestColor(r, g, b, chosen);
            ASSERT_LT(index, c.palette.Count());
            ASSERT_EQ((Rgb{c.palette[index].rgbRed, c.palette[index].rgbGreen, c.palette[index].rgbBlue}),
                      (Rgb{chosen.Red, chosen.Green, chosen.Blue}));
        }
    }
}

// The cell lists and the cache may never change an answer of the plain scan, ties
// included: palettes with repeated colours, clustered colours, a single entry.
TEST(ColorLookups, NearestSearchEqualsPlainScan)
{
    std::vector<std::pair<std::string, platform::TPalette>> palettes = {
        {"one entry", platform::TPalette({{10, 20, 30, 0}})},
        {"two equal entries", platform::TPalette({{10, 20, 30, 0}, {10, 20, 30, 0}})},
        {"system colours", gif::DefaultSystemPalette()},
        {"web-safe cube", gif::MakeWebSafePalette()},
        {"grey ramp: every point ties between neighbours", gif::MakeGreyRampPalette()},
        {"halftone", gif::MakeHalftonePalette()},
    };
    // Random palettes of seed*42 + 4 entries: 46, 88, and so on up to 256.
    for (uint32_t seed = 1; seed <= 6; ++seed)
        palettes.emplace_back("random " + std::to_string(seed), RandomPalette(static_cast<int>(seed * 42 + 4), seed));
    // Entries packed in one corner leave most cells far from every entry.
    std::vector<platform::TRGBQuad> corner;
    // i%7, i%5 and i%3 keep red within 0..6, green within 0..4 and blue within 0..2, and repeat
    // every 105 entries, so the 256 entries hold many duplicates.
    for (int i = 0; i < 256; ++i)
        corner.push_back({static_cast<uint8_t>(i % 7), static_cast<uint8_t>(i % 5), static_cast<uint8_t>(i % 3), 0});
    palettes.emplace_back("clustered in a corner", platform::TPalette(corner));

    for (const auto& [name, palette] : palettes) {
        SCOPED_TRACE(name);
        gif::TSlowColorLookup lookup(&palette);
        const ReferenceLookup plain = PlainNearest(palette);
        uint32_t state = 99;
        for (int i = 0; i < 40000; ++i) {
            // A linear congruential step, taken modulo 2^32 through unsigned wraparound.
            state = state * 1664525u + 1013904223u;
            // Half the queries repeat recent colours so the cache answers too.
            const uint32_t c = (i % 2 == 0) ? (state >> 8) : ((state >> 8) & 0xF0F0F0);
            // Masking leaves 16 levels per channel, 4096 colours in all. Red, green and blue come
            // from bits 16, 8 and 0 of c.
            const uint8_t r = static_cast<uint8_t>(c >> 16), g = static_cast<uint8_t>(c >> 8), b = static_cast<uint8_t>(c);
            Rgb want;
            const uint8_t expected = plain(r, g, b, want);
            gif::TChosenColor chosen;
            // Both the index and the reported colour must match, so ties must go to the same entry
            // the plain scan picks.
            ASSERT_EQ(lookup.NearestColor(r, g, b, chosen), expected) << int(r) << "," << int(g) << "," << int(b);
            ASSERT_EQ((Rgb{chosen.Red, chosen.Green, chosen.Blue}), want);
        }
    }
}

TEST(ColorLookups, SlowLookupOnNoPaletteIsUnusable)
{
    const platform::TPalette empty;
    // A null or empty palette gives a lookup with no colours, while the system palette gives its
    // 20.
    EXPECT_EQ(gif::TSlowColorLookup(nullptr).ColorCount, 0);
    EXPECT_EQ(gif::TSlowColorLookup(&empty).ColorCount, 0);
    const platform::TPalette system = gif::DefaultSystemPalette();
    EXPECT_EQ(gif::TSlowColorLookup(&system).ColorCount, 20);
}

TEST(FixedPalettes, Entries)
{
    const platform::TPalette web = gif::MakeWebSafePalette();
    const platform::TPalette fourGreys = gif::MakeFourGreyPalette();
    const platform::TPalette system = gif::DefaultSystemPalette();
    struct Case {
        const char* name;
        const platform::TPalette& palette;
        int count, index;
        Rgb color;
    } cases[] = {
        {"web 215 white", web, 216, 215, {255, 255, 255}},
        {"web 1 is blue 51", web, 216, 1, {0, 0, 51}},
        {"web 6 is green 51", web, 216, 6, {0, 51, 0}},
        {"web 36 is red 51", web, 216, 36, {51, 0, 0}},
        {"four greys: 128 second", fourGreys, 4, 1, {128, 128, 128}},
        {"four greys: 192 third", fourGreys, 4, 2, {192, 192, 192}},
        {"system black first", system, 20, 0, {0, 0, 0}},
        {"system white last", system, 20, 19, {255, 255, 255}},
    };
    // The web-safe cube orders entries as r*36 + g*6 + b, with levels in steps of 51, so index 1
    // is blue 51, 6 is green 51, 36 is red 51 and 215 is white.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.palette.Count(), c.count);
        EXPECT_EQ((Rgb{c.palette[c.index].rgbRed, c.palette[c.index].rgbGreen, c.palette[c.index].rgbBlue}), c.color);
    }
    EXPECT_EQ(gif::MakeHalftonePalette().Count(), 256);
    EXPECT_EQ(gif::MakeGreyRampPalette().Count(), 256);
}

}  // namespace
