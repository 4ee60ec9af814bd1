/*
 * Builds small picture files in memory for the loader tests, using libpng, giflib and libtiff
 * rather than the code under test. PNG and GIF bytes go straight into vectors; the PNG gets a
 * hand-made pHYs chunk spliced in when a resolution is wanted. The TIFF is written to a scratch
 * file and read back. Icon files are put together by hand from the bitmap's own BMP data plus a
 * 1-bit mask, then wrapped in an icon directory. TempDir makes one private folder per test program
 * on first use; WriteTemp stores the bytes there.
 */
#include "picture_fixtures.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <stdexcept>

#include "platform/streams.h"

namespace imaging::testing {

namespace {

// Appends x most significant byte first, as PNG chunk fields require; 9 becomes 00 00 00 09.
void PutBe32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

// giflib's output callback: UserData is the vector passed to EGifOpen. Returning n reports every
// byte as written.
int WriteToVector(GifFileType* gif, const GifByteType* data, int n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// Reads one byte at a time until EOF; only used for the small TIFF fixture.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot read " + path);
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

}  // namespace

// A private folder for the test's files, removed when the test program ends.
struct Folder {
    // Starts as a mkdtemp template; after the constructor it holds the created folder's path.
    std::string path;
    Folder()
    {
        path = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/qzimgXXXXXX");
        // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer.
        if (!mkdtemp(path.data()))
            throw std::runtime_error("mkdtemp failed");
    }
    ~Folder()
    {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path, ec);
    }
};

std::string TempDir()
{
    // A function-local static: the folder is made on the first call, shared by every later call,
    // and removed when the program exits.
    static Folder folder;
    return folder.path;
}

std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = TempDir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // Throws when the file cannot be opened or not every byte is written.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        throw std::runtime_error("cannot write " + path);
    std::fclose(f);
    return path;
}

std::vector<uint8_t> IconBitmapImage(const platform::TBitmap& colour, const std::vector<int>& seeThrough)
{
    platform::TMemoryStream stream;
    colour.SaveToStream(stream);
    // Drops the 14-byte BMP file header so the image starts with its info header.
    std::vector<uint8_t> image(stream.Data().begin() + 14, stream.Data().end());
    // The info header's height field at offset 8 is rewritten little-endian as twice the height,
    // because the icon image holds the colour rows and the mask rows; a height of 2 is stored as
    // 4.
    const uint32_t doubled = static_cast<uint32_t>(colour.Height() * 2);
    for (int i = 0; i < 4; ++i)
        image[8 + i] = uint8_t(doubled >> (8 * i));
    // Mask rows bottom-up, each padded to 4 bytes.
    const size_t row = static_cast<size_t>(platform::DibRowBytes(colour.Width(), 1));
    std::vector<uint8_t> mask(row * static_cast<size_t>(colour.Height()), 0);
    for (int p : seeThrough) {
        const int x = p % colour.Width(), y = p / colour.Width();
        // Bitmap rows are stored bottom-up and the leftmost pixel is the high bit. For width 4 and
        // height 2, p = 4 gives x = 0, y = 1, so bit 0x80 is set in mask row 0.
        mask[row * static_cast<size_t>(colour.Height() - 1 - y) + static_cast<size_t>(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
    image.insert(image.end(), mask.begin(), mask.end());
    return image;
}

std::vector<uint8_t> IcoFile(const std::vector<std::vector<uint8_t>>& images)
{
    auto put16 = [](std::vector<uint8_t>& v, uint32_t x) { v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8)); };
    auto put32 = [&](std::vector<uint8_t>& v, uint32_t x) { put16(v, x & 0xFFFF), put16(v, x >> 16); };
    std::vector<uint8_t> file;
    // Icon header: a reserved 0, type 1 and the image count, each 16-bit little-endian.
    put16(file, 0);
    put16(file, 1);
    put16(file, static_cast<uint32_t>(images.size()));
    // The first image starts after the 6-byte header and one 16-byte entry per image; with two
    // images that is 38.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (const auto& image : images) {
        // Width, height, colours and planes are hints; readers take the image's own header.
        file.insert(file.end(), {16, 16, 0, 0});
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<uint32_t>(image.size()));
        put32(file, offset);
        // Each following image starts where the previous one ended, in the same order as the
        // entries.
        offset += static_cast<uint32_t>(image.size());
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());
    return file;
}

std::vector<uint8_t> PngFile(int w, int h, const std::vector<Rgba>& pixels, uint32_t pixelsPerMetre)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This first call only measures the encoded size; the second encodes into a buffer of that
    // size, and resize trims to the bytes actually used.
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("png size");
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("png write");
    out.resize(size);
    if (pixelsPerMetre) {
        std::vector<uint8_t> chunk;
        // The chunk length 9 counts the data only: two 4-byte densities and the unit byte.
        PutBe32(chunk, 9);
        const size_t typeAt = chunk.size();
        for (char c : std::string("pHYs"))
            chunk.push_back(uint8_t(c));
        PutBe32(chunk, pixelsPerMetre);
        PutBe32(chunk, pixelsPerMetre);
        // Unit 1 means pixels per metre.
        chunk.push_back(1);
        // The CRC covers the type and the data but not the length, hence the start at typeAt.
        PutBe32(chunk, uint32_t(crc32(0, chunk.data() + typeAt, uInt(chunk.size() - typeAt))));
        // 33 is the 8-byte signature plus the 25-byte IHDR chunk (4 length, 4 type, 13 data, 4
        // CRC), so pHYs comes straight after IHDR.
        out.insert(out.begin() + 33, chunk.begin(), chunk.end());  // after the signature and IHDR
    }
    return out;
}

std::vector<uint8_t> GifFile(int w, int h, const std::vector<Rgba>& palette, const std::vector<GifFrame>& frames)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    if (!gif)
        throw std::runtime_error("gif open");
    std::vector<GifColorType> colours;
    for (const Rgba& c : palette)
        colours.push_back({c.r, c.g, c.b});
    // A GIF colour table must have a power-of-two size of at least 2; 3 colours give 4, 1 gives 2.
    // The extra entries are black.
    int size = 2;
    while (size < int(colours.size()))
        size *= 2;
    colours.resize(size_t(size), {0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(size, colours.data());
    // Requests GIF89a, which the graphics control extensions need.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    for (const GifFrame& f : frames) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = f.disposal;
        gcb.TransparentColor = f.transparent;
        GifByteType ext[4];
        // Each frame gets a graphics control extension carrying its disposal mode and transparent
        // index (-1 for none).
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
        // Frames are written without a local palette, so they all use the global one.
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr);
        std::vector<GifPixelType> row(size_t(f.width));
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x)
                row[size_t(x)] = f.indices[size_t(y * f.width + x)];
            EGifPutLine(gif, row.data(), f.width);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

std::vector<uint8_t> TiffFile(int w, int h, const std::vector<Rgba>& pageColours, float dpi)
{
    // libtiff writes to a path, so the pages go to a scratch file named after the process id,
    // which is read back and deleted.
    const std::string path = TempDir() + "/fixture_" + std::to_string(getpid()) + ".tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        throw std::runtime_error("tiff open");
    for (const Rgba& c : pageColours) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The whole page is one strip of h rows.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
        if (dpi > 0) {
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi);
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        }
        std::vector<uint8_t> row(size_t(w) * 3);
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = c.r;
            row[size_t(x) * 3 + 1] = c.g;
            row[size_t(x) * 3 + 2] = c.b;
        }
        for (int y = 0; y < h; ++y)
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        // Closes the current page so the next loop pass starts a new one; the page count equals
        // pageColours.size().
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    std::vector<uint8_t> bytes = ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

}  // namespace imaging::testing
