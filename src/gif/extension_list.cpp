/*
 * Keeps a frame's extensions as list items and reads them from a stream. Each introducer byte is
 * followed by a label that selects a registered extension class. A new instance of that class,
 * created for the owning frame, loads itself and is appended in file order.
 */
#include "gif/extension_list.h"

#include "gif/gif_exception.h"
#include "gif/gif_frame.h"
#include "gif/stream_bytes.h"

namespace gif {

TGIFExtensionList::TGIFExtensionList(TGIFSubImage* frame) : TGIFList(nullptr), frame_(frame) {}

TGifPicture* TGIFExtensionList::Image() const { return frame_ ? frame_->Image() : nullptr; }

int TGIFExtensionList::AppendItem(std::unique_ptr<TGIFExtension> extension)
{
    return AppendItemBase(std::move(extension));
}

TGIFExtension& TGIFExtensionList::ExtensionAt(int index) const { return static_cast<TGIFExtension&>(ItemAt(index)); }

std::unique_ptr<TGIFExtension> TGIFExtensionList::DetachExtension(const TGIFExtension* extension, int* formerIndex)
{
    return std::unique_ptr<TGIFExtension>(static_cast<TGIFExtension*>(DetachItem(extension, formerIndex).release()));
}

void TGIFExtensionList::LoadItems(platform::TStream& stream)
{
    uint8_t b = 0;
    if (!TryGetStreamByte(stream, b))
        return;
    while (b != 0x2C && b != 0x3B) {
        if (b != 0x21) {
            ReportWarning(1, msg::InvalidIntroducer);
            break;
        }
        // An introducer with nothing after it is an error, whereas the stream ending before an
        // introducer just ends the list.
        if (stream.Position() >= stream.Size())
            RaiseGifError(msg::PrematureEnd);
        const TGIFExtensionClass* cls = TGIFExtension::ClassForStream(stream);
        if (!cls)
            RaiseGifError(msg::UnknownExtension);
        // Steps back one byte so the extension's own load starts on a byte ClassForStream already
        // read.
        stream.Seek(-1, platform::TSeekOrigin::soCurrent);
        std::unique_ptr<TGIFExtension> extension = cls->Create(frame_);
        extension->LoadFromStream(stream);
        AppendItem(std::move(extension));
        if (!TryGetStreamByte(stream, b))
            return;
    }
    stream.Seek(-1, platform::TSeekOrigin::soCurrent);
}

}  // namespace gif
