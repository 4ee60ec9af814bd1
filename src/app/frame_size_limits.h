#pragma once
// The sizes a conversion may make its frames. A movie's header can claim any size up to
// millions of pixels a side; a frame bitmap of that size would take the machine's memory
// before the first frame is drawn, so every size is checked before the frame loop.
#include <cstdint>

namespace app {

// No side above the largest GIF screen side.
inline constexpr int64_t kMaxFrameSide = 65535;
// The pixel budget of one frame: 8192 x 8192 pixels, 192 MiB at 24 bits per pixel. The
// player's drawing surface and the frame bitmap each hold one such picture during a capture.
inline constexpr int64_t kMaxFramePixels = int64_t(8192) * 8192;

// Raises platform::Exception for a frame the run cannot make: "影片尺寸无效!" + W + "X" + H
// when a side is below 1, "帧尺寸过大!" + W + "X" + H when a side is above kMaxFrameSide or
// the frame holds more than kMaxFramePixels pixels.
void CheckFrameSize(int64_t width, int64_t height);

}  // namespace app
