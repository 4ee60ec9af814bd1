/*
 * Reads CSS text into rules and turns one style's properties into a text format change. ParseCss
 * cuts the text at braces, semicolons and commas, and camel-cases property names so that
 * TransformStyle can ask for them as "fontSize" and the like. TransformStyle pulls each property
 * it knows through the caller's lookup and converts the value with the number, colour and
 * font-family readers defined here. The two functions share no state: the lookup passed to
 * TransformStyle decides where values come from.
 */
#include "flash/text/style_sheet.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace flash {

namespace {

// The cast keeps chars above 127 from reaching isspace as negative values, which it does not
// accept.
bool Space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && Space(s.front())) s.remove_prefix(1);
    while (!s.empty() && Space(s.back())) s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "font-size" is "fontSize".
std::string CamelCase(std::string_view name) {
    std::string out;
    bool upper = false;
    for (char c : name) {
        if (c == '-') {
            // A hyphen capitalises the next letter only once something has been written, so a
            // leading hyphen is just dropped: "-moz-size" becomes "mozSize", "a--b" gives "aB",
            // and a trailing hyphen vanishes.
            upper = !out.empty();
            continue;
        }
        out.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
        upper = false;
    }
    return out;
}

// Returned by both number readers when they find no digit.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// What an integer property keeps of NaN, as the player's TextFormat stores it.
constexpr double kNoInteger = -2147483648.0;

// parseFloat: leading spaces, a sign, digits with a fraction and exponent; NaN for none.
double LeadingCssNumber(std::string_view s) {
    size_t at = 0;
    while (at < s.size() && Space(s[at])) ++at;
    std::string digits;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) digits.push_back(s[at++]);
    // mantissa counts digits on both sides of the point, so "." or a lone sign gives NaN, while
    // ".5" and "5." are read.
    size_t mantissa = 0;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) digits.push_back(s[at++]), ++mantissa;
    if (at < s.size() && s[at] == '.') {
        digits.push_back(s[at++]);
        while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) digits.push_back(s[at++]), ++mantissa;
    }
    if (!mantissa) return kNaN;
    // An exponent is tried only when something follows the e, and kept only with at least one
    // digit and at most four: "-1.5e+3px" reads as -1500, "2e" and "2e+" as 2, and "1e12345" as
    // 1e1234, which overflows to HUGE_VAL.
    if (at + 1 < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        size_t e = at + 1;
        std::string exponent = "e";
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) exponent.push_back(s[e++]);
        size_t first = e;
        while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e])) && e - first < 4) exponent.push_back(s[e++]);
        if (e > first) digits += exponent;
    }
    return std::strtod(digits.c_str(), nullptr);
}

std::optional<std::string> FontFamily(std::string_view value) {
    std::string out;
    size_t at = 0;
    // The <= bound runs the loop once for an empty value or after a trailing comma, and empty
    // names are skipped, so "" or " , " give null. Names lose only their leading spaces and are
    // joined with bare commas: "mono, Arial" becomes "_typewriter,Arial".
    while (at <= value.size()) {
        size_t comma = value.find(',', at);
        std::string_view name = value.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        while (!name.empty() && Space(name.front())) name.remove_prefix(1);
        if (!name.empty()) {
            if (!out.empty()) out.push_back(',');
            // The generic families are the player's device font names.
            if (name == "mono") out += "_typewriter";
            else if (name == "sans-serif") out += "_sans";
            else if (name == "serif") out += "_serif";
            else out += name;
        }
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// "#RRGGBB" and shorter hex; anything else is black.
Rgba CssColor(std::string_view value) {
    uint32_t rgb = 0;
    // Only a '#' followed by one to six characters is read, and reading stops at the first
    // character that is not a hex digit. Short forms are not expanded but read as a number: "#fff"
    // is 0xFFF, which gives red 0, green 0x0F and blue 0xFF, and "#12zz" gives blue 0x12.
    if (value.size() >= 2 && value[0] == '#' && value.size() <= 7)
        for (size_t k = 1; k < value.size() && std::isxdigit(static_cast<unsigned char>(value[k])); ++k)
            rgb = rgb * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(value[k]))
                                                       ? value[k] - '0'
                                                       : std::tolower(static_cast<unsigned char>(value[k])) - 'a' + 10);
    // Alpha is always opaque.
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

}  // namespace

double LeadingCssInteger(std::string_view s) {
    size_t at = 0;
    while (at < s.size() && Space(s[at])) ++at;
    bool negative = false;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
    double v = 0;
    size_t digits = 0;
    // No fraction or exponent is read, so "12.7px" gives 12. Only the first twelve digits count,
    // and later ones are skipped without scaling, so "1234567890123" gives 123456789012.
    for (; at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])); ++at, ++digits)
        if (digits < 12) v = v * 10 + (s[at] - '0');
    if (!digits) return kNaN;
    return negative ? -v : v;
}

std::optional<std::vector<CssRule>> ParseCss(std::string_view css) {
    std::vector<CssRule> rules;
    size_t at = 0;
    while (true) {
        // Each pass reads one rule: its selectors run from the end of the last rule up to '{', and
        // its properties run up to the next '}'. Text after the last rule must be white space, so
        // "" yields no rules but "p" yields null.
        size_t open = css.find('{', at);
        if (open == std::string_view::npos) {
            if (!Trim(css.substr(at)).empty()) return std::nullopt;
            return rules;
        }
        size_t close = css.find('}', open);
        if (close == std::string_view::npos) return std::nullopt;
        std::vector<std::pair<std::string, std::string>> properties;
        std::string_view body = css.substr(open + 1, close - open - 1);
        size_t p = 0;
        while (p <= body.size()) {
            size_t semicolon = body.find(';', p);
            std::string_view declaration =
                Trim(body.substr(p, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - p));
            if (!declaration.empty()) {
                size_t colon = declaration.find(':');
                // A declaration without ':' makes the whole result null. Only the first colon
                // splits, so a value may hold colons.
                if (colon == std::string_view::npos) return std::nullopt;
                // Names are camel-cased but keep their case otherwise, while selectors are
                // lower-cased; duplicate properties stay, in written order.
                properties.emplace_back(CamelCase(Trim(declaration.substr(0, colon))),
                                        std::string(Trim(declaration.substr(colon + 1))));
            }
            if (semicolon == std::string_view::npos) break;
            p = semicolon + 1;
        }
        std::string_view selectors = css.substr(at, open - at);
        size_t s = 0;
        while (s <= selectors.size()) {
            size_t comma = selectors.find(',', s);
            std::string_view one =
                Trim(selectors.substr(s, comma == std::string_view::npos ? std::string_view::npos : comma - s));
            // Each selector gets its own copy of the properties: "p, .note { font-size: 12px }"
            // gives rules "p" and ".note", each with ("fontSize", "12px"). A rule with no selector
            // adds nothing but is not an error.
            if (!one.empty()) rules.push_back({Lower(one), properties});
            if (comma == std::string_view::npos) break;
            s = comma + 1;
        }
        at = close + 1;
    }
}

StyleFormat TransformStyle(const std::function<std::optional<std::string>(std::string_view)>& property) {
    StyleFormat out;
    TextFormatChange& c = out.change;
    // A property given as empty text sets nothing.
    auto given = [&](std::string_view name) -> std::optional<std::string> {
        auto v = property(name);
        if (v && v->empty()) return std::nullopt;
        return v;
    };
    auto integer = [&](std::string_view name, std::optional<double>& into) {
        if (auto v = given(name)) {
            double n = LeadingCssInteger(*v);
            // A given integer with no leading digits stores kNoInteger, not NaN, so "abc" sets
            // -2147483648.
            into = std::isnan(n) ? kNoInteger : n;
        }
    };
    if (auto v = given("color")) c.color = CssColor(*v);
    if (auto v = given("display")) {
        // An unknown value sets the outer optional with a null inside, which tells it apart from a
        // style that names no display.
        if (*v == "inline" || *v == "block" || *v == "none") out.display = *v;
        else out.display = std::optional<std::string>();
    }
    // A family with no names yields null, which leaves font unset.
    if (auto v = given("fontFamily")) c.font = FontFamily(*v);
    if (auto v = given("fontSize")) {
        double n = LeadingCssInteger(*v);
        // NaN fails the comparison, so a size with no digits, zero or a negative size changes
        // nothing; "12px" gives 12.
        if (n > 0) c.size = n;
    }
    // Keywords here and below match case-sensitively, and any other word leaves the member unset.
    if (auto v = given("fontStyle")) {
        if (*v == "italic") c.italic = true;
        else if (*v == "normal") c.italic = false;
    }
    if (auto v = given("fontWeight")) {
        if (*v == "bold") c.bold = true;
        else if (*v == "normal") c.bold = false;
    }
    // Kerning is always set: "true", or a number other than 0.
    auto kerning = given("kerning");
    // Absent, empty or "false" give false, and "1" gives true, while "0" and "yes" give false.
    if (kerning && *kerning == "true") c.kerning = true;
    else if (kerning && *kerning != "false") {
        double k = LeadingCssInteger(*kerning);
        c.kerning = !std::isnan(k) && k != 0;
    } else {
        c.kerning = false;
    }
    integer("leading", c.leading);
    // Unlike the integer properties, this reads a fraction and keeps NaN as NaN: "1.5px" gives
    // 1.5.
    if (auto v = given("letterSpacing")) c.letterSpacing = LeadingCssNumber(*v);
    integer("marginLeft", c.leftMargin);
    integer("marginRight", c.rightMargin);
    // An unknown alignment leaves align unset and only raises badAlign.
    if (auto v = given("textAlign")) {
        if (*v == "left") c.align = TextAlign::Left;
        else if (*v == "right") c.align = TextAlign::Right;
        else if (*v == "center") c.align = TextAlign::Center;
        else if (*v == "justify") c.align = TextAlign::Justify;
        else out.badAlign = true;
    }
    if (auto v = given("textDecoration")) {
        if (*v == "underline") c.underline = true;
        else if (*v == "none") c.underline = false;
    }
    integer("textIndent", c.indent);
    // blockIndent, bullet, tabStops, url and target are never set from a style.
    return out;
}

}  // namespace flash
