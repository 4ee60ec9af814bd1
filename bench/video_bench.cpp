// Decoding embedded video: a stream played forward (one packet a frame), and every frame
// asked for from the last back to the first (each decoding from its keyframe).
// 320x240 Sorenson H.263, a keyframe every 30 frames.
#include <benchmark/benchmark.h>

#include "flash/video/test_video_encoder.h"
#include "flash/video/video_stream_decoder.h"

namespace {

constexpr int kFrames = 90, kWidth = 320, kHeight = 240;

const flash::VideoStream& Stream() {
    static const flash::VideoStream stream = [] {
        flash::VideoStream s;
        s.info = {1, kFrames, kWidth, kHeight, 0, false, 2};
        videotest::TestVideoEncoder encoder(2, kWidth, kHeight, 30, 4);
        for (int i = 0; i < kFrames; ++i) {
            videotest::RgbPicture p(kWidth, kHeight);
            for (int y = 0; y < kHeight; y += 8)
                p.Fill(0, y, kWidth, 8, uint8_t(y), uint8_t(255 - y), uint8_t(i * 2));
            p.Fill(3 * i, 60, 64, 64, 250, 250, 20);
            s.frames[uint16_t(i)] = encoder.Encode(p).data;
        }
        return s;
    }();
    return stream;
}

void BM_PlayForward(benchmark::State& state) {
    for (auto _ : state) {
        flash::VideoStreamDecoder decoder(Stream(), {});
        for (int f = 0; f < kFrames; ++f) benchmark::DoNotOptimize(decoder.FrameAt(uint16_t(f)));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_SeekBackward(benchmark::State& state) {
    for (auto _ : state) {
        flash::VideoStreamDecoder decoder(Stream(), {});
        for (int f = kFrames - 1; f >= 0; --f) benchmark::DoNotOptimize(decoder.FrameAt(uint16_t(f)));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

BENCHMARK(BM_PlayForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekBackward)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
