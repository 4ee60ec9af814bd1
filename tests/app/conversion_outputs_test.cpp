// Every output format end to end on real movies: the BMP frames of a run against the
// reference renderer swfrender, and the JPEG, PNG, PDF and TIFF outputs against the BMP
// frames of the same run, each read back by a decoder that is not ours. Also the
// watermarks, placed where their positions say.
#include <cstdio>
#include <filesystem>

#include "app/crop_to_aspect.h"
#include "conversion_fixture.h"
#include "imaging/text_bitmap.h"
#include "imaging/watermarks.h"
#include "output_decoders.h"
#include "pagewriters/page_store.h"
#include "support/test_files.h"

using namespace app;
using apptest::ConversionTest;
using apptest::SamePixels;
namespace fs = std::filesystem;

namespace {

// A 550 x 400 etching at 60 frames per second, 587 frames (3 digits).
const std::string kEtching = std::string(QZ_CORPUS_DIR) + "/dev/ruffle/from_shumway/acid/acid-large/movie.swf";
// Three frames of block patterns, 550 x 400.
const std::string kBlocks = std::string(QZ_CORPUS_DIR) + "/dev/ruffle/from_shumway/acid/acid-gc/movie.swf";

// A bare if with no braces, so it must stand as a statement on its own; GTEST_SKIP returns from
// the test body.
#define REQUIRE_MOVIE(path) \
    if (!fs::exists(path))  \
    GTEST_SKIP() << "corpus movie not found: " << (path)

// Skips the test when the external decoder the comparison needs is missing.
#define REQUIRE_TOOL(name)           \
    if (!apptest::HaveDecoder(name)) \
    GTEST_SKIP() << (name) << " is not installed"

// swfrender's picture of frame n at the given size (0: the stage size).
platform::TBitmap Reference(const std::string& movie, int frame, const std::string& scratch, int w = 0, int h = 0)
{
    // swfrender writes the frame to the scratch file. --size is added only when w is positive, so
    // 0 keeps the stage size, and h is read only together with w.
    std::string cmd = testsupport::ShellQuote(QZ_SWFRENDER) + " " + testsupport::ShellQuote(movie) + " " +
                      testsupport::ShellQuote(scratch) + " --frames " + std::to_string(frame);
    if (w > 0)
        cmd += " --size " + std::to_string(w) + "x" + std::to_string(h);
    const auto r = testsupport::RunCommand(cmd);
    // A failed render throws with swfrender's output, so the scratch file left by an earlier call
    // is never loaded as this frame.
    if (r.exitCode != 0)
        throw std::runtime_error("swfrender failed: " + r.output);
    // Each call overwrites the same scratch path, so the picture is loaded here before the next
    // render.
    platform::TBitmap b;
    b.LoadFromFile(scratch);
    return b;
}

// The frame number lies between the last '_' and the last '.': "movie_097.bmp" gives 97, and stoi
// drops the padding zeros.
int FrameOf(const std::string& fileName)
{
    const size_t us = fileName.rfind('_'), dot = fileName.rfind('.');
    return std::stoi(fileName.substr(us + 1, dot - us - 1));
}

// Prints the measure to the console and records it as a test property, so it shows in the test
// report.
void Report(const char* what, double value)
{
    std::printf("[ measure  ] %s: %.3f\n", what, value);
    ::testing::Test::RecordProperty(what, std::to_string(value));
}

}  // namespace

TEST_F(ConversionTest, BmpFramesAreTheReferenceRenderersPicturesAfterTheCrop)
{
    REQUIRE_MOVIE(kEtching);
    StartUp(*form);
    // Each case expects the frames from..to at the step: 1..587 by 97 is 1, 98, ..., 583 (7
    // files); 2..10 by 4 is 2, 6, 10 (3 files).
    struct Case { std::string movie; const char* from; const char* to; const char* step; size_t files; } cases[] = {
        {kEtching, "1", "587", "97", 7},
        {kBlocks, "1", "3", "1", 3},
        {WriteMovie("fixture.swf", 10), "2", "10", "4", 3},
    };
    int k = 0;
    for (const auto& c : cases) {
        LoadThroughButton(c.movie);
        Range(c.from, c.to, c.step);
        // The movie's own size, then the control's on-screen size with its borders cropped.
        for (int choice : {1, 0}) {
            form->rb_size->SetItemIndex(choice);
            const std::string out = Folder("ref" + std::to_string(k++));
            ASSERT_EQ(Convert(1, out), std::vector<std::string>{"转换成功!"}) << c.movie;
            const std::vector<std::string> names = FileNames(out);
            ASSERT_EQ(names.size(), c.files) << c.movie;
            // For the control-size run, swfrender renders at the control's width and height; for
            // the movie-size run, 0 keeps the stage size.
            const int w = choice == 0 ? form->ShockwaveFlash1->Width() : 0;
            const int h = choice == 0 ? form->ShockwaveFlash1->Height() : 0;
            for (const std::string& name : names) {
                // The reference renders the frame named in the file, so a file holding the wrong
                // frame fails.
                platform::TBitmap expected = Reference(c.movie, FrameOf(name), dir / "ref.bmp", w, h);
                // The reference gets the same crop to the movie's aspect ratio that the run
                // applies.
                CropToAspect(expected, form->MovieWidth, form->MovieHeight);
                // SamePixels needs equal sizes and identical 24-bit pixels, with no tolerance.
                EXPECT_TRUE(SamePixels(LoadBmp(out + name), expected)) << c.movie << " " << name << " size " << choice;
            }
        }
    }
}

// "Within JPEG error": no further from the BMP frame than libjpeg's own cjpeg gets at the
// same quality.
TEST_F(ConversionTest, JpegFramesMatchTheBmpFramesWithinJpegError)
{
    REQUIRE_MOVIE(kEtching);
    REQUIRE_TOOL("djpeg");
    REQUIRE_TOOL("cjpeg");
    Load(kEtching);
    // 1..587 by 146 gives frames 1, 147, 293, 439 and 585, hence the five files checked below.
    Range("1", "587", "146");
    const std::string bmp = Folder("bmp");
    // The BMP frames of this range are what the other outputs are measured against.
    ASSERT_EQ(Convert(1, bmp), std::vector<std::string>{"转换成功!"});
    double lastError = -1;
    // Qualities go from high to low, so each run must lose more than the one before; lastError
    // starts at -1 so the first passes.
    for (int quality : {100, 75, 10}) {
        form->se_jpg->SetValue(quality);
        const std::string out = Folder("jpg" + std::to_string(quality));
        ASSERT_EQ(Convert(2, out), std::vector<std::string>{"转换成功!"});
        const std::vector<std::string> names = FileNames(out);
        ASSERT_EQ(names.size(), 5u);
        double error = 0, reference = 0;
        for (const std::string& name : names) {
            // Dropping the last four characters (the dot and a three-letter extension) and adding
            // ".bmp" pairs the frame with its BMP, which relies on both runs naming frames alike.
            const std::string frameFile = bmp + name.substr(0, name.size() - 4) + ".bmp";
            const platform::TBitmap decoded = apptest::DecodeJpeg(out + name);
            const platform::TBitmap frame = LoadBmp(frameFile);
            ASSERT_EQ(decoded.Width(), frame.Width());
            ASSERT_EQ(decoded.Height(), frame.Height());
            // Each frame's error is divided by the frame count as it is added, giving the mean
            // over the frames.
            error += apptest::MeanAbsDifference(decoded, frame) / names.size();
            reference += apptest::MeanAbsDifference(apptest::ReferenceJpegRoundTrip(frameFile, quality), frame) /
                         names.size();
        }
        Report(("jpeg frames, quality " + std::to_string(quality) + ", mean error").c_str(), error);
        Report(("cjpeg, quality " + std::to_string(quality) + ", mean error").c_str(), reference);
        // The run may be 2% above cjpeg at the same quality, plus 0.05, to allow for encoder
        // differences.
        EXPECT_LE(error, reference * 1.02 + 0.05) << quality;
        EXPECT_GT(error, lastError) << "a lower quality loses more: " << quality;
        lastError = error;
    }
}

TEST_F(ConversionTest, PngFramesEqualTheBmpFramesAndKeyTheirBottomLeftColour)
{
    REQUIRE_MOVIE(kEtching);
    Load(kEtching);
    Range("1", "587", "146");
    const std::string bmp = Folder("bmp");
    ASSERT_EQ(Convert(1, bmp), std::vector<std::string>{"转换成功!"});
    for (bool transparent : {true, false}) {
        form->ckt1->SetChecked(transparent);
        const std::string out = Folder(transparent ? "png-key" : "png");
        ASSERT_EQ(Convert(6, out), std::vector<std::string>{"转换成功!"});
        const std::vector<std::string> names = FileNames(out);
        ASSERT_EQ(names.size(), 5u);
        for (const std::string& name : names) {
            const apptest::TPngFile png = apptest::ReadPng(out + name);
            const platform::TBitmap frame = LoadBmp(bmp + name.substr(0, name.size() - 4) + ".bmp");
            // Colour type 2 at depth 8 is RGB with no alpha channel, so transparency can only come
            // from a colour key.
            EXPECT_EQ(png.ColorType, 2) << name;  // truecolour
            EXPECT_EQ(png.BitDepth, 8) << name;
            EXPECT_TRUE(SamePixels(png.Pixels, frame)) << name;
            if (transparent) {
                ASSERT_TRUE(png.TransparentRgb.has_value()) << name;
                // The key colour must be the frame's bottom-left pixel, at (0, Height - 1).
                EXPECT_EQ(*png.TransparentRgb, frame.GetPixel(0, frame.Height() - 1)) << name;
            } else {
                EXPECT_FALSE(png.TransparentRgb.has_value()) << name;
            }
            // pngcheck is optional, and its checks run only when it is installed.
            if (apptest::HaveDecoder("pngcheck")) {
                EXPECT_EQ(testsupport::RunCommand("pngcheck -q " + testsupport::ShellQuote(out + name)).exitCode, 0);
            }
        }
    }
}

TEST_F(ConversionTest, PdfAndTiffHaveOnePagePerFrameMatchingTheBmpFrames)
{
    REQUIRE_MOVIE(kEtching);
    REQUIRE_TOOL("djpeg");
    REQUIRE_TOOL("cjpeg");
    REQUIRE_TOOL("pdfimages");
    Load(kEtching);
    Range("1", "587", "146");
    const std::string bmp = Folder("bmp");
    ASSERT_EQ(Convert(1, bmp), std::vector<std::string>{"转换成功!"});
    // FileNames sorts, and the three-digit padding makes that order the frame order, so frames[i]
    // lines up with page i.
    std::vector<platform::TBitmap> frames;
    std::vector<std::string> names;
    for (const std::string& name : FileNames(bmp)) {
        frames.push_back(LoadBmp(bmp + name));
        names.push_back(bmp + name);
    }
    ASSERT_EQ(frames.size(), 5u);

    const std::string tif = dir / "etching.tif";
    ASSERT_EQ(Convert(5, tif), std::vector<std::string>{"转换成功!"});
    std::string libtiffComplaints;
    const std::vector<platform::TBitmap> pages = apptest::ReadTiffPages(tif, libtiffComplaints);
    // Any warning libtiff gave while reading fails the test, even when the pages decode.
    EXPECT_EQ(libtiffComplaints, "");
    ASSERT_EQ(pages.size(), frames.size());
    // Pages are JPEG at the window's quality (100 here) for TIFF and at 80 for PDF.
    double tiffError = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        ASSERT_EQ(pages[i].Width(), 550);
        ASSERT_EQ(pages[i].Height(), 400);
        const double e = apptest::MeanAbsDifference(pages[i], frames[i]);
        // Each page is held to the same margin over cjpeg as the JPEG frames, at the quality the
        // pages use.
        const double reference = apptest::MeanAbsDifference(apptest::ReferenceJpegRoundTrip(names[i], 100), frames[i]);
        EXPECT_LE(e, reference * 1.02 + 0.05) << "page " << i;
        tiffError = std::max(tiffError, e);
    }
    Report("tiff pages (quality 100), worst mean error", tiffError);
    if (apptest::HaveDecoder("tiffinfo")) {
        EXPECT_EQ(testsupport::RunCommand("tiffinfo " + testsupport::ShellQuote(tif)).exitCode, 0);
    }

    const std::string pdf = dir / "etching.pdf";
    ASSERT_EQ(Convert(4, pdf), std::vector<std::string>{"转换成功!"});
    // pdfimages extracts the page images into a folder of their own.
    const std::vector<platform::TBitmap> images = apptest::ReadPdfImages(pdf, Folder("pdfimages"));
    ASSERT_EQ(images.size(), frames.size());
    double pdfError = 0, pdfReference = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        ASSERT_EQ(images[i].Width(), 550);
        ASSERT_EQ(images[i].Height(), 400);
        const double e = apptest::MeanAbsDifference(images[i], frames[i]);
        const double reference = apptest::MeanAbsDifference(apptest::ReferenceJpegRoundTrip(names[i], 80), frames[i]);
        EXPECT_LE(e, reference * 1.02 + 0.05) << "page " << i;
        pdfError = std::max(pdfError, e);
        pdfReference = std::max(pdfReference, reference);
    }
    Report("pdf pages (quality 80), worst mean error", pdfError);
    Report("cjpeg at quality 80, worst mean error", pdfReference);
    if (apptest::HaveDecoder("pdfinfo")) {
        const auto info = testsupport::RunCommand("pdfinfo " + testsupport::ShellQuote(pdf));
        // The pdfinfo checks run only when the tool is installed. The page count must be the five
        // frames.
        EXPECT_NE(info.output.find("Pages:           5"), std::string::npos) << info.output;
        // 550 x 400 pixels at 96 pixels per inch.
        EXPECT_NE(info.output.find("Page size:       412 x 300 pts"), std::string::npos) << info.output;
    }
    if (apptest::HaveDecoder("qpdf")) {
        EXPECT_EQ(testsupport::RunCommand("qpdf --check " + testsupport::ShellQuote(pdf)).exitCode, 0);
    }
    // After the PDF run the image pack view must hold no stored pages.
    EXPECT_EQ(form->ImagePackMView1->StoredCount(), 0);
}

// At 50 % of the movie's size, a picture watermark at the bottom right and a text watermark
// at the top left change the frame there and nowhere else.
TEST_F(ConversionTest, WatermarksLieWhereTheirPositionsSay)
{
    REQUIRE_MOVIE(kEtching);
    Load(kEtching);
    // 1..587 by 293 gives frames 1, 294 and 587, the three files checked below.
    Range("1", "587", "293");
    // Size choice 2 with 50 scales the 550 x 400 movie to 275 x 200.
    form->rb_size->SetItemIndex(2);
    form->e_size->SetValue(50);
    const std::string plain = Folder("plain");
    ASSERT_EQ(Convert(1, plain), std::vector<std::string>{"转换成功!"});

    // A solid blue 40 x 20 picture, so its pixels can be told from any etching pixel.
    platform::TBitmap mark(40, 20);
    mark.Clear(platform::RGB(0, 0, 255));
    mark.SaveToFile(dir / "mark.bmp");
    form->chk1->SetChecked(true);
    form->RzButtonEdit1->SetText(dir / "mark.bmp");
    form->rg2->SetItemIndex(imaging::wpBottomRight);
    form->e_t->SetValue(100);
    form->e_a->SetValue(0);
    form->e_bl->SetValue(100);

    platform::TFont font = form->RzButtonEdit2->Font();
    font.Color = platform::RGB(255, 0, 0);
    form->RzButtonEdit2->SetFont(font);
    const std::string text = "水印Ab";
    form->RzButtonEdit2->SetText(text);
    form->CheckBox1->SetChecked(true);
    form->rg3->SetItemIndex(imaging::wpTopLeft);
    form->e_t1->SetValue(100);
    form->e_a1->SetValue(0);

    const std::string marked = Folder("marked");
    ASSERT_EQ(Convert(1, marked), std::vector<std::string>{"转换成功!"});
    const std::vector<std::string> names = FileNames(marked);
    ASSERT_EQ(names, FileNames(plain));
    ASSERT_EQ(names.size(), 3u);

    const imaging::TTextExtent extent = imaging::MeasureText(font, text);
    // Placement takes a function of an int, and one that always returns 0 keeps the computed
    // positions fixed.
    const auto noRandom = [](int) { return 0; };
    for (const std::string& name : names) {
        const platform::TBitmap a = LoadBmp(plain + name), b = LoadBmp(marked + name);
        ASSERT_EQ(b.Width(), 275);
        ASSERT_EQ(b.Height(), 200);
        const imaging::TPoint pic = imaging::WatermarkPlacement(imaging::wpBottomRight, 275, 200, 40, 20, 0, 0, noRandom);
        // The text box is the measured extent plus 2 in each direction.
        const imaging::TPoint txt = imaging::WatermarkPlacement(imaging::wpTopLeft, 275, 200, extent.Width + 2,
                                                                extent.Height + 2, 0, 0, noRandom);
        auto inside = [](int x, int y, imaging::TPoint p, int w, int h) {
            return x >= p.X && x < p.X + w && y >= p.Y && y < p.Y + h;
        };
        int textPixels = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 275; ++x) {
                const bool inPicture = inside(x, y, pic, 40, 20);
                const bool inText = inside(x, y, txt, extent.Width + 2, extent.Height + 2);
                // Inside the picture's box every pixel must be the pure blue, so the picture is
                // pasted with no blending into the frame.
                if (inPicture) {
                    ASSERT_EQ(b.GetPixel(x, y), platform::RGB(0, 0, 255)) << name << " " << x << "," << y;
                } else if (inText) {
                    // Inside the text box only the changed pixels are counted, since the text does
                    // not cover every pixel of its box.
                    textPixels += a.GetPixel(x, y) != b.GetPixel(x, y);
                } else {
                    // Outside both boxes the marked frame must equal the plain frame pixel for
                    // pixel.
                    ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << name << " changed outside at " << x << "," << y;
                }
            }
        }
        // More changed pixels than the text is wide shows the text was drawn, not just a few stray
        // pixels changed.
        EXPECT_GT(textPixels, extent.Width) << name;
    }
}
