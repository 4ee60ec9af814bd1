// Stage3D in ActionScript 3 movies: a context asked for arrives once the frame's exitFrame
// is heard, and what it presents shows beneath the display list at its Stage3D's place.
#include <gtest/gtest.h>

#include "as3_movie.h"

namespace {

using namespace as3test;

// The document class takes the first Stage3D, asks it for a context and, once it comes,
// presents a red 64 x 32 back buffer with the Stage3D at x = 10 (hidden when asked).
MovieBuilder PresentingMovie(As3Movie& a, bool hidden) {
    a.version = 13;  // the stage's Stage3D list came with it
    uint32_t s3d = a.Var("s3d");
    auto name = [&](const char* n) { return a.b.QName(n); };
    Code exit, create;
    a.TraceString(exit, "exitFrame");
    exit.Op(kGetLocal0).Op(kPushString, a.b.String("exitFrame")).Op(kGetLocal0).Op(kGetProperty, name("onExit"));
    exit.Op(kCallPropVoid, name("removeEventListener"), 2);
    a.TraceString(create, "created");
    create.Op(kGetLocal0).Op(kGetProperty, s3d).Op(kGetProperty, name("context3D")).Op(kSetLocal2);
    create.Op(kGetLocal2).PushByte(64).PushByte(32).PushByte(0).Op(kCallPropVoid, name("configureBackBuffer"), 3);
    create.Op(kGetLocal2).PushByte(1).PushByte(0).PushByte(0).PushByte(1).Op(kCallPropVoid, name("clear"), 4);
    create.Op(kGetLocal2).Op(kCallPropVoid, name("present"), 0);
    create.Op(kGetLocal0).Op(kGetProperty, s3d).PushByte(10).Op(kSetProperty, name("x"));
    if (hidden) create.Op(kGetLocal0).Op(kGetProperty, s3d).Op(kPushFalse).Op(kSetProperty, name("visible"));
    uint32_t onExit = a.Method("onExit", exit, 1);
    uint32_t onCreate = a.Method("onCreate", create, 1);
    Code& c = a.ctor;
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal0).Op(kGetProperty, name("stage")).Op(kGetProperty, name("stage3Ds")).Op(kGetProperty, name("length")); });
    c.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, name("stage")).Op(kGetProperty, name("stage3Ds"));
    c.Op(kCallProperty, name("shift"), 0).Op(kSetProperty, s3d);
    c.Op(kGetLocal0).Op(kGetProperty, s3d).Op(kPushString, a.b.String("context3DCreate")).Op(kGetLocal0);
    c.Op(kGetProperty, onCreate).Op(kCallPropVoid, name("addEventListener"), 2);
    c.Op(kGetLocal0).Op(kPushString, a.b.String("exitFrame")).Op(kGetLocal0).Op(kGetProperty, onExit);
    c.Op(kCallPropVoid, name("addEventListener"), 2);
    c.Op(kGetLocal0).Op(kGetProperty, s3d).Op(kCallPropVoid, name("requestContext3D"), 0);
    a.TraceString(c, "requested");
    return a.Movie({}, 2);
}

TEST(Avm2Stage3D, APresentedBackBufferShowsBeneathTheStageAtItsPlace) {
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "visible");
        As3Movie a;
        MovieBuilder movie = PresentingMovie(a, hidden);
        LoadedMovie run(movie);
        platform::TBitmap shot = flashtest::Paint(run.player);
        EXPECT_EQ(run.out, "4\nrequested\nexitFrame\ncreated\n") << "the context comes after the frame's exitFrame";
        const uint32_t inside = hidden ? 0xFFFFFFu : 0xFF0000u;
        EXPECT_EQ(flashtest::PixelAt(shot, 12, 5), inside);
        EXPECT_EQ(flashtest::PixelAt(shot, 73, 31), inside);
        EXPECT_EQ(flashtest::PixelAt(shot, 5, 5), 0xFFFFFFu) << "left of the Stage3D's x";
        EXPECT_EQ(flashtest::PixelAt(shot, 75, 5), 0xFFFFFFu) << "past the back buffer's width";
        EXPECT_EQ(flashtest::PixelAt(shot, 12, 33), 0xFFFFFFu) << "below its height";
    }
}

}  // namespace
