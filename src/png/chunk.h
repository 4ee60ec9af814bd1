#pragma once
// A PNG chunk object: its four-letter name, its data, and how it reads, writes and
// copies itself. One object stands for one chunk of the file (one object for all IDAT
// chunks). Chunk classes are described by TChunkClass values, so a class can be named
// at run time (the registry, AddChunkByClass, ChunkOfClass) and asked whether it
// derives from another.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TStream;
}

namespace png {

class TPngPicture;
class TChunk;
class TChunkIHDR;

using TChunkName = std::array<char, 4>;

inline TChunkName MakeChunkName(std::string_view s)
{
    TChunkName n{' ', ' ', ' ', ' '};
    for (size_t i = 0; i < 4 && i < s.size(); ++i)
        n[i] = s[i];
    return n;
}
inline std::string ToString(const TChunkName& n) { return std::string(n.data(), 4); }

// A chunk class: its class name ("TChunkIHDR"), its base, and its constructor.
struct TChunkClass {
    const char* ClassName;
    const TChunkClass* Parent;
    std::unique_ptr<TChunk> (*Create)(TPngPicture& owner);

    // The class name without its leading "TChunk"; a chunk name only when four letters long.
    std::string_view ChunkName() const;
    bool InheritsFrom(const TChunkClass& other) const;
};

class TChunk {
public:
    explicit TChunk(TPngPicture& owner) : TChunk(owner, Class()) {}
    virtual ~TChunk() = default;
    TChunk(const TChunk&) = delete;
    TChunk& operator=(const TChunk&) = delete;

    static const TChunkClass& Class();
    virtual const TChunkClass& ClassOf() const { return Class(); }
    bool IsA(const TChunkClass& cls) const { return ClassOf().InheritsFrom(cls); }

    // Contents from a chunk of a compatible class: name, size and data for the base.
    virtual void CopyContents(const TChunk& source);
    // Reads `length` data bytes and the CRC that follows; the name and length were read
    // by the caller. A bad CRC raises EPngInvalidCRC; a length above 2^31-1 or beyond the
    // stream's end raises EPngUnexpectedEnd before anything is allocated.
    virtual bool LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length);
    // Writes the framed chunk (length, name, data, CRC). Every write is checked.
    virtual bool SaveToStream(platform::TStream& stream);

    const TChunkName& NameBytes() const { return name_; }
    void SetNameBytes(const TChunkName& name) { name_ = name; }
    std::string Name() const { return ToString(name_); }

    const std::vector<uint8_t>& Body() const { return body_; }
    std::vector<uint8_t>& Body() { return body_; }
    uint32_t BodySize() const { return static_cast<uint32_t>(body_.size()); }
    void ResizeBody(uint32_t length) { body_.resize(length); }

    TPngPicture& OwnerImage() const { return *owner_; }
    // Position in the owner's chunk list, -1 when not in it.
    int IndexInList() const;
    // The owner's chunk 0 as a header; none for an empty list. Another class at position 0
    // raises platform::EConvertError (an invalid cast).
    TChunkIHDR* HeaderOf() const;
    // As HeaderOf, but a missing header raises EPNGHeaderNotPresent.
    TChunkIHDR& RequireHeader() const;

    bool WriteFramed(platform::TStream& stream) const;

protected:
    // Takes its name from the class name when that names a chunk ("TChunkIHDR" gives
    // "IHDR"); a plain TChunk stays nameless until the registry names it.
    TChunk(TPngPicture& owner, const TChunkClass& cls);

    // The base read: data into the body, then the CRC check.
    void ReadBodyChecked(platform::TStream& stream, const TChunkName& name, uint32_t length);

private:
    TPngPicture* owner_;
    TChunkName name_{};
    std::vector<uint8_t> body_;
};

// Writes one chunk: length, name, data, CRC over name and data.
void WriteChunk(platform::TStream& stream, const TChunkName& name, const uint8_t* data, size_t count);

// Declares the class descriptor of a chunk class; QZ_PNG_DEFINE_CHUNK_CLASS defines it.
#define QZ_PNG_CHUNK_CLASS                                             \
    static const TChunkClass& Class();                                 \
    const TChunkClass& ClassOf() const override { return Class(); }

#define QZ_PNG_DEFINE_CHUNK_CLASS(Type, Base)                                                       \
    const TChunkClass& Type::Class()                                                                \
    {                                                                                               \
        static const TChunkClass cls{#Type, &Base::Class(),                                         \
                                     [](TPngPicture& owner) -> std::unique_ptr<TChunk> {            \
                                         return std::make_unique<Type>(owner);                      \
                                     }};                                                            \
        return cls;                                                                                 \
    }

// The registry that maps a chunk name to the class that reads it.
void RegisterChunkClass(const TChunkClass& cls);
// IEND, IHDR, IDAT, PLTE, gAMA, tRNS, tIME, tEXt, zTXt, in this order. The registry
// holds these from the first use on.
void RegisterStandardChunks();
void FreeChunkRegistry();
// The first registered class named exactly `name`, else TChunk; the chunk gets the name.
std::unique_ptr<TChunk> CreateChunkForName(TPngPicture& owner, const TChunkName& name);
// Whether some registered class reads chunks of this name.
bool IsRegisteredChunkName(const TChunkName& name);

}  // namespace png
