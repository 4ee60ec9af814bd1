// flash.geom in SWF 8 scripts: Point, Rectangle, Matrix and ColorTransform keep the values
// they were given and compute only where asked; a clip's Transform reads and writes the
// clip itself.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "flash/avm1/script_test_util.h"

using namespace swftest;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

// Arguments go in last to first so the first ends up on top for CallMethod or NewMethod, with the
// count pushed after them.
void PushArgs(A& a, const std::vector<PushItem>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
    a.Push({int(args.size())});
}

// flash.geom.<name>, left on the stack.
A& GeomClass(A& a, const char* name) {
    // Leaves the class object itself, not an instance, for calling its own functions such as
    // distance and interpolate.
    return a.Push({"flash"}).Op(op::GetVariable).Push({"geom"}).Op(op::GetMember).Push({name}).Op(op::GetMember);
}

// new flash.geom.<name>(args...), left on the stack.
A& NewGeom(A& a, const char* name, const std::vector<PushItem>& args) {
    PushArgs(a, args);
    a.Push({"flash"}).Op(op::GetVariable).Push({"geom"}).Op(op::GetMember);
    return a.Push({name}).Op(op::NewMethod);
}

// trace(<object on the stack>.method(args...)), the object named by variable.
A& TraceCall(A& a, const char* variable, const std::string& method, const std::vector<PushItem>& args) {
    PushArgs(a, args);
    // Looks up the receiver by variable name and traces whatever the method returns, undefined
    // included.
    a.Push({variable}).Op(op::GetVariable).Push({method}).Op(op::CallMethod);
    return a.Op(op::Trace);
}

// Runs script in a one-frame SWF 8 movie and returns everything traced, one line per trace.
std::string TracedBy(const A& script) { return flashtest::Traced(flashtest::OneFrame(script, 8)); }

struct GeomCase {
    const char* what;
    const char* type;
    std::vector<PushItem> made;  // the constructor's arguments
    std::string member;          // a method to call, or "=name" to set a property
    std::vector<PushItem> args;
    std::string expected;  // what the call answered, then the object as text
};

class GeomMethods : public testing::TestWithParam<GeomCase> {};

TEST_P(GeomMethods, AnswerAndState) {
    const GeomCase& g = GetParam();
    A a;
    // Pushed first so SetVariable stores the new object in o.
    a.Push({"o"});
    NewGeom(a, g.type, g.made).Op(op::SetVariable);
    // A leading '=' sets the property named after it to args[0]; such a case must give that value
    // or at() throws.
    if (g.member[0] == '=') {
        a.Push({"o"}).Op(op::GetVariable).Push({g.member.substr(1)}).Push({g.args.at(0)}).Op(op::SetMember);
        // Traces "set" so every expected text starts with one line for the call, then one for the
        // object.
        a.Push({"set"}).Op(op::Trace);
    } else {
        TraceCall(a, "o", g.member, g.args);
    }
    // toString afterwards shows what the call left in the object.
    TraceCall(a, "o", "toString", {});
    EXPECT_EQ(TracedBy(a), g.expected) << g.what;
}

// Passes undefined as an explicit argument, unlike leaving the argument out.
const Undefined kU;

// Worked numbers: normalize(10) on (3, 4) scales by 10/5 to (6, 8); inflate(1, 2) moves x to 0 and
// y to 1 and grows w by 2 and h by 4; left = 100 keeps right at 6, so w = 6 - 100 = -94; invert of
// (2, 3, 5, 7, 9, 11) divides by 2*7 - 3*5 = -1; createGradientBox(200, 300) gives 200/1638.4 and
// 300/1638.4 with tx, ty at half the size; rgb 0x123456 splits into offsets 18, 52, 86.
INSTANTIATE_TEST_SUITE_P(
    Geom, GeomMethods,
    testing::Values(
        GeomCase{"a point made from one argument leaves y undefined", "Point", {1}, "toString", {},
                 "(x=1, y=undefined)\n(x=1, y=undefined)\n"},
        GeomCase{"adding nothing gives NaN and leaves the point", "Point", {}, "add", {kU},
                 "(x=NaN, y=NaN)\n(x=0, y=0)\n"},
        GeomCase{"offset without dy makes y NaN", "Point", {100, 200}, "offset", {500},
                 "undefined\n(x=600, y=NaN)\n"},
        GeomCase{"normalize scales to the length", "Point", {3, 4}, "normalize", {10}, "undefined\n(x=6, y=8)\n"},
        GeomCase{"normalize leaves a point of no length", "Point", {0, 0}, "normalize", {10},
                 "undefined\n(x=0, y=0)\n"},
        GeomCase{"a rectangle keeps a missing height undefined", "Rectangle", {1, 2, 3}, "toString", {},
                 "(x=1, y=2, w=3, h=undefined)\n(x=1, y=2, w=3, h=undefined)\n"},
        GeomCase{"contains: inside", "Rectangle", {1, 3, 5, 7}, "contains", {5.9, 9.9}, "true\n(x=1, y=3, w=5, h=7)\n"},
        GeomCase{"contains: right edge is outside", "Rectangle", {1, 3, 5, 7}, "contains", {6, 10},
                 "false\n(x=1, y=3, w=5, h=7)\n"},
        GeomCase{"contains: a missing y is neither", "Rectangle", {1, 3, 5, 7}, "contains", {1},
                 "undefined\n(x=1, y=3, w=5, h=7)\n"},
        GeomCase{"contains: false before NaN", "Rectangle", {1, 3, 5, 7}, "contains", {1, 2},
                 "false\n(x=1, y=3, w=5, h=7)\n"},
        GeomCase{"a NaN size is empty", "Rectangle", {1, 2, std::nan(""), std::nan("")}, "isEmpty", {},
                 "true\n(x=1, y=2, w=NaN, h=NaN)\n"},
        GeomCase{"inflate grows on both sides", "Rectangle", {1, 3, 5, 7}, "inflate", {1, 2},
                 "undefined\n(x=0, y=1, w=7, h=11)\n"},
        GeomCase{"setting left keeps the right edge", "Rectangle", {1, 3, 5, 7}, "=left", {100},
                 "set\n(x=100, y=3, w=-94, h=7)\n"},
        GeomCase{"setting right keeps the left edge", "Rectangle", {1, 3, 5, 7}, "=right", {100},
                 "set\n(x=1, y=3, w=99, h=7)\n"},
        GeomCase{"setting size from a non-point", "Rectangle", {1, 3, 5, 7}, "=size", {100},
                 "set\n(x=1, y=3, w=undefined, h=undefined)\n"},
        GeomCase{"a matrix made from two arguments", "Matrix", {1, 2}, "toString", {},
                 "(a=1, b=2, c=undefined, d=undefined, tx=undefined, ty=undefined)\n"
                 "(a=1, b=2, c=undefined, d=undefined, tx=undefined, ty=undefined)\n"},
        GeomCase{"scale scales the offset too", "Matrix", {2, 0, 0, 2, 100, 100}, "scale", {7, 11},
                 "undefined\n(a=14, b=0, c=0, d=22, tx=700, ty=1100)\n"},
        GeomCase{"invert", "Matrix", {2, 3, 5, 7, 9, 11}, "invert", {},
                 "undefined\n(a=-7, b=3, c=5, d=-2, tx=8, ty=-5)\n"},
        GeomCase{"createBox without a rotation has none to work with", "Matrix", {}, "createBox", {2, 3},
                 "undefined\n(a=NaN, b=NaN, c=NaN, d=NaN, tx=0, ty=0)\n"},
        GeomCase{"createGradientBox centres the gradient square", "Matrix", {}, "createGradientBox", {200, 300},
                 "undefined\n(a=0.1220703125, b=0, c=0, d=0.18310546875, tx=100, ty=150)\n"},
        GeomCase{"setting rgb clears the multipliers", "ColorTransform", {}, "=rgb", {0x123456},
                 "set\n(redMultiplier=0, greenMultiplier=0, blueMultiplier=0, alphaMultiplier=1, "
                 "redOffset=18, greenOffset=52, blueOffset=86, alphaOffset=0)\n"}));

// Methods that take other geometry objects, and the class's own functions.
TEST(GeomScript, CombinesObjects) {
    struct Case {
        const char* what;
        std::function<void(A&)> body;
        std::string expected;
    };
    // Constructs a Rectangle and leaves it on the stack for chaining.
    auto rect = [](A& a, std::vector<PushItem> args) -> A& { return NewGeom(a, "Rectangle", args); };
    std::vector<Case> cases = {
        {"overlap of two rectangles",
         [&](A& a) {
             // The argument rectangle goes in first with count 1, then the receiver: (1, 3, 5,
             // 7).intersection((3, 5, 7, 9)) keeps x 3..6 and y 5..10, so w 3 and h 5.
             rect(a, {3, 5, 7, 9}).Push({1});
             rect(a, {1, 3, 5, 7}).Push({"intersection"}).Op(op::CallMethod).Op(op::Trace);
         },
         "(x=3, y=5, w=3, h=5)\n"},
        {"rectangles apart share nothing",
         [&](A& a) {
             rect(a, {30, 50, 1, 1}).Push({1});
             rect(a, {1, 3, 5, 7}).Push({"intersects"}).Op(op::CallMethod).Op(op::Trace);
         },
         "false\n"},
        {"union spreads NaN",
         [&](A& a) {
             // union is called with a count of 0, so it has no rectangle to join.
             a.Push({0});
             rect(a, {1, 3, 5, 7}).Push({"union"}).Op(op::CallMethod).Op(op::Trace);
         },
         "(x=NaN, y=NaN, w=NaN, h=NaN)\n"},
        {"distance needs a point first",
         [&](A& a) {
             NewGeom(a, "Point", {100, 200});
             // InitObject with 2 pairs makes the plain object {x: -100, y: 200}; pushed last, it
             // becomes distance's first argument and the answer is undefined.
             a.Push({"x", -100, "y", 200, 2}).Op(op::InitObject);
             a.Push({2});
             GeomClass(a, "Point").Push({"distance"}).Op(op::CallMethod).Op(op::Trace);
             NewGeom(a, "Point", {100, 200});
             NewGeom(a, "Point", {-100, 200});
             a.Push({2});
             // With two Points the first argument is (-100, 200) and the answer is the 200 between
             // them.
             GeomClass(a, "Point").Push({"distance"}).Op(op::CallMethod).Op(op::Trace);
         },
         "undefined\n200\n"},
        {"interpolate runs from the second point to the first",
         [&](A& a) {
             a.Push({0.5});
             NewGeom(a, "Point", {100, 200});
             NewGeom(a, "Point", {-100, -300});
             a.Push({3});
             // Pushed in reverse, the call is interpolate((-100, -300), (100, 200), 0.5), whose
             // midpoint is (0, -50).
             GeomClass(a, "Point").Push({"interpolate"}).Op(op::CallMethod).Op(op::Trace);
         },
         "(x=0, y=-50)\n"},
        {"transformPoint applies the offset, deltaTransformPoint does not",
         [&](A& a) {
             a.Push({"m"});
             // m is a=2, b=3, c=5, d=7, tx=11, ty=13; for (1, 1) transformPoint gives 2+5+11 = 18
             // and 3+7+13 = 23, and deltaTransformPoint drops tx and ty to give 7 and 10.
             NewGeom(a, "Matrix", {2, 3, 5, 7, 11, 13}).Op(op::SetVariable);
             for (const char* method : {"transformPoint", "deltaTransformPoint"}) {
                 NewGeom(a, "Point", {1, 1});
                 a.Push({1, "m"}).Op(op::GetVariable).Push({method}).Op(op::CallMethod).Op(op::Trace);
             }
         },
         "(x=18, y=23)\n(x=7, y=10)\n"},
        {"concat applies the argument after the matrix",
         [&](A& a) {
             a.Push({"m"});
             NewGeom(a, "Matrix", {11, 13, 17, 19, 23, 29}).Op(op::SetVariable);
             NewGeom(a, "Matrix", {3, 0, 0, 5, 7, 9});
             // concat's result is popped; tracing m next shows it changed in place: a = 11*3 = 33,
             // d = 19*5 = 95, tx = 23*3 + 7 = 76, ty = 29*5 + 9 = 154.
             a.Push({1, "m"}).Op(op::GetVariable).Push({"concat"}).Op(op::CallMethod).Op(op::Pop);
             a.Push({"m"}).Op(op::GetVariable).Op(op::Trace);
         },
         "(a=33, b=65, c=51, d=95, tx=76, ty=154)\n"},
        {"a clone is a new object with the same fields",
         [&](A& a) {
             a.Push({"p"});
             NewGeom(a, "Point", {1, 2}).Op(op::SetVariable);
             // q = p.clone(), called with 0 arguments.
             a.Push({"q", 0, "p"}).Op(op::GetVariable).Push({"clone"}).Op(op::CallMethod).Op(op::SetVariable);
             // StrictEquals compares identity, so false shows q is a separate object, while
             // p.equals(q) compares fields.
             a.Push({"p"}).Op(op::GetVariable).Push({"q"}).Op(op::GetVariable).Op(op::StrictEquals).Op(op::Trace);
             a.Push({"q"}).Op(op::GetVariable).Push({1, "p"}).Op(op::GetVariable).Push({"equals"}).Op(op::CallMethod).Op(op::Trace);
         },
         "false\ntrue\n"},
    };
    // Point(30, -40) has length sqrt(900 + 1600) = 50.
    cases.push_back({"length is worked out",
                     [&](A& a) {
                         NewGeom(a, "Point", {30, -40}).Push({"length"}).Op(op::GetMember).Op(op::Trace);
                     },
                     "50\n"});
    // Every case gets its own assembler and movie, so no variable carries from one case to the
    // next.
    for (const Case& c : cases) {
        A a;
        c.body(a);
        EXPECT_EQ(TracedBy(a), c.expected) << c.what;
    }
}

// _root.createEmptyMovieClip(name, depth), and the same inside clip "outer".
A& MakeClip(A& a, const char* parent, const char* name, int depth) {
    // parent goes through GetVariable, so a name such as "outer" reaches a clip inside _root; the
    // created clip is popped.
    a.Push({depth, name, 2, parent}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod);
    return a.Op(op::Pop);
}

// parent.transform.<property> = new flash.geom.<type>(args...)
A& SetTransformPart(A& a, const char* clip, const char* property, const char* type, const std::vector<PushItem>& args) {
    // clip may be a dotted path such as "outer.inner", resolved by GetVariable.
    a.Push({clip}).Op(op::GetVariable).Push({"transform"}).Op(op::GetMember).Push({property});
    NewGeom(a, type, args);
    return a.Op(op::SetMember);
}

TEST(GeomScript, TransformWritesTheClip) {
    A a;
    MakeClip(a, "_root", "outer", 1);
    MakeClip(a, "outer", "inner", 1);
    // outer scales by 2 and moves (10, 20); inner moves (5, 5) inside it.
    SetTransformPart(a, "outer", "matrix", "Matrix", {2, 0, 0, 2, 10, 20});
    SetTransformPart(a, "outer.inner", "matrix", "Matrix", {1, 0, 0, 1, 5, 5});
    // What is not a Matrix or ColorTransform changes nothing.
    a.Push({"outer"}).Op(op::GetVariable).Push({"transform"}).Op(op::GetMember).Push({"matrix", 0}).Op(op::InitObject);
    a.Op(op::SetMember);
    SetTransformPart(a, "outer", "colorTransform", "ColorTransform", {1, 0.5, 1, 1, 100, 0, 0, 0});
    // Offsets left out are not numbers; the clip must still get values it can draw with.
    SetTransformPart(a, "outer.inner", "colorTransform", "ColorTransform", {1, 1, 1, 1});
    // t is inner's Transform, read three times below.
    a.Push({"t", "outer.inner"}).Op(op::GetVariable).Push({"transform"}).Op(op::GetMember).Op(op::SetVariable);
    for (const char* p : {"matrix", "concatenatedMatrix", "concatenatedColorTransform"})
        a.Push({"t"}).Op(op::GetVariable).Push({p}).Op(op::GetMember).Op(op::Trace);
    // A clip takes over another's transform.
    MakeClip(a, "_root", "copy", 2);
    // copy.transform = outer.transform, checked below against outer's matrix and colour transform.
    a.Push({"copy"}).Op(op::GetVariable).Push({"transform", "outer"}).Op(op::GetVariable);
    a.Push({"transform"}).Op(op::GetMember).Op(op::SetMember);
    // No clip, no Transform.
    a.Push({0}).Push({"flash"}).Op(op::GetVariable).Push({"geom"}).Op(op::GetMember);
    a.Push({"Transform"}).Op(op::NewMethod).Op(op::Trace);

    // concatenatedMatrix applies inner then outer: tx = 2*5 + 10 = 20 and ty = 2*5 + 20 = 30; the
    // concatenated colour transform equals outer's because inner's multipliers are 1 and its
    // missing offsets count as 0.
    EXPECT_EQ(TracedBy(a),
              "(a=1, b=0, c=0, d=1, tx=5, ty=5)\n"
              "(a=2, b=0, c=0, d=2, tx=20, ty=30)\n"
              "(redMultiplier=1, greenMultiplier=0.5, blueMultiplier=1, alphaMultiplier=1, redOffset=100, "
              "greenOffset=0, blueOffset=0, alphaOffset=0)\n"
              "undefined\n");
    // Plays the same script again to inspect the clips' stored state rather than the traced text.
    flashtest::RunningMovie m = flashtest::RunMovie(flashtest::OneFrame(a, 8));
    const flash::DisplayObject* outer = flashtest::Clip(m.state, "outer");
    const flash::DisplayObject* inner = flashtest::Clip(m.state, "outer.inner");
    const flash::DisplayObject* copy = flashtest::Clip(m.state, "copy");
    ASSERT_TRUE(outer && inner && copy);
    EXPECT_EQ(outer->matrix, (flash::Matrix{2, 0, 0, 2, 200, 400}));  // offsets in twips
    EXPECT_EQ(copy->matrix, outer->matrix);
    EXPECT_EQ(copy->colorTransform, outer->colorTransform);
    // The offsets left out of inner's ColorTransform are stored as 0.
    EXPECT_EQ(inner->colorTransform, (flash::ColorTransform{1, 1, 1, 1, 0, 0, 0, 0}));
}

// The combined offsets wrap as 16-bit whole numbers, as the reference player reports them.
TEST(GeomScript, ConcatenatedOffsetsWrapToSixteenBits) {
    A a;
    MakeClip(a, "_root", "outer", 1);
    MakeClip(a, "outer", "inner", 1);
    // outer's blue multiplier 127.5 scales inner's blue offset -523 to -66682.5; the expected
    // -1147 is -66683 + 65536, that value rounded down and wrapped once into 16 bits.
    SetTransformPart(a, "outer", "colorTransform", "ColorTransform", {1, 1, 127.5, 1, 0, 0, 0, 0});
    SetTransformPart(a, "outer.inner", "colorTransform", "ColorTransform", {1, 1, 1, 1, 0, 0, -523, 0});
    a.Push({"outer.inner"}).Op(op::GetVariable).Push({"transform"}).Op(op::GetMember);
    a.Push({"concatenatedColorTransform"}).Op(op::GetMember).Push({"blueOffset"}).Op(op::GetMember).Op(op::Trace);
    EXPECT_EQ(TracedBy(a), "-1147\n");
}

}  // namespace
