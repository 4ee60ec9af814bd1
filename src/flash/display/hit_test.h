#pragma once
// Whether a point lies on what a display object shows: the filled and stroked areas of
// shapes (morphs at their ratio, what scripts drew) under the object's full transform, the
// boxes of texts, text fields, bitmaps and video, the children of clips cut by their masks,
// and buttons by their hit state. Invisible objects and masks take no point.
#include <cstdint>

#include "flash/display/display_list.h"
#include "flash/movie/movie.h"

namespace flash {

// The point (twips) through the inverse of m; false when m cannot be inverted.
bool InvertPoint(const Matrix& m, double& x, double& y);

// Whether the point (twips, in the object's parent's space) lies on the object.
bool HitsObject(const Movie& movie, const DisplayObject& object, double x, double y, int nesting = 0);
// The same whether the object is shown or not: a mask cuts either way.
bool HitsContent(const Movie& movie, const DisplayObject& object, double x, double y, int nesting = 0);
// A button's hit state, with the point in the button's parent's space.
bool HitsButtonArea(const Movie& movie, const DisplayObject& button, double x, double y, int nesting = 0);
// Whether the point (twips, in the shape's own space) lies on its fills or strokes.
bool HitsShape(const ShapeGeometry& shape, double x, double y);

// Whether a display object is a button (DefineButton) instance.
bool IsButton(const Movie& movie, const DisplayObject& object);

}  // namespace flash
