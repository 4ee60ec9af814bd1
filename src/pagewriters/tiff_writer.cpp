#include "pagewriters/tiff_writer.h"

#include <climits>
#include <string>
#include <unordered_set>

#include "pagewriters/jpeg_pages.h"
#include "pagewriters/tiff_entries.h"
#include "platform/bitmap.h"
#include "platform/streams.h"

namespace pagewriters {

namespace {

// Photometric states; the value written in tag 262 is the state's own number.
constexpr uint8_t kStateBlackIsZero = 1;
constexpr uint8_t kStateRgb = 2;
constexpr uint8_t kStateCmyk = 5;
constexpr uint8_t kStateYCbCr = 6;

constexpr uint32_t kCompressionJpeg = 7;

// What the page's settings come to once normalised.
struct TiffStripSettings {
    uint32_t Compression = 0;
    uint8_t State = 0;
    int32_t JpegQuality = 0;
    TJpegColorModel JpegColorModel = jcmRgb;
};

// Where a new directory is linked in: the 4-byte pointer to patch and what it held.
struct TiffChainLink {
    int64_t PointerPosition = 0;
    uint32_t Next = 0;
    int Count = 0;  // directories in the file, the new one included
};

const char* CompressionName(TTiffPageCompression c)
{
    switch (c) {
    case tpcNone: return "none";
    case tpcHuffmanRle: return "modified Huffman";
    case tpcG3Fax1D: return "Group 3 one-dimensional";
    case tpcG3Fax2D: return "Group 3 two-dimensional";
    case tpcG4Fax: return "Group 4";
    case tpcLzw: return "LZW";
    case tpcOldJpeg: return "old-style JPEG";
    case tpcJpeg: return "JPEG";
    case tpcPackBits: return "PackBits";
    case tpcZip:
    case tpcDeflate: return "Deflate";
    }
    return "none";
}

[[noreturn]] void Refuse(const std::string& what)
{
    throw EPageWriterError("TIFF pages with " + what + " cannot be written yet");
}

// Only JPEG-compressed colour and grey pages are written; every other setting is
// refused here, before a byte is written, rather than written wrongly.
TiffStripSettings Normalise(const TIOParamsVals& s)
{
    if (s.SampleBits == 1 && s.SampleCount == 1)
        Refuse("one bit per pixel");
    if (s.SampleCount == 1 && ((s.SampleBits >= 2 && s.SampleBits <= 8) || s.SampleBits == 16))
        Refuse("a palette or grey samples");
    if (s.TiffPageCompression != tpcJpeg)
        Refuse(std::string("compression ") + std::to_string(s.TiffPageCompression) + " (" +
               CompressionName(s.TiffPageCompression) + ")");
    if (s.HasExifData != 0)
        Refuse("EXIF data");
    if (!s.IptcData.empty())
        Refuse("IPTC data");
    if (!s.XmpPacket.empty())
        Refuse("an XMP packet");
    if (!s.IccProfile.empty())
        Refuse("an ICC profile");
    if (!s.ImagingAnnotations.empty())
        Refuse("annotations");
    if (s.HorzDpi < 0 || s.VertDpi < 0)
        throw EPageWriterError("A TIFF resolution cannot be negative");
    if (s.TiffXPosition < 0 || s.TiffYPosition < 0)
        throw EPageWriterError("A TIFF position cannot be negative");

    TiffStripSettings strip;
    strip.Compression = kCompressionJpeg;
    strip.JpegQuality = s.JpegInTiffQuality;
    strip.JpegColorModel = s.JpegInTiffColorModel;
    switch (s.JpegInTiffColorModel) {
    case jcmGray: strip.State = kStateBlackIsZero; break;
    case jcmYCbCr: strip.State = kStateYCbCr; break;
    case jcmCmyk: strip.State = kStateCmyk; break;
    case jcmYcck: strip.State = kStateRgb; strip.JpegColorModel = jcmRgb; break;
    default: strip.State = kStateRgb; strip.JpegColorModel = jcmRgb; break;
    }
    if (strip.State == kStateCmyk)
        Refuse("CMYK colours");
    return strip;
}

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
    const int64_t size = s.Size() - out.Start;
    if (size < 8)
        return FailAppend(out.Abort, "the stream holds no little-endian TIFF");
    uint8_t order[2];
    s.SetPosition(out.Start);
    s.ReadBuffer(order, 2);
    if (order[0] != 'I' || order[1] != 'I')
        return FailAppend(out.Abort, "the stream holds no little-endian TIFF");
    if (pageIndex < 0)
        pageIndex = INT32_MAX;

    std::unordered_set<uint32_t> seen;
    int64_t pointer = 4;
    int i = 0;
    bool found = false;
    for (;;) {
        const uint32_t next = ReadLong(s, out.Start + pointer);
        if (!found && (i == pageIndex || (next == 0 && i < pageIndex))) {
            link.PointerPosition = out.Start + pointer;
            link.Next = next;
            found = true;
        }
        if (next == 0)
            break;
        if (next < 8 || int64_t{next} + 2 > size || !seen.insert(next).second)
            return FailAppend(out.Abort, "its directory chain is damaged");
        s.SetPosition(out.Start + next);
        const uint16_t entries = s.ReadWordLE();
        pointer = int64_t{next} + 2 + 12 * int64_t{entries};
        if (pointer + 4 > size)
            return FailAppend(out.Abort, "its directory chain is damaged");
        ++i;
    }
    link.Count = i + 1;
    return true;
}

void TiffWriteJpegStrip(TiffPageOutput& out, const platform::TBitmap& image, const TiffStripSettings& strip,
                        WriterProgress& progress)
{
    // A fresh record: density 96 and the default sampling whatever the page's settings.
    TIOParamsVals jpeg;
    jpeg.JpegQualityLevel = strip.JpegQuality;
    jpeg.JpegColorModel = strip.JpegColorModel;
    const uint32_t offset = out.CurrentOffset();
    JpegWriteBitmap(out.Stream, image, jpeg, progress);
    const uint32_t end = out.CurrentOffset();
    TiffAddLong(out, 278, static_cast<uint32_t>(image.Height()));
    TiffAddLong(out, 273, offset);
    TiffAddLong(out, 279, end - offset);
}

void WriteHeader(TiffPageOutput& out, uint32_t ifdOffset)
{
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

}  // namespace

int TiffWritePage(platform::TStream& stream, bool append, const platform::TBitmap& image, WriterProgress& progress,
                  TIOParamsVals& settings, TiffChainHint* hint)
{
    if (image.Empty())
        throw EPageWriterError("Cannot write an empty page (" + std::to_string(image.Width()) + " x " +
                               std::to_string(image.Height()) + " pixels) to a TIFF");
    const TiffStripSettings strip = Normalise(settings);

    TiffPageOutput out(stream, stream.Position(), progress.Abort);
    TiffChainLink link;
    if (append && hint != nullptr && hint->Valid &&
        (settings.TiffPageIndex < 0 || settings.TiffPageIndex >= hint->Count)) {
        link.PointerPosition = hint->NextPointerPosition;
        link.Next = 0;
        link.Count = hint->Count + 1;
        stream.Seek(0, platform::TSeekOrigin::soEnd);
    } else if (append) {
        if (!FindChainLink(out, settings.TiffPageIndex, link))
            return 0;
        stream.Seek(0, platform::TSeekOrigin::soEnd);
    } else {
        // Room for the header, written once the directory's place is known.
        const uint8_t zeros[8] = {};
        out.Write(zeros, sizeof zeros);
        link.Count = 1;
    }

    TiffAddAscii(out, 270, settings.TiffImageDescription);
    TiffAddRational(out, 282, settings.HorzDpi);
    TiffAddRational(out, 283, settings.VertDpi);
    TiffAddShort(out, 296, 2);
    TiffAddLong(out, 256, static_cast<uint32_t>(image.Width()));
    TiffAddLong(out, 257, static_cast<uint32_t>(image.Height()));
    if (strip.State == kStateBlackIsZero)
        TiffAddShortArray(out, 258, {8});
    else
        TiffAddShortArray(out, 258, {8, 8, 8});
    TiffAddShort(out, 259, static_cast<uint16_t>(strip.Compression));
    TiffAddShort(out, 262, strip.State);
    TiffAddAscii(out, 269, settings.TiffDocumentName);
    TiffWriteJpegStrip(out, image, strip, progress);
    if (progress.Abort)
        return link.Count;

    TiffAddShort(out, 277, strip.State == kStateBlackIsZero ? 1 : 3);
    TiffAddAscii(out, 285, settings.TiffPageName);
    if (settings.TiffXPosition != 0)
        TiffAddRational(out, 286, settings.TiffXPosition);
    if (settings.TiffYPosition != 0)
        TiffAddRational(out, 287, settings.TiffYPosition);
    TiffAddLong(out, 254, 0);
    if (settings.TiffPageNumber >= 0 || settings.TiffPageTotal >= 0)
        TiffAddShortArray(out, 297, {static_cast<uint16_t>(settings.TiffPageNumber),
                                     static_cast<uint16_t>(settings.TiffPageTotal)});

    // The directory goes first and is linked in after, so a failed page never
    // leaves the chain pointing at a partial directory.
    const size_t entryCount = out.Entries.size();
    const uint32_t ifdOffset = TiffWriteIfd(out, append ? link.Next : 0);
    const int64_t end = stream.Position();
    if (progress.Abort)
        return link.Count;
    if (hint != nullptr) {
        // Only a page that ends the chain can be the place of the next append.
        hint->Valid = link.Next == 0;
        hint->NextPointerPosition = out.Start + ifdOffset + 2 + 12 * static_cast<int64_t>(entryCount);
        hint->Count = link.Count;
    }
    if (append)
        WriteLink(out, link.PointerPosition, ifdOffset);
    else
        WriteHeader(out, ifdOffset);
    stream.SetPosition(end);
    return link.Count;
}

}  // namespace pagewriters
