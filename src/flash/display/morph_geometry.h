#pragma once
// A morph shape at a ratio: start and end edges paired one to one, styles blended.
#include "flash/movie/shape_geometry.h"

namespace flash {

// t in 0..1 (the placed ratio / 65535).
ShapeGeometry BuildMorphGeometry(const MorphShapeData& morph, double t);

}  // namespace flash
