/*
 * Finds the largest centred rectangle of a given aspect ratio inside a bitmap and replaces the
 * bitmap with that part, copied without scaling. Transparency and resolution are carried over.
 */
#include "app/crop_to_aspect.h"

#include <algorithm>
#include <cstring>

#include "platform/delphi_math.h"
#include "platform/exceptions.h"

namespace app {

TFrameSize CroppedSize(int width, int height, int aspectW, int aspectH)
{
    if (aspectW <= 0 || aspectH <= 0)
        return {width, height};
    // Example: 800 x 480 with 4:3 gives kw = 200 and kh = 160, so k = 160 and the result is 640 x
    // 480.
    const double kw = double(width) / aspectW, kh = double(height) / aspectH;
    const double k = kh < kw ? kh : kw;  // a tie takes the width's factor
    // k never exceeds either side's factor, so the rounded sides stay within the bitmap.
    return {static_cast<int>(std::min<int64_t>(platform::Round(aspectW * k), width)),
            static_cast<int>(std::min<int64_t>(platform::Round(aspectH * k), height))};
}

void CropToAspect(platform::TBitmap& bitmap, int aspectW, int aspectH)
{
    // Checked here because CroppedSize returns the whole bitmap for such sides rather than
    // raising.
    if (aspectW <= 0 || aspectH <= 0)
        throw platform::EZeroDivide("Floating point division by zero");
    const int w = bitmap.Width(), h = bitmap.Height();
    const auto [cw, ch] = CroppedSize(w, h, aspectW, aspectH);
    // For the 800 x 480 example, left = 80 and top = 0.
    const int left = (w - cw) / 2, top = (h - ch) / 2;
    if (cw == w && ch == h)
        return;

    platform::TBitmap cropped(cw, ch, bitmap.PixelFormat());
    if (!bitmap.ColorTable().empty())
        cropped.SetColorTable(bitmap.ColorTable());
    const int bits = bitmap.BitCount();
    // From eight bits up, each row's part starts on a byte, so rows are copied with memcpy.
    // Smaller pixels go through CopyRect.
    if (bits >= 8) {
        const size_t pixelBytes = static_cast<size_t>(bits / 8);
        for (int y = 0; y < ch; ++y)
            std::memcpy(cropped.ScanLine(y), bitmap.ScanLine(top + y) + size_t(left) * pixelBytes, size_t(cw) * pixelBytes);
    } else {
        cropped.CopyRect({0, 0, cw, ch}, bitmap, {left, top, left + cw, top + ch});
    }
    // Carried over so the crop keeps the original's transparency and resolution.
    cropped.Transparent = bitmap.Transparent;
    cropped.TransparentColor = bitmap.TransparentColor;
    cropped.HorzResolution = bitmap.HorzResolution;
    cropped.VertResolution = bitmap.VertResolution;
    bitmap = std::move(cropped);
}

}  // namespace app
