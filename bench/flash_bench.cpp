// Loading, seeking and painting with our movie player, for three corpus movies at the
// stage size and at 1920x1080.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "flash/flash_player.h"
#include "platform/bitmap.h"
#include "support/swf_writer.h"
#include "support/test_files.h"

namespace {

// DenseRange(0, 2) passes each benchmark an index into this table, and that index also picks the
// label shown.
const char* const kMovies[] = {
    "ruffle/visual/simple_shapes/heavy_tesselation",  // many small filled shapes
    "ruffle/from_shumway/acid/acid-bitmap-fill",      // JPEG bitmap fills
    "ruffle/from_shumway/acid/acid-large",            // a long timeline of placements
};

std::string MoviePath(int index) {
    return (std::filesystem::path(QZ_CORPUS_DIR) / "dev" / kMovies[index] / "movie.swf").string();
}

// Skips the benchmark with an error when the corpus file is missing. Playback is stopped so that
// the frame changes only through GotoFrame. Callers return without timing anything unless the
// movie loaded.
bool Open(benchmark::State& state, flash::TFlashPlayer& player) {
    std::string path = MoviePath(static_cast<int>(state.range(0)));
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("corpus movie not found");
        return false;
    }
    player.SetMovie(path);
    player.SetPlaying(false);
    state.SetLabel(kMovies[state.range(0)]);
    return player.Loaded();
}

// The load done in Open is not timed. Each iteration then loads the same path again into the same
// player.
void BM_Load(benchmark::State& state) {
    flash::TFlashPlayer player;
    if (!Open(state, player)) return;
    std::string path = MoviePath(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        player.SetMovie(path);
        benchmark::DoNotOptimize(player.TotalFrames());
    }
}

// Every frame in order, as a conversion seeks them.
void BM_SeekForward(benchmark::State& state) {
    flash::TFlashPlayer player;
    if (!Open(state, player)) return;
    int frames = player.TotalFrames();
    for (auto _ : state) {
        for (int f = 1; f <= frames; ++f) player.GotoFrame(f);
        // Going back to frame 1 puts every iteration at the same starting point. That backward
        // seek is timed but not counted in the items.
        player.GotoFrame(1);
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

// From the last frame back to the middle, again and again.
void BM_SeekBackward(benchmark::State& state) {
    // For a 587-frame movie this goes to frame 587 and then back to 294. No item count is set, so
    // only the time per pair of seeks is reported.
    flash::TFlashPlayer player;
    if (!Open(state, player)) return;
    int frames = player.TotalFrames();
    for (auto _ : state) {
        player.GotoFrame(frames);
        player.GotoFrame(frames / 2 + 1);
    }
}

// Paints the last frame again and again into one bitmap that is reused. A width of 0 means the
// movie's stage size, and each paint counts as one item.
void Paint(benchmark::State& state, int width, int height) {
    flash::TFlashPlayer player;
    if (!Open(state, player)) return;
    player.GotoFrame(player.TotalFrames());
    if (width == 0) {
        width = player.StageWidth();
        height = player.StageHeight();
    }
    player.SetSize(width, height);
    platform::TBitmap frame;
    for (auto _ : state) player.PaintTo(frame);
    state.SetItemsProcessed(state.iterations());
}

void BM_PaintStageSize(benchmark::State& state) { Paint(state, 0, 0); }
void BM_Paint1920x1080(benchmark::State& state) { Paint(state, 1920, 1080); }

// A made movie with a long timeline: 100 objects moved on each of 2000 frames, and
// 20 movie clips of 10 frames running beside them.
void BM_SeekLongTimeline(benchmark::State& state) {
    using namespace swftest;
    // Character 1 is the shape and character 2 is a 10-frame clip that moves it 20 px per frame.
    // Frame 1 places 120 objects at x = depth * 50: depths 1 to 100 get the shape and 101 to 120
    // get the clip. Each of the next 1,999 frames moves depths 1 to 100 to y = (f * 7 + d) % 4000;
    // for f = 1 and d = 1 that is 8.
    MovieBuilder m;
    m.Add(RectangleShape(1, 0, 0, 200, 200, RGBA{200, 40, 40, 255}));
    std::vector<Tag> clip;
    for (int f = 0; f < 10; ++f) {
        Place p;
        p.depth = 1;
        // Only the clip's first frame places character 1; its later frames move what is already at
        // depth 1.
        p.move = f > 0;
        if (f == 0) p.characterId = 1;
        p.matrix = Matrix::Translate(f * 20, 0);
        clip.push_back(PlaceObject2(p));
        clip.push_back(ShowFrame());
    }
    m.Add(DefineSprite(2, 10, clip));
    for (uint16_t d = 1; d <= 120; ++d) m.Add(PlaceObject(d <= 100 ? 1 : 2, d, Matrix::Translate(d * 50, 0)));
    m.Add(ShowFrame());
    for (int f = 1; f < 2000; ++f) {
        for (uint16_t d = 1; d <= 100; ++d) {
            Place p;
            p.depth = d;
            p.move = true;
            p.matrix = Matrix::Translate(d * 50, (f * 7 + d) % 4000);
            m.Add(PlaceObject2(p));
        }
        m.Add(ShowFrame());
    }
    testsupport::TempDir dir;
    m.Save(dir / "long.swf");
    flash::TFlashPlayer player;
    player.SetMovie(dir / "long.swf");
    player.SetPlaying(false);
    // An argument of 0 seeks frames 1 to 2000 in order, and 1 seeks from 2000 down to 1, so each
    // step goes one frame back.
    const bool backward = state.range(0) == 1;
    state.SetLabel(backward ? "made movie, 2000 frames, every frame backward" : "made movie, 2000 frames, every frame forward");
    for (auto _ : state) {
        if (backward)
            for (int f = 2000; f >= 1; --f) player.GotoFrame(f);
        else
            for (int f = 1; f <= 2000; ++f) player.GotoFrame(f);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

BENCHMARK(BM_SeekLongTimeline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekForward)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekBackward)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintStageSize)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint1920x1080)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
