#pragma once
// Writing one frame as its own picture file, and readying a frame for a transparent GIF.
#include <cstdint>
#include <string>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace imaging {

// Writes the bitmap as a baseline JPEG file at quality 0 to 100 (0 acts as 1). The file is
// replaced only once complete.
void SaveBitmapAsJpeg(const platform::TBitmap& bitmap, const std::string& path, uint8_t quality);

// Every pixel whose red, green and blue equal colour's becomes white; the bitmap ends 24-bit.
void ReplaceTransparentColor(platform::TBitmap& bitmap, platform::TColor colour);

}  // namespace imaging
