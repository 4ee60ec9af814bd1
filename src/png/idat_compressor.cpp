/*
 * Gathers the filtered row bytes in memory, then compresses them in a single call into one zlib
 * stream, using a libdeflate compressor kept per thread, and cuts the result into IDAT chunks.
 * DeflateRowBytes only appends, and FinishDeflate does all the work and empties the buffer.
 */
#include "png/idat_compressor.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "png/chunk.h"
#include "png/png_exceptions.h"

namespace png {

namespace {

struct TCompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A compressor per thread and level, kept: making one costs more than a small picture.
libdeflate_compressor* CompressorFor(int level)
{
    thread_local std::unique_ptr<libdeflate_compressor, TCompressorDeleter> kept;
    thread_local int keptLevel = -1;
    // A call with a new level replaces the kept compressor. A failed allocation leaves keptLevel
    // at -1, so the next call tries again.
    if (!kept || keptLevel != level) {
        kept.reset(libdeflate_alloc_compressor(level));
        keptLevel = kept ? level : -1;
        if (!kept)
            RaisePngError<EPNGOutMemory>();
    }
    return kept.get();
}

}  // namespace

void WriteIdatChunk(platform::TStream& stream, const uint8_t* bytes, size_t count)
{
    static const TChunkName kIdat = MakeChunkName("IDAT");
    WriteChunk(stream, kIdat, bytes, count);
}

TIdatCompressor::TIdatCompressor(platform::TStream& destination, int level, size_t chunkBytes)
    : destination_(destination), level_(level), chunkBytes_(std::max<size_t>(chunkBytes, 1))
{
    // The levels zlib knows; the same stream error zlib gave for the others.
    if (level < 0 || level > 9)
        RaiseZlibFailure(Z_STREAM_ERROR);
}

void TIdatCompressor::DeflateRowBytes(const uint8_t* bytes, size_t count)
{
    input_.insert(input_.end(), bytes, bytes + count);
}

void TIdatCompressor::FinishDeflate()
{
    libdeflate_compressor* compressor = CompressorFor(level_);
    // The bound gives room for any input of this size, so the compress call below should not
    // return 0.
    const size_t room = libdeflate_zlib_compress_bound(compressor, input_.size());
    const std::unique_ptr<uint8_t[]> output(new uint8_t[room]);
    const size_t size = libdeflate_zlib_compress(compressor, input_.data(), input_.size(), output.get(), room);
    if (size == 0)
        RaiseZlibFailure(Z_BUF_ERROR);  // cannot happen with the bound's room
    // Assigning a fresh vector releases the input's memory, which clear would keep.
    input_ = std::vector<uint8_t>();
    // Example: 70000 compressed bytes with chunkBytes 32768 give chunks of 32768, 32768 and 4464
    // bytes.
    for (size_t at = 0; at < size; at += chunkBytes_)
        WriteIdatChunk(destination_, output.get() + at, std::min(chunkBytes_, size - at));
}

}  // namespace png
