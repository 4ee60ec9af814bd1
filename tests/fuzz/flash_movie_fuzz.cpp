// Fuzzes the player's movie parsing, timeline execution and drawing: any bytes are
// loaded as a movie, played for a few frames and painted small.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "flash/movie_loader.h"
#include "flash/stage_renderer.h"
#include "flash/timeline_executor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    flash::MovieLimits limits;
    limits.maxBodyBytes = 1 << 22;
    limits.maxBitmapPixels = 1 << 20;
    limits.maxNesting = 8;
    std::unique_ptr<flash::Movie> movie;
    try {
        movie = flash::LoadMovie(std::span<const uint8_t>(data, size), limits);
    } catch (const flash::EMovieFormat&) {
        return 0;
    }
    flash::TimelineExecutor executor(*movie);
    flash::DisplayObject root = executor.NewRoot();
    flash::StageRenderer renderer(*movie);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 32, 32);
    cairo_t* cr = cairo_create(surface);
    for (int frame = 0; frame < 3; ++frame) {
        renderer.Render(cr, root, flash::Matrix{0.05, 0, 0, 0.05, 0, 0});
        executor.Tick(root);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
