#pragma once
// The machine's XML and XMLList values over the E4X node model, shared by the XML and
// XMLList class files. The nodes of one machine live in one heap, freed when no value
// reaches them; reading a name of an XML value gives the matching children (or
// attributes), never the prototype's members: the methods live in the AS3 namespace.
#include <memory>
#include <string>
#include <vector>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/support/xml_model.h"
#include "flash/avm2/support/xml_operations.h"

namespace flash::avm2 {

std::optional<uint32_t> ArrayIndexOf(const PropName& n);

namespace e4x {

using namespace lib;
namespace sup = support;

// The nodes and settings of one machine's XML.
struct XmlState {
    // Nodes one machine may hold: beyond, XML operations fail as out of memory.
    static constexpr size_t kMaxNodes = size_t(1) << 20;

    sup::XmlHeap heap;
    sup::XmlSettings settings;
    size_t collectAt = 1 << 14;
    // The functions of setNotification by the number a node keeps (0: none). The state's
    // holder keeps them for the collector; a state without one takes none.
    static constexpr size_t kMaxNotifiers = size_t(1) << 16;
    std::vector<Value> notifiers{Value()};
    bool held = false;

    // Frees unreachable nodes once the heap has doubled since the last time; called only
    // where no unpinned node is held.
    void MaybeCollect() {
        if (heap.NodeCount() < collectAt) return;
        heap.Collect();
        collectAt = std::max<size_t>(1 << 14, heap.NodeCount() * 2);
    }
};

// The machine's state, made with the XML class (StateHolder is its hidden static).
std::shared_ptr<XmlState> StateOf(Machine& m);
Value StateHolder(Machine& m);

// Calls the setNotification listeners of from and the nodes above it, nearest first, with
// (the listener's node, command, target, value, detail), once a change is made.
void Notify(Machine& m, XmlState& s, sup::XmlNode* from, sup::XmlNode* target, const char16_t* command,
            const Value& value = Value(), const Value& detail = Value());

class XmlObject final : public Object {
public:
    using Object::Object;
    std::shared_ptr<XmlState> state;
    sup::XmlRef node;

    bool GetDynamic(Machine& m, const PropName& n, Value& out) override;
    bool SetDynamic(Machine& m, const PropName& n, const Value& v) override;
    bool HasDynamic(Machine& m, const PropName& n) override;
    bool DeleteDynamic(Machine& m, const PropName& n) override;
    uint32_t NextIndex(Machine&, uint32_t index) override { return index == 0 ? 1 : 0; }
    Value NameAt(Machine&, uint32_t index) override { return index == 1 ? Value::Int(0) : Value(); }
    Value ValueAt(Machine&, uint32_t index) override { return index == 1 ? Value::Obj(this) : Value(); }
    bool IsEnumerable(Machine&, const PropName& n) override { return ArrayIndexOf(n) == 0u; }
};

class XmlListObject final : public Object {
public:
    using Object::Object;
    std::shared_ptr<XmlState> state;
    std::shared_ptr<sup::XmlList> list = std::make_shared<sup::XmlList>();

    bool GetDynamic(Machine& m, const PropName& n, Value& out) override;
    bool SetDynamic(Machine& m, const PropName& n, const Value& v) override;
    bool HasDynamic(Machine& m, const PropName& n) override;
    bool DeleteDynamic(Machine& m, const PropName& n) override;
    uint32_t NextIndex(Machine&, uint32_t index) override { return index < list->size() ? index + 1 : 0; }
    Value NameAt(Machine&, uint32_t index) override {
        return index >= 1 && index <= list->size() ? Value::Int(static_cast<int32_t>(index - 1)) : Value();
    }
    Value ValueAt(Machine& m, uint32_t index) override;
    bool IsEnumerable(Machine&, const PropName& n) override {
        auto i = ArrayIndexOf(n);
        return i && *i < list->size();
    }
};

Object* AllocateXml(Machine& m, ClassObject* cls);
Object* AllocateList(Machine& m, ClassObject* cls);
XmlObject* AsXml(const Value& v);
XmlListObject* AsList(const Value& v);
// Values of a node and of a list; every result passes here, which bounds the heap.
Value Wrap(Machine& m, sup::XmlNode* node);
Value WrapList(Machine& m, sup::XmlList list);
[[noreturn]] void ThrowXml(Machine& m, const sup::XmlError& e);
void Check(Machine& m, const sup::XmlError& e);
// What a value becomes when put into a tree.
sup::XmlValue ValueOf(Machine& m, const Value& v);

// A property name as a query: "*" any name, attribute names from "@name" keys too.
struct Query {
    sup::XmlNameQuery name;  // what writes use: one namespace
    bool attribute = false;
    // Reads under several open namespaces (use namespace) match any of them.
    std::vector<std::u16string> uris;

    // The items of a read with name.uri open, kept when in one of uris.
    sup::XmlList Filter(sup::XmlList found) const {
        if (uris.empty()) return found;
        auto outside = [&](const sup::XmlRef& r) {
            return std::find(uris.begin(), uris.end(), r->name.uri) == uris.end();
        };
        found.items.erase(std::remove_if(found.items.begin(), found.items.end(), outside), found.items.end());
        return found;
    }
    sup::XmlNameQuery ReadName() const {
        sup::XmlNameQuery q = name;
        if (!uris.empty()) q.uri.reset();
        return q;
    }
};

Query QueryOf(Machine& m, const PropName& n);
// x.name and x.@name of a node or a list.
sup::XmlList Read(sup::XmlNode* node, const Query& q);
sup::XmlList Read(const std::shared_ptr<sup::XmlList>& list, const Query& q);
// A name argument of the methods (child("a"), attribute(qname), descendants()).
sup::XmlNameQuery QueryOfArg(Machine& m, const Value& v, bool* attribute = nullptr);
// The settings text is written with: a negative indent prints on one line.
sup::XmlSettings Output(const sup::XmlSettings& s);

Value ConstructXml(Machine& m, const Value& self, Args args);
Value CallXml(Machine& m, const Value& cls, Args args);
Value ConstructList(Machine& m, const Value& self, Args args);
Value CallList(Machine& m, const Value& cls, Args args);

// The language's operators on XML values: ==, ===, + and the descendants (..).
bool LooseEquals(Machine& m, const Value& self, const Value& other);
bool StrictEquals(Machine& m, Object* a, Object* b);
bool Addition(Machine& m, const Value& a, const Value& b, Value& out);
Value Descendants(Machine& m, const Value& self, PropName& n);

inline XmlObject* SelfXml(Machine& m, const Value& self, const char* method) { return m.This<XmlObject>(self, method); }

// A method of XML that an XMLList of one item hands to that item.
using XmlMethod = Value (*)(Machine& m, XmlObject* x, Args args);

template <XmlMethod F>
Value OnXml(Machine& m, const Value& self, Args args) {
    // On entry every node in use is held by a value: garbage may go.
    StateOf(m)->MaybeCollect();
    if (XmlObject* x = AsXml(self)) return F(m, x, args);
    if (XmlListObject* l = AsList(self)) {
        if (l->list->size() != 1) {
            std::vector<MethodInfo*> calls = m.CallStack();
            std::u16string name = calls.empty() || !calls.back()->name ? u"method" : calls.back()->name->text();
            m.Throw(ErrorType::TypeError, 1086, {name});
        }
        Value item = Wrap(m, l->list->items[0].get());
        return F(m, AsXml(item), args);
    }
    SelfXml(m, self, "XML");
    return Value::Undefined();
}

// The XML methods an XMLList of one item hands to it.
Value XAddNamespace(Machine& m, XmlObject* x, Args args);
Value XAppendChild(Machine& m, XmlObject* x, Args args);
Value XChild(Machine& m, XmlObject* x, Args args);
Value XChildIndex(Machine& m, XmlObject* x, Args args);
Value XInScopeNamespaces(Machine& m, XmlObject* x, Args args);
Value XInsertChildAfter(Machine& m, XmlObject* x, Args args);
Value XInsertChildBefore(Machine& m, XmlObject* x, Args args);
Value XLocalName(Machine& m, XmlObject* x, Args args);
Value XName(Machine& m, XmlObject* x, Args args);
Value XNamespace(Machine& m, XmlObject* x, Args args);
Value XNamespaceDeclarations(Machine& m, XmlObject* x, Args args);
Value XNodeKind(Machine& m, XmlObject* x, Args args);
Value XPrependChild(Machine& m, XmlObject* x, Args args);
Value XRemoveNamespace(Machine& m, XmlObject* x, Args args);
Value XReplace(Machine& m, XmlObject* x, Args args);
Value XSetChildren(Machine& m, XmlObject* x, Args args);
Value XSetLocalName(Machine& m, XmlObject* x, Args args);
Value XSetName(Machine& m, XmlObject* x, Args args);
Value XSetNamespace(Machine& m, XmlObject* x, Args args);
Value XSetNotification(Machine& m, XmlObject* x, Args args);
Value XNotification(Machine& m, XmlObject* x, Args args);

constexpr uint8_t kBoth = kAS3 | kProto;

}  // namespace e4x

}  // namespace flash::avm2
