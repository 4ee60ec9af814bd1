// Page writers: one JPEG page, and whole TIFF and PDF documents of many frames.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "pagewriters/jpeg_pages.h"
#include "pagewriters/page_list.h"
#include "pagewriters/page_store.h"
#include "platform/bitmap.h"
#include "platform/streams.h"

namespace {

// A frame with some detail, so the JPEG coder has work like a real movie frame.
platform::TBitmap Frame(int width, int height, int seed)
{
    // Channel 0 is x shifted by the seed, channel 1 is twice the row and channel 2 is x xor y plus
    // noise from 0 to 15, so pages with different seeds differ.
    platform::TBitmap b(width, height);
    std::mt19937 rng(static_cast<unsigned>(seed));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(x + seed);
            row[3 * x + 1] = static_cast<uint8_t>(y * 2);
            row[3 * x + 2] = static_cast<uint8_t>((x ^ y) + (rng() & 15));
        }
    }
    return b;
}

void BM_JpegPage(benchmark::State& state)
{
    const platform::TBitmap frame = Frame(640, 480, 1);
    pagewriters::TIOParamsVals settings;
    // The argument is the JPEG quality, 80 or 100.
    settings.JpegQualityLevel = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Abort flag, progress and output are made anew each pass so no state carries over.
        pagewriters::TAbortFlag abort;
        pagewriters::WriterProgress progress(abort);
        platform::TMemoryStream out;
        pagewriters::JpegWriteBitmap(out, frame, settings, progress);
        benchmark::DoNotOptimize(out.Size());
    }
    // One item per written page.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JpegPage)->Arg(80)->Arg(100)->Unit(benchmark::kMillisecond);

// Appends pages of 160 x 120 with seed i, so every page differs, then sets JPEG compression for
// both TIFF and PDF on each page's settings; the second loop runs after all pages exist so
// PageSettings(i) has a page to return.
void FillView(pagewriters::TImagePackMView& view, int pages)
{
    for (int i = 0; i < pages; ++i)
        view.MultiIO().AppendPageFromBitmap(Frame(160, 120, i));
    for (int i = 0; i < pages; ++i) {
        pagewriters::TIOParamsVals& s = *view.MultiIO().PageSettings(i);
        s.TiffPageCompression = pagewriters::tpcJpeg;
        s.PdfImageCompression = pagewriters::pdcJpeg;
    }
}

// Written to a real file: each appended page walks the directory chain from the start.
void BM_TiffDocument(benchmark::State& state)
{
    pagewriters::TImagePackMView view;
    FillView(view, static_cast<int>(state.range(0)));
    // The process id keeps concurrent runs from sharing one file; the file is removed once timing
    // ends.
    const std::string path = "/tmp/pagewriters_bench_" + std::to_string(::getpid()) + ".tif";
    for (auto _ : state)
        benchmark::DoNotOptimize(view.MultiIO().WriteTiffFile(path, false));
    std::remove(path.c_str());
    // Items are pages: the argument's page count for every pass.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TiffDocument)->Arg(10)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_PdfDocument(benchmark::State& state)
{
    pagewriters::TImagePackMView view;
    FillView(view, static_cast<int>(state.range(0)));
    // Same naming as the TIFF file, with a .pdf extension, removed after the loop.
    const std::string path = "/tmp/pagewriters_bench_" + std::to_string(::getpid()) + ".pdf";
    for (auto _ : state)
        benchmark::DoNotOptimize(view.MultiIO().WritePdfFile(path));
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PdfDocument)->Arg(10)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
