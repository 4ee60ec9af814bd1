// Bitmap tags to pixels: every lossless format (padded rows, 15-bit, premultiplied
// alpha), JPEG with split tables and stray markers, the alpha plane, PNG and GIF
// payloads (made by libjpeg, libpng and giflib), and refusals of bad or huge data.
#include "flash/movie/bitmap_decoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include "flash/movie/movie_format_error.h"
#include "support/picture_bytes.h"
#include "support/swf_writer.h"

using flash::DecodeBitmap;
using flash::DecodedBitmap;
using swftest::Bytes;
using swftest::EncodeJpeg;
using swftest::EncodePng;

namespace {

// Feeds DecodeBitmap a tag code, the tag payload, separate JPEG tables and a pixel limit, then
// checks the width, height and ARGB pixels it returns. Lossless payloads are built by hand: a
// format byte, little-endian width and height, then deflated pixel data. JPEG, PNG and GIF
// payloads come from the real encoders, and JPEG streams are cut and rejoined to form the layouts
// the decoder must accept. Pixels compare as 0xAARRGGBB with colour premultiplied by alpha, so
// colour above its alpha is clamped. Bad data is expected to throw EMovieFormat, while zlib data
// that ends early is padded with opaque black.
constexpr int64_t kMaxPixels = 1 << 20;

// Packs the channels as 0xAARRGGBB, the layout DecodedBitmap pixels are compared in.
uint32_t Argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// A format byte, then width and height as little-endian 16-bit values. The deflated colour data
// follows.
Bytes LosslessHeader(uint8_t format, uint16_t w, uint16_t h) {
    return {format, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
}

TEST(BitmapDecoder, ColourMappedRowsArePaddedToFourBytes) {
    // 3 x 2 pixels: each row holds 3 indices and one byte of padding.
    for (bool alpha : {false, true}) {
        Bytes tag = LosslessHeader(3, 3, 2);
        tag.push_back(2);  // three colours
        Bytes raw;
        if (alpha) {
            // Premultiplied RGBA entries; the last has a colour above its alpha and is clamped.
            Append(raw, {255, 0, 0, 255, 0, 64, 0, 128, 200, 10, 10, 100});
        } else {
            Append(raw, {255, 0, 0, 0, 255, 0, 0, 0, 255});
        }
        // Index rows are 0,1,2 plus a padding 99, then 2,1,0 plus padding. A decoder that ignored
        // the padding would read 99 as a pixel.
        Append(raw, {0, 1, 2, 99, 2, 1, 0, 99});
        Append(tag, swftest::Deflate(raw));
        // Code 36 reads the palette as RGBA and code 20 reads it as RGB.
        DecodedBitmap b = DecodeBitmap(alpha ? 36 : 20, tag, {}, kMaxPixels);
        ASSERT_EQ(b.width, 3);
        ASSERT_EQ(b.height, 2);
        uint32_t c0 = Argb(255, 255, 0, 0);
        uint32_t c1 = alpha ? Argb(128, 0, 64, 0) : Argb(255, 0, 255, 0);
        // The entry (200,10,10) at alpha 100 has its red clamped to 100.
        uint32_t c2 = alpha ? Argb(100, 100, 10, 10) : Argb(255, 0, 0, 255);
        EXPECT_EQ(b.pixels, (std::vector<uint32_t>{c0, c1, c2, c2, c1, c0})) << (alpha ? "with alpha" : "opaque");
    }
}

TEST(BitmapDecoder, FifteenBitPixelsExpandToEightBits) {
    Bytes tag = LosslessHeader(4, 1, 2);
    // Rows of one 16-bit pixel padded to 4 bytes: pure red, then a grey of 0b10000 in each channel.
    Bytes raw = {0x7C, 0x00, 0, 0, 0x42, 0x10, 0, 0};
    Append(tag, swftest::Deflate(raw));
    DecodedBitmap b = DecodeBitmap(20, tag, {}, kMaxPixels);
    // The pixels are big-endian 16-bit. 0x7C00 has red 31, which becomes 255. 0x4210 has 16 in
    // each channel, and 16 * 8 + 16 / 4 = 132 fills the low bits from the high ones.
    EXPECT_EQ(b.pixels, (std::vector<uint32_t>{Argb(255, 255, 0, 0), Argb(255, 132, 132, 132)}));
}

TEST(BitmapDecoder, TrueColourWithAndWithoutAlpha) {
    Bytes raw = {0, 10, 20, 30, 128, 100, 50, 0};
    Bytes tag = LosslessHeader(5, 2, 1);
    Append(tag, swftest::Deflate(raw));
    EXPECT_EQ(DecodeBitmap(20, tag, {}, kMaxPixels).pixels,
              (std::vector<uint32_t>{Argb(255, 10, 20, 30), Argb(255, 100, 50, 0)}))
        << "the first byte is padding without alpha";
    // With alpha, the first pixel's alpha of 0 zeroes its colour, while the second keeps 100,50,0
    // under alpha 128.
    EXPECT_EQ(DecodeBitmap(36, tag, {}, kMaxPixels).pixels,
              (std::vector<uint32_t>{Argb(0, 0, 0, 0), Argb(128, 100, 50, 0)}));
}

// Where the frame header starts: what precedes it are the tables.
size_t FrameHeaderAt(const Bytes& jpeg) {
    // Starts after the two-byte SOI marker and looks for FF C0, the baseline start-of-frame
    // marker. Returning 0 means not found, which the caller's ASSERT_GT rejects.
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i;
    return 0;
}

void ExpectColour(const DecodedBitmap& b, uint32_t argb, int tolerance, const std::string& what) {
    ASSERT_FALSE(b.pixels.empty()) << what;
    for (uint32_t p : b.pixels)
        for (int shift : {0, 8, 16, 24})
            ASSERT_LE(std::abs(int(p >> shift & 255) - int(argb >> shift & 255)), tolerance) << what;
}

TEST(BitmapDecoder, JpegInEveryLayoutMoviesUse) {
    Bytes jpeg = EncodeJpeg(8, 8, 200, 40, 90);
    size_t split = FrameHeaderAt(jpeg);
    ASSERT_GT(split, 0u);
    Bytes tables(jpeg.begin(), jpeg.begin() + split);
    // The tables end with EOI and the image starts with SOI, so each half is a complete stream.
    Append(tables, {0xFF, 0xD9});
    Bytes image = {0xFF, 0xD8};
    image.insert(image.end(), jpeg.begin() + split, jpeg.end());
    const uint32_t want = Argb(255, 200, 40, 90);
    // A tolerance of 3 allows for JPEG's lossy colour conversion.
    ExpectColour(DecodeBitmap(21, jpeg, {}, kMaxPixels), want, 3, "whole JPEG");
    // Code 6 takes its tables from the separate argument.
    ExpectColour(DecodeBitmap(6, image, tables, kMaxPixels), want, 3, "tables in their own tag");
    Bytes joined = tables;
    Append(joined, image);
    // Code 21 must find the tables inside its own payload, even with an EOI and SOI pair between
    // the tables and the image.
    ExpectColour(DecodeBitmap(21, joined, {}, kMaxPixels), want, 3, "tables, EOI, SOI, image in one tag");
    Bytes stray = {0xFF, 0xD9, 0xFF, 0xD8};
    Append(stray, jpeg);
    ExpectColour(DecodeBitmap(21, stray, {}, kMaxPixels), want, 3, "leading EOI SOI");
}

TEST(BitmapDecoder, AlphaPlaneOfJpeg3TreatsColourAsPremultiplied) {
    Bytes jpeg = EncodeJpeg(4, 4, 100, 100, 100);
    // A 32-bit little-endian byte count of the JPEG data. The deflated alpha plane follows the
    // JPEG: 16 bytes of 60 for 4 x 4 pixels.
    Bytes tag = {uint8_t(jpeg.size()), uint8_t(jpeg.size() >> 8), uint8_t(jpeg.size() >> 16), 0};
    Append(tag, jpeg);
    Append(tag, swftest::Deflate(Bytes(16, 60)));
    // Colour above the alpha is clamped to it.
    ExpectColour(DecodeBitmap(35, tag, {}, kMaxPixels), Argb(60, 60, 60, 60), 0, "alpha 60 over grey 100");
}

int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
    // giflib's output callback appends to the vector passed through UserData and reports every
    // byte as written.
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A 2 x 2 GIF: colour 0 red, colour 1 transparent (graphic control extension).
Bytes EncodeGif() {
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &err);
    GifColorType colours[2] = {{255, 0, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 2, 2, 1, 0, map);
    // Graphic control block: the transparency flag is set, the delay is zero and the transparent
    // index is 1.
    GifByteType gce[4] = {1, 0, 0, 1};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    EGifPutImageDesc(gif, 0, 0, 2, 2, false, nullptr);
    // Red where the index is 0 and transparent where it is 1, on a diagonal.
    GifPixelType row0[2] = {0, 1}, row1[2] = {1, 0};
    EGifPutLine(gif, row0, 2);
    EGifPutLine(gif, row1, 2);
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

TEST(BitmapDecoder, PngAndGifPayloadsOfJpegTags) {
    ExpectColour(DecodeBitmap(21, EncodePng(3, 2, 200, 100, 50, 255), {}, kMaxPixels), Argb(255, 200, 100, 50), 0,
                 "opaque PNG");
    // 200, 100, 50 at alpha 128 premultiply to about 100, 50, 25, and a tolerance of 1 covers the
    // rounding.
    ExpectColour(DecodeBitmap(21, EncodePng(3, 2, 200, 100, 50, 128), {}, kMaxPixels), Argb(128, 100, 50, 25), 1,
                 "translucent PNG, premultiplied");
    DecodedBitmap gif = DecodeBitmap(21, EncodeGif(), {}, kMaxPixels);
    // Transparent pixels come back as 0 in every channel, not as the palette's blue.
    EXPECT_EQ(gif.pixels, (std::vector<uint32_t>{Argb(255, 255, 0, 0), 0, 0, Argb(255, 255, 0, 0)}));
}

TEST(BitmapDecoder, RefusesBadAndOversizedData) {
    // 4000 x 4000 is 16,000,000 pixels against a limit of 1 << 20 = 1,048,576. The 2048 x 1024
    // JPEG below, at 2,097,152 pixels, is over the limit too.
    Bytes huge = LosslessHeader(5, 4000, 4000);
    Append(huge, swftest::Deflate(Bytes(16)));
    Bytes unknown = LosslessHeader(7, 1, 1);
    Bytes empty = LosslessHeader(5, 0, 10);
    Bytes notJpeg = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes bigJpeg = EncodeJpeg(2048, 1024, 1, 2, 3);
    Bytes cutPng = EncodePng(4, 4, 1, 2, 3, 4);
    // Truncating to 20 bytes keeps the PNG signature but cuts the stream short.
    cutPng.resize(20);
    struct Case {
        const char* name;
        uint16_t code;
        Bytes data;
    } cases[] = {
        {"lossless over the pixel limit", 20, huge},
        {"unknown lossless format", 20, unknown},
        {"zero width", 20, empty},
        {"not a JPEG", 21, notJpeg},
        {"JPEG over the pixel limit", 21, bigJpeg},
        {"cut PNG", 21, cutPng},
        {"JPEG3 offset past the end", 35, Bytes{200, 0, 0, 0, 1}},
        {"not a bitmap tag", 2, Bytes{1, 2, 3}},
    };
    // Every case must throw EMovieFormat rather than return an empty or partial bitmap.
    for (const Case& c : cases) EXPECT_THROW(DecodeBitmap(c.code, c.data, {}, kMaxPixels), flash::EMovieFormat) << c.name;
}

TEST(BitmapDecoder, ShortZlibDataLeavesTheRestBlack) {
    Bytes tag = LosslessHeader(5, 2, 2);
    Bytes raw = {255, 1, 2, 3, 255, 4, 5, 6};  // only the first row
    Append(tag, swftest::Deflate(raw));
    // The missing second row comes back as opaque black instead of throwing.
    DecodedBitmap b = DecodeBitmap(20, tag, {}, kMaxPixels);
    EXPECT_EQ(b.pixels, (std::vector<uint32_t>{Argb(255, 1, 2, 3), Argb(255, 4, 5, 6), Argb(255, 0, 0, 0),
                                               Argb(255, 0, 0, 0)}));
}

}  // namespace
