#pragma once
// The movie file's outer layer: signature, version, length, the (inflated) body with
// frame rectangle, rate and count, and the tag sequence cut into views.
#include <cstdint>
#include <span>
#include <vector>

#include "flash/movie/swf_geometry.h"
#include "flash/video/video_stream.h"

namespace flash {

// What one movie's scripts may use, so that a hostile script cannot hang or exhaust the player.
struct ScriptLimits {
    uint64_t instructionsPerFrame = 4'000'000;  // actions run in one frame, all scripts together
    int callDepth = 256;                        // nested function calls, the reference's default
    size_t stackValues = size_t(1) << 16;       // values on the operand stack
    size_t heapObjects = size_t(1) << 20;       // live script objects
    size_t stringBytes = size_t(1) << 24;       // of one string value
    size_t arrayLength = size_t(1) << 20;       // elements of one array
    size_t actionRecords = size_t(1) << 22;     // action records of all scripts of a movie
    size_t drawingEdges = size_t(1) << 20;      // edges scripts drew, all clips together
};

struct MovieLimits {
    uint64_t maxFileBytes = uint64_t(512) << 20;
    uint64_t maxBodyBytes = uint64_t(512) << 20;  // after inflating
    uint32_t maxTags = 1u << 22;
    int64_t maxBitmapPixels = int64_t(1) << 26;  // per decoded picture
    int maxNesting = 32;                         // movie clips inside movie clips
    size_t maxShapeRecords = size_t(1) << 20;    // records and styles of one shape or font
    size_t maxMovieRecords = size_t(1) << 22;    // shape records of all definitions together
    size_t maxDisplayObjects = size_t(1) << 18;  // objects on the stage at once, clips' contents included
    ScriptLimits script;
    VideoLimits video;
};

struct MovieHeader {
    bool compressed = false;
    uint8_t version = 0;
    uint32_t fileLength = 0;
    TwipsRect frame;
    uint16_t frameRate = 0;  // 8.8 fixed point
    uint16_t frameCount = 0;
};

struct SwfFile {
    MovieHeader header;
    std::vector<uint8_t> body;  // everything after the 8-byte file header, inflated
    size_t tagsOffset = 0;      // where the first tag starts in body
};

struct TagView {
    uint16_t code = 0;
    std::span<const uint8_t> data;
};

// Raises EMovieFormat when the file is not a movie or its header is cut short.
// A body that ends early is kept as far as it goes.
SwfFile ReadSwfFile(std::span<const uint8_t> file, const MovieLimits& limits);
// Tags up to End; a tag whose length runs past the bytes ends the list there. ended, when
// given, says whether an End tag closed the list.
std::vector<TagView> SplitTags(std::span<const uint8_t> bytes, uint32_t maxTags, bool* ended = nullptr);

}  // namespace flash
