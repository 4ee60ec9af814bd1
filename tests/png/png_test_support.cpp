/*
 * Test helpers for PNG files. They split files into chunks, build files chunk by chunk with
 * computed CRCs, inflate the IDAT data, check files with pngcheck, and run libpng as a reader and
 * a writer separate from the code under test. SplitChunks is the common parser behind ChunkNames
 * and InflatedImageData. The libpng paths route errors through ReportError, which stores the
 * message in the caller's string and longjmps back to the setjmp in DecodeInto or EncodeInto.
 * RandomImage and RandomBitmap seed mt19937, so one seed always reproduces the same bytes.
 */
#include "png_test_support.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <random>

#include "support/test_files.h"

namespace pngtest {

namespace {

// Reads four bytes as a big-endian number, e.g. 00 00 00 0D gives 13; the caller must make sure
// four bytes are readable.
uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

std::vector<FileChunk> SplitChunks(const std::vector<uint8_t>& file)
{
    std::vector<FileChunk> chunks;
    if (file.size() < 8) {
        ADD_FAILURE() << "shorter than a signature";
        return chunks;
    }
    // Skips the 8-byte signature without comparing it.
    size_t pos = 8;
    while (pos < file.size()) {
        // Each chunk frame has 12 bytes besides its data: 4 of length, 4 of name and 4 of CRC.
        if (file.size() - pos < 12) {
            ADD_FAILURE() << "cut chunk at " << pos;
            break;
        }
        const uint32_t length = BE32(&file[pos]);
        // Written as a subtraction so pos + 12 + length cannot wrap; e.g. size 40 at pos 8 leaves
        // 20 data bytes, so a length of 25 fails.
        if (file.size() - pos - 12 < length) {
            ADD_FAILURE() << "chunk length past the end at " << pos;
            break;
        }
        FileChunk c;
        c.name.assign(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        c.data.assign(file.begin() + long(pos + 8), file.begin() + long(pos + 8 + length));
        // The CRC is kept as stored; it is not checked here.
        c.storedCrc = BE32(&file[pos + 8 + length]);
        chunks.push_back(std::move(c));
        // E.g. an IHDR chunk of length 13 moves pos from 8 to 33.
        pos += 12 + length;
    }
    return chunks;
}

std::vector<std::string> ChunkNames(const std::vector<uint8_t>& file)
{
    std::vector<std::string> names;
    // Names come in file order, with duplicates kept.
    for (const FileChunk& c : SplitChunks(file))
        names.push_back(c.name);
    return names;
}

std::string RunPngcheck(const std::vector<uint8_t>& file, bool& ok)
{
    testsupport::TempDir dir;
    const std::string path = dir / "check.png";
    testsupport::WriteFileBytes(path, file);
    // The path is shell-quoted because the command line goes through a shell.
    const testsupport::CommandResult r = testsupport::RunCommand("pngcheck -v " + testsupport::ShellQuote(path));
    // Only the exit status decides ok; the output is returned either way.
    ok = r.exitCode == 0;
    return r.output;
}

std::vector<uint8_t> SaveChecked(png::TPngPicture& picture)
{
    platform::TMemoryStream stream;
    picture.SaveToStream(stream);
    std::vector<uint8_t> bytes = stream.Data();
    bool ok = false;
    const std::string report = RunPngcheck(bytes, ok);
    // EXPECT, not ASSERT: the test goes on and gets the bytes even when pngcheck refuses them.
    EXPECT_TRUE(ok) << "pngcheck -v refused the file:\n" << report;
    return bytes;
}

std::vector<uint8_t> InflatedImageData(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> stream;
    // IDAT chunks are joined in file order because one zlib stream may be split across any number
    // of them; other chunks between them are skipped.
    for (const FileChunk& c : SplitChunks(file))
        if (c.name == "IDAT")
            stream.insert(stream.end(), c.data.begin(), c.data.end());
    std::vector<uint8_t> out;
    z_stream z{};
    inflateInit(&z);
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    std::vector<uint8_t> window(1 << 16);
    int rc;
    do {
        z.next_out = window.data();
        z.avail_out = static_cast<uInt>(window.size());
        rc = inflate(&z, Z_NO_FLUSH);
        // window.end() - avail_out marks the bytes this round produced.
        out.insert(out.end(), window.begin(), window.end() - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    // The inflated bytes are returned even when this check fails.
    EXPECT_EQ(rc, Z_STREAM_END) << "image data is not one complete zlib stream";
    return out;
}

namespace {

// Read cursor for libpng over bytes the caller owns.
struct MemoryReader {
    const std::vector<uint8_t>* file;
    size_t pos;
};

// Hands libpng exactly length bytes, or raises png_error, which reaches ReportError, so a
// truncated file makes the decode fail instead of reading past the vector.
void ReadFromMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->file->size() - reader->pos < length)
        png_error(png, "read past the end");
    std::memcpy(data, reader->file->data() + reader->pos, length);
    reader->pos += length;
}

// Never returns: it records the message and jumps back to the active setjmp.
void ReportError(png_structp png, png_const_charp message)
{
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message;
    png_longjmp(png, 1);
}

// Warnings are dropped so that they never fail a decode or an encode.
void IgnoreWarning(png_structp, png_const_charp) {}

// Only plain data lives across the setjmp; the rows are sized before it is set.
bool DecodeInto(const std::vector<uint8_t>& file, DecodedPng& out, std::string& error)
{
    // Passing &error makes ReportError write into the caller's string.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, ReportError, IgnoreWarning);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{&file, 0};
    std::vector<png_bytep> pointers;
    // A nonzero return means an error jumped back here; out may already hold the fields read
    // before it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.colorType = png_get_color_type(png, info);
    out.interlace = png_get_interlace_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    // The palette is flattened to three bytes per entry.
    if (png_get_PLTE(png, info, &palette, &entries) != 0)
        for (int i = 0; i < entries; ++i)
            out.palette.insert(out.palette.end(), {palette[i].red, palette[i].green, palette[i].blue});
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_color_16p trnsColor = nullptr;
    // Palette images carry one alpha per entry; the other colour types carry a single key colour.
    if (png_get_tRNS(png, info, &alpha, &alphaCount, &trnsColor) != 0) {
        if (out.colorType == PNG_COLOR_TYPE_PALETTE) {
            out.trnsAlpha.assign(alpha, alpha + alphaCount);
        } else if (trnsColor != nullptr) {
            out.hasTrnsColor = true;
            out.trnsRed = trnsColor->red;
            out.trnsGreen = trnsColor->green;
            out.trnsBlue = trnsColor->blue;
            out.trnsGray = trnsColor->gray;
        }
    }
    // Widens 1-, 2- and 4-bit samples to one byte each, without scaling: a 2-bit value of 3 stays
    // 3.
    if (out.bitDepth < 8)
        png_set_packing(png);
    // Makes png_read_image run every interlace pass, so each row comes out complete.
    png_set_interlace_handling(png);
    // Updates the row size for packing, e.g. 10 pixels of 1-bit gray take 2 bytes packed and 10
    // after it.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    out.rows.assign(out.height, std::vector<uint8_t>(rowBytes));
    pointers.resize(out.height);
    for (uint32_t y = 0; y < out.height; ++y)
        pointers[y] = out.rows[y].data();
    png_read_image(png, pointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

DecodedPng DecodeWithLibpng(const std::vector<uint8_t>& file)
{
    DecodedPng out;
    std::string error;
    // error stays empty unless decoding failed.
    out.ok = DecodeInto(file, out, error);
    out.error = error;
    return out;
}

namespace {

bool EncodeInto(const PngImage& image, std::vector<uint8_t>& out, std::vector<png_bytep>& pointers, std::string& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, ReportError, IgnoreWarning);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Every byte libpng writes is appended to out; flushing does nothing.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colorType, image.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // filters is a bitmask of the filter types libpng may choose from.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, image.filters);
    // Fixed point times 100000, e.g. 45455 for 1/2.2.
    if (image.gamma != 0)
        png_set_gAMA_fixed(png, info, png_fixed_point(image.gamma));
    std::vector<png_color> palette;
    // The palette is read in triples and a leftover byte or two is dropped, e.g. 7 bytes give 2
    // entries.
    for (size_t i = 0; i + 2 < image.palette.size(); i += 3)
        palette.push_back({image.palette[i], image.palette[i + 1], image.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_color_16 key{};
    key.red = image.trnsRed;
    key.green = image.trnsGreen;
    key.blue = image.trnsBlue;
    key.gray = image.trnsGray;
    // tRNS is written only when alpha or a key is set; the part that is absent is passed as null.
    if (!image.trnsAlpha.empty() || image.hasTrnsColor)
        png_set_tRNS(png, info, image.trnsAlpha.empty() ? nullptr : const_cast<png_bytep>(image.trnsAlpha.data()),
                     int(image.trnsAlpha.size()), image.hasTrnsColor ? &key : nullptr);
    png_write_info(png, info);
    // libpng reads image.height row pointers, so rows must hold at least that many.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeWithLibpng(const PngImage& image)
{
    // Row pointers are gathered before EncodeInto sets its jump point.
    std::vector<png_bytep> pointers;
    for (const std::vector<uint8_t>& row : image.rows)
        pointers.push_back(const_cast<png_bytep>(row.data()));
    std::vector<uint8_t> out;
    std::string error;
    if (!EncodeInto(image, out, pointers, error)) {
        ADD_FAILURE() << "libpng refused to write: " << error;
        // Partial output is discarded on failure.
        out.clear();
    }
    return out;
}

namespace {

// Channels per PNG colour type: 2 (RGB) has 3, 4 (gray with alpha) has 2, 6 (RGBA) has 4, and 0, 3
// and any other value have 1.
int ChannelsOf(int colorType)
{
    switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

}  // namespace

PngImage RandomImage(uint32_t width, uint32_t height, int colorType, int bitDepth, int interlace, uint32_t seed)
{
    std::mt19937 rng(seed);
    PngImage image;
    image.width = width;
    image.height = height;
    image.colorType = colorType;
    image.bitDepth = bitDepth;
    image.interlace = interlace;
    // E.g. width 5, RGB, depth 16 is 240 bits, so 30 bytes; width 3 of 1-bit gray is (3+7)/8 = 1
    // byte.
    const size_t rowBytes = (size_t(width) * ChannelsOf(colorType) * bitDepth + 7) / 8;
    for (uint32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row(rowBytes);
        for (uint8_t& b : row)
            b = uint8_t(rng());
        image.rows.push_back(std::move(row));
    }
    if (colorType == 3)
        for (int i = 0; i < 3 << bitDepth; ++i)
            image.palette.push_back(uint8_t(rng()));
    return image;
}

uint16_t SampleAt(const std::vector<uint8_t>& row, size_t s, int bitDepth)
{
    if (bitDepth == 16)
        return uint16_t(row[2 * s] << 8 | row[2 * s + 1]);
    if (bitDepth == 8)
        return row[s];
    // E.g. depth 2 and s = 5: bit 10 lies in byte 1, the shift is 8-2-2 = 4 and the mask is 3.
    const size_t bit = s * size_t(bitDepth);
    return uint16_t((row[bit / 8] >> (8 - bitDepth - bit % 8)) & ((1 << bitDepth) - 1));
}

std::vector<uint8_t> AssemblePng(const std::vector<RawChunk>& chunks)
{
    std::vector<uint8_t> file(png::kPngSignature.begin(), png::kPngSignature.end());
    for (const RawChunk& c : chunks) {
        const uint32_t length = uint32_t(c.data.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(uint8_t(length >> shift));
        // Takes the first four characters of name, so name must have at least four.
        file.insert(file.end(), c.name.begin(), c.name.begin() + 4);
        file.insert(file.end(), c.data.begin(), c.data.end());
        // The CRC covers the name and the data, not the length.
        uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(c.name.data()), 4));
        if (!c.data.empty())  // zlib answers a null buffer with the initial value
            crc = uint32_t(crc32(crc, c.data.data(), uInt(c.data.size())));
        // Flipping the lowest bit spoils the CRC while keeping the frame intact.
        if (c.badCrc)
            crc ^= 1;
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(uint8_t(crc >> shift));
    }
    return file;
}

std::vector<uint8_t> IhdrData(uint32_t width, uint32_t height, int bitDepth, int colorType, int interlace)
{
    std::vector<uint8_t> d;
    // Width, then height, each big-endian.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            d.push_back(uint8_t(v >> shift));
    // Compression and filter method are written as 0.
    d.insert(d.end(), {uint8_t(bitDepth), uint8_t(colorType), 0, 0, uint8_t(interlace)});
    return d;
}

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& bytes)
{
    // compressBound gives the largest possible size; compress then sets size to the actual length.
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, bytes.data(), uLong(bytes.size())), Z_OK);
    out.resize(size);
    return out;
}

platform::TBitmap RandomBitmap(int width, int height, platform::TPixelFormat format, uint32_t seed)
{
    std::mt19937 rng(seed);
    platform::TBitmap bitmap(width, height, format);
    const int bits = bitmap.BitCount();
    if (bits <= 8) {
        // Formats of up to 8 bits get 2^bits entries, e.g. 16 for 4 bits, each with its reserved
        // byte set to 0.
        std::vector<platform::TRGBQuad> table(size_t(1) << bits);
        for (auto& q : table)
            q = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
        bitmap.SetColorTable(table);
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        // RowBytes counts any row padding, which is filled with random bytes as well.
        for (int i = 0; i < bitmap.RowBytes(); ++i)
            row[i] = uint8_t(rng());
    }
    return bitmap;
}

}  // namespace pngtest
