// BMP files for TBitmap: BITMAPFILEHEADER + BITMAPINFOHEADER, rows bottom-up unless the
// height is negative. The reader checks every size against the stream before allocating.
#include <cstring>
#include <limits>

#include "platform/bitmap.h"
#include "platform/delphi_math.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace platform {

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr double kInchesPerMetre = 39.3700787;

// These read the little-endian fields of the file headers; Put16 and Put32 write them back in the
// same byte order.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24); }

// Every format problem found while reading raises EInvalidGraphic with this prefix.
[[noreturn]] void Bad(const std::string& why) { throw EInvalidGraphic("Bitmap image is not valid: " + why); }

// Counts the zero bits below a mask's lowest set bit; for example, 0x03E0 gives 5, and a zero mask
// gives 0.
int ShiftOf(uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

}  // namespace

void TBitmap::LoadFromStream(TStream& stream)
{
    // File offsets are taken relative to where the stream stands now, so a BMP that starts partway
    // into a stream also loads.
    const int64_t start = stream.Position();
    const int64_t available = stream.Size() - start;
    uint8_t fh[14];
    if (available < 14 || stream.Read(fh, 14) != 14)
        Bad("file too short");
    if (fh[0] != 'B' || fh[1] != 'M')
        Bad("no BM signature");
    const uint32_t dataOffset = Le32(fh + 10);

    uint8_t sizeBytes[4];
    if (stream.Read(sizeBytes, 4) != 4)
        Bad("truncated header");
    const uint32_t headerSize = Le32(sizeBytes);
    // The upper bound keeps a corrupt size field from allocating a huge header buffer; 40 is the
    // smallest header whose fields are read below.
    if (headerSize < 40 || headerSize > 1024)
        Bad("unsupported header size " + std::to_string(headerSize));
    std::vector<uint8_t> ih(headerSize);
    std::memcpy(ih.data(), sizeBytes, 4);
    if (stream.Read(ih.data() + 4, headerSize - 4) != headerSize - 4)
        Bad("truncated header");

    const int32_t width = static_cast<int32_t>(Le32(&ih[4]));
    const int32_t rawHeight = static_cast<int32_t>(Le32(&ih[8]));
    const uint16_t planes = Le16(&ih[12]);
    const uint16_t bpp = Le16(&ih[14]);
    const uint32_t compression = Le32(&ih[16]);
    const uint32_t xppm = Le32(&ih[24]);
    const uint32_t yppm = Le32(&ih[28]);
    uint32_t clrUsed = Le32(&ih[32]);

    if (planes != 1)
        Bad("planes must be 1");
    // The most negative height cannot be negated in 32 bits, so it is refused along with zero
    // sizes.
    if (width <= 0 || rawHeight == 0 || rawHeight == std::numeric_limits<int32_t>::min())
        Bad("invalid size");
    const bool topDown = rawHeight < 0;
    // A negative height marks rows stored top-down.
    const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
    if (width > kMaxSide || height > kMaxSide)
        Bad("image too large");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        Bad("unsupported bit count " + std::to_string(bpp));

    uint32_t masks[3] = {0, 0, 0};
    if (compression == BI_BITFIELDS && (bpp == 16 || bpp == 32)) {
        // Headers of 52 bytes or more hold the three masks right after the first 40 bytes; smaller
        // headers are followed by the masks as 12 separate bytes.
        if (headerSize >= 52) {
            masks[0] = Le32(&ih[40]);
            masks[1] = Le32(&ih[44]);
            masks[2] = Le32(&ih[48]);
        } else {
            uint8_t m[12];
            if (stream.Read(m, 12) != 12)
                Bad("truncated bit fields");
            masks[0] = Le32(m);
            masks[1] = Le32(m + 4);
            masks[2] = Le32(m + 8);
        }
    } else if (compression != BI_RGB) {
        Bad("compressed bitmaps are not supported");
    } else if (bpp == 16) {
        // Uncompressed 16-bit files use 5-5-5 red, green and blue.
        masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
    }

    std::vector<TRGBQuad> table;
    if (bpp <= 8) {
        const uint32_t maxColors = 1u << bpp;
        // A count of 0 means the full table for the bit depth, for example 256 entries at 8 bits.
        if (clrUsed == 0)
            clrUsed = maxColors;
        if (clrUsed > maxColors)
            Bad("colour table too large");
        std::vector<uint8_t> raw(static_cast<size_t>(clrUsed) * 4);
        if (stream.Read(raw.data(), raw.size()) != raw.size())
            Bad("truncated colour table");
        table.resize(clrUsed);
        for (uint32_t i = 0; i < clrUsed; ++i)
            table[i] = {raw[i * 4], raw[i * 4 + 1], raw[i * 4 + 2], 0};
    }

    const int64_t fileRow = DibRowBytes(width, bpp);
    const int64_t need = fileRow * height;
    // All the pixel data must lie inside the stream before anything is allocated, and the offset
    // must not point back into the headers. For example, a 10x10 24-bit image needs 32 bytes per
    // row, 320 in all, after the offset.
    if (dataOffset < 14 + headerSize || int64_t(dataOffset) > available || available - dataOffset < need)
        Bad("pixel data truncated");

    const TPixelFormat pf = static_cast<TPixelFormat>(bpp);
    // The image is built in a separate bitmap and moved in only at the end, so a read that throws
    // midway leaves this bitmap unchanged.
    TBitmap result;
    result.Allocate(width, static_cast<int>(height), pf);
    result.colorTable_ = table;
    if (xppm > 0)
        result.HorzResolution = static_cast<int>(Round(xppm / kInchesPerMetre));
    if (yppm > 0)
        result.VertResolution = static_cast<int>(Round(yppm / kInchesPerMetre));
    if (result.HorzResolution <= 0) result.HorzResolution = 96;
    if (result.VertResolution <= 0) result.VertResolution = 96;

    stream.SetPosition(start + dataOffset);
    std::vector<uint8_t> row(static_cast<size_t>(fileRow));
    for (int64_t i = 0; i < height; ++i) {
        stream.ReadBuffer(row.data(), row.size());
        // Bottom-up files store the last row first: with height 4, file row 0 goes to y = 3.
        const int y = static_cast<int>(topDown ? i : height - 1 - i);
        uint8_t* dst = result.ScanLine(y);
        if (bpp == 16) {
            // Kept as 5-5-5 words; other channel layouts (5-6-5) are brought to it.
            const int sr = ShiftOf(masks[0]), sg = ShiftOf(masks[1]), sb = ShiftOf(masks[2]);
            const uint32_t mr = masks[0] >> sr, mg = masks[1] >> sg, mb = masks[2] >> sb;
            // Rescales a channel of any width to 0-31 with rounding; for a 6-bit green, 63 becomes
            // 31 and 32 becomes 16.
            auto to5 = [](uint32_t value, uint32_t max) { return max ? (value * 31 + max / 2) / max : 0u; };
            for (int x = 0; x < width; ++x) {
                const uint32_t v = Le16(&row[size_t(x) * 2]);
                const uint32_t w = to5((v >> sr) & mr, mr) << 10 | to5((v >> sg) & mg, mg) << 5 | to5((v >> sb) & mb, mb);
                Put16(dst + x * 2, static_cast<uint16_t>(w));
            }
        } else if (bpp == 32 && compression == BI_BITFIELDS) {
            // Each channel is taken as the 8 bits starting at its mask's lowest set bit, and the
            // alpha byte is set to opaque.
            const int sr = ShiftOf(masks[0]), sg = ShiftOf(masks[1]), sb = ShiftOf(masks[2]);
            for (int x = 0; x < width; ++x) {
                const uint32_t v = Le32(&row[size_t(x) * 4]);
                dst[x * 4] = uint8_t(v >> sb);
                dst[x * 4 + 1] = uint8_t(v >> sg);
                dst[x * 4 + 2] = uint8_t(v >> sr);
                dst[x * 4 + 3] = 255;
            }
        } else {
            // File rows and memory rows have the same padded length, so each row copies whole;
            // plain 32-bit files keep their fourth byte as alpha.
            std::memcpy(dst, row.data(), static_cast<size_t>(result.rowBytes_));
        }
    }
    *this = std::move(result);
}

void TBitmap::SaveToStream(TStream& stream) const
{
    const int bpp = BitCount();
    // Only indexed bitmaps write a table, with as many entries as colorTable_ holds.
    const uint32_t colors = bpp <= 8 ? static_cast<uint32_t>(colorTable_.size()) : 0;
    const uint32_t offset = 14 + 40 + colors * 4;
    const uint64_t imageSize = static_cast<uint64_t>(rowBytes_) * height_;
    // The file size field has 32 bits, so any larger image is refused before anything is written.
    if (offset + imageSize > std::numeric_limits<uint32_t>::max())
        throw EInvalidGraphic("Bitmap too large for a BMP file");
    uint8_t h[54] = {};
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<uint32_t>(offset + imageSize));
    Put32(h + 10, offset);
    Put32(h + 14, 40);
    Put32(h + 18, static_cast<uint32_t>(width_));
    // The height is written as a positive number, so readers expect the bottom-up row order used
    // below.
    Put32(h + 22, static_cast<uint32_t>(height_));
    Put16(h + 26, 1);
    Put16(h + 28, static_cast<uint16_t>(bpp));
    // The image is stored uncompressed even at 16 bits, because the in-memory 5-5-5 layout is that
    // format's default.
    Put32(h + 30, BI_RGB);
    Put32(h + 34, static_cast<uint32_t>(imageSize));
    // Example: 96 pixels per inch is written as 3780 pixels per metre.
    Put32(h + 38, static_cast<uint32_t>(Round(HorzResolution * kInchesPerMetre)));
    Put32(h + 42, static_cast<uint32_t>(Round(VertResolution * kInchesPerMetre)));
    Put32(h + 46, colors);
    Put32(h + 50, 0);
    stream.WriteBuffer(h, sizeof h);
    for (const TRGBQuad& q : colorTable_) {
        if (bpp > 8)
            break;
        const uint8_t e[4] = {q.rgbBlue, q.rgbGreen, q.rgbRed, 0};
        stream.WriteBuffer(e, 4);
    }
    for (int y = height_ - 1; y >= 0; --y)
        stream.WriteBuffer(ScanLine(y), static_cast<size_t>(rowBytes_));
}

void TBitmap::LoadFromFile(const std::string& path)
{
    TFileStream f(path, TFileMode::fmOpenRead);
    LoadFromStream(f);
}

void TBitmap::SaveToFile(const std::string& path) const
{
    TAtomicFileStream f(path);
    // Commit runs only when SaveToStream returned without an exception.
    SaveToStream(f);
    f.Commit();
}

}  // namespace platform
