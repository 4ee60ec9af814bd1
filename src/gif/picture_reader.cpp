// Reading a whole GIF file: header, frames, trailer.
#include <algorithm>
#include <cstdint>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/gif_trailer.h"
#include "gif/stream_bytes.h"
#include "platform/delphi_math.h"

namespace gif {

// Reads blocks until the stream ends, a trailer byte (0x3B) comes, or an unknown byte, which is
// reported as a warning. Zero bytes between blocks are skipped. An extension (0x21) or image
// (0x2C) byte each starts a new frame.
void TGifPictureList::LoadItems(platform::TStream& stream, const TGifReadLimits& limits)
{
    TGifPicture* image = Image();
    int64_t pixelsRead = 0;
    uint8_t b = 0;
    for (;;) {
        do {
            if (!TryGetStreamByte(stream, b))
                return;
        } while (b == 0x00);
        // The byte is put back so that the trailer or the frame reads it itself.
        stream.Seek(-1, platform::TSeekOrigin::soCurrent);
        if (b == 0x3B)
            return;
        if (b != 0x21 && b != 0x2C) {
            ReportWarning(1, msg::UnknownBlockType);
            return;
        }
        TGifReadLimits frameLimits = limits;
        // Each frame's allowance shrinks by the pixels already read, so all frames together stay
        // within MaxTotalPixels. Example: with 2^28 - 100 pixels read, the next frame may have
        // 100.
        frameLimits.MaxFramePixels = std::min(limits.MaxFramePixels, limits.MaxTotalPixels - pixelsRead);
        auto frame = std::make_unique<TGIFSubImage>(image);
        frame->LoadFromStream(stream, frameLimits);
        pixelsRead += frame->PixelCount();
        AppendItem(std::move(frame));
        // Progress is position over size in percent, both clamped to INT32_MAX to fit MulDiv's int
        // arguments.
        if (image)
            image->ReportProgress(this, TProgressStage::psRunning,
                                  platform::MulDiv(static_cast<int>(std::min<int64_t>(stream.Position(), INT32_MAX)),
                                                   100, static_cast<int>(std::min<int64_t>(stream.Size(), INT32_MAX))),
                                  false, "Loading...");
    }
}

void TGifPicture::LoadFromStream(platform::TStream& stream) { LoadFromStream(stream, TGifReadLimits{}); }

void TGifPicture::LoadFromStream(platform::TStream& stream, const TGifReadLimits& limits)
{
    ReportProgress(this, TProgressStage::psStarting, 0, false, "Loading...");
    try {
        ResetImage();
        const int64_t start = stream.Position();
        try {
            header_->LoadFromStream(stream);
            frames_->LoadItems(stream, limits);
            TGIFTrailer trailer(this);
            trailer.LoadFromStream(stream);
        } catch (...) {
            // On any failure, the stream goes back to where the picture began, and the ending
            // progress is reported before the error propagates.
            stream.SetPosition(start);
            throw;
        }
    } catch (...) {
        ReportProgress(this, TProgressStage::psEnding, 0, true, "Loading...");
        throw;
    }
    ReportProgress(this, TProgressStage::psEnding, 100, true, "Loading...");
}

}  // namespace gif
