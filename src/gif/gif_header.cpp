/*
 * Reads and writes the start of a GIF stream: the signature, the 7-byte logical screen descriptor
 * and, when bit 7 of its flags is set, the global colour table held in the header's own map.
 * Saving asks the owning picture for the version it needs, rebuilds ScreenFlags from the global
 * map and the picture's largest tables, then writes. Loading copies the descriptor bytes as they
 * are and then reads the global table or clears the map, as the flags say.
 */
#include "gif/gif_header.h"

#include <cctype>
#include <cstring>

#include "gif/gif_exception.h"
#include "gif/gif_picture.h"
#include "gif/stream_bytes.h"

namespace gif {

namespace {

bool IsGifSignature(const uint8_t* b)
{
    // Only the first three bytes are checked, ignoring case, so "gif" passes too; the version
    // bytes are not looked at.
    return std::toupper(b[0]) == 'G' && std::toupper(b[1]) == 'I' && std::toupper(b[2]) == 'F';
}

}  // namespace

TGIFHeader::TGIFHeader(TGifPicture* image)
    : TGIFItem(image), globalColors_(std::make_unique<TGIFGlobalColorMap>(this))
{
    ResetHeader();
}

void TGIFHeader::ResetHeader()
{
    globalColors_->ClearEntries();
    ScreenDescriptor = {};
}

void TGIFHeader::Assign(const TGIFHeader& source)
{
    if (&source == this)
        return;
    globalColors_->Assign(source.GlobalColors());
    ScreenDescriptor = source.ScreenDescriptor;
}

void TGIFHeader::Assign(const TGIFColorMap& source)
{
    // The reset zeroes the descriptor as well, so the old screen size and background index are
    // dropped, not kept next to the new map.
    ResetHeader();
    globalColors_->Assign(source);
}

// The background index is looked up in the global map only, never in a frame's local map.
platform::TColor TGIFHeader::BackgroundRgb() const { return globalColors_->ColorAt(ScreenDescriptor.BackgroundIndex); }

int TGIFHeader::GlobalBitsPerPixel() const { return globalColors_->EntryBits(); }

// The descriptor stores resolution minus one, so a table of 8-bit entries gives 7.
int TGIFHeader::GlobalColorResolution() const { return globalColors_->EntryBits() - 1; }

void TGIFHeader::PrepareScreenDescriptor()
{
    const TGifPicture* image = Image();
    // Without a picture, the global table's own values stand in for the picture's largest.
    PrepareScreenDescriptor(image ? image->MaxColorResolution() : GlobalColorResolution(),
                            image ? image->MaxBitsPerPixel() : GlobalBitsPerPixel());
}

// With a sorted 256-entry global map and resolution 7 the flags are 0x80|0x08|0x70|0x07 = 0xFF;
// with no global map, resolution 3 and bits 4 they are 0x30|0x03 = 0x33. Values too large for
// their 3-bit field lose their high bits.
void TGIFHeader::PrepareScreenDescriptor(int resolution, int bits)
{
    int flags = 0;
    if (globalColors_->Count() > 0) {
        flags |= 0x80;
        if (globalColors_->Sorted())
            flags |= 0x08;
    }
    flags |= (resolution << 4) & 0x70;
    if (globalColors_->Count() > 0)
        flags |= (globalColors_->EntryBits() - 1) & 0x07;
    else
        flags |= (bits - 1) & 0x07;
    ScreenDescriptor.ScreenFlags = static_cast<uint8_t>(flags);
}

void TGIFHeader::SaveToStream(platform::TStream& stream)
{
    const TGifPicture* image = Image();
    // With no picture the version is unknown, so the error is raised before a single byte is
    // written.
    const TGifSpecVersion version = image ? image->NeededVersion() : gsvUnknown;
    if (version == gsvUnknown)
        RaiseGifError(msg::UnsupportedVersion);
    PrepareScreenDescriptor();
    WriteHeader(stream, version);
}

void TGIFHeader::WriteHeader(platform::TStream& stream, TGifSpecVersion version)
{
    uint8_t bytes[13];
    // Any version other than 87a is written with the 89a signature.
    std::memcpy(bytes, version == gsv87a ? "GIF87a" : "GIF89a", 6);
    // Width and height are stored little-endian, low byte first.
    bytes[6] = static_cast<uint8_t>(ScreenDescriptor.LogicalWidth & 0xFF);
    bytes[7] = static_cast<uint8_t>(ScreenDescriptor.LogicalWidth >> 8);
    bytes[8] = static_cast<uint8_t>(ScreenDescriptor.LogicalHeight & 0xFF);
    bytes[9] = static_cast<uint8_t>(ScreenDescriptor.LogicalHeight >> 8);
    bytes[10] = ScreenDescriptor.ScreenFlags;
    bytes[11] = ScreenDescriptor.BackgroundIndex;
    bytes[12] = ScreenDescriptor.PixelAspect;
    stream.WriteBuffer(bytes, sizeof bytes);
    // The table goes out only when the flag says so; PrepareScreenDescriptor sets that bit only
    // when the map has entries.
    if (ScreenDescriptor.ScreenFlags & 0x80)
        globalColors_->WriteTable(stream);
}

void TGIFHeader::LoadFromStream(platform::TStream& stream)
{
    // Remembered so that the second attempt can look 4 bytes past the original position, not past
    // the failed read.
    const int64_t start = stream.Position();
    uint8_t sig[6];
    ReadExactly(stream, sig, 6);
    if (!IsGifSignature(sig)) {
        // Some writers put 4 bytes before the signature.
        stream.SetPosition(start);
        // Only offsets 0 and 4 are tried; a signature anywhere else raises InvalidSignature.
        SkipExactly(stream, 4);
        ReadExactly(stream, sig, 6);
        if (!IsGifSignature(sig))
            RaiseGifError(msg::InvalidSignature);
    }
    uint8_t d[7];
    ReadExactly(stream, d, 7);
    // The bytes are little-endian, low byte first, as in WriteHeader.
    ScreenDescriptor.LogicalWidth = static_cast<uint16_t>(d[0] | (d[1] << 8));
    ScreenDescriptor.LogicalHeight = static_cast<uint16_t>(d[2] | (d[3] << 8));
    ScreenDescriptor.ScreenFlags = d[4];
    ScreenDescriptor.BackgroundIndex = d[5];
    ScreenDescriptor.PixelAspect = d[6];
    // Without bit 7 the map is cleared, so the table from an earlier load does not survive.
    if (ScreenDescriptor.ScreenFlags & 0x80) {
        // 2 << n is 2^(n+1) entries: n = 0 gives 2, n = 7 gives 256.
        globalColors_->ReadTable(stream, 2 << (ScreenDescriptor.ScreenFlags & 7));
        // Kept, so that the header is written back as it was read.
        globalColors_->SetSorted(ScreenDescriptor.ScreenFlags & 0x08);
    } else
        globalColors_->ClearEntries();
}

}  // namespace gif
