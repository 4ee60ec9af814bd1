// flash.xml: XMLNode, XMLDocument and XMLNodeType, the document model older movies used
// before E4X. Nodes are objects of their own linked to parent and children; a document
// reads its text with the older XML classes' reader.
#include "flash/avm2/lib/lib_util.h"
#include "flash/script_support/xml_document_parser.h"

namespace flash::avm2 {

namespace {

using namespace lib;
namespace sup = ::flash::script_support;

// A node of the older XML model. XMLDocument uses the same object and marks itself as a document
// by having a null name.
class XmlNodeObject : public Object {
public:
    using Object::Object;

    // New nodes start as elements until Init sets the type.
    uint32_t type = sup::kXmlElementNode;
    // Init stores an element's text here and any other node's text in value; each holds a string
    // or null.
    Value name = Value::Null();   // elements only
    Value value = Value::Null();  // other nodes only
    // A script-visible object whose dynamic properties are the attributes. The attributes setter
    // can replace it or clear it.
    Ref<Object> attributes;
    // The parent holds a reference to each child, and each child one to its parent. Adopt and
    // Detach keep the two links in step.
    std::vector<Ref<XmlNodeObject>> children;
    Ref<XmlNodeObject> parent;
    // childNodes gives the same array every time, kept up to date as children change.
    Ref<ArrayObject> childArray;

    // Rebuilds the shared array's contents in place from children. There is nothing to do until
    // childNodes has been read once.
    void ChildrenChanged(Machine& m) {
        if (!childArray) return;
        std::vector<Value> list;
        for (const auto& c : children) list.push_back(Value::Obj(c.get()));
        childArray->Assign(m, std::move(list));
    }
    // A node without a parent is left as it is. Otherwise this is removed from the former parent's
    // children and the link is cleared. former keeps the parent referenced while its array is
    // refreshed.
    void Detach(Machine& m) {
        if (!parent) return;
        Ref<XmlNodeObject> former = parent;
        auto& siblings = former->children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == this) {
                siblings.erase(siblings.begin() + static_cast<ptrdiff_t>(i));
                break;
            }
        parent = Ref<XmlNodeObject>();
        former->ChildrenChanged(m);
    }
    // Walks node's ancestors; the walk is paid from the script budget, so a script that
    // keeps adding to a deep tree runs out of budget rather than hanging the frame.
    bool IsSelfOrAncestorOf(Machine& m, const XmlNodeObject* node) const {
        // Walks from node up to the root and returns true when this is node itself or any of its
        // ancestors.
        for (const XmlNodeObject* n = node; n; n = n->parent.get()) {
            m.Spend(1);
            if (n == this) return true;
        }
        return false;
    }
    // The sibling offset from this one (-1: previous, 1: next), or null.
    Value Sibling(int offset) const {
        if (!parent) return Value::Null();
        const auto& siblings = parent->children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == this) {
                // The arithmetic is unsigned. Offset -1 at index 0 wraps to the largest size_t,
                // which fails the bound check and gives null, just as offset 1 at the last index
                // does.
                size_t j = i + static_cast<size_t>(offset);
                return j < siblings.size() ? Value::Obj(siblings[j].get()) : Value::Null();
            }
        return Value::Null();
    }

    // Reports every referenced object to the collector, both parent and children, so the links
    // between them are traced both ways.
    void Trace(Tracer& t) override {
        TraceBase(t);
        if (name.IsObject()) t.Visit(name.AsObject());
        if (value.IsObject()) t.Visit(value.AsObject());
        if (attributes) t.Visit(attributes.get());
        for (const auto& c : children) t.Visit(c.get());
        if (parent) t.Visit(parent.get());
        if (childArray) t.Visit(childArray.get());
    }
    // Drops every reference so no stale links survive clearing.
    void ClearRefs() override {
        ClearBase();
        name = value = Value::Null();
        attributes = Ref<Object>();
        children.clear();
        parent = Ref<XmlNodeObject>();
        childArray = Ref<ArrayObject>();
    }
};

Object* Allocate(Machine& m, ClassObject* cls) { return new XmlNodeObject(m, cls->instanceTraits(), cls->prototype()); }

// Throws when self is not an XMLNode object.
XmlNodeObject* Self(Machine& m, const Value& self) { return m.This<XmlNodeObject>(self, "XMLNode"); }

XmlNodeObject* NodeArg(Machine& m, const Value& v) {
    auto* node = v.IsObject() ? dynamic_cast<XmlNodeObject*>(v.AsObject()) : nullptr;
    // Throws a TypeError naming the value and the expected class when the argument is not a node.
    if (!node) m.Throw(ErrorType::TypeError, 1034, {m.Describe(v), u"flash.xml.XMLNode"});
    return node;
}

// Sets a public dynamic property, so an existing attribute of the same name is overwritten.
void SetAttribute(Machine& m, Object* attributes, StringRef name, const Value& v) {
    PropName n = m.Public(name.get());
    m.SetProperty(Value::Obj(attributes), n, v);
}

Ref<XmlNodeObject> NewNode(Machine& m, uint32_t type, const std::u16string& text) {
    // Goes through the class's constructor, so Init runs and the node gets its own attributes
    // object. The result is then cast to a node without a check.
    ClassObject* cls = m.FindClass(std::string_view("flash.xml::XMLNode"));
    Value args[] = {Value::UInt(type), Str(m, text)};
    Value made = m.Construct(Value::Obj(cls), Args(args, 2));
    return Ref<XmlNodeObject>(static_cast<XmlNodeObject*>(made.AsObject()));
}

// An element keeps its text as the name and other types keep it as the value; for example, type 3
// with "hi" sets value to "hi" and leaves the name null. Nullish text stays null rather than
// becoming the string "null".
void Init(Machine& m, XmlNodeObject* node, uint32_t type, const Value& text) {
    node->type = type;
    Value s = text.IsNullish() ? Value::Null() : Value::Str(m.ToString(text));
    if (type == sup::kXmlElementNode) node->name = s;
    else node->value = s;
    node->attributes = m.NewObject();
}

Value Construct(Machine& m, const Value& self, Args args) {
    // Missing arguments give type 0 and null text, so new XMLNode() is a non-element with a null
    // value.
    Init(m, Self(m, self), args.size() > 0 ? m.ToUint32(args[0]) : 0, args.size() > 1 ? args[1] : Value::Null());
    return Value();
}

// "prefix:local" split at its first colon; a name without one has the prefix "".
std::pair<std::u16string, std::u16string> SplitName(const std::u16string& name) {
    // Only the first colon splits: "a:b:c" gives ("a", "b:c"), and "item" gives ("", "item").
    size_t colon = name.find(u':');
    if (colon == std::u16string::npos) return {u"", name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

// The URI an xmlns attribute of the node or its ancestors gives the prefix, or null.
Value NamespaceFor(Machine& m, XmlNodeObject* node, const std::u16string& prefix) {
    // The prefix "" looks for xmlns, and "p" looks for xmlns:p. The nearest node that defines the
    // attribute wins. An undefined property counts as absent, and any other value is converted to
    // a string.
    std::u16string attr = prefix.empty() ? u"xmlns" : u"xmlns:" + prefix;
    for (XmlNodeObject* n = node; n; n = n->parent.get()) {
        if (!n->attributes) continue;
        StringRef key = m.NewString(attr);
        PropName pn = m.Public(key.get());
        Value v;
        if (n->attributes->GetDynamic(m, pn, v) && !v.IsUndefined()) return Value::Str(m.ToString(v));
    }
    return Value::Null();
}

// The node written out: elements with their attributes and children, any other node as
// its escaped value. Walks with a stack of its own, so deep trees cannot exhaust the
// native one.
std::u16string Write(Machine& m, XmlNodeObject* root) {
    // For a root a with a childless child b and a text child "t", open writes "<a>", then "<b />",
    // then "t", and the loop closes with "</a>".
    std::u16string out;
    struct Step {
        XmlNodeObject* node;
        size_t next;  // the child to write next
    };
    std::vector<Step> stack;
    // Writes the start of n and returns true only when its children still need writing.
    // Non-elements write their escaped value, or nothing when the value is not a string.
    auto open = [&](XmlNodeObject* n) {
        if (n->type != sup::kXmlElementNode) {
            if (n->value.IsString()) out += sup::EscapeXmlDocumentText(n->value.AsString()->view());
            return false;
        }
        if (n->name.IsNullish()) return true;  // a document: its children only
        out += u"<" + m.ToString(n->name)->text();
        if (Object* attrs = n->attributes.get()) {
            // The reference player writes the attributes last to first.
            std::vector<uint32_t> order;
            // NextIndex starting from 0 yields each attribute's index and ends at 0. The indices
            // are collected first so they can be written in reverse.
            for (uint32_t i = attrs->NextIndex(m, 0); i; i = attrs->NextIndex(m, i)) order.push_back(i);
            for (size_t k = order.size(); k-- > 0;) {
                out += u" " + m.ToString(attrs->NameAt(m, order[k]))->text() + u"=\"";
                out += sup::EscapeXmlDocumentText(m.ToString(attrs->ValueAt(m, order[k]))->view());
                out += u"\"";
            }
        }
        // A childless element closes itself, as in <a x="1" />.
        out += n->children.empty() ? u" />" : u">";
        return !n->children.empty();
    };
    if (open(root)) stack.push_back({root, 0});
    while (!stack.empty()) {
        Step& top = stack.back();
        if (top.next < top.node->children.size()) {
            XmlNodeObject* child = top.node->children[top.next++].get();
            if (open(child)) stack.push_back({child, 0});
            continue;
        }
        // Nameless nodes, which are documents, write no closing tag.
        if (!top.node->name.IsNullish()) out += u"</" + m.ToString(top.node->name)->text() + u">";
        stack.pop_back();
        // The length is checked each time a node closes, and the method throws once the output
        // passes the machine's string limit.
        if (out.size() > m.limits().stringLength) m.Throw(ErrorType::Error, 1000);
    }
    return out;
}

Value ToStringMethod(Machine& m, const Value& self, Args) { return Str(m, Write(m, Self(m, self))); }

Value Attributes(Machine& m, const Value& self, Args) {
    XmlNodeObject* n = Self(m, self);
    // Gives null once the attributes have been set to a non-object.
    return n->attributes ? Value::Obj(n->attributes.get()) : Value::Null();
}
Value SetAttributes(Machine& m, const Value& self, Args args) {
    XmlNodeObject* n = Self(m, self);
    // Any non-object clears the attributes. The node then writes none, and namespace lookups skip
    // it.
    n->attributes = args[0].IsObject() ? Ref<Object>(args[0].AsObject()) : Ref<Object>();
    return Value();
}
Value ChildNodes(Machine& m, const Value& self, Args) {
    XmlNodeObject* n = Self(m, self);
    // The array is created on the first read and filled, then kept current by ChildrenChanged, so
    // every later read returns the same array.
    if (!n->childArray) {
        n->childArray = m.NewArray();
        n->ChildrenChanged(m);
    }
    return Value::Obj(n->childArray.get());
}
Value FirstChild(Machine& m, const Value& self, Args) {
    XmlNodeObject* n = Self(m, self);
    return n->children.empty() ? Value::Null() : Value::Obj(n->children.front().get());
}
Value LastChild(Machine& m, const Value& self, Args) {
    XmlNodeObject* n = Self(m, self);
    return n->children.empty() ? Value::Null() : Value::Obj(n->children.back().get());
}
Value NextSibling(Machine& m, const Value& self, Args) { return Self(m, self)->Sibling(1); }
Value PreviousSibling(Machine& m, const Value& self, Args) { return Self(m, self)->Sibling(-1); }
Value ParentNode(Machine& m, const Value& self, Args) {
    XmlNodeObject* n = Self(m, self);
    return n->parent ? Value::Obj(n->parent.get()) : Value::Null();
}
// A non-element built through Init has a null name, because its text went to value.
Value NodeName(Machine& m, const Value& self, Args) { return Self(m, self)->name; }
Value SetNodeName(Machine& m, const Value& self, Args args) {
    // Stores a string or null. Changing the name or the value never changes the type.
    Self(m, self)->name = args[0].IsNullish() ? Value::Null() : Value::Str(m.ToString(args[0]));
    return Value();
}
Value NodeValue(Machine& m, const Value& self, Args) { return Self(m, self)->value; }
Value SetNodeValue(Machine& m, const Value& self, Args args) {
    Self(m, self)->value = args[0].IsNullish() ? Value::Null() : Value::Str(m.ToString(args[0]));
    return Value();
}
Value NodeType(Machine& m, const Value& self, Args) { return Value::UInt(Self(m, self)->type); }
Value SetNodeType(Machine& m, const Value& self, Args args) {
    // Changing the type leaves name and value where they are, so text is not moved between them.
    Self(m, self)->type = m.ToUint32(args[0]);
    return Value();
}
// The local name and prefix come from SplitName: "x:y" gives "y" and "x", and "y" gives "y" and
// "".
Value LocalName(Machine& m, const Value& self, Args) {
    XmlNodeObject* n = Self(m, self);
    if (n->name.IsNullish()) return Value::Null();
    return Str(m, SplitName(m.ToString(n->name)->text()).second);
}
Value Prefix(Machine& m, const Value& self, Args) {
    XmlNodeObject* n = Self(m, self);
    if (n->name.IsNullish()) return Value::Null();
    return Str(m, SplitName(m.ToString(n->name)->text()).first);
}
Value NamespaceURI(Machine& m, const Value& self, Args) {
    XmlNodeObject* n = Self(m, self);
    if (n->name.IsNullish()) return Value::Null();
    // Resolves the prefix of the node's name against xmlns attributes on the node or its
    // ancestors; for example, "p:item" looks for xmlns:p.
    return NamespaceFor(m, n, SplitName(m.ToString(n->name)->text()).first);
}
Value GetNamespaceForPrefix(Machine& m, const Value& self, Args args) {
    return NamespaceFor(m, Self(m, self), Text(m, args[0]));
}
Value GetPrefixForNamespace(Machine& m, const Value& self, Args args) {
    std::u16string uri = Text(m, args[0]);
    // Searches outward from this node. The first attribute whose value equals the URI and whose
    // name is xmlns or starts with "xmlns:" decides. Attributes with other names are skipped even
    // when their value matches.
    for (XmlNodeObject* n = Self(m, self); n; n = n->parent.get()) {
        Object* attrs = n->attributes.get();
        if (!attrs) continue;
        for (uint32_t i = attrs->NextIndex(m, 0); i; i = attrs->NextIndex(m, i)) {
            std::u16string name = m.ToString(attrs->NameAt(m, i))->text();
            if (m.ToString(attrs->ValueAt(m, i))->text() != uri) continue;
            if (name == u"xmlns") return Str(m, u"");
            // Drops the six characters of "xmlns:" to leave the prefix.
            if (name.rfind(u"xmlns:", 0) == 0) return Str(m, name.substr(6));
        }
    }
    return Value::Null();
}
Value HasChildNodes(Machine& m, const Value& self, Args) { return Value::Bool(!Self(m, self)->children.empty()); }

// Puts child among node's children before the one at index; a node cannot hold itself
// or an ancestor, which would make the tree a loop.
void Adopt(Machine& m, XmlNodeObject* node, XmlNodeObject* child, size_t index) {
    // A loop is refused silently; for example, appending a node to its own child changes nothing.
    if (child->IsSelfOrAncestorOf(m, node)) return;
    // keep holds the child while Detach drops the former parent's reference to it.
    Ref<XmlNodeObject> keep(child);
    child->Detach(m);
    // The index is clamped after detaching, because detaching a child from this same node shortens
    // the list.
    index = std::min(index, node->children.size());
    node->children.insert(node->children.begin() + static_cast<ptrdiff_t>(index), keep);
    child->parent = Ref<XmlNodeObject>(node);
    node->ChildrenChanged(m);
}
Value AppendChild(Machine& m, const Value& self, Args args) {
    XmlNodeObject* n = Self(m, self);
    Adopt(m, n, NodeArg(m, args[0]), n->children.size());
    return Value();
}
Value InsertBefore(Machine& m, const Value& self, Args args) {
    XmlNodeObject* n = Self(m, self);
    XmlNodeObject* child = NodeArg(m, args[0]);
    // When before is missing, is not a node, or is not among the children, index stays at the end
    // and the child is appended.
    auto* before = args.size() > 1 && args[1].IsObject() ? dynamic_cast<XmlNodeObject*>(args[1].AsObject()) : nullptr;
    size_t index = n->children.size();
    for (size_t i = 0; i < n->children.size(); ++i)
        if (n->children[i].get() == before) index = i;
    Adopt(m, n, child, index);
    return Value();
}
Value RemoveNode(Machine& m, const Value& self, Args) {
    Self(m, self)->Detach(m);
    return Value();
}
Value CloneNode(Machine& m, const Value& self, Args args) {
    // Without a true argument only the node itself is copied, and the copy never has a parent.
    bool deep = args.size() > 0 && m.ToBoolean(args[0]);
    XmlNodeObject* source = Self(m, self);
    // Copies level by level, so deep trees need no native recursion.
    Ref<XmlNodeObject> root;
    // Each entry pairs a source node with the copy it goes into; the root has none. Children are
    // pushed last to first, so they pop, and are appended, in their original order.
    std::vector<std::pair<XmlNodeObject*, XmlNodeObject*>> work{{source, nullptr}};
    while (!work.empty()) {
        auto [from, into] = work.back();
        work.pop_back();
        // Made with empty text and then given name and value directly, so null names and values
        // carry over unchanged.
        Ref<XmlNodeObject> copy = NewNode(m, from->type, u"");
        copy->name = from->name;
        copy->value = from->value;
        if (from->attributes) {
            Object* attrs = from->attributes.get();
            // Attribute values are copied as they are, not converted. The copy's attributes object
            // is a fresh one made by Init.
            for (uint32_t i = attrs->NextIndex(m, 0); i; i = attrs->NextIndex(m, i))
                SetAttribute(m, copy->attributes.get(), m.ToString(attrs->NameAt(m, i)), attrs->ValueAt(m, i));
        }
        // Each copy is fresh, so Adopt's loop check always passes here.
        if (into) Adopt(m, into, copy.get(), into->children.size());
        else root = copy;
        if (deep)
            for (size_t i = from->children.size(); i-- > 0;) work.push_back({from->children[i].get(), copy.get()});
    }
    return Value::Obj(root.get());
}

// --- XMLDocument ---

Value ParseXml(Machine& m, const Value& self, Args args);

Value ConstructDocument(Machine& m, const Value& self, Args args) {
    XmlNodeObject* doc = Self(m, self);
    // The null name marks the object as a document, which Write outputs as its children only.
    Init(m, doc, sup::kXmlElementNode, Value::Null());
    // A null or undefined argument leaves the document empty.
    if (args.size() > 0 && !args[0].IsNullish()) ParseXml(m, self, args);
    return Value();
}

Value ParseXml(Machine& m, const Value& self, Args args) {
    XmlNodeObject* doc = Self(m, self);
    // ignoreWhite is read as a property, so a value set by a script applies to the parse.
    sup::XmlDocumentResult r = sup::ParseXmlDocument(Text(m, args[0]), m.ToBoolean(m.Get(self, "ignoreWhite")));
    while (!doc->children.empty()) doc->children.back()->Detach(m);
    // Declarations missing from the text are reset to null rather than kept from an earlier parse.
    m.Set(self, "xmlDecl", r.xmlDecl ? Str(m, *r.xmlDecl) : Value::Null());
    m.Set(self, "docTypeDecl", r.docTypeDecl ? Str(m, *r.docTypeDecl) : Value::Null());
    // Nodes come parents first, so each is made before its children are attached.
    std::vector<Ref<XmlNodeObject>> made(r.nodes.size());
    auto attach = [&](XmlNodeObject* parent, size_t index) {
        const sup::XmlDocumentNode& src = r.nodes[index];
        // Elements get their name and other nodes their value, matching Init.
        Ref<XmlNodeObject> node = NewNode(m, src.type, src.type == sup::kXmlElementNode ? src.name : src.value);
        for (const auto& attribute : src.attributes)
            SetAttribute(m, node->attributes.get(), m.NewString(attribute.first), Str(m, attribute.second));
        Adopt(m, parent, node.get(), parent->children.size());
        made[index] = node;
    };
    // Top-level nodes attach first, then each entry's children in index order. Parents come before
    // their children, so made[i] is already set when its children attach.
    for (size_t index : r.top) attach(doc, index);
    for (size_t i = 0; i < r.nodes.size(); ++i)
        for (size_t child : r.nodes[i].children) attach(made[i].get(), child);
    return Value();
}

Value DocumentToString(Machine& m, const Value& self, Args) {
    XmlNodeObject* doc = Self(m, self);
    std::u16string out;
    // The declarations are written before the tree, each as its string value, and are skipped when
    // null.
    for (const char* part : {"xmlDecl", "docTypeDecl"}) {
        Value v = m.Get(self, part);
        if (!v.IsNullish()) out += m.ToString(v)->text();
    }
    return Str(m, out + Write(m, doc));
}

Value CreateElement(Machine& m, const Value&, Args args) {
    // The node is made detached; it joins a tree only through appendChild or insertBefore.
    return Value::Obj(NewNode(m, sup::kXmlElementNode, Text(m, args[0])).get());
}
Value CreateTextNode(Machine& m, const Value&, Args args) {
    return Value::Obj(NewNode(m, sup::kXmlTextNode, Text(m, args[0])).get());
}

// Initial values for the document's xmlDecl, docTypeDecl, ignoreWhite and idMap variables.
Value Null(Machine&) { return Value::Null(); }
Value False(Machine&) { return Value::Bool(false); }
Value EmptyObject(Machine& m) { return Value::Obj(m.NewObject()); }

template <uint32_t N>
Value NodeTypeValue(Machine&) {
    return Value::UInt(N);
}

}  // namespace

AVM2_NATIVES(xml_document_classes) {
    NativeClass node;
    node.qname = "flash.xml::XMLNode";
    node.alloc = Allocate;
    node.construct = Construct;
    node.length = 2;
    // Both constructor parameters are declared, matching Construct's defaults when they are left
    // out.
    node.constructorParams = "uint,String";
    // The reference keeps the links and the name, value and type as variables.
    constexpr uint8_t kVar = kDeclaredVariable;
    node.members = {
        Returns(Getter("attributes", Attributes), "Object"), Setter("attributes", SetAttributes),
        Returns(Getter("childNodes", ChildNodes), "Array"),
        Returns(Getter("firstChild", FirstChild, kVar), "flash.xml::XMLNode"),
        Returns(Getter("lastChild", LastChild, kVar), "flash.xml::XMLNode"),
        Returns(Getter("nextSibling", NextSibling, kVar), "flash.xml::XMLNode"),
        Returns(Getter("previousSibling", PreviousSibling, kVar), "flash.xml::XMLNode"),
        Returns(Getter("parentNode", ParentNode, kVar), "flash.xml::XMLNode"),
        Returns(Getter("nodeName", NodeName, kVar), "String"), Setter("nodeName", SetNodeName, kVar),
        Returns(Getter("nodeValue", NodeValue, kVar), "String"), Setter("nodeValue", SetNodeValue, kVar),
        Returns(Getter("nodeType", NodeType, kVar), "uint"), Setter("nodeType", SetNodeType, kVar),
        Returns(Getter("localName", LocalName), "String"), Returns(Getter("prefix", Prefix), "String"),
        Returns(Getter("namespaceURI", NamespaceURI), "String"),
        Declared(Method("appendChild", AppendChild, 1), "void", "flash.xml::XMLNode"),
        Declared(Method("insertBefore", InsertBefore, 2), "void", "flash.xml::XMLNode,flash.xml::XMLNode"),
        Declared(Method("removeNode", RemoveNode), "void", ""),
        Declared(Method("cloneNode", CloneNode, 1), "flash.xml::XMLNode", "Boolean"),
        Declared(Method("hasChildNodes", HasChildNodes), "Boolean", ""),
        Declared(Method("toString", ToStringMethod), "String", ""),
        Declared(Method("getNamespaceForPrefix", GetNamespaceForPrefix, 1), "String", "String"),
        Declared(Method("getPrefixForNamespace", GetPrefixForNamespace, 1), "String", "String"),
    };
    registry.Add(std::move(node));

    NativeClass doc;
    doc.qname = "flash.xml::XMLDocument";
    // XMLDocument derives from XMLNode and sets only its own constructor, so Self accepts
    // documents as nodes.
    doc.base = "flash.xml::XMLNode";
    doc.construct = ConstructDocument;
    doc.length = 1;
    doc.constructorParams = "String=";
    doc.members = {
        Returns(Variable("xmlDecl", Null), "Object"), Returns(Variable("docTypeDecl", Null), "Object"),
        Returns(Variable("idMap", EmptyObject), "Object"), Variable("ignoreWhite", False, BuiltinType::Boolean),
        Declared(Method("createElement", CreateElement, 1), "flash.xml::XMLNode", "String"),
        Declared(Method("createTextNode", CreateTextNode, 1), "flash.xml::XMLNode", "String"),
        Declared(Method("parseXML", ParseXml, 1), "void", "String"),
        Declared(Method("toString", DocumentToString), "String", ""),
    };
    registry.Add(std::move(doc));

    NativeClass types;
    types.qname = "flash.xml::XMLNodeType";
    // XMLNodeType is final and holds only constants.
    types.flags = kFinal;
    types.members = {
        Returns(Constant("ELEMENT_NODE", NodeTypeValue<1>), "uint"), Returns(Constant("TEXT_NODE", NodeTypeValue<3>), "uint"),
        Returns(Constant("CDATA_NODE", NodeTypeValue<4>), "uint"), Returns(Constant("PROCESSING_INSTRUCTION_NODE", NodeTypeValue<7>), "uint"),
        Returns(Constant("COMMENT_NODE", NodeTypeValue<8>), "uint"), Returns(Constant("DOCUMENT_TYPE_NODE", NodeTypeValue<10>), "uint"),
        Returns(Constant("XML_DECLARATION", NodeTypeValue<13>), "uint"),
    };
    registry.Add(std::move(types));
}

}  // namespace flash::avm2
