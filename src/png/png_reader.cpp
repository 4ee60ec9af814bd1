// Reading a PNG stream into a picture: the signature, then the chunks in file order,
// each made by the registry and read by its own class (the IDAT object decodes the
// image across the whole run of IDAT chunks).
#include <cstring>

#include "platform/streams.h"
#include "png/byte_order.h"
#include "png/chunk_list.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"

namespace png {

namespace {

bool IsName(const TChunkName& name, const char* wanted) { return std::memcmp(name.data(), wanted, 4) == 0; }

// Moves past a chunk's data and CRC without reading them; one that runs past the end of
// the stream is a cut file.
void SkipChunk(platform::TStream& stream, uint32_t length)
{
    const int64_t left = stream.Size() - stream.Position();
    if (length > 0x7FFFFFFFu || left < 0 || int64_t(length) + 4 > left)
        RaisePngError<EPngUnexpectedEnd>();
    stream.Seek(int64_t(length) + 4, platform::TSeekOrigin::soCurrent);
}

}  // namespace

void TPngPicture::LoadFromStream(platform::TStream& stream, const TPngReadLimits& limits)
{
    ReadLimits = limits;
    LoadFromStream(stream);
}

void TPngPicture::LoadFromStream(platform::TStream& stream)
{
    DropAllChunks();
    uint8_t signature[8];
    if (stream.Read(signature, 8) != 8 || std::memcmp(signature, kPngSignature.data(), 8) != 0)
        RaisePngError<EPNGInvalidFileHeader>();

    bool imageDataSeen = false;
    for (;;) {
        uint8_t head[8];
        if (stream.Read(head, 8) != 8)
            RaisePngError<EPngUnexpectedEnd>();
        const uint32_t length = internal::GetBE32(head);
        const TChunkName name{char(head[4]), char(head[5]), char(head[6]), char(head[7])};
        // Only one header, and it comes first: a second one would prepare a second set of
        // pixel memory that nothing uses.
        if ((chunks_.Count() == 0) != IsName(name, "IHDR"))
            RaisePngError<EPNGIHDRNotFirst>();
        // cHRM is dropped; image data after the first run has been decoded already.
        if (IsName(name, "cHRM") || (IsName(name, "IDAT") && imageDataSeen)) {
            SkipChunk(stream, length);
            continue;
        }
        std::unique_ptr<TChunk> owned = CreateChunkForName(*this, name);
        TChunk* chunk = owned.get();
        chunks_.Append(std::move(owned));
        // Bit 5 of the first letter clear: a critical chunk, which cannot be passed over.
        if ((head[4] & 0x20) == 0 && !IsRegisteredChunkName(name))
            RaisePngError<EPNGUnknownCriticalChunk>();
        if (!chunk->LoadFromStream(stream, name, length))
            break;
        if (IsName(name, "IDAT"))
            imageDataSeen = true;
        if (IsName(name, "IEND"))
            break;
    }
    if (!imageDataSeen)
        RaisePngError<EPNGNoImageData>();
}

}  // namespace png
