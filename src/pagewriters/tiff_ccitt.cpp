#include "pagewriters/tiff_ccitt.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pagewriters/ccitt_codes.h"

namespace pagewriters {

namespace {

constexpr int kWhite = 0;

size_t RowBytes(int width) { return (static_cast<size_t>(width) + 7) / 8; }

// Codes one row one-dimensionally: alternating runs from a white one, which is empty
// when the row starts black.
void EncodeRuns1D(const uint8_t* row, int width, TCcittBitSink& sink)
{
    int position = 0;
    int colour = kWhite;
    while (position < width) {
        const int end = CcittNextChange(row, position, width, colour ^ 1);
        sink.PutRun(end - position, colour == kWhite);
        position = end;
        colour ^= 1;
    }
}

// b1: the first change on the reference row right of a0 (at or after 0 at the row's
// start) to the colour opposite a0's.
int FindB1(const uint8_t* reference, int a0, int colour, int width)
{
    const int from = a0 < 0 ? 0 : a0 + 1;
    if (from >= width)
        return width;
    const bool insideOpposite =
        from > 0 && ((reference[(from - 1) >> 3] >> (7 - ((from - 1) & 7))) & 1) == (colour ^ 1);
    const int start = insideOpposite ? CcittNextChange(reference, from, width, colour) : from;
    return CcittNextChange(reference, start, width, colour ^ 1);
}

// The coding procedure of T.4 two-dimensional and T.6: pass, vertical and horizontal
// modes from the changing elements a0, a1, a2 of the row and b1, b2 of the reference.
void EncodeRow2D(const uint8_t* row, const uint8_t* reference, int width, TCcittBitSink& sink)
{
    int a0 = -1;  // the imaginary white element before the row
    int colour = kWhite;
    while (a0 < width) {
        const int a1 = CcittNextChange(row, a0 < 0 ? 0 : a0, width, colour ^ 1);
        const int b1 = FindB1(reference, a0, colour, width);
        const int b2 = CcittNextChange(reference, b1, width, colour);
        if (b2 < a1) {
            sink.Put(kCcittPass);
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            sink.Put(kCcittVertical[a1 - b1 + 3]);
            a0 = a1;
            colour ^= 1;
        } else {
            const int a2 = CcittNextChange(row, a1, width, colour);
            sink.Put(kCcittHorizontal);
            sink.PutRun(a1 - std::max(a0, 0), colour == kWhite);
            sink.PutRun(a2 - a1, colour != kWhite);
            a0 = a2;
        }
    }
}

// Writes what the sink completed and keeps its partly filled byte in the state.
void WriteOut(TCcittBitSink& sink, TCcittState& state, platform::TStream& out, TAbortFlag& abort)
{
    state.Carried = sink.Carried();
    state.BitCount = sink.BitCount();
    if (!state.Buffer.empty() && !abort.Requested)
        GuardedWrite(out, abort, state.Buffer.data(), state.Buffer.size());
    state.Buffer.clear();
}

void KeepReference(const uint8_t* row, int width, TCcittState& state)
{
    state.Reference.assign(row, row + RowBytes(width));
    state.HasReference = true;
}

void Close(int eols, platform::TStream& out, int fillOrder, TAbortFlag& abort, TCcittState& state)
{
    state.Buffer.clear();
    TCcittBitSink sink(state.Buffer, fillOrder, state.Carried, state.BitCount);
    for (int i = 0; i < eols; ++i)
        sink.Put(kCcittEol);
    sink.PadToByte();
    WriteOut(sink, state, out, abort);
    state.Clear();
}

}  // namespace

void TCcittState::Clear()
{
    BitCount = 0;
    Carried = 0;
    HasReference = false;
    Reference.clear();
}

int CcittNextChange(const uint8_t* row, int start, int width, int colour)
{
    if (start >= width)
        return width;
    const uint8_t wanted = colour != kWhite ? 0x00 : 0xFF;  // XOR makes the wanted pixels 1 bits
    const size_t end = RowBytes(width);
    size_t byte = static_cast<size_t>(start) >> 3;
    // The first byte without the pixels before start.
    uint8_t bits = static_cast<uint8_t>((row[byte] ^ wanted) & (0xFF >> (start & 7)));
    while (bits == 0) {
        ++byte;
        // Whole words of the other colour at a time.
        while (byte + 8 <= end) {
            uint64_t word;
            std::memcpy(&word, row + byte, 8);
            if (word != (wanted != 0 ? ~uint64_t{0} : 0))
                break;
            byte += 8;
        }
        if (byte >= end)
            return width;
        bits = static_cast<uint8_t>(row[byte] ^ wanted);
    }
    const int position = static_cast<int>(byte * 8) + std::countl_zero(bits);
    return std::min(position, width);
}

void CcittEncodeHuffmanRow(const uint8_t* row, int width, platform::TStream& out, int fillOrder, TAbortFlag& abort)
{
    if (row == nullptr)
        return;
    TCcittState state;
    TCcittBitSink sink(state.Buffer, fillOrder, 0, 0);
    EncodeRuns1D(row, width, sink);
    sink.PadToByte();
    WriteOut(sink, state, out, abort);
}

void CcittEncodeG3Row1D(const uint8_t* row, int width, platform::TStream& out, int fillOrder, TAbortFlag& abort,
                        TCcittState& state)
{
    if (row == nullptr) {
        Close(0, out, fillOrder, abort, state);
        return;
    }
    state.Buffer.clear();
    TCcittBitSink sink(state.Buffer, fillOrder, state.Carried, state.BitCount);
    sink.Put(kCcittEol);
    EncodeRuns1D(row, width, sink);
    WriteOut(sink, state, out, abort);
}

void CcittEncodeG3Row2D(const uint8_t* row, int width, platform::TStream& out, int fillOrder, TAbortFlag& abort,
                        TCcittState& state)
{
    if (row == nullptr) {
        Close(1, out, fillOrder, abort, state);
        return;
    }
    state.Buffer.clear();
    TCcittBitSink sink(state.Buffer, fillOrder, state.Carried, state.BitCount);
    sink.Put(kCcittEol);
    if (!state.HasReference) {
        sink.PutBits(1, 1);
        EncodeRuns1D(row, width, sink);
    } else {
        sink.PutBits(0, 1);
        EncodeRow2D(row, state.Reference.data(), width, sink);
    }
    WriteOut(sink, state, out, abort);
    KeepReference(row, width, state);
}

void CcittEncodeG4Row(const uint8_t* row, int width, platform::TStream& out, int fillOrder, TAbortFlag& abort,
                      TCcittState& state)
{
    if (row == nullptr) {
        Close(2, out, fillOrder, abort, state);
        return;
    }
    if (!state.HasReference) {
        state.Reference.assign(RowBytes(width), 0);
        state.HasReference = true;
    }
    state.Buffer.clear();
    TCcittBitSink sink(state.Buffer, fillOrder, state.Carried, state.BitCount);
    EncodeRow2D(row, state.Reference.data(), width, sink);
    WriteOut(sink, state, out, abort);
    KeepReference(row, width, state);
}

}  // namespace pagewriters
