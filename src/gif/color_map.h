#pragma once
// GIF colour tables in memory: up to 256 RGB entries with a count, a reserved capacity
// and a sorted mark. The header owns the global map, each frame its local map.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gif/gif_item.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/streams.h"

namespace gif {

class TGIFHeader;
class TGIFSubImage;

struct TGIFColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    friend bool operator==(const TGIFColor&, const TGIFColor&) = default;
};

// One pair per entry: how many pixels use it, and which entry it is.
struct TUsageCount {
    int32_t Count = 0;
    int32_t Index = 0;
};
using TUsageTable = std::array<TUsageCount, 256>;
// Old index to new index.
using TColorTranslation = std::array<uint8_t, 256>;

class TGIFColorMap : public TGifObject {
public:
    TGIFColorMap() = default;
    TGIFColorMap(const TGIFColorMap&) = delete;
    TGIFColorMap& operator=(const TGIFColorMap&) = delete;

    int Count() const { return count_; }
    int Capacity() const { return static_cast<int>(entries_.size()); }
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted) { sorted_ = sorted; }
    const TGIFColor& Entry(int index) const { return entries_[static_cast<size_t>(index)]; }
    TGIFColor* Entries() { return entries_.data(); }

    // Frees the entries: count 0, capacity 0, not sorted.
    void ClearEntries();
    // Grows the capacity to 16, or to the next multiple of 32, at most 256; never shrinks.
    void ReserveCapacity(int n);
    // Colour values are 0x00BBGGRR. "Color table overflow" at 256 entries.
    int AppendColor(platform::TColor color);
    int AppendUniqueColor(platform::TColor color);
    // Sorted maps give the first equal entry, unsorted ones the last; -1 when absent.
    int FindColor(platform::TColor color) const;
    void DeleteColor(int index);
    // An index outside the map warns "Invalid color index" and gives entry 0
    // ("Color table is empty" when there is none).
    platform::TColor ColorAt(int index) const;
    // BitsForColors(Count()): 0 for an empty map.
    int EntryBits() const;

    // The entries as RGB triples, padded with black to 2^EntryBits; nothing when empty.
    void WriteTable(platform::TStream& stream) const;
    // Reads n (2..256) triples.
    void ReadTable(platform::TStream& stream, int n);

    void LoadFromPalette(const platform::TPalette& palette);
    void LoadFromRgbQuads(const platform::TRGBQuad* table, int n);
    // The colour table of an indexed bitmap (up to 256 entries, table order).
    void LoadFromDibColors(const platform::TBitmap& bitmap);
    // A palette of the entries (empty for an empty map).
    platform::TPalette ToPalette() const;

    void Assign(const TGIFColorMap& source);

    virtual void ReportWarning(int severity, const std::string& message) const = 0;
    // table[i] = (pixels using entry i, i) over the frames this map colours.
    virtual void CountUsage(TUsageTable& table) const = 0;
    // Renumbers the pixels (and transparent indices) of the frames this map colours.
    virtual void RemapPixels(const TColorTranslation& translation) = 0;
    // Sorts the entries by use and drops unused ones; false when nothing could be done.
    virtual bool OptimizeOrder() = 0;
    // Owners drop palettes they derived from the map; the display caches come with drawing.
    virtual void MapChanged() {}

protected:
    bool SortByUsage();

private:
    std::vector<TGIFColor> entries_;
    int count_ = 0;
    bool sorted_ = false;
};

class TGIFGlobalColorMap : public TGIFColorMap {
public:
    explicit TGIFGlobalColorMap(TGIFHeader* header) : header_(header) {}
    TGIFHeader* Header() const { return header_; }

    void ReportWarning(int severity, const std::string& message) const override;
    void CountUsage(TUsageTable& table) const override;
    void RemapPixels(const TColorTranslation& translation) override;
    bool OptimizeOrder() override;
    // The picture drops the palette it kept for display.
    void MapChanged() override;

private:
    TGIFHeader* header_;
};

class TGIFLocalColorMap : public TGIFColorMap {
public:
    explicit TGIFLocalColorMap(TGIFSubImage* frame) : frame_(frame) {}
    TGIFSubImage* Frame() const { return frame_; }

    void ReportWarning(int severity, const std::string& message) const override;
    void CountUsage(TUsageTable& table) const override;
    void RemapPixels(const TColorTranslation& translation) override;
    bool OptimizeOrder() override { return SortByUsage(); }
    // The frame drops the palette it kept for display.
    void MapChanged() override;

private:
    TGIFSubImage* frame_;
};

}  // namespace gif
