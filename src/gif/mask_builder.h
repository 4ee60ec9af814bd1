#pragma once
// Shared by the frame renderers: the transparency mask built while a frame is drawn.
#include <cstring>
#include <memory>

#include "platform/bitmap.h"

namespace gif::internal {

// A one-bit bitmap whose set bits mark the transparent pixels, or none when no pixel is.
class TMaskBuilder {
public:
    TMaskBuilder(int width, int height) : mask_(std::make_unique<platform::TBitmap>(width, height, platform::TPixelFormat::pf1bit))
    {
        std::memset(mask_->Bits(), 0, mask_->ImageSize());
    }
    void Mark(int x, int y)
    {
        mask_->ScanLine(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        any_ = true;
    }
    std::unique_ptr<platform::TBitmap> Take() { return any_ ? std::move(mask_) : nullptr; }

private:
    std::unique_ptr<platform::TBitmap> mask_;
    bool any_ = false;
};

}  // namespace gif::internal
