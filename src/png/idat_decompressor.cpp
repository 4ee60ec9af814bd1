#include "png/idat_decompressor.h"

#include <algorithm>
#include <cstring>

#include "platform/streams.h"
#include "png/byte_order.h"
#include "png/png_crc.h"
#include "png/png_exceptions.h"

namespace png {

namespace {

constexpr size_t kInputBufferBytes = 65535;
constexpr uint8_t kIdatName[4] = {'I', 'D', 'A', 'T'};

void ReadExactly(platform::TStream& stream, uint8_t* buffer, size_t count)
{
    if (stream.Read(buffer, count) != count)
        RaisePngError<EPngUnexpectedEnd>();
}

}  // namespace

TIdatDecompressor::TIdatDecompressor(platform::TStream& source, uint32_t length)
    : source_(source), input_(kInputBufferBytes)
{
    // The length first: nothing past inflateInit may raise, or its state would leak.
    BeginChunk(length);
    const int rc = inflateInit(&z_);
    if (rc != Z_OK)
        RaiseZlibFailure(rc);
}

TIdatDecompressor::~TIdatDecompressor() { inflateEnd(&z_); }

void TIdatDecompressor::BeginChunk(uint32_t length)
{
    // As for every chunk: a length the standard does not allow, or one that runs past the
    // end of the stream (data and CRC), is a cut or corrupt file.
    const int64_t left = source_.Size() - source_.Position();
    if (length > 0x7FFFFFFFu || left < 0 || int64_t(length) + 4 > left)
        RaisePngError<EPngUnexpectedEnd>();
    crcRegister_ = UpdateCrc(kCrcStart, kIdatName, 4);
    dataLeft_ = length;
}

void TIdatDecompressor::CheckCrc()
{
    uint8_t stored[4];
    ReadExactly(source_, stored, 4);
    if (internal::GetBE32(stored) != ~crcRegister_)
        RaisePngError<EPngInvalidCRC>();
}

void TIdatDecompressor::NextIdatChunk()
{
    CheckCrc();
    uint8_t head[8];
    ReadExactly(source_, head, 8);
    if (std::memcmp(head + 4, kIdatName, 4) != 0)
        RaisePngError<EPNGMissingMultipleIDAT>();
    BeginChunk(internal::GetBE32(head));
}

size_t TIdatDecompressor::FillInput()
{
    const size_t n = static_cast<size_t>(std::min<uint64_t>(dataLeft_, input_.size()));
    if (n == 0)
        return 0;
    ReadExactly(source_, input_.data(), n);
    crcRegister_ = UpdateCrc(crcRegister_, input_.data(), n);
    dataLeft_ -= n;
    return n;
}

size_t TIdatDecompressor::ReadInflated(uint8_t* buffer, size_t count)
{
    if (ended_ || count == 0)
        return 0;
    z_.next_out = buffer;
    z_.avail_out = static_cast<uInt>(count);
    while (z_.avail_out > 0) {
        if (z_.avail_in == 0) {
            if (dataLeft_ == 0) {
                // Each step over a chunk boundary reads at least a 12-byte frame, so a run
                // of empty chunks ends with the stream.
                NextIdatChunk();
                continue;
            }
            z_.avail_in = static_cast<uInt>(FillInput());
            z_.next_in = input_.data();
        }
        const int rc = inflate(&z_, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            ended_ = true;
            break;
        }
        // A preset dictionary cannot be had, and inflate would make no progress waiting
        // for one: it is an error like the negative results.
        if (rc != Z_OK)
            RaisePngError<EPNGZLIBError>(ZlibErrorText(rc));
    }
    return count - z_.avail_out;
}

void TIdatDecompressor::FinishChunk()
{
    while (FillInput() != 0) {
    }
    CheckCrc();
}

}  // namespace png
