#pragma once
// The two text-carrying extensions: plain text (label 0x01) with its text grid, and
// comment (label 0xFE). Their lines go out as text sub-blocks.
#include <cstdint>
#include <string>
#include <vector>

#include "gif/gif_extension.h"

namespace gif {

// The 13 bytes after the label, in file order.
struct TGifTextBlock {
    uint8_t BlockSize = 12;
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t CellWidth = 0;
    uint8_t CellHeight = 0;
    uint8_t TextFGColorIndex = 0;
    uint8_t TextBGColorIndex = 0;
};

class TGIFTextExtension : public TGIFExtension {
public:
    static constexpr uint8_t kLabel = 0x01;
    static const TGIFExtensionClass& ClassInfo();
    using TGIFExtension::TGIFExtension;

    uint8_t ExtensionLabel() const override { return kLabel; }
    void SaveToStream(platform::TStream& stream) override;
    void LoadFromStream(platform::TStream& stream) override;

    TGifTextBlock TextBlock;
    std::vector<std::string> TextLines;
};

class TGIFCommentExtension : public TGIFExtension {
public:
    static constexpr uint8_t kLabel = 0xFE;
    static const TGIFExtensionClass& ClassInfo();
    using TGIFExtension::TGIFExtension;

    uint8_t ExtensionLabel() const override { return kLabel; }
    void SaveToStream(platform::TStream& stream) override;
    void LoadFromStream(platform::TStream& stream) override;

    std::vector<std::string> CommentLines;
};

}  // namespace gif
