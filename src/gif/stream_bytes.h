#pragma once
// Byte-level reading and writing on streams for the GIF blocks: single bytes,
// exact reads that fail with "Premature end of data", bounded skips, and the
// text sub-blocks of comment and plain-text extensions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/streams.h"

namespace gif {

void PutStreamByte(platform::TStream& stream, uint8_t value);
void PutStreamWord(platform::TStream& stream, uint16_t value);  // little-endian

// Reads one byte; false at the end of the stream.
bool TryGetStreamByte(platform::TStream& stream, uint8_t& value);
// Reads one byte; the end of the stream raises "Premature end of data".
uint8_t GetStreamByte(platform::TStream& stream);

// Reads n bytes or raises "Premature end of data".
void ReadExactly(platform::TStream& stream, void* buffer, size_t n);
// Moves n bytes on; a skip past the end raises "Premature end of data" and leaves the
// stream at its end.
void SkipExactly(platform::TStream& stream, int64_t n);

// Each line as sub-blocks of at most 255 bytes (an empty line writes nothing), then 0.
void WriteStringBlocks(platform::TStream& stream, const std::vector<std::string>& lines);
// Clears lines, then adds one line per sub-block (cut at a 0 byte inside it) until a
// 0 length byte or the end of the stream.
void ReadStringBlocks(platform::TStream& stream, std::vector<std::string>& lines);

}  // namespace gif
