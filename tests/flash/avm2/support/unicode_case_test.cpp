/*
 * Checks single-unit case tables. FoldCase maps a UTF-16 unit to its simple fold. ToUpperCase and
 * ToLowerCase give one-unit mappings and keep a unit whose full mapping would need more units.
 * CaseEquivalents lists every other unit sharing the same fold.
 */
#include "flash/avm2/support/unicode_case.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace flash::avm2::support {
namespace {

TEST(UnicodeCaseTest, SimpleFoldingMapsCaseVariantsToOneUnit) {
    struct Case {
        char16_t unit, folded;
    } cases[] = {
        {u'A', u'a'}, {u'z', u'z'}, {u'1', u'1'}, {u'\u00C9', u'\u00E9'}, {u'\u00DF', u'\u00DF'},  // sharp s folds only fully
        {u'\u00B5', u'\u03BC'},  // micro sign
        {u'\u03A3', u'\u03C3'}, {u'\u03C2', u'\u03C3'},  // capital and final sigma
        {u'\u212A', u'k'},       // Kelvin sign
        {u'\u0130', u'\u0130'},  // dotted capital I has no simple fold
        {u'\u0100', u'\u0101'}, {u'\u0101', u'\u0101'}, {u'\u0102', u'\u0103'},
        {u'\u0410', u'\u0430'}, {u'\uFF21', u'\uFF41'}, {u'\u1E9E', u'\u00DF'},
    };
    // std::hex prints a failing unit in hexadecimal.
    for (const auto& c : cases) EXPECT_EQ(FoldCase(c.unit), c.folded) << std::hex << int(c.unit);
}

TEST(UnicodeCaseTest, UpperAndLowerCaseMappings) {
    EXPECT_EQ(ToUpperCase(u'a'), u'A');
    EXPECT_EQ(ToUpperCase(u'\u00E9'), u'\u00C9');
    EXPECT_EQ(ToUpperCase(u'\u00FF'), u'\u0178');
    EXPECT_EQ(ToUpperCase(u'\u03C2'), u'\u03A3');
    EXPECT_EQ(ToUpperCase(u'\u00DF'), u'\u00DF');  // SS is not one unit
    EXPECT_EQ(ToLowerCase(u'\u0178'), u'\u00FF');
    EXPECT_EQ(ToLowerCase(u'\u0130'), u'i');
    EXPECT_EQ(ToLowerCase(u'\u212A'), u'k');
    EXPECT_EQ(ToLowerCase(u'\u4E2D'), u'\u4E2D');
    EXPECT_EQ(ToUpperCase(char16_t{0xD801}), char16_t{0xD801});  // surrogates map to themselves
}

TEST(UnicodeCaseTest, EquivalentsAreEveryOtherUnitOfTheSameFold) {
    // CaseEquivalents fills a caller buffer, four units here, and returns the count. Results are
    // sorted, so only membership is compared, not order.
    auto equivalents = [](char16_t c) {
        char16_t out[4];
        size_t n = CaseEquivalents(c, out);
        std::u16string s(out, n);
        std::sort(s.begin(), s.end());
        return s;
    };
    EXPECT_EQ(equivalents(u'k'), u"K\u212A");
    EXPECT_EQ(equivalents(u'K'), u"k\u212A");
    EXPECT_EQ(equivalents(u'\u212A'), u"Kk");
    EXPECT_EQ(equivalents(u'\u03C3'), u"\u03A3\u03C2");
    // A unit with no case variants yields an empty list, not itself.
    EXPECT_EQ(equivalents(u'1'), u"");
}

}  // namespace
}  // namespace flash::avm2::support
