#include "pagewriters/save_frames.h"

#include <algorithm>

#include "pagewriters/page_list.h"
#include "pagewriters/page_store.h"
#include "platform/delphi_math.h"

namespace pagewriters {

namespace {

// A one-pixel side would truncate to 0 points, which no viewer can draw.
int32_t PagePoints(int32_t pixels, int dpi)
{
    return static_cast<int32_t>(std::max<int64_t>(1, platform::Trunc(pixels * 72.0 / dpi)));
}

}  // namespace

int SaveFramesAsPdf(TImagePackMView& view, const std::string& path, int dpi, int screenDpi)
{
    if (dpi <= 0)
        dpi = screenDpi > 0 ? screenDpi : kScreenPixelsPerInch;
    TImagePackMIO& io = view.MultiIO();
    int written = 0;
    try {
        for (int i = 0; i < io.PageSettingsCount(); ++i) {
            TIOParamsVals& s = *io.PageSettings(i);
            s.PdfImageCompression = pdcJpeg;
            s.PdfPageWidthPt = PagePoints(s.PixelWidth, dpi);
            s.PdfPageHeightPt = PagePoints(s.PixelHeight, dpi);
        }
        io.CopyCompressionFields();
        written = io.WritePdfFile(path);
    } catch (...) {
        view.RemoveAll();
        throw;
    }
    view.RemoveAll();
    return written;
}

int SaveFramesAsTiff(TImagePackMView& view, const std::string& path, TTiffPageCompression compression,
                     int quality, int dpi, int screenDpi)
{
    if (dpi <= 0)
        dpi = screenDpi > 0 ? screenDpi : kScreenPixelsPerInch;
    TImagePackMIO& io = view.MultiIO();
    int written = 0;
    try {
        for (int i = 0; i < io.PageSettingsCount(); ++i) {
            TIOParamsVals& s = *io.PageSettings(i);
            s.JpegInTiffQuality = quality;
            s.TiffPageCompression = compression;
            s.SetHorzDpi(dpi);
            s.SetVertDpi(dpi);
            s.SetBothDpi(dpi);
        }
        io.CopyCompressionFields();
        written = io.WriteTiffFile(path, false);
    } catch (...) {
        view.RemoveAll();
        throw;
    }
    view.RemoveAll();
    return written;
}

}  // namespace pagewriters
