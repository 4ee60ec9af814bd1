#pragma once
// Style sheets of text fields: CSS text read into named styles, and a style's
// properties (CSS names written in camel case, values as text) made into a text format.
// Script-neutral: both script machines' StyleSheet classes use it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flash/text/text_format.h"

namespace flash {

// One rule of a style sheet: its selector ("p", ".note") and its properties in the order
// written, names in camel case ("font-size" is "fontSize").
struct CssRule {
    std::string selector;
    std::vector<std::pair<std::string, std::string>> properties;
};

// The rules of CSS text, a rule with several selectors once per selector. Null when the
// text is not CSS (an unclosed rule, a property without a value).
std::optional<std::vector<CssRule>> ParseCss(std::string_view css);

// A style made into a text format: what the properties set, and the display it asks for
// ("block", "inline", "none"; null for one not known; absent when the style sets none).
struct StyleFormat {
    TextFormatChange change;
    std::optional<std::optional<std::string>> display;
    bool badAlign = false;  // textAlign named no alignment
};

// property(name): the style's value for a property as text, or nothing when it has none.
StyleFormat TransformStyle(const std::function<std::optional<std::string>(std::string_view)>& property);

// The integer a CSS number starts with, as a script's parseInt reads it (NaN: none).
double LeadingCssInteger(std::string_view s);

}  // namespace flash
