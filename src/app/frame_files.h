#pragma once
// Names of the numbered frame files: folder + movie title + "_" + frame number + extension.
#include <cstdint>
#include <string>

namespace app {

// The number of decimal digits of the movie's frame count: the width frame numbers are padded to.
int FrameNumberDigits(int64_t totalFrames);
// The frame number in decimal with leading zeros up to digits; a longer number is written in full.
std::string FrameNumberText(int64_t frame, int digits);
// folder (ending in "/") + the movie's file title without extension + "_" + number + extension
// (".bmp", ".jpg", ".png").
std::string FrameFileName(const std::string& folder, const std::string& movie, int64_t frame, int digits,
                          const std::string& extension);

}  // namespace app
