// ActionScript 3 in our movie player: the same tight arithmetic loop as the ActionScript
// 1/2 benchmark (script_bench), 500 sprites moved by their enterFrame handlers, and seeks
// through a 1,000-frame scripted movie (which replay from the start), and a loop that
// throws and catches an error each time round.
#include <benchmark/benchmark.h>

#include "flash/avm2/abc/opcodes.h"
#include "flash/flash_player.h"
#include "support/abc_assembler.h"
#include "support/swf_writer.h"
#include "support/test_files.h"

namespace {

using namespace flash::avm2;
using abctest::AbcBuilder;
using abctest::Code;

std::string Save(testsupport::TempDir& dir, const AbcBuilder& abc, int frames) {
    swftest::MovieBuilder m;
    m.version = 10;
    m.frame = {0, 4000, 0, 4000};
    m.Add(abctest::FileAttributesTag(true));
    m.Add(abctest::DoAbcTag(abc.Build(), "frame1", 0)).Add(swftest::ShowFrame());
    for (int f = 1; f < frames; ++f) m.Add(swftest::ShowFrame());
    m.Save(dir / "as3.swf");
    return dir / "as3.swf";
}

// var i:int = 0, s:Number = 0; while (i < 10000) { s = s + i * 2; i++; }
AbcBuilder Loop() {
    AbcBuilder b;
    Code c;
    c.Op(kGetLocal0).Op(kPushScope).PushByte(0).Op(kSetLocal1).PushByte(0).Op(kConvertD).Op(kSetLocal2);
    c.Branch(kJump, "test").Label("body");
    c.Op(kGetLocal2).Op(kGetLocal1).PushByte(2).Op(kMultiply).Op(kAdd).Op(kConvertD).Op(kSetLocal2).Op(kIncLocalI, 1);
    c.Label("test").Op(kGetLocal1).Op(kPushShort, 10000).Branch(kIfLt, "body").Op(kReturnVoid);
    uint32_t init = b.Method();
    b.Body(init, c, 4, 3, 0, 2);
    b.Script(init, {});
    return b;
}

// var i:int = 0; while (i < 10000) { try { li8(-1); } catch (e:RangeError) {} i++; }
// Each read outside the domain memory throws a RangeError that the same method catches.
AbcBuilder ThrowCatchLoop() {
    AbcBuilder b;
    Code c;
    c.Op(kGetLocal0).Op(kPushScope).PushByte(0).Op(kSetLocal1);
    c.Branch(kJump, "test").Label("body");
    c.Label("from").PushByte(-1).Op(kLi8).Op(kPop).Label("to").Branch(kJump, "next");
    c.Label("catch").Op(kPop);
    c.Label("next").Op(kIncLocalI, 1);
    c.Label("test").Op(kGetLocal1).Op(kPushShort, 10000).Branch(kIfLt, "body").Op(kReturnVoid);
    uint32_t init = b.Method();
    b.Body(init, c, 2, 2, 0, 1, {{c.Offset("from"), c.Offset("to"), c.Offset("catch"), b.QName("RangeError"), 0}});
    b.Script(init, {});
    return b;
}

// 500 sprites, each listening for enterFrame with a handler that moves its target one pixel.
AbcBuilder ManySprites() {
    AbcBuilder b;
    uint32_t flashDisplay = b.PackageNs("flash.display");
    uint32_t sprite = b.QName("Sprite", flashDisplay);
    uint32_t event = b.QName("Event", b.PackageNs("flash.events"));
    uint32_t enterFrame = b.QName("ENTER_FRAME");
    uint32_t addListener = b.QName("addEventListener");
    uint32_t target = b.QName("target");
    uint32_t x = b.QName("x");
    uint32_t handler = b.Method(AbcBuilder::MethodSpec{{0}, 0, "move", 0});
    Code h;
    h.Op(kGetLocal1).Op(kGetProperty, target).Op(kDup).Op(kGetProperty, x).Op(kIncrement).Op(kSetProperty, x);
    h.Op(kReturnVoid);
    b.Body(handler, h, 4, 2, 0, 1);
    // The sprites are kept in a global array: their listeners alone would let the collector
    // take them.
    uint32_t kept = b.QName("kept");
    Code c;
    c.Op(kGetLocal0).Op(kPushScope).Op(kFindProperty, kept).Op(kNewArray, 0).Op(kSetProperty, kept);
    c.PushByte(0).Op(kSetLocal1).Label("top");
    c.Op(kFindPropStrict, sprite).Op(kConstructProp, sprite, 0).Op(kSetLocal2);
    c.Op(kGetLocal2).Op(kGetLex, event).Op(kGetProperty, enterFrame).Op(kNewFunction, handler);
    c.Op(kCallPropVoid, addListener, 2);
    c.Op(kGetLex, kept).Op(kGetLocal2).Op(kCallPropVoid, b.QName("push"), 1);
    c.Op(kIncLocalI, 1).Op(kGetLocal1).Op(kPushShort, 500).Branch(kIfLt, "top").Op(kReturnVoid);
    uint32_t init = b.Method();
    b.Body(init, c, 6, 3, 0, 2);
    abctest::Trait slot;
    slot.name = kept;
    slot.slotId = 1;
    b.Script(init, {slot});
    return b;
}

// A counter kept by an enterFrame handler of the script's own, over a long movie.
AbcBuilder Counter() {
    AbcBuilder b;
    uint32_t count = b.QName("count");
    uint32_t event = b.QName("Event", b.PackageNs("flash.events"));
    uint32_t sprite = b.QName("Sprite", b.PackageNs("flash.display"));
    uint32_t handler = b.Method(AbcBuilder::MethodSpec{{0}, 0, "tick", 0});
    Code h;
    h.Op(kFindProperty, count).Op(kGetLex, count).Op(kIncrement).Op(kSetProperty, count).Op(kReturnVoid);
    b.Body(handler, h, 3, 2, 0, 1);
    // The sprite is kept in a global: its listener alone would let the collector take it.
    uint32_t ticker = b.QName("ticker");
    Code c;
    c.Op(kGetLocal0).Op(kPushScope).Op(kFindProperty, ticker).Op(kFindPropStrict, sprite).Op(kConstructProp, sprite, 0);
    c.Op(kSetProperty, ticker).Op(kGetLex, ticker);
    c.Op(kGetLex, event).Op(kGetProperty, b.QName("ENTER_FRAME")).Op(kNewFunction, handler);
    c.Op(kCallPropVoid, b.QName("addEventListener"), 2).Op(kReturnVoid);
    uint32_t init = b.Method();
    b.Body(init, c, 5, 1, 0, 2);
    abctest::Trait slot;
    slot.name = count;
    slot.slotId = 1;
    abctest::Trait tickerSlot;
    tickerSlot.name = ticker;
    tickerSlot.slotId = 2;
    b.Script(init, {slot, tickerSlot});
    return b;
}

void BM_Avm2ArithmeticLoop(benchmark::State& state) {
    testsupport::TempDir dir;
    std::string path = Save(dir, Loop(), 1);
    for (auto _ : state) {
        flash::TFlashPlayer player;
        player.SetMovie(path);  // the loop runs as frame 1 loads
        benchmark::DoNotOptimize(player.CurrentFrame());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetLabel("loop iterations");
}

void BM_Avm2ThrowCatchLoop(benchmark::State& state) {
    testsupport::TempDir dir;
    std::string path = Save(dir, ThrowCatchLoop(), 1);
    for (auto _ : state) {
        flash::TFlashPlayer player;
        player.SetMovie(path);
        benchmark::DoNotOptimize(player.CurrentFrame());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetLabel("errors thrown and caught");
}

void BM_Avm2EnterFrameSprites(benchmark::State& state) {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    player.SetMovie(Save(dir, ManySprites(), 1));
    for (auto _ : state) player.AdvanceFrame();
    state.SetItemsProcessed(state.iterations() * 500);
    state.SetLabel("handlers run");
}

void BM_Avm2ScriptedSeekBackward(benchmark::State& state) {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    player.SetMovie(Save(dir, Counter(), 1000));
    for (auto _ : state) {
        player.GotoFrame(1000);
        player.GotoFrame(500);  // backward: replayed from frame 1
    }
    state.SetItemsProcessed(state.iterations() * 1500);
    state.SetLabel("frames stepped");
}

BENCHMARK(BM_Avm2ArithmeticLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Avm2ThrowCatchLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Avm2EnterFrameSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Avm2ScriptedSeekBackward)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
