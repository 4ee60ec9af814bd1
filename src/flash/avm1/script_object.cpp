/*
 * Implements the script object heap. Ids index a deque that is made on first use, with slot 0 left
 * unused, and freed ids are reused before the deque grows. Collect marks everything reachable from
 * the roots through each field that holds an id, then sweeps unmarked live slots onto the free
 * list. NewestFirst sorts a map's entries for for..in.
 */
#include "flash/avm1/script_object.h"

#include <algorithm>

namespace flash {

std::vector<const PropertyMap::Map::value_type*> PropertyMap::NewestFirst() const {
    std::vector<const Map::value_type*> list;
    list.reserve(map_.size());
    for (const auto& entry : map_) list.push_back(&entry);
    // The result points into map_, so it goes stale once the map changes.
    std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->second.order > b->second.order; });
    return list;
}

ObjectHeap::ObjectHeap(const ObjectHeap& other)
    : ignoreCase_(other.ignoreCase_), maxObjects_(other.maxObjects_), free_(other.free_), live_(other.live_) {
    if (other.objects_) objects_ = std::make_unique<std::deque<ScriptObject>>(*other.objects_);
}

ObjectHeap& ObjectHeap::operator=(const ObjectHeap& other) {
    if (this != &other) {
        // Copying first and moving in afterwards leaves *this untouched if the copy throws.
        ObjectHeap copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ObjectId ObjectHeap::New(ObjectKind kind, ObjectId proto) {
    // This counts live objects, not slots, so freed slots make room again. A full heap returns 0,
    // which Find rejects.
    if (live_ >= maxObjects_) return 0;
    // Size 1 fills the unused slot 0, so the first id handed out is 1.
    if (!objects_) objects_ = std::make_unique<std::deque<ScriptObject>>(1);
    ObjectId id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        id = static_cast<ObjectId>(objects_->size());
        objects_->emplace_back();
    }
    ScriptObject& o = (*objects_)[id];
    // The reset clears a reused slot of its old object. The new map takes the heap's name
    // comparison, so with ignoreCase "X" and "x" name one slot.
    o = ScriptObject{};
    o.properties = PropertyMap(PropertyNameLess{ignoreCase_});
    o.kind = kind;
    o.proto = proto;
    o.live = true;
    ++live_;
    return id;
}

ScriptObject* ObjectHeap::Find(ObjectId id) {
    if (id == 0 || !objects_ || id >= objects_->size() || !(*objects_)[id].live) return nullptr;
    return &(*objects_)[id];
}

const ScriptObject* ObjectHeap::Find(ObjectId id) const {
    if (id == 0 || !objects_ || id >= objects_->size() || !(*objects_)[id].live) return nullptr;
    return &(*objects_)[id];
}

void ObjectHeap::Mark(ObjectId id, std::vector<ObjectId>& work) {
    ScriptObject* o = Find(id);
    // Skipping marked objects ends cycles and puts each object on the work list once.
    if (!o || o->marked) return;
    o->marked = true;
    work.push_back(id);
}

void ObjectHeap::Collect(const std::vector<ObjectId>& roots) {
    if (!objects_) return;
    std::deque<ScriptObject>& objects = *objects_;
    std::vector<ObjectId> work;
    for (ObjectId id : roots) Mark(id, work);
    auto markValue = [&](const Value& v) {
        if (v.kind == Value::Object) Mark(v.object, work);
    };
    while (!work.empty()) {
        ObjectId id = work.back();
        work.pop_back();
        // Mark never adds objects, so this reference stays valid while marking.
        const ScriptObject& o = objects[id];
        Mark(o.proto, work);
        Mark(o.superConstructor, work);
        for (const auto& [name, p] : o.properties) {
            markValue(p.value);
            Mark(p.getter, work);
            Mark(p.setter, work);
        }
        for (const Value& v : o.elements) markValue(v);
        for (ObjectId i : o.interfaces) Mark(i, work);
        for (const XmlNodeData& n : o.xml) {
            Mark(n.parent, work);
            Mark(n.attributes, work);
            for (ObjectId c : n.children) Mark(c, work);
        }
        for (const PropertyWatch& w : o.watches) {
            Mark(w.callback, work);
            markValue(w.userData);
        }
        for (const Value& v : o.scope) markValue(v);
        markValue(o.primitive);
    }
    // Survivors get marked cleared here so the next collection starts clean.
    for (ObjectId id = 1; id < objects.size(); ++id) {
        ScriptObject& o = objects[id];
        if (!o.live) continue;
        if (o.marked) {
            o.marked = false;
            continue;
        }
        // The reset sets live to false, so Find then returns null for this id.
        o = ScriptObject{};
        free_.push_back(id);
        --live_;
    }
}

}  // namespace flash
