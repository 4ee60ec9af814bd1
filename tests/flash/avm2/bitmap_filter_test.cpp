// BitmapData.applyFilter and generateFilterRect in scripts: filter objects reach the pixel
// engine, bad arguments raise the reference player's errors, and a displacement map's
// BitmapData moves the pixels. Also draw's alpha and erase blend modes.
#include <gtest/gtest.h>

#include "as3_movie.h"

namespace {

using namespace as3test;

struct Script {
    As3Movie a;
    uint32_t Name(const char* name) { return a.b.QName(name); }
    uint32_t Class(const char* pkg, const char* name) { return a.b.QName(name, a.b.PackageNs(pkg)); }
    // new <pkg>::<name>(<what args pushes>) left on the stack.
    void New(Code& c, const char* pkg, const char* name, uint32_t count, const std::function<void(Code&)>& args = {}) {
        const uint32_t cls = Class(pkg, name);
        c.Op(kFindPropStrict, cls);
        if (args) args(c);
        c.Op(kConstructProp, cls, count);
    }
    void NewBitmap(Code& c, int w, int h, uint32_t fill) {
        New(c, "flash.display", "BitmapData", 4, [&](Code& x) {
            x.PushByte(int8_t(w)).PushByte(int8_t(h)).Op(kPushTrue).Op(kPushUInt, a.b.UInt(fill));
        });
    }
    void NewPoint(Code& c, int x, int y) {
        New(c, "flash.geom", "Point", 2, [&](Code& k) { k.PushByte(int8_t(x)).PushByte(int8_t(y)); });
    }
    // out (local 2).applyFilter(src (local 1), src.rect, new Point(x, 0), <what filter pushes>)
    void ApplyFilter(Code& c, int x, const std::function<void(Code&)>& filter) {
        filter(c);
        c.Op(kSetLocal3);
        c.Op(kGetLocal2).Op(kGetLocal1).Op(kGetLocal1).Op(kGetProperty, Name("rect"));
        NewPoint(c, x, 0);
        c.Op(kGetLocal3).Op(kCallPropVoid, Name("applyFilter"), 4);
    }
    void TracePixel(Code& c, int x) {
        a.Trace(c, [&](Code& k) { k.Op(kGetLocal2).PushByte(int8_t(x)).PushByte(0).Op(kCallProperty, Name("getPixel32"), 2); });
    }
    // Frame i's script: src = new BitmapData(4, 1, true, fill); out = new BitmapData(4, 1, true, outFill); body
    void Frame(int i, uint32_t fill, const std::function<void(Code&)>& body, uint32_t outFill = 0) {
        Code f;
        NewBitmap(f, 4, 1, fill);
        f.Op(kSetLocal1);
        NewBitmap(f, 4, 1, outFill);
        f.Op(kSetLocal2);
        body(f);
        const uint32_t method = a.Method("frame" + std::to_string(i), f);
        a.ctor.Op(kGetLocal0).PushByte(int8_t(i)).Op(kGetLocal0).Op(kGetProperty, method);
        a.ctor.Op(kCallPropVoid, Name("addFrameScript"), 2);
    }
};

TEST(Avm2ApplyFilter, FiltersReachThePixelsAndBadArgumentsRaise) {
    Script s;
    // A colour matrix swapping red and blue, laid one pixel right; the rectangle a blur
    // changes around the bitmap.
    s.Frame(0, 0xFFFF0000u, [&](Code& f) {
        s.ApplyFilter(f, 1, [&](Code& c) {
            s.New(c, "flash.filters", "ColorMatrixFilter", 1, [&](Code& k) {
                k.Op(kPushString, s.a.b.String("0,0,1,0,0,0,1,0,0,0,1,0,0,0,0,0,0,0,1,0"));
                k.Op(kPushString, s.a.b.String(",")).Op(kCallProperty, s.Name("split"), 1);
            });
        });
        s.TracePixel(f, 0);
        s.TracePixel(f, 1);
        s.a.Trace(f, [&](Code& k) {
            k.Op(kGetLocal1).Op(kGetLocal1).Op(kGetProperty, s.Name("rect"));
            s.New(k, "flash.filters", "BlurFilter", 0);
            k.Op(kCallProperty, s.Name("generateFilterRect"), 2);
        });
    });
    s.Frame(1, 0xFFFF0000u, [&](Code& f) { s.ApplyFilter(f, 0, [](Code& c) { c.Op(kPushNull); }); });
    s.Frame(2, 0xFFFF0000u, [&](Code& f) { s.ApplyFilter(f, 0, [](Code& c) { c.PushByte(5); }); });
    // The map's red channel at full moves each pixel's colour from the one on its right:
    // (255 - 128) * scaleX 2 / 256 of a pixel, clamped at the edge.
    s.Frame(3, 0, [&](Code& f) {
        for (int x = 0; x < 4; ++x) {
            f.Op(kGetLocal1).PushByte(int8_t(x)).PushByte(0).Op(kPushUInt, s.a.b.UInt(0xFF000010u * (x + 1) | 0xFF000000u));
            f.Op(kCallPropVoid, s.Name("setPixel32"), 3);
        }
        s.ApplyFilter(f, 0, [&](Code& c) {
            s.NewBitmap(c, 4, 1, 0xFFFF0000u);
            c.Op(kSetLocal3);
            s.New(c, "flash.filters", "DisplacementMapFilter", 7, [&](Code& k) {
                k.Op(kGetLocal3);
                s.NewPoint(k, 0, 0);
                k.Op(kGetLex, s.Class("flash.display", "BitmapDataChannel")).Op(kGetProperty, s.Name("RED"));
                k.PushByte(0).PushByte(2).PushByte(0).Op(kPushString, s.a.b.String("clamp"));
            });
        });
        s.TracePixel(f, 0);
        s.TracePixel(f, 3);
    });
    EXPECT_EQ(Play(s.a.Movie({}, 4), 4),
              "0\n"
              "4278190335\n"
              "(x=-2, y=-2, w=8, h=5)\n"
              "TypeError: Error #2007: Parameter filter must be non-null.\n"
              "\tat flash.display::BitmapData/applyFilter()\n"
              "\tat Main/frame1()\n"
              "TypeError: Error #1034: Type Coercion failed: cannot convert 5 to flash.filters.BitmapFilter.\n"
              "\tat Main/frame2()\n"
              "4278190112\n"
              "4278190144\n");
}

TEST(Avm2BitmapDraw, AlphaAndEraseTakeTheObjectsAlphaAndIgnoreABitmapSource) {
    // out.draw(source, null, null, mode) with src at alpha 0x44: through a Bitmap the bitmap
    // keeps (alpha) or loses (erase) that much of its own alpha; a BitmapData source
    // changes nothing.
    Script s;
    const uint32_t bitmap = s.Class("flash.display", "Bitmap");
    auto draw = [&](Code& f, bool throughBitmap, const char* mode) {
        f.Op(kGetLocal2);
        if (throughBitmap) f.Op(kFindPropStrict, bitmap).Op(kGetLocal1).Op(kConstructProp, bitmap, 1);
        else f.Op(kGetLocal1);
        f.Op(kPushNull).Op(kPushNull).Op(kPushString, s.a.b.String(mode)).Op(kCallPropVoid, s.Name("draw"), 4);
        s.TracePixel(f, 0);
    };
    s.Frame(0, 0x44AAAAFFu, [&](Code& f) { draw(f, true, "alpha"); }, 0xFF224466u);
    s.Frame(1, 0x44AAAAFFu, [&](Code& f) { draw(f, true, "erase"); }, 0xFF202060u);
    s.Frame(2, 0x44AAAAFFu, [&](Code& f) { draw(f, false, "alpha"); }, 0xFF224466u);
    s.Frame(3, 0x44AAAAFFu, [&](Code& f) { draw(f, false, "erase"); }, 0xFF202060u);
    EXPECT_EQ(Play(s.a.Movie({}, 4), 4), "1143096165\n3139379039\n4280435814\n4280295520\n");
}

}  // namespace
