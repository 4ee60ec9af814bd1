// PDF image kinds other than JPEG: raw rows, RunLength, LZW and CCITT fax images of
// bilevel and colour pages, as qpdf checks them and poppler decodes and draws them.
#include "pagewriters/pdf_writer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "page_fixtures.h"
#include "page_images.h"
#include "support/test_files.h"

namespace pagewriters {
namespace {

using platform::TBitmap;

// Fixed creation time passed to PdfEndDocument, so the written bytes do not depend on the clock.
const TPdfDateTime kFixedTime{2024, 3, 5, 6, 7, 8};

// One page of image at one point per pixel, so a 72 dpi rendering maps pixel to pixel.
std::string OnePagePdf(const TBitmap& image, TIOParamsVals& s)
{
    // The page size in points equals the pixel count, so a 700 by 30 image gets a 700 by 30 point
    // page. PdfAddPage also writes its chosen compression and sample layout back into s, and the
    // tests read them afterwards.
    s.PdfPageWidthPt = image.Width();
    s.PdfPageHeightPt = image.Height();
    TAbortFlag abort;
    // The progress object shares abort, so a request raised while writing shows up in
    // abort.Requested and means the page was cut short.
    WriterProgress progress(abort);
    auto state = PdfBeginDocument();
    PdfAddPage(*state, image, s, progress);
    EXPECT_FALSE(abort.Requested);
    platform::TMemoryStream out;
    PdfEndDocument(std::move(state), out, s, kFixedTime);
    return std::string(out.Data().begin(), out.Data().end());
}

struct TRendered {
    std::string Check;           // what qpdf --check and pdftoppm complain about; empty when nothing
    std::vector<uint32_t> Rgba;  // the image as poppler decodes it, packed as libtiff packs pixels
};

// pdfimages gives the image as poppler's filters decode it, pixel for pixel; pdftoppm's
// rendering resamples even at one pixel per point, so it is only asked to draw cleanly.
TRendered Render(const std::string& pdf)
{
    TRendered r;
    testsupport::TempDir folder;
    const std::string path = folder / "page.pdf";
    testsupport::WriteFileBytes(path, std::vector<uint8_t>(pdf.begin(), pdf.end()));
    const testsupport::CommandResult check = testsupport::RunCommand("qpdf --check " + testsupport::ShellQuote(path));
    // qpdf passes only with exit code 0 and its all-clear line. Otherwise its whole output is
    // kept, so the failing expectation prints it.
    if (check.exitCode != 0 || check.output.find("No syntax or stream encoding errors") == std::string::npos)
        r.Check += check.output;
    const testsupport::CommandResult render = testsupport::RunCommand(
        "pdftoppm -r 72 -singlefile " + testsupport::ShellQuote(path) + " " + testsupport::ShellQuote(folder / "render"));
    // Any output from pdftoppm counts as a complaint, even with exit code 0.
    if (render.exitCode != 0 || !render.output.empty())
        r.Check += render.output;
    const std::string raw = folder / "image.rgb";
    // pdfimages writes the first image as image-000.png, and convert turns it into bare 8-bit RGB
    // triples with no header.
    const testsupport::CommandResult extract = testsupport::RunCommand(
        "pdfimages -png " + testsupport::ShellQuote(path) + " " + testsupport::ShellQuote(folder / "image") +
        " && convert " + testsupport::ShellQuote(folder / "image-000.png") + " -depth 8 rgb:" + testsupport::ShellQuote(raw));
    EXPECT_EQ(extract.exitCode, 0) << extract.output;
    const std::vector<uint8_t> rgb = testsupport::ReadFileBytes(raw);
    // The test i + 2 < size stops before a partial trailing triple. Each triple packs red in the
    // low byte, then green and blue, with an opaque 0xFF alpha in the top byte.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        r.Rgba.push_back(rgb[i] | (uint32_t{rgb[i + 1]} << 8) | (uint32_t{rgb[i + 2]} << 16) | 0xFF000000u);
    return r;
}

// The image object's dictionary, up to its stream data.
std::string ImageDictionary(const std::string& pdf)
{
    // In a one-page document object 3 is the image XObject. The 8 skipped bytes are "3 0 obj\n"
    // itself, and the result ends just before the newline that opens the stream data.
    const size_t begin = pdf.find("3 0 obj\n");
    const size_t end = pdf.find("\nstream\n", begin);
    return pdf.substr(begin + 8, end - begin - 8);
}

TEST(PdfImages, BilevelImagesOfEveryKindDecodeToTheirPixels)
{
    const TBitmap image = pagetest::FaxPattern(700, 30);
    struct Case {
        const char* name;
        TPdfImageCompression compression, stored;
        std::string filter;
    };
    // stored is the compression the writer records back in the settings. JPEG asked for a bilevel
    // page ends up as Group 3 two-dimensional, and for that kind the expected K equals the row
    // count, 30 here.
    const Case cases[] = {
        {"raw rows", pdcNone, pdcNone, "/ColorSpace /DeviceGray"},
        {"RunLength", pdcRunLength, pdcRunLength, "/Filter [/RunLengthDecode ]\n/ColorSpace /DeviceGray"},
        {"Group 4", pdcG4Fax, pdcG4Fax, "/Filter /CCITTFaxDecode\n/DecodeParms << /K -1\n"},
        {"Group 3 two-dimensional", pdcG3Fax2D, pdcG3Fax2D,
         "/Filter /CCITTFaxDecode\n/DecodeParms << /K " + std::to_string(image.Height()) + "\n"},
        {"JPEG asked: Group 3", pdcJpeg, pdcG3Fax2D, "/Filter /CCITTFaxDecode"},
        {"LZW", pdcLzw, pdcLzw, "/Filter /LZWDecode\n/ColorSpace /DeviceGray"},
    };
    const std::vector<uint32_t> want = pagetest::ExpectedRgba(image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals s;
        s.PdfImageCompression = c.compression;
        const std::string pdf = OnePagePdf(image, s);
        EXPECT_EQ(s.PdfImageCompression, c.stored);
        // One sample of one bit per pixel, whichever compression was asked.
        EXPECT_EQ(s.SampleBits, 1);
        EXPECT_EQ(s.SampleCount, 1);
        const std::string dict = ImageDictionary(pdf);
        EXPECT_NE(dict.find(c.filter), std::string::npos) << dict;
        EXPECT_NE(dict.find("/BitsPerComponent 1\n/Width 700\n/Height " + std::to_string(image.Height())),
                  std::string::npos)
            << dict;
        const TRendered r = Render(pdf);
        EXPECT_EQ(r.Check, "");
        // Tolerance 0: every decoded pixel must equal the bitmap's own colour.
        EXPECT_EQ(pagetest::DifferentPixels(r.Rgba, want, 0), 0);
    }
}

TEST(PdfImages, FaxImageDictionaryIsExact)
{
    // An 8 by 2 white one-bit page with one pixel, column 3 of row 1, set to index 0.
    TBitmap image = pagetest::SolidBitmap(8, 2, platform::RGB(255, 255, 255), platform::TPixelFormat::pf1bit);
    image.SetPixelIndex(3, 1, 0);
    TIOParamsVals s;
    s.PdfImageCompression = pdcG4Fax;
    const std::string pdf = OnePagePdf(image, s);
    const std::string dict = ImageDictionary(pdf);
    const std::string head = "<< /Type /XObject\n/Subtype /Image\n/Length ";
    ASSERT_EQ(dict.compare(0, head.size(), head), 0) << dict;
    // The text from the newline after the Length value to the end is compared whole. Only the
    // Length number, which depends on the encoded size, is left unchecked.
    EXPECT_EQ(dict.substr(dict.find('\n', head.size())),
              "\n/Filter /CCITTFaxDecode\n/DecodeParms << /K -1\n/BlackIs1 true\n/Columns 8\n/Rows 2\n"
              "/EndOfLine false\n/Uncompressed true\n/EncodedByteAlign false\n/EndOfBlock false\n>>\n"
              "/ColorSpace /DeviceGray\n/BitsPerComponent 1\n/Width 8\n/Height 2\n>>");
}

TEST(PdfImages, ColourImagesOtherThanJpegDecodeToTheirPixels)
{
    const TBitmap image = pagetest::ColourPattern(90, 40);
    struct Case {
        const char* name;
        TPdfImageCompression compression;
        bool lzw;
    };
    // Group 4 and RunLength asked for an RGB page fall back to raw rows, so only the LZW case
    // changes the stream.
    const Case cases[] = {
        {"raw rows", pdcNone, false},
        {"LZW", pdcLzw, true},
        {"Group 4 asked: raw rows", pdcG4Fax, false},
        {"RunLength asked: raw rows", pdcRunLength, false},
    };
    const std::vector<uint32_t> want = pagetest::ExpectedRgba(image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals s;
        s.PdfImageCompression = c.compression;
        const std::string pdf = OnePagePdf(image, s);
        EXPECT_EQ(s.SampleBits, 8);
        EXPECT_EQ(s.SampleCount, 3);
        const std::string dict = ImageDictionary(pdf);
        const std::string kind = std::string(c.lzw ? "/Filter /LZWDecode\n" : "") +
                                 "/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n/Width 90\n/Height 40\n>>";
        if (!c.lzw) {
            // Raw rows have a known size: 90 * 40 pixels * 3 bytes = 10800.
            EXPECT_NE(dict.find("/Length " + std::to_string(90 * 40 * 3) + "\n"), std::string::npos) << dict;
        }
        // The dictionary's tail must match exactly, so an uncompressed page carries no Filter
        // entry at all.
        EXPECT_EQ(dict.substr(dict.size() - kind.size()), kind);
        const TRendered r = Render(pdf);
        EXPECT_EQ(r.Check, "");
        EXPECT_EQ(pagetest::DifferentPixels(r.Rgba, want, 0), 0);
    }
}

TEST(PdfImages, BilevelIndicesFollowTheColourTable)
{
    // Index 0 white, index 1 black: the image shows what its table says.
    TBitmap image = pagetest::SolidBitmap(16, 4, platform::RGB(255, 255, 255), platform::TPixelFormat::pf1bit);
    // The expected pixels come from ExpectedRgba of this same table. Each encoding passes only if
    // it keeps the table's index-to-colour mapping.
    image.SetColorTable({platform::QuadFromColor(platform::clWhite), platform::QuadFromColor(platform::clBlack)});
    // Pixel (5,2) turns black. Pixel (6,2) is set to 0, the white it already holds.
    image.SetPixelIndex(5, 2, 1);
    image.SetPixelIndex(6, 2, 0);
    for (TPdfImageCompression c : {pdcNone, pdcG4Fax, pdcLzw}) {
        SCOPED_TRACE(int(c));
        TIOParamsVals s;
        s.PdfImageCompression = c;
        const TRendered r = Render(OnePagePdf(image, s));
        EXPECT_EQ(r.Check, "");
        EXPECT_EQ(pagetest::DifferentPixels(r.Rgba, pagetest::ExpectedRgba(image), 0), 0);
    }
}

TEST(PdfImages, CustomLzwCoderIsUsed)
{
    // A lambda without captures cannot hold a counter, so the count lives in a static. Resetting
    // it keeps a repeated run of the test from counting earlier calls.
    static int calls = 0;
    calls = 0;
    TIOParamsVals s;
    s.PdfImageCompression = pdcLzw;
    s.TiffLzwCompressor = [](const uint8_t* data, size_t length, platform::TStream& out, TAbortFlag& abort,
                             std::unique_ptr<TiffLzwEncoder>& state) {
        ++calls;
        // Forwarding to TiffLzwEncode keeps the output decodable, so the render checks below still
        // apply.
        TiffLzwEncode(data, length, out, abort, state);
    };
    const TBitmap image = pagetest::ColourPattern(10, 6);
    const TRendered r = Render(OnePagePdf(image, s));
    // The 10 by 6 image gives six row calls plus one closing call.
    EXPECT_EQ(calls, 7) << "one call per row and the closing one";
    EXPECT_EQ(r.Check, "");
    EXPECT_EQ(pagetest::DifferentPixels(r.Rgba, pagetest::ExpectedRgba(image), 0), 0);
}

}  // namespace
}  // namespace pagewriters
