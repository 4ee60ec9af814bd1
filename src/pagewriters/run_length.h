#pragma once
// Byte-oriented run-length coders: TIFF's PackBits (compression 32773), one row at a
// time, and the whole-image form PDF's RunLengthDecode filter reads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pagewriters/writer_progress.h"

namespace platform {
class TStream;
}

namespace pagewriters {

// Appends the PackBits code of one row to out: runs of 4 to 128 equal bytes as 1 - count
// and the byte, everything else in literal runs of up to 128 bytes as count - 1 and the
// bytes (runs of 2 or 3 stay literal).
void PackBitsEncode(const uint8_t* data, size_t length, std::vector<uint8_t>& out);
// Codes one row and writes it through GuardedWrite; scratch keeps its capacity between rows.
void PackBitsEncodeRow(const uint8_t* data, size_t length, platform::TStream& stream, TAbortFlag& abort,
                       std::vector<uint8_t>& scratch);

// The RunLengthDecode form of data: runs of 2 to 128 equal bytes as 257 - count and the
// byte, literal runs of up to 128 bytes (each ending before a byte equal to its
// successor) as count - 1 and the bytes, and the end marker 128.
std::vector<uint8_t> PdfRunLengthEncode(const std::vector<uint8_t>& data);

}  // namespace pagewriters
