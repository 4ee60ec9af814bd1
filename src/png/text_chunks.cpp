/*
 * Reads and writes tEXt and zTXt bodies laid out as a keyword, a 00 separator and a text. zTXt
 * builds on the tEXt reader: the base call reads the body and splits it, then zTXt replaces Text
 * with the inflated remainder. On writing, both fill the body and pass it to WriteFramed.
 */
#include "png/text_chunks.h"

#include <algorithm>
#include <cstring>

#include "png/png_exceptions.h"
#include "png/png_picture.h"
#include "png/zlib_buffers.h"

namespace png {

QZ_PNG_DEFINE_CHUNK_CLASS(TChunktEXt, TChunk)
QZ_PNG_DEFINE_CHUNK_CLASS(TChunkzTXt, TChunktEXt)

namespace {

// Length of the keyword: the bytes before the first 00 (the whole body without one).
size_t KeywordLength(const std::vector<uint8_t>& body)
{
    // A body with no 00 gives its full size.
    return static_cast<size_t>(std::find(body.begin(), body.end(), 0) - body.begin());
}

}  // namespace

// ---- tEXt

bool TChunktEXt::LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length)
{
    ReadBodyChecked(stream, name, length);
    // A body of 2 bytes or fewer leaves Keyword and Text as they were.
    if (length > 2) {
        const auto& body = Body();
        const size_t k = KeywordLength(body);
        Keyword.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(k));
        // For Title 00 Hi, k is 5, Keyword is Title and Text is Hi; a 00 as the last byte, or none
        // at all, gives an empty Text.
        if (k + 1 < body.size())
            Text.assign(body.begin() + static_cast<std::ptrdiff_t>(k + 1), body.end());
        else
            Text.clear();
    }
    return true;
}

bool TChunktEXt::SaveToStream(platform::TStream& stream)
{
    ResizeBody(static_cast<uint32_t>(Keyword.size() + 1 + Text.size()));
    uint8_t* b = Body().data();
    std::memcpy(b, Keyword.data(), Keyword.size());
    b[Keyword.size()] = 0;
    if (!Text.empty())
        std::memcpy(b + Keyword.size() + 1, Text.data(), Text.size());
    return WriteFramed(stream);
}

void TChunktEXt::CopyContents(const TChunk& source)
{
    // Any tEXt-derived source, zTXt included, is accepted; anything else raises
    // kIncompatibleChunks.
    const auto* text = dynamic_cast<const TChunktEXt*>(&source);
    if (text == nullptr)
        RaisePngError<EPngError>(messages::kIncompatibleChunks);
    Keyword = text->Keyword;
    Text = text->Text;
}

// ---- zTXt

bool TChunkzTXt::LoadFromStream(platform::TStream& stream, const TChunkName& name, uint32_t length)
{
    TChunktEXt::LoadFromStream(stream, name, length);
    if (length > 3) {
        const auto& body = Body();
        const size_t k = KeywordLength(body);
        Keyword.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(k));
        Text.clear();
        // Byte k + 1 is the compression method; only 0 is inflated, any other leaves Text empty.
        // Comment 00 00 data gives k = 7 and compressed data from byte 9.
        if (k + 1 < body.size() && body[k + 1] == 0) {
            const size_t start = k + 2;
            TZlibResult r = InflateBuffer(body.data() + start, body.size() - start,
                                          OwnerImage().ReadLimits.MaxTextBytes);
            if (r.Success)
                Text.assign(r.Bytes.begin(), r.Bytes.end());
        }
    }
    return true;
}

bool TChunkzTXt::SaveToStream(platform::TStream& stream)
{
    // The space is stored in Text itself, so the chunk keeps it after saving.
    if (Text.empty())
        Text.assign(1, ' ');
    TZlibResult r = DeflateBuffer(reinterpret_cast<const uint8_t*>(Text.data()), Text.size(),
                                  OwnerImage().DeflateLevel);
    if (!r.Success)
        RaiseZlibFailure(r.Code);
    // The body holds the keyword, its 00, the method byte and the deflated text.
    ResizeBody(static_cast<uint32_t>(Keyword.size() + 2 + r.Bytes.size()));
    uint8_t* b = Body().data();
    std::memcpy(b, Keyword.data(), Keyword.size());
    b[Keyword.size()] = 0;
    b[Keyword.size() + 1] = 0;  // compression method: deflate
    std::memcpy(b + Keyword.size() + 2, r.Bytes.data(), r.Bytes.size());
    return WriteFramed(stream);
}

}  // namespace png
