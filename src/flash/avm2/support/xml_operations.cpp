/*
 * The E4X read and write operations on the node model. Reads return XmlLists whose XmlRefs pin the
 * nodes found, and most record the object or list and the property they were read from.
 * PutListIndex later uses that record to decide where a new item goes. Writes pass through Insert
 * and ReplaceAt, which turn a value into nodes with NodesOf and refuse with error 1118 any element
 * that would become its own ancestor. Removed nodes are only detached, their parent link cleared;
 * they stay in the XmlHeap until a Collect finds them unreachable. Namespace edits keep each
 * element's declarations consistent with the prefixes its name and attributes use.
 */
#include "flash/avm2/support/xml_operations.h"

#include <algorithm>

#include "flash/avm2/support/xml_output.h"

namespace flash::avm2::support {
namespace {

// Records the target so that a later put past the end of this list, in PutListIndex, knows which
// element to add to and under what name.
XmlList ListFrom(XmlNode* target, const XmlNameQuery& name, bool attribute) {
    XmlList out;
    out.targetObject = target;
    out.targetProperty = name;
    out.targetIsAttribute = attribute;
    return out;
}

bool IsAncestorOrSelf(const XmlNode* candidate, const XmlNode* x) {
    // Walks from x to the root, so it is true for x itself and for each ancestor.
    for (const XmlNode* n = x; n; n = n->parent)
        if (n == candidate) return true;
    return false;
}

// The nodes a value stands for when it is put into an element; attributes become text.
std::vector<XmlNode*> NodesOf(XmlHeap& heap, const XmlValue& value) {
    // Attributes become new text nodes holding their value; all other nodes are used as they are,
    // not copied. A string always yields one text node, even when it is empty.
    std::vector<XmlNode*> out;
    auto add = [&](XmlNode* n) {
        out.push_back(n->kind == XmlKind::Attribute ? heap.CreateText(n->value) : n);
    };
    switch (value.kind) {
        case XmlValue::Kind::String: out.push_back(heap.CreateText(value.string)); break;
        case XmlValue::Kind::Node: add(value.node); break;
        case XmlValue::Kind::List:
            for (const XmlRef& item : value.list->items) add(item.get());
            break;
    }
    return out;
}

XmlError CheckCycles(const std::vector<XmlNode*>& nodes, const XmlNode* x) {
    // Only elements can hold x; a node that is x or any ancestor of x would close a loop in the
    // tree.
    for (const XmlNode* n : nodes)
        if (n->IsElement() && IsAncestorOrSelf(n, x)) return MakeXmlError(1118);
    return {};
}

XmlError Insert(XmlHeap& heap, XmlNode* x, size_t index, const XmlValue& value) {
    // A non-element x is left alone with no error.
    if (!x->IsElement()) return {};
    std::vector<XmlNode*> nodes = NodesOf(heap, value);
    // The check comes before any change, so a failed insert leaves x untouched; text nodes NodesOf
    // made are left for Collect.
    if (XmlError e = CheckCycles(nodes, x)) return e;
    // An index past the end appends.
    index = std::min(index, x->children.size());
    for (XmlNode* n : nodes) n->parent = x;
    x->children.insert(x->children.begin() + static_cast<std::ptrdiff_t>(index), nodes.begin(), nodes.end());
    return {};
}

void Detach(XmlNode* x, XmlNode* child) {
    // The parent link is cleared only while it still points at x, so a child already placed under
    // another element keeps its new parent. The caller removes it from the vector.
    if (child->parent == x) child->parent = nullptr;
}

std::u16string ValueText(const XmlValue& value, const XmlSettings& settings) {
    switch (value.kind) {
        case XmlValue::Kind::String: return value.string;
        case XmlValue::Kind::Node: return XmlToString(value.node, settings);
        case XmlValue::Kind::List: {
            // Attribute values from a list are its items' texts, spaced.
            std::u16string out;
            for (size_t k = 0; k < value.list->items.size(); ++k) {
                if (k) out += u' ';
                out += XmlToString(value.list->items[k].get(), settings);
            }
            return out;
        }
    }
    return {};
}

void AddInScopeNamespace(XmlNode* x, const XmlNamespace& ns) {
    // A namespace with no known prefix is never declared; a default namespace, empty prefix, is
    // skipped while the element's own name has no URI.
    if (!x->IsElement() || !ns.prefix) return;
    if (ns.prefix->empty() && x->name.uri.empty()) return;
    for (auto it = x->namespaces.begin(); it != x->namespaces.end(); ++it) {
        if (it->prefix != ns.prefix) continue;
        // The same prefix bound to the same URI is already declared, and nothing changes.
        if (it->uri == ns.uri) return;
        // Rebinding a prefix to another URI drops the old declaration. The element and its
        // attributes that were written with that prefix lose the recorded prefix, so they no
        // longer name the new URI. For example, with p bound to "u1" and p to "u2" added, only p
        // to "u2" remains.
        if (x->name.prefix == ns.prefix) x->name.prefix.reset();
        for (XmlNode* a : x->attributes)
            if (a->name.prefix == ns.prefix) a->name.prefix.reset();
        x->namespaces.erase(it);
        break;
    }
    x->namespaces.push_back(ns);
}

}  // namespace

XmlList GetChildren(XmlNode* x, const XmlNameQuery& name) {
    XmlList out = ListFrom(x, name, false);
    // Every child kind is tested, but only "*" without a URI matches text, comment and processing
    // instruction children.
    for (XmlNode* c : x->children)
        if (c->Matches(name)) out.items.emplace_back(c);
    return out;
}

XmlList GetAttributes(XmlNode* x, const XmlNameQuery& name) {
    XmlList out = ListFrom(x, name, true);
    for (XmlNode* a : x->attributes)
        if (a->Matches(name)) out.items.emplace_back(a);
    return out;
}

XmlList GetChildAt(XmlNode* x, size_t index) {
    XmlList out;
    // No target is recorded, and an index out of range gives an empty list.
    if (index < x->children.size()) out.items.emplace_back(x->children[index]);
    return out;
}

XmlList GetDescendants(XmlNode* x, const XmlNameQuery& name, bool attributes) {
    XmlList out;
    // Document order: a node, then what lies under it.
    std::vector<XmlNode*> stack(x->children.rbegin(), x->children.rend());
    // With attributes set, only attributes are collected: x's own first, then each descendant's in
    // document order.
    if (attributes)
        for (XmlNode* a : x->attributes)
            if (a->Matches(name)) out.items.emplace_back(a);
    while (!stack.empty()) {
        XmlNode* n = stack.back();
        stack.pop_back();
        if (attributes) {
            for (XmlNode* a : n->attributes)
                if (a->Matches(name)) out.items.emplace_back(a);
        } else if (n->Matches(name) && (n->IsElement() || name.localName == u"*")) {
            out.items.emplace_back(n);
        }
        stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
    }
    return out;
}

XmlList GetElements(XmlNode* x, const XmlNameQuery& name) {
    XmlList out = ListFrom(x, name, false);
    // Unlike GetChildren, non-element children are skipped even for "*".
    for (XmlNode* c : x->children)
        if (c->IsElement() && c->Matches(name)) out.items.emplace_back(c);
    return out;
}

XmlList GetTexts(XmlNode* x) {
    XmlList out;
    // The target object is recorded with no property, so a put past the end of this list has no
    // name to build an element from.
    out.targetObject = x;
    for (XmlNode* c : x->children)
        if (c->kind == XmlKind::Text) out.items.emplace_back(c);
    return out;
}

XmlList GetComments(XmlNode* x) {
    XmlList out;
    out.targetObject = x;
    for (XmlNode* c : x->children)
        if (c->kind == XmlKind::Comment) out.items.emplace_back(c);
    return out;
}

XmlList GetProcessingInstructions(XmlNode* x, const XmlNameQuery& name) {
    XmlList out;
    out.targetObject = x;
    for (XmlNode* c : x->children)
        if (c->kind == XmlKind::ProcessingInstruction && (name.localName == u"*" || c->name.localName == name.localName))
            out.items.emplace_back(c);
    return out;
}

XmlList GetChildren(const std::shared_ptr<XmlList>& list, const XmlNameQuery& name) {
    XmlList out;
    // The source list is recorded so that a later put can reach its single item.
    out.targetList = list;
    out.targetProperty = name;
    for (const XmlRef& item : list->items)
        if (item->IsElement())
            for (XmlNode* c : item->children)
                if (c->Matches(name)) out.items.emplace_back(c);
    return out;
}

XmlList GetAttributes(const std::shared_ptr<XmlList>& list, const XmlNameQuery& name) {
    XmlList out;
    out.targetList = list;
    out.targetProperty = name;
    out.targetIsAttribute = true;
    for (const XmlRef& item : list->items)
        for (XmlNode* a : item->attributes)
            if (a->Matches(name)) out.items.emplace_back(a);
    return out;
}

XmlList GetDescendants(const XmlList& list, const XmlNameQuery& name, bool attributes) {
    XmlList out;
    for (const XmlRef& item : list.items) {
        // Concatenates each item's descendants in list order and records no target.
        XmlList part = GetDescendants(item.get(), name, attributes);
        out.items.insert(out.items.end(), part.items.begin(), part.items.end());
    }
    return out;
}

XmlNamespace NameNamespace(const XmlNode* x) {
    // An attribute's bindings are those of its element; an attribute without a parent has none.
    const XmlNode* scope = x->kind == XmlKind::Attribute ? x->parent : x;
    std::vector<XmlNamespace> inScope = scope ? InScopeNamespaces(scope) : std::vector<XmlNamespace>{};
    const XmlNamespace* found = nullptr;
    for (const XmlNamespace& ns : inScope) {
        if (ns.uri != x->name.uri) continue;
        // A binding with both the same URI and the same prefix wins at once. Otherwise the first,
        // nearest binding with the URI is kept: for a name {uri "u", prefix "a"} with bindings b
        // to u and then a to u, the result is a to u, and with no prefix it is b to u.
        if (x->name.prefix && ns.prefix == x->name.prefix) return ns;
        if (!found) found = &ns;
    }
    if (found) return *found;
    // A name without a URI is in the unnamed namespace, with an empty prefix.
    if (x->name.uri.empty()) return {std::u16string(), std::u16string()};
    // No binding in scope holds the URI: a namespace of that URI alone, prefix unknown.
    return {std::nullopt, x->name.uri};
}

std::optional<XmlNamespace> NamespaceForPrefix(const XmlNode* x, std::u16string_view prefix) {
    // InScopeNamespaces already drops shadowed bindings, so the nearest declaration of the prefix
    // is the one found.
    for (const XmlNamespace& ns : InScopeNamespaces(x))
        if (ns.prefix && *ns.prefix == prefix) return ns;
    return std::nullopt;
}

std::vector<XmlNamespace> NamespaceDeclarations(const XmlNode* x) {
    std::vector<XmlNamespace> out;
    std::vector<XmlNamespace> above = x->parent ? InScopeNamespaces(x->parent) : std::vector<XmlNamespace>{};
    for (const XmlNamespace& ns : x->namespaces) {
        // Only a declaration with the same prefix and URI in scope at the parent counts as
        // inherited; a rebinding of a prefix is kept.
        bool inherited = std::any_of(above.begin(), above.end(), [&](const XmlNamespace& a) { return a == ns; });
        if (!inherited) out.push_back(ns);
    }
    return out;
}

XmlError AppendChild(XmlHeap& heap, XmlNode* x, const XmlValue& child) {
    return Insert(heap, x, x->children.size(), child);
}

XmlError PrependChild(XmlHeap& heap, XmlNode* x, const XmlValue& child) { return Insert(heap, x, 0, child); }

bool InsertChildAfter(XmlHeap& heap, XmlNode* x, const XmlNode* reference, const XmlValue& child, XmlError& error) {
    // false means nothing happened; error is written only when an insert is tried.
    if (!x->IsElement()) return false;
    // A null reference inserts at the start, and InsertChildBefore mirrors this by appending at
    // the end.
    if (!reference) {
        error = Insert(heap, x, 0, child);
        return !error;
    }
    auto it = std::find(x->children.begin(), x->children.end(), reference);
    // A reference that is not a child of x gives false with error untouched.
    if (it == x->children.end()) return false;
    error = Insert(heap, x, static_cast<size_t>(it - x->children.begin()) + 1, child);
    return !error;
}

bool InsertChildBefore(XmlHeap& heap, XmlNode* x, const XmlNode* reference, const XmlValue& child, XmlError& error) {
    if (!x->IsElement()) return false;
    if (!reference) {
        error = Insert(heap, x, x->children.size(), child);
        return !error;
    }
    auto it = std::find(x->children.begin(), x->children.end(), reference);
    if (it == x->children.end()) return false;
    error = Insert(heap, x, static_cast<size_t>(it - x->children.begin()), child);
    return !error;
}

XmlError ReplaceAt(XmlHeap& heap, XmlNode* x, size_t index, const XmlValue& value) {
    if (!x->IsElement()) return {};
    index = std::min(index, x->children.size());
    // A list replaces the one child with all of its items, after the cycle check and before any
    // change. An empty list just removes the child, and past the end the items are appended.
    if (value.kind == XmlValue::Kind::List) {
        std::vector<XmlNode*> nodes = NodesOf(heap, value);
        if (XmlError e = CheckCycles(nodes, x)) return e;
        if (index < x->children.size()) {
            Detach(x, x->children[index]);
            x->children.erase(x->children.begin() + static_cast<std::ptrdiff_t>(index));
        }
        for (XmlNode* n : nodes) n->parent = x;
        x->children.insert(x->children.begin() + static_cast<std::ptrdiff_t>(index), nodes.begin(), nodes.end());
        return {};
    }
    // A value that is not a list always yields exactly one node.
    XmlNode* node = NodesOf(heap, value)[0];
    if (node->IsElement() && IsAncestorOrSelf(node, x)) return MakeXmlError(1118);
    node->parent = x;
    if (index < x->children.size()) {
        // Putting a child in its own place must not clear its parent link.
        if (x->children[index] != node) Detach(x, x->children[index]);
        x->children[index] = node;
    } else {
        x->children.push_back(node);
    }
    return {};
}

XmlError ReplaceNamed(XmlHeap& heap, XmlNode* x, const XmlNameQuery& name, const XmlValue& value) {
    if (!x->IsElement()) return {};
    // The first match takes the value; the other matches go.
    std::optional<size_t> first;
    // Scans from the end, so deleting a later match never shifts an earlier index. For children
    // [a, b, a, a] and the name a, the indexes 3 and then 2 are deleted, and 0 takes the value.
    for (size_t k = x->children.size(); k-- > 0;) {
        if (!x->children[k]->Matches(name)) continue;
        if (first) DeleteChildAt(x, *first);
        first = k;
    }
    // No match leaves x unchanged and reports no error.
    if (!first) return {};
    return ReplaceAt(heap, x, *first, value);
}

XmlError SetChildren(XmlHeap& heap, XmlNode* x, const XmlValue& value) {
    if (!x->IsElement()) return {};
    std::vector<XmlNode*> nodes = NodesOf(heap, value);
    if (XmlError e = CheckCycles(nodes, x)) return e;
    // Old children are detached before the new ones take over, so a node kept by the value gets
    // its parent link set again just below.
    for (XmlNode* c : x->children) Detach(x, c);
    x->children.clear();
    for (XmlNode* n : nodes) n->parent = x;
    x->children = std::move(nodes);
    return {};
}

XmlError PutProperty(XmlHeap& heap, XmlNode* x, const XmlNameQuery& name, bool attribute, const XmlValue& value,
                     std::u16string_view defaultNamespace) {
    if (!x->IsElement()) return {};
    const XmlSettings settings;
    // An attribute write turns any value into text; the loop advances k only past kept attributes
    // because erasing shifts the rest down.
    if (attribute) {
        std::u16string text = ValueText(value, settings);
        bool set = false;
        for (size_t k = 0; k < x->attributes.size();) {
            XmlNode* a = x->attributes[k];
            if (!a->Matches(name)) {
                ++k;
                continue;
            }
            // The first match takes the value and the others go, x.@* = v included.
            if (!set) {
                a->value = text;
                set = true;
                ++k;
            } else {
                Detach(x, a);
                x->attributes.erase(x->attributes.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
        // A new attribute takes the query's URI or none, never the default namespace, and no
        // prefix; "*" cannot name one.
        if (!set && name.localName != u"*") {
            XmlNode* a = heap.Create(XmlKind::Attribute);
            a->name = {name.uri.value_or(u""), name.localName, std::nullopt};
            a->value = text;
            a->parent = x;
            x->attributes.push_back(a);
        }
        return {};
    }

    // The value to put: text for strings, texts and attributes, otherwise a copy.
    bool isText = value.kind == XmlValue::Kind::String ||
                  (value.kind == XmlValue::Kind::Node &&
                   (value.node->kind == XmlKind::Text || value.node->kind == XmlKind::Attribute));
    // Texts, attributes and strings go in as text. Nodes and lists are deep-copied, so the put
    // never moves the caller's nodes out of their trees.
    XmlValue copy = value;
    XmlList copiedList;
    if (isText) {
        copy = XmlValue::Text(value.kind == XmlValue::Kind::String ? value.string : value.node->value);
    } else if (value.kind == XmlValue::Kind::Node) {
        copy = XmlValue::Of(DeepCopy(heap, value.node));
    } else {
        for (const XmlRef& item : value.list->items) copiedList.items.emplace_back(DeepCopy(heap, item.get()));
        copy = XmlValue::Of(copiedList);
    }
    // A string put under a real name fills one element's content instead of replacing a child
    // node.
    bool primitive = isText && name.localName != u"*";
    std::optional<size_t> index;
    // The same backward scan as ReplaceNamed: later matches are deleted, and the lowest matching
    // index is kept.
    for (size_t k = x->children.size(); k-- > 0;) {
        if (!x->children[k]->Matches(name)) continue;
        if (index) DeleteChildAt(x, *index);
        index = k;
    }
    if (!index) {
        index = x->children.size();
        // With no match, a text put creates an element named by the query, or by the default
        // namespace when the query has no URI, and index points at it. Any other value is appended
        // by ReplaceAt at the end.
        if (primitive) {
            XmlNode* y = heap.Create(XmlKind::Element);
            y->name = {name.uri ? *name.uri : std::u16string(defaultNamespace), name.localName, std::nullopt};
            y->parent = x;
            x->children.push_back(y);
        }
    }
    if (primitive) {
        XmlNode* target = x->children[*index];
        for (XmlNode* c : target->children) Detach(target, c);
        target->children.clear();
        // The target's old content goes; an empty string leaves it with no children at all.
        if (!copy.string.empty()) {
            XmlNode* t = heap.CreateText(copy.string);
            t->parent = target;
            target->children.push_back(t);
        }
        return {};
    }
    return ReplaceAt(heap, x, *index, copy);
}

size_t DeleteProperty(XmlNode* x, const XmlNameQuery& name, bool attribute) {
    // stable_partition keeps the surviving nodes in their order; the removed ones are detached and
    // counted.
    std::vector<XmlNode*>& from = attribute ? x->attributes : x->children;
    size_t before = from.size();
    auto keep = std::stable_partition(from.begin(), from.end(), [&](XmlNode* n) { return !n->Matches(name); });
    for (auto it = keep; it != from.end(); ++it) Detach(x, *it);
    from.erase(keep, from.end());
    return before - from.size();
}

void DeleteChildAt(XmlNode* x, size_t index) {
    // An index out of range is ignored.
    if (index >= x->children.size()) return;
    Detach(x, x->children[index]);
    x->children.erase(x->children.begin() + static_cast<std::ptrdiff_t>(index));
}

XmlError PutListIndex(XmlHeap& heap, XmlList& list, size_t index, const XmlValue& value,
                      std::u16string_view defaultNamespace) {
    if (index < list.items.size()) {
        XmlNode* item = list.items[index].get();
        XmlNode* parent = item->parent;
        // An attribute item just takes the value's text.
        if (item->kind == XmlKind::Attribute) {
            item->value = ValueText(value, XmlSettings{});
            return {};
        }
        // Through PutProperty with "*", every child of the item but the first is deleted and the
        // first is replaced by one text node holding the string, even an empty one.
        if (item->IsElement() && value.kind == XmlValue::Kind::String)  // list[i] = "text": the item's content
            return PutProperty(heap, item, XmlNameQuery::Any(), false, value, defaultNamespace);
        // A list put in one item's place takes it with all its items.
        auto splice = [&](const std::vector<XmlNode*>& nodes) {
            list.items.erase(list.items.begin() + static_cast<std::ptrdiff_t>(index));
            for (size_t k = 0; k < nodes.size(); ++k)
                list.items.insert(list.items.begin() + static_cast<std::ptrdiff_t>(index + k), XmlRef(nodes[k]));
        };
        // An item without a parent, or not found among its parent's children, changes only the
        // list.
        long at = parent ? ChildIndex(item) : -1;
        if (at < 0) {
            splice(NodesOf(heap, value));
            return {};
        }
        size_t before = parent->children.size();
        if (XmlError e = ReplaceAt(heap, parent, static_cast<size_t>(at), value)) return e;
        // The child count grows by the number of nodes placed minus the one replaced: 3 children
        // and a 2-item list give 4, so count is 2. An empty list gives 0 and just drops the item
        // from the list.
        size_t count = parent->children.size() + 1 - before;  // what took the one child's place
        std::vector<XmlNode*> placed;
        for (size_t k = 0; k < count && static_cast<size_t>(at) + k < parent->children.size(); ++k)
            placed.push_back(parent->children[static_cast<size_t>(at) + k]);
        splice(placed);
        return {};
    }
    // Past the end: a new item, made a child of the target where there is one.
    XmlNode* target = list.targetObject.get();
    // A list read from a list finds its element only when the source list holds exactly one item.
    if (!target && list.targetList && list.targetList->items.size() == 1) target = list.targetList->items[0].get();
    if (target && !target->IsElement()) target = nullptr;
    // For an attribute list, the put goes to the target's attribute, and the attribute now
    // matching, newest last, is added to the list.
    if (target && list.targetIsAttribute && list.targetProperty) {
        PutProperty(heap, target, *list.targetProperty, true, value, defaultNamespace);
        XmlList now = GetAttributes(target, *list.targetProperty);
        if (!now.items.empty()) list.items.push_back(now.items.back());
        return {};
    }
    XmlNode* node = nullptr;
    // A string put into a list read by name becomes a new element of that name, its URI from the
    // query or else the default namespace. Any other value contributes only the first node of
    // NodesOf.
    if (value.kind == XmlValue::Kind::String && list.targetProperty && list.targetProperty->localName != u"*") {
        node = heap.Create(XmlKind::Element);
        node->name = {list.targetProperty->uri.value_or(std::u16string(defaultNamespace)), list.targetProperty->localName,
                      std::nullopt};
        if (!value.string.empty()) {
            XmlNode* t = heap.CreateText(value.string);
            t->parent = node;
            node->children.push_back(t);
        }
    } else {
        node = NodesOf(heap, value)[0];
    }
    if (target) {
        size_t at = target->children.size();
        if (!list.items.empty()) {
            long last = ChildIndex(list.items.back().get());
            // The new node goes right after the list's last item when that item is a child of the
            // target, otherwise at the end of the target's children.
            if (last >= 0 && list.items.back()->parent == target) at = static_cast<size_t>(last) + 1;
        }
        // On a cycle error, the list is left without the new item.
        if (XmlError e = Insert(heap, target, at, XmlValue::Of(node))) return e;
    }
    list.items.emplace_back(node);
    return {};
}

void AppendToList(XmlList& list, const XmlValue& value) {
    // Strings are ignored, and nodes are added themselves, not copied, so the same node can sit in
    // both lists.
    if (value.kind == XmlValue::Kind::Node) {
        list.items.emplace_back(value.node);
    } else if (value.kind == XmlValue::Kind::List) {
        auto items = value.list->items;  // the list may be appended to itself
        list.items.insert(list.items.end(), items.begin(), items.end());
    }
}

void Normalize(XmlNode* x) {
    std::vector<XmlNode*> stack{x};
    while (!stack.empty()) {
        XmlNode* n = stack.back();
        stack.pop_back();
        // Only elements have children to tidy; the stack takes the place of recursion.
        if (!n->IsElement()) continue;
        std::vector<XmlNode*> kept;
        for (XmlNode* c : n->children) {
            if (c->kind == XmlKind::Text) {
                // Adjacent text nodes are merged into the first one and the rest are detached,
                // before empty ones are dropped. [t"a", t"", t"b"] becomes one node t"ab".
                if (!kept.empty() && kept.back()->kind == XmlKind::Text) {
                    kept.back()->value += c->value;
                    Detach(n, c);
                    continue;
                }
            }
            kept.push_back(c);
        }
        std::vector<XmlNode*> final;
        for (XmlNode* c : kept) {
            // Texts left empty are removed; element children are queued so the whole subtree is
            // normalized.
            if (c->kind == XmlKind::Text && c->value.empty()) {
                Detach(n, c);
                continue;
            }
            final.push_back(c);
            if (c->IsElement()) stack.push_back(c);
        }
        n->children = std::move(final);
    }
}

void SetName(XmlNode* x, const XmlName& name) {
    // Text and comments have no name. A processing instruction keeps only the local name, as its
    // target, and declares nothing.
    if (x->kind == XmlKind::Text || x->kind == XmlKind::Comment) return;
    if (x->kind == XmlKind::ProcessingInstruction) {
        x->name.localName = name.localName;
        return;
    }
    x->name = name;
    // The name's namespace is declared where it is used: on the element, or on an attribute's
    // parent, if any. An absent prefix declares nothing.
    XmlNamespace ns{name.prefix, name.uri};
    if (x->kind == XmlKind::Attribute) {
        if (x->parent) AddInScopeNamespace(x->parent, ns);
    } else {
        AddInScopeNamespace(x, ns);
    }
}

void SetLocalName(XmlNode* x, std::u16string_view localName) {
    // Applies to elements, attributes and processing instructions, and leaves URI, prefix and
    // declarations unchanged.
    if (x->kind == XmlKind::Text || x->kind == XmlKind::Comment) return;
    x->name.localName = std::u16string(localName);
}

void SetNamespace(XmlNode* x, const XmlNamespace& ns) {
    if (x->kind != XmlKind::Element && x->kind != XmlKind::Attribute) return;
    x->name.uri = ns.uri;
    // The prefix is taken from ns as it stands, so a namespace with no known prefix leaves the
    // name without one.
    x->name.prefix = ns.prefix;
    if (x->kind == XmlKind::Attribute) {
        if (x->parent) AddInScopeNamespace(x->parent, ns);
    } else {
        AddInScopeNamespace(x, ns);
    }
}

void AddNamespace(XmlNode* x, const XmlNamespace& ns) { AddInScopeNamespace(x, ns); }

void RemoveNamespace(XmlNode* x, const XmlNamespace& ns) {
    std::vector<XmlNode*> stack{x};
    while (!stack.empty()) {
        XmlNode* n = stack.back();
        stack.pop_back();
        if (!n->IsElement()) continue;
        auto matches = [&](const XmlNamespace& candidate) {
            // The URI must match; a prefix is compared only when ns has one, so a URI-only
            // namespace removes every declaration of that URI.
            return candidate.uri == ns.uri && (!ns.prefix || candidate.prefix == ns.prefix);
        };
        // A namespace the element's own name or an attribute uses stays.
        XmlNamespace own = NameNamespace(n);
        bool used = matches(own) || std::any_of(n->attributes.begin(), n->attributes.end(), [&](const XmlNode* a) {
                        return matches(NameNamespace(a));
                    });
        // A declaration in use stays only on that element; the walk still goes on into its element
        // children, which are checked on their own.
        if (!used)
            n->namespaces.erase(std::remove_if(n->namespaces.begin(), n->namespaces.end(), matches), n->namespaces.end());
        for (XmlNode* c : n->children)
            if (c->IsElement()) stack.push_back(c);
    }
}

}  // namespace flash::avm2::support
