// Fuzzes ActionScript 3 in the player: any bytes become the bytecode of a DoABC tag in a
// small movie whose main timeline and a placed sprite are linked to classes, which then
// plays a few frames and is painted small.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/flash_fuzz_play.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::ReleaseLibraryCachesAtExit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    flash::Movie movie;
    fuzzing::SetUpSmallMovie(movie, 10, 3);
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
    movie.root.frames[0].push_back(place);
    movie.root.frames[0].push_back(flash::AbcCommand{82, tag});
    movie.root.frames[0].push_back(flash::SymbolClassCommand{{{0, "Main"}, {1, "Sym"}}});
    movie.root.frames[1].push_back(flash::AbcCommand{72, std::make_shared<std::vector<uint8_t>>(data, data + size)});

    fuzzing::PlayActionScript3(movie, 3);
    return 0;
}
