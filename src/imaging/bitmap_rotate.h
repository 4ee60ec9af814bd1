#pragma once
// Turning a watermark bitmap by any angle, antialiased, grown to hold the whole picture.
#include "platform/bitmap.h"
#include "platform/color.h"

namespace imaging {

// Bitmap becomes 24-bit and is turned by angle degrees clockwise; the area the turned picture
// does not cover takes the background colour. Multiples of 90 degrees move pixels exactly;
// 0 only converts to 24 bits.
void RotateBitmap(platform::TBitmap& bitmap, platform::TColor background, double angle);
// Target := a copy of source, turned as RotateBitmap does; source is not changed.
void RotateBitmapTo(const platform::TBitmap& source, platform::TBitmap& target, platform::TColor background,
                    double angle);

}  // namespace imaging
