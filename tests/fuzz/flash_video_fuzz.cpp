// Fuzzes the video decoding layer: any bytes become a stream (codec, flags, size) and its
// packets, and frames are asked for forward, backward and past the end.
#include <cstddef>
#include <cstdint>

#include "flash/video/video_stream_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    flash::VideoStream stream;
    stream.info.codecId = static_cast<uint8_t>(2 + data[0] % 5);
    stream.info.deblocking = data[1] >> 1 & 7;
    stream.info.smoothing = data[1] & 1;
    stream.info.width = data[2] | (data[3] & 0x01) << 8;
    stream.info.height = data[4] | (data[5] & 0x01) << 8;
    // Packets: frame number byte, 16-bit length, bytes.
    size_t pos = 6;
    while (pos + 3 <= size) {
        uint16_t frame = data[pos];
        size_t length = data[pos + 1] | size_t(data[pos + 2]) << 8;
        pos += 3;
        if (length > size - pos) length = size - pos;
        stream.frames[frame].assign(data + pos, data + pos + length);
        pos += length;
    }
    flash::VideoLimits limits;
    limits.maxPixels = 1 << 18;
    limits.maxDecodedPixelsPerRequest = 1 << 22;
    flash::VideoStreamDecoder decoder(stream, limits);
    for (uint16_t frame : {0, 1, 2, 3, 9, 2, 0, 255, 60000}) decoder.FrameAt(frame);
    return 0;
}
