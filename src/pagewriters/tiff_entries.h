#pragma once
// The directory entries of one TIFF page and the data blocks they point to. Offsets
// are relative to the stream position where the TIFF begins and must fit 32 bits.
#include <cstdint>
#include <string>
#include <vector>

#include "pagewriters/writer_progress.h"

namespace platform {
class TStream;
}

namespace pagewriters {

enum TTiffFieldType : uint16_t {
    kTiffByte = 1,
    kTiffAscii = 2,
    kTiffShort = 3,
    kTiffLong = 4,
    kTiffRational = 5,
    kTiffUndefined = 7,
};

struct TiffEntry {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    uint8_t Value[4] = {0, 0, 0, 0};  // the value itself (left-justified) or an offset
};

// One page being written: the stream, where the TIFF starts, the abort flag and the
// entries collected so far (sorted when the directory is written).
struct TiffPageOutput {
    TiffPageOutput(platform::TStream& stream, int64_t start, TAbortFlag& abort)
        : Stream(stream), Start(start), Abort(abort) {}

    platform::TStream& Stream;
    int64_t Start;
    TAbortFlag& Abort;
    std::vector<TiffEntry> Entries;

    // The stream position as a TIFF offset; raises EWriteError past 4 GiB.
    uint32_t Offset(int64_t position) const;
    uint32_t CurrentOffset() const;
    void Write(const void* data, size_t length) { GuardedWrite(Stream, Abort, data, length); }
};

// Writes one zero byte when the current offset is odd; returns the (even) offset.
uint32_t TiffPadEven(TiffPageOutput& out);

void TiffAddLong(TiffPageOutput& out, uint16_t tag, uint32_t value);
void TiffAddShort(TiffPageOutput& out, uint16_t tag, uint16_t value);
// One or two values stand in the entry; more go to a data block at an even offset.
void TiffAddShortArray(TiffPageOutput& out, uint16_t tag, const std::vector<uint16_t>& values);
void TiffAddLongArray(TiffPageOutput& out, uint16_t tag, const std::vector<uint32_t>& values);
// value >= 0, as the nearest fraction within 5e-9 (an integer x as x / 1).
void TiffAddRational(TiffPageOutput& out, uint16_t tag, double value);
// Nothing for an empty text; with its zero byte, up to 4 bytes stand in the entry.
void TiffAddAscii(TiffPageOutput& out, uint16_t tag, const std::string& text);
// A value of count items of type held in data: up to 4 bytes stand in the entry, longer
// ones are a data block at an even offset. Nothing for empty data.
void TiffAddBytes(TiffPageOutput& out, uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t>& data);

// Numerator and denominator of value (>= 0) within tolerance, by continued fractions.
void DoubleToRational(double value, double tolerance, uint32_t& numerator, uint32_t& denominator);

// Pads, sorts the entries and writes the directory with its next offset; returns the
// directory's offset. The caller links it from the header or the previous directory.
uint32_t TiffWriteIfd(TiffPageOutput& out, uint32_t nextOffset);

}  // namespace pagewriters
