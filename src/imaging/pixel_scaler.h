#pragma once
// Integer resampling of pixel-buffer views: the bilinear, nearest and bicubic samplers with
// their weight tables, and the scaled drawing of one view into another of any size.
#include <cstdint>
#include <functional>

#include "imaging/pixel_buffer.h"

namespace imaging {

// A sampler reads the neighbourhood whose top-left pixel is `first` and returns one pixel
// (blue in the low byte, alpha in the high byte); x and y are positions in 1/4096 pixel,
// of which only the fraction matters to the sampler.
using PixelSampler = uint32_t (*)(const uint8_t* first, int32_t stride, int32_t x, int32_t y);

uint32_t BilinearSample(const uint8_t* first, int32_t stride, int32_t x, int32_t y);
uint32_t NearestSample(const uint8_t* first, int32_t stride, int32_t x, int32_t y);
uint32_t BicubicSample(const uint8_t* first, int32_t stride, int32_t x, int32_t y);

// The sampler of the view's SamplerMode; returns its radius.
int SamplerOf(const PixelBufferView& view, PixelSampler& sampler);

// The bicubic kernel for the current parameter a (-0.75 by default).
double BicubicWeight(double t);
// Sets a (only negative values, and only when it changes) and returns the previous one.
float SetBicubicParameter(float a);
// Entry of the bicubic weight table for t: Round(BicubicWeight(t) x 16384).
int BicubicKernel(double t);

// Fills every dst pixel from the sampler over src, an edge-extended buffer with a border of
// radius pixels; positions start at (radius + 1) x 2048 and advance by the steps (1/4096 pixel).
void ResamplePixelBuffer(PixelBufferView& dst, const PixelBufferView& src, int radius, int32_t xStep,
                         int32_t yStep, PixelSampler sampler);

// The position step from a size to another, in 1/4096 pixel: Round(from / to x 4096).
int32_t ScaleStep(int from, int to);

// Draws src over the whole of dst, resized; alpha 1.0 is opaque.
void DrawPixelBufferScaled(PixelBufferView& dst, const PixelBufferView& src, float alpha);

namespace internal {
// The bilinear formula one byte lane at a time, for checking the vector version.
uint32_t BilinearSampleScalar(const uint8_t* first, int32_t stride, int32_t x, int32_t y);

// DrawPixelBufferScaled of an opaque source (alpha bytes 255, no alpha flag) at alpha 1.0,
// streamed row by row so that neither picture needs a whole 32-bit copy: fill(y, row) writes
// source row y as 32-bit pixels, emit(y, row) receives target row y. Same results.
using RowFill = std::function<void(int y, uint8_t* row32)>;
using RowSink = std::function<void(int y, const uint8_t* row32)>;
void ScaleOpaqueRows(int srcW, int srcH, int dstW, int dstH, const RowFill& fill, const RowSink& emit);
}  // namespace internal

}  // namespace imaging
