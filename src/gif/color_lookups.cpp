#include "gif/color_lookups.h"

#include <algorithm>

namespace gif {

TSlowColorLookup::TSlowColorLookup(const platform::TPalette* palette) : TColorLookup(0)
{
    if (palette)
        ColorCount = std::min(palette->Count(), 256);
    for (int i = 0; i < ColorCount; ++i)
        entries_[i] = (*palette)[i];
    search_ = std::make_unique<TNearestColorSearch>(entries_, ColorCount);
}

}  // namespace gif
