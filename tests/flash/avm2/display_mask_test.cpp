// A display object's mask property: the masked object shows only where its mask has
// content, the mask itself is not drawn, and clearing the mask shows both again.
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

    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    std::string out;
    player.SetTraceSink([&](const std::string& line) { out += line + "\n"; });
    flashtest::Load(player, dir, a.Movie({}, 2));
    player.SetSize(200, 100);
    EXPECT_EQ(out, "null\ntrue\n");
    struct Case {
        int x, y;
        uint32_t masked, unmasked;
        const char* what;
    } cases[] = {
        {35, 35, 0xFF0000, 0x0000FF, "inside the mask: the object, not the mask"},
        {25, 25, 0xFFFFFF, 0xFF0000, "outside the mask"},
        {100, 50, 0xFFFFFF, 0xFFFFFF, "far off"},
    };
    const platform::TBitmap masked = flashtest::Paint(player);
    for (const Case& k : cases) EXPECT_EQ(flashtest::PixelAt(masked, k.x, k.y), k.masked) << k.what;
    player.AdvanceFrame();
    const platform::TBitmap unmasked = flashtest::Paint(player);
    for (const Case& k : cases) EXPECT_EQ(flashtest::PixelAt(unmasked, k.x, k.y), k.unmasked) << k.what;
}

}  // namespace
