// Feeds arbitrary image data to the LZW decoder, with the pixel count taken from the
// first two bytes: it must fail cleanly or fill exactly the room it was given; what it
// decodes must encode and decode back to itself.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/lzw_decoder.h"
#include "gif/lzw_encoder.h"
#include "platform/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int64_t count = 1 + (data[0] | (data[1] << 8));
    std::vector<uint8_t> pixels(static_cast<size_t>(count));
    try {
        gif::DecodeImageData(data + 2, size - 2, pixels.data(), count);
    } catch (const gif::GIFException&) {
        return 0;
    }
    const int bits = data[2];
    platform::TMemoryStream again;
    gif::TLZWEncoder encoder;
    encoder.EncodeFrame(again, bits, static_cast<int>(count), 1, false, pixels.data(), 1 << bits);
    std::vector<uint8_t> back(pixels.size());
    gif::DecodeImageData(again.Data().data(), again.Data().size(), back.data(), count);
    if (back != pixels)
        std::abort();
    return 0;
}
