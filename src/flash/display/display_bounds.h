#pragma once
// Bounding boxes of display objects in their parent's coordinates (twips), from the
// characters' declared bounds and the children of movie clips.
#include <optional>
#include <utility>

#include "flash/display/display_list.h"
#include "flash/movie/movie.h"

namespace flash {

struct Bounds {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    void Add(double x, double y);
    void Add(const Bounds& other);
    Bounds Transformed(const Matrix& m) const;
};

// The object's own content, before its matrix. Without strokes: shapes count their
// outlines only, not the width of their lines (getRect as against getBounds).
Bounds ContentBounds(const Movie& movie, const DisplayObject& object, int nesting = 0, bool withStrokes = true);
// The outlines of a shape's fills and lines, without the lines' width.
Bounds OutlineBounds(const ShapeGeometry& shape);
// How far (twips, before the matrix) an autosized text field's left edge moved from where
// its definition put it; 0 for other objects.
double AutoSizeShift(const Movie& movie, const DisplayObject& object);
// Where a text field's bounds start (twips, before the matrix), as its text autosizes them;
// null for other objects.
std::optional<std::pair<double, double>> FieldOrigin(const Movie& movie, const DisplayObject& object);

}  // namespace flash
