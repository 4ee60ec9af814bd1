// Movies made to cost their player as much as a small file can, one frame each: 255 of the
// largest blurs on one shape, blurs that fit a filtered bitmap but would take minutes
// worked as asked, a clip event that loops for ever, and a shape of three
// million edges that each cross the whole stage. Each frame must stay within the drawing
// and script limits: about a second here, whatever the movie asks (README).
#include <benchmark/benchmark.h>

#include "flash/flash_player.h"
#include "platform/bitmap.h"
#include "support/hostile_movies.h"
#include "support/test_files.h"

namespace {

using namespace swftest;

// Painting one frame at the stage size, 550 x 400.
void PaintFrames(benchmark::State& state, const MovieBuilder& movie) {
    testsupport::TempDir dir;
    movie.Save(dir / "movie.swf");
    flash::TFlashPlayer player;
    player.SetMovie(dir / "movie.swf");
    player.SetPlaying(false);
    platform::TBitmap picture;
    for (auto _ : state) player.PaintTo(picture);
    state.SetLabel("one frame painted");
}

void BM_BlurBombFrame(benchmark::State& state) { PaintFrames(state, BlurBombMovie()); }
void BM_HeavyBlurFrame(benchmark::State& state) { PaintFrames(state, HeavyBlurMovie()); }

// Three million edges on one frame (a shape holds at most about a million records): edges
// that all cross every row, which the drawing limits leave out, and edges spread thin as in
// a detailed map, which are drawn.
void BM_ThreeMillionZigzagEdgesFrame(benchmark::State& state) { PaintFrames(state, ZigzagEdgesMovie(1'000'000, 3)); }
void BM_ThreeMillionFineEdgesFrame(benchmark::State& state) { PaintFrames(state, FineEdgesMovie(800'000, 4)); }

// Playing on: the first frame the handler runs spends the frame's instruction budget and
// stops the movie's scripts; every later frame costs what its timeline does.
void BM_LoopingClipEventFrames(benchmark::State& state) {
    testsupport::TempDir dir;
    LoopingClipEventMovie(2).Save(dir / "movie.swf");
    for (auto _ : state) {
        flash::TFlashPlayer player;
        player.SetMovie(dir / "movie.swf");
        for (int i = 0; i < 100; ++i) player.AdvanceFrame();
        benchmark::DoNotOptimize(player.ScriptsStopped());
    }
    state.SetLabel("load and 100 frames of playback");
}

BENCHMARK(BM_BlurBombFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeavyBlurFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThreeMillionZigzagEdgesFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThreeMillionFineEdgesFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoopingClipEventFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
