#pragma once
// The end of a PDF or TIFF conversion: give every collected page its output settings
// and write the page list as one file. The pages are freed afterwards, written or not.
#include <string>

#include "pagewriters/page_settings.h"

namespace platform {
class TAtomicFileStream;
}

namespace pagewriters {

class TImagePackMView;

// Used when the caller passes a resolution of 0 or less and knows no better.
constexpr int kScreenPixelsPerInch = 96;

// Each page as a JPEG image (the page list's quality, 80) on a page of
// pixels x 72 / dpi points (truncated, at least 1). Returns the pages written: 0 for an
// empty list, which creates no file. Failures raise, and path keeps what it held.
int SaveFramesAsPdf(TImagePackMView& view, const std::string& path, int dpi,
                    int screenDpi = kScreenPixelsPerInch);

// The same into an output opened before the frames were gathered, committed once complete;
// with no page nothing is committed and the target keeps what it held.
int SaveFramesAsPdf(TImagePackMView& view, platform::TAtomicFileStream& file, int dpi,
                    int screenDpi = kScreenPixelsPerInch);

// Each page with the given compression and JPEG quality at dpi dots per inch.
int SaveFramesAsTiff(TImagePackMView& view, const std::string& path, TTiffPageCompression compression,
                     int quality, int dpi, int screenDpi = kScreenPixelsPerInch);
int SaveFramesAsTiff(TImagePackMView& view, platform::TAtomicFileStream& file, TTiffPageCompression compression,
                     int quality, int dpi, int screenDpi = kScreenPixelsPerInch);

}  // namespace pagewriters
