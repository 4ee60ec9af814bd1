// flash.display.BitmapData in SWF 8 scripts: bitmaps shown by attachBitmap and bitmap
// fills, changes showing on the next frame, seeks giving the pixels of their frame, and
// what scripts read back.
#include <gtest/gtest.h>

#include <thread>

#include "flash/avm1/script_test_util.h"
#include "flash/movie/action_reader.h"
#include "flash/player_test_util.h"

using namespace swftest;
using flashtest::Paint;
using flashtest::PixelAt;
using flashtest::SamePixels;
using flashtest::Var;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

using flashtest::Arg;
using flashtest::CallOn;
using flashtest::Keep;
using flashtest::Let;
using flashtest::New;
using flashtest::V;

// name = target.property.
A& Read(A& a, const char* name, const char* target, const char* property) {
    // The variable's name is pushed first so that it lies under the value GetMember leaves for
    // SetVariable.
    return a.Push({name, target}).Op(op::GetVariable).Push({property}).Op(op::GetMember).Op(op::SetVariable);
}

MovieBuilder Stage(uint8_t version = 8) {
    MovieBuilder m;
    m.version = version;
    // At 20 twips a pixel, 2000 twips make the 100 pixels.
    m.frame = {0, 2000, 0, 2000};  // 100 x 100 px
    return m;
}

class ScriptBitmapData : public ::testing::Test {
protected:
    // The directory is where the player tests load or save their movies.
    testsupport::TempDir dir;
};

TEST_F(ScriptBitmapData, ScriptsReadWhatTheyWrote) {
    A a;
    Let(a, "b", "display", "BitmapData", {4, 3, true, 0});
    Read(a, "w", "b", "width");
    Read(a, "h", "b", "height");
    Read(a, "t", "b", "transparent");
    // The colour goes in as a double because 0x80FF0000 lies above the largest signed 32-bit
    // number. getPixel32 answers it signed: 2164195328 - 2^32 = -2130771968. getPixel leaves out
    // the alpha and answers 0xFF0000 = 16711680.
    CallOn(a, "b", "setPixel32", {1, 1, double(0x80FF0000u)});
    Keep(a, "p", "b", "getPixel32", {1, 1});
    Keep(a, "q", "b", "getPixel", {1, 1});
    Keep(a, "outside", "b", "getPixel32", {9, 9});
    Let(a, "r", "geom", "Rectangle", {0, 0, 4, 3});
    a.Push({"rs", "r"}).Op(op::GetVariable).Op(op::ToString).Op(op::SetVariable);
    Let(a, "big", "display", "BitmapData", {8192, 8});
    Let(a, "none", "display", "BitmapData", {});
    Keep(a, "copy", "b", "clone", {});
    Keep(a, "cw", "copy", "getPixel32", {1, 1});
    // Too few arguments: nothing done, -1 answered.
    Keep(a, "few", "b", "setPixel32", {2, 2});
    // The short setPixel32 above left (2, 2) at the fill of 0 it was made with.
    Keep(a, "kept", "b", "getPixel32", {2, 2});
    Keep(a, "fewMerge", "b", "merge", {V("copy")});
    // After dispose, width and pixel reads answer -1. The bitmaps count at the end holds only the
    // clone's pixels.
    CallOn(a, "b", "dispose", {});
    Read(a, "dw", "b", "width");
    Keep(a, "dp", "b", "getPixel32", {1, 1});
    auto m = flashtest::RunMovie(flashtest::OneFrame(a, 8));
    EXPECT_EQ(Var(m.state, "w"), "4");
    EXPECT_EQ(Var(m.state, "h"), "3");
    EXPECT_EQ(Var(m.state, "t"), "true");
    EXPECT_EQ(Var(m.state, "p"), "-2130771968");  // 0x80FF0000
    EXPECT_EQ(Var(m.state, "q"), "16711680");
    EXPECT_EQ(Var(m.state, "outside"), "0");
    EXPECT_EQ(Var(m.state, "rs"), "(x=0, y=0, w=4, h=3)");
    EXPECT_EQ(Var(m.state, "big"), "undefined");   // past the largest side
    EXPECT_EQ(Var(m.state, "none"), "undefined");  // no size
    EXPECT_EQ(Var(m.state, "cw"), "-2130771968");  // the clone keeps its pixels
    EXPECT_EQ(Var(m.state, "few"), "-1");
    EXPECT_EQ(Var(m.state, "kept"), "0");
    EXPECT_EQ(Var(m.state, "fewMerge"), "-1");
    EXPECT_EQ(Var(m.state, "dw"), "-1");            // disposed
    EXPECT_EQ(Var(m.state, "dp"), "-1");
    EXPECT_EQ(m.state.bitmaps.size(), 1u);  // the clone's; the disposed one's pixels are gone
}

TEST_F(ScriptBitmapData, MethodsAnswerTheReferencePlayersCodes) {
    A a;
    Let(a, "b", "display", "BitmapData", {3, 3, true, double(0xFF000000u)});
    Let(a, "r", "geom", "Rectangle", {0, 0, 3, 3});
    Let(a, "ct", "geom", "ColorTransform", {});
    // A plain object with all four rectangle fields, which colorTransform accepts like a Rectangle
    // (ctLooseRect answers -1, as ctDone does). noWidth lacks width and is refused with -2.
    a.Push({"loose", "x", 0, "y", 0, "width", 3, "height", 3, 4}).Op(op::InitObject).Op(op::SetVariable);
    a.Push({"noWidth", "x", 0, "y", 0, "height", 3, 3}).Op(op::InitObject).Op(op::SetVariable);
    Keep(a, "set", "b", "setPixel32", {0, 0, double(0xFF112233u)});
    Keep(a, "scrolled", "b", "scroll", {1, 1});
    Keep(a, "filled", "b", "floodFill", {2, 2, double(0xFF00FF00u)});
    Keep(a, "same", "b", "floodFill", {2, 2, double(0xFF00FF00u)});  // already that colour
    Keep(a, "outside", "b", "floodFill", {-1, 2, double(0xFF0000FFu)});
    Keep(a, "ctDone", "b", "colorTransform", {V("r"), V("ct")});
    Keep(a, "ctLooseRect", "b", "colorTransform", {V("loose"), V("ct")});
    Keep(a, "ctNoWidth", "b", "colorTransform", {V("noWidth"), V("ct")});
    Keep(a, "ctNoRect", "b", "colorTransform", {Null{}, V("ct")});
    // A plain object in the transform's place is refused with -3, even though it carries the
    // rectangle fields.
    Keep(a, "ctPlainTransform", "b", "colorTransform", {V("r"), V("loose")});
    Let(a, "pt", "geom", "Point", {1, 1});
    // Each hitTest misses a different argument, and the code grows with its place: a missing first
    // point gives -2, a missing target -3 and a missing second point -4. A negative threshold
    // still answers true.
    Keep(a, "htNoPoint", "b", "hitTest", {Null{}, 100, V("pt")});
    Keep(a, "htNoTarget", "b", "hitTest", {V("pt"), 100, Null{}});
    Keep(a, "htNoSecondPoint", "b", "hitTest", {V("pt"), 100, V("b"), Null{}, 100});
    Keep(a, "htNegativeThreshold", "b", "hitTest", {V("pt"), -1, V("pt")});
    // An absent third argument finds the colour; an explicit undefined finds the others.
    Keep(a, "found", "b", "getColorBoundsRect", {-1, 0x12345678});
    Read(a, "foundWidth", "found", "width");
    Keep(a, "others", "b", "getColorBoundsRect", {-1, 0x12345678, Undefined{}});
    Read(a, "othersWidth", "others", "width");
    Let(a, "src", "display", "BitmapData", {3, 3, true, double(0x80FF0000u)});
    // A disposed bitmap, so that merge and threshold can be checked for the -3 they answer for a
    // disposed source.
    Let(a, "gone", "display", "BitmapData", {3, 3, true, 0});
    CallOn(a, "gone", "dispose", {});
    Keep(a, "mergeDone", "b", "merge", {V("src"), V("r"), V("pt"), 128, 128, 128, 128});
    Keep(a, "mergeNoSource", "b", "merge", {Null{}, V("r"), V("pt"), 128, 128, 128, 128});
    Keep(a, "mergeDisposedSource", "b", "merge", {V("gone"), V("r"), V("pt"), 128, 128, 128, 128});
    Keep(a, "mergeNoWidth", "b", "merge", {V("src"), V("noWidth"), V("pt"), 128, 128, 128, 128});
    Keep(a, "thresholdNoSource", "b", "threshold", {Undefined{}, V("r"), V("pt"), "==", 0, 0, 0, true});
    Keep(a, "thresholdDisposedSource", "b", "threshold", {V("gone"), V("r"), V("pt"), "==", 0, 0, 0, true});
    Keep(a, "thresholdNoRect", "b", "threshold", {V("src"), Null{}, V("pt"), "==", 0, 0, 0, true});
    // b is disposed before this last colorTransform, which then answers -1 even with no rectangle.
    CallOn(a, "b", "dispose", {});
    Keep(a, "ctDisposed", "b", "colorTransform", {Null{}, V("ct")});
    auto m = flashtest::RunMovie(flashtest::OneFrame(a, 8));
    const std::pair<const char*, const char*> want[] = {
        {"set", "0"},        {"scrolled", "0"},    {"filled", "1"},         {"same", "0"},
        {"outside", "0"},    {"ctDone", "-1"},     {"ctLooseRect", "-1"},   {"ctNoWidth", "-2"},
        {"ctNoRect", "-2"},  {"ctPlainTransform", "-3"}, {"ctDisposed", "-1"},
        {"htNoPoint", "-2"}, {"htNoTarget", "-3"}, {"htNoSecondPoint", "-4"}, {"htNegativeThreshold", "true"},
        {"foundWidth", "0"}, {"othersWidth", "3"},
        {"mergeDone", "-1"}, {"mergeNoSource", "-2"}, {"mergeDisposedSource", "-3"}, {"mergeNoWidth", "-4"},
        {"thresholdNoSource", "-2"}, {"thresholdDisposedSource", "-3"}, {"thresholdNoRect", "-4"},
    };
    // Each name is streamed with a mismatch, so a failure names the call that answered
    // differently.
    for (const auto& [name, value] : want) EXPECT_EQ(Var(m.state, name), value) << name;
}

TEST_F(ScriptBitmapData, PixelWorkSpendsTheFramesBudget) {
    // An endless loop over a large bitmap ends with the frame's budget instead of holding
    // the frame; having spent it, the movie's scripts stay stopped.
    MovieBuilder m = Stage();
    A first;
    // 4000 x 4000 pixels make each fillRect costly enough that the loop spends the frame's budget
    // within a few passes.
    Let(first, "b", "display", "BitmapData", {4000, 4000, true, 0});
    Let(first, "r", "geom", "Rectangle", {0, 0, 4000, 4000});
    first.Label("again");
    CallOn(first, "b", "fillRect", {V("r"), double(0xFF00FF00u)});
    // The jump makes the loop endless, so SetVar("after") can run only if the script is let
    // through, and the test expects it never is.
    first.Jump("again");
    first.SetVar("after", 1);
    m.Add(DoAction(first)).Add(ShowFrame());
    m.Add(DoAction(A().SetVar("second", 1).Op(op::Stop))).Add(ShowFrame());
    auto run = flashtest::RunMovie(m);
    EXPECT_EQ(Var(run.state, "after"), "undefined");
    // The budget spent, the movie's scripts are marked stopped.
    EXPECT_TRUE(flash::ScriptStateOf(run.state)->stopped);
    // Frame 2's script would set "second", and it stays undefined because stopped scripts do not
    // run again.
    run.Tick();
    EXPECT_EQ(Var(run.state, "second"), "undefined");
}

TEST_F(ScriptBitmapData, OlderMoviesHaveNoBitmapData) {
    A a;
    // In a SWF 7 movie flash.display holds no BitmapData, so b stays undefined.
    Let(a, "b", "display", "BitmapData", {4, 3});
    auto m = flashtest::RunMovie(flashtest::OneFrame(a, 7));
    EXPECT_EQ(Var(m.state, "b"), "undefined");
}

// Frame 1 makes a 20 x 20 bitmap, shows it at (0, 0) by attachBitmap and as a repeated
// fill of the square (50, 50)-(90, 90); every frame fills it with blue 6 * frame.
MovieBuilder ChangingBitmap(int frames) {
    MovieBuilder m = Stage();
    A first;
    // The bitmap is opaque and starts red. Each frame's fill then sets every pixel to 6 * frame,
    // which shows as blue alone.
    Let(first, "b", "display", "BitmapData", {20, 20, false, 0xFF0000});
    CallOn(first, "_root", "attachBitmap", {V("b"), 1});
    Let(first, "m", "geom", "Matrix", {});
    // The arguments are the bitmap, an identity matrix, repeat on and smoothing off. The 40-pixel
    // square therefore shows the 20-pixel bitmap tiled twice each way.
    CallOn(first, "_root", "beginBitmapFill", {V("b"), V("m"), true, false});
    CallOn(first, "_root", "moveTo", {50, 50});
    CallOn(first, "_root", "lineTo", {90, 50});
    CallOn(first, "_root", "lineTo", {90, 90});
    CallOn(first, "_root", "lineTo", {50, 90});
    CallOn(first, "_root", "lineTo", {50, 50});
    CallOn(first, "_root", "endFill", {});
    m.Add(DoAction(first));
    // Frame f's fill runs before its ShowFrame, so frame 1 already paints 6 and not red.
    for (int f = 1; f <= frames; ++f) {
        A fill;
        Let(fill, "r", "geom", "Rectangle", {0, 0, 20, 20});
        CallOn(fill, "b", "fillRect", {V("r"), 6 * f});
        m.Add(DoAction(fill)).Add(ShowFrame());
    }
    return m;
}

TEST_F(ScriptBitmapData, ShownBitmapsFollowTheirPixels) {
    flash::TFlashPlayer p;
    flashtest::Load(p, dir, ChangingBitmap(3));
    p.SetSize(100, 100);
    platform::TBitmap b = Paint(p);
    EXPECT_EQ(PixelAt(b, 5, 5), 6u);     // attached, after frame 1's fill
    EXPECT_EQ(PixelAt(b, 75, 75), 6u);   // the fill repeats the bitmap over the square
    // (30, 30) lies past the 20-pixel bitmap and before the square, so it shows the white
    // background.
    EXPECT_EQ(PixelAt(b, 30, 30), 0xFFFFFFu);
    p.AdvanceFrame();
    b = Paint(p);
    EXPECT_EQ(PixelAt(b, 5, 5), 12u);
    EXPECT_EQ(PixelAt(b, 75, 75), 12u);
}

// A frame handed to a painter keeps the pixels it had: the scripts of later frames, run
// while it is painted on another thread, change only their own frames.
TEST_F(ScriptBitmapData, FramesHandedToAPainterKeepTheirPixels) {
    flash::TFlashPlayer p;
    flashtest::Load(p, dir, ChangingBitmap(40));
    p.SetSize(100, 100);
    const platform::TBitmap expected = Paint(p);
    // The snapshot of frame 1 is held while the player moves on. The worker paints it ten times as
    // 30 frames advance, and it must keep frame 1's pixels.
    const auto first = p.Snapshot();
    flash::TFramePainter painter;
    platform::TBitmap painted;
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i) painter.PaintTo(*first, painted);
    });
    for (int f = 0; f < 30; ++f) p.AdvanceFrame();
    worker.join();
    EXPECT_EQ(PixelAt(painted, 5, 5), 6u);
    EXPECT_EQ(PixelAt(painted, 75, 75), 6u);
    EXPECT_TRUE(SamePixels(painted, expected));
    platform::TBitmap later;
    // After 30 advances from frame 1 the player stands on frame 31, so its snapshot paints 6 * 31
    // = 186.
    painter.PaintTo(*p.Snapshot(), later);
    EXPECT_EQ(PixelAt(later, 5, 5), uint32_t(6 * 31));
    EXPECT_TRUE(SamePixels(later, Paint(p)));
}

TEST_F(ScriptBitmapData, SeeksShowThePixelsOfTheirFrame) {
    // Snapshots for backward seeks are kept every 32 frames: seeking back to 33 starts from
    // the state of frame 32, which must not have taken the later frames' pixels.
    const std::string path = dir / "changing.swf";
    ChangingBitmap(40).Save(path);
    flash::TFlashPlayer p;
    p.SetMovie(path);
    p.SetSize(100, 100);
    // The forward seek reaches frame 40 and shows 6 * 40 = 240. The seek back to 33 must then show
    // 198, not frame 40's pixels.
    p.GotoFrame(40);
    EXPECT_EQ(PixelAt(Paint(p), 5, 5), uint32_t(6 * 40));
    p.GotoFrame(33);
    EXPECT_EQ(PixelAt(Paint(p), 5, 5), uint32_t(6 * 33));
    // A player that seeks straight to 33 gives the reference picture for the one that came back
    // from 40.
    flash::TFlashPlayer fresh;
    fresh.SetMovie(path);
    fresh.SetSize(100, 100);
    fresh.GotoFrame(33);
    EXPECT_TRUE(SamePixels(Paint(p), Paint(fresh)));
}

TEST_F(ScriptBitmapData, DrawCapturesAClipThroughItsMatrix) {
    MovieBuilder m = Stage();
    A a;
    // A clip with a red 10 x 10 square, drawn into a bitmap scaled by 2 and moved by (4, 0).
    a.Push({1, "sq", 2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    CallOn(a, "sq", "beginFill", {0xFF0000});
    CallOn(a, "sq", "moveTo", {0, 0});
    CallOn(a, "sq", "lineTo", {10, 0});
    CallOn(a, "sq", "lineTo", {10, 10});
    CallOn(a, "sq", "lineTo", {0, 10});
    CallOn(a, "sq", "endFill", {});
    // The clip is hidden, yet draw still captures it, since "inside" reads red.
    a.Push({"sq"}).Op(op::GetVariable).Push({"_visible", false}).Op(op::SetMember);
    Let(a, "b", "display", "BitmapData", {40, 40, false, 0x00FF00});
    // With scale 2 and a move of 4 in x, the square's 0 to 10 lands on x 4 to 24 and y 0 to 20. So
    // (10, 10) is red (16711680), while (2, 10) and (10, 30) keep the green fill (65280).
    Let(a, "mt", "geom", "Matrix", {2, 0, 0, 2, 4, 0});
    CallOn(a, "b", "draw", {V("sq"), V("mt")});
    Keep(a, "inside", "b", "getPixel", {10, 10});
    Keep(a, "left", "b", "getPixel", {2, 10});
    Keep(a, "below", "b", "getPixel", {10, 30});
    m.Add(DoAction(a)).Add(ShowFrame());
    auto run = flashtest::RunMovie(m);
    EXPECT_EQ(Var(run.state, "inside"), "16711680");
    EXPECT_EQ(Var(run.state, "left"), "65280");
    EXPECT_EQ(Var(run.state, "below"), "65280");
}

}  // namespace
