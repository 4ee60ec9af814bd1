/*
 * Default TGraphic behaviour: every optional capability raises, and file loading and saving are
 * built on the stream methods. Saving writes into a TAtomicFileStream that is committed only after
 * SaveToStream returns.
 */
#include "platform/graphic.h"

#include "platform/exceptions.h"
#include "platform/streams.h"

namespace platform {

void TGraphic::LoadFromStream(TStream&)
{
    throw EInvalidGraphic("This picture class cannot read pictures");
}

void TGraphic::SaveToFile(const std::string& path)
{
    TAtomicFileStream out(path);
    try {
        SaveToStream(out);
    } catch (const EWriteError& e) {
        // The stream's own message does not know the file; the caller's report should.
        throw EWriteError("Cannot write \"" + path + "\": " + e.Message());
    }
    // Reached only when SaveToStream returned; any exception, rewrapped or not, skips Commit.
    out.Commit();
}

void TGraphic::AssignTo(TBitmap&) const { throw EConvertError("Cannot assign this picture to a TBitmap."); }

void TGraphic::Draw(TBitmap&, const TRect&) { throw EConvertError("This picture cannot be drawn."); }

void TGraphic::LoadFromClipboardFormat(uint16_t, const std::vector<uint8_t>*)
{
    throw EConvertError("This picture cannot be taken from the clipboard.");
}

void TGraphic::SaveToClipboardFormat(uint16_t&, std::vector<uint8_t>&)
{
    throw EConvertError("This picture cannot be put on the clipboard.");
}

void TGraphic::LoadFromFile(const std::string& path)
{
    TFileStream in(path, TFileMode::fmOpenRead);
    // Goes through the virtual LoadFromStream, so classes that cannot read raise EInvalidGraphic
    // here too.
    LoadFromStream(in);
}

}  // namespace platform
