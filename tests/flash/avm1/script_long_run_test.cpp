// Scripts that run for thousands of frames doing what real movies do: what the player keeps
// for them stays bounded once what they made is gone.
#include <gtest/gtest.h>

#include <functional>

#include "flash/avm1/script_test_util.h"
#include "flash/movie/action_reader.h"

using namespace swftest;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

using flashtest::Arg;
using flashtest::CallOn;
using flashtest::Keep;
using flashtest::Let;
using flashtest::New;
using flashtest::V;

// What the player keeps for a movie's scripts, counted.
struct Kept {
    // Each field reads one count from the movie state or its script state; bitmaps and clips come
    // from the movie and the rest from the script state.
    size_t objects, bitmaps, clips, sounds, transforms, bindings, intervals;
};

size_t CountClips(const flash::DisplayObject& o) {
    // The count starts at 1 for the object itself, so a root with no children counts 1.
    size_t n = 1;
    for (const auto& c : o.children) n += CountClips(c);
    return n;
}

Kept KeptBy(const flashtest::RunningMovie& m) {
    const flash::ScriptState* s = flash::ScriptStateOf(m.state);
    // heap.Live() counts objects still reachable, not every object ever made.
    return {s->heap.Live(), m.state.bitmaps.size(), CountClips(m.state.root), s->sounds.size(),
            s->givenTransforms.size(), s->fieldBindings.size(), s->intervals.size()};
}

TEST(LongRun, WhatScriptsMadeAndDroppedIsNotKept) {
    struct Case {
        const char* what;
        std::function<void(A&)> body;
    };
    std::vector<Case> cases = {
        {"objects, arrays and closures",
         [](A& a) {
             Let(a, "o", nullptr, "Object");
             // o.self = o and the closure below, which returns o, both make cycles that the heap
             // must still reclaim once o is replaced.
             a.Push({"o"}).Op(op::GetVariable).Push({"self", "o"}).Op(op::GetVariable).Op(op::SetMember);
             a.Push({"o"}).Op(op::GetVariable).Push({"f"});
             a.DefineFunction("", {}, A().Push({"o"}).Op(op::GetVariable).Op(op::Return)).Op(op::SetMember);
             Let(a, "arr", nullptr, "Array", {1, 2, 3});
             // s = "x" + n, a different string on every run because n grows.
             a.Push({"s", "x", "n"}).Op(op::GetVariable).Op(op::Add2).Op(op::SetVariable);
         }},
        {"clip replaced", [](A& a) { CallOn(a, "_root", "createEmptyMovieClip", {"c", 1}); }},
        {"clip made and removed",
         [](A& a) {
             // name = "c" + n gives each run a fresh clip name at depth 5, so the clip is made and
             // then removed rather than replaced.
             a.Push({"name", "c", "n"}).Op(op::GetVariable).Op(op::Add2).Op(op::SetVariable);
             Keep(a, "c", "_root", "createEmptyMovieClip", {V("name"), 5});
             CallOn(a, "c", "removeMovieClip");
         }},
        {"field replaced",
         [](A& a) {
             CallOn(a, "_root", "createTextField", {"t", 1, 0, 0, 50, 20});
             a.Push({"t", "text", "x"}).Op(op::SetMember);
             a.Push({"t"}).Op(op::GetVariable).Push({"text", "n"}).Op(op::GetVariable).Op(op::SetMember);
             // Binding the field to variable "v" adds a field binding, which must go away when the
             // field is replaced.
             a.Push({"t"}).Op(op::GetVariable).Push({"variable", "v"}).Op(op::SetMember);
             Let(a, "tf", nullptr, "TextFormat");
             CallOn(a, "t", "setTextFormat", {V("tf")});
         }},
        {"bitmap dropped", [](A& a) { Let(a, "b", "display", "BitmapData", {40, 40}); }},
        {"bitmap disposed",
         [](A& a) {
             Let(a, "b2", "display", "BitmapData", {40, 40});
             CallOn(a, "b2", "dispose");
         }},
        {"bitmap attached to a replaced clip",
         [](A& a) {
             // Each run creates "c" again at depth 1, which replaces the previous clip along with
             // whatever was attached to it.
             Keep(a, "c", "_root", "createEmptyMovieClip", {"c", 1});
             Let(a, "b", "display", "BitmapData", {40, 40});
             CallOn(a, "c", "attachBitmap", {V("b"), 1});
         }},
        {"color, filters and drawing on a replaced clip",
         [](A& a) {
             Keep(a, "c", "_root", "createEmptyMovieClip", {"c", 1});
             Let(a, "col", nullptr, "Color", {V("c")});
             CallOn(a, "col", "setRGB", {255});
             Let(a, "blur", "filters", "BlurFilter");
             a.Push({"c"}).Op(op::GetVariable).Push({"filters", "blur"}).Op(op::GetVariable);
             a.Push({1}).Op(op::InitArray).Op(op::SetMember);
             CallOn(a, "c", "beginFill", {255});
             CallOn(a, "c", "lineTo", {10, 10});
             CallOn(a, "c", "lineTo", {0, 10});
             CallOn(a, "c", "endFill");
             a.Push({"c"}).Op(op::GetVariable).Push({"_xscale", 50}).Op(op::SetMember);
         }},
        {"sound of a replaced clip",
         [](A& a) {
             Keep(a, "c", "_root", "createEmptyMovieClip", {"c", 1});
             Let(a, "snd", nullptr, "Sound", {V("c")});
             CallOn(a, "snd", "setVolume", {50});
         }},
        {"clip with handlers replaced",
         [](A& a) {
             Keep(a, "c", "_root", "createEmptyMovieClip", {"c", 1});
             a.Push({"c"}).Op(op::GetVariable).Push({"onUnload"});
             a.DefineFunction("", {}, A().Push({"u"}).Op(op::Trace)).Op(op::SetMember);
             a.Push({"c"}).Op(op::GetVariable).Push({"onEnterFrame"}).DefineFunction("", {}, A()).Op(op::SetMember);
             Keep(a, "d", "c", "duplicateMovieClip", {"d", 2});
             CallOn(a, "c", "swapDepths", {3});
             CallOn(a, "d", "removeMovieClip");
         }},
        {"watched object",
         [](A& a) {
             Let(a, "w", nullptr, "Object");
             a.Push({"w"}).Op(op::GetVariable).Push({"x", 0}).Op(op::SetMember);
             a.Push({"x"});
             a.DefineFunction("", {}, A().Push({1}).Op(op::Return));
             a.Push({2, "w"}).Op(op::GetVariable).Push({"watch"}).Op(op::CallMethod).Op(op::Pop);
         }},
        {"listener added and removed",
         [](A& a) {
             Let(a, "l", nullptr, "Object");
             a.Push({"l", 1, "Key"}).Op(op::GetVariable).Push({"addListener"}).Op(op::CallMethod).Op(op::Pop);
             a.Push({"l", 1, "Key"}).Op(op::GetVariable).Push({"removeListener"}).Op(op::CallMethod).Op(op::Pop);
         }},
        {"interval set and cleared",
         [](A& a) {
             a.Push({"id", 10});
             a.DefineFunction("", {}, A());
             // Pushed in reverse, this calls setInterval(function, 10), and SetVariable stores its
             // id, left at the bottom under "id", as id.
             a.Push({2, "setInterval"}).Op(op::CallFunction).Op(op::SetVariable);
             a.Push({"id"}).Op(op::GetVariable).Push({1, "clearInterval"}).Op(op::CallFunction).Op(op::Pop);
         }},
    };
    for (const Case& c : cases) {
        A a;
        // n = (n | 0) + 1
        a.Push({"n", "n"}).Op(op::GetVariable).Push({0}).Op(op::BitOr).Push({1}).Op(op::Add2).Op(op::SetVariable);
        c.body(a);
        MovieBuilder m;
        m.version = 8;
        m.frame = {0, 2000, 0, 2000};
        m.Add(DoAction(a)).Add(ShowFrame()).Add(ShowFrame());
        auto movie = flashtest::RunMovie(m);
        // The first 2000 ticks set the baseline; the 6000 ticks after it must not grow any table
        // past it.
        movie.Tick(2000);
        Kept before = KeptBy(movie);
        movie.Tick(6000);
        Kept after = KeptBy(movie);
        // The heap collects once its live objects have doubled past a floor of thousands.
        EXPECT_LT(after.objects, 10000u) << c.what;
        EXPECT_LE(after.bitmaps, std::max<size_t>(before.bitmaps, 5000)) << c.what;
        for (auto [was, is] : {std::pair{before.clips, after.clips}, {before.sounds, after.sounds},
                               {before.transforms, after.transforms}, {before.bindings, after.bindings},
                               {before.intervals, after.intervals}})
            EXPECT_LE(is, std::max<size_t>(was, 2 * flash::kClipTableRoom)) << c.what;
    }
}

}  // namespace
