/*
 * Makes one-colour test pictures. It fills a pixel buffer and hands it to libjpeg with a memory
 * destination or to libpng's simplified write API, returning the encoded bytes as a vector. libpng
 * failures throw std::runtime_error. libjpeg errors go to jpeg_std_error, whose default handler
 * ends the process rather than throwing.
 */
#include "support/picture_bytes.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace swftest {

std::vector<uint8_t> EncodeJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // jpeg_mem_dest allocates and grows the output buffer itself and fills in `out` and `size`
    // when compression finishes, so the buffer must be released with free after copying.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set before this call.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    // All rows are the same colour, so one row buffer is reused for every scanline.
    std::vector<uint8_t> row(size_t(width) * 3);
    for (size_t x = 0; x < size_t(width); ++x) {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The bytes are copied out before the library-owned buffer is freed.
    std::vector<uint8_t> result(out, out + size);
    std::free(out);
    return result;
}

std::vector<uint8_t> EncodePng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    png_image image;
    // The simplified API needs a zeroed png_image with its version set before any call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> px;
    px.reserve(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i) px.insert(px.end(), {r, g, b, a});
    png_alloc_size_t size = 0;
    // With a null buffer the call only computes the needed size. Row stride 0 lets libpng derive
    // it from width and format, here 4 bytes a pixel.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr))
        throw std::runtime_error("libpng could not size the picture");
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr))
        throw std::runtime_error("libpng could not encode the picture");
    // The second call sets size to the bytes actually written, which can be fewer than the first
    // estimate.
    out.resize(size);
    return out;
}

}  // namespace swftest
