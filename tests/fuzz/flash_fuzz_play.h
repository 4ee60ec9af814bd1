#pragma once
// What the player's fuzz targets do with a movie: load it, then draw and play it small
// for a few frames, with the mouse and keys at work between them.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdlib>
#include <span>

#include "flash/avm1/action_script_machine.h"
#include "flash/avm2/stage/avm2_script_machine.h"
#include "flash/display/movie_runner.h"
#include "flash/movie/movie_loader.h"
#include "flash/render/drawing_limits.h"
#include "flash/render/stage_renderer.h"

namespace fuzzing {

// Cairo and fontconfig keep process-wide font caches; release them at exit so the leak
// check sees only what the player itself failed to free.
inline void ReleaseLibraryCachesAtExit() {
    std::atexit([] {
        cairo_debug_reset_static_data();
        FcFini();
    });
}

// A movie the target builds in memory: a 100 x 100 px stage at 12 fps with room for
// little, so that a run stays short.
inline void SetUpSmallMovie(flash::Movie& movie, uint8_t version, uint16_t frameCount) {
    movie.header.version = version;
    movie.header.frame = {0, 2000, 0, 2000};
    movie.header.frameRate = 12 << 8;
    movie.header.frameCount = frameCount;
    movie.limits.maxDisplayObjects = 500;
    movie.limits.maxNesting = 8;
    movie.limits.script.instructionsPerFrame = 5000;
    movie.limits.script.heapObjects = 5000;
    movie.limits.script.stringBytes = 1 << 16;
    movie.limits.script.arrayLength = 1 << 12;
    movie.limits.script.stackValues = 2048;
    movie.limits.script.callDepth = 24;
    movie.hasScripts = true;
    movie.root.frameCount = frameCount;
    movie.root.frames.resize(frameCount);
}

// A few clicks, moves and keys spread over the stage, different after each frame.
inline void SendInput(flash::MovieRunner& runner, flash::StageState& state, const flash::Movie& movie, int frame) {
    const flash::TwipsRect& f = movie.header.frame;
    const double w = f.xMax - f.xMin, h = f.yMax - f.yMin;
    const double spots[][2] = {{0.5, 0.5}, {0.1, 0.2}, {0.9, 0.7}, {0.3, 0.9}};
    for (int i = 0; i < 3; ++i) {
        const double* s = spots[(frame + i) % 4];
        for (flash::InputEvent::Kind kind :
             {flash::InputEvent::MouseMove, flash::InputEvent::MouseDown, flash::InputEvent::MouseUp}) {
            flash::InputEvent e{kind};
            e.x = f.xMin + s[0] * w;
            e.y = f.yMin + s[1] * h;
            runner.Input(state, e);
        }
    }
    for (flash::InputEvent::Kind kind : {flash::InputEvent::KeyDown, flash::InputEvent::KeyUp}) {
        flash::InputEvent e{kind};
        e.keyCode = static_cast<uint16_t>(frame % 2 ? 13 : 65);
        e.charCode = frame % 2 ? 13 : 'a';
        runner.Input(state, e);
    }
}

// What drawing one frame of a fuzzed movie may cost: enough for the 32 x 32 pixels painted
// and the filters around them, small enough that a hostile frame stays quick under the
// sanitizers (the player's own allowance is sized for full frames at full speed).
inline flash::DrawingLimits SmallDrawingLimits() {
    flash::DrawingLimits limits;
    limits.framePixelWork = 4'000'000;
    limits.frameShapeWork = 2'000'000;
    return limits;
}

// Paints each frame small, then plays on; `afterTick(frame)` runs once each frame has played.
template <class AfterTick>
void DrawAndPlay(const flash::Movie& movie, flash::MovieRunner& runner, flash::StageState& state, int frames,
                 AfterTick afterTick) {
    flash::StageRenderer renderer(movie, SmallDrawingLimits());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 32, 32);
    cairo_t* cr = cairo_create(surface);
    for (int frame = 0; frame < frames; ++frame) {
        renderer.Render(cr, state.root, flash::Matrix{0.05, 0, 0, 0.05, 0, 0});
        runner.Tick(state);
        afterTick(frame);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// An ActionScript 3 movie built in memory, played and painted for `frames` frames.
inline void PlayActionScript3(const flash::Movie& movie, int frames) {
    flash::MovieRunner runner(movie, flash::NewActionScript3Machine(movie));
    flash::StageState state = runner.Load();
    DrawAndPlay(movie, runner, state, frames, [](int) {});
}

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
    DrawAndPlay(*movie, runner, state, frames, [&](int frame) { SendInput(runner, state, *movie, frame); });
}

}  // namespace fuzzing
