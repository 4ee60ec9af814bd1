#pragma once
// The operations of the XML and XMLList classes on the E4X model: reading children,
// attributes and descendants by name, and changing a tree (appendChild and its kin,
// assignment to and deletion of properties, names and namespaces, normalize).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flash/avm2/support/xml_model.h"

namespace flash::avm2::support {

// A value handed to an operation: a string (made into text), a node, or a list.
struct XmlValue {
    enum class Kind { String, Node, List };
    Kind kind = Kind::String;
    std::u16string string;
    XmlNode* node = nullptr;
    const XmlList* list = nullptr;

    static XmlValue Text(std::u16string_view s) { return {Kind::String, std::u16string(s)}; }
    static XmlValue Of(XmlNode* n) { return {Kind::Node, {}, n}; }
    static XmlValue Of(const XmlList& l) { return {Kind::List, {}, nullptr, &l}; }
};

// ---- Reading ----

// x.name / x.* : children whose names match ("*" takes every child, text included).
XmlList GetChildren(XmlNode* x, const XmlNameQuery& name);
// x.@name / x.@*
XmlList GetAttributes(XmlNode* x, const XmlNameQuery& name);
// x.child(i): the one child at i, or an empty list.
XmlList GetChildAt(XmlNode* x, size_t index);
// x..name / x..@name: in document order.
XmlList GetDescendants(XmlNode* x, const XmlNameQuery& name, bool attributes);
XmlList GetElements(XmlNode* x, const XmlNameQuery& name);
XmlList GetTexts(XmlNode* x);
XmlList GetComments(XmlNode* x);
XmlList GetProcessingInstructions(XmlNode* x, const XmlNameQuery& name);

// The same on every item of a list, the results joined; the list is the new target.
XmlList GetChildren(const std::shared_ptr<XmlList>& list, const XmlNameQuery& name);
XmlList GetAttributes(const std::shared_ptr<XmlList>& list, const XmlNameQuery& name);
XmlList GetDescendants(const XmlList& list, const XmlNameQuery& name, bool attributes);

// The namespace of the node's name as in scope there (prefix found where possible).
XmlNamespace NameNamespace(const XmlNode* x);
// namespace(prefix): the namespace in scope with that prefix.
std::optional<XmlNamespace> NamespaceForPrefix(const XmlNode* x, std::u16string_view prefix);
// namespaceDeclarations(): the node's declarations, less any its ancestors make already.
std::vector<XmlNamespace> NamespaceDeclarations(const XmlNode* x);

// ---- Changing ----

XmlError AppendChild(XmlHeap& heap, XmlNode* x, const XmlValue& child);
XmlError PrependChild(XmlHeap& heap, XmlNode* x, const XmlValue& child);
// With no reference child, insertChildAfter adds at the start and insertChildBefore at
// the end. false: the reference is not a child of x, nothing changes.
bool InsertChildAfter(XmlHeap& heap, XmlNode* x, const XmlNode* reference, const XmlValue& child, XmlError& error);
bool InsertChildBefore(XmlHeap& heap, XmlNode* x, const XmlNode* reference, const XmlValue& child, XmlError& error);
XmlError SetChildren(XmlHeap& heap, XmlNode* x, const XmlValue& value);
// replace(i, v) and replace(name, v).
XmlError ReplaceAt(XmlHeap& heap, XmlNode* x, size_t index, const XmlValue& value);
XmlError ReplaceNamed(XmlHeap& heap, XmlNode* x, const XmlNameQuery& name, const XmlValue& value);

// x.name = v and x.@name = v. Assigned nodes are copied; a new element takes the
// default namespace when the name gives none.
XmlError PutProperty(XmlHeap& heap, XmlNode* x, const XmlNameQuery& name, bool attribute, const XmlValue& value,
                     std::u16string_view defaultNamespace);
// delete x.name / delete x.@name; returns how many were removed.
size_t DeleteProperty(XmlNode* x, const XmlNameQuery& name, bool attribute);
void DeleteChildAt(XmlNode* x, size_t index);

// list[i] = v: replaces the item (in its parent too), or adds past the end, making a
// child of the list's target where it has one.
XmlError PutListIndex(XmlHeap& heap, XmlList& list, size_t index, const XmlValue& value,
                      std::u16string_view defaultNamespace);
// Adds a node or a list's items at the end of a list.
void AppendToList(XmlList& list, const XmlValue& value);

// Merges adjacent text nodes and drops empty ones, all the way down.
void Normalize(XmlNode* x);

void SetName(XmlNode* x, const XmlName& name);
void SetLocalName(XmlNode* x, std::u16string_view localName);
void SetNamespace(XmlNode* x, const XmlNamespace& ns);
void AddNamespace(XmlNode* x, const XmlNamespace& ns);
void RemoveNamespace(XmlNode* x, const XmlNamespace& ns);

}  // namespace flash::avm2::support
