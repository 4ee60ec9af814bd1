#pragma once
// Pulls inflated bytes out of a zlib stream (RFC 1950) read from a platform stream, as
// many as the caller asks for and no more, so a hostile body costs only what is read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/streams.h"

namespace swf {

class TZlibInflater {
public:
    // Reads compressed bytes from source's current position on, inputChunk at a time.
    explicit TZlibInflater(platform::TStream& source, size_t inputChunk = 64 * 1024);
    ~TZlibInflater();
    TZlibInflater(const TZlibInflater&) = delete;
    TZlibInflater& operator=(const TZlibInflater&) = delete;

    // Inflates up to count bytes into dest; fewer only when the zlib stream ended
    // (StreamEnded) or the compressed data ran out first (Truncated). Raises
    // EZDecompressionError for data zlib rejects.
    size_t Read(uint8_t* dest, size_t count);
    bool StreamEnded() const { return ended_; }
    bool Truncated() const { return truncated_; }

private:
    struct State;
    platform::TStream& source_;
    std::unique_ptr<State> state_;
    std::vector<uint8_t> input_;
    bool ended_ = false;
    bool truncated_ = false;
    bool inputDone_ = false;
};

}  // namespace swf
