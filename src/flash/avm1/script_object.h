#pragma once
// Objects of the script heap: plain objects, arrays, functions written in the movie,
// the player's own functions, wrapped primitives and the objects behind movie clips.
// Objects live in a heap that hands out numeric ids, so the whole heap is a plain value
// a snapshot can copy; unreachable objects are swept between frames.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flash/avm1/script_value.h"
#include "flash/movie/action_reader.h"

namespace flash {

class ActionInterpreter;
struct NativeCall;
// A function of the player's own (Math.floor, MovieClip.gotoAndStop, ...).
using NativeFunction = Value (*)(ActionInterpreter& vm, NativeCall& call);

// Property names compare exactly from SWF 7 on, ignoring ASCII case before.
struct PropertyNameLess {
    bool ignoreCase = false;
    // Inline: every member lookup makes several of these comparisons.
    bool operator()(const std::string& a, const std::string& b) const {
        if (!ignoreCase) return a < b;
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i) {
            char x = a[i], y = b[i];
            if (x == y) continue;
            if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
            if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        return a.size() < b.size();
    }
};

struct Property {
    Value value;
    ObjectId getter = 0, setter = 0;  // addProperty
    uint16_t flags = 0;
    // How many calls of this slot's getter and setter are running, one inside another.
    uint8_t getDepth = 0, setDepth = 0;
    // The high bits hide a property from movies of some versions (ASSetPropFlags).
    enum : uint16_t {
        DontEnum = 1,
        DontDelete = 2,
        ReadOnly = 4,
        FromVersion6 = 0x80,
        NotVersion6 = 0x100,
        FromVersion7 = 0x400,
        FromVersion8 = 0x1000,
        FromVersion9 = 0x2000,
        FromVersion10 = 0x4000,
    };
    bool HiddenFrom(int version) const {
        return flags > ReadOnly &&
               (((flags & FromVersion6) && version < 6) || ((flags & NotVersion6) && version == 6) ||
                ((flags & FromVersion7) && version < 7) || ((flags & FromVersion8) && version < 8) ||
                ((flags & FromVersion9) && version < 9) || ((flags & FromVersion10) && version < 10));
    }
    // When the slot was made in its object: for..in lists the newest first. A slot keeps
    // its place when a whole property is assigned to it.
    uint32_t order = 0;

    Property() = default;
    Property(const Property&) = default;
    Property(Property&&) noexcept = default;
    Property& operator=(const Property& other) {
        Assign(other);
        return *this;
    }
    Property& operator=(Property&& other) noexcept {
        value = std::move(other.value);
        getter = other.getter;
        setter = other.setter;
        flags = other.flags;
        return *this;
    }

private:
    void Assign(const Property& other) {
        value = other.value;
        getter = other.getter;
        setter = other.setter;
        flags = other.flags;
    }
};

// An object's properties: looked up by name (the map), listed in the order they were made.
class PropertyMap {
public:
    using Map = std::map<std::string, Property, PropertyNameLess>;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;

    PropertyMap() = default;
    explicit PropertyMap(PropertyNameLess less) : map_(less) {}

    Property& operator[](const std::string& name) {
        auto [it, made] = map_.try_emplace(name);
        if (made) it->second.order = ++made_;
        return it->second;
    }
    iterator find(const std::string& name) { return map_.find(name); }
    const_iterator find(const std::string& name) const { return map_.find(name); }
    size_t count(const std::string& name) const { return map_.count(name); }
    iterator erase(iterator it) { return map_.erase(it); }
    iterator begin() { return map_.begin(); }
    iterator end() { return map_.end(); }
    const_iterator begin() const { return map_.begin(); }
    const_iterator end() const { return map_.end(); }
    size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    // A place in the order of creation for a slot kept outside the map (an array element).
    uint32_t NextOrder() { return ++made_; }
    // The properties newest first, as for..in lists them.
    std::vector<const Map::value_type*> NewestFirst() const;

private:
    Map map_;
    uint32_t made_ = 0;
};

// An array slot never set, or deleted: it reads as undefined but is no own property.
inline Value HoleValue() {
    Value v;
    v.boolean = true;
    return v;
}
inline bool IsHole(const Value& v) { return v.kind == Value::Undefined && v.boolean; }
// What a stored slot holds once written: a hole's marker never travels into another slot.
inline Value Filled(const Value& v) { return IsHole(v) ? Value{} : v; }

// The element a property name stands for: plain decimal digits, without leading zeros.
inline std::optional<size_t> ElementIndex(const std::string& name) {
    if (name.empty() || name.size() > 9) return std::nullopt;
    if (name.size() > 1 && name[0] == '0') return std::nullopt;
    size_t v = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + size_t(c - '0');
    }
    return v;
}

// Object.watch: a function that sees, and may change, every value assigned to a property.
struct PropertyWatch {
    std::string name;
    ObjectId callback = 0;
    Value userData;
    int depth = 0;  // calls of the callback running, one inside another
};

// An XMLNode's place in its tree; the XMLNode methods keep it.
struct XmlNodeData {
    uint8_t type = 1;  // 1 element, 3 text
    Value name, value;  // nodeName and nodeValue: a string or null
    ObjectId parent = 0;
    std::vector<ObjectId> children;
    ObjectId attributes = 0;
    bool document = false;  // an XML object: its declarations come first in its text
};

// Super: what super names in a method; primitive is this, proto where lookups start.
enum class ObjectKind : uint8_t { Plain, Array, Function, Native, Boolean, Number, String, Date, Clip, Super };

struct ScriptObject {
    ObjectKind kind = ObjectKind::Plain;
    bool live = false;
    bool marked = false;
    ObjectId proto = 0;  // __proto__
    // What a script stored in __proto__ when that was no object (a number, a string, null):
    // read back as it was; lookups then end at this object.
    Value protoValue;
    PropertyMap properties;
    std::vector<Value> elements;  // Array; holes are marked (IsHole)
    // Array: how far length reaches past the stored elements (negative below them), so
    // that a long length set by a script allocates nothing.
    int64_t lengthPastElements = 0;
    // Array: when each element was made, in the properties' count; an element without an
    // entry (or 0) was made with the array, before every property.
    std::vector<uint32_t> elementOrder;
    uint32_t ElementOrder(size_t i) const { return i < elementOrder.size() ? elementOrder[i] : 0; }
    // Array: the Property flags ASSetPropFlags gave each element; none past the end.
    std::vector<uint16_t> elementFlags;
    uint16_t ElementFlags(size_t i) const { return i < elementFlags.size() ? elementFlags[i] : 0; }
    int32_t ArrayLength() const {
        return ToInt32(static_cast<double>(static_cast<int64_t>(elements.size()) + lengthPastElements));
    }
    Value primitive;              // Boolean, Number, String, Date (milliseconds); Color's target
    // Function: the body as records [begin, end) of program, the constant pool in force
    // where it was defined (a ConstantPool record of the same program, or none), the scope
    // chain it closes over and the clip whose timeline defined it.
    ActionProgram program;
    uint32_t begin = 0, end = 0;
    int32_t poolRecord = -1;
    const FunctionHeader* header = nullptr;
    std::vector<Value> scope;
    Value definedIn;  // a clip
    NativeFunction native = nullptr;  // Native
    ObjectId superConstructor = 0;    // Super: the constructor super(...) calls
    std::vector<PropertyWatch> watches;
    std::vector<ObjectId> interfaces;  // a class prototype: the interfaces implements named
    // A BitmapData: its pixels are the stage's script bitmap under this object's id.
    bool bitmapData = false;
    // A Sound: the length of the sound attachSound gave it, milliseconds; negative for none.
    double soundDuration = -1;
    // An XMLNode: one entry; empty for every other object.
    std::vector<XmlNodeData> xml;
};

class ObjectHeap {
public:
    ObjectHeap(bool ignoreCase, size_t maxObjects) : ignoreCase_(ignoreCase), maxObjects_(maxObjects) {}
    // Copies are deep; a heap that never held an object copies without allocating, which
    // keeps snapshots of movies without scripts cheap.
    ObjectHeap(const ObjectHeap& other);
    ObjectHeap& operator=(const ObjectHeap& other);
    ObjectHeap(ObjectHeap&&) noexcept = default;
    ObjectHeap& operator=(ObjectHeap&&) noexcept = default;

    bool IgnoreCase() const { return ignoreCase_; }
    // A fresh object; 0 when the heap is full.
    ObjectId New(ObjectKind kind, ObjectId proto);
    // Null for 0, freed and unknown ids. References stay valid while objects are added.
    ScriptObject* Find(ObjectId id);
    const ScriptObject* Find(ObjectId id) const;
    size_t Live() const { return live_; }
    // Frees every object not reachable from roots.
    void Collect(const std::vector<ObjectId>& roots);

private:
    void Mark(ObjectId id, std::vector<ObjectId>& work);

    bool ignoreCase_;
    size_t maxObjects_;
    // Made on the first object; index 0 is never used. A deque, so that references to
    // objects stay valid while others are added.
    std::unique_ptr<std::deque<ScriptObject>> objects_;
    std::vector<ObjectId> free_;
    size_t live_ = 0;
};

}  // namespace flash
