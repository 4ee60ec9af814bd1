// Fuzzes the player's movie parsing, timeline execution and drawing: any bytes are
// loaded as a movie, played for a few frames and painted small.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/flash_fuzz_play.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::ReleaseLibraryCachesAtExit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    flash::MovieLimits limits;
    limits.maxBodyBytes = 1 << 22;
    limits.maxBitmapPixels = 1 << 20;
    limits.video.maxPixels = 1 << 20;
    limits.maxNesting = 8;
    // Scripts in fuzzed movies get a small budget, so that runaway loops cost little time.
    limits.script.instructionsPerFrame = 20000;
    limits.script.heapObjects = 20000;
    limits.script.stringBytes = 1 << 16;
    limits.script.arrayLength = 1 << 14;
    fuzzing::PlayAndDraw(std::span<const uint8_t>(data, size), limits, 3);
    return 0;
}
