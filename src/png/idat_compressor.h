#pragma once
// The deflate stream of the image data and its cutting into IDAT chunks: every chunk but
// the last holds chunkBytes compressed bytes, the last what is left. So s compressed bytes
// make floor((s - 1) / chunkBytes) full chunks and one of the rest, never an empty one.
//
// The filtered rows are gathered and compressed in one go with libdeflate, which finds
// matches several times faster than zlib at the same level for about the same size; the
// result is an ordinary zlib stream.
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
    // A zlib stream at `level` (0 to 9); another level raises EPNGZLIBError.
    TIdatCompressor(platform::TStream& destination, int level, size_t chunkBytes);
    TIdatCompressor(const TIdatCompressor&) = delete;
    TIdatCompressor& operator=(const TIdatCompressor&) = delete;

    // Room for the bytes to come, when known.
    void Reserve(size_t bytes) { input_.reserve(bytes); }
    // Takes bytes of the stream to compress.
    void DeflateRowBytes(const uint8_t* bytes, size_t count);
    // Compresses what was taken and writes it as IDAT chunks. Lack of memory raises
    // EPNGOutMemory.
    void FinishDeflate();

private:
    platform::TStream& destination_;
    int level_;
    size_t chunkBytes_;
    std::vector<uint8_t> input_;
};

}  // namespace png
