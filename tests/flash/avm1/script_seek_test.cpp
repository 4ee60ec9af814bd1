// The control's seeks with scripts: GotoFrame(n) gives what playing frames 1..n gives,
// script state included, whatever the movie's own stops; a backward seek is pixel-identical
// to a fresh forward one; playback itself follows the scripts.
#include <gtest/gtest.h>

#include "flash/movie/action_reader.h"
#include "flash/player_test_util.h"
#include "support/action_assembler.h"

using namespace swftest;
using flashtest::Paint;
using flashtest::PixelAt;
using flashtest::SamePixels;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

// 200 x 100 px stage. A 10 x 10 red box moves 10 px right every frame by its enterFrame
// handler; the main timeline has six frames, each showing a marker square of its own
// colour at (190, 90); frame 3 stops the movie.
MovieBuilder MovingBox() {
    MovieBuilder m;
    m.frame = {0, 4000, 0, 2000};
    m.Add(RectangleShape(1, 0, 0, 200, 200, {255, 0, 0, 255}));
    m.Add(DefineSprite(5, 1, {PlaceObject(1, 1, Matrix{}), ShowFrame()}));
    for (int f = 0; f < 6; ++f)
        m.Add(RectangleShape(uint16_t(10 + f), 3800, 1800, 200, 200, {0, uint8_t(40 * f), 255, 255}));
    Place box;
    box.characterId = 5;
    box.name = "box";
    box.depth = 1;
    box.clipActions = {{EventEnterFrame, A().Push({"_x", "_x"}).Op(op::GetVariable).Push({10}).Op(op::Add2)
                                             .Op(op::SetVariable).Build()}};
    m.Add(PlaceObject2(box));
    for (int f = 0; f < 6; ++f) {
        if (f > 0) m.Add(RemoveObject2(2));
        m.Add(PlaceObject(uint16_t(10 + f), 2, Matrix{}));
        if (f == 2) m.Add(DoAction(A().Op(op::Stop)));
        m.Add(ShowFrame());
    }
    return m;
}

class ScriptSeek : public ::testing::Test {
protected:
    void SetUp() override { movie = dir / "box.swf"; MovingBox().Save(movie); }
    platform::TBitmap Seek(int frame) {
        flash::TFlashPlayer p;
        p.SetMovie(movie);
        p.SetSize(200, 100);
        p.GotoFrame(frame);
        return Paint(p);
    }
    testsupport::TempDir dir;
    std::string movie;
};

TEST_F(ScriptSeek, GotoFrameGivesWhatPlayingGives) {
    flash::TFlashPlayer played;
    played.SetMovie(movie);
    played.SetSize(200, 100);
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_TRUE(SamePixels(Paint(played), Seek(frame))) << "frame " << frame;
        played.AdvanceFrame();
    }
}

TEST_F(ScriptSeek, SeeksStepTheMainTimelinePastTheMoviesOwnStop) {
    flash::TFlashPlayer p;
    p.SetMovie(movie);
    p.SetSize(200, 100);
    p.GotoFrame(5);
    EXPECT_EQ(p.CurrentFrame(), 5);
    platform::TBitmap b = Paint(p);
    EXPECT_EQ(PixelAt(b, 195, 95), 0x00A0FF);  // frame 5's marker
    EXPECT_EQ(PixelAt(b, 45, 5), 0xFF0000);     // the box after four frames of its handler
    EXPECT_EQ(PixelAt(b, 35, 5), 0xFFFFFF);
}

TEST_F(ScriptSeek, ABackwardSeekIsPixelIdenticalToAFreshOne) {
    flash::TFlashPlayer p;
    p.SetMovie(movie);
    p.SetSize(200, 100);
    p.GotoFrame(6);
    for (int frame : {2, 4, 1}) {
        p.GotoFrame(frame);
        EXPECT_TRUE(SamePixels(Paint(p), Seek(frame))) << "frame " << frame;
    }
    // Playing on from a seek and seeking again comes back to the same picture.
    p.GotoFrame(2);
    p.Play();
    p.AdvanceFrame();
    p.AdvanceFrame();
    p.Stop();
    p.GotoFrame(2);
    EXPECT_TRUE(SamePixels(Paint(p), Seek(2)));
}

TEST_F(ScriptSeek, PlaybackFollowsTheMoviesStopWhileClipsGoOn) {
    flash::TFlashPlayer p;
    p.SetMovie(movie);
    p.SetSize(200, 100);
    for (int i = 0; i < 5; ++i) p.AdvanceFrame();
    EXPECT_EQ(p.CurrentFrame(), 3);
    EXPECT_TRUE(p.IsPlaying());
    platform::TBitmap b = Paint(p);
    EXPECT_EQ(PixelAt(b, 195, 95), 0x0050FF);  // frame 3's marker
    EXPECT_EQ(PixelAt(b, 55, 5), 0xFF0000);     // five frames of the handler
}

}  // namespace
