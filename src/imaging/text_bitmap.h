#pragma once
// One line of text drawn on a white 24-bit bitmap sized to the text, for the text watermark.
#include <string>

#include "platform/bitmap.h"
#include "platform/font.h"

namespace imaging {

struct TTextExtent {
    int Width = 0;   // sum of whole-pixel advances
    int Height = 0;  // the font's ascent plus descent
};

// The size of the UTF-8 text in the font, as a text extent on a canvas measures it.
TTextExtent MeasureText(const platform::TFont& font, const std::string& text);

// Target becomes (measured width + 2) x (measured height + 2), white, with the text drawn at
// (0, 0) in the font's colour (grey 0x808080 without keepColor), antialiased. The text is
// measured in the font's own style and drawn with bold added (bold) or removed, so a font that
// becomes bold may be cut at the right edge.
void RenderTextBitmap(platform::TBitmap& target, const platform::TFont& font, const std::string& text,
                      bool keepColor, bool bold);

}  // namespace imaging
