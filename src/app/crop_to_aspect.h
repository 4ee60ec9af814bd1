#pragma once
// Cutting the borders the player's "ShowAll" scaling adds: the largest centred rectangle of
// the movie's aspect ratio.
#include "platform/bitmap.h"

namespace app {

struct TFrameSize {
    int Width = 0;
    int Height = 0;
};

// The size CropToAspect leaves of a width x height bitmap; the whole of it for an aspect
// side of 0 or less.
TFrameSize CroppedSize(int width, int height, int aspectW, int aspectH);

// Bitmap becomes its centred Round(aspectW x k) x Round(aspectH x k) part, k the smaller of
// width / aspectW and height / aspectH; pixels are copied unscaled and the pixel format is
// kept. An aspect side of 0 or less raises EZeroDivide ("Floating point division by zero").
void CropToAspect(platform::TBitmap& bitmap, int aspectW, int aspectH);

}  // namespace app
