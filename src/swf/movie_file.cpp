/*
 * Stat-based checks that keep non-regular files, such as FIFOs and devices, from being opened as
 * movies.
 */
#include "swf/movie_file.h"

#include <sys/stat.h>

#include "platform/exceptions.h"

namespace swf {

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unique_ptr<platform::TFileStream> OpenMovieFile(const std::string& path)
{
    struct stat st {};
    // Only an existing non-regular file is refused here; a path that stat cannot see falls through
    // to the stream open that follows.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw platform::EFOpenError("Cannot open file \"" + path + "\". Not a regular file");
    return std::make_unique<platform::TFileStream>(path, platform::TFileMode::fmOpenRead);
}

}  // namespace swf
