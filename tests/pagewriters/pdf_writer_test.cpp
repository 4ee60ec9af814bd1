// PDF documents: exact bytes of a one-page document, cross-reference offsets, and what
// qpdf, pdfinfo and pdftoppm make of the files.
#include "pagewriters/pdf_writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "pagewriters/jpeg_pages.h"
#include "pagewriters/page_list.h"
#include "pagewriters/page_store.h"
#include "page_fixtures.h"
#include "support/test_files.h"

namespace pagewriters {
namespace {

using platform::RGB;

// The same fixed time reaches the writer through Clock, so the CreationDate in the expected bytes
// is known in advance.
const TPdfDateTime kFixedTime{2024, 3, 5, 6, 7, 8};

// Pages as the PDF conversion sets them: JPEG images on pages of the given points.
void AddPage(TImagePackMView& view, const platform::TBitmap& image, int widthPt, int heightPt)
{
    TImagePackMIO& io = view.MultiIO();
    io.AppendPageFromBitmap(image);
    // The settings of the page just appended are the last ones.
    TIOParamsVals& s = *io.PageSettings(io.PageSettingsCount() - 1);
    s.PdfImageCompression = pdcJpeg;
    s.PdfPageWidthPt = widthPt;
    s.PdfPageHeightPt = heightPt;
}

std::string WritePdf(TImagePackMView& view)
{
    // Replacing Clock makes WritePdfStream stamp kFixedTime, so every run gives the same bytes.
    view.MultiIO().Clock = [] { return kFixedTime; };
    platform::TMemoryStream out;
    view.MultiIO().WritePdfStream(out);
    return std::string(out.Data().begin(), out.Data().end());
}

std::string JpegOf(const platform::TBitmap& image, const TIOParamsVals& settings)
{
    TAbortFlag abort;
    WriterProgress progress(abort);
    platform::TMemoryStream out;
    // Encodes with the same settings the page carries, so the result must equal the image stream
    // the writer embeds.
    JpegWriteBitmap(out, image, settings, progress);
    return std::string(out.Data().begin(), out.Data().end());
}

// Every cross-reference entry must land on its "N 0 obj" line and startxref on "xref".
void ExpectXrefConsistent(const std::string& pdf, int objects)
{
    const size_t tail = pdf.rfind("startxref\n");
    ASSERT_NE(tail, std::string::npos);
    // tail + 10 skips "startxref\n", and stoul reads the decimal offset, stopping at the next
    // newline.
    const size_t xref = std::stoul(pdf.substr(tail + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    // The count covers the objects plus entry 0, so 7 objects give "0 8".
    const std::string countLine = "0 " + std::to_string(objects + 1) + "\n";
    ASSERT_EQ(pdf.compare(xref + 5, countLine.size(), countLine), 0);
    // Each entry is 20 bytes: ten offset digits, a blank, five generation digits, a blank, the n
    // or f flag, a blank and a newline.
    size_t entry = xref + 5 + countLine.size();
    EXPECT_EQ(pdf.substr(entry, 20), "0000000000 65535 f \n");
    for (int n = 1; n <= objects; ++n) {
        entry += 20;
        const std::string line = pdf.substr(entry, 20);
        ASSERT_EQ(line.substr(10), " 00000 n \n") << line;
        const size_t offset = std::stoul(line.substr(0, 10));
        const std::string head = std::to_string(n) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << n;
    }
    // After the loop, entry points at the last entry, so entry + 20 is where the trailer must
    // begin.
    EXPECT_EQ(pdf.compare(entry + 20, 8, "trailer\n"), 0);
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
}

struct TRgb {
    int r, g, b;
};

// The colour at the middle of each page as pdftoppm renders it at 72 dpi.
std::vector<TRgb> RenderedCentres(const std::string& pdfPath, const testsupport::TempDir& folder, int pages)
{
    const std::string prefix = folder / "render";
    // Without -singlefile, pdftoppm names its outputs prefix-1.ppm, prefix-2.ppm and so on, which
    // the loop below reads.
    const testsupport::CommandResult r = testsupport::RunCommand("pdftoppm -r 72 " + testsupport::ShellQuote(pdfPath) + " " + testsupport::ShellQuote(prefix));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<TRgb> colours;
    for (int p = 1; p <= pages; ++p) {
        const std::vector<uint8_t> ppm = testsupport::ReadFileBytes(prefix + "-" + std::to_string(p) + ".ppm");
        int w = 0, h = 0, max = 0, used = 0;
        const std::string header(ppm.begin(), ppm.begin() + std::min<size_t>(ppm.size(), 40));
        // %n gives the header length, and the one byte after maxval is the whitespace that
        // separates the header from the pixels.
        EXPECT_EQ(std::sscanf(header.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used), 3);
        // Three bytes per pixel at row h/2, column w/2. A 360 by 180 point page at 72 dpi gives
        // 360 by 180 pixels, so the offset is used + 1 + (90 * 360 + 180) * 3.
        const size_t at = static_cast<size_t>(used + 1) + (static_cast<size_t>(h / 2) * w + w / 2) * 3;
        colours.push_back({ppm.at(at), ppm.at(at + 1), ppm.at(at + 2)});
    }
    return colours;
}

// The default tolerance of 6 allows for JPEG loss.
void ExpectNear(const TRgb& got, const TRgb& want, int tolerance = 6)
{
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

// pdfinfo aligns its values with runs of blanks; one blank is enough to compare.
std::string Squeezed(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // A blank is kept only when the previous kept character is not one, so each run collapses
        // to a single blank.
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    }
    return out;
}

TEST(PdfDocument, OnePageDocumentBytes)
{
    TImagePackMView view;
    // 480 by 240 pixels drawn on a 360 by 180 point page.
    const platform::TBitmap image = pagetest::SolidBitmap(480, 240, RGB(255, 0, 0));
    AddPage(view, image, 360, 180);
    const std::string pdf = WritePdf(view);

    const std::string jpeg = JpegOf(image, *view.MultiIO().PageSettings(0));
    std::string expected = "%PDF-1.4\n%\xC8\xD2\xF0\xFE\n";
    std::vector<size_t> offsets;
    const auto object = [&](int n, const std::string& body) {
        // Each object's offset is recorded before its "N 0 obj" line, which is where its
        // cross-reference entry must point.
        offsets.push_back(expected.size());
        expected += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    };
    // The catalog comes first but Pages is numbered 6, because the page tree object is written
    // after the pages it lists.
    object(1, "<< /Type /Catalog\n/Pages 6 0 R\n>>");
    object(2, "<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm1 3 0 R\n>>\n>>");
    object(3, "<< /Type /XObject\n/Subtype /Image\n/Length " + std::to_string(jpeg.size()) +
                  "\n/Filter /DCTDecode\n/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n/Width 480\n/Height 240\n>>"
                  "\nstream\n" + jpeg + "\nendstream");
    // Length 30 counts the content up to "Q" but not the newline before endstream. The cm matrix
    // scales the unit image square to 360 by 180 points.
    object(4, "<< /Length 30\n>>\nstream\nq\n360 0 0 180 0 0 cm\n/lm1 Do\nQ\nendstream");
    object(5, "<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 360 180 ]\n/Contents 4 0 R\n/Parent 6 0 R\n>>");
    object(6, "<< /Type /Pages\n/Kids [5 0 R ]\n/Count 1\n>>");
    object(7, "<< /CreationDate (D:20240305060708)\n>>");
    const size_t xref = expected.size();
    // Eight entries: the free entry 0 and objects 1 to 7.
    expected += "xref\n0 8\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        const std::string digits = std::to_string(offset);
        expected += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    expected += "trailer\n<< /Size 8\n/Root 1 0 R\n/Info 7 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    EXPECT_EQ(pdf, expected);
    ExpectXrefConsistent(pdf, 7);
}

TEST(PdfDocument, TwoPagesPassTheOutsideCheckers)
{
    TImagePackMView view;
    AddPage(view, pagetest::SolidBitmap(480, 240, RGB(255, 0, 0)), 360, 180);
    AddPage(view, pagetest::SolidBitmap(100, 100, RGB(0, 0, 255)), 75, 75);
    const std::string pdf = WritePdf(view);
    ExpectXrefConsistent(pdf, 10);
    // Each page adds an image, a content and a page object. So with two pages the page tree
    // becomes object 9, the pages are 5 and 8, the second image is 6 under the name lm2, and Info
    // is 10.
    EXPECT_NE(pdf.find("9 0 obj\n<< /Type /Pages\n/Kids [5 0 R 8 0 R ]\n/Count 2\n>>"), std::string::npos);
    EXPECT_NE(pdf.find("/lm2 6 0 R"), std::string::npos);
    EXPECT_NE(pdf.find("<< /Size 11\n/Root 1 0 R\n/Info 10 0 R\n>>"), std::string::npos);

    testsupport::TempDir folder;
    const std::string path = folder / "two.pdf";
    testsupport::WriteFileBytes(path, std::vector<uint8_t>(pdf.begin(), pdf.end()));
    const testsupport::CommandResult check = testsupport::RunCommand("qpdf --check " + testsupport::ShellQuote(path));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
    // -f and -l make pdfinfo print a size line for each page from 1 to 2.
    const testsupport::CommandResult info = testsupport::RunCommand("pdfinfo -f 1 -l 2 " + testsupport::ShellQuote(path));
    EXPECT_EQ(info.exitCode, 0) << info.output;
    const std::string facts = Squeezed(info.output);
    for (const char* fact : {"Pages: 2", "Page 1 size: 360 x 180 pts", "Page 2 size: 75 x 75 pts", "PDF version: 1.4",
                             "CreationDate: Tue Mar 5 06:07:08 2024"})
        EXPECT_NE(facts.find(fact), std::string::npos) << fact << " in\n" << info.output;
    // Solid colour pages, so the centre pixel stands for the whole page.
    const std::vector<TRgb> colours = RenderedCentres(path, folder, 2);
    ASSERT_EQ(colours.size(), 2u);
    ExpectNear(colours[0], {255, 0, 0});
    ExpectNear(colours[1], {0, 0, 255});
}

TEST(PdfDocument, ColourModelsRenderTheirColours)
{
    struct Case {
        TJpegColorModel model;
        const char* colorSpace;
        TRgb rendered;
        int tolerance;
    };
    // The grey model stores red's luma, 0.299 * 255 ≈ 76, which renders as equal grey channels.
    // Both CMYK kinds carry a Decode array that maps each of the four components from 1 down to 0.
    const Case cases[] = {
        {jcmYCbCr, "/ColorSpace /DeviceRGB", {255, 0, 0}, 6},
        {jcmRgb, "/ColorSpace /DeviceRGB", {255, 0, 0}, 6},
        {jcmGray, "/ColorSpace /DeviceGray", {76, 76, 76}, 6},
        // Full magenta and yellow ink: a printer's red, which poppler shows a little dull.
        {jcmCmyk, "/ColorSpace /DeviceCMYK\n/Decode [1 0 1 0 1 0 1 0 ]", {255, 0, 0}, 40},
        {jcmYcck, "/ColorSpace /DeviceCMYK\n/Decode [1 0 1 0 1 0 1 0 ]", {255, 0, 0}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.model));
        TImagePackMView view;
        AddPage(view, pagetest::SolidBitmap(64, 64, RGB(255, 0, 0)), 48, 48);
        // Set after AddPage, so the colour model is the only setting that differs from the other
        // JPEG pages.
        view.MultiIO().PageSettings(0)->JpegColorModel = c.model;
        const std::string pdf = WritePdf(view);
        EXPECT_NE(pdf.find(c.colorSpace), std::string::npos);
        testsupport::TempDir folder;
        const std::string path = folder / "colour.pdf";
        testsupport::WriteFileBytes(path, std::vector<uint8_t>(pdf.begin(), pdf.end()));
        const std::vector<TRgb> colours = RenderedCentres(path, folder, 1);
        ASSERT_EQ(colours.size(), 1u);
        ExpectNear(colours[0], c.rendered, c.tolerance);
    }
}

TEST(PdfDocument, InformationComesFromTheFirstPage)
{
    TImagePackMView view;
    AddPage(view, pagetest::SolidBitmap(8, 8, 0), 6, 6);
    TIOParamsVals& s = *view.MultiIO().PageSettings(0);
    s.PdfInfoTitle = "Frames (1)";
    s.PdfInfoAuthor = "作者";
    s.PdfInfoProducer = "qz";
    const std::string pdf = WritePdf(view);
    // The parentheses in the title are escaped, and the non-ASCII author becomes a hex string.
    // CreationDate follows the fields set on the page.
    EXPECT_NE(pdf.find("7 0 obj\n<< /Title (Frames \\(1\\))\n/Author <FEFF001B4742001B4F5C8005>\n/Producer (qz)\n"
                       "/CreationDate (D:20240305060708)\n>>"),
              std::string::npos)
        << pdf.substr(pdf.size() - 400);
}

TEST(PdfDocument, RefusesPagesItCannotWrite)
{
    struct Case {
        const char* name;
        platform::TBitmap image;
        std::function<void(TIOParamsVals&)> set;
    };
    // Cases: a page width of 0 points, and an out-of-range compression value for a one-bit image.
    const Case cases[] = {
        {"page of no size", pagetest::SolidBitmap(8, 8, 0), [](TIOParamsVals& s) { s.PdfPageWidthPt = 0; }},
        {"bilevel image past LZW", pagetest::SolidBitmap(8, 8, 0, platform::TPixelFormat::pf1bit),
         [](TIOParamsVals& s) { s.PdfImageCompression = TPdfImageCompression(6); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = PdfBeginDocument();
        TIOParamsVals s;
        s.PdfImageCompression = pdcJpeg;
        c.set(s);
        TAbortFlag abort;
        WriterProgress progress(abort);
        EXPECT_THROW(PdfAddPage(*state, c.image, s, progress), EPageWriterError);
        // After PdfBeginDocument the state holds two objects; a refused page must leave that list
        // as it was.
        EXPECT_EQ(state->Objects.size(), 2u) << "nothing registered";
    }
}

TEST(PdfDocument, EndWithoutAStateWritesNothing)
{
    platform::TMemoryStream out;
    // A null state writes zero bytes, not even a header.
    PdfEndDocument(nullptr, out, TIOParamsVals(), kFixedTime);
    EXPECT_EQ(out.Size(), 0);
}

}  // namespace
}  // namespace pagewriters
