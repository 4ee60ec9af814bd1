/*
 * Turns a bitmap into an 8-bit indexed copy. A palette is built for the chosen kind, a colour
 * lookup matching it is picked, and a dither engine walks the 24-bit source rows, writing one
 * index per pixel. The reader converts the caller's bitmap to 24 bits in place before any palette
 * work. The writer's image replaces the result only on Commit.
 */
#include "gif/color_reduction.h"

#include "gif/color_lookups.h"
#include "gif/dib_access.h"
#include "gif/dither_engines.h"
#include "gif/fixed_palettes.h"
#include "gif/gif_exception.h"
#include "gif/octree_quantizer.h"

namespace gif {

namespace {

using platform::TPixelFormat;

// The octree kinds read pixels. rpOctree goes through the 24-bit reader with 2^paletteBits colours
// (4 bits give 16); rpOctreeSystem reads the source bitmap with 256.
platform::TPalette BuildPalette(TReductionPalette kind, platform::TBitmap& source, TDIBReader& reader,
                                int paletteBits, const platform::TPalette* customPalette)
{
    switch (kind) {
    case rpSystem20: return DefaultSystemPalette();
    case rpHalftone: return MakeHalftonePalette();
    case rpFourGreys: return MakeFourGreyPalette();
    case rpBlackWhite: return MakeBlackWhitePalette();
    case rpGreyRamp: return MakeGreyRampPalette();
    case rpWebSafe: return MakeWebSafePalette();
    case rpOctree:
        if (paletteBits < 1 || paletteBits > 8)
            RaiseGifError(msg::InvalidPaletteBits);
        return BuildOctreePalette(reader, 1 << paletteBits, 8, false);
    case rpOctreeSystem: return BuildOctreePaletteFromBitmap(source, 256, 8, true);
    // Without a custom palette this yields an empty one, which MapRows then rejects with
    // "Reduction palette has no colors".
    case rpCustom: return customPalette ? *customPalette : platform::TPalette();
    case rpNone: break;
    }
    // Reached only for values the switch does not list.
    RaiseGifError(msg::UnsupportedPaletteKind);
}

// The pixel loop, templated on the lookup and (through WithDitherEngine) the engine.
template <class TLookup>
void MapRows(TLookup& lookup, TDitherKind ditherKind, TDIBReader& reader, TDIBWriter& writer, int width,
             int height)
{
    // Checked before any engine is made, so nothing is written for an empty palette.
    if (lookup.ColorCount <= 0)
        RaiseGifError(msg::ReductionPaletteEmpty);
    WithDitherEngine(ditherKind, width, lookup, [&](auto& engine) {
        TChosenColor chosen;
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = reader.RowAddress(y);
            uint8_t* dst = writer.RowAddress(y);
            // Only the Floyd-Steinberg engine offers DitherRow, which also starts the next row
            // itself; the others go pixel by pixel.
            if constexpr (requires { engine.DitherRow(src, dst); }) {
                engine.DitherRow(src, dst);
            } else {
                if (engine.Direction() > 0) {
                    for (int x = 0; x < width; ++x)
                        dst[x] = engine.DitherPixel(src[3 * x + 2], src[3 * x + 1], src[3 * x], chosen);
                } else {
                    // After a reversal the engine runs right to left, so the loop starts at the
                    // last column to match its column.
                    for (int x = width - 1; x >= 0; --x)
                        dst[x] = engine.DitherPixel(src[3 * x + 2], src[3 * x + 1], src[3 * x], chosen);
                }
                engine.StartNextRow();
            }
        }
    });
}

}  // namespace

std::unique_ptr<platform::TBitmap> ReduceToPalette(platform::TBitmap& bitmap, TReductionPalette paletteKind,
                                                   TDitherKind ditherKind, int paletteBits,
                                                   const platform::TPalette* customPalette)
{
    auto result = std::make_unique<platform::TBitmap>();
    // rpNone copies the bitmap and converts only the copy, leaving the source's format alone.
    if (paletteKind == rpNone) {
        *result = bitmap;
        result->SetPixelFormat(TPixelFormat::pf24bit);
        return result;
    }
    TDIBReader reader(bitmap, TPixelFormat::pf24bit);
    const platform::TPalette palette = BuildPalette(paletteKind, bitmap, reader, paletteBits, customPalette);
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    TDIBWriter writer(*result, TPixelFormat::pf8bit, width, height, &palette);
    // These three kinds use arithmetic lookups. Each returned index is written as is, naming the
    // entry at that position in the palette built above.
    switch (paletteKind) {
    case rpBlackWhite: {
        TMonochromeLookup lookup;
        MapRows(lookup, ditherKind, reader, writer, width, height);
        break;
    }
    case rpGreyRamp: {
        TGrayScaleLookup lookup;
        MapRows(lookup, ditherKind, reader, writer, width, height);
        break;
    }
    case rpWebSafe: {
        TNetscapeColorLookup lookup;
        MapRows(lookup, ditherKind, reader, writer, width, height);
        break;
    }
    // Every other kind searches the built palette itself, capped at 256 entries.
    default: {
        TSlowColorLookup lookup(&palette);
        MapRows(lookup, ditherKind, reader, writer, width, height);
        break;
    }
    }
    // Moves the written image into result; until this call result is an empty bitmap.
    writer.Commit();
    return result;
}

}  // namespace gif
