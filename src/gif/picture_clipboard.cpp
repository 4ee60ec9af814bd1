// The GIF picture on the clipboard: as a GIF file under its own format, beside the bitmap of
// its first frame as shown, so programs that take either find the picture.
#include <new>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "platform/clipboard.h"
#include "platform/streams.h"

namespace gif {

uint16_t GifClipboardFormat()
{
    static const uint16_t format = platform::RegisterClipboardFormat("GIF Image");
    return format;
}

void TGifPicture::LoadFromClipboardFormat(uint16_t format, const std::vector<uint8_t>* data)
{
    std::vector<uint8_t> fetched;
    if (!data) {
        if (auto onClipboard = platform::Clipboard().GetData(format))
            fetched = std::move(*onClipboard);
        data = &fetched;
    }
    if (format == GifClipboardFormat()) {
        platform::TMemoryStream stream(*data);
        LoadFromStream(stream);
    } else if (format == platform::CF_BITMAP) {
        platform::TMemoryStream stream(*data);
        platform::TBitmap bitmap;
        bitmap.LoadFromStream(stream);
        ResetImage();
        AppendFrame(bitmap);
    } else {
        RaiseGifError(msg::UnsupportedClipboardFormat);
    }
}

void TGifPicture::SaveToClipboardFormat(uint16_t& format, std::vector<uint8_t>& data)
{
    if (Empty())
        return;
    platform::TMemoryStream bitmapStream;
    RenderedBitmap()->SaveToStream(bitmapStream);
    format = platform::CF_BITMAP;
    data = bitmapStream.Data();

    platform::TMemoryStream gifStream;
    SaveToStream(gifStream);
    std::vector<uint8_t> gifData;
    try {
        gifData = gifStream.Data();
    } catch (const std::bad_alloc&) {
        // No room for a second copy: the bitmap alone goes onto the clipboard.
        return;
    }
    if (!platform::Clipboard().SetData(GifClipboardFormat(), std::move(gifData)))
        RaiseGifError(msg::FailedToStoreOnClipboard);
}

}  // namespace gif
