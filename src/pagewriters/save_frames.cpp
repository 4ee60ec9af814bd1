/*
 * Ends a conversion by giving every collected page its PDF or TIFF settings and writing the page
 * list. The path overloads write through the io's file writers. The stream overloads go through
 * WriteInto, which commits only after a successful write of at least one page. WriteAndFree
 * removes the pages on success and on failure alike.
 */
#include "pagewriters/save_frames.h"

#include <algorithm>
#include <functional>

#include "pagewriters/page_list.h"
#include "pagewriters/page_store.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace pagewriters {

namespace {

// A one-pixel side would truncate to 0 points, which no viewer can draw.
int32_t PagePoints(int32_t pixels, int dpi)
{
    // The value is computed in double, at 72 points per inch. For example, 1700 pixels at 200 dpi
    // gives 612 points, and 1 pixel at 300 dpi truncates to 0 and is raised to 1.
    return static_cast<int32_t>(std::max<int64_t>(1, platform::Trunc(pixels * 72.0 / dpi)));
}

void SetPdfPages(TImagePackMIO& io, int dpi, int screenDpi)
{
    // A resolution of 0 or less falls back to screenDpi, then to 96.
    if (dpi <= 0)
        dpi = screenDpi > 0 ? screenDpi : kScreenPixelsPerInch;
    for (int i = 0; i < io.PageSettingsCount(); ++i) {
        TIOParamsVals& s = *io.PageSettings(i);
        s.PdfImageCompression = pdcJpeg;
        s.PdfPageWidthPt = PagePoints(s.PixelWidth, dpi);
        s.PdfPageHeightPt = PagePoints(s.PixelHeight, dpi);
    }
    io.CopyCompressionFields();
}

void SetTiffPages(TImagePackMIO& io, TTiffPageCompression compression, int quality, int dpi, int screenDpi)
{
    if (dpi <= 0)
        dpi = screenDpi > 0 ? screenDpi : kScreenPixelsPerInch;
    for (int i = 0; i < io.PageSettingsCount(); ++i) {
        TIOParamsVals& s = *io.PageSettings(i);
        s.JpegInTiffQuality = quality;
        s.TiffPageCompression = compression;
        s.SetHorzDpi(dpi);
        s.SetVertDpi(dpi);
        s.SetBothDpi(dpi);
    }
    io.CopyCompressionFields();
}

// Runs write and frees the pages afterwards, written or not.
int WriteAndFree(TImagePackMView& view, const std::function<int()>& write)
{
    int written = 0;
    try {
        written = write();
    } catch (...) {
        // The pages are freed before the original exception is rethrown unchanged.
        view.RemoveAll();
        throw;
    }
    view.RemoveAll();
    return written;
}

// Writes into file and commits it; nothing is committed without a page.
int WriteInto(platform::TAtomicFileStream& file, int pages, const std::function<int(platform::TStream&)>& write)
{
    // Returns before any write, so nothing is committed.
    if (pages == 0)
        return 0;
    int written = 0;
    try {
        written = write(file);
    } catch (const platform::EWriteError& e) {
        // Only write errors gain the target path; any other exception passes through, and nothing
        // is committed.
        throw platform::EWriteError("Cannot write \"" + file.TargetPath() + "\": " + e.Message());
    }
    file.Commit();
    return written;
}

}  // namespace

int SaveFramesAsPdf(TImagePackMView& view, const std::string& path, int dpi, int screenDpi)
{
    TImagePackMIO& io = view.MultiIO();
    // The settings are applied inside the lambda, so a failure there still frees the pages.
    return WriteAndFree(view, [&] {
        SetPdfPages(io, dpi, screenDpi);
        return io.WritePdfFile(path);
    });
}

int SaveFramesAsPdf(TImagePackMView& view, platform::TAtomicFileStream& file, int dpi, int screenDpi)
{
    TImagePackMIO& io = view.MultiIO();
    return WriteAndFree(view, [&] {
        SetPdfPages(io, dpi, screenDpi);
        return WriteInto(file, io.PageSettingsCount(), [&](platform::TStream& s) { return io.WritePdfStream(s); });
    });
}

int SaveFramesAsTiff(TImagePackMView& view, const std::string& path, TTiffPageCompression compression,
                     int quality, int dpi, int screenDpi)
{
    TImagePackMIO& io = view.MultiIO();
    return WriteAndFree(view, [&] {
        SetTiffPages(io, compression, quality, dpi, screenDpi);
        return io.WriteTiffFile(path, false);
    });
}

int SaveFramesAsTiff(TImagePackMView& view, platform::TAtomicFileStream& file, TTiffPageCompression compression,
                     int quality, int dpi, int screenDpi)
{
    TImagePackMIO& io = view.MultiIO();
    return WriteAndFree(view, [&] {
        SetTiffPages(io, compression, quality, dpi, screenDpi);
        return WriteInto(file, io.PageSettingsCount(),
                         [&](platform::TStream& s) { return io.WriteTiffStream(s, false); });
    });
}

}  // namespace pagewriters
