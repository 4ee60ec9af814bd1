#pragma once
// Objects of the machine. An object has its class's traits (fixed slots and methods),
// a prototype it delegates dynamic lookups to, and, when its class is dynamic, a table
// of dynamic properties in insertion order. Classes with element storage of their own
// (Array, Vector, Dictionary, XML ...) override the dynamic-property hooks.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "flash/avm2/vm/gc.h"
#include "flash/avm2/vm/names.h"
#include "flash/avm2/vm/traits.h"
#include "flash/avm2/vm/value.h"

namespace flash::avm2 {

class Machine;
class ClassObject;
struct MethodInfo;
struct NativeClass;

// The arguments of a call: reading past the end gives undefined.
class Args {
public:
    Args() = default;
    Args(const Value* p, size_t n) : p_(p), n_(n) {}
    Args(const std::vector<Value>& v) : p_(v.data()), n_(v.size()) {}
    size_t size() const { return n_; }
    const Value& operator[](size_t i) const;
    const Value* begin() const { return p_; }
    const Value* end() const { return p_ + n_; }
    Args From(size_t i) const { return i >= n_ ? Args() : Args(p_ + i, n_ - i); }

private:
    const Value* p_ = nullptr;
    size_t n_ = 0;
};

// Dynamic properties by name, enumerated in the order they were first set.
class DynamicProperties {
public:
    struct Entry {
        StringRef key;  // null once deleted
        Value value;
        bool enumerable = true;
    };
    Value* Find(const String* key);
    const Entry* FindEntry(const String* key) const;
    Entry* FindEntry(const String* key);
    void Set(String* key, Value v);
    bool Remove(const String* key);
    size_t Capacity() const { return entries_.size(); }
    // Entry i (0-based) or null when deleted.
    const Entry* At(size_t i) const { return i < entries_.size() && entries_[i].key ? &entries_[i] : nullptr; }
    Entry* At(size_t i) { return i < entries_.size() && entries_[i].key ? &entries_[i] : nullptr; }
    size_t Count() const { return entries_.size() - deleted_; }
    template <typename F>
    void ForEachValue(F&& f) {
        for (Entry& e : entries_) f(e.value);
    }
    void Clear() {
        entries_.clear();
        index_.clear();
        deleted_ = 0;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(const StringRef& s) const { return s->Hash(); }
        size_t operator()(const String* s) const { return s->Hash(); }
    };
    struct Eq {
        using is_transparent = void;
        bool operator()(const StringRef& a, const StringRef& b) const { return a->Equals(b.get()); }
        bool operator()(const String* a, const StringRef& b) const { return a->Equals(b.get()); }
        bool operator()(const StringRef& a, const String* b) const { return a->Equals(b); }
    };
    std::vector<Entry> entries_;
    std::unordered_map<StringRef, uint32_t, Hash, Eq> index_;
    size_t deleted_ = 0;
};

class Object : public Cell {
public:
    Object(Machine& m, Traits* traits, Object* proto);
    ~Object() override;

    Traits* traits() const { return traits_; }
    Object* proto() const { return proto_.get(); }
    void SetProto(Object* p) { proto_ = p; }
    std::vector<Value>& slots() { return slots_; }
    DynamicProperties* dynamic() { return dyn_.get(); }
    DynamicProperties& EnsureDynamic();
    ClassObject* classObject() const { return traits_->owner; }

    void Trace(Tracer& t) override;
    void ClearRefs() override;

    // --- Dynamic properties (public names without a trait). ---
    // A found property's value; false when the object has none of that name (its
    // prototypes are not searched here).
    virtual bool GetDynamic(Machine& m, const PropName& n, Value& out);
    // false when the object cannot hold dynamic properties.
    virtual bool SetDynamic(Machine& m, const PropName& n, const Value& v);
    virtual bool HasDynamic(Machine& m, const PropName& n);
    // true when gone or never there; false when it cannot be deleted.
    virtual bool DeleteDynamic(Machine& m, const PropName& n);
    // Enumeration: index 0 starts; returns the next index holding an enumerable property,
    // or 0 at the end.
    virtual uint32_t NextIndex(Machine& m, uint32_t index);
    virtual Value NameAt(Machine& m, uint32_t index);
    virtual Value ValueAt(Machine& m, uint32_t index);
    virtual bool IsEnumerable(Machine& m, const PropName& n);
    virtual void SetEnumerable(Machine& m, const PropName& n, bool enumerable);

    // A call of a name without a trait, answered by the object itself (Proxy); false:
    // the property is read and called.
    virtual bool CallDynamic(Machine&, PropName&, Args, Value&) { return false; }

    // A QName used as a property name (obj[qname]) gives its namespace and local name.
    virtual bool AsQName(Namespace*& ns, StringRef& local) { return false && ns && local; }
    // A QName that names an attribute (from an attribute's name()).
    virtual bool IsAttributeName() const { return false; }

    // Called as a function or with new; only functions and classes can.
    virtual bool IsCallable() const { return false; }
    virtual Value Call(Machine& m, const Value& self, Args args);
    virtual Value Construct(Machine& m, Args args);

protected:
    // For subclasses that trace and clear their own references too.
    void TraceBase(Tracer& t);
    void ClearBase();

private:
    Traits* traits_;
    Ref<Object> proto_;
    std::vector<Value> slots_;
    std::unique_ptr<DynamicProperties> dyn_;
};

inline Value Value::Obj(Object* o) {
    if (!o) return Null();
    Value v;
    v.kind_ = Kind::Object;
    v.u_.c = o;
    o->AddRef();
    return v;
}
inline Object* Value::AsObject() const { return static_cast<Object*>(u_.c); }

// A captured scope chain: the values a closure, class or method sees beyond its own
// scope stack, outermost (the global object) first.
class ScopeChain final : public Cell {
public:
    explicit ScopeChain(Heap& heap) : Cell(heap) {}
    struct Entry {
        Value value;
        bool with = false;
    };
    std::vector<Entry> entries;
    void Trace(Tracer& t) override;
    void ClearRefs() override { entries.clear(); }
};

// A function: a method of the bytecode or a native with the scope it was made in;
// a method closure also carries the object it is bound to.
class FunctionObject : public Object {
public:
    FunctionObject(Machine& m, MethodInfo* method, ScopeChain* scope);
    MethodInfo* method() const { return method_; }
    ScopeChain* scope() const { return scope_.get(); }
    const Value& boundThis() const { return boundThis_; }
    bool IsMethodClosure() const { return bound_; }
    void Bind(const Value& self) {
        boundThis_ = self;
        bound_ = true;
    }
    // The object new makes instances delegate to; made on first use unless a script
    // set it to no object (null then).
    Object* Prototype(Machine& m);
    void SetPrototype(Object* p) {
        prototype_ = p;
        noPrototype_ = !p;
    }

    bool IsCallable() const override { return true; }
    Value Call(Machine& m, const Value& self, Args args) override;
    Value Construct(Machine& m, Args args) override;
    void Trace(Tracer& t) override;
    void ClearRefs() override;

private:
    MethodInfo* method_;
    Ref<ScopeChain> scope_;
    Value boundThis_;
    bool bound_ = false;
    bool noPrototype_ = false;
    Ref<Object> prototype_;
};

// A class: its static traits are this object's, its instances get instanceTraits.
class ClassObject : public Object {
public:
    ClassObject(Machine& m, Traits* classTraits, Traits* instanceTraits, ClassObject* base);
    Traits* instanceTraits() const { return instanceTraits_; }
    ClassObject* base() const { return base_.get(); }
    Object* prototype() const { return prototype_.get(); }
    void SetPrototype(Object* p) { prototype_ = p; }
    ScopeChain* scope() const { return scope_.get(); }
    void SetScope(ScopeChain* s) { scope_ = s; }
    MethodInfo* init = nullptr;  // the instance initialiser (constructor)
    // Vector.<T>: the generic and its parameter; the generic keeps its applications.
    ClassObject* typeParam = nullptr;
    bool isGeneric = false;
    ClassObject* genericBase = nullptr;
    std::vector<std::pair<ClassObject*, Ref<ClassObject>>> applications;
    BuiltinType builtin = BuiltinType::Class;  // int, Number ... for the core classes
    const NativeClass* native = nullptr;       // the description of a native class itself

    // "[class Foo]"-style name of the instances.
    std::u16string Name() const { return instanceTraits_->name ? instanceTraits_->name->text() : u"Object"; }
    bool IsCallable() const override { return true; }
    Value Call(Machine& m, const Value& self, Args args) override;
    Value Construct(Machine& m, Args args) override;
    // new of the class as the player does it: a class only the player makes is made too.
    Value Make(Machine& m, Args args);
    void Trace(Tracer& t) override;
    void ClearRefs() override;

private:
    Traits* instanceTraits_;
    Ref<ClassObject> base_;
    Ref<Object> prototype_;
    Ref<ScopeChain> scope_;
};

// A Namespace value.
class NamespaceObject final : public Object {
public:
    NamespaceObject(Machine& m, Namespace* ns, StringRef prefix);
    Namespace* ns() const { return ns_.get(); }
    const Value& prefix() const { return prefix_; }
    void SetPrefix(Value p) { prefix_ = std::move(p); }
    // uri and prefix enumerate (and count as enumerable) though they are read-only.
    uint32_t NextIndex(Machine& m, uint32_t index) override;
    Value NameAt(Machine& m, uint32_t index) override;
    Value ValueAt(Machine& m, uint32_t index) override;
    bool IsEnumerable(Machine& m, const PropName& n) override;

private:
    Ref<Namespace> ns_;
    Value prefix_;  // a String, or undefined
};

// The global object of a script: its traits are the script's definitions.
class ScriptObject final : public Object {
public:
    ScriptObject(Machine& m, Traits* traits, Object* proto) : Object(m, traits, proto) {}
    MethodInfo* init = nullptr;
    enum class State : uint8_t { Waiting, Running, Done } state = State::Waiting;
    std::unique_ptr<Traits> ownTraits;
    void ClearRefs() override {
        Object::ClearRefs();
        if (ownTraits) ownTraits->ClearValues();
    }
};

}  // namespace flash::avm2
