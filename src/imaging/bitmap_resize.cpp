/*
 * Holds two independent resize paths. ResizeBitmapTo converts other formats to 24-bit, feeds the
 * rows to internal::ScaleOpaqueRows as opaque 32-bit pixels, and writes the scaled result back as
 * 24-bit. ResampleBitmap runs a separable triangle filter built by TriangleWeights: a horizontal
 * pass into an int buffer, then a vertical pass, with weights in 14-bit fixed point. ScaleBitmap
 * turns a factor into a target size for ResampleBitmap.
 */
#include "imaging/bitmap_resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/pixel_scaler.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"

namespace imaging {

namespace {

using platform::TBitmap;
using platform::TPixelFormat;

// Contributions of the source pixels to one target pixel along an axis, weights in 1/16384.
struct Contribution {
    // Index of the source pixel that weights[0] applies to; the other weights cover the pixels
    // that follow it in order.
    int first = 0;
    std::vector<int> weights;
};

std::vector<Contribution> TriangleWeights(int from, int to)
{
    std::vector<Contribution> result(static_cast<size_t>(to));
    const double scale = double(to) / from;
    // Shrinking widens the filter so that every source pixel is heard.
    const double support = scale < 1.0 ? 1.0 / scale : 1.0;
    for (int i = 0; i < to; ++i) {
        // Centre of target pixel i in source coordinates. For 100 to 50, scale is 0.5 and support
        // is 2; i = 0 gives centre 1.0, lo = floor(-1) clamped to 0, hi = ceil(3) = 3, and raw
        // weights 0.75, 0.75, 0.25 and 0.
        const double centre = (i + 0.5) / scale;
        int lo = static_cast<int>(std::floor(centre - support));
        int hi = static_cast<int>(std::ceil(centre + support));
        // Clamping drops the taps that would fall outside the source; dividing by total below
        // brings the weights back to a sum of 1.
        lo = std::max(lo, 0);
        hi = std::min(hi, from - 1);
        std::vector<double> w;
        double total = 0;
        for (int j = lo; j <= hi; ++j) {
            const double t = std::fabs((j + 0.5 - centre) / support);
            const double v = t < 1.0 ? 1.0 - t : 0.0;
            w.push_back(v);
            total += v;
        }
        Contribution& c = result[static_cast<size_t>(i)];
        if (total <= 0) {
            // Only possible at an edge: take the nearest pixel.
            c.first = std::clamp(static_cast<int>(centre), 0, from - 1);
            c.weights = {16384};
            continue;
        }
        c.first = lo;
        int sum = 0;
        for (double v : w) {
            // Continuing the 100-to-50 example: 0.75/1.75 of 16384 rounds to 7022 twice and
            // 0.25/1.75 rounds to 2341. That sums to 16385, so the first 7022 takes the -1 and
            // becomes 7021.
            c.weights.push_back(static_cast<int>(std::lround(v / total * 16384.0)));
            sum += c.weights.back();
        }
        // Put the rounding remainder on the heaviest weight so that flat areas stay flat.
        auto heaviest = std::max_element(c.weights.begin(), c.weights.end());
        *heaviest += 16384 - sum;
    }
    return result;
}

// Adding 8192, half of 16384, before the shift rounds to nearest. For example, 200 x 16384 + 8191
// still yields 200.
uint8_t Fixed14ToByte(int v) { return static_cast<uint8_t>(std::clamp((v + 8192) >> 14, 0, 255)); }

}  // namespace

void ResizeBitmapTo(const TBitmap& source, TBitmap& target, int width, int height)
{
    if (width < 1 || height < 1)
        throw platform::EInvalidGraphic("缩放尺寸无效: " + std::to_string(width) + "x" + std::to_string(height));
    if (source.Empty())
        throw platform::EInvalidGraphic("缩放的图像为空!");
    // Points either at the source or, for formats other than 24 and 32 bits, at a 24-bit copy, so
    // the source itself is never converted.
    const TBitmap* rows = &source;
    TBitmap converted;
    if (source.PixelFormat() != TPixelFormat::pf24bit && source.PixelFormat() != TPixelFormat::pf32bit) {
        converted = source;
        converted.SetPixelFormat(TPixelFormat::pf24bit);
        rows = &converted;
    }
    // Bytes per source pixel, 3 or 4, so the reader below steps over any fourth byte of a 32-bit
    // source.
    const int step = rows->BitCount() / 8;
    TBitmap result(width, height, TPixelFormat::pf24bit);
    // The result takes the target's transparency and resolution, not the source's.
    result.Transparent = target.Transparent;
    result.TransparentColor = target.TransparentColor;
    result.HorzResolution = target.HorzResolution;
    result.VertResolution = target.VertResolution;
    // The scaler's 32-bit pixels, opaque, straight from and to the 24-bit rows.
    internal::ScaleOpaqueRows(
        rows->Width(), rows->Height(), width, height,
        [&](int y, uint8_t* d) {
            const uint8_t* s = rows->ScanLine(y);
            for (int x = 0; x < rows->Width(); ++x, s += step, d += 4) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                // Every pixel handed to the scaler is opaque; the writer below drops whatever
                // fourth byte the scaler returns.
                d[3] = 255;
            }
        },
        [&](int y, const uint8_t* s) {
            uint8_t* d = result.ScanLine(y);
            for (int x = 0; x < width; ++x, s += 4, d += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        });
    // Target is assigned only at the end, so an exception raised earlier leaves it unchanged.
    target = std::move(result);
}

void ResizeBitmap(TBitmap& bitmap, int width, int height)
{
    TBitmap resized;
    resized.Transparent = bitmap.Transparent;
    resized.TransparentColor = bitmap.TransparentColor;
    resized.HorzResolution = bitmap.HorzResolution;
    resized.VertResolution = bitmap.VertResolution;
    // Bitmap's attributes were copied into resized above because ResizeBitmapTo takes them from
    // its target.
    ResizeBitmapTo(bitmap, resized, width, height);
    bitmap = std::move(resized);
}

void ResampleBitmap(TBitmap& bitmap, int width, int height, bool to24Bit)
{
    if (width < 0 || height < 0)
        throw platform::EInvalidGraphic("缩放尺寸无效: " + std::to_string(width) + "x" + std::to_string(height));
    // Alpha survives only for a 32-bit input when to24Bit is false; channels below follows from
    // this as 4 or 3.
    const bool keepAlpha = !to24Bit && bitmap.PixelFormat() == TPixelFormat::pf32bit;
    const TPixelFormat pf = keepAlpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
    bitmap.SetPixelFormat(pf);
    // The format conversion above still applies when the size is unchanged.
    if (width == bitmap.Width() && height == bitmap.Height())
        return;
    TBitmap result(width, height, pf);
    result.Transparent = bitmap.Transparent;
    result.TransparentColor = bitmap.TransparentColor;
    result.HorzResolution = bitmap.HorzResolution;
    result.VertResolution = bitmap.VertResolution;
    // A zero side on either bitmap yields an empty result carrying the attributes. It also keeps
    // TriangleWeights from dividing by a zero source size.
    if (result.Empty() || bitmap.Empty()) {
        bitmap = std::move(result);
        return;
    }
    const int channels = keepAlpha ? 4 : 3;
    const std::vector<Contribution> across = TriangleWeights(bitmap.Width(), width);
    const std::vector<Contribution> down = TriangleWeights(bitmap.Height(), height);

    // Horizontal pass into 32-bit intermediates, then the vertical pass.
    std::vector<int> middle(static_cast<size_t>(width) * bitmap.Height() * channels);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        // Middle holds width x source height x channels values, and row y starts at offset y x
        // width x channels.
        int* out = &middle[static_cast<size_t>(y) * width * channels];
        for (int x = 0; x < width; ++x) {
            const Contribution& c = across[static_cast<size_t>(x)];
            for (int k = 0; k < channels; ++k) {
                int acc = 0;
                for (size_t j = 0; j < c.weights.size(); ++j)
                    acc += row[(c.first + static_cast<int>(j)) * channels + k] * c.weights[j];
                // Each intermediate value is already rounded to 0..255, so the vertical sums of
                // value times weight stay far inside int.
                out[x * channels + k] = Fixed14ToByte(acc);
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        const Contribution& c = down[static_cast<size_t>(y)];
        uint8_t* out = result.ScanLine(y);
        // Each channel of each column is filtered on its own, so a row is treated as width x
        // channels independent values.
        for (int x = 0; x < width * channels; ++x) {
            int acc = 0;
            for (size_t j = 0; j < c.weights.size(); ++j)
                acc += middle[(static_cast<size_t>(c.first) + j) * width * channels + x] * c.weights[j];
            out[x] = Fixed14ToByte(acc);
        }
    }
    bitmap = std::move(result);
}

void ScaleBitmap(TBitmap& bitmap, bool to24Bit, double factor)
{
    // Truncates the scaled size, so width 101 with factor 0.5 gives 50. The bounds check below
    // runs on the 64-bit values before the narrowing to int.
    const int64_t w = platform::Trunc(bitmap.Width() * factor);
    const int64_t h = platform::Trunc(bitmap.Height() * factor);
    if (w < 0 || h < 0 || w > TBitmap::kMaxSide || h > TBitmap::kMaxSide)
        throw platform::EInvalidGraphic("缩放尺寸无效: " + std::to_string(w) + "x" + std::to_string(h));
    ResampleBitmap(bitmap, static_cast<int>(w), static_cast<int>(h), to24Bit);
}

}  // namespace imaging
