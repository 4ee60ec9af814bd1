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
#include "png_bench_frames.h"

namespace {

using pngbench::Frame;
using pngbench::kSizes;
using pngbench::kSources;
using pngbench::Size;
using pngbench::Source;

// Encodes the bitmap with our PNG picture in its own settings and returns the bytes written.
std::vector<uint8_t> EncodeOurs(const platform::TBitmap& frame)
{
    png::TPngPicture picture;
    picture.Assign(frame);
    platform::TMemoryStream stream;
    picture.SaveToStream(stream);
    return std::move(stream.Data());
}

// libpng's write callback: appends each chunk of output to the vector given as the io pointer.
void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes to memory, so there is nothing to flush.
void FlushNothing(png_structp) {}

// Encodes with libpng into out from row pointers prepared by the caller, returning false on any
// libpng error.
bool EncodeLibpngInto(const platform::TBitmap& frame, int strategy, std::vector<uint8_t>& out,
                      std::vector<png_bytep>& rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error longjmps here; the write structs are destroyed and false returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendToVector, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(frame.Width()), png_uint_32(frame.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Sub on every row, level 7, memory level 8 and a 15-bit window, to match our encoder; only
    // the strategy varies.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 7);
    png_set_compression_mem_level(png, 8);
    png_set_compression_window_bits(png, 15);
    png_set_compression_strategy(png, strategy);
    png_write_info(png, info);
    // The bitmap rows are blue-green-red, so libpng is told to swap them back to RGB as it writes.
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
    // A guess of one byte per pixel, a third of the raw size, to cut reallocations.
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
        // Ours, libpng with zlib's default strategy, or libpng with Z_FILTERED.
        std::vector<uint8_t> file = encoder == Encoder::Ours ? EncodeOurs(*frame)
                                    : encoder == Encoder::Libpng
                                        ? EncodeLibpng(*frame, Z_DEFAULT_STRATEGY)
                                        : EncodeLibpng(*frame, Z_FILTERED);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    // The size of the last encoded file, for comparing the encoders' output.
    state.counters["file_bytes"] = double(bytes);
    // Bytes processed count the raw 24-bit input, three bytes per pixel.
    state.SetBytesProcessed(int64_t(state.iterations()) * frame->Width() * frame->Height() * 3);
}

// Runs during static initialisation: for each of the three sources and two sizes it registers all
// three encoders, 18 benchmarks, named like "Ours/photo/550x400".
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
