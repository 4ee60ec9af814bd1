// Renders every reference movie of the shared corpus as its manifest says and compares
// it with the reference picture. Prints each failing case and a score per kind; fails
// when a case listed in corpus_passing.txt no longer passes.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "flash/flash_player.h"
#include "support/corpus_lists.h"
#include "platform/bitmap.h"

namespace {

namespace fs = std::filesystem;

// One manifest row. frames is how many frames the movie shows before the shot is taken, so 1 means
// Play alone. tolerance is the largest per-channel difference a pixel may have without counting as
// an outlier. maxOutliers is how many outliers still pass outright.
struct CorpusCase {
    std::string id, swf, reference, kind;
    int frames = 1, tolerance = 0;
    long maxOutliers = 0;
};

std::vector<CorpusCase> ReadManifest(const fs::path& path) {
    std::vector<CorpusCase> cases;
    for (const auto& f : testsupport::ReadManifestRows(path, 7))
        cases.push_back({f[0], f[1], f[2], f[6], std::stoi(f[3]), std::stoi(f[4]), std::stol(f[5])});
    return cases;
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> data;  // r, g, b
};

bool ReadPng(const fs::path& path, Rgb& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format is set before PNG_IMAGE_SIZE, because that size depends on it: three bytes per
    // pixel here.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.data.resize(PNG_IMAGE_SIZE(image));
    // Alpha, if any, is ignored: composite onto nothing by reading the colour as stored.
    png_color black{0, 0, 0};
    image.flags = 0;
    // A failure at either libpng step returns false, and the caller then reports the reference as
    // unreadable.
    if (!png_image_finish_read(&image, &black, out.data.data(), 0, nullptr)) return false;
    return true;
}

// Each scan line of the bitmap holds three bytes per pixel in blue, green, red order; they are
// swapped into the red, green, blue order of Rgb. Reading each row through ScanLine keeps any row
// padding out of the copy.
Rgb FromBitmap(const platform::TBitmap& b) {
    Rgb out{b.Width(), b.Height(), std::vector<uint8_t>(size_t(b.Width()) * b.Height() * 3)};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const uint8_t* p = b.ScanLine(y) + x * 3;
            uint8_t* q = &out.data[(size_t(y) * b.Width() + x) * 3];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    return out;
}

// 3x3 box blur with replicated edges, kept as sums of nine.
std::vector<int> BoxSums(const Rgb& img) {
    std::vector<int> out(img.data.size());
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Clamping repeats the border pixels: at x 0, dx -1 reads x 0 again. Sums
                        // reach at most 9 × 255 = 2295.
                        int sx = std::clamp(x + dx, 0, img.width - 1);
                        int sy = std::clamp(y + dy, 0, img.height - 1);
                        sum += img.data[(size_t(sy) * img.width + sx) * 3 + c];
                    }
                out[(size_t(y) * img.width + x) * 3 + c] = sum;
            }
    return out;
}

// The corpus rule: few outliers beyond the tolerance, or a small mean difference with
// few pixels far apart after blurring both pictures.
std::string Compare(const Rgb& got, const Rgb& want, const CorpusCase& c) {
    if (got.width != want.width || got.height != want.height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + " instead of " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    long outliers = 0;
    double total = 0;
    const size_t pixels = size_t(got.width) * got.height;
    for (size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (int k = 0; k < 3; ++k) {
            int d = std::abs(int(got.data[i * 3 + k]) - int(want.data[i * 3 + k]));
            worst = std::max(worst, d);
            total += d;
        }
        // A pixel is an outlier when its worst channel passes the tolerance. With tolerance 2,
        // differences of (1, 3, 0) count.
        if (worst > c.tolerance) ++outliers;
    }
    if (outliers <= c.maxOutliers) return "";
    double mean = total / (pixels * 3.0);
    std::ostringstream why;
    why << outliers << " pixels off, mean difference " << mean;
    // A mean above 3 fails at once, with no blurred pass.
    if (mean > 3.0) return why.str();
    std::vector<int> a = BoxSums(got), b = BoxSums(want);
    long far = 0;
    for (size_t i = 0; i < pixels; ++i) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(a[i * 3 + k] - b[i * 3 + k]) > 32 * 9) {
                ++far;
                break;
            }
    }
    // Up to 2% of pixels may be far apart: 200 of a 100×100 picture.
    if (far <= 0.02 * pixels) return "";
    why << ", " << far << " pixels far apart after blurring";
    return why.str();
}

TEST(Corpus, RendersLikeTheReferencePictures) {
    const fs::path corpus = fs::path(QZ_CORPUS_DIR) / "dev";
    // Without a manifest the test is skipped, not failed.
    if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus << "; nothing to compare";
    const std::set<std::string> mustPass = testsupport::ReadPassingList(fs::path(QZ_SOURCE_DIR) / "tests/flash/corpus_passing.txt");
    std::map<std::string, std::pair<int, int>> score;  // kind -> passed, total
    std::vector<std::string> regressions, newlyPassing;
    for (const CorpusCase& c : ReadManifest(corpus / "manifest.tsv")) {
        std::string failure;
        Rgb want;
        if (!ReadPng(corpus / c.reference, want)) {
            failure = "reference picture unreadable";
        } else {
            flash::TFlashPlayer player;
            player.SetMovie((corpus / c.swf).string());
            if (!player.Loaded()) {
                failure = "load failed: " + player.LoadError();
            } else {
                player.SetSize(player.StageWidth(), player.StageHeight());
                player.Play();
                // Play shows the first frame, so frames 3 means two more advances.
                for (int i = 1; i < c.frames; ++i) player.AdvanceFrame();
                platform::TBitmap shot;
                player.PaintTo(shot);
                failure = Compare(FromBitmap(shot), want, c);
            }
        }
        auto& [passed, total] = score[c.kind];
        ++total;
        if (failure.empty()) {
            ++passed;
            // A case that newly passes is only printed; it does not fail the test.
            if (!mustPass.count(c.id)) newlyPassing.push_back(c.id);
        } else {
            std::printf("FAIL %s (%s): %s\n", c.id.c_str(), c.kind.c_str(), failure.c_str());
            if (mustPass.count(c.id)) regressions.push_back(c.id);
        }
    }
    std::printf("corpus score: %s\n", testsupport::ScoreLine(score).c_str());
    for (const std::string& id : newlyPassing) std::printf("passes, not yet in corpus_passing.txt: %s\n", id.c_str());
    // Only cases listed as passing that now fail make the test fail.
    for (const std::string& id : regressions) ADD_FAILURE() << "listed as passing, now fails: " << id;
}

}  // namespace
