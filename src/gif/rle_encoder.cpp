/*
 * Writes GIF image data as runs of one colour index, using only the codes a standard decoder adds
 * to its table by itself. Right after a Clear, a run is built from codes for 1, 2, 3, ... pixels.
 * A later run of the same index reuses the longest of those codes. Any other run goes out as
 * single index codes, or as a fresh Clear and a rebuilt sequence when that costs fewer codes.
 * EncodeAll sets the limits from the clear code, EndRun picks the strategy for each run, and
 * EmitRunCode follows the decoder's table to widen codes and force Clears.
 */
#include "gif/rle_encoder.h"

#include "gif/gif_exception.h"

namespace gif {

// Starts from a power of two above sqrt(x), found by dividing by 4 while doubling r, then applies
// Newton's step. It stops when the estimate holds or rises by one, since the step can swing
// between r and r + 1. Example x = 10: r starts at 4, the next estimate is (2 + 4) / 2 = 3, then
// (3 + 3) / 2 = 3, so the result is 3.
int64_t IntegerSqrt(int64_t x)
{
    if (x < 2)
        return x;
    int64_t r = 1;
    int64_t v = x;
    do {
        v /= 4;
        r *= 2;
    } while (v != 0);
    for (;;) {
        const int64_t t = (x / r + r) / 2;
        if (t == r || t == r + 1)
            return r;
        r = t;
    }
}

// Each full cycle of runs 1..codes costs `codes` codes; the remainder costs the smallest n with n
// (n + 1) / 2 >= count. Example count 10, codes 3: the cycle is 6 pixels for 3 codes, the
// remaining 4 need n = 3 (1 + 2 + 3 = 6 >= 4), so the total is 6.
int64_t TRLEEncoder::RunCost(int64_t count, int64_t codes)
{
    // After a Clear, codes for runs of 1, 2, 3, ... codes pixels cover codes (codes + 1) / 2.
    const int64_t cycle = codes * (codes + 1) / 2;
    int64_t cost = 0;
    if (cycle > 0) {
        cost += (count / cycle) * codes;
        count %= cycle;
    }
    if (count > 0) {
        // The smallest n with n (n + 1) / 2 >= count.
        int64_t n = IntegerSqrt(count);
        while (n > 0 && n * (n + 1) >= 2 * count)
            --n;
        while (n * (n + 1) < 2 * count)
            ++n;
        cost += n;
    }
    return cost;
}

// Puts every counter back to the decoder's state after a Clear. codeWidth_ is reset only after the
// base EmitClear has run, so that call still sees the width in force before the Clear.
void TRLEEncoder::EmitClear()
{
    nextBump_ = firstBump_;
    clearLimit_ = baseClearLimit_;
    codesSinceClear_ = 0;
    longestRun_ = 0;
    TGIFEncoder::EmitClear();
    codeWidth_ = initialCodeWidth_;
}

void TRLEEncoder::EmitRunCode(int code)
{
    clearPending_ = false;
    EmitCode(code);
    ++codesSinceClear_;
    // The decoder adds an entry for every code after the first since the Clear, and
    // widens once its next free code reaches the next power of two.
    if (codesSinceClear_ >= nextBump_) {
        ++codeWidth_;
        nextBump_ += 1 << (codeWidth_ - 1);
    }
    // Forcing the Clear at this count resets the decoder's table before it runs past what these
    // counters follow.
    if (codesSinceClear_ >= clearLimit_)
        EmitClear();
}

// Called after a stretch that raised the limit to codeBudget_. If the codes written meanwhile
// passed the normal limit, the Clear is sent now.
void TRLEEncoder::RestoreClearLimit()
{
    clearLimit_ = baseClearLimit_;
    if (codesSinceClear_ >= clearLimit_)
        EmitClear();
}

void TRLEEncoder::EncodeAll()
{
    // The decoder's first free code reaches the next power of two after clear code - 1 codes (see
    // EmitRunCode).
    firstBump_ = clearSymbol_ - 1;
    baseClearLimit_ = minCodeSize_ > 3 ? clearSymbol_ - 2 : 9;
    // The entries the 4096-code table has left above the first table code; for example, a first
    // table code of 258 gives 3837.
    codeBudget_ = 4095 - firstTableCode_;
    EmitClear();

    const int colorCount = colorCount_;
    int64_t run = 0;
    // -1 matches no index, so the first pixel always starts a new run.
    runPixel_ = -1;
    const uint8_t* pixels = nullptr;
    int64_t length = 0;
    while (NextRun(pixels, length)) {
        for (int64_t i = 0; i < length; ++i) {
            const int p = pixels[i];
            if (p >= colorCount)
                RaiseGifError(msg::ColorNotInTable);
            if (p == runPixel_) {
                ++run;
                continue;
            }
            if (run > 0)
                EndRun(run);
            runPixel_ = p;
            run = 1;
        }
    }
    // Flushes the last run; an empty frame leaves run at 0, which EndRun ignores.
    EndRun(run);
}

// A single pixel goes out as its own index. After a Clear, the run builds codes. A run of the
// index whose run codes the decoder already holds (at least a run of 2) reuses them. Anything else
// is repeated or restarted.
void TRLEEncoder::EndRun(int64_t count)
{
    if (count <= 0)
        return;
    if (count == 1)
        EmitRunCode(runPixel_);
    else if (clearPending_)
        BuildRunsAfterClear(count);
    else if (longestRun_ >= 2 && tablePixel_ == runPixel_)
        ReuseRunCodes(count);
    else
        RepeatOrRestart(count);
}

void TRLEEncoder::BuildRunsAfterClear(int64_t count)
{
    // Each code for a run of n makes the decoder add the run of n + 1 (the previous
    // string plus its first index), so runs of 1, 2, 3, ... become codes one by one.
    LiftClearLimit();
    tablePixel_ = runPixel_;
    int64_t n = 1;
    // Example count 7 right after a Clear: the index, then codes for 2 and 3, cover 6 pixels; the
    // last pixel goes out as the index, so 4 codes are used for 7 pixels.
    while (count > 0) {
        if (n == 1) {
            longestRun_ = 1;
            EmitRunCode(runPixel_);
            count -= 1;
        } else if (n <= count) {
            longestRun_ = n;
            EmitRunCode(RunCode(n));
            count -= n;
        } else {
            longestRun_ += 1;
            EmitRunCode(count == 1 ? runPixel_ : RunCode(count));
            break;
        }
        // When EmitRunCode has just forced a Clear, codesSinceClear_ is 0, so the sequence starts
        // again from a run of 1.
        n = codesSinceClear_ == 0 ? 1 : n + 1;
    }
    RestoreClearLimit();
}

void TRLEEncoder::RepeatOrRestart(int64_t count)
{
    // A Clear plus a rebuilt sequence is chosen only when it needs fewer codes than count single
    // index codes, with the Clear counted as one. Example count 10: RunCost is 4 (1 + 2 + 3 + 4),
    // and 4 + 1 = 5 < 10, so a Clear is sent.
    if (RunCost(count, codeBudget_) + 1 < count) {
        EmitClear();
        BuildRunsAfterClear(count);
    } else {
        for (int64_t i = 0; i < count; ++i)
            EmitRunCode(runPixel_);
    }
}

void TRLEEncoder::ReuseRunCodes(int64_t count)
{
    // Example longestRun_ 4, count 10: two codes for 4 and one code for 2, three codes in all.
    int64_t repeats = count / longestRun_;
    int64_t rest = count % longestRun_;
    int64_t restCodes = rest > 0 ? 1 : 0;
    // If the repeats would pass the budget, they are cut at the budget. The rest is then priced as
    // a Clear plus a rebuilt sequence.
    if (codesSinceClear_ + repeats + restCodes > codeBudget_) {
        repeats = codeBudget_ - codesSinceClear_;
        rest = count - repeats * longestRun_;
        restCodes = RunCost(rest, codeBudget_) + 1;
    }
    if (RunCost(count, codeBudget_) + 1 < repeats + restCodes) {
        EmitClear();
        BuildRunsAfterClear(count);
        return;
    }
    LiftClearLimit();
    const int code = RunCode(longestRun_);
    for (int64_t i = 0; i < repeats; ++i)
        EmitRunCode(code);
    if (rest > 0) {
        // The repeats can reach clearLimit_ (now codeBudget_) and force a Clear, after which the
        // rest must be rebuilt from a run of 1.
        if (clearPending_)
            BuildRunsAfterClear(rest);
        else
            EmitRunCode(rest == 1 ? runPixel_ : RunCode(rest));
    }
    RestoreClearLimit();
}

}  // namespace gif
