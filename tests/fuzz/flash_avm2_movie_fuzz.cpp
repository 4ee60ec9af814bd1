// Fuzzes ActionScript 3 in the player: any bytes become the bytecode of a DoABC tag in a
// small movie whose main timeline and a placed sprite are linked to classes, which then
// plays a few frames and is painted small.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "flash/avm2/stage/avm2_script_machine.h"
#include "flash/display/movie_runner.h"
#include "flash/render/stage_renderer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit([] {
        cairo_debug_reset_static_data();
        FcFini();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    flash::Movie movie;
    movie.header.version = 10;
    movie.header.frame = {0, 2000, 0, 2000};
    movie.header.frameRate = 12 << 8;
    movie.header.frameCount = 3;
    movie.limits.maxDisplayObjects = 2000;
    movie.limits.maxNesting = 8;
    movie.limits.script.instructionsPerFrame = 5000;
    movie.limits.script.heapObjects = 5000;
    movie.limits.script.stringBytes = 1 << 16;
    movie.limits.script.arrayLength = 1 << 12;
    movie.limits.script.stackValues = 2048;
    movie.limits.script.callDepth = 24;
    movie.hasScripts = true;
    movie.actionScript3 = true;

    flash::SpriteCharacter sprite;
    sprite.timeline.frameCount = 2;
    sprite.timeline.frames.resize(2);
    movie.dictionary[1] = std::make_unique<const flash::Character>(std::move(sprite));
    flash::PlaceCommand place;
    place.depth = 1;
    place.characterId = 1;
    place.name = "mc";

    // DoABC2 with flags 0 (run at once) and an empty name, then the fuzzed bytecode.
    auto tag = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{0, 0, 0, 0, 0});
    tag->insert(tag->end(), data, data + size);
    movie.root.frameCount = 3;
    movie.root.frames.resize(3);
    movie.root.frames[0].push_back(place);
    movie.root.frames[0].push_back(flash::AbcCommand{82, tag});
    movie.root.frames[0].push_back(flash::SymbolClassCommand{{{0, "Main"}, {1, "Sym"}}});
    movie.root.frames[1].push_back(flash::AbcCommand{72, std::make_shared<std::vector<uint8_t>>(data, data + size)});

    flash::MovieRunner runner(movie, flash::NewActionScript3Machine(movie));
    flash::StageState state = runner.Load();
    flash::StageRenderer renderer(movie);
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
