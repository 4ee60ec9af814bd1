#pragma once
// PLTE (the palette, whose colours live in the header's DIB colour table) and tRNS
// (a key colour, or the alpha values of palette entries).
#include <array>
#include <cstdint>

#include "platform/color.h"
#include "png/chunk.h"

namespace png {

class TChunkPLTE : public TChunk {
public:
    QZ_PNG_CHUNK_CLASS
    explicit TChunkPLTE(TPngPicture& owner) : TChunk(owner, Class()) {}

    void CopyContents(const TChunk& source) override;
    bool LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length) override;
    bool SaveToStream(platform::TStream& stream) override;

    // Colour of entry index (red in the low byte, like every colour value of the program);
    // an index at or past EntryCount raises EPngError.
    platform::TColor EntryColor(int index) const;

    uint32_t EntryCount = 0;
};

class TChunktRNS : public TChunk {
public:
    QZ_PNG_CHUNK_CLASS
    explicit TChunktRNS(TPngPicture& owner) : TChunk(owner, Class()) {}

    void CopyContents(const TChunk& source) override;
    bool LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length) override;
    // Nothing is written for a chunk that holds no data (a key matching no palette entry).
    bool SaveToStream(platform::TStream& stream) override;

    // Makes the colour (red low) the key: a 16-bit grey or red-green-blue sample (the one
    // the encoder writes for pixels of that colour), or for a palette image the first
    // palette entry equal to it, later entries staying opaque. A palette without that
    // colour leaves the chunk empty (HasKey false).
    void StoreKeyColor(platform::TColor color);
    // The key colour (red low) as the picture's pixels show it; 0 when there is none.
    platform::TColor KeyColor() const;
    bool HasKey() const { return BodySize() != 0; }
    // Whether any of the values read or stored is below 255 (palette images).
    bool MarksTransparency() const;

    // Set for a key colour, and for palette values with exactly one entry fully
    // transparent and all others opaque.
    bool IsBitTransparency = false;
    std::array<uint8_t, 256> AlphaValues{};
};

}  // namespace png
