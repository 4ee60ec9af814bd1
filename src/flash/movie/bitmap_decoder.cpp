/*
 * Decodes a movie's bitmap tags into DecodedBitmap pixels. DecodeBitmap picks a path by tag code:
 * JPEG with the movie's shared tables, embedded images identified by their signature, JPEG with a
 * separate zlib alpha plane, and the lossless palette, 15-bit and 32-bit formats. The lossless
 * path bounds the size with CheckPixels before allocating, then unpacks the data with
 * InflateExactly. Pixels are built with Pack, alpha first, and wherever alpha varies the colour
 * channels are clamped to it.
 */
#include "flash/movie/bitmap_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "flash/movie/swf_bit_reader.h"

namespace flash {
namespace internal {

void CheckPixels(int64_t width, int64_t height, int64_t maxPixels) {
    if (width <= 0 || height <= 0) throw EMovieFormat("empty bitmap");
    // The product is taken in 64 bits, e.g. 2000 x 1500 gives 3,000,000 pixels, which is then
    // compared with maxPixels.
    if (width * height > maxPixels) throw EMovieFormat("bitmap is too large");
}

std::vector<uint8_t> InflateExactly(std::span<const uint8_t> data, size_t expected) {
    // The output starts zero-filled and a single Z_FINISH call writes at most expected bytes, so a
    // stream that ends early is accepted with zeros left over, and any excess data is dropped.
    std::vector<uint8_t> out(expected, 0);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw EMovieFormat("cannot inflate bitmap");
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), UINT32_MAX));
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(expected);
    int rc = expected ? inflate(&zs, Z_FINISH) : Z_STREAM_END;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) throw EMovieFormat("corrupt bitmap data");
    return out;
}

}  // namespace internal

namespace {

using internal::Pack;
using internal::PackStraight;

enum : uint16_t { kBits = 6, kJpeg2 = 21, kJpeg3 = 35, kLossless = 20, kLossless2 = 36, kJpeg4 = 90 };

bool StartsWith(std::span<const uint8_t> d, std::initializer_list<uint8_t> sig) {
    return d.size() >= sig.size() && std::equal(sig.begin(), sig.end(), d.begin());
}

// Data without a PNG or GIF signature is taken as JPEG; isJpeg tells the caller whether a separate
// alpha plane applies.
DecodedBitmap DecodeEmbedded(std::span<const uint8_t> data, int64_t maxPixels, bool& isJpeg) {
    isJpeg = false;
    if (StartsWith(data, {0x89, 'P', 'N', 'G'})) return internal::DecodePng(data, maxPixels);
    if (StartsWith(data, {'G', 'I', 'F', '8'})) return internal::DecodeGif(data, maxPixels);
    isJpeg = true;
    return internal::DecodeJpeg(data, maxPixels);
}

DecodedBitmap DecodeLossless(SwfBitReader& r, bool withAlpha, int64_t maxPixels) {
    uint8_t format = r.U8();
    int width = r.U16();
    int height = r.U16();
    internal::CheckPixels(width, height, maxPixels);
    DecodedBitmap bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.pixels.resize(size_t(width) * height);
    auto colorAlpha = [&](uint8_t a, uint8_t red, uint8_t g, uint8_t b) {
        // Stored premultiplied; a colour above its alpha is clamped.
        return Pack(a, std::min(red, a), std::min(g, a), std::min(b, a));
    };
    if (format == 3) {
        // The palette holds the stored byte plus one entries (1 to 256), and each row of one-byte
        // indices is padded to a multiple of 4, so width 5 takes 8 bytes.
        size_t colors = size_t(r.U8()) + 1;
        size_t entry = withAlpha ? 4 : 3;
        size_t rowBytes = (size_t(width) + 3) & ~size_t(3);
        auto raw = internal::InflateExactly(r.Rest(), colors * entry + rowBytes * height);
        // Indices past the palette read this default: transparent for the alpha tag, opaque black
        // for the other.
        std::vector<uint32_t> table(256, Pack(0, 0, 0, 0));
        if (!withAlpha) std::fill(table.begin(), table.end(), Pack(255, 0, 0, 0));
        for (size_t i = 0; i < colors; ++i) {
            const uint8_t* c = &raw[i * entry];
            table[i] = withAlpha ? colorAlpha(c[3], c[0], c[1], c[2]) : Pack(255, c[0], c[1], c[2]);
        }
        const uint8_t* pix = raw.data() + colors * entry;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) bmp.pixels[size_t(y) * width + x] = table[pix[size_t(y) * rowBytes + x]];
    } else if (format == 4) {
        size_t rowBytes = (size_t(width) * 2 + 3) & ~size_t(3);
        auto raw = internal::InflateExactly(r.Rest(), rowBytes * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &raw[size_t(y) * rowBytes + size_t(x) * 2];
                // Each pixel is two bytes, high byte first, with 5 bits per channel; expand copies
                // the top bits down, so 31 becomes 255 and 16 becomes 132.
                uint16_t v = static_cast<uint16_t>(p[0] << 8 | p[1]);
                auto expand = [](int c5) { return static_cast<uint8_t>((c5 << 3) | (c5 >> 2)); };
                bmp.pixels[size_t(y) * width + x] =
                    Pack(255, expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
            }
    } else if (format == 5) {
        // Each pixel is four bytes with alpha first; without alpha that byte is ignored and the
        // pixel is opaque.
        auto raw = internal::InflateExactly(r.Rest(), size_t(width) * height * 4);
        for (size_t i = 0; i < bmp.pixels.size(); ++i) {
            const uint8_t* p = &raw[i * 4];
            bmp.pixels[i] = withAlpha ? colorAlpha(p[0], p[1], p[2], p[3]) : Pack(255, p[1], p[2], p[3]);
        }
    } else {
        throw EMovieFormat("unknown lossless bitmap format");
    }
    return bmp;
}

// With no alpha bytes the pixels stay as decoded; otherwise one inflated byte per pixel becomes
// its alpha.
void ApplyAlphaPlane(DecodedBitmap& bmp, std::span<const uint8_t> zlibAlpha) {
    if (zlibAlpha.empty()) return;
    auto alpha = internal::InflateExactly(zlibAlpha, bmp.pixels.size());
    for (size_t i = 0; i < bmp.pixels.size(); ++i) {
        // The colour planes hold colour already multiplied by alpha.
        uint32_t p = bmp.pixels[i];
        uint8_t a = alpha[i];
        bmp.pixels[i] = Pack(a, std::min<uint8_t>(uint8_t(p >> 16), a), std::min<uint8_t>(uint8_t(p >> 8), a),
                             std::min<uint8_t>(uint8_t(p), a));
    }
}

}  // namespace

DecodedBitmap DecodeBitmap(uint16_t tagCode, std::span<const uint8_t> data, std::span<const uint8_t> jpegTables,
                           int64_t maxPixels) {
    SwfBitReader r(data);
    bool isJpeg = false;
    switch (tagCode) {
    case kBits: {
        // This tag carries no tables of its own, so the movie's shared tables are placed before
        // its data.
        std::vector<uint8_t> joined(jpegTables.begin(), jpegTables.end());
        joined.insert(joined.end(), data.begin(), data.end());
        return internal::DecodeJpeg(joined, maxPixels);
    }
    case kJpeg2:
        return DecodeEmbedded(data, maxPixels, isJpeg);
    case kJpeg3:
    case kJpeg4: {
        // The 32-bit count is the embedded image's size; the zlib alpha plane follows the image,
        // and JPEG4 has a 16-bit deblocking value before the image.
        uint32_t alphaOffset = r.U32();
        if (tagCode == kJpeg4) r.U16();  // deblocking
        auto image = r.Bytes(alphaOffset);
        DecodedBitmap bmp = DecodeEmbedded(image, maxPixels, isJpeg);
        // Only a JPEG takes the separate plane; a PNG or GIF keeps the alpha it already has.
        if (isJpeg) ApplyAlphaPlane(bmp, r.Rest());
        return bmp;
    }
    case kLossless:
        return DecodeLossless(r, false, maxPixels);
    case kLossless2:
        return DecodeLossless(r, true, maxPixels);
    default:
        throw EMovieFormat("not a bitmap");
    }
}

}  // namespace flash
