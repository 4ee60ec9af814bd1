#pragma once
// A PDF 1.4 document of one image per page, built in memory page by page and written
// in one go: catalog, shared resources, per page an image, a content stream and a
// page, then the page tree, the information, the cross-reference table and trailer.
#include <memory>
#include <vector>

#include "pagewriters/page_settings.h"
#include "pagewriters/pdf_objects.h"
#include "pagewriters/writer_progress.h"

namespace platform {
class TBitmap;
class TStream;
}

namespace pagewriters {

// Local date and time for CreationDate.
struct TPdfDateTime {
    int Year = 2000, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
};
TPdfDateTime PdfLocalNow();

struct PdfDocumentState {
    std::vector<TPdfObject*> Objects;  // every registered object in number order
    std::vector<std::unique_ptr<TPdfDictionaryObject>> Pages;
    std::vector<std::unique_ptr<TPdfStreamObject>> Images;
    std::vector<std::unique_ptr<TPdfStreamObject>> Contents;
    std::unique_ptr<TPdfDictionaryObject> Resources;
    std::unique_ptr<TPdfDictionaryObject> Catalog;
};

std::unique_ptr<PdfDocumentState> PdfBeginDocument();

// Adds a page showing image over the whole of settings' page size, as the image kind
// of settings.PdfImageCompression (see PdfMakeImage). Sets the page's SampleBits and
// SampleCount from the image (1, 1 for a 1-bit image, else 8, 3). A page size below one
// point or a bilevel compression past LZW raise EPageWriterError, JPEG errors
// EPackJpegException; nothing is added then.
void PdfAddPage(PdfDocumentState& state, const platform::TBitmap& image, TIOParamsVals& settings,
                WriterProgress& progress);

// PdfAddPage in two steps. The first makes the page's image object (with its Type,
// Subtype, Width and Height) and the settings PdfAddPage would leave, on a copy: it
// touches nothing shared, so pages can be made on several threads, and raises what
// PdfAddPage raises. The second adds the page to the document; settings are the ones
// the first left.
struct TPdfPreparedPage {
    std::unique_ptr<TPdfStreamObject> Image;
    TIOParamsVals Settings;
};
TPdfPreparedPage PdfPreparePage(const platform::TBitmap& image, const TIOParamsVals& settings,
                                WriterProgress& progress);
void PdfAddPreparedPage(PdfDocumentState& state, std::unique_ptr<TPdfStreamObject> image,
                        const TIOParamsVals& settings);

// Writes the whole document at the stream's position (offsets count from there) with
// the information of firstPage's settings and the given creation time, and frees the
// state. Nothing without a state. A short write raises EWriteError.
void PdfEndDocument(std::unique_ptr<PdfDocumentState> state, platform::TStream& stream,
                    const TIOParamsVals& firstPage, const TPdfDateTime& created);

}  // namespace pagewriters
