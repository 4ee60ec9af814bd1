#pragma once
// The image data of one TIFF page: its rows converted to the samples the page declares,
// coded by the page's compression into strips, and the entries that locate them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pagewriters/bilevel_pages.h"
#include "pagewriters/page_settings.h"
#include "pagewriters/tiff_entries.h"
#include "pagewriters/tiff_lzw.h"
#include "pagewriters/writer_progress.h"

namespace platform {
class TBitmap;
}

namespace pagewriters {

class TPageQuantizer;

// Photometric states; the value written in tag 262 is the state's own number, except
// CIELab's 8.
enum TTiffPhotometricState : uint8_t {
    kStateWhiteIsZero = 0,
    kStateBlackIsZero = 1,
    kStateRgb = 2,
    kStatePalette = 3,
    kStateCmyk = 5,
    kStateYCbCr = 6,
    kStateCieLab = 7,
};

enum TTiffCompressionValue : uint32_t {
    kCompressionNone = 1,
    kCompressionHuffman = 2,
    kCompressionGroup3 = 3,
    kCompressionGroup4 = 4,
    kCompressionLzw = 5,
    kCompressionOldJpeg = 6,
    kCompressionJpeg = 7,
    kCompressionPackBits = 32773,
    kCompressionDeflate = 32946,
};

// What a page's settings come to once normalised; the strip writers take nothing else.
struct TiffStripSettings {
    TTiffLzwCompressor Lzw = nullptr;
    uint32_t Compression = kCompressionNone;
    bool TwoDimensional = false;  // Group 3
    int32_t FillOrder = 1;        // fax codes: 1 high bit first, 2 low bit first
    uint8_t State = kStateRgb;
    int32_t Predictor = 1;  // 2: horizontal differencing
    const TPageQuantizer* Quantizer = nullptr;  // palette and grey pages of a colour image
    int32_t BitsPerSample = 8;                  // of those pages
    int32_t JpegQuality = 0;
    TJpegColorModel JpegColorModel = jcmRgb;
    int32_t DeflateLevel = 1;  // 0 fastest, 1 default, 2 best
    bool BlackIsOne = false;   // bilevel rows inverted for the fax coders
    bool Alpha = false;        // RGB rows carry the 32-bit image's alpha as a fourth sample
    TBilevelMapping Bilevel;   // how a 1-bit image's indices show
};

// Rows a strip holds: about 512 KB of the image's rows, at least one row.
int TiffRowsPerStrip(const platform::TBitmap& image, uint32_t compression);

// The coded strips of one page, in memory, one after the other: what depends on the
// image alone, so that pages can be coded on several threads and written in order.
struct TiffStripData {
    uint32_t Compression = kCompressionNone;
    std::vector<uint8_t> Bytes;
    std::vector<uint32_t> Offsets;  // of each strip within Bytes
    std::vector<uint32_t> Counts;
    uint32_t RowsPerStrip = 0;
    size_t JpegHeader = 0;  // old-style JPEG: the stream's bytes before its scan
    bool YCbCr = false;     // old-style JPEG of a YCbCr page
    TAbortFlag Abort;       // set when coding ended early
};

// The rows of image (1-bit, 24-bit colour, or 32-bit with Alpha) coded as strips by the page's compression:
// compression 7 as one complete JFIF stream with a fresh record's density and sampling
// and the page's quality and colour model; compression 6 as that stream, of which the
// scan (from the start-of-scan marker on) is the only strip; any other in strips of about
// 512 KB of rows. progress gives its handler and row count; its abort flag is not used.
TiffStripData TiffEncodeStrips(const platform::TBitmap& image, WriterProgress& progress,
                               const TiffStripSettings& strip);

// Writes coded strips and adds the entries that locate them: RowsPerStrip, StripOffsets
// and StripByteCounts, and for compression 6 JPEGInterchangeFormat, its length,
// JPEGProc and the YCbCr subsampling. A short write sets out.Abort and adds no entry.
void TiffWriteStripData(TiffPageOutput& out, const TiffStripData& data);

}  // namespace pagewriters
