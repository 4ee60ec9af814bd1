/*
 * Reads, writes and edits the six-byte graphic control block, and keeps its frame's transparency
 * mark and control-extension reference in step with it. The class info gives a factory that
 * creates this extension for a frame. Construction claims the frame's reference only when it is
 * free, and destruction undoes the mark and the reference.
 */
#include "gif/graphic_control_extension.h"

#include <cstring>

#include "gif/gif_exception.h"
#include "gif/gif_frame.h"

namespace gif {

const TGIFExtensionClass& TGIFGraphicControlExtension::ClassInfo()
{
    static const TGIFExtensionClass info{
        "TGIFGraphicControlExtension",
        [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> {
            return std::make_unique<TGIFGraphicControlExtension>(frame);
        },
        &ResolveToSelf};
    return info;
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame) : TGIFExtension(frame)
{
    // A frame keeps its first control extension; a later one does not replace it.
    if (frame && !frame->ControlExtension())
        frame->SetControlExtension(this);
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension()
{
    if (TGIFSubImage* frame = Frame()) {
        if (HasTransparency())
            frame->SetIsTransparent(false);
        if (frame->ControlExtension() == this)
            frame->SetControlExtension(nullptr);
    }
}

void TGIFGraphicControlExtension::MarkTransparent(bool value)
{
    if (value)
        ControlBlock.Packed |= 0x01;
    else
        ControlBlock.Packed &= static_cast<uint8_t>(~0x01);
    if (Frame())
        Frame()->SetIsTransparent(value);
}

void TGIFGraphicControlExtension::ChooseTransparentIndex(uint8_t index)
{
    const int count = Frame() ? Frame()->ActiveColors().Count() : 0;
    // With 16 active colours, index 20 warns and stores 0; a frame with no active colours accepts
    // any index.
    if (index >= count && count > 0) {
        ReportWarning(1, msg::InvalidColorIndex);
        index = 0;
    }
    ControlBlock.TransparentIndex = index;
}

void TGIFGraphicControlExtension::SetDisposalMethod(int value)
{
    // Disposal sits in bits 2-4: value 2 becomes 0x08, and the other bits of Packed keep their
    // values.
    ControlBlock.Packed = static_cast<uint8_t>((ControlBlock.Packed & ~0x1C) | ((value * 4) & 0x1C));
}

void TGIFGraphicControlExtension::SaveToStream(platform::TStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    // The delay is written low byte first: 250 hundredths goes out as 0xFA, 0x00.
    const uint8_t b[6] = {ControlBlock.BlockSize,
                          ControlBlock.Packed,
                          static_cast<uint8_t>(ControlBlock.Delay & 0xFF),
                          static_cast<uint8_t>(ControlBlock.Delay >> 8),
                          ControlBlock.TransparentIndex,
                          ControlBlock.Terminator};
    stream.WriteBuffer(b, 6);
}

void TGIFGraphicControlExtension::LoadFromStream(platform::TStream& stream)
{
    TGIFExtension::LoadFromStream(stream);
    // The buffer starts as the current block, so bytes a short read leaves out keep their old
    // values.
    uint8_t b[6] = {ControlBlock.BlockSize,
                    ControlBlock.Packed,
                    static_cast<uint8_t>(ControlBlock.Delay & 0xFF),
                    static_cast<uint8_t>(ControlBlock.Delay >> 8),
                    ControlBlock.TransparentIndex,
                    ControlBlock.Terminator};
    const size_t got = stream.Read(b, 6);
    ControlBlock.BlockSize = b[0];
    ControlBlock.Packed = b[1];
    ControlBlock.Delay = static_cast<uint16_t>(b[2] | (b[3] << 8));
    ControlBlock.TransparentIndex = b[4];
    ControlBlock.Terminator = b[5];
    if (got < 6) {
        ReportWarning(1, msg::PrematureEnd);
        return;
    }
    // The frame is marked transparent only after a complete block has been read.
    if (HasTransparency() && Frame())
        Frame()->SetIsTransparent(true);
}

}  // namespace gif
