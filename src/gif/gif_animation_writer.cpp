/*
 * Streams an animated GIF to a stream. The first AppendFrame reserves a zero-filled header slot at
 * the stream's current position. Each AppendFrame then writes one frame's encoded bytes and widens
 * the running screen size, colour resolution, bits per pixel and version. Finish writes the
 * trailer, seeks back to overwrite the slot with the real header, and returns to the end.
 */
#include "gif/gif_animation_writer.h"

#include <algorithm>

#include "gif/gif_exception.h"

namespace gif {

namespace {

// Finish overwrites exactly this many reserved bytes with WriteHeader's output, so the two lengths
// must agree or the first frame's bytes get overwritten.
constexpr int kHeaderBytes = 13;  // signature, version and screen descriptor; no global table
constexpr uint8_t kTrailer = 0x3B;

}  // namespace

TGifAnimationWriter::TGifAnimationWriter(platform::TStream& stream) : stream_(stream)
{
    // The animation's frames bring their own tables; the header has none.
    resolution_ = header_.GlobalColorResolution();
    bits_ = header_.GlobalBitsPerPixel();
}

void TGifAnimationWriter::AppendFrame(const TGifEncodedFrame& frame)
{
    if (frames_ == 0) {
        // The start is recorded only for the first frame; Finish seeks back to it.
        start_ = stream_.Position();
        const uint8_t room[kHeaderBytes] = {};
        stream_.WriteBuffer(room, sizeof room);
    }
    stream_.WriteBuffer(frame.Bytes.data(), frame.Bytes.size());
    ++frames_;
    // The logical screen is the maximum extent over all frames, e.g. frames ending at x 100 and
    // 120 give a width of 120.
    right_ = std::max(right_, frame.Right);
    bottom_ = std::max(bottom_, frame.Bottom);
    resolution_ = std::max(resolution_, frame.ColorResolution);
    bits_ = std::max(bits_, frame.BitsPerPixel);
    version_ = std::max(version_, frame.Version);
}

void TGifAnimationWriter::Finish()
{
    if (frames_ == 0 || version_ == gsvUnknown)
        RaiseGifError(msg::UnsupportedVersion);
    stream_.WriteBuffer(&kTrailer, 1);
    const int64_t end = stream_.Position();
    header_.ScreenDescriptor.LogicalWidth = static_cast<uint16_t>(right_);
    header_.ScreenDescriptor.LogicalHeight = static_cast<uint16_t>(bottom_);
    header_.PrepareScreenDescriptor(resolution_, bits_);
    // Seeking back and then to the end leaves the stream positioned after the trailer for any
    // later writes.
    stream_.SetPosition(start_);
    header_.WriteHeader(stream_, version_);
    stream_.SetPosition(end);
}

}  // namespace gif
