// Feeds arbitrary bytes to the GIF header reader and the frame extension reader, then
// checks that what was read writes itself back stably: saving, reading that back and
// saving again gives the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace {

std::vector<uint8_t> SaveExtensions(gif::TGIFSubImage& frame)
{
    platform::TMemoryStream out;
    frame.ExtensionItems().SaveItems(out);
    return out.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    gif::TGifPicture picture;
    platform::TMemoryStream in(bytes);
    try {
        picture.Header().LoadFromStream(in);
    } catch (const gif::GIFException&) {
        in.SetPosition(0);
    }

    auto frame = std::make_unique<gif::TGIFSubImage>(&picture);
    try {
        frame->ExtensionItems().LoadItems(in);
    } catch (const gif::GIFException&) {
    }
    gif::TGIFSubImage* raw = frame.get();
    picture.AppendFrame(std::move(frame));

    const std::vector<uint8_t> first = SaveExtensions(*raw);
    gif::TGifPicture copy;
    copy.Assign(&picture);  // rebuilds every extension from its bytes
    if (SaveExtensions(copy.Frames().FrameAt(0)) != first)
        std::abort();

    platform::TMemoryStream file;
    try {
        picture.SaveToStream(file);
    } catch (const gif::GIFException&) {
    }
    return 0;
}
