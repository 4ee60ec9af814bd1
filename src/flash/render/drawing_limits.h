#pragma once
// What drawing one frame may cost, whatever the movie asks of it. The frame's totals keep
// any frame of a hostile movie bounded; the budget carries them through one frame's
// drawing with the work done so far and whether whoever asked for the picture still wants it.
#include <atomic>
#include <cstdint>

namespace flash {

struct DrawingLimits {
    // The reference player's own limits on filters (blur, quality, the size of a filtered
    // bitmap) are FilterLimits, applied wherever filters are worked. Past what is left of
    // the frame's pixel work, blurs keep this many box passes: three already look Gaussian.
    int economyPasses = 3;
    // Pixel work of one frame, in samples visited: by filters (as FilterWork weighs them),
    // by layers (masks, blends: the clip's pixels) and by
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
