/*
 * Writes and checks the two-byte head of an extension block and finds the class that handles a
 * block being read. ClassForStream peeks at the label, looks it up in the label registry, then
 * lets each class's resolver read further until a class resolves to itself, and rewinds the
 * stream. Both registries are function-local statics filled on first use. Lookups go from the
 * newest registration back, so a later Register for the same key overrides an earlier one.
 */
#include "gif/gif_extension.h"

#include <cstring>

#include "gif/application_extension.h"
#include "gif/gif_exception.h"
#include "gif/gif_frame.h"
#include "gif/graphic_control_extension.h"
#include "gif/stream_bytes.h"
#include "gif/text_extensions.h"

namespace gif {

// The base item gets the frame's picture, or none when there is no frame.
TGIFExtension::TGIFExtension(TGIFSubImage* frame) : TGIFItem(frame ? frame->Image() : nullptr), frame_(frame) {}

TGifPicture* TGIFExtension::Image() const { return frame_ ? frame_->Image() : nullptr; }

void TGIFExtension::SaveToStream(platform::TStream& stream)
{
    const uint8_t head[2] = {0x21, ExtensionLabel()};
    stream.WriteBuffer(head, 2);
}

void TGIFExtension::LoadFromStream(platform::TStream& stream)
{
    uint8_t head[2];
    ReadExactly(stream, head, 2);
    if (head[0] != 0x21)
        RaiseGifError(msg::InvalidIntroducer);
    if (head[1] != ExtensionLabel())
        RaiseGifError(msg::LabelMismatch);
}

const TGIFExtensionClass* TGIFExtension::ClassForStream(platform::TStream& stream)
{
    const int64_t start = stream.Position();
    uint8_t label = 0;
    // With no byte to read, this returns none before the rewind below.
    if (!TryGetStreamByte(stream, label))
        return nullptr;
    const TGIFExtensionClass* cls = ExtensionRegistry().ClassOf(label);
    // The loop ends when a resolver returns its own input, or yields none when a resolver returns
    // null.
    while (cls) {
        const TGIFExtensionClass* next = cls->ResolveSubclass(cls, stream);
        if (next == cls)
            break;
        cls = next;
    }
    // Rewinds to the label so the chosen class's LoadFromStream can read the block from its head.
    stream.SetPosition(start);
    return cls;
}

TGifAppIdent AppIdent(const char (&text)[12])
{
    TGifAppIdent ident{};
    // Copies the 11 characters and drops the terminating null. The array parameter accepts only
    // 11-character literals such as "NETSCAPE2.0".
    std::memcpy(ident.data(), text, 11);
    return ident;
}

void TExtensionList::Register(uint8_t label, const TGIFExtensionClass* cls) { pairs_.emplace_back(label, cls); }

const TGIFExtensionClass* TExtensionList::ClassOf(uint8_t label) const
{
    // Searching in reverse makes the latest registration for a label win.
    for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it)
        if (it->first == label)
            return it->second;
    return nullptr;
}

void TAppExtensionList::Register(const TGifAppIdent& ident, const TGIFExtensionClass* cls)
{
    pairs_.emplace_back(ident, cls);
}

const TGIFExtensionClass* TAppExtensionList::ClassOf(const TGifAppIdent& ident) const
{
    for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it)
        if (it->first == ident)
            return it->second;
    return nullptr;
}

TExtensionList& ExtensionRegistry()
{
    static TExtensionList registry = [] {
        TExtensionList r;
        r.Register(0x01, &TGIFTextExtension::ClassInfo());
        r.Register(0xF9, &TGIFGraphicControlExtension::ClassInfo());
        r.Register(0xFE, &TGIFCommentExtension::ClassInfo());
        r.Register(0xFF, &TGIFApplicationExtension::ClassInfo());
        return r;
    }();
    return registry;
}

TAppExtensionList& AppExtensionRegistry()
{
    static TAppExtensionList registry = [] {
        TAppExtensionList r;
        // Both identifiers map to the same looping class.
        r.Register(AppIdent("NETSCAPE2.0"), &TGIFAppExtNSLoop::ClassInfo());
        r.Register(AppIdent("ANIMEXTS1.0"), &TGIFAppExtNSLoop::ClassInfo());
        return r;
    }();
    return registry;
}

const TGIFExtensionClass* ResolveToSelf(const TGIFExtensionClass* cls, platform::TStream&) { return cls; }

}  // namespace gif
