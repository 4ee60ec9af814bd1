#pragma once
// The clip properties scripts read and write by name or by GetProperty index: the
// geometry ones map onto the display object's matrix, colour transform and bounds.
#include <optional>
#include <string_view>

#include "flash/display/display_list.h"
#include "flash/movie/movie.h"

namespace flash {

enum class ClipProperty : uint8_t {
    X, Y, XScale, YScale, CurrentFrame, TotalFrames, Alpha, Visible, Width, Height, Rotation, Target,
    FramesLoaded, Name, DropTarget, Url, HighQuality, FocusRect, SoundBufTime, Quality, XMouse, YMouse,
};

// "_x", "_Y", ... (any case); nothing for other names.
std::optional<ClipProperty> ClipPropertyNamed(std::string_view name);
// The GetProperty/SetProperty index (0 = _x ... 21 = _ymouse).
std::optional<ClipProperty> ClipPropertyAt(int index);

// The geometry properties: _x _y _xscale _yscale _rotation _alpha _visible _width _height,
// in pixels, percent and degrees. Others give nothing.
std::optional<double> ClipGeometry(const Movie& movie, const DisplayObject& object, ClipProperty property);
// Sets one; returns false for a property that is not geometry. NaN is ignored.
bool SetClipGeometry(const Movie& movie, DisplayObject& object, ClipProperty property, double value);

}  // namespace flash
