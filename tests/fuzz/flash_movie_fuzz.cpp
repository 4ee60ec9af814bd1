// Fuzzes the player's movie parsing, timeline execution and drawing: any bytes are
// loaded as a movie, played for a few frames and painted small.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <span>

#include "flash/avm1/action_script_machine.h"
#include "flash/display/movie_runner.h"
#include "flash/movie/movie_loader.h"
#include "flash/render/stage_renderer.h"

// Cairo and fontconfig keep process-wide font caches; release them at exit so the leak
// check sees only what the player itself failed to free.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit([] {
        cairo_debug_reset_static_data();
        FcFini();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    flash::MovieLimits limits;
    limits.maxBodyBytes = 1 << 22;
    limits.maxBitmapPixels = 1 << 20;
    limits.maxNesting = 8;
    // Scripts in fuzzed movies get a small budget, so that runaway loops cost little time.
    limits.script.instructionsPerFrame = 20000;
    limits.script.heapObjects = 20000;
    limits.script.stringBytes = 1 << 16;
    limits.script.arrayLength = 1 << 14;
    std::unique_ptr<flash::Movie> movie;
    try {
        movie = flash::LoadMovie(std::span<const uint8_t>(data, size), limits);
    } catch (const flash::EMovieFormat&) {
        return 0;
    }
    flash::MovieRunner runner(*movie, flash::NewActionScriptMachine(*movie));
    flash::StageState state = runner.Load();
    flash::StageRenderer renderer(*movie);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 32, 32);
    cairo_t* cr = cairo_create(surface);
    for (int frame = 0; frame < 3; ++frame) {
        renderer.Render(cr, state.root, flash::Matrix{0.05, 0, 0, 0.05, 0, 0});
        runner.Tick(state);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
