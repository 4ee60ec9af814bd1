// Decodes PNG files with our reader and, in the same run, with libpng into the same
// blue-green-red(-alpha) rows: the corpus's reference pictures as they are (8-bit RGBA,
// libpng's adaptive filters), and converter frames written by our encoder (8-bit RGB,
// Sub filter, level 7), plain and Adam7-interlaced.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "platform/streams.h"
#include "png/png_picture.h"
#include "png_bench_frames.h"

namespace {

// Decodes the file with our reader from a memory stream; DoNotOptimize on the first row keeps the
// work from being dropped.
void DecodeOurs(const std::vector<uint8_t>& file)
{
    platform::TMemoryStream stream(file);
    png::TPngPicture picture;
    picture.LoadFromStream(stream);
    benchmark::DoNotOptimize(picture.RowAddress(0));
}

// A read cursor over the file for libpng's read callback: the bytes and the offset already handed
// out.
struct Reader {
    const std::vector<uint8_t>* file;
    size_t pos;
};

// Decodes the whole file with libpng into pixels, with rows pointing at each row of it, and
// returns false when libpng reports an error.
bool DecodeLibpngInto(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels, std::vector<png_bytep>& rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Reader reader{&file, 0};
    // libpng errors longjmp back here, so the structs are destroyed and false returned from any
    // later step.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t length) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        // When fewer than length bytes remain, png_error longjmps to the handler above, so memcpy
        // never reads past the end.
        if (r->file->size() - r->pos < length)
            png_error(p, "cut");
        std::memcpy(data, r->file->data() + r->pos, length);
        r->pos += length;
    });
    png_read_info(png, info);
    // Blue-green-red order matches our reader's rows, and interlace handling lets one
    // png_read_image call undo Adam7.
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // The update must come before png_get_rowbytes, so the row size reflects the transforms just
    // set.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const uint32_t height = png_get_image_height(png, info);
    pixels.resize(rowBytes * height);
    rows.resize(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = pixels.data() + rowBytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void DecodeLibpng(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    if (!DecodeLibpngInto(file, pixels, rows))
        pixels.clear();
    benchmark::DoNotOptimize(pixels.data());
}

// Writes the source's 1920 x 1080 frame with our encoder, plain or Adam7-interlaced; empty when
// the corpus picture is absent.
std::vector<uint8_t> FrameFile(const pngbench::Source& source, const pngbench::Size& size, bool interlaced)
{
    const platform::TBitmap* frame = pngbench::Frame(source, size);
    if (frame == nullptr)
        return {};
    png::TPngPicture picture;
    picture.Assign(*frame);
    picture.Interlacing = interlaced ? 1 : 0;
    platform::TMemoryStream stream;
    picture.SaveToStream(stream);
    return std::move(stream.Data());
}

// The file is taken by value, as registered; an empty file skips the benchmark with an error
// instead of timing nothing.
void BM_Decode(benchmark::State& state, bool ours, std::vector<uint8_t> file, int64_t pixels)
{
    if (file.empty()) {
        state.SkipWithError("corpus picture not found (../shared/corpus/dev)");
        return;
    }
    for (auto _ : state) {
        if (ours)
            DecodeOurs(file);
        else
            DecodeLibpng(file);
    }
    state.counters["file_bytes"] = double(file.size());
    // Items are decoded pixels, so both readers report throughput on the same count.
    state.SetItemsProcessed(int64_t(state.iterations()) * pixels);
}

// Runs during static initialisation, before the main from BENCHMARK_MAIN, registering for each of
// the three sources three files, each decoded by both readers: 18 benchmarks.
const int kRegistered = [] {
    auto add = [](const std::string& name, const std::vector<uint8_t>& file, int64_t pixels) {
        benchmark::RegisterBenchmark(("Ours/" + name).c_str(), BM_Decode, true, file, pixels)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Libpng/" + name).c_str(), BM_Decode, false, file, pixels)
            ->Unit(benchmark::kMillisecond);
    };
    for (const pngbench::Source& source : pngbench::kSources) {
        std::vector<uint8_t> file;
        try {
            platform::TMemoryStream stream;
            stream.LoadFromFile(pngbench::CorpusPath(source));
            file = stream.Data();
        } catch (const std::exception&) {
        }
        // Our reader decodes the file once to learn its pixel count; if it throws, the file is
        // cleared so that pair is skipped too.
        png::TPngPicture probe;
        int64_t pixels = 0;
        try {
            platform::TMemoryStream stream(file);
            probe.LoadFromStream(stream);
            pixels = int64_t(probe.Width()) * probe.Height();
        } catch (const std::exception&) {
            file.clear();
        }
        add(std::string("corpus_rgba/") + source.name, file, pixels);
        // Only the second size, 1920 x 1080, is used for the frame files.
        const pngbench::Size& size = pngbench::kSizes[1];
        const int64_t framePixels = int64_t(size.width) * size.height;
        add(std::string("frame/") + source.name + "/1920x1080", FrameFile(source, size, false), framePixels);
        add(std::string("frame_adam7/") + source.name + "/1920x1080", FrameFile(source, size, true), framePixels);
    }
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
