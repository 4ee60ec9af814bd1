/*
 * Serializes the plain-text and comment extensions. Each one first runs the base TGIFExtension
 * save or load, then handles its own body: the plain-text extension has a fixed 13-byte grid
 * header followed by text sub-blocks, and the comment extension has only sub-blocks. ClassInfo
 * gives each class its name, a factory that builds the extension for a frame, and ResolveToSelf.
 */
#include "gif/text_extensions.h"

#include "gif/stream_bytes.h"

namespace gif {

const TGIFExtensionClass& TGIFTextExtension::ClassInfo()
{
    // A function-local static, built on the first call and shared by every later call.
    static const TGIFExtensionClass info{
        "TGIFTextExtension",
        [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> { return std::make_unique<TGIFTextExtension>(frame); },
        &ResolveToSelf};
    return info;
}

void TGIFTextExtension::SaveToStream(platform::TStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    const TGifTextBlock& t = TextBlock;
    // The 16-bit fields go out low byte first, so a Left of 300 (0x12C) is written as 0x2C and
    // then 0x01.
    const uint8_t b[13] = {t.BlockSize,
                           static_cast<uint8_t>(t.Left & 0xFF),   static_cast<uint8_t>(t.Left >> 8),
                           static_cast<uint8_t>(t.Top & 0xFF),    static_cast<uint8_t>(t.Top >> 8),
                           static_cast<uint8_t>(t.Width & 0xFF),  static_cast<uint8_t>(t.Width >> 8),
                           static_cast<uint8_t>(t.Height & 0xFF), static_cast<uint8_t>(t.Height >> 8),
                           t.CellWidth, t.CellHeight, t.TextFGColorIndex, t.TextBGColorIndex};
    stream.WriteBuffer(b, 13);
    WriteStringBlocks(stream, TextLines);
}

void TGIFTextExtension::LoadFromStream(platform::TStream& stream)
{
    TGIFExtension::LoadFromStream(stream);
    uint8_t b[13];
    // A short stream raises here before any TextBlock field is assigned, so the old header values
    // remain after such a failure.
    ReadExactly(stream, b, 13);
    TextBlock.BlockSize = b[0];
    TextBlock.Left = static_cast<uint16_t>(b[1] | (b[2] << 8));
    TextBlock.Top = static_cast<uint16_t>(b[3] | (b[4] << 8));
    TextBlock.Width = static_cast<uint16_t>(b[5] | (b[6] << 8));
    TextBlock.Height = static_cast<uint16_t>(b[7] | (b[8] << 8));
    TextBlock.CellWidth = b[9];
    TextBlock.CellHeight = b[10];
    TextBlock.TextFGColorIndex = b[11];
    TextBlock.TextBGColorIndex = b[12];
    // The grid header is read in full first; only then do the text sub-blocks follow, matching the
    // order SaveToStream writes them.
    ReadStringBlocks(stream, TextLines);
}

const TGIFExtensionClass& TGIFCommentExtension::ClassInfo()
{
    static const TGIFExtensionClass info{
        "TGIFCommentExtension",
        [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> {
            return std::make_unique<TGIFCommentExtension>(frame);
        },
        &ResolveToSelf};
    return info;
}

void TGIFCommentExtension::SaveToStream(platform::TStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    WriteStringBlocks(stream, CommentLines);
}

void TGIFCommentExtension::LoadFromStream(platform::TStream& stream)
{
    TGIFExtension::LoadFromStream(stream);
    // ReadStringBlocks clears CommentLines first, so loading replaces the lines rather than
    // appending to them.
    ReadStringBlocks(stream, CommentLines);
}

}  // namespace gif
