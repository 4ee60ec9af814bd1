// Field text and its layout: HTML read into formatted text and written back as the
// reference player writes it, format spans, and lines laid out with an embedded box font
// (exact em arithmetic) and with DejaVu Sans, the device font that is always installed.
#include "flash/text/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "flash/movie/movie_loader.h"
#include "flash/text/field_model.h"
#include "flash/text/field_text.h"
#include "support/swf_writer.h"

using namespace swftest;

namespace flash {
namespace {

std::u32string U(const char* s) { return DecodeUtf8(s); }
std::string Shown(const std::u32string& s) {
    std::string out = EncodeUtf8(s);
    for (char& c : out)
        if (c == '\r') c = '|';
    return out;
}

TEST(HtmlText, ReadsTagsEntitiesAndParagraphs) {
    struct Case {
        const char* name;
        const char* html;
        bool multiline;
        const char* text;  // "|" stands for a paragraph end
    };
    const Case cases[] = {
        {"the end of a p ends its paragraph, also at the text's end", "<p>a</p><p>b</p>", true, "a|b|"},
        {"a p does not start a line", "a<p>b</p>c", true, "ab|c"},
        {"a p inside a p is none: the first end ends the paragraph", "<p>a<p>b</p>c<p>d</p>e</p>", true, "ab|cd|e"},
        {"a single-line field keeps one line", "<p>line 1</p> <p>line 2</p> <b>x</b>", false, "line 1 line 2 x"},
        {"br breaks a multiline field", "a<br>b<BR/>c", true, "a|b|c"},
        {"br is nothing in a single-line field", "a<br>b", false, "ab"},
        {"list items are paragraphs", "<li>a</li><li>b</li>", true, "a|b|"},
        {"a list item starts a line of its own", "a<li>b</li>", true, "a|b|"},
        {"list items in a single-line field", "<li>a</li><li>b</li>", false, "ab"},
        {"each line break in the source breaks", "a\nb\r\nc", false, "a|b||c"},
        {"entities", "&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&nbsp;&bogus;", true, "<>&\"'AB\xC2\xA0&bogus;"},
        // Numbers take spaces and a sign before them and ignore what follows; they wrap
        // to 16 bits. "&#X" and numbers without digits are text.
        {"numeric entities", "&# 65;&#x-1;&#66 9;&#x43q;&#65602;&#X41;&#(1);&#65 <b>;</b>", true,
         "A\xEF\xBF\xBF" "BCB&#X41;&#(1);&#65 ;"},
        {"unknown tags hold no text", "<img src='x'>a<span class='c'>b</span><unknown>c</unknown>", true, "abc"},
        {"unclosed tags end the text", "a<b", true, "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shown(ParseHtmlText(c.html, {}, c.multiline, 10).Text()), c.text) << c.name;
}

TEST(HtmlText, TagsSetTheFormats) {
    TextFormat base;
    base.size = 10;
    FormattedText t = ParseHtmlText(
        "<p align='center'><font face=\"Arial\" size=\"+4\" color=\"#FF8000\" letterSpacing=\"1.5\" kerning=\"1\">a</font>"
        "<b><i><u>b</u></i></b><a href=\"http://x\" target=\"_blank\">c</a></p>"
        "<textformat leftmargin=\"5\" indent=\"3\" blockindent=\"7\" leading=\"2\" tabstops=\"10,20\"><li>d</li></textformat>",
        base, true, 10);
    ASSERT_EQ(Shown(t.Text()), "abc|d|");
    const TextFormat& a = t.FormatAt(0);
    EXPECT_EQ(a.font, "Arial");
    EXPECT_EQ(a.size, 14);
    EXPECT_EQ(a.color, (Rgba{255, 128, 0, 255}));
    EXPECT_EQ(a.letterSpacing, 1.5);
    EXPECT_TRUE(a.kerning);
    EXPECT_EQ(a.align, TextAlign::Center);
    const TextFormat& b = t.FormatAt(1);
    EXPECT_TRUE(b.bold && b.italic && b.underline);
    EXPECT_EQ(b.size, 10);
    EXPECT_EQ(t.FormatAt(2).url, "http://x");
    EXPECT_EQ(t.FormatAt(2).target, "_blank");
    const TextFormat& d = t.FormatAt(4);
    EXPECT_TRUE(d.bullet);
    EXPECT_EQ(d.leftMargin, 5);
    EXPECT_EQ(d.indent, 3);
    EXPECT_EQ(d.blockIndent, 7);
    EXPECT_EQ(d.leading, 2);
    EXPECT_EQ(d.tabStops, (std::vector<double>{10, 20}));
    // A paragraph's line break takes the format its text started with, not that of fonts
    // nested later in it; once a font ended holding no text, every later paragraph's
    // takes that font's, as the HTML written back gives it. Other line breaks take the
    // format they stand in.
    base.font = "Base";
    FormattedText e = ParseHtmlText(
        "<p><font face='A'>a<font face='N'>n</font></font></p><p><font face='B'></font></p>\n<p></p>", base, true, 10);
    ASSERT_EQ(Shown(e.Text()), "an||||");
    const char* fonts[] = {"A", "N", "A", "B", "Base", "B"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(e.FormatAt(i).font, fonts[i]) << i;
    // Names too long to sit inside the string itself outlive the tag they came from.
    const std::string face = "A face name long enough to be kept apart";
    FormattedText l = ParseHtmlText("<p><a href='http://example.com/a/long/path'><font face='" + face + "'></font></a></p>", base, true, 10);
    ASSERT_EQ(Shown(l.Text()), "|");
    EXPECT_EQ(l.FormatAt(0).font, face);
    EXPECT_EQ(l.FormatAt(0).url, "http://example.com/a/long/path");
}

// Condensed white space: a run of it is one space, across tags too; none starts a
// paragraph, and source line breaks no longer break lines.
TEST(HtmlText, EndTagsEndOnlyTheInnermostTag) {
    // "</b>" while an i is open inside the b is ignored: "c" stays bold, "d" too.
    FormattedText t = ParseHtmlText("<b>a<i>b</b>c</i>d</b>e", {}, false, 10);
    ASSERT_EQ(Shown(t.Text()), "abcde");
    const char* bold = "11110";
    const char* italic = "01100";
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t.FormatAt(i).bold, bold[i] == '1') << i;
        EXPECT_EQ(t.FormatAt(i).italic, italic[i] == '1') << i;
    }
}

TEST(HtmlText, AParagraphInsideAnotherGivesItItsFormat) {
    // The inner p takes the list item's bullet to the outer one, whose line break ends a
    // list item too.
    FormattedText t = ParseHtmlText("<p><li><p>a</p></li></p>", {}, true, 10);
    ASSERT_EQ(Shown(t.Text()), "a||");
    EXPECT_TRUE(t.FormatAt(2).bullet);
    FormattedText plain = ParseHtmlText("<p align='right'>a<li></li></p>", {}, true, 10);
    ASSERT_EQ(Shown(plain.Text()), "a|||");
    EXPECT_FALSE(plain.FormatAt(3).bullet);
    EXPECT_EQ(plain.FormatAt(3).align, TextAlign::Right);
}

TEST(HtmlText, LineBreaksTakeTheFormatWhereTheyEnd) {
    struct Case {
        const char* name;
        const char* html;
        const char* text;
        size_t at;  // the line break looked at
        bool italic;
    };
    const Case cases[] = {
        {"a list item's takes the format around the item", "<i>a<li></li></i>", "a||", 2, true},
        {"an empty paragraph's, the base format", "<i><p></p></i>", "|", 0, false},
        {"a paragraph's, that its text started with", "<p><i>a</i>b</p>", "ab|", 2, true},
        {"a line break's, the format it stands in", "<i>a<br></i>", "a|", 1, true},
    };
    for (const Case& c : cases) {
        FormattedText t = ParseHtmlText(c.html, {}, true, 10);
        ASSERT_EQ(Shown(t.Text()), c.text) << c.name;
        EXPECT_EQ(t.FormatAt(c.at).italic, c.italic) << c.name;
    }
}

TEST(HtmlText, CondensesWhiteSpace) {
    struct Case {
        const char* html;
        bool multiline;
        const char* text;  // "|" stands for a paragraph end
    };
    const Case cases[] = {
        {"\n \t", false, ""},
        {" test test ", false, "test test "},
        {"test \ntest\n\ntest\n\n\ntest", false, "test test test test"},
        {"<b> \n </b>", false, ""},
        {"<b>test</b> \n", false, "test "},
        {"\n <p>t\ne s\tt </p> \n", false, "t e s t "},
        {"\n <p>t\ne s\tt </p> \n", true, "t e s t |"},
        {" <p>test</p>  <p>test</p> ", true, "test|test|"},
        {"<p> </p> ", true, "|"},
        {"a&#32; b", false, "a b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(ParseHtmlText(c.html, {}, c.multiline, 10, nullptr, true).Text()), c.text) << c.html;
}

// A font size is the whole number it starts with, relative when signed, at least 1; older
// movies cap it at 127, newer ones keep large sizes.
TEST(HtmlText, FontSizesReadTheLeadingWholeNumber) {
    struct Case {
        const char* html;
        uint8_t version;
        std::vector<double> sizes;  // of each character
    };
    const Case cases[] = {
        {"<font size='1.9'>a</font>", 10, {1}},
        {"<font size='14px'>a<font size='+2.5'>b</font><font size='-20'>c</font></font>", 10, {14, 16, 1}},
        {"<font size='nonsense'>a</font><font size='+'>b</font><font size='0'>c</font>", 10, {12, 12, 1}},
        {"<font size='126'>a<font size='+1'>b<font size='+1'>c</font></font></font>", 12, {126, 127, 127}},
        {"<font size='200'>a</font><font size='65536'>b</font>", 13, {200, 65536}},
    };
    TextFormat base;
    base.size = 12;
    for (const Case& c : cases) {
        FormattedText t = ParseHtmlText(c.html, base, false, c.version);
        std::vector<double> sizes;
        for (size_t i = 0; i < t.Text().size(); ++i) sizes.push_back(t.FormatAt(i).size);
        EXPECT_EQ(sizes, c.sizes) << c.html;
    }
}

TEST(HtmlText, IsWrittenBackAsTheReferencePlayerWritesIt) {
    TextFormat base;
    base.leading = 2;
    base.leftMargin = 5;
    base.indent = 3;
    FormattedText t = PlainFieldText(U("hello bolded world\rnext line"), base);
    TextFormatChange noLeft;
    noLeft.leftMargin = 0;
    t.ApplyFormat(19, 20, noLeft);
    TextFormatChange face;
    face.font = "Noto Sans";
    t.ApplyFormat(4, 10, face);
    TextFormatChange bold;
    bold.bold = true;
    t.ApplyFormat(13, 18, bold);
    EXPECT_EQ(HtmlTextOf(t),
              "<TEXTFORMAT LEFTMARGIN=\"5\" INDENT=\"3\" LEADING=\"2\"><P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" "
              "COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">hell<FONT FACE=\"Noto Sans\">o bold</FONT>ed <B>world</B>"
              "</FONT></P></TEXTFORMAT><TEXTFORMAT INDENT=\"3\" LEADING=\"2\"><P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" "
              "COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">next line</FONT></P></TEXTFORMAT>");
    EXPECT_EQ(HtmlTextOf(FormattedText{}), "");
    // A paragraph's line break is written as its format when that differs.
    FormattedText boldBreak = PlainFieldText(U("a\r"), {});
    boldBreak.ApplyFormat(1, 2, bold);
    EXPECT_EQ(HtmlTextOf(boldBreak),
              "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
              "KERNING=\"0\">a<B></B></FONT></P>");
    // Runs that differ only in paragraph members a one-line field keeps apart are one.
    EXPECT_EQ(HtmlTextOf(ParseHtmlText("<i>a<li>b</li></i>", {}, false, 10)),
              "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
              "KERNING=\"0\"><I>ab</I></FONT></P>");
    // Markup in the text is escaped; read back, it is the same text.
    FormattedText markup = PlainFieldText(U("a<b>&\"c"), {});
    EXPECT_EQ(ParseHtmlText(HtmlTextOf(markup), {}, false, 10).Text(), markup.Text());
    // The line break a p ends with takes the format of the text before it.
    FormattedText kerned = ParseHtmlText("<p><font kerning=\"1\">a</font></p>", {}, true, 10);
    ASSERT_EQ(Shown(kerned.Text()), "a|");
    EXPECT_TRUE(kerned.FormatAt(1).kerning);
}

TEST(FormattedText, ReplacesAndFormatsSpans) {
    TextFormat red, blue;
    red.color = {255, 0, 0, 255};
    blue.color = {0, 0, 255, 255};
    FormattedText t = PlainFieldText(U("abcdef"), red);
    t.Replace(2, 4, U("XYZ"), blue);
    EXPECT_EQ(Shown(t.Text()), "abXYZef");
    EXPECT_EQ(t.FormatAt(1).color, red.color);
    EXPECT_EQ(t.FormatAt(2).color, blue.color);
    EXPECT_EQ(t.FormatAt(4).color, blue.color);
    EXPECT_EQ(t.FormatAt(5).color, red.color);
    EXPECT_EQ(t.Runs().size(), 3u);
    // What a span has in common: the colour differs across it, the size does not.
    TextFormatChange common = t.CommonFormat(1, 3);
    EXPECT_FALSE(common.color);
    EXPECT_EQ(common.size, 12);
    // Paragraph members reach the whole paragraph; character members only the span.
    t.Replace(0, t.Text().size(), U("one\rtwo\rthree"), red);
    TextFormatChange change;
    change.align = TextAlign::Right;
    change.bold = true;
    t.ApplyFormat(5, 6, change);
    EXPECT_EQ(t.FormatAt(0).align, TextAlign::Left);
    EXPECT_EQ(t.FormatAt(4).align, TextAlign::Right);
    EXPECT_EQ(t.FormatAt(7).align, TextAlign::Right);
    EXPECT_EQ(t.FormatAt(8).align, TextAlign::Left);
    EXPECT_FALSE(t.FormatAt(4).bold);
    EXPECT_TRUE(t.FormatAt(5).bold);
    EXPECT_FALSE(t.FormatAt(6).bold);
    // Deleting everything keeps a format for what is typed next.
    t.Replace(0, t.Text().size(), U(""), blue);
    EXPECT_TRUE(t.Text().empty());
    EXPECT_EQ(t.FormatAt(0).color, blue.color);
}

// A field's definition gives its text's format: margins, indent (negative for a hanging
// first line) and leading in whole pixels.
TEST(FieldModel, DefinitionGivesTheParagraphMeasuresInWholePixels) {
    EditText field;
    field.bounds = {0, 2000, 0, 400};
    field.leftMargin = 210;  // 10.5 px: halves go to even
    field.rightMargin = 230;
    field.indent = -200;
    field.leading = 32767;  // the largest: 1638.35 px
    field.text = "abc";
    MovieBuilder m;
    m.Add(DefineEditText(1, field));
    Bytes bytes = m.Build();
    auto movie = LoadMovie(bytes, {});
    const auto* edit = std::get_if<EditTextCharacter>(movie->Find(1));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->indent, -200);
    TextFormat f = DefaultFormatOf(*edit, *movie);
    EXPECT_EQ(f.leftMargin, 10);
    EXPECT_EQ(f.rightMargin, 12);
    EXPECT_EQ(f.indent, -10);
    EXPECT_EQ(f.leading, 1638);
}

// A movie with one embedded font "Box": 'A' and ' ' advance 0.5 em, 'W' 1 em; ascent
// 0.75 em, descent 0.25 em; the pair "AW" kerns by -0.25 em.
class EmbeddedLayout : public ::testing::Test {
protected:
    void SetUp() override {
        ShapeBuilder box(3);
        box.Fill1(1).MoveTo(0, -512).LineTo(512, -512).LineTo(512, 0).LineTo(0, 0).LineTo(0, -512);
        MovieBuilder m;
        m.Add(DefineFont2(1, "Box", {box, box, box}, {'A', ' ', 'W'}, {512, 512, 1024}, 768, 256, {{'A', 'W', -256}}));
        Bytes bytes = m.Build();
        movie_ = LoadMovie(bytes, {});
    }

    TextLayout Lay(const char* text, TextFormat f, double width, bool wrap) {
        f.font = "Box";
        f.size = 20;  // 1 em = 20 px: 'A' advances 10 px
        FieldSettings s;
        s.width = width;
        s.height = 100;
        s.wordWrap = wrap;
        s.embedFonts = true;
        return LayOutText(PlainFieldText(U(text), f), s, *movie_);
    }

    std::unique_ptr<Movie> movie_;
};

TEST_F(EmbeddedLayout, BreaksAlignsAndIndentsLines) {
    struct Case {
        const char* name;
        const char* text;
        double width;
        bool wrap;
        TextFormatChange format;
        std::vector<std::pair<size_t, size_t>> lines;  // characters of each line
        std::vector<double> lefts;                     // where each line starts
        double textWidth;  // margins and indents count, alignment does not
    };
    TextFormatChange right, center, margins, justify, block;
    right.align = TextAlign::Right;
    center.align = TextAlign::Center;
    margins.leftMargin = 3;
    margins.rightMargin = 5;
    margins.indent = 4;
    justify.align = TextAlign::Justify;
    block.blockIndent = 6;
    const Case cases[] = {
        {"one line starts inside the gutter", "AA", 100, false, {}, {{0, 2}}, {2}, 20},
        {"without word wrap a line runs past the field", "AA AA AA", 30, false, {}, {{0, 8}}, {2}, 80},
        // Words wrap before the right gutter: 32 px leave 28 for "AA " (the trailing space
        // hangs, but counts in the text's width) and not for "AA AA".
        {"wraps after spaces", "AA AA AA", 32, true, {}, {{0, 3}, {3, 6}, {6, 8}}, {2, 2, 2}, 30},
        {"a word longer than the line breaks inside", "AAAAA", 34, true, {}, {{0, 3}, {3, 5}}, {2, 2}, 30},
        // Tabs are no place to break: the text around them breaks where it must.
        {"a tab does not break", "A\tA", 40, true, {}, {{0, 2}, {2, 3}}, {2, 2}, 36},
        {"paragraphs each start a line", "A\rAA\r", 100, false, {}, {{0, 1}, {2, 4}, {5, 5}}, {2, 2, 2}, 20},
        // Alignment works in the field's width less both gutters: 100 - 4 - 20.
        {"right", "AA", 100, false, right, {{0, 2}}, {78}, 20},
        {"center", "AA", 100, false, center, {{0, 2}}, {40}, 20},
        {"margins and first-line indent", "AA AA", 40, true, margins, {{0, 3}, {3, 5}}, {9, 5}, 37},
        {"block indent moves every line", "AA AA", 40, true, block, {{0, 3}, {3, 5}}, {8, 8}, 36},
    };
    for (const Case& c : cases) {
        TextFormat f;
        c.format.ApplyTo(f);
        TextLayout layout = Lay(c.text, f, c.width, c.wrap);
        ASSERT_EQ(layout.lines.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(layout.lines[i].begin, c.lines[i].first) << c.name << " line " << i;
            EXPECT_EQ(layout.lines[i].end, c.lines[i].second) << c.name << " line " << i;
            EXPECT_DOUBLE_EQ(layout.lines[i].left, c.lefts[i]) << c.name << " line " << i;
        }
        EXPECT_DOUBLE_EQ(layout.textWidth, c.textWidth) << c.name;
    }
}

// A tab moves the text on to the next stop after it; past the paragraph's last stop a
// tab moves it no further, and without stops they stand every 36 px.
TEST_F(EmbeddedLayout, TabsMoveTheTextToTheNextStop) {
    struct Case {
        const char* name;
        std::vector<double> stops;
        double textWidth;
    };
    // "A\tAA\tA": 10 px, a tab, 20 px, a tab, 10 px.
    const Case cases[] = {
        {"default stops", {}, 72 + 10},
        {"each tab to its stop", {15, 40}, 40 + 10},
        {"a stop the text has passed is skipped", {5, 15, 40}, 40 + 10},
        {"past the last stop a tab is nothing", {15}, 15 + 20 + 10},
    };
    for (const Case& c : cases) {
        TextFormat f;
        f.tabStops = c.stops;
        EXPECT_DOUBLE_EQ(Lay("A\tAA\tA", f, 400, false).textWidth, c.textWidth) << c.name;
    }
}

TEST_F(EmbeddedLayout, PlacesGlyphsWithSpacingKerningAndJustification) {
    TextFormat f;
    f.letterSpacing = 2;
    TextLayout spaced = Lay("AAA", f, 200, false);
    ASSERT_EQ(spaced.lines[0].runs.size(), 1u);
    const auto& g = spaced.lines[0].runs[0].glyphs;
    ASSERT_EQ(g.size(), 3u);
    EXPECT_DOUBLE_EQ(g[1].x - g[0].x, 12);
    // Spacing after the last letter does not count.
    EXPECT_DOUBLE_EQ(spaced.textWidth, 34);

    TextFormat kerned;
    kerned.kerning = true;
    TextLayout k = Lay("AW", kerned, 200, false);
    EXPECT_DOUBLE_EQ(k.lines[0].runs[0].glyphs[1].x - k.lines[0].runs[0].glyphs[0].x, 5);
    EXPECT_DOUBLE_EQ(Lay("AW", {}, 200, false).lines[0].runs[0].glyphs[1].x, 12);

    // Justified lines widen at their spaces; the paragraph's last line does not.
    TextFormat justified;
    justified.align = TextAlign::Justify;
    TextLayout j = Lay("A A AAAAAA", justified, 64, true);
    ASSERT_EQ(j.lines.size(), 2u);
    const auto& first = j.lines[0].runs[0].glyphs;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_DOUBLE_EQ(first[1].x, 2 + 60 - 10);
    EXPECT_DOUBLE_EQ(j.lines[1].runs[0].glyphs[1].x - j.lines[1].runs[0].glyphs[0].x, 10);
    // A space the font lacks draws nothing, but its box takes the room justification gives.
    TextLayout lacking = Lay("A\xE3\x80\x80" "A AAAAAA", justified, 64, true);
    ASSERT_EQ(lacking.lines.size(), 2u);
    const auto& boxes = lacking.lines[0].boxes;
    auto box = std::find_if(boxes.begin(), boxes.end(), [](const LaidLine::CharBox& b) { return b.text == 1; });
    ASSERT_NE(box, boxes.end());
    EXPECT_DOUBLE_EQ(box->x, 12);
    EXPECT_DOUBLE_EQ(box->width, 40);
}

TEST_F(EmbeddedLayout, StacksLinesWithLeadingAndMeasuresTheText) {
    TextFormat f;
    f.leading = 5;
    // A line is 15 px ascent + 5 px descent tall.
    TextLayout one = Lay("A", f, 100, false);
    EXPECT_DOUBLE_EQ(one.lines[0].baseline, 2 + 15);
    // One line counts its leading; several count only the gaps between them.
    EXPECT_DOUBLE_EQ(one.textHeight, 25);
    // Empty text lays out an empty line but has no height.
    TextLayout none = Lay("", f, 100, false);
    EXPECT_EQ(none.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(none.textHeight, 0);
    TextLayout three = Lay("A\rA\rA", f, 100, false);
    ASSERT_EQ(three.lines.size(), 3u);
    EXPECT_DOUBLE_EQ(three.lines[1].top, 2 + 25);
    EXPECT_DOUBLE_EQ(three.lines[2].baseline, 2 + 50 + 15);
    EXPECT_DOUBLE_EQ(three.textHeight, 70);
    EXPECT_DOUBLE_EQ(three.textWidth, 10);
    // Lines that do not fit whole are not shown, but the first always is.
    EXPECT_EQ(three.VisibleEnd(0, 54), 2u);
    EXPECT_EQ(three.VisibleEnd(0, 10), 1u);
    EXPECT_EQ(three.VisibleEnd(1, 54), 3u);
    EXPECT_EQ(three.MaxScroll(54), 1u);
    EXPECT_EQ(three.MaxScroll(200), 0u);
    // Scrolling ends where the text's height does: the empty line after a closing
    // paragraph end takes no room, and the line before it keeps its leading only when
    // it is the only one.
    struct Case {
        const char* text;
        double height;
        size_t maxScroll;
    };
    const Case cases[] = {
        {"A\r", 28, 1}, {"A\r", 29, 0},            // 25 of text within the gutters
        {"A\rA\r", 23, 2}, {"A\rA\r", 24, 1},  // the last A's 20, without its leading
        {"A\rA", 23, 1}, {"A\rA", 48, 1}, {"A\rA", 49, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lay(c.text, f, 100, false).MaxScroll(c.height), c.maxScroll) << c.text << " in " << c.height;
}

TEST_F(EmbeddedLayout, FieldsWithoutTheFontShowNothing) {
    TextFormat f;
    FieldSettings s;
    s.width = 100;
    s.height = 100;
    s.embedFonts = true;
    f.font = "Missing";
    TextLayout layout = LayOutText(PlainFieldText(U("AA"), f), s, *movie_);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_TRUE(layout.lines[0].runs.empty());
}

TEST(DeviceLayout, UsesTheHintedFontsWholePixelMetrics) {
    // DejaVu Sans at 12 px: 11 px above and 3 below the baseline; "Hello World" is 70
    // whole pixels wide, as the reference player's autosized fields show.
    Movie none;
    TextFormat f;
    f.font = "DejaVu Sans";
    f.size = 12;
    FieldSettings s;
    s.width = 200;
    s.height = 100;
    TextLayout layout = LayOutText(PlainFieldText(U("Hello World"), f), s, none);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_TRUE(layout.deviceText);
    EXPECT_EQ(layout.lines[0].ascent, 11);
    EXPECT_EQ(layout.lines[0].descent, 3);
    EXPECT_EQ(layout.lines[0].baseline, 13);
    EXPECT_EQ(layout.textWidth, 70);
    for (const GlyphRun& run : layout.lines[0].runs)
        for (const PlacedGlyph& g : run.glyphs) EXPECT_EQ(g.x, std::round(g.x));
    // Centred device text starts on a whole pixel.
    f.align = TextAlign::Center;
    TextLayout centred = LayOutText(PlainFieldText(U("Hello World"), f), s, none);
    EXPECT_EQ(centred.lines[0].left, 2 + std::floor((196 - 70) / 2.0));
}

TEST(DeviceLayout, BulletsStandBeforeTheirParagraphsText) {
    Movie none;
    TextFormat f;
    f.font = "DejaVu Sans";
    FieldSettings s;
    s.width = 140;
    s.height = 100;
    s.wordWrap = true;
    TextLayout layout = LayOutText(ParseHtmlText("<li>one two three four five six</li>", f, true, 10), s, none);
    ASSERT_EQ(layout.lines.size(), 3u);  // the last is the empty one after the item's end
    // The bullet sits in the room kept at the left; the wrapped line starts where the text does.
    ASSERT_FALSE(layout.lines[0].runs.empty());
    EXPECT_EQ(layout.lines[0].runs[0].glyphs.size(), 1u);
    EXPECT_EQ(layout.lines[0].runs[0].glyphs[0].x, 2);
    EXPECT_EQ(layout.lines[0].left, 2 + 36);
    EXPECT_EQ(layout.lines[1].left, 2 + 36);
}

TEST(DeviceLayout, GenericNamesAndUnknownFontsFindAFont) {
    for (const char* name : {"_sans", "_serif", "_typewriter", "Arial", "Times New Roman", "No Such Font"}) {
        const DeviceFont* font = FindDeviceFont(name, false, false);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_NE(font->GlyphOf(U'A'), 0u) << name;
        EXPECT_GT(font->Advance(font->GlyphOf(U'A'), 12), 0) << name;
    }
    const DeviceFont* glyphs = FindDeviceFont("_sans", false, false);
    auto bitmap = glyphs->Bitmap(glyphs->GlyphOf(U'H'), 12);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->top, 9);  // the cap height, hinted to whole pixels
    EXPECT_EQ(glyphs->Bitmap(glyphs->GlyphOf(U' '), 12), nullptr);
}

// A list of names is tried in order: the first the system knows gives the font, and a
// list of none it knows finds a font all the same.
TEST(DeviceLayout, AListOfFontNamesTakesTheFirstTheSystemKnows) {
    struct Case {
        const char* list;
        const char* same;  // the single name that finds the same font
    };
    const Case cases[] = {
        {"No Such Font, _typewriter", "_typewriter"},
        {"_serif,Arial", "_serif"},
        {"Arial,_typewriter", "Arial"},
        {"No Such Font,Also Missing", "No Such Font"},
        {",,_serif", "_serif"},
    };
    for (const Case& c : cases) {
        const DeviceFont* font = FindDeviceFont(c.list, true, false);
        ASSERT_NE(font, nullptr) << c.list;
        EXPECT_EQ(font, FindDeviceFont(c.same, true, false)) << c.list;
    }
    EXPECT_NE(FindDeviceFont("No Such Font,_typewriter", false, false), FindDeviceFont("No Such Font", false, false));
}

}  // namespace
}  // namespace flash
