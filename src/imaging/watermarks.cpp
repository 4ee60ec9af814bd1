/*
 * Works out where a watermark goes on a frame and blends it in. DrawPictureWatermark loads a file
 * and hands the bitmap to DrawBitmapWatermark. That function scales it, picks its top-left point
 * with WatermarkPlacement and calls BlendBitmap. BlendBitmap builds a TPreparedWatermark with the
 * key colour, rotation and 24-bit pixels, and StampWatermark mixes it into the frame pixel by
 * pixel, clipping at the frame's edges. A caller stamping many frames can prepare once and call
 * StampWatermark for each.
 */
#include "imaging/watermarks.h"

#include "imaging/bitmap_resize.h"
#include "imaging/bitmap_rotate.h"
#include "imaging/picture_loading.h"
#include "utility/utility_unit.h"

namespace imaging {

namespace {

using platform::TBitmap;
using platform::TPixelFormat;

}  // namespace

int WatermarkRandom(int range)
{
    return utility::Random(range);
}

// Edge positions align the mark with that edge, and centre ones use (frame - size) / 2; for
// example, a 100-wide mark on a 640-wide frame gets x 270. A mark larger than the frame gets
// negative coordinates, which StampWatermark clips.
TPoint WatermarkPlacement(int position, int frameW, int frameH, int w, int h, int x, int y,
                          const TRandomRange& random)
{
    const int W = frameW, H = frameH;
    switch (position) {
    case wpMiddleLeft: return {0, (H - h) / 2};
    case wpBottomLeft: return {0, H - h};
    case wpTopCentre: return {(W - w) / 2, 0};
    case wpCentre: return {(W - w) / 2, (H - h) / 2};
    case wpBottomCentre: return {(W - w) / 2, H - h};
    case wpTopRight: return {W - w, 0};
    case wpMiddleRight: return {W - w, (H - h) / 2};
    case wpBottomRight: return {W - w, H - h};
    case wpGiven: return {x, y};
    // Each coordinate is pulled back to frame minus size when it would overrun; for example, W
    // 640, w 100 and a draw of 600 give X 540.
    case wpRandom: {
        // X is drawn before Y.
        TPoint p;
        p.X = random(W);
        if (W < p.X + w)
            p.X = W - w;
        p.Y = random(H);
        if (H < p.Y + h)
            p.Y = H - h;
        return p;
    }
    // wpTopLeft has no case of its own and lands here along with out-of-range positions.
    default:
        return {0, 0};
    }
}

void DrawBitmapWatermark(TBitmap& frame, TBitmap& watermark, int position, int x, int y, int opacity,
                         int32_t keyColor, int angle, double scalePercent, const TRandomRange& random)
{
    // Scaling comes before the wpNone test, so the caller's bitmap is scaled even when nothing is
    // drawn.
    if (scalePercent != 100.0)
        ScaleBitmap(watermark, true, scalePercent / 100.0);
    if (position == wpNone || watermark.Empty())
        return;
    const TPoint at = WatermarkPlacement(position, frame.Width(), frame.Height(), watermark.Width(),
                                         watermark.Height(), x, y, random);
    // The scale is 1.0 because the bitmap was already scaled above.
    BlendBitmap(frame, watermark, at, opacity, keyColor, angle, 1.0);
}

void DrawPictureWatermark(TBitmap& frame, const std::string& path, int position, int x, int y, int opacity,
                          int32_t keyColor, int angle, double scalePercent, const TRandomRange& random)
{
    TBitmap picture;
    LoadPictureBitmap(path, picture, TPixelFormat::pf24bit, true);
    DrawBitmapWatermark(frame, picture, position, x, y, opacity, keyColor, angle, scalePercent, random);
}

void BlendBitmap(TBitmap& frame, TBitmap& watermark, TPoint pos, int opacity, int32_t keyColor, int angle,
                 double scale)
{
    if (scale != 1.0)
        ScaleBitmap(watermark, true, scale);
    // An empty watermark has no top-left pixel to take the key from, and nothing to draw.
    if (watermark.Empty())
        return;
    StampWatermark(frame, PrepareWatermark(watermark, opacity, keyColor, angle), pos);
}

TPreparedWatermark PrepareWatermark(const TBitmap& watermark, int opacity, int32_t keyColor, int angle)
{
    TPreparedWatermark mark;
    mark.Key = keyColor == -1 ? watermark.GetPixel(0, 0) : static_cast<platform::TColor>(keyColor);
    mark.Opacity = opacity;
    if (angle != 0)
        RotateBitmapTo(watermark, mark.Turned, mark.Key, angle);
    else
        mark.Turned = watermark;
    // Forcing 24-bit after rotation gives StampWatermark the 3 bytes per pixel it reads, whatever
    // format the input had.
    mark.Turned.SetPixelFormat(TPixelFormat::pf24bit);
    return mark;
}

void StampWatermark(TBitmap& frame, const TPreparedWatermark& mark, TPoint pos)
{
    const TBitmap& turned = mark.Turned;
    frame.SetPixelFormat(TPixelFormat::pf24bit);
    const int opacity = mark.Opacity;
    const int keep = 100 - opacity;
    for (int r = 0; r < turned.Height(); ++r) {
        // 64-bit sums keep pos plus the offset from overflowing. Rows and columns outside the
        // frame are skipped, which clips the mark.
        const int64_t fy = int64_t(pos.Y) + r;
        if (fy < 0 || fy >= frame.Height())
            continue;
        const uint8_t* s = turned.ScanLine(r);
        uint8_t* d = frame.ScanLine(static_cast<int>(fy));
        for (int c = 0; c < turned.Width(); ++c) {
            const int64_t fx = int64_t(pos.X) + c;
            if (fx < 0 || fx >= frame.Width())
                continue;
            const uint8_t* sp = s + c * 3;
            // The bytes are blue, green, red, so this packs 0xRRGGBB for RgbToColor to compare
            // with the key.
            if (RgbToColor(sp[2] << 16 | sp[1] << 8 | sp[0]) == mark.Key)
                continue;
            uint8_t* dp = d + fx * 3;
            // For example, opacity 30, frame byte 200 and watermark byte 100 give (70 * 200 + 30 *
            // 100) / 100 = 170. ClampByte keeps opacities outside 0 to 100 within a byte.
            for (int k = 2; k >= 0; --k)
                dp[k] = static_cast<uint8_t>(ClampByte((keep * dp[k] + opacity * sp[k]) / 100));
        }
    }
}

}  // namespace imaging
