#pragma once
// The reference player's bitmap filters (blur, drop shadow, glow, bevel, gradient glow
// and bevel, colour matrix, convolution, displacement map) on premultiplied 32-bit
// pixels. Free of the drawing library and of the display model: filters of placed
// objects, of cached bitmaps and of scripts' applyFilter all come here.
#include <array>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace flash {

// Premultiplied 0xAARRGGBB pixels in native byte order; stride counts pixels.
struct PixelView {
    int width = 0, height = 0, stride = 0;
    uint32_t* pixels = nullptr;
    uint32_t* Row(int y) const { return pixels + size_t(y) * stride; }
};

// A colour with straight (not premultiplied) alpha.
struct FilterColor {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Bounds the reference player keeps filter parameters in, in one place so that a
// drawing budget can tighten them.
struct FilterLimits {
    static constexpr double kMaxBlur = 255;      // per axis, before scaling to device pixels
    static constexpr int kMaxQuality = 15;       // passes of the box blur
    static constexpr double kMaxStrength = 255;
    static constexpr int kMaxKernelSide = 15;    // convolution matrix columns or rows
    // A filtered or cached bitmap larger than this is not drawn at all.
    static constexpr int kMaxBitmapSide = 8191;
    static constexpr int64_t kMaxBitmapPixels = 16777215;
    static bool BitmapFits(int64_t width, int64_t height) {
        return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
               width * height <= kMaxBitmapPixels;
    }
};

// Angles are in radians, clockwise on screen (y points down); blur radii and distances
// in filter units, which FilterSpace turns into pixels.
struct BlurFilter {
    double blurX = 4, blurY = 4;
    int quality = 1;
};

struct DropShadowFilter {
    double distance = 4, angle = 0.7853981633974483;
    FilterColor color{0, 0, 0, 255};
    double blurX = 4, blurY = 4, strength = 1;
    int quality = 1;
    bool inner = false, knockout = false, hideObject = false;
};

struct GlowFilter {
    FilterColor color{255, 0, 0, 255};
    double blurX = 6, blurY = 6, strength = 2;
    int quality = 1;
    bool inner = false, knockout = false, hideObject = false;
};

enum class BevelType : uint8_t { Inner, Outer, Full };

struct BevelFilter {
    double distance = 4, angle = 0.7853981633974483;
    FilterColor highlight{255, 255, 255, 255}, shadow{0, 0, 0, 255};
    double blurX = 4, blurY = 4, strength = 1;
    int quality = 1;
    BevelType type = BevelType::Inner;
    bool knockout = false;
};

// Gradient glows and bevels take their colour from a ramp: a glow maps its strength
// (0 far out, 255 at the object) onto it, a bevel its side (0 highlight, 128 flat,
// 255 shadow).
struct GradientFilterParams {
    double distance = 4, angle = 0.7853981633974483;
    std::vector<FilterColor> colors;
    std::vector<uint8_t> ratios;  // one per colour
    double blurX = 4, blurY = 4, strength = 1;
    int quality = 1;
    BevelType type = BevelType::Inner;
    bool knockout = false;
};
struct GradientGlowFilter : GradientFilterParams {};
struct GradientBevelFilter : GradientFilterParams {};

// Rows of five: red, green, blue, alpha and an offset in 0..255 units; works on
// unpremultiplied colour.
struct ColorMatrixFilter {
    std::array<float, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
};

struct ConvolutionFilter {
    int matrixX = 0, matrixY = 0;
    std::vector<float> matrix;  // row by row, matrixX * matrixY values
    float divisor = 1, bias = 0;
    bool preserveAlpha = true, clamp = true;
    FilterColor color{0, 0, 0, 0};  // what lies beyond the source when not clamping
};

// The map's own pixels, kept with the filter (scripts may change their bitmap later).
struct DisplacementMapImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // premultiplied, like every bitmap
};

enum class DisplacementMode : uint8_t { Wrap, Clamp, Ignore, Color };

struct DisplacementMapFilter {
    std::shared_ptr<const DisplacementMapImage> map;
    int mapX = 0, mapY = 0;             // where the map's corner lies on the source
    uint8_t componentX = 0, componentY = 0;  // channel bits: 1 red, 2 green, 4 blue, 8 alpha
    double scaleX = 0, scaleY = 0;
    DisplacementMode mode = DisplacementMode::Wrap;
    FilterColor color{0, 0, 0, 0};
};

struct ShaderSetup;

// A Pixel Bender kernel run over the pixels (see shader_drawing.h), which may reach as far
// as its extensions beyond them.
struct ShaderFilter {
    std::shared_ptr<const ShaderSetup> shader;
    int left = 0, top = 0, right = 0, bottom = 0;
};

using BitmapFilter = std::variant<BlurFilter, DropShadowFilter, GlowFilter, BevelFilter, GradientGlowFilter,
                                  GradientBevelFilter, ColorMatrixFilter, ConvolutionFilter, DisplacementMapFilter,
                                  ShaderFilter>;

// Where a filter works: device pixels per filter unit along each axis (filters of placed
// objects follow the stage's scale, not the object's), and the source's own rectangle
// inside the image, which the image's margin surrounds.
struct FilterSpace {
    double scaleX = 1, scaleY = 1;
    // Shadows and bevels of placed objects move by whole pixels in the reference player;
    // in bitmaps (applyFilter) they move by fractions too.
    bool wholePixelMoves = false;
    int sourceX = 0, sourceY = 0;
    int sourceWidth = -1, sourceHeight = -1;  // -1: the whole image
};

// How many pixels beyond the source the filter's result may reach on each side.
struct FilterSpread {
    int left = 0, top = 0, right = 0, bottom = 0;
    FilterSpread& operator+=(const FilterSpread& o) {
        left += o.left;
        top += o.top;
        right += o.right;
        bottom += o.bottom;
        return *this;
    }
};

FilterSpread SpreadOf(const BitmapFilter& filter, const FilterSpace& space = {});
FilterSpread SpreadOf(const std::vector<BitmapFilter>& filters, const FilterSpace& space = {});

// Filters the image in place. The image must hold the spread around the source.
void ApplyFilter(PixelView image, const BitmapFilter& filter, const FilterSpace& space = {});

// A rectangle of whole pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// BitmapData.generateFilterRect: what applyFilter with this filter changes around a source
// rectangle.
PixelRect FilterRect(const PixelRect& source, const BitmapFilter& filter);
// BitmapData.applyFilter: the source rectangle filtered (the filter sees the source's
// pixels around it, and transparency beyond the source) and laid with its corner at
// (destX, destY) of dest, all clipped to dest. What the filter spreads beyond the rectangle
// shows only on the sides where the rectangle reaches the source's edge. Source and dest
// may be the same pixels.
// An opaque dest (a bitmap without alpha) keeps its alpha full: what the filter made
// transparent shows as black.
void ApplyFilterToBitmap(PixelView source, const PixelRect& sourceRect, PixelView dest, int destX, int destY,
                         const BitmapFilter& filter, bool opaqueDest = false);

// The work of a filter on an image of `pixels` pixels, in samples visited, as ApplyFilter
// does it: what a drawing budget weighs filters by.
int64_t FilterWork(const BitmapFilter& filter, int64_t pixels);
int64_t FilterWork(const std::vector<BitmapFilter>& filters, int64_t pixels);

// The filters worked economically: each run of plain blurs merged into one, and every blur
// of more than `passes` passes cut to that many, its box widened so that it spreads as far
// (the same variance). It looks much the same at a fraction of the work.
std::vector<BitmapFilter> EconomicalFilters(const std::vector<BitmapFilter>& filters, int passes,
                                            const FilterSpace& space = {});

// The box blur alone, along each axis by a width in pixels (fractional widths weigh the
// outermost pixels in part), repeated `passes` times.
void BoxBlur(PixelView image, double width, double height, int passes);

}  // namespace flash
