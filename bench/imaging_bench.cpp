// Frame resizing through the scaler and the watermark blend, on a full-HD frame.
#include <benchmark/benchmark.h>

#include <random>

#include "imaging/bitmap_resize.h"
#include "imaging/watermarks.h"

namespace {

// Fills a 24-bit bitmap, three bytes per pixel, with (x + y) xor noise from 0 to 15; the fixed
// seed makes every run the same.
platform::TBitmap Frame(int w, int h)
{
    platform::TBitmap b(w, h);
    std::mt19937 rng(1);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w * 3; ++x)
            row[x] = static_cast<uint8_t>((x + y) ^ (rng() & 15));
    }
    return b;
}

void BM_ResizeFullHd(benchmark::State& state)
{
    const platform::TBitmap frame = Frame(1920, 1080);
    // The argument is a percentage of full HD: 50 gives 960 x 540 and 200 gives 3840 x 2160.
    const int w = static_cast<int>(1920 * state.range(0) / 100), h = static_cast<int>(1080 * state.range(0) / 100);
    for (auto _ : state) {
        // Each pass resizes a fresh copy, so every pass starts from 1920 x 1080.
        platform::TBitmap b = frame;
        imaging::ResizeBitmap(b, w, h);
        benchmark::DoNotOptimize(b.Bits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}
BENCHMARK(BM_ResizeFullHd)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_WatermarkBlendFullHd(benchmark::State& state)
{
    platform::TBitmap frame = Frame(1920, 1080);
    platform::TBitmap mark = Frame(600, 200);
    for (auto _ : state) {
        // The 600 x 200 mark at (660, 440) sits centred on the frame: (1920 - 600) / 2 = 660 and
        // (1080 - 200) / 2 = 440.
        imaging::BlendBitmap(frame, mark, {660, 440}, 50, 0x00FFFFFF, 0, 1.0);
        benchmark::DoNotOptimize(frame.Bits());
    }
    // Counts the mark's pixels, the area the blend covers.
    state.SetItemsProcessed(state.iterations() * 600 * 200);
}
BENCHMARK(BM_WatermarkBlendFullHd)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
