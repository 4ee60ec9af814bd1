/*
 * Keeps each clip's children in a vector sorted by depth, using binary search to find, insert and
 * remove objects. Put replaces an object at the same depth, while PutBeside and PutBelow allow
 * several objects at one depth. FindDisplayObject walks dotted target paths through these lists by
 * name. For the last step it can use a per-thread table of where a serial was last found.
 */
#include "flash/display/display_list.h"

#include <algorithm>
#include <iterator>

namespace flash {
namespace {

// Folds ASCII letters only; every other byte compares unchanged.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns the first child whose depth is not below depth, so children must stay sorted for every
// caller.
auto LowerBound(std::vector<DisplayObject>& list, int32_t depth) {
    return std::lower_bound(list.begin(), list.end(), depth,
                            [](const DisplayObject& o, int32_t d) { return o.depth < d; });
}

// Where clips were last found among their siblings, by serial (a hint, checked on use).
struct FoundAt {
    uint32_t serial = 0, index = 0;
};
// 1024 slots indexed by serial modulo 1024: serials sharing a slot overwrite each other's hint, so
// a hint is only a guess and is checked before use.
thread_local FoundAt foundAt[1024];

}  // namespace

bool SameName(std::string_view a, std::string_view b, bool ignoreCase) {
    // Case folding keeps the length, so a different size settles the answer either way.
    if (a.size() != b.size()) return false;
    // Names are mostly written as they are declared: a plain comparison settles most.
    if (a == b) return true;
    if (!ignoreCase) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// With several objects at one depth, the first of them is returned.
DisplayObject* DisplayObject::ChildAt(int32_t d) {
    auto it = LowerBound(children, d);
    return it != children.end() && it->depth == d ? &*it : nullptr;
}

DisplayObject& DisplayObject::Put(DisplayObject&& object) {
    auto it = LowerBound(children, object.depth);
    // Replaces the first object at that depth by move assignment and keeps its position in the
    // list.
    if (it != children.end() && it->depth == object.depth) {
        *it = std::move(object);
        return *it;
    }
    return *children.insert(it, std::move(object));
}

DisplayObject& DisplayObject::PutBeside(DisplayObject&& object) {
    // upper_bound places the object after any existing children at that depth.
    auto it = std::upper_bound(children.begin(), children.end(), object.depth,
                               [](int32_t d, const DisplayObject& o) { return d < o.depth; });
    return *children.insert(it, std::move(object));
}

DisplayObject& DisplayObject::PutBelow(DisplayObject&& object) {
    return *children.insert(LowerBound(children, object.depth), std::move(object));
}

// maxEdges matters only when the drawing is first created. A drawing still shared with a snapshot
// is copied first, so the snapshot keeps the old edges.
Drawing& DisplayObject::Draw(size_t maxEdges) {
    if (!drawing) drawing = std::make_shared<Drawing>(maxEdges);
    else if (drawing.use_count() > 1) drawing = std::make_shared<Drawing>(*drawing);
    return *drawing;
}

void DisplayObject::RemoveAt(int32_t d) {
    auto it = LowerBound(children, d);
    // Only the first object at that depth is removed.
    if (it != children.end() && it->depth == d) children.erase(it);
}

const DisplayObject* FindDisplayObject(const DisplayObject& root, std::string_view path, bool ignoreCase,
                                       uint32_t serial, Matrix* toStage) {
    size_t dot = path.find('.');
    // The first segment must be _level0 in any case. A path without a dot skips the loop and
    // returns root with the identity matrix.
    if (!SameName(path.substr(0, dot), "_level0", true)) return nullptr;
    const DisplayObject* current = &root;
    Matrix m;
    while (dot != std::string_view::npos) {
        path.remove_prefix(dot + 1);
        dot = path.find('.');
        std::string_view name = path.substr(0, dot);
        const DisplayObject* next = nullptr;
        const bool last = dot == std::string_view::npos;
        // This fast path runs only for the last segment when a serial is given; earlier segments
        // always match by name.
        if (last && serial != 0) {
            // Scripts of many clips look the same clips up all the time: where the clip was
            // last found is tried first, then serials are compared before names. Serials
            // are unique, so either finds the one child with both.
            const auto& children = current->children;
            const auto matches = [&](const DisplayObject& child) {
                return child.serial == serial && !child.name.empty() && SameName(child.name, name, ignoreCase);
            };
            FoundAt& hint = foundAt[serial % std::size(foundAt)];
            // The index is checked against the current child count, since children may have been
            // added or removed since the hint was stored.
            if (hint.serial == serial && hint.index < children.size() && matches(children[hint.index])) {
                next = &children[hint.index];
            } else {
                for (size_t i = 0; i < children.size(); ++i)
                    if (matches(children[i])) {
                        next = &children[i];
                        hint = {serial, static_cast<uint32_t>(i)};
                        break;
                    }
            }
        }
        // The fallback keeps the first name match. Earlier segments, or a serial of 0, stop there.
        // Otherwise a child with the same serial wins: for two children named a with serials 3 and
        // 5, serial 5 gives the second and serial 9 the first.
        if (!next)
            for (const DisplayObject& child : current->children) {
                if (!child.name.empty() && SameName(child.name, name, ignoreCase)) {
                    if (!next) next = &child;
                    if (!last || serial == 0 || child.serial == serial) {
                        next = &child;
                        break;
                    }
                }
            }
        if (!next) return nullptr;
        current = next;
        // Each step's matrix is combined in, so toStage ends up holding the found object's own
        // matrix as well.
        m = Matrix::Concat(m, current->matrix);
    }
    // toStage is written only when the whole path resolved; on failure it is left untouched.
    if (toStage) *toStage = m;
    return current;
}

}  // namespace flash
