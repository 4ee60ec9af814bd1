#pragma once
// Fixtures shared by the page-writer tests: tiny bitmaps and streams that misbehave.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/streams.h"

namespace pagetest {

platform::TBitmap SolidBitmap(int width, int height, platform::TColor color,
                              platform::TPixelFormat format = platform::TPixelFormat::pf24bit);

// Takes the first limit bytes written, then refuses (short writes) like a full disk.
class TLimitedStream : public platform::TMemoryStream {
public:
    explicit TLimitedStream(size_t limit) : limit_(limit) {}
    size_t Write(const void* buffer, size_t count) override;
    size_t Accepted() const { return accepted_; }

private:
    size_t limit_;
    size_t accepted_ = 0;
};

// Raises from Write once limit bytes went through.
class TThrowingStream : public platform::TMemoryStream {
public:
    explicit TThrowingStream(size_t limit) : limit_(limit) {}
    size_t Write(const void* buffer, size_t count) override;

private:
    size_t limit_;
    size_t accepted_ = 0;
};

// A stream whose size may be far larger than memory: bytes never written read as 0.
class TSparseStream : public platform::TStream {
public:
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override;
    void SetSize(int64_t size) override { size_ = size; }

private:
    std::map<int64_t, uint8_t> bytes_;
    int64_t size_ = 0;
    int64_t pos_ = 0;
};

uint16_t Get16(const std::vector<uint8_t>& b, size_t at);
uint32_t Get32(const std::vector<uint8_t>& b, size_t at);

}  // namespace pagetest
