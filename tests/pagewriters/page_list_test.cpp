// The page list: appending frames, the per-page settings, progress, and whole writes
// that fail loudly and leave earlier files alone.
#include "pagewriters/page_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "pagewriters/page_store.h"
#include "pagewriters/pdf_writer.h"
#include "pagewriters/save_frames.h"
#include "jpeg_probe.h"
#include "platform/exceptions.h"
#include "page_fixtures.h"
#include "support/test_files.h"
#include "tiff_probe.h"

namespace pagewriters {
namespace {

using platform::RGB;

const platform::TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

platform::TMemoryStream BmpStream(const platform::TBitmap& bitmap)
{
    platform::TMemoryStream stream;
    bitmap.SaveToStream(stream);
    // Rewound so the appender reads the BMP from its first byte.
    stream.SetPosition(0);
    return stream;
}

// Three solid pages, red, green and blue, appended as the conversion does (BMP streams).
void AddRgbPages(TImagePackMView& view)
{
    // Pages grow by one pixel each way (30x20, 31x21, 32x22), so tests can tell them apart by
    // size.
    int n = 0;
    for (platform::TColor c : {kRed, kGreen, kBlue}) {
        platform::TMemoryStream bmp = BmpStream(pagetest::SolidBitmap(30 + n, 20 + n, c));
        ASSERT_EQ(view.MultiIO().AppendPagesFromStream(bmp), 1);
        ++n;
    }
}

// Changes every page record, since each page carries its own compression settings.
void SetTiffJpeg(TImagePackMIO& io, int quality = 90)
{
    for (int i = 0; i < io.PageSettingsCount(); ++i) {
        io.PageSettings(i)->TiffPageCompression = tpcJpeg;
        io.PageSettings(i)->JpegInTiffQuality = quality;
    }
}

void SetPdfJpeg(TImagePackMIO& io)
{
    for (int i = 0; i < io.PageSettingsCount(); ++i)
        io.PageSettings(i)->PdfImageCompression = pdcJpeg;
}

void ExpectColor(uint32_t abgr, platform::TColor c)
{
    // The low byte is red, then green and blue; the tolerance of 4 allows for JPEG loss.
    EXPECT_NEAR(static_cast<int>(abgr & 0xFF), platform::GetRValue(c), 4);
    EXPECT_NEAR(static_cast<int>((abgr >> 8) & 0xFF), platform::GetGValue(c), 4);
    EXPECT_NEAR(static_cast<int>((abgr >> 16) & 0xFF), platform::GetBValue(c), 4);
}

std::vector<std::string> FilesIn(const testsupport::TempDir& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path().string()))
        names.push_back(entry.path().filename().string());
    // Sorted so the list compares equal whatever order the directory yields.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PageList, AppendedPagesCarryTheDecodersSettings)
{
    // Different horizontal and vertical resolutions show whether the two are kept apart.
    platform::TBitmap recorded = pagetest::SolidBitmap(7, 5, kRed);
    recorded.HorzResolution = 300;
    recorded.VertResolution = 150;
    struct Case {
        const char* name;
        std::function<int(TImagePackMIO&)> append;
        int width, height, bits, samples, horzDpi, vertDpi;
        platform::TPixelFormat stored;
    };
    // 8-bit BMPs are widened to 24 bits, and 1-bit ones stay at 1 bit with one sample. A BMP that
    // records no resolution comes in at 96 dpi.
    const Case cases[] = {
        {"BMP stream with a recorded resolution",
         [&](TImagePackMIO& io) {
             platform::TMemoryStream s = BmpStream(recorded);
             return io.AppendPagesFromStream(s);
         },
         7, 5, 8, 3, 300, 150, platform::TPixelFormat::pf24bit},
        {"8-bit BMP kept as 24-bit colour",
         [](TImagePackMIO& io) {
             platform::TMemoryStream s = BmpStream(pagetest::SolidBitmap(4, 4, kGreen, platform::TPixelFormat::pf8bit));
             return io.AppendPagesFromStream(s);
         },
         4, 4, 8, 3, 96, 96, platform::TPixelFormat::pf24bit},
        {"1-bit BMP stays bilevel",
         [](TImagePackMIO& io) {
             platform::TMemoryStream s = BmpStream(pagetest::SolidBitmap(9, 2, 0, platform::TPixelFormat::pf1bit));
             return io.AppendPagesFromStream(s);
         },
         9, 2, 1, 1, 96, 96, platform::TPixelFormat::pf1bit},
        {"straight from a bitmap", [&](TImagePackMIO& io) { return io.AppendPageFromBitmap(recorded); }, 7, 5, 8, 3,
         300, 150, platform::TPixelFormat::pf24bit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImagePackMView view;
        TImagePackMIO& io = view.MultiIO();
        // A neighbour page with a changed quality shows that the new page's record is not copied
        // from it.
        io.AppendPageFromBitmap(pagetest::SolidBitmap(2, 2, 0));
        io.PageSettings(0)->JpegQualityLevel = 33;
        ASSERT_EQ(c.append(io), 1);
        ASSERT_EQ(view.StoredCount(), 2);
        ASSERT_EQ(io.PageSettingsCount(), 2);
        const TIOParamsVals& s = *io.PageSettings(1);
        EXPECT_EQ(s.PixelWidth, c.width);
        EXPECT_EQ(s.PixelHeight, c.height);
        EXPECT_EQ(s.SampleBits, c.bits);
        EXPECT_EQ(s.SampleCount, c.samples);
        EXPECT_EQ(s.HorzDpi, c.horzDpi);
        EXPECT_EQ(s.VertDpi, c.vertDpi);
        // The decoder's record replaces everything, the neighbour's compression too.
        EXPECT_EQ(s.JpegQualityLevel, 80);
        EXPECT_EQ(s.PdfImageCompression, pdcG4Fax);
        EXPECT_EQ(s.PdfPageWidthPt, 595);
        EXPECT_EQ(view.PageImage(1).PixelFormat(), c.stored);
        // Indexes past the last page or below zero give nullptr rather than throwing.
        EXPECT_EQ(io.PageSettings(2), nullptr);
        EXPECT_EQ(io.PageSettings(-1), nullptr);
    }
}

TEST(PageList, StreamsThatAreNoBmpAddNothing)
{
    TImagePackMView view;
    // Bytes that start like a PNG signature; the read position starts at 1 to show the stream is
    // put back where it was.
    platform::TMemoryStream png(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3});
    png.SetPosition(1);
    EXPECT_EQ(view.MultiIO().AppendPagesFromStream(png), 0);
    EXPECT_EQ(png.Position(), 1);
    EXPECT_EQ(view.StoredCount(), 0);
}

TEST(PageList, BrokenBmpPageFailsTheWriteWithItsReason)
{
    TImagePackMView view;
    AddRgbPages(view);
    // A BMP signature with nothing after it still counts as a page, but its load failure is stored
    // and only surfaces when a write reaches that page.
    platform::TMemoryStream broken(std::vector<uint8_t>{'B', 'M', 0, 0});
    EXPECT_EQ(view.MultiIO().AppendPagesFromStream(broken), 1);
    EXPECT_FALSE(view.LoadFailure(3).empty());
    SetTiffJpeg(view.MultiIO());
    SetPdfJpeg(view.MultiIO());

    testsupport::TempDir folder;
    const std::string path = folder / "out.tif";
    // An existing file at the target shows that a failed write leaves it in place.
    testsupport::WriteFileBytes(path, {'o', 'l', 'd'});
    EXPECT_THROW(view.MultiIO().WriteTiffFile(path, false), platform::EInvalidGraphic);
    EXPECT_THROW(view.MultiIO().WritePdfFile(path), platform::EInvalidGraphic);
    EXPECT_EQ(testsupport::ReadFileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'})) << "the earlier file stays";
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"out.tif"}) << "no temporary file left";
}

TEST(PageList, CopyCompressionFieldsSpreadsPageZerosEncoding)
{
    TImagePackMView view;
    AddRgbPages(view);
    TImagePackMIO& io = view.MultiIO();
    TIOParamsVals& first = *io.PageSettings(0);
    first.TiffPageCompression = tpcJpeg;
    first.JpegInTiffQuality = 55;
    first.JpegColorModel = jcmGray;
    first.PdfImageCompression = pdcJpeg;
    first.TiffLzwCompressor = nullptr;
    // Page 2's own page width and resolution are set first, to show that copying leaves them
    // alone.
    first.TiffFillOrder = 2;
    io.PageSettings(2)->PdfPageWidthPt = 77;
    io.PageSettings(2)->SetBothDpi(200);
    io.CopyCompressionFields();
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TIOParamsVals& s = *io.PageSettings(i);
        EXPECT_EQ(s.TiffPageCompression, tpcJpeg);
        EXPECT_EQ(s.JpegInTiffQuality, 55);
        EXPECT_EQ(s.JpegColorModel, jcmGray);
        EXPECT_EQ(s.PdfImageCompression, pdcJpeg);
        EXPECT_EQ(s.TiffLzwCompressor, nullptr);
        EXPECT_EQ(s.TiffFillOrder, 2);
        // Pixel sizes stay each page's own, 31 and 32.
        EXPECT_EQ(s.PixelWidth, 30 + i);
    }
    EXPECT_EQ(io.PageSettings(2)->PdfPageWidthPt, 77);
    EXPECT_EQ(io.PageSettings(2)->HorzDpi, 200);
}

TEST(PageList, BilevelConversionReachesTheTiffWriter)
{
    // Greys 0, 4, ... 252 across 64 columns, so thresholding and dithering give different bits.
    platform::TBitmap ramp(64, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.SetPixel(x, y, platform::RGB(uint8_t(x * 4), uint8_t(x * 4), uint8_t(x * 4)));
    std::vector<std::vector<uint8_t>> files;
    for (uint8_t conversion : {bcThreshold, bcOrderedDither}) {
        SCOPED_TRACE(int(conversion));
        TImagePackMView view;
        TImagePackMIO& io = view.MultiIO();
        io.AppendPageFromBitmap(ramp);
        TIOParamsVals& s = *io.PageSettings(0);
        // One sample of one bit asks for a bilevel page, which is what makes the conversion run.
        s.SampleBits = s.SampleCount = 1;
        s.TiffPageCompression = tpcG4Fax;
        io.BilevelConversion = conversion;
        platform::TMemoryStream out;
        EXPECT_EQ(io.WriteTiffStream(out, false), 1);

        platform::TMemoryStream direct;
        TAbortFlag abort;
        WriterProgress progress(abort);
        // The direct call works on a copy of the page record with the same settings.
        TIOParamsVals copy = s;
        TiffWritePage(direct, false, ramp, progress, copy, nullptr, conversion);
        EXPECT_EQ(out.Data(), direct.Data());
        files.push_back(out.Data());
    }
    // The two conversions must really differ, or the comparison above would prove nothing.
    EXPECT_NE(files[0], files[1]);
}

// A 32-bit BMP page whose alpha is in use keeps it in the list, so an uncompressed TIFF page
// carries it; one whose alpha bytes are all 0 is a colour page.
TEST(PageList, PagesWithAlphaReachTheTiffWriterWithIt)
{
    platform::TBitmap translucent(6, 4, platform::TPixelFormat::pf32bit);
    translucent.Clear(kRed);
    for (int x = 0; x < 6; ++x)
        translucent.ScanLine(1)[4 * x + 3] = 128;
    platform::TBitmap reserved = translucent;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            reserved.ScanLine(y)[4 * x + 3] = 0;
    TImagePackMView view;
    TImagePackMIO& io = view.MultiIO();
    for (const platform::TBitmap* b : {&translucent, &reserved}) {
        platform::TMemoryStream bmp = BmpStream(*b);
        ASSERT_EQ(io.AppendPagesFromStream(bmp), 1);
    }
    platform::TMemoryStream out;
    ASSERT_EQ(io.WriteTiffStream(out, false), 2);
    const std::vector<pagetest::TIfd> ifds = pagetest::ParseTiff(out.Data());
    ASSERT_EQ(ifds.size(), 2u);
    // TIFF tag 338 is ExtraSamples, where value 1 means associated alpha; tag 277 is
    // SamplesPerPixel.
    ASSERT_NE(ifds[0].Find(338), nullptr);
    EXPECT_EQ(ifds[0].Find(338)->Value, 1u);
    EXPECT_EQ(ifds[0].Find(277)->Value, 4u);
    EXPECT_EQ(ifds[1].Find(338), nullptr);
    EXPECT_EQ(ifds[1].Find(277)->Value, 3u);

    testsupport::TempDir folder;
    testsupport::WriteFileBytes(folder / "pages.tif", out.Data());
    std::string error;
    const auto pages = pagetest::ReadTiffWithLibtiff(folder / "pages.tif", error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(pages.size(), 2u);
    // libtiff's RGBA packing puts red in the low byte, so opaque red is 0xFF0000FF.
    EXPECT_EQ(pages[0].Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(pages[0].Pixel(0, 1), 0x80000080u);  // half the red, half the alpha
    EXPECT_EQ(pages[1].Pixel(0, 1), 0xFF0000FFu);
}

// A TIFF or PDF write pumps messages once before every page, and on several threads also
// while it waits for a page.
TEST(PageList, ReportsProgressPerPageThenDone)
{
    // One worker and several, for both formats, must report the same progress.
    for (const int workers : {1, 4})
    for (bool pdf : {false, true}) {
        SCOPED_TRACE(std::string(pdf ? "PDF " : "TIFF ") + std::to_string(workers));
        TImagePackMView view;
        AddRgbPages(view);
        TImagePackMIO& io = view.MultiIO();
        io.Workers = workers;
        SetTiffJpeg(io);
        SetPdfJpeg(io);
        std::vector<int> reported;
        int finished = 0, pumped = 0;
        io.OnProgress = [&](TImagePackMIO& sender, int percent) {
            EXPECT_EQ(&sender, &io);
            reported.push_back(percent);
        };
        io.OnFinishWork = [&](TImagePackMIO&) { ++finished; };
        io.ProcessMessages = [&] { ++pumped; };
        platform::TMemoryStream out;
        EXPECT_EQ(pdf ? io.WritePdfStream(out) : io.WriteTiffStream(out, false), 3);
        // 0 before the first page, then a third and two thirds of the way rounded down (33, 66),
        // and 100 at the end.
        EXPECT_EQ(reported, (std::vector<int>{0, 33, 66, 100}));
        EXPECT_EQ(finished, 1);
        // Several workers may pump extra times while waiting for a page, so only a lower bound
        // holds there.
        if (workers == 1)
            EXPECT_EQ(pumped, 3);  // once before every page
        else
            EXPECT_GE(pumped, 3);
    }
}

TEST(PageList, EmptyListWritesNoFile)
{
    TImagePackMView view;
    TImagePackMIO& io = view.MultiIO();
    int finished = 0;
    io.OnFinishWork = [&](TImagePackMIO&) { ++finished; };
    testsupport::TempDir folder;
    // With no pages, each write returns 0 and creates no file, yet OnFinishWork still fires once
    // per call.
    EXPECT_EQ(io.WriteTiffFile(folder / "a.tif", false), 0);
    EXPECT_EQ(io.WritePdfFile(folder / "a.pdf"), 0);
    EXPECT_EQ(SaveFramesAsPdf(view, folder / "b.pdf", 0), 0);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});
    EXPECT_EQ(finished, 3);
}

TEST(PageList, PagesKeptOnDiskWriteTheSameBytesAsPagesInMemory)
{
    // Pages past the memory budget wait in a temporary file; what the writers get must not change.
    auto fill = [](TImagePackMView& view) {
        for (int n = 0; n < 4; ++n) {
            platform::TBitmap b(37 + n, 21, platform::TPixelFormat::pf24bit);
            for (int y = 0; y < b.Height(); ++y)
                for (int x = 0; x < b.Width(); ++x)
                    b.SetPixel(x, y, RGB(uint8_t(x * 7 + n), uint8_t(y * 11), uint8_t((x ^ y) * 5)));
            ASSERT_EQ(view.MultiIO().AppendPageFromBitmap(b), 1);
        }
        SetTiffJpeg(view.MultiIO());
        SetPdfJpeg(view.MultiIO());
    };
    TImagePackMView plain, packed;
    // A budget of 0 keeps no page unpacked, so every page goes through the temporary file.
    packed.SetUnpackedBudget(0);
    fill(plain);
    fill(packed);
    for (int i = 0; i < 4; ++i) {
        const platform::TBitmap a = plain.PageImage(i);
        const platform::TBitmap& b = packed.PageImage(i);
        ASSERT_EQ(a.Width(), b.Width());
        ASSERT_EQ(a.Height(), b.Height());
        // Pages read back from disk must match the in-memory ones byte for byte.
        EXPECT_EQ(std::memcmp(a.Bits(), b.Bits(), a.ImageSize()), 0) << "page " << i;
    }
    platform::TMemoryStream tiffPlain, tiffPacked, pdfPlain, pdfPacked;
    plain.MultiIO().WriteTiffStream(tiffPlain, false);
    packed.MultiIO().WriteTiffStream(tiffPacked, false);
    EXPECT_EQ(tiffPlain.Data(), tiffPacked.Data());
    // A fixed clock keeps the creation date inside the two PDFs the same.
    plain.MultiIO().Clock = packed.MultiIO().Clock = [] { return TPdfDateTime{2026, 12, 12, 10, 0, 0}; };
    plain.MultiIO().WritePdfStream(pdfPlain);
    packed.MultiIO().WritePdfStream(pdfPacked);
    EXPECT_EQ(pdfPlain.Data(), pdfPacked.Data());
    // After the deletion, the former page 2 (width 37 + 2 = 39) sits at index 1.
    packed.DeleteAt(1);
    EXPECT_EQ(packed.PageImage(1).Width(), 39) << "pages after a deleted one unpack as themselves";
}

// Pages are encoded on several threads and written in page order: the bytes are those of
// one thread, whatever each page's compression, and a page that cannot be encoded fails
// the write there.
TEST(PageList, PagesEncodedOnWorkersGiveTheBytesOfOneThread)
{
    // Each page gets its own TIFF and PDF compression, some bilevel and some at low JPEG quality,
    // so every encoder runs on the workers.
    struct PageCase { TTiffPageCompression tiff; TPdfImageCompression pdf; bool bilevel; int quality; };
    const PageCase pages[] = {
        {tpcJpeg, pdcJpeg, false, 90},   {tpcLzw, pdcLzw, false, 80},     {tpcG4Fax, pdcG4Fax, true, 80},
        {tpcDeflate, pdcNone, false, 80}, {tpcPackBits, pdcRunLength, true, 80}, {tpcOldJpeg, pdcJpeg, false, 30},
        {tpcNone, pdcG3Fax2D, true, 80},  {tpcJpeg, pdcJpeg, false, 10},
    };
    auto fill = [&](TImagePackMView& view, int workers) {
        view.MultiIO().Workers = workers;
        // Fixed so the PDF bytes can be compared between views.
        view.MultiIO().Clock = [] { return TPdfDateTime{2026, 1, 2, 3, 4, 5}; };
        int n = 0;
        for (const PageCase& c : pages) {
            platform::TBitmap b(40 + 3 * n, 25 + n, platform::TPixelFormat::pf24bit);
            for (int y = 0; y < b.Height(); ++y)
                for (int x = 0; x < b.Width(); ++x)
                    b.SetPixel(x, y, RGB(uint8_t(x * 9 + n * 30), uint8_t(y * 13), uint8_t((x * y) ^ n)));
            ASSERT_EQ(view.MultiIO().AppendPageFromBitmap(b), 1);
            TIOParamsVals& s = *view.MultiIO().PageSettings(n);
            s.TiffPageCompression = c.tiff;
            s.PdfImageCompression = c.pdf;
            s.JpegInTiffQuality = c.quality;
            s.JpegQualityLevel = c.quality;
            if (c.bilevel)
                s.SampleBits = s.SampleCount = 1;
            ++n;
        }
    };
    platform::TMemoryStream tiff1, pdf1;
    TImagePackMView one;
    fill(one, 1);
    EXPECT_EQ(one.MultiIO().WriteTiffStream(tiff1, false), 8);
    EXPECT_EQ(one.MultiIO().WritePdfStream(pdf1), 8);
    for (int workers : {2, 5}) {
        SCOPED_TRACE(workers);
        TImagePackMView many;
        fill(many, workers);
        platform::TMemoryStream tiff, pdf;
        EXPECT_EQ(many.MultiIO().WriteTiffStream(tiff, false), 8);
        EXPECT_EQ(many.MultiIO().WritePdfStream(pdf), 8);
        // Equal bytes show that neither page order nor any page's encoding depends on the number
        // of workers.
        EXPECT_TRUE(tiff.Data() == tiff1.Data());
        EXPECT_TRUE(pdf.Data() == pdf1.Data());
        // The PDF pages leave their records as they would on one thread.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(many.MultiIO().PageSettings(i)->SampleBits, one.MultiIO().PageSettings(i)->SampleBits);
            EXPECT_EQ(many.MultiIO().PageSettings(i)->PdfImageCompression,
                      one.MultiIO().PageSettings(i)->PdfImageCompression);
        }

        // Page 5 cannot be encoded (a negative resolution): pages 0 to 4 are written, the
        // write fails with the page's reason.
        many.MultiIO().PageSettings(5)->SetHorzDpi(-3);
        // A limit of 1 GiB never cuts this output short, so only the bad page stops the write.
        pagetest::TLimitedStream out(1 << 30);
        try {
            many.MultiIO().WriteTiffStream(out, false);
            ADD_FAILURE() << "reported success";
        } catch (const EPageWriterError& e) {
            EXPECT_NE(std::string(e.what()).find("resolution"), std::string::npos) << e.what();
        }
        // The five pages before page 5 are linked and parse as IFDs.
        EXPECT_EQ(pagetest::ParseTiff(out.Data()).size(), 5u);
    }
}

TEST(PageList, SelectedOnlyTiffHoldsTheSelectionInItsOrder)
{
    TImagePackMView view;
    AddRgbPages(view);
    SetTiffJpeg(view.MultiIO());
    // Selection order, not page order: page 2 (blue) comes first, then page 0 (red).
    view.SetSelection({2, 0});
    testsupport::TempDir folder;
    const std::string path = folder / "sel.tif";
    EXPECT_EQ(view.MultiIO().WriteTiffFile(path, true), 2);
    std::string error;
    const auto pages = pagetest::ReadTiffWithLibtiff(path, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(pages.size(), 2u);
    ExpectColor(pages[0].Pixel(2, 2), kBlue);
    ExpectColor(pages[1].Pixel(2, 2), kRed);
}

TEST(PageList, StreamThatTakesOnlyNBytesReportsFailure)
{
    for (bool pdf : {false, true}) {
        TImagePackMView view;
        AddRgbPages(view);
        TImagePackMIO& io = view.MultiIO();
        SetTiffJpeg(io);
        SetPdfJpeg(io);
        platform::TMemoryStream whole;
        pdf ? io.WritePdfStream(whole) : io.WriteTiffStream(whole, false);
        const size_t size = whole.Data().size();
        testsupport::TempDir folder;
        int partialTiffs = 0;
        // Cuts every 61 bytes, from 0 up to just below the full size, land in the header, inside
        // pages and between them.
        for (size_t limit = 0; limit < size; limit += 61) {
            SCOPED_TRACE(std::string(pdf ? "PDF" : "TIFF") + " limited to " + std::to_string(limit));
            pagetest::TLimitedStream out(limit);
            try {
                pdf ? io.WritePdfStream(out) : io.WriteTiffStream(out, false);
                ADD_FAILURE() << "reported success";
            } catch (const platform::EWriteError& e) {
                EXPECT_NE(e.Message().find("Stream write error"), std::string::npos) << e.Message();
            }
            // The TIFF writer raises the abort flag on a failed write; the PDF writer leaves it
            // clear.
            EXPECT_EQ(io.AbortRequested(), !pdf);
            // With fewer than 8 bytes, or with the first-IFD offset at byte 4 still 0, no page is
            // linked and there is nothing to read back.
            if (pdf || out.Data().size() < 8 || pagetest::Get32(out.Data(), 4) == 0)
                continue;
            // Whatever pages the chain links are whole; the failed page is not linked.
            const std::string path = folder / "part.tif";
            testsupport::WriteFileBytes(path, out.Data());
            const auto ifds = pagetest::ParseTiff(out.Data());
            // The cut always lies before the end of the three-page file, so fewer than three pages
            // can be linked.
            EXPECT_LT(ifds.size(), 3u);
            std::string error;
            const auto pages = pagetest::ReadTiffWithLibtiff(path, error);
            EXPECT_EQ(error, "");
            EXPECT_EQ(pages.size(), ifds.size());
            ++partialTiffs;
        }
        if (!pdf) {
            EXPECT_GT(partialTiffs, 0) << "some cut lies after a whole page";
        }
    }
}

TEST(PageList, FullDiskFailsTheFileWithTheSystemsReason)
{
    // /dev/full opens normally but fails every write with ENOSPC; it exists on Linux.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TImagePackMView view;
    AddRgbPages(view);
    SetTiffJpeg(view.MultiIO());
    SetPdfJpeg(view.MultiIO());
    for (bool pdf : {false, true}) {
        SCOPED_TRACE(pdf ? "PDF" : "TIFF");
        try {
            pdf ? view.MultiIO().WritePdfFile("/dev/full") : view.MultiIO().WriteTiffFile("/dev/full", false);
            ADD_FAILURE() << "reported success";
        } catch (const platform::EWriteError& e) {
            // The message must name both the path and the system's error text.
            EXPECT_NE(e.Message().find("/dev/full"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("No space left on device"), std::string::npos) << e.Message();
        }
    }
}

TEST(SaveFrames, PdfPageSizeFollowsPixelsAndResolution)
{
    struct Case {
        int width, height, dpi, screenDpi;
        const char* pageSize;
    };
    // Points are pixels * 72 / dpi: 480 pixels at 96 dpi give 360, and 100 pixels at 120 dpi give
    // 60.
    const Case cases[] = {
        {480, 240, 0, 96, "360 x 180 pts"},
        {100, 100, 0, 120, "60 x 60 pts"},  // the screen's resolution when none is given
        {100, 100, 120, 96, "60 x 60 pts"},
        {101, 101, 96, 96, "75 x 75 pts"},  // 75.75 truncated
        {1, 1, 96, 96, "1 x 1 pts"},        // 0.75 would be no page at all
    };
    testsupport::TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageSize);
        TImagePackMView view;
        view.MultiIO().AppendPageFromBitmap(pagetest::SolidBitmap(c.width, c.height, kGreen));
        const std::string path = folder / "size.pdf";
        EXPECT_EQ(SaveFramesAsPdf(view, path, c.dpi, c.screenDpi), 1);
        EXPECT_EQ(view.StoredCount(), 0) << "pages are freed once written";
        EXPECT_EQ(view.MultiIO().PageSettingsCount(), 0);
        // pdfinfo reports the page size and qpdf --check validates the file's structure; both
        // tools must be on the path.
        const testsupport::CommandResult info = testsupport::RunCommand("pdfinfo " + testsupport::ShellQuote(path));
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find(c.pageSize), std::string::npos) << info.output;
        const testsupport::CommandResult check = testsupport::RunCommand("qpdf --check " + testsupport::ShellQuote(path));
        EXPECT_EQ(check.exitCode, 0) << check.output;
    }
}

TEST(SaveFrames, TiffGetsQualityCompressionAndResolution)
{
    TImagePackMView view;
    AddRgbPages(view);
    testsupport::TempDir folder;
    const std::string path = folder / "frames.tif";
    // Quality 100 and 150 dpi apply to every page, whatever the page records held.
    EXPECT_EQ(SaveFramesAsTiff(view, path, tpcJpeg, 100, 150), 3);
    EXPECT_EQ(view.StoredCount(), 0) << "pages are freed once written";

    const std::vector<uint8_t> f = testsupport::ReadFileBytes(path);
    const auto ifds = pagetest::ParseTiff(f);
    ASSERT_EQ(ifds.size(), 3u);
    for (const auto& ifd : ifds) {
        // Tags 282 and 283 (XResolution, YResolution) hold offsets to rationals; the numerator
        // read there is 150.
        EXPECT_EQ(pagetest::Get32(f, ifd.Find(282)->Value), 150u);
        EXPECT_EQ(pagetest::Get32(f, ifd.Find(283)->Value), 150u);
        // In TIFF, compression 7 is JPEG.
        EXPECT_EQ(ifd.Find(259)->Value, 7u);
        // Each page is one strip: tag 273 gives its offset and tag 279 its length, which together
        // cut out the JPEG stream.
        const uint32_t strip = ifd.Find(273)->Value, length = ifd.Find(279)->Value;
        const pagetest::TJpegInfo jpeg =
            pagetest::DecodeJpeg(std::vector<uint8_t>(f.begin() + strip, f.begin() + strip + length));
        ASSERT_TRUE(jpeg.Ok) << jpeg.Error;
        // At quality 100, libjpeg scales every quantisation value down to 1.
        for (const auto& table : jpeg.QuantTables)
            EXPECT_EQ(*std::max_element(table.begin(), table.end()), 1) << "quality 100";
        EXPECT_EQ(jpeg.XDensity, 96) << "the strip keeps the fresh record's density";
    }
    std::string error;
    const auto pages = pagetest::ReadTiffWithLibtiff(path, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(pages.size(), 3u);
    ExpectColor(pages[0].Pixel(1, 1), kRed);
    ExpectColor(pages[1].Pixel(1, 1), kGreen);
    ExpectColor(pages[2].Pixel(1, 1), kBlue);
}

TEST(SaveFrames, FailedWriteStillFreesThePagesAndKeepsTheOldFile)
{
    TImagePackMView view;
    AddRgbPages(view);
    testsupport::TempDir folder;
    const std::string path = folder / "frames.tif";
    testsupport::WriteFileBytes(path, {'o', 'l', 'd'});
    // The broken page makes the write throw; the pages are still freed, and the earlier file stays
    // with no temporary file beside it.
    platform::TMemoryStream broken(std::vector<uint8_t>{'B', 'M', 0, 0});
    ASSERT_EQ(view.MultiIO().AppendPagesFromStream(broken), 1);
    EXPECT_THROW(SaveFramesAsTiff(view, path, tpcLzw, 80, 0), platform::EInvalidGraphic);
    EXPECT_EQ(view.StoredCount(), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"frames.tif"});
}

}  // namespace
}  // namespace pagewriters
