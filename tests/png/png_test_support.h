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

// A bitmap of random pixels (and a random colour table for palette formats).
platform::TBitmap RandomBitmap(int width, int height, platform::TPixelFormat format, uint32_t seed);

}  // namespace pngtest
