/*
 * Links the script's XML and XMLList objects to the node trees and settings of one XmlState per
 * machine. The state is found through a locked registry keyed by machine address: the registry
 * holds only weak pointers, a hidden holder object owns the state, and every allocated object
 * keeps a shared pointer to it. Wrap and WrapList turn nodes into objects and check the node limit
 * on the way. QueryOf turns a property name into a Query that Read and the
 * Get/Set/Has/DeleteDynamic methods use, and tree changes on an XML value or a list index then
 * call Notify for listeners registered in state->notifiers. The rest builds values (ToXmlNode,
 * ToXmlList, the constructors) and runs the ==, === and + operators and the descendants (..)
 * operator.
 */
#include "flash/avm2/lib/xml_values.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "flash/avm2/support/xml_operations.h"
#include "flash/avm2/support/xml_output.h"
#include "flash/avm2/support/xml_parser.h"

namespace flash::avm2::e4x {

// Machines to their XML state. The XML class holds its machine's state (see
// StateHolder), so the settings last as long as the machine; a machine made later at the
// same address registers a state of its own.
std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}
// Weak pointers keep the registry from holding a state alive: the holder object owns it, together
// with each XML object that has a shared pointer to it.
std::unordered_map<const Machine*, std::weak_ptr<XmlState>>& Registry() {
    static std::unordered_map<const Machine*, std::weak_ptr<XmlState>> states;
    return states;
}

// Owns a machine's XmlState. Trace visits the notifier functions, so listeners stay alive as long
// as the holder does.
class XmlStateHolder final : public Object {
public:
    using Object::Object;
    std::shared_ptr<XmlState> state;

    void Trace(Tracer& t) override {
        TraceBase(t);
        for (const Value& f : state->notifiers)
            if (f.IsObject()) t.Visit(f.AsObject());
    }
    void ClearRefs() override {
        ClearBase();
        // Resets the notifiers to a single empty slot. Slot 0 stays unused, so a size of 1 means
        // no listeners, which Notify and SetDynamic check.
        state->notifiers.assign(1, Value());
    }
};

// The initial value of the XML class's hidden static: the holder of a new state.
Value StateHolder(Machine& m) {
    auto* h = new XmlStateHolder(m, m.objectClass()->instanceTraits(), m.objectPrototype());
    h->state = std::make_shared<XmlState>();
    h->state->held = true;
    std::lock_guard lock(RegistryMutex());
    auto& states = Registry();
    // Removes entries whose states have expired before inserting, so addresses of dead machines
    // don't pile up.
    for (auto it = states.begin(); it != states.end();) it = it->second.expired() ? states.erase(it) : std::next(it);
    // A new machine at a reused address overwrites the old entry here.
    states[&m] = h->state;
    return Value::Obj(h);
}

std::shared_ptr<XmlState> FindState(Machine& m) {
    std::lock_guard lock(RegistryMutex());
    auto it = Registry().find(&m);
    // lock() gives null once the state is gone, which StateOf treats the same as not found.
    return it == Registry().end() ? nullptr : it->second.lock();
}

std::shared_ptr<XmlState> StateOf(Machine& m) {
    if (std::shared_ptr<XmlState> s = FindState(m)) return s;
    // When the first lookup fails, building the XML class runs StateHolder, which registers the
    // state, so the lookup is tried again.
    m.FindClass(std::string_view("XML"));  // building the class makes its state
    if (std::shared_ptr<XmlState> s = FindState(m)) return s;
    // If the state is still missing, this fresh state is registered nowhere, and settings changed
    // on it are not seen by later calls.
    return std::make_shared<XmlState>();
}

ClassObject* XmlClass(Machine& m) { return m.FindClass(std::string_view("XML")); }
ClassObject* XmlListClass(Machine& m) { return m.FindClass(std::string_view("XMLList")); }

Object* AllocateXml(Machine& m, ClassObject* cls) {
    // Each object keeps a shared pointer to the state, so the state outlives its holder while such
    // objects exist.
    auto* x = new XmlObject(m, cls->instanceTraits(), cls->prototype());
    x->state = StateOf(m);
    return x;
}
Object* AllocateList(Machine& m, ClassObject* cls) {
    auto* l = new XmlListObject(m, cls->instanceTraits(), cls->prototype());
    l->state = StateOf(m);
    return l;
}

XmlObject* AsXml(const Value& v) { return v.IsObject() ? dynamic_cast<XmlObject*>(v.AsObject()) : nullptr; }
XmlListObject* AsList(const Value& v) { return v.IsObject() ? dynamic_cast<XmlListObject*>(v.AsObject()) : nullptr; }

// Every result passes here: a script that grows its trees without end stops here.
void CheckNodeCount(Machine& m) {
    // Throws Error 1000 once the heap's node count passes XmlState::kMaxNodes. Wrap checks this
    // before its null test, so even an undefined result is checked.
    if (StateOf(m)->heap.NodeCount() > XmlState::kMaxNodes) m.Throw(ErrorType::Error, 1000);
}

Value Wrap(Machine& m, sup::XmlNode* node) {
    CheckNodeCount(m);
    if (!node) return Value::Undefined();
    Ref<Object> o = m.Allocate(XmlClass(m));
    // node is a counted reference, so the wrapper keeps the node alive.
    static_cast<XmlObject*>(o.get())->node = node;
    return Value::Obj(o);
}

Value WrapList(Machine& m, sup::XmlList list) {
    CheckNodeCount(m);
    Ref<Object> o = m.Allocate(XmlListClass(m));
    *static_cast<XmlListObject*>(o.get())->list = std::move(list);
    return Value::Obj(o);
}

void Notify(Machine& m, XmlState& s, sup::XmlNode* from, sup::XmlNode* target, const char16_t* command,
            const Value& value, const Value& detail) {
    // Only the empty slot 0 exists, so no listener is registered anywhere.
    if (s.notifiers.size() == 1) return;
    // Listeners found first: one of them may change the tree.
    std::vector<std::pair<sup::XmlRef, Value>> listeners;
    // Walks from `from` up through its parents. A node counts when its notifier index is non-zero,
    // in range and names an object, so listeners run nearest first: with listeners on <b> and its
    // parent <a>, a change in b calls b's listener before a's.
    for (sup::XmlNode* at = from; at; at = at->parent)
        if (at->notifier && at->notifier < s.notifiers.size() && s.notifiers[at->notifier].IsObject())
            listeners.emplace_back(sup::XmlRef(at), s.notifiers[at->notifier]);
    if (listeners.empty()) return;
    // Keeps the target alive while the listeners run, even if one of them detaches it.
    sup::XmlRef pinned(target);
    Value commandText = Value::Str(m.NewString(command));
    for (const auto& [node, f] : listeners) {
        // Each listener gets the wrapped listening node, the command, the wrapped target, the
        // value and the detail, with null as this.
        Value args[5] = {Wrap(m, node.get()), commandText, Wrap(m, target), value, detail};
        m.Call(f, Value::Null(), Args(args, 5));
    }
}

[[noreturn]] void ThrowXml(Machine& m, const sup::XmlError& e) {
    // The message reads "Error #<code>", followed by ": " and the text when there is one, and it
    // is thrown as a TypeError carrying the same code.
    std::u16string message = u"Error #" + AsciiToUtf16(std::to_string(e.code));
    if (!e.message.empty()) message += u": " + e.message;
    m.ThrowValue(m.MakeError(ErrorType::TypeError, std::move(message), e.code));
}

void Check(Machine& m, const sup::XmlError& e) {
    // An XmlError converts to true only when it holds an error.
    if (e) ThrowXml(m, e);
}

// What a value becomes when put into a tree.
sup::XmlValue ValueOf(Machine& m, const Value& v) {
    // XML values and lists go in as their nodes (not copied here); anything else goes in as its
    // text.
    if (XmlObject* x = AsXml(v)) return sup::XmlValue::Of(x->node.get());
    if (XmlListObject* l = AsList(v)) return sup::XmlValue::Of(*l->list);
    return sup::XmlValue::Text(Text(m, v));
}

Query QueryOf(Machine& m, const PropName& n) {
    Query q;
    q.attribute = n.attribute;
    // A QName object as a runtime key gives the local name and URI directly; an attribute QName
    // also sets attribute.
    if (!n.name && n.key.IsObject()) {
        Namespace* ns = nullptr;
        StringRef local;
        if (n.key.AsObject()->AsQName(ns, local)) {
            q.name.localName = local->text();
            if (ns) q.name.uri = ns->uri()->text();
            if (lib::IsAttributeQName(n.key)) q.attribute = true;
            return q;
        }
    }
    // No name and no runtime key: the "*" of x.* and x..@*.
    std::u16string local = n.name                ? n.name->text()
                           : n.key.IsUndefined() ? std::u16string(u"*")
                                                 : m.KeyString(const_cast<PropName&>(n))->text();
    // A leading "@" marks an attribute, so "@id" becomes the attribute query id.
    if (!q.attribute && !local.empty() && local[0] == u'@') {
        q.attribute = true;
        local.erase(0, 1);
    }
    q.name.localName = local;
    if (n.anyNs) return q;
    // Any name in the open namespaces is any node at all (text included); ns::* keeps its namespace.
    if (local == u"*" && (n.nss || !n.ns || n.ns->IsPublic())) return q;
    // For example, with the public "" and "v" namespaces open and no default XML namespace set,
    // uris is ["", "v"], unnamed is true and name.uri stays "". With only "" open and default XML
    // namespace "u", uris is ["u"], name.uri becomes "u" and the one-entry uris list is cleared.
    if (n.nss) {
        // Writes take the unnamed namespace when it is open; reads take every open one.
        q.name.uri = u"";
        bool unnamed = false;
        // An unqualified element name means the default xml namespace where a script set
        // one; attribute names stay in no namespace.
        for (Namespace* ns : *n.nss) {
            if (ns->type() != NsType::Public) continue;
            bool plain = ns->uri()->empty() && !q.attribute;
            unnamed = unnamed || (ns->uri()->empty() && !plain) || (plain && m.defaultXmlNamespace.empty());
            q.uris.push_back(plain ? m.defaultXmlNamespace : ns->uri()->text());
        }
        if (!unnamed && !q.uris.empty()) q.name.uri = q.uris.front();
        if (q.uris.size() <= 1) q.uris.clear();
        return q;
    }
    // With one namespace or none, the URI is that namespace's URI, or "" when none is given.
    q.name.uri = n.ns ? n.ns->uri()->text() : u"";
    return q;
}

sup::XmlList Read(sup::XmlNode* node, const Query& q) {
    // Picks attributes or children by q.ReadName(), then passes the result through q.Filter.
    return q.Filter(q.attribute ? sup::GetAttributes(node, q.ReadName()) : sup::GetChildren(node, q.ReadName()));
}
sup::XmlList Read(const std::shared_ptr<sup::XmlList>& list, const Query& q) {
    return q.Filter(q.attribute ? sup::GetAttributes(list, q.ReadName()) : sup::GetChildren(list, q.ReadName()));
}

sup::XmlNameQuery QueryOfArg(Machine& m, const Value& v, bool* attribute) {
    sup::XmlNameQuery q;
    // undefined gives a default-constructed query.
    if (v.IsUndefined()) return q;
    if (v.IsObject()) {
        Namespace* ns = nullptr;
        StringRef local;
        if (v.AsObject()->AsQName(ns, local)) {
            q.localName = local->text();
            if (ns) q.uri = ns->uri()->text();
            return q;
        }
    }
    std::u16string local = Text(m, v);
    // "@" is stripped only for callers that pass an attribute flag; for any other caller "@id"
    // stays in the local name.
    if (attribute && !local.empty() && local[0] == u'@') {
        *attribute = true;
        local.erase(0, 1);
    }
    q.localName = local;
    // Any name but "*" is pinned to the empty URI; "*" leaves the URI unset.
    if (local != u"*") q.uri = u"";
    return q;
}

// ---- XML properties ----

bool XmlObject::GetDynamic(Machine& m, const PropName& n, Value& out) {
    // Index 0 is the XML value itself, so x[0] is x; any other index is absent.
    if (auto i = ArrayIndexOf(n)) {
        if (*i != 0) return false;
        out = Value::Obj(this);
        return true;
    }
    Query q = QueryOf(m, n);
    // A name read always succeeds, with a list that may be empty.
    out = WrapList(m, Read(node.get(), q));
    return true;
}

namespace {
sup::XmlNode* FirstMatch(const std::vector<sup::XmlNode*>& nodes, const sup::XmlNameQuery& name) {
    for (sup::XmlNode* n : nodes)
        if (n->Matches(name)) return n;
    return nullptr;
}
}  // namespace

bool XmlObject::SetDynamic(Machine& m, const PropName& n, const Value& v) {
    // Any index write throws XML error 1087.
    if (ArrayIndexOf(n)) ThrowXml(m, sup::MakeXmlError(1087));
    Query q = QueryOf(m, n);
    sup::XmlNode* x = node.get();
    sup::XmlValue value = ValueOf(m, v);
    // The first match is pinned before the write, so it and its old value (for attributeChanged)
    // survive even if PutProperty replaces it.
    sup::XmlRef before(x->IsElement() ? FirstMatch(q.attribute ? x->attributes : x->children, q.name) : nullptr);
    std::u16string oldText = before ? before->value : std::u16string();
    Check(m, sup::PutProperty(state->heap, x, q.name, q.attribute, value, m.defaultXmlNamespace));
    // Only elements send notifications, and only when some listener exists.
    if (!x->IsElement() || state->notifiers.size() == 1) return true;
    if (q.attribute) {
        sup::XmlRef now(FirstMatch(x->attributes, q.name));
        if (!now) return true;
        Value name = Value::Str(m.NewString(now->name.localName));
        if (before) Notify(m, *state, x, x, u"attributeChanged", name, Value::Str(m.NewString(oldText)));
        else Notify(m, *state, x, x, u"attributeAdded", name, Value::Str(m.NewString(now->value)));
    } else if (!before) {
        Notify(m, *state, x, x, u"nodeAdded");
    } else if (before->parent == x && value.kind == sup::XmlValue::Kind::String) {
        Notify(m, *state, before.get(), before.get(), u"textSet");
    } else {
        Notify(m, *state, x, x, u"nodeChanged");
    }
    return true;
}

bool XmlObject::HasDynamic(Machine& m, const PropName& n) {
    // Only index 0 exists.
    if (auto i = ArrayIndexOf(n)) return *i == 0;
    return Read(node.get(), QueryOf(m, n)).size() > 0;
}

bool XmlObject::DeleteDynamic(Machine& m, const PropName& n) {
    // Deleting an index removes nothing and reports success.
    if (ArrayIndexOf(n)) return true;
    Query q = QueryOf(m, n);
    sup::XmlNode* x = node.get();
    std::vector<sup::XmlRef> gone;
    // Removed nodes are collected, and kept alive by their references, only when a listener could
    // need them.
    if (state->notifiers.size() > 1 && x->IsElement())
        for (sup::XmlNode* c : q.attribute ? x->attributes : x->children)
            if (c->Matches(q.name)) gone.emplace_back(c);
    sup::DeleteProperty(x, q.name, q.attribute);
    for (const sup::XmlRef& c : gone) {
        if (q.attribute)
            Notify(m, *state, x, x, u"attributeRemoved", Value::Str(m.NewString(c->name.localName)),
                   Value::Str(m.NewString(c->value)));
        else
            Notify(m, *state, x, c.get(), u"nodeRemoved");
    }
    return true;
}

// ---- XMLList properties ----

Value XmlListObject::ValueAt(Machine& m, uint32_t index) {
    // Takes 1-based indexes, unlike GetDynamic: for a two-item list ValueAt(1) is the first item,
    // and 0 or 3 gives an empty Value.
    return index >= 1 && index <= list->size() ? Wrap(m, list->items[index - 1].get()) : Value();
}

bool XmlListObject::GetDynamic(Machine& m, const PropName& n, Value& out) {
    if (auto i = ArrayIndexOf(n)) {
        // An index at or past the length is absent.
        if (*i >= list->size()) return false;
        out = Wrap(m, list->items[*i].get());
        return true;
    }
    Query q = QueryOf(m, n);
    out = WrapList(m, Read(list, q));
    return true;
}

namespace {

// The node an empty list read from a property stands for (x.a of x.a.b = v), made with
// whatever it lacks above it; null where there is none to make. The chain is as long as
// the script's expression, but is cut off all the same.
sup::XmlNode* Resolve(Machine& m, XmlState& s, sup::XmlList& list, int depth = 0) {
    // A list of exactly one item already is the target.
    if (list.size() == 1) return list.items[0].get();
    // Lists of two or more items can't be resolved, and the recursion stops past depth 256.
    if (list.size() != 0 || depth > 256) return nullptr;
    // Attributes, wildcard names and lists not read from a property can't be created.
    if (!list.targetProperty || list.targetIsAttribute || list.targetProperty->localName == u"*") return nullptr;
    // The base is the node the list was read from, or else the result of resolving the list it was
    // read from.
    sup::XmlNode* base = list.targetObject.get();
    if (!base && list.targetList) base = Resolve(m, s, *list.targetList, depth + 1);
    if (!base || !base->IsElement()) return nullptr;
    // For x.a.b = v where x has no a, x.a is empty with x as its target object and a as its target
    // property: an <a/> is made and appended to x, then b is set on it.
    sup::XmlNode* child = s.heap.Create(sup::XmlKind::Element);
    child->name.localName = list.targetProperty->localName;
    child->name.uri = list.targetProperty->uri.value_or(u"");
    sup::XmlRef pin(child);
    Check(m, sup::AppendChild(s.heap, base, sup::XmlValue::Of(child)));
    // The made node joins this list, so later writes through the same list resolve it at once.
    list.items.push_back(pin);
    return child;
}

}  // namespace

bool XmlListObject::SetDynamic(Machine& m, const PropName& n, const Value& v) {
    if (auto i = ArrayIndexOf(n)) {
        // Index writes go to PutListIndex with the value as tree content.
        Check(m, sup::PutListIndex(state->heap, *list, *i, ValueOf(m, v), m.defaultXmlNamespace));
        return true;
    }
    Query q = QueryOf(m, n);
    // A name write on two or more items throws XML error 1089.
    if (list->size() > 1) ThrowXml(m, sup::MakeXmlError(1089));
    // An empty list read from a property makes the element its target lacks.
    sup::XmlNode* target = Resolve(m, *state, *list);
    // With nothing to resolve, the write is silently dropped.
    if (!target) return true;
    Check(m, sup::PutProperty(state->heap, target, q.name, q.attribute, ValueOf(m, v), m.defaultXmlNamespace));
    return true;
}

bool XmlListObject::HasDynamic(Machine& m, const PropName& n) {
    if (auto i = ArrayIndexOf(n)) return *i < list->size();
    return Read(list, QueryOf(m, n)).size() > 0;
}

bool XmlListObject::DeleteDynamic(Machine& m, const PropName& n) {
    if (auto i = ArrayIndexOf(n)) {
        if (*i < list->size()) {
            sup::XmlRef item = list->items[*i];
            // The parent is pinned because the item's parent pointer is cleared below, and Notify
            // still needs it.
            sup::XmlRef parent(item->parent);
            if (parent) {
                if (item->kind == sup::XmlKind::Attribute) {
                    auto& a = parent->attributes;
                    a.erase(std::remove(a.begin(), a.end(), item.get()), a.end());
                } else {
                    // A child is removed by its position; a negative index means it isn't found
                    // among its parent's children, and nothing is removed.
                    long at = sup::ChildIndex(item.get());
                    if (at >= 0) sup::DeleteChildAt(parent.get(), static_cast<size_t>(at));
                }
                item->parent = nullptr;
            }
            // The item leaves the list after it is detached, and listeners are told only after
            // both steps.
            list->items.erase(list->items.begin() + *i);
            if (parent) {
                if (item->kind == sup::XmlKind::Attribute)
                    Notify(m, *state, parent.get(), parent.get(), u"attributeRemoved",
                           Value::Str(m.NewString(item->name.localName)), Value::Str(m.NewString(item->value)));
                else
                    Notify(m, *state, parent.get(), item.get(), u"nodeRemoved");
            }
        }
        return true;
    }
    Query q = QueryOf(m, n);
    // A name delete applies to every element item and sends no notifications.
    for (const sup::XmlRef& item : list->items)
        if (item->IsElement()) sup::DeleteProperty(item.get(), q.name, q.attribute);
    return true;
}

// ---- Making values ----

sup::XmlRef ParseOne(Machine& m, XmlState& s, const std::u16string& text) {
    sup::XmlValueResult r = sup::ParseXmlValue(s.heap, text, s.settings, m.defaultXmlNamespace);
    Check(m, r.error);
    return r.node;
}

// ToXML: the value as one node (copied when it is one already and copy is asked).
sup::XmlRef ToXmlNode(Machine& m, XmlState& s, const Value& v, bool copy) {
    // An XML value keeps its node unless copy is asked for.
    if (XmlObject* x = AsXml(v)) return copy ? sup::XmlRef(sup::DeepCopy(s.heap, x->node.get())) : x->node;
    if (XmlListObject* l = AsList(v)) {
        // A list converts only when it has exactly one item; otherwise it throws TypeError 1088.
        if (l->list->size() != 1) m.Throw(ErrorType::TypeError, 1088);
        sup::XmlNode* only = l->list->items[0].get();
        return copy ? sup::XmlRef(sup::DeepCopy(s.heap, only)) : sup::XmlRef(only);
    }
    // null and undefined become an empty text node.
    if (v.IsNullish()) return sup::XmlRef(s.heap.CreateText(u""));
    return ParseOne(m, s, Text(m, v));
}

// new XML(xml) copies as the reference player does: the copy leaves out the comments and
// processing instructions the settings now ignore, as a fresh parse would.
void DropIgnoredNodes(sup::XmlNode* root, const sup::XmlSettings& settings) {
    // Uses an explicit stack, so a deep tree takes no recursion.
    std::vector<sup::XmlNode*> work{root};
    while (!work.empty()) {
        sup::XmlNode* n = work.back();
        work.pop_back();
        auto& children = n->children;
        for (size_t i = 0; i < children.size();) {
            sup::XmlNode* c = children[i];
            bool drop = (c->kind == sup::XmlKind::Comment && settings.ignoreComments) ||
                        (c->kind == sup::XmlKind::ProcessingInstruction && settings.ignoreProcessingInstructions);
            // A dropped node is detached and erased without advancing i, so the next sibling is
            // checked at the same position.
            if (drop) {
                c->parent = nullptr;
                children.erase(children.begin() + static_cast<ptrdiff_t>(i));
                continue;
            }
            // Only elements are searched further.
            if (c->IsElement()) work.push_back(c);
            ++i;
        }
    }
}

Value ConstructXml(Machine& m, const Value& self, Args args) {
    auto* x = static_cast<XmlObject*>(self.AsObject());
    x->state->MaybeCollect();
    // copy is true, so new XML(x) never shares x's node.
    x->node = ToXmlNode(m, *x->state, args[0], true);
    // Only copied XML needs pruning; parsed text already follows the settings.
    if ((AsXml(args[0]) || AsList(args[0])) && x->node->IsElement()) DropIgnoredNodes(x->node.get(), x->state->settings);
    return Value::Undefined();
}

// XML(v) gives an XML value as it is; anything else is made into one.
Value CallXml(Machine& m, const Value& cls, Args args) {
    if (AsXml(args[0])) return args[0];
    if (XmlListObject* l = AsList(args[0]))
        if (l->list->size() == 1) return Wrap(m, l->list->items[0].get());
    return m.Construct(cls, args);
}

sup::XmlList ToXmlList(Machine& m, XmlState& s, const Value& v) {
    sup::XmlList out;
    if (XmlListObject* l = AsList(v)) {
        // Items are shared with the source list in a new list, so node changes show in both.
        out.items = l->list->items;
        return out;
    }
    if (XmlObject* x = AsXml(v)) {
        out.items.push_back(x->node);
        return out;
    }
    if (v.IsNullish()) return out;
    // Text is parsed as a fragment, so "<a/><b/>" gives two items; their parent pointers are
    // cleared so each item stands alone.
    sup::XmlParseResult r = sup::ParseXmlFragment(s.heap, Text(m, v), s.settings, m.defaultXmlNamespace);
    Check(m, r.error);
    out.items = std::move(r.nodes);
    for (const sup::XmlRef& n : out.items) n->parent = nullptr;
    return out;
}

Value ConstructList(Machine& m, const Value& self, Args args) {
    auto* l = static_cast<XmlListObject*>(self.AsObject());
    l->state->MaybeCollect();
    *l->list = ToXmlList(m, *l->state, args[0]);
    return Value::Undefined();
}

Value CallList(Machine& m, const Value& cls, Args args) {
    // Any other value, including XML, becomes a new list through the constructor.
    if (AsList(args[0])) return args[0];
    return m.Construct(cls, args);
}

sup::XmlSettings Output(const sup::XmlSettings& s) {
    sup::XmlSettings out = s;
    // A negative prettyIndent turns pretty printing off in this copy only; the state's settings
    // are left as they are.
    if (out.prettyIndent < 0) out.prettyPrinting = false;
    return out;
}

// ---- The language's operators ----

// == : two XML values by content; XML with simple content and a primitive by text.
bool LooseEquals(Machine& m, const Value& self, const Value& other) {
    auto single = [](const Value& v) -> sup::XmlNode* {
        if (XmlObject* x = AsXml(v)) return x->node.get();
        if (XmlListObject* l = AsList(v)) return l->list->size() == 1 ? l->list->items[0].get() : nullptr;
        return nullptr;
    };
    XmlListObject* la = AsList(self);
    XmlListObject* lb = AsList(other);
    if (la && lb) {
        // Two lists are equal when their lengths match and each pair of items is equal by
        // XmlEquals.
        if (la->list->size() != lb->list->size()) return false;
        for (size_t i = 0; i < la->list->size(); ++i)
            if (!sup::XmlEquals(la->list->items[i].get(), lb->list->items[i].get())) return false;
        return true;
    }
    // An empty list stands for undefined: x.missing == undefined holds.
    if (la && la->list->size() == 0) return other.IsUndefined();
    sup::XmlNode* a = single(self);
    sup::XmlNode* b = single(other);
    if (a && b) {
        // Two simple-content values compare as strings unless both are elements, which compare by
        // XmlEquals.
        bool simpleA = sup::HasSimpleContent(a), simpleB = sup::HasSimpleContent(b);
        if (simpleA && simpleB && !(a->IsElement() && b->IsElement()))
            return m.ToString(self)->Equals(m.ToString(other).get());
        return sup::XmlEquals(a, b);
    }
    // From here self is XML or a one-item list and other is a primitive; null and undefined never
    // match.
    if (!a || other.IsObject()) return false;
    if (other.IsNullish()) return false;
    if (!sup::HasSimpleContent(a)) return false;
    StringRef text = m.ToString(self);
    // For example <a>5</a> == 5 converts the text "5" to 5 and holds.
    if (other.IsNumber()) return m.ToNumber(Value::Str(text)) == other.AsNumber();
    if (other.IsBool()) return m.ToBoolean(Value::Str(text)) == other.AsBool();
    return text->Equals(m.ToString(other).get());
}

bool StrictEquals(Machine&, Object* a, Object* b) {
    auto* xa = dynamic_cast<XmlObject*>(a);
    auto* xb = dynamic_cast<XmlObject*>(b);
    // Two wrappers of the same node are ===, so separate reads of x.a[0] compare strictly equal.
    if (xa && xb) return xa->node == xb->node;
    return a == b;
}

// XML + XML (or lists) is the list of both.
bool Addition(Machine& m, const Value& a, const Value& b, Value& out) {
    bool xa = AsXml(a) || AsList(a), xb = AsXml(b) || AsList(b);
    // Returns false so the ordinary + handles any pair where either side is not XML or a list.
    if (!xa || !xb) return false;
    sup::XmlList list;
    // a's nodes come before b's, shared and not copied.
    for (const Value* v : {&a, &b}) {
        if (XmlObject* x = AsXml(*v)) list.items.push_back(x->node);
        else for (const sup::XmlRef& r : AsList(*v)->list->items) list.items.push_back(r);
    }
    out = WrapList(m, std::move(list));
    return true;
}

Value Descendants(Machine& m, const Value& self, PropName& n) {
    Query q = QueryOf(m, n);
    // x..*::* (any name in any namespace) gives the elements alone; a "*" in the open
    // namespaces gives every node.
    if (n.anyNs && !n.nss && !q.attribute && q.name.localName == u"*") {
        // Removes every non-element result.
        auto elements = [](sup::XmlList l) {
            std::erase_if(l.items, [](const sup::XmlRef& r) { return !r->IsElement(); });
            return l;
        };
        if (XmlObject* x = AsXml(self)) return WrapList(m, elements(sup::GetDescendants(x->node.get(), q.ReadName(), false)));
        return WrapList(m, elements(sup::GetDescendants(*AsList(self)->list, q.ReadName(), false)));
    }
    // Otherwise the attribute flag picks attributes or other nodes, and q.Filter narrows the
    // result.
    if (XmlObject* x = AsXml(self)) return WrapList(m, q.Filter(sup::GetDescendants(x->node.get(), q.ReadName(), q.attribute)));
    return WrapList(m, q.Filter(sup::GetDescendants(*AsList(self)->list, q.ReadName(), q.attribute)));
}

}  // namespace flash::avm2::e4x
