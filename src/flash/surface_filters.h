#pragma once
// The filters of placed objects: their SWF records in the filter engine's terms.
#include <vector>

#include "flash/render/bitmap_filters.h"
#include "flash/swf_records.h"

namespace flash {

BitmapFilter BitmapFilterOf(const FilterRecord& record);
std::vector<BitmapFilter> BitmapFiltersOf(const std::vector<FilterRecord>& records);

}  // namespace flash
