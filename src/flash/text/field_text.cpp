/*
 * Keeps a field's text as a UTF-32 string with runs of formats, edits it, and converts between it
 * and the HTML that fields read and give back. Runs stay sorted by start, and after every edit
 * Merge leaves at least one run, the first starting at 0, with no two neighbours of equal format.
 * A paragraph ends at its '\r', which carries that paragraph's format. ParseHtmlText walks tags
 * with a stack of open formats and builds its result only through Append. HtmlTextOf writes each
 * paragraph back as a P or LI with nested FONT tags. PlainFieldText gives plain text the same '\r'
 * line breaks.
 */
#include "flash/text/field_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

namespace flash {

// An index at or past the end reads the last character's format, so the end of a non-empty text
// formats like its last character. With empty text the index stays, and the single run answers.
const TextFormat& FormattedText::FormatAt(size_t index) const {
    if (index >= text_.size() && !text_.empty()) index = text_.size() - 1;
    // upper_bound finds the first run starting after index; the run before it is the one holding
    // index. The begin() case only guards, since Merge always starts the first run at 0.
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index, [](size_t i, const Run& r) { return i < r.begin; });
    return it == runs_.begin() ? runs_.front().format : std::prev(it)->format;
}

void FormattedText::Append(std::u32string_view text, const TextFormat& format) {
    Replace(text_.size(), text_.size(), text, format);
}

// Runs starting before begin are kept and end where the new run starts. Runs reaching past end are
// kept, shifted by the change in length. For example, "abcdef" with runs {0:A, 3:B} and Replace(2,
// 4, "XY", C) keeps 0:A, adds 2:C, and moves B from max(3,4)=4 by -2+2 to 4, giving "abXYef" with
// {0:A, 2:C, 4:B}.
void FormattedText::Replace(size_t begin, size_t end, std::u32string_view text, const TextFormat& format) {
    begin = std::min(begin, text_.size());
    end = std::clamp(end, begin, text_.size());
    std::vector<Run> out;
    for (size_t i = 0; i < runs_.size(); ++i)
        if (runs_[i].begin < begin) out.push_back(runs_[i]);
    // An empty insertion adds no run unless it replaces the whole text; then the empty text keeps
    // the given format as the one new text takes.
    if (!text.empty() || text_.size() == end - begin) out.push_back({begin, format});
    for (size_t i = 0; i < runs_.size(); ++i)
        if (RunEnd(i) > end) out.push_back({std::max(runs_[i].begin, end) - (end - begin) + text.size(), runs_[i].format});
    text_.replace(begin, end - begin, text);
    runs_ = std::move(out);
    Merge();
}

// Character members change only [begin, end). Paragraph members change every paragraph the span
// touches, whole. For an empty span only the paragraph holding begin changes.
void FormattedText::ApplyFormat(size_t begin, size_t end, const TextFormatChange& change) {
    begin = std::min(begin, text_.size());
    end = std::clamp(end, begin, text_.size());
    // Empty text has a single run, whose format is what text set later takes, so the change goes
    // there.
    if (text_.empty()) {
        change.ApplyTo(runs_.front().format);
        return;
    }
    // Splits every run at from and to and gives the overlapping parts the changed format. The
    // parts outside keep their format, and Merge joins equal neighbours afterwards.
    auto apply = [&](size_t from, size_t to, const TextFormatChange& c) {
        if (from >= to) return;
        std::vector<Run> out;
        for (size_t i = 0; i < runs_.size(); ++i) {
            size_t s = runs_[i].begin, e = RunEnd(i);
            if (s < from) out.push_back({s, runs_[i].format});
            size_t a = std::max(s, from), b = std::min(e, to);
            if (a < b) {
                TextFormat f = runs_[i].format;
                c.ApplyTo(f);
                out.push_back({a, f});
            }
            if (e > to) out.push_back({std::max(s, to), runs_[i].format});
        }
        runs_ = std::move(out);
    };
    // The change is split so that the paragraph members never land on only part of a paragraph.
    TextFormatChange characters = change, paragraphs;
    characters.align.reset();
    characters.leftMargin.reset();
    characters.rightMargin.reset();
    characters.indent.reset();
    characters.blockIndent.reset();
    characters.leading.reset();
    characters.bullet.reset();
    characters.tabStops.reset();
    paragraphs.align = change.align;
    paragraphs.leftMargin = change.leftMargin;
    paragraphs.rightMargin = change.rightMargin;
    paragraphs.indent = change.indent;
    paragraphs.blockIndent = change.blockIndent;
    paragraphs.leading = change.leading;
    paragraphs.bullet = change.bullet;
    paragraphs.tabStops = change.tabStops;
    apply(begin, end, characters);
    if (change.ChangesParagraph()) {
        // The range covers the paragraph's closing '\r', which carries the paragraph format. For
        // "ab\rcd" and span [0,1), it runs from 0 to ParagraphEnd(0)+1 = 3. For span [3,4) it runs
        // from 3 to min(5+1, 5) = 5.
        size_t from = ParagraphStart(begin);
        size_t to = ParagraphEnd(end > begin ? end - 1 : begin);
        apply(from, std::min(to + 1, text_.size()), paragraphs);
    }
    Merge();
}

// Character members stay set only where every run overlapping the span agrees. Paragraph members
// also have to agree across the formats at the starts of the touched paragraphs. An empty span
// yields the format at begin.
TextFormatChange FormattedText::CommonFormat(size_t begin, size_t end) const {
    begin = std::min(begin, text_.size());
    end = std::clamp(end, begin, text_.size());
    TextFormatChange common = TextFormatChange::Of(FormatAt(begin));
    for (size_t i = 0; i < runs_.size(); ++i) {
        size_t s = runs_[i].begin, e = RunEnd(i);
        if (e > begin && s < end) common.KeepCommon(runs_[i].format);
    }
    // Paragraph members come from the paragraphs the span touches.
    if (end > begin) {
        // Steps from one paragraph start to the next by skipping past each '\r', stopping once a
        // start lies at or after end.
        for (size_t p = ParagraphStart(begin); p < end; p = ParagraphEnd(p) + 1) {
            const TextFormat& f = FormatAt(p);
            if (common.align && *common.align != f.align) common.align.reset();
            if (common.leftMargin && *common.leftMargin != f.leftMargin) common.leftMargin.reset();
            if (common.rightMargin && *common.rightMargin != f.rightMargin) common.rightMargin.reset();
            if (common.indent && *common.indent != f.indent) common.indent.reset();
            if (common.blockIndent && *common.blockIndent != f.blockIndent) common.blockIndent.reset();
            if (common.leading && *common.leading != f.leading) common.leading.reset();
            if (common.bullet && *common.bullet != f.bullet) common.bullet.reset();
            if (common.tabStops && *common.tabStops != f.tabStops) common.tabStops.reset();
        }
    }
    return common;
}

// The start of the paragraph holding index: just after the nearest '\r' before it, or 0.
size_t FormattedText::ParagraphStart(size_t index) const {
    index = std::min(index, text_.size());
    while (index > 0 && text_[index - 1] != U'\r') --index;
    return index;
}

// The position of the '\r' ending index's paragraph, or the text's length when the last paragraph
// has none. An index on a '\r' returns that index.
size_t FormattedText::ParagraphEnd(size_t index) const {
    size_t end = text_.find(U'\r', std::min(index, text_.size()));
    return end == std::u32string::npos ? text_.size() : end;
}

// Drops runs that cover no characters, and runs whose format equals the last one kept. With empty
// text the first run is kept even though it is empty, and the ones after it are dropped, so its
// format survives as the format new text takes.
void FormattedText::Merge() {
    std::vector<Run> out;
    for (size_t i = 0; i < runs_.size(); ++i) {
        bool empty = RunEnd(i) <= runs_[i].begin;
        if (empty && !text_.empty()) continue;
        if (!out.empty() && (out.back().format == runs_[i].format || empty)) continue;
        out.push_back(runs_[i]);
    }
    // Keeps one run even when all of them were dropped. The first run is then moved to start at 0.
    if (out.empty()) out.push_back(runs_.back());
    out.front().begin = 0;
    runs_ = std::move(out);
}

// "\r\n" becomes one '\r', and a lone '\n' becomes '\r'. So "a\r\nb\nc" becomes "a\rb\rc", three
// paragraphs.
FormattedText PlainFieldText(std::u32string_view text, const TextFormat& format) {
    std::u32string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;
        clean.push_back(text[i] == U'\n' ? U'\r' : text[i]);
    }
    FormattedText out(format);
    out.Append(clean, format);
    return out;
}

namespace {

// Newer movies keep HTML font sizes far past what older ones allow; this bound is our own.
constexpr double kMaxHtmlFontSize = 1.0e6;

// ASCII case folding through tolower, used for tag names, attribute names, entity names and class
// selectors.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads name=value pairs after the first white space in the tag. Values are quoted with either
// quote, running to the matching quote or to the tag's end, or unquoted up to white space. Names
// are lower-cased and a later duplicate overwrites an earlier one. Reading stops at the first
// stretch with no '=' after it.
std::map<std::string, std::string> Attributes(const std::string& tag) {
    std::map<std::string, std::string> attrs;
    size_t i = tag.find_first_of(" \t\r\n");
    while (i != std::string::npos && i < tag.size()) {
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        size_t eq = tag.find('=', i);
        if (eq == std::string::npos) break;
        std::string name = Lower(tag.substr(i, eq - i));
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
        size_t v = eq + 1;
        while (v < tag.size() && std::isspace(static_cast<unsigned char>(tag[v]))) ++v;
        std::string value;
        if (v < tag.size() && (tag[v] == '"' || tag[v] == '\'')) {
            size_t end = tag.find(tag[v], v + 1);
            if (end == std::string::npos) end = tag.size();
            value = tag.substr(v + 1, end - v - 1);
            i = end + 1;
        } else {
            size_t end = tag.find_first_of(" \t\r\n", v);
            if (end == std::string::npos) end = tag.size();
            value = tag.substr(v, end - v);
            i = end;
        }
        attrs[name] = value;
    }
    return attrs;
}

// Leading white space and one '+' are allowed. from_chars stops at the first character it cannot
// use, so "12px" gives 12. Infinite or unparsable values give nothing.
std::optional<double> Number(const std::string& s) {
    size_t start = 0;
    while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
    if (start < s.size() && s[start] == '+') ++start;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v);
    if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// An optional sign, then up to nine digits with no white space first. Further digits and any tail
// are ignored, so "+3px" gives 3 and "1234567890" gives 123456789.
std::optional<double> LeadingInteger(const std::string& s) {
    size_t at = 0;
    bool negative = false;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
    double v = 0;
    size_t digits = 0;
    for (; at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])) && digits < 9; ++at, ++digits)
        v = v * 10 + (s[at] - '0');
    if (!digits) return std::nullopt;
    return negative ? -v : v;
}

// Reads at most six hex digits after '#' and ignores the rest. A short value fills from the low
// end, so "#FFF" gives red 0, green 0x0F, blue 0xFF. Any non-hex digit among the first six rejects
// the colour.
std::optional<Rgba> ParseColor(const std::string& v) {
    if (v.size() < 2 || v[0] != '#') return std::nullopt;
    uint32_t rgb = 0;
    for (size_t k = 1; k < v.size() && k < 7; ++k) {
        char c = v[k];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        rgb = rgb << 4 | static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

std::optional<TextAlign> AlignOf(const std::string& v) {
    std::string a = Lower(v);
    if (a == "left") return TextAlign::Left;
    if (a == "right") return TextAlign::Right;
    if (a == "center") return TextAlign::Center;
    if (a == "justify") return TextAlign::Justify;
    return std::nullopt;
}

// "&#60;", "&#x3c;" ending at end: the number may have spaces and a sign before it and
// anything after it up to the ";", and is kept to one UTF-16 unit, as the reference
// player keeps it.
std::optional<char32_t> NumericEntity(const std::string& s, size_t i, size_t end) {
    // i is at the '&'. An entity needs a ';' found by the caller and at least one character
    // between "&#" and it.
    if (end == std::string::npos || i + 2 >= end || s[i + 1] != '#') return std::nullopt;
    size_t at = i + 2;
    bool hex = s[at] == 'x';  // "&#X" is not an entity there
    if (hex) ++at;
    while (at < end && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    bool negative = false;
    if (at < end && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
    uint32_t value = 0;
    size_t digits = 0;
    for (; at < end; ++at, ++digits) {
        char c = s[at];
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : hex && std::isxdigit(static_cast<unsigned char>(c))
                    ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                    : -1;
        if (d < 0) break;
        // Digits stop at the first non-digit; anything from there to the ';' is skipped.
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);  // wraps: only the low 16 bits count
    }
    if (!digits) return std::nullopt;
    // A sign takes the two's complement before the mask, so "&#-1;" gives 0xFFFF. "&#x1F600;"
    // keeps only 0xF600.
    char32_t unit = (negative ? 0u - value : value) & 0xFFFF;
    // Half of a surrogate pair is no character of its own.
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
    return unit;
}

void AppendEntity(std::u32string& out, const std::string& s, size_t& i) {
    static const std::map<std::string, char32_t> named = {
        {"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", 0xA0}};
    // The entity ends at the ";" before any other tag or entity starts (looking no further
    // keeps long runs of "&" linear).
    size_t end = s.find_first_of(";<&", i + 1);
    // Looking only as far as the next '<' or '&' means text like "&a<b>;" is no entity.
    if (end != std::string::npos && s[end] != ';') end = std::string::npos;
    // Named entities are at most nine characters between '&' and ';' and match in any case.
    if (end != std::string::npos && end - i <= 10) {
        std::string name = s.substr(i + 1, end - i - 1);
        if (auto it = named.find(Lower(name)); it != named.end()) {
            out.push_back(it->second);
            i = end + 1;
            return;
        }
    }
    if (auto unit = NumericEntity(s, i, end)) {
        out.push_back(*unit);
        i = end + 1;
        return;
    }
    // No entity: the '&' stays as text and scanning continues after it.
    out.push_back(U'&');
    ++i;
}

// One level of the open-tag stack; the format is what text inside the tag takes.
struct OpenTag {
    std::string name;
    TextFormat format;
    bool hidden = false;  // a style's display hides it
    bool breaks = false;  // its end ends the line
    size_t textAt = 0;    // how much text there was when it opened
};

}  // namespace

FormattedText ParseHtmlText(const std::string& html, const TextFormat& base, bool multiline, uint8_t swfVersion,
                            const HtmlStyles* styles, bool condenseWhite) {
    // Older movies clamp HTML font sizes to 127.
    const double maxSize = swfVersion <= 12 ? 127 : kMaxHtmlFontSize;
    // Version 6 movies break lines at p, li and br in any field.
    if (swfVersion < 7) multiline = true;
    FormattedText out(base);
    // The root entry holds the base format. End tags only pop while more than one entry is left,
    // so it is never removed.
    std::vector<OpenTag> open{{"", base}};
    // The line break that ends a paragraph takes the characters' format of the last font
    // that ended holding no text, from then on; before one, that its text started with;
    // an empty paragraph's, the base format's.
    std::optional<TextFormat> emptyFont;
    // The paragraphCharacters rule above, read when a p ends. It may return a reference into out's
    // runs.
    auto paragraphCharacters = [&]() -> const TextFormat& {
        if (emptyFont) return *emptyFont;
        const std::u32string& t = out.Text();
        if (t.empty() || t.back() == U'\r') return base;
        return out.FormatAt(out.ParagraphStart(t.size() - 1));
    };
    // A paragraph's line break: the paragraph's format with the characters' format given.
    auto endParagraph = [&](const TextFormat& paragraph, const TextFormat& characters) {
        // A single-line field, or text hidden by a style, gets no paragraph breaks.
        if (!multiline || open.back().hidden) return;
        TextFormat f = paragraph;
        f.font = characters.font;
        f.size = characters.size;
        f.color = characters.color;
        f.bold = characters.bold;
        f.italic = characters.italic;
        f.underline = characters.underline;
        f.url = characters.url;
        f.target = characters.target;
        f.letterSpacing = characters.letterSpacing;
        f.kerning = characters.kerning;
        out.Append(U"\r", f);
    };
    size_t i = 0;
    std::u32string chunk;
    while (i < html.size()) {
        if (html[i] == '<') {
            size_t end = html.find('>', i);
            // An unterminated '<' ends parsing; the rest of the string is dropped.
            if (end == std::string::npos) break;
            std::string tag = html.substr(i + 1, end - i - 1);
            i = end + 1;
            bool closing = !tag.empty() && tag[0] == '/';
            size_t nameStart = closing ? 1 : 0;
            // The name stops at white space or '/', so "br/" reads as "br".
            size_t nameEnd = tag.find_first_of(" \t\r\n/", nameStart);
            std::string name = Lower(tag.substr(nameStart, nameEnd == std::string::npos ? std::string::npos : nameEnd - nameStart));
            if (closing) {
                // An end tag ends the innermost open tag, and only when it names it.
                if (open.size() > 1 && open.back().name == name) {
                    OpenTag closed = std::move(open.back());
                    open.pop_back();
                    // Sets emptyFont for the rest of the parse: later paragraph breaks take this
                    // format.
                    if (name == "font" && out.Text().size() == closed.textAt) emptyFont = closed.format;
                    // A list item's line break takes the format around the item.
                    if (name == "p") endParagraph(closed.format, TextFormat(paragraphCharacters()));
                    if (name == "li") endParagraph(closed.format, open.back().format);
                    // Tags that styles show as anything but inline end with a line break in the
                    // surrounding format.
                    if (closed.breaks && !open.back().hidden) out.Append(U"\r", open.back().format);
                }
                continue;
            }
            if (name == "br" || name == "sbr") {
                if (multiline && !open.back().hidden) out.Append(U"\r", open.back().format);
                continue;
            }
            TextFormat f = open.back().format;
            auto attrs = Attributes(tag);
            // Every tag starts from its parent's format, then adds its own.
            if (name == "p") {
                if (auto a = AlignOf(attrs["align"])) f.align = *a;
                // A paragraph opened inside another is no paragraph of its own: it gives the
                // open one the format it would have had, and the first end tag ends that.
                auto outer = std::find_if(open.begin(), open.end(), [](const OpenTag& t) { return t.name == "p"; });
                // find_if finds the outermost open p; the nested p is not pushed, so its end tag
                // ends that one when it is innermost.
                if (outer != open.end()) {
                    outer->format = f;
                    continue;
                }
            } else if (name == "li") {
                // A list item starts on a line of its own; a p does not.
                if (multiline && !open.back().hidden && !out.Text().empty() && out.Text().back() != U'\r')
                    out.Append(U"\r", open.back().format);
                f.bullet = true;
            } else if (name == "b") {
                f.bold = true;
            } else if (name == "i") {
                f.italic = true;
            } else if (name == "u") {
                f.underline = true;
            } else if (name == "a") {
                if (attrs.count("href")) f.url = attrs["href"];
                if (attrs.count("target")) f.target = attrs["target"];
            } else if (name == "font") {
                if (attrs.count("face")) f.font = attrs["face"];
                if (auto c = attrs.count("color") ? ParseColor(attrs["color"]) : std::nullopt) f.color = *c;
                // A whole number, or a change of the size when signed; what follows it is ignored.
                if (attrs.count("size")) {
                    const std::string& s = attrs["size"];
                    bool relative = !s.empty() && (s[0] == '+' || s[0] == '-');
                    // size="+2" on 12 gives 14, and size="200" before version 13 gives 127. The
                    // result never falls below 1.
                    if (auto v = LeadingInteger(s)) f.size = std::clamp(relative ? f.size + *v : *v, 1.0, maxSize);
                }
                if (auto v = attrs.count("letterspacing") ? Number(attrs["letterspacing"]) : std::nullopt)
                    f.letterSpacing = std::clamp(*v, -1000.0, 1000.0);
                // Kerning came with version 8.
                if (auto v = attrs.count("kerning") && swfVersion >= 8 ? Number(attrs["kerning"]) : std::nullopt)
                    f.kerning = *v != 0;
            } else if (name == "textformat") {
                auto px = [&](const char* key, double& into) {
                    if (auto v = attrs.count(key) ? Number(attrs[key]) : std::nullopt) into = std::clamp(*v, -10000.0, 10000.0);
                };
                px("blockindent", f.blockIndent);
                px("indent", f.indent);
                px("leading", f.leading);
                px("leftmargin", f.leftMargin);
                px("rightmargin", f.rightMargin);
                if (attrs.count("tabstops")) {
                    f.tabStops.clear();
                    std::string list = attrs["tabstops"];
                    size_t at = 0;
                    // Entries that do not parse are skipped; at most 64 stops are kept, the rest
                    // dropped.
                    while (at <= list.size() && f.tabStops.size() < 64) {
                        size_t comma = list.find(',', at);
                        if (auto v = Number(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at)))
                            f.tabStops.push_back(*v);
                        if (comma == std::string::npos) break;
                        at = comma + 1;
                    }
                }
            } else if (name != "span" && !styles) {
                // These tags are not pushed, so their end tags never match the innermost tag and
                // are ignored.
                continue;  // img and unknown tags hold no text
            }
            // A tag opened inside hidden text stays hidden whatever its own style says.
            OpenTag opened{name, f, open.back().hidden, false, out.Text().size()};
            if (styles) {
                std::optional<std::string> display;
                // Later matching styles overwrite earlier ones, and the last display given wins. A
                // tag's name is applied before its class, so the class wins.
                auto apply = [&](const std::string& selector) {
                    for (const HtmlStyle& s : *styles) {
                        if (s.selector != selector) continue;
                        s.change.ApplyTo(opened.format);
                        if (s.display) display = s.display;
                    }
                };
                apply(name);
                if (attrs.count("class")) apply("." + Lower(attrs["class"]));
                bool known = name == "p" || name == "li" || name == "b" || name == "i" || name == "u" || name == "a" ||
                             name == "font" || name == "textformat" || name == "span";
                if (display == "none") opened.hidden = true;
                // Only tags outside the known set can break lines, and only when a style gives
                // them a display.
                opened.breaks = !known && display && *display != "inline";
            }
            open.push_back(std::move(opened));
            continue;
        }
        // Text runs to the next tag or to the end. Entities decode one by one, and the stretches
        // between them decode as UTF-8.
        size_t next = html.find('<', i);
        if (next == std::string::npos) next = html.size();
        chunk.clear();
        for (size_t k = i; k < next;) {
            if (html[k] == '&') {
                AppendEntity(chunk, html, k);
                continue;
            }
            size_t stop = html.find('&', k);
            if (stop == std::string::npos || stop > next) stop = next;
            std::u32string decoded = DecodeUtf8(html.substr(k, stop - k));
            if (condenseWhite) {
                // A run of white space, across tags too, is one space, and none starts a paragraph.
                for (char32_t c : decoded) {
                    bool white = c == U' ' || c == U'\n' || c == U'\r' || c == U'\t';
                    if (!white) {
                        chunk.push_back(c);
                        continue;
                    }
                    // Falls back to the text already parsed, then to a paragraph start. So white
                    // space right after a tag that followed a space, or at the very start, adds
                    // nothing. Entities such as "&#32;" are never condensed.
                    char32_t before = !chunk.empty() ? chunk.back() : !out.Text().empty() ? out.Text().back() : U'\r';
                    if (before != U' ' && before != U'\r') chunk.push_back(U' ');
                }
                k = stop;
                continue;
            }
            // Line breaks in the source break lines too, each of them: "\r\n" is two.
            for (char32_t c : decoded) chunk.push_back(c == U'\n' ? U'\r' : c);
            k = stop;
        }
        i = next;
        // Before version 8 text of nothing but white space between tags is dropped.
        if (swfVersion < 8 && std::all_of(chunk.begin(), chunk.end(), [](char32_t c) {
                return c == U' ' || c == U'\r' || c == U'\t';
            }))
            chunk.clear();
        // Hidden text is parsed but not kept.
        if (chunk.empty() || open.back().hidden) continue;
        out.Append(chunk, open.back().format);
    }
    return out;
}

namespace {

// Whole numbers below 1e15 print without a decimal point, so 12.0 gives "12". Other numbers take
// to_chars' shortest round-trip form, such as "1.5". Non-finite numbers print "0".
std::string NumberText(double v) {
    if (!std::isfinite(v)) return "0";
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

// Always "#RRGGBB" in upper-case hex; alpha is not written.
std::string ColorText(const Rgba& c) {
    static const char* digits = "0123456789ABCDEF";
    std::string s = "#";
    for (uint8_t v : {c.r, c.g, c.b}) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

// The apostrophe is left as it is; other characters are written as UTF-8.
std::string Escaped(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        switch (c) {
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        case U'&': out += "&amp;"; break;
        case U'"': out += "&quot;"; break;
        default: AppendUtf8(out, c);
        }
    }
    return out;
}

const char* AlignText(TextAlign a) {
    switch (a) {
    case TextAlign::Right: return "RIGHT";
    case TextAlign::Center: return "CENTER";
    case TextAlign::Justify: return "JUSTIFY";
    default: return "LEFT";
    }
}

// Writes all five attributes when than is null. Otherwise only those differing from than, the FONT
// it sits in.
std::string FontAttributes(const TextFormat& f, const TextFormat* than) {
    std::string s;
    if (!than || f.font != than->font) s += " FACE=\"" + Escaped(DecodeUtf8(f.font)) + "\"";
    if (!than || f.size != than->size) s += " SIZE=\"" + NumberText(f.size) + "\"";
    if (!than || f.color != than->color) s += " COLOR=\"" + ColorText(f.color) + "\"";
    if (!than || f.letterSpacing != than->letterSpacing) s += " LETTERSPACING=\"" + NumberText(f.letterSpacing) + "\"";
    if (!than || f.kerning != than->kerning) s += " KERNING=\"" + std::string(f.kerning ? "1" : "0") + "\"";
    return s;
}

}  // namespace

// Empty text gives an empty string. A final '\r' starts no extra empty paragraph, because the loop
// stops once start reaches the length.
std::string HtmlTextOf(const FormattedText& text) {
    const std::u32string& all = text.Text();
    std::string out;
    if (all.empty()) return out;
    size_t start = 0;
    do {
        size_t end = text.ParagraphEnd(start);
        // Paragraph members are read from the format at the paragraph's start; only non-zero ones
        // are written in a TEXTFORMAT.
        const TextFormat& p = text.FormatAt(start);
        std::string block;
        if (p.leftMargin) block += " LEFTMARGIN=\"" + NumberText(p.leftMargin) + "\"";
        if (p.rightMargin) block += " RIGHTMARGIN=\"" + NumberText(p.rightMargin) + "\"";
        if (p.indent) block += " INDENT=\"" + NumberText(p.indent) + "\"";
        if (p.blockIndent) block += " BLOCKINDENT=\"" + NumberText(p.blockIndent) + "\"";
        if (p.leading) block += " LEADING=\"" + NumberText(p.leading) + "\"";
        if (!p.tabStops.empty()) {
            std::string stops;
            for (double t : p.tabStops) stops += (stops.empty() ? "" : ",") + NumberText(t);
            block += " TABSTOPS=\"" + stops + "\"";
        }
        if (!block.empty()) out += "<TEXTFORMAT" + block + ">";
        // The alignment goes on P, while LI carries none.
        out += p.bullet ? "<LI>" : std::string("<P ALIGN=\"") + AlignText(p.align) + "\">";
        out += "<FONT" + FontAttributes(p, nullptr) + ">";
        // Runs that differ from the font around them open a FONT inside it with what
        // differs; a run that goes back to an open font closes those opened since.
        std::vector<const TextFormat*> fonts{&p};
        auto sameFont = [](const TextFormat& a, const TextFormat& b) {
            return a.font == b.font && a.size == b.size && a.color == b.color && a.letterSpacing == b.letterSpacing &&
                   a.kerning == b.kerning;
        };
        // The paragraph's line break is written as its format, without the break. Runs
        // that differ only in what is not written here (paragraph members of a field
        // that keeps one line) are written as one.
        auto sameMarkup = [&](const TextFormat& a, const TextFormat& b) {
            return sameFont(a, b) && a.url == b.url && a.target == b.target && a.bold == b.bold &&
                   a.italic == b.italic && a.underline == b.underline;
        };
        struct Segment {
            const TextFormat* format;
            size_t s, e;
        };
        std::vector<Segment> segments;
        // Segments include the closing '\r', so its format still opens tags; the text written
        // below is clipped before it.
        size_t through = std::min(end + 1, all.size());
        for (size_t r = 0; r < text.Runs().size(); ++r) {
            size_t s = std::max(text.Runs()[r].begin, start), e = std::min(text.RunEnd(r), through);
            if (s >= e) continue;
            const TextFormat& f = text.Runs()[r].format;
            // Neighbouring runs are joined when their written markup is the same.
            if (!segments.empty() && segments.back().e == s && sameMarkup(*segments.back().format, f))
                segments.back().e = e;
            else
                segments.push_back({&f, s, e});
        }
        for (const Segment& segment : segments) {
            size_t s = segment.s, e = segment.e;
            const TextFormat& f = *segment.format;
            // Searches the open FONTs from the innermost out for one matching this run. If found,
            // those opened inside it close. If not, a new FONT inside the innermost one opens with
            // what differs. Sizes 12, 14, 12 in a 12 paragraph give a, then FONT SIZE="14" b
            // /FONT, then c.
            size_t open = fonts.size();
            while (open > 0 && !sameFont(*fonts[open - 1], f)) --open;
            if (open > 0) {
                for (; fonts.size() > open; fonts.pop_back()) out += "</FONT>";
            } else {
                out += "<FONT" + FontAttributes(f, fonts.back()) + ">";
                fonts.push_back(&f);
            }
            std::string before, after;
            if (!f.url.empty()) {
                before += "<A HREF=\"" + Escaped(DecodeUtf8(f.url)) + "\" TARGET=\"" + Escaped(DecodeUtf8(f.target)) + "\">";
                after = "</A>" + after;
            }
            if (f.bold) {
                before += "<B>";
                after = "</B>" + after;
            }
            if (f.italic) {
                before += "<I>";
                after = "</I>" + after;
            }
            if (f.underline) {
                before += "<U>";
                after = "</U>" + after;
            }
            out += before + Escaped(std::u32string_view(all).substr(s, std::min(e, end) - std::min(s, end))) + after;
        }
        // Nested FONTs close before the paragraph's own FONT and its P or LI.
        for (; fonts.size() > 1; fonts.pop_back()) out += "</FONT>";
        out += "</FONT>";
        out += p.bullet ? "</LI>" : "</P>";
        if (!block.empty()) out += "</TEXTFORMAT>";
        start = end + 1;
    } while (start < all.size());
    return out;
}

}  // namespace flash
