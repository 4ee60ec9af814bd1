// The pixel work after decoding: YUV to premultiplied RGB, and the H.263 deblocking filter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "flash/video/h263_deblocking.h"
#include "flash/video/yuv_conversion.h"

namespace {

struct YuvCase {
    const char* name;
    uint8_t y, u, v, a;
    uint32_t argb;  // premultiplied
};

TEST(YuvConversion, Bt601StudioSwingToPremultipliedArgb) {
    for (const YuvCase& c : {
             YuvCase{"black", 16, 128, 128, 255, 0xFF000000},
             YuvCase{"white", 235, 128, 128, 255, 0xFFFFFFFF},
             YuvCase{"below black clamps", 0, 128, 128, 255, 0xFF000000},
             YuvCase{"above white clamps", 255, 128, 128, 255, 0xFFFFFFFF},
             YuvCase{"mid grey", 126, 128, 128, 255, 0xFF808080},
             YuvCase{"red", 81, 90, 240, 255, 0xFFFF0000},
             YuvCase{"green", 145, 54, 34, 255, 0xFF00FF00},
             YuvCase{"blue", 41, 240, 110, 255, 0xFF0000FF},
             YuvCase{"white at half alpha", 235, 128, 128, 128, 0x80808080},
             YuvCase{"transparent", 235, 128, 128, 0, 0x00000000},
         }) {
        SCOPED_TRACE(c.name);
        uint8_t y[4] = {c.y, c.y, c.y, c.y}, u = c.u, v = c.v, a[4] = {c.a, c.a, c.a, c.a};
        flash::YuvPlanes planes{y, &u, &v, c.a == 255 ? nullptr : a, 2, 1, 1, 2};
        uint32_t out[4] = {};
        flash::ConvertYuv420(planes, 2, 2, out, 2);
        for (uint32_t p : out) {
            // Within one step per channel of the exact matrix.
            for (int shift : {0, 8, 16, 24})
                EXPECT_LE(std::abs(int(p >> shift & 0xFF) - int(c.argb >> shift & 0xFF)), 1) << std::hex << p;
        }
    }
}

TEST(YuvConversion, EachChromaSampleCoversItsTwoByTwoPixels) {
    uint8_t y[3 * 3] = {81, 81, 41, 81, 81, 41, 81, 81, 41};
    uint8_t u[2 * 2] = {90, 240, 90, 240}, v[2 * 2] = {240, 110, 240, 110};
    flash::YuvPlanes planes{y, u, v, nullptr, 3, 2, 2, 0};
    uint32_t out[3 * 3] = {};
    flash::ConvertYuv420(planes, 3, 3, out, 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_GT(out[row * 3 + 1] >> 16 & 0xFF, 0xF0u) << row;  // red up to the chroma edge, unblended
        EXPECT_LT(out[row * 3 + 2] >> 16 & 0xFF, 0x10u) << row;  // blue beyond it
    }
}

// A 16 x 8 luma plane with a step between columns 7 and 8 (the block edge).
std::vector<uint8_t> Step(int left, int right) {
    std::vector<uint8_t> plane(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) plane[y * 16 + x] = static_cast<uint8_t>(x < 8 ? left : right);
    return plane;
}

std::vector<uint8_t> Deblock(const std::vector<uint8_t>& luma, int quantizer) {
    std::vector<uint8_t> chroma(8 * 4, 128);
    const uint8_t* planes[3] = {luma.data(), chroma.data(), chroma.data()};
    int strides[3] = {16, 8, 8};
    flash::DeblockedPlanes d;
    d.Filter(planes, strides, 16, 8, quantizer);
    return std::vector<uint8_t>(d.Planes()[0], d.Planes()[0] + 16 * 8);
}

TEST(H263Deblocking, SmoothsSmallStepsAtBlockEdgesAndKeepsRealEdges) {
    // Flat: nothing to do.
    EXPECT_EQ(Deblock(Step(100, 100), 31), Step(100, 100));
    // A small step (a blocking seam) is spread over the four pixels around the edge.
    std::vector<uint8_t> seam = Deblock(Step(100, 108), 31);
    EXPECT_GT(seam[7], 100);
    EXPECT_LT(seam[8], 108);
    EXPECT_LE(seam[7], seam[8]);
    EXPECT_EQ(seam[5], 100);  // beyond A and D nothing moves
    EXPECT_EQ(seam[10], 108);
    // A step far larger than the strength is a real edge and stays sharp.
    EXPECT_EQ(Deblock(Step(20, 220), 31), Step(20, 220));
    // A fine quantizer filters the same seam less.
    std::vector<uint8_t> fine = Deblock(Step(100, 108), 1);
    EXPECT_LE(fine[7], seam[7]);
    EXPECT_NE(fine, seam);
}

}  // namespace
