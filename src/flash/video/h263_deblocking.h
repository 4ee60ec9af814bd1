#pragma once
// The deblocking filter of H.263 (Annex J) run over a copy of a decoded 4:2:0 picture,
// for Sorenson streams that ask for it: smooths the seams of 8x8 blocks by an amount
// set by the picture's quantizer.
#include <cstdint>
#include <vector>

namespace flash {

class DeblockedPlanes {
public:
    // planes/strides: Y, U, V of a width x height picture with half-size chroma.
    void Filter(const uint8_t* const planes[], const int strides[], int width, int height, int quantizer);
    const uint8_t* const* Planes() const { return planes_; }
    const int* Strides() const { return strides_; }

private:
    std::vector<uint8_t> copies_[3];
    const uint8_t* planes_[4] = {};
    int strides_[4] = {};
};

}  // namespace flash
