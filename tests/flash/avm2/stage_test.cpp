// ActionScript 3 movies in the player: the document class built on the root timeline,
// frame scripts and enterFrame in the reference player's order, scripts moving timeline
// clips and setting texts, seeks that replay, uncaught errors and spent budgets.
#include <gtest/gtest.h>

#include "as3_movie.h"

namespace {

using namespace as3test;

// The root gets one frame from a.Movie, then a second DoAbc tag and two ShowFrames, so three
// frames in all. The later block's script prints before that frame's enterFrame. Three frames of
// play give only two enterFrame lines.
TEST(Avm2Stage, ALaterFramesBytecodeRunsAsTheFrameIsReadBeforeEnterFrame) {
    As3Movie a;
    Code enter;
    a.TraceString(enter, "enterFrame");
    uint32_t onEnter = a.Method("onEnter", enter, 1);
    // addEventListener("enterFrame", this.onEnter): getProperty on the method's name yields a
    // closure bound to this, which becomes the listener.
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("enterFrame")).Op(kGetLocal0).Op(kGetProperty, onEnter);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    // A second ABC block with its own constant pool. Its names and strings must come from later,
    // not a.b, because indices are only valid in the pool that made them.
    AbcBuilder later;
    uint32_t trace = later.QName("trace");
    uint32_t init = later.Method();
    Code s;
    // The script initializer pushes this as its scope so findPropStrict can resolve trace, then
    // calls trace with one string and returns.
    s.Op(kGetLocal0).Op(kPushScope).Op(kFindPropStrict, trace).Op(kPushString, later.String("frame 2 code"));
    s.Op(kCallPropVoid, trace, 1).Op(kReturnVoid);
    later.Body(init, s, 2, 1, 0, 1);
    // The script has no traits; it exists only so its initializer runs when the block is loaded.
    later.Script(init, {});
    MovieBuilder m = a.Movie({}, 1);
    // The tag sits between the first and second ShowFrame, so its bytecode is read as frame 2 is
    // read. Its last argument is 0, where the document class's own block uses 1 in a later test.
    m.Add(abctest::DoAbcTag(later.Build(), "frame2", 0)).Add(ShowFrame()).Add(ShowFrame());
    EXPECT_EQ(Play(m, 3), "frame 2 code\nenterFrame\nenterFrame\n");
}

TEST(Avm2Stage, DocumentClassFrameScriptsAndEnterFrameRunInTheReferenceOrder) {
    As3Movie a;
    uint32_t currentFrame = a.b.QName("currentFrame");
    Code f1, f2, enter;
    // The traced value is built in place: "frame " + this.currentFrame, with add joining the
    // string and the number.
    a.Trace(f1, [&](Code& c) { c.Op(kPushString, a.b.String("frame ")).Op(kGetLocal0).Op(kGetProperty, currentFrame).Op(kAdd); });
    a.TraceString(f2, "frame 2, stopping");
    // stop() halts the root on frame 2, so every later enterFrame still sees currentFrame 2.
    f2.Op(kGetLocal0).Op(kCallPropVoid, a.b.QName("stop"), 0);
    a.Trace(enter, [&](Code& c) { c.Op(kPushString, a.b.String("enterFrame ")).Op(kGetLocal0).Op(kGetProperty, currentFrame).Op(kAdd); });
    uint32_t frame1 = a.Method("frame1", f1);
    uint32_t frame2 = a.Method("frame2", f2);
    uint32_t onEnter = a.Method("onEnter", enter, 1);
    a.TraceString(a.ctor, "constructed");
    // addFrameScript(0, frame1, 1, frame2) takes pairs of a zero-based frame index and a closure,
    // four arguments in all.
    a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, frame1).PushByte(1).Op(kGetLocal0);
    a.ctor.Op(kGetProperty, frame2).Op(kCallPropVoid, a.b.QName("addFrameScript"), 4);
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("enterFrame")).Op(kGetLocal0).Op(kGetProperty, onEnter);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    // Four frames of play. The constructor and frame 1's script come first, with no enterFrame.
    // Afterwards each enterFrame already sees the new frame number before that frame's script
    // runs. After stop() it keeps firing with 2.
    EXPECT_EQ(Play(a.Movie({}, 3), 4), "constructed\nframe 1\nenterFrame 2\nframe 2, stopping\nenterFrame 2\nenterFrame 2\n");
}

TEST(Avm2Stage, ScriptsMoveTimelineClipsAndSetTexts) {
    As3Movie a;
    // Var declares a slot on Main named box. The constructor reads it at once, so the timeline
    // instance of that name must already fill it when Main is constructed.
    uint32_t box = a.Var("box");
    uint32_t label = a.Var("label");
    // this.box.x = 100; this.label.text = "Hi"; trace(this.label.text)
    a.ctor.Op(kGetLocal0).Op(kGetProperty, box).PushByte(100).Op(kSetProperty, a.b.QName("x"));
    // The text "before" set in the tag is replaced here, so only "Hi" is traced.
    a.ctor.Op(kGetLocal0).Op(kGetProperty, label).Op(kPushString, a.b.String("Hi")).Op(kSetProperty, a.b.QName("text"));
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, label).Op(kGetProperty, a.b.QName("text")); });
    EditText field;
    // Bounds are in twips as xmin, xmax, ymin, ymax: 100 by 20 pixels.
    field.bounds = {0, 2000, 0, 400};
    field.text = "before";
    Place boxPlace;
    boxPlace.depth = 1;
    boxPlace.characterId = 2;
    boxPlace.name = "box";
    // The identity matrix puts the box at the origin. Its red square is 400 twips, 20 pixels, on a
    // side.
    boxPlace.matrix = Matrix{};
    Place labelPlace;
    labelPlace.depth = 2;
    labelPlace.characterId = 3;
    labelPlace.name = "label";
    // 1000 twips is 50 pixels down, so the label lies clear of the row at y = 10 where the box is
    // checked.
    labelPlace.matrix = Matrix::Translate(0, 1000);
    MovieBuilder movie = a.Movie({RectangleShape(1, 0, 0, 400, 400, kRed),
                                  DefineSprite(2, 1, {PlaceObject(1, 1, Matrix{}), ShowFrame()}),
                                  DefineEditText(3, field), PlaceObject2(boxPlace), PlaceObject2(labelPlace)},
                                 1);
    // run.out holds what the constructor traced while the movie loaded and played its frame.
    LoadedMovie run(movie);
    platform::TBitmap shot = flashtest::Paint(run.player);
    EXPECT_EQ(run.out, "Hi\n");
    // Moved to x = 100, the 20-pixel square spans x 100 to 120. x = 110 is inside it; x = 10 is
    // where it stood before.
    EXPECT_EQ(flashtest::PixelAt(shot, 110, 10), 0xFF0000u) << "the box moved to x = 100";
    EXPECT_EQ(flashtest::PixelAt(shot, 10, 10), 0xFFFFFFu) << "and left its place on the timeline";
}

TEST(Avm2Stage, ADocumentClassThatIsNoSpriteIsRefusedAndTheTimelinePlaysOn) {
    // The class's script runs when its bytecode loads; linking it to the root then fails
    // as the reference player's does, and the root stays a plain movie clip.
    As3Movie a;
    // With Object as its base, Main is no Sprite. The error line is the only output, so the
    // constructor never runs and "constructed" is never traced.
    a.base = a.b.QName("Object");
    a.TraceString(a.ctor, "constructed");
    Place boxPlace;
    boxPlace.depth = 1;
    boxPlace.characterId = 1;
    boxPlace.matrix = Matrix{};
    MovieBuilder movie = a.Movie({RectangleShape(1, 0, 0, 400, 400, kRed), PlaceObject2(boxPlace)}, 2);
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    std::string out;
    // The sink is set before Load because the linking error is raised while the movie loads.
    player.SetTraceSink([&](const std::string& line) { out += line + "\n"; });
    flashtest::Load(player, dir, movie);
    player.AdvanceFrame();
    // The 200 by 100 size is set before painting; (10, 10) falls inside the 20-pixel red square
    // the timeline placed.
    player.SetSize(200, 100);
    EXPECT_EQ(out, "TypeError: Error #2023: Class Main$ must inherit from Sprite to link to the root.\n");
    // Red here shows the timeline's PlaceObject2 took effect even though no document class was
    // linked.
    EXPECT_EQ(flashtest::PixelAt(flashtest::Paint(player), 10, 10), 0xFF0000u);
}

// Two-frame clips box1 (below) and box2 on the root, and a root frame script that calls
// what the test writes; each box's second frame traces its name once given a script.
struct BoxesMovie {
    As3Movie a;
    // Multiname indices are kept so GiveScript and the tests can emit property reads and calls
    // without building the names again.
    uint32_t box1, box2, addFrameScript, gotoAndStop;
    // Body of the root's first frame script. Tests append to it before Play turns it into a
    // method.
    Code frame1;
    BoxesMovie() {
        // These slots are filled by the timeline instances named box1 and box2 that Play places.
        box1 = a.Var("box1");
        box2 = a.Var("box2");
        addFrameScript = a.b.QName("addFrameScript");
        gotoAndStop = a.b.QName("gotoAndStop");
    }
    // <box>.addFrameScript(frame, <a method of Main tracing text>)
    void GiveScript(Code& c, uint32_t box, int8_t frame, const std::string& text) {
        // The text goes into a new method on Main. The emitted code reads it as a closure, so it
        // runs with the document as this whichever box calls it.
        Code body;
        a.TraceString(body, text);
        // ++scripts numbers the methods script_1, script_2 and so on, so each call declares a
        // distinct name.
        uint32_t m = a.Method("script_" + std::to_string(++scripts), body);
        // Emits box.addFrameScript(frame, closure) into c, with frame zero-based. The caller's
        // choice of c, the constructor or frame1, decides when the script is given.
        c.Op(kGetLocal0).Op(kGetProperty, box).PushByte(frame).Op(kGetLocal0).Op(kGetProperty, m);
        c.Op(kCallPropVoid, addFrameScript, 2);
    }
    std::string Play(int frames) {
        // frame1 becomes a method only here, so every edit to frame1 and to a.ctor must come
        // before Play. The root's frame index 0 gets it.
        uint32_t f1 = a.Method("frame1", frame1);
        a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, f1).Op(kCallPropVoid, addFrameScript, 2);
        // Shape 1 is a 100-twip red square. Sprite 2 places it and shows two frames, so each box
        // has a second frame that can take a script.
        std::vector<Tag> tags{RectangleShape(1, 0, 0, 100, 100, kRed),
                              DefineSprite(2, 2, {PlaceObject(1, 1, Matrix{}), ShowFrame(), ShowFrame()})};
        // box1 at depth 1 lies below box2 at depth 2 in the display list.
        for (auto [depth, name] : {std::pair{1, "box1"}, std::pair{2, "box2"}}) {
            Place p;
            p.depth = static_cast<uint16_t>(depth);
            p.characterId = 2;
            p.name = name;
            p.matrix = Matrix{};
            tags.push_back(PlaceObject2(p));
        }
        // ::Play names the free function; unqualified, lookup would find this member Play first.
        // The root gets three frames.
        return ::Play(a.Movie(tags, 3), frames);
    }
    // Counts the methods GiveScript made, for their names.
    int scripts = 0;
};

TEST(Avm2Stage, ScriptsGivenDuringTheScriptPhaseRunInTheOrderGiven) {
    // Both boxes show frame 1; scripts given to them there run after the root's, box2's
    // first because it was given first, though box1 comes first in the display list.
    BoxesMovie m;
    // The root's own script traces first, then gives the boxes their scripts for frame index 0,
    // box2's first.
    m.a.TraceString(m.frame1, "root");
    m.GiveScript(m.frame1, m.box2, 0, "box2");
    m.GiveScript(m.frame1, m.box1, 0, "box1");
    // One frame of play: the boxes' scripts, given during the root's script, still run within that
    // same frame.
    EXPECT_EQ(m.Play(1), "root\nbox2\nbox1\n");
}

TEST(Avm2Stage, AJumpInsideAFrameScriptFollowsTheMovieVersion) {
    struct Case {
        uint8_t version;
        const char* printed;
    } cases[] = {
        // From version 10 on the jumped clip's script runs inside the call; a jump of the
        // running clip itself waits until its script returns.
        {10, "root 1\nbox1 2\nroot 1 end\nroot 3\n"},
        // Before, the jumped clips' scripts run after the script, in display-list order.
        {9, "root 1\nroot 1 end\nroot 3\nbox1 2\n"},
    };
    for (const Case& c : cases) {
        BoxesMovie m;
        // version sets the movie's SWF version, which picks between the two orders expected above.
        m.a.version = c.version;
        Code root3;
        m.a.TraceString(root3, "root 3");
        uint32_t r3 = m.a.Method("frame3", root3);
        // The root's script for frame index 2, its third frame, traces "root 3" when the root
        // arrives there.
        m.a.ctor.Op(kGetLocal0).PushByte(2).Op(kGetLocal0).Op(kGetProperty, r3).Op(kCallPropVoid, m.addFrameScript, 2);
        // Given in the constructor: box1's script for frame index 1, its second frame.
        m.GiveScript(m.a.ctor, m.box1, 1, "box1 2");
        m.a.TraceString(m.frame1, "root 1");
        // gotoAndStop(3) moves the running root itself; the next line moves box1 to its frame 2.
        // In both versions "root 3" prints only after "root 1 end".
        m.frame1.Op(kGetLocal0).PushByte(3).Op(kCallPropVoid, m.gotoAndStop, 1);
        m.frame1.Op(kGetLocal0).Op(kGetProperty, m.box1).PushByte(2).Op(kCallPropVoid, m.gotoAndStop, 1);
        m.a.TraceString(m.frame1, "root 1 end");
        EXPECT_EQ(m.Play(1), c.printed) << "version " << int(c.version);
    }
}

TEST(Avm2Stage, TimersFireInTheOrderOfTheirTimesOnTheMoviesClock) {
    // At 10 frames a second: calls due at 80 and 50 ms fire in the second frame, earliest
    // first, each seeing the clock at its own time; one started at 50 for 100 ms later
    // fires at 150, in the third frame. A running Timer given a new delay waits it anew.
    As3Movie a;
    // Namespace of the flash.utils package, where setTimeout and getTimer live as package-level
    // functions.
    uint32_t utils = a.b.PackageNs("flash.utils");
    uint32_t setTimeout = a.b.QName("setTimeout", utils), getTimer = a.b.QName("getTimer", utils);
    // Traces the label followed by getTimer(), the milliseconds on the movie's clock at that call.
    auto traceTime = [&](Code& c, const std::string& label) {
        a.Trace(c, [&](Code& x) {
            x.Op(kPushString, a.b.String(label + " ")).Op(kFindPropStrict, getTimer).Op(kCallProperty, getTimer, 0);
            x.Op(kAdd);
        });
    };
    // Emits setTimeout(this.method, delay). PushByte limits delay to -128..127, which holds every
    // delay used here.
    auto later = [&](Code& c, uint32_t method, int8_t delay) {
        c.Op(kFindPropStrict, setTimeout).Op(kGetLocal0).Op(kGetProperty, method).PushByte(delay);
        c.Op(kCallPropVoid, setTimeout, 2);
    };
    Code after, late, early, tick;
    traceTime(after, "after");
    uint32_t afterM = a.Method("after", after);
    traceTime(late, "late");
    uint32_t lateM = a.Method("late", late);
    traceTime(early, "early");
    // Appended to early's body before early becomes a method, so this setTimeout runs only when
    // early fires, at 50.
    later(early, afterM, 100);
    uint32_t earlyM = a.Method("early", early);
    later(a.ctor, lateM, 80);
    // late is scheduled before early, yet early at 50 prints first: the order follows due time,
    // not scheduling order.
    later(a.ctor, earlyM, 50);
    // new Timer(100).start() at 0, its delay set to 120 at 50: it ticks at 170, then 290.
    uint32_t timer = a.Var("timer");
    traceTime(tick, "tick");
    uint32_t tickM = a.Method("tick", tick, 1);
    Code setDelay;
    setDelay.Op(kGetLocal0).Op(kGetProperty, timer).PushByte(120).Op(kSetProperty, a.b.QName("delay"));
    uint32_t setDelayM = a.Method("setDelay", setDelay);
    a.ctor.Op(kGetLocal0);
    // New leaves the Timer on the stack above this, and initProperty stores it in the timer slot.
    New(a, a.ctor, "flash.utils", "Timer", {100});
    a.ctor.Op(kInitProperty, timer);
    a.ctor.Op(kGetLocal0).Op(kGetProperty, timer).Op(kPushString, a.b.String("timer")).Op(kGetLocal0);
    a.ctor.Op(kGetProperty, tickM).Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    a.ctor.Op(kGetLocal0).Op(kGetProperty, timer).Op(kCallPropVoid, a.b.QName("start"), 0);
    // setDelay runs at 50 and the timer waits 120 ms anew from there: 50 + 120 = 170, then 170 +
    // 120 = 290, instead of 100 and 200.
    later(a.ctor, setDelayM, 50);
    MovieBuilder movie = a.Movie({}, 4);
    // Frame rates are 8.8 fixed point, so 10 << 8 is 10 frames a second, 100 ms a frame.
    movie.frameRate = 10 << 8;
    // Frames begin at 0, 100, 200 and 300 ms. Everything due by 300 prints, the 290 tick last; a
    // third tick at 410 would fall beyond the four frames.
    EXPECT_EQ(Play(movie, 4), "early 50\nlate 80\nafter 150\ntick 170\ntick 290\n");
}

TEST(Avm2Stage, TimelineObjectsHaveTheirClassesAndInstanceNames) {
    // A shape, a morph shape and a video placed without names; scripts cannot make a
    // morph shape themselves.
    As3Movie a;
    // Stack walk: getChildAt leaves the child and dup copies it. name replaces the top copy, and
    // swap brings the child up. convertS and adding " " give "[object Shape] ". A last swap and
    // add put the name after it.
    for (int8_t i = 0; i < 3; ++i)
        a.Trace(a.ctor, [&](Code& c) {
            c.Op(kGetLocal0).PushByte(i).Op(kCallProperty, a.b.QName("getChildAt"), 1).Op(kDup);
            c.Op(kGetProperty, a.b.QName("name")).Op(kSwap).Op(kConvertS).Op(kPushString, a.b.String(" ")).Op(kAdd);
            c.Op(kSwap).Op(kAdd);
        });
    // Constructing MorphShape from script throws error 2012. The three traces above have already
    // printed, and the pop is not reached.
    New(a, a.ctor, "flash.display", "MorphShape", {});
    a.ctor.Op(kPop);
    ShapeBuilder square;
    // The same 200-twip square serves as both start and end shape, red at both ends.
    square.Rectangle(0, 0, 200, 200, 1);
    VideoStreamDef video;
    video.id = 3;
    video.width = 10;
    video.height = 10;
    std::vector<Tag> tags{RectangleShape(1, 0, 0, 100, 100, kRed),
                          DefineMorphShape(2, Rect{0, 200, 0, 200}, Rect{0, 200, 0, 200}, kRed, kRed, square, square),
                          DefineVideoStream(video)};
    // Each character is placed at the depth equal to its id, 1 to 3. getChildAt(0..2) meets them
    // in that order, and unnamed they get instance1 to instance3.
    for (uint16_t id = 1; id <= 3; ++id) tags.push_back(PlaceObject(id, id, Matrix{}));
    std::string out = Play(a.Movie(tags, 1), 1);
    // Only the text before the first stack-trace line is compared.
    EXPECT_EQ(out.substr(0, out.find("\tat")),
              "[object Shape] instance1\n[object MorphShape] instance2\n[object Video] instance3\n"
              "ArgumentError: Error #2012: MorphShape$ class cannot be instantiated.\n");
}

TEST(Avm2Stage, SoundTransformPansAndThePageIsNotThere) {
    As3Movie a;
    uint32_t t = a.Var("t");
    uint32_t pan = a.b.QName("pan");
    a.ctor.Op(kGetLocal0);
    // new SoundTransform(0) sets volume 0, which the fourth traced field shows.
    New(a, a.ctor, "flash.media", "SoundTransform", {0});
    a.ctor.Op(kInitProperty, t);
    // pan = -0.5 leaves the left channel whole and the right at the root of a half.
    a.ctor.Op(kGetLocal0).Op(kGetProperty, t).Op(kPushDouble, a.b.Double(-0.5)).Op(kSetProperty, pan);
    // Traces leftToLeft 1.224744871391589 and rightToRight 0.7071067811865476. pan reads back
    // -0.4999999999999998, not the -0.5 written, and volume reads 0.
    for (const char* field : {"leftToLeft", "rightToRight", "pan", "volume"})
        a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, t).Op(kGetProperty, a.b.QName(field)); });
    // A sprite keeps a copy in whole hundredths.
    uint32_t st = a.b.QName("soundTransform");
    // 0.958 is set before the sprite takes its copy, then t's volume is zeroed. The sprite still
    // traces 0.95, so it kept its own value, cut to hundredths rather than rounded up to 0.96.
    a.ctor.Op(kGetLocal0).Op(kGetProperty, t).Op(kPushDouble, a.b.Double(0.958)).Op(kSetProperty, a.b.QName("volume"));
    a.ctor.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, t).Op(kSetProperty, st);
    a.ctor.Op(kGetLocal0).Op(kGetProperty, t).PushByte(0).Op(kSetProperty, a.b.QName("volume"));
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, st).Op(kGetProperty, a.b.QName("volume")); });
    uint32_t ei = a.b.QName("ExternalInterface", a.b.PackageNs("flash.external"));
    // available traces false. The call that follows throws error 2067, and its message ends the
    // output.
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLex, ei).Op(kGetProperty, a.b.QName("available")); });
    a.ctor.Op(kGetLex, ei).Op(kPushString, a.b.String("f")).Op(kCallPropVoid, a.b.QName("call"), 1);
    std::string out = Play(a.Movie({}, 1), 1);
    EXPECT_EQ(out.substr(0, out.find("\tat")),
              "1.224744871391589\n0.7071067811865476\n-0.4999999999999998\n0\n0.95\nfalse\n"
              "Error: Error #2067: The ExternalInterface is not available in this container. ExternalInterface "
              "requires Internet Explorer ActiveX, Firefox, Mozilla 1.7.5 and greater, or other browsers that "
              "support NPRuntime.\n");
}

TEST(Avm2Stage, ABackwardSeekReplaysToTheSamePicture) {
    // Each enterFrame moves a script-made sprite, drawn by a timeline child, 8 pixels on.
    As3Movie a;
    uint32_t box = a.Var("box");
    uint32_t x = a.b.QName("x");
    Code enter;
    // box.x += 8 built with dup: the box is read once, its x is read from the copy, 8 is added and
    // the sum is written back.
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
    // Reaching frame 6 runs five enterFrames: 5 × 8 = 40. The 10-pixel square then spans x 40 to
    // 50, and (42, 2) is red.
    player.GotoFrame(6);
    platform::TBitmap forward = flashtest::Paint(player);
    EXPECT_EQ(flashtest::PixelAt(forward, 42, 2), 0xFF0000u) << "five frames of 8 pixels";
    player.GotoFrame(15);
    // Back from frame 15, which moved the box nine more times, to frame 6. The picture must match
    // the forward one exactly, box again at x = 40.
    player.GotoFrame(6);
    EXPECT_TRUE(flashtest::SamePixels(forward, flashtest::Paint(player)));
}

TEST(Avm2Stage, GraphicsDrawsIntoItsShapeAndSpriteAndClearWipesIt) {
    // A new Shape gets a red rectangle and a red circle; the document's own graphics get a
    // red square that clear() wipes again.
    As3Movie a;
    uint32_t graphics = a.b.QName("graphics");
    // Emits <local>.graphics.<method>(args) with pushInt arguments. local is the getLocal opcode:
    // kGetLocal0 for the document, kGetLocal1 for the new Shape.
    auto call = [&](Code& c, uint8_t local, const char* method, const std::vector<int32_t>& args) {
        c.Op(local).Op(kGetProperty, graphics);
        for (int32_t v : args) c.Op(kPushInt, a.b.Int(v));
        c.Op(kCallPropVoid, a.b.QName(method), static_cast<uint32_t>(args.size()));
    };
    Code& c = a.ctor;
    New(a, c, "flash.display", "Shape", {});
    c.Op(kSetLocal1);
    call(c, kGetLocal1, "beginFill", {0xFF0000});
    call(c, kGetLocal1, "drawRect", {20, 10, 40, 30});
    call(c, kGetLocal1, "drawCircle", {150, 50, 20});
    call(c, kGetLocal1, "endFill", {});
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    call(c, kGetLocal0, "beginFill", {0xFF0000});
    call(c, kGetLocal0, "drawRect", {0, 60, 30, 30});
    // clear() removes the square and the fill setting with it, so the rounded rectangle needs its
    // own beginFill.
    call(c, kGetLocal0, "clear", {});
    call(c, kGetLocal0, "beginFill", {0xFF0000});
    call(c, kGetLocal0, "drawRoundRect", {100, 80, 40, 16, 8});
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    // The constructor, and so all the drawing, runs during Load; the paint below shows frame 1.
    flashtest::Load(player, dir, a.Movie({}, 1));
    player.SetSize(200, 100);
    platform::TBitmap shot = flashtest::Paint(player);
    // The rectangle spans x 20 to 60 and y 10 to 40. The circle of radius 20 about (150, 50)
    // reaches (150, 32), 18 away, but not (133, 33), about 24 away. The rounded rectangle's
    // 8-pixel corner ellipse leaves (100, 80) unfilled.
    struct Case {
        int x, y;
        uint32_t colour;
        const char* what;
    } cases[] = {
        {40, 25, 0xFF0000, "inside the rectangle"},
        {70, 25, 0xFFFFFF, "right of the rectangle"},
        {150, 50, 0xFF0000, "the circle's centre"},
        {150, 32, 0xFF0000, "just inside the circle's top"},
        {133, 33, 0xFFFFFF, "the corner of the circle's box"},
        {15, 75, 0xFFFFFF, "the square clear() wiped"},
        {120, 88, 0xFF0000, "the rounded rectangle"},
        {100, 80, 0xFFFFFF, "its rounded corner"},
    };
    for (const Case& k : cases) EXPECT_EQ(flashtest::PixelAt(shot, k.x, k.y), k.colour) << k.what;
}

TEST(Avm2Stage, GeometryClassesAndCoordinateSpaces) {
    As3Movie a;
    Code& c = a.ctor;
    // Each call appends to the constructor a trace of the value the lambda builds.
    auto trace = [&](const std::function<void(Code&)>& value) { a.Trace(c, value); };
    // new Point(1, 2).add(new Point(3, 4))
    trace([&](Code& x) {
        New(a, x, "flash.geom", "Point", {1, 2});
        New(a, x, "flash.geom", "Point", {3, 4});
        // (1, 2) + (3, 4) = (4, 6).
        x.Op(kCallProperty, a.b.QName("add"), 1);
    });
    // new Rectangle(0, 0, 10, 10).intersection(new Rectangle(5, 5, 10, 10))
    trace([&](Code& x) {
        New(a, x, "flash.geom", "Rectangle", {0, 0, 10, 10});
        New(a, x, "flash.geom", "Rectangle", {5, 5, 10, 10});
        // 0..10 and 5..15 overlap in 5..10 on both axes: (5, 5, 5, 5).
        x.Op(kCallProperty, a.b.QName("intersection"), 1);
    });
    // m = new Matrix(); m.scale(2, 3); m.translate(5, 6); trace(m); trace(m.transformPoint(new Point(1, 1)))
    New(a, c, "flash.geom", "Matrix", {});
    // The Matrix stays in local 2, and the Sprite in local 1 below, so both remain reachable
    // across the separate trace calls.
    c.Op(kSetLocal2);
    c.Op(kGetLocal2).PushByte(2).PushByte(3).Op(kCallPropVoid, a.b.QName("scale"), 2);
    // scale then translate gives a = 2, d = 3, tx = 5, ty = 6. (1, 1) maps to (1·2 + 5, 1·3 + 6) =
    // (7, 9).
    c.Op(kGetLocal2).PushByte(5).PushByte(6).Op(kCallPropVoid, a.b.QName("translate"), 2);
    trace([&](Code& x) { x.Op(kGetLocal2); });
    trace([&](Code& x) {
        x.Op(kGetLocal2);
        New(a, x, "flash.geom", "Point", {1, 1});
        x.Op(kCallProperty, a.b.QName("transformPoint"), 1);
    });
    // s = new Sprite(); s.x = 100; s.graphics.beginFill(0); s.graphics.drawRect(20, 10, 40, 30); addChild(s)
    New(a, c, "flash.display", "Sprite", {});
    c.Op(kSetLocal1);
    // x = 100 shifts everything: local (5, 5) becomes (105, 5) globally, and the 40 by 30
    // rectangle at (20, 10) lies at (120, 10) in the document's space.
    c.Op(kGetLocal1).PushByte(100).Op(kSetProperty, a.b.QName("x"));
    c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("graphics")).PushByte(0).Op(kCallPropVoid, a.b.QName("beginFill"), 1);
    c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("graphics")).PushByte(20).PushByte(10).PushByte(40).PushByte(30);
    c.Op(kCallPropVoid, a.b.QName("drawRect"), 4);
    // Off the display list a sprite has no root; added to the document it has the document.
    trace([&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, a.b.QName("root")); });
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    // Once added, s.root === this traces true.
    trace([&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, a.b.QName("root")).Op(kGetLocal0).Op(kStrictEquals); });
    trace([&](Code& x) {
        x.Op(kGetLocal1);
        New(a, x, "flash.geom", "Point", {5, 5});
        x.Op(kCallProperty, a.b.QName("localToGlobal"), 1);
    });
    trace([&](Code& x) { x.Op(kGetLocal1).Op(kGetLocal0).Op(kCallProperty, a.b.QName("getBounds"), 1); });
    // s.transform.matrix, after the transform took a rotation-free scale
    trace([&](Code& x) {
        // The matrix holds only the x = 100 translation; a and d stay 1.
        x.Op(kGetLocal1).Op(kGetProperty, a.b.QName("transform")).Op(kGetProperty, a.b.QName("matrix"));
    });
    // (125, 20) lies inside 120..160 by 10..40, and (10, 20) outside it, giving true and then
    // false.
    trace([&](Code& x) { x.Op(kGetLocal1).PushByte(125).PushByte(20).Op(kCallProperty, a.b.QName("hitTestPoint"), 2); });
    trace([&](Code& x) { x.Op(kGetLocal1).PushByte(10).PushByte(20).Op(kCallProperty, a.b.QName("hitTestPoint"), 2); });
    EXPECT_EQ(Play(a.Movie({}, 1), 1),
              "(x=4, y=6)\n"
              "(x=5, y=5, w=5, h=5)\n"
              "(a=2, b=0, c=0, d=3, tx=5, ty=6)\n"
              "(x=7, y=9)\n"
              "null\n"
              "true\n"
              "(x=105, y=5)\n"
              "(x=120, y=10, w=40, h=30)\n"
              "(a=1, b=0, c=0, d=1, tx=100, ty=0)\n"
              "true\n"
              "false\n");
}

TEST(Avm2Stage, AnUncaughtErrorPrintsItsStackTraceAndTheMovieGoesOn) {
    As3Movie a;
    Code f1;
    // Reading foo on null throws TypeError 1009, so the pop is never reached.
    f1.Op(kPushNull).Op(kGetProperty, a.b.QName("foo")).Op(kPop);
    uint32_t frame1 = a.Method("frame1", f1);
    Code f2;
    a.TraceString(f2, "frame 2 runs");
    uint32_t frame2 = a.Method("frame2", f2);
    a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, frame1).PushByte(1).Op(kGetLocal0);
    a.ctor.Op(kGetProperty, frame2).Op(kCallPropVoid, a.b.QName("addFrameScript"), 4);
    // The stack trace names the frame script, and frame 2's script still runs after the error.
    EXPECT_EQ(Play(a.Movie({}, 2), 2),
              "TypeError: Error #1009: Cannot access a property or method of a null object reference.\n"
              "\tat Main/frame1()\n"
              "frame 2 runs\n");
}

TEST(Avm2Stage, WhatTimersLeaveUncaughtShowsTheTimersOwnCallsAndIsAskedForItsTextTwice) {
    // A setTimeout call throws an object whose toString traces; a Timer's listener throws an
    // Error; another call throws an object whose toString throws in turn, which prints nothing.
    As3Movie a;
    uint32_t utils = a.b.PackageNs("flash.utils");
    // toString here is a string constant, the key pushed for newObject, not a multiname.
    uint32_t setTimeout = a.b.QName("setTimeout", utils), toString = a.b.String("toString");
    Code text, failing;
    a.TraceString(text, "asked");
    // text traces "asked" and returns "thrown object" as the object's text.
    text.Op(kPushString, a.b.String("thrown object")).Op(kReturnValue);
    uint32_t textM = a.Method("text", text);
    a.TraceString(failing, "asked again");
    // failing traces "asked again" and then throws a string, so the object it belongs to yields no
    // text.
    failing.Op(kPushString, a.b.String("no text")).Op(kThrow);
    uint32_t failingM = a.Method("failing", failing);
    auto throwWith = [&](uint32_t method) {
        Code c;
        // Builds { toString: this.method } with newObject 1, one key and value pair, then throws
        // it.
        c.Op(kPushString, toString).Op(kGetLocal0).Op(kGetProperty, method).Op(kNewObject, 1).Op(kThrow);
        return c;
    };
    uint32_t laterM = a.Method("later", throwWith(textM));
    uint32_t lastM = a.Method("last", throwWith(failingM));
    Code tick;
    tick.Op(kFindPropStrict, a.b.QName("Error")).Op(kPushString, a.b.String("in tick"));
    tick.Op(kConstructProp, a.b.QName("Error"), 1).Op(kThrow);
    uint32_t tickM = a.Method("tick", tick, 1);
    // setTimeout(later, 10) and setTimeout(last, 30); the Timer below fires at 20, between them.
    for (auto [method, delay] : {std::pair{laterM, 10}, std::pair{lastM, 30}}) {
        a.ctor.Op(kFindPropStrict, setTimeout).Op(kGetLocal0).Op(kGetProperty, method).PushByte(int8_t(delay));
        a.ctor.Op(kCallPropVoid, setTimeout, 2);
    }
    // new Timer(20, 1): a 20 ms delay and a single repeat.
    New(a, a.ctor, "flash.utils", "Timer", {20, 1});
    // dup keeps the Timer on the stack: addEventListener consumes one copy and start the other.
    a.ctor.Op(kDup).Op(kPushString, a.b.String("timer")).Op(kGetLocal0).Op(kGetProperty, tickM);
    a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2).Op(kCallPropVoid, a.b.QName("start"), 0);
    MovieBuilder movie = a.Movie({}, 2);
    // 10 frames a second; the calls due at 10, 20 and 30 ms all fall within the two frames played.
    movie.frameRate = 10 << 8;
    // Each thrown object's toString is asked twice. The first object's "asked" appears before and
    // after its text and stack. The Error needs no such call. The last object's toString throws
    // both times, so nothing of it prints.
    EXPECT_EQ(Play(movie, 2),
              "asked\n"
              "thrown object\n"
              "\tat Main/later()\n"
              "\tat Function/http://adobe.com/AS3/2006/builtin::apply()\n"
              "\tat SetIntervalTimer/onTimer()\n"
              "\tat flash.utils::Timer/_timerDispatch()\n"
              "\tat flash.utils::Timer/tick()\n"
              "asked\n"
              "Error: in tick\n"
              "\tat Main/tick()\n"
              "\tat flash.utils::Timer/_timerDispatch()\n"
              "\tat flash.utils::Timer/tick()\n"
              "asked again\n"
              "asked again\n");
}

TEST(Avm2Stage, AClassLinkedToACharacterNeverDefinedIsTheDocumentClassWhenNoneIsLinkedToTheRoot) {
    As3Movie a;
    a.TraceString(a.ctor, "constructed");
    MovieBuilder m;
    m.version = a.version;
    // Stage of 4000 by 2000 twips, 200 by 100 pixels.
    m.frame = {0, 4000, 0, 2000};
    m.Add(abctest::FileAttributesTag(true));
    // SymbolClass links Main to character 7, which no tag defines, and links nothing to the root's
    // id 0. Main still becomes the document class, and its constructor runs.
    m.Add(abctest::DoAbcTag(a.Abc(), "frame1", 1)).Add(abctest::SymbolClassTag({{7, "Main"}})).Add(ShowFrame());
    EXPECT_EQ(Play(m, 1), "constructed\n");
}

TEST(Avm2Stage, TheGlobalFunctionsShowInStackTracesAsMethodsOfTheGlobalObject) {
    As3Movie a;
    uint32_t byName = a.b.QName("getDefinitionByName", a.b.PackageNs("flash.utils"));
    // getDefinitionByName("Nowhere") with the result dropped. The lookup throws ReferenceError
    // 1065, traced from inside the constructor.
    a.ctor.Op(kFindPropStrict, byName).Op(kPushString, a.b.String("Nowhere")).Op(kCallPropVoid, byName, 1);
    EXPECT_EQ(Play(a.Movie({}, 1), 1),
              "ReferenceError: Error #1065: Variable Nowhere is not defined.\n"
              "\tat global/flash.utils::getDefinitionByName()\n"
              "\tat Main()\n");
}

TEST(Avm2Stage, AScriptThatNeverEndsIsStoppedAndTheTimelinePlaysOn) {
    As3Movie a;
    // label marks the backward jump's target, as the AVM2 verifier requires. The loop has no exit.
    a.ctor.Label("loop").Op(kLabel).Branch(kJump, "loop");
    MovieBuilder movie = a.Movie({}, 3);
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, movie);
    // The constructor runs during Load, so the scripts are already stopped before any
    // AdvanceFrame.
    EXPECT_TRUE(player.ScriptsStopped()) << "the conversion tells the user";
    player.AdvanceFrame();
    player.AdvanceFrame();
    // Two advances from frame 1 reach frame 3: the timeline plays on although no script runs.
    EXPECT_EQ(player.CurrentFrame(), 3);
    EXPECT_TRUE(player.ScriptsStopped());
}

// new BitmapData(<ints>) with pushInt arguments, left on the stack.
void NewBitmapData(As3Movie& a, Code& c, const std::vector<int32_t>& args) {
    // findPropStrict finds the object holding the class. constructProp takes it and the arguments
    // off the stack and leaves the new BitmapData.
    uint32_t cls = a.b.QName("BitmapData", a.b.PackageNs("flash.display"));
    c.Op(kFindPropStrict, cls);
    for (int32_t v : args) c.Op(kPushInt, a.b.Int(v));
    c.Op(kConstructProp, cls, static_cast<uint32_t>(args.size()));
}

TEST(Avm2Stage, BitmapsAndBitmapFillsShowTheirBitmapDataAsItChanges) {
    // bd = new BitmapData(20, 10, false, red) shown by a Bitmap at x = 50 and as a
    // repeated fill of (100, 0, 40, 20); frame 2 fills it blue.
    As3Movie a;
    uint32_t bd = a.Var("bd");
    uint32_t graphics = a.b.QName("graphics");
    Code& c = a.ctor;
    c.Op(kGetLocal0);
    // Width 20, height 10, transparent false (0), filled with 0xFF0000.
    NewBitmapData(a, c, {20, 10, 0, 0xFF0000});
    c.Op(kSetProperty, bd);
    uint32_t bitmap = a.b.QName("Bitmap", a.b.PackageNs("flash.display"));
    // new Bitmap(bd), kept in local 1 for the calls below.
    c.Op(kFindPropStrict, bitmap).Op(kGetLocal0).Op(kGetProperty, bd).Op(kConstructProp, bitmap, 1).Op(kSetLocal1);
    c.Op(kGetLocal1).PushByte(50).Op(kSetProperty, a.b.QName("x"));
    c.Op(kGetLocal0).Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    // The Bitmap's width traces 20, the width of its BitmapData.
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, a.b.QName("width")); });
    c.Op(kGetLocal0).Op(kGetProperty, graphics).Op(kGetLocal0).Op(kGetProperty, bd);
    // With only the bitmap given, the fill repeats it over the 40 by 20 rectangle at (100, 0).
    c.Op(kCallPropVoid, a.b.QName("beginBitmapFill"), 1);
    c.Op(kGetLocal0).Op(kGetProperty, graphics).PushByte(100).PushByte(0).PushByte(40).PushByte(20);
    c.Op(kCallPropVoid, a.b.QName("drawRect"), 4);
    Code f2;
    f2.Op(kGetLocal0).Op(kGetProperty, bd).Op(kGetLocal0).Op(kGetProperty, bd).Op(kGetProperty, a.b.QName("rect"));
    // On frame 2, bd.fillRect(bd.rect, 0x0000FF) turns the whole bitmap blue; the Bitmap and the
    // fill both show the change.
    f2.Op(kPushInt, a.b.Int(0x0000FF)).Op(kCallPropVoid, a.b.QName("fillRect"), 2);
    uint32_t frame2 = a.Method("frame2", f2);
    // Index 1 is the root's second frame.
    c.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, frame2).Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    LoadedMovie run(a.Movie({}, 2));
    EXPECT_EQ(run.out, "20\n");
    const platform::TBitmap first = flashtest::Paint(run.player);
    struct Case {
        int x, y;
        uint32_t frame1, frame2;
        const char* what;
    } cases[] = {
        {55, 5, 0xFF0000, 0x0000FF, "the Bitmap"},
        {55, 15, 0xFFFFFF, 0xFFFFFF, "below it"},
        {45, 5, 0xFFFFFF, 0xFFFFFF, "left of it"},
        {130, 15, 0xFF0000, 0x0000FF, "the fill, repeated"},
    };
    // The Bitmap spans x 50 to 70 and y 0 to 10. (130, 15) lies in the second row of 20 by 10
    // tiles, so it shows only if the fill repeats.
    for (const Case& k : cases) EXPECT_EQ(flashtest::PixelAt(first, k.x, k.y), k.frame1) << k.what;
    // A frame handed to a painter keeps its pixels when the next frame's script changes them.
    const auto snapshot = run.player.Snapshot();
    run.player.AdvanceFrame();
    const platform::TBitmap second = flashtest::Paint(run.player);
    for (const Case& k : cases) EXPECT_EQ(flashtest::PixelAt(second, k.x, k.y), k.frame2) << k.what;
    flash::TFramePainter painter;
    platform::TBitmap painted;
    // Painting the older snapshot after the change must still give frame 1's red picture, not the
    // blue one.
    ASSERT_TRUE(painter.PaintTo(*snapshot, painted));
    EXPECT_TRUE(flashtest::SamePixels(painted, first));
}

TEST(Avm2Stage, ABitmapFillKeepsItsBitmapDataAlive) {
    // graphics.beginBitmapFill(new BitmapData(10, 10, false, red)): no script holds the
    // BitmapData, yet the fill shows it in later frames, until clear().
    As3Movie a;
    uint32_t graphics = a.b.QName("graphics");
    Code& c = a.ctor;
    c.Op(kGetLocal0).Op(kGetProperty, graphics);
    NewBitmapData(a, c, {10, 10, 0, 0xFF0000});
    c.Op(kCallPropVoid, a.b.QName("beginBitmapFill"), 1);
    // A 40 by 20 rectangle from the origin, tiled with the 10 by 10 red bitmap; (25, 15) lies
    // inside it.
    c.Op(kGetLocal0).Op(kGetProperty, graphics).PushByte(0).PushByte(0).PushByte(40).PushByte(20);
    c.Op(kCallPropVoid, a.b.QName("drawRect"), 4);
    Code f3;
    f3.Op(kGetLocal0).Op(kGetProperty, graphics).Op(kCallPropVoid, a.b.QName("clear"), 0);
    uint32_t frame3 = a.Method("frame3", f3);
    // Index 2 is the root's third frame, where clear() runs.
    c.Op(kGetLocal0).PushByte(2).Op(kGetLocal0).Op(kGetProperty, frame3).Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, a.Movie({}, 3));
    player.SetSize(200, 100);
    player.AdvanceFrame();
    // After one advance the movie is on frame 2, and the fill still shows its BitmapData.
    EXPECT_EQ(flashtest::PixelAt(flashtest::Paint(player), 25, 15), 0xFF0000u);
    player.AdvanceFrame();
    // Frame 3 cleared the graphics, so the same point is white.
    EXPECT_EQ(flashtest::PixelAt(flashtest::Paint(player), 25, 15), 0xFFFFFFu);
}

TEST(Avm2Stage, BitmapDataKeepsStraightPixelsAndRefusesBadSizesAndDisposedUse) {
    // Each frame script does one thing; what it leaves uncaught is printed.
    As3Movie a;
    auto frame = [&](const std::function<void(Code&)>& body) {
        Code f;
        body(f);
        // Names come from the trait count at each call, giving frame0 to frame3 as the stack
        // traces show.
        return a.Method("frame" + std::to_string(a.traits.size()), f);
    };
    std::vector<uint32_t> frames;
    // setPixel32 then getPixel32 and getPixel: uints, the colour kept at half alpha.
    frames.push_back(frame([&](Code& f) {
        // 4 by 3 and transparent by default, so the 0x80 alpha is kept.
        NewBitmapData(a, f, {4, 3});
        f.Op(kSetLocal1);
        f.Op(kGetLocal1).PushByte(1).PushByte(1).Op(kPushUInt, a.b.UInt(0x80FF0000u));
        f.Op(kCallPropVoid, a.b.QName("setPixel32"), 3);
        // getPixel32 gives the uint 2164195328, 0x80FF0000 unchanged. getPixel drops the alpha to
        // 16711680. (9, 9) lies outside the 4 by 3 bitmap and gives 0.
        a.Trace(f, [&](Code& x) { x.Op(kGetLocal1).PushByte(1).PushByte(1).Op(kCallProperty, a.b.QName("getPixel32"), 2); });
        a.Trace(f, [&](Code& x) { x.Op(kGetLocal1).PushByte(1).PushByte(1).Op(kCallProperty, a.b.QName("getPixel"), 2); });
        a.Trace(f, [&](Code& x) { x.Op(kGetLocal1).PushByte(9).PushByte(9).Op(kCallProperty, a.b.QName("getPixel32"), 2); });
        a.Trace(f, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, a.b.QName("rect")); });
        // After dispose, reading width throws ArgumentError 2015 from its getter, which ends
        // frame0.
        f.Op(kGetLocal1).Op(kCallPropVoid, a.b.QName("dispose"), 0);
        a.Trace(f, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, a.b.QName("width")); });
    }));
    // A zero width is refused by the constructor.
    frames.push_back(frame([&](Code& f) { NewBitmapData(a, f, {0, 10}); f.Op(kPop); }));
    // 8192 wide is refused even with height 1.
    frames.push_back(frame([&](Code& f) { NewBitmapData(a, f, {8192, 1}); f.Op(kPop); }));
    frames.push_back(frame([&](Code& f) {
        // 8191 by 2048 is accepted, and its height traces 2048.
        a.Trace(f, [&](Code& x) { NewBitmapData(a, x, {8191, 2048}); x.Op(kGetProperty, a.b.QName("height")); });
    }));
    for (size_t i = 0; i < frames.size(); ++i) {
        // Frame index i gets frames[i]; PushByte takes int8_t, enough for these four.
        a.ctor.Op(kGetLocal0).PushByte(int8_t(i)).Op(kGetLocal0).Op(kGetProperty, frames[i]);
        a.ctor.Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    }
    EXPECT_EQ(Play(a.Movie({}, 4), 4),
              "2164195328\n"
              "16711680\n"
              "0\n"
              "(x=0, y=0, w=4, h=3)\n"
              "ArgumentError: Error #2015: Invalid BitmapData.\n"
              "\tat flash.display::BitmapData/get width()\n"
              "\tat Main/frame0()\n"
              "ArgumentError: Error #2015: Invalid BitmapData.\n"
              "\tat flash.display::BitmapData()\n"
              "\tat Main/frame1()\n"
              "ArgumentError: Error #2015: Invalid BitmapData.\n"
              "\tat flash.display::BitmapData()\n"
              "\tat Main/frame2()\n"
              "2048\n");
}

TEST(Avm2Stage, ABitmapDisposedWhileItsArgumentsAreReadIsNotWritten) {
    // bd.setPixel32(x, 0, 0xFF) where x.valueOf disposes of bd, then the same for getPixel:
    // the calls find the bitmap gone.
    As3Movie a;
    uint32_t bd = a.Var("bd");
    Code dispose;
    // sneaky disposes of bd and returns 1, the number its object converts to.
    dispose.Op(kGetLocal0).Op(kGetProperty, bd).Op(kCallPropVoid, a.b.QName("dispose"), 0).PushByte(1).Op(kReturnValue);
    uint32_t sneaky = a.Method("sneaky", dispose);
    auto call = [&](const char* method, bool write) {
        Code f;
        f.Op(kGetLocal0);
        NewBitmapData(a, f, {4, 4});
        f.Op(kSetProperty, bd);
        // A plain object in local 1 whose valueOf is sneaky: converting it to a number disposes of
        // bd.
        f.Op(kFindPropStrict, a.b.QName("Object")).Op(kConstructProp, a.b.QName("Object"), 0).Op(kSetLocal1);
        f.Op(kGetLocal1).Op(kGetLocal0).Op(kGetProperty, sneaky).Op(kSetProperty, a.b.QName("valueOf"));
        // bd is pushed while still valid, and only the method's own reading of x disposes of it.
        f.Op(kGetLocal0).Op(kGetProperty, bd).Op(kGetLocal1).PushByte(0);
        if (write) f.Op(kPushInt, a.b.Int(0xFF));
        f.Op(kCallPropVoid, a.b.QName(method), write ? 3 : 2);
        return a.Method(std::string("call_") + method, f);
    };
    // Each call builds a fresh bd, so the getPixel frame starts with a valid bitmap of its own.
    uint32_t first = call("setPixel32", true), second = call("getPixel", false);
    a.ctor.Op(kGetLocal0).PushByte(0).Op(kGetLocal0).Op(kGetProperty, first);
    a.ctor.Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    a.ctor.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, second);
    a.ctor.Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    EXPECT_EQ(Play(a.Movie({}, 2), 2),
              "ArgumentError: Error #2015: Invalid BitmapData.\n"
              "\tat flash.display::BitmapData/setPixel32()\n"
              "\tat Main/call_setPixel32()\n"
              "ArgumentError: Error #2015: Invalid BitmapData.\n"
              "\tat flash.display::BitmapData/getPixel()\n"
              "\tat Main/call_getPixel()\n");
}

TEST(Avm2Stage, BitmapPixelWorkSpendsTheFramesScriptBudget) {
    // A loop filling a large bitmap ends with the frame's budget instead of holding it.
    As3Movie a;
    Code& c = a.ctor;
    // 4000 by 4000 pixels, sixteen million per fillRect, kept in local 1.
    NewBitmapData(a, c, {4000, 4000});
    c.Op(kSetLocal1);
    c.Label("again");
    c.Op(kGetLocal1).Op(kGetLocal1).Op(kGetProperty, a.b.QName("rect")).PushByte(0);
    c.Op(kCallPropVoid, a.b.QName("fillRect"), 2);
    c.Branch(kJump, "again");
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    flashtest::Load(player, dir, a.Movie({}, 2));
    player.AdvanceFrame();
    // Reaching frame 2 after one advance shows the loop was cut off rather than holding the
    // player.
    EXPECT_EQ(player.CurrentFrame(), 2);
}

}  // namespace

namespace {
// DefineSceneAndFrameLabelData: scenes by first frame, then labels by frame (0-based).
Tag SceneTag(const std::vector<std::pair<uint32_t, std::string>>& scenes,
             const std::vector<std::pair<uint32_t, std::string>>& labels) {
    Bytes body;
    // Each list is a count, then entries of a number and a null-terminated string. SWF's encoded
    // U32 stores values below 128 in one byte, so counts and frame numbers must stay under 128 to
    // be written this way.
    auto both = [&](const std::vector<std::pair<uint32_t, std::string>>& list) {
        body.push_back(static_cast<uint8_t>(list.size()));
        for (const auto& [n, s] : list) {
            body.push_back(static_cast<uint8_t>(n));
            body.insert(body.end(), s.begin(), s.end());
            body.push_back(0);
        }
    };
    both(scenes);
    both(labels);
    // 86 is the tag code of DefineSceneAndFrameLabelData.
    return RawTag(86, body);
}
TEST(Avm2Stage, ScriptsAddChildrenToTheStageItselfAboveTheRoot) {
    As3Movie a;
    uint32_t s = a.Var("s"), stage = a.b.QName("stage"), graphics = a.b.QName("graphics");
    // Helpers pushing this.s and this.stage.
    auto sprite = [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, s); };
    auto onStage = [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, stage); };
    a.ctor.Op(kGetLocal0);
    New(a, a.ctor, "flash.display", "Sprite", {});
    a.ctor.Op(kInitProperty, s);
    sprite(a.ctor);
    a.ctor.Op(kGetProperty, graphics).Op(kPushInt, a.b.Int(0xFF0000)).Op(kCallPropVoid, a.b.QName("beginFill"), 1);
    sprite(a.ctor);
    a.ctor.Op(kGetProperty, graphics).PushByte(0).PushByte(0).PushByte(10).PushByte(10);
    a.ctor.Op(kCallPropVoid, a.b.QName("drawRect"), 4);
    // stage.addChild(s) puts the sprite on the stage after the root, as child 1.
    onStage(a.ctor);
    sprite(a.ctor);
    a.ctor.Op(kCallPropVoid, a.b.QName("addChild"), 1);
    // numChildren traces 2, the root and s. getChildAt(1) is s, s.parent is the stage, and
    // getChildIndex(s) is 1.
    a.Trace(a.ctor, [&](Code& c) { onStage(c); c.Op(kGetProperty, a.b.QName("numChildren")); });
    a.Trace(a.ctor, [&](Code& c) {
        onStage(c);
        c.PushByte(1).Op(kCallProperty, a.b.QName("getChildAt"), 1);
        sprite(c);
        c.Op(kStrictEquals);
    });
    a.Trace(a.ctor, [&](Code& c) {
        sprite(c);
        c.Op(kGetProperty, a.b.QName("parent"));
        onStage(c);
        c.Op(kStrictEquals);
    });
    a.Trace(a.ctor, [&](Code& c) {
        onStage(c);
        sprite(c);
        c.Op(kCallProperty, a.b.QName("getChildIndex"), 1);
    });
    // The root's own child stays below it.
    a.Trace(a.ctor, [&](Code& c) { onStage(c); c.PushByte(0).Op(kCallProperty, a.b.QName("getChildAt"), 1); });
    // Its second frame takes it away again.
    Code second;
    onStage(second);
    sprite(second);
    // removeChild(s) in frame 2 leaves the stage with the root alone, and s.stage becomes null.
    second.Op(kCallPropVoid, a.b.QName("removeChild"), 1);
    a.Trace(second, [&](Code& c) { onStage(c); c.Op(kGetProperty, a.b.QName("numChildren")); });
    a.Trace(second, [&](Code& c) { sprite(c); c.Op(kGetProperty, stage); });
    uint32_t frame2 = a.Method("frame2", second);
    a.ctor.Op(kGetLocal0).PushByte(1).Op(kGetLocal0).Op(kGetProperty, frame2);
    a.ctor.Op(kCallPropVoid, a.b.QName("addFrameScript"), 2);
    Place p;
    // Only the character id is set. The green rectangle, 4000 by 2000 twips, covers the whole 200
    // by 100 pixel stage.
    p.characterId = 1;
    MovieBuilder movie = a.Movie({RectangleShape(1, 0, 0, 4000, 2000, RGBA{0, 255, 0, 255}), PlaceObject2(p)}, 2);

    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    std::string out;
    player.SetTraceSink([&](const std::string& line) { out += line + "\n"; });
    // The size and sink are set before Load because the constructor traces during it.
    player.SetSize(200, 100);
    flashtest::Load(player, dir, movie);
    EXPECT_EQ(out, "2\ntrue\ntrue\n1\n[object Main]\n");
    // The 10-pixel red sprite covers (5, 5); (15, 5) falls outside it, on the root's green.
    EXPECT_EQ(flashtest::PixelAt(flashtest::Paint(player), 5, 5), 0xFF0000u) << "drawn above the root";
    EXPECT_EQ(flashtest::PixelAt(flashtest::Paint(player), 15, 5), 0x00FF00u);
    out.clear();
    player.AdvanceFrame();
    EXPECT_EQ(out, "1\nnull\n");
    EXPECT_EQ(flashtest::PixelAt(flashtest::Paint(player), 5, 5), 0x00FF00u) << "gone with its removal";
}

}  // namespace

TEST(Avm2Stage, TheRootTakenOffTheStageHasNoStageUntilItIsPutBack) {
    As3Movie a;
    // The stage is kept in st because this.stage turns null once the root is removed, and it is
    // needed to add the root back.
    uint32_t st = a.Var("st"), stage = a.b.QName("stage");
    Code onEvent;
    // Traces the event's type; local 1 is the event argument.
    a.Trace(onEvent, [&](Code& c) { c.Op(kGetLocal1).Op(kGetProperty, a.b.QName("type")); });
    uint32_t handler = a.Method("onEvent", onEvent, 1);
    for (const char* type : {"addedToStage", "removedFromStage"}) {
        a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String(type)).Op(kGetLocal0).Op(kGetProperty, handler);
        a.ctor.Op(kCallPropVoid, a.b.QName("addEventListener"), 2);
    }
    a.ctor.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, stage).Op(kSetProperty, st);
    // removeChildAt(0) takes the root itself off the stage, dispatching removedFromStage.
    a.ctor.Op(kGetLocal0).Op(kGetProperty, st).PushByte(0).Op(kCallPropVoid, a.b.QName("removeChildAt"), 1);
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, stage); });
    // st.addChild(this) puts the root back, dispatching addedToStage.
    a.ctor.Op(kGetLocal0).Op(kGetProperty, st).Op(kGetLocal0).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, stage); });
    // The last is the player's own, once the constructor has returned.
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "removedFromStage\nnull\naddedToStage\n[object Stage]\naddedToStage\n");
}

TEST(Avm2Stage, ScenesCountFramesFromTheirStartAndJumpsFindLabelsAndNumbers) {
    As3Movie a;
    uint32_t gotoAndStop = a.b.QName("gotoAndStop"), currentScene = a.b.QName("currentScene");
    uint32_t name = a.b.QName("name"), currentFrame = a.b.QName("currentFrame"), length = a.b.QName("length");
    // Traces scene name, ":" and currentFrame, the frame counted from the scene's start.
    auto where = [&](Code& c) {
        a.Trace(c, [&](Code& x) {
            x.Op(kGetLocal0).Op(kGetProperty, currentScene).Op(kGetProperty, name).Op(kPushString, a.b.String(":"));
            x.Op(kAdd).Op(kGetLocal0).Op(kGetProperty, currentFrame).Op(kAdd);
        });
    };
    // Emits this.gotoAndStop(frame, scene), or the one-argument form when scene is null, then
    // traces where the root ended up.
    auto jump = [&](const std::function<void(Code&)>& frame, const char* scene) {
        a.ctor.Op(kGetLocal0);
        frame(a.ctor);
        if (scene) a.ctor.Op(kPushString, a.b.String(scene));
        a.ctor.Op(kCallPropVoid, gotoAndStop, scene ? 2 : 1);
        where(a.ctor);
    };
    // The inner lambda copies s and refers to a, so it stays usable after text returns.
    auto text = [&](const char* s) { return [&a, s](Code& c) { c.Op(kPushString, a.b.String(s)); }; };
    where(a.ctor);
    // B starts at index 2, so frame 2 of B is the fourth frame of the movie.
    jump([&](Code& c) { c.PushByte(2); }, "B");  // counted from B's first frame
    // B's labels, numbered within B.
    a.Trace(a.ctor, [&](Code& x) {
        // B holds the labels "1", "2.5" and "dup", so length traces 3; "top" belongs to A.
        x.Op(kGetLocal0).Op(kGetProperty, a.b.QName("currentLabels")).Op(kGetProperty, length);
    });
    jump(text("top"), nullptr);                                                   // a label in another scene
    // 2.5 is no whole frame, so it is taken as the label "2.5" at index 4: B:3.
    jump([&](Code& c) { c.Op(kPushDouble, a.b.Double(2.5)); }, "B");  // a fraction is a label first
    // The string "1" goes to B's first frame, not to the label "1" at index 3, which would give
    // B:2.
    jump(text("1"), "B");                                                         // text of a number is a number
    a.Trace(a.ctor, [&](Code& x) { x.Op(kGetLocal0).Op(kGetProperty, a.b.QName("scenes")).Op(kGetProperty, length); });
    // With no scene C, gotoAndStop throws ArgumentError 2108 and nothing after it is traced.
    jump([&](Code& c) { c.PushByte(1); }, "C");  // no such scene: an error

    MovieBuilder m;
    m.version = 10;
    m.frame = {0, 4000, 0, 2000};
    m.Add(abctest::FileAttributesTag(true));
    // Scenes A at 0 and B at 2; labels by zero-based frame, two of them on index 4.
    m.Add(SceneTag({{0, "A"}, {2, "B"}}, {{0, "top"}, {3, "1"}, {4, "2.5"}, {4, "dup"}}));
    m.Add(abctest::DoAbcTag(a.Abc(), "frame1", 1)).Add(abctest::SymbolClassTag({{0, "Main"}})).Add(ShowFrame());
    // Four more ShowFrames make five frames: A covers 0 to 1, and B covers 2 to 4.
    for (int f = 1; f < 5; ++f) m.Add(ShowFrame());
    std::string out = Play(m, 1);
    // Before the error come the start, the jump into B, the label count, the three jumps and the
    // scene count 2.
    EXPECT_EQ(out.substr(0, out.find("ArgumentError")), "A:1\nB:2\n3\nA:1\nB:3\nB:1\n2\n");
    EXPECT_NE(out.find("ArgumentError: Error #2108: Scene C was not found."), std::string::npos) << out;
}

TEST(Avm2Stage, ObjectsOnTheStageShareTheMoviesLoaderInfoAndOthersHaveNone) {
    As3Movie a;
    uint32_t loaderInfo = a.b.QName("loaderInfo"), s = a.Var("s");
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, loaderInfo); });
    // swfVersion traces the movie's version, 10.
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, loaderInfo).Op(kGetProperty, a.b.QName("swfVersion")); });
    a.ctor.Op(kGetLocal0);
    New(a, a.ctor, "flash.display", "Sprite", {});
    a.ctor.Op(kInitProperty, s);
    // A new sprite not yet added has no loaderInfo, so null is traced.
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, s).Op(kGetProperty, loaderInfo); });
    a.ctor.Op(kGetLocal0).Op(kGetLocal0).Op(kGetProperty, s).Op(kCallPropVoid, a.b.QName("addChild"), 1);
    a.Trace(a.ctor, [&](Code& c) {
        c.Op(kGetLocal0).Op(kGetProperty, s).Op(kGetProperty, loaderInfo);
        // Once a child of the root, the sprite's loaderInfo is the root's own object.
        c.Op(kGetLocal0).Op(kGetProperty, loaderInfo).Op(kStrictEquals);
    });
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "[object LoaderInfo]\n10\nnull\ntrue\n");
}

TEST(Avm2Stage, SoundsPlayNothingAndTheMixerKeepsItsSettings) {
    As3Movie a;
    uint32_t sound = a.Var("sound");
    a.ctor.Op(kGetLocal0);
    New(a, a.ctor, "flash.media", "Sound", {});
    a.ctor.Op(kInitProperty, sound);
    // A sound without data is empty; play still gives a silent channel.
    for (const char* field : {"length", "bytesTotal"})
        a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, sound).Op(kGetProperty, a.b.QName(field)); });
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, sound).Op(kCallProperty, a.b.QName("play"), 0); });
    uint32_t mixer = a.b.QName("SoundMixer", a.b.PackageNs("flash.media")), bufferTime = a.b.QName("bufferTime");
    // bufferTime starts at 5 and then keeps the 9 set below.
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLex, mixer).Op(kGetProperty, bufferTime); });
    a.ctor.Op(kGetLex, mixer).PushByte(9).Op(kSetProperty, bufferTime);
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLex, mixer).Op(kGetProperty, bufferTime); });
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "0\n0\n[object SoundChannel]\n5\n9\n");
}

TEST(Avm2Stage, FilesAndSecurityAnswerAsBeforeAnyUserOrNetwork) {
    As3Movie a;
    uint32_t security = a.b.QName("Security", a.b.PackageNs("flash.system"));
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLex, security).Op(kGetProperty, a.b.QName("sandboxType")); });
    uint32_t file = a.Var("file");
    a.ctor.Op(kGetLocal0);
    New(a, a.ctor, "flash.net", "FileReference", {});
    a.ctor.Op(kInitProperty, file);
    // A new FileReference's data is null when nothing has been loaded.
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, file).Op(kGetProperty, a.b.QName("data")); });
    // Nothing was chosen: what a chosen file tells is an error.
    a.Trace(a.ctor, [&](Code& c) { c.Op(kGetLocal0).Op(kGetProperty, file).Op(kGetProperty, a.b.QName("name")); });
    std::string out = Play(a.Movie({}, 1), 1);
    EXPECT_EQ(out.substr(0, out.find("\tat")),
              "localWithNetwork\nnull\nError: Error #2037: Functions called in incorrect sequence, or earlier call "
              "was unsuccessful.\n");
}

TEST(Avm2Stage, RenderIsBroadcastAfterExitFrameOnlyWhenTheStageWasInvalidated) {
    As3Movie a;
    Code onRender;
    a.TraceString(onRender, "render");
    uint32_t handler = a.Method("onRender", onRender, 1);
    Code onExit;
    a.TraceString(onExit, "exitFrame");
    uint32_t exitHandler = a.Method("onExit", onExit, 1);
    uint32_t listen = a.b.QName("addEventListener");
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("render")).Op(kGetLocal0).Op(kGetProperty, handler);
    a.ctor.Op(kCallPropVoid, listen, 2);
    a.ctor.Op(kGetLocal0).Op(kPushString, a.b.String("exitFrame")).Op(kGetLocal0).Op(kGetProperty, exitHandler);
    a.ctor.Op(kCallPropVoid, listen, 2);
    // stage.invalidate() in the constructor asks for one render. Nothing calls it again, so later
    // frames broadcast none.
    a.ctor.Op(kGetLocal0).Op(kGetProperty, a.b.QName("stage")).Op(kCallPropVoid, a.b.QName("invalidate"), 0);
    // Two frames give two exitFrames but only one render, right after the first exitFrame.
    EXPECT_EQ(Play(a.Movie({}, 2), 2), "exitFrame\nrender\nexitFrame\n");
}

namespace {

TEST(Avm2Stage, ADocumentClassWhoseDefinitionSpendsTheBudgetLeavesTheMoviePlaying) {
    // Main's static initializer never ends: looking the class up for the root stops the
    // scripts, and the timeline plays on without them.
    As3Movie a;
    // statics is Main's static initializer. The label opcode marks the target of its endless
    // backward jump.
    a.statics.Label("again").Op(kLabel).Branch(kJump, "again");
    a.TraceString(a.ctor, "constructed");
    testsupport::TempDir dir;
    flash::TFlashPlayer player;
    std::string out;
    player.SetTraceSink([&](const std::string& line) { out += line + "\n"; });
    flashtest::Load(player, dir, a.Movie({}, 3));
    player.AdvanceFrame();
    player.AdvanceFrame();
    EXPECT_EQ(player.CurrentFrame(), 3);
    // Nothing is traced: the constructor never runs once the static initializer has been stopped.
    EXPECT_EQ(out, "");
}

}  // namespace
