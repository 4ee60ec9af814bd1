// JPEG page encoding, read back with libjpeg.
#include "pagewriters/jpeg_pages.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

#include "jpeg_probe.h"
#include "page_fixtures.h"
#include "support/test_files.h"

namespace pagewriters {
namespace {

using platform::RGB;
using platform::TPixelFormat;

// Encodes to memory with a fresh abort flag and progress. The expectation fails the test if the
// writer aborts on a valid image.
std::vector<uint8_t> Encode(const platform::TBitmap& image, const TIOParamsVals& settings)
{
    TAbortFlag abort;
    WriterProgress progress(abort);
    platform::TMemoryStream out;
    JpegWriteBitmap(out, image, settings, progress);
    EXPECT_FALSE(abort.Requested);
    return out.Data();
}

platform::TBitmap NoiseBitmap(int width, int height)
{
    platform::TBitmap b(width, height);
    // The fixed seed gives the same noise on every run, and noise compresses poorly, so the output
    // is large.
    std::mt19937 rng(7);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.ScanLine(y);
        // Writes width × 3 bytes per row, the row size of a 24-bit bitmap.
        for (int x = 0; x < width * 3; ++x)
            row[x] = static_cast<uint8_t>(rng());
    }
    return b;
}

// One settings change and what the decoded file must then show: colour space, component count,
// per-component sampling factors, JFIF and Adobe markers, density and progressive mode.
struct SettingsCase {
    const char* name;
    std::function<void(TIOParamsVals&)> set;
    int colorSpace;
    int components;
    std::vector<std::pair<int, int>> sampling;
    bool jfif;
    bool adobe;
    int xDensity, yDensity;
    bool progressive;
};

TEST(JpegWriteBitmap, SettingsReachTheFile)
{
    // JFIF appears for YCbCr, grey and CMYK, and the Adobe marker for RGB, CMYK, YCCK and unknown
    // models. YCCK samples its first and fourth components at 2x2. Density is 96 unless the record
    // sets its own.
    const SettingsCase cases[] = {
        {"YCbCr with 2x2 luma by default, 96 dpi when the record has none", [](TIOParamsVals&) {}, JCS_YCbCr, 3,
         {{2, 2}, {1, 1}, {1, 1}}, true, false, 96, 96, false},
        {"luma sampling 0 is 2x1", [](TIOParamsVals& s) { s.JpegLumaSampling = 0; }, JCS_YCbCr, 3,
         {{2, 1}, {1, 1}, {1, 1}}, true, false, 96, 96, false},
        {"luma sampling 2 is 1x1", [](TIOParamsVals& s) { s.JpegLumaSampling = 2; }, JCS_YCbCr, 3,
         {{1, 1}, {1, 1}, {1, 1}}, true, false, 96, 96, false},
        {"RGB keeps its components apart", [](TIOParamsVals& s) { s.JpegColorModel = jcmRgb; }, JCS_RGB, 3,
         {{1, 1}, {1, 1}, {1, 1}}, false, true, 96, 96, false},
        {"grey has one component", [](TIOParamsVals& s) { s.JpegColorModel = jcmGray; }, JCS_GRAYSCALE, 1,
         {{1, 1}}, true, false, 96, 96, false},
        {"CMYK keeps a JFIF header beside the Adobe marker", [](TIOParamsVals& s) { s.JpegColorModel = jcmCmyk; },
         JCS_CMYK, 4, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, true, true, 96, 96, false},
        {"YCCK", [](TIOParamsVals& s) { s.JpegColorModel = jcmYcck; }, JCS_YCCK, 4,
         {{2, 2}, {1, 1}, {1, 1}, {2, 2}}, false, true, 96, 96, false},
        {"an unknown colour model is RGB", [](TIOParamsVals& s) { s.JpegColorModel = TJpegColorModel(9); }, JCS_RGB,
         3, {{1, 1}, {1, 1}, {1, 1}}, false, true, 96, 96, false},
        {"density from the record", [](TIOParamsVals& s) { s.SetHorzDpi(150), s.SetVertDpi(300); }, JCS_YCbCr, 3,
         {{2, 2}, {1, 1}, {1, 1}}, true, false, 150, 300, false},
        {"progressive", [](TIOParamsVals& s) { s.JpegProgressive = 1; }, JCS_YCbCr, 3, {{2, 2}, {1, 1}, {1, 1}},
         true, false, 96, 96, true},
    };
    const platform::TBitmap image = pagetest::SolidBitmap(20, 10, RGB(10, 200, 30));
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals settings;
        c.set(settings);
        const pagetest::TJpegInfo info = pagetest::DecodeJpeg(Encode(image, settings));
        ASSERT_TRUE(info.Ok) << info.Error;
        EXPECT_EQ(info.Width, 20);
        EXPECT_EQ(info.Height, 10);
        EXPECT_EQ(info.ColorSpace, c.colorSpace);
        EXPECT_EQ(info.Components, c.components);
        EXPECT_EQ(info.Sampling, c.sampling);
        EXPECT_EQ(info.SawJfif, c.jfif);
        EXPECT_EQ(info.SawAdobe, c.adobe);
        // Density is only checked when a JFIF header is present, since it is carried there. Unit 1
        // means dots per inch.
        if (c.jfif) {
            EXPECT_EQ(info.DensityUnit, 1);
            EXPECT_EQ(info.XDensity, c.xDensity);
            EXPECT_EQ(info.YDensity, c.yDensity);
        }
        EXPECT_EQ(info.Progressive, c.progressive);
    }
}

TEST(JpegWriteBitmap, QualityScalesTheQuantisationTables)
{
    const platform::TBitmap image = pagetest::SolidBitmap(8, 8, RGB(1, 2, 3));
    struct {
        int quality;
        uint16_t lowest, highest;
    } const cases[] = {
        {100, 1, 1},    // the finest tables
        {0, 255, 255},  // taken as 1 and clamped to baseline
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        TIOParamsVals settings;
        settings.JpegQualityLevel = c.quality;
        const pagetest::TJpegInfo info = pagetest::DecodeJpeg(Encode(image, settings));
        ASSERT_TRUE(info.Ok) << info.Error;
        // Two tables are expected, for luminance and chrominance, since the default model is
        // YCbCr.
        ASSERT_EQ(info.QuantTables.size(), 2u);
        for (const auto& table : info.QuantTables) {
            EXPECT_EQ(*std::min_element(table.begin(), table.end()), c.lowest);
            EXPECT_EQ(*std::max_element(table.begin(), table.end()), c.highest);
        }
    }
}

TEST(JpegWriteBitmap, DecodesToThePagesOwnColours)
{
    struct Case {
        const char* name;
        TJpegColorModel model;
        TPixelFormat format;
        platform::TColor color;
        std::vector<int> expected;  // decoded components of the first pixel
    };
    // Expected values follow the model's own conversions. Grey of pure red is 0.299 × 255 ≈ 76.
    // CMYK red is C0 M1 Y1 K0 stored inverted as 255, 0, 0, 255, and black is K1 stored as 255,
    // 255, 255, 0.
    const Case cases[] = {
        {"red YCbCr stays red, not blue", jcmYCbCr, TPixelFormat::pf24bit, RGB(255, 0, 0), {255, 0, 0}},
        {"RGB components are red, green, blue", jcmRgb, TPixelFormat::pf24bit, RGB(255, 0, 0), {255, 0, 0}},
        {"grey of red is its luma", jcmGray, TPixelFormat::pf24bit, RGB(255, 0, 0), {76}},
        {"CMYK red carries Adobe's inverted ink", jcmCmyk, TPixelFormat::pf24bit, RGB(255, 0, 0), {255, 0, 0, 255}},
        {"CMYK black", jcmCmyk, TPixelFormat::pf24bit, RGB(0, 0, 0), {255, 255, 255, 0}},
        {"32-bit rows", jcmYCbCr, TPixelFormat::pf32bit, RGB(0, 0, 255), {0, 0, 255}},
        {"8-bit rows through the colour table", jcmYCbCr, TPixelFormat::pf8bit, RGB(0, 255, 0), {0, 255, 0}},
        {"1-bit rows", jcmRgb, TPixelFormat::pf1bit, RGB(255, 255, 255), {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals settings;
        settings.JpegColorModel = c.model;
        // The top quality keeps the decoded values within the tolerance of 3.
        settings.JpegQualityLevel = 100;
        const pagetest::TJpegInfo info = pagetest::DecodeJpeg(Encode(pagetest::SolidBitmap(16, 16, c.color, c.format), settings));
        ASSERT_TRUE(info.Ok) << info.Error;
        // One decoded value is expected per component, so the count must match before the loop
        // indexes Pixels.
        ASSERT_EQ(info.OutComponents, static_cast<int>(c.expected.size()));
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_NEAR(info.Pixels[k], c.expected[k], 3) << "component " << k;
    }
}

TEST(JpegWriteBitmap, OnePixelPageIsAValidStream)
{
    const pagetest::TJpegInfo info =
        pagetest::DecodeJpeg(Encode(pagetest::SolidBitmap(1, 1, RGB(0, 0, 255)), TIOParamsVals()));
    ASSERT_TRUE(info.Ok) << info.Error;
    EXPECT_EQ(info.Width, 1);
    EXPECT_EQ(info.Height, 1);
}

TEST(JpegWriteBitmap, WritesExtraMarkersButNeverAdobes)
{
    TIOParamsVals settings;
    settings.JpegMarkers.push_back({0xFE, {'h', 'i'}});
    // An APP14 that libjpeg would take for an Adobe marker.
    settings.JpegMarkers.push_back({0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1}});
    // The comment marker passes through, but the APP14 marker is dropped. With the default YCbCr
    // model the writer adds no Adobe marker of its own, so the decoder sees none.
    const pagetest::TJpegInfo info = pagetest::DecodeJpeg(Encode(pagetest::SolidBitmap(4, 4, 0), settings));
    ASSERT_TRUE(info.Ok) << info.Error;
    ASSERT_EQ(info.Markers.size(), 1u);
    EXPECT_EQ(info.Markers[0].first, 0xFE);
    EXPECT_EQ(info.Markers[0].second, (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_FALSE(info.SawAdobe);
}

TEST(JpegWriteBitmap, ReportsRowProgressOncePerPercentStep)
{
    TAbortFlag abort;
    WriterProgress progress(abort);
    std::vector<int> reported;
    progress.Handler = [&](int percent) { reported.push_back(percent); };
    platform::TMemoryStream out;
    JpegWriteBitmap(out, pagetest::SolidBitmap(3, 4, 0), TIOParamsVals(), progress);
    // A 4-row page makes each row a 25% step, so each row reports once.
    EXPECT_EQ(reported, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(progress.RowsDone, 4);
}

TEST(JpegWriteBitmap, LibraryAndImageErrorsRaise)
{
    struct Case {
        const char* name;
        platform::TBitmap image;
        std::function<void(TIOParamsVals&)> set;
        const char* message;
    };
    // The message check is a substring search. A 70000-byte marker cannot fit, because a JPEG
    // marker's 16-bit length, which counts its own two bytes, leaves room for at most 65533 data
    // bytes.
    const Case cases[] = {
        {"empty image", platform::TBitmap(0, 5), [](TIOParamsVals&) {}, "empty image"},
        {"wider than libjpeg allows", pagetest::SolidBitmap(65501, 1, 0), [](TIOParamsVals&) {},
         "Maximum supported image dimension is ? pixels"},
        // Raised after compression started: the longjmp must leave nothing behind.
        {"marker too long", pagetest::SolidBitmap(8, 8, 0),
         [](TIOParamsVals& s) { s.JpegMarkers.push_back({0xE1, std::vector<uint8_t>(70000)}); }, "Bogus marker length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals settings;
        c.set(settings);
        TAbortFlag abort;
        WriterProgress progress(abort);
        platform::TMemoryStream out;
        try {
            JpegWriteBitmap(out, c.image, settings, progress);
            ADD_FAILURE() << "no exception";
        } catch (const EPackJpegException& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
        // Only the empty image is checked for writing nothing; the others fail after output may
        // have started.
        if (c.image.Empty()) {
            EXPECT_EQ(out.Size(), 0);
        }
    }
}

TEST(JpegWriteBitmap, ShortWritesSetTheAbortFlagInsteadOfRaising)
{
    const platform::TBitmap image = NoiseBitmap(300, 300);  // well over one 64 KB buffer
    TIOParamsVals settings;
    settings.JpegQualityLevel = 100;
    // Three limits, none, a little and just past 65536 bytes, make the failing write come at
    // different points of the output.
    for (size_t limit : {size_t{0}, size_t{100}, size_t{65536 + 10}}) {
        SCOPED_TRACE(limit);
        pagetest::TLimitedStream out(limit);
        TAbortFlag abort;
        WriterProgress progress(abort);
        JpegWriteBitmap(out, image, settings, progress);
        EXPECT_TRUE(abort.Requested);
        EXPECT_NE(abort.Reason.find("Stream write error"), std::string::npos) << abort.Reason;
        EXPECT_LE(out.Size(), static_cast<int64_t>(limit));
        EXPECT_LT(progress.RowsDone, 300) << "the rows stop once a write failed";
    }
}

TEST(JpegWriteBitmap, StreamExceptionsComeBackOutside)
{
    // This stream throws std::runtime_error. That exception reaches the caller unchanged, and the
    // abort flag is still set.
    pagetest::TThrowingStream out(100);
    TAbortFlag abort;
    WriterProgress progress(abort);
    EXPECT_THROW(JpegWriteBitmap(out, NoiseBitmap(300, 300), TIOParamsVals(), progress), std::runtime_error);
    EXPECT_TRUE(abort.Requested);
}

TEST(JpegWriteBitmap, WritesNothingOnceAborted)
{
    TAbortFlag abort;
    // An abort flag already set before the call must stop the writer from writing anything.
    abort.Set("earlier failure");
    WriterProgress progress(abort);
    platform::TMemoryStream out;
    JpegWriteBitmap(out, pagetest::SolidBitmap(4, 4, 0), TIOParamsVals(), progress);
    // The earlier reason must not be overwritten.
    EXPECT_EQ(out.Size(), 0);
    EXPECT_EQ(abort.Reason, "earlier failure");
}

}  // namespace
}  // namespace pagewriters
