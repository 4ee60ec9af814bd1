// Fuzzes surface filters: the bytes become the filter list of a placed shape (as a
// PlaceObject3 stores it: a count, then each filter's fields), in a movie built around
// them; the movie is loaded and drawn under small drawing limits, then under limits so small
// that the filters are worked economically or left out.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "flash/display/movie_runner.h"
#include "flash/movie/movie_loader.h"
#include "flash/render/stage_renderer.h"
#include "support/swf_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit([] {
        cairo_debug_reset_static_data();
        FcFini();
    });
    return 0;
}

namespace {

// A 100 x 100 stage with a red square, placed with the fuzzed filter list.
swftest::Bytes MovieWithFilters(const uint8_t* data, size_t size) {
    swftest::MovieBuilder m;
    m.version = 8;
    m.frame = {0, 2000, 0, 2000};
    m.Add(swftest::RectangleShape(1, 200, 200, 1200, 1200, {255, 0, 0, 200}));
    swftest::BitWriter w;
    w.WriteU8(0x02);  // a character is placed
    w.WriteU8(0x01);  // with a filter list
    w.WriteU16(1);    // depth
    w.WriteU16(1);    // character
    w.WriteBytes(swftest::Bytes(data, data + size));
    m.Add(swftest::RawTag(swftest::kPlaceObject3, w.Data()));
    m.Add(swftest::ShowFrame());
    return m.Build();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const swftest::Bytes bytes = MovieWithFilters(data, size);
    flash::MovieLimits limits;
    std::unique_ptr<flash::Movie> movie;
    try {
        movie = flash::LoadMovie(std::span<const uint8_t>(bytes.data(), bytes.size()), limits);
    } catch (const flash::EMovieFormat&) {
        return 0;
    }
    flash::MovieRunner runner(*movie, nullptr);
    flash::StageState state = runner.Load();
    // Small limits keep each input quick, and the second, smaller one forces the
    // economical paths and the filters left out.
    for (int64_t work : {int64_t(20'000'000), int64_t(200'000)}) {
        flash::DrawingLimits drawing;
        drawing.framePixelWork = work;
        drawing.maxFilterSide = 1024;
        drawing.maxFilterPixels = 1 << 18;
        flash::StageRenderer renderer(*movie, drawing);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
        cairo_t* cr = cairo_create(surface);
        flash::DrawingBudget budget(drawing);
        renderer.Render(cr, state.root, flash::Matrix{0.032, 0, 0, 0.032, 0, 0}, &budget);
        if (budget.PixelWorkUsed() > drawing.framePixelWork) std::abort();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    return 0;
}
