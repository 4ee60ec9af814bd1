#pragma once
// Colour reduction: a bitmap of any pixel format to a new 8-bit bitmap of indices into a
// palette of at most 256 colours, built by the palette kind and mapped by the dither kind.
#include <memory>

#include "gif/reduction_kinds.h"
#include "platform/bitmap.h"
#include "platform/color.h"

namespace gif {

// Returns a new bitmap the caller owns. Unless the kind is rpNone, the source is first
// converted to 24 bits per pixel in place (the caller sees it so afterwards). rpNone gives
// a 24-bit copy; every other kind an 8-bit bitmap of the source's size whose colour table
// holds the palette followed by black up to 256 entries. Rows alternate direction, the
// top row left to right.
// paletteBits (1 to 8) is read for rpOctree only, customPalette for rpCustom only.
// Fails with "Unsupported reduction palette" for a kind above rpCustom, "Unsupported
// dither kind" above dkBurkes, "Reduction palette has no colors" when the palette is
// missing or empty (rpCustom without one), "Palette bits must be from 1 to 8", and the
// writer's errors ("Invalid image dimensions" for an empty source).
std::unique_ptr<platform::TBitmap> ReduceToPalette(platform::TBitmap& bitmap, TReductionPalette paletteKind,
                                                   TDitherKind ditherKind, int paletteBits,
                                                   const platform::TPalette* customPalette);

}  // namespace gif
