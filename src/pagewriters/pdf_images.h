#pragma once
// The image XObject of one PDF page: its data and the entries that say how to read it
// (Filter, DecodeParms, ColorSpace, BitsPerComponent), by the page's image compression.
#include <memory>

#include "pagewriters/page_settings.h"
#include "pagewriters/pdf_objects.h"
#include "pagewriters/writer_progress.h"

namespace platform {
class TBitmap;
}

namespace pagewriters {

// A 1-bit image is a bilevel image (DeviceGray, 1 bit, 1 = white): raw rows, RunLength,
// CCITT Group 4 or Group 3 two-dimensional (JPEG asks for the latter and the page's
// setting is changed to it) or LZW; compressions past LZW raise EPageWriterError. Any
// other image is DeviceRGB: LZW, JPEG (DCTDecode with the page's JPEG settings) or raw
// rows for every other value. Type, Subtype, Width and Height are the caller's.
std::unique_ptr<TPdfStreamObject> PdfMakeImage(const platform::TBitmap& image, TIOParamsVals& settings,
                                               WriterProgress& progress);

}  // namespace pagewriters
