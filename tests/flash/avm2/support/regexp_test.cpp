/*
 * Exercises the regular-expression compiler and matcher through small helpers. Describe compiles a
 * pattern with its flags, runs ExecRegExp once from a start index and flattens the outcome into a
 * single comparable string. RunTable checks a table of such rows. Later tests use the same
 * compiled programs with FindAllMatches, SplitByRegExp and ExpandReplacement. The limit tests pass
 * RegExpLimits so that program size, nesting depth, step count and backtrack entries each end a
 * compile or a run with an error or LimitReached.
 */
#include "flash/avm2/support/regexp.h"

#include <gtest/gtest.h>

#include "flash/avm2/support/regexp_string_methods.h"
#include "flash/script_support/utf16.h"

namespace flash::avm2::support {
namespace {

using script_support::Utf16ToUtf8;
using script_support::Utf8ToUtf16;

// Patterns and inputs are written as UTF-8 literals and converted, so rows can hold Greek,
// accented or other non-ASCII text directly.
std::u16string U(std::string_view utf8) { return Utf8ToUtf16(utf8); }

// "index:whole|group1|group2", "~" for a group that took no part; "null" for no match,
// "limit" when the budget ran out, "error" when the pattern does not compile.
std::string Describe(std::string_view pattern, std::string_view flags, std::string_view input, size_t start = 0,
                     const RegExpLimits& limits = {}) {
    // A pattern that does not compile leaves program empty; that is checked before any execution.
    RegExpCompileResult compiled = CompileRegExp(U(pattern), ParseRegExpFlags(U(flags)), limits);
    if (!compiled.program) return "error";
    std::u16string in = U(input);
    RegExpExecResult r = ExecRegExp(*compiled.program, in, start, limits);
    // Each status maps to its own word, so a test can tell an exhausted budget apart from a
    // genuine miss.
    if (r.status == RegExpStatus::LimitReached) return "limit";
    if (r.status == RegExpStatus::NoMatch) return "null";
    std::string out = std::to_string(r.match.index()) + ":";
    // Capture 0 is the whole match, so the loop prints it first and the numbered groups after it.
    // CaptureText gives no value for a group that took no part, printed as "~", which differs from
    // a group that matched empty text and prints as nothing.
    for (size_t g = 0; g < r.match.captures.size(); ++g) {
        if (g) out += "|";
        if (auto text = CaptureText(in, r.match, g))
            out += Utf16ToUtf8(*text);
        else
            out += "~";
    }
    return out;
}

// One row for RunTable; flags goes through ParseRegExpFlags and expected uses Describe's format.
struct ExecCase {
    const char* pattern;
    const char* flags;
    const char* input;
    const char* expected;
};

void RunTable(const ExecCase* begin, const ExecCase* end) {
    // Runs each row with Describe's defaults: start index 0 and default limits.
    for (const ExecCase* c = begin; c != end; ++c)
        EXPECT_EQ(Describe(c->pattern, c->flags, c->input), c->expected)
            << "/" << c->pattern << "/" << c->flags << " on \"" << c->input << "\"";
}

// The s flag lets "." cross a newline, m lets ^ match after one, and i folds case. In "# {blah
// blah}" the first alternative fails on the space after "#", so the match is the closing brace at
// 12 with group 1 absent. The final check starts the same pattern at index 3 and finds "seashells"
// at 10, split as "sea" and "ells".
TEST(RegExpExecTest, CasesThePlayersOutputsShow) {
    const ExecCase cases[] = {
        {"", "", "", "0:"},
        {"\\d+", "", "abc", "null"},
        {"\\d+", "", "abc123", "3:123"},
        {"ABC", "i", "abc", "0:abc"},
        {"ABC", "", "abc", "null"},
        {".bar", "s", "foo\nbar", "3:\nbar"},
        {".bar", "", "foo\nbar", "null"},
        {"a.b", "", "a\nb", "null"},
        {"^bar", "", "foo\nbar", "null"},
        {"^bar", "m", "foo\nbar", "4:bar"},
        {"(\\w*)sh(\\w*)", "ig", "She sells seashells by the seashore", "0:She||e"},
        {"(^#\\{)|(\\}$)", "", "# {blah blah}", "12:}|~|}"},
        {"[0-9]{3}", "g", "0123456789", "0:012"},
        {"0.", "", "10203040506070809000", "1:02"},
    };
    RunTable(std::begin(cases), std::end(cases));
    EXPECT_EQ(Describe("(\\w*)sh(\\w*)", "ig", "She sells seashells by the seashore", 3), "10:seashells|sea|ells");
}

// Alternatives are tried left to right, and the first that lets the rest succeed wins, so "a|ab"
// takes "a". Lazy counts take the minimum. A repeated group reports its last pass, and groups
// nested in it keep values from earlier passes: in the (z)((a+)?(b+)?(c))* row the last pass reads
// "ac", yet group 4 still holds bbb. Possessive a*+ and atomic (?>…) never give back what they
// took, so "(?>a|ab)c" fails on "abc" where the plain group matches. \A, \z and \Z anchor to the
// input's start and end.
TEST(RegExpExecTest, AlternativesQuantifiersAndGroups) {
    const ExecCase cases[] = {
        {"a|ab", "", "abc", "0:a"},
        {"((a)|(ab))((c)|(bc))", "", "abc", "0:abc|a|a|~|bc|~|bc"},
        {"a[a-z]{2,4}", "", "abcdefghi", "0:abcde"},
        {"a[a-z]{2,4}?", "", "abcdefghi", "0:abc"},
        {"(aa|aabaac|ba|b|c)*", "", "aabaac", "0:aaba|ba"},
        {"(z)((a+)?(b+)?(c))*", "", "zaacbbbcac", "0:zaacbbbcac|z|ac|a|bbb|c"},
        {"(a*)*", "", "b", "0:|~"},  // an empty pass undoes itself, as the standard says
        {"(a*)b\\1+", "", "baaaac", "0:b|"},
        {"(?=(a+))", "", "baaabac", "1:|aaa"},
        {"(?=(a+))a*b\\1", "", "baaabac", "3:aba|a"},
        {"(.*?)a(?!(a+)b\\2c)\\2(.*)", "", "baaabaac", "0:baaabaac|ba|~|abaac"},
        {"x*", "", "aaa", "0:"},
        {"a+?", "", "aaa", "0:a"},
        {"a{2}", "", "aaaa", "0:aa"},
        {"a{2,}", "", "aaaa", "0:aaaa"},
        {"(ab){2}", "", "ababab", "0:abab|ab"},
        {"(ab){1,2}?c", "", "ababc", "0:ababc|ab"},
        {"(?:ab)+", "", "xababx", "1:abab"},
        {"(a)|(b)", "", "b", "0:b|~|b"},
        {"(a|(b))+", "", "ba", "0:ba|a|b"},
        {"\\bfoo\\b", "", "a foo b", "2:foo"},
        {"\\Boo", "", "foo", "1:oo"},
        {"a$", "", "ba\n", "null"},
        {"a$", "m", "ba\nc", "1:a"},
        {"^", "m", "a\nb", "0:"},
        {"\\Aab", "", "xab", "null"},
        {"b\\z", "", "ab", "1:b"},
        {"b\\Z", "", "ab\n", "1:b"},
        {"a*+a", "", "aaa", "null"},
        {"(?>a*)a", "", "aaa", "null"},
        {"(?>a|ab)c", "", "abc", "null"},
        {"(?:a|ab)c", "", "abc", "0:abc"},
    };
    RunTable(std::begin(cases), std::end(cases));
}

// Back references match the text their group took, ignoring case under i. A reference to a group
// not yet set, or to one in an alternative that was not taken, matches empty text. Names can be
// declared as (?P<n>…) or (?<n>…) and used as (?P=n), \k<n> or \k'n'. \10 refers to group 10 when
// ten groups exist. With one group it is read as octal 10, that is 8, matching the backspace in
// the input.
TEST(RegExpExecTest, BackReferencesByNumberAndName) {
    const ExecCase cases[] = {
        {"(a)\\1", "", "aa", "0:aa|a"},
        {"(a)\\1", "i", "aA", "0:aA|a"},
        {"\\1(a)", "", "aa", "0:a|a"},
        {"(a)|\\1b", "", "b", "0:b|~"},
        {"(?P<x>[a-z])(?P=x)", "", "abccd", "2:cc|c"},
        {"(?P<word>\\w+) \\k<word>", "", "say hello hello", "4:hello hello|hello"},
        {"(?<d>\\d)\\k'd'", "", "1223", "1:22|2"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "", "abcdefghijj", "0:abcdefghijj|a|b|c|d|e|f|g|h|i|j"},
        {"(a)\\10", "", "a\x08", "0:a\x08|a"},
    };
    RunTable(std::begin(cases), std::end(cases));
}

// Each lookbehind alternative needs one fixed length, though alternatives may differ, and a
// zero-width ^ is allowed. Open-ended or optional repeats do not compile. A capture group around
// alternatives of unequal length also fails. x(a|b)c|bbb compiles because both sides are three
// units long.
TEST(RegExpExecTest, LookbehindNeedsAFixedLengthPerAlternative) {
    // What the reference player's search returned for these.
    struct Case {
        const char* pattern;
        const char* input;
        int index;  // -1: no match (the pattern does not compile there)
    } cases[] = {
        {"(?<=a{3,})bla", "bbbla", -1},
        {"(?<=a?)bla", "bla", -1},
        {"(?<=a?)bla", "abla", -1},
        {"(?<=a+)bla", "abla", -1},
        {"(?<=a*)bla", "abla", -1},
        {"(?<=a{3}|b{2})bla", "aaabla", 3},
        {"(?<=a{3}|b{2})bla", "bbbla", 2},
        {"(?<=(a{3}|b{2}))bla", "bbbla", -1},
        {"(?<=(((a{3}|b{2}))))bla", "bbbla", -1},
        {"(?<=(a{3}|b{2}b))bla", "bbbbla", 3},
        {"(?<=(x(a|b)c|bbb))bla", "xacbla", 3},
        {"(?<=(x(a|b)c|bbb))bla", "bbbbla", 3},
        {"(?<=a(x(a|b)c|b(b|x)b)a)bla", "abxbabla", 5},
        {"(?<!a)b", "abcb", 3},
        {"(?<=^|,)x", "x,x", 0},
    };
    for (const auto& c : cases) {
        std::string d = Describe(c.pattern, "", c.input);
        // Describe's output begins with the match index, and std::stoi stops at the colon, so only
        // the index is read.
        int index = d == "error" || d == "null" ? -1 : std::stoi(d);
        EXPECT_EQ(index, c.index) << c.pattern << " on " << c.input << " gave " << d;
    }
    EXPECT_EQ(Describe("(?<=a{3,})bla", "", "aaabla"), "error");
    EXPECT_EQ(Describe("(?<=(\\d+))x", "", "12x"), "error");
    EXPECT_EQ(Describe("(?<=(\\d))x", "", "12x"), "2:x|2");
}

// Under i, units compare by simple case folding, so all three sigmas match each other and the
// Kelvin sign matches k both inside and outside a class. A negated class is tested after folding,
// so [^a-z] rejects K. An inline (?i) also reaches the alternatives after it ("a(?i)b|c" matches
// "C"), while (?i:…) covers only its own group.
TEST(RegExpExecTest, CaseInsensitiveByUnicodeSimpleFolding) {
    const ExecCase cases[] = {
        {"σ", "i", "Σ", "0:Σ"},
        {"σ+", "i", "ΣσςX", "0:Σσς"},
        {"[α-ω]+", "i", "ΑΒΓ", "0:ΑΒΓ"},
        {"[a-z]", "i", "\u212A", "0:\u212A"},   // Kelvin sign folds to k
        {"k", "i", "\u212A", "0:\u212A"},
        {"[^a-z]", "i", "K", "null"},
        {"\u00E9", "i", "\u00C9", "0:\u00C9"},
        {"(?i)[\u00E9\u00FD]|[\u00E9\u00FDA]", "", "x\u00DD", "1:\u00DD"},
        {"a(?i)b|c", "", "aB", "0:aB"},
        {"a(?i)b|c", "", "C", "0:C"},
        {"(?i:a)b", "", "Ab", "0:Ab"},
        {"(?i:a)b", "", "AB", "null"},
        {"\u0131", "i", "I", "null"},  // dotless i has no simple fold to I
    };
    RunTable(std::begin(cases), std::end(cases));
}

// With x, unescaped white space and #-to-newline comments are dropped, but a space inside [ ] or
// after a backslash stays literal. (?#…) comments work without the flag, and (?x) turns the mode
// on inline.
TEST(RegExpExecTest, ExtendedModeSkipsSpaceAndComments) {
    const ExecCase cases[] = {
        {"a b # a comment\n c", "x", "abc", "0:abc"},
        {"a b", "x", "a b", "null"},
        {"a [ ]b", "x", "a b", "0:a b"},
        {"a\\ b", "x", "a b", "0:a b"},
        {"a +", "x", "aaa", "0:aaa"},
        {"a(?#note)b", "", "ab", "0:ab"},
        {"(?x) a b", "", "ab", "0:ab"},
        // A "(" in a comment makes no group to refer back to.
        {"a\\1 # (b\n", "x", "a", "error"},
    };
    RunTable(std::begin(cases), std::end(cases));
}

TEST(RegExpExecTest, EscapesAndClasses) {
    const ExecCase cases[] = {
        {"\\x41\\u0042\\x{43}", "", "ABC", "0:ABC"},
        {"\\cJ", "", "a\nb", "1:\n"},
        {"\\101", "", "A", "0:A"},
        {"\\t\\v\\f", "", "\t\v\f", "0:\t\v\f"},
        {"[\\b]", "", "\x08", "0:\x08"},
        {"[]a]+", "", "x]a]", "1:]a]"},
        {"[^]a]", "", "]ab", "2:b"},
        {"[a-]+", "", "x-a-", "1:-a-"},
        {"[\\d-z]+", "", "a1-z", "1:1-z"},
        {"[\\D]", "", "12a", "2:a"},
        {"[^\\d\\s]", "", "1 x", "2:x"},
        {"\\s+", "", "a \t\r\nb", "1: \t\r\n"},
        {"\\s", "", "\u00A0", "null"},
        {"\\w+", "", "\u00E9t\u00E9_1", "1:t"},
        {"\\W", "", "ab-", "2:-"},
        {"\\S+", "", "  ab ", "2:ab"},
        {"\\q\\/", "", "q/", "0:q/"},
        {"\\u12", "", "u12", "0:u12"},
        {"\\xZ", "", "xZ", "0:xZ"},
        {"\\c1", "", "c1", "0:c1"},
    };
    RunTable(std::begin(cases), std::end(cases));
    // "." takes one UTF-16 unit: half of a surrogate pair.
    auto p = CompileRegExp(u".", {});
    // One code point outside the BMP takes two UTF-16 units, so a match ending at 1 shows "."
    // consumed only the high surrogate.
    std::u16string in = u"\U0001F600";
    auto r = ExecRegExp(*p.program, in, 0);
    ASSERT_EQ(r.status, RegExpStatus::Matched);
    EXPECT_EQ(r.match.end(), 1u);
    // A NUL inside the input is a unit like any other.
    auto nul = CompileRegExp(u"\\0b", {});
    // The explicit length keeps the embedded NUL, which a plain literal would end at; \0 then
    // matches it at index 1.
    std::u16string withNul(u"a\0b", 3);
    EXPECT_EQ(ExecRegExp(*nul.program, withNul, 0).match.index(), 1u);
}

// Brackets and braces that cannot open a class or a count are literal. This covers a lone ] or },
// a { not followed by a complete count, and {,5}, which has no lower bound.
TEST(RegExpCompileTest, LenientSpotsArePlainCharacters) {
    const ExecCase cases[] = {
        {"]", "", "a]", "1:]"},
        {"}", "", "a}", "1:}"},
        {"{", "", "a{", "1:{"},
        {"a{,5}", "", "a{,5}", "0:a{,5}"},
        {"x{2", "", "x{2", "0:x{2"},
        {"{a}", "", "{a}", "0:{a}"},
        {"a{1}{", "", "a{", "0:a{"},
    };
    RunTable(std::begin(cases), std::end(cases));
}

// Every pattern must yield both no program and a non-empty error text. The list covers unbalanced
// groups, quantifiers with nothing to repeat (after ^ or \b too), reversed ranges and counts, a
// count of 70000, a trailing backslash, \2 with a single group, duplicate and unknown names,
// open-ended lookbehind, an unknown (?Q) and a numeric group name.
TEST(RegExpCompileTest, InvalidPatternsGiveAnErrorAndNoProgram) {
    const char* bad[] = {
        "(", "a)", "*a", "a**", "+", "?", "{2}", "[a", "[z-a]", "a{2,1}", "a{70000}", "\\", "\\2(a)",
        "(?P<n>a)(?P<n>b)", "(?P=nope)", "\\k<nope>", "(?<=a+)b", "(?Q)", "^*", "\\b+", "(?P<1>a)",
    };
    for (const char* pattern : bad) {
        RegExpCompileResult r = CompileRegExp(U(pattern), {});
        EXPECT_FALSE(r.program) << pattern;
        EXPECT_FALSE(r.error.empty()) << pattern;
    }
}

TEST(RegExpCompileTest, SourceFlagsGroupsAndNames) {
    // The unknown q is dropped by ParseRegExpFlags, while the other five flags are kept.
    RegExpCompileResult r = CompileRegExp(u"(?P<year>\\d{4})-(\\d\\d)(?:x)", ParseRegExpFlags(u"gimsxq"));
    ASSERT_TRUE(r.program);
    EXPECT_EQ(r.program->source(), u"(?P<year>\\d{4})-(\\d\\d)(?:x)");
    // RegExpFlagsText writes flags in the fixed order g, i, m, s, x whatever order they were given
    // in, so "sg" comes back as "gs".
    EXPECT_EQ(RegExpFlagsText(r.program->flags()), u"gimsx");
    // Only capturing groups count, so (?:x) adds nothing. The named year group also takes number
    // 1.
    EXPECT_EQ(r.program->captureCount(), 2u);
    ASSERT_EQ(r.program->groupNames().size(), 1u);
    EXPECT_EQ(r.program->groupNames()[0].name, u"year");
    EXPECT_EQ(r.program->groupNames()[0].group, 1u);
    EXPECT_EQ(RegExpFlagsText(ParseRegExpFlags(u"")), u"");
    EXPECT_EQ(RegExpFlagsText(ParseRegExpFlags(u"sg")), u"gs");
}

// 500 nested groups around lookaheads must still compile and match, while 5000 empty nested groups
// must be refused at compile time.
TEST(RegExpLimitsTest, DeepNestingUpToTheLimitCompilesAndMatches) {
    std::u16string pattern;
    for (int k = 0; k < 500; ++k) pattern += u"(";
    pattern += u"(?=a)a|(?=a)b";
    for (int k = 0; k < 500; ++k) pattern += u")";
    RegExpCompileResult r = CompileRegExp(pattern, {});
    ASSERT_TRUE(r.program) << r.error;
    EXPECT_EQ(ExecRegExp(*r.program, u"ab", 0).status, RegExpStatus::Matched);

    std::u16string deep(5000, u'(');
    deep += std::u16string(5000, u')');
    EXPECT_FALSE(CompileRegExp(deep, {}).program);
}

// maxSteps bounds matcher work: these nested quantifiers backtrack exponentially on a failing
// input and must stop with LimitReached, yet the same budget still lets (a*)*b match "aab".
// maxBacktrackEntries is a separate cap that (a|b)* over 5000 characters exceeds at 1000.
// maxProgramSize rejects (ab){2000}. With default limits, the three nested {100} counts,
// 100×100×100 repeats of (a|b), are also refused.
TEST(RegExpLimitsTest, HostilePatternsEndWithLimitReached) {
    RegExpLimits limits;
    limits.maxSteps = 200000;
    EXPECT_EQ(Describe("(a*)*b", "", std::string(40, 'a'), 0, limits), "limit");
    EXPECT_EQ(Describe("(a|aa)+$", "", std::string(60, 'a') + "b", 0, limits), "limit");
    EXPECT_EQ(Describe("(x+x+)+y", "", std::string(50, 'x'), 0, limits), "limit");
    // The same pattern where it can succeed quickly still does.
    EXPECT_EQ(Describe("(a*)*b", "", "aab", 0, limits), "0:aab|aa");

    RegExpLimits small;
    small.maxBacktrackEntries = 1000;
    EXPECT_EQ(Describe("(a|b)*c", "", std::string(5000, 'a') + "c", 0, small), "limit");

    RegExpLimits tiny;
    tiny.maxProgramSize = 1000;
    EXPECT_FALSE(CompileRegExp(u"(ab){2000}", {}, tiny).program);
    EXPECT_FALSE(CompileRegExp(u"(((a|b){100}){100}){100}", {}).program);
}

// Only NoMatch fails here; a run that stops at a limit still passes, so the check is that the walk
// over "AAA" returns.
TEST(RegExpLimitsTest, PathologicalPatternsFromTheReferenceSuiteFinish) {
    const char* patterns[] = {
        "(((((((((((((((((((a*)(abc|b))))))))))))))))))*.)*(...)*",
        "((((((((((((((((((d|.*)))))))))))))))))*.)*(...)*",
        "((((((((((((((((((a+)*))))))))))))))))*.)*(...)*",
    };
    for (const char* pattern : patterns) {
        RegExpCompileResult r = CompileRegExp(U(pattern), ParseRegExpFlags(u"g"));
        ASSERT_TRUE(r.program) << pattern;
        RegExpMatchList all = FindAllMatches(*r.program, u"AAA");
        EXPECT_NE(all.status, RegExpStatus::NoMatch) << pattern;
    }
}

// $& is the match, $` and $' the text before and after it, and $$ or a trailing $ a single $.
// Unknown forms such as $k, $0 and $00 stay literal. $10 is group 10 where ten groups exist, and
// group 1 followed by "0" where there is only one. A number naming no group, like $2 or $20, stays
// literal. A group that took no part expands to nothing.
TEST(RegExpReplaceTest, DollarFormsAsThePlayerReadsThem) {
    struct Case {
        const char* pattern;
        const char* input;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"b", "abaa", "$k", "a$kaa"},
        {"b", "abaa", "|$&|", "a|b|aa"},
        {"b", "axbfg", "$`", "axaxfg"},
        {"b", "axbfg", "$'", "axfgfg"},
        {"(b)", "abc", "<$1>", "a<b>c"},
        {"(b)", "abc", "<$0>", "a<$0>c"},
        {"(b)", "abc", "<$00>", "a<$00>c"},
        {"(b)", "abc", "<$01>", "a<b1>c"},
        {"(b)", "abc", "<$2>", "a<$2>c"},
        {"(b)", "abc", "<$20>", "a<$20>c"},
        {"(b)", "abc", "<$10>", "a<b0>c"},
        {"(.)(.)(.)(.)(.)(.)(.)(.)(.)(.)", "abbbbbbbbb#bbc", "<$10>", "<b>#bbc"},
        {"(\\w+)\\s(\\w+)", "one two", "$02-$01", "two2-one1"},
        {"(\\w+)\\s(\\w+)", "one two", "$2-$1", "two-one"},
        {"(a)|(b)", "b", "[$1]", "[]"},
        {"b", "abc", "$$", "a$c"},
        {"b", "abc", "$", "a$c"},
    };
    for (const auto& c : cases) {
        RegExpCompileResult r = CompileRegExp(U(c.pattern), {});
        ASSERT_TRUE(r.program);
        std::u16string in = U(c.input);
        RegExpExecResult m = ExecRegExp(*r.program, in, 0);
        ASSERT_EQ(m.status, RegExpStatus::Matched);
        // Only the matched span is replaced; the text before index() and from end() onward is kept
        // unchanged.
        std::u16string out = in.substr(0, m.match.index()) + ExpandReplacement(U(c.replacement), in, m.match) +
                             in.substr(m.match.end());
        EXPECT_EQ(Utf16ToUtf8(out), c.expected) << c.replacement;
    }
}

// After an empty match the walk advances one unit so it cannot stall. "" over "aaa" yields four
// empty matches, including one at the end. a* over "baa" yields an empty match at 0, then 1..3,
// then another empty match at 3.
TEST(RegExpStringMethodsTest, GlobalWalkStepsPastEmptyMatches) {
    auto all = [](const char* pattern, const char* input) {
        RegExpCompileResult r = CompileRegExp(U(pattern), ParseRegExpFlags(u"g"));
        std::u16string in = U(input);
        RegExpMatchList list = FindAllMatches(*r.program, in);
        std::string out;
        for (const auto& m : list.matches) out += std::to_string(m.index()) + "," + std::to_string(m.end()) + ";";
        return out;
    };
    EXPECT_EQ(all("", "aaa"), "0,0;1,1;2,2;3,3;");
    EXPECT_EQ(all("a*", "baa"), "0,0;1,3;3,3;");
    EXPECT_EQ(all("\\d+", "a12b345"), "1,3;4,7;");
    EXPECT_EQ(all("x", "abc"), "");
}

// Captures are spliced between pieces, and "~" marks one that took no part. The limit counts
// captures too: "(,)" with limit 2 gives "a" and the captured comma. Empty matches at the start
// and end do not split, so "" over "splitme" yields one piece per character and "\s*" over "a b"
// yields two. "b$" leaves an empty last piece after "a".
TEST(RegExpStringMethodsTest, SplitSplicesCapturesAndHonoursTheLimit) {
    auto split = [](const char* pattern, const char* input, uint32_t limit = UINT32_MAX) {
        RegExpCompileResult r = CompileRegExp(U(pattern), {});
        RegExpSplitResult s = SplitByRegExp(*r.program, U(input), limit);
        std::string out = "[";
        for (size_t k = 0; k < s.parts.size(); ++k) {
            if (k) out += ",";
            out += s.parts[k] ? Utf16ToUtf8(*s.parts[k]) : "~";
        }
        return out + "]";
    };
    EXPECT_EQ(split("l", "hello"), "[he,,o]");
    EXPECT_EQ(split("", "splitme"), "[s,p,l,i,t,m,e]");
    EXPECT_EQ(split("(?:)", "ab"), "[a,b]");
    EXPECT_EQ(split("<(\\/)?([^<>]+)>", "A<B>bold</B>and<CODE>coded</CODE>"),
              "[A,~,B,bold,/,B,and,~,CODE,coded,/,CODE,]");
    EXPECT_EQ(split("\\s*", "a b"), "[a,b]");
    EXPECT_EQ(split(",", "a,b,c", 2), "[a,b]");
    EXPECT_EQ(split("(,)", "a,b", 2), "[a,,]");
    EXPECT_EQ(split("a*?", "ab"), "[a,b]");
    EXPECT_EQ(split("b$", "ab"), "[a,]");
}

// On empty input, a pattern that cannot match there leaves one empty piece, while a pattern that
// matches the empty string leaves none.
TEST(RegExpStringMethodsTest, SplitOfTheEmptyString) {
    RegExpCompileResult x = CompileRegExp(u"x", {});
    RegExpSplitResult s = SplitByRegExp(*x.program, u"", UINT32_MAX);
    ASSERT_EQ(s.parts.size(), 1u);
    EXPECT_EQ(*s.parts[0], u"");
    RegExpCompileResult empty = CompileRegExp(u"", {});
    EXPECT_TRUE(SplitByRegExp(*empty.program, u"", UINT32_MAX).parts.empty());
}

}  // namespace
}  // namespace flash::avm2::support
