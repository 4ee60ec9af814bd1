// A movie's scripts are untrusted: every runaway script ends within its frame's budget
// or at a limit, and the movie plays on; a script that spends a whole frame's budget stops
// the movie's scripts for good, as the reference player's slow-script prompt does.
#include <gtest/gtest.h>

#include "flash/avm1/script_test_util.h"
#include "flash/flash_player.h"
#include "flash/movie/action_reader.h"
#include "flash/player_test_util.h"
#include "support/hostile_movies.h"

using namespace swftest;
using flashtest::RunMovie;
using flashtest::Var;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

TEST(ScriptLimits, RunawayScriptsEndAndTheMoviePlaysOn) {
    A recurse;
    recurse.Push({0, "f"}).Op(op::CallFunction).Op(op::Return);
    struct Case {
        const char* name;
        A script;
        bool spendsTheBudget = false;
    };
    std::vector<Case> cases = {
        {"an endless loop", A().Label("top").Jump("top"), true},
        {"endless recursion", A().DefineFunction("f", {}, recurse).Push({0, "f"}).Op(op::CallFunction)},
        {"a stack that only grows", A().Label("top").Push({1, 2, 3}).Jump("top")},
        {"a string that doubles", A().SetVar("s", "xx").Label("top").Push({"s", "s"}).Op(op::GetVariable)
                                      .Push({"s"}).Op(op::GetVariable).Op(op::Add2).Op(op::SetVariable).Jump("top")},
        {"objects without end", A().Label("top").Push({0, "Object"}).Op(op::NewObject).Jump("top")},
        {"an array as long as can be", A().Push({0}).Op(op::InitArray).Push({"length", 1e12}).Op(op::SetMember)
                                           .Push({0}).Op(op::InitArray).Push({"4000000000", 1}).Op(op::SetMember)},
        {"a jump into the middle of a record", A().Raw({0x99, 2, 0, 0xFE, 0xFF})},
        {"a constructor that is no function", A().Push({0, "nothing"}).Op(op::NewObject).Op(op::Pop)},
        {"a frame that calls itself", A().Push({1}).Raw({op::Call, 0, 0})},
    };
    flash::MovieLimits limits;
    limits.script.instructionsPerFrame = 200000;
    limits.script.heapObjects = 20000;
    limits.script.stringBytes = 1 << 20;
    limits.script.stackValues = 10000;
    limits.script.arrayLength = 100000;
    for (const Case& c : cases) {
        MovieBuilder m;
        m.frame = {0, 2000, 0, 2000};
        m.Add(DoAction(c.script)).Add(ShowFrame());
        m.Add(DoAction(A().SetVar("after", "ran").Op(op::Stop))).Add(ShowFrame());
        auto movie = RunMovie(m, limits);
        movie.Tick();
        EXPECT_EQ(movie.state.root.frame, 1u) << c.name;
        // A script that spent the whole budget stopped the movie's scripts: the next frame's
        // do not run. Other limits end only the script that broke them.
        EXPECT_EQ(Var(movie.state, "after"), c.spendsTheBudget ? "undefined" : "ran") << c.name;
        EXPECT_EQ(flash::ScriptStateOf(movie.state)->stopped, c.spendsTheBudget) << c.name;
        EXPECT_LE(flash::ScriptStateOf(movie.state)->heap.Live(), limits.script.heapObjects) << c.name;
    }
}

TEST(ScriptLimits, ClipsMadeInALoopStayWithinTheStageBudget) {
    A s;
    s.SetVar("i", 0).Label("top");
    s.Push({"i"}).Op(op::GetVariable).Push({"i"}).Op(op::GetVariable).Push({"c"}).Op(op::StackSwap).Op(op::Add2);
    s.Push({2, "_root"}).Op(op::GetVariable).Push({"createEmptyMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    s.Push({"i", "i"}).Op(op::GetVariable).Op(op::Increment).Op(op::SetVariable).Jump("top");
    flash::MovieLimits limits;
    limits.maxDisplayObjects = 500;
    limits.script.instructionsPerFrame = 100000;
    auto movie = RunMovie(flashtest::OneFrame(s), limits);
    EXPECT_LE(movie.state.root.children.size(), 500u);
    movie.Tick();
    EXPECT_LE(movie.state.root.children.size(), 500u);
}

// A clip event that loops for ever would cost a whole budget on every frame; after its
// first it costs nothing, the timelines play on, and a seek to before it runs scripts again.
TEST(ScriptLimits, AScriptThatSpendsAFramesBudgetStopsTheMoviesScripts) {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, LoopingClipEventMovie(6));
    EXPECT_FALSE(player.ScriptsStopped()) << "enterFrame handlers first run on the second frame";
    ASSERT_TRUE(player.AdvanceFrame());
    EXPECT_TRUE(player.ScriptsStopped());
    for (int i = 0; i < 3; ++i) player.AdvanceFrame();
    EXPECT_EQ(player.CurrentFrame(), 5) << "the timeline plays on";
    EXPECT_TRUE(player.ScriptsStopped());
    player.GotoFrame(1);
    EXPECT_FALSE(player.ScriptsStopped());
    player.GotoFrame(3);
    EXPECT_TRUE(player.ScriptsStopped());
}

}  // namespace
