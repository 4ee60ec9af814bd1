// Movies whose scripts run for thousands of frames doing what real movies do: what the
// player keeps for them stays bounded once what they made is gone.
#include <gtest/gtest.h>

#include <functional>

#include "as3_movie.h"
#include "flash/avm2/stage/avm2_script_machine.h"
#include "flash/avm2/stage/stage_binding.h"
#include "flash/display/movie_runner.h"
#include "flash/movie/movie_loader.h"

namespace {

using namespace as3test;

// Running owns one loaded movie and the runner that plays it; state is what each frame advances,
// and out gathers the trace lines the movie's scripts print.
struct Running {
    std::unique_ptr<flash::Movie> movie;
    std::unique_ptr<flash::MovieRunner> runner;
    flash::StageState state;
    std::string out;
    void Tick(int n) {
        for (int i = 0; i < n; ++i) runner->Tick(state);
    }
    // Reaches the stage binding that the ActionScript 3 machine keeps in state.script as a
    // shared_ptr, so this is only usable once Load has filled state.
    StageBinding& Binding() { return **std::any_cast<std::shared_ptr<StageBinding>>(&state.script); }
};

std::unique_ptr<Running> RunFor(const MovieBuilder& builder) {
    auto r = std::make_unique<Running>();
    Bytes bytes = builder.Build();
    r->movie = flash::LoadMovie(bytes, {});
    r->runner = std::make_unique<flash::MovieRunner>(*r->movie, flash::NewActionScript3Machine(*r->movie));
    // The sink keeps a raw pointer to the Running, which owns the runner and so outlives it. Lines
    // are appended only while out is under 2000 characters, so a runaway trace cannot grow it
    // without bound.
    r->runner->SetTraceSink([p = r.get()](const std::string& line) {
        if (p->out.size() < 2000) p->out += line + "\n";
    });
    r->state = r->runner->Load();
    return r;
}

// Garbage that no cycle holds goes at once; counting the machine's live objects over the
// run shows any that something in the player still keeps.
TEST(Avm2LongRun, WhatScriptsMadeAndDroppedIsNotKept) {
    struct Case {
        const char* what;
        std::function<void(As3Movie&, Code&)> tick;  // the enterFrame handler's body; locals 2..4 free
    };
    // Emits a void call of the named method; the receiver and all args arguments must already be
    // on the stack.
    auto call = [](As3Movie& a, Code& c, const char* name, uint32_t args) {
        c.Op(kCallPropVoid, a.b.QName(name), args);
    };
    std::vector<Case> cases = {
        {"bitmap data dropped",
         [&](As3Movie& a, Code& c) {
             New(a, c, "flash.display", "BitmapData", {40, 40});
             // Popping the new BitmapData leaves no reference to it, so it is garbage at once.
             c.Op(kPop);
         }},
        {"bitmap data disposed",
         [&](As3Movie& a, Code& c) {
             New(a, c, "flash.display", "BitmapData", {40, 40});
             call(a, c, "dispose", 0);
         }},
        {"one-shot timer",
         [&](As3Movie& a, Code& c) {
             // A Timer with a delay of 1 and a repeat count of 1 fires once and then stops,
             // leaving nothing to keep it.
             New(a, c, "flash.utils", "Timer", {1, 1});
             call(a, c, "start", 0);
         }},
        {"timeout",
         [&](As3Movie& a, Code& c) {
             uint32_t f = a.b.Function(Code().Op(kReturnVoid), {});
             uint32_t st = a.b.QName("setTimeout", a.b.PackageNs("flash.utils"));
             // findpropstrict pushes the scope holding setTimeout, then the empty function and a
             // delay of 1 follow as the two arguments.
             c.Op(kFindPropStrict, st).Op(kNewFunction, f).PushByte(1).Op(kCallPropVoid, st, 2);
         }},
        {"dictionary keys added and deleted",
         [&](As3Movie& a, Code& c) {
             uint32_t d = a.b.QName("dict");
             // A runtime multiname takes its name from the stack, so the key object itself becomes
             // the property name.
             uint32_t key = a.b.MultinameL(a.b.NsSet({a.b.PackageNs()}));
             c.Op(kGetLocal0).Op(kGetProperty, d).Op(kSetLocal2);
             // Local 3 keeps the fresh object so the same key can be deleted on the next line,
             // leaving dict as empty as before.
             c.Op(kGetLocal2).Op(kNewObject, 0).Op(kDup).Op(kSetLocal3).PushByte(1).Op(kSetProperty, key);
             c.Op(kGetLocal2).Op(kGetLocal3).Op(kDeleteProperty, key).Op(kPop);
         }},
        {"weak dictionary keys dropped",
         [&](As3Movie& a, Code& c) {
             uint32_t key = a.b.MultinameL(a.b.NsSet({a.b.PackageNs()}));
             // The fresh object is held only as a weak key, so nothing else keeps it alive.
             c.Op(kGetLocal0).Op(kGetProperty, a.b.QName("weak")).Op(kNewObject, 0).PushByte(1).Op(kSetProperty, key);
         }},
        {"graphics redrawn",
         [&](As3Movie& a, Code& c) {
             c.Op(kGetLocal0).Op(kGetProperty, a.b.QName("graphics")).Op(kSetLocal2);
             c.Op(kGetLocal2);
             call(a, c, "clear", 0);
             c.Op(kGetLocal2).PushByte(1);
             call(a, c, "beginFill", 1);
             c.Op(kGetLocal2).PushByte(0).PushByte(0).PushByte(10).PushByte(10);
             call(a, c, "drawRect", 4);
         }},
        {"xml parsed",
         [&](As3Movie& a, Code& c) {
             uint32_t xml = a.b.QName("XML");
             c.Op(kFindPropStrict, xml).Op(kPushString, a.b.String("<a><b x='1'>t</b></a>")).Op(kConstructProp, xml, 1);
             c.Op(kGetProperty, a.b.QName("b")).Op(kPop);
         }},
    };
    for (const Case& c : cases) {
        As3Movie a;
        uint32_t count = a.Var("count"), dict = a.Var("dict"), weak = a.Var("weak");
        a.ctor.Op(kGetLocal0);
        New(a, a.ctor, "flash.utils", "Dictionary", {});
        a.ctor.Op(kInitProperty, dict).Op(kGetLocal0);
        // The argument 1 makes this Dictionary's keys weak.
        New(a, a.ctor, "flash.utils", "Dictionary", {1});
        a.ctor.Op(kInitProperty, weak);
        a.ctor.Op(kGetLocal0).PushByte(0).Op(kInitProperty, count);
        Code tick;
        // count is a field on this, raised by one at the start of every frame.
        tick.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, count).Op(kIncrement).Op(kSetProperty, count);
        c.tick(a, tick);
        // The handler ran as often as the frames played: trace once, at the hundredth.
        tick.Op(kGetLocal0).Op(kGetProperty, count).Op(kPushInt, a.b.Int(100)).Branch(kIfNe, "on");
        a.TraceString(tick, "100 frames");
        tick.Label("on");
        uint32_t handler = a.Method("tick", tick, 1);
        a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("enterFrame")).Op(kGetLocal0).Op(kGetProperty, handler);
        a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
        auto r = RunFor(a.Movie({}, 1));
        // The first 200 frames pass before the baseline is taken, so start-up allocations and the
        // trace at frame 100 are already behind it.
        r->Tick(200);
        size_t live = r->Binding().machine().heap().Live(), bitmaps = r->state.bitmaps.size();
        // Over 1000 more frames, even one kept object per frame would push the live count about
        // 1000 above the baseline.
        r->Tick(1000);
        EXPECT_LE(r->Binding().machine().heap().Live(), live) << c.what;
        EXPECT_LE(r->state.bitmaps.size(), bitmaps) << c.what;
        // Exactly one trace line shows the handler ran on every frame and reached 100 just once.
        EXPECT_EQ(r->out, "100 frames\n") << c.what;
    }
}

}  // namespace
