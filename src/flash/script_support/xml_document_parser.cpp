/*
 * Reads UTF-16 XML text in one forward pass into a flat node table. Run hands each position to
 * Markup at a '<' and to Text elsewhere. Those steps add element and text nodes through Add, which
 * appends to result_.nodes and links the new index under the innermost open element or at the top.
 * open_ holds the indices of elements started but not yet closed: StartTag pushes onto it and
 * EndTag pops it. Fail records only the first problem and reading goes on, except that the node or
 * depth limit sets kXmlTooDeep, which stops Run.
 */
#include "flash/script_support/xml_document_parser.h"

#include "flash/script_support/utf16.h"

namespace flash::script_support {
namespace {

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// substr clips the view at the end of the text, so a prefix that runs past the end compares
// unequal.
bool StartsWith(std::u16string_view text, size_t at, std::u16string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

// The text with the five named entities and numeric references replaced; anything
// else that starts with & stays as written.
std::u16string Unescape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        // Only a ';' close enough to the '&' ends a reference, so a stray '&' cannot pull in a
        // long run of text. For example, '&amp;' has end - i = 4 and is decoded, while a body
        // longer than 11 characters is kept as written.
        size_t end = text.find(u';', i + 1);
        if (end == std::u16string_view::npos || end - i > 12) {
            out += text[i];
            continue;
        }
        std::u16string_view entity = text.substr(i + 1, end - i - 1);
        // Names match case-sensitively. The value 0 means no named entity, since none of the five
        // maps to U+0000.
        char16_t named = entity == u"lt" ? u'<' : entity == u"gt" ? u'>' : entity == u"amp" ? u'&'
                       : entity == u"quot" ? u'"' : entity == u"apos" ? u'\'' : 0;
        if (named) {
            out += named;
            i = end;
            continue;
        }
        // '&#65;' reads decimal digits to 65 and '&#x41;' reads hex digits to 0x41; both give 'A'.
        // ok starts false for '&#x;', so a reference with no digits is kept as written.
        if (entity.size() > 1 && entity[0] == u'#') {
            bool hex = entity[1] == u'x' || entity[1] == u'X';
            uint32_t code = 0;
            bool ok = entity.size() > (hex ? 2u : 1u);
            for (size_t k = hex ? 2 : 1; k < entity.size() && ok; ++k) {
                char16_t c = entity[k];
                int d = c >= u'0' && c <= u'9' ? c - u'0'
                      : hex && c >= u'a' && c <= u'f' ? c - u'a' + 10
                      : hex && c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
                if (d < 0) ok = false;
                else code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
                // Checked after each digit, so a digit run fails as soon as it passes U+10FFFF.
                // For example, '&#1114112;' (0x110000) is kept as written.
                if (code > 0x10FFFF) ok = false;
            }
            if (ok) {
                AppendUtf16(out, code);
                i = end;
                continue;
            }
        }
        // A failed reference copies only the '&'; the following passes of the loop copy its body
        // one character at a time.
        out += text[i];
    }
    return out;
}

// Holds the state of one ParseXmlDocument call. text_ is a view, so the text must outlive the
// Reader, and Run moves result_ out, so Run is called once.
class Reader {
public:
    Reader(std::u16string_view text, bool ignoreWhite, XmlDocumentLimits limits)
        : text_(text), ignoreWhite_(ignoreWhite), limits_(limits) {}

    XmlDocumentResult Run() {
        // Every step consumes at least one character, so the loop always ends. It stops early only
        // when the status is kXmlTooDeep.
        while (pos_ < text_.size() && result_.status != kXmlTooDeep) {
            if (text_[pos_] == u'<') Markup();
            else Text();
        }
        // Elements still open at the end stay in the tree as they are; only the status records
        // them.
        if (!open_.empty()) Fail(kXmlEndTagMissing);
        return std::move(result_);
    }

private:
    void Fail(int status) {
        // A later problem never replaces an earlier one.
        if (result_.status == kXmlOk) result_.status = status;
    }

    // False when the node would pass the node limit, which ends the reading.
    bool Add(XmlDocumentNode node) {
        size_t index = result_.nodes.size();
        // Sets kXmlTooDeep outright, replacing any earlier status, because Run tests for exactly
        // this value to stop.
        if (index >= limits_.maxNodes) {
            result_.status = kXmlTooDeep;
            return false;
        }
        result_.nodes.push_back(std::move(node));
        (open_.empty() ? result_.top : result_.nodes[open_.back()].children).push_back(index);
        return true;
    }

    void AddText(std::u16string value) {
        if (ignoreWhite_) {
            bool white = true;
            // This check runs after unescaping, so '&#32;' counts as white too. An empty value
            // also counts as white and is dropped.
            for (char16_t c : value) white = white && IsWhite(c);
            if (white) return;
        }
        XmlDocumentNode node;
        node.type = kXmlTextNode;
        node.value = std::move(value);
        Add(std::move(node));
    }

    void Text() {
        size_t end = text_.find(u'<', pos_);
        if (end == std::u16string_view::npos) end = text_.size();
        // Text runs only where pos_ is not at '<', so the slice has at least one character.
        AddText(Unescape(text_.substr(pos_, end - pos_)));
        pos_ = end;
    }

    // Skips to just past terminator; false (and the end of the text) when it is missing.
    bool SkipPast(std::u16string_view terminator, size_t& contentEnd) {
        size_t end = text_.find(terminator, pos_);
        if (end == std::u16string_view::npos) {
            contentEnd = pos_ = text_.size();
            return false;
        }
        contentEnd = end;
        pos_ = end + terminator.size();
        return true;
    }

    void Markup() {
        size_t start = pos_, contentEnd = 0;
        // Comment bodies are skipped and never become nodes.
        if (StartsWith(text_, pos_, u"<!--")) {
            pos_ += 4;
            if (!SkipPast(u"-->", contentEnd)) Fail(kXmlCommentUnterminated);
        } else if (StartsWith(text_, pos_, u"<![CDATA[")) {
            pos_ += 9;
            size_t from = pos_;
            if (!SkipPast(u"]]>", contentEnd)) Fail(kXmlCdataUnterminated);
            // CDATA content is copied raw, without Unescape. When ']]>' is missing, the rest of
            // the text still becomes one text node.
            AddText(std::u16string(text_.substr(from, contentEnd - from)));
        } else if (StartsWith(text_, pos_, u"<?")) {
            pos_ += 2;
            if (!SkipPast(u"?>", contentEnd)) {
                Fail(kXmlDeclarationUnterminated);
                return;
            }
            // Only the XML declaration is kept; other instructions are dropped.
            std::u16string_view whole = text_.substr(start, pos_ - start);
            // The character after '<?xml' must be white space or '?', so '<?xml-stylesheet ...?>'
            // is dropped. A later declaration replaces an earlier one.
            if (StartsWith(whole, 0, u"<?xml") && (whole.size() > 5 && (IsWhite(whole[5]) || whole[5] == u'?')))
                result_.xmlDecl = std::u16string(whole);
        } else if (StartsWith(text_, pos_, u"<!")) {
            // Any other '<!' construct, DOCTYPE or not, goes through Doctype and is stored as the
            // document type.
            Doctype(start);
        } else if (StartsWith(text_, pos_, u"</")) {
            EndTag();
        } else {
            StartTag();
        }
    }

    void Doctype(size_t start) {
        // Up to the > that closes it, past any internal subset in brackets.
        int brackets = 0;
        // Brackets nest, so '<!DOCTYPE a [<!ENTITY b "c">]>' ends at the last '>', not at the one
        // inside the subset. A ']' without an open '[' is ignored.
        for (pos_ += 2; pos_ < text_.size(); ++pos_) {
            char16_t c = text_[pos_];
            if (c == u'[') ++brackets;
            else if (c == u']' && brackets > 0) --brackets;
            else if (c == u'>' && brackets == 0) break;
        }
        if (pos_ >= text_.size()) {
            Fail(kXmlDoctypeUnterminated);
            return;
        }
        ++pos_;
        result_.docTypeDecl = std::u16string(text_.substr(start, pos_ - start));
    }

    // A name stops at white space or at any of '>', '/', '=' or '<', and may be empty. For '<a/>',
    // reading from after the '<' stops at the '/'.
    size_t NameEnd(size_t from) const {
        size_t i = from;
        while (i < text_.size() && !IsWhite(text_[i]) && text_[i] != u'>' && text_[i] != u'/' && text_[i] != u'=' &&
               text_[i] != u'<')
            ++i;
        return i;
    }

    void SkipWhite() {
        while (pos_ < text_.size() && IsWhite(text_[pos_])) ++pos_;
    }

    void EndTag() {
        size_t nameStart = pos_ + 2;
        size_t nameEnd = NameEnd(nameStart);
        std::u16string_view name = text_.substr(nameStart, nameEnd - nameStart);
        size_t close = text_.find(u'>', nameEnd);
        // A missing '>' consumes the rest of the text.
        pos_ = close == std::u16string_view::npos ? text_.size() : close + 1;
        // Close up to the nearest open element of that name; a stray end tag is dropped.
        for (size_t k = open_.size(); k-- > 0;) {
            if (result_.nodes[open_[k]].name == name) {
                // Closing an outer element also closes every element inside it. With <a><b> open,
                // '</a>' pops both and records kXmlEndTagMissing.
                if (k + 1 != open_.size()) Fail(kXmlEndTagMissing);
                open_.resize(k);
                return;
            }
        }
        Fail(kXmlStartTagMissing);
    }

    void StartTag() {
        size_t nameStart = pos_ + 1;
        size_t nameEnd = NameEnd(nameStart);
        // For example '< b' or '<>': the name is empty.
        if (nameEnd == nameStart) {
            // A lone "<" is text.
            Fail(kXmlElementMalformed);
            AddText(u"<");
            ++pos_;
            return;
        }
        XmlDocumentNode node;
        node.name = std::u16string(text_.substr(nameStart, nameEnd - nameStart));
        pos_ = nameEnd;
        bool empty = false;
        for (;;) {
            SkipWhite();
            if (pos_ >= text_.size()) {
                Fail(kXmlElementMalformed);
                break;
            }
            if (text_[pos_] == u'>') {
                ++pos_;
                break;
            }
            if (StartsWith(text_, pos_, u"/>")) {
                pos_ += 2;
                empty = true;
                break;
            }
            size_t attrEnd = NameEnd(pos_);
            // NameEnd returned at once, so this is a '/', '=' or '<' that is not part of '/>'.
            // Skipping one character keeps the loop moving.
            if (attrEnd == pos_) {
                // Something that is no attribute: skip it.
                Fail(kXmlElementMalformed);
                ++pos_;
                continue;
            }
            std::u16string attr(text_.substr(pos_, attrEnd - pos_));
            pos_ = attrEnd;
            SkipWhite();
            std::u16string value;
            // An attribute without '=' is kept with an empty value. An unquoted value also leaves
            // it empty, and its characters are read as the next attribute name on the following
            // pass.
            if (pos_ < text_.size() && text_[pos_] == u'=') {
                ++pos_;
                SkipWhite();
                if (pos_ < text_.size() && (text_[pos_] == u'"' || text_[pos_] == u'\'')) {
                    char16_t quote = text_[pos_++];
                    size_t close = text_.find(quote, pos_);
                    if (close == std::u16string_view::npos) {
                        Fail(kXmlAttributeUnterminated);
                        close = text_.size();
                    }
                    value = Unescape(text_.substr(pos_, close - pos_));
                    // An unterminated value runs to the end of the text and leaves pos_ there.
                    pos_ = close < text_.size() ? close + 1 : close;
                } else {
                    Fail(kXmlElementMalformed);
                }
            } else {
                Fail(kXmlElementMalformed);
            }
            // A repeated attribute keeps its last value in its first place.
            bool replaced = false;
            for (auto& [n, v] : node.attributes)
                if (n == attr) {
                    v = value;
                    replaced = true;
                }
            if (!replaced) node.attributes.emplace_back(std::move(attr), std::move(value));
        }
        // Only elements that open a new level count against maxDepth; self-closing ones add no
        // depth. The element is not added, and the forced kXmlTooDeep makes Run stop.
        if (!empty && open_.size() >= limits_.maxDepth) {
            Fail(kXmlTooDeep);
            result_.status = kXmlTooDeep;
            return;
        }
        // Only an element that Add accepted and that has content goes on open_; its index is the
        // last one in nodes.
        if (Add(std::move(node)) && !empty) open_.push_back(result_.nodes.size() - 1);
    }

    std::u16string_view text_;
    bool ignoreWhite_;
    XmlDocumentLimits limits_;
    size_t pos_ = 0;
    std::vector<size_t> open_;
    XmlDocumentResult result_;
};

}  // namespace

XmlDocumentResult ParseXmlDocument(std::u16string_view text, bool ignoreWhite, XmlDocumentLimits limits) {
    return Reader(text, ignoreWhite, limits).Run();
}

// Escapes every character that Unescape decodes by name, so unescaping the output gives the input
// back.
std::u16string EscapeXmlDocumentText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\'': out += u"&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace flash::script_support
