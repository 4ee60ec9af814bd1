/*
 * Writes the 0x3B byte that ends a GIF file and, on loading, warns only when a different byte is
 * found.
 */
#include "gif/gif_trailer.h"

#include "gif/gif_exception.h"
#include "gif/stream_bytes.h"

namespace gif {

void TGIFTrailer::SaveToStream(platform::TStream& stream) { PutStreamByte(stream, 0x3B); }

void TGIFTrailer::LoadFromStream(platform::TStream& stream)
{
    uint8_t b = 0;
    if (TryGetStreamByte(stream, b) && b != 0x3B)
        ReportWarning(1, msg::InvalidTrailer);
}

}  // namespace gif
