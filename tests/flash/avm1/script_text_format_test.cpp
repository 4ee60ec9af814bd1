// Text fields through ActionScript 1/2: the text and its formats (TextFormat spans, the
// format new text takes, htmlText written back), the measures of the laid-out text, and
// TextFormat.getTextExtent, read back from the variables the scripts leave; and the
// fields' anti-aliasing settings.
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "flash/avm1/script_test_util.h"

using namespace swftest;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

// target.method(args..., variable) with its result left on the stack; the last argument,
// when named, is that variable's value.
A& Call(A& a, const char* target, const char* method, std::vector<PushItem> args, const char* variable = nullptr) {
    if (variable) a.Push({variable}).Op(op::GetVariable);
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
    int count = int(args.size()) + (variable ? 1 : 0);
    return a.Push({count, target}).Op(op::GetVariable).Push({method}).Op(op::CallMethod);
}
// name = target.member
A& Read(A& a, const char* name, const char* target, const char* member) {
    return a.Push({name, target}).Op(op::GetVariable).Push({member}).Op(op::GetMember).Op(op::SetVariable);
}
// target.member = value
A& Write(A& a, const char* target, const char* member, PushItem value) {
    return a.Push({target}).Op(op::GetVariable).Push({member, value}).Op(op::SetMember);
}

A Field() {
    A a;
    // createTextField("t", 1, 2.7, 3.2, 300.9, -40.5): whole pixels, a negative size counts as its length.
    Call(a, "_root", "createTextField", {"t", 1, 2.7, 3.2, 300.9, -40.5}).Op(op::Pop);
    Write(a, "t", "text", "abc");
    // f = new TextFormat(); f.bold = true;
    a.Push({"f", 0, "TextFormat"}).Op(op::NewObject).Op(op::SetVariable);
    Write(a, "f", "bold", true);
    return a;
}

TEST(ScriptTextFormat, FormatsSpansAndNewText) {
    A a = Field();
    Read(a, "x", "t", "_x");
    Read(a, "w", "t", "_width");
    Read(a, "h", "t", "_height");
    Call(a, "t", "setTextFormat", {1, 2}, "f").Op(op::Pop);
    // The middle letter is bold; the whole text is not all bold.
    a.Push({"middle"});
    Call(a, "t", "getTextFormat", {1, 2}).Push({"bold"}).Op(op::GetMember).Op(op::SetVariable);
    a.Push({"all"});
    Call(a, "t", "getTextFormat", {}).Push({"bold"}).Op(op::GetMember).Op(op::SetVariable);
    Write(a, "t", "html", true);
    Read(a, "html", "t", "htmlText");
    // New text takes the field's new-text format, not the one set on the old text.
    Write(a, "t", "text", "xyz");
    a.Push({"after"});
    Call(a, "t", "getTextFormat", {1, 2}).Push({"bold"}).Op(op::GetMember).Op(op::SetVariable);
    Call(a, "t", "setNewTextFormat", {}, "f").Op(op::Pop);
    Write(a, "t", "htmlText", "<p align='right'>one</p><p>two</p>");
    Read(a, "text", "t", "text");
    a.Push({"newBold"});
    Call(a, "t", "getTextFormat", {0}).Push({"bold"}).Op(op::GetMember).Op(op::SetVariable);
    a.Push({"align"});
    Call(a, "t", "getTextFormat", {0}).Push({"align"}).Op(op::GetMember).Op(op::SetVariable);
    Call(a, "t", "replaceText", {1, 2, "XY"}).Op(op::Pop);
    Read(a, "replaced", "t", "text");
    Read(a, "length", "t", "length");
    // Text set to undefined or null shows its name; positions are whole twips.
    Write(a, "t", "text", Undefined{});
    Read(a, "undefinedText", "t", "text");
    Write(a, "t", "text", Null{});
    Read(a, "nullText", "t", "text");
    Write(a, "t", "_y", 3.94);
    Read(a, "y", "t", "_y");
    auto movie = flashtest::RunMovie(flashtest::OneFrame(a, 8));
    const auto& s = movie.state;
    EXPECT_EQ(flashtest::Var(s, "x"), "2");
    EXPECT_EQ(flashtest::Var(s, "w"), "300");
    EXPECT_EQ(flashtest::Var(s, "h"), "40");
    EXPECT_EQ(flashtest::Var(s, "middle"), "true");
    EXPECT_EQ(flashtest::Var(s, "all"), "null");
    EXPECT_EQ(flashtest::Var(s, "html"),
              "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
              "KERNING=\"0\">a<B>b</B>c</FONT></P>");
    EXPECT_EQ(flashtest::Var(s, "after"), "false");
    EXPECT_EQ(flashtest::Var(s, "text"), "onetwo");  // the field is not multiline: one line
    EXPECT_EQ(flashtest::Var(s, "newBold"), "true");
    EXPECT_EQ(flashtest::Var(s, "align"), "right");
    EXPECT_EQ(flashtest::Var(s, "replaced"), "oXYetwo");
    EXPECT_EQ(flashtest::Var(s, "length"), "7");
    EXPECT_EQ(flashtest::Var(s, "undefinedText"), "undefined");
    EXPECT_EQ(flashtest::Var(s, "nullText"), "null");
    EXPECT_EQ(flashtest::Var(s, "y"), "3.9");
}

TEST(ScriptTextFormat, MeasuresTheLaidOutText) {
    A a;
    Call(a, "_root", "createTextField", {"t", 1, 0, 0, 200, 20}).Op(op::Pop);
    a.Push({"f", 0, "TextFormat"}).Op(op::NewObject).Op(op::SetVariable);
    Write(a, "f", "font", "DejaVu Sans");
    Call(a, "t", "setNewTextFormat", {}, "f").Op(op::Pop);
    Write(a, "t", "text", "Hello World");
    Read(a, "width", "t", "textWidth");
    Read(a, "height", "t", "textHeight");
    // Three lines in a field two lines high scroll by one.
    Write(a, "t", "text", "a\rb\rc");
    Read(a, "maxscroll", "t", "maxscroll");
    Read(a, "bottom", "t", "bottomScroll");
    Write(a, "t", "scroll", 5);
    Read(a, "scroll", "t", "scroll");
    Write(a, "t", "autoSize", "RIGHT");
    Read(a, "autoSize", "t", "autoSize");
    Read(a, "fitted", "t", "_height");
    // The field keeps its right edge; _x is where its left edge went, and setting it moves
    // the field to that place.
    Read(a, "fittedX", "t", "_x");
    Read(a, "fittedWidth", "t", "_width");
    Write(a, "t", "_x", 10);
    Read(a, "movedX", "t", "_x");
    a.Push({"extent"});
    Call(a, "f", "getTextExtent", {"Hello World"}).Op(op::SetVariable);
    Read(a, "extentWidth", "extent", "width");
    Read(a, "fieldWidth", "extent", "textFieldWidth");
    Read(a, "ascent", "extent", "ascent");
    auto movie = flashtest::RunMovie(flashtest::OneFrame(a, 8));
    const auto& s = movie.state;
    // DejaVu Sans at 12 px: 70 px wide, 11 + 3 px a line.
    EXPECT_EQ(flashtest::Var(s, "width"), "70");
    EXPECT_EQ(flashtest::Var(s, "height"), "14");
    EXPECT_EQ(flashtest::Var(s, "maxscroll"), "3");
    EXPECT_EQ(flashtest::Var(s, "bottom"), "1");
    EXPECT_EQ(flashtest::Var(s, "scroll"), "3");
    EXPECT_EQ(flashtest::Var(s, "autoSize"), "right");
    EXPECT_EQ(flashtest::Var(s, "fitted"), "46");  // three lines and the gutters
    double fittedX = std::stod(flashtest::Var(s, "fittedX")), fittedWidth = std::stod(flashtest::Var(s, "fittedWidth"));
    EXPECT_GT(fittedX, 100);
    EXPECT_DOUBLE_EQ(fittedX + fittedWidth, 200);
    EXPECT_EQ(flashtest::Var(s, "movedX"), "10");
    EXPECT_EQ(flashtest::Var(s, "extentWidth"), "70");
    EXPECT_EQ(flashtest::Var(s, "fieldWidth"), "74");
    EXPECT_EQ(flashtest::Var(s, "ascent"), "11");
}

// What a TextFormat member reads back after a script stores a value in it, and what the
// constructor's arguments become.
TEST(ScriptTextFormat, MembersConvertWhatScriptsStore) {
    struct Case {
        const char* member;
        PushItem value;
        const char* expected;
    };
    const std::string longName(70, 'x');
    const Case cases[] = {
        {"font", 12, "12"},
        {"font", longName, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},  // 64 kept
        {"font", Undefined{}, "null"},
        {"size", 2.5, "2"},  // halves to even
        {"size", 3.5, "4"},
        {"size", -2.5, "-2"},
        {"size", 4294967295.0, "-2147483648"},  // what does not fit 32 bits
        {"size", "x", "-2147483648"},           // NaN
        {"size", Null{}, "null"},
        {"indent", -3.5, "-4"},
        {"leftMargin", -3.5, "0"},  // margins are not negative
        {"leftMargin", 2.5, "2"},
        {"rightMargin", "x", "0"},
        {"color", -3.5, "4294967293"},  // cut toward zero, unsigned
        {"color", "x", "0"},
        {"bold", "x", "true"},
        {"underline", 0, "false"},
        {"kerning", Null{}, "null"},
        {"letterSpacing", -2.5, "-2.5"},  // kept as given
        {"align", "center", "center"},
        {"align", "middle", "null"},  // unknown: unchanged
        {"align", Null{}, "null"},
        {"display", Undefined{}, "block"},
        {"url", true, "true"},
    };
    A a;
    int i = 0;
    for (const Case& c : cases) {
        std::string name = "v" + std::to_string(i++);
        a.Push({"f", 0, "TextFormat"}).Op(op::NewObject).Op(op::SetVariable);
        Write(a, "f", c.member, c.value);
        Read(a, name.c_str(), "f", c.member);
    }
    // The constructor cuts whole numbers toward zero and keeps margins below zero.
    // g = new TextFormat("Arial", 12.9, 255, false, false, false, null, null, "bad", -10.9)
    a.Push({"g", -10.9, "bad", Null{}, Null{}, false, false, false, 255, 12.9, "Arial", 10, "TextFormat"})
        .Op(op::NewObject)
        .Op(op::SetVariable);
    Read(a, "gFont", "g", "font");
    Read(a, "gSize", "g", "size");
    Read(a, "gColor", "g", "color");
    Read(a, "gAlign", "g", "align");
    Read(a, "gMargin", "g", "leftMargin");
    // A format with a tab stop list takes a copy of it, each stop in whole pixels.
    a.Push({"h", 0, "TextFormat"}).Op(op::NewObject).Op(op::SetVariable);
    a.Push({"h"}).Op(op::GetVariable).Push({"tabStops", 2.5, 3.5, 2}).Op(op::InitArray).Op(op::SetMember);
    a.Push({"tab0", "h"}).Op(op::GetVariable).Push({"tabStops"}).Op(op::GetMember).Push({0}).Op(op::GetMember);
    a.Op(op::SetVariable);
    a.Push({"tab1", "h"}).Op(op::GetVariable).Push({"tabStops"}).Op(op::GetMember).Push({1}).Op(op::GetMember);
    a.Op(op::SetVariable);
    auto movie = flashtest::RunMovie(flashtest::OneFrame(a, 8));
    const auto& s = movie.state;
    i = 0;
    for (const Case& c : cases) {
        std::string name = "v" + std::to_string(i++);
        EXPECT_EQ(flashtest::Var(s, name), c.expected) << c.member << " case " << name;
    }
    EXPECT_EQ(flashtest::Var(s, "gFont"), "Arial");
    EXPECT_EQ(flashtest::Var(s, "gSize"), "12");
    EXPECT_EQ(flashtest::Var(s, "gColor"), "255");
    EXPECT_EQ(flashtest::Var(s, "gAlign"), "null");
    EXPECT_EQ(flashtest::Var(s, "gMargin"), "-10");
    EXPECT_EQ(flashtest::Var(s, "tab0"), "4");
    EXPECT_EQ(flashtest::Var(s, "tab1"), "2");
}

}  // namespace

namespace {

// A movie of the version given whose field (id 1) is placed as "t" before the script runs;
// with settings, a CSMTextSettings tag follows the field's definition.
MovieBuilder OneFieldMovie(uint8_t version, const EditText& field, const A& script,
                           std::optional<Bytes> settings = std::nullopt) {
    MovieBuilder m;
    m.version = version;
    m.frame = {0, 2000, 0, 2000};
    m.Add(DefineEditText(1, field));
    if (settings) m.Add(RawTag(74, *settings));
    Place p;
    p.characterId = 1;
    p.name = "t";
    m.Add(PlaceObject2(p)).Add(DoAction(script)).Add(ShowFrame());
    return m;
}

// A named field "t" (id 1); with settings, a CSMTextSettings tag follows its definition.
MovieBuilder FieldMovie(const A& script, std::optional<Bytes> settings) {
    EditText field;
    field.bounds = {0, 2000, 0, 400};
    field.text = "abc";
    return OneFieldMovie(8, field, script, settings);
}

Bytes CsmTextSettings(uint8_t flags, float thickness, float sharpness) {
    Bytes b = {1, 0, flags};
    for (float v : {thickness, sharpness}) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    b.push_back(0);
    return b;
}

// trace(t.antiAliasType + " " + t.gridFitType + " " + t.thickness + " " + t.sharpness)
A& TraceSettings(A& a) {
    bool first = true;
    for (const char* member : {"antiAliasType", "gridFitType", "thickness", "sharpness"}) {
        a.Push({"t"}).Op(op::GetVariable).Push({member}).Op(op::GetMember);
        if (!first) a.Op(op::StringAdd);
        a.Push({" "}).Op(op::StringAdd);
        first = false;
    }
    return a.Op(op::Trace);
}

TEST(ScriptTextFields, AntiAliasSettingsComeFromTheMovieAndScripts) {
    struct Case {
        const char* name;
        std::optional<Bytes> settings;
        std::vector<std::pair<const char*, PushItem>> writes;
        const char* want;
    };
    const Case cases[] = {
        {"no settings tag", std::nullopt, {}, "normal pixel 0 0 "},
        {"advanced, subpixel", CsmTextSettings(0x40 | 0x10, 1.5f, -100.0f), {}, "advanced subpixel 1.5 -100 "},
        {"no grid fitting", CsmTextSettings(0x00, 0, 0), {}, "normal none 0 0 "},
        {"known names are taken", std::nullopt, {{"antiAliasType", "advanced"}, {"gridFitType", "none"}}, "advanced none 0 0 "},
        {"unknown names leave them", std::nullopt, {{"antiAliasType", "aaaaa"}, {"gridFitType", "Subpixel"}}, "normal pixel 0 0 "},
        {"numbers are kept as given", std::nullopt, {{"thickness", -539}, {"sharpness", "x"}}, "normal pixel -539 NaN "},
    };
    for (const Case& c : cases) {
        A a;
        for (const auto& [member, value] : c.writes) Write(a, "t", member, value);
        TraceSettings(a);
        EXPECT_EQ(flashtest::Traced(FieldMovie(a, c.settings)), std::string(c.want) + "\n") << c.name;
    }
}

// A centred, multiline field "t" of the movie's own, HTML or not, with some text or none.
MovieBuilder CentredFieldMovie(const A& script, uint8_t version, bool html, const char* text) {
    EditText field;
    field.bounds = {0, 2000, 0, 800};
    field.multiline = field.wordWrap = true;
    field.html = html;
    field.align = 2;
    field.leftMargin = 200;
    field.text = text;
    return OneFieldMovie(version, field, script);
}

TEST(ScriptTextFields, HtmlTextStartsLeftAlignedBeforeVersion8) {
    struct Case {
        const char* name;
        uint8_t version;
        bool html;
        const char* text;
        std::vector<std::pair<const char*, PushItem>> writes;
        const char* want;  // the new-text format's alignment, then the text's
    };
    const Case cases[] = {
        {"plain field", 7, false, "a", {{"text", "b"}}, "center center"},
        {"HTML field's own text, version 7", 7, true, "a", {}, "left left"},
        {"HTML field's own text, version 8", 8, true, "a", {}, "center center"},
        {"HTML field without text", 8, true, "", {{"text", "b"}}, "left left"},
        {"made HTML by script, version 7", 7, false, "", {{"html", true}, {"htmlText", "b"}}, "left left"},
        {"made HTML by script, version 8", 8, false, "", {{"html", true}, {"htmlText", "b"}}, "center center"},
        {"made plain by script keeps what it was placed with", 8, true, "", {{"html", false}, {"text", "b"}},
         "left left"},
    };
    for (const Case& c : cases) {
        A a;
        for (const auto& [member, value] : c.writes) Write(a, "t", member, value);
        Call(a, "t", "getNewTextFormat", {}).Push({"align"}).Op(op::GetMember);
        a.Push({" "}).Op(op::StringAdd);
        Call(a, "t", "getTextFormat", {0}).Push({"align"}).Op(op::GetMember).Op(op::StringAdd);
        // The margins are the definition's in every case.
        Call(a, "t", "getNewTextFormat", {}).Push({"leftMargin"}).Op(op::GetMember);
        a.Op(op::Trace).Op(op::Trace);
        EXPECT_EQ(flashtest::Traced(CentredFieldMovie(a, c.version, c.html, c.text)), "10\n" + std::string(c.want) + "\n")
            << c.name;
    }
}

// for (k in object) trace(k) on the object the script left on the stack.
A& TraceKeys(A& a) {
    a.Op(op::Enumerate2);
    return a.Label("next").Op(op::PushDuplicate).Op(op::Trace).Push({Undefined{}}).Op(op::StrictEquals).Op(op::Not).If("next");
}

TEST(ScriptTextFields, MembersAreAccessorsOfThePrototype) {
    // An object made by TextField is no field: its members read undefined and keep nothing,
    // but for those of version 8, which it keeps as plain members.
    A made;
    made.Push({"o", 0, "TextField"}).Op(op::NewObject).Op(op::SetVariable);
    Write(made, "o", "text", "x");
    Write(made, "o", "border", true);
    Write(made, "o", "filters", "kept");
    for (const char* member : {"text", "border", "filters"}) made.Push({"o"}).Op(op::GetVariable).Push({member}).Op(op::GetMember).Op(op::Trace);
    made.Push({"o"}).Op(op::GetVariable).Push({"text"}).Op(op::Delete).Op(op::Trace);
    made.Push({"o"}).Op(op::GetVariable).Push({"getDepth"}).Op(op::GetMember).Op(op::TypeOf).Op(op::Trace);
    EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(made, 6)), "undefined\nundefined\nkept\nfalse\nfunction\n");

    // The prototype's members are listed, the newest first; replaceText comes with version 7.
    for (uint8_t version : {6, 7}) {
        A keys;
        keys.Push({"TextField"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember);
        TraceKeys(keys);
        std::string out = flashtest::Traced(flashtest::OneFrame(keys, version));
        EXPECT_EQ(out.substr(0, out.find('\n')), "styleSheet") << int(version);
        EXPECT_NE(out.find("\ngridFitType\nundefined\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("replaceText"), std::string::npos);  // methods are not listed
        A replace;
        replace.Push({"TextField"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember).Push({"replaceText"});
        replace.Op(op::GetMember).Op(op::TypeOf).Op(op::Trace);
        EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(replace, version)), version >= 7 ? "function\n" : "undefined\n");
    }
}

TEST(ScriptTextFields, StyleSheetTransformMakesATextFormat) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, PushItem>> style;
        const char* want;  // color leading leftMargin letterSpacing kerning align display
    };
    const Case cases[] = {
        {"nothing set", {}, "null null null null false null block"},
        {"a colour", {{"color", "#faFAfa"}}, "16448250 null null null false null block"},
        {"a short or spaced colour is none", {{"color", "#456"}, {"leading", " 7"}}, "null 7 null null false null block"},
        {"a colour given as a number is none", {{"color", 4}}, "null null null null false null block"},
        {"what converts to false is not given", {{"leading", 0}, {"marginLeft", false}, {"letterSpacing", ""}},
         "null null null null false null block"},
        {"measures that are no numbers", {{"leading", "x"}, {"marginLeft", "y"}, {"letterSpacing", "z"}},
         "null 0 0 NaN false null block"},
        {"whole numbers; margins not negative", {{"leading", -1.9}, {"marginLeft", -5}, {"letterSpacing", 2.7}},
         "null -1 0 2 false null block"},
        {"kerning by text, not by a boolean", {{"kerning", true}}, "null null null null false null block"},
        {"kerning as text", {{"kerning", "true"}, {"textAlign", "CenTeR"}}, "null null null null true center block"},
        {"an unknown display keeps block", {{"display", "bogus"}}, "null null null null false null block"},
        {"a known display", {{"display", "inline"}}, "null null null null false null inline"},
    };
    for (const Case& c : cases) {
        A a;
        a.Push({"sheet", 0, "TextField"}).Op(op::GetVariable).Push({"StyleSheet"}).Op(op::NewMethod).Op(op::SetVariable);
        a.Push({"style"});
        for (const auto& [member, value] : c.style) a.Push({member, value});
        a.Push({int(c.style.size())}).Op(op::InitObject).Op(op::SetVariable);
        a.Push({"tf"});
        Call(a, "sheet", "transform", {}, "style").Op(op::SetVariable);
        bool first = true;
        for (const char* member : {"color", "leading", "leftMargin", "letterSpacing", "kerning", "align", "display"}) {
            a.Push({"tf"}).Op(op::GetVariable).Push({member}).Op(op::GetMember);
            if (!first) a.Op(op::StringAdd);
            a.Push({" "}).Op(op::StringAdd);
            first = false;
        }
        a.Op(op::Trace);
        EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(a, 8)), std::string(c.want) + " \n") << c.name;
    }
    A none;
    none.Push({"sheet", 0, "TextField"}).Op(op::GetVariable).Push({"StyleSheet"}).Op(op::NewMethod).Op(op::SetVariable);
    Call(none, "sheet", "transform", {Null{}}).Op(op::Trace);
    EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(none, 8)), "null\n");
}

TEST(ScriptTextFields, TextSetOnAFieldReachesItsVariableAtOnce) {
    MovieBuilder m;
    m.version = 6;
    m.frame = {0, 2000, 0, 2000};
    EditText field;
    field.bounds = {0, 2000, 0, 400};
    field.variable = "v";
    m.Add(DefineEditText(1, field));
    Place p;
    p.characterId = 1;
    p.name = "t";
    A a;
    Write(a, "t", "text", 100);
    a.Push({"v"}).Op(op::GetVariable).Op(op::TypeOf).Push({"v"}).Op(op::GetVariable).Op(op::StringAdd).Op(op::Trace);
    // Even a variable taken away comes back with the field's next text.
    a.Push({"v"}).Op(op::Delete2).Op(op::Pop);
    Write(a, "t", "text", "new");
    a.Push({"v"}).Op(op::GetVariable).Op(op::Trace);
    m.Add(PlaceObject2(p)).Add(DoAction(a)).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m), "string100\nnew\n");
}

TEST(ScriptTextFields, TabIndexIsKeptAsAnUnsignedWholeNumber) {
    struct Case {
        PushItem value;
        const char* want;
    };
    const Case cases[] = {{4, "4"}, {-4, "4294967292"}, {2147483648.0, "2147483648"}, {1.9, "1"},
                          {"x", "0"}, {Undefined{}, "undefined"}};
    for (const Case& c : cases) {
        A a;
        Write(a, "t", "tabIndex", 7);
        Write(a, "t", "tabIndex", c.value);
        a.Push({"t"}).Op(op::GetVariable).Push({"tabIndex"}).Op(op::GetMember).Op(op::Trace);
        EXPECT_EQ(flashtest::Traced(FieldMovie(a, std::nullopt)), std::string(c.want) + "\n");
    }
    // A field lists its tab index once, set or not; members it does not keep itself stay its own.
    for (bool set : {false, true}) {
        A a;
        if (set) Write(a, "t", "tabIndex", 3);
        Write(a, "t", "mouseWheelEnabled", "abc");
        a.Push({"t"}).Op(op::GetVariable).Push({"mouseWheelEnabled"}).Op(op::GetMember).Op(op::Trace);
        a.Push({"t"}).Op(op::GetVariable);
        TraceKeys(a);
        std::string out = flashtest::Traced(FieldMovie(a, std::nullopt));
        EXPECT_EQ(out.substr(0, 4), "abc\n");
        size_t first = out.find("\ntabIndex\n");
        EXPECT_NE(first, std::string::npos) << set;
        EXPECT_EQ(out.find("\ntabIndex\n", first + 1), std::string::npos) << set;
    }
}

// trace(first.member + " " + second.member) for each member.
A& TracePairs(A& a, const char* first, const char* second, std::initializer_list<const char*> members) {
    for (const char* member : members) {
        a.Push({first}).Op(op::GetVariable).Push({member}).Op(op::GetMember).Push({" "}).Op(op::StringAdd);
        a.Push({second}).Op(op::GetVariable).Push({member}).Op(op::GetMember).Op(op::StringAdd).Op(op::Trace);
    }
    return a;
}

TEST(ScriptTextFields, CopiedFieldIsANewInstanceOfItsDefinition) {
    // An input field whose bounds start at (6, 7) pixels, at most 5 characters long.
    EditText field;
    field.bounds = {120, 220, 140, 260};
    field.readOnly = false;
    field.selectable = true;
    field.maxLength = 5;
    field.html = true;
    field.text = "<b>own</b>";
    A a;
    // A field is where the corner of its bounds is.
    TracePairs(a, "t", "t", {"_x", "_y"});
    Write(a, "t", "_x", 10);
    for (auto [member, value] : std::initializer_list<std::pair<const char*, PushItem>>{
             {"selectable", false}, {"maxChars", 3}, {"restrict", "a-z"}, {"type", "dynamic"},
             {"condenseWhite", true}, {"_alpha", 50}, {"text", "set"}})
        Write(a, "t", member, value);
    // duplicateMovieClip("t", "c", 1) as the action, which fields have no method for.
    a.Push({"t", "c", 16385}).Op(op::CloneSprite);
    TracePairs(a, "t", "c", {"selectable", "maxChars", "restrict", "type", "condenseWhite", "_x", "_alpha", "text"});
    EXPECT_EQ(flashtest::Traced(OneFieldMovie(8, field, a)),
              "6 6\n7 7\nfalse true\n3 5\na-z null\ndynamic input\ntrue false\n10 10\n50 50\nset own\n");
}

TEST(ScriptTextFields, StyleSheetFormatsHtmlTextSetLater) {
    struct Case {
        const char* name;
        const char* selector;
        const char* html;
        const char* want;  // the first character's colour, the text, the html flag
    };
    const Case cases[] = {
        {"class, matched whatever its case", ".classRed", "<span class='CLASSRED'>a</span>b", "16711680 ab false"},
        {"tag", "p", "<p>a</p>", "16711680 a false"},
        {"a class no tag names", ".other", "<span class='x'>a</span>", "0 a false"},
    };
    for (const Case& c : cases) {
        A a;
        Write(a, "t", "html", false);
        // style = {color: "#FF0000"}; sheet = new TextField.StyleSheet(); sheet.setStyle(selector, style)
        a.Push({"style", 0, "Object"}).Op(op::NewObject).Op(op::SetVariable);
        Write(a, "style", "color", "#FF0000");
        a.Push({"sheet", 0, "TextField"}).Op(op::GetVariable).Push({"StyleSheet"}).Op(op::NewMethod).Op(op::SetVariable);
        Call(a, "sheet", "setStyle", {c.selector}, "style").Op(op::Pop);
        a.Push({"t"}).Op(op::GetVariable).Push({"styleSheet", "sheet"}).Op(op::GetVariable).Op(op::SetMember);
        Write(a, "t", "htmlText", c.html);
        Call(a, "t", "getTextFormat", {0}).Push({"color"}).Op(op::GetMember).Push({" "}).Op(op::StringAdd);
        a.Push({"t"}).Op(op::GetVariable).Push({"text"}).Op(op::GetMember).Op(op::StringAdd).Push({" "}).Op(op::StringAdd);
        a.Push({"t"}).Op(op::GetVariable).Push({"html"}).Op(op::GetMember).Op(op::StringAdd).Op(op::Trace);
        EXPECT_EQ(flashtest::Traced(FieldMovie(a, std::nullopt)), std::string(c.want) + "\n") << c.name;
    }
}

TEST(ScriptTextFields, MadeFieldIsDynamicAndSelectable) {
    A a;
    Call(a, "_root", "createTextField", {"made", 1, 0, 0, 100, 20}).Op(op::Pop);
    for (const char* member : {"type", "selectable", "maxChars", "restrict", "condenseWhite"})
        a.Push({"made"}).Op(op::GetVariable).Push({member}).Op(op::GetMember).Op(op::Trace);
    EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(a, 8)), "dynamic\ntrue\nnull\nnull\nfalse\n");
}

TEST(ScriptTextFields, HtmlTextGivesHtmlForTextReadAsHtml) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, PushItem>> writes;
        const char* want;
    };
    const char* own = "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" "
                      "LETTERSPACING=\"0\" KERNING=\"0\"><B>own</B></FONT></P>";
    const Case cases[] = {
        {"HTML field", {}, own},
        {"made plain after its HTML was read", {{"html", false}}, own},
        {"plain text set on a plain field", {{"html", false}, {"htmlText", "<a>x</a>"}}, "<a>x</a>"},
    };
    for (const Case& c : cases) {
        EditText field;
        field.bounds = {0, 2000, 0, 400};
        field.html = true;
        field.text = "<b>own</b>";
        A a;
        for (const auto& [member, value] : c.writes) Write(a, "t", member, value);
        a.Push({"t"}).Op(op::GetVariable).Push({"htmlText"}).Op(op::GetMember).Op(op::Trace);
        EXPECT_EQ(flashtest::Traced(OneFieldMovie(8, field, a)), std::string(c.want) + "\n") << c.name;
    }
}

}  // namespace

namespace {

// A field "t" of the movie's own with the text "own", showing the variable v.
MovieBuilder BoundFieldMovie(const A& script) {
    EditText field;
    field.bounds = {0, 2000, 0, 400};
    field.text = "own";
    field.variable = "v";
    return OneFieldMovie(7, field, script);
}

A& TraceMember(A& a, const char* target, const char* member) {
    return a.Push({target}).Op(op::GetVariable).Push({member}).Op(op::GetMember).Op(op::Trace);
}

TEST(ScriptTextFields, BoundFieldFollowsOnlyNewValuesOfItsVariable) {
    struct Case {
        const char* name;
        A script;
        const char* want;
    };
    std::vector<Case> cases;
    {
        // An array changed in place is the same value: the field keeps the text it gave.
        A a;
        a.Push({"v", 1, 1}).Op(op::InitArray).Op(op::SetVariable);
        TraceMember(a, "t", "text");
        a.Push({2, 1, "v"}).Op(op::GetVariable).Push({"push"}).Op(op::CallMethod).Op(op::Pop);
        TraceMember(a, "t", "text");
        a.Push({"v", 5, 5, 2}).Op(op::InitArray).Op(op::SetVariable);
        TraceMember(a, "t", "text");
        cases.push_back({"same object", a, "1\n1\n5,5\n"});
    }
    {
        // Bound to a variable that does not exist, the field shows its own text again and
        // gives it to that variable; bound back, it shows the old variable's value.
        A a;
        a.Push({"v", "other"}).Op(op::SetVariable);
        TraceMember(a, "t", "text");
        Write(a, "t", "variable", "w");
        TraceMember(a, "t", "text");
        a.Push({"w"}).Op(op::GetVariable).Op(op::Trace);
        Write(a, "t", "variable", "v");
        TraceMember(a, "t", "text");
        cases.push_back({"rebound", a, "other\nown\nown\nother\n"});
    }
    {
        // A read-only variable keeps its value; the field keeps the text set on it.
        A a;
        a.Push({0, 4, "v", "_root"}).Op(op::GetVariable).Push({4, "ASSetPropFlags"}).Op(op::CallFunction).Op(op::Pop);
        Write(a, "t", "text", "new");
        a.Push({"v"}).Op(op::GetVariable).Op(op::Trace);
        TraceMember(a, "t", "text");
        cases.push_back({"read-only variable", a, "own\nnew\n"});
    }
    for (const Case& c : cases) EXPECT_EQ(flashtest::Traced(BoundFieldMovie(c.script)), c.want) << c.name;
}

// An HTML field "t" that is not multiline, of a movie of the version given.
MovieBuilder HtmlFieldMovie(const A& script, uint8_t version) {
    EditText field;
    field.bounds = {0, 2000, 0, 400};
    field.html = true;
    return OneFieldMovie(version, field, script);
}

TEST(ScriptTextFields, HtmlTextIsReadAsTheMovieVersionDid) {
    struct Case {
        const char* html;
        uint8_t version;
        const char* want;  // the text, then whether the HTML has kerning
    };
    const Case cases[] = {
        // Version 6 breaks lines at paragraphs even in a field that is not multiline.
        {"<p>a</p><p>b</p>", 6, "a\nb\n|false"},
        {"<p>a</p><p>b</p>", 7, "ab|false"},
        {"<p>a</p><p>b</p>", 8, "ab|false"},
        // White space alone between tags is dropped before version 8.
        {"<p>a</p> \n<b>b</b>", 7, "ab|false"},
        {" \n", 6, "|false"},
        {" \n", 7, "|false"},
        {" \n", 8, " \n|false"},
        {" a ", 7, " a |false"},
        // Kerning came with version 8.
        {"<font kerning=\"1\">a</font>", 7, "a|false"},
        {"<font kerning=\"1\">a</font>", 8, "a|true"},
    };
    for (const Case& c : cases) {
        A a;
        Write(a, "t", "htmlText", c.html);
        a.Push({"t"}).Op(op::GetVariable).Push({"text"}).Op(op::GetMember).Push({"|"}).Op(op::StringAdd);
        // Whether the HTML written back has kerning.
        a.Push({"KERNING=\"1\"", 1, "t"}).Op(op::GetVariable).Push({"htmlText"}).Op(op::GetMember);
        a.Push({"indexOf"}).Op(op::CallMethod).Push({-1}).Op(op::Greater).Op(op::StringAdd).Op(op::Trace);
        EXPECT_EQ(flashtest::Traced(HtmlFieldMovie(a, c.version)), std::string(c.want) + "\n")
            << c.html << " in version " << int(c.version);
    }
}

}  // namespace
