// Members of objects, clips and primitives, and variables along the scope chain.
#include <algorithm>
#include <cmath>

#include "flash/avm1/script_activation.h"
#include "flash/display/clip_properties.h"

namespace flash {
namespace {

constexpr int kMaxProtoHops = 256;  // a prototype loop a script made ends here

std::optional<size_t> ArrayIndex(const std::string& name) { return ElementIndex(name); }

// An integer name too long to be a stored element ("2147483647", "-5"), as the 32-bit
// index it moves an array's length by.
std::optional<int32_t> WideIndex(const std::string& name) {
    const bool negative = !name.empty() && name[0] == '-';
    if (name.size() == size_t(negative)) return std::nullopt;
    uint32_t v = 0;  // the digits modulo 2^32, however many there are
    for (size_t i = negative; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        v = v * 10u + uint32_t(name[i] - '0');
    }
    return static_cast<int32_t>(negative ? 0u - v : v);
}

bool HasOwnGetter(const ScriptObject& o, const std::string& name) {
    auto it = o.properties.find(name);
    return it != o.properties.end() && it->second.getter;
}

// Counts one running call of a slot's getter or setter; the slot is looked up again on the
// way out, as the call may have deleted it or its object.
class AccessorCall {
public:
    AccessorCall(ObjectHeap& heap, ObjectId holder, const std::string& name, uint8_t Property::*depth)
        : heap_(heap), holder_(holder), name_(name), depth_(depth) {
        if (Property* p = Find()) ++(p->*depth_);
    }
    ~AccessorCall() {
        if (Property* p = Find(); p && p->*depth_ > 0) --(p->*depth_);
    }
    AccessorCall(const AccessorCall&) = delete;
    AccessorCall& operator=(const AccessorCall&) = delete;

private:
    Property* Find() {
        ScriptObject* o = heap_.Find(holder_);
        if (!o) return nullptr;
        auto it = o->properties.find(name_);
        return it == o->properties.end() ? nullptr : &it->second;
    }
    ObjectHeap& heap_;
    ObjectId holder_;
    std::string name_;
    uint8_t Property::*depth_;
};

PropertyWatch* FindWatch(ScriptObject& o, const std::string& name, bool ignoreCase) {
    auto w = std::find_if(o.watches.begin(), o.watches.end(),
                          [&](const PropertyWatch& x) { return SameName(x.name, name, ignoreCase); });
    return w == o.watches.end() ? nullptr : &*w;
}

}  // namespace

bool ActionInterpreter::IsProtoName(const std::string& name) const {
    return name.size() == 9 && SameName(name, "__proto__", script_.heap.IgnoreCase());
}

int ActionInterpreter::AccessorDepthLimit() const {
    // Before SWF 7 a getter, setter or watcher is not entered again while it runs.
    return Version() >= 7 ? 65 : 1;
}

bool ActionInterpreter::WatcherAtLimit(ObjectId id, const std::string& name) {
    ScriptObject* o = script_.heap.Find(id);
    if (!o || o->watches.empty()) return false;
    const PropertyWatch* w = FindWatch(*o, name, script_.heap.IgnoreCase());
    return w && w->depth >= AccessorDepthLimit();
}

void ActionInterpreter::SetProtoLink(ScriptObject& o, const Value& value) {
    o.proto = value.kind == Value::Object ? value.object : 0;
    o.protoValue = value.kind == Value::Object ? Value{} : value;
}

Value ActionInterpreter::GetObjectMember(ObjectId id, const std::string& name, const Value& self, bool& found) {
    found = false;
    ObjectHeap& heap = script_.heap;
    ObjectId current = id;
    for (int hops = 0; current && hops < kMaxProtoHops; ++hops) {
        ScriptObject* o = heap.Find(current);
        if (!o) break;
        if (hops == 0) {
            if (IsProtoName(name)) {
                found = true;
                if (!o->proto && o->kind != ObjectKind::Super) return o->protoValue;
                ObjectId proto = o->proto;
                // super stands for the prototype its lookups start at: its link is that one's.
                if (o->kind == ObjectKind::Super) {
                    const ScriptObject* start = heap.Find(proto);
                    proto = start ? start->proto : 0;
                }
                return proto ? Value::Obj(proto) : Value{};
            }
            // A property addProperty put on an array stands before its elements and length.
            if (o->kind == ObjectKind::Array && (o->properties.empty() || !HasOwnGetter(*o, name))) {
                if (name == "length") {
                    found = true;
                    return Value::Num(static_cast<double>(o->ArrayLength()));
                }
                if (auto index = ArrayIndex(name)) {
                    found = *index < o->elements.size() && !IsHole(o->elements[*index]);
                    if (found) return o->elements[*index];
                }
            }
            if (o->kind == ObjectKind::String && name == "length") {
                found = true;
                return Value::Num(static_cast<double>(DecodeUtf8(o->primitive.text).size()));
            }
            if (o->kind == ObjectKind::Function && name == "prototype") {
                found = true;
                return Value::Obj(PrototypeOf(current));
            }
        }
        auto it = o->properties.find(name);
        if (hops > 0 && o->kind == ObjectKind::Array && it == o->properties.end()) {
            // An array's elements show through to the objects that inherit from it.
            if (auto index = ArrayIndex(name); index && *index < o->elements.size() && !IsHole(o->elements[*index])) {
                found = true;
                return o->elements[*index];
            }
        }
        if (it != o->properties.end() && !it->second.HiddenFrom(Version())) {
            found = true;
            if (it->second.getter) {
                // A getter nested too deep in itself, or read in its watcher at its limit,
                // gives the slot's stored value instead of being called.
                if (it->second.getDepth >= AccessorDepthLimit() || WatcherAtLimit(id, name)) return it->second.value;
                ObjectId getter = it->second.getter;
                AccessorCall running(heap, current, name, &Property::getDepth);
                return Call(Value::Obj(getter), self, {});
            }
            return it->second.value;
        }
        current = o->proto;
        // A prototype chain that loops ends the script, as in the reference player.
        if (hops + 1 == kMaxProtoHops && current) throw ScriptAbort{};
    }
    return Value{};
}

void ActionInterpreter::SetObjectMember(ObjectId id, const std::string& name, const Value& value, const Value& self) {
    ScriptObject* o = script_.heap.Find(id);
    if (!o) return;
    if (o->kind == ObjectKind::Array) {
        const size_t limit = movie_.limits.script.arrayLength;
        if (name == "length") {
            const int32_t n = ToInt32(ToNumber(value));
            o = script_.heap.Find(id);
            if (!o) return;
            // A shorter length drops the elements past it; a longer one only records itself.
            const size_t kept = static_cast<size_t>(std::max(n, 0));
            if (kept < o->elements.size()) o->elements.resize(kept);
            o->lengthPastElements = static_cast<int64_t>(n) - static_cast<int64_t>(o->elements.size());
            return;
        }
        if (auto index = ArrayIndex(name)) {
            if (*index >= limit) throw ScriptAbort{};
            const int64_t length = o->ArrayLength();
            if (length < 0) {
                // A negative length holds no elements; storing one makes it the last.
                o->elements.clear();
                o->lengthPastElements = 0;
            }
            if (*index >= o->elements.size()) o->elements.resize(*index + 1, HoleValue());
            if (IsHole(o->elements[*index])) {
                if (o->elementOrder.size() < o->elements.size()) o->elementOrder.resize(o->elements.size());
                o->elementOrder[*index] = o->properties.NextOrder();
                if (*index < o->elementFlags.size()) o->elementFlags[*index] = 0;
            }
            if (!(o->ElementFlags(*index) & Property::ReadOnly)) o->elements[*index] = Filled(value);
            const int64_t reach = std::max<int64_t>(std::max<int64_t>(length, 0), static_cast<int64_t>(*index) + 1);
            o->lengthPastElements = reach - static_cast<int64_t>(o->elements.size());
            return;
        }
        if (auto wide = WideIndex(name)) {
            // Past the stored elements an index is a plain property, yet it still moves
            // the length, in 32-bit arithmetic: one past 2147483647 is negative.
            const int32_t length = o->ArrayLength();
            if (*wide >= length) {
                const int32_t grown = static_cast<int32_t>(static_cast<uint32_t>(*wide) + 1u);
                if (grown < length || grown < 0) {
                    const size_t kept = static_cast<size_t>(std::max(grown, 0));
                    if (kept < o->elements.size()) o->elements.resize(kept);
                }
                o->lengthPastElements = static_cast<int64_t>(grown) - static_cast<int64_t>(o->elements.size());
            }
        }
    }
    if (!o->watches.empty()) {
        const bool ignoreCase = script_.heap.IgnoreCase();
        PropertyWatch* w = FindWatch(*o, name, ignoreCase);
        // A watcher nested too deep in itself is passed over: the value is stored as it is.
        if (w && w->depth < AccessorDepthLimit()) {
            // The watcher's answer is what gets stored; one that throws leaves undefined.
            PropertyWatch watch = *w;
            ++w->depth;
            struct Leave {
                ActionInterpreter& vm;
                ObjectId id;
                const std::string& name;
                bool ignoreCase;
                ~Leave() {
                    ScriptObject* o = vm.script().heap.Find(id);
                    PropertyWatch* w = o ? FindWatch(*o, name, ignoreCase) : nullptr;
                    if (w && w->depth > 0) --w->depth;
                }
            };
            // The old value as stored along the prototypes; getters are not asked.
            Value old;
            ObjectId holder = HolderOf(id, name);
            if (const ScriptObject* h = script_.heap.Find(holder)) old = h->properties.find(name)->second.value;
            Value stored;
            try {
                Leave leave{*this, id, name, ignoreCase};
                stored = Call(Value::Obj(watch.callback), self, {Value::Str(name), old, value, watch.userData});
            } catch (const ScriptThrow&) {
                StoreMember(id, name, Value{}, self);
                throw;
            }
            StoreMember(id, name, stored, self);
            return;
        }
    }
    StoreMember(id, name, value, self);
}

void ActionInterpreter::StoreMember(ObjectId id, const std::string& name, const Value& value, const Value& self) {
    ScriptObject* o = script_.heap.Find(id);
    if (!o) return;
    if (IsProtoName(name)) {
        SetProtoLink(*o, value);
        return;
    }
    // A property with a setter anywhere up the chain takes the value.
    ObjectId current = id;
    for (int hops = 0; current && hops < kMaxProtoHops; ++hops) {
        ScriptObject* p = script_.heap.Find(current);
        if (!p) break;
        auto it = p->properties.find(name);
        if (it != p->properties.end() && !it->second.HiddenFrom(Version())) {
            if (it->second.setter) {
                // A setter nested too deep in itself, or set from its watcher at its limit,
                // is passed over: the slot keeps the value instead.
                if (it->second.setDepth >= AccessorDepthLimit() || WatcherAtLimit(id, name)) {
                    it->second.value = value;
                    return;
                }
                Value kept = value;  // the setter may move what value refers to
                const ObjectId setter = it->second.setter;
                {
                    AccessorCall running(script_.heap, current, name, &Property::setDepth);
                    Call(Value::Obj(setter), self, {kept});
                }
                // The slot keeps what was last set through a script's setter, for reads its getter
                // passes over; the built-in ones keep their own values there.
                const ScriptObject* f = script_.heap.Find(setter);
                if (ScriptObject* h = script_.heap.Find(current); h && f && f->kind == ObjectKind::Function) {
                    auto slot = h->properties.find(name);
                    if (slot != h->properties.end() && slot->second.setter) slot->second.value = std::move(kept);
                }
                return;
            }
            if (it->second.getter) return;  // a property with only a getter is read-only
            break;
        }
        current = p->proto;
    }
    o = script_.heap.Find(id);
    if (!o) return;
    Property& p = o->properties[name];
    if (p.HiddenFrom(Version())) {
        // A property this movie cannot see is made anew by assigning to it.
        p = Property{};
        p.value = value;
        return;
    }
    if (!(p.flags & Property::ReadOnly)) p.value = value;
}

ObjectId ActionInterpreter::HolderOf(ObjectId id, const std::string& name) {
    for (int hops = 0; id && hops < kMaxProtoHops; ++hops) {
        const ScriptObject* o = script_.heap.Find(id);
        if (!o) return 0;
        if (o->properties.count(name)) return id;
        id = o->proto;
    }
    return 0;
}

Value ActionInterpreter::Get(const Value& object, const std::string& name) {
    bool found = false;
    switch (object.kind) {
    case Value::Clip: return GetClipMember(object, name, found);
    case Value::Object: return GetObjectMember(object.object, name, object, found);
    case Value::String:
    case Value::Number:
    case Value::Boolean:
        if (!PrimitiveClassIntact(object)) {
            Value wrapped = ToObject(object);
            return wrapped.kind == Value::Object ? GetObjectMember(wrapped.object, name, wrapped, found) : Value{};
        }
        break;
    default: return Value{};
    }
    switch (object.kind) {
    case Value::String:
        if (name == "length") return Value::Num(static_cast<double>(DecodeUtf8(object.text).size()));
        return GetObjectMember(script_.protos.string, name, object, found);
    case Value::Number: return GetObjectMember(script_.protos.number, name, object, found);
    case Value::Boolean: return GetObjectMember(script_.protos.boolean, name, object, found);
    default: return Value{};
    }
}

void ActionInterpreter::Set(const Value& object, const std::string& name, const Value& value) {
    if (object.kind == Value::Clip) SetClipMember(object, name, value);
    else if (object.kind == Value::Object) SetObjectMember(object.object, name, value, object);
}

bool ActionInterpreter::Has(const Value& object, const std::string& name) {
    bool found = false;
    if (object.kind == Value::Clip) GetClipMember(object, name, found);
    else if (object.kind == Value::Object) GetObjectMember(object.object, name, object, found);
    return found;
}

bool ActionInterpreter::Delete(const Value& object, const std::string& name) {
    ObjectId id = object.kind == Value::Object ? object.object
                : object.kind == Value::Clip     ? (FindClip(object) ? FindClip(object)->object : 0)
                                                 : 0;
    ScriptObject* o = script_.heap.Find(id);
    if (!o) return false;
    if (IsProtoName(name) && o->kind != ObjectKind::Super) {
        // The link goes; lookups then end at the object.
        bool had = o->proto || !o->protoValue.IsUndefined();
        SetProtoLink(*o, Value{});
        return had;
    }
    if (o->kind == ObjectKind::Array) {
        if (auto index = ArrayIndex(name); index && *index < o->elements.size() && !IsHole(o->elements[*index])) {
            if (o->ElementFlags(*index) & Property::DontDelete) return false;
            o->elements[*index] = HoleValue();  // the length stays
            return true;
        }
    }
    auto it = o->properties.find(name);
    if (it == o->properties.end() || (it->second.flags & Property::DontDelete)) return false;
    o->properties.erase(it);
    return true;
}

std::vector<std::string> ActionInterpreter::Keys(const Value& object) {
    // As the reference player lists them: what the farthest prototype adds first, the
    // object's own last; in each object the newest first, a clip's named children
    // (placed before scripts could set anything on it) after its properties. A name
    // belongs to the nearest object that has it.
    std::vector<std::string> keys;
    std::vector<size_t> levelStart;
    PropertyMap seen(PropertyNameLess{script_.heap.IgnoreCase()});
    auto add = [&](const std::string& name, bool enumerable) {
        if (seen.count(name)) return;
        seen[name];
        if (enumerable) keys.push_back(name);
    };
    ObjectId id = 0;
    const DisplayObject* clip = nullptr;
    if (object.kind == Value::Object) {
        id = object.object;
    } else if (object.kind == Value::Clip) {
        clip = FindClip(object);
        if (!clip) return keys;
        id = clip->object;
        if (!script_.heap.Find(id)) id = StageProto(*clip);
    }
    for (int hops = 0; id && hops < kMaxProtoHops; ++hops) {
        const ScriptObject* o = script_.heap.Find(id);
        if (!o) break;
        levelStart.push_back(keys.size());
        std::vector<size_t> elements;
        if (hops == 0 && o->kind == ObjectKind::Array) {
            // Elements and properties together, newest first; elements made together
            // list the highest index first.
            for (size_t i = o->elements.size(); i-- > 0;)
                if (!IsHole(o->elements[i])) elements.push_back(i);
            std::stable_sort(elements.begin(), elements.end(),
                             [o](size_t a, size_t b) { return o->ElementOrder(a) > o->ElementOrder(b); });
        }
        size_t e = 0;
        for (const auto* entry : o->properties.NewestFirst()) {
            for (; e < elements.size() && o->ElementOrder(elements[e]) > entry->second.order; ++e)
                add(std::to_string(elements[e]), !(o->ElementFlags(elements[e]) & Property::DontEnum));
            add(entry->first, !(entry->second.flags & Property::DontEnum));
        }
        for (; e < elements.size(); ++e) add(std::to_string(elements[e]), !(o->ElementFlags(elements[e]) & Property::DontEnum));
        if (clip) {
            for (auto it = clip->children.rbegin(); it != clip->children.rend(); ++it)
                if (!it->name.empty()) add(it->name, true);
            clip = nullptr;
        }
        id = o->proto;
    }
    std::vector<std::string> ordered;
    ordered.reserve(keys.size());
    size_t end = keys.size();
    for (size_t level = levelStart.size(); level-- > 0;) {
        for (size_t i = levelStart[level]; i < end; ++i) ordered.push_back(std::move(keys[i]));
        end = levelStart[level];
    }
    return ordered;
}

bool ActionInterpreter::InstanceOf(const Value& object, const Value& given) {
    // A primitive is an instance of nothing; a primitive class, or a primitive prototype,
    // is wrapped first (which a script may see) and then matches nothing.
    if (!object.IsObjectLike()) return false;
    const Value constructor = given.IsObjectLike() || given.IsNullish() ? given : ToObject(given);
    ObjectId proto = 0;
    if (constructor.kind == Value::Object) {
        // The class's own prototype slot as stored: no getter runs, no version hides it.
        const ScriptObject* c = FindObject(constructor);
        auto it = c ? c->properties.find("prototype") : PropertyMap::const_iterator{};
        if (c && it != c->properties.end() && !it->second.value.IsObjectLike()) {
            if (!it->second.value.IsNullish()) ToObject(it->second.value);
            return false;
        }
        proto = PrototypeOf(constructor.object);
    } else if (constructor.kind == Value::Clip) {
        // A clip given a prototype property serves as a class too.
        Value p = Get(constructor, "prototype");
        proto = p.kind == Value::Object ? p.object : 0;
    }
    if (!proto) return false;
    ObjectId current = 0;
    if (object.kind == Value::Object) {
        ScriptObject* o = FindObject(object);
        current = o ? o->proto : 0;
    } else if (object.kind == Value::Clip) {
        DisplayObject* d = FindClip(object);
        if (!d) return false;
        const ScriptObject* o = script_.heap.Find(d->object);
        current = o ? o->proto : StageProto(*d);
    }
    // Along the prototypes: the constructor's prototype, or a class that implements it.
    int budget = kMaxProtoHops;
    std::vector<ObjectId> work;
    for (int hops = 0; current && hops < kMaxProtoHops; ++hops) {
        if (current == proto) return true;
        const ScriptObject* o = script_.heap.Find(current);
        if (!o) break;
        for (ObjectId i : o->interfaces) work.push_back(i);
        current = o->proto;
    }
    // Interfaces, and the interfaces they extend or implement in turn.
    while (!work.empty() && budget-- > 0) {
        ObjectId iface = work.back();
        work.pop_back();
        ObjectId p = PrototypeOf(iface);
        for (int hops = 0; p && hops < kMaxProtoHops; ++hops) {
            if (p == proto) return true;
            const ScriptObject* o = script_.heap.Find(p);
            if (!o) break;
            for (ObjectId i : o->interfaces) work.push_back(i);
            p = o->proto;
        }
    }
    return false;
}

// Variables.

Value ActionInterpreter::ClipVariable(const Value& clip, const std::string& name, bool& found) {
    if (Version() >= 5) return GetClipMember(clip, name, found);
    // SWF 4 keeps a clip's variables apart from its properties and its children, which
    // only the property and target actions reach.
    found = false;
    const DisplayObject* d = FindClip(clip);
    const ScriptObject* o = d ? script_.heap.Find(d->object) : nullptr;
    if (!o) return Value{};
    auto it = o->properties.find(name);
    if (it == o->properties.end()) return Value{};
    found = true;
    return it->second.value;
}

Value ActionInterpreter::LookupScopes(Activation& a, const std::string& name, bool& found) {
    found = false;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = a.scope.size(); i-- > 0;) {
            Value entry = a.scope[i];
            Value v = entry.kind == Value::Clip
                          ? (swf4_ ? ClipVariable(entry, name, found) : GetClipMember(entry, name, found))
                      : entry.kind == Value::Object ? GetObjectMember(entry.object, name, entry, found)
                                                    : Value{};
            if (found) return v;
        }
        // Checked only on a miss, so that a found variable costs nothing more.
        if (a.isFunction || !KeepTargetLive(a)) break;
    }
    return Value{};
}

bool ActionInterpreter::KeepTargetLive(Activation& a) {
    if (FindClip(a.TargetClip())) return false;
    if (a.target != a.origin && FindClip(a.originClip)) a.target = a.origin;
    else if (a.target != "_level0") a.target = "_level0";
    else return false;
    a.targetSerial = 0;
    if (!a.isFunction && !a.scope.empty()) a.scope[0] = a.TargetClip();
    return true;
}

Value ActionInterpreter::GetVariable(Activation& a, const std::string& name) {
    const bool ignoreCase = script_.heap.IgnoreCase();
    const bool path = name.find_first_of(":/.") != std::string::npos;
    size_t colon = path ? name.rfind(':') : std::string::npos;
    if (colon != std::string::npos || (path && name.find('/') != std::string::npos)) {
        if (colon == std::string::npos) {
            // The last dot names a variable of the clip before it, even one of a step up.
            size_t dot = name.rfind('.');
            if (dot == std::string::npos || dot == 0) {
                auto path = ResolveTarget(a.target, Value::Str(name));
                return path ? Value::ClipAt(*path) : Value{};
            }
            colon = dot;
        }
        auto path = ResolveTarget(a.target, Value::Str(name.substr(0, colon)));
        bool found = false;
        if (path) return ClipVariable(Value::ClipAt(*path), name.substr(colon + 1), found);
        // The path may lead through variables to an object, whose member is then read;
        // dots after the colon step further into it.
        Value holder = ObjectAtPath(a.target, name.substr(0, colon));
        std::string member = name.substr(colon + 1);
        for (size_t dot; holder.IsObjectLike() && (dot = member.find('.')) != std::string::npos;) {
            holder = Get(holder, member.substr(0, dot));
            member = member.substr(dot + 1);
        }
        return holder.IsObjectLike() ? Get(holder, member) : Value{};
    }
    size_t dot = path ? name.find('.') : std::string::npos;
    if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) {
        // A path whose first name is an ordinary variable is tried in every scope that has
        // that name, innermost first, until one holds the whole path.
        const std::string first = name.substr(0, dot);
        if (first[0] != '_' && !SameName(first, "this", ignoreCase)) {
            std::vector<std::string> parts;
            for (size_t start = dot + 1; start <= name.size();) {
                size_t next = name.find('.', start);
                parts.push_back(name.substr(start, next == std::string::npos ? std::string::npos : next - start));
                if (next == std::string::npos) break;
                start = next + 1;
            }
            auto walk = [&](Value v, Value& out) {
                for (const std::string& part : parts) {
                    bool found = false;
                    if (v.kind == Value::Clip) v = GetClipMember(v, part, found);
                    else if (v.kind == Value::Object) v = GetObjectMember(v.object, part, v, found);
                    else found = !(v = Get(v, part)).IsUndefined();
                    if (!found) return false;
                }
                out = v;
                return true;
            };
            Value out;
            for (size_t i = a.scope.size(); i-- > 0;) {
                const Value entry = a.scope[i];
                bool found = false;
                Value v = entry.kind == Value::Clip ? GetClipMember(entry, first, found)
                        : entry.kind == Value::Object ? GetObjectMember(entry.object, first, entry, found)
                                                      : Value{};
                if (found && walk(v, out)) return out;
            }
            bool found = false;
            Value v = GetObjectMember(script_.global, first, Value::Obj(script_.global), found);
            if (found && walk(v, out)) return out;
            return Value{};
        }
        Value v = GetVariable(a, first);
        size_t start = dot + 1;
        while (start <= name.size()) {
            size_t next = name.find('.', start);
            std::string part = name.substr(start, next == std::string::npos ? std::string::npos : next - start);
            v = Get(v, part);
            if (next == std::string::npos) break;
            start = next + 1;
        }
        return v;
    }
    using F = FunctionHeader;
    if (SameName(name, "this", ignoreCase))
        return a.functionFlags & (F::PreloadThis | F::SuppressThis) ? a.originClip : a.self;
    // SWF 4 has no names for clips among its variables.
    if (SameName(name, "_root", ignoreCase) && Version() >= 5) return Value::ClipAt("_level0");
    if (Version() >= 6 && SameName(name, "_global", ignoreCase)) return Value::Obj(script_.global);
    if (a.isFunction && !(a.functionFlags & (F::PreloadArguments | F::SuppressArguments)) &&
        SameName(name, "arguments", ignoreCase))
        return Value::Obj(a.Arguments(*this));
    if (a.isFunction && !(a.functionFlags & (F::PreloadSuper | F::SuppressSuper)) && SameName(name, "super", ignoreCase))
        return a.Super(*this);
    bool found = false;
    Value v = LookupScopes(a, name, found);
    if (found) return v;
    // Clips answer level names themselves; code whose clips are gone still reaches the root.
    if (Version() >= 5)
        if (std::optional<int32_t> level = LevelNamed(name)) return *level == 0 ? Value::ClipAt("_level0") : Value{};
    return GetObjectMember(script_.global, name, Value::Obj(script_.global), found);
}

void ActionInterpreter::SetVariable(Activation& a, const std::string& name, const Value& value) {
    const bool path = name.find_first_of(":.") != std::string::npos;
    size_t colon = path ? name.rfind(':') : std::string::npos;
    if (colon != std::string::npos) {
        auto path = ResolveTarget(a.target, Value::Str(name.substr(0, colon)));
        if (path) {
            SetClipMember(Value::ClipAt(*path), name.substr(colon + 1), value);
            return;
        }
        Value holder = ObjectAtPath(a.target, name.substr(0, colon));
        std::string member = name.substr(colon + 1);
        for (size_t dot; holder.IsObjectLike() && (dot = member.find('.')) != std::string::npos;) {
            holder = Get(holder, member.substr(0, dot));
            member = member.substr(dot + 1);
        }
        if (holder.IsObjectLike()) Set(holder, member, value);
        return;
    }
    size_t dot = path ? name.rfind('.') : std::string::npos;
    if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) {
        Value object = GetVariable(a, name.substr(0, dot));
        Set(object, name.substr(dot + 1), value);
        return;
    }
    // An existing variable of an enclosing scope takes the value; otherwise the timeline does.
    for (size_t i = a.scope.size(); i-- > 1;) {
        const Value entry = a.scope[i];
        if (entry.kind == Value::Object) {
            ScriptObject* o = FindObject(entry);
            if (o && o->properties.count(name)) {
                SetObjectMember(entry.object, name, value, entry);
                return;
            }
        } else if (entry.kind == Value::Clip && Has(entry, name)) {
            SetClipMember(entry, name, value);
            return;
        }
    }
    if (a.scope.empty()) return;
    if (a.scope[0].kind == Value::Clip && !a.isFunction) {
        if (!SetClipMember(a.scope[0], name, value) && KeepTargetLive(a)) SetClipMember(a.scope[0], name, value);
        return;
    }
    Set(a.scope[0], name, value);
}

void ActionInterpreter::DefineLocal(Activation& a, const std::string& name, const Value& value) {
    if (a.locals) {
        SetObjectMember(a.locals, name, value, Value::Obj(a.locals));
        return;
    }
    if (a.scope.empty()) return;
    if (a.scope[0].kind == Value::Clip) {
        if (!SetClipMember(a.scope[0], name, value) && KeepTargetLive(a)) SetClipMember(a.scope[0], name, value);
        return;
    }
    Set(a.scope[0], name, value);
}

bool ActionInterpreter::DeleteVariable(Activation& a, const std::string& name) {
    for (size_t i = a.scope.size(); i-- > 0;)
        if (Delete(a.scope[i], name)) return true;
    return Delete(Value::Obj(script_.global), name);
}

}  // namespace flash
