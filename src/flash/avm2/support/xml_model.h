#pragma once
// The E4X data model: XML nodes (elements, attributes, text, comments, processing
// instructions) with parent links, attributes and in-scope namespace declarations, and
// the XMLList. Nodes live in an XmlHeap; a node stays alive while an XmlRef pins it or
// anything pinned reaches it through parent, child or attribute links, so a child keeps
// its whole tree, as scripts expect of parent(). The heap frees the rest when asked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flash::avm2::support {

enum class XmlKind : uint8_t { Element, Attribute, Text, Comment, ProcessingInstruction };

// "element", "attribute", "text", "comment", "processing-instruction".
std::u16string_view XmlKindName(XmlKind kind);

struct XmlNamespace {
    std::optional<std::u16string> prefix;  // absent: not known (a Namespace made from a URI alone)
    std::u16string uri;

    bool operator==(const XmlNamespace&) const = default;
};

inline constexpr std::u16string_view kXmlNamespaceUri = u"http://www.w3.org/XML/1998/namespace";

struct XmlName {
    std::u16string uri;
    std::u16string localName;
    std::optional<std::u16string> prefix;  // the prefix the name was written with, when known

    // Names are equal when their URIs and local names are; prefixes do not count.
    bool SameAs(const XmlName& other) const { return uri == other.uri && localName == other.localName; }
};

// A name to look up: an absent URI matches any namespace, local name "*" any name.
struct XmlNameQuery {
    std::optional<std::u16string> uri;
    std::u16string localName = u"*";

    static XmlNameQuery Any() { return {}; }
    static XmlNameQuery Local(std::u16string_view localName) { return {std::nullopt, std::u16string(localName)}; }
};

class XmlHeap;

class XmlNode {
public:
    XmlKind kind = XmlKind::Text;
    XmlName name;          // Element, Attribute; a processing instruction's target as localName
    std::u16string value;  // Attribute, Text, Comment, ProcessingInstruction
    bool cdata = false;    // Text read from a CDATA section, written back as one
    XmlNode* parent = nullptr;
    std::vector<XmlNode*> children;             // Element
    std::vector<XmlNode*> attributes;           // Element
    std::vector<XmlNamespace> namespaces;       // Element: the declarations it makes
    uint32_t notifier = 0;  // the script layer's listener for changes in this tree; 0: none

    bool IsElement() const { return kind == XmlKind::Element; }
    bool Matches(const XmlNameQuery& query) const;

private:
    friend class XmlHeap;
    friend class XmlRef;
    uint32_t pins_ = 0;
    bool marked_ = false;
};

// Owns every node; Collect frees the nodes no pinned node reaches. Raw XmlNode pointers
// stay valid until the next Collect.
class XmlHeap {
public:
    XmlHeap();
    ~XmlHeap();
    XmlHeap(const XmlHeap&) = delete;
    XmlHeap& operator=(const XmlHeap&) = delete;

    XmlNode* Create(XmlKind kind);
    XmlNode* CreateText(std::u16string_view text);
    size_t Collect();  // returns how many nodes were freed
    size_t NodeCount() const { return nodes_.size(); }

private:
    std::vector<std::unique_ptr<XmlNode>> nodes_;
};

// Pins a node (and so its tree) across collections.
class XmlRef {
public:
    XmlRef() = default;
    XmlRef(XmlNode* node) : node_(node) { if (node_) ++node_->pins_; }  // NOLINT: implicit on purpose
    XmlRef(const XmlRef& other) : XmlRef(other.node_) {}
    XmlRef(XmlRef&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
    XmlRef& operator=(XmlRef other) noexcept {
        std::swap(node_, other.node_);
        return *this;
    }
    ~XmlRef() { if (node_) --node_->pins_; }

    XmlNode* get() const { return node_; }
    XmlNode* operator->() const { return node_; }
    XmlNode& operator*() const { return *node_; }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const XmlRef& other) const { return node_ == other.node_; }

private:
    XmlNode* node_ = nullptr;
};

// An XMLList: its items, and the object and property a list read from a property came
// from, so that assigning to an empty list adds to that object.
struct XmlList {
    std::vector<XmlRef> items;
    XmlRef targetObject;                       // an XML the list was read from, if any
    std::shared_ptr<XmlList> targetList;       // or an XMLList it was read from
    std::optional<XmlNameQuery> targetProperty;
    bool targetIsAttribute = false;

    size_t size() const { return items.size(); }
};

// An E4X failure: the reference player's error number and message.
struct XmlError {
    int code = 0;            // 0 for none
    std::u16string message;  // "XML parser failure: element is malformed."

    explicit operator bool() const { return code != 0; }
};

// The error with its message; first and second fill the names some messages carry.
XmlError MakeXmlError(int code, std::u16string_view first = {}, std::u16string_view second = {});

// The settings of the XML class.
struct XmlSettings {
    bool ignoreComments = true;
    bool ignoreProcessingInstructions = true;
    bool ignoreWhitespace = true;
    bool prettyPrinting = true;
    int prettyIndent = 2;
};

// A copy of the node and everything below it, without a parent.
XmlNode* DeepCopy(XmlHeap& heap, const XmlNode* node);

// The E4X equality of two nodes: kind, name, value, attributes in any order, children in order.
bool XmlEquals(const XmlNode* a, const XmlNode* b);

bool HasSimpleContent(const XmlNode* node);
bool HasSimpleContent(const XmlList& list);

// Namespaces in scope at the node: its own declarations, then those of its ancestors
// whose prefixes it does not redeclare.
std::vector<XmlNamespace> InScopeNamespaces(const XmlNode* node);

// The node's index among its parent's children; -1 without a parent or for an attribute.
long ChildIndex(const XmlNode* node);

// The E4X whitespace test used by ignoreWhitespace: space, tab, CR, LF.
bool IsXmlWhitespace(std::u16string_view text);

}  // namespace flash::avm2::support
