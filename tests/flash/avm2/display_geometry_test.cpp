// Display object geometry in scripts: what the position, scale and rotation setters keep
// of values the matrix cannot hold, and hitTestPoint by box and by shape.
#include <gtest/gtest.h>

#include "as3_movie.h"

namespace {

using namespace as3test;

TEST(Avm2DisplayGeometry, SettersKeepWhatTheReferencePlayerKeepsOfOddValues) {
    struct Case {
        const char* property;
        std::function<void(Code&, AbcBuilder&)> value;
        const char* expected;  // the property read back, then the matrix
    } cases[] = {
        {"x", [](Code& c, AbcBuilder&) { c.Op(kPushNaN); }, "0\n(a=2, b=0, c=4, d=0, tx=0, ty=6)\n"},
        {"y", [](Code& c, AbcBuilder& b) { c.Op(kPushInt, b.Int(-167772160)); },
         "-107374182.4\n(a=2, b=0, c=4, d=0, tx=5, ty=-107374182.4)\n"},
        {"scaleX", [](Code& c, AbcBuilder&) { c.Op(kPushNaN); }, "NaN\n(a=0, b=0, c=4, d=0, tx=5, ty=6)\n"},
        {"scaleY", [](Code& c, AbcBuilder&) { c.Op(kPushNaN); }, "NaN\n(a=2, b=0, c=0, d=0, tx=5, ty=6)\n"},
        {"rotation", [](Code& c, AbcBuilder&) { c.Op(kPushNaN); }, "NaN\n(a=2, b=0, c=4, d=0, tx=5, ty=6)\n"},
        {"x", [](Code& c, AbcBuilder&) { c.PushByte(-3); }, "-3\n(a=2, b=0, c=4, d=0, tx=-3, ty=6)\n"},
    };
    for (const Case& k : cases) {
        As3Movie a;
        Code& c = a.ctor;
        uint32_t transform = a.b.QName("transform"), matrix = a.b.QName("matrix");
        uint32_t property = a.b.QName(k.property), rotation = a.b.QName("rotation");
        auto setMatrix = [&] {
            c.Op(kGetLocal1).Op(kGetProperty, transform);
            New(a, c, "flash.geom", "Matrix", {2, 0, 4, 0, 5, 6});
            c.Op(kSetProperty, matrix);
        };
        New(a, c, "flash.display", "Shape", {});
        c.Op(kSetLocal1);
        setMatrix();
        c.Op(kGetLocal1);
        k.value(c, a.b);
        c.Op(kSetProperty, property);
        a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, property); });
        a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, transform).Op(kGetProperty, matrix); });
        // A NaN is only remembered until the matrix is set anew.
        setMatrix();
        a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, rotation); });
        EXPECT_EQ(Play(a.Movie({}, 1), 1), std::string(k.expected) + "0\n") << k.property;
    }
}

TEST(Avm2DisplayGeometry, HitTestPointByShapeNeedsTheOutlineAndTheStage) {
    // A circle of radius 40 around (50, 50) in a sprite moved to x 100; the stage point
    // (115, 15) is inside the circle's box but outside the circle.
    As3Movie a;
    Code& c = a.ctor;
    New(a, c, "flash.display", "Sprite", {});
    c.Op(kSetLocal1);
    c.Op(kGetLocal1).PushByte(100).Op(kSetProperty, a.b.QName("x"));
    New(a, c, "flash.display", "Shape", {});
    c.Op(kSetLocal2);
    c.Op(kGetLocal2).Op(kGetProperty, a.b.QName("graphics")).PushByte(0).Op(kCallPropVoid, a.b.QName("beginFill"), 1);
    c.Op(kGetLocal2).Op(kGetProperty, a.b.QName("graphics")).PushByte(50).PushByte(50).PushByte(40);
    c.Op(kCallPropVoid, a.b.QName("drawCircle"), 3);
    c.Op(kGetLocal1).Op(kGetLocal2).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    struct Case {
        int8_t x, y;
        bool shape;
    };
    const Case cases[] = {{115, 15, false}, {115, 15, true}, {125, 50, true}, {50, 50, true}};
    auto probe = [&](const Case& k) {
        a.Trace(c, [&](Code& x) {
            x.Op(kGetLocal2).PushByte(k.x).PushByte(k.y).Op(k.shape ? kPushTrue : kPushFalse);
            x.Op(kCallProperty, a.b.QName("hitTestPoint"), 3);
        });
    };
    for (const Case& k : cases) probe(k);
    // Off the display list only the box is left to test.
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("removeChild"), 1);
    probe({125, 50, true});
    probe({125, 50, false});
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "true\nfalse\ntrue\nfalse\nfalse\ntrue\n");
}

}  // namespace
