/*
 * Turns XML nodes and lists into text, in the manner of E4X toXMLString and toString. XmlWriter
 * walks a tree with an explicit stack of frames rather than recursion. Each element frame keeps a
 * Bindings mark, so the xmlns bindings its open tag declares stay in effect for its children and
 * are dropped when its close tag is written. OpenTag picks which declarations to write,
 * PrefixForName gives each name a prefix that is in effect, and Leaf writes every other kind of
 * node. The public functions at the end choose between markup and plain text.
 */
#include "flash/avm2/support/xml_output.h"

#include <algorithm>
#include <cstdint>

namespace flash::avm2::support {
namespace {

// Strips only space, tab, CR and LF from both ends, so " a\n" gives "a" and an all-space string
// gives an empty view.
std::u16string_view TrimXmlSpace(std::u16string_view s) {
    auto space = [](char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The prefix -> URI bindings in effect, nearest declaration last.
class Bindings {
public:
    size_t Mark() const { return list_.size(); }
    // Cuts both vectors to the same length so that made_ stays parallel to list_.
    void Release(size_t mark) {
        list_.resize(mark);
        made_.resize(mark);
    }
    // made: a default namespace the writer chose for a name without a prefix, which is
    // no declaration of the tree.
    void Declare(const XmlNamespace& ns, bool made = false) {
        list_.push_back(ns);
        made_.push_back(made);
    }

    // end: only the first `end` bindings count (those of the ancestors).
    std::optional<std::u16string> UriOf(const std::u16string& prefix, size_t end = SIZE_MAX) const {
        // Scans from the nearest binding backwards, so an inner redeclaration of a prefix hides an
        // outer one; an empty list gives nullopt.
        for (size_t i = std::min(end, list_.size()); i-- > 0;)
            if (list_[i].prefix && *list_[i].prefix == prefix) return list_[i].uri;
        return std::nullopt;
    }
    // The same, for the tree's own declarations only.
    std::optional<std::u16string> DeclaredUriOf(const std::u16string& prefix) const {
        // Skips the writer's own defaults, so a default it chose is never mistaken for one the
        // tree declared.
        for (size_t i = list_.size(); i-- > 0;)
            if (!made_[i] && list_[i].prefix && *list_[i].prefix == prefix) return list_[i].uri;
        return std::nullopt;
    }

    // A prefix in effect for the URI, the preferred one first.
    std::optional<std::u16string> PrefixFor(const std::u16string& uri, const std::optional<std::u16string>& preferred,
                                            size_t end = SIZE_MAX) const {
        end = std::min(end, list_.size());
        // The preferred prefix wins only if it still resolves to the URI within the first `end`
        // bindings.
        if (preferred && UriOf(*preferred, end) == uri) return preferred;
        for (size_t i = end; i-- > 0;) {
            const XmlNamespace& b = list_[i];
            if (!b.prefix || b.uri != uri) continue;
            // A prefix is returned only if no later binding shadows it: with [a->u1, a->u2],
            // asking for u1 finds a->u1, but "a" now resolves to u2, so the result is nullopt.
            if (UriOf(*b.prefix, end) == uri) return b.prefix;
        }
        return std::nullopt;
    }

private:
    std::vector<XmlNamespace> list_;
    std::vector<bool> made_;
};

class XmlWriter {
public:
    XmlWriter(const XmlSettings& settings) : settings_(settings) {}

    std::u16string Write(const XmlNode* root) {
        // next is the index of the child to write next, mark is the Bindings size before the open
        // tag, and qname is kept for the close tag.
        struct Frame {
            const XmlNode* node;
            size_t next = 0;
            int indent = 0;
            size_t mark = 0;
            bool indentChildren = false;
            std::u16string qname;
        };
        std::vector<Frame> stack;
        auto start = [&](const XmlNode* node, int indent, bool top) {
            if (node->kind != XmlKind::Element) {
                Leaf(node, indent);
                return;
            }
            Frame f{node, 0, indent, bindings_.Mark()};
            f.qname = OpenTag(node, indent, top);
            // An element with no children is closed at once with "/>" and its bindings are
            // released without pushing a frame.
            if (node->children.empty()) {
                out_ += u"/>";
                bindings_.Release(f.mark);
                return;
            }
            out_ += u'>';
            // Children go on their own lines only when pretty printing and the content is not a
            // single text node, so <a>hi</a> stays on one line.
            f.indentChildren = settings_.prettyPrinting &&
                               (node->children.size() > 1 || node->children[0]->kind != XmlKind::Text);
            stack.push_back(std::move(f));
        };
        start(root, 0, true);
        while (!stack.empty()) {
            // f is not used after start() runs, because start may push_back and move the stack's
            // storage.
            Frame& f = stack.back();
            if (f.next < f.node->children.size()) {
                const XmlNode* child = f.node->children[f.next++];
                // A negative prettyIndent counts as 0; with 2, children sit at 2, grandchildren at
                // 4.
                int childIndent = f.indentChildren ? f.indent + std::max(0, settings_.prettyIndent) : 0;
                if (f.indentChildren) out_ += u'\n';
                start(child, childIndent, false);
                continue;
            }
            if (f.indentChildren) {
                out_ += u'\n';
                out_.append(static_cast<size_t>(f.indent), u' ');
            }
            out_ += u"</" + f.qname + u">";
            bindings_.Release(f.mark);
            stack.pop_back();
        }
        // out_ is moved out, so each writer serves a single Write; XmlToXmlString builds a new one
        // for every call.
        return std::move(out_);
    }

private:
    void Indent(int indent) {
        if (settings_.prettyPrinting) out_.append(static_cast<size_t>(indent), u' ');
    }

    void Leaf(const XmlNode* node, int indent) {
        Indent(indent);
        switch (node->kind) {
            case XmlKind::Text:
                if (node->cdata) {
                    out_ += u"<![CDATA[" + node->value + u"]]>";
                } else {
                    // Pretty printing trims the text at both ends; CDATA sections are always
                    // written verbatim.
                    out_ += EscapeElementValue(settings_.prettyPrinting ? TrimXmlSpace(node->value)
                                                                         : std::u16string_view(node->value));
                }
                break;
            case XmlKind::Attribute:
                // An attribute written on its own gives only its escaped value, with no name or
                // quotes.
                out_ += EscapeAttributeValue(node->value);
                break;
            case XmlKind::Comment:
                out_ += u"<!--" + node->value + u"-->";
                break;
            case XmlKind::ProcessingInstruction:
                out_ += u"<?" + node->name.localName + u" " + node->value + u"?>";
                break;
            case XmlKind::Element:
                break;
        }
    }

    std::u16string Qualified(const std::u16string& prefix, const std::u16string& local) {
        return prefix.empty() ? local : prefix + u":" + local;
    }

    // A prefix not bound to anything in effect, for a namespace that needs one.
    std::u16string FreshPrefix(const std::vector<XmlNamespace>& declarations) {
        // The reference player's made-up prefixes: "aaa", "aab", ... "zzz", then longer.
        for (int n = 0;; ++n) {
            std::u16string candidate;
            // Letters are added from the right: n=0 gives "aaa", n=1 "aab", n=26 "aba", and
            // n=17576 gives "baaa", because a digit is still left after three letters.
            for (int k = n, letters = 0; letters < 3 || k > 0; k /= 26, ++letters)
                candidate.insert(candidate.begin(), static_cast<char16_t>(u'a' + k % 26));
            // A candidate is rejected if it is bound anywhere in effect or is already among this
            // tag's pending declarations.
            bool used = bindings_.UriOf(candidate).has_value() ||
                        std::any_of(declarations.begin(), declarations.end(),
                                    [&](const XmlNamespace& d) { return d.prefix == candidate; });
            if (!used) return candidate;
        }
    }

    // Makes sure the name's namespace has a prefix in effect, declaring one if needed.
    // The reference player looks among the ancestors' bindings before the element's own
    // and lets attributes take the default namespace too; its text keeps those choices.
    std::u16string PrefixForName(const XmlName& name, bool element, std::vector<XmlNamespace>& declarations,
                                 size_t ancestors) {
        // A name in no namespace needs no prefix; an attribute returns at once.
        if (name.uri.empty()) {
            if (!element) return {};
            // An unqualified element needs the default namespace to be the empty one; the
            // reference player resets only a default the tree declares.
            auto def = bindings_.DeclaredUriOf(u"");
            // The reset to xmlns="" is written only when a default declared by the tree binds a
            // non-empty URI.
            if (def && !def->empty()) {
                XmlNamespace reset{std::u16string(), std::u16string()};
                declarations.push_back(reset);
                bindings_.Declare(reset);
            }
            return {};
        }
        if (element)
            if (auto prefix = bindings_.PrefixFor(name.uri, name.prefix, ancestors)) return *prefix;
        if (auto prefix = bindings_.PrefixFor(name.uri, name.prefix)) return *prefix;
        std::u16string prefix;
        // A preferred prefix that is unbound is kept; an element's empty preferred prefix
        // redeclares the default; a prefixless name takes the default while it is unbound or
        // empty; anything else gets a fresh prefix.
        if (name.prefix && !bindings_.UriOf(*name.prefix))
            prefix = *name.prefix;
        else if (name.prefix && element && name.prefix->empty())
            prefix = u"";
        // A namespace without prefix becomes the default namespace while the default is
        // still free.
        else if (!name.prefix && bindings_.UriOf(u"").value_or(u"").empty())
            prefix = u"";
        else
            prefix = FreshPrefix(declarations);
        XmlNamespace ns{prefix, name.uri};
        declarations.push_back(ns);
        // The binding is marked as the writer's own only when it chose the default for a name that
        // had no prefix.
        bindings_.Declare(ns, !name.prefix && prefix.empty());
        return prefix;
    }

    std::u16string OpenTag(const XmlNode* node, int indent, bool top) {
        Indent(indent);
        // The top element declares every namespace in scope so that its text stands alone; nested
        // elements declare only their own.
        std::vector<XmlNamespace> candidates = top ? InScopeNamespaces(node) : node->namespaces;
        std::vector<XmlNamespace> declarations;
        for (const XmlNamespace& ns : candidates) {
            if (!ns.prefix) continue;
            if (bindings_.UriOf(*ns.prefix) == ns.uri) continue;  // the same binding is in effect already
            declarations.push_back(ns);
        }
        // Bindings below this mark are those of the ancestors; the element's own declarations are
        // pushed above it.
        size_t ancestors = bindings_.Mark();
        for (const XmlNamespace& ns : declarations) bindings_.Declare(ns);
        std::u16string qname = Qualified(PrefixForName(node->name, true, declarations, ancestors), node->name.localName);
        out_ += u'<';
        out_ += qname;
        std::vector<std::u16string> attributeNames;
        // Attribute names are resolved before anything is written, because PrefixForName may add
        // declarations, and all xmlns attributes come after the ordinary ones.
        for (const XmlNode* a : node->attributes)
            attributeNames.push_back(Qualified(PrefixForName(a->name, false, declarations, ancestors), a->name.localName));
        for (size_t k = 0; k < node->attributes.size(); ++k)
            out_ += u" " + attributeNames[k] + u"=\"" + EscapeAttributeValue(node->attributes[k]->value) + u"\"";
        for (const XmlNamespace& ns : declarations) {
            // Every entry has a prefix: those from candidates passed the check above and those
            // from PrefixForName are made with one. An empty prefix writes a plain xmlns.
            out_ += ns.prefix->empty() ? u" xmlns" : u" xmlns:" + *ns.prefix;
            out_ += u"=\"" + EscapeAttributeValue(ns.uri) + u"\"";
        }
        return qname;
    }

    const XmlSettings& settings_;
    Bindings bindings_;
    std::u16string out_;
};

}  // namespace

// Only &, < and > are escaped; quotes pass through unchanged.
std::u16string EscapeElementValue(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
            case '&': out += u"&amp;"; break;
            case '<': out += u"&lt;"; break;
            case '>': out += u"&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

// Newline, CR and tab become character references so that they survive attribute-value
// normalization when read back; > is left as it is.
std::u16string EscapeAttributeValue(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
            case '"': out += u"&quot;"; break;
            case '&': out += u"&amp;"; break;
            case '<': out += u"&lt;"; break;
            case '\n': out += u"&#xA;"; break;
            case '\r': out += u"&#xD;"; break;
            case '\t': out += u"&#x9;"; break;
            default: out += c;
        }
    }
    return out;
}

std::u16string XmlToXmlString(const XmlNode* node, const XmlSettings& settings) {
    return XmlWriter(settings).Write(node);
}

std::u16string XmlToString(const XmlNode* node, const XmlSettings& settings) {
    // Text and attribute nodes give their raw value, unescaped.
    if (node->kind == XmlKind::Text || node->kind == XmlKind::Attribute) return node->value;
    if (!HasSimpleContent(node)) return XmlToXmlString(node, settings);
    std::u16string out;
    // With simple content, only the text children are joined; comments and processing instructions
    // are dropped.
    for (const XmlNode* child : node->children)
        if (child->kind == XmlKind::Text) out += child->value;
    return out;
}

std::u16string XmlListToXmlString(const XmlList& list, const XmlSettings& settings) {
    std::u16string out;
    // An empty list gives an empty string; items are joined by single newlines.
    for (size_t k = 0; k < list.items.size(); ++k) {
        if (k) out += u'\n';  // the reference player puts every item on a line of its own
        out += XmlToXmlString(list.items[k].get(), settings);
    }
    return out;
}

std::u16string XmlListToString(const XmlList& list, const XmlSettings& settings) {
    if (!HasSimpleContent(list)) return XmlListToXmlString(list, settings);
    std::u16string out;
    for (const XmlRef& item : list.items)
        if (item->kind != XmlKind::Comment && item->kind != XmlKind::ProcessingInstruction)
            out += XmlToString(item.get(), settings);
    return out;
}

}  // namespace flash::avm2::support
