#pragma once
// Opening movie files for reading. Only regular files are opened: a FIFO or a device
// named in a batch list would otherwise block the program on open or read.
#include <memory>
#include <string>

#include "platform/streams.h"

namespace swf {

// True when path names an existing regular file (symbolic links followed).
bool IsRegularFile(const std::string& path);
// Opens a regular file for reading; raises platform::EFOpenError for anything else.
std::unique_ptr<platform::TFileStream> OpenMovieFile(const std::string& path);

}  // namespace swf
