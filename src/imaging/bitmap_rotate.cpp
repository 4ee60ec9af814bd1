/*
 * Rotates bitmaps as 24-bit. Whole quarter turns go through QuarterTurns, which copies pixels by
 * index into a bitmap whose sides are swapped where needed. Any other angle is sampled bilinearly
 * from the source into a bitmap sized to the turned bounding box. NewLike gives each result the
 * source's transparency and resolution.
 */
#include "imaging/bitmap_rotate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/delphi_math.h"

namespace imaging {

namespace {

using platform::TBitmap;
using platform::TPixelFormat;

TBitmap NewLike(const TBitmap& model, int width, int height)
{
    TBitmap result(width, height, TPixelFormat::pf24bit);
    result.Transparent = model.Transparent;
    result.TransparentColor = model.TransparentColor;
    result.HorzResolution = model.HorzResolution;
    result.VertResolution = model.VertResolution;
    return result;
}

// Quarter turns clockwise (1, 2 or 3), pixel for pixel.
TBitmap QuarterTurns(const TBitmap& src, int turns)
{
    const int w = src.Width(), h = src.Height();
    // One or three turns swap width and height, so a 4x2 picture turned once becomes 2x4.
    TBitmap dst = NewLike(src, turns == 2 ? w : h, turns == 2 ? h : w);
    for (int y = 0; y < dst.Height(); ++y) {
        uint8_t* d = dst.ScanLine(y);
        for (int x = 0; x < dst.Width(); ++x, d += 3) {
            int sx, sy;
            if (turns == 1) {         // clockwise: the left column becomes the top row
                sx = y;
                sy = h - 1 - x;
            } else if (turns == 2) {
                sx = w - 1 - x;
                sy = h - 1 - y;
            } else {
                // Three turns: the source's top row becomes the left column, with the source's
                // right end at the top.
                sx = w - 1 - y;
                sy = x;
            }
            const uint8_t* s = src.ScanLine(sy) + sx * 3;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
    return dst;
}

}  // namespace

void RotateBitmap(TBitmap& bitmap, platform::TColor background, double angle)
{
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    // A non-finite angle returns after the 24-bit conversion, leaving the pixels unturned.
    if (angle == 0.0 || bitmap.Empty() || !std::isfinite(angle))
        return;
    const double turns = angle / 90.0;
    if (turns == std::floor(turns)) {
        // Brings any whole number of turns, negatives included, into 0..3. For example, -90
        // degrees gives turns = -1, fmod gives -1, adding 4 gives 3, and fmod keeps 3, i.e. three
        // clockwise quarter turns.
        const int q = static_cast<int>(std::fmod(std::fmod(turns, 4.0) + 4.0, 4.0));
        if (q != 0)
            bitmap = QuarterTurns(bitmap, q);
        return;
    }
    const double rad = angle * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const int w = bitmap.Width(), h = bitmap.Height();
    // Bounding box of the turned rectangle. For 100x50 at 30 degrees, the width is 100 x 0.866 +
    // 50 x 0.5 = 111.6, rounded to 112, and the height is 100 x 0.5 + 50 x 0.866 = 93.3, rounded
    // to 93.
    const int64_t nw = std::max<int64_t>(1, platform::Round(std::fabs(w * c) + std::fabs(h * s)));
    const int64_t nh = std::max<int64_t>(1, platform::Round(std::fabs(w * s) + std::fabs(h * c)));
    // Sides are capped at kMaxSide, so an oversized turned picture is cropped around its centre
    // rather than raising.
    TBitmap dst = NewLike(bitmap, static_cast<int>(std::min<int64_t>(nw, TBitmap::kMaxSide)),
                          static_cast<int>(std::min<int64_t>(nh, TBitmap::kMaxSide)));
    // Background bytes laid out blue, green, red, in the same order as the pixel bytes.
    const uint8_t bg[3] = {platform::GetBValue(background), platform::GetGValue(background),
                           platform::GetRValue(background)};
    const double cx = dst.Width() / 2.0, cy = dst.Height() / 2.0;
    for (int y = 0; y < dst.Height(); ++y) {
        uint8_t* d = dst.ScanLine(y);
        const double dy = y + 0.5 - cy;
        for (int x = 0; x < dst.Width(); ++x, d += 3) {
            const double dx = x + 0.5 - cx;
            // Screen y points down, so this inverse of a clockwise turn maps back into the source.
            const double u = dx * c + dy * s + w / 2.0 - 0.5;
            const double v = -dx * s + dy * c + h / 2.0 - 0.5;
            const double fu = std::floor(u), fv = std::floor(v);
            const int x0 = static_cast<int>(fu), y0 = static_cast<int>(fv);
            // An x0 or y0 of -1 is still blended, because its right or lower neighbour is column
            // or row 0; only points wholly past an edge take the plain background.
            if (x0 < -1 || y0 < -1 || x0 >= w || y0 >= h) {
                d[0] = bg[0];
                d[1] = bg[1];
                d[2] = bg[2];
                continue;
            }
            // Bilinear over the four neighbours; those outside the picture are background,
            // which is what smooths the turned edges.
            const double ax = u - fu, ay = v - fv;
            double acc[3] = {0, 0, 0};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    // Bilinear weight of neighbour (i, j). For example, ax 0.25 and ay 0.5 give
                    // 0.375, 0.125, 0.375 and 0.125, which sum to 1.
                    const double wgt = (i ? ax : 1 - ax) * (j ? ay : 1 - ay);
                    const int sx = x0 + i, sy = y0 + j;
                    const uint8_t* p = (sx >= 0 && sy >= 0 && sx < w && sy < h) ? bitmap.ScanLine(sy) + sx * 3 : bg;
                    for (int k = 0; k < 3; ++k)
                        acc[k] += wgt * p[k];
                }
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<uint8_t>(std::clamp(std::lround(acc[k]), 0L, 255L));
        }
    }
    bitmap = std::move(dst);
}

void RotateBitmapTo(const TBitmap& source, TBitmap& target, platform::TColor background, double angle)
{
    // Copies first, so both the format change and the turn apply to target alone.
    target = source;
    RotateBitmap(target, background, angle);
}

}  // namespace imaging
