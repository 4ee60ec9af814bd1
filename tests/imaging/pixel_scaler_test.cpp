/*
 * Tests the fixed-point pixel scaler and its buffer helpers on 32-bit pixels held in plain
 * vectors. The first group covers the samplers: bilinear values at set fractions, SIMD and scalar
 * paths agreeing on random input, nearest and bicubic at whole pixels, and the bicubic kernel.
 * Then come the step ratio and DrawPixelBufferScaled for halving, same-size copies, global alpha,
 * extreme stretches and large enlargements. The rest covers the buffer helpers: clipping
 * sub-views, edge extension, bitmap conversion, owned allocation, blending and the row-streaming
 * scaler.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "imaging/pixel_buffer.h"
#include "imaging/pixel_scaler.h"

namespace imaging {
namespace {

using platform::TBitmap;
using platform::TPixelFormat;

// Packs one pixel as it lies in memory, blue in the lowest byte and alpha in the highest; alpha
// defaults to opaque.
uint32_t Px(uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) { return b | g << 8 | r << 16 | uint32_t(a) << 24; }

// A view over a plain vector of 32-bit pixels, rows contiguous.
struct Pixels {
    int w, h;
    std::vector<uint32_t> data;
    Pixels(int width, int height, uint32_t fill = 0) : w(width), h(height), data(size_t(width) * height, fill) {}
    PixelBufferView View(bool hasAlpha = false)
    {
        PixelBufferView v;
        // The stride is exactly w * 4, so rows follow each other with no padding.
        InitPixelBuffer(w, h, w * 4, reinterpret_cast<uint8_t*>(data.data()), TPixelFormat::pf32bit, hasAlpha, v);
        return v;
    }
    uint32_t& at(int x, int y) { return data[size_t(y) * w + x]; }
};

uint32_t SampleAt(PixelSampler sampler, Pixels& p, int fx, int fy)
{
    // Shifts the fraction left by 4, turning 256ths of a pixel into the 4096ths the samplers take,
    // with the 2 x 2 block at the buffer's origin.
    return sampler(reinterpret_cast<const uint8_t*>(p.data.data()), p.w * 4, fx << 4, fy << 4);
}

TEST(BilinearSampler, WeightTableGivesTheDesignedValues)
{
    Pixels white(2, 2, Px(255, 255, 255));
    // On all-white pixels the corner fractions give 253 and the centre 255; each result must also
    // match the scalar formula.
    struct Case { int fx, fy; uint8_t expected; } cases[] = {{0, 0, 253}, {128, 128, 255}, {255, 255, 253}};
    for (const Case& c : cases) {
        const uint32_t v = SampleAt(&BilinearSample, white, c.fx, c.fy);
        EXPECT_EQ(v & 0xFF, c.expected) << c.fx << "," << c.fy;
        EXPECT_EQ(v, internal::BilinearSampleScalar(reinterpret_cast<const uint8_t*>(white.data.data()), 8, c.fx << 4,
                                                    c.fy << 4));
    }
    Pixels edge(2, 2);
    edge.at(0, 0) = edge.at(0, 1) = Px(0, 0, 0);
    edge.at(1, 0) = edge.at(1, 1) = Px(255, 255, 255);
    // Halfway between a black and a white column gives 127.
    EXPECT_EQ(SampleAt(&BilinearSample, edge, 128, 0) & 0xFF, 127u);
}

TEST(BilinearSampler, VectorPathMatchesTheByteFormulaEverywhere)
{
    // Fixed seed, so any mismatch can be reproduced; x and y take every 12-bit fraction value.
    std::mt19937 rng(7);
    Pixels p(2, 2);
    for (int round = 0; round < 20000; ++round) {
        for (uint32_t& v : p.data)
            v = rng();
        const int x = int(rng() & 0xFFF), y = int(rng() & 0xFFF);
        const auto* first = reinterpret_cast<const uint8_t*>(p.data.data());
        ASSERT_EQ(BilinearSample(first, 8, x, y), internal::BilinearSampleScalar(first, 8, x, y));
    }
}

TEST(Samplers, NearestAndBicubicAtWholePixels)
{
    Pixels p(4, 4);
    for (int i = 0; i < 16; ++i)
        p.data[size_t(i)] = Px(uint8_t(i * 10), uint8_t(i * 5), uint8_t(255 - i), 255);
    // Nearest sampling ignores the fraction and returns the block's first pixel.
    EXPECT_EQ(SampleAt(&NearestSample, p, 77, 200), p.at(0, 0));
    // At fraction 0 the bicubic weights are (0, 1, 0, 0): the sample is pixel (1, 1).
    EXPECT_EQ(SampleAt(&BicubicSample, p, 0, 0), p.at(1, 1));
}

TEST(Bicubic, KernelTableAndParameter)
{
    // Kernel weights are scaled so that 1.0 is 16384; at distances 1 and 2 the weight is 0.
    struct Case { double t; int k; } cases[] = {{0, 16384}, {0.5, 9728}, {1, 0}, {1.5, -1536}, {2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BicubicKernel(c.t), c.k) << c.t;
    // SetBicubicParameter returns the value in force before the call. Setting 0.5 leaves -0.75 in
    // place, as the unchanged kernel and the next return value show; -0.5 is accepted and changes
    // the weight at 1.5.
    EXPECT_FLOAT_EQ(SetBicubicParameter(0.5f), -0.75f);
    EXPECT_EQ(BicubicKernel(0.5), 9728);
    EXPECT_FLOAT_EQ(SetBicubicParameter(-0.5f), -0.75f);
    EXPECT_NE(BicubicKernel(1.5), -1536);
    EXPECT_FLOAT_EQ(SetBicubicParameter(-0.75f), -0.5f);
    EXPECT_EQ(BicubicKernel(1.5), -1536);
}

TEST(ScaleStep, IsTheRoundedRatioIn4096ths)
{
    // The source-to-destination ratio times 4096, rounded: 3 to 7 gives 1755.4, stored as 1755; 4
    // to 2 gives 8192.
    struct Case { int from, to; int32_t step; } cases[] = {{1, 2, 2048}, {2, 1, 8192}, {3, 7, 1755}, {4, 2, 8192}};
    for (const Case& c : cases)
        EXPECT_EQ(ScaleStep(c.from, c.to), c.step) << c.from << "->" << c.to;
}

TEST(DrawPixelBufferScaled, HalvingSamplesBetweenPixels)
{
    Pixels src(4, 1), dst(2, 1);
    const uint8_t values[] = {10, 20, 30, 40};
    for (int i = 0; i < 4; ++i)
        src.at(i, 0) = Px(values[i], values[i], values[i]);
    PixelBufferView s = src.View(), d = dst.View();
    DrawPixelBufferScaled(d, s, 1.0f);
    EXPECT_EQ(dst.at(0, 0), Px(10, 10, 10));
    // The second output pixel lands between source values 20 and 30 and gets 25.
    EXPECT_EQ(dst.at(1, 0), Px(25, 25, 25));
}

TEST(DrawPixelBufferScaled, SameSizeIsAByteCopy)
{
    std::mt19937 rng(3);
    Pixels src(5, 3), dst(5, 3, Px(1, 2, 3));
    for (uint32_t& v : src.data)
        v = rng() | 0xFF000000u;
    PixelBufferView s = src.View(), d = dst.View();
    DrawPixelBufferScaled(d, s, 1.0f);
    // Equal sizes must reproduce the source exactly, every bit of every pixel.
    EXPECT_EQ(dst.data, src.data);
}

TEST(DrawPixelBufferScaled, GlobalAlphaRoundsToWholeSteps)
{
    // A tiny, zero or negative alpha leaves the target as it was; 2.0 acts as full opacity and
    // copies the source.
    struct Case { float alpha; bool changes; } cases[] = {{0.001f, false}, {0.0f, false}, {-1.0f, false}, {2.0f, true}};
    for (const Case& c : cases) {
        Pixels src(2, 2, Px(200, 200, 200)), dst(2, 2, Px(10, 10, 10));
        PixelBufferView s = src.View(), d = dst.View();
        DrawPixelBufferScaled(d, s, c.alpha);
        EXPECT_EQ(dst.at(0, 0) == Px(200, 200, 200), c.changes) << c.alpha;
        EXPECT_EQ(dst.at(0, 0) == Px(10, 10, 10), !c.changes) << c.alpha;
    }
}

TEST(DrawPixelBufferScaled, OneByOneStretchedFarStaysInside)
{
    // With a 20000-times stretch, every position must still sample the one pixel, and every output
    // must equal the first.
    Pixels src(1, 1, Px(9, 99, 199)), dst(20000, 1);
    PixelBufferView s = src.View(), d = dst.View();
    DrawPixelBufferScaled(d, s, 1.0f);
    const uint32_t first = dst.at(0, 0);
    for (uint32_t v : dst.data)
        ASSERT_EQ(v, first);
}

TEST(DrawPixelBufferScaled, LargeEnlargementNeverReadsPastTheBorder)
{
    // 3000 -> 14116 rounds the step up so far that the last positions lie beyond the two-pixel
    // border of the extended copy; along the rows that is past the end of its memory.
    EXPECT_GT((6144 + int64_t(ScaleStep(3000, 14116)) * 14115) >> 12, 3000 + 2);
    Pixels src(2, 3000), dst(2, 14116);
    for (int y = 0; y < 3000; ++y)
        src.at(0, y) = src.at(1, y) = Px(uint8_t(y), 0, 0);
    PixelBufferView s = src.View(), d = dst.View();
    DrawPixelBufferScaled(d, s, 1.0f);
    // The last output row must still come close to the last source row, within one level.
    EXPECT_NEAR(int(dst.at(1, 14115) & 0xFF), int(src.at(1, 2999) & 0xFF), 1);
}

TEST(SubPixelBuffer, ClipsToTheSource)
{
    Pixels p(5, 4);
    PixelBufferView src = p.View();
    // Each case gives a rectangle, whether it overlaps the 5 x 4 source, the clipped size, and the
    // column and row where the clip starts. For example, x = -3 with w = 10 covers -3 to 7 and is
    // clipped to columns 0 to 4; x = 5 starts past the last column and is refused.
    struct Case { int x, y, w, h; bool ok; int width, height, col, row; } cases[] = {
        {-3, 0, 10, 4, true, 5, 4, 0, 0},
        {5, 0, 3, 4, false, 0, 0, 0, 0},
        {2, 1, 10, 10, true, 3, 3, 2, 1},
        {1, -2, 2, 3, true, 2, 1, 1, 0},
        {-6, 0, 5, 4, false, 0, 0, 0, 0},
        {0, 3, 5, 1, true, 5, 1, 0, 3},
    };
    for (const Case& c : cases) {
        PixelBufferView sub;
        EXPECT_EQ(SubPixelBuffer(src, c.x, c.y, c.w, c.h, sub), c.ok) << c.x << "," << c.y;
        if (!c.ok) {
            EXPECT_EQ(sub.Scan0, nullptr);
            continue;
        }
        EXPECT_EQ(sub.Width, c.width);
        EXPECT_EQ(sub.Height, c.height);
        // The sub-view points into the source's memory at the clipped corner and does not own it.
        EXPECT_EQ(sub.Scan0, src.Scan0 + c.row * src.Stride + c.col * 4);
        EXPECT_FALSE(sub.OwnsMemory);
    }
}

TEST(ExtendPixelBufferEdges, FillsTheBorderFromTheInnerPixels)
{
    Pixels p(5, 5);
    p.at(2, 2) = Px(1, 2, 3, 4);
    PixelBufferView v = p.View();
    // A border of 2 around a 5 x 5 buffer leaves only (2, 2) inside, so every pixel becomes a copy
    // of it.
    ExtendPixelBufferEdges(v, 2, 0);
    for (uint32_t px : p.data)
        EXPECT_EQ(px, Px(1, 2, 3, 4));

    Pixels q(5, 5);
    q.at(2, 2) = Px(7, 7, 7);
    PixelBufferView w = q.View();
    ExtendPixelBufferEdges(w, 2, 1u << 16);  // rows skipped: only the middle row spreads
    EXPECT_EQ(q.at(0, 2), Px(7, 7, 7));
    EXPECT_EQ(q.at(2, 0), 0u);
}

TEST(PixelBufferFromBitmap, Converts24BitToOpaque32)
{
    TBitmap bmp(3, 2, TPixelFormat::pf24bit);
    bmp.SetPixel(1, 1, platform::RGB(10, 20, 30));
    PixelBufferView v;
    // The bitmap itself is converted to 32 bits, and the view points at its first scan line rather
    // than at a copy; every alpha byte becomes 255.
    PixelBufferFromBitmap(bmp, true, v);
    EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_FALSE(v.HasAlpha);
    EXPECT_EQ(v.Scan0, bmp.ScanLine(0));
    EXPECT_EQ(v.PixelFormat, 32 * 256);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(v.Row(y)[x * 4 + 3], 255);
    // Pixel (1, 1) starts at byte 4 of row 1, and byte 2 of a pixel is red, which was set to 10.
    EXPECT_EQ(v.Row(1)[4 + 2], 10);
}

TEST(NewPixelBuffer, OwnsZeroedMemoryUntilFreed)
{
    PixelBufferView v;
    NewPixelBuffer(3, 2, TPixelFormat::pf32bit, v);
    EXPECT_TRUE(v.OwnsMemory);
    EXPECT_TRUE(v.HasAlpha);
    // 3 pixels * 4 bytes = 12 per row, 24 bytes in all, every byte zero.
    EXPECT_EQ(v.Stride, 12);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(v.Scan0[i], 0);
    // Freeing must clear the pointer and the ownership flag, so a second free or a stale read is
    // easy to catch.
    FreePixelBuffer(v);
    EXPECT_EQ(v.Scan0, nullptr);
    EXPECT_FALSE(v.OwnsMemory);
}

TEST(BlendPixelBuffer, CasesByGlobalAndPixelAlpha)
{
    // alpha is the global opacity in 256ths, where 256 means opaque; the two flags say whether
    // each view's fourth byte counts as alpha.
    struct Case {
        const char* name;
        int alpha;
        bool dstAlpha, srcAlpha;
        uint32_t src, dst, expected;
    } cases[] = {
        {"opaque copy", 256, false, false, Px(200, 100, 50), Px(0, 0, 0), Px(200, 100, 50)},
        {"global mix", 128, false, false, Px(200, 100, 50), Px(0, 0, 0), Px(100, 50, 25)},
        {"pixel alpha 0 leaves target", 128, false, true, Px(200, 100, 50, 0), Px(1, 2, 3), Px(1, 2, 3)},
        {"pixel alpha over opaque target", 256, false, true, Px(200, 200, 200, 128), Px(0, 0, 0), Px(100, 100, 100)},
        {"composite onto empty target", 256, true, true, Px(200, 100, 50, 255), Px(0, 0, 0, 0), Px(200, 100, 50, 255)},
    };
    for (const Case& c : cases) {
        Pixels s(1, 1, c.src), d(1, 1, c.dst);
        PixelBufferView sv = s.View(c.srcAlpha), dv = d.View(c.dstAlpha);
        // For example, global 128 over black halves each channel: 200 * 128 / 256 = 100.
        BlendPixelBuffer(dv, sv, c.alpha);
        EXPECT_EQ(d.at(0, 0), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace imaging

namespace imaging {
namespace {

TEST(ScaleOpaqueRows, StreamsTheSamePixelsAsTheWholeViewPath)
{
    struct Case { int sw, sh, dw, dh; } cases[] = {{7, 5, 7, 5}, {7, 5, 3, 2}, {7, 5, 20, 11}, {1, 1, 9, 4}, {13, 3, 5, 8}};
    std::mt19937 rng(9);
    for (const Case& c : cases) {
        Pixels src(c.sw, c.sh), whole(c.dw, c.dh), streamed(c.dw, c.dh);
        for (uint32_t& v : src.data)
            v = rng() | 0xFF000000u;
        PixelBufferView s = src.View(), d = whole.View();
        DrawPixelBufferScaled(d, s, 1.0f);
        // ScaleOpaqueRows pulls each source row through the first callback and passes each
        // finished output row to the second. Across shrinking, enlarging and mixed cases, its
        // output must match DrawPixelBufferScaled exactly.
        internal::ScaleOpaqueRows(
            c.sw, c.sh, c.dw, c.dh,
            [&](int y, uint8_t* row) { std::memcpy(row, &src.at(0, y), size_t(c.sw) * 4); },
            [&](int y, const uint8_t* row) { std::memcpy(&streamed.at(0, y), row, size_t(c.dw) * 4); });
        EXPECT_EQ(streamed.data, whole.data) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}

}  // namespace
}  // namespace imaging
