/*
 * Puts a zlib inflate stream behind a pull interface. Read fills compressed input from the source
 * one chunk at a time and inflates straight into the caller's buffer. It stops when the buffer is
 * full, the zlib stream ends, or the input runs out, and sets a flag for each of the last two
 * cases. The z_stream lives in a heap State kept out of the header, and the destructor releases it
 * with inflateEnd.
 */
#include "swf/zlib_inflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "swf/swf_errors.h"

namespace swf {

struct TZlibInflater::State {
    z_stream z{};
};

namespace {

[[noreturn]] void RaiseZlib(int code, const z_stream& z)
{
    std::string text = "Decompression error";
    if (z.msg)
        text += std::string(": ") + z.msg;
    else
        text += " (" + std::to_string(code) + ")";
    throw EZDecompressionError(text);
}

}  // namespace

TZlibInflater::TZlibInflater(platform::TStream& source, size_t inputChunk)
    : source_(source), state_(std::make_unique<State>()), input_(std::max<size_t>(inputChunk, 1))
{
    const int rc = inflateInit(&state_->z);
    if (rc != Z_OK)
        RaiseZlib(rc, state_->z);
}

TZlibInflater::~TZlibInflater() { inflateEnd(&state_->z); }

size_t TZlibInflater::Read(uint8_t* dest, size_t count)
{
    z_stream& z = state_->z;
    size_t produced = 0;
    while (produced < count && !ended_) {
        if (z.avail_in == 0) {
            if (!inputDone_) {
                const size_t got = source_.Read(input_.data(), input_.size());
                // Once the source returns nothing, it is never read again, and the empty input
                // that follows marks the stream as truncated.
                inputDone_ = got == 0;
                z.next_in = input_.data();
                z.avail_in = static_cast<uInt>(got);
            }
            if (z.avail_in == 0) {
                truncated_ = true;
                break;
            }
        }
        // avail_out is a uInt, so one inflate call is capped at its maximum, and the loop
        // continues for larger requests.
        const size_t want = std::min<size_t>(count - produced, std::numeric_limits<uInt>::max());
        z.next_out = dest + produced;
        z.avail_out = static_cast<uInt>(want);
        const uInt inputBefore = z.avail_in;
        const int rc = inflate(&z, Z_NO_FLUSH);
        // The output counted is the part of want that zlib actually filled.
        produced += want - z.avail_out;
        if (rc == Z_STREAM_END)
            ended_ = true;
        else if (rc == Z_BUF_ERROR && z.avail_in == inputBefore && z.avail_out == want)
            RaiseZlib(rc, z);  // no progress with room on both sides: never loop on it
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            RaiseZlib(rc, z);
    }
    return produced;
}

}  // namespace swf
