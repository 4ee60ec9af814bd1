#pragma once
// The image data as one zlib stream across a run of consecutive IDAT chunks: reads each
// chunk's data in pieces of at most 65535 bytes, checks each chunk's CRC as the reader
// crosses into the next one, and inflates into the caller's buffer.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {
class TStream;
}

namespace png {

class TIdatDecompressor {
public:
    // The stream stands at the data of the first IDAT chunk, `length` bytes long. A length
    // past the stream's end raises EPngUnexpectedEnd before anything is read.
    TIdatDecompressor(platform::TStream& source, uint32_t length);
    ~TIdatDecompressor();
    TIdatDecompressor(const TIdatDecompressor&) = delete;
    TIdatDecompressor& operator=(const TIdatDecompressor&) = delete;

    // Fills count bytes, or fewer when the zlib stream ends first. A chunk other than IDAT
    // where more data is needed raises EPNGMissingMultipleIDAT; bad data EPNGZLIBError; a
    // chunk's CRC mismatch EPngInvalidCRC; a cut stream EPngUnexpectedEnd.
    size_t ReadInflated(uint8_t* buffer, size_t count);
    // Reads what is left of the current chunk's data and checks its CRC; the stream then
    // stands after that chunk.
    void FinishChunk();

private:
    void BeginChunk(uint32_t length);
    void CheckCrc();
    void NextIdatChunk();
    // Reads up to the input buffer's size from the current chunk into it; 0 at its end.
    size_t FillInput();

    platform::TStream& source_;
    std::vector<uint8_t> input_;
    z_stream z_{};
    uint32_t crcRegister_ = 0;
    uint64_t dataLeft_ = 0;  // bytes of the current chunk's data not yet read
    bool ended_ = false;
};

}  // namespace png
