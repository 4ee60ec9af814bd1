#pragma once
// Fax coding of bilevel rows (ITU-T T.4 and T.6) for TIFF compressions 2, 3 and 4 and
// PDF's CCITTFaxDecode images. A row is ceil(width / 8) bytes, pixel 0 in the high bit of
// byte 0; to the coders a 0 bit is white and a 1 bit black.
#include <cstdint>
#include <vector>

#include "pagewriters/writer_progress.h"

namespace platform {
class TStream;
}

namespace pagewriters {

// What the coders carry from row to row within one strip or image.
struct TCcittState {
    int BitCount = 0;     // bits (0 to 7) waiting in Carried
    uint8_t Carried = 0;  // high-aligned, in code order
    bool HasReference = false;
    std::vector<uint8_t> Reference;  // the previous row (two-dimensional coders)
    std::vector<uint8_t> Buffer;     // the bytes one call writes, kept for its capacity

    void Clear();
};

// The first position at or after start whose pixel has colour (0 white, else black), or
// width when there is none. Bits past width are never looked at.
int CcittNextChange(const uint8_t* row, int start, int width, int colour);

// Each coder codes one row, writes its whole bytes through GuardedWrite to out and
// carries the rest. Called with no row (nullptr) it ends the strip or image: Group 3
// two-dimensional adds an EOL, Group 4 two (end of facsimile block); then the waiting
// bits are padded to a byte and written, and the state is cleared.

// Modified Huffman (TIFF compression 2): every row starts on a byte, no EOL.
void CcittEncodeHuffmanRow(const uint8_t* row, int width, platform::TStream& out, int fillOrder, TAbortFlag& abort);
// Group 3 one-dimensional: each row after an EOL, rows not padded.
void CcittEncodeG3Row1D(const uint8_t* row, int width, platform::TStream& out, int fillOrder, TAbortFlag& abort,
                        TCcittState& state);
// Group 3 two-dimensional: EOL and a tag bit before every row; the first row of a strip
// one-dimensional (tag 1), every later row two-dimensional against the one before (tag 0).
void CcittEncodeG3Row2D(const uint8_t* row, int width, platform::TStream& out, int fillOrder, TAbortFlag& abort,
                        TCcittState& state);
// Group 4: two-dimensional against the previous row, an all-white row before the first.
void CcittEncodeG4Row(const uint8_t* row, int width, platform::TStream& out, int fillOrder, TAbortFlag& abort,
                      TCcittState& state);

}  // namespace pagewriters
