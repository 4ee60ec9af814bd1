/*
 * Tests the JSON support. ParseJson turns UTF-16 text into a JsonValue tree or reports the offset
 * of a syntax error. The stringify helpers each build one piece of output text: a quoted string, a
 * number, a gap, a member, or a wrapped array or object. Parse results are checked through Show,
 * so one literal describes a whole tree. Show prints numbers with NumberToString, so -0 appears as
 * 0 and overflow as Infinity.
 */
#include "flash/avm2/support/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "flash/avm2/support/number_format.h"
#include "flash/script_support/utf16.h"

namespace flash::avm2::support {
namespace {

using script_support::Utf16ToUtf8;

// A compact picture of a parsed tree: n, t, f, numbers, "strings", [..], {k:v}.
std::string Show(const JsonValue& v) {
    // Object keys print unquoted, so key "1" and the number 1 look the same in the picture.
    switch (v.kind) {
        case JsonValue::Kind::Null: return "n";
        case JsonValue::Kind::Boolean: return v.boolean ? "t" : "f";
        case JsonValue::Kind::Number: return Utf16ToUtf8(NumberToString(v.number));
        case JsonValue::Kind::String: return "\"" + Utf16ToUtf8(v.string) + "\"";
        case JsonValue::Kind::Array: {
            std::string out = "[";
            // Every item except the first gets a leading comma.
            for (size_t k = 0; k < v.items.size(); ++k) out += (k ? "," : "") + Show(v.items[k]);
            return out + "]";
        }
        case JsonValue::Kind::Object: {
            std::string out = "{";
            for (size_t k = 0; k < v.members.size(); ++k)
                out += (k ? "," : "") + Utf16ToUtf8(v.members[k].key) + ":" + Show(v.members[k].value);
            return out + "}";
        }
    }
    // Reached only for a kind outside the enum.
    return "?";
}

std::string Parse(std::u16string_view text) {
    JsonParseResult r = ParseJson(text);
    // Failure shows the error offset, so tests can also pin where parsing stopped.
    return r.value ? Show(*r.value) : "SyntaxError@" + std::to_string(r.errorOffset);
}

// Duplicate keys are both kept, in order. 1e400 overflows to Infinity instead of failing, and a
// raw U+2028 is allowed inside strings.
TEST(JsonParseTest, ValuesOfTheGrammar) {
    struct Case {
        std::u16string_view text;
        const char* shown;
    } cases[] = {
        {u"1", "1"}, {u"-1.75e12", "-1750000000000"}, {u"-1e-12", "-1e-12"}, {u"0", "0"}, {u"-0", "0"},
        {u" \t\r\n true ", "t"}, {u"false", "f"}, {u"null", "n"}, {u"\"supercallifragilistic\"", "\"supercallifragilistic\""},
        {u"[1,2,3,true,false,null]", "[1,2,3,t,f,n]"}, {u"{\"a\":10,\"b\":20}", "{a:10,b:20}"},
        {u"{\"a\":{\"1\":20},\"c\":[1,2,3]}", "{a:{1:20},c:[1,2,3]}"}, {u"[]", "[]"}, {u"{ }", "{}"},
        {u"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\"\\/\b\f\n\r\t\""}, {u"\"\\u004A\\u004f\\u004b\\u004E\"", "\"JOKN\""},
        {u"\"\\u00bb\"", "\"\u00bb\""}, {u"{\"a\":1,\"a\":2}", "{a:1,a:2}"}, {u"1e400", "Infinity"},
        {u"\"\u2028\"", "\"\u2028\""},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.shown) << Utf16ToUtf8(c.text);
}

// Rejects lone signs, leading zeros, a point without digits, bad escapes, truncated keywords,
// trailing commas, single quotes, unquoted keys, extra values, and whitespace outside tab, CR, LF
// and space.
TEST(JsonParseTest, InvalidInputIsASyntaxError) {
    const std::u16string_view bad[] = {
        u"", u"-", u".", u"1e", u"1E", u"1.e", u"01", u"1.", u"+1", u".5", u"\"\\", u"\"\\u\"", u"\"\\uG000\"",
        u"\"\\u0G00\"", u"\"\\u00G0\"", u"\"\\u000G\"", u"\"\\u00bg\"", u"\"\\z\"", u"nzll", u"nuzl", u"nulz",
        u"tzue", u"truz", u"fzlse", u"falsz", u"{\"a\"}", u"{\"a\":}", u"{\"a\":1,}", u"[1,]", u"[,1]", u"fa",
        u"tr", u"nu", u"[", u"{", u"{a:1}", u"{'a':1}", u"'a'", u"1 2", u"\"a", u"undefined", u"NaN",
        u"Infinity", u"\v1", u"\u00a01",
    };
    for (std::u16string_view text : bad) EXPECT_FALSE(ParseJson(text).value) << Utf16ToUtf8(text);
    // Control characters must be escaped inside strings.
    for (char16_t c = 0; c < 0x20; ++c) {
        std::u16string text = u"{ \"a";
        text += c;
        text += u"\" : \"John\" }";
        // Printed as an int so the failing control code is readable.
        EXPECT_FALSE(ParseJson(text).value) << int(c);
    }
    // The offset is zero-based and points at the unexpected x: brackets, digit, comma and space
    // take indices 0 to 3.
    EXPECT_EQ(ParseJson(u"[1, x]").errorOffset, 4u);
}

// With maxDepth 100, exactly 100 nested arrays parse and 101 fail.
TEST(JsonParseTest, NestingDeeperThanTheLimitFails) {
    JsonLimits limits;
    limits.maxDepth = 100;
    std::u16string ok = std::u16string(100, u'[') + std::u16string(100, u']');
    std::u16string deep = std::u16string(101, u'[') + std::u16string(101, u']');
    EXPECT_TRUE(ParseJson(ok, limits).value);
    EXPECT_FALSE(ParseJson(deep, limits).value);
    // Unbalanced, so failure is the only correct answer; this exercises very deep input under the
    // default limits.
    EXPECT_FALSE(ParseJson(std::u16string(100000, u'[')).value);
}

TEST(JsonStringifyTest, QuotingEscapesQuotesBackslashesAndControls) {
    EXPECT_EQ(JsonQuote(u""), u"\"\"");
    EXPECT_EQ(JsonQuote(u"a\"b\\c"), u"\"a\\\"b\\\\c\"");
    EXPECT_EQ(JsonQuote(u"\b\t\f\r\n"), u"\"\\b\\t\\f\\r\\n\"");
    EXPECT_EQ(JsonQuote(std::u16string(u"\0\x1f\x7f", 3)), u"\"\\u0000\\u001f\x7f\"");
    EXPECT_EQ(JsonQuote(u"/\u00e9\u2028"), u"\"/\u00e9\u2028\"");
}

TEST(JsonStringifyTest, NumbersGapsAndIndentation) {
    EXPECT_EQ(JsonNumber(-1.75e12), u"-1750000000000");
    EXPECT_EQ(JsonNumber(1e-12), u"1e-12");
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::infinity()), u"null");
    EXPECT_EQ(JsonNumber(std::nan("")), u"null");
    EXPECT_EQ(JsonGapFromNumber(4), u"    ");
    EXPECT_EQ(JsonGapFromNumber(15), u"          ");
    EXPECT_EQ(JsonGapFromNumber(0.5), u"");
    EXPECT_EQ(JsonGapFromNumber(-3), u"");
    EXPECT_EQ(JsonGapFromString(u"abcdefghijklmn"), u"abcdefghij");

    std::vector<std::u16string> items{u"1", u"2"};
    EXPECT_EQ(JsonWrapArray(items, u"", u""), u"[1,2]");
    EXPECT_EQ(JsonWrapArray({}, u"  ", u""), u"[]");
    // With non-empty indentation each item goes on its own line at the two strings' combined
    // indentation, and the closing bracket goes on its own line too. An empty list stays [] even
    // with a gap.
    EXPECT_EQ(JsonWrapArray(items, u"  ", u"  "), u"[\n    1,\n    2\n  ]");
    std::vector<std::u16string> members{JsonMember(u"a", u"1", u"\t"), JsonMember(u"b", u"[]", u"\t")};
    EXPECT_EQ(JsonWrapObject(members, u"\t", u""), u"{\n\t\"a\": 1,\n\t\"b\": []\n}");
    // With an empty gap a member has no space after the colon; with a gap it gets one.
    EXPECT_EQ(JsonWrapObject({JsonMember(u"a", u"8", u"")}, u"", u""), u"{\"a\":8}");
}

}  // namespace
}  // namespace flash::avm2::support
