// flash.filters in scripts: constructors and defaults, clone(), the records display
// objects keep, and a display object's filters property drawn by the player.
#include <gtest/gtest.h>

#include "as3_movie.h"
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/filter_objects.h"
#include "flash/avm2/stage/stage_binding.h"
#include "machine_fixture.h"

namespace {

using namespace as3test;
using flash::avm2::lib::Ascii;
using flash::avm2::lib::SetIndex;

// Loads the stage natives, which provide the flash.filters classes and the stage classes these
// tests build.
class Filters : public MachineTest {
protected:
    Filters() {
        m.AddNatives(StageNatives());
        m.ResetBudget();
    }
    // Prefixes the package, so cases name only the class, as in New("GlowFilter").
    Value New(const std::string& cls, std::vector<Value> args = {}) {
        return MachineTest::New("flash.filters::" + cls, std::move(args));
    }
    Value Array(std::vector<Value> elements) { return Value::Obj(m.NewArray(std::move(elements))); }
};

// Arguments fill constructor parameters left to right, and the rest keep their defaults.
// GlowFilter(255, 0.5, 10) sets color, alpha and blurX, so blurY stays at the default 6. The
// default color 16711680 is 0xFF0000.
TEST_F(Filters, ConstructorsTakeArgumentsInOrderAndDefaultTheRest) {
    struct Case {
        const char* cls;
        std::vector<Value> args;
        const char* property;
        const char* expected;
    } cases[] = {
        {"GlowFilter", {}, "color", "16711680"},
        {"GlowFilter", {}, "blurX", "6"},
        {"GlowFilter", {}, "strength", "2"},
        {"GlowFilter", {N(255), N(0.5), N(10)}, "blurY", "6"},
        {"GlowFilter", {N(255), N(0.5), N(10)}, "alpha", "0.5"},
        {"DropShadowFilter", {N(8), N(90)}, "angle", "90"},
        {"DropShadowFilter", {}, "hideObject", "false"},
        {"BlurFilter", {N(7.5), N(2), N(3.9)}, "quality", "3"},  // an int property truncates
        {"BevelFilter", {}, "type", "inner"},
        {"BevelFilter", {}, "highlightColor", "16777215"},
        {"GradientGlowFilter", {}, "colors", "null"},
        {"ColorMatrixFilter", {}, "matrix", "1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0"},
        {"ConvolutionFilter", {}, "divisor", "1"},
        {"ConvolutionFilter", {}, "preserveAlpha", "true"},
        {"DisplacementMapFilter", {}, "mapPoint", "(x=0, y=0)"},
        {"DisplacementMapFilter", {}, "mapBitmap", "null"},
        {"DisplacementMapFilter", {}, "mode", "wrap"},
        {"ShaderFilter", {}, "shader", "null"},
    };
    // A fresh filter is built for each case, so earlier cases cannot affect the value read.
    for (const Case& c : cases)
        EXPECT_EQ(Text(m.Get(New(c.cls, c.args), c.property)), c.expected) << c.cls << "." << c.property;
    // HIGH is 3, the same value the BlurFilter case truncates 3.9 to for its int quality property.
    EXPECT_EQ(Text(m.Get(Class("flash.filters::BitmapFilterQuality"), "HIGH")), "3");
    EXPECT_EQ(Text(m.Get(Class("flash.filters::BitmapFilterType"), "FULL")), "full");
}

TEST_F(Filters, ArraysArePassedInAsCopiesAndCloneCopiesThemAgain) {
    Value given = Array({N(1), N(2), N(3), N(4)});
    // The arguments are matrixX 2, matrixY 2 and a four-element matrix, a 2 x 2 kernel.
    Value f = New("ConvolutionFilter", {N(2), N(2), given});
    // The caller's array changes after construction. The filter's matrix still reads 1,2,3,4
    // because the filter took its own copy.
    SetIndex(m, given, 0, N(9));
    EXPECT_EQ(Text(m.Get(f, "matrix")), "1,2,3,4") << "the filter keeps its own copy";
    Value copy = m.CallMethod(f, "clone", Args());
    EXPECT_FALSE(copy.SameRef(f));
    EXPECT_EQ(Text(m.Get(copy, "matrixX")), "2");
    // Writing into the clone's matrix must leave the original alone, which shows clone copied the
    // array again.
    SetIndex(m, m.Get(copy, "matrix"), 1, N(7));
    EXPECT_EQ(Text(m.Get(f, "matrix")), "1,2,3,4") << "the clone's array is not the original's";
    // 0x123456 is 1193046 in decimal, and clone carries it over unchanged.
    EXPECT_EQ(Text(m.Get(m.CallMethod(New("GlowFilter", {N(0x123456)}), "clone", Args()), "color")), "1193046");
}

TEST_F(Filters, RecordsKeepWhatTheDisplayObjectDrawsAndGiveItBack) {
    // Each filter goes to its record and back to a new object, as filters does when read.
    Value bevel = New("BevelFilter", {N(5), N(90), N(0xFF0000), N(0.2)});
    // type is set after construction, so the record must capture values set as properties as well
    // as constructor arguments.
    m.Set(bevel, "type", Ascii(m, "full"));
    Value gradient = New("GradientGlowFilter", {N(4), N(45), Array({N(0xFF), N(0xFF00)}), Array({N(1), N(0)}),
                                                Array({N(0), N(255)})});
    Value displacement = New("DisplacementMapFilter");
    m.Set(displacement, "scaleX", N(1.1));
    m.Set(displacement, "mode", Ascii(m, "ignore"));
    m.Set(displacement, "componentX", N(3));
    struct Case {
        Value filter;
        const char* property;
        const char* expected;
    } cases[] = {
        {bevel, "angle", "90"},
        {bevel, "highlightColor", "16711680"},
        {bevel, "highlightAlpha", "0.2"},
        {bevel, "type", "full"},
        {gradient, "colors", "255,65280"},
        {gradient, "ratios", "0,255"},
        {New("BlurFilter", {N(300)}), "blurX", "255"},  // the engine's largest blur
        {displacement, "scaleX", "1.100000023841858"},   // kept as a single-precision float
        {displacement, "mode", "ignore"},
        {displacement, "componentX", "3"},
        {New("ColorMatrixFilter", {Array({N(0.1)})}), "matrix", "0.10000000149011612,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
    };
    // FilterRecordOf turns a filter object into the record a display object keeps, and
    // FilterObjectOf builds a new object from that record. Each expected value is what survives
    // this round trip: blurX 300 clamped to 255, 1.1 narrowed to single precision, and a
    // one-element color matrix padded with zeros to 20 entries.
    for (const Case& c : cases) {
        std::optional<flash::FilterRecord> r = FilterRecordOf(m, c.filter);
        ASSERT_TRUE(r) << c.property;
        EXPECT_EQ(Text(m.Get(FilterObjectOf(m, *r), c.property)), c.expected) << c.property;
    }
}

TEST_F(Filters, AFiltersListTakesOnlyFilters) {
    // Both null and undefined give an empty list rather than an error.
    EXPECT_TRUE(FilterRecordsOf(m, Value::Null()).empty());
    EXPECT_TRUE(FilterRecordsOf(m, Value()).empty());
    EXPECT_EQ(FilterRecordsOf(m, Array({New("BlurFilter"), New("GlowFilter")})).size(), 2u);
    // A list fails as a whole if any element is not a filter. The second list fails too, even
    // though its first element is a valid BlurFilter, and the message still names parameter 0.
    for (Value bad : {Array({N(1), N(2)}), Array({New("BlurFilter"), Value()})}) {
        try {
            FilterRecordsOf(m, bad);
            ADD_FAILURE() << "a list with a non-filter was taken";
        } catch (const ScriptError& e) {
            EXPECT_EQ(Text(e.value), "ArgumentError: Error #2005: Parameter 0 is of the incorrect type. Should be type Filter.");
        }
    }
}

TEST(Avm2Filters, AShapesFiltersAreDrawnAndReadBackAsNewCopies) {
    // s = new Shape(); red square at (20, 20) 40 x 40; f = new GlowFilter(0x0000FF, 1, 16, 16, 4);
    // s.filters = [f]; f.color = 0x00FF00 (too late: the shape took a copy); addChild(s)
    As3Movie a;
    Code& c = a.ctor;
    uint32_t graphics = a.b.QName("graphics"), filters = a.b.QName("filters");
    New(a, c, "flash.display", "Shape", {});
    c.Op(kSetLocal1);
    c.Op(kGetLocal1).Op(kGetProperty, graphics).Op(kPushInt, a.b.Int(0xFF0000)).Op(kCallPropVoid, a.b.QName("beginFill"), 1);
    c.Op(kGetLocal1).Op(kGetProperty, graphics).PushByte(20).PushByte(20).PushByte(40).PushByte(40);
    c.Op(kCallPropVoid, a.b.QName("drawRect"), 4);
    uint32_t glow = a.b.QName("GlowFilter", a.b.PackageNs("flash.filters"));
    // GlowFilter(color 0x0000FF, alpha 1, blurX 16, blurY 16, strength 4). The five pushed
    // arguments match the count given to constructprop.
    c.Op(kFindPropStrict, glow).Op(kPushInt, a.b.Int(0x0000FF)).PushByte(1).PushByte(16).PushByte(16).PushByte(4);
    c.Op(kConstructProp, glow, 5).Op(kSetLocal2);
    // newarray 1 wraps the filter in a one-element array before it is assigned to s.filters.
    c.Op(kGetLocal1).Op(kGetLocal2).Op(kNewArray, 1).Op(kSetProperty, filters);
    c.Op(kGetLocal2).Op(kPushInt, a.b.Int(0x00FF00)).Op(kSetProperty, a.b.QName("color"));
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    a.Trace(c, [&](Code& x) {
        // Reading filters returns new filter objects. pop().color traces 255, the 0x0000FF the
        // shape copied, and not the 0x00FF00 set afterwards.
        x.Op(kGetLocal1).Op(kGetProperty, filters).Op(kCallProperty, a.b.QName("pop"), 0);
        x.Op(kGetProperty, a.b.QName("color"));
    });
    // Two reads of filters are not strictly equal, giving "false", because each read builds a new
    // array.
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, filters).Op(kGetLocal1).Op(kGetProperty, filters).Op(kStrictEquals); });
    LoadedMovie run(a.Movie({}, 1));
    platform::TBitmap shot = flashtest::Paint(run.player);
    EXPECT_EQ(run.out, "255\nfalse\n");
    EXPECT_EQ(flashtest::PixelAt(shot, 40, 40), 0xFF0000u) << "the square itself";
    // x = 17 is three pixels left of the square's edge at 20, well inside a blur of 16, so the
    // glow must have reached it.
    uint32_t beside = flashtest::PixelAt(shot, 17, 40);
    // Blue over the white stage takes red and green away alike; a green glow would keep green.
    EXPECT_LT((beside >> 16) & 0xFF, 0xC0u) << "a glow just left of the square";
    EXPECT_LT((beside >> 8) & 0xFF, 0xC0u) << "blue, not the green set after the copy";
    EXPECT_EQ(flashtest::PixelAt(shot, 150, 80), 0xFFFFFFu) << "far from the square";
}

}  // namespace
