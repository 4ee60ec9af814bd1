#pragma once
// Draws text fields (DefineEditText): border and background, and the text as the text
// layer lays it out, in glyph outlines of the movie's fonts or hinted glyphs of device
// fonts, clipped to the text area.
#include <cairo.h>

#include "flash/movie/movie.h"
#include "flash/render/bitmap_cache.h"
#include "flash/text/field_model.h"

namespace flash {

struct EditTextPaint {
    Matrix toDevice;
    ColorTransform colorTransform;
    bool mask = false;
};

// content: what scripts made of the field's text; null for the definition's own.
void DrawEditText(cairo_t* cr, const Movie& movie, const EditTextCharacter& field, const FieldContent* content,
                  const EditTextPaint& paint, BitmapCache& bitmaps);

}  // namespace flash
