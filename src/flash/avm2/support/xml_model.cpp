// Trees built by scripts may be deeper than the native stack allows recursion, so every
// walk here keeps its own stack.
#include "flash/avm2/support/xml_model.h"

#include <algorithm>
#include <utility>

namespace flash::avm2::support {

// Codes not listed get an empty message but keep their code, so the result still tests true.
XmlError MakeXmlError(int code, std::u16string_view first, std::u16string_view second) {
    XmlError e;
    e.code = code;
    std::u16string a(first), b(second);
    switch (code) {
        case 1083: e.message = u"The prefix \"" + a + u"\" for element \"" + b + u"\" is not bound."; break;
        case 1084:
            e.message = u"Element or attribute (\"" + a + u"\") do not match QName production: QName::=(NCName':')?NCName.";
            break;
        case 1085:
            e.message = u"The element type \"" + a + u"\" must be terminated by the matching end-tag \"</" + a + u">\".";
            break;
        case 1087: e.message = u"Assignment to indexed XML is not allowed."; break;
        case 1088: e.message = u"The markup in the document following the root element must be well-formed."; break;
        case 1090: e.message = u"XML parser failure: element is malformed."; break;
        case 1091: e.message = u"XML parser failure: Unterminated CDATA section."; break;
        case 1092: e.message = u"XML parser failure: Unterminated XML declaration."; break;
        case 1093: e.message = u"XML parser failure: Unterminated DOCTYPE declaration."; break;
        case 1094: e.message = u"XML parser failure: Unterminated comment."; break;
        case 1095: e.message = u"XML parser failure: Unterminated attribute."; break;
        case 1096: e.message = u"XML parser failure: Unterminated element."; break;
        case 1097: e.message = u"XML parser failure: Unterminated processing instruction."; break;
        case 1118: e.message = u"Illegal cyclical loop between nodes."; break;
        default: break;
    }
    return e;
}

std::u16string_view XmlKindName(XmlKind kind) {
    switch (kind) {
        case XmlKind::Element: return u"element";
        case XmlKind::Attribute: return u"attribute";
        case XmlKind::Text: return u"text";
        case XmlKind::Comment: return u"comment";
        case XmlKind::ProcessingInstruction: return u"processing-instruction";
    }
    // Reached only for a value outside the enumerators.
    return u"text";
}

bool XmlNode::Matches(const XmlNameQuery& query) const {
    // Text, comments and processing instructions have no name here, so only a query with local
    // name "*" and no URI matches them.
    bool named = kind == XmlKind::Element || kind == XmlKind::Attribute;
    if (query.localName != u"*" && !(named && name.localName == query.localName)) return false;
    if (query.uri && !(named && name.uri == *query.uri)) return false;
    return true;
}

XmlHeap::XmlHeap() = default;
XmlHeap::~XmlHeap() = default;

// The heap keeps ownership; the pointer returned is not pinned, so a Collect before the caller
// pins or links it frees the node.
XmlNode* XmlHeap::Create(XmlKind kind) {
    nodes_.push_back(std::make_unique<XmlNode>());
    nodes_.back()->kind = kind;
    return nodes_.back().get();
}

XmlNode* XmlHeap::CreateText(std::u16string_view text) {
    XmlNode* node = Create(XmlKind::Text);
    node->value = std::u16string(text);
    return node;
}

// Mark and sweep: every pinned node is a root, and marking follows parent, child and attribute
// links. A pinned leaf therefore keeps its whole tree, ancestors included.
size_t XmlHeap::Collect() {
    std::vector<XmlNode*> stack;
    for (const auto& node : nodes_)
        if (node->pins_ > 0) stack.push_back(node.get());
    while (!stack.empty()) {
        XmlNode* node = stack.back();
        stack.pop_back();
        if (node->marked_) continue;
        node->marked_ = true;
        if (node->parent && !node->parent->marked_) stack.push_back(node->parent);
        for (XmlNode* c : node->children)
            if (!c->marked_) stack.push_back(c);
        for (XmlNode* a : node->attributes)
            if (!a->marked_) stack.push_back(a);
    }
    size_t before = nodes_.size();
    // partition is not stable, so the order of nodes_ changes; erasing the unique_ptrs frees the
    // unmarked nodes, and raw pointers to them then dangle.
    auto live = std::partition(nodes_.begin(), nodes_.end(), [](const auto& n) { return n->marked_; });
    nodes_.erase(live, nodes_.end());
    // Marks are cleared so the next Collect starts from unmarked nodes.
    for (const auto& node : nodes_) node->marked_ = false;
    return before - nodes_.size();
}

XmlNode* DeepCopy(XmlHeap& heap, const XmlNode* node) {
    // Copies kind, name, value, the CDATA flag and the declarations, plus each attribute's name
    // and value. The notifier is not copied, so the copy starts with none.
    auto copyOne = [&](const XmlNode* from, XmlNode* parent) {
        XmlNode* to = heap.Create(from->kind);
        to->name = from->name;
        to->value = from->value;
        to->cdata = from->cdata;
        to->namespaces = from->namespaces;
        to->parent = parent;
        for (const XmlNode* a : from->attributes) {
            XmlNode* copy = heap.Create(XmlKind::Attribute);
            copy->name = a->name;
            copy->value = a->value;
            copy->parent = to;
            to->attributes.push_back(copy);
        }
        return to;
    };
    XmlNode* root = copyOne(node, nullptr);
    // An explicit stack of (source, copy) pairs instead of recursion; children are appended to
    // their copied parent in order, so sibling order holds even though subtrees are visited last
    // in, first out.
    std::vector<std::pair<const XmlNode*, XmlNode*>> stack{{node, root}};
    while (!stack.empty()) {
        auto [from, to] = stack.back();
        stack.pop_back();
        for (const XmlNode* child : from->children) {
            XmlNode* copy = copyOne(child, to);
            to->children.push_back(copy);
            // Leaves have nothing below them and are not pushed.
            if (!child->children.empty()) stack.emplace_back(child, copy);
        }
    }
    return root;
}

namespace {

bool SameShallow(const XmlNode* a, const XmlNode* b) {
    if (a->kind != b->kind) return false;
    // Elements and attributes compare by URI and local name, ignoring prefixes; a processing
    // instruction compares its target.
    if ((a->kind == XmlKind::Element || a->kind == XmlKind::Attribute) && !a->name.SameAs(b->name)) return false;
    if (a->kind == XmlKind::ProcessingInstruction && a->name.localName != b->name.localName) return false;
    // All kinds but Element end here on their value. Elements compare no value, only attribute and
    // child counts and then attributes in any order.
    if (a->kind != XmlKind::Element) return a->value == b->value;
    if (a->attributes.size() != b->attributes.size() || a->children.size() != b->children.size()) return false;
    for (const XmlNode* x : a->attributes) {
        bool found = std::any_of(b->attributes.begin(), b->attributes.end(), [&](const XmlNode* y) {
            return x->name.SameAs(y->name) && x->value == y->value;
        });
        if (!found) return false;
    }
    return true;
}

}  // namespace

// Children are not compared here but pushed as pairs. For elements, SameShallow has already
// checked that the child counts agree.
bool XmlEquals(const XmlNode* a, const XmlNode* b) {
    std::vector<std::pair<const XmlNode*, const XmlNode*>> stack{{a, b}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        // The same node on both sides needs no further walk.
        if (x == y) continue;
        if (!SameShallow(x, y)) return false;
        for (size_t k = 0; k < x->children.size(); ++k) stack.emplace_back(x->children[k], y->children[k]);
    }
    return true;
}

bool HasSimpleContent(const XmlNode* node) {
    // Attributes and text have no children and count as simple; an element is simple while none of
    // its children is an element.
    if (node->kind == XmlKind::Comment || node->kind == XmlKind::ProcessingInstruction) return false;
    return std::none_of(node->children.begin(), node->children.end(), [](const XmlNode* c) { return c->IsElement(); });
}

bool HasSimpleContent(const XmlList& list) {
    // An empty list is simple. A single item is judged as a node, so one comment is not simple,
    // while several items are simple when none is an element, comments included.
    if (list.items.empty()) return true;
    if (list.items.size() == 1) return HasSimpleContent(list.items[0].get());
    return std::none_of(list.items.begin(), list.items.end(), [](const XmlRef& r) { return r->IsElement(); });
}

std::vector<XmlNamespace> InScopeNamespaces(const XmlNode* node) {
    std::vector<XmlNamespace> out;
    // Walks from the node up to the root, so nearer declarations are seen first and hide a farther
    // one with the same prefix. Absent prefixes compare equal to one another, so only the nearest
    // declaration without a prefix is kept.
    for (const XmlNode* n = node; n; n = n->parent) {
        for (const XmlNamespace& ns : n->namespaces) {
            bool shadowed = std::any_of(out.begin(), out.end(), [&](const XmlNamespace& o) { return o.prefix == ns.prefix; });
            if (!shadowed) out.push_back(ns);
        }
    }
    return out;
}

long ChildIndex(const XmlNode* node) {
    // The linear search also gives -1 when the parent link points to a node whose child list does
    // not hold this one.
    if (!node->parent || node->kind == XmlKind::Attribute) return -1;
    const auto& siblings = node->parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), node);
    return it == siblings.end() ? -1 : static_cast<long>(it - siblings.begin());
}

bool IsXmlWhitespace(std::u16string_view text) {
    // An empty string counts as whitespace.
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace flash::avm2::support
