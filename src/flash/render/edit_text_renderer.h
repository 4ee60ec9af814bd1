#pragma once
// Draws text fields (DefineEditText): border and background, and the text as the text
// layer lays it out, in glyph outlines of the movie's fonts or hinted glyphs of device
// fonts, clipped to the text area.
#include <cairo.h>

#include "flash/movie/movie.h"
#include "flash/render/bitmap_cache.h"
#include "flash/render/drawing_limits.h"
#include "flash/text/field_model.h"

namespace flash {

struct EditTextPaint {
    Matrix toDevice;
    ColorTransform colorTransform;
    bool mask = false;
    DrawingBudget* budget = nullptr;  // the frame's work, when it is counted
    bool focused = false;             // the field has the keyboard focus
};

// Static text in a font the movie only names (its glyphs carry no outlines): the system's
// font of that name draws the characters at the text's own pen positions (twips of the
// object's space), upright only, as device text always is.
struct DeviceGlyph {
    char32_t code = 0;
    double x = 0;
};
void DrawDeviceText(cairo_t* cr, const std::string& fontName, bool bold, bool italic, double pixels, const Rgba& colour,
                    const Matrix& toDevice, double baseline, const std::vector<DeviceGlyph>& glyphs, bool mask);

// content: what scripts made of the field's text; null for the definition's own.
void DrawEditText(cairo_t* cr, const Movie& movie, const EditTextCharacter& field, const FieldContent* content,
                  const EditTextPaint& paint, BitmapCache& bitmaps);

}  // namespace flash
