/*
 * Wraps zlib to deflate or inflate a whole buffer in one call, gathering output through a 256-byte
 * stack window into the result's Bytes. After a successful init, both functions end the zlib
 * stream on every return path and report failures as a zlib code with a message.
 */
#include "png/zlib_buffers.h"

#include <zlib.h>

#include <limits>

namespace png {

namespace {

// Output bytes per deflate or inflate call; larger data just takes more rounds.
constexpr size_t kWindow = 256;

std::string MessageOf(const z_stream& z, int code)
{
    // zlib's own message when the stream has one, else the generic text for the code.
    return z.msg != nullptr ? std::string(z.msg) : std::string(zError(code));
}

TZlibResult Failure(int code, std::string text)
{
    TZlibResult r;
    r.Code = code;
    r.ErrorText = std::move(text);
    return r;
}

}  // namespace

TZlibResult DeflateBuffer(const uint8_t* data, size_t count, int level)
{
    // avail_in is a uInt, so larger inputs cannot be passed in one go.
    if (count > std::numeric_limits<uInt>::max())
        return Failure(Z_BUF_ERROR, "input too large");
    z_stream z{};
    int rc = deflateInit(&z, level);
    if (rc != Z_OK)
        return Failure(rc, MessageOf(z, rc));
    TZlibResult result;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(count);
    uint8_t window[kWindow];
    do {
        z.next_out = window;
        z.avail_out = kWindow;
        // With all input given and Z_FINISH, each call fills the window until Z_STREAM_END.
        rc = deflate(&z, Z_FINISH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            // The message is taken before deflateEnd ends the stream.
            std::string text = MessageOf(z, rc);
            deflateEnd(&z);
            return Failure(rc, text);
        }
        result.Bytes.insert(result.Bytes.end(), window, window + (kWindow - z.avail_out));
    } while (rc != Z_STREAM_END);
    deflateEnd(&z);
    result.Success = true;
    return result;
}

TZlibResult InflateBuffer(const uint8_t* data, size_t count, uint64_t maxOutput)
{
    if (count > std::numeric_limits<uInt>::max())
        return Failure(Z_BUF_ERROR, "input too large");
    z_stream z{};
    int rc = inflateInit(&z);
    if (rc != Z_OK)
        return Failure(rc, MessageOf(z, rc));
    TZlibResult result;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(count);
    uint8_t window[kWindow];
    for (;;) {
        z.next_out = window;
        z.avail_out = kWindow;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t produced = kWindow - z.avail_out;
        if (rc != Z_OK && rc != Z_STREAM_END) {
            // Z_NEED_DICT, a data error, or a stream cut short (no progress possible).
            std::string text = MessageOf(z, rc);
            inflateEnd(&z);
            return Failure(rc, text);
        }
        // Checked before appending: with maxOutput 1000, 900 bytes held and 256 produced, the call
        // fails rather than hold 1156 bytes.
        if (result.Bytes.size() + produced > maxOutput) {
            inflateEnd(&z);
            return Failure(Z_BUF_ERROR, "output limit exceeded");
        }
        result.Bytes.insert(result.Bytes.end(), window, window + produced);
        if (rc == Z_STREAM_END)
            break;
    }
    inflateEnd(&z);
    result.Success = true;
    return result;
}

}  // namespace png
