// Fuzzes the action reader and the interpreter: any bytes become the script of a small
// movie's frames, of a clip's events and of a sprite's frame, which then plays a few
// frames and is painted small. The first byte picks the movie's version.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "flash/movie/action_reader.h"
#include "fuzz/flash_fuzz_play.h"

// Registers the release of the Cairo and fontconfig caches at exit, so that the leak check counts
// only what the player leaves behind.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::ReleaseLibraryCachesAtExit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses the version, so an empty input has nothing to run.
    if (size < 1) return 0;
    flash::Movie movie;
    // The version is 5 plus the first byte mod 5, so it falls between 5 and 9; for example, byte
    // 12 gives 5 + 2 = 7.
    fuzzing::SetUpSmallMovie(movie, static_cast<uint8_t>(5 + data[0] % 5), 3);
    // These limits are raised above the ones SetUpSmallMovie sets (5000 instructions and objects,
    // 24 calls deep), while stringBytes keeps its 1 << 16.
    movie.limits.script.instructionsPerFrame = 20000;
    movie.limits.script.heapObjects = 20000;
    movie.limits.script.arrayLength = 1 << 14;
    movie.limits.script.stackValues = 4096;
    movie.limits.script.callDepth = 32;
    // The same program runs in every place below, read from the bytes after the version byte.
    flash::ActionProgram program = flash::ReadActions(std::span<const uint8_t>(data + 1, size - 1), 1 << 16);

    // The sprite has two frames, and only its second frame holds the script.
    flash::SpriteCharacter sprite;
    sprite.timeline.frameCount = 2;
    sprite.timeline.frames.resize(2);
    sprite.timeline.frames[1].push_back(flash::ActionCommand{program});
    // Character 1 is exported as "s", so the fuzzed script can reach it by that name.
    movie.dictionary[1] = std::make_unique<const flash::Character>(std::move(sprite));
    movie.exports["s"] = 1;

    flash::PlaceCommand place;
    place.depth = 1;
    place.characterId = 1;
    place.name = "mc";
    auto events = std::make_shared<flash::ClipEventList>();
    events->push_back({flash::clip_event::Load | flash::clip_event::EnterFrame | flash::clip_event::Unload, 0, program});
    // The mouse and keys run the same script (see the input below).
    events->push_back({flash::clip_event::MouseDown | flash::clip_event::MouseUp | flash::clip_event::Press |
                           flash::clip_event::Release | flash::clip_event::KeyDown | flash::clip_event::KeyPress,
                       'a', program});
    place.events = events;
    // Frame 0 lists the init script for character 1, then the placement, then the frame script, in
    // that order.
    movie.root.frames[0].push_back(flash::InitActionCommand{1, program});
    movie.root.frames[0].push_back(place);
    movie.root.frames[0].push_back(flash::ActionCommand{program});
    movie.root.frames[1].push_back(flash::ActionCommand{program});
    // The third frame removes the clip at depth 1.
    movie.root.frames[2].push_back(flash::RemoveCommand{1});
    movie.root.labels[1] = "two";

    flash::MovieRunner runner(movie, flash::NewActionScriptMachine(movie));
    flash::StageState state = runner.Load();
    flash::StageRenderer renderer(movie, fuzzing::SmallDrawingLimits());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 32, 32);
    cairo_t* cr = cairo_create(surface);
    // There are four rounds for a three-frame movie, and each round paints before it ticks, so the
    // first picture shows the loaded state.
    for (int frame = 0; frame < 4; ++frame) {
        // A scale of 0.05 maps the 2000 x 2000 frame to 100 x 100, of which the 32 x 32 surface
        // keeps a corner.
        renderer.Render(cr, state.root, flash::Matrix{0.05, 0, 0, 0.05, 0, 0});
        runner.Tick(state, frame == 2 ? std::optional<uint32_t>(1) : std::nullopt);
        for (flash::InputEvent::Kind kind : {flash::InputEvent::MouseDown, flash::InputEvent::MouseMove,
                                             flash::InputEvent::MouseUp, flash::InputEvent::KeyDown}) {
            flash::InputEvent e{kind};
            // The positions move to 0, 300, 600 and 900 over the four rounds.
            e.x = e.y = 300.0 * frame;
            // Key 65 with the character 'a' matches the 'a' key given to the second clip-event
            // entry.
            e.keyCode = 65;
            e.charCode = 'a';
            runner.Input(state, e);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
