// XMLNode and XML: trees of element and text nodes that scripts read, build and write
// back as text. Documents come from text through the shared document reader; nothing is
// ever fetched, so load and sendAndLoad fail on the next frame as an offline player's do.
// Trees may be as deep as scripts make them, so every walk here keeps its own stack.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flash/avm1/script_builtins.h"
#include "flash/script_support/utf16.h"
#include "flash/script_support/xml_document_parser.h"

namespace flash {
namespace {

using namespace builtins;
namespace xmldoc = script_support;

// Older movies' strings decode as their text layout reads them; lone surrogates survive
// the way back.
std::u16string ToUtf16(const std::string& text) {
    // Decodes to code points, then re-encodes as UTF-16, so code points above the basic plane
    // become surrogate pairs.
    std::u16string out;
    for (char32_t c : DecodeUtf8(text)) script_support::AppendUtf16(out, c);
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    // Keeping lone surrogates lets text that held them come back unchanged after a trip through
    // UTF-16.
    return script_support::Utf16ToUtf8(text, script_support::LoneSurrogate::Keep);
}

// Escaping runs on the UTF-16 form through the document reader's own escaper; the result is
// converted back to UTF-8.
std::string Escape(const std::string& text) { return ToUtf8(xmldoc::EscapeXmlDocumentText(ToUtf16(text))); }

// An object is a node only when its xml vector is non-empty, with the node data at index 0.
// Non-objects and plain objects give nullptr, which the accessors below turn into undefined.
XmlNodeData* NodeOf(ActionInterpreter& vm, const Value& v) {
    if (v.kind != Value::Object) return nullptr;
    ScriptObject* o = vm.FindObject(v);
    return o && !o->xml.empty() ? &o->xml[0] : nullptr;
}

// Uses at(0), so an id that is not a node throws. Callers pass only ids already known to be nodes.
XmlNodeData& NodeAt(ActionInterpreter& vm, ObjectId id) { return vm.Object(id).xml.at(0); }

// Nodes the player makes take XMLNode.prototype as scripts have left it.
ObjectId NodePrototype(ActionInterpreter& vm) {
    // XMLNode.prototype is read from the global at each call. A script that replaces it changes
    // the prototype of nodes made later; if XMLNode or its prototype is not an object, the
    // installed prototype is used.
    Value ctor = vm.Get(Value::Obj(vm.script().global), "XMLNode");
    Value proto = ctor.kind == Value::Object ? vm.Get(ctor, "prototype") : Value{};
    return proto.kind == Value::Object ? proto.object : vm.script().protos.xmlNode;
}

// Makes object a node of the given type.
void MakeNode(ActionInterpreter& vm, ObjectId object, uint8_t type, Value name, Value value) {
    // Every node gets its own fresh attributes object. assign(1, ...) replaces any earlier node
    // data on the object, including its children and parent links.
    ObjectId attributes = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    XmlNodeData n;
    n.type = type;
    n.name = std::move(name);
    n.value = std::move(value);
    n.attributes = attributes;
    ScriptObject& o = vm.Object(object);
    o.xml.assign(1, std::move(n));
}

ObjectId NewNode(ActionInterpreter& vm, uint8_t type, const std::string& text) {
    ObjectId id = vm.NewObject(ObjectKind::Plain, NodePrototype(vm));
    // A text node keeps its text as value with a null name; an element keeps it as name with a
    // null value.
    if (type == xmldoc::kXmlTextNode) MakeNode(vm, id, type, Value::NullValue(), Value::Str(text));
    else MakeNode(vm, id, type, Value::Str(text), Value::NullValue());
    return id;
}

void Detach(ActionInterpreter& vm, ObjectId child) {
    XmlNodeData& n = NodeAt(vm, child);
    // The child's link is cleared first. If the old parent is gone or no longer a node, only that
    // link changes. std::erase removes every occurrence of the child from the parent's list.
    if (!n.parent) return;
    ScriptObject* parent = vm.script().heap.Find(n.parent);
    n.parent = 0;
    if (!parent || parent->xml.empty()) return;
    std::erase(parent->xml[0].children, child);
}

// Whether node is parent or one of its ancestors: such a node may not move below parent.
bool IsAncestorOrSelf(ActionInterpreter& vm, ObjectId node, ObjectId parent) {
    // Walks up from parent through parent links, stopping at 0 or at an object that is not a node.
    // Moving A under its grandchild C walks C, then B, then A, finds A and refuses the move.
    for (ObjectId at = parent; at;) {
        if (at == node) return true;
        const ScriptObject* o = vm.script().heap.Find(at);
        at = o && !o->xml.empty() ? o->xml[0].parent : 0;
    }
    return false;
}

// Puts child into parent's children at index (the end when past it), out of any other parent.
bool Adopt(ActionInterpreter& vm, ObjectId parent, ObjectId child, size_t index) {
    if (IsAncestorOrSelf(vm, child, parent)) return false;
    // A parent that already holds the array length cap of children aborts the script.
    if (NodeAt(vm, parent).children.size() >= vm.Limits().arrayLength) throw ScriptAbort{};
    // The child is detached before the children reference is taken, since Detach may erase from
    // this same vector. The index is clamped afterwards, so SIZE_MAX appends.
    Detach(vm, child);
    std::vector<ObjectId>& children = NodeAt(vm, parent).children;
    children.insert(children.begin() + static_cast<ptrdiff_t>(std::min(index, children.size())), child);
    NodeAt(vm, child).parent = parent;
    return true;
}

// The attributes in the order for..in lists them, which is the order they are written in.
std::vector<std::pair<std::string, Value>> AttributesOf(ActionInterpreter& vm, ObjectId attributes) {
    std::vector<std::pair<std::string, Value>> out;
    const ScriptObject* o = vm.script().heap.Find(attributes);
    if (!o) return out;
    // Hidden (DontEnum) properties are left out. A missing attributes object gives an empty list.
    for (const auto* p : o->properties.NewestFirst())
        if (!(p->second.flags & Property::DontEnum)) out.emplace_back(p->first, p->second.value);
    return out;
}

// Sets the attributes so that for..in lists them in the order given.
void SetAttributes(ActionInterpreter& vm, ObjectId attributes, const std::vector<std::pair<std::string, Value>>& list) {
    ScriptObject& o = vm.Object(attributes);
    // Inserted last pair first, so the first pair is the newest and comes first from NewestFirst.
    // A list read by AttributesOf therefore keeps its order through this call.
    for (auto it = list.rbegin(); it != list.rend(); ++it) o.properties[it->first].value = it->second;
}

// Writes the tree iteratively. Children are pushed in reverse so they pop in document order, and
// an element's closing marker is pushed beneath them so it is written after them. For a root a
// holding an element b and text "x", the output is "<a>", "<b />", "x", "</a>".
std::string NodeText(ActionInterpreter& vm, ObjectId root) {
    std::string out;
    const size_t limit = vm.Limits().stringBytes;
    // (node, closing): the end tag of an element whose children are written.
    std::vector<std::pair<ObjectId, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto [id, closing] = stack.back();
        stack.pop_back();
        const XmlNodeData& n = NodeAt(vm, id);
        bool named = n.name.kind == Value::String;
        if (closing) {
            out += "</" + n.name.text + ">";
        } else if (n.type == xmldoc::kXmlTextNode) {
            if (n.value.kind == Value::String) out += Escape(n.value.text);
        } else {
            // An element with no string name, such as a document, writes only its children, with
            // no tag of its own.
            if (named) {
                out += "<" + n.name.text;
                for (const auto& [key, value] : AttributesOf(vm, n.attributes))
                    out += " " + key + "=\"" + Escape(vm.ToString(value)) + "\"";
                out += n.children.empty() ? " />" : ">";
                if (!n.children.empty()) stack.push_back({id, true});
            }
            for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back({*it, false});
        }
        // Each step spends one unit of work. Output over the string limit aborts the script.
        if (out.size() > limit) throw ScriptAbort{};
        vm.SpendWork(1);
    }
    return out;
}

ObjectId Clone(ActionInterpreter& vm, ObjectId source, bool deep) {
    ObjectId proto = NodePrototype(vm);
    auto copy = [&](ObjectId from) {
        // The node data is copied so that no reference into the source object is held across the
        // NewObject and MakeNode calls. The copy gets new attributes with the same values, and no
        // parent.
        XmlNodeData n = NodeAt(vm, from);
        ObjectId id = vm.NewObject(ObjectKind::Plain, proto);
        MakeNode(vm, id, n.type, n.name, n.value);
        SetAttributes(vm, NodeAt(vm, id).attributes, AttributesOf(vm, n.attributes));
        vm.SpendWork(1);
        return id;
    };
    ObjectId root = copy(source);
    if (!deep) return root;
    // Deep copies use an explicit stack of (original, copy) pairs. Each copied child is linked
    // under its parent's copy in the original order.
    std::vector<std::pair<ObjectId, ObjectId>> work{{source, root}};  // (original, its copy)
    while (!work.empty()) {
        auto [from, to] = work.back();
        work.pop_back();
        // The child list is copied because copy() allocates while the loop runs.
        std::vector<ObjectId> children = NodeAt(vm, from).children;
        for (ObjectId child : children) {
            ObjectId made = copy(child);
            NodeAt(vm, to).children.push_back(made);
            NodeAt(vm, made).parent = to;
            work.push_back({child, made});
        }
    }
    return root;
}

// The namespace a prefix stands for where node is: the nearest xmlns attribute naming it.
Value NamespaceFor(ActionInterpreter& vm, ObjectId node, const std::string& prefix) {
    // An empty prefix looks for "xmlns"; otherwise it looks for "xmlns:" plus the prefix, on the
    // node and then on each ancestor. For "x:item" under an element with xmlns:x="u", the result
    // is "u"; with no match it is null.
    std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    for (ObjectId at = node; at;) {
        const XmlNodeData& n = NodeAt(vm, at);
        for (const auto& [key, value] : AttributesOf(vm, n.attributes))
            if (key == attribute) return Value::Str(vm.ToString(value));
        at = n.parent;
    }
    return Value::NullValue();
}

std::string PrefixOf(const std::string& name) {
    // Takes everything before the first colon, so "a:b:c" gives "a". A name without a colon gives
    // "".
    size_t colon = name.find(':');
    return colon == std::string::npos ? std::string{} : name.substr(0, colon);
}

// --- XMLNode ---

// Without both a type and a name or text the object made is no node.
Value NodeConstructor(ActionInterpreter& vm, NativeCall& c) {
    // With fewer than two arguments, `new` returns the object without making it a node, so every
    // accessor on it gives undefined. Without `new` the result is undefined.
    if (!c.construct || c.Count() < 2) return c.construct ? c.self : Value{};
    ObjectId self = SelfObject(vm, c.self);
    if (!self) return Value{};
    // A type of 3 makes a text node; every other number makes an element. Undefined text becomes
    // null.
    uint8_t type = vm.ToNumber(c.Arg(0)) == 3.0 ? xmldoc::kXmlTextNode : xmldoc::kXmlElementNode;
    Value text = c.Arg(1).IsUndefined() ? Value::NullValue() : Value::Str(vm.ToString(c.Arg(1)));
    if (type == xmldoc::kXmlTextNode) MakeNode(vm, self, type, Value::NullValue(), text);
    else MakeNode(vm, self, type, text, Value::NullValue());
    return c.self;
}

// Gives 0 when `this` is not a node.
ObjectId SelfNode(ActionInterpreter& vm, NativeCall& c) { return NodeOf(vm, c.self) ? c.self.object : 0; }

Value NodeOrNull(ObjectId id) { return id ? Value::Obj(id) : Value::NullValue(); }

Value GetNodeType(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    return n ? Value::Num(n->type) : Value{};
}

Value GetNodeName(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    // A text node reports a null name even when one is stored.
    return !n ? Value{} : n->type == xmldoc::kXmlTextNode ? Value::NullValue() : n->name;
}

// Assigning undefined leaves the name or text as it was.
Value SetNodeName(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    if (!n || c.Arg(0).IsUndefined()) return Value{};
    // Null is stored as null; every other value is converted with ToString.
    Value name = c.Arg(0).kind == Value::Null ? Value::NullValue() : Value::Str(vm.ToString(c.Arg(0)));
    // The node is looked up again because ToString may run script code, such as an object's
    // toString, that can change the heap.
    NodeOf(vm, c.self)->name = std::move(name);
    return Value{};
}

Value GetNodeValue(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    // An element always reports a null value.
    return !n ? Value{} : n->type == xmldoc::kXmlTextNode ? n->value : Value::NullValue();
}

Value SetNodeValue(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    if (!n || c.Arg(0).IsUndefined()) return Value{};
    // Same rules as SetNodeName: null stays null, undefined is ignored, and anything else becomes
    // a string; the node is looked up again afterwards.
    Value value = c.Arg(0).kind == Value::Null ? Value::NullValue() : Value::Str(vm.ToString(c.Arg(0)));
    NodeOf(vm, c.self)->value = std::move(value);
    return Value{};
}

Value GetLocalName(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    if (!n) return Value{};
    if (n->type == xmldoc::kXmlTextNode || n->name.kind != Value::String) return Value::NullValue();
    size_t colon = n->name.text.find(':');
    // Takes the part after the first colon, so "x:item" gives "item"; a name without a colon is
    // returned whole.
    return Value::Str(colon == std::string::npos ? n->name.text : n->name.text.substr(colon + 1));
}

Value GetPrefix(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    if (!n) return Value{};
    if (n->type == xmldoc::kXmlTextNode || n->name.kind != Value::String) return Value::NullValue();
    // Gives "" for an element whose name has no colon, and null for text nodes and unnamed nodes.
    return Value::Str(PrefixOf(n->name.text));
}

Value GetNamespaceURI(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    if (!n) return Value{};
    if (n->type == xmldoc::kXmlTextNode || n->name.kind != Value::String) return Value::NullValue();
    // Resolves the node's own prefix through NamespaceFor, starting at this node.
    return NamespaceFor(vm, c.self.object, PrefixOf(n->name.text));
}

Value GetNamespaceForPrefix(ActionInterpreter& vm, NativeCall& c) {
    if (!SelfNode(vm, c)) return Value{};
    // A null or undefined prefix asks for the default namespace, the plain "xmlns" attribute.
    return NamespaceFor(vm, c.self.object, c.Arg(0).IsNullish() ? std::string{} : vm.ToString(c.Arg(0)));
}

Value GetPrefixForNamespace(ActionInterpreter& vm, NativeCall& c) {
    if (!SelfNode(vm, c)) return Value{};
    std::string uri = vm.ToString(c.Arg(0));
    for (ObjectId at = c.self.object; at;) {
        const XmlNodeData& n = NodeAt(vm, at);
        for (const auto& [key, value] : AttributesOf(vm, n.attributes)) {
            // Only keys starting with "xmlns" whose value equals the URI count, checked on this
            // node first and then on each ancestor. Within a node, attributes are checked in
            // written order.
            if (key.rfind("xmlns", 0) != 0 || vm.ToString(value) != uri) continue;
            if (key == "xmlns") return Value::Str("");
            // A key such as "xmlnsfoo" is skipped because its sixth character is not a colon. The
            // bare "xmlns" case is handled just above, so key[5] always exists here.
            if (key[5] == ':') return Value::Str(key.substr(6));
        }
        at = n.parent;
    }
    return Value::NullValue();
}

Value GetAttributes(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    // Returns the live attributes object, so changes made through it write straight into the node.
    return n ? NodeOrNull(n->attributes) : Value{};
}

Value SetAttributes(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    // A non-object value is ignored; an object replaces the one the node uses.
    if (n && c.Arg(0).kind == Value::Object) n->attributes = c.Arg(0).object;
    return Value{};
}

Value GetParentNode(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    return n ? NodeOrNull(n->parent) : Value{};
}

Value GetChildNodes(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    if (!n) return Value{};
    std::vector<Value> children;
    // A fresh array is made on each read, so changing it does not change the tree.
    for (ObjectId child : n->children) children.push_back(Value::Obj(child));
    return Value::Obj(vm.NewArray(std::move(children)));
}

Value GetFirstChild(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    return !n ? Value{} : n->children.empty() ? Value::NullValue() : Value::Obj(n->children.front());
}

Value GetLastChild(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    return !n ? Value{} : n->children.empty() ? Value::NullValue() : Value::Obj(n->children.back());
}

// The sibling step places after (or before) this node in its parent's children.
Value Sibling(ActionInterpreter& vm, NativeCall& c, int step) {
    XmlNodeData* n = NodeOf(vm, c.self);
    if (!n) return Value{};
    const ScriptObject* parent = vm.script().heap.Find(n->parent);
    if (!parent || parent->xml.empty()) return Value::NullValue();
    const std::vector<ObjectId>& siblings = parent->xml[0].children;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i] != c.self.object) continue;
        // A step of -1 wraps as size_t, so i + step is i - 1. At i = 0 it becomes SIZE_MAX, which
        // fails the bounds test and gives null. A node its parent does not list also gives null.
        size_t at = i + static_cast<size_t>(step);
        return at < siblings.size() ? Value::Obj(siblings[at]) : Value::NullValue();
    }
    return Value::NullValue();
}

Value GetNextSibling(ActionInterpreter& vm, NativeCall& c) { return Sibling(vm, c, 1); }
Value GetPreviousSibling(ActionInterpreter& vm, NativeCall& c) { return Sibling(vm, c, -1); }

Value HasChildNodes(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    return n ? Value::Bool(!n->children.empty()) : Value{};
}

// A node already among this node's children stays where it is.
Value AppendChild(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* child = NodeOf(vm, c.Arg(0));
    if (!SelfNode(vm, c) || !child || child->parent == c.self.object) return Value{};
    // Adopt's result is dropped, so an append that would make a cycle does nothing.
    Adopt(vm, c.self.object, c.Arg(0).object, SIZE_MAX);
    return Value{};
}

Value InsertBefore(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* child = NodeOf(vm, c.Arg(0));
    XmlNodeData* before = NodeOf(vm, c.Arg(1));
    // The reference node must be a child of this node. Nothing happens if the new child is already
    // a child here, is the reference node itself, or is this node or one of its ancestors.
    if (!SelfNode(vm, c) || !child || !before || before->parent != c.self.object) return Value{};
    if (child->parent == c.self.object || c.Arg(0).object == c.Arg(1).object) return Value{};
    if (IsAncestorOrSelf(vm, c.Arg(0).object, c.self.object)) return Value{};
    Detach(vm, c.Arg(0).object);
    const std::vector<ObjectId>& children = NodeAt(vm, c.self.object).children;
    // The index is found after Detach, and Adopt places the child at the reference node's
    // position. Detach cannot change this list here, since a child of this node returned above.
    size_t index = static_cast<size_t>(std::find(children.begin(), children.end(), c.Arg(1).object) - children.begin());
    Adopt(vm, c.self.object, c.Arg(0).object, index);
    return Value{};
}

Value RemoveNode(ActionInterpreter& vm, NativeCall& c) {
    // The node keeps its own subtree and stays usable after being removed.
    if (SelfNode(vm, c)) Detach(vm, c.self.object);
    return Value{};
}

Value CloneNode(ActionInterpreter& vm, NativeCall& c) {
    if (!SelfNode(vm, c)) return Value{};
    // cloneNode() with no argument makes a shallow copy, because ToBoolean(undefined) is false.
    return Value::Obj(Clone(vm, c.self.object, vm.ToBoolean(c.Arg(0))));
}

Value NodeToString(ActionInterpreter& vm, NativeCall& c) {
    XmlNodeData* n = NodeOf(vm, c.self);
    if (!n) return Value{};
    std::string out;
    // A document's output starts with its xmlDecl and then its docTypeDecl, each read as a
    // property and left out when null or undefined.
    if (n->document) {
        for (const char* name : {"xmlDecl", "docTypeDecl"}) {
            Value decl = vm.Get(c.self, name);
            if (!decl.IsNullish()) out += vm.ToString(decl);
        }
    }
    return vm.MakeString(out + NodeText(vm, c.self.object));
}

// --- XML ---

// A document's own state (status, declarations, loaded), which for..in does not list.
void SetState(ActionInterpreter& vm, const Value& object, const char* name, const Value& value) {
    ScriptObject* o = object.kind == Value::Object ? vm.FindObject(object) : nullptr;
    auto it = o ? o->properties.find(name) : PropertyMap::iterator{};
    // If the object is missing, or the property has a getter or setter, the value goes through the
    // normal Set so those accessors run. Otherwise it is written directly and marked DontEnum,
    // keeping any other flags it had.
    if (!o || (it != o->properties.end() && (it->second.getter || it->second.setter))) {
        vm.Set(object, name, value);
        return;
    }
    Property& p = o->properties[name];
    p.value = value;
    p.flags |= Property::DontEnum;
}

// Replaces the document's children by those read from text.
void ParseInto(ActionInterpreter& vm, ObjectId document, const std::string& text) {
    // The old children are unlinked from the document but otherwise left as they are.
    std::vector<ObjectId> old = NodeAt(vm, document).children;
    for (ObjectId child : old) NodeAt(vm, child).parent = 0;
    NodeAt(vm, document).children.clear();

    // ignoreWhite is read with Get, so the prototype's default of false applies unless the
    // document overrides it.
    bool ignoreWhite = vm.ToBoolean(vm.Get(Value::Obj(document), "ignoreWhite"));
    // A node takes two objects (itself and its attributes); a text with more nodes than the
    // heap holds stops short of filling it, with the reader's "out of memory".
    xmldoc::XmlDocumentLimits limits;
    size_t live = vm.script().heap.Live(), room = vm.Limits().heapObjects;
    // Divides the free heap room by 3; for example, 300 free objects allow 100 nodes. A full heap
    // allows none.
    limits.maxNodes = room > live ? (room - live) / 3 : 0;
    xmldoc::XmlDocumentResult r = xmldoc::ParseXmlDocument(ToUtf16(text), ignoreWhite, limits);
    vm.SpendWork(r.nodes.size());
    Value self = Value::Obj(document);
    SetState(vm, self, "status", Value::Num(r.status));
    // The declarations are set only when the text has them, so values from an earlier parse
    // otherwise stay.
    if (r.xmlDecl) SetState(vm, self, "xmlDecl", Value::Str(ToUtf8(*r.xmlDecl)));
    if (r.docTypeDecl) SetState(vm, self, "docTypeDecl", Value::Str(ToUtf8(*r.docTypeDecl)));
    // idMap is read once. If a script has replaced it with a non-object, no ids are recorded.
    Value idMap = vm.Get(self, "idMap");

    // Every node is made first and linked afterwards, so a child index may refer to any node the
    // reader returned. made maps reader indices to objects.
    std::vector<ObjectId> made(r.nodes.size(), 0);
    for (size_t i = 0; i < r.nodes.size(); ++i) {
        const xmldoc::XmlDocumentNode& src = r.nodes[i];
        bool isText = src.type == xmldoc::kXmlTextNode;
        ObjectId id = NewNode(vm, src.type, ToUtf8(isText ? src.value : src.name));
        made[i] = id;
        std::vector<std::pair<std::string, Value>> attributes;
        for (const auto& [key, value] : src.attributes) {
            attributes.emplace_back(ToUtf8(key), Value::Str(ToUtf8(value)));
            // Elements with an id are listed in the document's idMap, which keeps what earlier texts listed.
            if (key == u"id" && idMap.kind == Value::Object) vm.Set(idMap, attributes.back().second.text, Value::Obj(id));
        }
        SetAttributes(vm, NodeAt(vm, id).attributes, attributes);
    }
    // Children in document order under the node that holds them.
    for (size_t i = 0; i < r.nodes.size(); ++i) {
        for (size_t child : r.nodes[i].children) {
            // Out-of-range child indices are skipped.
            if (child >= made.size()) continue;
            NodeAt(vm, made[i]).children.push_back(made[child]);
            NodeAt(vm, made[child]).parent = made[i];
        }
    }
    // The reader's top-level nodes become the document's children, in its order.
    for (size_t top : r.top) {
        if (top >= made.size()) continue;
        NodeAt(vm, document).children.push_back(made[top]);
        NodeAt(vm, made[top]).parent = document;
    }
}

Value XmlConstructor(ActionInterpreter& vm, NativeCall& c) {
    if (!c.construct) return Value{};
    ObjectId self = SelfObject(vm, c.self);
    if (!self) return Value{};
    // A document is an element with a null name, so NodeText writes only its children.
    MakeNode(vm, self, xmldoc::kXmlElementNode, Value::NullValue(), Value::NullValue());
    NodeAt(vm, self).document = true;
    Property idMap;
    idMap.value = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    idMap.flags = Property::DontEnum;
    vm.Object(self).properties["idMap"] = idMap;
    SetState(vm, c.self, "status", Value::Num(0));
    // Text is parsed only when the first argument is neither null nor undefined.
    if (!c.Arg(0).IsNullish()) ParseInto(vm, self, vm.ToString(c.Arg(0)));
    return c.self;
}

Value ParseXml(ActionInterpreter& vm, NativeCall& c) {
    // Works on any node, not only documents. On a plain XMLNode, ignoreWhite and idMap come
    // through the prototype chain or are missing.
    if (!SelfNode(vm, c)) return Value{};
    ParseInto(vm, c.self.object, vm.ToString(c.Arg(0)));
    return Value{};
}

Value CreateElement(ActionInterpreter& vm, NativeCall& c) {
    // The new node is not attached to any tree; `this` is not used.
    return Value::Obj(NewNode(vm, xmldoc::kXmlElementNode, vm.ToString(c.Arg(0))));
}

Value CreateTextNode(ActionInterpreter& vm, NativeCall& c) {
    return Value::Obj(NewNode(vm, xmldoc::kXmlTextNode, vm.ToString(c.Arg(0))));
}

// Nothing is fetched: the answer, no data, comes to target's onData on the next frame.
void FailLater(ActionInterpreter& vm, const Value& target) {
    // loaded becomes false at once. The queued timer fires once at the current clock and calls
    // target.onData, which gives no text.
    SetState(vm, target, "loaded", Value::Bool(false));
    IntervalTimer t;
    t.function = target;
    t.method = "onData";
    t.once = true;
    t.due = vm.script().clock;
    t.id = vm.script().nextInterval++;
    // At most 1024 timers are queued; past that, no onData call is made.
    if (vm.script().intervals.size() < 1024) vm.script().intervals.push_back(std::move(t));
}

Value Load(ActionInterpreter& vm, NativeCall& c) {
    // Needs a URL argument and an object as `this`, and reports true even though nothing will
    // load.
    if (c.Count() < 1 || !c.self.IsObjectLike()) return Value::Bool(false);
    FailLater(vm, c.self);
    return Value::Bool(true);
}

Value SendAndLoad(ActionInterpreter& vm, NativeCall& c) {
    // The second argument is the target that receives onData.
    if (c.Count() < 2 || !c.Arg(1).IsObjectLike()) return Value::Bool(false);
    FailLater(vm, c.Arg(1));
    return Value::Bool(true);
}

// The default onData: text read is parsed and announced; no text is a failed load.
Value OnData(ActionInterpreter& vm, NativeCall& c) {
    // With no text, onLoad(false) is called and loaded stays false, as FailLater set it.
    if (c.Arg(0).IsUndefined()) {
        vm.CallMethod(c.self, "onLoad", {Value::Bool(false)});
        return Value{};
    }
    // parseXML and onLoad are called by name, so a script's overrides run. loaded is set between
    // them, so it is already true inside onLoad.
    vm.CallMethod(c.self, "parseXML", {c.Arg(0)});
    SetState(vm, c.self, "loaded", Value::Bool(true));
    vm.CallMethod(c.self, "onLoad", {Value::Bool(true)});
    return Value{};
}

Value Nothing(ActionInterpreter&, NativeCall&) { return Value{}; }
Value False(ActionInterpreter&, NativeCall&) { return Value::Bool(false); }

// Installs a hidden (DontEnum) property whose reads call get and whose writes call set when one is
// given.
void Accessor(ActionInterpreter& vm, ObjectId holder, const char* name, NativeFunction get, NativeFunction set = nullptr) {
    Property p;
    p.getter = vm.NewNative(get);
    if (set) p.setter = vm.NewNative(set);
    p.flags = Property::DontEnum;
    vm.Object(holder).properties[name] = p;
}

}  // namespace

void builtins::InstallXml(ActionInterpreter& vm) {
    Prototypes& p = vm.script().protos;
    // The XMLNode prototype inherits from protos.object, which must already be installed.
    p.xmlNode = vm.NewObject(ObjectKind::Plain, p.object);
    Class(vm, "XMLNode", NodeConstructor, p.xmlNode);
    ObjectId node = p.xmlNode;
    Accessor(vm, node, "nodeType", GetNodeType);
    Accessor(vm, node, "nodeName", GetNodeName, SetNodeName);
    Accessor(vm, node, "nodeValue", GetNodeValue, SetNodeValue);
    Accessor(vm, node, "localName", GetLocalName);
    Accessor(vm, node, "prefix", GetPrefix);
    Accessor(vm, node, "namespaceURI", GetNamespaceURI);
    Accessor(vm, node, "attributes", GetAttributes, SetAttributes);
    Accessor(vm, node, "parentNode", GetParentNode);
    Accessor(vm, node, "childNodes", GetChildNodes);
    Accessor(vm, node, "firstChild", GetFirstChild);
    Accessor(vm, node, "lastChild", GetLastChild);
    Accessor(vm, node, "nextSibling", GetNextSibling);
    Accessor(vm, node, "previousSibling", GetPreviousSibling);
    Method(vm, node, "appendChild", AppendChild);
    Method(vm, node, "insertBefore", InsertBefore);
    Method(vm, node, "removeNode", RemoveNode);
    Method(vm, node, "cloneNode", CloneNode);
    Method(vm, node, "hasChildNodes", HasChildNodes);
    Method(vm, node, "toString", NodeToString);
    Method(vm, node, "getNamespaceForPrefix", GetNamespaceForPrefix);
    Method(vm, node, "getPrefixForNamespace", GetPrefixForNamespace);

    // The XML prototype inherits from the XMLNode prototype, so documents get every node accessor
    // and method.
    p.xml = vm.NewObject(ObjectKind::Plain, p.xmlNode);
    Class(vm, "XML", XmlConstructor, p.xml);
    ObjectId xml = p.xml;
    Method(vm, xml, "parseXML", ParseXml);
    Method(vm, xml, "createElement", CreateElement);
    Method(vm, xml, "createTextNode", CreateTextNode);
    Method(vm, xml, "load", Load);
    Method(vm, xml, "sendAndLoad", SendAndLoad);
    Method(vm, xml, "send", False);
    Method(vm, xml, "addRequestHeader", Nothing);
    Method(vm, xml, "getBytesLoaded", Nothing);
    Method(vm, xml, "getBytesTotal", Nothing);
    Method(vm, xml, "onData", OnData);
    Method(vm, xml, "onLoad", Nothing);
    Property contentType;
    // contentType and ignoreWhite live on the prototype as hidden defaults that documents inherit
    // until they set their own.
    contentType.value = Value::Str("application/x-www-form-urlencoded");
    contentType.flags = Property::DontEnum;
    vm.Object(xml).properties["contentType"] = contentType;
    Property ignoreWhite;
    ignoreWhite.value = Value::Bool(false);
    ignoreWhite.flags = Property::DontEnum;
    vm.Object(xml).properties["ignoreWhite"] = ignoreWhite;
}

}  // namespace flash
