// The filters against the reference player: shared corpus movies apply filters to bitmaps
// with their scripts and show the results: blurs, glows, drop shadows, a bevel and a
// convolution on a bitmap the script builds, and displacement maps on the movie's own
// bitmaps. The same bitmaps and filters here must give the same pixels, within a level or
// three.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>

#include "flash/movie/bitmap_decoder.h"
#include "flash/movie/movie_loader.h"
#include "flash/render/bitmap_filters.h"

namespace flash {
namespace {

namespace fs = std::filesystem;

// The reference picture as RGB bytes; empty when the corpus is absent.
struct Picture {
    // Sizes stay zero and rgb stays empty when the PNG cannot be read, which the tests catch with
    // ASSERT_FALSE on rgb.empty().
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Rows are stored one after another at three bytes per pixel, and c picks red, green or blue;
    // with width 4, At(2, 1, 1) reads byte (1 * 4 + 2) * 3 + 1 = 19.
    int At(int x, int y, int c) const { return rgb[(size_t(y) * width + x) * 3 + c]; }
};

// Reads through libpng's simplified API and returns an empty Picture if either the header read or
// the pixel read fails.
Picture ReadPicture(const fs::path& path) {
    Picture p;
    png_image image;
    // The simplified API needs the png_image to be zeroed before png_image_begin_read_from_file.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    // The format must be set after the header is read and before the buffer is sized, so that
    // PNG_IMAGE_SIZE counts three bytes per pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 lets libpng work the stride out from the width and the format.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return p;
    p.width = int(image.width);
    p.height = int(image.height);
    p.rgb = std::move(rgb);
    return p;
}

// Premultiplied pixels laid over an opaque background colour, as the player shows a bitmap.
int Over(uint32_t pixel, int channel, int background) {
    // Channel 0, 1 or 2 shifts by 16, 8 or 0 to reach red, green or blue. Because the pixel is
    // premultiplied, its channel is added as it stands and only the background is weighted by 255
    // - alpha, rounded. For 0xcc660000 over 0xbb (187) on red: 102 + (187 * 51 + 127) / 255 = 102
    // + 37 = 139.
    return int(pixel >> (16 - 8 * channel) & 255) + (background * (255 - int(pixel >> 24)) + 127) / 255;
}

// This is also the width and height of each cell in the reference picture.
constexpr int kSize = 100;  // the script's IMAGE_SIZE

// Each colour channel is scaled by alpha with rounding, so 255 at alpha 204 gives (255 * 204 +
// 127) / 255 = 204.
uint32_t Premultiplied(uint32_t argb) {
    uint32_t a = argb >> 24;
    auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | m(argb >> 16 & 255) << 16 | m(argb >> 8 & 255) << 8 | m(argb & 255);
}

// The script's source: ten by ten cells of colour at alpha 0.8, and a black cross.
std::vector<uint32_t> Source() {
    // Row i sets red and green, and column j sets blue. The int casts truncate, so the cell at i =
    // 0, j = 0 gets alpha 204, red int(229.5) = 229, green 25 and blue 25 before premultiplying.
    std::vector<uint32_t> pixels(kSize * kSize, 0);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            double r = (i + 1) / 10.0, b = (j + 1) / 10.0;
            uint32_t c = uint32_t(int(0.8 * 255)) << 24 | uint32_t(int((1 - r) * 255)) << 16 |
                         uint32_t(int(r * 255)) << 8 | uint32_t(int(b * 255));
            for (int y = i * 10; y < i * 10 + 10; ++y)
                for (int x = j * 10; x < j * 10 + 10; ++x) pixels[y * kSize + x] = Premultiplied(c);
        }
    // The first store draws the vertical bar (columns 48 to 51, rows 5 to 94), and the transposed
    // index draws the horizontal bar across rows 48 to 51. Opaque black is already premultiplied.
    for (int y = 5; y < 95; ++y)
        for (int x = 48; x < 52; ++x) pixels[y * kSize + x] = pixels[x * kSize + y] = 0xff000000;
    return pixels;
}

// Each Cell is one applyFilter call in the script: a label for failure messages, the filter, and
// the destination point.
struct Cell {
    const char* name;
    BitmapFilter filter;
    int destX, destY;
};

TEST(BitmapFiltersReference, ApplyFilterGivesTheReferencePlayersPixels) {
    const fs::path picture =
        fs::path(QZ_CORPUS_DIR) / "dev/ruffle/avm2/bitmapdata_applyfilter_destpoint_edges/expected.png";
    if (!fs::exists(picture)) GTEST_SKIP() << "no reference picture at " << picture;
    const Picture want = ReadPicture(picture);
    ASSERT_FALSE(want.rgb.empty());
    // Cells fill the picture left to right in rows of this many.
    const int columns = want.width / kSize;

    ConvolutionFilter sharpen;
    sharpen.matrixX = sharpen.matrixY = 3;
    // The kernel sums to 1, so flat areas keep their colour.
    sharpen.matrix = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    GlowFilter red;
    red.color = FilterColor{255, 0, 0, 255};
    DropShadowFilter wide;
    wide.blurX = wide.blurY = 4;
    // The script's cells in order; the first shows the source as it is.
    const std::vector<Cell> cells = {
        {"source", ColorMatrixFilter{}, 0, 0},      {"blur", BlurFilter{}, 5, 5},
        {"blur", BlurFilter{}, -10, -10},           {"blur 8, two passes", BlurFilter{8, 8, 2}, -20, -5},
        {"glow", GlowFilter{}, -15, -15},           {"drop shadow", DropShadowFilter{}, -10, -10},
        {"bevel", BevelFilter{}, -10, -10},         {"sharpening convolution", sharpen, -10, -10},
        {"blur", BlurFilter{}, -50, -50},           {"blur", BlurFilter{}, -5, 10},
        {"blur", BlurFilter{}, 10, -5},             {"blur", BlurFilter{}, -99, -99},
        {"red glow", red, -10, -10},                {"drop shadow", wide, -10, -10},
    };
    // The same source feeds every cell.
    const std::vector<uint32_t> source = Source();
    for (size_t k = 0; k < cells.size(); ++k) {
        // The destination starts transparent, so pixels that the filter does not reach show only
        // the checkerboard.
        std::vector<uint32_t> result(kSize * kSize, 0);
        ApplyFilterToBitmap(PixelView{kSize, kSize, kSize, const_cast<uint32_t*>(source.data())},
                            PixelRect{0, 0, kSize, kSize}, PixelView{kSize, kSize, kSize, result.data()},
                            cells[k].destX, cells[k].destY, cells[k].filter);
        // Cell k sits at column k % columns and row k / columns; with 5 columns, k = 7 lands at
        // (200, 100).
        const int left = int(k % columns) * kSize, top = int(k / columns) * kSize;
        int worst = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Shown over the script's checkerboard of 9-pixel squares.
                const int sx = left + x, sy = top + y;
                // The squares use picture coordinates, not cell coordinates, so the pattern runs
                // on unbroken across cells; (20, 5) gives 2 + 0, which is even, so 0xbb.
                const int back = (sx / 9 + sy / 9) % 2 == 0 ? 0xbb : 0xee;
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(Over(result[y * kSize + x], c, back) - want.At(sx, sy, c)));
            }
        // A tolerance of three levels on any channel of any pixel in the cell.
        EXPECT_LE(worst, 3) << cells[k].name << " at " << cells[k].destX << "," << cells[k].destY;
    }
}

TEST(BitmapFiltersReference, DisplacementMapGivesTheReferencePlayersPixels) {
    const fs::path folder = fs::path(QZ_CORPUS_DIR) / "dev/ruffle/visual/filters/displacement_map_through_applyFilter";
    if (!fs::exists(folder / "expected.png")) GTEST_SKIP() << "no reference picture in " << folder;
    const Picture want = ReadPicture(folder / "expected.png");
    ASSERT_FALSE(want.rgb.empty());
    // The movie supplies both the displacement maps and the sources as its own bitmap characters.
    auto movie = LoadMovieFile((folder / "movie.swf").string(), MovieLimits{});
    auto bitmap = [&](uint16_t id) {
        // A character that is missing or is not a bitmap yields an empty DecodedBitmap, which the
        // ASSERT_GT checks on width then stop at.
        const auto* b = std::get_if<BitmapCharacter>(movie->Find(id));
        return b ? DecodeBitmap(b->tagCode, b->data, {}, 1 << 20) : DecodedBitmap{};
    };
    // By the movie's symbol classes: the maps are 4 and 3, the sources 2 and 1.
    struct Run {
        uint16_t map, source;
        int scale, height, left, top;
    };
    // The first run is map 4 over source 2 at scale 200: a 175 by 175 rectangle at the picture's
    // origin.
    std::vector<Run> runs = {{4, 2, 200, 175, 0, 0}};
    // Ten more runs use map 3 over source 1 at scales 200 to 290. Each is 20 rows tall at x 180,
    // placed 2 pixels lower per step of 10, so scale 250 sits at top 100.
    for (int scale = 200; scale < 300; scale += 10) runs.push_back({3, 1, scale, 20, 180, (scale - 200) * 2});
    for (const Run& r : runs) {
        DecodedBitmap map = bitmap(r.map), source = bitmap(r.source);
        ASSERT_GT(map.width, 0);
        ASSERT_GT(source.width, 0);
        DisplacementMapFilter f;
        auto image = std::make_shared<DisplacementMapImage>();
        image->width = map.width;
        image->height = map.height;
        image->pixels = map.pixels;
        f.map = image;
        f.componentX = 1;  // red
        f.componentY = 2;  // green
        f.scaleX = f.scaleY = r.scale;
        // The filter works in place on a copy of the source, so pixels outside the rectangle keep
        // the source's own values, as they do in the picture.
        std::vector<uint32_t> result = source.pixels;
        PixelView view{source.width, source.height, source.width, result.data()};
        ApplyFilterToBitmap(view, PixelRect{0, 0, 175, r.height}, view, 0, 0, f);
        int worst = 0;
        // Rows past the bottom of the reference picture are not compared.
        for (int y = 0; y < source.height && r.top + y < want.height; ++y)
            for (int x = 0; x < source.width; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(Over(result[size_t(y) * source.width + x], c, 255) -
                                                     want.At(r.left + x, r.top + y, c)));
        EXPECT_LE(worst, 3) << "scale " << r.scale;
    }
}

// The movie's one bitmap (its Image class), for the blur movies.
DecodedBitmap MovieImage(const fs::path& movie) {
    // The blur movies keep their one bitmap under character id 1.
    auto loaded = LoadMovieFile(movie.string(), MovieLimits{});
    const auto* b = std::get_if<BitmapCharacter>(loaded->Find(1));
    return b ? DecodeBitmap(b->tagCode, b->data, {}, 1 << 20) : DecodedBitmap{};
}

// The largest difference between pixels laid at (left, top) over an opaque background and
// the picture there.
int Worst(const Picture& want, const std::vector<uint32_t>& pixels, int width, int height, int left, int top,
          int background) {
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int px = left + x, py = top + y;
            // Pixels that fall outside the picture are skipped, so a negative left, as in the
            // placed blur below, is allowed.
            if (px < 0 || py < 0 || px >= want.width || py >= want.height) continue;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(Over(pixels[size_t(y) * width + x], c, background) - want.At(px, py, c)));
        }
    return worst;
}

TEST(BitmapFiltersReference, FractionalBlursGiveTheReferencePlayersPixels) {
    const fs::path folder = fs::path(QZ_CORPUS_DIR) / "dev/ruffle/visual/filters/blur_fractional";
    if (!fs::exists(folder / "expected.png")) GTEST_SKIP() << "no reference picture in " << folder;
    const Picture want = ReadPicture(folder / "expected.png");
    const DecodedBitmap image = MovieImage(folder / "movie.swf");
    ASSERT_EQ(image.width, 80);
    // Cell (column, row) shows the image blurred across by row + column / 10.
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column) {
            std::vector<uint32_t> pixels = image.pixels;
            PixelView view{80, 80, 80, pixels.data()};
            // Row 3, column 4 gives a horizontal blur of 3.4.
            const double blur = row + column * 0.1;
            ApplyFilterToBitmap(view, PixelRect{0, 0, 80, 80}, view, 0, 0, BlurFilter{blur, 1, 1}, true);
            EXPECT_LE(Worst(want, pixels, 80, 80, column * 80, row * 80, 255), 3) << "blur " << blur;
        }
}

TEST(BitmapFiltersReference, BlurPassesGiveTheReferencePlayersPixels) {
    const fs::path folder = fs::path(QZ_CORPUS_DIR) / "dev/ruffle/visual/filters/blur_pass_scaling";
    if (!fs::exists(folder / "expected.png")) GTEST_SKIP() << "no reference picture in " << folder;
    const Picture want = ReadPicture(folder / "expected.png");
    const DecodedBitmap image = MovieImage(folder / "movie.swf");
    ASSERT_EQ(image.width, 80);
    // The loop includes quality 0, where both the filtered copy and the repeated copy must match
    // the unblurred image.
    for (int i = 0; i < 10; ++i) {
        // Columns are 100 pixels apart, starting at x 10.
        const int left = i * 100 + 10;
        // Quality i through applyFilter, and quality 1 applied i times: the same picture.
        std::vector<uint32_t> once = image.pixels, repeated = image.pixels;
        PixelView onceView{80, 80, 80, once.data()}, repeatedView{80, 80, 80, repeated.data()};
        // The image has no alpha: a bitmap without transparency.
        ApplyFilterToBitmap(onceView, PixelRect{0, 0, 80, 80}, onceView, 0, 0, BlurFilter{7, 1, i}, true);
        // For i = 0 this loop does not run, so the copy stays as the original image.
        for (int k = 0; k < i; ++k)
            ApplyFilterToBitmap(repeatedView, PixelRect{0, 0, 80, 80}, repeatedView, 0, 0, BlurFilter{7, 1, 1}, true);
        // The three variants sit in picture rows at y 10, 110 and 210, over black.
        EXPECT_LE(Worst(want, once, 80, 80, left, 10, 0), 3) << "quality " << i;
        EXPECT_LE(Worst(want, repeated, 80, 80, left, 110, 0), 3) << i << " times";
        // As a placed bitmap's filter, the blur spreads beyond the bitmap's own pixels.
        std::vector<BitmapFilter> filters = {BlurFilter{7, 1, i}};
        FilterSpread s = SpreadOf(filters);
        // The buffer is widened by the blur's reach on each side, and the image is copied in at
        // s.left with transparent margins that the blur can spill into.
        const int w = 80 + s.left + s.right;
        std::vector<uint32_t> placed(size_t(w) * 80, 0);
        for (int y = 0; y < 80; ++y)
            std::memcpy(&placed[size_t(y) * w + s.left], &image.pixels[size_t(y) * 80], 80 * 4);
        FilterSpace space;
        // These fields tell the filter which columns of the wider buffer hold the bitmap itself.
        space.sourceX = s.left;
        space.sourceWidth = 80;
        ApplyFilter(PixelView{w, 80, w, placed.data()}, filters[0], space);
        // Shifting left by s.left lines the bitmap's own pixels up with the same column in the
        // picture.
        EXPECT_LE(Worst(want, placed, w, 80, left - s.left, 210, 0), 3) << "placed, quality " << i;
    }
}

TEST(BitmapFiltersReference, FilterRectGrowsByTheSpread) {
    const PixelRect source{0, 0, 100, 100};
    const struct {
        const char* name;
        BitmapFilter filter;
        PixelRect expected;
    } cases[] = {
        {"blur", BlurFilter{}, {-2, -2, 104, 104}},
        {"shadow: the blur, and the whole pixels of the move", DropShadowFilter{}, {-2, -2, 106, 106}},
        {"colour matrix", ColorMatrixFilter{}, {0, 0, 100, 100}},
    };
    // The default blur grows the rect by 2 on every side (100 + 2 + 2 = 104). The default shadow
    // keeps that origin but adds 2 more on the right and bottom, and the colour matrix leaves the
    // rect as it was.
    for (const auto& c : cases) {
        PixelRect r = FilterRect(source, c.filter);
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_EQ(r.height, c.expected.height) << c.name;
    }
}

}  // namespace
}  // namespace flash
