// Style sheets: CSS text read into rules, a style's properties made into a format, and
// HTML text formatted, hidden and broken into lines by the styles of its tags.
#include "flash/text/style_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "flash/text/field_text.h"

namespace flash {
namespace {

// ParseCss lowercases selectors, gives each name in a comma list its own rule, so two blocks make
// three rules here, and trims the spaces around names and values.
TEST(StyleSheet, CssReadsRulesPerSelectorWithCamelCaseNames) {
    auto rules = ParseCss(" P, .Note { font-size: 12px ; color:#ff0000;}\n red {text-decoration: underline} ");
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 3u);
    EXPECT_EQ((*rules)[0].selector, "p");
    EXPECT_EQ((*rules)[1].selector, ".note");
    EXPECT_EQ((*rules)[2].selector, "red");
    using Properties = std::vector<std::pair<std::string, std::string>>;
    // Hyphenated property names come out in camel case, and the spaces around a value are trimmed,
    // so " 12px " reads as "12px".
    EXPECT_EQ((*rules)[1].properties, (Properties{{"fontSize", "12px"}, {"color", "#ff0000"}}));
    EXPECT_EQ((*rules)[2].properties, (Properties{{"textDecoration", "underline"}}));
    // An unclosed block, a property without a colon, or text after the last block makes ParseCss
    // return nothing rather than a partial list.
    for (const char* bad : {"p { color: red", "p { color }", "p { color: red } stray"})
        EXPECT_FALSE(ParseCss(bad)) << bad;
    // Empty input is not a failure: it yields a present but empty rule list.
    EXPECT_TRUE(ParseCss("")->empty());
}

// Adapts a map into the lookup TransformStyle calls per property name; names not in the map return
// nullopt, so only the given properties can set anything.
StyleFormat Transformed(const std::map<std::string, std::string>& style) {
    return TransformStyle([&](std::string_view name) -> std::optional<std::string> {
        auto it = style.find(std::string(name));
        if (it == style.end()) return std::nullopt;
        return it->second;
    });
}

TEST(StyleSheet, StylesBecomeFormatsAsThePlayerReadsTheirText) {
    struct ColorCase {
        const char* css;
        std::optional<uint8_t> blue;  // of the colour set; none: no colour
    };
    // Every non-empty value sets a colour, even unreadable ones such as "red" or "#red", which
    // give blue 0; "#12" gives blue 0x12 and "#123456" gives 0x56.
    for (const ColorCase& c : {ColorCase{"", std::nullopt}, {"red", 0}, {"#12", 0x12}, {"#123456", 0x56},
                               {"#1234567", 0}, {"#", 0}, {"#red", 0}}) {
        auto color = Transformed({{"color", c.css}}).change.color;
        EXPECT_EQ(color.has_value(), c.blue.has_value()) << c.css;
        if (color && c.blue) {
            EXPECT_EQ(color->b, *c.blue) << c.css;
        }
    }
    struct NumberCase {
        const char* property;
        const char* css;
        // A member pointer lets one loop check a different optional field of the change per case.
        std::optional<double> TextFormatChange::*member;
        std::optional<double> expected;
    };
    // Sizes are cut to whole numbers ("50.5 px" gives 50) while letter spacing keeps 50.5; a
    // leading space or zero still parses.
    const NumberCase numbers[] = {
        {"fontSize", "50.5 px", &TextFormatChange::size, 50},
        {"fontSize", " 09", &TextFormatChange::size, 9},
        {"fontSize", "0", &TextFormatChange::size, std::nullopt},  // sizes are positive
        {"fontSize", "x50", &TextFormatChange::size, std::nullopt},
        {"leading", "-50", &TextFormatChange::leading, -50},
        {"leading", "x50", &TextFormatChange::leading, -2147483648.0},  // NaN as an integer property keeps it
        {"marginLeft", "", &TextFormatChange::leftMargin, std::nullopt},
        {"textIndent", "7pt", &TextFormatChange::indent, 7},
        {"letterSpacing", "50.5 px", &TextFormatChange::letterSpacing, 50.5},
    };
    for (const NumberCase& c : numbers)
        EXPECT_EQ(Transformed({{c.property, c.css}}).change.*c.member, c.expected) << c.property << ": " << c.css;
    // Unlike the integer properties, an unreadable letter spacing is set to NaN rather than left
    // unset.
    EXPECT_TRUE(std::isnan(*Transformed({{"letterSpacing", "x"}}).change.letterSpacing));

    // Font lists map generic names, drop empty entries and trim leading spaces but keep trailing
    // ones, as "a b  " shows.
    StyleFormat f = Transformed({{"fontFamily", "mono, sans-serif,, serif, a b  ,  c"},
                                 {"fontWeight", "bold"},
                                 {"fontStyle", "oblique"},
                                 {"textDecoration", "none"},
                                 {"textAlign", "center"},
                                 {"kerning", "50"}});
    EXPECT_EQ(f.change.font, "_typewriter,_sans,_serif,a b  ,c");
    EXPECT_EQ(f.change.bold, true);
    EXPECT_FALSE(f.change.italic);
    EXPECT_EQ(f.change.underline, false);
    EXPECT_EQ(f.change.align, TextAlign::Center);
    EXPECT_EQ(f.change.kerning, true);
    // With no display property, display stays unset.
    EXPECT_FALSE(f.display);
    // Kerning is always set; display names the three it knows.
    EXPECT_EQ(Transformed({{"kerning", "lots"}}).change.kerning, false);
    // With no kerning property at all, kerning is still set, to false.
    EXPECT_EQ(Transformed({}).change.kerning, false);
    auto inlineDisplay = Transformed({{"display", "inline"}}).display;
    ASSERT_TRUE(inlineDisplay);
    EXPECT_EQ(*inlineDisplay, "inline");
    auto unknownDisplay = Transformed({{"display", "flex"}}).display;
    ASSERT_TRUE(unknownDisplay);  // set, to null
    EXPECT_FALSE(*unknownDisplay);
    // An unknown alignment sets no align but raises badAlign.
    EXPECT_TRUE(Transformed({{"textAlign", "middle"}}).badAlign);
}

// Paragraph ends are shown as '|' so expected texts stay on one line.
std::string Shown(const FormattedText& t) {
    std::string out = EncodeUtf8(t.Text());
    for (char& c : out)
        if (c == '\r') c = '|';
    return out;
}

// Tag selectors and class selectors with a leading dot are both listed; a display of "none" hides
// and "block" breaks lines.
TEST(StyleSheet, HtmlTagsTakeTheirStylesAndDisplay) {
    HtmlStyles styles;
    TextFormatChange red, big;
    red.color = Rgba{255, 0, 0, 255};
    big.size = 30;
    styles.push_back({"red", red, std::nullopt});
    styles.push_back({".big", big, std::nullopt});
    styles.push_back({"hide", {}, "none"});
    styles.push_back({".hide", {}, "none"});
    styles.push_back({"line", {}, "block"});
    styles.push_back({".line", {}, "block"});

    // The class attribute matches case-insensitively, since "BIG" finds ".big"; the styles pointer
    // is the last argument.
    FormattedText t = ParseHtmlText("a<red>b<span class='BIG'>c</span></red>d", {}, false, 10, &styles);
    EXPECT_EQ(Shown(t), "abcd");
    EXPECT_EQ(t.FormatAt(1).color, (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(t.FormatAt(2).size, 30);
    // Nested tags combine their changes: the span adds size 30 while keeping red's colour.
    EXPECT_EQ(t.FormatAt(2).color, (Rgba{255, 0, 0, 255}));  // inside red
    // Once both tags close, "d" is back to the default size 12.
    EXPECT_EQ(t.FormatAt(3).size, 12);

    struct Case {
        const char* html;
        const char* text;
    };
    const Case cases[] = {
        {"x<hide>a<b>b</b></hide>y", "x|y"},           // a tag of the sheet's own ends its line
        {"x<span class='hide'>a</span>y", "xy"},       // a known tag only hides
        {"x<line>a</line>y<line>", "xa|y"},            // unclosed: no end to break at
        {"x<p class='line'>a</p>y", "xay"},            // p keeps its own rule (one paragraph here)
        {"x<other>a</other>y", "xay"},                 // unstyled tags are inline
    };
    // Each case parses as a single-line field at version 10, so only the styles can add the breaks
    // shown.
    for (const Case& c : cases) EXPECT_EQ(Shown(ParseHtmlText(c.html, {}, false, 10, &styles)), c.text) << c.html;
    // Without styles, unknown tags stay transparent and nothing hides.
    EXPECT_EQ(Shown(ParseHtmlText("x<hide>a</hide>y", {}, false, 10)), "xay");
}

}  // namespace
}  // namespace flash
