#pragma once
// Extension blocks written before a frame's image, and the registries that find the
// class of an extension from its label (and, for application extensions, identifier)
// while reading.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/gif_item.h"

namespace gif {

class TGIFExtension;
class TGIFSubImage;

// What the registries hold for one extension class.
struct TGIFExtensionClass {
    const char* Name;
    std::unique_ptr<TGIFExtension> (*Create)(TGIFSubImage* frame);
    // Reads on from where the stream stands to find a more specific class; gives cls
    // itself when it is already the most specific.
    const TGIFExtensionClass* (*ResolveSubclass)(const TGIFExtensionClass* cls, platform::TStream& stream);
};

class TGIFExtension : public TGIFItem {
public:
    // Creating an extension does not add it to the frame's list; the creator appends it.
    explicit TGIFExtension(TGIFSubImage* frame);

    TGIFSubImage* Frame() const { return frame_; }
    // The frame's picture.
    TGifPicture* Image() const override;

    virtual uint8_t ExtensionLabel() const = 0;
    TGifSpecVersion NeededVersion() const override { return gsv89a; }

    // Writes the introducer 0x21 and the label; descendants write their body after it.
    void SaveToStream(platform::TStream& stream) override;
    // Reads and checks introducer and label.
    void LoadFromStream(platform::TStream& stream) override;

    // With the stream just after an introducer: the class of the extension that follows,
    // none when the label is unregistered or missing. The stream is left where it was.
    static const TGIFExtensionClass* ClassForStream(platform::TStream& stream);

private:
    TGIFSubImage* frame_;
};

using TGifAppIdent = std::array<uint8_t, 11>;  // 8 bytes identifier, 3 bytes authentication code
TGifAppIdent AppIdent(const char (&text)[12]);

// Label -> class, searched from the latest registration back.
class TExtensionList {
public:
    void Register(uint8_t label, const TGIFExtensionClass* cls);
    const TGIFExtensionClass* ClassOf(uint8_t label) const;

private:
    std::vector<std::pair<uint8_t, const TGIFExtensionClass*>> pairs_;
};

// Application identifier -> class, searched from the latest registration back.
class TAppExtensionList {
public:
    void Register(const TGifAppIdent& ident, const TGIFExtensionClass* cls);
    const TGIFExtensionClass* ClassOf(const TGifAppIdent& ident) const;

private:
    std::vector<std::pair<TGifAppIdent, const TGIFExtensionClass*>> pairs_;
};

// Made on first use: text 0x01, graphic control 0xF9, comment 0xFE, application 0xFF.
TExtensionList& ExtensionRegistry();
// Made on first use: "NETSCAPE2.0" and "ANIMEXTS1.0", both the looping extension.
TAppExtensionList& AppExtensionRegistry();

// Resolver of classes with nothing more specific.
const TGIFExtensionClass* ResolveToSelf(const TGIFExtensionClass* cls, platform::TStream& stream);

}  // namespace gif
