/*
 * Two byte run-length coders that share the run counter and the literal flusher. PackBits starts a
 * run only at 4 equal bytes. The PDF form starts one at 2 and ends its output with a marker.
 */
#include "pagewriters/run_length.h"

#include "platform/streams.h"

namespace pagewriters {

namespace {

constexpr size_t kLongestRun = 128;

// Returns at least 1, counting bytes equal to data[at] up to 128 or the end.
size_t EqualBytes(const uint8_t* data, size_t at, size_t length)
{
    size_t n = 1;
    while (at + n < length && n < kLongestRun && data[at + n] == data[at])
        ++n;
    return n;
}

void FlushLiterals(const uint8_t* data, size_t start, size_t count, std::vector<uint8_t>& out)
{
    if (count == 0)
        return;
    // A count of 1 to 128 goes out as 0 to 127.
    out.push_back(static_cast<uint8_t>(count - 1));
    out.insert(out.end(), data + start, data + start + count);
}

}  // namespace

void PackBitsEncode(const uint8_t* data, size_t length, std::vector<uint8_t>& out)
{
    size_t literalStart = 0, literals = 0;
    size_t i = 0;
    while (i < length) {
        const size_t run = EqualBytes(data, i, length);
        if (run >= 4) {
            FlushLiterals(data, literalStart, literals, out);
            literals = 0;
            // A run of 4 gives 0xFD, and a run of 128 gives 0x81.
            out.push_back(static_cast<uint8_t>(1 - static_cast<int>(run)));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        // The literal run is flushed at 128 before it grows further. Runs of 2 or 3 join it one
        // byte per pass.
        if (literals == kLongestRun) {
            FlushLiterals(data, literalStart, literals, out);
            literals = 0;
        }
        if (literals == 0)
            literalStart = i;
        ++literals;
        ++i;
    }
    FlushLiterals(data, literalStart, literals, out);
}

void PackBitsEncodeRow(const uint8_t* data, size_t length, platform::TStream& stream, TAbortFlag& abort,
                       std::vector<uint8_t>& scratch)
{
    scratch.clear();
    PackBitsEncode(data, length, scratch);
    GuardedWrite(stream, abort, scratch.data(), scratch.size());
}

std::vector<uint8_t> PdfRunLengthEncode(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    out.reserve(data.size() / 2 + 16);
    const size_t length = data.size();
    size_t i = 0;
    while (i < length) {
        const size_t run = EqualBytes(data.data(), i, length);
        if (run >= 2) {
            // A run of 2 gives 255, and a run of 128 gives 129.
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        const size_t start = i;
        // The literal run stops before a byte equal to its successor, so that pair opens the next
        // run.
        while (i < length && i - start < kLongestRun && !(i + 1 < length && data[i] == data[i + 1]))
            ++i;
        FlushLiterals(data.data(), start, i - start, out);
    }
    out.push_back(128);
    return out;
}

}  // namespace pagewriters
