// TIFF pages: exact layout, what libtiff and the libtiff tools read, appends and refusals.
#include "pagewriters/tiff_writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "pagewriters/jpeg_pages.h"
#include "page_fixtures.h"
#include "support/test_files.h"
#include "tiff_probe.h"

namespace pagewriters {
namespace {

using platform::RGB;
using pagetest::TIfdEntry;

// Settings for a JPEG-compressed page at 96 dpi in both directions. The default quality of 100
// matches what the layout test passes to JfifOf, so the embedded strip can be compared byte for
// byte.
TIOParamsVals JpegPage(int quality = 100)
{
    TIOParamsVals s;
    s.TiffPageCompression = tpcJpeg;
    s.JpegInTiffQuality = quality;
    s.SetBothDpi(96);
    return s;
}

// Writes pages one after another as the page list does, behind prefix bytes of junk;
// with a hint, appends skip the walk of the directory chain.
std::vector<uint8_t> WritePages(const std::vector<platform::TBitmap>& images, TIOParamsVals settings,
                                size_t prefix = 0, TiffChainHint* hint = nullptr)
{
    platform::TMemoryStream out;
    const std::vector<uint8_t> junk(prefix, 0xAA);
    out.WriteBuffer(junk.data(), junk.size());
    TAbortFlag abort;
    WriterProgress progress(abort);
    for (size_t i = 0; i < images.size(); ++i) {
        TIOParamsVals s = settings;
        s.SetPageIndex(static_cast<int>(i));
        // Every write starts at the prefix, where the TIFF header lies, so an append finds the
        // existing file. The expected return is the page count after the write, which is index i
        // plus one.
        out.SetPosition(static_cast<int64_t>(prefix));
        EXPECT_EQ(TiffWritePage(out, i != 0, images[i], progress, s, hint), static_cast<int>(i) + 1);
        EXPECT_FALSE(abort.Requested) << abort.Reason;
    }
    // The junk prefix is stripped, so offsets in the returned bytes count from the TIFF header.
    return std::vector<uint8_t>(out.Data().begin() + static_cast<std::ptrdiff_t>(prefix), out.Data().end());
}

// Builds a standalone JPEG from fresh settings; the layout test expects exactly these bytes as the
// page's single strip.
std::vector<uint8_t> JfifOf(const platform::TBitmap& image, int quality)
{
    TIOParamsVals fresh;
    fresh.JpegQualityLevel = quality;
    TAbortFlag abort;
    WriterProgress progress(abort);
    platform::TMemoryStream out;
    JpegWriteBitmap(out, image, fresh, progress);
    return out.Data();
}

// Only groups three numbers so one EXPECT_EQ can compare them together; it has nothing to do with
// pixel colour.
std::vector<uint32_t> Rgba(uint32_t r, uint32_t g, uint32_t b) { return {r, g, b}; }

// libtiff's packed value holds red in the low byte, green in the next and blue in the third. A
// tolerance of 4 per channel absorbs JPEG loss.
void ExpectColor(uint32_t abgr, uint8_t r, uint8_t g, uint8_t b)
{
    EXPECT_NEAR(static_cast<int>(abgr & 0xFF), r, 4);
    EXPECT_NEAR(static_cast<int>((abgr >> 8) & 0xFF), g, 4);
    EXPECT_NEAR(static_cast<int>((abgr >> 16) & 0xFF), b, 4);
}

// The name is always "page.tif", so each call overwrites the previous file in the folder.
std::string SaveTemp(const testsupport::TempDir& folder, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder / "page.tif";
    testsupport::WriteFileBytes(path, bytes);
    return path;
}

TEST(TiffWritePage, SinglePageLayoutIsExact)
{
    // Find pages whose JFIF streams have an odd and an even length.
    platform::TBitmap oddPage, evenPage;
    // Widths are tried from 8 upward until one JFIF of odd length and one of even length turn up;
    // the odd one is needed to check the pad byte.
    for (int w = 8; w < 64 && (oddPage.Empty() || evenPage.Empty()); ++w) {
        platform::TBitmap page = pagetest::SolidBitmap(w, 6, RGB(200, 30, 90));
        for (int x = 0; x < w; x += 3)
            page.SetPixel(x, x % 6, RGB(uint8_t(x * 40), 0, 255));
        (JfifOf(page, 100).size() % 2 == 1 ? oddPage : evenPage) = page;
    }
    ASSERT_FALSE(oddPage.Empty());
    ASSERT_FALSE(evenPage.Empty());

    for (const platform::TBitmap* page : {&oddPage, &evenPage}) {
        for (size_t prefix : {size_t{0}, size_t{3}}) {
            const std::vector<uint8_t> jfif = JfifOf(*page, 100);
            const uint32_t L = static_cast<uint32_t>(jfif.size());
            SCOPED_TRACE("JFIF length " + std::to_string(L) + ", prefix " + std::to_string(prefix));
            const std::vector<uint8_t> f = WritePages({*page}, JpegPage(), prefix);
            // E is the directory offset: 30 bytes of header and data, namely the 8-byte header,
            // two 8-byte rationals and three 16-bit sample sizes, plus the JFIF, rounded up to
            // even. For L = 501 this gives 532; for L = 500 it gives 530.
            const uint32_t E = (30 + L + 1) / 2 * 2;

            // The directory is 2 + 13 × 12 + 4 = 162 bytes and is the last thing in the file.
            ASSERT_EQ(f.size(), E + 162u);
            EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 4), (std::vector<uint8_t>{'I', 'I', 42, 0}));
            EXPECT_EQ(pagetest::Get32(f, 4), E);
            // Bytes 8–15 hold the horizontal resolution 96/1, bytes 16–23 the vertical one, and
            // bytes 24–29 the three bits-per-sample values of 8.
            EXPECT_EQ(Rgba(pagetest::Get32(f, 8), pagetest::Get32(f, 12), 0), Rgba(96, 1, 0));
            EXPECT_EQ(Rgba(pagetest::Get32(f, 16), pagetest::Get32(f, 20), 0), Rgba(96, 1, 0));
            EXPECT_EQ(Rgba(pagetest::Get16(f, 24), pagetest::Get16(f, 26), pagetest::Get16(f, 28)), Rgba(8, 8, 8));
            EXPECT_EQ(std::vector<uint8_t>(f.begin() + 30, f.begin() + 30 + L), jfif);
            // An odd-length JFIF is followed by one zero byte, so the directory starts on a word
            // boundary.
            if (L % 2 == 1) {
                EXPECT_EQ(f[30 + L], 0);
            }
            EXPECT_EQ(pagetest::Get16(f, E), 13);

            // The thirteen entries appear in ascending tag order. Bits per sample has count 3 and
            // points to offset 24; compression 7 is JPEG; photometric 6 is YCbCr. RowsPerStrip
            // equals the height, so there is one strip at 30 of L bytes. Both resolutions are
            // type-5 rationals at 8 and 16, and unit 2 is inches.
            const std::vector<std::vector<uint32_t>> expected = {
                {254, 4, 1, 0},   {256, 4, 1, uint32_t(page->Width())}, {257, 4, 1, uint32_t(page->Height())},
                {258, 3, 3, 24},  {259, 3, 1, 7},                       {262, 3, 1, 6},
                {273, 4, 1, 30},  {277, 3, 1, 3},                       {278, 4, 1, uint32_t(page->Height())},
                {279, 4, 1, L},   {282, 5, 1, 8},                       {283, 5, 1, 16},
                {296, 3, 1, 2},
            };
            for (size_t i = 0; i < expected.size(); ++i) {
                const size_t at = E + 2 + 12 * i;
                EXPECT_EQ((std::vector<uint32_t>{pagetest::Get16(f, at), pagetest::Get16(f, at + 2),
                                                 pagetest::Get32(f, at + 4), pagetest::Get32(f, at + 8)}),
                          expected[i])
                    << "entry " << i;
            }
            // A zero next pointer right after the entries ends the chain at this page.
            EXPECT_EQ(pagetest::Get32(f, E + 158), 0u);
        }
    }
}

TEST(TiffWritePage, PagesReadBackInOrderWithTheirColours)
{
    const std::vector<platform::TBitmap> pages = {pagetest::SolidBitmap(40, 30, RGB(255, 0, 0)),
                                                  pagetest::SolidBitmap(41, 31, RGB(0, 255, 0)),
                                                  pagetest::SolidBitmap(42, 32, RGB(0, 0, 255))};
    const std::vector<uint8_t> f = WritePages(pages, JpegPage());
    const auto ifds = pagetest::ParseTiff(f);
    ASSERT_EQ(ifds.size(), 3u);
    for (size_t i = 0; i < ifds.size(); ++i) {
        // Every data block of a page lies before its directory.
        EXPECT_LT(ifds[i].Find(273)->Value + ifds[i].Find(279)->Value, ifds[i].Offset + 1);
        if (i > 0) {
            // Each page's resolution data lies after the previous page's directory, showing that
            // appended pages are written after the existing file rather than into it.
            EXPECT_GT(ifds[i].Find(282)->Value, ifds[i - 1].Offset);
        }
    }

    testsupport::TempDir folder;
    const std::string path = SaveTemp(folder, f);
    std::string error;
    const auto decoded = pagetest::ReadTiffWithLibtiff(path, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(decoded.size(), 3u);
    const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(decoded[i].Width, 40 + static_cast<int>(i));
        EXPECT_EQ(decoded[i].Height, 30 + static_cast<int>(i));
        ExpectColor(decoded[i].Pixel(5, 5), colours[i][0], colours[i][1], colours[i][2]);
    }
    // Both tools must exit with 0 and print nothing containing "rror", which catches both "Error"
    // and "error".
    for (const char* tool : {"tiffinfo -D", "tiffdump"}) {
        const testsupport::CommandResult r = testsupport::RunCommand(std::string(tool) + " " + testsupport::ShellQuote(path));
        EXPECT_EQ(r.exitCode, 0) << tool << ":\n" << r.output;
        EXPECT_EQ(r.output.find("rror"), std::string::npos) << tool << ":\n" << r.output;
    }
}

TEST(TiffWritePage, ChainHintGivesTheSameFileAsTheWalk)
{
    const std::vector<platform::TBitmap> pages = {pagetest::SolidBitmap(9, 7, RGB(255, 0, 0)),
                                                  pagetest::SolidBitmap(10, 7, RGB(0, 255, 0)),
                                                  pagetest::SolidBitmap(11, 7, RGB(0, 0, 255))};
    TIOParamsVals s = JpegPage();
    s.TiffPageName = "page";  // one more entry, to move the next pointer
    TiffChainHint hint;
    // With prefix 3, the hinted appends must produce the same bytes as appends that walk the
    // chain. The extra page-name entry moves each next pointer, so a stale position would show up
    // as a difference.
    EXPECT_EQ(WritePages(pages, s, 3, &hint), WritePages(pages, s, 3));
    EXPECT_TRUE(hint.Valid);
    // After the run, the hint is valid and records three pages.
    EXPECT_EQ(hint.Count, 3);
}

TEST(TiffWritePage, ColourModelsGiveMatchingPhotometricAndSamples)
{
    struct Case {
        TJpegColorModel model;
        uint32_t photometric, samples, bitsCount;
    };
    // Photometric 6 is YCbCr, 2 is RGB and 1 is grey with black at zero. The count of the
    // bits-per-sample entry follows the number of samples per pixel.
    const Case cases[] = {
        {jcmYCbCr, 6, 3, 3},
        {jcmRgb, 2, 3, 3},
        {jcmGray, 1, 1, 1},
        {jcmYcck, 2, 3, 3},  // written as an RGB JPEG
    };
    testsupport::TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.model));
        TIOParamsVals s = JpegPage();
        s.JpegInTiffColorModel = c.model;
        const std::vector<uint8_t> f = WritePages({pagetest::SolidBitmap(16, 16, RGB(255, 255, 255))}, s);
        const auto ifds = pagetest::ParseTiff(f);
        ASSERT_EQ(ifds.size(), 1u);
        EXPECT_EQ(ifds[0].Find(262)->Value, c.photometric);
        EXPECT_EQ(ifds[0].Find(277)->Value, c.samples);
        EXPECT_EQ(ifds[0].Find(258)->Count, c.bitsCount);
        std::string error;
        const auto decoded = pagetest::ReadTiffWithLibtiff(SaveTemp(folder, f), error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(decoded.size(), 1u);
        ExpectColor(decoded[0].Pixel(3, 3), 255, 255, 255);
    }
}

TEST(TiffWritePage, PageIndexPlacesAnAppendedPage)
{
    struct Case {
        int index;
        std::vector<int> order;  // of the colours red 0, green 1, blue 2
    };
    // The index says where the third, blue page lands among the two existing ones. Index 0 puts it
    // first; 7 (past the end) and -1 both put it last.
    const Case cases[] = {{0, {2, 0, 1}}, {1, {0, 2, 1}}, {2, {0, 1, 2}}, {7, {0, 1, 2}}, {-1, {0, 1, 2}}};
    const platform::TColor colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    testsupport::TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        std::vector<uint8_t> two = WritePages({pagetest::SolidBitmap(8, 8, colours[0]),
                                               pagetest::SolidBitmap(8, 8, colours[1])},
                                              JpegPage());
        // The stream already holds a finished two-page file, and the call appends one page to it,
        // so 3 is the new page count.
        platform::TMemoryStream stream(two);
        TAbortFlag abort;
        WriterProgress progress(abort);
        TIOParamsVals s = JpegPage();
        s.SetPageIndex(c.index);
        EXPECT_EQ(TiffWritePage(stream, true, pagetest::SolidBitmap(8, 8, colours[2]), progress, s), 3);
        std::string error;
        const auto decoded = pagetest::ReadTiffWithLibtiff(SaveTemp(folder, stream.Data()), error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(decoded.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const platform::TColor want = colours[c.order[i]];
            ExpectColor(decoded[i].Pixel(1, 1), platform::GetRValue(want), platform::GetGValue(want),
                        platform::GetBValue(want));
        }
    }
}

TEST(TiffWritePage, OptionalTextsPositionsAndPageNumbers)
{
    TIOParamsVals s = JpegPage();
    s.TiffDocumentName = "abc";       // 3 characters and the zero stand in the entry
    s.TiffImageDescription = "abcd";  // 4 or more go to a data block
    s.TiffPageName = "p";
    s.TiffXPosition = 3;
    s.TiffPageNumber = 2;
    s.TiffPageTotal = 5;
    const std::vector<uint8_t> f = WritePages({pagetest::SolidBitmap(8, 8, 0)}, s);
    const auto ifds = pagetest::ParseTiff(f);
    ASSERT_EQ(ifds.size(), 1u);
    const TIfdEntry* doc = ifds[0].Find(269);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Count, 4u);
    EXPECT_EQ(doc->Value, uint32_t('a' | 'b' << 8 | 'c' << 16));
    const TIfdEntry* description = ifds[0].Find(270);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->Count, 5u);
    // Data blocks start at even offsets; a count of 5 covers "abcd" and its terminating zero.
    EXPECT_EQ(description->Value % 2, 0u);
    EXPECT_EQ(std::string(f.begin() + description->Value, f.begin() + description->Value + 5), std::string("abcd\0", 5));
    // A page name of "p" has count 2 with its zero, so it fits inside the entry itself.
    EXPECT_EQ(ifds[0].Find(285)->Count, 2u);
    const TIfdEntry* x = ifds[0].Find(286);
    ASSERT_NE(x, nullptr);
    // The X position is stored as the rational 3/1 at the entry's offset; no Y position was set,
    // so tag 287 is absent.
    EXPECT_EQ(Rgba(pagetest::Get32(f, x->Value), pagetest::Get32(f, x->Value + 4), 0), Rgba(3, 1, 0));
    EXPECT_EQ(ifds[0].Find(287), nullptr);
    const TIfdEntry* number = ifds[0].Find(297);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->Count, 2u);
    // The page number packs two 16-bit values into the 4-byte field: 2 in the low half and 5 in
    // the high half.
    EXPECT_EQ(number->Value, 2u | 5u << 16);

    testsupport::TempDir folder;
    const testsupport::CommandResult r = testsupport::RunCommand("tiffinfo " + testsupport::ShellQuote(SaveTemp(folder, f)));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("abcd"), std::string::npos) << r.output;
}

TEST(TiffWritePage, AppendRefusesStreamsWithoutASoundTiff)
{
    const std::vector<uint8_t> good = WritePages({pagetest::SolidBitmap(8, 8, 0)}, JpegPage());
    // The offset of the sole directory, read from the header; the damage cases below use it.
    const uint32_t ifd = pagetest::Get32(good, 4);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"big-endian", [](std::vector<uint8_t>& b) { b[0] = b[1] = 'M'; }},
        {"too short", [](std::vector<uint8_t>& b) { b.resize(6); }},
        {"directory past the end", [](std::vector<uint8_t>& b) { b[7] = 0x70; }},
        {"directory pointing at itself",
         [ifd](std::vector<uint8_t>& b) {
             // The next pointer follows the entries; writing the directory's own offset there
             // makes the chain loop.
             const size_t next = ifd + 2 + 12 * pagetest::Get16(b, ifd);
             for (int k = 0; k < 4; ++k)
                 b[next + k] = static_cast<uint8_t>(ifd >> (8 * k));
         }},
        {"entry count running past the end", [ifd](std::vector<uint8_t>& b) { b[ifd + 1] = 0x40; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        platform::TMemoryStream stream(bytes);
        TAbortFlag abort;
        WriterProgress progress(abort);
        TIOParamsVals s = JpegPage();
        s.SetPageIndex(1);
        // A refused append returns 0, sets the abort flag with a reason, and leaves every byte of
        // the stream unchanged.
        EXPECT_EQ(TiffWritePage(stream, true, pagetest::SolidBitmap(8, 8, 0), progress, s), 0);
        EXPECT_TRUE(abort.Requested);
        EXPECT_NE(abort.Reason.find("Cannot append a TIFF page"), std::string::npos);
        EXPECT_EQ(stream.Data(), bytes) << "nothing written";
    }
}

TEST(TiffWritePage, RefusesWhatItCannotWriteBeforeWritingAnything)
{
    struct Case {
        const char* name;
        std::function<void(TIOParamsVals&)> set;
    };
    const Case cases[] = {
        {"EXIF", [](TIOParamsVals& s) { s.HasExifData = 1; }},
        {"negative resolution", [](TIOParamsVals& s) { s.SetHorzDpi(-5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals s = JpegPage();
        c.set(s);
        platform::TMemoryStream stream;
        TAbortFlag abort;
        WriterProgress progress(abort);
        EXPECT_THROW(TiffWritePage(stream, false, pagetest::SolidBitmap(8, 8, 0), progress, s), EPageWriterError);
        EXPECT_EQ(stream.Size(), 0);
    }
    platform::TMemoryStream stream;
    TAbortFlag abort;
    WriterProgress progress(abort);
    TIOParamsVals s = JpegPage();
    // A bitmap with zero height is also refused before anything is written.
    EXPECT_THROW(TiffWritePage(stream, false, platform::TBitmap(5, 0), progress, s), EPageWriterError);
    EXPECT_EQ(stream.Size(), 0);
}

TEST(TiffWritePage, OffsetsCountFromTheStartAndStopAt4GiB)
{
    const platform::TBitmap page = pagetest::SolidBitmap(8, 8, RGB(1, 2, 3));
    TAbortFlag abort;
    WriterProgress progress(abort);

    // A new TIFF far into a stream has small offsets: fine.
    pagetest::TSparseStream far;
    // The position lies just past 4 GiB, but a new TIFF's offsets count from its own header, so
    // they stay small.
    far.SetPosition((int64_t{1} << 32) + 5);
    TIOParamsVals s = JpegPage();
    EXPECT_EQ(TiffWritePage(far, false, page, progress, s), 1);
    EXPECT_FALSE(abort.Requested);

    // Appending to a TIFF whose end lies near 4 GiB would need a larger offset.
    pagetest::TSparseStream huge;
    // A minimal header: "II", 42, the first directory at 8, then a directory with zero entries and
    // a zero next pointer at bytes 10–13.
    const uint8_t header[14] = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    huge.WriteBuffer(header, sizeof header);
    // The sparse stream grows to just under 4 GiB, so a page appended at the end would need
    // offsets beyond 32 bits.
    huge.SetSize((int64_t{1} << 32) - 64);
    huge.SetPosition(0);
    s.SetPageIndex(1);
    EXPECT_THROW(TiffWritePage(huge, true, page, progress, s), platform::EWriteError);
    // The header still points at 8 and the next pointer at 10 is still zero, so the failed append
    // left the chain untouched.
    huge.SetPosition(4);
    EXPECT_EQ(huge.ReadDWordLE(), 8u);
    huge.SetPosition(10);
    EXPECT_EQ(huge.ReadDWordLE(), 0u) << "the chain still ends at the first page";
}

}  // namespace
}  // namespace pagewriters
