// PNG and GIF payloads of the JPEG bitmap tags, through libpng and giflib.
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "flash/movie/bitmap_decoder.h"
#include "flash/movie/swf_bit_reader.h"

namespace flash::internal {

// The simplified libpng API reads the header first, so the size is checked against maxPixels
// before any pixel memory is allocated. The image is freed before each throw here.
DecodedBitmap DecodePng(std::span<const uint8_t> data, int64_t maxPixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        throw EMovieFormat("corrupt PNG picture");
    try {
        CheckPixels(image.width, image.height, maxPixels);
    } catch (...) {
        png_image_free(&image);
        throw;
    }
    // Read as one uint32 on a little-endian host, the bytes B, G, R, A give 0xAARRGGBB, which the
    // loop below unpacks. The stride passed is counted in components, four per pixel.
    image.format = PNG_FORMAT_BGRA;
    DecodedBitmap bmp;
    bmp.width = static_cast<int>(image.width);
    bmp.height = static_cast<int>(image.height);
    bmp.pixels.resize(size_t(bmp.width) * bmp.height);
    if (!png_image_finish_read(&image, nullptr, bmp.pixels.data(), bmp.width * 4, nullptr)) {
        png_image_free(&image);
        throw EMovieFormat("corrupt PNG picture");
    }
    // libpng gives straight alpha, and PackStraight premultiplies it with rounding: alpha 128 and
    // red 255 give red (255*128+127)/255 = 128.
    for (uint32_t& p : bmp.pixels) p = PackStraight(uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
    return bmp;
}

namespace {

struct GifSource {
    std::span<const uint8_t> data;
    size_t pos = 0;
};

// This is the giflib read callback. It copies up to length bytes from the current position, fewer
// at the end of the data, and never reads past the end. A negative length copies nothing.
int ReadGif(GifFileType* gif, GifByteType* buffer, int length) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    size_t n = std::min<size_t>(static_cast<size_t>(std::max(length, 0)), src->data.size() - src->pos);
    std::memcpy(buffer, src->data.data() + src->pos, n);
    src->pos += n;
    return static_cast<int>(n);
}

// Lets unique_ptr close the GIF on every return and throw. The error code from closing is ignored.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int err = 0;
        DGifCloseFile(gif, &err);
    }
};

}  // namespace

// The first image of the GIF on its logical screen; the rest of the file is ignored.
DecodedBitmap DecodeGif(std::span<const uint8_t> data, int64_t maxPixels) {
    GifSource source{data, 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadGif, &err));
    if (!gif) throw EMovieFormat("corrupt GIF picture");
    CheckPixels(gif->SWidth, gif->SHeight, maxPixels);
    DecodedBitmap bmp;
    bmp.width = gif->SWidth;
    bmp.height = gif->SHeight;
    bmp.pixels.assign(size_t(bmp.width) * bmp.height, 0);
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) throw EMovieFormat("corrupt GIF picture");
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) throw EMovieFormat("corrupt GIF picture");
            // In a graphics control block, ext[0] is its length, bit 0 of ext[1] says a
            // transparent index is given, and ext[4] holds that index. The last such block with
            // the flag set before the image wins.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) throw EMovieFormat("corrupt GIF picture");
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) throw EMovieFormat("corrupt GIF picture");
        const GifImageDesc& d = gif->Image;
        // The frame is checked as well, because the line buffer takes the frame's width, which can
        // exceed the logical screen.
        CheckPixels(d.Width, d.Height, maxPixels);
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        std::vector<GifPixelType> line(d.Width);
        std::vector<int> rows;
        if (d.Interlace) {
            // Interlaced rows arrive in four passes. For 10 rows the order is 0, 8, 4, 2, 6, 1, 3,
            // 5, 7, 9, so y puts each line read in its place.
            for (int start : {0, 4, 2, 1})
                for (int y = start; y < d.Height; y += start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2)
                    rows.push_back(y);
        } else {
            for (int y = 0; y < d.Height; ++y) rows.push_back(y);
        }
        for (int y : rows) {
            // A failed line stops the image but keeps the rows already drawn.
            if (DGifGetLine(gif.get(), line.data(), d.Width) == GIF_ERROR) break;
            int py = d.Top + y;
            if (py < 0 || py >= bmp.height) continue;
            for (int x = 0; x < d.Width; ++x) {
                int px = d.Left + x;
                if (px < 0 || px >= bmp.width) continue;
                int index = line[x];
                // Transparent, uncoloured or out-of-range indexes leave the pixel at 0, which is
                // fully transparent when premultiplied.
                if (index == transparent || !map || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                bmp.pixels[size_t(py) * bmp.width + px] = Pack(255, c.Red, c.Green, c.Blue);
            }
        }
        break;
    }
    return bmp;
}

}  // namespace flash::internal
