// Encodes converter frames (24-bit, every row Sub-filtered, deflate level 7) with our
// PNG picture and, in the same run, with libpng set to the same filter, level, window,
// memory level and strategy. The frames are reference pictures of the movie corpus,
// scaled bilinearly to 550x400 and 1920x1080.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/streams.h"
#include "png/png_picture.h"

namespace {

struct Source {
    const char* name;
    const char* path;  // under the corpus's dev folder
};

const Source kSources[] = {
    {"photo", "ruffle/from_shumway/acid/acid-bitmap-fill/expected.png"},
    {"vector", "ruffle/visual/simple_shapes/heavy_tesselation/expected.png"},
    {"gradient", "ruffle/visual/filters/bevel_inner/expected.png"},
};

struct Size {
    int width, height;
};
const Size kSizes[] = {{550, 400}, {1920, 1080}};

// The reference picture as 8-bit RGB through libpng's simplified reader; empty when absent.
std::vector<uint8_t> LoadRgb(const std::string& path, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    png_color background{255, 255, 255};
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
        const double fy = std::max(0.0, (y + 0.5) * sh / dh - 0.5);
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
                out[3 * x + (2 - c)] = uint8_t(v + 0.5);  // blue, green, red
            }
        }
    }
    return frame;
}

// Frames by "source/widthxheight", built once.
const platform::TBitmap* Frame(const Source& source, const Size& size)
{
    static std::map<std::string, platform::TBitmap> frames;
    const std::string key = std::string(source.name) + "/" + std::to_string(size.width);
    auto it = frames.find(key);
    if (it == frames.end()) {
        int w = 0, h = 0;
        const std::vector<uint8_t> rgb = LoadRgb(std::string(QZ_CORPUS_DIR) + "/dev/" + source.path, w, h);
        if (rgb.empty())
            return nullptr;
        it = frames.emplace(key, ScaledFrame(rgb, w, h, size.width, size.height)).first;
    }
    return &it->second;
}

std::vector<uint8_t> EncodeOurs(const platform::TBitmap& frame)
{
    png::TPngPicture picture;
    picture.Assign(frame);
    platform::TMemoryStream stream;
    picture.SaveToStream(stream);
    return std::move(stream.Data());
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

bool EncodeLibpngInto(const platform::TBitmap& frame, int strategy, std::vector<uint8_t>& out,
                      std::vector<png_bytep>& rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendToVector, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(frame.Width()), png_uint_32(frame.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 7);
    png_set_compression_mem_level(png, 8);
    png_set_compression_window_bits(png, 15);
    png_set_compression_strategy(png, strategy);
    png_write_info(png, info);
    png_set_bgr(png);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<uint8_t> EncodeLibpng(const platform::TBitmap& frame, int strategy)
{
    std::vector<png_bytep> rows(size_t(frame.Height()));
    for (int y = 0; y < frame.Height(); ++y)
        rows[size_t(y)] = const_cast<png_bytep>(frame.ScanLine(y));
    std::vector<uint8_t> out;
    out.reserve(size_t(frame.Width()) * frame.Height());
    if (!EncodeLibpngInto(frame, strategy, out, rows))
        out.clear();
    return out;
}

enum class Encoder { Ours, Libpng, LibpngFilteredStrategy };

void BM_EncodeFrame(benchmark::State& state, Encoder encoder, Source source, Size size)
{
    const platform::TBitmap* frame = Frame(source, size);
    if (frame == nullptr) {
        state.SkipWithError("corpus picture not found (../shared/corpus/dev)");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> file = encoder == Encoder::Ours ? EncodeOurs(*frame)
                                    : encoder == Encoder::Libpng
                                        ? EncodeLibpng(*frame, Z_DEFAULT_STRATEGY)
                                        : EncodeLibpng(*frame, Z_FILTERED);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * frame->Width() * frame->Height() * 3);
}

const int kRegistered = [] {
    for (const Source& source : kSources)
        for (const Size& size : kSizes) {
            const std::string suffix =
                std::string(source.name) + "/" + std::to_string(size.width) + "x" + std::to_string(size.height);
            benchmark::RegisterBenchmark(("Ours/" + suffix).c_str(), BM_EncodeFrame, Encoder::Ours, source, size)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Libpng/" + suffix).c_str(), BM_EncodeFrame, Encoder::Libpng, source, size)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("LibpngZFiltered/" + suffix).c_str(), BM_EncodeFrame,
                                         Encoder::LibpngFilteredStrategy, source, size)
                ->Unit(benchmark::kMillisecond);
        }
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
