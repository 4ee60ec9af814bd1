/*
 * Reads and writes GIF application extensions and picks which class reads one. ResolveApplication
 * reads the block size and identifier to choose between a registered class and the
 * unknown-identifier class. LoadFromStream reads the block size and identifier itself, then hands
 * the sub-blocks to ReadAppData. Writing mirrors this: SaveToStream puts the shared header, then
 * WriteAppData writes the class's sub-blocks and the terminator. The looping class decodes
 * sub-block ids 1 and 2; the unknown class keeps raw sub-blocks.
 */
#include "gif/application_extension.h"

#include "gif/gif_exception.h"
#include "gif/stream_bytes.h"

namespace gif {

namespace {

// Only the base class resolves; the looping and unknown classes are final. Every road
// ends in a class with a data reader, so malformed data fails in that reader with its
// own message.
const TGIFExtensionClass* ResolveApplication(const TGIFExtensionClass* cls, platform::TStream& stream)
{
    if (cls != &TGIFApplicationExtension::ClassInfo())
        return cls;
    const TGIFExtensionClass* unknown = &TGIFUnknownAppExtension::ClassInfo();
    uint8_t blockSize = 0;
    // A block above 11 bytes is read like one of 11 with the extra bytes skipped, so
    // what is written back (always 11) reads back as the same class.
    if (!TryGetStreamByte(stream, blockSize) || blockSize < 11)
        return unknown;
    TGifAppIdent ident{};
    if (stream.Read(ident.data(), ident.size()) != ident.size())
        return unknown;
    // An identifier absent from the registry falls back to the unknown class, which keeps its
    // sub-blocks verbatim.
    const TGIFExtensionClass* registered = AppExtensionRegistry().ClassOf(ident);
    return registered ? registered : unknown;
}

}  // namespace

const TGIFExtensionClass& TGIFApplicationExtension::ClassInfo()
{
    static const TGIFExtensionClass info{
        "TGIFApplicationExtension",
        // The base class has no data of its own: a created one is an unknown-identifier one.
        [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> {
            return std::make_unique<TGIFUnknownAppExtension>(frame);
        },
        &ResolveApplication};
    return info;
}

void TGIFApplicationExtension::SaveToStream(platform::TStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    // The block size is always written as 11 (0x0B), whatever size was read.
    PutStreamByte(stream, 0x0B);
    stream.WriteBuffer(Identifier.data(), Identifier.size());
    WriteAppData(stream);
}

void TGIFApplicationExtension::LoadFromStream(platform::TStream& stream)
{
    TGIFExtension::LoadFromStream(stream);
    const uint8_t blockSize = GetStreamByte(stream);
    // Cleared first so a 10-byte identifier leaves its eleventh byte zero.
    Identifier = {};
    if (blockSize < 10)
        RaiseGifError(msg::UnsupportedAppBlockSize);
    if (blockSize == 10) {
        ReadExactly(stream, Identifier.data(), 10);
    } else {
        ReadExactly(stream, Identifier.data(), 11);
        // Block size 12 reads 11 identifier bytes, then skips 1, so the stream stays aligned on
        // the sub-blocks.
        SkipExactly(stream, blockSize - 11);
    }
    ReadAppData(stream);
}

const TGIFExtensionClass& TGIFAppExtNSLoop::ClassInfo()
{
    static const TGIFExtensionClass info{
        "TGIFAppExtNSLoop",
        [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> { return std::make_unique<TGIFAppExtNSLoop>(frame); },
        &ResolveToSelf};
    return info;
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame)
{
    Identifier = AppIdent("NETSCAPE2.0");
}

void TGIFAppExtNSLoop::WriteAppData(platform::TStream& stream)
{
    // Sub-block of 3 bytes: id 1, then the loop count little-endian; 300 writes 0x2C, 0x01.
    const uint8_t loop[4] = {0x03, 0x01, static_cast<uint8_t>(LoopCount & 0xFF), static_cast<uint8_t>(LoopCount >> 8)};
    stream.WriteBuffer(loop, 4);
    // BufferSize 0 writes no sub-block, so a stored 0 and an absent one read back alike.
    if (BufferSize != 0) {
        const uint8_t buffer[6] = {0x05,
                                   0x02,
                                   static_cast<uint8_t>(BufferSize & 0xFF),
                                   static_cast<uint8_t>((BufferSize >> 8) & 0xFF),
                                   static_cast<uint8_t>((BufferSize >> 16) & 0xFF),
                                   static_cast<uint8_t>(BufferSize >> 24)};
        stream.WriteBuffer(buffer, 6);
    }
    PutStreamByte(stream, 0);
}

void TGIFAppExtNSLoop::ReadAppData(platform::TStream& stream)
{
    for (;;) {
        // Each sub-block is a size byte, then that many bytes starting with an id whose low three
        // bits are kept; size 0 ends the data.
        const int size = GetStreamByte(stream);
        if (size == 0)
            break;
        const int id = GetStreamByte(stream) & 0x07;
        int rest = size - 1;
        if (id == 1) {
            // Sub-blocks too short for their field are rejected; longer ones have their extra
            // bytes skipped below, and ids other than 1 and 2 are skipped whole.
            if (rest < 2)
                RaiseGifError(msg::InvalidGifData);
            uint8_t b[2];
            ReadExactly(stream, b, 2);
            LoopCount = static_cast<uint16_t>(b[0] | (b[1] << 8));
            rest -= 2;
        } else if (id == 2) {
            if (rest < 4)
                RaiseGifError(msg::InvalidGifData);
            uint8_t b[4];
            ReadExactly(stream, b, 4);
            BufferSize = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
            rest -= 4;
        }
        SkipExactly(stream, rest);
    }
}

const TGIFExtensionClass& TGIFUnknownAppExtension::ClassInfo()
{
    static const TGIFExtensionClass info{
        "TGIFUnknownAppExtension",
        [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> {
            return std::make_unique<TGIFUnknownAppExtension>(frame);
        },
        &ResolveToSelf};
    return info;
}

void TGIFUnknownAppExtension::WriteAppData(platform::TStream& stream)
{
    for (const TGIFBlock& block : Blocks) {
        // Each block's size byte comes from Size(), the low byte of its length, so blocks must
        // hold 1 to 255 bytes for the data to read back.
        PutStreamByte(stream, block.Size());
        stream.WriteBuffer(block.Data.data(), block.Data.size());
    }
    PutStreamByte(stream, 0);
}

void TGIFUnknownAppExtension::ReadAppData(platform::TStream& stream)
{
    Blocks.clear();
    uint8_t size = 0;
    // Stops at the zero terminator or when no size byte can be read; blocks read before that are
    // kept.
    while (TryGetStreamByte(stream, size) && size != 0) {
        TGIFBlock block;
        block.Data.assign(size, 0);
        ReadExactly(stream, block.Data.data(), size);
        Blocks.push_back(std::move(block));
    }
}

}  // namespace gif
