#pragma once
// The deflate stream of the image data and its cutting into IDAT chunks: the output
// buffer holds bufferSize bytes and goes out as one IDAT chunk each time it is full;
// what is left at the end goes out as one last chunk. So s compressed bytes make
// floor((s - 1) / bufferSize) full chunks and one of the rest, never an empty one.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {
class TStream;
}

namespace png {

// One IDAT chunk: length, "IDAT", the bytes, CRC.
void WriteIdatChunk(platform::TStream& stream, const uint8_t* bytes, size_t count);

class TIdatCompressor {
public:
    // zlib format, 15-bit window, memory level 8, default strategy, at `level`. A failing
    // start raises EPNGOutMemory (no memory) or EPNGZLIBError.
    TIdatCompressor(platform::TStream& destination, int level, size_t bufferSize);
    ~TIdatCompressor();
    TIdatCompressor(const TIdatCompressor&) = delete;
    TIdatCompressor& operator=(const TIdatCompressor&) = delete;

    // Compresses without flushing; full buffers are written as they fill.
    void DeflateRowBytes(const uint8_t* bytes, size_t count);
    // Ends the stream and writes what is left.
    void FinishDeflate();

private:
    void WriteFullBuffer();

    platform::TStream& destination_;
    std::vector<uint8_t> buffer_;
    z_stream z_{};
};

}  // namespace png
