#pragma once
// gAMA (the image gamma, which also sets the picture's gamma tables when read) and
// tIME (the last-modification time).
#include <cstdint>

#include "png/chunk.h"

namespace png {

class TChunkgAMA : public TChunk {
public:
    QZ_PNG_CHUNK_CLASS
    explicit TChunkgAMA(TPngPicture& owner);

    void CopyContents(const TChunk& source) override;
    // Besides the value, fills the picture's gamma table and its inverse (a value of 0,
    // or data of another length than 4, leaves them as they are).
    bool LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length) override;
    // A chunk read with another length than 4 holds no value and writes nothing.
    bool SaveToStream(platform::TStream& stream) override;

    // Gamma x 100000. A body of another size is first made 4 bytes long and gives 1.
    uint32_t GammaValue();
    void SetGammaValue(uint32_t value);

private:
    uint32_t StoredValueOrOne() const;
};

class TChunktIME : public TChunk {
public:
    QZ_PNG_CHUNK_CLASS
    explicit TChunktIME(TPngPicture& owner) : TChunk(owner, Class()) {}

    void CopyContents(const TChunk& source) override;
    bool LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length) override;
    bool SaveToStream(platform::TStream& stream) override;

    uint16_t Year = 0;
    uint8_t Month = 0;
    uint8_t Day = 0;
    uint8_t Hour = 0;
    uint8_t Minute = 0;
    uint8_t Second = 0;
};

// base^exponent, 1 for exponent 0 and 0 for base 0, in extended precision.
long double PowerOf(long double base, long double exponent);

}  // namespace png
