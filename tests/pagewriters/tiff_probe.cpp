/*
 * Reads TIFF files back in two independent ways: a byte-level walk of a little-endian file's
 * directory chain, for exact layout checks, and libtiff's decoding of every page, for what an
 * ordinary reader sees. ParseTiff follows each directory's next pointer until it reaches zero,
 * reading 12-byte entries after a 16-bit count. ReadTiffWithLibtiff points a file-scope string at
 * the caller's error text while libtiff runs, so that the installed handlers append to it. Before
 * returning, it removes the handlers and clears that pointer.
 */
#include "tiff_probe.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include <tiffio.h>

#include "page_fixtures.h"

namespace pagetest {

const TIfdEntry* TIfd::Find(uint16_t tag) const
{
    for (const TIfdEntry& e : Entries) {
        if (e.Tag == tag)
            return &e;
    }
    return nullptr;
}

std::vector<TIfd> ParseTiff(const std::vector<uint8_t>& bytes)
{
    // A valid header is "II" followed by 42 as a 16-bit number, so big-endian files and anything
    // shorter than 8 bytes raise here.
    if (bytes.size() < 8 || bytes[0] != 'I' || bytes[1] != 'I' || Get16(bytes, 2) != 42)
        throw std::runtime_error("not a little-endian TIFF");
    std::vector<TIfd> ifds;
    uint32_t offset = Get32(bytes, 4);
    while (offset != 0) {
        // Caps the number of directories, so a chain that points back into itself raises instead
        // of looping forever.
        if (ifds.size() > 10000)
            throw std::runtime_error("directory loop");
        TIfd ifd;
        ifd.Offset = offset;
        const uint16_t n = Get16(bytes, offset);
        for (uint16_t i = 0; i < n; ++i) {
            // Each entry is 12 bytes: tag, type, count, then the 4-byte value or offset. For
            // example, entry 2 of a directory at 100 starts at 100 + 2 + 24 = 126.
            const size_t at = offset + 2 + 12u * i;
            ifd.Entries.push_back({Get16(bytes, at), Get16(bytes, at + 2), Get32(bytes, at + 4), Get32(bytes, at + 8)});
        }
        // The next-directory pointer sits right after the last entry; zero ends the loop.
        ifd.Next = Get32(bytes, offset + 2 + 12u * n);
        offset = ifd.Next;
        ifds.push_back(std::move(ifd));
    }
    return ifds;
}

namespace {

std::string* gLibtiffErrors = nullptr;

void CollectTiffError(const char* module, const char* format, va_list args)
{
    if (gLibtiffErrors == nullptr)
        return;
    char buf[1024];
    std::vsnprintf(buf, sizeof buf, format, args);
    *gLibtiffErrors += std::string(module != nullptr ? module : "") + ": " + buf + "\n";
}

}  // namespace

std::vector<TTiffPage> ReadTiffWithLibtiff(const std::string& path, std::string& error)
{
    error.clear();
    // libtiff reports through global handlers that take no user pointer, so this file-scope
    // pointer is how CollectTiffError reaches the caller's string.
    gLibtiffErrors = &error;
    TIFFSetErrorHandler(CollectTiffError);
    TIFFSetWarningHandler(CollectTiffError);
    std::vector<TTiffPage> pages;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif != nullptr) {
        do {
            TTiffPage page;
            uint32_t w = 0, h = 0;
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
            page.Width = static_cast<int>(w);
            page.Height = static_cast<int>(h);
            page.Rgba.resize(static_cast<size_t>(w) * h);
            // A page that fails to decode is noted but still pushed, so page indices in the result
            // stay aligned with the file.
            if (!TIFFReadRGBAImageOriented(tif, w, h, page.Rgba.data(), ORIENTATION_TOPLEFT, 0))
                error += "page " + std::to_string(pages.size()) + " did not decode\n";
            pages.push_back(std::move(page));
        } while (TIFFReadDirectory(tif));
        TIFFClose(tif);
    } else if (error.empty()) {
        error = "TIFFOpen failed";
    }
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    // With the pointer cleared, any later call to CollectTiffError returns at once instead of
    // writing into a string that may no longer exist.
    gLibtiffErrors = nullptr;
    return pages;
}

}  // namespace pagetest
