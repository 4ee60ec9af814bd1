// flash.utils.Dictionary: a dynamic object whose keys may be objects, compared by
// identity; other keys are property names as on any object. Weak keys are kept like
// strong ones (the heap's collector frees the dictionary and its keys together).
#include <unordered_map>

#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

class DictionaryObject final : public Object {
public:
    using Object::Object;

    bool GetDynamic(Machine& m, const PropName& n, Value& out) override {
        if (!n.key.IsObject()) return Object::GetDynamic(m, n, out);
        auto it = index_.find(n.key.AsObject());
        if (it == index_.end()) return false;
        out = entries_[it->second].value;
        return true;
    }
    bool SetDynamic(Machine& m, const PropName& n, const Value& v) override {
        if (!n.key.IsObject()) return Object::SetDynamic(m, n, v);
        Object* key = n.key.AsObject();
        auto it = index_.find(key);
        if (it != index_.end()) {
            entries_[it->second].value = v;
            return true;
        }
        if (index_.size() >= m.limits().arrayLength) m.Throw(ErrorType::Error, 1000);
        // Deleted keys leave holes; close them up once they outnumber the keys kept, so a
        // script that keeps adding and deleting keys does not grow the table without end.
        if (entries_.size() > 16 && entries_.size() - index_.size() > index_.size()) Compact();
        index_.emplace(key, entries_.size());
        entries_.push_back({n.key, v});
        return true;
    }
    bool HasDynamic(Machine& m, const PropName& n) override {
        if (!n.key.IsObject()) return Object::HasDynamic(m, n);
        return index_.count(n.key.AsObject()) > 0;
    }
    bool DeleteDynamic(Machine& m, const PropName& n) override {
        if (!n.key.IsObject()) return Object::DeleteDynamic(m, n);
        auto it = index_.find(n.key.AsObject());
        if (it == index_.end()) return true;
        entries_[it->second] = {};
        index_.erase(it);
        return true;
    }
    bool IsEnumerable(Machine& m, const PropName& n) override {
        if (!n.key.IsObject()) return Object::IsEnumerable(m, n);
        return index_.count(n.key.AsObject()) > 0;
    }
    // Object keys first, in the order they were set, then the named properties.
    uint32_t NextIndex(Machine& m, uint32_t index) override {
        uint32_t count = static_cast<uint32_t>(entries_.size());
        for (uint32_t i = index; i < count; ++i)
            if (entries_[i].key.IsObject()) return i + 1;
        uint32_t named = Object::NextIndex(m, index > count ? index - count : 0);
        return named ? named + count : 0;
    }
    Value NameAt(Machine& m, uint32_t index) override {
        uint32_t count = static_cast<uint32_t>(entries_.size());
        if (index >= 1 && index <= count) return entries_[index - 1].key;
        return Object::NameAt(m, index - count);
    }
    Value ValueAt(Machine& m, uint32_t index) override {
        uint32_t count = static_cast<uint32_t>(entries_.size());
        if (index >= 1 && index <= count) return entries_[index - 1].value;
        return Object::ValueAt(m, index - count);
    }
    void Trace(Tracer& t) override {
        TraceBase(t);
        for (const Entry& e : entries_) {
            if (e.key.IsObject()) t.Visit(e.key.AsObject());
            if (e.value.IsObject()) t.Visit(e.value.AsObject());
        }
    }
    void ClearRefs() override {
        ClearBase();
        entries_.clear();
        index_.clear();
    }

private:
    struct Entry {
        Value key, value;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.key.IsObject(); });
        for (size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].key.AsObject()] = i;
    }
    std::vector<Entry> entries_;
    std::unordered_map<Object*, size_t> index_;
};

Object* Allocate(Machine& m, ClassObject* cls) { return new DictionaryObject(m, cls->instanceTraits(), cls->prototype()); }

}  // namespace

AVM2_NATIVES(dictionary_class) {
    NativeClass c;
    c.qname = "flash.utils::Dictionary";
    c.flags = kDynamic;
    c.alloc = Allocate;
    c.length = 1;
    c.constructorParams = "Boolean=";
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
