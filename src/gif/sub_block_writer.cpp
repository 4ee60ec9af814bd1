/*
 * Packs bytes written through TGIFWriter into length-prefixed GIF data sub-blocks and sends each
 * block to the target as soon as 255 data bytes have gathered. The bare TGIFStream raises
 * InvalidStreamOperation for reads, writes and seeks alike.
 */
#include "gif/sub_block_writer.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_exception.h"
#include "platform/exceptions.h"

namespace gif {

size_t TGIFStream::Read(void*, size_t) { throw platform::Exception(msg::InvalidStreamOperation); }

size_t TGIFStream::Write(const void*, size_t) { throw platform::Exception(msg::InvalidStreamOperation); }

int64_t TGIFStream::Seek(int64_t, platform::TSeekOrigin) { throw platform::Exception(msg::InvalidStreamOperation); }

size_t TGIFWriter::Write(const void* buffer, size_t count)
{
    dirty_ = true;
    const auto* p = static_cast<const uint8_t*>(buffer);
    size_t left = count;
    while (left > 0) {
        // Copies only what fits before the fill reaches 256. For example, with bufferFill_ at 200
        // and 100 bytes left, 56 go now, the block flushes, and the other 44 start the next block
        // at fill 45.
        const size_t n = std::min(static_cast<size_t>(256 - bufferFill_), left);
        std::memcpy(buffer_ + bufferFill_, p, n);
        p += n;
        bufferFill_ += static_cast<int>(n);
        left -= n;
        if (bufferFill_ == 256)
            FlushBlock();
    }
    return count;
}

void TGIFWriter::FlushBlock()
{
    if (bufferFill_ > 1) {
        buffer_[0] = static_cast<uint8_t>(bufferFill_ - 1);
        target_.WriteBuffer(buffer_, static_cast<size_t>(bufferFill_));
        // Resetting to 1 rather than 0 keeps byte 0 free for the next block's length.
        bufferFill_ = 1;
    }
    dirty_ = false;
}

}  // namespace gif
