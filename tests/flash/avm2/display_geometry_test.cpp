// Display object geometry in scripts: what the position, scale and rotation setters keep
// of values the matrix cannot hold, hitTestPoint by box and by shape, the objects a
// container has under a point, the focus frame around what has the focus, and the 2D and
// 3D matrices of a transform.
#include <gtest/gtest.h>

#include "as3_movie.h"

namespace {

using namespace as3test;

TEST(Avm2DisplayGeometry, SettersKeepWhatTheReferencePlayerKeepsOfOddValues) {
    struct Case {
        const char* property;
        // Emits the value onto the stack between the shape and the setproperty, so a case can push
        // NaN, an int from the constant pool or a plain byte.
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
    // Every case gets its own As3Movie, so nothing set by one case reaches the next.
    for (const Case& k : cases) {
        As3Movie a;
        Code& c = a.ctor;
        uint32_t transform = a.b.QName("transform"), matrix = a.b.QName("matrix");
        uint32_t property = a.b.QName(k.property), rotation = a.b.QName("rotation");
        // Builds a new Matrix each time, so the second call shows what the setter kept beyond the
        // matrix itself.
        auto setMatrix = [&] {
            c.Op(kGetLocal1).Op(kGetProperty, transform);
            New(a, c, "flash.geom", "Matrix", {2, 0, 4, 0, 5, 6});
            c.Op(kSetProperty, matrix);
        };
        New(a, c, "flash.display", "Shape", {});
        c.Op(kSetLocal1);
        setMatrix();
        c.Op(kGetLocal1);
        // The shape is already on the stack from kGetLocal1, so the pushed value becomes the
        // setproperty argument. For y, -167772160 × 20 lies outside the 32-bit range, and the
        // expected -107374182.4 is -2147483648 / 20.
        k.value(c, a.b);
        c.Op(kSetProperty, property);
        a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, property); });
        a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, transform).Op(kGetProperty, matrix); });
        // A NaN is only remembered until the matrix is set anew.
        setMatrix();
        a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, rotation); });
        // The trailing "0" is the rotation read after the matrix is set again. With a=2 and b=0
        // the angle is 0, so a NaN given to rotation does not survive. The property name labels a
        // failing case.
        EXPECT_EQ(Play(a.Movie({}, 1), 1), std::string(k.expected) + "0\n") << k.property;
    }
}

// The shape on local2 sits inside the sprite on local1. The sprite is at x 100, so a stage point's
// x in circle coordinates is 100 less.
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
        // Coordinates are int8_t because PushByte takes a signed byte, so probes must stay within
        // -128..127.
        int8_t x, y;
        bool shape;
    };
    // In circle coordinates, (15, 15) lies about 49.5 from the centre: past the radius 40 but
    // inside the box 10..90, so the box test says true and the shape test false. (25, 50) is 25
    // from the centre, so it hits. Stage (50, 50) is local (-50, 50), which is outside both.
    const Case cases[] = {{115, 15, false}, {115, 15, true}, {125, 50, true}, {50, 50, true}};
    auto probe = [&](const Case& k) {
        a.Trace(c, [&](Code& x) {
            // hitTestPoint is called on the shape, not the sprite. The pushed boolean picks the
            // shape test over the box test.
            x.Op(kGetLocal2).PushByte(k.x).PushByte(k.y).Op(k.shape ? kPushTrue : kPushFalse);
            x.Op(kCallProperty, a.b.QName("hitTestPoint"), 3);
        });
    };
    for (const Case& k : cases) probe(k);
    // Off the display list only the box is left to test.
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("removeChild"), 1);
    // This point hit the circle while on the stage; now the shape flag gives false while the box
    // test still gives true.
    probe({125, 50, true});
    probe({125, 50, false});
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "true\nfalse\ntrue\nfalse\nfalse\ntrue\n");
}

// Off the display list, concatenatedMatrix scales by 5, so the sprite's x of 10 becomes tx 50 and
// the 20 px square spans 100. Once added to the document, the matrix is only the sprite's own x.
TEST(Avm2DisplayGeometry, AnObjectOffTheStageMeasuresFiveTimesItsSizeUntilAdded) {
    // A sprite at x 10 drawing a 20 px square, read off the display list and then on it.
    As3Movie a;
    Code& c = a.ctor;
    uint32_t transform = a.b.QName("transform");
    New(a, c, "flash.display", "Sprite", {});
    c.Op(kSetLocal1);
    c.Op(kGetLocal1).PushByte(10).Op(kSetProperty, a.b.QName("x"));
    c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("graphics")).PushByte(0).Op(kCallPropVoid, a.b.QName("beginFill"), 1);
    c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("graphics")).PushByte(0).PushByte(0).PushByte(20).PushByte(20);
    c.Op(kCallPropVoid, a.b.QName("drawRect"), 4);
    // Traces concatenatedMatrix and then pixelBounds, in that order, matching the expected pairs.
    auto measure = [&] {
        for (const char* what : {"concatenatedMatrix", "pixelBounds"})
            a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, transform).Op(kGetProperty, a.b.QName(what)); });
    };
    measure();
    // local0 is the document, so this puts the sprite on the stage between the two measures.
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    measure();
    // Its own measures never change.
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, a.b.QName("width")); });
    EXPECT_EQ(Play(a.Movie({}, 1), 1),
              "(a=5, b=0, c=0, d=5, tx=50, ty=0)\n(x=50, y=0, w=100, h=100)\n"
              "(a=1, b=0, c=0, d=1, tx=10, ty=0)\n(x=10, y=0, w=20, h=20)\n20\n");
}

TEST(Avm2DisplayGeometry, ATextFieldsPixelBoundsAreAnEmptyBoxAtItsOrigin) {
    As3Movie a;
    Code& c = a.ctor;
    New(a, c, "flash.text", "TextField", {});
    c.Op(kSetLocal1);
    c.Op(kGetLocal1).PushByte(12).Op(kSetProperty, a.b.QName("x"));
    c.Op(kGetLocal1).PushByte(30).Op(kSetProperty, a.b.QName("y"));
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    // pixelBounds keeps the field's position but has zero width and height.
    a.Trace(c, [&](Code& x) {
        x.Op(kGetLocal1).Op(kGetProperty, a.b.QName("transform")).Op(kGetProperty, a.b.QName("pixelBounds"));
    });
    // Its bounds still cover the field.
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetLocal0).Op(kCallProperty, a.b.QName("getBounds"), 1); });
    // The 100 × 100 from getBounds is the size of a field whose width and height this test never
    // sets.
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "(x=12, y=30, w=0, h=0)\n(x=12, y=30, w=100, h=100)\n");
}

TEST(Avm2DisplayGeometry, ObjectsUnderAPointAreWhatDrawsThereBackToFront) {
    // The document holds a sprite at x 100 drawing a 50 px square, and in it a shape drawing
    // a 10 px square at (20, 20).
    As3Movie a;
    Code& c = a.ctor;
    // The local argument is the opcode that pushes the target (kGetLocal1 or kGetLocal2). It is
    // emitted for each graphics call because each call consumes its receiver.
    auto square = [&](uint8_t local, int8_t at, int8_t side) {
        c.Op(local).Op(kGetProperty, a.b.QName("graphics")).PushByte(0).Op(kCallPropVoid, a.b.QName("beginFill"), 1);
        c.Op(local).Op(kGetProperty, a.b.QName("graphics")).PushByte(at).PushByte(at).PushByte(side).PushByte(side);
        c.Op(kCallPropVoid, a.b.QName("drawRect"), 4);
    };
    New(a, c, "flash.display", "Sprite", {});
    c.Op(kSetLocal1);
    c.Op(kGetLocal1).PushByte(100).Op(kSetProperty, a.b.QName("x"));
    square(kGetLocal1, 0, 50);
    New(a, c, "flash.display", "Shape", {});
    c.Op(kSetLocal2);
    square(kGetLocal2, 20, 10);
    // The shape goes into the sprite, and then the sprite goes into the document, so the small
    // square lands at stage 120..130 across and 20..30 down.
    c.Op(kGetLocal1).Op(kGetLocal2).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    uint32_t under = a.b.QName("getObjectsUnderPoint"), length = a.b.QName("length");
    // A runtime-named multiname in the public package namespace, so an integer pushed before it
    // reads an array element.
    uint32_t index = a.b.MultinameL(a.b.NsSet({a.b.PackageNs()}));
    // For each stage point: how many, and whether the first and the last are the sprite and the shape.
    for (std::pair<int8_t, int8_t> point : {std::pair<int8_t, int8_t>{125, 25}, {105, 5}, {10, 10}}) {
        // getObjectsUnderPoint is called on the document with a Point in stage coordinates.
        a.Trace(c, [&](Code& t) {
            t.Op(kGetLocal0);
            New(a, t, "flash.geom", "Point", {point.first, point.second});
            // kDup lets local3 keep the returned array while the other copy yields its length for
            // the trace.
            t.Op(kCallProperty, under, 1).Op(kDup).Op(kSetLocal3).Op(kGetProperty, length);
        });
        // Element 0 is compared with the sprite and element 1 with the shape. For the shorter
        // results, the expected output shows a missing element comparing false.
        a.Trace(c, [&](Code& t) { t.Op(kGetLocal3).PushByte(0).Op(kGetProperty, index).Op(kGetLocal1).Op(kStrictEquals); });
        a.Trace(c, [&](Code& t) { t.Op(kGetLocal3).PushByte(1).Op(kGetProperty, index).Op(kGetLocal2).Op(kStrictEquals); });
    }
    // (125, 25) is sprite-local (25, 25), inside both squares, giving the sprite first and then
    // the shape. (105, 5) hits only the sprite. (10, 10) lies left of the sprite and hits nothing.
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "2\ntrue\ntrue\n1\ntrue\nfalse\n0\nfalse\nfalse\n");
}

TEST(Avm2DisplayGeometry, AButtonLikeSpriteWithTheFocusShowsTheFocusFrameOnTheStageOnly) {
    struct Case {
        bool buttonMode;
        bool focusRectOff;
        uint32_t edge;  // the pixel at the sprite's corner
        const char* what;
    } cases[] = {
        {true, false, 0xFFFF00, "a sprite in button mode"},
        {false, false, 0xFF0000, "a plain sprite"},
        {true, true, 0xFF0000, "focusRect set to false"},
    };
    // Each case builds its own movie. Only buttonMode and focusRect differ; focus is set in every
    // case.
    for (const Case& k : cases) {
        As3Movie a;
        Code& c = a.ctor;
        uint32_t stage = a.b.QName("stage"), focus = a.b.QName("focus");
        New(a, c, "flash.display", "Sprite", {});
        c.Op(kSetLocal1);
        c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("graphics")).Op(kPushInt, a.b.Int(0xFF0000));
        c.Op(kCallPropVoid, a.b.QName("beginFill"), 1);
        c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("graphics")).PushByte(10).PushByte(10).PushByte(20).PushByte(20);
        c.Op(kCallPropVoid, a.b.QName("drawRect"), 4);
        c.Op(kGetLocal1).Op(k.buttonMode ? kPushTrue : kPushFalse).Op(kSetProperty, a.b.QName("buttonMode"));
        if (k.focusRectOff) c.Op(kGetLocal1).Op(kPushFalse).Op(kSetProperty, a.b.QName("focusRect"));
        c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("addChild"), 1);
        // Focus is set through stage.focus after the sprite is on the stage, and the next trace
        // confirms it took.
        c.Op(kGetLocal0).Op(kGetProperty, stage).Op(kGetLocal1).Op(kSetProperty, focus);
        a.Trace(c, [&](Code& x) { x.Op(kGetLocal0).Op(kGetProperty, stage).Op(kGetProperty, focus).Op(kGetLocal1).Op(kStrictEquals); });
        // A copy the script draws of the stage has no frame.
        New(a, c, "flash.display", "BitmapData", {40, 40});
        c.Op(kSetLocal2);
        c.Op(kGetLocal2).Op(kGetLocal0).Op(kGetProperty, stage).Op(kCallPropVoid, a.b.QName("draw"), 1);
        a.Trace(c, [&](Code& x) {
            // local2 is the 40 × 40 BitmapData. (10, 10) is the square's corner, where a frame
            // would show.
            x.Op(kGetLocal2).PushByte(10).PushByte(10).Op(kCallProperty, a.b.QName("getPixel"), 2);
            // toString(16) prints the colour in hexadecimal without leading zeros, giving
            // "ff0000".
            x.PushByte(16).Op(kCallProperty, a.b.QName("toString"), 1);
        });
        // LoadedMovie is used instead of Play because the player is needed afterwards to paint the
        // stage.
        LoadedMovie run(a.Movie({}, 1));
        platform::TBitmap shot = flashtest::Paint(run.player);
        EXPECT_EQ(run.out, "true\nff0000\n") << k.what;
        // Only a sprite in button mode with focusRect left alone gets the yellow frame at its
        // corner. The inner pixel at (20, 20) is red in every case.
        EXPECT_EQ(flashtest::PixelAt(shot, 10, 10), k.edge) << k.what;
        EXPECT_EQ(flashtest::PixelAt(shot, 20, 20), 0xFF0000u) << k.what;
    }
}

TEST(Avm2DisplayGeometry, BoundsOfDrawnCurvesReachTheirExtremesAndOnlyLinesSpread) {
    struct Case {
        std::function<void(As3Movie&, Code&)> draw;  // on the graphics left on the stack
        const char* bounds;
    } cases[] = {
        // A curve bulging to x 50 towards a control point at x 100, with a 10 px line.
        {[](As3Movie& a, Code& c) {
             // Every call but the last is preceded by kDup, so the graphics object survives for
             // the next call. The last call consumes it and leaves the stack empty.
             c.Op(kDup).PushByte(10).Op(kCallPropVoid, a.b.QName("lineStyle"), 1);
             c.Op(kDup).PushByte(0).PushByte(0).Op(kCallPropVoid, a.b.QName("moveTo"), 2);
             // The curve from (0, 0) to (0, 100) with control (100, 50) peaks at t = 0.5, where x
             // = 0.25·0 + 0.5·100 + 0.25·0 = 50. Adding half of the 10 px line gives x -5..55 and
             // y -5..105, so w 60 and h 110.
             c.PushByte(100).PushByte(50).PushByte(0).PushByte(100).Op(kCallPropVoid, a.b.QName("curveTo"), 4);
         },
         "(x=-5, y=-5, w=60, h=110)"},
        // A filled square without a line beside a line elsewhere.
        {[](As3Movie& a, Code& c) {
             c.Op(kDup).PushByte(10).Op(kCallPropVoid, a.b.QName("lineStyle"), 1);
             c.Op(kDup).PushByte(0).PushByte(0).Op(kCallPropVoid, a.b.QName("moveTo"), 2);
             c.Op(kDup).PushByte(0).PushByte(10).Op(kCallPropVoid, a.b.QName("lineTo"), 2);
             // lineStyle with no arguments ends the line, so the rectangle below has no stroke.
             c.Op(kDup).Op(kCallPropVoid, a.b.QName("lineStyle"), 0);
             c.Op(kDup).PushByte(0).Op(kCallPropVoid, a.b.QName("beginFill"), 1);
             // The line spreads 5 px, covering x -5..5 and y -5..15. The unstroked rectangle adds
             // exactly 50..60, so the union is -5..60 both ways: 65, not 70.
             c.PushByte(50).PushByte(50).PushByte(10).PushByte(10).Op(kCallPropVoid, a.b.QName("drawRect"), 4);
         },
         "(x=-5, y=-5, w=65, h=65)"},
    };
    for (const Case& k : cases) {
        As3Movie a;
        Code& c = a.ctor;
        // Draws on the document's own graphics, so getBounds(this) measures in the document's
        // coordinates.
        c.Op(kGetLocal0).Op(kGetProperty, a.b.QName("graphics"));
        k.draw(a, c);
        a.Trace(c, [&](Code& x) { x.Op(kGetLocal0).Op(kGetLocal0).Op(kCallProperty, a.b.QName("getBounds"), 1); });
        EXPECT_EQ(Play(a.Movie({}, 1), 1), std::string(k.bounds) + "\n");
    }
}

TEST(Avm2DisplayGeometry, ATransformIsEitherTwoOrThreeDimensional) {
    As3Movie a;
    Code& c = a.ctor;
    uint32_t transform = a.b.QName("transform"), matrix = a.b.QName("matrix"), matrix3D = a.b.QName("matrix3D");
    uint32_t raw = a.b.QName("rawData");
    auto show = [&] {
        a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, transform).Op(kGetProperty, matrix); });
        a.Trace(c, [&](Code& x) {
            // kDup stores the matrix3D just read into local2, which showRaw reads, so showRaw is
            // only meaningful right after show.
            x.Op(kGetLocal1).Op(kGetProperty, transform).Op(kGetProperty, matrix3D).Op(kDup).Op(kSetLocal2);
            x.Op(kPushNull).Op(kEquals);
        });
    };
    auto showRaw = [&] {
        a.Trace(c, [&](Code& x) { x.Op(kGetLocal2).Op(kGetProperty, raw); });
    };
    New(a, c, "flash.display", "Sprite", {});
    c.Op(kSetLocal1);
    c.Op(kGetLocal1).PushByte(6).Op(kSetProperty, a.b.QName("x"));
    show();
    // No 2D matrix: 3D with the same numbers, which x then moves.
    c.Op(kGetLocal1).Op(kGetProperty, transform).Op(kPushNull).Op(kSetProperty, matrix);
    show();
    showRaw();
    // Setting x now writes 30 into index 12 of the 3D matrix.
    c.Op(kGetLocal1).PushByte(30).Op(kSetProperty, a.b.QName("x"));
    show();
    showRaw();
    // A Matrix3D given is copied in single precision.
    New(a, c, "flash.geom", "Matrix3D", {});
    // kDup keeps the new Matrix3D for setlocal3, since appendScale consumes the other copy.
    c.Op(kDup).Op(kPushDouble, a.b.Double(0.1)).PushByte(1).PushByte(1).Op(kCallPropVoid, a.b.QName("appendScale"), 3);
    c.Op(kSetLocal3);
    c.Op(kGetLocal1).Op(kGetProperty, transform).Op(kGetLocal3).Op(kSetProperty, matrix3D);
    // This translation of 5 is appended after the assignment and is absent from the next rawData,
    // so the transform holds its own copy.
    c.Op(kGetLocal3).PushByte(5).PushByte(5).PushByte(5).Op(kCallPropVoid, a.b.QName("appendTranslation"), 3);
    show();
    showRaw();
    // No Matrix3D: 2D again, with no transform at all.
    c.Op(kGetLocal1).Op(kGetProperty, transform).Op(kPushNull).Op(kSetProperty, matrix3D);
    // Once matrix3D is null, matrix is the identity with tx 0, so the earlier x of 30 is not kept.
    show();
    EXPECT_EQ(Play(a.Movie({}, 1), 1),
              "(a=1, b=0, c=0, d=1, tx=6, ty=0)\ntrue\n"
              "null\nfalse\n1,0,0,0,0,1,0,0,0,0,1,0,6,0,0,1\n"
              "null\nfalse\n1,0,0,0,0,1,0,0,0,0,1,0,30,0,0,1\n"
              "null\nfalse\n0.10000000149011612,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\n"
              "(a=1, b=0, c=0, d=1, tx=0, ty=0)\ntrue\n");
}

// An object has no projection of its own until one is set; then each read is a copy.
TEST(Avm2DisplayGeometry, APerspectiveProjectionIsNullUntilSetThenCopied) {
    As3Movie a;
    Code& c = a.ctor;
    uint32_t transform = a.b.QName("transform"), projection = a.b.QName("perspectiveProjection");
    New(a, c, "flash.display", "Sprite", {});
    c.Op(kSetLocal1);
    auto same = [&] {
        a.Trace(c, [&](Code& x) {
            x.Op(kGetLocal1).Op(kGetProperty, transform).Op(kGetProperty, projection);
            // Two separate reads are compared with strict equality. The result is true while both
            // are null and false once each read returns a fresh object.
            x.Op(kGetLocal1).Op(kGetProperty, transform).Op(kGetProperty, projection).Op(kStrictEquals);
        });
    };
    same();
    c.Op(kGetLocal1).Op(kGetProperty, transform);
    New(a, c, "flash.geom", "PerspectiveProjection", {});
    c.Op(kSetProperty, projection);
    same();
    c.Op(kGetLocal1).Op(kGetProperty, transform).Op(kPushNull).Op(kSetProperty, projection);
    same();
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "true\nfalse\ntrue\n");
}

TEST(Avm2DisplayGeometry, WidthAndHeightScaleAlongTheObjectsOwnAxesAndKeepTheRotation) {
    // new Video(100, 100) turned by 45 degrees: its box, then the box and scales after the
    // width is set to 200.
    As3Movie a;
    Code& c = a.ctor;
    uint32_t width = a.b.QName("width"), height = a.b.QName("height");
    uint32_t scaleX = a.b.QName("scaleX"), scaleY = a.b.QName("scaleY"), rotation = a.b.QName("rotation");
    // toFixed(digits) fixes the number of decimals in each trace, so tiny floating differences do
    // not reach the output.
    auto traceNumber = [&](uint32_t property, int digits) {
        a.Trace(c, [&](Code& x) {
            x.Op(kGetLocal1).Op(kGetProperty, property).PushByte(static_cast<int8_t>(digits));
            x.Op(kCallProperty, a.b.QName("toFixed"), 1);
        });
    };
    New(a, c, "flash.media", "Video", {100, 100});
    c.Op(kSetLocal1);
    c.Op(kGetLocal1).PushByte(45).Op(kSetProperty, rotation);
    traceNumber(width, 2);
    // 200 does not fit PushByte's signed byte, so kPushShort is used.
    c.Op(kGetLocal1).Op(kPushShort, 200u).Op(kSetProperty, width);
    for (uint32_t p : {width, height, scaleX, scaleY, rotation}) traceNumber(p, 2);
    // After the 45 degree turn the box is about 141.40 wide. Setting width to 200 multiplies
    // scaleX by 200 / 141.4 ≈ 1.41 rather than solving for a box 200 wide. The box then measures
    // 100 + 70.7 = 170.70 each way, while scaleY stays 1 and rotation stays 45.
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "141.40\n170.70\n170.70\n1.41\n1.00\n45.00\n");
}

}  // namespace
