#pragma once
// Namespaces and multinames as the machine uses them. Namespaces are interned per
// machine, so equal namespaces are one object and compare by pointer; each private
// namespace of the bytecode is a namespace of its own.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "flash/avm2/vm/string.h"
#include "flash/avm2/vm/value.h"

namespace flash::avm2 {

class ClassObject;

// What tells namespaces with the same URI apart.
enum class NsType : uint8_t { Public, Protected, PackageInternal, Private, StaticProtected };

class Namespace final : public RefCounted {
public:
    Namespace(NsType type, StringRef uri) : type_(type), uri_(std::move(uri)) {}
    NsType type() const { return type_; }
    String* uri() const { return uri_.get(); }
    bool IsPublic() const { return type_ == NsType::Public && uri_->empty(); }

private:
    NsType type_;
    StringRef uri_;
};

using NsSet = std::vector<Namespace*>;

// A name as a property access gives it: a local name (null: any name) and the
// namespaces it may be in. Runtime parts are filled in by the interpreter.
struct PropName {
    String* name = nullptr;
    const NsSet* nss = nullptr;  // or the single ns below
    Namespace* ns = nullptr;
    bool attribute = false;
    bool anyNs = false;     // the "*" namespace
    bool hasPublic = false;  // the public namespace is among them: dynamic properties count
    Value key;               // the runtime name as given (an index for arrays), or undefined
    StringRef keyString;     // key as a string, once worked out

    bool Matches(Namespace* n) const {
        if (anyNs) return true;
        if (nss) {
            for (Namespace* x : *nss)
                if (x == n) return true;
            return false;
        }
        return ns == n;
    }
    // The one namespace a write defines a new trait-less property in.
    Namespace* FirstNs() const { return nss ? (nss->empty() ? nullptr : (*nss)[0]) : ns; }
};

// A multiname of the bytecode, resolved against the machine's namespaces.
struct Multiname {
    uint8_t kind = 0;
    StringRef name;        // null: "*" or a runtime name
    Ref<Namespace> ns;     // QName
    NsSet nsSet;           // Multiname, MultinameL (held by the unit's namespace table)
    bool attribute = false;
    bool runtimeName = false;
    bool runtimeNs = false;
    bool anyNs = false;
    bool hasPublic = false;
    const Multiname* typeBase = nullptr;  // TypeName
    std::vector<const Multiname*> typeParams;
    mutable ClassObject* resolved = nullptr;  // the class it names, once found

    bool IsQName() const { return !runtimeName && !runtimeNs && nsSet.empty() && !typeBase; }
    // The static parts as a PropName.
    PropName Static() const {
        PropName p;
        p.name = name.get();
        p.attribute = attribute;
        p.anyNs = anyNs;
        p.hasPublic = hasPublic;
        if (!nsSet.empty()) p.nss = &nsSet;
        else p.ns = ns.get();
        return p;
    }
};

// Interns namespaces so that equal ones are one object.
class NamespaceTable {
public:
    Namespace* Get(NsType type, String* uri);
    Namespace* Public();
    // A fresh namespace equal to no other (a private namespace of the bytecode).
    Namespace* Unique(NsType type, StringRef uri);

private:
    std::map<std::pair<NsType, std::u16string>, Ref<Namespace>> interned_;
    std::vector<Ref<Namespace>> unique_;
    Namespace* public_ = nullptr;
};

}  // namespace flash::avm2
