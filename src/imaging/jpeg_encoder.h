#pragma once
// Baseline JFIF encoding of a bitmap with libjpeg at a given quality.
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace imaging {

// Encodes the bitmap (any format; converted to 24 bits) at quality 0 to 100, libjpeg's
// defaults otherwise; libjpeg treats 0 as 1. Raises EInvalidGraphic with libjpeg's message.
std::vector<uint8_t> EncodeJpeg(const platform::TBitmap& bitmap, int quality);

}  // namespace imaging
