#pragma once
// Draws shape geometry with Cairo: fills (solid, gradients, bitmaps) and strokes, with
// the object's matrix and colour transform applied.
#include <cairo.h>

#include "flash/movie/shape_geometry.h"
#include "flash/render/bitmap_cache.h"
#include "flash/render/drawing_limits.h"

namespace flash {

struct ShapePaint {
    Matrix toDevice;            // shape twips to device pixels
    ColorTransform colorTransform;
    bool mask = false;          // everything opaque, for clipping layers
    const Rgba* solid = nullptr;  // every fill in this colour (glyphs)
    DrawingBudget* budget = nullptr;  // the frame's work, when it is counted
};

// What drawing the shape with this matrix into the device rows rowTop..rowBottom costs: per
// item its segments and the rows they cross, weighed by the most segments that meet in
// one row (the scan converter's work grows faster than their number); a stroke counts twice
// and with its width.
int64_t ShapeWork(const ShapeGeometry& shape, const Matrix& toDevice, int rowTop, int rowBottom);

bool Invertible(const Matrix& m);
// Nothing is drawn when the shape's work does not fit what is left of the frame's.
void DrawShape(cairo_t* cr, const ShapeGeometry& shape, const ShapePaint& paint, BitmapCache& bitmaps);

}  // namespace flash
