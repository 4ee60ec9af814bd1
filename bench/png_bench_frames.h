#pragma once
// Converter-like frames for the PNG benchmarks: reference pictures of the movie corpus
// scaled bilinearly to 550x400 and 1920x1080, built once.
#include <string>

#include "platform/bitmap.h"

namespace pngbench {

struct Source {
    const char* name;
    const char* path;  // under the corpus's dev folder
};

extern const Source kSources[3];

struct Size {
    int width, height;
};
extern const Size kSizes[2];

// The corpus file of a source.
std::string CorpusPath(const Source& source);
// The frame of a source at a size; null when the corpus picture is absent.
const platform::TBitmap* Frame(const Source& source, const Size& size);

}  // namespace pngbench
