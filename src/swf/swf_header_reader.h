#pragma once
// Reads a movie's frame size, frame rate, frame count and background colour.
#include <cstddef>
#include <string>

#include "platform/streams.h"
#include "swf/swf_records.h"

namespace swf {

// Bytes after the 8-byte file header that the reader looks at; a background-colour tag
// starting later is not found.
constexpr size_t kSwfHeaderWindow = 64;

// Fills header from the movie file. True for an uncompressed movie of any version or a
// compressed one of version 5 or later, of more than 22 bytes; false (without an exception)
// for a missing file, a shorter one or another kind. The colour fields change only when a
// background-colour tag starts within the window, so the caller sets them first.
// Raises platform::EFOpenError for a file that exists but cannot be opened, and
// EZDecompressionError for a compressed body zlib rejects or that ends inside the window.
bool ReadSwfHeader(const std::string& fileName, TSWFHeader& header);
// The same over a stream, read from its start.
bool ReadSwfHeader(platform::TStream& movie, TSWFHeader& header);

}  // namespace swf
