/*
 * Collects one TIFF page's directory entries, then writes the directory itself. Each TiffAdd
 * function either stores a value left-justified in the entry's four bytes or, through AddBlock,
 * writes it to the stream at an even offset and stores that offset. All numbers go out low byte
 * first. Blocks are therefore written before the directory, and TiffWriteIfd comes last for a
 * page: it sorts the collected entries by tag, writes them and empties the list.
 */
#include "pagewriters/tiff_entries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/exceptions.h"
#include "platform/streams.h"

namespace pagewriters {

namespace {

void PutShort(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLong(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

TiffEntry MakeEntry(uint16_t tag, uint16_t type, uint32_t count)
{
    TiffEntry e;
    e.Tag = tag;
    e.Type = type;
    e.Count = count;
    return e;
}

// Writes a value longer than four bytes as a data block at an even offset.
void AddBlock(TiffPageOutput& out, uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t>& data)
{
    TiffEntry e = MakeEntry(tag, type, count);
    // The offset is taken after padding and before the data goes out, so it points at the block's
    // first byte.
    PutLong(e.Value, TiffPadEven(out));
    out.Write(data.data(), data.size());
    out.Entries.push_back(e);
}

}  // namespace

uint32_t TiffPageOutput::Offset(int64_t position) const
{
    // Offsets count from Start, so a position before it, or more than 4294967295 bytes past it,
    // raises EWriteError.
    const int64_t offset = position - Start;
    if (offset < 0 || offset > int64_t{std::numeric_limits<uint32_t>::max()})
        throw platform::EWriteError("The TIFF file would grow past 4 GiB, the limit of its offsets");
    return static_cast<uint32_t>(offset);
}

uint32_t TiffPageOutput::CurrentOffset() const { return Offset(Stream.Position()); }

uint32_t TiffPadEven(TiffPageOutput& out)
{
    uint32_t offset = out.CurrentOffset();
    if (offset % 2 != 0) {
        const uint8_t zero = 0;
        out.Write(&zero, 1);
        offset = out.CurrentOffset();
    }
    return offset;
}

void TiffAddLong(TiffPageOutput& out, uint16_t tag, uint32_t value)
{
    TiffEntry e = MakeEntry(tag, kTiffLong, 1);
    PutLong(e.Value, value);
    out.Entries.push_back(e);
}

void TiffAddShort(TiffPageOutput& out, uint16_t tag, uint16_t value)
{
    TiffEntry e = MakeEntry(tag, kTiffShort, 1);
    PutShort(e.Value, value);
    out.Entries.push_back(e);
}

void TiffAddShortArray(TiffPageOutput& out, uint16_t tag, const std::vector<uint16_t>& values)
{
    const auto count = static_cast<uint32_t>(values.size());
    // Two shorts fill the four value bytes. An empty array gives count 0 and zero value bytes.
    if (count <= 2) {
        TiffEntry e = MakeEntry(tag, kTiffShort, count);
        for (uint32_t i = 0; i < count; ++i)
            PutShort(e.Value + 2 * i, values[i]);
        out.Entries.push_back(e);
        return;
    }
    std::vector<uint8_t> data(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i)
        PutShort(&data[2 * i], values[i]);
    AddBlock(out, tag, kTiffShort, count, data);
}

void TiffAddLongArray(TiffPageOutput& out, uint16_t tag, const std::vector<uint32_t>& values)
{
    std::vector<uint8_t> data(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i)
        PutLong(&data[4 * i], values[i]);
    AddBlock(out, tag, kTiffLong, static_cast<uint32_t>(values.size()), data);
}

void DoubleToRational(double value, double tolerance, uint32_t& numerator, uint32_t& denominator)
{
    constexpr double kMax = std::numeric_limits<uint32_t>::max();
    // The test is negated so that NaN is refused as well as negative numbers.
    if (!(value >= 0))
        throw platform::EInvalidOperation("A TIFF rational cannot hold a negative value");
    // Values too large for a numerator saturate to 4294967295/1.
    if (value >= kMax) {
        numerator = std::numeric_limits<uint32_t>::max();
        denominator = 1;
        return;
    }
    // Convergents h/k of the continued fraction until one is close enough.
    double hPrev = 1, h = std::floor(value), kPrev = 0, k = 1;
    double rest = value - std::floor(value);
    // Example, 0.75: h/k starts at 0/1. The term a = 1 gives 1/1, and the next term a = 3 gives
    // 3/4, which is within tolerance. An integer leaves rest at 0, so the loop never runs and the
    // result is value/1.
    while (std::fabs(value - h / k) > tolerance && rest > 0) {
        const double inverse = 1 / rest;
        const double a = std::floor(inverse);
        rest = inverse - a;
        const double hNext = a * h + hPrev, kNext = a * k + kPrev;
        // When the next convergent would overflow 32 bits, the last one that fits is kept, even if
        // it misses the tolerance.
        if (hNext > kMax || kNext > kMax)
            break;
        hPrev = h, h = hNext, kPrev = k, k = kNext;
    }
    numerator = static_cast<uint32_t>(h);
    denominator = static_cast<uint32_t>(k);
}

void TiffAddRational(TiffPageOutput& out, uint16_t tag, double value)
{
    uint32_t numerator = 0, denominator = 1;
    DoubleToRational(value, 5e-9, numerator, denominator);
    std::vector<uint8_t> data(8);
    PutLong(&data[0], numerator);
    PutLong(&data[4], denominator);
    AddBlock(out, tag, kTiffRational, 1, data);
}

void TiffAddAscii(TiffPageOutput& out, uint16_t tag, const std::string& text)
{
    if (text.empty())
        return;
    const auto count = static_cast<uint32_t>(text.size() + 1);
    // Up to three characters plus the zero byte fit in the entry. The value bytes start zeroed, so
    // the terminator needs no copy.
    if (count <= 4) {
        TiffEntry e = MakeEntry(tag, kTiffAscii, count);
        std::memcpy(e.Value, text.data(), std::min<size_t>(text.size(), 3));
        out.Entries.push_back(e);
        return;
    }
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    AddBlock(out, tag, kTiffAscii, count, data);
}

void TiffAddBytes(TiffPageOutput& out, uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t>& data)
{
    if (data.empty())
        return;
    // Whether the value fits is judged by data's byte size. Count is stored as given, as a number
    // of items.
    if (data.size() <= 4) {
        TiffEntry e = MakeEntry(tag, type, count);
        std::copy(data.begin(), data.end(), e.Value);
        out.Entries.push_back(e);
        return;
    }
    AddBlock(out, tag, type, count, data);
}

uint32_t TiffWriteIfd(TiffPageOutput& out, uint32_t nextOffset)
{
    const uint32_t ifdOffset = TiffPadEven(out);
    // Readers expect ascending tags. The stable sort keeps entries with the same tag in the order
    // they were added.
    std::stable_sort(out.Entries.begin(), out.Entries.end(),
                     [](const TiffEntry& a, const TiffEntry& b) { return a.Tag < b.Tag; });
    // The directory is a 2-byte entry count, 12 bytes per entry (tag, type, count, value) and the
    // 4-byte next-directory offset.
    std::vector<uint8_t> ifd(2 + 12 * out.Entries.size() + 4);
    PutShort(&ifd[0], static_cast<uint16_t>(out.Entries.size()));
    uint8_t* p = &ifd[2];
    for (const TiffEntry& e : out.Entries) {
        PutShort(p, e.Tag);
        PutShort(p + 2, e.Type);
        PutLong(p + 4, e.Count);
        std::copy(e.Value, e.Value + 4, p + 8);
        p += 12;
    }
    PutLong(p, nextOffset);
    out.Write(ifd.data(), ifd.size());
    // Clearing lets the same output collect the next page's entries.
    out.Entries.clear();
    return ifdOffset;
}

}  // namespace pagewriters
