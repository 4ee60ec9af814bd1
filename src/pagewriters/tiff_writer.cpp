/*
 * Writes one page of a little-endian TIFF, either starting a new file at the stream's position or
 * adding a directory to the TIFF already there. TiffEncodePage first normalises settings, converts
 * the image and codes its strips, and needs no stream for this. TiffWriteEncodedPage then finds
 * the page's place in the directory chain and writes strip data and directory at the stream's end.
 * Only after that does it patch the header or the previous next pointer to reach the page. A
 * TiffChainHint carries the last next pointer between calls, so repeated appends need not walk the
 * chain.
 */
#include "pagewriters/tiff_writer.h"

#include <climits>
#include <string>
#include <unordered_set>
#include <vector>

#include "pagewriters/tiff_entries.h"
#include "pagewriters/tiff_page_setup.h"
#include "platform/bitmap.h"
#include "platform/streams.h"

namespace pagewriters {

namespace {

// Where a new directory is linked in: the 4-byte pointer to patch and what it held.
struct TiffChainLink {
    // Absolute stream position of the pointer to overwrite: the header's first-directory offset or
    // some directory's next pointer.
    int64_t PointerPosition = 0;
    // What that pointer held; the new directory takes it as its own next pointer, so the chain
    // continues past it.
    uint32_t Next = 0;
    int Count = 0;  // directories in the file, the new one included
};

// Records why the append failed and returns false, so callers can return its result directly.
bool FailAppend(TAbortFlag& abort, const char* why)
{
    abort.Set(std::string("Cannot append a TIFF page: ") + why);
    return false;
}

uint32_t ReadLong(platform::TStream& s, int64_t position)
{
    s.SetPosition(position);
    return s.ReadDWordLE();
}

// Walks the directory chain of the TIFF at out.Start to the place of page index.
// Every offset must lie inside the stream and none may be visited twice.
bool FindChainLink(TiffPageOutput& out, int32_t pageIndex, TiffChainLink& link)
{
    platform::TStream& s = out.Stream;
    // Sizes and offsets count from out.Start, because TIFF offsets are relative to the file's
    // header.
    const int64_t size = s.Size() - out.Start;
    if (size < 8)
        return FailAppend(out.Abort, "the stream holds no little-endian TIFF");
    uint8_t order[2];
    s.SetPosition(out.Start);
    s.ReadBuffer(order, 2);
    if (order[0] != 'I' || order[1] != 'I')
        return FailAppend(out.Abort, "the stream holds no little-endian TIFF");
    // A negative index places the page after the last one.
    if (pageIndex < 0)
        pageIndex = INT32_MAX;

    std::unordered_set<uint32_t> seen;
    // The walk starts at the header's first-directory offset, at byte 4. Each directory's next
    // pointer follows its 2-byte count and 12-byte entries.
    int64_t pointer = 4;
    int i = 0;
    bool found = false;
    for (;;) {
        const uint32_t next = ReadLong(s, out.Start + pointer);
        // The link is the pointer that now leads to page pageIndex, or the final zero pointer when
        // the chain is shorter. With three pages and pageIndex 1, it is page 0's next pointer, and
        // Next is page 1's offset. pageIndex 5 takes page 2's zero pointer instead. The walk goes
        // on to the end to check and count the chain.
        if (!found && (i == pageIndex || (next == 0 && i < pageIndex))) {
            link.PointerPosition = out.Start + pointer;
            link.Next = next;
            found = true;
        }
        if (next == 0)
            break;
        // An offset inside the 8-byte header, one that leaves no room for its entry count, or one
        // already seen is rejected. The set is what stops a cyclic chain.
        if (next < 8 || int64_t{next} + 2 > size || !seen.insert(next).second)
            return FailAppend(out.Abort, "its directory chain is damaged");
        s.SetPosition(out.Start + next);
        const uint16_t entries = s.ReadWordLE();
        pointer = int64_t{next} + 2 + 12 * int64_t{entries};
        if (pointer + 4 > size)
            return FailAppend(out.Abort, "its directory chain is damaged");
        ++i;
    }
    // With three existing pages, i ends at 3, so Count is 4 with the new page.
    link.Count = i + 1;
    return true;
}

void WriteHeader(TiffPageOutput& out, uint32_t ifdOffset)
{
    // Byte order II, the number 42, then the first directory's offset in little-endian order.
    const uint8_t header[8] = {'I',
                               'I',
                               42,
                               0,
                               static_cast<uint8_t>(ifdOffset),
                               static_cast<uint8_t>(ifdOffset >> 8),
                               static_cast<uint8_t>(ifdOffset >> 16),
                               static_cast<uint8_t>(ifdOffset >> 24)};
    out.Stream.SetPosition(out.Start);
    out.Write(header, sizeof header);
}

void WriteLink(TiffPageOutput& out, int64_t position, uint32_t ifdOffset)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(ifdOffset), static_cast<uint8_t>(ifdOffset >> 8),
                              static_cast<uint8_t>(ifdOffset >> 16), static_cast<uint8_t>(ifdOffset >> 24)};
    out.Stream.SetPosition(position);
    out.Write(bytes, sizeof bytes);
}

// IPTC records are counted in LONGs; the block is padded to whole ones.
void TiffAddIptc(TiffPageOutput& out, const std::vector<uint8_t>& iptc)
{
    std::vector<uint8_t> data = iptc;
    // Zero-padded to a multiple of 4: 10 bytes become 12, counted as 3 LONGs.
    data.resize((data.size() + 3) / 4 * 4, 0);
    TiffAddBytes(out, 33723, kTiffLong, static_cast<uint32_t>(data.size() / 4), data);
}

void TiffAddMetadata(TiffPageOutput& out, const TIOParamsVals& s)
{
    TiffAddIptc(out, s.IptcData);
    TiffAddBytes(out, 700, kTiffByte, static_cast<uint32_t>(s.XmpPacket.size()), s.XmpPacket);
    TiffAddBytes(out, 32932, kTiffByte, static_cast<uint32_t>(s.ImagingAnnotations.size()), s.ImagingAnnotations);
    TiffAddBytes(out, 34675, kTiffUndefined, static_cast<uint32_t>(s.IccProfile.size()), s.IccProfile);
}

// Reds, then greens, then blues, each byte x 257, for 2^bits colours.
void TiffAddColorMap(TiffPageOutput& out, const TPageQuantizer& quantizer, int bits)
{
    const size_t colours = size_t{1} << bits;
    const auto& palette = quantizer.Palette();
    // 2^bits reds, then greens, then blues. Palette entries past 2^bits are ignored, and missing
    // ones stay 0. At 4 bits that is 48 shorts, and red 255 becomes 65535.
    std::vector<uint16_t> map(3 * colours, 0);
    for (size_t i = 0; i < colours && i < palette.size(); ++i) {
        map[i] = static_cast<uint16_t>(palette[i].rgbRed * 257);
        map[colours + i] = static_cast<uint16_t>(palette[i].rgbGreen * 257);
        map[2 * colours + i] = static_cast<uint16_t>(palette[i].rgbBlue * 257);
    }
    TiffAddShortArray(out, 320, map);
}

}  // namespace

TiffEncodedPage TiffEncodePage(const platform::TBitmap& image, TIOParamsVals& settings, WriterProgress& progress,
                               uint8_t bilevelConversion)
{
    if (image.Empty())
        throw EPageWriterError("Cannot write an empty page (" + std::to_string(image.Width()) + " x " +
                               std::to_string(image.Height()) + " pixels) to a TIFF");
    TiffEncodedPage encoded;
    encoded.Page = TiffPreparePage(settings, image, bilevelConversion);
    const platform::TBitmap& written = encoded.Page.Image();
    encoded.Width = written.Width();
    encoded.Height = written.Height();
    encoded.Strips = TiffEncodeStrips(written, progress, encoded.Page.Strip);
    // What was converted for the strips is not needed to write them.
    encoded.Page.Converted.reset();
    // The quantizer stays in Page because the writing step emits its palette as the colour map.
    encoded.Page.Source = nullptr;
    return encoded;
}

int TiffWriteEncodedPage(platform::TStream& stream, bool append, const TiffEncodedPage& encoded,
                         WriterProgress& progress, const TIOParamsVals& settings, TiffChainHint* hint)
{
    const TiffPreparedPage& page = encoded.Page;
    const TiffStripSettings& strip = page.Strip;

    // Offsets in the page count from the stream's position on entry, where a new TIFF starts or an
    // existing one is expected.
    TiffPageOutput out(stream, stream.Position(), progress.Abort);
    TiffChainLink link;
    // The hint serves only appends past the last page, so Next is 0 and the new page ends the
    // chain. Inserting before an existing page still walks the chain.
    if (append && hint != nullptr && hint->Valid &&
        (settings.TiffPageIndex < 0 || settings.TiffPageIndex >= hint->Count)) {
        link.PointerPosition = hint->NextPointerPosition;
        link.Next = 0;
        link.Count = hint->Count + 1;
        stream.Seek(0, platform::TSeekOrigin::soEnd);
    } else if (append) {
        if (!FindChainLink(out, settings.TiffPageIndex, link))
            return 0;
        // Strips and directory go at the stream's end; only the link is patched in place.
        stream.Seek(0, platform::TSeekOrigin::soEnd);
    } else {
        // Room for the header, written once the directory's place is known.
        const uint8_t zeros[8] = {};
        out.Write(zeros, sizeof zeros);
        link.Count = 1;
    }

    const bool fax = strip.Compression == kCompressionHuffman || strip.Compression == kCompressionGroup3 ||
                     strip.Compression == kCompressionGroup4;
    TiffAddAscii(out, 270, settings.TiffImageDescription);
    TiffAddRational(out, 282, settings.HorzDpi);
    TiffAddRational(out, 283, settings.VertDpi);
    TiffAddShort(out, 296, 2);
    TiffAddLong(out, 256, static_cast<uint32_t>(encoded.Width));
    TiffAddLong(out, 257, static_cast<uint32_t>(encoded.Height));
    TiffAddShortArray(out, 258, page.BitsPerSample);
    TiffAddShort(out, 259, static_cast<uint16_t>(strip.Compression));
    if (page.Photometric >= 0)
        TiffAddShort(out, 262, static_cast<uint16_t>(page.Photometric));
    TiffAddAscii(out, 269, settings.TiffDocumentName);
    if (fax) {
        TiffAddShort(out, 266, static_cast<uint16_t>(strip.FillOrder));
        TiffAddShort(out, 284, 1);
        TiffAddShort(out, 327, 0);
    }
    // Strips that stopped early pass their reason to the caller's flag. The page then gets no
    // directory, and the chain is left as it was.
    if (encoded.Strips.Abort) {
        progress.Abort.Set(encoded.Strips.Abort.Reason);
        return link.Count;
    }
    // Writes the coded bytes at the current position and adds strip entries rebased to it.
    TiffWriteStripData(out, encoded.Strips);
    if (progress.Abort)
        return link.Count;

    TiffAddShort(out, 277, page.SamplesPerPixel);
    if (strip.Alpha)
        TiffAddShort(out, 338, 1);
    if (strip.Predictor == 2)
        TiffAddShort(out, 317, 2);
    TiffAddAscii(out, 285, settings.TiffPageName);
    if (settings.TiffXPosition != 0)
        TiffAddRational(out, 286, settings.TiffXPosition);
    if (settings.TiffYPosition != 0)
        TiffAddRational(out, 287, settings.TiffYPosition);
    // Fax pages of either group carry both option entries: T4Options says whether Group 3
    // rows are two-dimensional, T6Options has no option set.
    if (strip.Compression == kCompressionGroup3 || strip.Compression == kCompressionGroup4) {
        TiffAddLong(out, 292, strip.Compression == kCompressionGroup3 && strip.TwoDimensional ? 1 : 0);
        TiffAddLong(out, 293, 0);
    }
    TiffAddLong(out, 254, 0);
    if (settings.TiffPageNumber >= 0 || settings.TiffPageTotal >= 0)
        TiffAddShortArray(out, 297, {static_cast<uint16_t>(settings.TiffPageNumber),
                                     static_cast<uint16_t>(settings.TiffPageTotal)});
    TiffAddMetadata(out, settings);
    if (strip.State == kStatePalette && strip.Quantizer != nullptr)
        TiffAddColorMap(out, *strip.Quantizer, strip.BitsPerSample);

    // The directory goes first and is linked in after, so a failed page never
    // leaves the chain pointing at a partial directory.
    const size_t entryCount = out.Entries.size();
    // The new directory points on to link.Next, the page it goes before, or to 0 when it is last
    // or the file is new. The entry count taken above places its next pointer at offset + 2 + 12
    // per entry, which the hint keeps.
    const uint32_t ifdOffset = TiffWriteIfd(out, append ? link.Next : 0);
    // Restored after the patch below, so the stream is left positioned after the page.
    const int64_t end = stream.Position();
    if (progress.Abort)
        return link.Count;
    if (hint != nullptr) {
        // Only a page that ends the chain can be the place of the next append.
        hint->Valid = link.Next == 0;
        hint->NextPointerPosition = out.Start + ifdOffset + 2 + 12 * static_cast<int64_t>(entryCount);
        hint->Count = link.Count;
    }
    // Linking comes last, so an abort anywhere before this leaves the existing chain untouched.
    if (append)
        WriteLink(out, link.PointerPosition, ifdOffset);
    else
        WriteHeader(out, ifdOffset);
    stream.SetPosition(end);
    return link.Count;
}

int TiffWritePage(platform::TStream& stream, bool append, const platform::TBitmap& image, WriterProgress& progress,
                  TIOParamsVals& settings, TiffChainHint* hint, uint8_t bilevelConversion)
{
    const TiffEncodedPage encoded = TiffEncodePage(image, settings, progress, bilevelConversion);
    // Encodes and writes in one call, so the settings encoding changed are the ones written.
    return TiffWriteEncodedPage(stream, append, encoded, progress, settings, hint);
}

}  // namespace pagewriters
