// A display object's mask property: the masked object shows only where its mask has
// content, the mask itself is not drawn, and clearing the mask shows both again; masks
// off the stage still cut what draw() captures, and a masked object's blend mode works
// against what lies below.
#include <gtest/gtest.h>

#include "as3_movie.h"

namespace {

using namespace as3test;

TEST(Avm2Mask, AMaskShowsItsObjectOnlyWhereItHasContentAndIsNotDrawn) {
    // a: red square (20, 20, 40, 40); m: blue square (30, 30, 10, 10); both added;
    // a.mask = m; frame 2 sets a.mask = null.
    As3Movie a;
    Code& c = a.ctor;
    const uint32_t graphics = a.b.QName("graphics"), mask = a.b.QName("mask");
    const uint32_t maskee = a.Var("maskee"), shape = a.Var("shape");
    auto square = [&](uint32_t var, int colour, int x, int size) {
        c.Op(kGetLocal0);
        New(a, c, "flash.display", "Shape", {});
        c.Op(kSetProperty, var);
        c.Op(kGetLocal0).Op(kGetProperty, var).Op(kGetProperty, graphics).Op(kPushInt, a.b.Int(colour));
        c.Op(kCallPropVoid, a.b.QName("beginFill"), 1);
        c.Op(kGetLocal0).Op(kGetProperty, var).Op(kGetProperty, graphics).PushByte(int8_t(x)).PushByte(int8_t(x));
        c.PushByte(int8_t(size)).PushByte(int8_t(size)).Op(kCallPropVoid, a.b.QName("drawRect"), 4);
        c.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, var).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    };
    square(maskee, 0xFF0000, 20, 40);
    square(shape, 0x0000FF, 30, 10);
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal0).Op(kGetProperty, maskee).Op(kGetProperty, mask); });
    c.Op(kGetLocal0).Op(kGetProperty, maskee).Op(kGetLocal0).Op(kGetProperty, shape).Op(kSetProperty, mask);
    a.Trace(c, [&](Code& x) {
        x.Op(kGetLocal0).Op(kGetProperty, maskee).Op(kGetProperty, mask);
        x.Op(kGetLocal0).Op(kGetProperty, shape).Op(kStrictEquals);
    });
    Code f2;
    f2.Op(kGetLocal0).Op(kGetProperty, maskee).Op(kPushNull).Op(kSetProperty, mask);
    const uint32_t frame2 = a.Method("frame2", f2);
    c.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, frame2).Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);

    LoadedMovie run(a.Movie({}, 2));
    EXPECT_EQ(run.out, "null\ntrue\n");
    struct Case {
        int x, y;
        uint32_t masked, unmasked;
        const char* what;
    } cases[] = {
        {35, 35, 0xFF0000, 0x0000FF, "inside the mask: the object, not the mask"},
        {25, 25, 0xFFFFFF, 0xFF0000, "outside the mask"},
        {100, 50, 0xFFFFFF, 0xFFFFFF, "far off"},
    };
    const platform::TBitmap masked = flashtest::Paint(run.player);
    for (const Case& k : cases) EXPECT_EQ(flashtest::PixelAt(masked, k.x, k.y), k.masked) << k.what;
    run.player.AdvanceFrame();
    const platform::TBitmap unmasked = flashtest::Paint(run.player);
    for (const Case& k : cases) EXPECT_EQ(flashtest::PixelAt(unmasked, k.x, k.y), k.unmasked) << k.what;
}

TEST(Avm2Mask, MasksCutDrawnObjectsOffTheStageAndKeepTheBlendMode) {
    // s: red square (0, 0, 60, 60) at (20, 20), blend "difference"; m: a square (0, 0, 30, 30)
    // at (-10, -10); s.mask = m, neither on the stage. bd.draw(s) leaves out s's own place:
    // red where m lies over (0, 0) .. (20, 20). Then m moves to (30, 30) and both go on the
    // stage: red over white by difference shows cyan through the mask.
    As3Movie a;
    Code& c = a.ctor;
    const uint32_t graphics = a.b.QName("graphics"), s = a.Var("s"), m = a.Var("m"), bd = a.Var("bd");
    auto shape = [&](uint32_t var, int at, int size) {
        c.Op(kGetLocal0);
        New(a, c, "flash.display", "Shape", {});
        c.Op(kSetProperty, var);
        c.Op(kGetLocal0).Op(kGetProperty, var).Op(kGetProperty, graphics).Op(kPushInt, a.b.Int(0xFF0000));
        c.Op(kCallPropVoid, a.b.QName("beginFill"), 1);
        c.Op(kGetLocal0).Op(kGetProperty, var).Op(kGetProperty, graphics).PushByte(0).PushByte(0);
        c.PushByte(int8_t(size)).PushByte(int8_t(size)).Op(kCallPropVoid, a.b.QName("drawRect"), 4);
        c.Op(kGetLocal0).Op(kGetProperty, var).PushByte(int8_t(at)).Op(kSetProperty, a.b.QName("x"));
        c.Op(kGetLocal0).Op(kGetProperty, var).PushByte(int8_t(at)).Op(kSetProperty, a.b.QName("y"));
    };
    shape(s, 20, 60);
    shape(m, -10, 30);
    c.Op(kGetLocal0).Op(kGetProperty, s).Op(kPushString, a.b.String("difference")).Op(kSetProperty, a.b.QName("blendMode"));
    c.Op(kGetLocal0).Op(kGetProperty, s).Op(kGetLocal0).Op(kGetProperty, m).Op(kSetProperty, a.b.QName("mask"));
    const uint32_t bitmapData = a.b.QName("BitmapData", a.b.PackageNs("flash.display"));
    c.Op(kGetLocal0).Op(kFindPropStrict, bitmapData).PushByte(100).PushByte(100).Op(kPushFalse).PushByte(0);
    c.Op(kConstructProp, bitmapData, 4).Op(kSetProperty, bd);
    c.Op(kGetLocal0).Op(kGetProperty, bd).Op(kGetLocal0).Op(kGetProperty, s).Op(kCallPropVoid, a.b.QName("draw"), 1);
    for (int at : {10, 30}) {
        a.Trace(c, [&](Code& x) {
            x.Op(kGetLocal0).Op(kGetProperty, bd).PushByte(int8_t(at)).PushByte(int8_t(at));
            x.Op(kCallProperty, a.b.QName("getPixel"), 2);
        });
    }
    for (const char* axis : {"x", "y"}) c.Op(kGetLocal0).Op(kGetProperty, m).PushByte(30).Op(kSetProperty, a.b.QName(axis));
    for (uint32_t child : {m, s})
        c.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, child).Op(kCallPropVoid, a.b.QName("addChild"), 1);

    LoadedMovie run(a.Movie({}, 1));
    EXPECT_EQ(run.out, "16711680\n0\n");
    const platform::TBitmap shot = flashtest::Paint(run.player);
    EXPECT_EQ(flashtest::PixelAt(shot, 45, 45), 0x00FFFFu) << "red by difference over white, through the mask";
    EXPECT_EQ(flashtest::PixelAt(shot, 25, 25), 0xFFFFFFu) << "outside the mask";
    EXPECT_EQ(flashtest::PixelAt(shot, 70, 70), 0xFFFFFFu) << "outside the mask";
}

}  // namespace
