#pragma once
// The script objects of flash.display.BitmapData and Bitmap, for the classes that take
// them (Graphics fills, draw).
#include <cstdint>
#include <memory>
#include <vector>

#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

// A BitmapData: its pixels are the stage's bitmap of this id (none once disposed).
class BitmapDataObject final : public Object {
public:
    using Object::Object;
    ~BitmapDataObject() override;
    uint32_t id = 0;
    // Where a collected object leaves its id, for the binding to drop the pixels.
    std::shared_ptr<std::vector<uint32_t>> released;
};

class BitmapObject final : public DisplayObjectObject {
public:
    using DisplayObjectObject::DisplayObjectObject;
    Value bitmapData;     // a BitmapDataObject or null
    Value pixelSnapping;  // as set; "auto" until then
    bool smoothing = false;
    void Trace(Tracer& t) override;
    void ClearRefs() override;
};

// The stage's bitmap id of a live BitmapData, 0 for anything else.
uint32_t BitmapIdOf(Machine& m, const Value& v);

}  // namespace flash::avm2
