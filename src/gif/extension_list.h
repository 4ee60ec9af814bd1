#pragma once
// The extensions written before one frame, in file order, owned by the list.
#include <memory>

#include "gif/gif_extension.h"
#include "gif/gif_item.h"

namespace gif {

class TGIFSubImage;

class TGIFExtensionList : public TGIFList {
public:
    explicit TGIFExtensionList(TGIFSubImage* frame);

    TGIFSubImage* Frame() const { return frame_; }
    TGifPicture* Image() const override;

    int AppendItem(std::unique_ptr<TGIFExtension> extension);
    TGIFExtension& ExtensionAt(int index) const;
    std::unique_ptr<TGIFExtension> DetachExtension(const TGIFExtension* extension, int* formerIndex = nullptr);

    // Reads extensions owned by the frame until an image separator (0x2C), the trailer
    // (0x3B) or another byte that is not an introducer (which warns "Invalid extension
    // introducer"); the stream is then set back onto that byte. The end of the stream
    // ends the list. An unregistered label fails with "Unknown extension type".
    void LoadItems(platform::TStream& stream);

private:
    TGIFSubImage* frame_;
};

}  // namespace gif
