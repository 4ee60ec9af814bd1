#pragma once
// Gradient fills as Cairo sources: the 256-entry colour ramp the movie's player builds
// from the stops (its ratio rules, linear-RGB mixing, the colour transform), laid on
// the gradient square through the fill's matrix with the spread mode.
#include <cairo.h>

#include <array>

#include "flash/movie/swf_records.h"

namespace flash {

using GradientRamp = std::array<Rgba, 256>;

// The ramp of a gradient with at least one stop.
GradientRamp BuildRamp(const Gradient& gradient, const ColorTransform& transform);
// Sets the source of cr (whose matrix maps shape twips to device pixels); false when the fill draws nothing.
bool SetGradientSource(cairo_t* cr, const FillStyle& fill, const Matrix& toDevice, const ColorTransform& transform);

}  // namespace flash
