#pragma once
// IDAT: one object for all image data chunks. Saving packs every row of the header's
// DIB into PNG sample order, filters it, and deflates it into IDAT chunks; rows go
// top to bottom, or through the seven Adam7 passes when the picture is interlaced.
#include "png/chunk.h"

namespace png {

class TChunkIDAT : public TChunk {
public:
    QZ_PNG_CHUNK_CLASS
    explicit TChunkIDAT(TPngPicture& owner) : TChunk(owner, Class()) {}

    // A header whose pixel memory does not match its fields raises EPNGHeaderNotPresent.
    bool SaveToStream(platform::TStream& stream) override;
};

}  // namespace png
