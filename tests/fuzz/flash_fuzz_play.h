#pragma once
// What the player's fuzz targets do with a movie: load it, then draw and play it small
// for a few frames.
#include <cairo.h>

#include <cstdint>
#include <span>

#include "flash/avm1/action_script_machine.h"
#include "flash/avm2/stage/avm2_script_machine.h"
#include "flash/display/movie_runner.h"
#include "flash/movie/movie_loader.h"
#include "flash/render/stage_renderer.h"

namespace fuzzing {

inline void PlayAndDraw(std::span<const uint8_t> bytes, const flash::MovieLimits& limits, int frames) {
    std::unique_ptr<flash::Movie> movie;
    try {
        movie = flash::LoadMovie(bytes, limits);
    } catch (const flash::EMovieFormat&) {
        return;
    }
    // The machine the movie's FileAttributes ask for, as the player chooses it.
    flash::MovieRunner runner(*movie, movie->actionScript3 ? flash::NewActionScript3Machine(*movie)
                                                           : flash::NewActionScriptMachine(*movie));
    flash::StageState state = runner.Load();
    flash::StageRenderer renderer(*movie);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 32, 32);
    cairo_t* cr = cairo_create(surface);
    for (int frame = 0; frame < frames; ++frame) {
        renderer.Render(cr, state.root, flash::Matrix{0.05, 0, 0, 0.05, 0, 0});
        runner.Tick(state);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace fuzzing
