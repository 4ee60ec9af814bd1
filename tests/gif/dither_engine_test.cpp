#include <gtest/gtest.h>

#include "gif/color_reduction.h"
#include "gif/dither_engines.h"
#include "gif/gif_exception.h"
#include "reduction_reference.h"

using namespace giftest;

namespace {

// A monochrome lookup that also records the corrected colours the engine asks for.
class RecordingMono final : public gif::TColorLookup {
public:
    RecordingMono() : TColorLookup(2) {}
    uint8_t NearestColor(uint8_t r, uint8_t g, uint8_t b, gif::TChosenColor& chosen) override
    {
        asked.push_back(r);
        return mono.NearestColor(r, g, b, chosen);
    }
    std::vector<int> asked;
    gif::TMonochromeLookup mono;
};

// Runs rows of grey pixels through an engine in its own order; returns the red channel
// of what the lookup was asked, in visiting order.
std::vector<int> DitherGreys(const std::vector<std::vector<int>>& rows)
{
    RecordingMono lookup;
    gif::TFloydSteinbergDitherer<RecordingMono> engine(static_cast<int>(rows[0].size()), lookup);
    for (const auto& row : rows) {
        while (engine.Column() >= 0 && engine.Column() < engine.Width()) {
            const auto v = static_cast<uint8_t>(row[static_cast<size_t>(engine.Column())]);
            gif::TChosenColor chosen;
            engine.DitherPixel(v, v, v, chosen);
        }
        engine.StartNextRow();
    }
    return lookup.asked;
}

TEST(FloydSteinberg, CorrectedValuesWithTheMonochromeLookup)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> rows;
        std::vector<int> asked;
    } cases[] = {
        {"black with error 100 passes 100 + (700 + 8) div 16", {{100, 100}}, {100, 144}},
        // White leaves -55; 100 + (-385 + 8) div 16 truncates toward zero to 77 (a shift gives 76).
        {"negative sums truncate toward zero", {{200, 100}}, {200, 77}},
        // -125 x 7 drives the second pixel below 0; its error is then 0, not -54.
        {"clamped values carry the error of the clamped value", {{130, 0, 100}}, {130, 0, 100}},
        {"width 1: only the weight-5 term reaches the next row", {{100}, {100}}, {100, 131}},
        // Row 2 runs right to left: column 1 first gets 5 x -111 + 1 x 100 (clamped to 0),
        // then column 0 gets 3 x -111 + 5 x 100, (167 + 8) div 16 = 10.
        {"the second row runs right to left", {{100, 100}, {0, 0}}, {100, 144, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DitherGreys(c.rows), c.asked);
    }
}

TEST(DitherEngines, RowOrderAndStepColumn)
{
    gif::TMonochromeLookup lookup;
    const auto engine = gif::MakeDitherEngine(gif::dkNearest, 5, lookup);
    EXPECT_EQ(engine->Direction(), 1);
    EXPECT_EQ(engine->Column(), 0);
    engine->StepColumn();
    EXPECT_EQ(engine->Column(), 1);
    engine->StartNextRow();
    EXPECT_EQ(engine->Direction(), -1);
    EXPECT_EQ(engine->Column(), 4);
    engine->StartNextRow();
    EXPECT_EQ(engine->Column(), 0);
    EXPECT_THROW(gif::MakeDitherEngine(static_cast<gif::TDitherKind>(7), 5, lookup), gif::GIFException);
}

// Every engine, driven by the colour reduction (lookup inlined) and through the virtual
// interface, against the full-image reference, on random images and palettes. The narrow
// widths put every kernel term near an edge.
TEST(DitherEngines, EqualTheFullImageReference)
{
    const gif::TDitherKind kinds[] = {gif::dkNearest, gif::dkFloydSteinberg, gif::dkStucki,  gif::dkSierra,
                                      gif::dkJaJuNi,  gif::dkSteveArche,     gif::dkBurkes};
    for (const gif::TDitherKind kind : kinds)
        for (const int width : {1, 2, 3, 17})
            for (uint32_t seed = 1; seed <= 3; ++seed) {
                SCOPED_TRACE("kind " + std::to_string(kind) + " width " + std::to_string(width) + " seed " +
                             std::to_string(seed));
                const int height = 9;
                const platform::TBitmap source = RandomBitmap(width, height, seed * 31 + width, 0, 3);
                const platform::TPalette palette = RandomPalette(static_cast<int>(2 + seed * 60), seed + kind);
                const std::vector<uint8_t> expected = ReferenceDither(source, kind, PlainNearest(palette));

                platform::TBitmap copy = source;
                const auto reduced = gif::ReduceToPalette(copy, gif::rpCustom, kind, 8, &palette);
                ASSERT_EQ(IndicesOf(*reduced), expected);

                gif::TSlowColorLookup lookup(&palette);
                const auto engine = gif::MakeDitherEngine(kind, width, lookup);
                std::vector<uint8_t> viaInterface(static_cast<size_t>(width) * height);
                for (int y = 0; y < height; ++y) {
                    for (int x = engine->Column(); x >= 0 && x < width; x = engine->Column()) {
                        const uint8_t* p = source.ScanLine(y) + 3 * x;
                        gif::TChosenColor chosen;
                        viaInterface[static_cast<size_t>(y) * width + x] = engine->DitherPixel(p[2], p[1], p[0], chosen);
                    }
                    engine->StartNextRow();
                }
                EXPECT_EQ(viaInterface, expected);
            }
}

// The arithmetic lookups go through the same engine templates.
TEST(DitherEngines, ArithmeticPalettesEqualTheReference)
{
    gif::TNetscapeColorLookup web;
    gif::TGrayScaleLookup grey;
    gif::TMonochromeLookup mono;
    struct Case {
        gif::TReductionPalette kind;
        gif::TColorLookup& lookup;
    } cases[] = {{gif::rpWebSafe, web}, {gif::rpGreyRamp, grey}, {gif::rpBlackWhite, mono}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const platform::TBitmap source = RandomBitmap(23, 11, 5, 0, 4);
        const ReferenceLookup lookup = [&](int r, int g, int b, Rgb& chosen) {
            gif::TChosenColor ch;
            const uint8_t i = c.lookup.NearestColor(static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                                    static_cast<uint8_t>(b), ch);
            chosen = {ch.Red, ch.Green, ch.Blue};
            return i;
        };
        platform::TBitmap copy = source;
        const auto reduced = gif::ReduceToPalette(copy, c.kind, gif::dkFloydSteinberg, 8, nullptr);
        EXPECT_EQ(IndicesOf(*reduced), ReferenceDither(source, gif::dkFloydSteinberg, lookup));
    }
}

}  // namespace
