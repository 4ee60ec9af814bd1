/*
 * Keeps colour tables to at most 256 entries, raising EInvalidGraphic past that, and finds the
 * entry nearest a colour by squared RGB distance.
 */
#include "platform/color.h"

#include "platform/exceptions.h"

namespace platform {

TPalette::TPalette(std::vector<TRGBQuad> entries) : entries_(std::move(entries))
{
    if (entries_.size() > 256)
        throw EInvalidGraphic("A colour table holds at most 256 entries");
}

void TPalette::Add(const TRGBQuad& entry)
{
    if (entries_.size() >= 256)
        throw EInvalidGraphic("A colour table holds at most 256 entries");
    entries_.push_back(entry);
}

int TPalette::NearestIndex(TColor color) const
{
    return NearestIndex(GetRValue(color), GetGValue(color), GetBValue(color));
}

int TPalette::NearestIndex(uint8_t r, uint8_t g, uint8_t b) const
{
    int best = -1;
    int bestDist = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const int dr = int(entries_[i].rgbRed) - r;
        const int dg = int(entries_[i].rgbGreen) - g;
        const int db = int(entries_[i].rgbBlue) - b;
        const int dist = dr * dr + dg * dg + db * db;
        // The best < 0 test takes entry 0 first, the strict < keeps the earlier index on ties, and
        // an exact match ends the scan. Example: entries (0,0,0) and (10,0,0) with query (4,0,0)
        // give distances 16 and 36, so the result is 0.
        if (best < 0 || dist < bestDist) {
            best = static_cast<int>(i);
            bestDist = dist;
            if (dist == 0)
                break;
        }
    }
    return best;
}

}  // namespace platform
