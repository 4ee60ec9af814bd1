#pragma once
// Placing a watermark bitmap on a frame by one of twelve positions and blending it in with an
// opacity percentage, a key colour that is left out, an angle and a scale.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace imaging {

// The position choices of the main window's watermark groups.
enum TWatermarkPosition : int32_t {
    wpTopLeft = 0,
    wpMiddleLeft = 1,
    wpBottomLeft = 2,
    wpTopCentre = 3,
    wpCentre = 4,
    wpBottomCentre = 5,
    wpTopRight = 6,
    wpMiddleRight = 7,
    wpBottomRight = 8,
    wpRandom = 9,
    wpGiven = 10,
    wpNone = 11,
};

// A uniform random integer from 0 to range - 1 (0 when range is 1 or less).
using TRandomRange = std::function<int(int range)>;
// The shared generator of the utility unit, seeded from the clock at start-up.
int WatermarkRandom(int range);

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Where a w x h watermark goes on a frameW x frameH frame. Positions outside 0 to 11 count as
// top left; position 11 is never asked for here (it draws nothing).
TPoint WatermarkPlacement(int position, int frameW, int frameH, int w, int h, int x, int y,
                          const TRandomRange& random);

// Blends watermark (scaled in place first when scalePercent is not 100) into frame at the
// place the position says. The watermark's size and pixels are not kept. keyColor -1 takes the
// watermark's top-left pixel. A watermark scaled to nothing draws nothing.
void DrawBitmapWatermark(platform::TBitmap& frame, platform::TBitmap& watermark, int position, int x, int y,
                         int opacity, int32_t keyColor, int angle, double scalePercent,
                         const TRandomRange& random = WatermarkRandom);
// Loads image 0 of the picture file (transparent parts white) and draws it as above.
void DrawPictureWatermark(platform::TBitmap& frame, const std::string& path, int position, int x, int y,
                          int opacity, int32_t keyColor, int angle, double scalePercent,
                          const TRandomRange& random = WatermarkRandom);
// Blends watermark, scaled by scale and turned by angle degrees clockwise, into frame with
// its top-left corner at pos. Watermark pixels of the key colour are left out; the rest mix
// (100 - opacity) % of the frame with opacity % of the watermark, clamped to bytes.
void BlendBitmap(platform::TBitmap& frame, platform::TBitmap& watermark, TPoint pos, int opacity, int32_t keyColor,
                 int angle, double scale);

// A watermark made ready to blend: turned by its angle, at 24 bits per pixel, with the key
// colour it leaves out and its opacity. Blending needs nothing else, so frames on several
// threads can share one.
struct TPreparedWatermark {
    platform::TBitmap Turned;
    platform::TColor Key = platform::clWhite;
    int Opacity = 100;
};
// watermark must not be empty; keyColor -1 takes its top-left pixel.
TPreparedWatermark PrepareWatermark(const platform::TBitmap& watermark, int opacity, int32_t keyColor, int angle);
// Blends the prepared watermark into frame with its top-left corner at pos, as BlendBitmap
// does; frame ends 24-bit.
void StampWatermark(platform::TBitmap& frame, const TPreparedWatermark& mark, TPoint pos);

inline int ClampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// A pixel read as 0xRRGGBB into a colour value with red in the low byte.
inline platform::TColor RgbToColor(int v)
{
    return platform::RGB(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
}

}  // namespace imaging
