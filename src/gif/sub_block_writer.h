#pragma once
// Frames the LZW code stream as GIF data sub-blocks: a length byte (1..255) and that
// many bytes, every block full except the last. Write-only: Read and Seek raise.
#include <cstddef>
#include <cstdint>

#include "platform/streams.h"

namespace gif {

// A write-only stream over a target; the bare class refuses every operation.
class TGIFStream : public platform::TStream {
public:
    explicit TGIFStream(platform::TStream& target) : target_(target) {}
    TGIFStream(const TGIFStream&) = delete;
    TGIFStream& operator=(const TGIFStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override;

protected:
    platform::TStream& target_;
    // Byte 0 takes the block length when the block goes out; 1..255 the data.
    uint8_t buffer_[256] = {};
    int bufferFill_ = 1;
};

class TGIFWriter : public TGIFStream {
public:
    using TGIFStream::TGIFStream;

    size_t Write(const void* buffer, size_t count) override;
    // A full block goes out as soon as its 255th byte arrives.
    void PutCodeByte(uint8_t value)
    {
        dirty_ = true;
        buffer_[bufferFill_++] = value;
        if (bufferFill_ == 256)
            FlushBlock();
    }
    // Writes the pending partial block, if any. Never writes an empty block.
    void FlushBlock();
    bool Dirty() const { return dirty_; }

private:
    bool dirty_ = false;
};

}  // namespace gif
