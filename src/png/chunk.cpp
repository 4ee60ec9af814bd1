/*
 * Implements the base chunk: class descriptors that give a chunk name and walk the parent chain,
 * reading a chunk body with bounds and CRC checks, and writing it back framed with length, name
 * and CRC. Subclasses call ReadBodyChecked before they parse the body, and SaveToStream and
 * WriteFramed both end in WriteChunk. The header lookups read position 0 of the owner's chunk
 * list, so they depend on IHDR being kept first.
 */
#include "png/chunk.h"

#include <cstring>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "png/byte_order.h"
#include "png/chunk_list.h"
#include "png/end_chunk.h"
#include "png/header_chunk.h"
#include "png/png_crc.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"

namespace png {

using internal::GetBE32;
using internal::PutBE32;

std::string_view TChunkClass::ChunkName() const
{
    // The first six characters are dropped without being checked: "TChunkIHDR" gives "IHDR", and
    // "TChunk" itself gives an empty name.
    std::string_view name(ClassName);
    return name.size() > 6 ? name.substr(6) : std::string_view();
}

bool TChunkClass::InheritsFrom(const TChunkClass& other) const
{
    // The walk starts at this class, so a class counts as inheriting from itself, and it ends at
    // the base, whose Parent is null.
    for (const TChunkClass* c = this; c != nullptr; c = c->Parent)
        if (c == &other)
            return true;
    return false;
}

const TChunkClass& TChunk::Class()
{
    static const TChunkClass cls{"TChunk", nullptr, [](TPngPicture& owner) -> std::unique_ptr<TChunk> {
                                     return std::make_unique<TChunk>(owner);
                                 }};
    return cls;
}

QZ_PNG_DEFINE_CHUNK_CLASS(TChunkIEND, TChunk)

TChunk::TChunk(TPngPicture& owner, const TChunkClass& cls) : owner_(&owner)
{
    std::string_view name = cls.ChunkName();
    // Only a four-letter result is taken, so a base TChunk keeps its value-initialised name until
    // SetNameBytes is called.
    if (name.size() == 4)
        name_ = MakeChunkName(name);
}

void TChunk::CopyContents(const TChunk& source)
{
    name_ = source.name_;
    body_ = source.body_;
}

bool TChunk::LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length)
{
    ReadBodyChecked(stream, name, length);
    return true;
}

void TChunk::ReadBodyChecked(platform::TStream& stream, const TChunkName& name, uint32_t length)
{
    // The standard caps chunk lengths at 2^31-1; anything longer, or longer than what is
    // left of the stream, is a cut or corrupt file and must not size an allocation.
    if (length > 0x7FFFFFFFu)
        RaisePngError<EPngUnexpectedEnd>();
    int64_t left = stream.Size() - stream.Position();
    // The extra 4 is the CRC that follows the data: a length of 100 needs at least 104 bytes left.
    // A position past the end gives a negative count and is refused.
    if (left < 0 || int64_t(length) + 4 > left)
        RaisePngError<EPngUnexpectedEnd>();
    ResizeBody(length);
    // A zero-length body is not read, because its data pointer may be null.
    if (length != 0 && stream.Read(body_.data(), length) != length)
        RaisePngError<EPngUnexpectedEnd>();
    uint8_t crcBytes[4];
    if (stream.Read(crcBytes, 4) != 4)
        RaisePngError<EPngUnexpectedEnd>();
    // The CRC covers the name and the data but not the length field.
    if (GetBE32(crcBytes) != ChunkCrc(name.data(), body_.data(), body_.size()))
        RaisePngError<EPngInvalidCRC>();
}

bool TChunk::SaveToStream(platform::TStream& stream) { return WriteFramed(stream); }

bool TChunk::WriteFramed(platform::TStream& stream) const
{
    WriteChunk(stream, name_, body_.data(), body_.size());
    return true;
}

// Chunks are compared by address, so only this exact object is found.
int TChunk::IndexInList() const
{
    const TPNGList& list = owner_->ChunkList();
    for (int i = 0; i < list.Count(); ++i)
        if (list.ChunkAt(i) == this)
            return i;
    return -1;
}

TChunkIHDR* TChunk::HeaderOf() const
{
    TChunk* first = owner_->ChunkList().ChunkAt(0);
    if (first == nullptr)
        return nullptr;
    // ChunkAt gives null for an empty list, which returns none above; a chunk of another class
    // fails the cast here.
    auto* header = dynamic_cast<TChunkIHDR*>(first);
    if (header == nullptr)
        throw platform::EConvertError("Invalid class typecast");
    return header;
}

TChunkIHDR& TChunk::RequireHeader() const
{
    TChunk* first = owner_->ChunkList().ChunkAt(0);
    // A null from an empty list also fails the cast, so an empty list and a wrong class raise the
    // same error.
    auto* header = dynamic_cast<TChunkIHDR*>(first);
    if (header == nullptr)
        RaisePngError<EPNGHeaderNotPresent>();
    return *header;
}

void WriteChunk(platform::TStream& stream, const TChunkName& name, const uint8_t* data, size_t count)
{
    uint8_t head[8];
    // The length field is the count cut to 32 bits.
    PutBE32(head, static_cast<uint32_t>(count));
    std::memcpy(head + 4, name.data(), 4);
    uint8_t tail[4];
    PutBE32(tail, ChunkCrc(name.data(), data, count));
    stream.WriteBuffer(head, 8);
    // Empty data is not written; the CRC is still computed over the name alone.
    if (count != 0)
        stream.WriteBuffer(data, count);
    stream.WriteBuffer(tail, 4);
}

}  // namespace png
