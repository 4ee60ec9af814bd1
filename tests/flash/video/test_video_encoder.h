#pragma once
// Test frames encoded with the encoders libavcodec ships for Flash's codecs (Sorenson
// H.263, screen video 1 and 2), so tests can build streams whose pictures they know.
#include <cstdint>
#include <memory>
#include <vector>

namespace videotest {

// Straight RGB pictures the tests draw.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // r, g, b per pixel, rows top-down
    RgbPicture(int w, int h) : width(w), height(h), rgb(size_t(w) * h * 3) {}
    void Fill(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b);
};

struct EncodedFrame {
    std::vector<uint8_t> data;
    bool keyframe = false;
};

class TestVideoEncoder {
public:
    // codecId as DefineVideoStream names it: 2, 3 or 6. keyframeInterval 1 makes every
    // frame a keyframe. quantizer: H.263's fixed QUANT (1 finest to 31 coarsest).
    TestVideoEncoder(uint8_t codecId, int width, int height, int keyframeInterval, int quantizer = 2);
    ~TestVideoEncoder();
    EncodedFrame Encode(const RgbPicture& picture);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Sets or clears the deblocking request in a Sorenson H.263 picture header.
void SetH263DeblockingFlag(std::vector<uint8_t>& packet, bool on);

}  // namespace videotest
