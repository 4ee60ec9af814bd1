/*
 * Turns E4X markup text into nodes on an XmlHeap with one forward pass of XmlReader over a UTF-16
 * view. Read dispatches on '<' to Markup, which hands off to the comment, CDATA, DOCTYPE,
 * processing-instruction, end-tag and start-tag readers, while other runs go to Text; every node
 * is attached through Add to the innermost open element or to the top-level list. Namespace
 * bindings live on scope_: each start tag pushes its declarations, and they are cut back to the
 * element's mark when it closes, so Resolve sees exactly the declarations in effect. Any error
 * throws ParseFailure, which ParseXmlFragment turns into a result with the error and no nodes.
 */
#include "flash/avm2/support/xml_parser.h"

#include <algorithm>

#include "flash/script_support/utf16.h"

namespace flash::avm2::support {

namespace {

// Carries an XmlError out of any depth of the reader; it is thrown only by Fail and caught only in
// ParseXmlFragment.
struct ParseFailure {
    XmlError error;
};

// Only the four XML white space characters; other Unicode spaces count as text.
bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameStart(char16_t c) {
    // Anything from U+00C0 up counts as a name start, with no finer Unicode table.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0xC0;
}

bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7; }

// Strips IsSpace characters at both ends and returns a view into s; an all-space string gives an
// empty view.
std::u16string_view Trim(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Entity and character references; one that does not parse stays as written.
std::u16string Decode(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        // A reference must close within 12 characters of the '&': "&amp;" has semi - i == 4 and is
        // read, while a '&' with no ';' near enough is copied as a plain '&' and scanning goes on
        // with the next character.
        size_t semi = s.find(';', i);
        if (semi == std::u16string_view::npos || semi - i > 12) {
            out += s[i];
            continue;
        }
        std::u16string_view ref = s.substr(i + 1, semi - i - 1);
        char32_t c = 0;
        bool ok = true;
        if (ref == u"lt") c = '<';
        else if (ref == u"gt") c = '>';
        else if (ref == u"amp") c = '&';
        else if (ref == u"quot") c = '"';
        else if (ref == u"apos") c = '\'';
        else if (ref.size() > 1 && ref[0] == '#') {
            // "&#65;" reads decimal digits and "&#x41;" hex; "&#;" fails the size check above and
            // "&#x;" leaves digits empty, so both stay as written.
            bool hex = ref[1] == 'x' || ref[1] == 'X';
            std::u16string_view digits = ref.substr(hex ? 2 : 1);
            ok = !digits.empty();
            for (char16_t d : digits) {
                int v = (d >= '0' && d <= '9') ? d - '0'
                        : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                        : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
                if (v < 0) {
                    ok = false;
                    break;
                }
                c = c * (hex ? 16 : 10) + v;
                // Checked after every digit, so a long run of digits stops before char32_t can
                // wrap.
                if (c > 0x10FFFF) {
                    ok = false;
                    break;
                }
            }
        } else {
            ok = false;
        }
        if (!ok) {
            out += s[i];
            continue;
        }
        script_support::AppendUtf16(out, c);
        // Jumps to the ';'; the loop's ++i then moves past it.
        i = semi;
    }
    return out;
}

// Attribute values: references decoded, white space characters read as spaces.
std::u16string DecodeAttribute(std::u16string_view s) {
    // Works on a copy so the white space mapping happens before decoding: a literal tab becomes a
    // space, but "&#9;" still decodes to a tab.
    std::u16string raw(s);
    for (char16_t& c : raw)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return Decode(raw);
}

class XmlReader {
public:
    XmlReader(XmlHeap& heap, std::u16string_view text, const XmlSettings& settings, std::u16string_view defaultNamespace,
              const XmlParseLimits& limits)
        : heap_(heap), t_(text), settings_(settings), defaultNamespace_(defaultNamespace), limits_(limits) {}

    // Each pass consumes at least one character, since Text stops only at a '<' and every Markup
    // branch moves past what it reads or fails.
    std::vector<XmlRef> Read() {
        while (i_ < t_.size()) {
            if (t_[i_] == '<')
                Markup();
            else
                Text();
        }
        // Text that ends with elements still open fails with error 1085, naming the innermost one
        // as its start tag wrote it.
        if (!open_.empty()) Fail(MakeXmlError(1085, open_.back().written));
        return std::move(top_);
    }

private:
    struct Open {
        XmlNode* node;
        std::u16string written;  // the name as the start tag wrote it
        // EndTag, or StartTag for an empty element, cuts scope_ back to this size, dropping the
        // element's own xmlns bindings.
        size_t scopeMark;        // bindings in effect before its declarations
    };

    [[noreturn]] void Fail(XmlError e) { throw ParseFailure{std::move(e)}; }
    [[noreturn]] void Fail(int code) { Fail(MakeXmlError(code)); }

    bool At(std::u16string_view s) const { return t_.substr(i_, s.size()) == s; }

    // Top-level nodes get no parent; the rest become the last child of the innermost open element.
    void Add(XmlNode* node) {
        if (open_.empty()) {
            top_.emplace_back(node);
        } else {
            node->parent = open_.back().node;
            open_.back().node->children.push_back(node);
        }
    }

    void AddText(std::u16string value, bool cdata) {
        // With ignoreWhitespace an all-white-space run is dropped, CDATA included, and other plain
        // text is trimmed after decoding: " a&#32;" decodes to " a " and is stored as "a".
        if (settings_.ignoreWhitespace) {
            if (IsXmlWhitespace(value)) return;
            if (!cdata) value = std::u16string(Trim(value));
        }
        XmlNode* node = heap_.CreateText(value);
        node->cdata = cdata;
        Add(node);
    }

    void Text() {
        // Text runs to the next '<' or to the end of the input, so a stray '>' stays in the text.
        size_t end = t_.find('<', i_);
        if (end == std::u16string_view::npos) end = t_.size();
        AddText(Decode(t_.substr(i_, end - i_)), false);
        i_ = end;
    }

    size_t FindOrFail(std::u16string_view what, size_t from, int code) {
        size_t at = t_.find(what, from);
        if (at == std::u16string_view::npos) Fail(code);
        return at;
    }

    void Markup() {
        // The "<!" and "<?" forms must be tested before StartTag, which would otherwise read "!--"
        // or "?xml" as a tag name. The offsets 4 and 9 are the lengths of "<!--" and "<![CDATA[";
        // an ignored comment must still be closed.
        if (At(u"<!--")) {
            size_t end = FindOrFail(u"-->", i_ + 4, 1094);
            if (!settings_.ignoreComments) {
                XmlNode* node = heap_.Create(XmlKind::Comment);
                node->value = std::u16string(t_.substr(i_ + 4, end - i_ - 4));
                Add(node);
            }
            i_ = end + 3;
        } else if (At(u"<![CDATA[")) {
            size_t end = FindOrFail(u"]]>", i_ + 9, 1091);
            // CDATA content is kept as written, without Decode; AddText may still drop it when it
            // is all white space.
            AddText(std::u16string(t_.substr(i_ + 9, end - i_ - 9)), true);
            i_ = end + 3;
        } else if (At(u"<!DOCTYPE")) {
            Doctype();
        } else if (At(u"<?")) {
            ProcessingInstruction();
        } else if (At(u"</")) {
            EndTag();
        } else {
            StartTag();
        }
    }

    void Doctype() {
        // Skip to the '>' that closes it, past an internal subset in brackets.
        int brackets = 0;
        // Starts just past "<!DOCTYPE" and counts only brackets, so a '>' inside "[...]" does not
        // end it; input that never closes fails with 1093.
        for (size_t k = i_ + 9; k < t_.size(); ++k) {
            char16_t c = t_[k];
            if (c == '[') ++brackets;
            else if (c == ']') --brackets;
            else if (c == '>' && brackets <= 0) {
                i_ = k + 1;
                return;
            }
        }
        Fail(1093);
    }

    void ProcessingInstruction() {
        size_t start = i_ + 2;
        size_t k = start;
        while (k < t_.size() && IsNameChar(t_[k])) ++k;
        std::u16string_view target = t_.substr(start, k - start);
        bool declaration = target == u"xml";
        size_t end = t_.find(u"?>", k);
        // A missing "?>" fails before the target is checked, with a separate code for the xml
        // declaration.
        if (end == std::u16string_view::npos) Fail(declaration ? 1092 : 1097);
        // The reference player skips an ignored instruction without reading its target.
        if (target.empty() && !settings_.ignoreProcessingInstructions) Fail(1090);
        // The xml declaration is never kept as a node, whatever the settings.
        if (!declaration && !settings_.ignoreProcessingInstructions) {
            XmlNode* node = heap_.Create(XmlKind::ProcessingInstruction);
            node->name.localName = std::u16string(target);
            size_t body = k;
            while (body < end && IsSpace(t_[body])) ++body;
            node->value = std::u16string(t_.substr(body, end - body));
            Add(node);
        }
        i_ = end + 2;
    }

    std::u16string ReadName() {
        size_t start = i_;
        // Unlike ReadTagName, an attribute name must start with a name-start character and stops
        // at the first non-name character.
        if (i_ >= t_.size() || !IsNameStart(t_[i_])) Fail(1090);
        while (i_ < t_.size() && IsNameChar(t_[i_])) ++i_;
        return std::u16string(t_.substr(start, i_ - start));
    }

    // The reference player takes a tag's name as written, up to what ends it, without
    // asking whether it is a valid name ("<@a>" makes an element named "@a").
    std::u16string ReadTagName() {
        size_t start = i_;
        // Stops at white space, '>', '/', '<', '=' or a quote; an empty name, as in "<>" or "</>",
        // fails with 1090.
        auto ends = [](char16_t c) { return IsSpace(c) || c == '>' || c == '/' || c == '<' || c == '=' || c == '"' || c == '\''; };
        while (i_ < t_.size() && !ends(t_[i_])) ++i_;
        if (i_ == start) Fail(1090);
        return std::u16string(t_.substr(start, i_ - start));
    }

    void SkipSpace() {
        while (i_ < t_.size() && IsSpace(t_[i_])) ++i_;
    }

    void EndTag() {
        i_ += 2;
        std::u16string name = ReadTagName();
        SkipSpace();
        // Only white space may follow the name before the '>'.
        if (i_ >= t_.size() || t_[i_] != '>') Fail(1090);
        ++i_;
        if (open_.empty()) Fail(1088);  // an end tag after the last element closed
        // Names are compared as written, prefix included, so "<p:a></q:a>" fails even when p and q
        // bind the same URI.
        if (open_.back().written != name) Fail(MakeXmlError(1085, open_.back().written));
        scope_.resize(open_.back().scopeMark);
        open_.pop_back();
    }

    struct RawAttribute {
        std::u16string name;
        std::u16string value;
    };

    static void SplitName(const std::u16string& written, std::u16string& prefix, std::u16string& local, bool& hasPrefix) {
        // Only the first colon splits; CheckQName is what rejects names with more.
        size_t colon = written.find(':');
        hasPrefix = colon != std::u16string::npos;
        prefix = hasPrefix ? written.substr(0, colon) : std::u16string();
        local = hasPrefix ? written.substr(colon + 1) : written;
    }

    void CheckQName(const std::u16string& written) {
        size_t colon = written.find(':');
        if (colon == std::u16string::npos) return;
        // "a:b" passes and a name without a colon is left alone; ":a", "a:" and "a:b:c" fail with
        // 1084.
        if (colon == 0 || colon + 1 == written.size() || written.find(':', colon + 1) != std::u16string::npos)
            Fail(MakeXmlError(1084, written));
    }

    // Bindings in effect are kept on a stack of their own, so that resolving a prefix
    // does not walk up a deep tree.
    std::optional<std::u16string> Resolve(const std::u16string& prefix) const {
        // "xml" is always bound and no declaration changes it. The search runs from the newest
        // binding, so an inner declaration hides an outer one and a later one on the same element
        // wins; an empty prefix falls back to defaultNamespace_ only when no xmlns declaration is
        // in scope.
        if (prefix == u"xml") return std::u16string(kXmlNamespaceUri);
        for (auto it = scope_.rbegin(); it != scope_.rend(); ++it)
            if (it->prefix && *it->prefix == prefix) return it->uri;
        if (prefix.empty()) return std::u16string(defaultNamespace_);
        return std::nullopt;
    }

    void StartTag() {
        ++i_;
        std::u16string written = ReadTagName();
        std::vector<RawAttribute> raw;
        bool empty = false;
        for (;;) {
            // before lets the check below require white space ahead of each attribute: "<a
            // b='1'c='2'>" fails with 1090.
            size_t before = i_;
            SkipSpace();
            // Input that ends inside a start tag fails with 1096.
            if (i_ >= t_.size()) Fail(1096);
            if (t_[i_] == '>') {
                ++i_;
                break;
            }
            if (At(u"/>")) {
                i_ += 2;
                empty = true;
                break;
            }
            if (i_ == before) Fail(1090);  // attributes are set apart by white space
            RawAttribute a;
            a.name = ReadName();
            SkipSpace();
            if (i_ >= t_.size() || t_[i_] != '=') Fail(1090);
            ++i_;
            SkipSpace();
            if (i_ >= t_.size() || (t_[i_] != '"' && t_[i_] != '\'')) Fail(1090);
            char16_t quote = t_[i_++];
            // The value runs to the next matching quote, so the other quote character may appear
            // inside it.
            size_t end = t_.find(quote, i_);
            if (end == std::u16string_view::npos) Fail(1095);
            a.value = DecodeAttribute(t_.substr(i_, end - i_));
            i_ = end + 1;
            raw.push_back(std::move(a));
        }
        // open_.size() is the number of enclosing elements; with the default maxDepth of 10000, an
        // element inside 10000 open ones fails with 1090.
        if (open_.size() >= limits_.maxDepth) Fail(1090);

        XmlNode* element = heap_.Create(XmlKind::Element);
        // Declarations are gathered and pushed onto scope_ before the element's own name is
        // resolved, so "<p:a xmlns:p='u'>" resolves p through its own attribute; they never become
        // attribute nodes.
        size_t scopeMark = scope_.size();
        for (const RawAttribute& a : raw) {
            if (a.name == u"xmlns") {
                element->namespaces.push_back({std::u16string(), a.value});
            } else if (a.name.compare(0, 6, u"xmlns:") == 0) {
                // "xmlns:" with nothing after the colon fails here with 1084.
                CheckQName(a.name);
                element->namespaces.push_back({a.name.substr(6), a.value});
            }
        }
        scope_.insert(scope_.end(), element->namespaces.begin(), element->namespaces.end());
        CheckQName(written);
        std::u16string prefix, local;
        bool hasPrefix = false;
        SplitName(written, prefix, local, hasPrefix);
        auto uri = Resolve(prefix);
        // An unknown prefix fails with 1083, given the prefix and the full name.
        if (!uri) Fail(MakeXmlError(1083, prefix, written));
        element->name = {*uri, local, prefix};
        for (const RawAttribute& a : raw) {
            if (a.name == u"xmlns" || a.name.compare(0, 6, u"xmlns:") == 0) continue;
            CheckQName(a.name);
            std::u16string aprefix, alocal;
            bool ahasPrefix = false;
            SplitName(a.name, aprefix, alocal, ahasPrefix);
            // An unprefixed attribute gets an empty URI, never defaultNamespace_ or a default
            // xmlns.
            std::u16string auri;
            if (ahasPrefix) {
                auto resolved = Resolve(aprefix);
                if (!resolved) Fail(MakeXmlError(1083, aprefix, a.name));
                auri = *resolved;
            }
            XmlName name{auri, alocal, aprefix};
            // A repeated attribute keeps the last value given.
            auto same = std::find_if(element->attributes.begin(), element->attributes.end(),
                                     [&](const XmlNode* x) { return x->name.SameAs(name); });
            // Matching uses SameAs on the resolved names, so two written names that resolve alike
            // count as one attribute.
            if (same != element->attributes.end()) {
                (*same)->value = a.value;
                continue;
            }
            XmlNode* attribute = heap_.Create(XmlKind::Attribute);
            attribute->name = std::move(name);
            attribute->value = a.value;
            attribute->parent = element;
            element->attributes.push_back(attribute);
        }
        // Added before it is pushed on open_, so the element becomes a child of its parent, not of
        // itself.
        Add(element);
        // An empty element closes at once, so its bindings leave scope_ here instead of in EndTag.
        if (empty)
            scope_.resize(scopeMark);
        else
            open_.push_back({element, std::move(written), scopeMark});
    }

    XmlHeap& heap_;
    std::u16string_view t_;
    const XmlSettings& settings_;
    std::u16string_view defaultNamespace_;
    const XmlParseLimits& limits_;
    size_t i_ = 0;
    std::vector<Open> open_;
    std::vector<XmlNamespace> scope_;
    std::vector<XmlRef> top_;
};

}  // namespace

XmlParseResult ParseXmlFragment(XmlHeap& heap, std::u16string_view text, const XmlSettings& settings,
                                std::u16string_view defaultNamespace, const XmlParseLimits& limits) {
    XmlParseResult result;
    try {
        // A new reader per call, so position, stacks and node list all start empty.
        result.nodes = XmlReader(heap, text, settings, defaultNamespace, limits).Read();
    } catch (const ParseFailure& f) {
        result.error = f.error;
        // On failure no nodes are returned, not even those made before the error.
        result.nodes.clear();
    }
    return result;
}

XmlValueResult ParseXmlValue(XmlHeap& heap, std::u16string_view text, const XmlSettings& settings,
                             std::u16string_view defaultNamespace, const XmlParseLimits& limits) {
    XmlValueResult result;
    XmlParseResult parsed = ParseXmlFragment(heap, text, settings, defaultNamespace, limits);
    if (parsed.error) {
        result.error = parsed.error;
        return result;
    }
    size_t elements = std::count_if(parsed.nodes.begin(), parsed.nodes.end(), [](const XmlRef& n) { return n->IsElement(); });
    // Only elements are counted against each other: "<!--c--><a/>" yields a, "x<a/>" yields a and
    // drops the text, "<a/><b/>" fails, and "x<!--c-->" fails as two nodes with no element.
    if (elements > 1 || (elements == 0 && parsed.nodes.size() > 1)) {
        result.error = MakeXmlError(1088);
        return result;
    }
    if (elements == 1) {
        for (const XmlRef& n : parsed.nodes)
            if (n->IsElement()) result.node = n;
    } else if (parsed.nodes.size() == 1) {
        result.node = parsed.nodes[0];
    } else {
        // Empty input, or input whose nodes the settings all dropped, gives an empty text node
        // instead of no node.
        result.node = heap.CreateText(u"");
    }
    return result;
}

}  // namespace flash::avm2::support
