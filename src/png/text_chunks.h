#pragma once
// tEXt (a keyword and a text) and zTXt (the same with the text deflated).
#include <string>

#include "png/chunk.h"

namespace png {

class TChunktEXt : public TChunk {
public:
    QZ_PNG_CHUNK_CLASS
    explicit TChunktEXt(TPngPicture& owner) : TChunktEXt(owner, Class()) {}

    void CopyContents(const TChunk& source) override;
    bool LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length) override;
    bool SaveToStream(platform::TStream& stream) override;

    std::string Keyword;
    std::string Text;

protected:
    TChunktEXt(TPngPicture& owner, const TChunkClass& cls) : TChunk(owner, cls) {}
};

class TChunkzTXt : public TChunktEXt {
public:
    QZ_PNG_CHUNK_CLASS
    explicit TChunkzTXt(TPngPicture& owner) : TChunktEXt(owner, Class()) {}

    // A text that does not inflate (bad data, a dictionary, more than the picture's
    // MaxTextBytes) is read as empty.
    bool LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length) override;
    // An empty text goes out as one space. A failing deflate raises EPNGOutMemory or
    // EPNGZLIBError.
    bool SaveToStream(platform::TStream& stream) override;
};

}  // namespace png
