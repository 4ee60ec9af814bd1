// Showing a frame: rendering its bitmap and mask, and drawing it stretched with its
// transparency (the about box's road, at a larger size).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"

namespace {

// The 640 x 480 frame size, used for the frame's bounds, the canvas size and the item counts.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Builds one 640 x 480 frame whose 256-colour local palette maps index i to (i, 255 - i, 7) and
// whose pixel i holds (i / 3 + i / 640) & 0xFF, so pixel 641 holds (213 + 1) = 214; a graphic
// control extension then makes index 0 transparent.
void Fill(gif::TGifPicture& picture)
{
    auto frame = std::make_unique<gif::TGIFSubImage>(&picture);
    frame->ApplyBounds(0, 0, kWidth, kHeight);
    for (int i = 0; i < 256; ++i)
        frame->LocalColors().AppendColor(platform::RGB(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7));
    for (int64_t i = 0; i < frame->PixelCount(); ++i)
        frame->PixelData()[i] = static_cast<uint8_t>((i / 3 + i / kWidth) & 0xFF);
    // The reference is taken before the move, because after AppendFrame the unique_ptr is empty
    // and the picture owns the frame.
    gif::TGIFSubImage& raw = *frame;
    picture.AppendFrame(std::move(frame));
    auto control = std::make_unique<gif::TGIFGraphicControlExtension>(&raw);
    control->MarkTransparent(true);
    control->ChooseTransparentIndex(0);
    raw.ExtensionItems().AppendItem(std::move(control));
}

void BM_RenderFrame(benchmark::State& state)
{
    gif::TGifPicture picture;
    Fill(picture);
    gif::TGIFSubImage& frame = picture.Frames().FrameAt(0);
    for (auto _ : state) {
        // Dropping the bitmap and mask on every pass keeps each DisplayBitmap call from finding
        // the previous pass's result.
        frame.DropBitmap();
        frame.DropMask();
        benchmark::DoNotOptimize(frame.DisplayBitmap());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_RenderFrame);

void BM_DrawStretchedTransparent(benchmark::State& state)
{
    gif::TGifPicture picture;
    Fill(picture);
    // The canvas is 3/2 of the frame, 960 x 720, so Draw stretches the frame on every pass.
    platform::TBitmap canvas(kWidth / 2 * 3, kHeight / 2 * 3);
    // The mask is prepared once, outside the timed loop, so only the stretched transparent draw is
    // timed.
    picture.Frames().FrameAt(0).MaskReady();
    for (auto _ : state) {
        picture.Draw(canvas, platform::Rect(0, 0, canvas.Width(), canvas.Height()));
        benchmark::DoNotOptimize(canvas.Bits());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * canvas.Width() * canvas.Height());
}
BENCHMARK(BM_DrawStretchedTransparent);

}  // namespace
BENCHMARK_MAIN();
