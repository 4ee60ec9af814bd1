// Appending a page to whatever bytes a stream holds: the directory walk must stay in
// bounds and end, whatever the chain says.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pagewriters/tiff_writer.h"
#include "platform/bitmap.h"
#include "platform/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const platform::TBitmap page = [] {
        platform::TBitmap b(2, 2);
        b.Clear(platform::RGB(10, 20, 30));
        return b;
    }();
    // The first bytes choose the page index; the rest is the stream.
    const int32_t pageIndex = static_cast<int8_t>(data[0]);
    platform::TMemoryStream stream(std::vector<uint8_t>(data + 1, data + size));
    pagewriters::TAbortFlag abort;
    pagewriters::WriterProgress progress(abort);
    pagewriters::TIOParamsVals settings;
    settings.TiffPageCompression = pagewriters::tpcJpeg;
    settings.SetPageIndex(pageIndex);
    const int pages = pagewriters::TiffWritePage(stream, true, page, progress, settings);
    if ((pages == 0) != abort.Requested)
        __builtin_trap();
    return 0;
}
