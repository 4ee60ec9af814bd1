#pragma once
// Sniffing: what kind of movie a file is, from its first four bytes.
#include <cstdint>
#include <string>

namespace swf {

enum : int32_t { swfNone = 0, swfUncompressed = 1, swfCompressed = 2 };

// 1 for a file that begins with "FWS", 2 for "CWS", 0 for anything else and for a file
// of fewer than 4 bytes. Raises platform::EFOpenError when the file cannot be opened
// (missing, unreadable, not a regular file).
int32_t SwfKind(const std::string& fileName);
// The same, also giving the file's fourth byte (0 for a file of fewer than 4 bytes).
int32_t SwfKindEx(const std::string& fileName, uint8_t& version);

}  // namespace swf
