#pragma once
// Reads a JPEG stream back with libjpeg: its header facts and its pixels.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pagetest {

struct TJpegInfo {
    bool Ok = false;
    std::string Error;
    int Width = 0, Height = 0, Components = 0;
    int ColorSpace = 0;  // J_COLOR_SPACE of the file
    bool SawJfif = false, SawAdobe = false;
    int DensityUnit = 0, XDensity = 0, YDensity = 0;
    bool Progressive = false;
    std::vector<std::pair<int, int>> Sampling;  // h, v per component
    std::vector<std::vector<uint16_t>> QuantTables;
    std::vector<std::pair<int, std::vector<uint8_t>>> Markers;  // saved APPn and COM
    int OutComponents = 0;
    std::vector<uint8_t> Pixels;  // RGB, grey or CMYK as the file's colour space says
};

TJpegInfo DecodeJpeg(const std::vector<uint8_t>& data);

}  // namespace pagetest
