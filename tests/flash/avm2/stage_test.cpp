// ActionScript 3 movies in the player: the document class built on the root timeline,
// frame scripts and enterFrame in the reference player's order, scripts moving timeline
// clips and setting texts, seeks that replay, uncaught errors and spent budgets.
#include <gtest/gtest.h>

#include "flash/avm2/abc/opcodes.h"
#include "flash/player_test_util.h"
#include "support/abc_assembler.h"

namespace {

using namespace flash::avm2;
using abctest::AbcBuilder;
using abctest::Code;
using namespace swftest;

constexpr RGBA kRed{255, 0, 0, 255};

// A document class Main extends MovieClip: its constructor runs ctor after super(), its
// instance methods are added with Method(); the movie links it as symbol 0.
struct As3Movie {
    AbcBuilder b;
    uint32_t main, movieClip, trace;
    Code ctor;
    std::vector<abctest::Trait> traits;

    As3Movie() {
        main = b.QName("Main");
        movieClip = b.QName("MovieClip", b.PackageNs("flash.display"));
        trace = b.QName("trace");
    }
    // trace(<what pushes one value>) into code.
    void Trace(Code& c, const std::function<void(Code&)>& value) {
        c.Op(kFindPropStrict, trace);
        value(c);
        c.Op(kCallPropVoid, trace, 1);
    }
    void TraceString(Code& c, const std::string& s) {
        Trace(c, [&](Code& x) { x.Op(kPushString, b.String(s)); });
    }
    // An instance method of Main taking params arguments; body starts with this as scope.
    uint32_t Method(const std::string& name, const Code& body, uint32_t params = 0) {
        AbcBuilder::MethodSpec spec;
        spec.params.assign(params, 0);
        uint32_t m = b.Method(spec);
        Code c;
        c.Op(kGetLocal0).Op(kPushScope).Raw(body.Build()).Op(kReturnVoid);
        b.Body(m, c, 8, params + 4, 0, 4);
        uint32_t qname = b.QName(name);
        traits.push_back({qname, 1, 0, 0, 0, m});
        return qname;
    }
    // A public var of Main, as the authoring tool declares one per named timeline child.
    uint32_t Var(const std::string& name) {
        uint32_t qname = b.QName(name);
        traits.push_back({qname, 0, 0, 0, 0, 0});
        return qname;
    }
    Bytes Abc() {
        uint32_t iinit = b.Method();
        Code i;
        i.Op(kGetLocal0).Op(kPushScope).Op(kGetLocal0).Op(kConstructSuper, 0).Raw(ctor.Build()).Op(kReturnVoid);
        b.Body(iinit, i, 8, 4, 0, 4);
        uint32_t cinit = b.Method();
        b.Body(cinit, Code().Op(kReturnVoid), 1, 1, 0, 1);
        AbcBuilder::ClassSpec cs;
        cs.name = main;
        cs.superName = movieClip;
        cs.flags = 0x01;
        cs.iinit = iinit;
        cs.cinit = cinit;
        cs.instanceTraits = traits;
        uint32_t index = b.Class(cs);
        uint32_t init = b.Method();
        Code s;
        s.Op(kGetLocal0).Op(kPushScope).Op(kGetScopeObject, 0).Op(kGetLex, movieClip).Op(kNewClass, index);
        s.Op(kInitProperty, main).Op(kReturnVoid);
        b.Body(init, s, 4, 1, 0, 2);
        b.Script(init, {{main, 4, 0, 1, 0, index}});
        return b.Build();
    }
    // The movie: the timeline tags of frame 1, then empty frames.
    MovieBuilder Movie(const std::vector<Tag>& frame1, int frames) {
        MovieBuilder m;
        m.version = 10;
        m.frame = {0, 4000, 0, 2000};
        m.Add(abctest::FileAttributesTag(true));
        for (const Tag& t : frame1) m.Add(t);
        m.Add(abctest::DoAbcTag(Abc(), "frame1", 1)).Add(abctest::SymbolClassTag({{0, "Main"}})).Add(ShowFrame());
        for (int f = 1; f < frames; ++f) m.Add(ShowFrame());
        return m;
    }
};

std::string Play(const MovieBuilder& movie, int frames) {
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    std::string out;
    player.SetTraceSink([&](const std::string& line) { out += line + "\n"; });
    flashtest::Load(player, dir, movie);
    for (int i = 1; i < frames; ++i) player.AdvanceFrame();
    return out;
}

TEST(Avm2Stage, DocumentClassFrameScriptsAndEnterFrameRunInTheReferenceOrder) {
    As3Movie a;
    uint32_t currentFrame = a.b.QName("currentFrame");
    Code f1, f2, enter;
    a.Trace(f1, [&](Code& c) { c.Op(kPushString, a.b.String("frame ")).Op(kGetLocal0).Op(kGetProperty, currentFrame).Op(kAdd); });
    a.TraceString(f2, "frame 2, stopping");
    f2.Op(kGetLocal0).Op(kCallPropVoid, a.b.QName("stop"), 0);
    a.Trace(enter, [&](Code& c) { c.Op(kPushString, a.b.String("enterFrame ")).Op(kGetLocal0).Op(kGetProperty, currentFrame).Op(kAdd); });
    uint32_t frame1 = a.Method("frame1", f1);
    uint32_t frame2 = a.Method("frame2", f2);
    uint32_t onEnter = a.Method("onEnter", enter, 1);
    a.TraceString(a.ctor, "constructed");
    a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, frame1).PushByte(1).Op(kGetLocal0);
    a.ctor.Op(kGetProperty, frame2).Op(kCallPropVoid, a.b.QName("addFrameScript"), 4);
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("enterFrame")).Op(kGetLocal0).Op(kGetProperty, onEnter);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    EXPECT_EQ(Play(a.Movie({}, 3), 4), "constructed\nframe 1\nenterFrame 2\nframe 2, stopping\nenterFrame 2\nenterFrame 2\n");
}

TEST(Avm2Stage, ScriptsMoveTimelineClipsAndSetTexts) {
    As3Movie a;
    uint32_t box = a.Var("box");
    uint32_t label = a.Var("label");
    // this.box.x = 100; this.label.text = "Hi"; trace(this.label.text)
    a.ctor.Op(kGetLocal0).Op(kGetProperty, box).PushByte(100).Op(kSetProperty, a.b.QName("x"));
    a.ctor.Op(kGetLocal0).Op(kGetProperty, label).Op(kPushString, a.b.String("Hi")).Op(kSetProperty, a.b.QName("text"));
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, label).Op(kGetProperty, a.b.QName("text")); });
    EditText field;
    field.bounds = {0, 2000, 0, 400};
    field.text = "before";
    Place boxPlace;
    boxPlace.depth = 1;
    boxPlace.characterId = 2;
    boxPlace.name = "box";
    boxPlace.matrix = Matrix{};
    Place labelPlace;
    labelPlace.depth = 2;
    labelPlace.characterId = 3;
    labelPlace.name = "label";
    labelPlace.matrix = Matrix::Translate(0, 1000);
    MovieBuilder movie = a.Movie({RectangleShape(1, 0, 0, 400, 400, kRed),
                                  DefineSprite(2, 1, {PlaceObject(1, 1, Matrix{}), ShowFrame()}),
                                  DefineEditText(3, field), PlaceObject2(boxPlace), PlaceObject2(labelPlace)},
                                 1);
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    std::string out;
    player.SetTraceSink([&](const std::string& line) { out += line + "\n"; });
    flashtest::Load(player, dir, movie);
    player.SetSize(200, 100);
    platform::TBitmap shot = flashtest::Paint(player);
    EXPECT_EQ(out, "Hi\n");
    EXPECT_EQ(flashtest::PixelAt(shot, 110, 10), 0xFF0000u) << "the box moved to x = 100";
    EXPECT_EQ(flashtest::PixelAt(shot, 10, 10), 0xFFFFFFu) << "and left its place on the timeline";
}

TEST(Avm2Stage, ABackwardSeekReplaysToTheSamePicture) {
    // Each enterFrame moves a script-made sprite, drawn by a timeline child, 8 pixels on.
    As3Movie a;
    uint32_t box = a.Var("box");
    uint32_t x = a.b.QName("x");
    Code enter;
    enter.Op(kGetLocal0).Op(kGetProperty, box).Op(kDup).Op(kGetProperty, x).PushByte(8).Op(kAdd).Op(kSetProperty, x);
    uint32_t onEnter = a.Method("onEnter", enter, 1);
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("enterFrame")).Op(kGetLocal0).Op(kGetProperty, onEnter);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    Place boxPlace;
    boxPlace.depth = 1;
    boxPlace.characterId = 2;
    boxPlace.name = "box";
    boxPlace.matrix = Matrix{};
    MovieBuilder movie = a.Movie({RectangleShape(1, 0, 0, 200, 200, kRed),
                                  DefineSprite(2, 1, {PlaceObject(1, 1, Matrix{}), ShowFrame()}), PlaceObject2(boxPlace)},
                                 20);
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, movie);
    player.SetSize(200, 100);
    player.GotoFrame(6);
    platform::TBitmap forward = flashtest::Paint(player);
    EXPECT_EQ(flashtest::PixelAt(forward, 42, 2), 0xFF0000u) << "five frames of 8 pixels";
    player.GotoFrame(15);
    player.GotoFrame(6);
    EXPECT_TRUE(flashtest::SamePixels(forward, flashtest::Paint(player)));
}

TEST(Avm2Stage, AnUncaughtErrorPrintsItsStackTraceAndTheMovieGoesOn) {
    As3Movie a;
    Code f1;
    f1.Op(kPushNull).Op(kGetProperty, a.b.QName("foo")).Op(kPop);
    uint32_t frame1 = a.Method("frame1", f1);
    Code f2;
    a.TraceString(f2, "frame 2 runs");
    uint32_t frame2 = a.Method("frame2", f2);
    a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, frame1).PushByte(1).Op(kGetLocal0);
    a.ctor.Op(kGetProperty, frame2).Op(kCallPropVoid, a.b.QName("addFrameScript"), 4);
    EXPECT_EQ(Play(a.Movie({}, 2), 2),
              "TypeError: Error #1009: Cannot access a property or method of a null object reference.\n"
              "\tat Main/frame1()\n"
              "frame 2 runs\n");
}

TEST(Avm2Stage, AScriptThatNeverEndsIsStoppedAndTheTimelinePlaysOn) {
    As3Movie a;
    a.ctor.Label("loop").Branch(kJump, "loop");
    MovieBuilder movie = a.Movie({}, 3);
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, movie);
    player.AdvanceFrame();
    player.AdvanceFrame();
    EXPECT_EQ(player.CurrentFrame(), 3);
}

}  // namespace
