#pragma once
// IDAT: one object for all image data chunks. Saving packs every row of the header's
// DIB into PNG sample order, filters it, and deflates it into IDAT chunks; rows go
// top to bottom, or through the seven Adam7 passes when the picture is interlaced.
// Reading does the reverse across the run of consecutive IDAT chunks of a file.
#include "png/chunk.h"

namespace png {

class TChunkIDAT : public TChunk {
public:
    QZ_PNG_CHUNK_CLASS
    explicit TChunkIDAT(TPngPicture& owner) : TChunk(owner, Class()) {}

    // Decodes the whole image into the header's DIB and alpha plane, starting at the data
    // of the first IDAT chunk and ending after the CRC of the chunk the data ended in.
    // Rows the data does not reach stay zero. Errors: EPNGZLIBError, EPngInvalidCRC,
    // EPNGMissingMultipleIDAT, EPngUnexpectedEnd, EPNGHeaderNotPresent.
    bool LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length) override;
    // A header whose pixel memory does not match its fields raises EPNGHeaderNotPresent.
    bool SaveToStream(platform::TStream& stream) override;
};

}  // namespace png
