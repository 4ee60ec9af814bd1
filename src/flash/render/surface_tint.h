#pragma once
// A colour transform applied to every pixel of a premultiplied ARGB32 picture.
#include <cairo.h>

#include "flash/movie/swf_geometry.h"

namespace flash {

// A new surface the caller owns; nullptr when Cairo cannot make one.
cairo_surface_t* TintedCopy(cairo_surface_t* plain, const ColorTransform& transform);

}  // namespace flash
