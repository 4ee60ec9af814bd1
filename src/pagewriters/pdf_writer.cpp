/*
 * Builds a PDF in memory and writes it in one pass. PdfBeginDocument registers the catalog and the
 * shared resources, and each page registers its image, content stream and page dictionary.
 * PdfEndDocument then registers the page tree and the information and writes the header, every
 * object in registration order, the cross-reference table and the trailer. Objects holds raw
 * pointers: the state owns the objects, except the page tree and information, which live only
 * inside PdfEndDocument. Calls must run begin, pages, end, because object numbers follow
 * registration order.
 */
#include "pagewriters/pdf_writer.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "pagewriters/pdf_images.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace pagewriters {

namespace {

// Ten digits is all a cross-reference entry has for an offset.
constexpr int64_t kMaxXrefOffset = 9999999999;

// Zero-pads an offset to the ten digits of a cross-reference entry, so 1234 becomes 0000001234;
// longer text is returned unchanged.
std::string PadLeft(std::string text, size_t width, char fill)
{
    if (text.size() < width)
        text.insert(0, width - text.size(), fill);
    return text;
}

// Scales the image's unit square to the page, so 612 x 792 points with image 1 gives "q\n612 0 0
// 792 0 0 cm\n/lm1 Do\nQ". imageNumber is the page's image count, which matches its lm key, not
// its object number.
std::string ContentText(int32_t width, int32_t height, int imageNumber)
{
    return "q\n" + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm\n/lm" +
           std::to_string(imageNumber) + " Do\nQ";
}

std::string CreationDateText(const TPdfDateTime& t)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                  t.Second);
    return buf;
}

std::unique_ptr<TPdfDictionaryObject> MakeInformation(const TIOParamsVals& s, const TPdfDateTime& created)
{
    auto info = std::make_unique<TPdfDictionaryObject>();
    const std::pair<const char*, const std::string*> texts[] = {
        {"Title", &s.PdfInfoTitle},       {"Author", &s.PdfInfoAuthor},   {"Subject", &s.PdfInfoSubject},
        {"Keywords", &s.PdfInfoKeywords}, {"Creator", &s.PdfInfoCreator}, {"Producer", &s.PdfInfoProducer},
    };
    // Empty texts are left out, while CreationDate is always added.
    for (const auto& [key, text] : texts) {
        if (!text->empty())
            info->Add(key, PdfString(*text));
    }
    info->Add("CreationDate", PdfString(CreationDateText(created)));
    return info;
}

int64_t XrefOffset(platform::TStream& stream, int64_t start)
{
    const int64_t offset = stream.Position() - start;
    if (offset > kMaxXrefOffset)
        throw platform::EWriteError("The PDF file would grow past the 10-digit offsets of its cross-reference table");
    return offset;
}

void PdfWriteHeader(platform::TStream& stream)
{
    PdfWriteLine(stream, "%PDF-1.4");
    // A comment of bytes above 127 tells transfer programs the file is binary.
    PdfWriteLine(stream, "%\xC8\xD2\xF0\xFE");
}

void PdfWriteObjects(platform::TStream& stream, int64_t start, const std::vector<TPdfObject*>& objects)
{
    for (TPdfObject* object : objects) {
        // The offset is taken before the "N 0 obj" line, because a cross-reference entry points at
        // that line.
        const int64_t offset = XrefOffset(stream, start);
        PdfWriteLine(stream, std::to_string(object->ObjectNumber) + " 0 obj");
        object->WriteToStream(stream);
        // This is set after WriteToStream because that call records its own position in
        // FileOffset; an earlier assignment would be overwritten.
        object->FileOffset = offset;
        PdfWriteText(stream, "\nendobj\n");
    }
}

void PdfWriteXrefAndTrailer(platform::TStream& stream, int64_t start, const std::vector<TPdfObject*>& objects,
                            const TPdfObject& information)
{
    const int64_t xref = XrefOffset(stream, start);
    // Size is one more than the object count, to make room for entry 0, the free-list head with
    // generation 65535.
    const std::string size = std::to_string(objects.size() + 1);
    std::string text = "xref\n0 " + size + "\n0000000000 65535 f \n";
    // List order equals numbers 1 to n, since PdfRegisterObject numbers each object by the count.
    for (const TPdfObject* object : objects)
        text += PadLeft(std::to_string(object->FileOffset), 10, '0') + " 00000 n \n";
    // /Root 1 0 R holds only while the catalog is the first object registered.
    text += "trailer\n<< /Size " + size + "\n/Root 1 0 R\n/Info " + std::to_string(information.ObjectNumber) +
            " 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    PdfWriteText(stream, text);
}

}  // namespace

TPdfDateTime PdfLocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, which is why both are corrected here.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::unique_ptr<PdfDocumentState> PdfBeginDocument()
{
    auto state = std::make_unique<PdfDocumentState>();
    state->Catalog = std::make_unique<TPdfDictionaryObject>();
    state->Catalog->Add("Type", PdfName("Catalog"));
    PdfRegisterObject(state->Objects, *state->Catalog);

    state->Resources = std::make_unique<TPdfDictionaryObject>();
    auto procSet = std::make_unique<TPdfArrayObject>();
    procSet->Add(PdfName("PDF"));
    procSet->Add(PdfName("ImageB"));
    state->Resources->Add("ProcSet", std::move(procSet));
    // The XObject dictionary stays a direct object inside object 2, and each page adds its lm
    // entry to it.
    state->Resources->Add("XObject", std::make_unique<TPdfDictionaryObject>());
    PdfRegisterObject(state->Objects, *state->Resources);
    return state;
}

TPdfPreparedPage PdfPreparePage(const platform::TBitmap& image, const TIOParamsVals& settings,
                                WriterProgress& progress)
{
    TPdfPreparedPage page;
    page.Settings = settings;
    // All changes go to the copy, so the caller's settings and the shared state stay untouched.
    TIOParamsVals& s = page.Settings;
    const bool bilevel = image.PixelFormat() == platform::TPixelFormat::pf1bit;
    s.SampleBits = bilevel ? 1 : 8;
    s.SampleCount = bilevel ? 1 : 3;
    if (s.PdfPageWidthPt <= 0 || s.PdfPageHeightPt <= 0)
        throw EPageWriterError("A PDF page needs a size of at least 1 x 1 points, not " +
                               std::to_string(s.PdfPageWidthPt) + " x " + std::to_string(s.PdfPageHeightPt));

    page.Image = PdfMakeImage(image, s, progress);
    TPdfDictionaryObject& dict = page.Image->Dictionary();
    // These are inserted at the front so Type and Subtype come first; Width and Height follow
    // whatever PdfMakeImage added.
    dict.Insert(0, "Type", PdfName("XObject"));
    dict.Insert(1, "Subtype", PdfName("Image"));
    dict.Add("Width", PdfNumber(image.Width()));
    dict.Add("Height", PdfNumber(image.Height()));
    return page;
}

void PdfAddPreparedPage(PdfDocumentState& state, std::unique_ptr<TPdfStreamObject> picture,
                        const TIOParamsVals& settings)
{
    // Each page registers three objects in a fixed order: for the first page, image 3, content 4
    // and page 5, with lm1 pointing to 3 0 R.
    PdfRegisterObject(state.Objects, *picture);
    const int32_t imageNumber = picture->ObjectNumber;
    state.Images.push_back(std::move(picture));
    const int k = static_cast<int>(state.Images.size());

    const std::string text = ContentText(settings.PdfPageWidthPt, settings.PdfPageHeightPt, k);
    auto content = std::make_unique<TPdfStreamObject>(text.data(), text.size());
    PdfRegisterObject(state.Objects, *content);
    const int32_t contentNumber = content->ObjectNumber;
    state.Contents.push_back(std::move(content));

    // The cast relies on PdfBeginDocument having put a dictionary under XObject.
    static_cast<TPdfDictionaryObject*>(state.Resources->Find("XObject"))
        ->Add("lm" + std::to_string(k), PdfRef(imageNumber));

    auto mediaBox = std::make_unique<TPdfArrayObject>();
    mediaBox->Add(PdfNumber(0));
    mediaBox->Add(PdfNumber(0));
    mediaBox->Add(PdfNumber(settings.PdfPageWidthPt));
    mediaBox->Add(PdfNumber(settings.PdfPageHeightPt));
    auto page = std::make_unique<TPdfDictionaryObject>();
    page->Add("Type", PdfName("Page"));
    page->Add("Resources", PdfRef(state.Resources->ObjectNumber));
    page->Add("MediaBox", std::move(mediaBox));
    page->Add("Contents", PdfRef(contentNumber));
    PdfRegisterObject(state.Objects, *page);
    state.Pages.push_back(std::move(page));
}

void PdfAddPage(PdfDocumentState& state, const platform::TBitmap& image, TIOParamsVals& settings,
                WriterProgress& progress)
{
    TPdfPreparedPage page = PdfPreparePage(image, settings, progress);
    // If PdfPreparePage raises, neither settings nor state have changed.
    settings = page.Settings;
    PdfAddPreparedPage(state, std::move(page.Image), settings);
}

void PdfEndDocument(std::unique_ptr<PdfDocumentState> state, platform::TStream& stream,
                    const TIOParamsVals& firstPage, const TPdfDateTime& created)
{
    if (!state)
        return;
    auto tree = std::make_unique<TPdfDictionaryObject>();
    // The tree is registered before the Parent entries are added, since they need its number. With
    // two pages it is object 9, the information is 10 and /Size is 11.
    PdfRegisterObject(state->Objects, *tree);
    tree->Add("Type", PdfName("Pages"));
    auto kids = std::make_unique<TPdfArrayObject>();
    for (const auto& page : state->Pages) {
        kids->Add(PdfRef(page->ObjectNumber));
        page->Add("Parent", PdfRef(tree->ObjectNumber));
    }
    tree->Add("Kids", std::move(kids));
    tree->Add("Count", PdfNumber(static_cast<double>(state->Pages.size())));
    state->Catalog->Add("Pages", PdfRef(tree->ObjectNumber));

    auto information = MakeInformation(firstPage, created);
    PdfRegisterObject(state->Objects, *information);

    const int64_t start = stream.Position();
    PdfWriteHeader(stream);
    PdfWriteObjects(stream, start, state->Objects);
    PdfWriteXrefAndTrailer(stream, start, state->Objects, *information);
}

}  // namespace pagewriters
