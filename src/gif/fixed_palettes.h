#pragma once
// The palettes of fixed content that the colour reduction can map onto. Each call returns
// a new palette the caller owns.
#include "platform/color.h"

namespace gif {

// The 20 colours of the Windows default palette (the "static" colours): ten dark and
// pastel ones, then ten bright ones ending in white.
platform::TPalette DefaultSystemPalette();
// 216 entries: entry 36 r + 6 g + b is (51 r, 51 g, 51 b).
platform::TPalette MakeWebSafePalette();
// 256 greys, entry i = (i, i, i).
platform::TPalette MakeGreyRampPalette();
// Black, white.
platform::TPalette MakeBlackWhitePalette();
// Greys 0, 128, 192, 255.
platform::TPalette MakeFourGreyPalette();
// 256 entries: the 20 default colours framing the web-safe cube and 20 greys between its
// levels (entries 0-9 and 246-255 default colours, 10-225 the cube, 226-245 the greys).
platform::TPalette MakeHalftonePalette();

}  // namespace gif
