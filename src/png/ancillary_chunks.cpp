#include "png/ancillary_chunks.h"

#include <cmath>

#include "png/byte_order.h"
#include "png/png_exceptions.h"
#include "png/png_picture.h"

namespace png {

using internal::GetBE32;
using internal::PutBE16;
using internal::PutBE32;

QZ_PNG_DEFINE_CHUNK_CLASS(TChunkgAMA, TChunk)
QZ_PNG_DEFINE_CHUNK_CLASS(TChunktIME, TChunk)

long double PowerOf(long double base, long double exponent)
{
    if (exponent == 0.0L)
        return 1.0L;
    if (base == 0.0L)
        return 0.0L;
    return std::exp(exponent * std::log(base));
}

// ---- gAMA

TChunkgAMA::TChunkgAMA(TPngPicture& owner) : TChunk(owner, Class()) { SetGammaValue(1); }

uint32_t TChunkgAMA::StoredValueOrOne() const { return BodySize() == 4 ? GetBE32(Body().data()) : 1; }

uint32_t TChunkgAMA::GammaValue()
{
    const uint32_t v = StoredValueOrOne();
    if (BodySize() != 4)
        ResizeBody(4);
    return v;
}

void TChunkgAMA::SetGammaValue(uint32_t value)
{
    if (BodySize() != 4)
        ResizeBody(4);
    PutBE32(Body().data(), value);
}

bool TChunkgAMA::LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length)
{
    ReadBodyChecked(stream, name, length);
    // A gAMA of another length holds no gamma value: the tables stay as they are (its
    // value would otherwise read as 1 and turn the image black), and it is not written.
    if (length != 4)
        return true;
    const uint32_t v = GammaValue();
    if (v == 0)
        return true;
    TPngPicture& owner = OwnerImage();
    const long double exponent = 1.0L / (static_cast<long double>(v) / 100000.0L * 2.2L);
    for (int i = 0; i < 256; ++i) {
        // Half to even, as the rounding of the default floating-point mode does.
        const long double g = std::nearbyint(255.0L * PowerOf(i / 255.0L, exponent));
        const uint8_t level = static_cast<uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
        owner.GammaTable[size_t(i)] = level;
        owner.InverseGammaTable[level] = static_cast<uint8_t>(i);
    }
    return true;
}

bool TChunkgAMA::SaveToStream(platform::TStream& stream)
{
    if (BodySize() != 4)
        return true;
    return WriteFramed(stream);
}

void TChunkgAMA::CopyContents(const TChunk& source)
{
    const auto* gama = dynamic_cast<const TChunkgAMA*>(&source);
    if (gama == nullptr)
        RaisePngError<EPngError>(messages::kIncompatibleChunks);
    // The bytes as they stand: a gAMA read with another length than 4 stays without a
    // value in the copy too, instead of being written as the gamma 1.
    TChunk::CopyContents(*gama);
}

// ---- tIME

bool TChunktIME::LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length)
{
    ReadBodyChecked(stream, name, length);
    if (length == 7) {
        const uint8_t* b = Body().data();
        Year = static_cast<uint16_t>(b[0] * 256 + b[1]);
        Month = b[2];
        Day = b[3];
        Hour = b[4];
        Minute = b[5];
        Second = b[6];
    }
    return true;
}

bool TChunktIME::SaveToStream(platform::TStream& stream)
{
    ResizeBody(7);
    uint8_t* b = Body().data();
    PutBE16(b, Year);
    b[2] = Month;
    b[3] = Day;
    b[4] = Hour;
    b[5] = Minute;
    b[6] = Second;
    return WriteFramed(stream);
}

void TChunktIME::CopyContents(const TChunk& source)
{
    const auto* time = dynamic_cast<const TChunktIME*>(&source);
    if (time == nullptr)
        RaisePngError<EPngError>(messages::kIncompatibleChunks);
    TChunk::CopyContents(source);
    Year = time->Year;
    Month = time->Month;
    Day = time->Day;
    Hour = time->Hour;
    Minute = time->Minute;
    Second = time->Second;
}

}  // namespace png
