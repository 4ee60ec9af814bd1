// Fuzzes what a Loader makes of bytes a movie holds: any bytes become the binary data of
// a ByteArray class, which the document class hands to Loader.loadBytes; the movie then
// plays until the load is over (pictures of every kind, movies of either script version,
// their bytecode run) and is painted small.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/flash_fuzz_play.h"

namespace {

// The bytecode of:
//   class Data extends flash.utils.ByteArray {}
//   class Main extends flash.display.MovieClip {
//       function Main() { var l = new Loader(); addChild(l); l.loadBytes(new Data()); }
//   }
const std::vector<uint8_t> kAbc = {
    16, 0, 46, 0, 0, 0, 0, 11, 0, 4, 77, 97, 105, 110, 4, 68, 97, 116, 97, 13,
    102, 108, 97, 115, 104, 46, 100, 105, 115, 112, 108, 97, 121, 9, 77, 111, 118, 105, 101, 67,
    108, 105, 112, 11, 102, 108, 97, 115, 104, 46, 117, 116, 105, 108, 115, 9, 66, 121, 116, 101,
    65, 114, 114, 97, 121, 6, 76, 111, 97, 100, 101, 114, 8, 97, 100, 100, 67, 104, 105, 108,
    100, 9, 108, 111, 97, 100, 66, 121, 116, 101, 115, 4, 22, 1, 22, 4, 22, 6, 0, 8,
    7, 1, 2, 7, 1, 3, 7, 2, 5, 7, 3, 7, 7, 2, 8, 7, 1, 9, 7, 1,
    10, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 2, 2, 4, 1, 0, 0, 0, 1, 3, 1, 0, 2, 0, 1, 0, 3, 0,
    1, 4, 2, 1, 4, 1, 1, 2, 4, 2, 0, 5, 0, 8, 1, 0, 4, 6, 208, 48,
    208, 73, 0, 71, 0, 0, 1, 8, 1, 0, 4, 1, 71, 0, 0, 2, 8, 2, 0, 4,
    26, 208, 48, 208, 73, 0, 93, 5, 74, 5, 0, 213, 208, 209, 79, 6, 1, 209, 93, 2,
    74, 2, 0, 79, 7, 1, 71, 0, 0, 3, 8, 1, 0, 4, 1, 71, 0, 0, 4, 4,
    1, 0, 2, 19, 208, 48, 101, 0, 96, 4, 88, 0, 104, 2, 101, 0, 96, 3, 88, 1,
    104, 1, 71, 0, 0
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::ReleaseLibraryCachesAtExit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    flash::Movie movie;
    fuzzing::SetUpSmallMovie(movie, 11, 1);
    movie.limits.maxFileBytes = 1 << 20;
    movie.limits.maxBitmapPixels = 1 << 20;
    movie.limits.script.instructionsPerFrame = 20000;
    movie.actionScript3 = true;
    movie.binaryData[1] = std::vector<uint8_t>(data, data + size);

    auto tag = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{0, 0, 0, 0, 0});
    tag->insert(tag->end(), kAbc.begin(), kAbc.end());
    movie.root.frames[0].push_back(flash::AbcCommand{82, tag});
    movie.root.frames[0].push_back(flash::SymbolClassCommand{{{0, "Main"}, {1, "Data"}}});

    // The load is over once the frame after the one it began in has ended; the fifth
    // picture shows its result.
    fuzzing::PlayActionScript3(movie, 5);
    return 0;
}
