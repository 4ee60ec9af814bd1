// TextField and TextFormat in scripts: text with its paragraph ends, HTML, formats over
// ranges and for new text, lines of the laid-out text, sizes and their errors, and
// embedded fonts listed by Font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <variant>

#include "as3_movie.h"

namespace {

using namespace as3test;

// A script on one new TextField (local 1) and one TextFormat (local 2), written as calls.
struct FieldScript {
    As3Movie a;
    Code& c = a.ctor;
    using Arg = std::variant<int32_t, std::string, bool>;

    FieldScript() {
        uint32_t field = a.b.QName("TextField", a.b.PackageNs("flash.text"));
        c.Op(kFindPropStrict, field).Op(kConstructProp, field, 0).Op(kSetLocal1);
        c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    }
    void Push(Code& x, const Arg& v) {
        if (auto* i = std::get_if<int32_t>(&v)) x.Op(kPushInt, a.b.Int(*i));
        else if (auto* s = std::get_if<std::string>(&v)) x.Op(kPushString, a.b.String(*s));
        else x.Op(std::get<bool>(v) ? kPushTrue : kPushFalse);
    }
    // local.name = value
    void Set(uint8_t local, const char* name, const Arg& value) {
        c.Op(local);
        Push(c, value);
        c.Op(kSetProperty, a.b.QName(name));
    }
    void Call(uint8_t local, const char* method, const std::vector<Arg>& args) {
        c.Op(local);
        for (const Arg& v : args) Push(c, v);
        c.Op(kCallPropVoid, a.b.QName(method), static_cast<uint32_t>(args.size()));
    }
    void NewFormat() {
        uint32_t format = a.b.QName("TextFormat", a.b.PackageNs("flash.text"));
        c.Op(kFindPropStrict, format).Op(kConstructProp, format, 0).Op(kSetLocal2);
    }
    // trace(local.name) or trace(local.method(args).then)
    void TraceGet(uint8_t local, const char* name) {
        a.Trace(c, [&](Code& x) { x.Op(local).Op(kGetProperty, a.b.QName(name)); });
    }
    void TraceCall(uint8_t local, const char* method, const std::vector<Arg>& args, const char* then = nullptr) {
        a.Trace(c, [&](Code& x) {
            x.Op(local);
            for (const Arg& v : args) Push(x, v);
            x.Op(kCallProperty, a.b.QName(method), static_cast<uint32_t>(args.size()));
            if (then) x.Op(kGetProperty, a.b.QName(then));
        });
    }
    std::string Run() { return Play(a.Movie({}, 1), 1); }
};

TEST(Avm2TextField, TextKeepsParagraphEndsAndHtmlReadsThroughTheSharedRules) {
    FieldScript s;
    s.TraceGet(kGetLocal1, "htmlText");  // empty: no paragraph at all
    s.Set(kGetLocal1, "text", std::string("one\ntwo"));
    s.TraceGet(kGetLocal1, "length");  // "\n" became one "\r"
    s.Call(kGetLocal1, "appendText", {std::string("!")});
    s.Call(kGetLocal1, "replaceText", {0, 3, std::string("ONE")});
    s.TraceGet(kGetLocal1, "text");
    s.Set(kGetLocal1, "htmlText", std::string("<b>bold</b> &amp; plain"));
    s.TraceGet(kGetLocal1, "text");
    s.TraceCall(kGetLocal1, "getTextFormat", {0, 4}, "bold");
    s.TraceCall(kGetLocal1, "getTextFormat", {}, "bold");  // bold and not: no common value
    s.TraceGet(kGetLocal1, "htmlText");
    s.Set(kGetLocal1, "text", std::string("a\r\nb"));
    s.TraceGet(kGetLocal1, "numLines");  // "\r\n" is two line ends
    EXPECT_EQ(s.Run(),
              "\n7\nONE\ntwo!\nbold & plain\ntrue\nnull\n"
              "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
              "KERNING=\"0\"><B>bold</B> &amp; plain</FONT></P>\n3\n");
}

TEST(Avm2TextField, FormatsApplyToRangesAndToTextSetLater) {
    FieldScript t;
    t.NewFormat();
    t.TraceGet(kGetLocal2, "size");  // a new format sets nothing
    t.Set(kGetLocal2, "size", 20);
    t.Set(kGetLocal2, "color", 0xFF0000);
    t.c.Op(kGetLocal1).Op(kGetLocal2).Op(kSetProperty, t.a.b.QName("defaultTextFormat"));
    t.Set(kGetLocal1, "text", std::string("abcdef"));
    t.TraceCall(kGetLocal1, "getTextFormat", {5}, "size");  // text set later takes the default
    t.NewFormat();
    t.Set(kGetLocal2, "italic", true);
    t.c.Op(kGetLocal1).Op(kGetLocal2).PushByte(1).PushByte(3).Op(kCallPropVoid, t.a.b.QName("setTextFormat"), 3);
    t.TraceCall(kGetLocal1, "getTextFormat", {1, 3}, "italic");
    t.TraceCall(kGetLocal1, "getTextFormat", {2, 4}, "italic");  // italic and not: null
    t.TraceCall(kGetLocal1, "getTextFormat", {2, 4}, "color");
    t.TraceGet(kGetLocal1, "textColor");
    t.TraceCall(kGetLocal1, "getTextFormat", {3, 3});  // an empty span of a text
    EXPECT_EQ(t.Run(),
              "null\n20\ntrue\nnull\n16711680\n16711680\n"
              "RangeError: Error #2006: The supplied index is out of bounds.\n"
              "\tat flash.text::TextField/getTextFormat()\n\tat Main()\n");
}

// Replaced text takes the format of the character after the span it replaces; appended
// text takes the field's default format.
TEST(Avm2TextField, ReplacedAndAppendedTextTakeTheirFormats) {
    FieldScript t;
    t.Set(kGetLocal1, "text", std::string("abcdef"));
    t.NewFormat();
    t.Set(kGetLocal2, "italic", true);
    for (auto [begin, end] : {std::pair{1, 3}, std::pair{5, 6}}) {  // b, c and f
        t.c.Op(kGetLocal1).Op(kGetLocal2).PushByte(begin).PushByte(end);
        t.c.Op(kCallPropVoid, t.a.b.QName("setTextFormat"), 3);
    }
    t.Call(kGetLocal1, "replaceText", {0, 1, std::string("X")});
    t.TraceCall(kGetLocal1, "getTextFormat", {0}, "italic");
    t.Call(kGetLocal1, "replaceText", {2, 3, std::string("Y")});
    t.TraceCall(kGetLocal1, "getTextFormat", {2}, "italic");
    t.Call(kGetLocal1, "appendText", {std::string("Z")});
    t.TraceCall(kGetLocal1, "getTextFormat", {6}, "italic");
    // Text only inserted, even between italic letters, takes the format for new text.
    t.Call(kGetLocal1, "replaceText", {1, 1, std::string("W")});
    t.TraceCall(kGetLocal1, "getTextFormat", {1}, "italic");
    t.TraceCall(kGetLocal1, "getTextFormat", {2}, "italic");
    EXPECT_EQ(t.Run(), "true\nfalse\nfalse\nfalse\ntrue\n");
}

// Runs are the spans of one format, cut to the range asked for.
TEST(Avm2TextField, TextRunsAreTheSpansOfOneFormat) {
    FieldScript s;
    s.Set(kGetLocal1, "htmlText", std::string("<b>ab</b>cd<font size='1.5'>e</font>"));
    auto traceRun = [&](std::vector<FieldScript::Arg> range, int run, const char* then, const char* member) {
        s.a.Trace(s.c, [&](Code& x) {
            x.Op(kGetLocal1);
            for (const auto& v : range) s.Push(x, v);
            x.Op(kCallProperty, s.a.b.QName("getTextRuns"), static_cast<uint32_t>(range.size()));
            if (run < 0) {
                x.Op(kGetProperty, s.a.b.QName("length"));
                return;
            }
            x.PushByte(static_cast<int8_t>(run)).Op(kGetProperty, s.a.b.MultinameL(s.a.b.NsSet({s.a.b.PackageNs()})));
            x.Op(kGetProperty, s.a.b.QName(then));
            if (member) x.Op(kGetProperty, s.a.b.QName(member));
        });
    };
    traceRun({}, -1, nullptr, nullptr);
    traceRun({}, 0, "textFormat", "bold");
    traceRun({}, 1, "beginIndex", nullptr);
    traceRun({}, 2, "textFormat", "size");
    traceRun({1, 3}, -1, nullptr, nullptr);
    traceRun({1, 3}, 0, "beginIndex", nullptr);
    traceRun({1, 3}, 1, "endIndex", nullptr);
    EXPECT_EQ(s.Run(), "3\ntrue\n2\n1\n2\n1\n3\n");
}

// A field with a style sheet formats its HTML by the sheet's styles and gives it back as
// it was set; transform reads a style as a script would.
TEST(Avm2TextField, StyleSheetsFormatHtmlAndKeepItAsSet) {
    FieldScript s;
    uint32_t sheet = s.a.b.QName("StyleSheet", s.a.b.PackageNs("flash.text"));
    s.c.Op(kFindPropStrict, sheet).Op(kConstructProp, sheet, 0).Op(kSetLocal2);
    s.Call(kGetLocal2, "parseCSS", {std::string(".R { color: #FF0000; font-size: 20 } hide { display: none }")});
    s.TraceGet(kGetLocal2, "styleNames");
    s.c.Op(kGetLocal1).Op(kGetLocal2).Op(kSetProperty, s.a.b.QName("styleSheet"));
    s.Set(kGetLocal1, "htmlText", std::string("<span class='r'>ab</span><hide>x</hide>\n"));
    s.TraceGet(kGetLocal1, "htmlText");
    s.TraceGet(kGetLocal1, "length");  // hidden x; the end of hide and the line end
    s.TraceCall(kGetLocal1, "getTextFormat", {0, 1}, "color");
    s.TraceCall(kGetLocal1, "getTextFormat", {0, 1}, "size");
    s.c.Op(kGetLocal1).Op(kPushNull).Op(kSetProperty, s.a.b.QName("styleSheet"));
    s.TraceGet(kGetLocal1, "htmlText");  // the formats stay, the HTML is the field's own again
    s.TraceCall(kGetLocal2, "transform", {5});
    EXPECT_EQ(s.Run(),
              ".r,hide\n<span class='r'>ab</span><hide>x</hide>\n\n4\n16711680\n20\n"
              "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"20\" COLOR=\"#FF0000\" LETTERSPACING=\"0\" "
              "KERNING=\"0\">ab<FONT SIZE=\"12\" COLOR=\"#000000\"></FONT></FONT></P><P ALIGN=\"LEFT\"><FONT "
              "FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\"></FONT></P>\n"
              "ReferenceError: Error #1069: Property color not found on Number and there is no default value.\n"
              "\tat flash.text::StyleSheet/transform()\n\tat Main()\n");
}

// A character's box starts where the one before it ends, on its line's top; a character
// with nothing drawn, outside the text or on a line not shown has none.
TEST(Avm2TextField, CharacterBoxesFollowTheLaidOutText) {
    FieldScript s;
    s.Set(kGetLocal1, "multiline", true);
    s.Set(kGetLocal1, "text", std::string("ab\nc"));
    auto traceBox = [&](int32_t i, const char* member) {
        s.a.Trace(s.c, [&](Code& x) {
            x.Op(kGetLocal1).Op(kPushInt, s.a.b.Int(i)).Op(kCallProperty, s.a.b.QName("getCharBoundaries"), 1);
            if (member) x.Op(kGetProperty, s.a.b.QName(member));
        });
    };
    traceBox(0, "x");
    traceBox(0, "y");
    // b starts where a ends
    s.a.Trace(s.c, [&](Code& x) {
        x.Op(kGetLocal1).PushByte(0).Op(kCallProperty, s.a.b.QName("getCharBoundaries"), 1);
        x.Op(kGetProperty, s.a.b.QName("right"));
        x.Op(kGetLocal1).PushByte(1).Op(kCallProperty, s.a.b.QName("getCharBoundaries"), 1);
        x.Op(kGetProperty, s.a.b.QName("x")).Op(kStrictEquals);
    });
    s.a.Trace(s.c, [&](Code& x) {  // c is on the second line, at the left again
        x.Op(kGetLocal1).PushByte(3).Op(kCallProperty, s.a.b.QName("getCharBoundaries"), 1);
        x.Op(kGetProperty, s.a.b.QName("y"));
        x.Op(kGetLocal1).PushByte(0).Op(kCallProperty, s.a.b.QName("getCharBoundaries"), 1);
        x.Op(kGetProperty, s.a.b.QName("bottom")).Op(kGreaterEquals);
    });
    traceBox(3, "x");
    traceBox(2, nullptr);  // the paragraph end
    traceBox(4, nullptr);
    traceBox(-1, nullptr);
    // Lines scrolled out have no boxes; the line the field's bottom cuts still has them.
    s.Set(kGetLocal1, "text", std::string("a\nb\nc\nd"));
    s.Set(kGetLocal1, "height", 10);
    traceBox(4, nullptr);
    traceBox(2, "x");
    s.Set(kGetLocal1, "scrollV", 2);
    traceBox(0, nullptr);
    traceBox(4, "x");
    // A wrapped line's measure counts the space it ends with.
    s.Set(kGetLocal1, "scrollV", 1);
    s.Set(kGetLocal1, "height", 100);
    s.Set(kGetLocal1, "wordWrap", true);
    s.Set(kGetLocal1, "width", 40);
    s.Set(kGetLocal1, "text", std::string("abc defghijk"));
    s.a.Trace(s.c, [&](Code& x) {
        x.Op(kGetLocal1).PushByte(0).Op(kCallProperty, s.a.b.QName("getLineMetrics"), 1).Op(kDup);
        x.Op(kGetProperty, s.a.b.QName("x")).Op(kSwap).Op(kGetProperty, s.a.b.QName("width")).Op(kAdd);
        x.Op(kGetLocal1).PushByte(3).Op(kCallProperty, s.a.b.QName("getCharBoundaries"), 1);
        x.Op(kGetProperty, s.a.b.QName("right")).Op(kStrictEquals);
    });
    EXPECT_EQ(s.Run(), "2\n2\ntrue\ntrue\n2\nnull\nnull\nnull\nnull\n2\nnull\n2\ntrue\n");
}

// The text moves left as far as it sticks out of the field; a negative scroll counts as
// its size, and what was set stays though the text changes.
TEST(Avm2TextField, HorizontalScrollStaysWithinTheTextsWidth) {
    FieldScript s;
    s.Set(kGetLocal1, "scrollH", 5);  // nothing sticks out yet
    s.TraceGet(kGetLocal1, "scrollH");
    s.Set(kGetLocal1, "text", std::string("a rather long line that runs well past the right edge of the field"));
    s.a.Trace(s.c, [&](Code& x) {
        x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("maxScrollH")).PushByte(50).Op(kGreaterThan);
    });
    s.Set(kGetLocal1, "scrollH", -15);
    s.TraceGet(kGetLocal1, "scrollH");
    s.Set(kGetLocal1, "scrollH", 100000);
    s.a.Trace(s.c, [&](Code& x) {
        x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("scrollH"));
        x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("maxScrollH")).Op(kStrictEquals);
    });
    s.Set(kGetLocal1, "wordWrap", true);  // nothing to scroll, but the scroll set stays
    s.TraceGet(kGetLocal1, "maxScrollH");
    s.a.Trace(s.c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("scrollH")).PushByte(50).Op(kGreaterThan); });
    EXPECT_EQ(s.Run(), "0\ntrue\n15\ntrue\n0\ntrue\n");
}

// An input field scrolls further than a dynamic one: until a quarter of the room inside its
// gutters is left empty after the text. A field narrower than its gutters has no room.
TEST(Avm2TextField, InputFieldsScrollSidewaysAQuarterOfTheirRoomFurther) {
    struct Case {
        int32_t width;
        bool input;
    };
    const Case cases[] = {{2, false}, {2, true}, {5, true}, {50, false}, {50, true}, {300, true}, {300, false}};
    for (const Case& k : cases) {
        FieldScript s;
        if (k.input) s.Set(kGetLocal1, "type", std::string("input"));
        s.Set(kGetLocal1, "width", k.width);
        s.Set(kGetLocal1, "text", std::string("a line of text somewhat wider than most fields here"));
        s.TraceGet(kGetLocal1, "maxScrollH");
        s.TraceGet(kGetLocal1, "textWidth");
        std::string out = s.Run();
        size_t split = out.find('\n');
        ASSERT_NE(split, std::string::npos) << out;
        double max = std::stod(out.substr(0, split)), textWidth = std::stod(out.substr(split + 1));
        double inner = std::max(0, k.width - 4);
        double over = textWidth - inner + (k.input ? std::floor(inner / 4) : 0);
        EXPECT_EQ(max, over > 0 ? std::trunc(over) : 0) << k.width << (k.input ? " input" : " dynamic");
    }
}

// setSelection keeps its range in order and within the text; the caret sits at its end.
TEST(Avm2TextField, SelectionStaysWithinTheTextInOrder) {
    struct Case {
        int32_t begin, end;
        const char* expected;  // selectionBeginIndex, selectionEndIndex, caretIndex
    };
    const Case cases[] = {{1, 3, "1\n3\n3\n"}, {3, 1, "1\n3\n3\n"}, {-5, 99, "0\n5\n5\n"}, {2, 2, "2\n2\n2\n"}};
    for (const Case& k : cases) {
        FieldScript s;
        s.Set(kGetLocal1, "text", std::string("hello"));
        s.Call(kGetLocal1, "setSelection", {k.begin, k.end});
        for (const char* name : {"selectionBeginIndex", "selectionEndIndex", "caretIndex"}) s.TraceGet(kGetLocal1, name);
        EXPECT_EQ(s.Run(), k.expected) << k.begin << ".." << k.end;
    }
}

// The selection shows as a highlight behind its characters: black while the field has
// the focus, grey without it when the field always shows its selection, else not at all.
TEST(Avm2TextField, SelectionShowsWithFocusOrWhenAlwaysShown) {
    struct Case {
        bool alwaysShow, focus;
        uint32_t highlight;
    };
    const Case cases[] = {{false, false, 0xFFFFFF}, {true, false, 0x555555}, {false, true, 0x000000}, {true, true, 0x000000}};
    for (const Case& k : cases) {
        FieldScript s;
        // Spaces draw nothing of their own: what shows in their boxes is the highlight.
        s.Set(kGetLocal1, "text", std::string("          "));
        s.Call(kGetLocal1, "setSelection", {2, 8});
        s.Set(kGetLocal1, "alwaysShowSelection", k.alwaysShow);
        if (k.focus) {
            s.c.Op(kGetLocal0).Op(kGetProperty, s.a.b.QName("stage")).Op(kGetLocal1);
            s.c.Op(kSetProperty, s.a.b.QName("focus"));
        }
        testsupport::TempDir dir;
        flash::TFlashPlayer player;
        flashtest::Load(player, dir, s.a.Movie({}, 1));
        player.SetSize(200, 100);
        platform::TBitmap shot = flashtest::Paint(player);
        EXPECT_EQ(flashtest::PixelAt(shot, 2, 8), 0xFFFFFFu) << k.alwaysShow << k.focus;  // an unselected space
        EXPECT_EQ(flashtest::PixelAt(shot, 15, 8), k.highlight) << k.alwaysShow << k.focus;
    }
}

TEST(Avm2TextField, LinesOfTheLaidOutTextAndTheirErrors) {
    FieldScript s;
    s.TraceGet(kGetLocal1, "textHeight");  // nothing to measure in an empty field
    s.Set(kGetLocal1, "multiline", true);
    s.Set(kGetLocal1, "text", std::string("ab\n\ncd\n"));
    s.TraceGet(kGetLocal1, "numLines");
    for (int i : {0, 1, 2, 3}) {
        s.TraceCall(kGetLocal1, "getLineOffset", {i});
        s.TraceCall(kGetLocal1, "getLineLength", {i});
    }
    s.TraceCall(kGetLocal1, "getLineText", {2});
    s.TraceCall(kGetLocal1, "getLineIndexOfChar", {5});
    s.TraceCall(kGetLocal1, "getParagraphLength", {4});
    s.TraceCall(kGetLocal1, "getLineMetrics", {0}, "x");
    s.TraceCall(kGetLocal1, "getLineText", {4});  // past the last line
    EXPECT_EQ(s.Run(),
              "0\n4\n"
              "0\n3\n3\n1\n4\n3\n7\n0\n"
              "cd\n\n2\n3\n2\n"
              "RangeError: Error #2006: The supplied index is out of bounds.\n"
              "\tat flash.text::TextField/getLineText()\n\tat Main()\n");
}

TEST(Avm2TextField, AutoSizeFitsTheFieldToItsTextAndRefusesUnknownModes) {
    FieldScript s;
    s.Set(kGetLocal1, "text", std::string("Hi"));
    s.TraceGet(kGetLocal1, "width");  // the default field is 100 pixels wide
    s.Set(kGetLocal1, "autoSize", std::string("left"));
    s.a.Trace(s.c, [&](Code& x) {
        x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("width")).PushByte(50).Op(kLessThan);
    });
    s.TraceGet(kGetLocal1, "autoSize");
    s.Set(kGetLocal1, "width", 300);  // a field's width is its bounds, not a scale
    s.TraceGet(kGetLocal1, "scaleX");
    s.Set(kGetLocal1, "text", std::string(""));
    s.TraceGet(kGetLocal1, "height");  // empty text has no height: the gutters are left
    s.Set(kGetLocal1, "autoSize", std::string("middle"));
    EXPECT_EQ(s.Run(),
              "100\ntrue\nleft\n1\n4\n"
              "ArgumentError: Error #2008: Parameter autoSize must be one of the accepted values.\n"
              "\tat flash.text::TextField/set autoSize()\n\tat Main()\n");
}

// An autosized field is fitted to its text only when its place or size is asked for;
// turning wrapping on later keeps the width and place it was last fitted to.
TEST(Avm2TextField, AutoSizeFitsLazilyWhenThePlaceOrSizeIsAsked) {
    struct Case {
        const char* name;
        std::function<void(FieldScript&)> between;
        const char* expected;  // x, width after wrapping turns on
    };
    const std::vector<Case> cases = {
        {"nothing asked", [](FieldScript&) {}, "0\n100\n"},
        {"width read", [](FieldScript& s) { s.TraceGet(kGetLocal1, "width"); }, "4\n48\n4\n"},
        {"x read", [](FieldScript& s) { s.TraceGet(kGetLocal1, "x"); }, "48\n48\n4\n"},
        {"bounds asked", [](FieldScript& s) { s.Call(kGetLocal1, "getBounds", {}); }, "48\n4\n"},
        {"mode changed", [](FieldScript& s) { s.Set(kGetLocal1, "autoSize", std::string("right")); }, "0\n100\n"},
        {"text measured", [](FieldScript& s) { s.TraceGet(kGetLocal1, "textWidth"); }, "0\n0\n100\n"},
        {"width set", [](FieldScript& s) { s.Set(kGetLocal1, "width", 200); }, "48\n200\n"},
    };
    for (const Case& k : cases) {
        FieldScript s;
        s.Set(kGetLocal1, "autoSize", std::string("center"));
        k.between(s);
        s.Set(kGetLocal1, "wordWrap", true);
        s.TraceGet(kGetLocal1, "x");
        s.TraceGet(kGetLocal1, "width");
        EXPECT_EQ(s.Run(), k.expected) << k.name;
    }
}

// A field that takes typing keeps a line for the caret, also after a closing paragraph
// end and in empty text, and its autosized width keeps room for the caret after the text.
TEST(Avm2TextField, InputFieldsKeepTheCaretsLineAndRoom) {
    struct Case {
        const char* type;
        const char* expected;  // type; empty: textHeight > 0, height; "ab\n": lines counted; width - textWidth
    };
    for (const Case& k : {Case{"dynamic", "dynamic\nfalse\n0\n1\n4\n"}, Case{"input", "input\ntrue\n0\n2\n6.5\n"}}) {
        FieldScript s;
        s.Set(kGetLocal1, "type", std::string(k.type));
        s.Set(kGetLocal1, "multiline", true);
        s.Set(kGetLocal1, "autoSize", std::string("left"));
        s.TraceGet(kGetLocal1, "type");
        s.a.Trace(s.c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("textHeight")).PushByte(0).Op(kGreaterThan); });
        // the height beyond one line's, past the gutters
        s.a.Trace(s.c, [&](Code& x) {
            x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("height"));
            x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("textHeight")).Op(kSubtract);
            x.PushByte(4).Op(kSubtract);
        });
        s.Set(kGetLocal1, "text", std::string("ab\n"));
        s.a.Trace(s.c, [&](Code& x) {
            x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("textHeight"));
            x.Op(kGetLocal1).PushByte(0).Op(kCallProperty, s.a.b.QName("getLineMetrics"), 1).Op(kGetProperty, s.a.b.QName("height"));
            x.Op(kDivide);
        });
        s.a.Trace(s.c, [&](Code& x) {
            x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("width"));
            x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("textWidth")).Op(kSubtract);
        });
        EXPECT_EQ(s.Run(), k.expected) << k.type;
    }
    // A field of the timeline takes typing unless its definition says it is read-only.
    As3Movie a;
    for (int i : {0, 1})
        a.Trace(a.ctor, [&](Code& x) {
            x.Op(kGetLocal0).PushByte(int8_t(i)).Op(kCallProperty, a.b.QName("getChildAt"), 1).Op(kGetProperty, a.b.QName("type"));
        });
    EditText shown, typed;
    typed.readOnly = false;
    Place first, second;
    first.characterId = 3;
    second.characterId = 4;
    second.depth = 2;
    EXPECT_EQ(Play(a.Movie({DefineEditText(3, shown), DefineEditText(4, typed), PlaceObject2(first), PlaceObject2(second)}, 1), 1),
              "dynamic\ninput\n");
    FieldScript bad;
    bad.Set(kGetLocal1, "type", std::string("static"));
    EXPECT_EQ(bad.Run(),
              "ArgumentError: Error #2008: Parameter type must be one of the accepted values.\n"
              "\tat flash.text::TextField/set type()\n\tat Main()\n");
}

// A new width moves a wrapping field's bounds at once, but its lines stay broken where
// they were until its text changes.
TEST(Avm2TextField, ANewWidthReachesTheLinesWithTheNextTextChange) {
    FieldScript s;
    s.Set(kGetLocal1, "wordWrap", true);
    s.Set(kGetLocal1, "text", std::string("one two three"));
    s.TraceGet(kGetLocal1, "numLines");
    s.Set(kGetLocal1, "width", 20);
    s.TraceGet(kGetLocal1, "width");
    s.TraceGet(kGetLocal1, "numLines");
    s.Set(kGetLocal1, "width", 30);
    s.TraceGet(kGetLocal1, "numLines");
    s.Call(kGetLocal1, "appendText", {std::string("")});
    s.a.Trace(s.c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("numLines")).PushByte(1).Op(kGreaterThan); });
    EXPECT_EQ(s.Run(), "1\n20\n1\n1\ntrue\n");
}

// Points of a field find the line and the character under them, or -1 off the text.
TEST(Avm2TextField, PointsFindTheLineAndCharacterUnderThem) {
    FieldScript s;
    s.Set(kGetLocal1, "multiline", true);
    s.Set(kGetLocal1, "text", std::string("ab\ncd"));
    s.TraceCall(kGetLocal1, "getLineIndexAtPoint", {3, 3});
    // just inside the box of the last character, on the second line
    s.c.Op(kGetLocal1).PushByte(4).Op(kCallProperty, s.a.b.QName("getCharBoundaries"), 1).Op(kSetLocal2);
    s.a.Trace(s.c, [&](Code& x) {
        x.Op(kGetLocal1);
        for (const char* edge : {"x", "y"}) x.Op(kGetLocal2).Op(kGetProperty, s.a.b.QName(edge)).PushByte(1).Op(kAdd);
        x.Op(kCallProperty, s.a.b.QName("getCharIndexAtPoint"), 2);
    });
    s.TraceCall(kGetLocal1, "getLineIndexAtPoint", {3, 90});
    s.TraceCall(kGetLocal1, "getCharIndexAtPoint", {90, 3});
    s.TraceCall(kGetLocal1, "getCharIndexAtPoint", {-1, 3});
    EXPECT_EQ(s.Run(), "0\n4\n-1\n-1\n-1\n");
}

TEST(Avm2TextField, FontListsTheMoviesEmbeddedFonts) {
    FieldScript s;
    uint32_t font = s.a.b.QName("Font", s.a.b.PackageNs("flash.text"));
    s.c.Op(kGetLex, font).Op(kCallProperty, s.a.b.QName("enumerateFonts"), 0).Op(kSetLocal2);
    s.TraceGet(kGetLocal2, "length");
    s.c.Op(kGetLocal2).Op(kCallProperty, s.a.b.QName("pop"), 0).Op(kSetLocal3);
    for (const char* property : {"fontName", "fontStyle", "fontType"}) s.TraceGet(kGetLocal3, property);
    s.TraceCall(kGetLocal3, "hasGlyphs", {std::string("AA")});
    s.TraceCall(kGetLocal3, "hasGlyphs", {std::string("AB")});
    ShapeBuilder box(3);
    box.Fill1(1).MoveTo(0, -512).LineTo(512, -512).LineTo(512, 0).LineTo(0, 0).LineTo(0, -512);
    EXPECT_EQ(Play(s.a.Movie({DefineFont2(5, "Boxy", {box}, {'A'})}, 1), 1), "1\nBoxy\nregular\nembedded\ntrue\nfalse\n");
}

// A static text gives back its characters through its font's code table.
TEST(Avm2TextField, StaticTextReadsItsGlyphsBackAsText) {
    As3Movie a;
    a.Trace(a.ctor, [&](Code& x) {
        x.Op(kGetLocal0).PushByte(0).Op(kCallProperty, a.b.QName("getChildAt"), 1);
        x.Op(kGetProperty, a.b.QName("text"));
    });
    ShapeBuilder box(3);
    box.Fill1(1).MoveTo(0, -512).LineTo(512, -512).LineTo(512, 0).LineTo(0, 0).LineTo(0, -512);
    Place p;
    p.characterId = 7;
    EXPECT_EQ(Play(a.Movie({DefineFont2(5, "Boxy", {box, box, box}, {'A', 'B', 0x4E2D}),
                            DefineText(7, {0, 2000, 0, 400}, 5, 240, kRed, 0, 300, {{1, 200}, {0, 200}, {2, 200}, {1, 200}}),
                            PlaceObject2(p)},
                           1),
                   1),
              "BA\u4E2DB\n");
}

// A field's x and y are where the corner of its bounds lands: they follow its scale, and
// setting them moves the origin so that the corner lands there.
TEST(Avm2TextField, PositionIsTheCornerOfTheFieldsBounds) {
    As3Movie a;
    uint32_t x = a.b.QName("x"), y = a.b.QName("y"), tx = a.b.QName("tx");
    uint32_t transform = a.b.QName("transform"), matrix = a.b.QName("matrix");
    a.ctor.Op(kGetLocal0).PushByte(0).Op(kCallProperty, a.b.QName("getChildAt"), 1).Op(kSetLocal1);
    auto show = [&] {
        for (uint32_t name : {x, y}) a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal1).Op(kGetProperty, name); });
        a.Trace(a.ctor, [&](Code& c) {
            c.Op(kGetLocal1).Op(kGetProperty, transform).Op(kGetProperty, matrix).Op(kGetProperty, tx);
        });
    };
    show();
    a.ctor.Op(kGetLocal1).PushByte(5).Op(kSetProperty, x);
    show();
    a.ctor.Op(kGetLocal1).PushByte(2).Op(kSetProperty, a.b.QName("scaleX"));
    show();
    EditText field;
    field.bounds = {200, 2200, -200, 400};  // from (10, -10) pixels
    field.text = "text";
    Place p;
    p.characterId = 3;
    p.matrix = Matrix{};
    p.matrix->hasScale = true;
    p.matrix->scaleX = p.matrix->scaleY = 0.5;
    p.matrix->translateX = p.matrix->translateY = 500;
    EXPECT_EQ(Play(a.Movie({DefineEditText(3, field), PlaceObject2(p)}, 1), 1),
              "30\n20\n25\n"   // 25 + 10 * 0.5, 25 - 10 * 0.5
              "5\n20\n0\n"     // the origin moves so that the corner is at 5
              "20\n20\n0\n");  // a wider scale moves the corner, not the origin
}

}  // namespace
