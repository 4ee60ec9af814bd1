/*
 * Classifies a file by its three-byte signature and reports its fourth byte as the version.
 */
#include "swf/swf_kind.h"

#include <cstring>

#include "swf/movie_file.h"

namespace swf {

int32_t SwfKindEx(const std::string& fileName, uint8_t& version)
{
    version = 0;
    auto file = OpenMovieFile(fileName);
    uint8_t head[4];
    // A file shorter than four bytes is swfNone, and its version stays 0.
    if (file->Read(head, sizeof head) < sizeof head)
        return swfNone;
    version = head[3];
    if (std::memcmp(head, "FWS", 3) == 0)
        return swfUncompressed;
    if (std::memcmp(head, "CWS", 3) == 0)
        return swfCompressed;
    return swfNone;
}

int32_t SwfKind(const std::string& fileName)
{
    uint8_t version = 0;
    return SwfKindEx(fileName, version);
}

}  // namespace swf
