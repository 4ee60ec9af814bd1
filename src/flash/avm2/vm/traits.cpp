/*
 * Looks up and records a class's bindings, kept per name as a list of (namespace, binding) entries
 * whose last entry is the newest, with order_ keeping the order names were first bound. Inherit
 * replaces the whole table and hooks with copies of the base's, so it must run before the class's
 * own Set calls. protectedNs must be set before Inherit for the base's protected bindings to be
 * seen under it.
 */
#include "flash/avm2/vm/traits.h"

namespace flash::avm2 {

// When several namespaces of a name match, the binding made last (the most derived
// class's) wins, as in the reference.
const Binding* Traits::Find(const PropName& n) const {
    if (!n.name) return nullptr;
    auto it = map_.find(n.name);
    if (it == map_.end()) return nullptr;
    // Walks from the newest entry back, so an override appended by Set, or an alias appended by
    // Inherit, is found before the entry it shadows.
    for (auto e = it->second.rbegin(); e != it->second.rend(); ++e)
        if (n.Matches(e->ns)) return &e->binding;
    return nullptr;
}

Namespace* Traits::FindNs(const PropName& n) const {
    if (!n.name) return nullptr;
    auto it = map_.find(n.name);
    if (it == map_.end()) return nullptr;
    for (auto e = it->second.rbegin(); e != it->second.rend(); ++e)
        if (n.Matches(e->ns)) return e->ns;
    return nullptr;
}

const Binding* Traits::FindQ(const String* name, const Namespace* ns) const {
    auto it = map_.find(name);
    if (it == map_.end()) return nullptr;
    // Compares namespace pointers, so only the very same Namespace object matches.
    for (const Entry& e : it->second)
        if (e.ns == ns) return &e.binding;
    return nullptr;
}

void Traits::Set(String* name, Namespace* ns, Binding b) {
    auto it = map_.find(name);
    if (it == map_.end()) {
        order_.push_back(Ref<String>(name));
        it = map_.emplace(Ref<String>(name), std::vector<Entry>{}).first;
    }
    // A binding made again (an override) counts as the newest.
    std::vector<Entry>& entries = it->second;
    // Example: entries [(public, A), (protected, B)] and Set(public, C) give [(protected, B),
    // (public, C)].
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].ns == ns) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    entries.push_back({ns, b});
}

void Traits::Inherit(Traits* b) {
    base = b;
    if (!b) return;
    map_ = b->map_;
    order_ = b->order_;
    slots = b->slots;
    vtable = b->vtable;
    interfaces = b->interfaces;
    pendingInterfaces = b->pendingInterfaces;
    native = b->native;
    allocate = b->allocate;
    preferString = b->preferString;
    typeofXml = b->typeofXml;
    equality = b->equality;
    looseEquality = b->looseEquality;
    addition = b->addition;
    descendants = b->descendants;
    // A subclass's protected namespace names what its base's protected one did.
    if (b->protectedNs && protectedNs && b->protectedNs != protectedNs) {
        for (auto& [name, entries] : map_) {
            std::vector<Entry> extra;
            for (const Entry& e : entries)
                if (e.ns == b->protectedNs) extra.push_back({protectedNs, e.binding});
            // Appended after the copied entries, so Find prefers the aliases; order_ is unchanged
            // because each name is already listed.
            for (Entry& e : extra) entries.push_back(e);
        }
    }
}

void Traits::ForEach(const std::function<void(String*, Namespace*, const Binding&)>& f) const {
    for (const StringRef& name : order_) {
        auto it = map_.find(name);
        for (const Entry& e : it->second) f(name.get(), e.ns, e.binding);
    }
}

bool Traits::IsSubtypeOf(const Traits* other) const {
    for (const Traits* t = this; t; t = t->base)
        if (t == other) return true;
    if (other && other->isInterface && other->owner)
        for (ClassObject* i : interfaces)
            if (i == other->owner) return true;
    return false;
}

std::u16string Traits::QualifiedName() const {
    std::u16string out;
    // The URI is left out for private namespaces and empty URIs: URI "pkg" with name "Foo" gives
    // "pkg::Foo".
    if (ns && ns->uri() && !ns->uri()->empty() && ns->type() != NsType::Private) {
        out = ns->uri()->text();
        out += u"::";
    }
    if (name) out += name->text();
    return out;
}

}  // namespace flash::avm2
