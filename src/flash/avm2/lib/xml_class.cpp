// XML: one E4X node as a value, its methods and the settings of the class.
#include "flash/avm2/lib/xml_values.h"
#include "flash/avm2/support/xml_operations.h"
#include "flash/avm2/support/xml_output.h"
#include "flash/avm2/support/xml_parser.h"

namespace flash::avm2 {

namespace e4x {

// A child given as text: movies up to version 9 had it read as XML where it parses
// (appendChild("<b/>") adds an element); later ones add it as text.
struct ChildValue {
    // Holds the parsed node, because value is built from that node's raw pointer. Keeping the
    // reference here keeps the node alive while the ChildValue lives. It stays empty when the
    // argument was not parsed.
    sup::XmlRef parsed;
    sup::XmlValue value;
};
// Only strings are parsed, and only for movies of version 9 or earlier. A parse error or an empty
// result falls back to ValueOf, so a string that does not parse is still added, just not as parsed
// XML.
ChildValue ChildOf(Machine& m, XmlObject* x, const Value& v) {
    if (m.swfVersion <= 9 && v.IsString()) {
        sup::XmlValueResult r = sup::ParseXmlValue(x->state->heap, v.AsString()->text(), x->state->settings,
                                                           m.defaultXmlNamespace);
        if (!r.error && r.node) return {r.node, sup::XmlValue::Of(r.node.get())};
    }
    return {{}, ValueOf(m, v)};
}
// Check handles the append's error before any notification is sent, so a failed append raises no
// "nodeAdded". The method returns this XML, which lets calls be chained.
Value XAppendChild(Machine& m, XmlObject* x, Args args) {
    ChildValue child = ChildOf(m, x, args[0]);
    Check(m, sup::AppendChild(x->state->heap, x->node.get(), child.value));
    Notify(m, *x->state, x->node.get(), x->node.get(), u"nodeAdded");
    return Value::Obj(x);
}
// Same path as appendChild: ChildOf decides how a string is read, Check comes before Notify, and
// this XML is returned.
Value XPrependChild(Machine& m, XmlObject* x, Args args) {
    ChildValue child = ChildOf(m, x, args[0]);
    Check(m, sup::PrependChild(x->state->heap, x->node.get(), child.value));
    Notify(m, *x->state, x->node.get(), x->node.get(), u"nodeAdded");
    return Value::Obj(x);
}
// An XML argument gives its own node. An XMLList gives a node only when it holds exactly one item.
// Anything else, including a list of two, gives null.
const sup::XmlNode* ReferenceOf(const Value& v) {
    if (XmlObject* r = AsXml(v)) return r->node.get();
    if (XmlListObject* l = AsList(v)) return l->list->size() == 1 ? l->list->items[0].get() : nullptr;
    return nullptr;
}
// done tells whether anything was placed. When nothing was, no listener is notified and undefined
// is returned instead of this XML. The error is still checked in both cases.
Value XInsertChildAfter(Machine& m, XmlObject* x, Args args) {
    sup::XmlError e;
    bool done = sup::InsertChildAfter(x->state->heap, x->node.get(), ReferenceOf(args[0]), ValueOf(m, args[1]), e);
    Check(m, e);
    if (done) Notify(m, *x->state, x->node.get(), x->node.get(), u"nodeAdded");
    return done ? Value::Obj(x) : Value::Undefined();
}
Value XInsertChildBefore(Machine& m, XmlObject* x, Args args) {
    sup::XmlError e;
    bool done = sup::InsertChildBefore(x->state->heap, x->node.get(), ReferenceOf(args[0]), ValueOf(m, args[1]), e);
    Check(m, e);
    if (done) Notify(m, *x->state, x->node.get(), x->node.get(), u"nodeAdded");
    return done ? Value::Obj(x) : Value::Undefined();
}
// Unlike appendChild, a string argument always goes through ValueOf whatever the movie version,
// and no notification is sent.
Value XSetChildren(Machine& m, XmlObject* x, Args args) {
    Check(m, sup::SetChildren(x->state->heap, x->node.get(), ValueOf(m, args[0])));
    return Value::Obj(x);
}
// A non-number becomes -1, which takes the name path. For example, replace(2, v) calls ReplaceAt
// with 2. replace(1.5, v) and replace(-1, v) call ReplaceNamed with a query built from the
// argument.
Value XReplace(Machine& m, XmlObject* x, Args args) {
    double index = args[0].IsNumber() ? args[0].AsNumber() : -1;
    ChildValue child = ChildOf(m, x, args[1]);
    if (index >= 0 && index == std::floor(index))
        Check(m, sup::ReplaceAt(x->state->heap, x->node.get(), static_cast<size_t>(index), child.value));
    else
        Check(m, sup::ReplaceNamed(x->state->heap, x->node.get(), QueryOfArg(m, args[0]), child.value));
    return Value::Obj(x);
}
Value XAttribute(Machine& m, XmlObject* x, Args args) {
    return WrapList(m, sup::GetAttributes(x->node.get(), QueryOfArg(m, args[0])));
}
Value XAttributes(Machine& m, XmlObject* x, Args) { return WrapList(m, sup::GetAttributes(x->node.get(), {})); }
// Uses the same number test as replace. child(3) calls GetChildAt with 3, while child(-1) or
// child(0.5) falls through to a name query. QueryOfArg also reports whether the name denotes an
// attribute, and that switches the lookup from children to attributes.
Value XChild(Machine& m, XmlObject* x, Args args) {
    const Value& a = args[0];
    if (a.IsNumber() && a.AsNumber() >= 0 && a.AsNumber() == std::floor(a.AsNumber()))
        return WrapList(m, sup::GetChildAt(x->node.get(), static_cast<size_t>(a.AsNumber())));
    // A null name names nothing: the reference player fails as on any null object.
    if (a.IsNull()) m.Throw(ErrorType::TypeError, 1009);
    bool attribute = false;
    sup::XmlNameQuery q = QueryOfArg(m, a, &attribute);
    return WrapList(m, attribute ? sup::GetAttributes(x->node.get(), q) : sup::GetChildren(x->node.get(), q));
}
Value XChildIndex(Machine&, XmlObject* x, Args) { return Value::Number(static_cast<double>(sup::ChildIndex(x->node.get()))); }
Value XChildren(Machine& m, XmlObject* x, Args) { return WrapList(m, sup::GetChildren(x->node.get(), {})); }
Value XComments(Machine& m, XmlObject* x, Args) { return WrapList(m, sup::GetComments(x->node.get())); }
// Only an XML argument can match. An XMLList or any other value gives false without comparing.
Value XContains(Machine&, XmlObject* x, Args args) {
    XmlObject* other = AsXml(args[0]);
    return Value::Bool(other && sup::XmlEquals(x->node.get(), other->node.get()));
}
Value XCopy(Machine& m, XmlObject* x, Args) { return Wrap(m, sup::DeepCopy(x->state->heap, x->node.get())); }
// With no argument the query is "*". QueryOfArg's attribute flag is passed on, so an attribute
// name searches attributes among the descendants.
Value XDescendants(Machine& m, XmlObject* x, Args args) {
    bool attribute = false;
    sup::XmlNameQuery q = QueryOfArg(m, args.size() ? args[0] : Ascii(m, "*"), &attribute);
    return WrapList(m, sup::GetDescendants(x->node.get(), q, attribute));
}
// Without an argument this passes a default-constructed query, the same one attributes() and
// children() pass.
Value XElements(Machine& m, XmlObject* x, Args args) {
    return WrapList(m, sup::GetElements(x->node.get(), args.size() ? QueryOfArg(m, args[0]) : sup::XmlNameQuery{}));
}
// Only elements can have complex content. Text, comment and attribute nodes give false even when
// HasSimpleContent is false for them.
Value XHasComplexContent(Machine&, XmlObject* x, Args) {
    return Value::Bool(x->node->IsElement() && !sup::HasSimpleContent(x->node.get()));
}
Value XHasSimpleContent(Machine&, XmlObject* x, Args) { return Value::Bool(sup::HasSimpleContent(x->node.get())); }
// A single XML value always acts as a list of length one.
Value XLength(Machine&, XmlObject*, Args) { return Value::Int(1); }
// Text and comment nodes have no name, so they give null rather than an empty string.
Value XLocalName(Machine& m, XmlObject* x, Args) {
    sup::XmlKind k = x->node->kind;
    if (k == sup::XmlKind::Text || k == sup::XmlKind::Comment) return Value::Null();
    return Str(m, x->node->name.localName);
}
// Attributes get their QName from the attribute helper. Every other named node gets one built by
// constructing the script-visible QName class with its URI and local name.
Value XName(Machine& m, XmlObject* x, Args) {
    sup::XmlKind k = x->node->kind;
    if (k == sup::XmlKind::Text || k == sup::XmlKind::Comment) return Value::Null();
    if (k == sup::XmlKind::Attribute)
        return lib::NewAttributeQName(m, Str(m, x->node->name.uri), Str(m, x->node->name.localName));
    Value a[] = {Str(m, x->node->name.uri), Str(m, x->node->name.localName)};
    return m.Construct(Value::Obj(m.FindClass(std::string_view("QName"))), Args(a, 2));
}
// A namespace with a prefix is built with two arguments and one without with just the URI, so an
// absent prefix stays distinct from an empty one.
Value MakeNamespace(Machine& m, const sup::XmlNamespace& ns) {
    ClassObject* cls = m.namespaceClass();
    if (ns.prefix) {
        Value a[] = {Str(m, *ns.prefix), Str(m, ns.uri)};
        return m.Construct(Value::Obj(cls), Args(a, 2));
    }
    Value a[] = {Str(m, ns.uri)};
    return m.Construct(Value::Obj(cls), Args(a, 1));
}
// With no argument, only elements and attributes report the namespace of their name; other kinds
// give null. With a prefix argument, an unknown prefix gives undefined, not null.
Value XNamespace(Machine& m, XmlObject* x, Args args) {
    if (args.size() == 0) {
        sup::XmlKind k = x->node->kind;
        if (k != sup::XmlKind::Element && k != sup::XmlKind::Attribute) return Value::Null();
        return MakeNamespace(m, sup::NameNamespace(x->node.get()));
    }
    std::optional<sup::XmlNamespace> ns = sup::NamespaceForPrefix(x->node.get(), Text(m, args[0]));
    return ns ? MakeNamespace(m, *ns) : Value::Undefined();
}
// Builds one Namespace object per entry, in the order the list gives them.
Value NamespaceArray(Machine& m, const std::vector<sup::XmlNamespace>& list) {
    std::vector<Value> items;
    for (const sup::XmlNamespace& ns : list) items.push_back(MakeNamespace(m, ns));
    return Value::Obj(m.NewArray(std::move(items)));
}
Value XInScopeNamespaces(Machine& m, XmlObject* x, Args) {
    std::vector<sup::XmlNamespace> in = sup::InScopeNamespaces(x->node.get());
    // With nothing declared around it a node still has the default namespace in scope.
    if (in.empty()) in.push_back(sup::XmlNamespace{std::u16string(), std::u16string()});
    return NamespaceArray(m, in);
}
Value XNamespaceDeclarations(Machine& m, XmlObject* x, Args) {
    return NamespaceArray(m, sup::NamespaceDeclarations(x->node.get()));
}
Value XNodeKind(Machine& m, XmlObject* x, Args) { return Str(m, std::u16string(sup::XmlKindName(x->node->kind))); }
Value XNormalize(Machine&, XmlObject* x, Args) {
    sup::Normalize(x->node.get());
    return Value::Obj(x);
}
Value XParent(Machine& m, XmlObject* x, Args) { return Wrap(m, x->node->parent); }
Value XProcessingInstructions(Machine& m, XmlObject* x, Args args) {
    return WrapList(m, sup::GetProcessingInstructions(x->node.get(), QueryOfArg(m, args[0])));
}
Value XText(Machine& m, XmlObject* x, Args) { return WrapList(m, sup::GetTexts(x->node.get())); }
Value XToString(Machine& m, XmlObject* x, Args) { return Str(m, sup::XmlToString(x->node.get(), Output(x->state->settings))); }
Value XToXmlString(Machine& m, XmlObject* x, Args) {
    return Str(m, sup::XmlToXmlString(x->node.get(), Output(x->state->settings)));
}
Value XValueOf(Machine&, XmlObject* x, Args) { return Value::Obj(x); }

// A namespace argument: a Namespace, a QName's, or a URI.
sup::XmlNamespace NamespaceOfArg(Machine& m, const Value& v) {
    // Starts with an empty URI and no prefix.
    sup::XmlNamespace ns;
    // A Namespace keeps its prefix only when that prefix is a string. A QName contributes its URI
    // alone, with no prefix, and the URI stays empty when the QName has no namespace.
    if (v.IsObject()) {
        if (auto* n = dynamic_cast<NamespaceObject*>(v.AsObject())) {
            ns.uri = n->ns()->uri()->text();
            if (n->prefix().IsString()) ns.prefix = n->prefix().AsString()->text();
            return ns;
        }
        Namespace* qns = nullptr;
        StringRef local;
        if (v.AsObject()->AsQName(qns, local)) {
            if (qns) ns.uri = qns->uri()->text();
            return ns;
        }
    }
    // Any other value is read as a URI. An empty URI is given the prefix "" explicitly, while a
    // non-empty one leaves the prefix unset.
    ns.uri = Text(m, v);
    if (ns.uri.empty()) ns.prefix = u"";
    return ns;
}
// addNamespace and removeNamespace send no notification. Only setNamespace, setLocalName and
// setName below do, and those return undefined rather than this XML.
Value XAddNamespace(Machine& m, XmlObject* x, Args args) {
    sup::AddNamespace(x->node.get(), NamespaceOfArg(m, args[0]));
    return Value::Obj(x);
}
Value XRemoveNamespace(Machine& m, XmlObject* x, Args args) {
    sup::RemoveNamespace(x->node.get(), NamespaceOfArg(m, args[0]));
    return Value::Obj(x);
}
Value XSetNamespace(Machine& m, XmlObject* x, Args args) {
    sup::SetNamespace(x->node.get(), NamespaceOfArg(m, args[0]));
    Notify(m, *x->state, x->node.get(), x->node.get(), u"namespaceSet");
    return Value::Undefined();
}
// A QName argument contributes only its local name, and its namespace is ignored here, unlike in
// setName.
Value XSetLocalName(Machine& m, XmlObject* x, Args args) {
    Namespace* ns = nullptr;
    StringRef local;
    if (args[0].IsObject() && args[0].AsObject()->AsQName(ns, local)) sup::SetLocalName(x->node.get(), local->text());
    else sup::SetLocalName(x->node.get(), Text(m, args[0]));
    Notify(m, *x->state, x->node.get(), x->node.get(), u"nameSet");
    return Value::Undefined();
}
// A QName sets both the local name and the URI, leaving the URI empty if the QName has no
// namespace. Any other value becomes the local name with an empty URI.
Value XSetName(Machine& m, XmlObject* x, Args args) {
    sup::XmlName name;
    Namespace* ns = nullptr;
    StringRef local;
    if (args[0].IsObject() && args[0].AsObject()->AsQName(ns, local)) {
        name.localName = local->text();
        if (ns) name.uri = ns->uri()->text();
    } else {
        name.localName = Text(m, args[0]);
    }
    sup::SetName(x->node.get(), name);
    Notify(m, *x->state, x->node.get(), x->node.get(), u"nameSet");
    return Value::Undefined();
}
// setNotification(f): f hears of every change in this node's tree; null stops it.
Value XSetNotification(Machine& m, XmlObject* x, Args args) {
    // The type check runs first, so a bad argument throws even when no notifier would be stored.
    const Value& f = args[0];
    if (!f.IsNullish() && !(f.IsObject() && f.AsObject()->IsCallable()))
        m.Throw(ErrorType::TypeError, 1034, {m.Describe(f), u"Function"});
    XmlState& s = *x->state;
    sup::XmlNode* node = x->node.get();
    // Without a held state nothing is recorded, and the call still returns normally.
    if (!s.held) return Value::Undefined();
    // Node ids index notifiers, and an id of 0 means the node has none. A node that already has a
    // slot keeps it and only replaces the listener, with null standing for none, so slots are
    // never freed or reused.
    if (node->notifier && node->notifier < s.notifiers.size()) {
        s.notifiers[node->notifier] = f.IsNullish() ? Value::Null() : f;
        return Value::Undefined();
    }
    // Clearing a node that never had a notifier changes nothing.
    if (f.IsNullish()) return Value::Undefined();
    // The table only grows, so it is capped at kMaxNotifiers entries; past that the call throws.
    if (s.notifiers.size() >= XmlState::kMaxNotifiers) m.Throw(ErrorType::Error, 1000);
    // The new id is the slot's index; for example, with three entries already stored the node gets
    // id 3.
    node->notifier = static_cast<uint32_t>(s.notifiers.size());
    s.notifiers.push_back(f);
    return Value::Undefined();
}
Value XNotification(Machine&, XmlObject* x, Args) {
    const XmlState& s = *x->state;
    uint32_t id = x->node->notifier;
    // A cleared slot holds null, and an id of 0 or one out of range means none, so all of these
    // read as null.
    return id && id < s.notifiers.size() && s.notifiers[id].IsObject() ? s.notifiers[id] : Value::Null();
}
Value XHasOwnProperty(Machine& m, XmlObject* x, Args args) {
    // Looks only at the object's dynamic properties, under the public name of the argument's
    // string form.
    StringRef key = m.ToString(args[0]);
    PropName n = m.Public(key.get());
    return Value::Bool(x->HasDynamic(m, n));
}
Value XPropertyIsEnumerable(Machine& m, XmlObject*, Args args) {
    // A single XML acts as a one-item list whose only index is "0", so only that key is
    // enumerable; "1" or "0.0" give false.
    return Value::Bool(m.ToString(args[0])->view() == u"0");
}

}  // namespace e4x

namespace {

using namespace e4x;

// ---- The settings ----

// The settings of the machine's XML; the holder keeps the state alive while used.
struct SettingsRef {
    std::shared_ptr<XmlState> state;
    // The reference points into the state, so it is valid only while this holder lives.
    sup::XmlSettings& operator*() const { return state->settings; }
};
SettingsRef Settings(Machine& m) { return {StateOf(m)}; }

// One template serves every boolean setting, picked by member pointer, so the four flags share a
// getter and a setter.
template <bool sup::XmlSettings::*Field>
Value GetFlag(Machine& m, const Value&, Args) { return Value::Bool((*Settings(m)).*Field); }
template <bool sup::XmlSettings::*Field>
Value SetFlag(Machine& m, const Value&, Args args) {
    (*Settings(m)).*Field = Machine::ToBoolean(args[0]);
    return Value::Undefined();
}
Value GetIndent(Machine& m, const Value&, Args) { return Value::Int((*Settings(m)).prettyIndent); }
Value SetIndent(Machine& m, const Value&, Args args) {
    (*Settings(m)).prettyIndent = m.ToInt32(args[0]);
    return Value::Undefined();
}

// Builds a fresh plain object on each call, so changing it does not change the settings.
Value SettingsObject(Machine& m, const sup::XmlSettings& s) {
    Value o = Value::Obj(m.NewObject());
    m.Set(o, "ignoreComments", Value::Bool(s.ignoreComments));
    m.Set(o, "ignoreProcessingInstructions", Value::Bool(s.ignoreProcessingInstructions));
    m.Set(o, "ignoreWhitespace", Value::Bool(s.ignoreWhitespace));
    m.Set(o, "prettyIndent", Value::Int(s.prettyIndent));
    m.Set(o, "prettyPrinting", Value::Bool(s.prettyPrinting));
    return o;
}
Value GetSettings(Machine& m, const Value&, Args) { return SettingsObject(m, *Settings(m)); }
// Reports default-constructed settings, not the current ones.
Value DefaultSettings(Machine& m, const Value&, Args) { return SettingsObject(m, sup::XmlSettings{}); }
Value SetSettings(Machine& m, const Value&, Args args) {
    // Held in a local so the state stays alive across the m.Get calls below, which call back into
    // the machine.
    SettingsRef held = Settings(m);
    sup::XmlSettings& s = *held;
    // Null or undefined resets every setting to its default. Any other non-object is ignored.
    if (args[0].IsNullish()) {
        s = sup::XmlSettings{};
        return Value::Undefined();
    }
    if (!args[0].IsObject()) return Value::Undefined();
    // Only a value that is already a boolean is taken; "true" or 1 leave the field as it was.
    auto flag = [&](const char* name, bool& field) {
        Value v = m.Get(args[0], name);
        if (v.IsBool()) field = v.AsBool();
    };
    flag("ignoreComments", s.ignoreComments);
    flag("ignoreProcessingInstructions", s.ignoreProcessingInstructions);
    flag("ignoreWhitespace", s.ignoreWhitespace);
    flag("prettyPrinting", s.prettyPrinting);
    Value indent = m.Get(args[0], "prettyIndent");
    // prettyIndent must be a number and is truncated by ToInt32. Any other value leaves it
    // unchanged.
    if (indent.IsNumber()) s.prettyIndent = m.ToInt32(indent);
    return Value::Undefined();
}

// A member in a namespace of the player's own, out of scripts' way.
NativeMember Hidden(NativeMember member) {
    // Moves the member out of the public namespace, so scripts that name it plainly do not find
    // it.
    member.ns = "http://www.qzswf.invalid/xml";
    return member;
}

}  // namespace

AVM2_NATIVES(xml_class) {
    NativeClass x;
    x.qname = "XML";
    // XML is final and dynamic, and it supplies its own hooks below for equality, addition and
    // descendant access.
    x.flags = kFinal | kDynamic | kTypeofXml;
    x.alloc = AllocateXml;
    x.construct = ConstructXml;
    x.call = CallXml;
    x.length = 1;
    x.looseEquality = LooseEquals;
    x.equality = StrictEquals;
    x.addition = Addition;
    x.descendants = Descendants;
    // The static settings accessors and settings methods come first. Each instance method after
    // them wraps one of the X functions above in OnXml.
    x.members = {
        Hidden(Variable("state", StateHolder, BuiltinType::Any, kStatic)),
        Getter("ignoreComments", GetFlag<&sup::XmlSettings::ignoreComments>, kStatic),
        Setter("ignoreComments", SetFlag<&sup::XmlSettings::ignoreComments>, kStatic),
        Getter("ignoreProcessingInstructions", GetFlag<&sup::XmlSettings::ignoreProcessingInstructions>, kStatic),
        Setter("ignoreProcessingInstructions", SetFlag<&sup::XmlSettings::ignoreProcessingInstructions>, kStatic),
        Getter("ignoreWhitespace", GetFlag<&sup::XmlSettings::ignoreWhitespace>, kStatic),
        Setter("ignoreWhitespace", SetFlag<&sup::XmlSettings::ignoreWhitespace>, kStatic),
        Getter("prettyPrinting", GetFlag<&sup::XmlSettings::prettyPrinting>, kStatic),
        Setter("prettyPrinting", SetFlag<&sup::XmlSettings::prettyPrinting>, kStatic),
        Getter("prettyIndent", GetIndent, kStatic),
        Setter("prettyIndent", SetIndent, kStatic),
        Method("settings", GetSettings, 0, kStatic | kAS3),
        Method("setSettings", SetSettings, 1, kStatic | kAS3),
        Method("defaultSettings", DefaultSettings, 0, kStatic | kAS3),

        Required(Method("addNamespace", OnXml<XAddNamespace>, 1, kBoth), 1),
        Required(Method("appendChild", OnXml<XAppendChild>, 1, kBoth), 1),
        Required(Method("attribute", OnXml<XAttribute>, 1, kBoth), 1),
        Method("attributes", OnXml<XAttributes>, 0, kBoth),
        Required(Method("child", OnXml<XChild>, 1, kBoth), 1),
        Method("childIndex", OnXml<XChildIndex>, 0, kBoth),
        Method("children", OnXml<XChildren>, 0, kBoth),
        Method("comments", OnXml<XComments>, 0, kBoth),
        Required(Method("contains", OnXml<XContains>, 1, kBoth), 1),
        Method("copy", OnXml<XCopy>, 0, kBoth),
        Method("descendants", OnXml<XDescendants>, 1, kBoth),
        Method("elements", OnXml<XElements>, 1, kBoth),
        Method("hasComplexContent", OnXml<XHasComplexContent>, 0, kBoth),
        Method("hasOwnProperty", OnXml<XHasOwnProperty>, 1, kBoth),
        Method("hasSimpleContent", OnXml<XHasSimpleContent>, 0, kBoth),
        Method("inScopeNamespaces", OnXml<XInScopeNamespaces>, 0, kBoth),
        Required(Method("insertChildAfter", OnXml<XInsertChildAfter>, 2, kBoth), 2),
        Required(Method("insertChildBefore", OnXml<XInsertChildBefore>, 2, kBoth), 2),
        Method("length", OnXml<XLength>, 0, kBoth),
        Method("localName", OnXml<XLocalName>, 0, kBoth),
        Method("name", OnXml<XName>, 0, kBoth),
        Method("namespace", OnXml<XNamespace>, 1, kBoth),
        Method("namespaceDeclarations", OnXml<XNamespaceDeclarations>, 0, kBoth),
        Method("nodeKind", OnXml<XNodeKind>, 0, kBoth),
        Method("normalize", OnXml<XNormalize>, 0, kBoth),
        Method("parent", OnXml<XParent>, 0, kBoth),
        Method("processingInstructions", OnXml<XProcessingInstructions>, 1, kBoth),
        Required(Method("prependChild", OnXml<XPrependChild>, 1, kBoth), 1),
        Method("propertyIsEnumerable", OnXml<XPropertyIsEnumerable>, 1, kBoth),
        Required(Method("removeNamespace", OnXml<XRemoveNamespace>, 1, kBoth), 1),
        Required(Method("replace", OnXml<XReplace>, 2, kBoth), 2),
        Required(Method("setChildren", OnXml<XSetChildren>, 1, kBoth), 1),
        Required(Method("setLocalName", OnXml<XSetLocalName>, 1, kBoth), 1),
        Required(Method("setName", OnXml<XSetName>, 1, kBoth), 1),
        Required(Method("setNotification", OnXml<XSetNotification>, 1, kBoth), 1),
        Method("notification", OnXml<XNotification>, 0, kBoth),
        Required(Method("setNamespace", OnXml<XSetNamespace>, 1, kBoth), 1),
        Method("text", OnXml<XText>, 0, kBoth),
        Method("toString", OnXml<XToString>, 0, kBoth),
        Method("toXMLString", OnXml<XToXmlString>, 0, kBoth),
        Method("valueOf", OnXml<XValueOf>, 0, kBoth),
    };
    registry.Add(std::move(x));
}

}  // namespace flash::avm2
