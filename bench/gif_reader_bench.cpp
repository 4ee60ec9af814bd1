// Reading one 640 x 480 frame back, and the run-length-style encoder on the same frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gif/gif_picture.h"
#include "gif/rle_encoder.h"
#include "platform/streams.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Same generator and seed as the LZW benchmark, but the typical kind here has no disc.
std::vector<uint8_t> Frame(int kind)
{
    std::vector<uint8_t> p(static_cast<size_t>(kWidth) * kHeight);
    uint32_t x = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int i = 0; i < kWidth; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            uint8_t& v = p[static_cast<size_t>(y) * kWidth + i];
            switch (kind) {
            case 0: v = static_cast<uint8_t>(x); break;                                          // noise
            case 1: v = static_cast<uint8_t>((i / 3 + y / 5 + ((x & 7) == 0 ? 1 : 0)) & 0xFF); break;  // typical
            default: v = 17; break;                                                               // flat
            }
        }
    return p;
}

// Saves a one-frame 640 x 480 GIF with a 256-entry red palette into memory, in the given frame
// encoding; the pixels are copied straight into PixelData, which must already hold 640 * 480 bytes
// once both bounds are set.
std::vector<uint8_t> File(int kind, gif::TFrameEncoding encoding)
{
    gif::TGifPicture picture;
    picture.FrameEncoding = encoding;
    auto frame = std::make_unique<gif::TGIFSubImage>(&picture);
    frame->SetBoundValue(gif::TGIFSubImage::bvWidth, kWidth);
    frame->SetBoundValue(gif::TGIFSubImage::bvHeight, kHeight);
    for (int i = 0; i < 256; ++i)
        frame->LocalColors().AppendColor(platform::RGB(static_cast<uint8_t>(i), 0, 0));
    const std::vector<uint8_t> pixels = Frame(kind);
    std::memcpy(frame->PixelData(), pixels.data(), pixels.size());
    picture.AppendFrame(std::move(frame));
    platform::TMemoryStream out;
    picture.SaveToStream(out);
    return out.Data();
}

void BM_ReadFrame(benchmark::State& state)
{
    // The file is built once, outside the timed loop, so only reading is measured.
    const std::vector<uint8_t> file = File(static_cast<int>(state.range(0)), gif::feLzw);
    platform::TMemoryStream in(file);
    for (auto _ : state) {
        // Rewound on every pass so each load reads the same bytes from the start.
        in.SetPosition(0);
        // A new picture each pass, so nothing from a previous load is reused.
        gif::TGifPicture picture;
        picture.LoadFromStream(in);
        benchmark::DoNotOptimize(picture.Frames().FrameAt(0).PixelData());
    }
    // Counts decoded pixels, one byte each, not the size of the file.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_ReadFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("noise0_typical1_flat2");

void BM_RleFrame(benchmark::State& state)
{
    const std::vector<uint8_t> pixels = Frame(static_cast<int>(state.range(0)));
    platform::TMemoryStream out;
    for (auto _ : state) {
        out.Clear();
        // A fresh encoder each pass, as in the LZW benchmark, so the two output sizes compare
        // directly.
        gif::TRLEEncoder encoder;
        encoder.EncodeFrame(out, 8, kWidth, kHeight, false, pixels.data(), 256);
        benchmark::DoNotOptimize(out.Data().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
    // The output size of the last pass, for comparison with out_bytes of the LZW benchmark.
    state.counters["out_bytes"] = static_cast<double>(out.Data().size());
}
BENCHMARK(BM_RleFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("noise0_typical1_flat2");

}  // namespace
BENCHMARK_MAIN();
