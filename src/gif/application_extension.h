#pragma once
// Application extensions (label 0xFF): an 11-byte identifier and data sub-blocks.
// The looping extension ("NETSCAPE2.0", also read as "ANIMEXTS1.0") knows its data;
// any other identifier keeps its sub-blocks as they were read.
#include <cstdint>
#include <vector>

#include "gif/gif_extension.h"

namespace gif {

class TGIFApplicationExtension : public TGIFExtension {
public:
    static constexpr uint8_t kLabel = 0xFF;
    // While reading, picks the looping class for a registered identifier and the
    // unknown-identifier class for anything else.
    static const TGIFExtensionClass& ClassInfo();
    using TGIFExtension::TGIFExtension;

    uint8_t ExtensionLabel() const override { return kLabel; }

    TGifAppIdent Identifier{};

    // 0x21 0xFF 0x0B, the identifier, the data sub-blocks and 0.
    void SaveToStream(platform::TStream& stream) override;
    // Block size 10 reads 10 identifier bytes; below 10 fails with "Unsupported
    // Application Extension block size"; above 11 the extra bytes are skipped.
    void LoadFromStream(platform::TStream& stream) override;

protected:
    virtual void WriteAppData(platform::TStream& stream) = 0;
    virtual void ReadAppData(platform::TStream& stream) = 0;
};

class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
    static const TGIFExtensionClass& ClassInfo();
    explicit TGIFAppExtNSLoop(TGIFSubImage* frame);

    uint16_t LoopCount = 0;   // 0 = for ever
    uint32_t BufferSize = 0;  // written only when not 0

protected:
    void WriteAppData(platform::TStream& stream) override;
    void ReadAppData(platform::TStream& stream) override;
};

// One data sub-block, 1 to 255 bytes.
struct TGIFBlock {
    std::vector<uint8_t> Data;
    uint8_t Size() const { return static_cast<uint8_t>(Data.size()); }
};

class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
    static const TGIFExtensionClass& ClassInfo();
    using TGIFApplicationExtension::TGIFApplicationExtension;

    std::vector<TGIFBlock> Blocks;

protected:
    void WriteAppData(platform::TStream& stream) override;
    void ReadAppData(platform::TStream& stream) override;
};

}  // namespace gif
