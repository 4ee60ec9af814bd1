#pragma once
// flash.filters objects and the filter records the display model and the pixel engine
// work with. A filter object keeps its properties as the scripts set them; a record is
// what a display object or applyFilter uses, and reading a display object's filters
// makes new objects from its records.
#include <optional>
#include <vector>

#include "flash/avm2/vm/machine.h"
#include "flash/movie/swf_records.h"

namespace flash::avm2 {

// The record of a filter object; none when v is no filter.
std::optional<FilterRecord> FilterRecordOf(Machine& m, const Value& v);

// A new filter object of the record's class with its values.
Value FilterObjectOf(Machine& m, const FilterRecord& record);

// DisplayObject.filters: the records of an array of filters; null and undefined clear.
// Anything in the array that is not a filter raises ArgumentError #2005.
std::vector<FilterRecord> FilterRecordsOf(Machine& m, const Value& list);
// A new array of new filter objects.
Value FilterArrayOf(Machine& m, const std::vector<FilterRecord>& records);

}  // namespace flash::avm2
