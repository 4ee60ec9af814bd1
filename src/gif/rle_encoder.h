#pragma once
// A GIF image-data encoder without a string table: runs of one colour index are written
// as the codes a standard LZW decoder builds for them on its own, so any decoder reads
// them back. Counters follow the decoder's table growth to keep the code width in step.
#include <cstdint>

#include "gif/frame_encoder.h"

namespace gif {

// floor(sqrt(x)) by Newton's method; x < 2 gives x.
int64_t IntegerSqrt(int64_t x);

class TRLEEncoder final : public TGIFEncoder {
public:
    // The codes a run of count pixels needs right after a Clear, when at most `codes`
    // codes fit between two Clears.
    static int64_t RunCost(int64_t count, int64_t codes);

protected:
    void EmitClear() override;
    void EncodeAll() override;

private:
    void EmitRunCode(int code);
    void EndRun(int64_t count);
    void BuildRunsAfterClear(int64_t count);
    void RepeatOrRestart(int64_t count);
    void ReuseRunCodes(int64_t count);
    void LiftClearLimit() { clearLimit_ = codeBudget_; }
    void RestoreClearLimit();
    int RunCode(int64_t n) const { return firstTableCode_ + static_cast<int>(n) - 2; }

    int codeBudget_ = 0;      // codes that may follow a Clear before the decoder's table is full
    int firstBump_ = 0;
    int baseClearLimit_ = 0;
    int runPixel_ = -1;       // index of the current run
    int64_t longestRun_ = 0;  // longest run of tablePixel_ the decoder has a code for
    int tablePixel_ = 0;
    int codesSinceClear_ = 0;
    int clearLimit_ = 0;      // codesSinceClear_ at which a Clear is forced
    int nextBump_ = 0;        // codesSinceClear_ at which the decoder's code width grows
};

}  // namespace gif
