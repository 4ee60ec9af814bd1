// Copying one frame into another (the frame-to-frame branch of frame import).
#include <cstring>

#include "gif/gif_frame.h"
#include "platform/streams.h"

namespace gif {

void TGIFSubImage::Assign(TGIFSubImage* source)
{
    if (source == this)
        return;
    ResetFrame();
    if (!source)
        return;
    descriptor_ = source->descriptor_;
    isTransparent_ = source->isTransparent_;
    // A frame without pixels stays without; its extensions still come along.
    if (source->packed_) {
        packed_ = std::make_unique<TPackedPixels>(*source->packed_);
    } else if (!source->pixels_.empty()) {
        AllocPixels();
        if (pixels_.size() == source->pixels_.size())
            std::memcpy(pixels_.data(), source->pixels_.data(), pixels_.size());
    }
    localColors_->Assign(source->LocalColors());
    if (source->ExtensionItems().ItemCount() > 0) {
        // Each extension is rebuilt from its own bytes; the first graphic control
        // extension read becomes this frame's.
        platform::TMemoryStream buffer;
        source->ExtensionItems().SaveItems(buffer);
        buffer.SetPosition(0);
        extensionItems_->LoadItems(buffer);
    }
    if (source->BitmapCached())
        FreshBitmap() = *source->CachedBitmap();
}

}  // namespace gif
