/*
 * Byte-level stream helpers for GIF reading and writing. They cover little-endian words, reads
 * that raise PrematureEnd when the stream runs short, and GIF sub-blocks: a length byte, up to 255
 * bytes of data, and a zero byte to end the series.
 */
#include "gif/stream_bytes.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_exception.h"

namespace gif {

void PutStreamByte(platform::TStream& stream, uint8_t value) { stream.WriteBuffer(&value, 1); }

void PutStreamWord(platform::TStream& stream, uint16_t value)
{
    // Low byte first, the byte order GIF uses for words.
    const uint8_t b[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    stream.WriteBuffer(b, 2);
}

bool TryGetStreamByte(platform::TStream& stream, uint8_t& value) { return stream.Read(&value, 1) == 1; }

uint8_t GetStreamByte(platform::TStream& stream)
{
    uint8_t value = 0;
    if (!TryGetStreamByte(stream, value))
        RaiseGifError(msg::PrematureEnd);
    return value;
}

void ReadExactly(platform::TStream& stream, void* buffer, size_t n)
{
    // A zero-length read is not attempted, so it cannot fail.
    if (n != 0 && stream.Read(buffer, n) != n)
        RaiseGifError(msg::PrematureEnd);
}

void SkipExactly(platform::TStream& stream, int64_t n)
{
    if (n <= 0)
        return;
    const int64_t pos = stream.Position();
    const int64_t size = stream.Size();
    // Comparing against the bytes left avoids computing pos + n. A short stream is left at its end
    // before the error is raised.
    if (n > size - pos) {
        stream.SetPosition(size);
        RaiseGifError(msg::PrematureEnd);
    }
    stream.SetPosition(pos + n);
}

// Lines are written back to back as sub-blocks, with no mark where one line ends. Example: a
// 300-byte line becomes blocks of 255 and 45 bytes; an empty line writes nothing.
void WriteStringBlocks(platform::TStream& stream, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        size_t done = 0;
        while (done < line.size()) {
            const size_t n = std::min<size_t>(line.size() - done, 255);
            PutStreamByte(stream, static_cast<uint8_t>(n));
            stream.WriteBuffer(line.data() + done, n);
            done += n;
        }
    }
    PutStreamByte(stream, 0);
}

void ReadStringBlocks(platform::TStream& stream, std::vector<std::string>& lines)
{
    lines.clear();
    uint8_t length = 0;
    char block[255];
    // A stream that ends before the zero length byte just ends the list, while a block cut short
    // raises. Each block gives one string, cut at its first zero byte.
    while (TryGetStreamByte(stream, length) && length != 0) {
        ReadExactly(stream, block, length);
        const void* zero = std::memchr(block, 0, length);
        const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - block) : length;
        lines.emplace_back(block, n);
    }
}

}  // namespace gif
