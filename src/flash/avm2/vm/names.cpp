/*
 * Namespaces come from one table: Get interns non-private namespaces by type and URI text, so
 * repeated requests share one object, while private ones and Unique calls each get a fresh
 * namespace that unique_ keeps alive.
 */
#include "flash/avm2/vm/names.h"

namespace flash::avm2 {

Namespace* NamespaceTable::Get(NsType type, String* uri) {
    if (type == NsType::Private) return Unique(type, Ref<String>(uri));
    auto key = std::make_pair(type, uri->text());
    auto it = interned_.find(key);
    if (it != interned_.end()) return it->second.get();
    Ref<Namespace> ns(new Namespace(type, Ref<String>(uri)));
    Namespace* raw = ns.get();
    interned_.emplace(std::move(key), std::move(ns));
    return raw;
}

Namespace* NamespaceTable::Public() {
    // The empty-URI public namespace is looked up once and then cached.
    if (!public_) public_ = Get(NsType::Public, String::Make(std::u16string()).get());
    return public_;
}

Namespace* NamespaceTable::Unique(NsType type, StringRef uri) {
    unique_.push_back(Ref<Namespace>(new Namespace(type, std::move(uri))));
    return unique_.back().get();
}

}  // namespace flash::avm2
