#pragma once
// The filters of placed objects: their SWF records in the filter engine's terms.
#include <vector>

#include "flash/movie/swf_records.h"
#include "flash/render/bitmap_filters.h"

namespace flash {

BitmapFilter BitmapFilterOf(const FilterRecord& record);
std::vector<BitmapFilter> BitmapFiltersOf(const std::vector<FilterRecord>& records);

}  // namespace flash
