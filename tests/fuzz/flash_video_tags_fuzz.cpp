// Fuzzes the video tag path of the player: the input becomes a DefineVideoStream and its
// VideoFrame tags inside an otherwise valid movie that places the video, steps its ratio
// from frame to frame and is drawn each frame.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/flash_fuzz_play.h"

namespace {

void Tag(std::vector<uint8_t>& out, uint16_t code, const std::vector<uint8_t>& body) {
    uint16_t head = static_cast<uint16_t>(code << 6 | 0x3F);
    out.insert(out.end(), {uint8_t(head), uint8_t(head >> 8)});
    uint32_t n = static_cast<uint32_t>(body.size());
    out.insert(out.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    out.insert(out.end(), body.begin(), body.end());
}

// PlaceObject2 of character 1 at depth 1 with a ratio: the first places it scaled by a
// fuzzed factor (-4 to 4, zero included), the others move it on.
std::vector<uint8_t> Place(bool move, uint16_t ratio, uint8_t scaleBits) {
    std::vector<uint8_t> b;
    if (move) {
        b = {0x11, 1, 0};  // HasRatio | Move, depth 1
    } else {
        b = {0x16, 1, 0, 1, 0};  // HasRatio | HasMatrix | HasCharacter, depth 1, character 1
        // MATRIX: HasScale, 20-bit scales, no rotation, no translation: 52 bits in 7 bytes.
        uint32_t scale = static_cast<uint32_t>(int32_t(int8_t(scaleBits)) * 0x800) & 0xFFFFF;
        uint64_t bits = uint64_t(1) << 63 | uint64_t(20) << 58 | uint64_t(scale) << 38 | uint64_t(scale) << 18;
        for (int i = 7; i >= 1; --i) b.push_back(static_cast<uint8_t>(bits >> (i * 8)));
    }
    b.insert(b.end(), {uint8_t(ratio), uint8_t(ratio >> 8)});
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit([] { cairo_debug_reset_static_data(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    int frames = 1 + data[11] % 6;
    std::vector<uint8_t> tags;
    // DefineVideoStream as the input has it: id, frame count, size, flags, codec.
    Tag(tags, 60, {1, 0, data[0], data[1], data[2], uint8_t(data[3] & 1), data[4], uint8_t(data[5] & 1), data[6],
                   data[7]});
    // VideoFrame tags: stream (mostly ours), frame number, packet.
    size_t pos = 12;
    while (pos + 4 <= size) {
        uint16_t stream = data[pos] == 0xFF ? 2 : 1;
        uint16_t frame = data[pos + 1] % 8;
        size_t length = data[pos + 2] | size_t(data[pos + 3]) << 8;
        pos += 4;
        if (length > size - pos) length = size - pos;
        std::vector<uint8_t> body = {uint8_t(stream), 0, uint8_t(frame), 0};
        body.insert(body.end(), data + pos, data + pos + length);
        Tag(tags, 61, body);
        pos += length;
    }
    for (int f = 0; f < frames; ++f) {
        uint16_t ratio = static_cast<uint16_t>(data[8] & 0x80 ? (frames - 1 - f) : f);
        Tag(tags, 26, Place(f > 0, ratio, data[9]));
        Tag(tags, 1, {});
    }
    Tag(tags, 0, {});

    // Header: FWS, version 8, a 32 x 32 px stage (NBits 11), 12 fps, the frame count.
    std::vector<uint8_t> movie = {'F', 'W', 'S', 8, 0, 0, 0, 0, 0x58, 0x00, 0x50, 0x00, 0x01, 0x40, 0x00,
                                  0x00, 12, uint8_t(frames), 0};
    movie.insert(movie.end(), tags.begin(), tags.end());
    uint32_t length = static_cast<uint32_t>(movie.size());
    for (int i = 0; i < 4; ++i) movie[4 + i] = static_cast<uint8_t>(length >> (8 * i));

    flash::MovieLimits limits;
    limits.video.maxPixels = 1 << 18;
    limits.video.maxDecodedPixelsPerRequest = 1 << 22;
    fuzzing::PlayAndDraw(movie, limits, frames + 1);
    return 0;
}
