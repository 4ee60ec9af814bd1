// LZW image data of one 640 x 480 frame, the converter's usual capture size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gif/lzw_encoder.h"
#include "platform/streams.h"

namespace {

// The frame size, 640 x 480 single-byte pixel indices.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Pixels come from a xorshift32 generator seeded with 12345 and stepped once per pixel for every
// kind, so kinds 0 and 1 draw on the same sequence.
std::vector<uint8_t> Frame(int kind)
{
    std::vector<uint8_t> p(static_cast<size_t>(kWidth) * kHeight);
    uint32_t x = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int i = 0; i < kWidth; ++i) {
            uint8_t& v = p[static_cast<size_t>(y) * kWidth + i];
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            switch (kind) {
            case 0: v = static_cast<uint8_t>(x); break;  // noise: table refills all the time
            case 1:  // a dithered gradient with shapes: what a reduced movie frame looks like
                // Worked for pixel (320, 240): 106 + 48, plus 1 when the low three bits of x are
                // zero, plus 100 inside the disc of radius 100 round (320, 240), gives 254 or 255.
                v = static_cast<uint8_t>((i / 3 + y / 5 + ((x & 7) == 0 ? 1 : 0) + ((i - 320) * (i - 320) + (y - 240) * (y - 240) < 10000 ? 100 : 0)) & 0xFF);
                break;
            default: v = 17; break;  // flat
            }
        }
    return p;
}

void BM_LzwFrame(benchmark::State& state)
{
    const std::vector<uint8_t> pixels = Frame(static_cast<int>(state.range(0)));
    platform::TMemoryStream out;
    // Capacity for twice the pixel count is reserved once, so even noise, which LZW cannot shrink,
    // has room.
    out.Data().reserve(pixels.size() * 2);
    for (auto _ : state) {
        out.Clear();
        // A fresh encoder each pass, so no state carries between timed frames.
        gif::TLZWEncoder encoder;
        encoder.EncodeFrame(out, 8, kWidth, kHeight, false, pixels.data(), 256);
        benchmark::DoNotOptimize(out.Data().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
    // Reports the compressed size left by the last pass, comparable across the three kinds.
    state.counters["out_bytes"] = static_cast<double>(out.Data().size());
}
BENCHMARK(BM_LzwFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("noise0_typical1_flat2");

}  // namespace
BENCHMARK_MAIN();
