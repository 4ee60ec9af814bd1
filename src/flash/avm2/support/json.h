#pragma once
// JSON text of ActionScript 3's JSON class: a parser to a neutral tree (the machine
// builds its objects from it and applies the reviver), and the pieces of stringify that
// do not depend on the machine's objects: quoting, the gap, and wrapping members with
// the indentation.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flash::avm2::support {

struct JsonMemberEntry;

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::u16string string;
    std::vector<JsonValue> items;                               // Array
    std::vector<JsonMemberEntry> members;  // Object, in text order
};

struct JsonMemberEntry {
    std::u16string key;
    JsonValue value;
};

struct JsonLimits {
    size_t maxDepth = 512;  // arrays and objects inside one another
};

struct JsonParseResult {
    std::optional<JsonValue> value;  // absent: the text is not JSON (SyntaxError #1132)
    size_t errorOffset = 0;          // code unit where reading stopped
};

JsonParseResult ParseJson(std::u16string_view text, const JsonLimits& limits = {});

// A string as a JSON string literal, quotes included.
std::u16string JsonQuote(std::u16string_view text);

// A number as JSON writes it: its ActionScript text, or "null" when not finite.
std::u16string JsonNumber(double value);

// The gap stringify indents with, from a number of spaces (at most 10) or from a
// string (its first 10 units).
std::u16string JsonGapFromNumber(double spaces);
std::u16string JsonGapFromString(std::u16string_view text);

// "[a,b]" / "{m,n}" with no gap; with one, each part on its own line at indent (the
// enclosing indent plus the gap) and the closing bracket at the enclosing indent.
// Object parts are whole members: JsonMember(key, value, gap).
std::u16string JsonWrapArray(const std::vector<std::u16string>& parts, std::u16string_view gap,
                             std::u16string_view enclosingIndent);
std::u16string JsonWrapObject(const std::vector<std::u16string>& parts, std::u16string_view gap,
                              std::u16string_view enclosingIndent);
std::u16string JsonMember(std::u16string_view key, std::u16string_view value, std::u16string_view gap);

}  // namespace flash::avm2::support
