#pragma once
// IEND: the empty chunk that closes the file.
#include "png/chunk.h"

namespace png {

class TChunkIEND : public TChunk {
public:
    QZ_PNG_CHUNK_CLASS
    explicit TChunkIEND(TPngPicture& owner) : TChunk(owner, Class()) {}
};

}  // namespace png
