// flash.utils.Dictionary: a dynamic object whose keys may be objects, compared by
// identity; other keys are property names as on any object. A dictionary made with weak
// keys does not keep its object keys alive: an entry goes with its key.
#include <unordered_map>

#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

class DictionaryObject final : public Object, private WeakHolder {
public:
    using Object::Object;
    ~DictionaryObject() override { LetGoOfKeys(); }

    void SetWeakKeys(bool weak) { weakKeys_ = weak; }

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
        entries_.push_back({key, weakKeys_ ? Value() : n.key, v});
        if (weakKeys_) heap().Watch(key, this);
        return true;
    }
    bool HasDynamic(Machine& m, const PropName& n) override {
        if (!n.key.IsObject()) return Object::HasDynamic(m, n);
        return index_.count(n.key.AsObject()) > 0;
    }
    bool DeleteDynamic(Machine& m, const PropName& n) override {
        if (!n.key.IsObject()) return Object::DeleteDynamic(m, n);
        Remove(n.key.AsObject());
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
            if (entries_[i].key) return i + 1;
        uint32_t named = Object::NextIndex(m, index > count ? index - count : 0);
        return named ? named + count : 0;
    }
    Value NameAt(Machine& m, uint32_t index) override {
        uint32_t count = static_cast<uint32_t>(entries_.size());
        if (index >= 1 && index <= count) {
            Object* key = entries_[index - 1].key;
            return key ? Value::Obj(key) : Value();
        }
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
            if (e.held.IsObject()) t.Visit(e.held.AsObject());
            if (e.value.IsObject()) t.Visit(e.value.AsObject());
        }
    }
    void ClearRefs() override {
        ClearBase();
        LetGoOfKeys();
        std::vector<Entry> gone;
        gone.swap(entries_);
        index_.clear();
    }

private:
    struct Entry {
        Object* key = nullptr;  // null: deleted
        Value held;             // the key, when the dictionary keeps it alive
        Value value;
    };

    void Forget(Cell* cell) override { Remove(cell); }

    // The entry leaves the index before its values are let go, which may end other keys.
    void Remove(const Cell* key) {
        auto it = index_.find(key);
        if (it == index_.end()) return;
        Entry gone = std::move(entries_[it->second]);
        entries_[it->second] = {};
        index_.erase(it);
        if (!gone.held.IsObject()) heap().Unwatch(gone.key, this);
    }
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.key; });
        for (size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].key] = i;
    }
    void LetGoOfKeys() {
        for (const Entry& e : entries_)
            if (e.key && !e.held.IsObject()) heap().Unwatch(e.key, this);
    }

    std::vector<Entry> entries_;
    // Keyed as Cells: a key on its way out is told about as its Cell part.
    std::unordered_map<const Cell*, size_t> index_;
    bool weakKeys_ = false;
};

Object* Allocate(Machine& m, ClassObject* cls) { return new DictionaryObject(m, cls->instanceTraits(), cls->prototype()); }

Value Construct(Machine&, const Value& self, Args args) {
    if (auto* d = self.IsObject() ? dynamic_cast<DictionaryObject*>(self.AsObject()) : nullptr)
        d->SetWeakKeys(Machine::ToBoolean(args[0]));
    return Value();
}

}  // namespace

AVM2_NATIVES(dictionary_class) {
    NativeClass c;
    c.qname = "flash.utils::Dictionary";
    c.flags = kDynamic;
    c.alloc = Allocate;
    c.construct = Construct;
    c.length = 1;
    c.constructorParams = "Boolean=";
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
