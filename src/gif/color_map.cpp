/*
 * Keeps a GIF colour table as RGB triples and ties it to the frames it colours. Entries are added,
 * found, deleted, read, written and loaded from palettes or bitmap colour tables. Most changes end
 * in MapChanged, so the owning picture or frame drops palettes derived from the map. SortByUsage
 * counts pixel use through the subclass's CountUsage and sorts entries by descending use. It then
 * renumbers pixels through RemapPixels, moves the entries to match and drops the unused tail.
 */
#include "gif/color_map.h"

#include <algorithm>
#include <utility>

#include "gif/bit_counts.h"
#include "gif/gif_exception.h"
#include "gif/gif_frame.h"
#include "gif/gif_header.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif/stream_bytes.h"

namespace gif {

namespace {

// Splits a platform colour into its red, green and blue bytes.
TGIFColor TripleOf(platform::TColor color)
{
    return {platform::GetRValue(color), platform::GetGValue(color), platform::GetBValue(color)};
}

// Pixel values are bytes, so each one indexes inside the 256-entry table.
void CountFrame(const TGIFSubImage& frame, TUsageTable& table)
{
    const uint8_t* p = frame.PixelData();
    for (int64_t i = 0, n = frame.PixelCount(); i < n; ++i)
        ++table[p[i]].Count;
}

void RemapFrame(TGIFSubImage& frame, const TColorTranslation& translation)
{
    uint8_t* p = frame.PixelData();
    for (int64_t i = 0, n = frame.PixelCount(); i < n; ++i)
        p[i] = translation[p[i]];
    // The transparent index names an entry too, so it follows the same translation; a frame
    // without a control extension has none to change.
    if (frame.IsTransparent() && frame.ControlExtension()) {
        TGifControlBlock& block = frame.ControlExtension()->ControlBlock;
        block.TransparentIndex = translation[block.TransparentIndex];
    }
}

void ResetUsage(TUsageTable& table)
{
    // Index i records the entry's original position, which survives the sort and later builds the
    // translation.
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = {0, i};
}

// Largest use first; equal counts end where this partitioning leaves them.
void SortUsage(TUsageTable& t, int low, int high)
{
    // A Hoare partition around the middle element's count, descending. The left part is sorted by
    // recursion; the loop then carries on with the right part.
    int i;
    do {
        i = low;
        int j = high;
        // Counts [1,5,3]: pivot 5 swaps slots 0 and 1 to [5,1,3]; the loop then runs on slots 1..2
        // with pivot 1 and swaps them, giving [5,3,1].
        const int32_t pivot = t[static_cast<size_t>((low + high) / 2)].Count;
        do {
            while (t[static_cast<size_t>(i)].Count > pivot)
                ++i;
            while (t[static_cast<size_t>(j)].Count < pivot)
                --j;
            if (i <= j) {
                std::swap(t[static_cast<size_t>(i)], t[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (low < j)
            SortUsage(t, low, j);
        low = i;
    } while (i < high);
}

}  // namespace

// Releases the storage as well, so Capacity() is 0 afterwards; MapChanged is not called here.
void TGIFColorMap::ClearEntries()
{
    entries_.clear();
    entries_.shrink_to_fit();
    count_ = 0;
    sorted_ = false;
}

void TGIFColorMap::ReserveCapacity(int n)
{
    if (n < Capacity())
        return;
    // n = 10 gives 16, n = 17 gives 32, and n = 250 gives 288 before the cap brings it to 256.
    int capacity = n <= 16 ? 16 : ((n + 31) / 32) * 32;
    capacity = std::min(capacity, 256);
    entries_.resize(static_cast<size_t>(capacity));
}

int TGIFColorMap::AppendColor(platform::TColor color)
{
    // Checked before growing, so a full table raises instead of reserving past 256 entries.
    if (count_ >= 256)
        RaiseGifError(msg::ColorTableOverflow);
    // Growth is stepwise: at count 16 with capacity 16, the request for 17 reserves 32.
    if (count_ >= Capacity())
        ReserveCapacity(count_ + 1);
    entries_[static_cast<size_t>(count_)] = TripleOf(color);
    ++count_;
    sorted_ = false;
    MapChanged();
    return count_ - 1;
}

int TGIFColorMap::AppendUniqueColor(platform::TColor color)
{
    const int found = FindColor(color);
    // An existing equal entry is returned as is, so this call adds no duplicate.
    return found >= 0 ? found : AppendColor(color);
}

int TGIFColorMap::FindColor(platform::TColor color) const
{
    const TGIFColor wanted = TripleOf(color);
    // A sorted map scans forward and returns the earliest equal entry; otherwise the scan runs
    // from the end and returns the last one.
    if (sorted_) {
        for (int i = 0; i < count_; ++i)
            if (entries_[static_cast<size_t>(i)] == wanted)
                return i;
    } else {
        for (int i = count_ - 1; i >= 0; --i)
            if (entries_[static_cast<size_t>(i)] == wanted)
                return i;
    }
    return -1;
}

void TGIFColorMap::DeleteColor(int index)
{
    if (index < 0 || index >= count_)
        RaiseGifError(msg::InvalidColorIndex);
    // Shifts the later entries down one place; frame pixel indices are not renumbered by this
    // call.
    std::copy(entries_.begin() + index + 1, entries_.begin() + count_, entries_.begin() + index);
    --count_;
    sorted_ = false;
    MapChanged();
}

platform::TColor TGIFColorMap::ColorAt(int index) const
{
    // An out-of-range index warns first, then falls back to entry 0; it raises only when the map
    // has no entry at all.
    if (index < 0 || index >= count_) {
        ReportWarning(1, msg::InvalidColorIndex);
        if (count_ == 0)
            RaiseGifError(msg::ColorTableEmpty);
        index = 0;
    }
    const TGIFColor& c = entries_[static_cast<size_t>(index)];
    return platform::RGB(c.Red, c.Green, c.Blue);
}

int TGIFColorMap::EntryBits() const { return BitsForColors(count_); }

void TGIFColorMap::WriteTable(platform::TStream& stream) const
{
    if (count_ == 0)
        return;
    // Zero-filled, so padding triples past count_ go out as black.
    uint8_t table[256 * 3] = {};
    for (int i = 0; i < count_; ++i) {
        const TGIFColor& c = entries_[static_cast<size_t>(i)];
        table[i * 3] = c.Red;
        table[i * 3 + 1] = c.Green;
        table[i * 3 + 2] = c.Blue;
    }
    // Writes 2^EntryBits triples. 5 entries give 3 bits, so 8 triples or 24 bytes, the last 3
    // black. 1 entry gives 1 bit and 2 triples.
    stream.WriteBuffer(table, static_cast<size_t>(3) << EntryBits());
}

void TGIFColorMap::ReadTable(platform::TStream& stream, int n)
{
    // Cleared before the size check, so a rejected n leaves the map empty.
    ClearEntries();
    if (n < 0 || n > 256)
        RaiseGifError(msg::ColorTableOverflow);
    ReserveCapacity(n);
    uint8_t table[256 * 3];
    // Takes n * 3 bytes, at most the 768 the buffer holds, since n is at most 256 here.
    ReadExactly(stream, table, static_cast<size_t>(n) * 3);
    for (int i = 0; i < n; ++i)
        entries_[static_cast<size_t>(i)] = {table[i * 3], table[i * 3 + 1], table[i * 3 + 2]};
    count_ = n;
}

void TGIFColorMap::LoadFromPalette(const platform::TPalette& palette)
{
    ClearEntries();
    // Entries past the first 256 are ignored; an empty palette leaves the map cleared and returns
    // before MapChanged.
    const int n = std::min(palette.Count(), 256);
    if (n == 0)
        return;
    ReserveCapacity(n);
    for (int i = 0; i < n; ++i)
        entries_[static_cast<size_t>(i)] = {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
    count_ = n;
    MapChanged();
}

void TGIFColorMap::LoadFromRgbQuads(const platform::TRGBQuad* table, int n)
{
    ClearEntries();
    // A count of 0 or less only clears; a count above 256 raises after the clear.
    if (n <= 0)
        return;
    if (n > 256)
        RaiseGifError(msg::ColorTableOverflow);
    ReserveCapacity(n);
    for (int i = 0; i < n; ++i)
        entries_[static_cast<size_t>(i)] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue};
    count_ = n;
    MapChanged();
}

void TGIFColorMap::LoadFromDibColors(const platform::TBitmap& bitmap)
{
    const auto& table = bitmap.ColorTable();
    // Tables longer than 256 entries are cut before LoadFromRgbQuads sees them.
    LoadFromRgbQuads(table.data(), static_cast<int>(std::min<size_t>(table.size(), 256)));
    MapChanged();
}

platform::TPalette TGIFColorMap::ToPalette() const
{
    std::vector<platform::TRGBQuad> quads;
    quads.reserve(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i) {
        const TGIFColor& c = entries_[static_cast<size_t>(i)];
        // Quads hold blue, green, red, reserved, the reverse of the entry order.
        quads.push_back({c.Blue, c.Green, c.Red, 0});
    }
    return platform::TPalette(std::move(quads));
}

void TGIFColorMap::Assign(const TGIFColorMap& source)
{
    // Returns early on self-assignment, because ClearEntries would otherwise empty the source
    // before the copy.
    if (&source == this)
        return;
    ClearEntries();
    // Capacity matches the source's; only its first count_ entries are copied, and the rest stay
    // black.
    entries_.assign(source.entries_.size(), TGIFColor{});
    std::copy(source.entries_.begin(), source.entries_.begin() + source.count_, entries_.begin());
    count_ = source.count_;
    sorted_ = source.sorted_;
    MapChanged();
}

bool TGIFColorMap::SortByUsage()
{
    // With fewer than two entries there is nothing to order.
    if (count_ <= 1)
        return false;
    // The sorted mark is set even when the order turns out to be unchanged.
    sorted_ = true;
    TUsageTable usage;
    CountUsage(usage);
    SortUsage(usage, 0, count_ - 1);

    bool unchanged = true;
    // When the sort left every entry in place, no pixel needs renumbering and the method returns
    // at once.
    for (int k = 0; k < count_ && unchanged; ++k)
        unchanged = usage[static_cast<size_t>(k)].Index == k;
    if (unchanged)
        return true;

    TColorTranslation translation;
    for (int i = 0; i < 256; ++i)
        translation[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // translation[old] = new position. Counts [1,5,3] sort to (5,1),(3,2),(1,0), so 1→0, 2→1, 0→2;
    // indices past count_ map to themselves.
    for (int k = 0; k < count_; ++k)
        translation[static_cast<size_t>(usage[static_cast<size_t>(k)].Index)] = static_cast<uint8_t>(k);
    // Pixels are renumbered before the entries move, and both use the same table.
    RemapPixels(translation);

    std::vector<TGIFColor> moved(entries_.size());
    for (int i = 0; i < count_; ++i)
        moved[translation[static_cast<size_t>(i)]] = entries_[static_cast<size_t>(i)];
    entries_ = std::move(moved);

    // Sorted counts descend, so the first zero marks where the unused entries begin. count_ drops
    // to it; the capacity stays.
    for (int k = 0; k < count_; ++k)
        if (usage[static_cast<size_t>(k)].Count == 0) {
            count_ = k;
            break;
        }
    MapChanged();
    return true;
}

void TGIFGlobalColorMap::ReportWarning(int severity, const std::string& message) const
{
    // Without a header or a picture, the warning is dropped.
    if (header_ && header_->Image())
        header_->Image()->ReportWarning(this, severity, message);
}

void TGIFGlobalColorMap::CountUsage(TUsageTable& table) const
{
    ResetUsage(table);
    TGifPicture* image = header_ ? header_->Image() : nullptr;
    if (!image)
        return;
    for (int i = 0; i < image->Frames().ItemCount(); ++i) {
        const TGIFSubImage& frame = image->Frames().FrameAt(i);
        // Only frames whose active colour map is this very object are counted; identity is
        // compared, not contents.
        if (&frame.ActiveColors() == this)
            CountFrame(frame, table);
    }
}

void TGIFGlobalColorMap::RemapPixels(const TColorTranslation& translation)
{
    TGifPicture* image = header_ ? header_->Image() : nullptr;
    if (!image)
        return;
    for (int i = 0; i < image->Frames().ItemCount(); ++i) {
        TGIFSubImage& frame = image->Frames().FrameAt(i);
        if (&frame.ActiveColors() == this)
            RemapFrame(frame, translation);
    }
}

bool TGIFGlobalColorMap::OptimizeOrder()
{
    TGifPicture* image = header_ ? header_->Image() : nullptr;
    // Returns false without sorting when there is no picture or it has no frames.
    if (!image || image->Frames().ItemCount() == 0)
        return false;
    return SortByUsage();
}

void TGIFGlobalColorMap::MapChanged()
{
    // Passes null to the picture's SetPalette, dropping the palette it kept for display.
    if (header_ && header_->Image())
        header_->Image()->SetPalette(nullptr);
}

void TGIFLocalColorMap::MapChanged()
{
    if (frame_)
        frame_->SetDisplayPalette(nullptr);
}

void TGIFLocalColorMap::ReportWarning(int severity, const std::string& message) const
{
    if (frame_ && frame_->Image())
        frame_->Image()->ReportWarning(this, severity, message);
}

void TGIFLocalColorMap::CountUsage(TUsageTable& table) const
{
    ResetUsage(table);
    // A local map counts only its own frame; without one, every count stays zero.
    if (frame_)
        CountFrame(*frame_, table);
}

void TGIFLocalColorMap::RemapPixels(const TColorTranslation& translation)
{
    if (frame_)
        RemapFrame(*frame_, translation);
}

}  // namespace gif
