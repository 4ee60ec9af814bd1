#pragma once
// The picture stored with the about box: the bytes of a one-frame GIF.
#include <cstdint>
#include <span>

namespace app {

std::span<const uint8_t> AboutPictureBytes();

}  // namespace app
