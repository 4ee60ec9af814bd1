/*
 * Builds small test bitmaps and streams that fail in chosen ways. TLimitedStream and
 * TThrowingStream count bytes on top of a memory stream and stop at a limit, the first with short
 * writes and the second with an exception. TSparseStream keeps only the bytes written in a map, so
 * a huge size costs no memory. Get16 and Get32 read little-endian integers and throw
 * std::out_of_range past the end through vector::at.
 */
#include "page_fixtures.h"

#include <algorithm>
#include <stdexcept>

namespace pagetest {

platform::TBitmap SolidBitmap(int width, int height, platform::TColor color, platform::TPixelFormat format)
{
    // Filled at 24 bits first and converted afterwards, so other formats get the colour through
    // conversion.
    platform::TBitmap b(width, height, platform::TPixelFormat::pf24bit);
    b.Clear(color);
    if (format != platform::TPixelFormat::pf24bit)
        b.SetPixelFormat(format);
    return b;
}

size_t TLimitedStream::Write(const void* buffer, size_t count)
{
    // accepted_ never passes limit_: with limit 100, writes of 70 and 50 return 70 and then 30,
    // and any later write returns 0.
    const size_t n = std::min(count, limit_ - accepted_);
    accepted_ += n;
    return n == 0 ? 0 : TMemoryStream::Write(buffer, n);
}

size_t TThrowingStream::Write(const void* buffer, size_t count)
{
    // All or nothing: a write that would cross the limit throws before storing any of its bytes.
    if (accepted_ + count > limit_)
        throw std::runtime_error("device gone");
    accepted_ += count;
    return TMemoryStream::Write(buffer, count);
}

size_t TSparseStream::Read(void* buffer, size_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    size_t n = 0;
    // Reads stop at size_, and positions never written read as 0.
    for (; n < count && pos_ < size_; ++n, ++pos_) {
        auto it = bytes_.find(pos_);
        out[n] = it == bytes_.end() ? 0 : it->second;
    }
    return n;
}

size_t TSparseStream::Write(const void* buffer, size_t count)
{
    const auto* in = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < count; ++i)
        bytes_[pos_++] = in[i];
    size_ = std::max(size_, pos_);
    return count;
}

int64_t TSparseStream::Seek(int64_t offset, platform::TSeekOrigin origin)
{
    const int64_t base = origin == platform::TSeekOrigin::soBeginning ? 0
                         : origin == platform::TSeekOrigin::soCurrent ? pos_
                                                                      : size_;
    pos_ = base + offset;
    return pos_;
}

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }

uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b.at(at)) | (uint32_t(b.at(at + 1)) << 8) | (uint32_t(b.at(at + 2)) << 16) |
           (uint32_t(b.at(at + 3)) << 24);
}

}  // namespace pagetest
