// Every picture format through the one decoder (icons included): counting, then the first two
// images both composited and in the file's own format, under a small pixel budget so
// oversized headers are refused rather than allocated.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "imaging/picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    imaging::TPictureLimits limits;
    limits.MaxFileBytes = 1 << 20;
    limits.MaxPixels = 1 << 20;
    limits.MaxImages = 64;
    try {
        const int count = imaging::CountPictureImages(bytes, limits);
        for (int i = 0; i < count && i < 2; ++i) {
            imaging::DecodePictureImage(bytes, i, limits);
            imaging::DecodePictureInFileFormat(bytes, i, limits);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
