/*
 * Reads the converter's JPEG, PNG, TIFF and PDF outputs back into 24-bit bitmaps with decoders
 * outside the converter. JPEG goes through djpeg into a PPM file beside the input, which is parsed
 * and then deleted. ReferenceJpegRoundTrip and ReadPdfImages both reuse DecodeJpeg on files that
 * cjpeg or pdfimages write first. PNG is read with libpng, and TIFF through the libtiff probe.
 * Every decoder writes each pixel to the bitmap rows in B, G, R byte order, reversing the R, G, B
 * order of its source.
 */
#include "output_decoders.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "pagewriters/tiff_probe.h"
#include "support/test_files.h"

namespace apptest {

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

// Binary PPM (P6, maxval 255) as djpeg writes it.
platform::TBitmap ParsePpm(const std::vector<uint8_t>& data)
{
    size_t pos = 0;
    // Skips whitespace and '#' comments up to the line end, then gathers bytes up to the next
    // whitespace; at the end of the data it returns an empty string.
    auto token = [&] {
        while (pos < data.size() && (std::isspace(data[pos]) || data[pos] == '#')) {
            if (data[pos] == '#')
                while (pos < data.size() && data[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        std::string t;
        while (pos < data.size() && !std::isspace(data[pos]))
            t += static_cast<char>(data[pos++]);
        return t;
    };
    if (token() != "P6")
        throw std::runtime_error("not a binary PPM");
    // std::stoi throws std::invalid_argument on an empty or non-numeric token.
    const int w = std::stoi(token()), h = std::stoi(token()), maxval = std::stoi(token());
    // Steps over the single whitespace byte that ends the header. Calling token() instead would
    // also skip raster bytes that happen to look like whitespace.
    ++pos;
    // For example, a 4 x 2 image needs 4 * 2 * 3 = 24 raster bytes after the header.
    if (maxval != 255 || data.size() < pos + size_t(w) * h * 3)
        throw std::runtime_error("unexpected PPM");
    platform::TBitmap b(w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x, pos += 3) {
            // PPM stores R, G, B, so the byte order is reversed into the row.
            row[x * 3] = data[pos + 2];
            row[x * 3 + 1] = data[pos + 1];
            row[x * 3 + 2] = data[pos];
        }
    }
    return b;
}

}  // namespace

bool HaveDecoder(const std::string& program) { return testsupport::HaveTool(program); }

platform::TBitmap DecodeJpeg(const std::string& path)
{
    // For "a.jpg" the intermediate file is "a.jpg.ppm".
    const std::string ppm = path + ".ppm";
    const auto r = RunCommand("djpeg -pnm -outfile " + ShellQuote(ppm) + " " + ShellQuote(path));
    if (r.exitCode != 0)
        throw std::runtime_error("djpeg failed on " + path + ": " + r.output);
    platform::TBitmap b = ParsePpm(testsupport::ReadFileBytes(ppm));
    std::filesystem::remove(ppm);
    return b;
}

platform::TBitmap ReferenceJpegRoundTrip(const std::string& bmpPath, int quality)
{
    const std::string jpg = bmpPath + ".reference.jpg";
    // The -sample 2x2 option halves the chroma resolution in both directions.
    const auto r = RunCommand("cjpeg -quality " + std::to_string(quality) + " -sample 2x2 -outfile " +
                              ShellQuote(jpg) + " " + ShellQuote(bmpPath));
    if (r.exitCode != 0)
        throw std::runtime_error("cjpeg failed on " + bmpPath + ": " + r.output);
    platform::TBitmap b = DecodeJpeg(jpg);
    std::filesystem::remove(jpg);
    return b;
}

TPngFile ReadPng(const std::string& path)
{
    // The file is closed with std::fclose on every exit, including the throw in the setjmp branch.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f)
        throw std::runtime_error("cannot open " + path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    TPngFile result;
    std::vector<uint8_t> rows;
    std::vector<png_bytep> pointers;
    // From here on, libpng longjmps back to this point on any error; the structs are freed and the
    // error becomes an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("libpng rejected " + path);
    }
    png_init_io(png, f.get());
    png_read_info(png, info);
    const int w = static_cast<int>(png_get_image_width(png, info));
    const int h = static_cast<int>(png_get_image_height(png, info));
    result.ColorType = png_get_color_type(png, info);
    result.BitDepth = png_get_bit_depth(png, info);
    result.Interlace = png_get_interlace_type(png, info);
    png_color_16p trns = nullptr;
    // The tRNS colour is read from the untransformed header, and only for plain RGB images.
    if (result.ColorType == PNG_COLOR_TYPE_RGB && png_get_tRNS(png, info, nullptr, nullptr, &trns) && trns)
        result.TransparentRgb = platform::RGB(uint8_t(trns->red), uint8_t(trns->green), uint8_t(trns->blue));
    if (result.ColorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (result.BitDepth == 16)
        png_set_strip_16(png);
    // Refreshes the row size and channel count so they reflect the palette expansion and 16-bit
    // stripping.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    rows.resize(rowBytes * size_t(h));
    pointers.resize(size_t(h));
    for (int y = 0; y < h; ++y)
        pointers[size_t(y)] = rows.data() + rowBytes * size_t(y);
    png_read_image(png, pointers.data());
    png_read_end(png, nullptr);
    // The channel count is 3 for RGB or 4 with alpha; the copy below reads only the first three
    // bytes of each pixel.
    const int channels = png_get_channels(png, info);
    png_destroy_read_struct(&png, &info, nullptr);

    result.Pixels = platform::TBitmap(w, h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = rows.data() + rowBytes * size_t(y);
        uint8_t* dst = result.Pixels.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            dst[x * 3] = src[x * channels + 2];
            dst[x * 3 + 1] = src[x * channels + 1];
            dst[x * 3 + 2] = src[x * channels];
        }
    }
    return result;
}

std::vector<platform::TBitmap> ReadTiffPages(const std::string& path, std::string& error)
{
    std::vector<platform::TBitmap> pages;
    for (const pagetest::TTiffPage& p : pagetest::ReadTiffWithLibtiff(path, error)) {
        platform::TBitmap b(p.Width, p.Height);
        for (int y = 0; y < p.Height; ++y) {
            uint8_t* row = b.ScanLine(y);
            for (int x = 0; x < p.Width; ++x) {
                // The red byte sits lowest and the blue byte at bits 16 to 23, so row[x * 3]
                // receives blue.
                const uint32_t abgr = p.Pixel(x, y);
                row[x * 3] = uint8_t(abgr >> 16);
                row[x * 3 + 1] = uint8_t(abgr >> 8);
                row[x * 3 + 2] = uint8_t(abgr);
            }
        }
        pages.push_back(std::move(b));
    }
    return pages;
}

std::vector<platform::TBitmap> ReadPdfImages(const std::string& pdf, const std::string& workFolder)
{
    const std::string prefix = workFolder + "/img";
    // With -j, pdfimages keeps DCT images as .jpg files; any other image kind is written in
    // another format, and the loop below rejects it.
    const auto r = RunCommand("pdfimages -j " + ShellQuote(pdf) + " " + ShellQuote(prefix));
    if (r.exitCode != 0)
        throw std::runtime_error("pdfimages failed: " + r.output);
    std::vector<std::string> files;
    // Every file starting with "img-" is taken, so the work folder must hold no unrelated files
    // with that prefix.
    for (const auto& e : std::filesystem::directory_iterator(workFolder))
        if (e.path().filename().string().rfind("img-", 0) == 0)
            files.push_back(e.path().string());
    // Directory iteration order is unspecified; sorting the zero-padded numbered names restores
    // extraction order.
    std::sort(files.begin(), files.end());
    std::vector<platform::TBitmap> images;
    for (const auto& f : files) {
        if (!f.ends_with(".jpg"))
            throw std::runtime_error("not a JPEG image in the PDF: " + f);
        images.push_back(DecodeJpeg(f));
    }
    return images;
}

}  // namespace apptest
