// The bitmap filters on a 256 x 256 image of shapes: blurs of growing radius and
// quality, a glow, a bevel and a convolution, per image filtered.
#include <benchmark/benchmark.h>

#include <vector>

#include "flash/render/bitmap_filters.h"

namespace {

// Opaque squares on transparent pixels, so edges are everywhere.
std::vector<uint32_t> Pattern(int size) {
    std::vector<uint32_t> pixels(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[size_t(y) * size + x] = ((x / 16 + y / 16) % 2) ? 0xff3060c0u : 0;
    return pixels;
}

void Run(benchmark::State& state, const flash::BitmapFilter& filter) {
    const int size = 256;
    const std::vector<uint32_t> source = Pattern(size);
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        pixels = source;
        flash::ApplyFilter(flash::PixelView{size, size, size, pixels.data()}, filter);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}

void Blur(benchmark::State& state) {
    Run(state, flash::BlurFilter{double(state.range(0)), double(state.range(0)), int(state.range(1))});
}
BENCHMARK(Blur)->Args({4, 1})->Args({4, 3})->Args({32, 3})->Args({255, 1})->Args({255, 15});

void Glow(benchmark::State& state) { Run(state, flash::GlowFilter{}); }
BENCHMARK(Glow);

void Bevel(benchmark::State& state) { Run(state, flash::BevelFilter{}); }
BENCHMARK(Bevel);

void Convolution(benchmark::State& state) {
    flash::ConvolutionFilter f;
    f.matrixX = f.matrixY = 5;
    f.matrix.assign(25, 1);
    f.divisor = 25;
    Run(state, f);
}
BENCHMARK(Convolution);

}  // namespace
BENCHMARK_MAIN();
