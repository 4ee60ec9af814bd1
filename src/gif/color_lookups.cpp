/*
 * Builds the palette search behind the slow lookup, capping it at 256 entries.
 */
#include "gif/color_lookups.h"

#include <algorithm>

namespace gif {

TSlowColorLookup::TSlowColorLookup(const platform::TPalette* palette) : TColorLookup(0)
{
    if (palette)
        ColorCount = std::min(palette->Count(), 256);
    // With no entries, a null pointer and a count of 0 reach the search.
    search_ = std::make_unique<TNearestColorSearch>(ColorCount ? palette->Entries().data() : nullptr, ColorCount);
}

}  // namespace gif
