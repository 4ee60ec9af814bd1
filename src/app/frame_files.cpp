/*
 * Builds frame file names: the digit count of the frame total sets the padding width, and each
 * name joins folder, movie title, underscore, padded number and extension.
 */
#include "app/frame_files.h"

#include "platform/delphi_math.h"
#include "utility/path_helpers.h"

namespace app {

int FrameNumberDigits(int64_t totalFrames) { return static_cast<int>(platform::IntToStr(totalFrames).size()); }

std::string FrameNumberText(int64_t frame, int digits)
{
    std::string text = platform::IntToStr(frame);
    // Frame 7 at 3 digits gives "007"; 1234 at 3 digits stays "1234".
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
    return text;
}

std::string FrameFileName(const std::string& folder, const std::string& movie, int64_t frame, int digits,
                          const std::string& extension)
{
    return folder + utility::GetFileTitle(movie, false) + "_" + FrameNumberText(frame, digits) + extension;
}

}  // namespace app
