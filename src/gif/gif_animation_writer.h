#pragma once
// An animated GIF written frame by frame as its frames are finished, instead of being held
// whole until it is saved: room for the header first, each frame's bytes as they come, and
// at the end the trailer and the header, which only then knows the logical screen and the
// largest colour table. The bytes are those TGifPicture::SaveToStream writes for the same
// frames.
#include <cstdint>

#include "gif/gif_animation_builder.h"
#include "gif/gif_header.h"
#include "platform/streams.h"

namespace gif {

class TGifAnimationWriter {
public:
    // The GIF starts at the stream's position, which must be able to seek back to it.
    explicit TGifAnimationWriter(platform::TStream& stream);
    TGifAnimationWriter(const TGifAnimationWriter&) = delete;
    TGifAnimationWriter& operator=(const TGifAnimationWriter&) = delete;

    void AppendFrame(const TGifEncodedFrame& frame);
    // The trailer, then the header. Without a frame nothing is written and it fails with
    // "Unsupported GIF version", as saving an empty picture does.
    void Finish();

    int FrameCount() const { return frames_; }

private:
    platform::TStream& stream_;
    int64_t start_ = 0;
    TGIFHeader header_{nullptr};
    int frames_ = 0;
    int right_ = 0;
    int bottom_ = 0;
    int resolution_ = 0;
    int bits_ = 0;
    TGifSpecVersion version_ = gsvUnknown;
};

}  // namespace gif
