// TIFF pictures through libtiff's RGBA reader, one directory per image, read from memory. The
// file's pixel format comes from its sample layout.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "imaging/picture_decoder.h"
#include "platform/exceptions.h"

namespace imaging::internal {

namespace {

// The read position and first error message of a TIFF held in memory. libtiff gets a pointer to it
// both as the client handle and as the error handler's user data, and the vector it points to must
// outlive the open TIFF.
struct MemoryFile {
    const std::vector<uint8_t>* data;
    uint64_t pos = 0;
    std::string error;
};

// Copies at most the bytes left after pos and moves pos on by that many. A request of no bytes, or
// one at or past the end, reads 0.
tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t size)
{
    auto* f = static_cast<MemoryFile*>(h);
    if (size <= 0 || f->pos >= f->data->size())
        return 0;
    const uint64_t n = std::min<uint64_t>(uint64_t(size), f->data->size() - f->pos);
    std::memcpy(buffer, f->data->data() + f->pos, n);
    f->pos += n;
    return static_cast<tmsize_t>(n);
}

// The file is opened only for reading, so a write always reports nothing written.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

// Sets pos from the start, the current position or the end, and returns it. A position past the
// end is kept, and later reads there give 0 bytes.
toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    auto* f = static_cast<MemoryFile*>(h);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = f->pos;
    else if (whence == SEEK_END)
        base = f->data->size();
    f->pos = base + offset;
    return f->pos;
}

// Closing does nothing because the bytes belong to the caller, and MapProc's 0 reports that no
// mapping is available.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->data->size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps only the first message, prefixed by the module name or "TIFF" and cut to 511 characters,
// so Fail reports the earliest error.
int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    auto* f = static_cast<MemoryFile*>(user);
    if (f->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        f->error = std::string(module ? module : "TIFF") + ": " + text;
    }
    return 1;
}

// Warnings are dropped.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// Opens the in-memory TIFF on construction and closes it when destroyed. file_ is declared before
// tif_, so it is destroyed after it; TIFFClose can still reach the procs through &file_.
class TiffFile {
public:
    TiffFile(const std::vector<uint8_t>& data, const TPictureLimits& limits) : file_{&data, 0, {}}
    {
        std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
        // Caps any single libtiff allocation at 4 bytes per pixel of the budget plus 64 KiB; for
        // example, MaxPixels 1,000,000 allows 4,065,536 bytes.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(limits.MaxPixels * 4 + 65536));
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &file_);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &file_);
        // "r" opens for reading and "m" tells libtiff not to memory-map. The handlers get &file_,
        // so their messages land in file_.error.
        tif_.reset(TIFFClientOpenExt("picture", "rm", &file_, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                     MapProc, UnmapProc, options.get()));
        if (!tif_)
            Fail();
    }
    TIFF* get() const { return tif_.get(); }
    // Throws with the first recorded libtiff message, or with a general one when libtiff failed
    // without reporting.
    [[noreturn]] void Fail() const
    {
        throw platform::EInvalidGraphic("TIFF error: " + (file_.error.empty() ? std::string("unreadable file") : file_.error));
    }

private:
    MemoryFile file_;
    std::unique_ptr<TIFF, TiffCloser> tif_;
};

// Bilevel, grey and palette images of up to 8 bits keep their depth (2 bits as 4) and
// colours; everything else is 24 bits, or 32 with alpha.
void FileFormatOf(TIFF* tif, TDecodedImage& image)
{
    // These are the values for tags the file lacks. A missing photometric tag is guessed from the
    // sample count: one sample reads as grey with 0 black, more as RGB.
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_RGB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    uint16_t extra = 0;
    uint16_t* extraKinds = nullptr;
    // Any extra sample makes the format 32-bit, whatever the other tags say.
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
    if (extra > 0) {
        image.FileFormat = platform::TPixelFormat::pf32bit;
        return;
    }
    const auto indexed = [](int depth) {
        return depth == 1 ? platform::TPixelFormat::pf1bit
                          : depth <= 4 ? platform::TPixelFormat::pf4bit : platform::TPixelFormat::pf8bit;
    };
    // (bits & (bits - 1)) is nonzero for depths that are not powers of two. For example, 6 & 5 =
    // 4, so 6 bits becomes 24-bit, while 4 & 3 = 0 keeps 4 bits indexed.
    if (samples != 1 || bits > 8 || (bits & (bits - 1)) != 0) {
        image.FileFormat = platform::TPixelFormat::pf24bit;
    } else if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
        // For example, 2-bit grey gets pf4bit from indexed(2) and a 4-entry grey table.
        image.FileFormat = indexed(bits);
        image.ColorTable = GreyTable(1 << bits);
    } else if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        // A palette image without a colour map cannot keep its colours, so it is read as 24-bit.
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
            image.FileFormat = platform::TPixelFormat::pf24bit;
            return;
        }
        // The map has 1 << bits entries per channel; for example, 4 bits gives 16.
        const int colours = 1 << bits;
        // A map whose values all fit a byte holds 8-bit colours; others are 16-bit.
        bool eightBit = true;
        for (int i = 0; i < colours; ++i)
            eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
        // 16-bit values keep their high byte, so 0xFF00 becomes 0xFF.
        const auto byte = [eightBit](uint16_t v) { return static_cast<uint8_t>(eightBit ? v : v >> 8); };
        image.FileFormat = indexed(bits);
        for (int i = 0; i < colours; ++i)
            image.ColorTable.push_back({byte(blue[i]), byte(green[i]), byte(red[i]), 0});
    } else {
        image.FileFormat = platform::TPixelFormat::pf24bit;
    }
}

}  // namespace

// Counts directories by walking the chain. A count above MaxImages throws, so callers always get a
// count within the limit.
int CountTiffImages(const std::vector<uint8_t>& data, const TPictureLimits& limits)
{
    TiffFile tif(data, limits);
    const int count = static_cast<int>(TIFFNumberOfDirectories(tif.get()));
    if (count > limits.MaxImages)
        throw platform::EInvalidGraphic("TIFF error: too many images");
    return count;
}

TDecodedImage DecodeTiff(const std::vector<uint8_t>& data, int index, const TPictureLimits& limits)
{
    TiffFile tif(data, limits);
    // Fails for an index above MaxImages, tested before TIFFSetDirectory walks the chain, or for a
    // directory libtiff cannot reach; directories count from 0.
    if (index > limits.MaxImages || !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(index)))
        tif.Fail();
    uint32_t width = 0, height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    // Checked before the raster is allocated, since width * height 32-bit words are taken in one
    // block.
    CheckPixelBudget(width, height, limits);
    std::unique_ptr<uint32_t[]> raster(new uint32_t[size_t(width) * height]);
    // TOPLEFT orientation makes raster row 0 the top row. With stopOnError 0, the reader does not
    // stop at the first failing strip or tile.
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster.get(), ORIENTATION_TOPLEFT, 0))
        tif.Fail();

    TDecodedImage result;
    // Pixels are always 32-bit BGRA here; FileFormatOf later records what the file itself held.
    result.Pixels = platform::TBitmap(static_cast<int>(width), static_cast<int>(height), platform::TPixelFormat::pf32bit);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* s = raster.get() + size_t(y) * width;
        uint8_t* d = result.Pixels.ScanLine(static_cast<int>(y));
        for (uint32_t x = 0; x < width; ++x, d += 4) {
            // The RGBA reader hands colours premultiplied by alpha; the bitmap keeps them straight.
            const uint32_t p = s[x];
            const uint32_t a = TIFFGetA(p);
            const auto straight = [a](uint32_t c) {
                // Divides by alpha with rounding and clamps at 255. For example, a = 128 and c =
                // 64 give (16320 + 64) / 128 = 128. Fully transparent pixels become 0.
                return static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a));
            };
            d[0] = straight(TIFFGetB(p));
            d[1] = straight(TIFFGetG(p));
            d[2] = straight(TIFFGetR(p));
            d[3] = static_cast<uint8_t>(a);
        }
    }
    FileFormatOf(tif.get(), result);
    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    // Resolution is kept only with a unit and both tags present; otherwise HorzDpi and VertDpi
    // stay as TDecodedImage sets them.
    if (unit != RESUNIT_NONE && TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xres) &&
        TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yres)) {
        // Per-centimetre values become per inch, so 118.11 px/cm gives about 300 dpi; inch values
        // pass unchanged.
        const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        result.HorzDpi = xres * perInch;
        result.VertDpi = yres * perInch;
    }
    return result;
}

}  // namespace imaging::internal
