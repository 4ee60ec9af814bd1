#pragma once
// Helpers of the PNG tests: saving through pngcheck, splitting files into chunks, and
// decoding with libpng as an independent reader.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/streams.h"
#include "png/png_picture.h"

namespace pngtest {

struct FileChunk {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t storedCrc = 0;
};

// The chunks of a file after its signature; fails the test on a malformed frame.
std::vector<FileChunk> SplitChunks(const std::vector<uint8_t>& file);
std::vector<std::string> ChunkNames(const std::vector<uint8_t>& file);

// Runs `pngcheck -v` on the bytes; returns its output and sets ok when it passed.
std::string RunPngcheck(const std::vector<uint8_t>& file, bool& ok);

// Saves the picture to memory and checks the result with pngcheck -v (a test failure
// when pngcheck refuses it). Every PNG the tests write goes through here.
std::vector<uint8_t> SaveChecked(png::TPngPicture& picture);

// The zlib stream of all IDAT chunks, inflated: filter bytes and filtered rows.
std::vector<uint8_t> InflatedImageData(const std::vector<uint8_t>& file);

struct DecodedPng {
    bool ok = false;
    std::string error;
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    // Rows as libpng delivers them after deinterlacing, with samples below 8 bits
    // widened to one byte each (values unscaled); 16-bit samples big-endian.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> palette;  // red, green, blue per entry
    std::vector<uint8_t> trnsAlpha;
    bool hasTrnsColor = false;
    uint16_t trnsRed = 0, trnsGreen = 0, trnsBlue = 0, trnsGray = 0;
};

DecodedPng DecodeWithLibpng(const std::vector<uint8_t>& file);

// An image for libpng to write: rows of packed samples as PNG holds them (sub-byte
// samples leftmost in the high bits, 16-bit samples big-endian).
struct PngImage {
    uint32_t width = 1, height = 1;
    int bitDepth = 8, colorType = 2, interlace = 0;
    int filters = 0xF8;  // PNG_ALL_FILTERS
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> palette;  // red, green, blue per entry
    std::vector<uint8_t> trnsAlpha;
    bool hasTrnsColor = false;
    uint16_t trnsRed = 0, trnsGreen = 0, trnsBlue = 0, trnsGray = 0;
    uint32_t gamma = 0;  // gAMA value x 100000; 0 writes none
};

// Encodes with libpng; fails the test when libpng refuses.
std::vector<uint8_t> EncodeWithLibpng(const PngImage& image);

// An image of random samples (and a random palette of 2^depth entries for colour type 3).
PngImage RandomImage(uint32_t width, uint32_t height, int colorType, int bitDepth, int interlace, uint32_t seed);

// Sample s (0-based, counting every channel) of a packed row.
uint16_t SampleAt(const std::vector<uint8_t>& row, size_t s, int bitDepth);

// Files assembled chunk by chunk: the signature, then each chunk framed with its CRC
// (spoiled when badCrc is set).
struct RawChunk {
    std::string name;
    std::vector<uint8_t> data;
    bool badCrc = false;
};
std::vector<uint8_t> AssemblePng(const std::vector<RawChunk>& chunks);
std::vector<uint8_t> IhdrData(uint32_t width, uint32_t height, int bitDepth, int colorType, int interlace = 0);
// One zlib stream of the bytes.
std::vector<uint8_t> Zlib(const std::vector<uint8_t>& bytes);

// A bitmap of random pixels (and a random colour table for palette formats).
platform::TBitmap RandomBitmap(int width, int height, platform::TPixelFormat format, uint32_t seed);

}  // namespace pngtest
