// Page compressions: the LZW, fax and PackBits coders on their own, and whole TIFF
// pages and PDF images of each kind.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "pagewriters/pdf_writer.h"
#include "pagewriters/run_length.h"
#include "pagewriters/tiff_ccitt.h"
#include "pagewriters/tiff_lzw.h"
#include "pagewriters/tiff_writer.h"
#include "platform/bitmap.h"
#include "platform/streams.h"

namespace {

using namespace pagewriters;

// A movie-like frame: gradients with some noise.
platform::TBitmap Frame(int width, int height)
{
    // Channel 0 is x, channel 1 twice the row and channel 2 x xor y plus noise from 0 to 7; the
    // fixed seed keeps every run the same.
    platform::TBitmap b(width, height);
    std::mt19937 rng(5);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(x);
            row[3 * x + 1] = static_cast<uint8_t>(y * 2);
            row[3 * x + 2] = static_cast<uint8_t>((x ^ y) + (rng() & 7));
        }
    }
    return b;
}

// An A4 fax page at 200 dpi: lines of text-like strokes on white.
platform::TBitmap FaxPage()
{
    // Only rows 100 to 2099 get strokes, and every other band of 24 rows is skipped, so rows 120
    // to 143 stay blank; strokes of 1 to 4 pixels set index 0, each followed by a gap of 2 to 13
    // pixels.
    platform::TBitmap b(1728, 2200, platform::TPixelFormat::pf1bit);
    std::mt19937 rng(9);
    for (int y = 100; y < 2100; ++y) {
        if ((y / 24) % 2 == 1)
            continue;
        // A stroke that starts just before 1628 ends by 1631 at most, well inside the 1728-pixel
        // row.
        for (int x = 100; x < 1628;) {
            const int stroke = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < stroke; ++i)
                b.SetPixelIndex(x + i, y, 0);
            x += stroke + 2 + static_cast<int>(rng() % 12);
        }
    }
    return b;
}

// Feeds the frame one row at a time through a single coder held in the unique_ptr, so the LZW
// table carries across rows.
void BM_LzwRows(benchmark::State& state)
{
    const platform::TBitmap frame = Frame(640, 480);
    for (auto _ : state) {
        platform::TMemoryStream out;
        TAbortFlag abort;
        std::unique_ptr<TiffLzwEncoder> coder;
        for (int y = 0; y < frame.Height(); ++y)
            TiffLzwEncode(frame.ScanLine(y), static_cast<size_t>(frame.Width()) * 3, out, abort, coder);
        // The call with a null row and zero length follows the last row and ends the coder's
        // output for the page.
        TiffLzwEncode(nullptr, 0, out, abort, coder);
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 3);
}
BENCHMARK(BM_LzwRows)->Unit(benchmark::kMillisecond);

void BM_FaxRows(benchmark::State& state)
{
    const platform::TBitmap page = FaxPage();
    // The argument picks the coder: 2 one-dimensional Huffman rows, 3 Group 3 two-dimensional
    // rows, 4 Group 4 rows.
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        platform::TMemoryStream out;
        TAbortFlag abort;
        // Shared row state for the two-dimensional coders, kept across rows and made anew each
        // pass.
        TCcittState ccitt;
        for (int y = 0; y < page.Height(); ++y) {
            const uint8_t* row = page.ScanLine(y);
            if (mode == 2)
                CcittEncodeHuffmanRow(row, page.Width(), out, 1, abort);
            else if (mode == 3)
                CcittEncodeG3Row2D(row, page.Width(), out, 1, abort, ccitt);
            else
                CcittEncodeG4Row(row, page.Width(), out, 1, abort, ccitt);
        }
        // Only the two-dimensional modes get a final null row, with the same state; Huffman rows
        // need no closing call.
        if (mode != 2)
            (mode == 3 ? CcittEncodeG3Row2D : CcittEncodeG4Row)(nullptr, page.Width(), out, 1, abort, ccitt);
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetItemsProcessed(state.iterations() * page.Height());
}
BENCHMARK(BM_FaxRows)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PackBitsRows(benchmark::State& state)
{
    const platform::TBitmap frame = Frame(640, 480);
    // One scratch buffer, reused across every row and pass.
    std::vector<uint8_t> scratch;
    for (auto _ : state) {
        platform::TMemoryStream out;
        TAbortFlag abort;
        for (int y = 0; y < frame.Height(); ++y)
            PackBitsEncodeRow(frame.ScanLine(y), static_cast<size_t>(frame.Width()) * 3, out, abort, scratch);
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 3);
}
BENCHMARK(BM_PackBitsRows)->Unit(benchmark::kMillisecond);

// One TIFF page of a 640 x 480 frame: 0 none, 5 LZW, 8 PackBits, 10 Deflate, and
// 105 an 8-bit palette page with LZW (the colour reduction included), 104 a bilevel
// Group 4 page (the reduction to one bit included).
void BM_TiffPage(benchmark::State& state)
{
    const platform::TBitmap frame = Frame(640, 480);
    const int kind = static_cast<int>(state.range(0));
    TIOParamsVals settings;
    // kind % 100 gives the compression code: 105 becomes 5, LZW, and 104 becomes 4; 0, 5, 8 and 10
    // pass through unchanged.
    settings.TiffPageCompression = static_cast<TTiffPageCompression>(kind % 100);
    // Kinds 105 and 104 set one sample per pixel, of 8 and of 1 bits, so the reduction to those
    // samples is timed with the page.
    if (kind == 105)
        settings.SampleBits = 8, settings.SampleCount = 1;
    if (kind == 104)
        settings.SampleBits = 1, settings.SampleCount = 1;
    for (auto _ : state) {
        platform::TMemoryStream out;
        TAbortFlag abort;
        WriterProgress progress(abort);
        // TiffWritePage gets a fresh copy on each pass, so any change it makes to the settings
        // does not reach the next pass.
        TIOParamsVals s = settings;
        benchmark::DoNotOptimize(TiffWritePage(out, false, frame, progress, s));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TiffPage)->Arg(0)->Arg(5)->Arg(8)->Arg(10)->Arg(105)->Arg(104)->Unit(benchmark::kMillisecond);

// One PDF page image: 0 raw, 5 LZW of the colour frame; 2 Group 4 of the fax page.
void BM_PdfImage(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    // Kind 2 uses the one-bit fax page; kinds 0 and 5 use the colour frame.
    const platform::TBitmap image = kind == 2 ? FaxPage() : Frame(640, 480);
    for (auto _ : state) {
        // A new document each pass, so Images.back() is the image of the page just added.
        auto document = PdfBeginDocument();
        TAbortFlag abort;
        WriterProgress progress(abort);
        TIOParamsVals s;
        s.PdfImageCompression = static_cast<TPdfImageCompression>(kind);
        PdfAddPage(*document, image, s, progress);
        // The size of the stored image data, which depends on the chosen compression.
        benchmark::DoNotOptimize(document->Images.back()->Data().size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PdfImage)->Arg(0)->Arg(5)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
