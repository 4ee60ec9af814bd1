#pragma once
// Bitmaps scripts make and change (BitmapData), shared by both script machines: the
// pixels, kept premultiplied as the reference player keeps them (so reading back a pixel
// of low alpha loses precision as it does there), and every operation on them. Pixels
// outside the bitmap are never touched; what comes in from scripts is clipped here.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "flash/display/stage_state.h"
#include "flash/movie/swf_geometry.h"
#include "flash/movie/swf_records.h"
#include "flash/render/bitmap_filters.h"

namespace flash {

class Movie;
struct DisplayObject;

// Channel bits as scripts give them.
enum BitmapChannel : uint32_t { kRedChannel = 1, kGreenChannel = 2, kBlueChannel = 4, kAlphaChannel = 8 };

class BitmapData {
public:
    // nullptr past the reference player's limits (FilterLimits::BitmapFits). fill is
    // straight ARGB; a bitmap without alpha keeps its pixels opaque.
    static std::shared_ptr<BitmapData> Create(int64_t width, int64_t height, bool transparent, uint32_t fill);

    // No pixels at all: what an embedded bitmap of no size gives scripts.
    static std::shared_ptr<BitmapData> Empty(bool transparent) {
        return std::shared_ptr<BitmapData>(new BitmapData(0, 0, transparent));
    }

    // Pixels already premultiplied (decoded pictures, whose decoder bounds their area, so
    // only an empty or mismatched picture gives nullptr).
    static std::shared_ptr<BitmapData> FromPremultiplied(int64_t width, int64_t height, bool transparent,
                                                         const std::vector<uint32_t>& pixels);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Transparent() const { return transparent_; }
    PixelRect Rect() const { return {0, 0, width_, height_}; }
    PixelView View() { return {width_, height_, width_, pixels_.data()}; }
    const uint32_t* Pixels() const { return pixels_.data(); }
    uint32_t Premultiplied(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }

    // Straight ARGB; 0 outside.
    uint32_t GetPixel32(int x, int y) const;
    uint32_t GetPixel(int x, int y) const { return GetPixel32(x, y) & 0xFFFFFF; }
    void SetPixel32(int x, int y, uint32_t argb);
    // Keeps the pixel's alpha.
    void SetPixel(int x, int y, uint32_t rgb);

    void FillRect(const PixelRect& rect, uint32_t argb);
    // source's rect laid at (destX, destY). alpha, when given, scales the source's alpha by
    // its own alpha at alphaX/alphaY (the rect's corner's place on it). mergeAlpha lays the
    // source over the pixels there instead of replacing them.
    void CopyPixels(const BitmapData& source, const PixelRect& rect, int destX, int destY,
                    const BitmapData* alpha = nullptr, int alphaX = 0, int alphaY = 0, bool mergeAlpha = false);
    // One channel of source into one channel of this (channel bits, one each).
    void CopyChannel(const BitmapData& source, const PixelRect& rect, int destX, int destY, uint32_t sourceChannel,
                     uint32_t destChannel);
    void ApplyColorTransform(const PixelRect& rect, const ColorTransform& transform);
    // The filter engine on source's rect, laid at (destX, destY).
    void ApplyFilter(const BitmapData& source, const PixelRect& rect, int destX, int destY, const BitmapFilter& filter);
    // Random values low..high in the channels named; grayScale puts one value in red, green
    // and blue. The same seed gives the same pixels.
    void Noise(int32_t seed, int low, int high, uint32_t channels, bool grayScale);
    struct PerlinParams {
        double baseX = 1, baseY = 1;
        int octaves = 1;
        int32_t seed = 0;
        bool stitch = false, fractalNoise = false;
        uint32_t channels = kRedChannel | kGreenChannel | kBlueChannel;
        bool grayScale = false;
        std::vector<std::pair<double, double>> offsets;  // per octave; missing ones are 0
    };
    void PerlinNoise(const PerlinParams& params);
    // Walks rect's pixels in a scattered order that visits each once, from the place seed
    // names: replaces the pixel there and the next numPixels by source's or, when source is
    // this bitmap, by fillColor. Returns the seed of the last place, so that calls with the
    // returned seed go on where the last one stopped.
    int32_t PixelDissolve(const BitmapData& source, const PixelRect& rect, int destX, int destY, int32_t seed,
                          int64_t numPixels, uint32_t fillColor);
    // operation: "<", "<=", ">", ">=", "==", "!="; false for another. Pixels of source
    // whose (pixel & mask) passes against (threshold & mask) become color; the others
    // source's pixel when copySource. count receives how many passed.
    bool Threshold(const BitmapData& source, const PixelRect& rect, int destX, int destY, std::string_view operation,
                   uint32_t threshold, uint32_t color, uint32_t mask, bool copySource, int64_t& count);
    // Per channel: (source * multiplier + this * (256 - multiplier)) / 256.
    void Merge(const BitmapData& source, const PixelRect& rect, int destX, int destY, uint32_t redMultiplier,
               uint32_t greenMultiplier, uint32_t blueMultiplier, uint32_t alphaMultiplier);
    // Each channel looked up in its table (256 ARGB values; none: the channel stays) and the
    // four looked-up values summed.
    using Palette = std::optional<std::array<uint32_t, 256>>;
    void PaletteMap(const BitmapData& source, const PixelRect& rect, int destX, int destY, const Palette& red,
                    const Palette& green, const Palette& blue, const Palette& alpha);
    void Scroll(int dx, int dy);
    void FloodFill(int x, int y, uint32_t argb);
    // The smallest rectangle holding every pixel whose (pixel & mask) is (findColor) or is
    // not (!findColor) color.
    PixelRect ColorBoundsRect(uint32_t mask, uint32_t color, bool findColor) const;
    // Whether a pixel of rect (in this bitmap's space) has alpha at least alphaThreshold.
    bool HitRect(const PixelRect& rect, uint32_t alphaThreshold) const;
    // Whether this bitmap at (x, y) and other at (otherX, otherY) have pixels over their
    // thresholds at the same place.
    bool HitBitmap(int x, int y, uint32_t alphaThreshold, const BitmapData& other, int otherX, int otherY,
                   uint32_t otherThreshold) const;
    // BitmapData.compare: 0 when equal, -3 for other widths, -4 for other heights, else 1 and
    // the differences in difference.
    int Compare(const BitmapData& other, std::shared_ptr<BitmapData>& difference) const;

    // Draws a display object (its own matrix and colour transform left out) or another
    // bitmap through the renderer. matrix: the source's pixels to this bitmap's pixels.
    struct DrawParams {
        Matrix matrix;
        ColorTransform colorTransform;
        BlendMode blendMode = BlendMode::Normal;
        std::optional<PixelRect> clip;
        bool smoothing = false;
        // Where the object sits: the stage's root and the object's space to the root's
        // twips, for the clips that mask it.
        const DisplayObject* scene = nullptr;
        Matrix objectToScene;
    };
    // scriptBitmaps: the stage's, for the bitmaps the object shows.
    void DrawObject(const Movie& movie, const DisplayObject& object, const DrawParams& params,
                    const ScriptBitmaps* scriptBitmaps);
    void DrawBitmap(const Movie& movie, const BitmapData& source, const DrawParams& params);

private:
    BitmapData(int width, int height, bool transparent)
        : width_(width), height_(height), transparent_(transparent), pixels_(size_t(width) * height) {}
    uint32_t& At(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
    // Stored form of a straight ARGB pixel (opaque in a bitmap without alpha).
    uint32_t Store(uint32_t argb) const;

    int width_, height_;
    bool transparent_;
    std::vector<uint32_t> pixels_;
};

// Straight and premultiplied ARGB at the reference player's precision.
uint32_t Premultiply(uint32_t argb);
uint32_t Unpremultiply(uint32_t premultiplied);

// The pixels of the stage's bitmap id to change (nullptr when there is none), copied first
// while anything else may read them: a saved state for seeks, or a frame being painted.
BitmapData* WritableBitmap(StageState& state, uint32_t id);

// Where a source rectangle laid at (destX, destY) meets both bitmaps: the rect shrinks
// and the point moves with it; false when nothing is left.
bool ClipTransfer(PixelRect& rect, int& destX, int& destY, int sourceWidth, int sourceHeight, int destWidth,
                  int destHeight);

}  // namespace flash
