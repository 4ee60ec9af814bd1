#pragma once
// The one-byte trailer (0x3B) that ends a GIF file.
#include "gif/gif_item.h"

namespace gif {

class TGIFTrailer : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    void SaveToStream(platform::TStream& stream) override;
    // Any other byte only warns "Invalid Image trailer"; the end of the stream is accepted.
    void LoadFromStream(platform::TStream& stream) override;
};

}  // namespace gif
