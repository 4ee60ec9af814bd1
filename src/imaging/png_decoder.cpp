// PNG pictures through libpng's simplified reader. The file's pixel format comes from its
// header, palette and transparency chunks; the resolution from the pHYs chunk.
#include <png.h>

#include <cstring>
#include <memory>
#include <string>

#include "imaging/picture_decoder.h"
#include "platform/exceptions.h"

namespace imaging::internal {

namespace {

using platform::TPixelFormat;

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// What the chunks before the image data say about the pixels.
struct PngFacts {
    int BitDepth = 8, ColorType = 2;
    bool Transparency = false;  // a tRNS chunk
    std::vector<platform::TRGBQuad> Palette;
    double HorzDpi = 0, VertDpi = 0;
};

PngFacts ReadFacts(const std::vector<uint8_t>& data)
{
    PngFacts facts;
    size_t at = 8;
    while (at + 8 <= data.size()) {
        const uint32_t length = Be32(&data[at]);
        if (length > data.size() - at - 8)
            break;
        const uint8_t* type = &data[at + 4];
        const uint8_t* body = &data[at + 8];
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            facts.BitDepth = body[8];
            facts.ColorType = body[9];
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            for (uint32_t i = 0; i + 2 < length && facts.Palette.size() < 256; i += 3)
                facts.Palette.push_back({body[i + 2], body[i + 1], body[i], 0});
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            facts.Transparency = true;
        } else if (std::memcmp(type, "pHYs", 4) == 0 && length == 9 && body[8] == 1) {
            // Pixels per metre.
            facts.HorzDpi = Be32(body) * 0.0254;
            facts.VertDpi = Be32(body + 4) * 0.0254;
        }
        if (data.size() - at - 8 - length < 4)
            break;
        at += 12 + length;
    }
    return facts;
}

// The format the file keeps: palette and grey images their depth (2 bits as 4), colour 24
// bits, anything with transparency 32 bits.
void FileFormatOf(const PngFacts& f, TDecodedImage& image)
{
    const bool alpha = f.Transparency || f.ColorType == 4 || f.ColorType == 6;
    const auto indexed = [&](int depth) { return depth == 1 ? TPixelFormat::pf1bit : depth <= 4 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit; };
    if (alpha) {
        image.FileFormat = TPixelFormat::pf32bit;
    } else if (f.ColorType == 3 && f.BitDepth <= 8) {
        image.FileFormat = indexed(f.BitDepth);
        image.ColorTable = f.Palette;
    } else if (f.ColorType == 0 && f.BitDepth <= 8) {
        image.FileFormat = indexed(f.BitDepth);
        image.ColorTable = GreyTable(1 << f.BitDepth);
    } else {
        image.FileFormat = TPixelFormat::pf24bit;
    }
}

struct ImageGuard {
    png_image image{};
    ~ImageGuard() { png_image_free(&image); }
};

}  // namespace

TDecodedImage DecodePng(const std::vector<uint8_t>& data, const TPictureLimits& limits)
{
    ImageGuard guard;
    png_image& image = guard.image;
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        throw platform::EInvalidGraphic(std::string("PNG error: ") + image.message);
    CheckPixelBudget(image.width, image.height, limits);
    image.format = PNG_FORMAT_BGRA;
    TDecodedImage result;
    result.Pixels = platform::TBitmap(static_cast<int>(image.width), static_cast<int>(image.height),
                                      TPixelFormat::pf32bit);
    // Rows top-down, each padded to 4 bytes already at 32 bits per pixel.
    if (!png_image_finish_read(&image, nullptr, result.Pixels.Bits(), result.Pixels.RowBytes(), nullptr))
        throw platform::EInvalidGraphic(std::string("PNG error: ") + image.message);
    const PngFacts facts = ReadFacts(data);
    FileFormatOf(facts, result);
    result.HorzDpi = facts.HorzDpi;
    result.VertDpi = facts.VertDpi;
    return result;
}

}  // namespace imaging::internal
