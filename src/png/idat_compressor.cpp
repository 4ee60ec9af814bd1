#include "png/idat_compressor.h"

#include <algorithm>
#include <limits>

#include "png/chunk.h"
#include "png/png_exceptions.h"

namespace png {

void WriteIdatChunk(platform::TStream& stream, const uint8_t* bytes, size_t count)
{
    static const TChunkName kIdat = MakeChunkName("IDAT");
    WriteChunk(stream, kIdat, bytes, count);
}

TIdatCompressor::TIdatCompressor(platform::TStream& destination, int level, size_t bufferSize)
    : destination_(destination), buffer_(bufferSize)
{
    const int rc = deflateInit2(&z_, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK)
        RaiseZlibFailure(rc);
    z_.next_out = buffer_.data();
    z_.avail_out = static_cast<uInt>(buffer_.size());
}

TIdatCompressor::~TIdatCompressor() { deflateEnd(&z_); }

void TIdatCompressor::WriteFullBuffer()
{
    WriteIdatChunk(destination_, buffer_.data(), buffer_.size());
    z_.next_out = buffer_.data();
    z_.avail_out = static_cast<uInt>(buffer_.size());
}

void TIdatCompressor::DeflateRowBytes(const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        const size_t part = std::min<size_t>(count, std::numeric_limits<uInt>::max());
        z_.next_in = const_cast<Bytef*>(bytes);
        z_.avail_in = static_cast<uInt>(part);
        while (z_.avail_in > 0) {
            // With input and output space both available deflate always progresses; any
            // other answer is a broken stream and must not spin.
            const int rc = deflate(&z_, Z_NO_FLUSH);
            if (rc != Z_OK)
                RaiseZlibFailure(rc);
            if (z_.avail_out == 0)
                WriteFullBuffer();
        }
        bytes += part;
        count -= part;
    }
}

void TIdatCompressor::FinishDeflate()
{
    z_.next_in = nullptr;
    z_.avail_in = 0;
    for (;;) {
        const uLong before = z_.total_out;
        const int rc = deflate(&z_, Z_FINISH);
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK)
            RaiseZlibFailure(rc);
        if (z_.avail_out == 0)
            WriteFullBuffer();
        else if (z_.total_out == before)
            RaiseZlibFailure(Z_BUF_ERROR);
    }
    const size_t left = buffer_.size() - z_.avail_out;
    if (left > 0)
        WriteIdatChunk(destination_, buffer_.data(), left);
}

}  // namespace png
