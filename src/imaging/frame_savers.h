#pragma once
// Writing one frame as its own picture file, and readying a frame for a transparent GIF.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace imaging {

// Writes the bitmap as a baseline JPEG file at quality 0 to 100 (0 acts as 1). The file is
// replaced only once complete.
void SaveBitmapAsJpeg(const platform::TBitmap& bitmap, const std::string& path, uint8_t quality);

// Writes the bitmap as an 8-bit truecolour PNG file; with transparent the colour goes into
// its transparency chunk. Present when the PNG encoder is part of the build.
void SaveBitmapAsPng(const platform::TBitmap& bitmap, const std::string& path, bool transparent,
                     platform::TColor transparentColor);
// The PNG bytes of the bitmap, no transparency.
std::vector<uint8_t> EncodePng(const platform::TBitmap& bitmap);
// The bytes SaveBitmapAsPng writes.
std::vector<uint8_t> EncodePng(const platform::TBitmap& bitmap, bool transparent, platform::TColor transparentColor);
// Writes a picture's bytes as a picture saves itself to a file: replaced only once complete,
// a failed write reported with the file's name.
void WritePictureFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Every pixel whose red, green and blue equal colour's becomes white; the bitmap ends 24-bit.
void ReplaceTransparentColor(platform::TBitmap& bitmap, platform::TColor colour);

}  // namespace imaging
