#pragma once
// What the movie shows at one moment: placed objects by depth, each with its own
// display list and frame when it is a movie clip (sprite or button). Plain values, so
// a whole state can be copied as a snapshot.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flash/swf_records.h"

namespace flash {

struct DisplayObject {
    uint16_t depth = 0;
    uint16_t characterId = 0;
    Matrix matrix;
    ColorTransform colorTransform;
    uint16_t ratio = 0;
    uint16_t clipDepth = 0;
    std::string name;
    BlendMode blendMode = BlendMode::Normal;
    std::vector<FilterRecord> filters;
    bool cacheAsBitmap = false;
    bool visible = true;
    std::optional<Rgba> opaqueBackground;  // fills the object's bounds behind it

    // Movie clips only: the frame shown (0-based) and the children, sorted by depth.
    bool isClip = false;
    bool isRoot = false;
    uint32_t frame = 0;
    std::vector<DisplayObject> children;
    bool placedThisTick = false;

    DisplayObject* ChildAt(uint16_t d);
    // Inserts keeping depth order, replacing any object at the same depth.
    DisplayObject& Put(DisplayObject&& object);
    void RemoveAt(uint16_t d);
};

}  // namespace flash
