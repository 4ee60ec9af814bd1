#pragma once
// What drawing one frame may cost, whatever the movie asks of it. The filter limits are the
// reference player's documented ones; the frame's totals keep any frame of a hostile movie
// bounded; the budget carries them through one frame's drawing with the work done so far
// and whether whoever asked for the picture still wants it.
#include <atomic>
#include <cstdint>

namespace flash {

struct DrawingLimits {
    // An object whose filtered bitmap would be wider or taller than this, or hold more
    // pixels, is drawn without its filters, as the reference player draws it.
    int maxFilterSide = 8191;
    int64_t maxFilterPixels = 16'777'215;
    // Blur in pixels and quality (box passes) of one filter, as the file format caps them.
    double maxBlur = 255;
    int maxPasses = 15;
    // Box passes an economical blur keeps: three already look Gaussian.
    int economyPasses = 3;
    // Pixel work of one frame, in pixels visited: by filters (one box pass over one colour
    // plane of n pixels costs n), by layers (masks, blends: the clip's pixels) and by
    // pictures (the pixels they cover). An object whose filters would pass what is left is
    // filtered economically (runs of blurs merged into one, passes cut to economyPasses,
    // the spread kept) or, when even that does not fit, without the filters that do not; a
    // layer or picture past it is left out (a blend: drawn without it).
    int64_t framePixelWork = 600'000'000;
    // Shape work of one frame: the edges of shapes, glyphs, morphs and drawings drawn, and
    // the device scanlines they cross (a stroke counts its width too). A shape that would
    // pass what is left is left out.
    int64_t frameShapeWork = 200'000'000;
};

class DrawingBudget {
public:
    // interrupted, when given, is a flag the asker sets once it no longer wants the picture.
    explicit DrawingBudget(const DrawingLimits& limits, const std::atomic<bool>* interrupted = nullptr)
        : limits_(limits), interrupted_(interrupted) {}
    const DrawingLimits& Limits() const { return limits_; }

    // Takes shape work from the frame's allowance; false, taking nothing, when it does not fit.
    bool SpendShapeWork(int64_t work) {
        if (work > limits_.frameShapeWork - shapeWorkUsed_) return false;
        shapeWorkUsed_ += work;
        return true;
    }
    int64_t PixelWorkLeft() const { return limits_.framePixelWork - pixelWorkUsed_; }
    void SpendPixelWork(int64_t work) { pixelWorkUsed_ += work; }
    int64_t ShapeWorkUsed() const { return shapeWorkUsed_; }
    int64_t PixelWorkUsed() const { return pixelWorkUsed_; }

    // True once the asker gave up on the picture: drawing then stops as soon as it looks.
    bool Interrupted() const { return interrupted_ && interrupted_->load(std::memory_order_relaxed); }

private:
    DrawingLimits limits_;
    const std::atomic<bool>* interrupted_;
    int64_t shapeWorkUsed_ = 0;
    int64_t pixelWorkUsed_ = 0;
};

}  // namespace flash
