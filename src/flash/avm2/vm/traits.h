#pragma once
// The fixed shape of a class's instances (or of a class object, a script's global or an
// activation): named bindings to slots, methods and accessors, each in a namespace.
// Traits inherit their base's bindings, so one lookup finds the whole chain's.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "flash/avm2/vm/names.h"
#include "flash/avm2/vm/value.h"

namespace flash::avm2 {

class ClassObject;
class Machine;
class Object;
class AbcUnit;
struct MethodInfo;
struct NativeClass;
struct Multiname;

enum class BindingKind : uint8_t { None, Var, Const, Method, Getter, Setter, GetSet };

struct Binding {
    BindingKind kind = BindingKind::None;
    uint32_t index = 0;   // Var, Const: slot; Method, Getter, GetSet: vtable entry of the method or getter
    uint32_t setter = 0;  // Setter, GetSet: vtable entry of the setter
    bool IsSlot() const { return kind == BindingKind::Var || kind == BindingKind::Const; }
    bool HasGetter() const { return kind == BindingKind::Getter || kind == BindingKind::GetSet; }
    bool HasSetter() const { return kind == BindingKind::Setter || kind == BindingKind::GetSet; }
};

// The types the machine coerces slot and argument values to without a class lookup.
enum class BuiltinType : uint8_t { Any, Int, UInt, Number, Boolean, String, Object, Void, Class };

struct SlotInfo {
    StringRef name;
    Namespace* ns = nullptr;
    const Multiname* typeName = nullptr;  // resolved on first use
    ClassObject* type = nullptr;          // when builtin is Class
    BuiltinType builtin = BuiltinType::Any;
    bool typeResolved = false;
    AbcUnit* unit = nullptr;  // where typeName is resolved
    Value initial;
};

class Traits {
public:
    Traits* base = nullptr;
    StringRef name;           // of the class ("Foo"), the script or activation
    Namespace* ns = nullptr;  // the class's package namespace
    ClassObject* owner = nullptr;  // the class whose instances have these traits
    bool dynamic = false, isFinal = false, isInterface = false;
    bool isClassTraits = false;  // the traits of a class object (statics)
    Namespace* protectedNs = nullptr;
    std::vector<SlotInfo> slots;
    std::vector<MethodInfo*> vtable;
    std::vector<ClassObject*> interfaces;  // every interface implemented, bases' included
    // Interfaces named before their scripts defined them (a file may declare them after
    // the classes that implement them); added to interfaces once they exist.
    std::vector<const Multiname*> pendingInterfaces;
    const NativeClass* native = nullptr;   // the nearest native class along the chain
    Object* (*allocate)(Machine&, ClassObject*) = nullptr;  // the nearest native allocator
    // Language hooks of native classes, inherited by subclasses.
    bool preferString = false;  // ToPrimitive without a hint asks toString first (Date)
    bool typeofXml = false;     // typeof gives "xml"
    bool (*equality)(Machine&, Object*, Object*) = nullptr;  // === of two instances
    bool (*looseEquality)(Machine&, const Value& self, const Value& other) = nullptr;  // ==
    bool (*addition)(Machine&, const Value& a, const Value& b, Value& out) = nullptr;  // a + b
    Value (*descendants)(Machine&, const Value& self, PropName& n) = nullptr;       // self..name

    // The binding the name gives; null when none matches.
    const Binding* Find(const PropName& n) const;
    const Binding* FindQ(const String* name, const Namespace* ns) const;
    // The namespace the found binding lives in (for messages and describeType).
    Namespace* FindNs(const PropName& n) const;
    // Adds or replaces the binding of (name, ns).
    void Set(String* name, Namespace* ns, Binding b);
    // Copies the base's bindings, slots and methods; the base's protected names are also
    // seen under this class's protected namespace.
    void Inherit(Traits* b);
    // Every binding, for enumerating traits.
    void ForEach(const std::function<void(String*, Namespace*, const Binding&)>& f) const;
    bool IsSubtypeOf(const Traits* other) const;
    // Drops the references slot defaults hold (the machine going away).
    void ClearValues() {
        for (SlotInfo& s : slots) s.initial = Value();
    }
    // "Foo" or "pkg::Foo".
    std::u16string QualifiedName() const;

private:
    struct Entry {
        Namespace* ns;
        Binding binding;
    };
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
    std::unordered_map<StringRef, std::vector<Entry>, Hash, Eq> map_;
    std::vector<StringRef> order_;  // names in the order they were bound
};

}  // namespace flash::avm2
