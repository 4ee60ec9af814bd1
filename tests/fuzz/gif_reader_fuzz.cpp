// Feeds arbitrary bytes to the GIF file reader under tight limits. Whatever it reads is
// drawn, and whatever it can write again must read back to the same file: saving,
// loading that and saving again gives the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "platform/bitmap.h"
#include "platform/streams.h"

namespace {

bool TrySave(gif::TGifPicture& picture, std::vector<uint8_t>& out)
{
    platform::TMemoryStream stream;
    try {
        picture.SaveToStream(stream);
    } catch (const gif::GIFException&) {
        return false;  // no frame, or an index beyond its colour table
    }
    out = stream.Data();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gif::TGifReadLimits limits;
    limits.MaxFramePixels = int64_t(1) << 20;
    limits.MaxTotalPixels = int64_t(1) << 22;

    gif::TGifPicture picture;
    platform::TMemoryStream in(std::vector<uint8_t>(data, data + size));
    try {
        picture.LoadFromStream(in, limits);
    } catch (const gif::GIFException&) {
        if (in.Position() != 0)
            std::abort();  // a failed load leaves the stream where it began
        return 0;
    }

    // What was read can be drawn: every frame through its mask, scaled onto a small canvas.
    platform::TBitmap canvas(24, 16);
    for (int i = 0; i < picture.Frames().ItemCount() && i < 8; ++i) {
        try {
            picture.Frames().FrameAt(i).PaintFrame(canvas, platform::Rect(-3, 2, 21, 30), true, i % 2 == 1);
        } catch (const gif::GIFException&) {
            // no colour table anywhere
        }
    }

    std::vector<uint8_t> first;
    if (!TrySave(picture, first))
        return 0;
    gif::TGifPicture again;
    platform::TMemoryStream reread(first);
    again.LoadFromStream(reread);  // our own file must read without failure
    if (again.Frames().ItemCount() == 0) {
        // Only frames that write nothing at all (no image, no extension) can vanish.
        for (int i = 0; i < picture.Frames().ItemCount(); ++i) {
            const gif::TGIFSubImage& frame = picture.Frames().FrameAt(i);
            if (!frame.IsBlank() || frame.ExtensionItems().ItemCount() != 0)
                std::abort();
        }
        return 0;
    }
    std::vector<uint8_t> second;
    if (!TrySave(again, second))
        std::abort();
    if (second == first)
        return 0;
    // A frame without an image still counts its colour table in the screen descriptor,
    // but writes no table: the first file may differ there. The second is then stable.
    bool blankWithColors = false;
    for (int i = 0; i < picture.Frames().ItemCount(); ++i) {
        const gif::TGIFSubImage& frame = picture.Frames().FrameAt(i);
        blankWithColors |= frame.IsBlank() && frame.LocalColors().Count() > 0;
    }
    if (!blankWithColors)
        std::abort();
    gif::TGifPicture third;
    platform::TMemoryStream reread2(second);
    third.LoadFromStream(reread2);
    std::vector<uint8_t> last;
    if (!TrySave(third, last) || last != second)
        std::abort();
    return 0;
}
