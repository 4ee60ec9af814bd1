// XMLList: a list of E4X nodes as a value; the methods of one XML value work on a list
// of one item.
#include "flash/avm2/lib/xml_values.h"
#include "flash/avm2/support/xml_operations.h"
#include "flash/avm2/support/xml_output.h"

namespace flash::avm2 {

namespace {

using namespace e4x;

// Returns self when it is a list. Anything else goes to m.This with the class name, and null is
// returned only if that call comes back.
XmlListObject* SelfList(Machine& m, const Value& self) {
    if (XmlListObject* l = AsList(self)) return l;
    m.This<XmlListObject>(self, "XMLList");
    return nullptr;
}

// A list method also works on an XML value, as on a list of it.
template <Value (*F)(Machine&, XmlListObject*, Args)>
Value OnList(Machine& m, const Value& self, Args args) {
    // Each list method first gives the state's heap a chance to collect, before any wrapper or
    // node is made for this call.
    StateOf(m)->MaybeCollect();
    // An XML self becomes a new one-item list that shares its node, not a copy. So x.length()
    // gives 1, and in-place methods such as normalize change x's own node.
    if (XmlObject* x = AsXml(self)) {
        sup::XmlList one;
        one.items.push_back(x->node);
        Value l = WrapList(m, std::move(one));
        return F(m, AsList(l), args);
    }
    return F(m, SelfList(m, self), args);
}

// Counts the items, narrowed to int32.
Value LLength(Machine&, XmlListObject* l, Args) { return Value::Int(static_cast<int32_t>(l->list->size())); }
Value LToString(Machine& m, XmlListObject* l, Args) { return Str(m, sup::XmlListToString(*l->list, Output(l->state->settings))); }
Value LToXmlString(Machine& m, XmlListObject* l, Args) {
    return Str(m, sup::XmlListToXmlString(*l->list, Output(l->state->settings)));
}
// valueOf gives back the list object itself, not a copy.
Value LValueOf(Machine&, XmlListObject* l, Args) { return Value::Obj(l); }
// args[0] is read with no size check; the table marks attribute as Required with 1.
Value LAttribute(Machine& m, XmlListObject* l, Args args) {
    return WrapList(m, sup::GetAttributes(l->list, QueryOfArg(m, args[0])));
}
// Passes an empty query where attribute passes the argument's query.
Value LAttributes(Machine& m, XmlListObject* l, Args) { return WrapList(m, sup::GetAttributes(l->list, {})); }
// Runs the XML value's child method on a fresh wrapper of each item and appends each result's
// items in item order. For example, a list of <a><b/></a> and <c><b/></c> gives both b nodes for
// child("b").
Value LChild(Machine& m, XmlListObject* l, Args args) {
    sup::XmlList out;
    for (const sup::XmlRef& item : l->list->items) {
        Value x = Wrap(m, item.get());
        Value part = XChild(m, AsXml(x), args);
        for (const sup::XmlRef& r : AsList(part)->list->items) out.items.push_back(r);
    }
    return WrapList(m, std::move(out));
}
Value LChildren(Machine& m, XmlListObject* l, Args) { return WrapList(m, sup::GetChildren(l->list, {})); }
// Applies one per-node getter to each item and joins the results in item order; the table uses it
// for comments (GetComments) and text (GetTexts).
template <sup::XmlList (*Get)(sup::XmlNode*)>
Value LJoin(Machine& m, XmlListObject* l, Args) {
    sup::XmlList out;
    for (const sup::XmlRef& item : l->list->items) {
        sup::XmlList part = Get(item.get());
        out.items.insert(out.items.end(), part.items.begin(), part.items.end());
    }
    return WrapList(m, std::move(out));
}
Value LElements(Machine& m, XmlListObject* l, Args args) {
    // With no argument the query is default-constructed; otherwise it comes from the first
    // argument.
    sup::XmlNameQuery q = args.size() ? QueryOfArg(m, args[0]) : sup::XmlNameQuery{};
    sup::XmlList out;
    for (const sup::XmlRef& item : l->list->items) {
        sup::XmlList part = sup::GetElements(item.get(), q);
        out.items.insert(out.items.end(), part.items.begin(), part.items.end());
    }
    return WrapList(m, std::move(out));
}
// Joins each item's processing instructions that match the name query from the first argument, in
// item order.
Value LProcessingInstructions(Machine& m, XmlListObject* l, Args args) {
    sup::XmlNameQuery q = QueryOfArg(m, args[0]);
    sup::XmlList out;
    for (const sup::XmlRef& item : l->list->items) {
        sup::XmlList part = sup::GetProcessingInstructions(item.get(), q);
        out.items.insert(out.items.end(), part.items.begin(), part.items.end());
    }
    return WrapList(m, std::move(out));
}
Value LDescendants(Machine& m, XmlListObject* l, Args args) {
    bool attribute = false;
    // With no argument the name is "*". A leading "@" sets attribute, so descendants("@id")
    // searches attributes named id.
    sup::XmlNameQuery q = QueryOfArg(m, args.size() ? args[0] : Ascii(m, "*"), &attribute);
    return WrapList(m, sup::GetDescendants(*l->list, q, attribute));
}
Value LContains(Machine& m, XmlListObject* l, Args args) {
    // Only an XML value can match: any other argument, even a one-item XMLList, gives false.
    XmlObject* other = AsXml(args[0]);
    if (!other) return Value::Bool(false);
    // Compares by content through XmlEquals, not by node identity.
    for (const sup::XmlRef& item : l->list->items)
        if (sup::XmlEquals(item.get(), other->node.get())) return Value::Bool(true);
    (void)m;
    return Value::Bool(false);
}
Value LCopy(Machine& m, XmlListObject* l, Args) {
    sup::XmlList out;
    // Each item is deep-copied into the state's heap, so changes to the result never reach the
    // original nodes.
    for (const sup::XmlRef& item : l->list->items) out.items.push_back(sup::DeepCopy(l->state->heap, item.get()));
    return WrapList(m, std::move(out));
}
Value LHasSimpleContent(Machine&, XmlListObject* l, Args) { return Value::Bool(sup::HasSimpleContent(*l->list)); }
Value LHasComplexContent(Machine&, XmlListObject* l, Args) {
    // An empty list has no complex content.
    if (l->list->size() == 0) return Value::Bool(false);
    // One item counts only as an element without simple content, so a lone <a>text</a> gives
    // false.
    if (l->list->size() == 1) return Value::Bool(l->list->items[0]->IsElement() && !sup::HasSimpleContent(l->list->items[0].get()));
    // With two or more items, any element is enough: a text node followed by <a/> gives true.
    for (const sup::XmlRef& item : l->list->items)
        if (item->IsElement()) return Value::Bool(true);
    return Value::Bool(false);
}
Value LNormalize(Machine&, XmlListObject* l, Args) {
    // Normalizes each item in place and returns this same list.
    for (const sup::XmlRef& item : l->list->items) sup::Normalize(item.get());
    return Value::Obj(l);
}
// The common parent of every item, else undefined.
Value LParent(Machine& m, XmlListObject* l, Args) {
    // An empty list has no parent.
    if (l->list->size() == 0) return Value::Undefined();
    // Every item is compared with the first item's parent. When all items share a null parent,
    // Wrap gets null and also gives undefined.
    sup::XmlNode* parent = l->list->items[0]->parent;
    for (const sup::XmlRef& item : l->list->items)
        if (item->parent != parent) return Value::Undefined();
    return Wrap(m, parent);
}
Value LHasOwnProperty(Machine& m, XmlListObject* l, Args args) {
    // Goes through the list's HasDynamic, so "0" holds for a non-empty list, and a name holds when
    // any item has a matching child or attribute.
    StringRef key = m.ToString(args[0]);
    PropName n = m.Public(key.get());
    return Value::Bool(l->HasDynamic(m, n));
}
Value LPropertyIsEnumerable(Machine& m, XmlListObject* l, Args args) {
    // The key is made a public name the same way and checked by the list's IsEnumerable.
    StringRef key = m.ToString(args[0]);
    PropName n = m.Public(key.get());
    return Value::Bool(l->IsEnumerable(m, n));
}

// XML methods an XMLList hands to its one item.
template <XmlMethod F>
Value Single(Machine& m, const Value& self, Args args) {
    return OnXml<F>(m, self, args);
}

}  // namespace

// Registers XMLList as a final, dynamic class with a constructor length of 1. Allocation,
// construction, calls, == and + and the descendants operator are wired to the shared hooks in
// xml_values.cpp.
AVM2_NATIVES(xml_list_class) {
    NativeClass l;
    l.qname = "XMLList";
    l.flags = kFinal | kDynamic | kTypeofXml;
    l.alloc = AllocateList;
    l.construct = ConstructList;
    l.call = CallList;
    l.length = 1;
    l.looseEquality = LooseEquals;
    l.addition = Addition;
    l.descendants = Descendants;
    // Each list method goes through OnList, so it also accepts an XML receiver. Required(..., n)
    // wraps the methods whose arguments are read by index.
    l.members = {
        Required(Method("attribute", OnList<LAttribute>, 1, kBoth), 1),
        Method("attributes", OnList<LAttributes>, 0, kBoth),
        Required(Method("child", OnList<LChild>, 1, kBoth), 1),
        Method("children", OnList<LChildren>, 0, kBoth),
        Method("comments", OnList<LJoin<sup::GetComments>>, 0, kBoth),
        Required(Method("contains", OnList<LContains>, 1, kBoth), 1),
        Method("copy", OnList<LCopy>, 0, kBoth),
        Method("descendants", OnList<LDescendants>, 1, kBoth),
        Method("elements", OnList<LElements>, 1, kBoth),
        Method("hasComplexContent", OnList<LHasComplexContent>, 0, kBoth),
        Method("hasOwnProperty", OnList<LHasOwnProperty>, 1, kBoth),
        Method("hasSimpleContent", OnList<LHasSimpleContent>, 0, kBoth),
        Method("length", OnList<LLength>, 0, kBoth),
        Method("normalize", OnList<LNormalize>, 0, kBoth),
        Method("parent", OnList<LParent>, 0, kBoth),
        Method("processingInstructions", OnList<LProcessingInstructions>, 1, kBoth),
        Method("propertyIsEnumerable", OnList<LPropertyIsEnumerable>, 1, kBoth),
        Method("text", OnList<LJoin<sup::GetTexts>>, 0, kBoth),
        Method("toString", OnList<LToString>, 0, kBoth),
        Method("toXMLString", OnList<LToXmlString>, 0, kBoth),
        Method("valueOf", OnList<LValueOf>, 0, kBoth),
        // The methods of a single XML value.
        Required(Method("addNamespace", Single<XAddNamespace>, 1, kBoth), 1),
        Required(Method("appendChild", Single<XAppendChild>, 1, kBoth), 1),
        Method("childIndex", Single<XChildIndex>, 0, kBoth),
        Method("inScopeNamespaces", Single<XInScopeNamespaces>, 0, kBoth),
        Required(Method("insertChildAfter", Single<XInsertChildAfter>, 2, kBoth), 2),
        Required(Method("insertChildBefore", Single<XInsertChildBefore>, 2, kBoth), 2),
        Method("localName", Single<XLocalName>, 0, kBoth),
        Method("name", Single<XName>, 0, kBoth),
        Method("namespace", Single<XNamespace>, 1, kBoth),
        Method("namespaceDeclarations", Single<XNamespaceDeclarations>, 0, kBoth),
        Method("nodeKind", Single<XNodeKind>, 0, kBoth),
        Required(Method("prependChild", Single<XPrependChild>, 1, kBoth), 1),
        Required(Method("removeNamespace", Single<XRemoveNamespace>, 1, kBoth), 1),
        Required(Method("replace", Single<XReplace>, 2, kBoth), 2),
        Required(Method("setChildren", Single<XSetChildren>, 1, kBoth), 1),
        Required(Method("setLocalName", Single<XSetLocalName>, 1, kBoth), 1),
        Required(Method("setName", Single<XSetName>, 1, kBoth), 1),
        Required(Method("setNamespace", Single<XSetNamespace>, 1, kBoth), 1),
    };
    registry.Add(std::move(l));
}

}  // namespace flash::avm2
