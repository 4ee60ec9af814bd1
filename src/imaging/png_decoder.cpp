// PNG pictures through libpng's simplified reader; the resolution comes from the pHYs chunk.
#include <png.h>

#include <cstring>
#include <memory>
#include <string>

#include "imaging/picture_decoder.h"
#include "platform/exceptions.h"

namespace imaging::internal {

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Pixels per metre from the pHYs chunk, when it says metres; 0 otherwise.
void ReadPhys(const std::vector<uint8_t>& data, double& horz, double& vert)
{
    size_t at = 8;
    while (at + 8 <= data.size()) {
        const uint32_t length = Be32(&data[at]);
        if (length > data.size() - at - 8)
            return;
        const uint8_t* type = &data[at + 4];
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            return;
        if (std::memcmp(type, "pHYs", 4) == 0 && length == 9) {
            const uint8_t* p = &data[at + 8];
            if (p[8] == 1) {
                horz = Be32(p) * 0.0254;
                vert = Be32(p + 4) * 0.0254;
            }
            return;
        }
        if (data.size() - at - 8 - length < 4)
            return;
        at += 12 + length;
    }
}

struct ImageGuard {
    png_image image{};
    ~ImageGuard() { png_image_free(&image); }
};

}  // namespace

TDecodedPicture DecodePng(const std::vector<uint8_t>& data, const TPictureLimits& limits)
{
    ImageGuard guard;
    png_image& image = guard.image;
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        throw platform::EInvalidGraphic(std::string("PNG error: ") + image.message);
    CheckPixelBudget(image.width, image.height, limits);
    image.format = PNG_FORMAT_BGRA;
    const size_t stride = size_t(image.width) * 4;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * image.height]);
    if (!png_image_finish_read(&image, nullptr, pixels.get(), static_cast<png_int_32>(stride), nullptr))
        throw platform::EInvalidGraphic(std::string("PNG error: ") + image.message);

    TDecodedPicture result;
    result.Bitmap = platform::TBitmap(static_cast<int>(image.width), static_cast<int>(image.height));
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* s = pixels.get() + stride * y;
        uint8_t* d = result.Bitmap.ScanLine(static_cast<int>(y));
        for (uint32_t x = 0; x < image.width; ++x, s += 4, d += 3)
            for (int k = 0; k < 3; ++k)
                d[k] = OverWhite(s[k], s[3]);
    }
    ReadPhys(data, result.HorzDpi, result.VertDpi);
    return result;
}

}  // namespace imaging::internal
