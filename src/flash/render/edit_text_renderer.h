#pragma once
// Draws text fields (DefineEditText): border and background, the initial text laid out
// in lines with the field's font (embedded glyph outlines, or a system font found
// through fontconfig), alignment, margins and word wrap, clipped to the field.
#include <cairo.h>

#include "flash/movie/movie.h"
#include "flash/render/bitmap_cache.h"

namespace flash {

struct EditTextPaint {
    Matrix toDevice;
    ColorTransform colorTransform;
    bool mask = false;
};

void DrawEditText(cairo_t* cr, const Movie& movie, const EditTextCharacter& field, const EditTextPaint& paint,
                  BitmapCache& bitmaps);

}  // namespace flash
