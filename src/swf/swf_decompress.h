#pragma once
// Writes an uncompressed copy of a compressed movie.
#include <string>

#include "platform/streams.h"

namespace swf {

// Writes "FWS", the source's version byte and its file-length field L unchanged, then the
// first L - 8 bytes of the inflated body (nothing more for L <= 8). The source's signature is
// not looked at: callers pass files SwfKind calls compressed. The destination is written
// under a temporary name and replaces an existing file only when complete.
// Raises ESwfError when the destination is the source file itself, platform::EFOpenError
// when the source cannot be opened, EZDecompressionError for a body zlib rejects,
// platform::EReadError when the body inflates to fewer than L - 8 bytes, and the platform's
// create and write errors.
void DecompressSwf(const std::string& source, const std::string& destination);
// The same between streams: source read from its current position, destination appended to.
void DecompressSwf(platform::TStream& source, platform::TStream& destination);

}  // namespace swf
