/*
 * Reads JSON text into a JsonValue tree by recursive descent, and supplies the pieces stringify
 * joins: quoting, number text, the gap and bracket wrapping. The parser keeps one cursor, i_. Each
 * Parse* method starts on its first character and leaves the cursor just past what it read. Any
 * syntax error throws JsonSyntaxError with the cursor, which ParseJson turns into an absent value
 * plus errorOffset. Each array or object entered adds one to the depth that is checked against
 * JsonLimits.
 */
#include "flash/avm2/support/json.h"

#include <charconv>
#include <cmath>

#include "flash/avm2/support/number_format.h"

namespace flash::avm2::support {
namespace {

// Thrown only inside JsonParser and caught only in ParseJson.
struct JsonSyntaxError {
    size_t offset;
};

int HexValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

class JsonParser {
public:
    // Keeps a view of the text and a reference to the limits, so both must outlive the parser.
    // ParseJson holds them for the length of its call.
    JsonParser(std::u16string_view text, const JsonLimits& limits) : t_(text), limits_(limits) {}

    // Only whitespace may follow the top value: "1 2" fails at the offset of the 2.
    JsonValue ParseText() {
        JsonValue v = ParseValue(0);
        SkipSpace();
        if (i_ != t_.size()) throw JsonSyntaxError{i_};
        return v;
    }

    size_t offset() const { return i_; }

private:
    // [[noreturn]] lets callers end a path with Fail() without returning a value.
    [[noreturn]] void Fail() { throw JsonSyntaxError{i_}; }

    // Only these four characters count as space. A form feed or any other space character fails at
    // the next token.
    void SkipSpace() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
    }

    // substr clamps at the end of the text, so a cut-off "nul" compares unequal and fails rather
    // than reading past the end.
    void Expect(std::u16string_view word) {
        if (t_.substr(i_, word.size()) != word) Fail();
        i_ += word.size();
    }

    // The depth counts enclosing containers. With maxDepth 512, 512 nested arrays parse and the
    // 513th fails.
    JsonValue ParseValue(size_t depth) {
        SkipSpace();
        if (i_ >= t_.size()) Fail();
        JsonValue v;
        switch (t_[i_]) {
            case 'n': Expect(u"null"); return v;
            case 't': Expect(u"true"); v.kind = JsonValue::Kind::Boolean; v.boolean = true; return v;
            case 'f': Expect(u"false"); v.kind = JsonValue::Kind::Boolean; return v;
            case '"': v.kind = JsonValue::Kind::String; v.string = ParseString(); return v;
            case '[': return ParseArray(depth + 1);
            case '{': return ParseObject(depth + 1);
            // Every unrecognised first character lands here. ParseNumber fails unless it sees '-'
            // or a digit, so the error offset points at that character.
            default: v.kind = JsonValue::Kind::Number; v.number = ParseNumber(); return v;
        }
    }

    // The empty case is handled before the loop. After a comma, ParseValue must find a value, so
    // "[1,]" and "[,]" fail.
    JsonValue ParseArray(size_t depth) {
        if (depth > limits_.maxDepth) Fail();
        JsonValue v;
        v.kind = JsonValue::Kind::Array;
        ++i_;
        SkipSpace();
        if (i_ < t_.size() && t_[i_] == ']') {
            ++i_;
            return v;
        }
        for (;;) {
            v.items.push_back(ParseValue(depth));
            SkipSpace();
            if (i_ >= t_.size()) Fail();
            if (t_[i_] == ']') {
                ++i_;
                return v;
            }
            if (t_[i_] != ',') Fail();
            ++i_;
        }
    }

    // Members go into a vector in text order, so a duplicate key yields two entries.
    JsonValue ParseObject(size_t depth) {
        if (depth > limits_.maxDepth) Fail();
        JsonValue v;
        v.kind = JsonValue::Kind::Object;
        ++i_;
        SkipSpace();
        if (i_ < t_.size() && t_[i_] == '}') {
            ++i_;
            return v;
        }
        for (;;) {
            // Needed after a comma. On the first pass the space was already skipped.
            SkipSpace();
            if (i_ >= t_.size() || t_[i_] != '"') Fail();
            std::u16string key = ParseString();
            SkipSpace();
            if (i_ >= t_.size() || t_[i_] != ':') Fail();
            ++i_;
            v.members.push_back({std::move(key), ParseValue(depth)});
            SkipSpace();
            if (i_ >= t_.size()) Fail();
            if (t_[i_] == '}') {
                ++i_;
                return v;
            }
            if (t_[i_] != ',') Fail();
            ++i_;
        }
    }

    std::u16string ParseString() {
        ++i_;  // "
        std::u16string out;
        for (;;) {
            if (i_ >= t_.size()) Fail();
            char16_t c = t_[i_];
            if (c == '"') {
                ++i_;
                return out;
            }
            if (c < 0x20) Fail();
            if (c != '\\') {
                out += c;
                ++i_;
                continue;
            }
            ++i_;
            if (i_ >= t_.size()) Fail();
            char16_t e = t_[i_++];
            switch (e) {
                case '"': out += u'"'; break;
                case '\\': out += u'\\'; break;
                case '/': out += u'/'; break;
                case 'b': out += u'\b'; break;
                case 'f': out += u'\f'; break;
                case 'n': out += u'\n'; break;
                case 'r': out += u'\r'; break;
                case 't': out += u'\t'; break;
                case 'u': {
                    if (i_ + 4 > t_.size()) Fail();
                    uint32_t v = 0;
                    for (int k = 0; k < 4; ++k) {
                        int h = HexValue(t_[i_ + k]);
                        if (h < 0) Fail();
                        v = v * 16 + h;
                    }
                    i_ += 4;
                    // Four hex digits give at most 0xFFFF, which fits one char16_t.
                    out += static_cast<char16_t>(v);
                    break;
                }
                default:
                    // Steps back so the error offset names the letter after the backslash.
                    --i_;
                    Fail();
            }
        }
    }

    // The integer part is either a single 0 or digits without a leading zero. "01" stops after the
    // 0, and the caller then fails at the 1. "+1", ".5" and "1." are rejected.
    double ParseNumber() {
        size_t start = i_;
        if (i_ < t_.size() && t_[i_] == '-') ++i_;
        if (i_ >= t_.size() || !IsDigit(t_[i_])) Fail();
        if (t_[i_] == '0') {
            ++i_;
        } else {
            while (i_ < t_.size() && IsDigit(t_[i_])) ++i_;
        }
        if (i_ < t_.size() && t_[i_] == '.') {
            ++i_;
            if (i_ >= t_.size() || !IsDigit(t_[i_])) Fail();
            while (i_ < t_.size() && IsDigit(t_[i_])) ++i_;
        }
        if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
            ++i_;
            if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
            if (i_ >= t_.size() || !IsDigit(t_[i_])) Fail();
            while (i_ < t_.size() && IsDigit(t_[i_])) ++i_;
        }
        // The range holds only ASCII digits, '-', '+', '.', 'e' and 'E', so narrowing each unit to
        // char is lossless.
        std::string ascii(t_.begin() + start, t_.begin() + i_);
        double value = 0;
        auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
        if (r.ec == std::errc::result_out_of_range) {
            // Past the range of a double: infinite, or zero for tiny values.
            size_t e = ascii.find_first_of("eE");
            // The exponent has at least one digit, so e + 1 is in range. "1e400" gives infinity,
            // "1e-400" gives 0, and "-1e-400" gives -0.
            bool tiny = e != std::string::npos && ascii[e + 1] == '-';
            value = tiny ? 0.0 : HUGE_VAL;
            if (ascii[0] == '-') value = -value;
        }
        return value;
    }

    std::u16string_view t_;
    const JsonLimits& limits_;
    size_t i_ = 0;
};

// With no gap, parts are joined by commas: "[1,2]". With gap "  " and no enclosing indent, parts a
// and b give "[\n  a,\n  b\n]". An empty list gives the bare pair, "[]", even with a gap.
std::u16string Wrap(char16_t open, char16_t close, const std::vector<std::u16string>& parts, std::u16string_view gap,
                    std::u16string_view enclosingIndent) {
    std::u16string out(1, open);
    if (parts.empty()) return out + close;
    if (gap.empty()) {
        for (size_t k = 0; k < parts.size(); ++k) {
            if (k) out += u',';
            out += parts[k];
        }
        return out + close;
    }
    std::u16string indent = std::u16string(enclosingIndent) + std::u16string(gap);
    for (size_t k = 0; k < parts.size(); ++k) {
        out += k ? u",\n" : u"\n";
        out += indent;
        out += parts[k];
    }
    out += u'\n';
    out += enclosingIndent;
    return out + close;
}

}  // namespace

// On success errorOffset stays 0. "[1,]" leaves the value absent and errorOffset 3.
JsonParseResult ParseJson(std::u16string_view text, const JsonLimits& limits) {
    JsonParseResult result;
    JsonParser parser(text, limits);
    try {
        result.value = parser.ParseText();
    } catch (const JsonSyntaxError& e) {
        result.errorOffset = e.offset;
    }
    return result;
}

std::u16string JsonQuote(std::u16string_view text) {
    static const char16_t kHex[] = u"0123456789abcdef";
    std::u16string out = u"\"";
    for (char16_t c : text) {
        switch (c) {
            case '"': out += u"\\\""; break;
            case '\\': out += u"\\\\"; break;
            case '\b': out += u"\\b"; break;
            case '\f': out += u"\\f"; break;
            case '\n': out += u"\\n"; break;
            case '\r': out += u"\\r"; break;
            case '\t': out += u"\\t"; break;
            default:
                if (c < 0x20) {
                    out += u"\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += c;
                }
        }
    }
    return out + u'"';
}

std::u16string JsonNumber(double value) { return std::isfinite(value) ? NumberToString(value) : u"null"; }

// The NaN test is needed because NaN < 1 is false. 3.7 gives 3 spaces, 25 gives 10, and 0.5 gives
// none.
std::u16string JsonGapFromNumber(double spaces) {
    if (std::isnan(spaces) || spaces < 1) return {};
    return std::u16string(static_cast<size_t>(std::min(10.0, std::trunc(spaces))), u' ');
}

// substr clamps, so a string shorter than 10 units is kept whole.
std::u16string JsonGapFromString(std::u16string_view text) { return std::u16string(text.substr(0, 10)); }

std::u16string JsonWrapArray(const std::vector<std::u16string>& parts, std::u16string_view gap,
                             std::u16string_view enclosingIndent) {
    return Wrap(u'[', u']', parts, gap, enclosingIndent);
}

std::u16string JsonWrapObject(const std::vector<std::u16string>& parts, std::u16string_view gap,
                              std::u16string_view enclosingIndent) {
    return Wrap(u'{', u'}', parts, gap, enclosingIndent);
}

// The value is inserted as given, so it must already be JSON text. The colon gets a space only
// when there is a gap: "a": 1 versus "a":1.
std::u16string JsonMember(std::u16string_view key, std::u16string_view value, std::u16string_view gap) {
    std::u16string out = JsonQuote(key);
    out += gap.empty() ? u":" : u": ";
    out += value;
    return out;
}

}  // namespace flash::avm2::support
