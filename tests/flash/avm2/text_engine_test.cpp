// flash.text.engine's descriptions of text in scripts: the checks on each property,
// the constructors' order of checks, and a group of elements being edited.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "as3_movie.h"

namespace {

using namespace as3test;

struct EngineScript {
    As3Movie a;
    Code& c = a.ctor;
    using Arg = std::variant<int32_t, double, std::string, std::nullptr_t>;

    void Push(Code& x, const Arg& v) {
        if (auto* i = std::get_if<int32_t>(&v)) x.Op(kPushInt, a.b.Int(*i));
        else if (auto* d = std::get_if<double>(&v)) x.Op(kPushDouble, a.b.Double(*d));
        else if (auto* s = std::get_if<std::string>(&v)) x.Op(kPushString, a.b.String(*s));
        else x.Op(kPushNull);
    }
    uint32_t Engine(const char* name) { return a.b.QName(name, a.b.PackageNs("flash.text.engine")); }
    // local = new flash.text.engine.<cls>(args)
    void New(uint8_t setLocal, const char* cls, const std::vector<Arg>& args = {}) {
        uint32_t n = Engine(cls);
        c.Op(kFindPropStrict, n);
        for (const Arg& v : args) Push(c, v);
        c.Op(kConstructProp, n, static_cast<uint32_t>(args.size())).Op(setLocal);
    }
    void Set(uint8_t local, const char* name, const Arg& value) {
        c.Op(local);
        Push(c, value);
        c.Op(kSetProperty, a.b.QName(name));
    }
    void TraceGet(uint8_t local, const char* name) {
        a.Trace(c, [&](Code& x) { x.Op(local).Op(kGetProperty, a.b.QName(name)); });
    }
    // trace(local.method(args)), then .then of the result when given
    void TraceCall(uint8_t local, const char* method, const std::vector<Arg>& args, const char* then = nullptr) {
        a.Trace(c, [&](Code& x) {
            x.Op(local);
            for (const Arg& v : args) Push(x, v);
            x.Op(kCallProperty, a.b.QName(method), static_cast<uint32_t>(args.size()));
            if (then) x.Op(kGetProperty, a.b.QName(then));
        });
    }
    std::string Run() { return Play(a.Movie({}, 1), 1); }
    // A block (local 2) of text in one format, and its first two lines (locals 1 and 3).
    void TwoLines(const char* text) {
        New(kSetLocal3, "ElementFormat");
        uint32_t textElement = Engine("TextElement");
        c.Op(kFindPropStrict, textElement).Op(kPushString, a.b.String(text)).Op(kGetLocal3);
        c.Op(kConstructProp, textElement, 2).Op(kSetLocal3);
        uint32_t block = Engine("TextBlock");
        c.Op(kFindPropStrict, block).Op(kGetLocal3).Op(kConstructProp, block, 1).Op(kSetLocal2);
        uint32_t create = a.b.QName("createTextLine");
        c.Op(kGetLocal2).Op(kPushNull).Op(kPushInt, a.b.Int(1000)).Op(kCallProperty, create, 2).Op(kSetLocal1);
        c.Op(kGetLocal2).Op(kGetLocal1).Op(kPushInt, a.b.Int(1000)).Op(kCallProperty, create, 2).Op(kSetLocal3);
    }
};

const std::string kAtMain = "\tat Main()\n";

// Each property keeps what it accepts and refuses the rest with the player's error,
// naming itself; what it held before stays.
TEST(Avm2TextEngine, PropertiesKeepWhatTheyAcceptAndNameThemselvesInErrors) {
    struct Case {
        const char* cls;
        const char* property;
        EngineScript::Arg value;
        std::string expected;  // the value before, then after (or the error)
    };
    const Case cases[] = {
        {"ElementFormat", "kerning", std::string("off"), "on\noff\n"},
        {"ElementFormat", "kerning", std::string("On"),
         "on\nArgumentError: Error #2008: Parameter kerning must be one of the accepted values.\n"
         "\tat flash.text.engine::ElementFormat/set kerning()\n" + kAtMain},
        {"ElementFormat", "locale", nullptr,
         "en\nTypeError: Error #2007: Parameter locale must be non-null.\n"
         "\tat flash.text.engine::ElementFormat/set locale()\n" + kAtMain},
        // useDominantBaseline aligns to the dominant baseline; it cannot be one itself
        {"ElementFormat", "alignmentBaseline", std::string("useDominantBaseline"),
         "useDominantBaseline\nuseDominantBaseline\n"},
        {"ElementFormat", "dominantBaseline", std::string("useDominantBaseline"),
         "roman\nArgumentError: Error #2008: Parameter dominantBaseline must be one of the accepted values.\n"
         "\tat flash.text.engine::ElementFormat/set dominantBaseline()\n" + kAtMain},
        {"ElementFormat", "alpha", 5.2, "1\n1\n"},
        {"ElementFormat", "alpha", std::nan(""), "1\n0\n"},
        {"ElementFormat", "baselineShift", std::nan(""), "0\nNaN\n"},
        {"ElementFormat", "trackingLeft", std::nan(""), "0\n0\n"},
        {"ElementFormat", "color", -1, "0\n4294967295\n"},
        {"ElementFormat", "fontSize", -1.0,
         "12\nArgumentError: Error #2004: One of the parameters is invalid.\n"
         "\tat flash.text.engine::ElementFormat/set fontSize()\n" + kAtMain},
        {"FontDescription", "fontWeight", std::string("bold"), "normal\nbold\n"},
        {"FontDescription", "fontName", nullptr,
         "_serif\nTypeError: Error #2007: Parameter fontName must be non-null.\n"
         "\tat flash.text.engine::FontDescription/set fontName()\n" + kAtMain},
        {"TabStop", "position", std::nan(""), "0\nNaN\n"},
        {"TabStop", "alignment", std::string("decimal"), "start\ndecimal\n"},
        // a text element's rotation is fixed: auto belongs to formats only
        {"TextElement", "textRotation", std::string("auto"),
         "rotate0\nArgumentError: Error #2008: Parameter textRotation must be one of the accepted values.\n"
         "\tat flash.text.engine::ContentElement/set textRotation()\n" + kAtMain},
    };
    for (const Case& k : cases) {
        EngineScript s;
        s.New(kSetLocal1, k.cls);
        s.TraceGet(kGetLocal1, k.property);
        s.Set(kGetLocal1, k.property, k.value);
        s.TraceGet(kGetLocal1, k.property);
        EXPECT_EQ(s.Run(), k.expected) << k.cls << "." << k.property;
    }
}

TEST(Avm2TextEngine, ConstructorsCheckInParameterOrderAndFormatsGetADefaultFont) {
    EngineScript s;
    s.New(kSetLocal1, "ElementFormat", {nullptr, 20});
    s.a.Trace(s.c, [&](Code& x) {
        x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("fontDescription")).Op(kGetProperty, s.a.b.QName("fontName"));
    });
    s.TraceGet(kGetLocal1, "fontSize");
    s.Set(kGetLocal1, "locked", 1);
    s.TraceCall(kGetLocal1, "clone", {}, "locked");  // a clone can be changed again
    // textRotation comes before typographicCase: both bad, the first is reported
    s.New(kSetLocal2, "ElementFormat",
          {nullptr, 12, 0, 1, std::string("bad"), std::string("roman"), std::string("roman"), 0, std::string("on"), 0,
           0, std::string("en"), std::string("auto"), std::string("default"), std::string("default"),
           std::string("common"), std::string("bad")});
    EXPECT_EQ(s.Run(),
              "_serif\n20\nfalse\n"
              "ArgumentError: Error #2008: Parameter textRotation must be one of the accepted values.\n"
              "\tat flash.text.engine::ElementFormat/set textRotation()\n"
              "\tat flash.text.engine::ElementFormat()\n" + kAtMain);
}

// The abstract element refuses to be made through Error.throwError, as the player's own
// bytecode does, so the stack shows that call before the constructor.
TEST(Avm2TextEngine, TheAbstractContentElementCannotBeMade) {
    EngineScript s;
    s.New(kSetLocal1, "ContentElement");
    EXPECT_EQ(s.Run(),
              "ArgumentError: Error #2012: ContentElement class cannot be instantiated.\n"
              "\tat Error$/throwError()\n"
              "\tat flash.text.engine::ContentElement()\n" + kAtMain);
}

TEST(Avm2TextEngine, GroupElementsJoinTheirTextAndRefuseIndexesOutsideThem) {
    EngineScript s;
    // local 1: a vector of three text elements; local 2: their group
    uint32_t vec = s.a.b.QName("Vector", s.a.b.PackageNs("__AS3__.vec"));
    uint32_t contentElement = s.Engine("ContentElement");
    s.c.Op(kGetLex, vec).Op(kGetLex, contentElement).Op(kApplyType, 1).Op(kConstruct, 0).Op(kSetLocal1);
    for (const char* t : {"aaa", "bbbb", "cc"}) {
        s.c.Op(kGetLocal1);
        s.New(kSetLocal3, "TextElement", {std::string(t)});
        s.c.Op(kGetLocal3).Op(kCallPropVoid, s.a.b.QName("push"), 1);
    }
    s.New(kSetLocal2, "GroupElement");
    s.TraceGet(kGetLocal2, "text");  // an empty group has no text
    s.c.Op(kGetLocal2).Op(kGetLocal1).Op(kCallPropVoid, s.a.b.QName("setElements"), 1);
    s.TraceGet(kGetLocal2, "text");
    s.TraceCall(kGetLocal2, "splitTextElement", {1, 1}, "text");
    s.TraceGet(kGetLocal2, "elementCount");
    s.TraceCall(kGetLocal2, "replaceElements", {3, 3, nullptr});  // changes nothing
    s.TraceCall(kGetLocal2, "replaceElements", {0, 2, nullptr}, "length");
    s.TraceGet(kGetLocal2, "text");
    s.a.Trace(s.c, [&](Code& x) {  // the removed element belongs to no group any more
        x.Op(kGetLocal1).PushByte(0).Op(kGetProperty, s.a.b.MultinameL(s.a.b.NsSet({s.a.b.PackageNs()})));
        x.Op(kGetProperty, s.a.b.QName("groupElement"));
    });
    s.TraceCall(kGetLocal2, "getElementAt", {2});
    EXPECT_EQ(s.Run(),
              "null\naaabbbbcc\nbbb\n4\nnull\n2\nbbbcc\nnull\n"
              "RangeError: Error #2006: The supplied index is out of bounds.\n"
              "\tat flash.text.engine::GroupElement/getElementAt()\n" + kAtMain);
}

// A block gives its content's text out line by line; new content invalidates the lines,
// and an invalid line can only be made static.
TEST(Avm2TextEngine, TextBlocksBreakTheirContentIntoLines) {
    EngineScript s;
    s.New(kSetLocal3, "ElementFormat");
    uint32_t textElement = s.Engine("TextElement");
    s.c.Op(kFindPropStrict, textElement).Op(kPushString, s.a.b.String("one two\nthree")).Op(kGetLocal3);
    s.c.Op(kConstructProp, textElement, 2).Op(kSetLocal3);
    uint32_t block = s.Engine("TextBlock");
    s.c.Op(kFindPropStrict, block).Op(kGetLocal3).Op(kConstructProp, block, 1).Op(kSetLocal2);
    s.TraceGet(kGetLocal2, "textLineCreationResult");
    s.c.Op(kGetLocal2).Op(kPushNull).Op(kPushInt, s.a.b.Int(1000)).Op(kCallProperty, s.a.b.QName("createTextLine"), 2);
    s.c.Op(kSetLocal1);
    s.TraceGet(kGetLocal1, "rawTextLength");  // a line end ends the line that holds it
    s.TraceGet(kGetLocal1, "atomCount");
    s.TraceGet(kGetLocal2, "textLineCreationResult");
    s.a.Trace(s.c, [&](Code& x) {
        x.Op(kGetLocal2).Op(kGetLocal1).Op(kCallProperty, s.a.b.QName("createTextLine"), 1);
        x.Op(kGetProperty, s.a.b.QName("textBlockBeginIndex"));
    });
    s.a.Trace(s.c, [&](Code& x) {  // nothing is left for a third line
        x.Op(kGetLocal2).Op(kGetLocal2).Op(kGetProperty, s.a.b.QName("lastLine"));
        x.Op(kCallProperty, s.a.b.QName("createTextLine"), 1);
    });
    s.TraceGet(kGetLocal2, "textLineCreationResult");
    s.a.Trace(s.c, [&](Code& x) {
        x.Op(kGetLocal2).Op(kGetProperty, s.a.b.QName("firstLine")).Op(kGetLocal1).Op(kStrictEquals);
    });
    s.Set(kGetLocal1, "validity", std::string("mine"));  // a name of the script's own
    s.TraceGet(kGetLocal1, "validity");
    s.c.Op(kGetLocal2).Op(kGetLocal3).Op(kSetProperty, s.a.b.QName("content"));
    s.TraceGet(kGetLocal1, "validity");  // only valid lines are invalidated
    s.Set(kGetLocal1, "validity", std::string("valid"));
    s.TraceGet(kGetLocal1, "validity");
    s.c.Op(kGetLocal2).Op(kGetLocal3).Op(kSetProperty, s.a.b.QName("content"));
    s.TraceGet(kGetLocal1, "validity");
    s.Set(kGetLocal1, "validity", std::string("static"));
    s.TraceGet(kGetLocal1, "validity");
    s.Set(kGetLocal1, "validity", std::string("invalid"));
    EXPECT_EQ(s.Run(),
              "null\n8\n8\nsuccess\n8\nnull\ncomplete\ntrue\nmine\nmine\nvalid\ninvalid\nstatic\n"
              "ArgumentError: Error #2008: Parameter validity must be one of the accepted values.\n"
              "\tat flash.text.engine::TextLine/set validity()\n" + kAtMain);
}

// A line of system text measures the font's typographic ascent and descent at its size,
// unrounded: twice the size gives twice the measures, which are not held to twips.
TEST(Avm2TextEngine, LinesMeasureTheFontsTypographicAscentAndDescent) {
    EngineScript s;
    s.TwoLines("Hello");
    s.New(kSetLocal3, "ElementFormat");
    s.Set(kGetLocal3, "fontSize", 24);
    uint32_t textElement = s.Engine("TextElement"), block = s.Engine("TextBlock");
    s.c.Op(kFindPropStrict, textElement).Op(kPushString, s.a.b.String("Hello")).Op(kGetLocal3);
    s.c.Op(kConstructProp, textElement, 2).Op(kSetLocal3);
    s.c.Op(kFindPropStrict, block).Op(kGetLocal3).Op(kConstructProp, block, 1).Op(kSetLocal2);
    s.c.Op(kGetLocal2).Op(kPushNull).Op(kPushInt, s.a.b.Int(1000)).Op(kCallProperty, s.a.b.QName("createTextLine"), 2);
    s.c.Op(kSetLocal3);
    for (const char* measure : {"ascent", "descent"}) {
        s.a.Trace(s.c, [&](Code& x) {
            x.Op(kGetLocal3).Op(kGetProperty, s.a.b.QName(measure));
            x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName(measure)).PushByte(2).Op(kMultiply).Op(kStrictEquals);
        });
    }
    // in twips the measures at 12 would be whole: 20 times them is not
    s.a.Trace(s.c, [&](Code& x) {
        x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("ascent")).PushByte(20).Op(kMultiply);
        x.Op(kDup).Op(kConvertI).Op(kStrictEquals);
    });
    EXPECT_EQ(s.Run(), "true\ntrue\nfalse\n");
}

// A recreated line is the same object, made again as a new line would be: what scripts did
// to its looks, its user data and its children is gone, its name stays. The lines after it stay linked
// but may show other text now: they are invalid. No line to recreate, or a line before it
// that no longer shows the block's text, is a bad parameter.
TEST(Avm2TextEngine, ARecreatedLineStartsOverAsANewLine) {
    // Two lines (locals 1 and 3) of a block (local 2); the first changed, then recreated.
    auto recreated = [](EngineScript& s) {
        s.TwoLines("one two\nthree");
        const std::vector<std::pair<const char*, EngineScript::Arg>> changes = {
            {"x", 7}, {"y", 9}, {"alpha", 0.5}, {"scaleX", 2}, {"rotation", 45},
            {"blendMode", std::string("multiply")}, {"userData", std::string("mine")}, {"name", std::string("kept")}};
        for (const auto& change : changes) s.Set(kGetLocal1, change.first, change.second);
        uint32_t shape = s.a.b.QName("Shape", s.a.b.PackageNs("flash.display"));
        s.c.Op(kGetLocal1).Op(kFindPropStrict, shape).Op(kConstructProp, shape, 0);
        s.c.Op(kCallPropVoid, s.a.b.QName("addChild"), 1);
        s.a.Trace(s.c, [&](Code& x) {
            x.Op(kGetLocal2).Op(kGetLocal1).Op(kPushNull).Op(kPushInt, s.a.b.Int(1000));
            x.Op(kCallProperty, s.a.b.QName("recreateTextLine"), 3).Op(kGetLocal1).Op(kStrictEquals);
        });
        for (const auto& change : changes) s.TraceGet(kGetLocal1, change.first);
        s.TraceGet(kGetLocal1, "numChildren");
        s.TraceGet(kGetLocal3, "validity");
        s.a.Trace(s.c, [&](Code& x) {
            x.Op(kGetLocal1).Op(kGetProperty, s.a.b.QName("nextLine")).Op(kGetLocal3).Op(kStrictEquals);
        });
        s.a.Trace(s.c, [&](Code& x) {
            x.Op(kGetLocal2).Op(kGetProperty, s.a.b.QName("lastLine")).Op(kGetLocal3).Op(kStrictEquals);
        });
    };
    const std::string shown = "true\n0\n0\n1\n1\n0\nnormal\nnull\nkept\n0\ninvalid\ntrue\ntrue\n";
    const std::string refused = "ArgumentError: Error #2004: One of the parameters is invalid.\n"
                                "\tat Error$/throwError()\n\tat flash.text.engine::TextBlock/recreateTextLine()\n" +
                                kAtMain;
    EngineScript none;
    recreated(none);
    none.c.Op(kGetLocal2).Op(kPushNull).Op(kCallPropVoid, none.a.b.QName("recreateTextLine"), 1);
    EXPECT_EQ(none.Run(), shown + refused) << "no line";
    EngineScript afterInvalid;
    recreated(afterInvalid);
    afterInvalid.c.Op(kGetLocal2).Op(kGetLocal1).Op(kGetLocal3);
    afterInvalid.c.Op(kCallPropVoid, afterInvalid.a.b.QName("recreateTextLine"), 2);
    EXPECT_EQ(afterInvalid.Run(), shown + refused) << "after an invalid line";
}

// A line recreated after the line that follows it links the two in a ring; the block's
// walks over its lines still end.
TEST(Avm2TextEngine, LinesLinkedInARingAreWalkedOnce) {
    EngineScript s;
    s.TwoLines("one\ntwo\nthree");
    s.c.Op(kGetLocal2).Op(kGetLocal1).Op(kGetLocal3).Op(kPushInt, s.a.b.Int(1000));
    s.c.Op(kCallPropVoid, s.a.b.QName("recreateTextLine"), 3);
    s.a.Trace(s.c, [&](Code& x) {
        x.Op(kGetLocal3).Op(kGetProperty, s.a.b.QName("nextLine")).Op(kGetLocal1).Op(kStrictEquals);
    });
    s.a.Trace(s.c, [&](Code& x) {
        x.Op(kGetLocal2).Op(kGetProperty, s.a.b.QName("firstInvalidLine")).Op(kGetLocal3).Op(kStrictEquals);
    });
    s.c.Op(kGetLocal2).Op(kGetLocal2).Op(kGetProperty, s.a.b.QName("content")).Op(kSetProperty, s.a.b.QName("content"));
    s.TraceGet(kGetLocal1, "validity");
    EXPECT_EQ(s.Run(), "true\ntrue\ninvalid\n");
}

}  // namespace
