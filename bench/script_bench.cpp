// Frame scripts in our movie player: a tight arithmetic loop, many clips moved by their
// enterFrame handlers, and seeks through a scripted movie.
#include <benchmark/benchmark.h>

#include "flash/flash_player.h"
#include "flash/movie/action_reader.h"
#include "support/action_assembler.h"
#include "support/swf_writer.h"
#include "support/test_files.h"

namespace {

using namespace swftest;
using A = ActionAssembler;
namespace op = flash::op;

// i = 0; s = 0; while (i < 10000) { s = s + i * 2; i = i + 1; }
A Loop() {
    // The assembled loop keeps i and s as named variables, so each pass reads and writes them by
    // name through GetVariable and SetVariable rather than registers.
    A a;
    a.SetVar("i", 0).SetVar("s", 0).Label("top");
    // Less2 then Not makes If jump out once i is no longer below 10000: at i = 10000 Less2 gives
    // false, Not turns it true, and control goes to "done".
    a.Push({"i"}).Op(op::GetVariable).Push({10000}).Op(op::Less2).Op(op::Not).If("done");
    // The first "s" stays under the value as the name SetVariable assigns to; the second is
    // consumed by GetVariable. The stack ends as "s", s + i * 2.
    a.Push({"s", "s"}).Op(op::GetVariable).Push({"i"}).Op(op::GetVariable).Push({2}).Op(op::Multiply).Op(op::Add2).Op(op::SetVariable);
    a.Push({"i", "i"}).Op(op::GetVariable).Op(op::Increment).Op(op::SetVariable);
    a.Jump("top").Label("done");
    return a;
}

// 500 clips attached at load, each moving itself one pixel a frame from onEnterFrame.
A ManyClips() {
    A a;
    a.SetVar("n", 0).Label("top");
    a.Push({"n"}).Op(op::GetVariable).Push({500}).Op(op::Less2).Op(op::Not).If("done");
    // The stack becomes n, "c" + n; with n = 3 that is 3, "c3". These serve as the depth and the
    // instance name of the clip attached next.
    a.Push({"n"}).Op(op::GetVariable).Push({"c", "n"}).Op(op::GetVariable).Op(op::Add2);
    // CallMethod on _root's attachMovie takes the count 3 and the three values below it: "dot",
    // "c" + n and n. The new clip is kept in register 1, and its copy on the stack is dropped.
    a.Push({"dot", 3, "_root"}).Op(op::GetVariable).Push({"attachMovie"}).Op(op::CallMethod).StoreRegister(1).Op(op::Pop);
    a.Push({Reg{1}, "onEnterFrame"});
    // The handler reads this._x, adds one and stores it back. SetMember then installs the handler
    // as the clip's onEnterFrame.
    a.DefineFunction("", {}, A().Push({"this"}).Op(op::GetVariable).Push({"_x", "this"}).Op(op::GetVariable)
                                  .Push({"_x"}).Op(op::GetMember).Op(op::Increment).Op(op::SetMember));
    a.Op(op::SetMember);
    a.Push({"n", "n"}).Op(op::GetVariable).Op(op::Increment).Op(op::SetVariable);
    a.Jump("top").Label("done");
    return a;
}

// Sprite 2 holds the 40 x 40 shape and is exported as "dot", the name the script's attachMovie
// uses. The script runs in frame 1, followed by frames - 1 empty frames. Dir must outlive every
// use of the returned path.
std::string Save(testsupport::TempDir& dir, const A& script, int frames) {
    MovieBuilder m;
    m.frame = {0, 4000, 0, 4000};
    m.Add(RectangleShape(1, 0, 0, 40, 40, {255, 0, 0, 255}));
    m.Add(DefineSprite(2, 1, {PlaceObject(1, 1, Matrix{}), ShowFrame()}));
    m.Add(ExportAssets({{2, "dot"}}));
    m.Add(DoAction(script)).Add(ShowFrame());
    for (int f = 1; f < frames; ++f) m.Add(ShowFrame());
    m.Save(dir / "script.swf");
    return dir / "script.swf";
}

void BM_ArithmeticLoop(benchmark::State& state) {
    testsupport::TempDir dir;
    A loop = Loop();
    std::string path = Save(dir, loop, 1);
    for (auto _ : state) {
        // A fresh player each pass, so the load and the loop both run inside the timing.
        flash::TFlashPlayer player;
        player.SetMovie(path);  // the loop runs as frame 1 loads
        benchmark::DoNotOptimize(player.CurrentFrame());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetLabel("loop iterations");
}

void BM_EnterFrameClips(benchmark::State& state) {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    // The 500 clips are attached once, before timing, so each timed AdvanceFrame runs only their
    // handlers.
    player.SetMovie(Save(dir, ManyClips(), 1));
    for (auto _ : state) player.AdvanceFrame();
    state.SetItemsProcessed(state.iterations() * 500);
    state.SetLabel("handlers run");
}

void BM_ScriptedSeekBackward(benchmark::State& state) {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    player.SetMovie(Save(dir, ManyClips(), 300));
    player.SetPlaying(false);
    for (auto _ : state)
        for (int f = 300; f >= 1; f -= 10) player.GotoFrame(f);
    state.SetItemsProcessed(state.iterations() * 30);
    state.SetLabel("seeks, 500 scripted clips");
}

BENCHMARK(BM_ArithmeticLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterFrameClips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedSeekBackward)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
