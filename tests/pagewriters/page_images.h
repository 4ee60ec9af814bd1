#pragma once
// Page images for the compression tests, and the pixels a decoder should give back.
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace pagetest {

// A 1-bit image (index 1 white) whose rows hold every terminating and make-up length of
// both colours and runs past 2560, rows that shift the row above (the two-dimensional
// modes), random rows and rows that start black; at least height rows.
platform::TBitmap FaxPattern(int width = 5300, int height = 0);

// 24-bit colour with thousands of colours.
platform::TBitmap ColourPattern(int width, int height);

// 24-bit grey whose values are all multiples of 255 / (levels - 1).
platform::TBitmap GreyPattern(int width, int height, int levels);

// 24-bit colour with exactly the given number of distinct colours.
platform::TBitmap FewColours(int width, int height, int colours);

// The image's pixels as libtiff's RGBA reader packs them (alpha 255), top row first.
std::vector<uint32_t> ExpectedRgba(const platform::TBitmap& image);

// Counts pixels differing by more than tolerance in any channel.
int DifferentPixels(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int tolerance);

}  // namespace pagetest
