// Feeds chunks of any name, length and content to the chunk classes of a picture, then
// copies and saves it. The harness frames each chunk itself (with a correct CRC unless
// asked otherwise) so the fuzzer reaches the readers behind the CRC check.
//
// Input, repeated: 4 name bytes, 2 length bytes (big-endian), 1 flag byte, the data.
// Flags: bit 0 spoils the CRC, bit 1 claims a length past the data, bit 2 sets Adam7,
// bit 3 sets the key colour from the next three data bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "png/chunk_list.h"
#include "png/end_chunk.h"
#include "png/header_chunk.h"
#include "png/png_crc.h"
#include "png/png_picture.h"

namespace {

void ReadOneChunk(png::TPngPicture& picture, const png::TChunkName& name, const uint8_t* data, size_t size,
                  uint8_t flags)
{
    std::vector<uint8_t> bytes(data, data + size);
    uint32_t crc = png::ChunkCrc(name.data(), data, size);
    if (flags & 1)
        crc ^= 0x10;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(crc >> shift));
    platform::TMemoryStream stream(std::move(bytes));
    const uint32_t length = (flags & 2) ? uint32_t(size) + 1000 : uint32_t(size);

    if (std::string(name.data(), 4) == "IHDR") {
        picture.HeaderChunk().LoadFromStream(stream, name, length);
        return;
    }
    std::unique_ptr<png::TChunk> chunk = png::CreateChunkForName(picture, name);
    chunk->LoadFromStream(stream, name, length);
    // Place it before IEND, as an ancillary chunk would stand.
    png::TPNGList& list = picture.ChunkList();
    const int end = list.ChunkOf<png::TChunkIEND>() ? list.ChunkOf<png::TChunkIEND>()->IndexInList() : -1;
    if (end >= 0)
        list.InsertAt(end, chunk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    png::TPngPicture picture;
    picture.ReadLimits.MaxPixelBytes = 1 << 20;
    picture.ReadLimits.MaxTextBytes = 1 << 16;
    platform::TBitmap bitmap(5, 3, platform::TPixelFormat::pf8bit);
    bitmap.SetColorTable({{1, 2, 3, 0}, {4, 5, 6, 0}});
    picture.Assign(bitmap);

    size_t pos = 0;
    while (size - pos >= 7) {
        const png::TChunkName name{char(data[pos]), char(data[pos + 1]), char(data[pos + 2]), char(data[pos + 3])};
        const size_t wanted = size_t(data[pos + 4]) << 8 | data[pos + 5];
        const uint8_t flags = data[pos + 6];
        pos += 7;
        const size_t n = std::min(wanted, size - pos);
        try {
            ReadOneChunk(picture, name, data + pos, n, flags);
            picture.Interlacing = (flags & 4) ? 1 : 0;
            if ((flags & 8) && n >= 3)
                picture.SetTransparentKey(platform::RGB(data[pos], data[pos + 1], data[pos + 2]));
        } catch (const platform::Exception&) {
        }
        pos += n;
    }
    try {
        png::TPngPicture copy;
        copy.Assign(picture);
        platform::TMemoryStream out;
        copy.SaveToStream(out);
        (void)copy.TransparencyKind();
        (void)copy.KeyColor();
    } catch (const platform::Exception&) {
    }
    return 0;
}
