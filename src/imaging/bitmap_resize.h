#pragma once
// Resizing bitmaps: frames through the integer scaler, watermarks with a triangle filter.
// Everything produced here is 24 bits per pixel.
#include "platform/bitmap.h"

namespace imaging {

// Bitmap becomes a width x height picture of its old content (aspect ratio not kept).
// A width or height below 1 raises.
void ResizeBitmap(platform::TBitmap& bitmap, int width, int height);
// Target becomes the width x height scaled copy of source; source is not changed.
void ResizeBitmapTo(const platform::TBitmap& source, platform::TBitmap& target, int width, int height);

// Resamples in place with a triangle (linear) filter. A width or height of 0 leaves an empty
// bitmap of that size. Without to24Bit a 32-bit bitmap keeps its alpha; other formats become 24-bit.
void ResampleBitmap(platform::TBitmap& bitmap, int width, int height, bool to24Bit);
// ResampleBitmap to Trunc(width x factor) x Trunc(height x factor).
void ScaleBitmap(platform::TBitmap& bitmap, bool to24Bit, double factor);

}  // namespace imaging
