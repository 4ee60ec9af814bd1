// The converter's GIF road on real movie frames: every frame through the animation
// builder (octree palette framed by the system colours, Floyd-Steinberg, 256-entry local
// table) and the finished animation saved, at 550 x 400 and 1920 x 1080. Also the stages
// one by one, to see where a frame's time goes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gif/color_lookups.h"
#include "gif/color_reduction.h"
#include "gif/dib_access.h"
#include "gif/gif_animation_builder.h"
#include "gif/octree_quantizer.h"
#include "flash/flash_player.h"
#include "platform/streams.h"

namespace {

// Real movie frames: corpus movies rendered by our player at the benchmark's size - a
// photographic zoom (four frames of acid-large) and flat shapes, gradients, filters, blending.
struct TMovieFrame {
    const char* movie;
    int frame;
};
// Four frames of the same long movie plus the first frame of four single-scene movies give eight
// frames when all are present.
const TMovieFrame kFrames[] = {
    {"from_shumway/acid/acid-large/movie.swf", 100},
    {"from_shumway/acid/acid-large/movie.swf", 200},
    {"from_shumway/acid/acid-large/movie.swf", 300},
    {"from_shumway/acid/acid-large/movie.swf", 400},
    {"visual/simple_shapes/gradients/gradients/movie.swf", 1},
    {"visual/filters/bevel/movie.swf", 1},
    {"visual/blend_modes/screen/movie.swf", 1},
    {"from_shumway/gradient/movie.swf", 1},
};

// The frames are cached in two statics, chosen by width (more than 1,000 selects the large set),
// so only two sizes are kept apart. They are rendered on the first call. Movies that are missing
// or fail to load are skipped, and if none remain a warning is printed and the benchmarks loop
// over no frames.
const std::vector<platform::TBitmap>& Frames(int width, int height)
{
    static std::vector<platform::TBitmap> small, large;
    std::vector<platform::TBitmap>& frames = width > 1000 ? large : small;
    if (frames.empty()) {
        for (const TMovieFrame& f : kFrames) {
            const std::string path = std::string(QZ_CORPUS_DIR) + "/dev/ruffle/" + f.movie;
            if (!std::filesystem::exists(path))
                continue;
            flash::TFlashPlayer player;
            player.SetMovie(path);
            if (!player.Loaded())
                continue;
            // The size is set before the seek and the paint, so each frame is rendered at the size
            // being measured.
            player.SetSize(width, height);
            player.GotoFrame(f.frame);
            platform::TBitmap bitmap;
            player.PaintTo(bitmap);
            frames.push_back(std::move(bitmap));
        }
        if (frames.empty())
            std::fprintf(stderr, "no corpus movies under %s\n", QZ_CORPUS_DIR);
    }
    return frames;
}

// An argument of 0 selects 550 x 400 and any other value selects 1920 x 1080; Height follows the
// same rule.
int Width(const benchmark::State& state) { return state.range(0) == 0 ? 550 : 1920; }
int Height(const benchmark::State& state) { return state.range(0) == 0 ? 400 : 1080; }

// Whole animations: every corpus frame added, then saved to memory.
void BM_BuilderFramesAndSave(benchmark::State& state)
{
    // A new builder for each iteration. Each cached frame is copied before it is added, so
    // whatever AddGifFrame does to its argument leaves the cached bitmaps as they were rendered
    // for later iterations.
    const auto& frames = Frames(Width(state), Height(state));
    size_t bytes = 0;
    for (auto _ : state) {
        gif::TGifAnimationBuilder builder;
        builder.BeginGifAnimation(true);
        for (const platform::TBitmap& frame : frames) {
            platform::TBitmap copy = frame;
            builder.AddGifFrame(copy, false, 83, 0, 0, false);
        }
        const auto picture = builder.FinishGifAnimation();
        platform::TMemoryStream out;
        picture->SaveToStream(out);
        // Only the last iteration's size survives the loop, and it is reported as file_bytes.
        bytes = out.Data().size();
    }
    // kIsRate divides the frame count by the elapsed time, giving frames per second over all
    // iterations.
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuilderFramesAndSave)->Arg(0)->Arg(1)->ArgName("550x400_0_1920x1080_1")->Unit(benchmark::kMillisecond);

void BM_OctreePalette(benchmark::State& state)
{
    const auto& frames = Frames(Width(state), Height(state));
    for (auto _ : state)
        for (const platform::TBitmap& frame : frames) {
            platform::TBitmap copy = frame;
            // Each frame is copied first, so whatever the palette builder does to its argument
            // stays off the cached frame.
            benchmark::DoNotOptimize(gif::BuildOctreePaletteFromBitmap(copy, 256, 8, true));
        }
    state.counters["frames_per_s"] = benchmark::Counter(
        static_cast<double>(frames.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OctreePalette)->Arg(0)->Arg(1)->ArgName("550x400_0_1920x1080_1")->Unit(benchmark::kMillisecond);

// Floyd-Steinberg over a fixed palette (the frame's own octree palette).
void BM_DitherFrame(benchmark::State& state)
{
    // The palettes are built before the timed loop, so only ReduceToPalette is measured, each
    // frame against its own palette.
    const auto& frames = Frames(Width(state), Height(state));
    std::vector<platform::TPalette> palettes;
    for (const platform::TBitmap& frame : frames) {
        platform::TBitmap copy = frame;
        palettes.push_back(gif::BuildOctreePaletteFromBitmap(copy, 256, 8, true));
    }
    for (auto _ : state)
        for (size_t i = 0; i < frames.size(); ++i) {
            platform::TBitmap copy = frames[i];
            benchmark::DoNotOptimize(
                gif::ReduceToPalette(copy, gif::rpCustom, gif::dkFloydSteinberg, 8, &palettes[i]));
        }
    state.counters["frames_per_s"] = benchmark::Counter(
        static_cast<double>(frames.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DitherFrame)->Arg(0)->Arg(1)->ArgName("550x400_0_1920x1080_1")->Unit(benchmark::kMillisecond);

// The nearest-entry search alone, uncached, on the colours of the frames.
void BM_NearestSearch(benchmark::State& state)
{
    // Always uses the 550 x 400 frames and searches every fourth row. Each pixel's three bytes are
    // passed in the reverse of their stored order.
    const auto& frames = Frames(550, 400);
    std::vector<platform::TPalette> palettes;
    for (const platform::TBitmap& frame : frames) {
        platform::TBitmap copy = frame;
        palettes.push_back(gif::BuildOctreePaletteFromBitmap(copy, 256, 8, true));
    }
    int64_t pixels = 0;
    for (auto _ : state)
        for (size_t i = 0; i < frames.size(); ++i) {
            // The search is built inside the timed loop, once per frame, so the time to build it
            // is counted with the searches.
            gif::TNearestColorSearch search(palettes[i].Entries().data(), palettes[i].Count());
            unsigned sum = 0;
            for (int y = 0; y < frames[i].Height(); y += 4) {
                const uint8_t* row = frames[i].ScanLine(y);
                for (int x = 0; x < frames[i].Width(); ++x)
                    sum += search.Search(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                pixels += frames[i].Width();
            }
            benchmark::DoNotOptimize(sum);
        }
    // The items are the pixels actually searched over all iterations, not the full size of the
    // frames.
    state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_NearestSearch)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
