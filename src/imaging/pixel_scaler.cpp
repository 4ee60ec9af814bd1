/*
 * Resamples 32-bit pixel views with positions in 1/4096 pixel: each axis is walked once into a
 * clamped top-left index plus a 12-bit fraction, whose top 8 bits pick weights from one shared
 * static table. Bilinear works in unsigned 16-bit lanes (SSE2 when available, a scalar twin
 * otherwise), bicubic in saturated signed 16-bit arithmetic with 14-bit kernel entries, and
 * nearest copies the top-left pixel. DrawPixelBufferScaled copies the source premultiplied into a
 * bordered temporary, replicates its edges and hands it to ResamplePixelBuffer, which stores
 * samples directly or composites them over the target when the source has alpha. ScaleOpaqueRows
 * runs the same bilinear path row by row.
 */
#include "imaging/pixel_scaler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/delphi_math.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imaging {

namespace {

// Bilinear weights of a fraction f (0 to 255): W0 + W1 is 257 inside and 256 at both ends,
// so neither weight reaches 256 and both fit a 16-bit lane once scaled by 256.
constexpr int W0(int f) { return f == 0 ? 255 : 256 - f; }
// For example f = 128 gives W0 128 and W1 129 (sum 257), f = 0 gives 255 and 1, and f = 255 gives
// 1 and 255.
constexpr int W1(int f) { return f == 255 ? 255 : f + 1; }

// Weights are stored times 256, so an unsigned high multiply of a byte by an entry gives byte x
// weight / 256; for example 200 x (129 x 256) >> 16 = 100.
struct WeightTables {
    // Eight 16-bit lanes per entry: a pixel takes four.
    alignas(16) uint16_t top[256][8];
    // top and bottom repeat the vertical weight in all eight lanes, since lanes 0-3 hold the left
    // pixel and lanes 4-7 the right one.
    alignas(16) uint16_t bottom[256][8];
    // pair holds the left weight in lanes 0-3 and the right weight in lanes 4-7, matching the two
    // pixels of one 8-byte load.
    alignas(16) uint16_t pair[256][8];
    // Entry i holds K(1 + i/256) for i below 256 and K((i - 256)/256) above in lanes 0-3, and
    // K(i/256) in lanes 4-7. Index 512 is read when the fraction is 0, hence 513 rows.
    alignas(16) int16_t bicubic[513][8];
    // The parameter the bicubic rows were built with; 0 until BuildBicubic runs.
    float a = 0.0f;

    // Only the bilinear tables are filled here; Weights() adds the bicubic rows before the tables
    // are published.
    WeightTables()
    {
        for (int f = 0; f < 256; ++f)
            for (int k = 0; k < 8; ++k) {
                top[f][k] = static_cast<uint16_t>(W0(f) * 256);
                bottom[f][k] = static_cast<uint16_t>(W1(f) * 256);
                pair[f][k] = static_cast<uint16_t>((k < 4 ? W0(f) : W1(f)) * 256);
            }
    }
};


// The cubic convolution kernel: 1 at t = 0, 0 at t = 1 and t = 2, and 0 beyond 2.
double KernelAt(double t, double a)
{
    t = std::fabs(t);
    if (t <= 1.0)
        return (a + 2.0) * t * t * t - (a + 3.0) * t * t + 1.0;
    if (t <= 2.0)
        return a * t * t * t - 5.0 * a * t * t + 8.0 * a * t - 4.0 * a;
    return 0.0;
}

// Kernel value in 14-bit fixed point: with a = -0.75, K(0.5) = 0.59375 becomes 9728, and K(0)
// becomes 16384.
int16_t KernelEntry(double t, double a)
{
    return static_cast<int16_t>(platform::Round(KernelAt(t, a) * 16384.0));
}

void BuildBicubic(WeightTables& w, float a)
{
    w.a = a;
    for (int i = 0; i < 513; ++i) {
        const double first = i < 256 ? 1.0 + i / 256.0 : (i - 256) / 256.0;
        const int16_t k0 = KernelEntry(first, a);
        const int16_t k1 = KernelEntry(i / 256.0, a);
        for (int k = 0; k < 4; ++k) {
            w.bicubic[i][k] = k0;
            w.bicubic[i][k + 4] = k1;
        }
    }
}

// Built whole on first use, before any thread reads them: frames are scaled on several
// threads at once.
WeightTables& Weights()
{
    static WeightTables tables = [] {
        WeightTables w;
        BuildBicubic(w, -0.75f);
        return w;
    }();
    return tables;
}

// Const access that also forces construction; the resampling entry points call it before any
// per-pixel work.
const WeightTables& ReadyWeights() { return Weights(); }

// Takes the top 8 of the 12 fraction bits, so a position of 0x800 (half a pixel) gives 128.
inline int Frac8(int32_t pos) { return (pos >> 4) & 255; }

// Mirrors a saturating 16-bit lane add, so the scalar bicubic sum clips the way a vector version
// would.
inline int16_t SatAdd16(int a, int b)
{
    return static_cast<int16_t>(std::clamp(a + b, -32768, 32767));
}

// Floors toward minus infinity, so MulHi16(-1, 1) is -1 rather than 0.
inline int MulHi16(int a, int b) { return (a * b) >> 16; }  // arithmetic: floor

#if defined(__SSE2__)
// Widens two adjacent pixels from two rows, weights them vertically, weights the left and right
// columns horizontally, folds lanes 4-7 onto 0-3 and packs with unsigned saturation, which is the
// clamp to 255 that the scalar version makes with min.
inline uint32_t BilinearVector(const uint8_t* p, int32_t stride, const __m128i& wy0, const __m128i& wy1,
                               const uint16_t (*pair)[8], int fx)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i top, bottom;
    // Unaligned 8-byte loads: the sampler needs the pixel at first and the one after it, in this
    // row and the next.
    top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), zero);
    // Lanes 0-3 the left column (vL), 4-7 the right one (vR).
    const __m128i v = _mm_add_epi16(_mm_mulhi_epu16(top, wy0), _mm_mulhi_epu16(bottom, wy1));
    const __m128i m = _mm_mulhi_epu16(v, _mm_load_si128(reinterpret_cast<const __m128i*>(pair[fx])));
    const __m128i sum = _mm_add_epi16(m, _mm_srli_si128(m, 8));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}
#endif

// The four 16-bit weights of one axis as int lanes, for the scalar bicubic path.
void BicubicAxis(int f, int out[4])
{
    const WeightTables& w = ReadyWeights();
    out[0] = w.bicubic[f][0];
    out[1] = w.bicubic[f][4];
    out[2] = w.bicubic[512 - f][0];
    out[3] = w.bicubic[512 - f][4];
}

enum class SamplerKind { Bilinear, Nearest, Bicubic, Other };

// Recognises the built-in samplers by address; a sampler of any other function is treated as
// needing a 2-pixel neighbourhood and never takes the bilinear row path.
SamplerKind KindOf(PixelSampler s)
{
    if (s == &BilinearSample)
        return SamplerKind::Bilinear;
    if (s == &NearestSample)
        return SamplerKind::Nearest;
    if (s == &BicubicSample)
        return SamplerKind::Bicubic;
    return SamplerKind::Other;
}

// Pixels read per axis from the top-left index; Walk uses it to keep index + neighbourhood - 1
// inside the buffer.
int NeighbourhoodOf(SamplerKind kind)
{
    switch (kind) {
    case SamplerKind::Nearest: return 1;
    case SamplerKind::Bicubic: return 4;
    default: return 2;
    }
}

// Alpha-mode write: the premultiplied sample over the target pixel.
void CompositeSample(uint32_t sample, uint8_t* d, bool dstHasAlpha)
{
    uint8_t s[4];
    std::memcpy(s, &sample, 4);
    const uint32_t sA = s[3];
    const uint32_t dA = dstHasAlpha ? d[3] : 255;
    int32_t u[4];
    for (int k = 0; k < 4; ++k) {
        const uint32_t p = k < 3 ? Div255(d[k] * dA) : dA;
        u[k] = std::clamp<int32_t>(int32_t(s[k] + p) - Div255(p * sA), -32768, 32767);
    }
    const int outA = std::clamp(u[3], 0, 255);
    const uint32_t r = Recip16(outA);
    for (int k = 0; k < 3; ++k) {
        const int64_t v = (int64_t(std::max(u[k], 0)) * 255 * r) >> 16;
        d[k] = static_cast<uint8_t>(std::min<int64_t>(v, 255));
    }
    d[3] = static_cast<uint8_t>(outA);
}

// One entry per target column or row, computed once so the inner loops only index.
struct AxisWalk {
    std::vector<int32_t> offset;  // top-left index of the neighbourhood, clamped
    std::vector<int32_t> pos;     // position in 1/4096 pixel (for the fraction)
};

// Positions are sums of the step; the neighbourhood is clamped to the buffer so that the
// accumulated rounding of a large enlargement never reads past the replicated border.
AxisWalk Walk(int count, int radius, int32_t step, int limit, int neighbourhood)
{
    AxisWalk w;
    w.offset.resize(static_cast<size_t>(count));
    w.pos.resize(static_cast<size_t>(count));
    const int64_t start = int64_t(radius + 1) * 2048;
    const int64_t maxIndex = std::max(0, limit - neighbourhood);
    for (int i = 0; i < count; ++i) {
        const int64_t p = start + int64_t(i) * step;
        w.offset[static_cast<size_t>(i)] = static_cast<int32_t>(std::clamp<int64_t>(p >> 12, 0, maxIndex));
        w.pos[static_cast<size_t>(i)] = static_cast<int32_t>(p & 0xFFF);
    }
    return w;
}

// The vertical fraction is the same for the whole row, so its weight vectors are loaded once
// outside the column loop.
void BilinearRow(const uint8_t* srcRow, int32_t stride, const AxisWalk& cols, int32_t y, int count, uint8_t* d)
{
    const int32_t* offset = cols.offset.data();
    const int32_t* pos = cols.pos.data();
#if defined(__SSE2__)
    const WeightTables& w = Weights();
    const __m128i wy0 = _mm_load_si128(reinterpret_cast<const __m128i*>(w.top[Frac8(y)]));
    const __m128i wy1 = _mm_load_si128(reinterpret_cast<const __m128i*>(w.bottom[Frac8(y)]));
    for (int i = 0; i < count; ++i) {
        const uint32_t v = BilinearVector(srcRow + size_t(offset[i]) * 4, stride, wy0, wy1, w.pair, Frac8(pos[i]));
        std::memcpy(d + size_t(i) * 4, &v, 4);
    }
#else
    for (int i = 0; i < count; ++i) {
        const uint32_t v = internal::BilinearSampleScalar(srcRow + size_t(offset[i]) * 4, stride, pos[i], y);
        std::memcpy(d + size_t(i) * 4, &v, 4);
    }
#endif
}

}  // namespace

namespace internal {

// Same arithmetic as the vector path; every value is non-negative, so MulHi16 equals the unsigned
// high multiply. Example with fy = 128: bytes 100 and 200 give 50 + 100 = 150 for the column.
uint32_t BilinearSampleScalar(const uint8_t* first, int32_t stride, int32_t x, int32_t y)
{
    const int fx = Frac8(x), fy = Frac8(y);
    const int wy0 = W0(fy) * 256, wy1 = W1(fy) * 256, wx0 = W0(fx) * 256, wx1 = W1(fx) * 256;
    const uint8_t* p0 = first;
    const uint8_t* p1 = first + stride;
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int vL = MulHi16(p0[k], wy0) + MulHi16(p1[k], wy1);
        const int vR = MulHi16(p0[4 + k], wy0) + MulHi16(p1[4 + k], wy1);
        const int v = std::min(255, MulHi16(vL, wx0) + MulHi16(vR, wx1));
        out |= static_cast<uint32_t>(v) << (8 * k);
    }
    return out;
}

}  // namespace internal

// Only the fractions of x and y are used; the caller has already moved first to the neighbourhood.
uint32_t BilinearSample(const uint8_t* first, int32_t stride, int32_t x, int32_t y)
{
#if defined(__SSE2__)
    const int fy = Frac8(y);
    const WeightTables& w = Weights();
    return BilinearVector(first, stride, _mm_load_si128(reinterpret_cast<const __m128i*>(w.top[fy])),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(w.bottom[fy])), w.pair, Frac8(x));
#else
    return internal::BilinearSampleScalar(first, stride, x, y);
#endif
}

// The walk has already truncated the position to its pixel index, so the top-left pixel is the
// result.
uint32_t NearestSample(const uint8_t* first, int32_t, int32_t, int32_t)
{
    uint32_t v;
    std::memcpy(&v, first, 4);
    return v;
}

// Bytes are scaled by 128 so that 255 still fits a 16-bit lane. With weights summing to 16384, a
// row sums to byte x 32 and the column to byte x 8, and (total + 4) >> 3 rounds back: a flat 100
// gives rows of 3200, a total of 800 and 804 >> 3 = 100. The clamp removes the overshoot of the
// negative lobes.
uint32_t BicubicSample(const uint8_t* first, int32_t stride, int32_t x, int32_t y)
{
    int kx[4], ky[4];
    BicubicAxis(Frac8(x), kx);
    BicubicAxis(Frac8(y), ky);
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        int16_t total = 0;
        for (int row = 0; row < 4; ++row) {
            const uint8_t* p = first + static_cast<intptr_t>(row) * stride;
            int16_t rowSum = 0;
            for (int m = 0; m < 4; ++m)
                rowSum = SatAdd16(rowSum, MulHi16(p[m * 4 + k] * 128, kx[m]));
            total = SatAdd16(total, MulHi16(rowSum, ky[row]));
        }
        const int v = std::clamp(SatAdd16(total, 4) >> 3, 0, 255);
        out |= static_cast<uint32_t>(v) << (8 * k);
    }
    return out;
}

// Modes 0, 2 and any value other than 1 and 3 fall to bilinear.
int SamplerOf(const PixelBufferView& view, PixelSampler& sampler)
{
    switch (view.SamplerMode) {
    case 1:
        sampler = &NearestSample;
        return 1;
    case 3:
        sampler = &BicubicSample;
        return 4;
    default:
        sampler = &BilinearSample;
        return 2;
    }
}

double BicubicWeight(double t) { return KernelAt(t, ReadyWeights().a); }

int BicubicKernel(double t) { return KernelEntry(t, ReadyWeights().a); }

// A non-negative or unchanged value leaves the tables as they are; otherwise all 513 bicubic rows
// are rebuilt in place.
float SetBicubicParameter(float a)
{
    WeightTables& w = const_cast<WeightTables&>(ReadyWeights());
    const float previous = w.a;
    if (a == previous || a >= 0.0f)
        return previous;
    BuildBicubic(w, a);
    return previous;
}

// Returns without writing when either view is empty.
void ResamplePixelBuffer(PixelBufferView& dst, const PixelBufferView& src, int radius, int32_t xStep,
                         int32_t yStep, PixelSampler sampler)
{
    if (dst.Width <= 0 || dst.Height <= 0 || src.Width <= 0 || src.Height <= 0)
        return;
    ReadyWeights();
    // Alpha mode when the source is flagged or its first pixel's alpha byte is not 255.
    const bool alphaMode = src.HasAlpha || src.Scan0[3] != 255;
    const SamplerKind kind = KindOf(sampler);
    const int n = NeighbourhoodOf(kind);
    const AxisWalk cols = Walk(dst.Width, radius, xStep, src.Width, n);
    const AxisWalk rows = Walk(dst.Height, radius, yStep, src.Height, n);
    const bool dstHadAlpha = dst.HasAlpha;
    // An opaque source leaves every target pixel overwritten, so the target no longer carries
    // alpha.
    if (!alphaMode)
        dst.HasAlpha = false;

    for (int j = 0; j < dst.Height; ++j) {
        const uint8_t* srcRow = src.Row(rows.offset[static_cast<size_t>(j)]);
        const int32_t y = rows.pos[static_cast<size_t>(j)];
        uint8_t* d = dst.Row(j);
        // Opaque bilinear takes the row function, which gives the same bytes as BilinearSample
        // without an indirect call per pixel.
        if (!alphaMode && kind == SamplerKind::Bilinear) {
            BilinearRow(srcRow, src.Stride, cols, y, dst.Width, d);
            continue;
        }
        for (int i = 0; i < dst.Width; ++i) {
            const uint32_t v = sampler(srcRow + size_t(cols.offset[size_t(i)]) * 4, src.Stride,
                                       cols.pos[size_t(i)], y);
            uint8_t* px = d + size_t(i) * 4;
            if (!alphaMode) {
                std::memcpy(px, &v, 4);
            } else if ((v >> 24) != 0) {
                CompositeSample(v, px, dstHadAlpha);
            }
        }
    }
}

// For example 100 to 50 gives 8192 and 100 to 300 gives Round(1365.33) = 1365.
int32_t ScaleStep(int from, int to)
{
    // A step beyond 32 bits only happens when shrinking to a sliver; the walk clamps it anyway.
    return static_cast<int32_t>(std::min<int64_t>(platform::Round(double(from) / to * 4096.0), INT32_MAX));
}

namespace internal {

// Equal sizes pass rows straight from fill to emit through one row buffer; otherwise the source
// goes into a bordered 32-bit temporary at offset (2, 2).
void ScaleOpaqueRows(int srcW, int srcH, int dstW, int dstH, const RowFill& fill, const RowSink& emit)
{
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        return;
    std::vector<uint8_t> row(size_t(dstW) * 4);
    if (srcW == dstW && srcH == dstH) {
        for (int y = 0; y < srcH; ++y) {
            fill(y, row.data());
            emit(y, row.data());
        }
        return;
    }
    // Equal to the bilinear radius from SamplerOf, so positions and clamping match the scaled
    // drawing.
    const int r = 2;  // the bilinear sampler's border
    PixelBufferView temp;
    NewPixelBuffer(srcW + 2 * r, srcH + 2 * r, platform::TPixelFormat::pf32bit, temp);
    for (int y = 0; y < srcH; ++y)
        fill(y, temp.Row(y + r) + r * 4);
    ExtendPixelBufferEdges(temp, r, 0);
    ReadyWeights();
    const AxisWalk cols = Walk(dstW, r, ScaleStep(srcW, dstW), temp.Width, 2);
    const AxisWalk rows = Walk(dstH, r, ScaleStep(srcH, dstH), temp.Height, 2);
    for (int j = 0; j < dstH; ++j) {
        BilinearRow(temp.Row(rows.offset[size_t(j)]), temp.Stride, cols, rows.pos[size_t(j)], dstW, row.data());
        emit(j, row.data());
    }
}

}  // namespace internal

void DrawPixelBufferScaled(PixelBufferView& dst, const PixelBufferView& src, float alpha)
{
    // Alpha in 1/256 steps: 0.5 becomes 128; values that round to 0 or below draw nothing, and
    // values above 1.0 are capped at 256.
    int a = static_cast<int>(platform::Round(static_cast<double>(alpha) * 256.0));
    if (a <= 0 || dst.Width <= 0 || dst.Height <= 0 || src.Width <= 0 || src.Height <= 0)
        return;
    a = std::min(a, 256);
    // Equal sizes need no resampling and go to the blend, which takes the alpha directly.
    if (dst.Width == src.Width && dst.Height == src.Height) {
        BlendPixelBuffer(dst, src, a);
        return;
    }
    PixelSampler sampler = nullptr;
    const int r = SamplerOf(src, sampler);
    PixelBufferView temp;
    NewPixelBuffer(src.Width + 2 * r, src.Height + 2 * r, platform::TPixelFormat::pf32bit, temp);
    PixelBufferView inner;
    // The rectangle lies inside temp and is non-empty, so the result is not checked.
    SubPixelBuffer(temp, r, r, src.Width, src.Height, inner);
    CopyPixelBufferAlpha(inner, src, a);
    // ResamplePixelBuffer decides alpha mode from temp, so the flag set on the inner view is
    // carried over.
    temp.HasAlpha = inner.HasAlpha;
    // Replicates the edge pixels into the border so that neighbourhoods near an edge read copies
    // of the edge.
    ExtendPixelBufferEdges(temp, r, 0);
    const int32_t xStep = ScaleStep(src.Width, dst.Width);
    const int32_t yStep = ScaleStep(src.Height, dst.Height);
    ResamplePixelBuffer(dst, temp, r, xStep, yStep, sampler);
    FreePixelBuffer(temp);
}

}  // namespace imaging
