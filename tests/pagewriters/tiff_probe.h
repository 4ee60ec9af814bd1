#pragma once
// Reads TIFF files back: our own walk of the directories (for exact layouts) and
// libtiff's decoding of the pages (for what any reader sees).
#include <cstdint>
#include <string>
#include <vector>

namespace pagetest {

struct TIfdEntry {
    uint16_t Tag = 0, Type = 0;
    uint32_t Count = 0;
    uint32_t Value = 0;  // the 4-byte field as a little-endian number
};

struct TIfd {
    uint32_t Offset = 0;
    std::vector<TIfdEntry> Entries;
    uint32_t Next = 0;
    const TIfdEntry* Find(uint16_t tag) const;
};

// The directory chain of a little-endian TIFF starting at bytes[0]; raises on anything
// out of bounds.
std::vector<TIfd> ParseTiff(const std::vector<uint8_t>& bytes);

struct TTiffPage {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Rgba;  // libtiff's packed ABGR, top row first
    uint32_t Pixel(int x, int y) const { return Rgba.at(static_cast<size_t>(y) * Width + x); }
};

// Every page decoded by libtiff; error collects libtiff's complaints (empty when none).
std::vector<TTiffPage> ReadTiffWithLibtiff(const std::string& path, std::string& error);

}  // namespace pagetest
