#pragma once
// One page into a little-endian TIFF: a new TIFF that starts at the stream's position,
// or one more directory in the TIFF found there.
#include <cstdint>

#include "pagewriters/bilevel_pages.h"
#include "pagewriters/page_settings.h"
#include "pagewriters/tiff_page_setup.h"
#include "pagewriters/writer_progress.h"

namespace platform {
class TBitmap;
class TStream;
}

namespace pagewriters {

// Where the last directory of a TIFF being written page by page keeps its next
// pointer, so appending the next page need not walk the whole chain again. Only for a
// stream that nothing else writes between the pages.
struct TiffChainHint {
    bool Valid = false;
    int64_t NextPointerPosition = 0;
    int Count = 0;  // directories in the file
};

// Writes image with settings at the stream's position (new TIFF) or appends it to the
// TIFF that starts there (append). The page's samples, photometric interpretation and
// compression follow from settings and the image: bilevel pages (SampleBits 1,
// SampleCount 1) are reduced to one bit by bilevelConversion when the image has more;
// palette and grey pages (one sample of 2 to 8 or 16 bits) are quantized; fax
// compressions fall back to none for images that are not bilevel.
// settings.TiffPageIndex places an appended page: at or past the count of pages it goes
// last, else before that page. Returns 1 for a new TIFF, the page count including the
// new one after an append, 0 when the stream holds no little-endian TIFF or its directory
// chain is damaged (then nothing is written and progress.Abort says why). A short write
// sets progress.Abort; the page then gets no directory. Settings no writer can encode
// (EXIF data, negative resolutions or positions, a fill order other than 1 or 2 for fax
// pages, a Deflate level outside 0 to 2) raise EPageWriterError before anything is
// written; offsets past 4 GiB raise EWriteError. settings may be changed.
// With a hint, an append past the last page skips the walk, and a written page
// updates the hint.
int TiffWritePage(platform::TStream& stream, bool append, const platform::TBitmap& image, WriterProgress& progress,
                  TIOParamsVals& settings, TiffChainHint* hint = nullptr, uint8_t bilevelConversion = bcThreshold);

// TiffWritePage in two steps. The first does the work that depends on the page alone
// (normalising settings, which it changes, converting the image, coding its strips) and
// touches nothing shared, so pages can be encoded on several threads; it raises what
// TiffWritePage raises before writing. The second writes the page as TiffWritePage does,
// with the settings the first left.
struct TiffEncodedPage {
    TiffPreparedPage Page;  // without its images: only the quantizer's palette is kept
    int Width = 0;
    int Height = 0;
    TiffStripData Strips;
};
TiffEncodedPage TiffEncodePage(const platform::TBitmap& image, TIOParamsVals& settings, WriterProgress& progress,
                               uint8_t bilevelConversion = bcThreshold);
int TiffWriteEncodedPage(platform::TStream& stream, bool append, const TiffEncodedPage& encoded,
                         WriterProgress& progress, const TIOParamsVals& settings, TiffChainHint* hint = nullptr);

}  // namespace pagewriters
