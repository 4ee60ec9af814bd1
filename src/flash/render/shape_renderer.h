#pragma once
// Draws shape geometry with Cairo: fills (solid, gradients, bitmaps) and strokes, with
// the object's matrix and colour transform applied.
#include <cairo.h>

#include "flash/movie/shape_geometry.h"
#include "flash/render/bitmap_cache.h"

namespace flash {

struct ShapePaint {
    Matrix toDevice;            // shape twips to device pixels
    ColorTransform colorTransform;
    bool mask = false;          // everything opaque, for clipping layers
    const Rgba* solid = nullptr;  // every fill in this colour (glyphs)
};

bool Invertible(const Matrix& m);
void DrawShape(cairo_t* cr, const ShapeGeometry& shape, const ShapePaint& paint, BitmapCache& bitmaps);

}  // namespace flash
