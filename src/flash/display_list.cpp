/*
 * Keeps each clip's children vector sorted by depth using binary searches: ChildAt and RemoveAt
 * act only on an exact depth match and otherwise do nothing, and Put replaces or inserts in place.
 */
#include "flash/display_list.h"

#include <algorithm>

namespace flash {
namespace {

auto LowerBound(std::vector<DisplayObject>& list, uint16_t depth) {
    return std::lower_bound(list.begin(), list.end(), depth,
                            [](const DisplayObject& o, uint16_t d) { return o.depth < d; });
}

}  // namespace

DisplayObject* DisplayObject::ChildAt(uint16_t d) {
    auto it = LowerBound(children, d);
    return it != children.end() && it->depth == d ? &*it : nullptr;
}

// Insertion shifts later elements and can reallocate, so references to other children taken before
// Put may no longer be valid.
DisplayObject& DisplayObject::Put(DisplayObject&& object) {
    auto it = LowerBound(children, object.depth);
    if (it != children.end() && it->depth == object.depth) {
        *it = std::move(object);
        return *it;
    }
    return *children.insert(it, std::move(object));
}

void DisplayObject::RemoveAt(uint16_t d) {
    auto it = LowerBound(children, d);
    if (it != children.end() && it->depth == d) children.erase(it);
}

}  // namespace flash
