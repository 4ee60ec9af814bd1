/*
 * Fills and queries the registry of natives. Each Add appends a description to the vector for its
 * kind and records the qualified name with that position. Natives builds the registry once, on its
 * first call, and later calls return the same instance.
 */
#include "flash/avm2/vm/native.h"

namespace flash::avm2 {

// Calls every core native file's registration (generated from the build's list).
void RegisterCoreNatives(NativeRegistry& registry);

void NativeRegistry::Name(const char* qname, Entry e) {
    std::u16string key;
    // Each byte is widened to one UTF-16 unit, which is exact only for ASCII names; a later Add
    // under the same name replaces the earlier entry in byName_.
    for (const char* p = qname; *p; ++p) key.push_back(static_cast<unsigned char>(*p));
    byName_[key] = e;
}

void NativeRegistry::Add(NativeClass c) {
    Name(c.qname, {Entry::Class, classes_.size()});
    classes_.push_back(std::move(c));
}

void NativeRegistry::Add(NativeFunction f) {
    Name(f.qname, {Entry::Function, functions_.size()});
    functions_.push_back(f);
}

void NativeRegistry::Add(NativeValue v) {
    Name(v.qname, {Entry::Value, values_.size()});
    values_.push_back(v);
}

const NativeRegistry::Entry* NativeRegistry::Find(std::u16string_view qname) const {
    auto it = byName_.find(std::u16string(qname));
    return it == byName_.end() ? nullptr : &it->second;
}

const NativeRegistry& Natives() {
    // A function-local static is initialised once, even when first calls race, so every native
    // file registers exactly once.
    static const NativeRegistry registry = [] {
        NativeRegistry r;
        RegisterCoreNatives(r);
        return r;
    }();
    return registry;
}

}  // namespace flash::avm2
