// UTF-8 to UTF-16 and back as both script machines convert text: what counts as a valid
// sequence, what stands for itself, and what happens to surrogates on the way.
#include <gtest/gtest.h>

#include <string>

#include "flash/script_support/utf16.h"

namespace {

using namespace flash::script_support;

// An invalid sequence turns each of its bytes into the code unit of the same value, so 0xC0 0xAF
// becomes U+00C0 U+00AF and a following ASCII byte reads as itself. A valid four-byte sequence
// splits into a high and a low surrogate.
TEST(Utf16, Utf8SequencesBecomeUnitsAndBrokenOnesStandForThemselves) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
        const char* what;
    } cases[] = {
        {"A\xC3\xA9", u"A\u00E9", "two bytes"},
        {"\xE4\xB8\xAD", u"\u4E2D", "three bytes"},
        {"\xF0\x9F\x98\x80", u"\U0001F600", "four bytes make a surrogate pair"},
        {"\xED\xA0\x80", std::u16string(1, char16_t(0xD800)), "a surrogate written as three bytes stays a unit"},
        {"\xC0\xAF", u"\u00C0\u00AF", "an overlong form is Latin-1 bytes"},
        {"\xE0\x80\xAF", u"\u00E0\u0080\u00AF", "an overlong three-byte form too"},
        {"\xF4\x90\x80\x80", u"\u00F4\u0090\u0080\u0080", "past U+10FFFF"},
        {"\xF5\x80\x80\x80", u"\u00F5\u0080\u0080\u0080", "a lead byte no sequence starts with"},
        {"\xE4\xB8", u"\u00E4\u00B8", "a sequence cut short at the end"},
        {"\xC3(", u"\u00C3(", "a lead byte without its continuation"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3), "NUL is text"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.what;
}

// replaced comes from the default mode, where each lone surrogate becomes U+FFFD (EF BF BD). kept
// comes from LoneSurrogate::Keep, which writes the surrogate's own three-byte form.
TEST(Utf16, UnitsBecomeUtf8AndLoneSurrogatesAreReplacedOrKept) {
    struct Case {
        std::u16string utf16;
        std::string replaced, kept;
        const char* what;
    } cases[] = {
        {u"A\u00E9\u4E2D", "A\xC3\xA9\xE4\xB8\xAD", "A\xC3\xA9\xE4\xB8\xAD", "one to three bytes"},
        {u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "a pair is one code point"},
        {std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBDx", "\xED\xA0\xBDx", "a high surrogate alone"},
        {std::u16string(1, char16_t(0xDE00)), "\xEF\xBF\xBD", "\xED\xB8\x80", "a low surrogate alone"},
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD", "\xED\xB8\x80\xED\xA0\xBD",
         "a pair in the wrong order is two lone surrogates"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.replaced) << c.what;
        EXPECT_EQ(Utf16ToUtf8(c.utf16, LoneSurrogate::Keep), c.kept) << c.what;
        // Kept text reads back to the same units because the decoder takes a three-byte surrogate
        // as one unit; the reversed pair comes back as two units and is not joined.
        EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(c.utf16, LoneSurrogate::Keep)), c.utf16) << c.what << ": kept text reads back";
    }
}

TEST(Utf16, CodePointsPastTheLastPlaneBecomeTheReplacementCharacter) {
    std::u16string out;
    // 0x10FFFF is the last code point a pair can hold, DBFF DFFF; 0x110000, one past it, becomes a
    // single U+FFFD.
    AppendUtf16(out, 0x10FFFF);
    AppendUtf16(out, 0x110000);
    EXPECT_EQ(out, (std::u16string{char16_t(0xDBFF), char16_t(0xDFFF), u'\uFFFD'}));
}

}  // namespace
