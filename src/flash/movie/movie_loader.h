#pragma once
// Bytes of a movie file to the Movie model: definition tags into the dictionary,
// display-list tags into timelines. A malformed definition is skipped; a malformed
// tag stream ends the timeline where it stands.
#include <memory>
#include <span>
#include <string>

#include "flash/movie/movie.h"
#include "flash/movie/movie_format_error.h"

namespace flash {

// Raises EMovieFormat when the file is no movie or its header is unreadable.
std::unique_ptr<Movie> LoadMovie(std::span<const uint8_t> file, const MovieLimits& limits);
std::unique_ptr<Movie> LoadMovieFile(const std::string& path, const MovieLimits& limits);

}  // namespace flash
