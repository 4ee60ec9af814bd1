/*
 * Rejects a frame size before any bitmap is made; both messages carry the W X H text.
 */
#include "app/frame_size_limits.h"

#include "platform/delphi_math.h"
#include "platform/exceptions.h"

namespace app {

void CheckFrameSize(int64_t width, int64_t height)
{
    const std::string size = platform::IntToStr(width) + "X" + platform::IntToStr(height);
    if (width < 1 || height < 1)
        throw platform::Exception("影片尺寸无效!" + size);
    // By short-circuit order the product is only computed once both sides are at most 65535, so it
    // cannot overflow.
    if (width > kMaxFrameSide || height > kMaxFrameSide || width * height > kMaxFramePixels)
        throw platform::Exception("帧尺寸过大!" + size);
}

}  // namespace app
