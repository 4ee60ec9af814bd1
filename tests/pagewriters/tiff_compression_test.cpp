// TIFF pages of every compression and kind (colour, grey, palette, bilevel, CMYK,
// CIELab): what libtiff decodes, what the directory says, strips, metadata entries and
// failures.
#include "pagewriters/tiff_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "page_fixtures.h"
#include "page_images.h"
#include "pagewriters/tiff_page_setup.h"
#include "support/test_files.h"
#include "tiff_probe.h"

namespace pagewriters {
namespace {

using platform::TBitmap;
using platform::TPixelFormat;

// Every test builds its settings here. The defaults of 8 bits and 3 samples ask for 24-bit colour,
// and both resolutions are 96, so pages differ only in what a test sets afterwards.
TIOParamsVals PageSettings(TTiffPageCompression compression, int bits = 8, int samples = 3)
{
    TIOParamsVals s;
    s.TiffPageCompression = compression;
    s.SampleBits = bits;
    s.SampleCount = samples;
    s.SetBothDpi(96);
    return s;
}

// Writes a single page into memory and returns the bytes. A return other than 1, or an abort the
// writer requested, is recorded with EXPECT rather than ASSERT, so the caller still gets the bytes
// and can go on checking them. The conversion argument goes to the writer unchanged and defaults
// to threshold.
std::vector<uint8_t> WritePage(const TBitmap& image, TIOParamsVals s, uint8_t conversion = bcThreshold)
{
    // The memory stream takes any number of bytes, unlike the limited stream in the short-write
    // test below.
    platform::TMemoryStream out;
    TAbortFlag abort;
    WriterProgress progress(abort);
    EXPECT_EQ(TiffWritePage(out, false, image, progress, s, nullptr, conversion), 1);
    EXPECT_FALSE(abort.Requested) << abort.Reason;
    return out.Data();
}

// Holds three views of one file: directories from the test's own walk, pages as libtiff reads
// them, and every complaint gathered as text. An empty Error means every reader took the file
// without a word.
struct TDecoded {
    std::vector<pagetest::TIfd> Ifds;
    std::vector<pagetest::TTiffPage> Pages;
    std::string Error;
};

// What our walk and libtiff read, and that tiffinfo and tiffdump take the file.
TDecoded Decode(const std::vector<uint8_t>& bytes)
{
    TDecoded d;
    // The walk reads the bytes straight from memory, while libtiff and the two tools below are
    // given a path, so the bytes are also written to a temporary folder.
    d.Ifds = pagetest::ParseTiff(bytes);
    testsupport::TempDir folder;
    const std::string path = folder / "page.tif";
    testsupport::WriteFileBytes(path, bytes);
    d.Pages = pagetest::ReadTiffWithLibtiff(path, d.Error);
    // Both tools run on the same file, and their output is kept only when one of them fails.
    // Searching for "rror" catches both "Error" and "error". A tool that exits with 0 and prints
    // neither word adds nothing to Error.
    for (const char* tool : {"tiffinfo -D", "tiffdump"}) {
        const testsupport::CommandResult r = testsupport::RunCommand(std::string(tool) + " " + testsupport::ShellQuote(path));
        if (r.exitCode != 0 || r.output.find("rror") != std::string::npos)
            d.Error += std::string(tool) + ":\n" + r.output;
    }
    return d;
}

// Warnings that come with the format itself, not with how the page was written.
std::string WithoutWarning(std::string error, const std::string& warning)
{
    // Removes every line that holds the warning, newline included, and leaves the other lines as
    // they were. For "a\nW x\nb" with warning "W": at is 2, begin 1 and end 5, so erase(2, 4)
    // drops "W x\n" and leaves "a\nb".
    for (size_t at; (at = error.find(warning)) != std::string::npos;) {
        const size_t begin = error.rfind('\n', at);
        const size_t end = error.find('\n', at);
        // On the first line begin is npos, and end - npos wraps round to end + 1, so the erase
        // still starts at 0 and takes that line's newline. On the last line end is npos, so the
        // erase runs to the end of the string.
        error.erase(begin == std::string::npos ? 0 : begin + 1, end == std::string::npos ? std::string::npos : end - begin);
    }
    return error;
}

// Fax pages carry both groups' option entries; libtiff knows only its own group's and notes
// the other one.
std::string WithoutOtherGroupOptions(const std::string& error)
{
    // Both notes are dropped wherever they stand, so the one call serves Group 3 and Group 4 pages
    // alike.
    return WithoutWarning(WithoutWarning(error, "Unknown field with tag 292 (0x124)"),
                          "Unknown field with tag 293 (0x125)");
}

// The pixels as ImageMagick decodes them, packed as libtiff's RGBA reader packs them.
std::vector<uint32_t> MagickRgba(const std::vector<uint8_t>& bytes, int width, int height)
{
    testsupport::TempDir folder;
    // ImageMagick writes raw 8-bit RGB with no header, three bytes a pixel in row order.
    // -colorspace sRGB turns Lab or CMYK pages into RGB first.
    const std::string path = folder / "page.tif", raw = folder / "page.rgb";
    testsupport::WriteFileBytes(path, bytes);
    const testsupport::CommandResult r = testsupport::RunCommand("convert " + testsupport::ShellQuote(path) +
                                                                 " -colorspace sRGB -depth 8 rgb:" + testsupport::ShellQuote(raw));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::vector<uint8_t> rgb = testsupport::ReadFileBytes(raw);
    std::vector<uint32_t> out;
    // Each triple becomes red in the low byte, then green, then blue, with alpha always 255: bytes
    // 10, 20, 30 give 0xFF1E140A. The loop stops after width × height pixels or when fewer than
    // three bytes remain, so a short file gives a shorter vector.
    for (size_t i = 0; i + 2 < rgb.size() && out.size() < static_cast<size_t>(width) * height; i += 3)
        out.push_back(rgb[i] | (uint32_t{rgb[i + 1]} << 8) | (uint32_t{rgb[i + 2]} << 16) | 0xFF000000u);
    return out;
}

// An absent tag reads as 0xFFFFFFFF, and the tests compare against that value to require that an
// entry is missing.
uint32_t EntryValue(const pagetest::TIfd& ifd, uint16_t tag)
{
    const pagetest::TIfdEntry* e = ifd.Find(tag);
    return e == nullptr ? 0xFFFFFFFFu : e->Value;
}

// Holds the expected Compression, PhotometricInterpretation and SamplesPerPixel values and the
// first BitsPerSample value, checked in ExpectEntries against tags 259, 262, 277 and 258.
struct TExpectedEntries {
    uint32_t compression, photometric, samples, bits;
};

void ExpectEntries(const pagetest::TIfd& ifd, const std::vector<uint8_t>& bytes, const TExpectedEntries& want)
{
    EXPECT_EQ(EntryValue(ifd, 259), want.compression);
    EXPECT_EQ(EntryValue(ifd, 262), want.photometric);
    EXPECT_EQ(EntryValue(ifd, 277), want.samples);
    const pagetest::TIfdEntry* bits = ifd.Find(258);
    // ASSERT here returns from this helper only, so the calling test goes on with its other
    // checks.
    ASSERT_NE(bits, nullptr);
    // BitsPerSample must hold one value for each sample: three for RGB, four for CMYK or for
    // colour with alpha.
    EXPECT_EQ(bits->Count, want.samples);
    // One or two values stand in the entry, more lie at the offset.
    const uint32_t first = bits->Count <= 2 ? (bits->Value & 0xFFFF) : pagetest::Get16(bytes, bits->Value);
    EXPECT_EQ(first, want.bits);
}

TEST(TiffCompressions, LosslessPagesDecodeToTheirPixels)
{
    const TBitmap colour = pagetest::ColourPattern(67, 45);
    const TBitmap grey = pagetest::GreyPattern(67, 45, 256);
    struct Case {
        const char* name;
        TBitmap image;
        TTiffPageCompression compression;
        int bits, samples;
        TExpectedEntries entries;
        bool predictor;
    };
    // Compression codes are the TIFF values: 1 none, 5 LZW, 32773 PackBits, and 32946 for both Zip
    // and Deflate. Photometric values 2, 1 and 3 are RGB, BlackIsZero and palette. Cases named
    // "falls back" or "becomes" expect entries other than those asked for.
    const Case cases[] = {
        {"RGB, none", colour, tpcNone, 8, 3, {1, 2, 3, 8}, false},
        {"RGB, LZW with differencing", colour, tpcLzw, 8, 3, {5, 2, 3, 8}, true},
        {"RGB, PackBits", colour, tpcPackBits, 8, 3, {32773, 2, 3, 8}, false},
        {"RGB, Zip", colour, tpcZip, 8, 3, {32946, 2, 3, 8}, false},
        {"RGB, Deflate", colour, tpcDeflate, 8, 3, {32946, 2, 3, 8}, false},
        {"RGB, unknown compression", colour, TTiffPageCompression(200), 8, 3, {1, 2, 3, 8}, false},
        {"grey 8, none", grey, tpcNone, 8, 1, {1, 1, 1, 8}, false},
        {"grey 8, LZW without differencing", grey, tpcLzw, 8, 1, {5, 1, 1, 8}, false},
        {"grey 8, PackBits", grey, tpcPackBits, 8, 1, {32773, 1, 1, 8}, false},
        {"grey 8, Zip", grey, tpcZip, 8, 1, {32946, 1, 1, 8}, false},
        {"grey 8, Deflate falls back to none", grey, tpcDeflate, 8, 1, {1, 1, 1, 8}, false},
        {"grey 8, JPEG falls back to none", grey, tpcJpeg, 8, 1, {1, 1, 1, 8}, false},
        {"grey 4", pagetest::GreyPattern(67, 45, 16), tpcLzw, 4, 1, {5, 1, 1, 4}, false},
        {"grey 2", pagetest::GreyPattern(67, 45, 4), tpcPackBits, 2, 1, {32773, 1, 1, 2}, false},
        {"grey 16", grey, tpcNone, 16, 1, {1, 1, 1, 16}, false},
        {"palette 8 of 200 colours", pagetest::FewColours(67, 45, 200), tpcLzw, 8, 1, {5, 3, 1, 8}, false},
        {"palette 4 of 16 colours", pagetest::FewColours(67, 45, 16), tpcNone, 4, 1, {1, 3, 1, 4}, false},
        {"palette 16 becomes 8 bits", pagetest::FewColours(67, 45, 50), tpcZip, 16, 1, {32946, 3, 1, 8}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = WritePage(c.image, PageSettings(c.compression, c.bits, c.samples));
        const TDecoded d = Decode(bytes);
        // These pages must draw no complaint at all from libtiff or either tool.
        EXPECT_EQ(d.Error, "");
        // Each page is written as a single directory.
        ASSERT_EQ(d.Ifds.size(), 1u);
        ExpectEntries(d.Ifds[0], bytes, c.entries);
        // Tag 317 is the predictor entry. Only the LZW colour case expects it, so grey LZW is
        // written without differencing.
        EXPECT_EQ(d.Ifds[0].Find(317) != nullptr, c.predictor);
        if (c.entries.photometric == 3) {
            const pagetest::TIfdEntry* map = d.Ifds[0].Find(320);
            ASSERT_NE(map, nullptr);
            // A palette page's colour map holds red, green and blue tables of 2^bits values each:
            // 48 values for 4 bits, 768 for 8. This includes the 16-bit request, which the case
            // expects to be written at 8 bits.
            EXPECT_EQ(map->Count, 3u << c.entries.bits);
        } else {
            // Pages that are not palette pages must carry no map.
            EXPECT_EQ(d.Ifds[0].Find(320), nullptr);
        }
        ASSERT_EQ(d.Pages.size(), 1u);
        // Tolerance 0: every lossless page, palette pages included, must decode to exactly the
        // source pixels.
        EXPECT_EQ(pagetest::DifferentPixels(d.Pages[0].Rgba, pagetest::ExpectedRgba(c.image), 0), 0);
    }
}

// A 32-bit image whose alpha is in use keeps it on uncompressed, LZW and PackBits pages:
// four samples, the fourth associated alpha (colours multiplied by it, as the entry says).
// Other pages, and images whose alpha bytes are all 0, are written as 24-bit colour.
TEST(TiffCompressions, PagesWithAlphaKeepItAsAFourthSample)
{
    const TBitmap colour = pagetest::ColourPattern(67, 45);
    TBitmap translucent = colour;
    translucent.SetPixelFormat(TPixelFormat::pf32bit);
    for (int y = 0; y < translucent.Height(); ++y)
        for (int x = 0; x < translucent.Width(); ++x)
            translucent.ScanLine(y)[4 * x + 3] = static_cast<uint8_t>(x * 255 / (translucent.Width() - 1));
    TBitmap unusedAlpha = translucent;
    for (int y = 0; y < unusedAlpha.Height(); ++y)
        for (int x = 0; x < unusedAlpha.Width(); ++x)
            unusedAlpha.ScanLine(y)[4 * x + 3] = 0;
    // These checks guard the premises of the cases below. The first five rely on translucent
    // counting as having alpha, and the last relies on unusedAlpha not counting.
    ASSERT_TRUE(translucent.AlphaInUse());
    ASSERT_FALSE(unusedAlpha.AlphaInUse());

    // What libtiff's RGBA reader gives for associated alpha: the colours as stored.
    std::vector<uint32_t> premultiplied;
    for (int y = 0; y < translucent.Height(); ++y)
        for (int x = 0; x < translucent.Width(); ++x) {
            const uint8_t* p = translucent.ScanLine(y) + 4 * x;
            // Rounds c × a / 255 to the nearest integer: colour 200 at alpha 128 gives (25600 +
            // 127) / 255 = 100.
            const auto times = [a = unsigned{p[3]}](unsigned c) { return (c * a + 127) / 255; };
            // Scan-line bytes run blue, green, red, alpha, so p[2] goes to the low byte as red.
            // The alpha itself stays unmultiplied in the top byte.
            premultiplied.push_back(times(p[2]) | times(p[1]) << 8 | times(p[0]) << 16 | uint32_t{p[3]} << 24);
        }

    struct Case {
        const char* name;
        const TBitmap* image;
        TTiffPageCompression compression;
        TExpectedEntries entries;
        bool alpha;
    };
    // Compression 7 with photometric 6 is new-style JPEG coded as YCbCr. The Deflate, JPEG and
    // all-zero-alpha cases expect three samples and no ExtraSamples entry.
    const Case cases[] = {
        {"none", &translucent, tpcNone, {1, 2, 4, 8}, true},
        {"LZW", &translucent, tpcLzw, {5, 2, 4, 8}, true},
        {"PackBits", &translucent, tpcPackBits, {32773, 2, 4, 8}, true},
        {"Deflate takes colour only", &translucent, tpcDeflate, {32946, 2, 3, 8}, false},
        {"JPEG takes colour only", &translucent, tpcJpeg, {7, 6, 3, 8}, false},
        {"alpha bytes all 0", &unusedAlpha, tpcLzw, {5, 2, 3, 8}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = WritePage(*c.image, PageSettings(c.compression));
        const TDecoded d = Decode(bytes);
        EXPECT_EQ(d.Error, "");
        ASSERT_EQ(d.Ifds.size(), 1u);
        ExpectEntries(d.Ifds[0], bytes, c.entries);
        // Tag 338 is ExtraSamples, and value 1 marks associated alpha. Pages written without alpha
        // must have no such entry.
        EXPECT_EQ(EntryValue(d.Ifds[0], 338), c.alpha ? 1u : 0xFFFFFFFF);
        if (c.alpha) {
            // Unlike the colour-only LZW case above, LZW pages with alpha must carry no predictor
            // entry.
            EXPECT_EQ(d.Ifds[0].Find(317), nullptr) << "no differencing with alpha";
            ASSERT_EQ(d.Pages.size(), 1u);
            EXPECT_EQ(pagetest::DifferentPixels(d.Pages[0].Rgba, premultiplied, 0), 0);
            testsupport::TempDir folder;
            testsupport::WriteFileBytes(folder / "page.tif", bytes);
            // tiffinfo is run on its own to confirm that it reads the fourth sample as associated
            // alpha.
            const auto info = testsupport::RunCommand("tiffinfo " + testsupport::ShellQuote(folder / "page.tif"));
            EXPECT_NE(info.output.find("Extra Samples: 1<assoc-alpha>"), std::string::npos) << info.output;
        } else if (c.compression != tpcJpeg) {
            EXPECT_EQ(pagetest::DifferentPixels(d.Pages.at(0).Rgba, pagetest::ExpectedRgba(colour), 0), 0);
        }
    }
}

TEST(TiffCompressions, OddSampleSizesPackAcrossBytes)
{
    // libtiff's colour reader takes 1, 2, 4, 8 and 16 bits only; ImageMagick reads these.
    for (int bits : {3, 5, 6, 7}) {
        SCOPED_TRACE(bits);
        // (1 << bits) - 1 colours stay within the palette: 7 for 3 bits, 127 for 7. The expected
        // entries then require a palette page of exactly the asked sample size.
        const TBitmap image = pagetest::FewColours(29, 7, (1 << bits) - 1);
        const std::vector<uint8_t> bytes = WritePage(image, PageSettings(tpcPackBits, bits, 1));
        // Only the test's own walk reads the directory here; no libtiff pages are used.
        const pagetest::TIfd ifd = pagetest::ParseTiff(bytes).at(0);
        ExpectEntries(ifd, bytes, {32773, 3, 1, uint32_t(bits)});
        // A row of 29 pixels takes 87, 145, 174 or 203 bits. None of these is a whole number of
        // bytes, so every row ends inside a byte.
        EXPECT_EQ(pagetest::DifferentPixels(MagickRgba(bytes, 29, 7), pagetest::ExpectedRgba(image), 0), 0);
    }
}

TEST(TiffCompressions, BilevelPagesOfEveryCompressionDecode)
{
    const TBitmap image = pagetest::FaxPattern();
    struct Case {
        const char* name;
        TTiffPageCompression compression;
        int fillOrder;
        uint32_t compressionTag, photometric, t4Options;
    };
    // Fax codings (compression 2, 3 and 4) expect photometric 0, WhiteIsZero; the others expect 1,
    // BlackIsZero. t4Options is the expected T4Options value: 1 for two-dimensional Group 3, 0 for
    // one-dimensional Group 3 and Group 4, and 0xFFFFFFFF where the entry must be absent.
    const Case cases[] = {
        {"none", tpcNone, 1, 1, 1, 0xFFFFFFFF},
        {"LZW", tpcLzw, 1, 5, 1, 0xFFFFFFFF},
        {"PackBits", tpcPackBits, 1, 32773, 1, 0xFFFFFFFF},
        {"Deflate", tpcDeflate, 1, 32946, 1, 0xFFFFFFFF},
        {"modified Huffman", tpcHuffmanRle, 1, 2, 0, 0xFFFFFFFF},
        {"Group 3 one-dimensional", tpcG3Fax1D, 1, 3, 0, 0},
        {"Group 3 two-dimensional", tpcG3Fax2D, 1, 3, 0, 1},
        {"Group 4", tpcG4Fax, 1, 4, 0, 0},
        {"modified Huffman, fill order 2", tpcHuffmanRle, 2, 2, 0, 0xFFFFFFFF},
        {"Group 3 one-dimensional, fill order 2", tpcG3Fax1D, 2, 3, 0, 0},
        {"Group 3 two-dimensional, fill order 2", tpcG3Fax2D, 2, 3, 0, 1},
        {"Group 4, fill order 2", tpcG4Fax, 2, 4, 0, 0},
    };
    const std::vector<uint32_t> want = pagetest::ExpectedRgba(image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals s = PageSettings(c.compression, 1, 1);
        // Fill order is set for every case, but the checks on tag 266 require it only on fax
        // pages.
        s.TiffFillOrder = c.fillOrder;
        const std::vector<uint8_t> bytes = WritePage(image, s);
        const TDecoded d = Decode(bytes);
        // libtiff notes the other group's option entry; only that note is forgiven.
        EXPECT_EQ(WithoutOtherGroupOptions(d.Error), "");
        ASSERT_EQ(d.Ifds.size(), 1u);
        const pagetest::TIfd& ifd = d.Ifds[0];
        ExpectEntries(ifd, bytes, {c.compressionTag, c.photometric, 1, 1});
        // Group 3 and Group 4 pages carry both option entries: T4Options with the
        // two-dimensional flag (0 for Group 4), T6Options 0.
        const bool group34 = c.compressionTag == 3 || c.compressionTag == 4;
        EXPECT_EQ(EntryValue(ifd, 292), group34 ? c.t4Options : 0xFFFFFFFF);
        EXPECT_EQ(EntryValue(ifd, 293), group34 ? 0u : 0xFFFFFFFF);
        const bool fax = c.photometric == 0;
        // Fax pages must also carry FillOrder (266) as asked, PlanarConfiguration (284) of 1 and
        // CleanFaxData (327) of 0. Non-fax bilevel pages carry none of these entries.
        EXPECT_EQ(EntryValue(ifd, 266), fax ? uint32_t(c.fillOrder) : 0xFFFFFFFF);
        EXPECT_EQ(EntryValue(ifd, 284), fax ? 1u : 0xFFFFFFFF);
        EXPECT_EQ(EntryValue(ifd, 327), fax ? 0u : 0xFFFFFFFF);
        ASSERT_EQ(d.Pages.size(), 1u);
        // Every case must decode to exactly the pattern, fill order 2 included.
        EXPECT_EQ(pagetest::DifferentPixels(d.Pages[0].Rgba, want, 0), 0);
    }
}

TEST(TiffCompressions, FaxCompressionOfAColourPageIsWrittenUncompressed)
{
    // Asked for fax coding without asking for one bit per pixel: the page stays colour.
    const TBitmap image = pagetest::ColourPattern(20, 10);
    for (TTiffPageCompression c : {tpcHuffmanRle, tpcG3Fax1D, tpcG3Fax2D, tpcG4Fax}) {
        SCOPED_TRACE(int(c));
        const std::vector<uint8_t> bytes = WritePage(image, PageSettings(c));
        const TDecoded d = Decode(bytes);
        EXPECT_EQ(d.Error, "");
        // Compression 1, RGB, three 8-bit samples and no FillOrder entry: nothing of the fax
        // request shows in the directory.
        ExpectEntries(d.Ifds.at(0), bytes, {1, 2, 3, 8});
        EXPECT_EQ(d.Ifds[0].Find(266), nullptr);
        EXPECT_EQ(pagetest::DifferentPixels(d.Pages.at(0).Rgba, pagetest::ExpectedRgba(image), 0), 0);
    }
}

TEST(TiffCompressions, SeparatedAndCieLabPagesKeepTheirColours)
{
    // One row of six pixels: the three primaries, white, black and mid-grey, so each colour's
    // error is checked on its own.
    TBitmap image(6, 1);
    const platform::TColor colours[] = {platform::RGB(255, 0, 0), platform::RGB(0, 200, 0), platform::RGB(0, 0, 255),
                                        platform::RGB(255, 255, 255), platform::RGB(0, 0, 0),
                                        platform::RGB(128, 128, 128)};
    for (int x = 0; x < 6; ++x)
        image.SetPixel(x, 0, colours[x]);
    struct Case {
        const char* name;
        uint8_t photometric;
        TTiffPageCompression compression;
        TExpectedEntries entries;
        bool predictor;
        int tolerance;
    };
    // CIELab is checked through ImageMagick: libtiff's colour reader turns the white
    // of L* 100 into a yellowish (255, 252, 222).
    const Case cases[] = {
        {"CMYK, none", 5, tpcNone, {1, 5, 4, 8}, false, 1},
        {"CMYK, LZW", 5, tpcLzw, {5, 5, 4, 8}, false, 1},
        {"CIELab, none", 7, tpcNone, {1, 8, 3, 8}, false, 14},
        {"CIELab, LZW differenced", 7, tpcLzw, {5, 8, 3, 8}, true, 14},
        {"CIELab, PackBits", 7, tpcPackBits, {32773, 8, 3, 8}, false, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals s = PageSettings(c.compression);
        s.TiffPhotometric = c.photometric;
        const std::vector<uint8_t> bytes = WritePage(image, s);
        const TDecoded d = Decode(bytes);
        EXPECT_EQ(d.Error, "");
        ExpectEntries(d.Ifds.at(0), bytes, c.entries);
        EXPECT_EQ(d.Ifds[0].Find(317) != nullptr, c.predictor);
        const std::vector<uint32_t> got = c.photometric == 7 ? MagickRgba(bytes, 6, 1) : d.Pages.at(0).Rgba;
        EXPECT_EQ(pagetest::DifferentPixels(got, pagetest::ExpectedRgba(image), c.tolerance), 0);
    }
}

TEST(TiffCompressions, JpegPagesOfEveryKindDecode)
{
    // The page is a single solid colour. Pixel (20, 12) lies in the middle of the 40 × 24 page.
    const TBitmap image = pagetest::SolidBitmap(40, 24, platform::RGB(200, 40, 90));
    const TBitmap bilevel = pagetest::SolidBitmap(40, 24, platform::RGB(255, 255, 255), TPixelFormat::pf1bit);
    struct Case {
        const char* name;
        TBitmap image;
        TTiffPageCompression compression;
        TJpegColorModel model;
        int bits, samples;
        TExpectedEntries entries;
        uint8_t r, g, b;
    };
    // Old-style JPEG is compression 6 and new-style is 7. Old-style pages asked for RGB or CMYK
    // are coded as YCbCr, photometric 6. The grey case expects one sample of 93, the luma of (200,
    // 40, 90): 0.299 × 200 + 0.587 × 40 + 0.114 × 90 is about 93.5. The bilevel page under JPEG
    // expects three 8-bit samples.
    const Case cases[] = {
        {"old-style, YCbCr", image, tpcOldJpeg, jcmYCbCr, 8, 3, {6, 6, 3, 8}, 200, 40, 90},
        {"old-style, RGB is coded YCbCr", image, tpcOldJpeg, jcmRgb, 8, 3, {6, 6, 3, 8}, 200, 40, 90},
        {"old-style, CMYK is coded YCbCr", image, tpcOldJpeg, jcmCmyk, 8, 3, {6, 6, 3, 8}, 200, 40, 90},
        {"old-style, grey", image, tpcOldJpeg, jcmGray, 8, 3, {6, 1, 1, 8}, 93, 93, 93},
        {"JPEG, CMYK", image, tpcJpeg, jcmCmyk, 8, 3, {7, 5, 4, 8}, 200, 40, 90},
        {"JPEG of a bilevel page", bilevel, tpcJpeg, jcmYCbCr, 1, 1, {7, 6, 3, 8}, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals s = PageSettings(c.compression, c.bits, c.samples);
        s.JpegInTiffColorModel = c.model;
        s.JpegInTiffQuality = 95;
        const std::vector<uint8_t> bytes = WritePage(c.image, s);
        const TDecoded d = Decode(bytes);
        // libtiff warns on every old-style JPEG page, and that line alone is forgiven.
        EXPECT_EQ(WithoutWarning(d.Error, "Deprecated and troublesome old-style JPEG"), "");
        ExpectEntries(d.Ifds.at(0), bytes, c.entries);
        // Tag 530, YCbCrSubsampling, is expected only on old-style pages coded as YCbCr. Old-style
        // grey and every new-style page must lack it.
        EXPECT_EQ(d.Ifds[0].Find(530) != nullptr, c.compression == tpcOldJpeg && c.entries.photometric == 6);
        ASSERT_EQ(d.Pages.size(), 1u);
        const uint32_t pixel = d.Pages[0].Pixel(20, 12);
        // Red sits in the low byte, then green, then blue, and each must be within 8 of the
        // source.
        EXPECT_NEAR(int(pixel & 0xFF), c.r, 8);
        EXPECT_NEAR(int((pixel >> 8) & 0xFF), c.g, 8);
        EXPECT_NEAR(int((pixel >> 16) & 0xFF), c.b, 8);
    }
}

TEST(TiffCompressions, OldStyleJpegPointsAtTheWholeStreamAndItsScan)
{
    const TBitmap image = pagetest::ColourPattern(30, 20);
    const std::vector<uint8_t> bytes = WritePage(image, PageSettings(tpcOldJpeg));
    const pagetest::TIfd ifd = pagetest::ParseTiff(bytes).at(0);
    // Tags 513 and 514 locate the whole JPEG interchange stream, and tags 273 and 279 the page's
    // strip.
    const uint32_t q = EntryValue(ifd, 513), length = EntryValue(ifd, 514);
    const uint32_t strip = EntryValue(ifd, 273), count = EntryValue(ifd, 279);
    EXPECT_EQ(bytes.at(q), 0xFF);
    EXPECT_EQ(bytes.at(q + 1), 0xD8) << "start of image";
    EXPECT_EQ(bytes.at(q + length - 1), 0xD9) << "end of image";
    EXPECT_EQ(bytes.at(strip), 0xFF);
    // The strip must start at the FF DA start-of-scan marker inside that stream.
    EXPECT_EQ(bytes.at(strip + 1), 0xDA) << "the strip starts at the scan";
    // The strip and the stream end at the same byte, so the strip is the tail of the stream from
    // its scan onwards.
    EXPECT_EQ(strip + count, q + length);
    // JPEGProc 1 is baseline sequential.
    EXPECT_EQ(EntryValue(ifd, 512), 1u);
    // The subsampling pair 2, 2 is read as two SHORTs packed into the single entry value.
    EXPECT_EQ(EntryValue(ifd, 530), 2u | 2u << 16);
    // RowsPerStrip equals the page height of 20, so the whole page is one strip.
    EXPECT_EQ(EntryValue(ifd, 278), 20u);
}

TEST(TiffCompressions, PaletteOfManyColoursIsReducedByMedianCut)
{
    const TBitmap image = pagetest::ColourPattern(120, 90);
    const std::vector<uint32_t> want = pagetest::ExpectedRgba(image);
    struct Case {
        int bits;
        double meanError;
        int maxError;
    };
    // A cloud of 10800 colours over the whole cube: 256 boxes are some 40 levels wide.
    for (const Case& c : {Case{8, 20, 64}, Case{4, 48, 100}}) {
        SCOPED_TRACE(c.bits);
        const std::vector<uint8_t> bytes = WritePage(image, PageSettings(tpcLzw, c.bits, 1));
        const TDecoded d = Decode(bytes);
        EXPECT_EQ(d.Error, "");
        ExpectEntries(d.Ifds.at(0), bytes, {5, 3, 1, uint32_t(c.bits)});
        const std::vector<uint32_t>& got = d.Pages.at(0).Rgba;
        ASSERT_EQ(got.size(), want.size());
        double total = 0;
        int worst = 0;
        // Error is taken over red, green and blue only (shifts 0, 8 and 16). The alpha byte is
        // left out, which is why the mean divides by three values per pixel.
        for (size_t i = 0; i < got.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8) {
                const int e = std::abs(int((got[i] >> shift) & 0xFF) - int((want[i] >> shift) & 0xFF));
                total += e;
                worst = std::max(worst, e);
            }
        // The bounds are a mean below 20 and a worst below 64 for 256 colours, and a mean below 48
        // and a worst below 100 for 16.
        EXPECT_LT(total / (3.0 * got.size()), c.meanError);
        EXPECT_LT(worst, c.maxError);
    }
}

TEST(TiffCompressions, StripsHoldAbout512KilobytesOfRows)
{
    struct Case {
        int width, height;
        TTiffPageCompression compression;
        uint32_t rowsPerStrip, strips;
    };
    // At 3 bytes a pixel, a 1000-wide row is 3000 bytes and takes 200 rows a strip. So 1000 rows
    // give 5 strips, and 1001 rows give 6, the last holding one row. The Deflate page and the
    // small PackBits page are each a single strip of the whole height. A 300000-pixel row is
    // 900000 bytes.
    const Case cases[] = {
        {1000, 1000, tpcNone, 200, 5},
        {1000, 1001, tpcNone, 200, 6},
        {1000, 1000, tpcDeflate, 1000, 1},
        {200, 50, tpcPackBits, 50, 1},
        {300000, 2, tpcNone, 1, 2},  // rows longer than a strip: one row each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const TBitmap image = pagetest::SolidBitmap(c.width, c.height, platform::RGB(9, 8, 7));
        const std::vector<uint8_t> bytes = WritePage(image, PageSettings(c.compression));
        const pagetest::TIfd ifd = pagetest::ParseTiff(bytes).at(0);
        EXPECT_EQ(EntryValue(ifd, 278), c.rowsPerStrip);
        // StripOffsets and StripByteCounts must each hold one value per strip.
        EXPECT_EQ(ifd.Find(273)->Count, c.strips);
        EXPECT_EQ(ifd.Find(279)->Count, c.strips);
        if (c.strips > 1) {
            // With more than one strip the arrays lie outside the entry, and their offset must be
            // even.
            EXPECT_EQ(ifd.Find(273)->Value % 2, 0u) << "arrays at even offsets";
            uint32_t total = 0;
            for (uint32_t i = 0; i < c.strips; ++i)
                total += pagetest::Get32(bytes, ifd.Find(279)->Value + 4 * i);
            EXPECT_EQ(total, uint32_t(c.width) * uint32_t(c.height) * 3);
        }
    }
    // A large LZW page, read back by libtiff, must decode to exactly its pixels.
    const TDecoded d = Decode(WritePage(pagetest::ColourPattern(1000, 1001), PageSettings(tpcLzw)));
    EXPECT_EQ(d.Error, "");
    EXPECT_EQ(pagetest::DifferentPixels(d.Pages.at(0).Rgba, pagetest::ExpectedRgba(pagetest::ColourPattern(1000, 1001)), 0), 0);
}

TEST(TiffCompressions, MetadataEntries)
{
    TIOParamsVals s = PageSettings(tpcNone);
    s.IptcData = {0x1C, 2, 5, 0, 3, 'a', 'b', 'c'};  // 8 bytes: 2 LONGs
    s.XmpPacket = {'<', 'x', '/', '>', '\n'};
    s.IccProfile = {1, 2, 3};                        // short enough to stand in the entry
    s.ImagingAnnotations = std::vector<uint8_t>(9, 7);
    const std::vector<uint8_t> bytes = WritePage(pagetest::SolidBitmap(4, 4, 0), s);
    const TDecoded d = Decode(bytes);
    // The annotations tag is private: libtiff knows it by number only.
    EXPECT_EQ(WithoutWarning(d.Error, "Unknown field with tag 32932"), "");
    const pagetest::TIfd& ifd = d.Ifds.at(0);
    struct Case {
        uint16_t tag, type;
        uint32_t count;
        std::vector<uint8_t> data;
    };
    // The types are TIFF field types: 4 LONG, 1 BYTE and 7 UNDEFINED. The IPTC count is in LONGs,
    // so 8 bytes give 2; the other counts are in bytes.
    const Case cases[] = {
        {33723, 4, 2, s.IptcData},
        {700, 1, 5, s.XmpPacket},
        {34675, 7, 3, s.IccProfile},
        {32932, 1, 9, s.ImagingAnnotations},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const pagetest::TIfdEntry* e = ifd.Find(c.tag);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Type, c.type);
        EXPECT_EQ(e->Count, c.count);
        std::vector<uint8_t> stored;
        // Data of up to four bytes lies in the entry itself, byte i in bits 8i to 8i + 7 of Value.
        // Longer data must lie at an even offset.
        if (c.data.size() <= 4) {
            for (size_t i = 0; i < c.data.size(); ++i)
                stored.push_back(static_cast<uint8_t>(e->Value >> (8 * i)));
        } else {
            EXPECT_EQ(e->Value % 2, 0u);
            stored.assign(bytes.begin() + e->Value, bytes.begin() + e->Value + c.data.size());
        }
        EXPECT_EQ(stored, c.data);
    }

    // IPTC data not a multiple of 4 bytes is padded to whole LONGs.
    s.IptcData = {0x1C, 2, 5, 0, 1, 'z'};
    const pagetest::TIfd padded = pagetest::ParseTiff(WritePage(pagetest::SolidBitmap(4, 4, 0), s)).at(0);
    EXPECT_EQ(padded.Find(33723)->Count, 2u);
}

TEST(TiffCompressions, BilevelConversionOfColourPages)
{
    TBitmap ramp(64, 8);
    // Each pixel is grey of value x × 4: 0 at the left and 252 at x = 63.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.SetPixel(x, y, platform::RGB(uint8_t(x * 4), uint8_t(x * 4), uint8_t(x * 4)));
    TBitmap twoColours = pagetest::SolidBitmap(16, 4, platform::RGB(200, 0, 0));  // both darker than mid-grey
    // The left half, x 0 to 7, becomes navy (0, 0, 90), and the right half stays red.
    twoColours.FillRect(platform::Rect(0, 0, 8, 4), platform::RGB(0, 0, 90));
    TBitmap invertedTable = pagetest::SolidBitmap(16, 4, platform::RGB(255, 255, 255), TPixelFormat::pf1bit);
    // The colour table reverses the usual order: index 0 is white and index 1 is black.
    invertedTable.SetColorTable({platform::QuadFromColor(platform::clWhite), platform::QuadFromColor(platform::clBlack)});
    invertedTable.SetPixelIndex(3, 1, 0);  // index 0 is white here

    // Counts the pixels of one row whose red, green and blue are all 255.
    const auto whiteCount = [](const pagetest::TTiffPage& page, int row) {
        int n = 0;
        for (int x = 0; x < page.Width; ++x)
            n += (page.Pixel(x, row) & 0xFFFFFF) == 0xFFFFFF;
        return n;
    };
    // Threshold: the ramp turns white at half brightness; dither: a spread of the ramp.
    const TDecoded threshold = Decode(WritePage(ramp, PageSettings(tpcG4Fax, 1, 1), bcThreshold));
    EXPECT_EQ(WithoutOtherGroupOptions(threshold.Error), "");
    // Grey 128 at x = 32 is the first value to turn white, so 32 of the row's 64 pixels are white,
    // and pixel 31, at grey 124, is black.
    EXPECT_EQ(whiteCount(threshold.Pages.at(0), 0), 32);
    EXPECT_EQ(threshold.Pages[0].Pixel(31, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(threshold.Pages[0].Pixel(32, 0) & 0xFFFFFF, 0xFFFFFFu);
    const TDecoded dither = Decode(WritePage(ramp, PageSettings(tpcG4Fax, 1, 1), bcOrderedDither));
    int white = 0;
    for (int y = 0; y < 8; ++y)
        white += whiteCount(dither.Pages.at(0), y);
    // Over all 8 rows, dithering must turn about half the pixels white, 256 give or take 16. Row 0
    // alone must hold some of each colour.
    EXPECT_NEAR(white, 8 * 64 / 2, 16);
    EXPECT_LT(whiteCount(dither.Pages[0], 0), 64);
    EXPECT_GT(whiteCount(dither.Pages[0], 0), 0);

    // Two dark colours stay apart: the lighter one (red) is white.
    const TDecoded two = Decode(WritePage(twoColours, PageSettings(tpcNone, 1, 1)));
    // Pixel (2, 2) lies in the navy half and must be black; pixel (12, 2) lies in the red half and
    // must be white.
    EXPECT_EQ(two.Pages.at(0).Pixel(2, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(two.Pages[0].Pixel(12, 2) & 0xFFFFFF, 0xFFFFFFu);

    // A 1-bit image whose table says index 0 is white is written by what it shows.
    for (TTiffPageCompression c : {tpcNone, tpcG3Fax2D}) {
        const TDecoded d = Decode(WritePage(invertedTable, PageSettings(c, 1, 1)));
        EXPECT_EQ(WithoutOtherGroupOptions(d.Error), "");
        EXPECT_EQ(pagetest::DifferentPixels(d.Pages.at(0).Rgba, pagetest::ExpectedRgba(invertedTable), 0), 0);
    }
}

TEST(TiffCompressions, ShortWriteLeavesThePageWithoutADirectory)
{
    const TBitmap bilevel = pagetest::FaxPattern(800, 40);
    const TBitmap colour = pagetest::ColourPattern(300, 200);
    struct Case {
        const char* name;
        const TBitmap* image;
        TIOParamsVals settings;
    };
    const Case cases[] = {
        {"none", &colour, PageSettings(tpcNone)},
        {"LZW", &colour, PageSettings(tpcLzw)},
        {"PackBits", &colour, PageSettings(tpcPackBits)},
        {"Deflate", &colour, PageSettings(tpcDeflate)},
        {"old-style JPEG", &colour, PageSettings(tpcOldJpeg)},
        {"Group 4", &bilevel, PageSettings(tpcG4Fax, 1, 1)},
        {"Group 3", &bilevel, PageSettings(tpcG3Fax2D, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream accepts 600 bytes and no more, so each page here is cut off partway.
        pagetest::TLimitedStream out(600);
        TAbortFlag abort;
        WriterProgress progress(abort);
        TIOParamsVals s = c.settings;
        // The return value is not looked at; the failure is judged by the abort flag alone.
        TiffWritePage(out, false, *c.image, progress, s);
        EXPECT_TRUE(abort.Requested);
        EXPECT_EQ(out.Accepted(), 600u);
        // The header's first-directory offset at byte 4 must still be 0, so no directory is linked
        // in when the write is cut short.
        EXPECT_EQ(pagetest::Get32(out.Data(), 4), 0u) << "no header points at a directory";
    }
}

TEST(TiffCompressions, RefusesWhatNoWriterCanEncodeBeforeWritingAnything)
{
    struct Case {
        const char* name;
        std::function<void(TIOParamsVals&)> set;
    };
    // Each case starts from a JPEG page and changes one setting. The writer must throw
    // EPageWriterError and leave the stream empty.
    const Case cases[] = {
        {"negative position", [](TIOParamsVals& s) { s.TiffYPosition = -1; }},
        {"fill order 3 of a fax page", [](TIOParamsVals& s) {
             s.SampleBits = s.SampleCount = 1;
             s.TiffPageCompression = tpcG4Fax;
             s.TiffFillOrder = 3;
         }},
        {"Deflate level 3", [](TIOParamsVals& s) {
             s.TiffPageCompression = tpcDeflate;
             s.TiffDeflateLevel = 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals s = PageSettings(tpcJpeg);
        c.set(s);
        platform::TMemoryStream stream;
        TAbortFlag abort;
        WriterProgress progress(abort);
        EXPECT_THROW(TiffWritePage(stream, false, pagetest::SolidBitmap(8, 8, 0), progress, s), EPageWriterError);
        // A size of 0 means not even the header was written before the refusal.
        EXPECT_EQ(stream.Size(), 0);
    }
    // Fill order and Deflate level matter only where they are used.
    TIOParamsVals s = PageSettings(tpcLzw);
    s.TiffFillOrder = 0;
    // Neither value is checked on an LZW colour page, so this page must be written without a
    // throw.
    s.TiffDeflateLevel = 9;
    EXPECT_NO_THROW(WritePage(pagetest::SolidBitmap(8, 8, 0), s));
}

TEST(TiffCompressions, SettingsNormaliseToAConsistentPage)
{
    // Photometric requests the image cannot honour fall back to RGB.
    const TBitmap colour = pagetest::ColourPattern(10, 10);
    struct Case {
        const char* name;
        int bits, samples;
        uint8_t photometric;
        TExpectedEntries entries;
    };
    // Photometric codes are 1 grey, 2 RGB, 3 palette, 4 transparency mask and 6 YCbCr. Every case
    // but the last expects plain 24-bit RGB; the 1-bit, 1-sample page asked as palette is written
    // as BlackIsZero.
    const Case cases[] = {
        {"grey asked with three samples", 8, 3, 1, {1, 2, 3, 8}},
        {"palette asked with three samples", 8, 3, 3, {1, 2, 3, 8}},
        {"grey asked with 12-bit samples", 12, 1, 1, {1, 2, 3, 8}},
        {"YCbCr without JPEG", 8, 3, 6, {1, 2, 3, 8}},
        {"transparency mask", 8, 3, 4, {1, 2, 3, 8}},
        {"bilevel asked as palette", 1, 1, 3, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals s = PageSettings(tpcNone, c.bits, c.samples);
        s.TiffPhotometric = c.photometric;
        const std::vector<uint8_t> bytes = WritePage(colour, s);
        const TDecoded d = Decode(bytes);
        EXPECT_EQ(d.Error, "");
        ExpectEntries(d.Ifds.at(0), bytes, c.entries);
    }
}

}  // namespace
}  // namespace pagewriters
