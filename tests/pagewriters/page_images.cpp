/*
 * Builds deterministic page images for the compression tests and the pixel lists that decoded
 * output is checked against. FaxPattern lays out runs row by row on a 1-bit image, then appends a
 * repeating cycle of eight kinds of rows driven by a fixed-seed generator. The other patterns fill
 * 24-bit scanlines directly from x and y. ExpectedRgba and DifferentPixels compare decoded pixels
 * with the source in the packed R, G, B, A byte order.
 */
#include "page_images.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace pagetest {

namespace {

// Clips runs that spill past the right edge, since several generated run lengths may overshoot the
// width.
void Paint(platform::TBitmap& image, int y, int x, bool white)
{
    if (x < image.Width())
        image.SetPixelIndex(x, y, white ? 1 : 0);
}

}  // namespace

platform::TBitmap FaxPattern(int width, int height)
{
    // Every terminating and make-up length in both colours: each length twice in a row
    // (white, then black), laid out over as many rows as they take.
    struct TRun {
        int Length;
        bool White;
    };
    std::vector<TRun> runs;
    // Lengths 0 to 63 each appear as a white run and then as a black run.
    for (int r = 0; r < 64; ++r)
        runs.push_back({r, true}), runs.push_back({r, false});
    for (int k = 1; k <= 41; ++k) {
        // Lengths with a remainder, so each needs both a make-up and a terminating code: k = 1
        // gives 77 and k = 40 gives 2568; lengths over width are dropped.
        const int length = 64 * k + (k * 13) % 64;
        if (length <= width)
            runs.push_back({length, true}), runs.push_back({length, false});
    }
    std::vector<std::vector<int>> rows;  // run lengths, white first
    size_t next = 0;
    while (next < runs.size()) {
        std::vector<int> row;
        int x = 0;
        // Rows always begin with a white run, so a row whose first run is black gets an empty
        // white run first.
        if (!runs[next].White)
            row.push_back(0);
        while (next < runs.size() && x + runs[next].Length <= width) {
            row.push_back(runs[next].Length);
            x += runs[next++].Length;
        }
        // The rest of the row, possibly 0, closes it as a run in the next colour.
        row.push_back(width - x);
        rows.push_back(row);
    }

    // At least eight extra rows, so each kind of row in the switch below appears at least once.
    platform::TBitmap image(width, std::max<int>(height, static_cast<int>(rows.size()) + 8),
                            platform::TPixelFormat::pf1bit);  // white
    // A fixed seed keeps the image, and so the encoded output, the same on every run.
    std::mt19937 rng(11);
    for (int y = 0; y < image.Height(); ++y) {
        int x = 0;
        bool white = true;
        if (y < static_cast<int>(rows.size())) {
            for (int length : rows[static_cast<size_t>(y)]) {
                for (int i = 0; i < length; ++i)
                    Paint(image, y, x++, white);
                white = !white;
            }
            continue;
        }
        // Case 0 first shifts the last pattern row; later cycles shift the row before them.
        switch ((y - static_cast<int>(rows.size())) % 8) {
        case 0:
        case 1: {
            // The row above shifted right by one or three pixels.
            const int shift = (y - static_cast<int>(rows.size())) % 8 == 0 ? 1 : 3;
            // Pixels at the left that the shift uncovers become black (index 0).
            for (x = 0; x < width; ++x)
                image.SetPixelIndex(x, y, x < shift ? 0 : image.GetPixelIndex(x - shift, y - 1));
            break;
        }
        case 2:
            for (x = 0; x < width; ++x)
                image.SetPixelIndex(x, y, static_cast<int>(rng() & 1));
            break;
        case 3:
            // Black runs longer than the longest make-up code.
            white = false;
            while (x < width) {
                // White gaps of 64 to 163 pixels and black runs of 2561 to 5060 pixels.
                const int length = white ? 64 + static_cast<int>(rng() % 100) : 2561 + static_cast<int>(rng() % 2500);
                for (int i = 0; i < length; ++i)
                    Paint(image, y, x++, white);
                white = !white;
            }
            break;
        case 4:
            // Isolated black pixels: pass modes against the row above.
            for (x = 0; x < width; x += 37 + static_cast<int>(rng() % 50))
                image.SetPixelIndex(x, y, 0);
            break;
        case 5:
            image.SetPixelIndex(width - 1, y, 0);
            break;
        case 6:
            break;  // all white under a busy row
        default:
            // Runs of geometric lengths, starting black.
            white = false;
            while (x < width) {
                // At least 1 pixel, averaging about 20.
                const int length = 1 + std::geometric_distribution<int>(0.05)(rng);
                for (int i = 0; i < length; ++i)
                    Paint(image, y, x++, white);
                white = !white;
            }
            break;
        }
    }
    return image;
}

platform::TBitmap ColourPattern(int width, int height)
{
    platform::TBitmap image(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(y * 11);
            p[2] = static_cast<uint8_t>((x ^ y) * 3);
        }
    }
    return image;
}

platform::TBitmap GreyPattern(int width, int height, int levels)
{
    platform::TBitmap image(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const int level = (x + 3 * y) % levels;
            // levels must be at least 2; with 5 levels, level 2 gives 2 * 255 / 4 = 127.
            p[0] = p[1] = p[2] = static_cast<uint8_t>(level * 255 / (levels - 1));
        }
    }
    return image;
}

platform::TBitmap FewColours(int width, int height, int colours)
{
    platform::TBitmap image(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            // c cycles through 0 to colours - 1 in row-major order; the green byte 255 - c alone
            // tells up to 256 of them apart.
            const int c = (x + y * width) % colours;
            p[0] = static_cast<uint8_t>(c * 37);
            p[1] = static_cast<uint8_t>(255 - c);
            p[2] = static_cast<uint8_t>(c * 5 + 7);
        }
    }
    return image;
}

std::vector<uint32_t> ExpectedRgba(const platform::TBitmap& image)
{
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(image.Width()) * image.Height());
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const platform::TColor c = image.GetPixel(x, y);
            // Red goes in the low byte, then green and blue, with alpha 255 on top, so opaque red
            // is 0xFF0000FF.
            out.push_back(platform::GetRValue(c) | (uint32_t{platform::GetGValue(c)} << 8) |
                          (uint32_t{platform::GetBValue(c)} << 16) | 0xFF000000u);
        }
    return out;
}

int DifferentPixels(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int tolerance)
{
    // -1 marks lists of different lengths.
    if (got.size() != want.size())
        return -1;
    int count = 0;
    // Alpha is compared too, and a pixel counts once however many of its channels differ.
    for (size_t i = 0; i < got.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int((got[i] >> shift) & 0xFF) - int((want[i] >> shift) & 0xFF)) > tolerance) {
                ++count;
                break;
            }
    return count;
}

}  // namespace pagetest
