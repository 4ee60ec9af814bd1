/*
 * Loads the corpus reference PNGs as 8-bit RGB through libpng's simplified reader and scales them
 * bilinearly into 24-bit bitmaps at the requested sizes. Frame caches each built bitmap in a
 * function-local static map and returns a pointer into it, so later calls for the same key return
 * the same bitmap without reading the file again. When the picture cannot be read, Frame returns
 * null and caches nothing, so every later call tries the file again.
 */
#include "png_bench_frames.h"

#include <png.h>

#include <algorithm>
#include <map>
#include <vector>

namespace pngbench {

const Source kSources[3] = {
    {"photo", "ruffle/from_shumway/acid/acid-bitmap-fill/expected.png"},
    {"vector", "ruffle/visual/simple_shapes/heavy_tesselation/expected.png"},
    {"gradient", "ruffle/visual/filters/bevel_inner/expected.png"},
};

const Size kSizes[2] = {{550, 400}, {1920, 1080}};

namespace {

// The reference picture as 8-bit RGB through libpng's simplified reader; empty when absent.
std::vector<uint8_t> LoadRgb(const std::string& path, int& width, int& height)
{
    // The struct is zeroed and its version set before png_image_begin_read_from_file, which reads
    // only the header here and leaves the pixels to png_image_finish_read.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // When the source has alpha and the requested format has none, libpng composes pixels onto
    // this white background rather than dropping alpha.
    png_color background{255, 255, 255};
    // A row stride of 0 lets libpng use the packed width times three, which matches the
    // PNG_IMAGE_SIZE buffer; on failure the image is freed before returning empty.
    if (!png_image_finish_read(&image, &background, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    width = int(image.width);
    height = int(image.height);
    return rgb;
}

platform::TBitmap ScaledFrame(const std::vector<uint8_t>& rgb, int sw, int sh, int dw, int dh)
{
    platform::TBitmap frame(dw, dh, platform::TPixelFormat::pf24bit);
    for (int y = 0; y < dh; ++y) {
        // Pixel centres are mapped into the source, clamped at 0 above: for 400 rows scaled to
        // 1080, y = 0 gives 0.5 * 400 / 1080 - 0.5 < 0, so 0, and y = 540 gives about 199.7,
        // blending rows 199 and 200 at weight 0.7.
        const double fy = std::max(0.0, (y + 0.5) * sh / dh - 0.5);
        // Both rows are clamped to the last source row, so the bottom output rows repeat it
        // instead of reading past the buffer.
        const int y0 = std::min(int(fy), sh - 1), y1 = std::min(y0 + 1, sh - 1);
        const double wy = fy - y0;
        uint8_t* out = frame.ScanLine(y);
        for (int x = 0; x < dw; ++x) {
            const double fx = std::max(0.0, (x + 0.5) * sw / dw - 0.5);
            const int x0 = std::min(int(fx), sw - 1), x1 = std::min(x0 + 1, sw - 1);
            const double wx = fx - x0;
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int xx, int yy) { return double(rgb[(size_t(yy) * sw + xx) * 3 + c]); };
                const double v = (at(x0, y0) * (1 - wx) + at(x1, y0) * wx) * (1 - wy) +
                                 (at(x0, y1) * (1 - wx) + at(x1, y1) * wx) * wy;
                // The source is RGB and the bitmap rows are blue-green-red, so channel c is
                // written at byte 2 - c.
                out[3 * x + (2 - c)] = uint8_t(v + 0.5);  // blue, green, red
            }
        }
    }
    return frame;
}

// Frames by "source/widthxheight", built once.
}  // namespace

std::string CorpusPath(const Source& source) { return std::string(QZ_CORPUS_DIR) + "/dev/" + source.path; }

const platform::TBitmap* Frame(const Source& source, const Size& size)
{
    // std::map never moves its elements on insert, so pointers returned by earlier calls stay
    // valid as more frames are added.
    static std::map<std::string, platform::TBitmap> frames;
    // The key holds the source name and the width only, for example "photo/1920".
    const std::string key = std::string(source.name) + "/" + std::to_string(size.width);
    auto it = frames.find(key);
    if (it == frames.end()) {
        int w = 0, h = 0;
        const std::vector<uint8_t> rgb = LoadRgb(CorpusPath(source), w, h);
        if (rgb.empty())
            return nullptr;
        it = frames.emplace(key, ScaledFrame(rgb, w, h, size.width, size.height)).first;
    }
    return &it->second;
}


}  // namespace pngbench
