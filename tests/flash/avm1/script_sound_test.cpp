// Sound objects in movies that play nothing: the settings scripts give stay with the clip a
// Sound controls and read back through any Sound of that clip.
#include <gtest/gtest.h>

#include <functional>

#include "flash/avm1/script_test_util.h"

using namespace swftest;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

// variable.method(args...), its answer left on the stack.
A& Call(A& a, const char* variable, const char* method, std::vector<PushItem> args = {}) {
    // Pushes the arguments last first, then the count, the target object and the method name for
    // CallMethod.
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
    return a.Push({int(args.size()), variable}).Op(op::GetVariable).Push({method}).Op(op::CallMethod);
}

// name = new Sound(<variable target>), or new Sound() without one.
A& NewSound(A& a, const char* name, const char* target = nullptr) {
    // The name goes in first so it waits under the new object for SetVariable; with a target, its
    // variable's value becomes the single argument, otherwise the count is 0.
    a.Push({name});
    if (target) a.Push({target}).Op(op::GetVariable).Push({1});
    else a.Push({0});
    return a.Push({"Sound"}).Op(op::NewObject).Op(op::SetVariable);
}

// mc = createEmptyMovieClip(clip, depth), kept in the variable.
A& MakeClip(A& a, const char* variable, const char* clip, int depth) {
    // createEmptyMovieClip(clip, depth), pushed last first with count 2; the variable receives the
    // new clip.
    a.Push({variable, depth, clip, 2, "createEmptyMovieClip"}).Op(op::CallFunction);
    return a.Op(op::SetVariable);
}

// trace(volume + "," + pan + "," + ll + "," + lr + "," + rr + "," + rl) of variable.
A& TraceSettings(A& a, const char* variable) {
    // Builds the line left to right: Add2 joins each "," and each value onto the growing string,
    // since the first join turns the volume number into text. Parts beginning with g are Sound
    // methods; the rest are fields of a fresh getTransform() object.
    Call(a, variable, "getVolume");
    for (const char* part : {"getPan", "ll", "lr", "rr", "rl"}) {
        a.Push({","}).Op(op::Add2);
        if (part[0] == 'g') {
            Call(a, variable, part);
        } else {
            Call(a, variable, "getTransform").Push({part}).Op(op::GetMember);
        }
        a.Op(op::Add2);
    }
    return a.Op(op::Trace);
}

// Runs the actions as a one-frame movie at the given SWF version, 8 unless told otherwise, and
// returns what it traced.
std::string TracedBy(const A& a, uint8_t version = 8) { return flashtest::Traced(flashtest::OneFrame(a, version)); }

TEST(SoundScript, SettingsBelongToTheClip) {
    // what labels a failure, body writes the actions, and expected is the traced output.
    struct Case {
        const char* what;
        std::function<void(A&)> body;
        std::string expected;
    };
    std::vector<Case> cases = {
        {"defaults", [](A& a) { NewSound(a, "s"); TraceSettings(a, "s"); }, "100,0,100,0,100,0\n"},
        {"pan to the left turns the right down",
         [](A& a) {
             NewSound(a, "s");
             // setPan(-25) lowers only the right channel: rr reads 100 - 25 = 75.
             Call(a, "s", "setPan", {-25}).Op(op::Pop);
             TraceSettings(a, "s");
         },
         "100,-25,100,0,75,0\n"},
        {"pan to the right turns the left down",
         [](A& a) {
             NewSound(a, "s");
             // setPan(40) lowers only the left channel: ll reads 100 - 40 = 60.
             Call(a, "s", "setPan", {40}).Op(op::Pop);
             TraceSettings(a, "s");
         },
         "100,40,60,0,100,0\n"},
        {"a transform changes only the fields it has, and the pan follows the left channel",
         [&](A& a) {
             NewSound(a, "s");
             Call(a, "s", "setPan", {-25}).Op(op::Pop);
             a.Push({"o", 0, "Object"}).Op(op::NewObject).Op(op::SetVariable);
             // o carries only ll = 10, so setTransform leaves rr at the 75 from setPan(-25), and
             // the pan then reads 90, following ll alone.
             a.Push({"o"}).Op(op::GetVariable).Push({"ll", 10}).Op(op::SetMember);
             a.Push({"o"}).Op(op::GetVariable).Push({1, "s"}).Op(op::GetVariable);
             a.Push({"setTransform"}).Op(op::CallMethod).Op(op::Pop);
             TraceSettings(a, "s");
         },
         "100,90,10,0,75,0\n"},
        {"two Sounds of one clip share, another clip's do not",
         [](A& a) {
             MakeClip(a, "one", "one", 1);
             MakeClip(a, "two", "two", 2);
             NewSound(a, "a", "one");
             NewSound(a, "b", "one");
             NewSound(a, "c", "two");
             // Setting the volume through a must show in b, made on the same clip one, and not in
             // c, made on two.
             Call(a, "a", "setVolume", {30}).Op(op::Pop);
             for (const char* s : {"b", "c"}) Call(a, s, "getVolume").Op(op::Trace);
         },
         "30\n100\n"},
        {"a renamed clip is still reached through a variable of its old name",
         [](A& a) {
             MakeClip(a, "mc", "mc", 1);
             NewSound(a, "s", "mc");
             // setVolume runs while the clip is named other, and the old name is restored
             // afterwards; the 10 must still read back.
             a.Push({"mc"}).Op(op::GetVariable).Push({"_name", "other"}).Op(op::SetMember);
             Call(a, "s", "setVolume", {10}).Op(op::Pop);
             a.Push({"mc"}).Op(op::GetVariable).Push({"_name", "mc"}).Op(op::SetMember);
             Call(a, "s", "getVolume").Op(op::Trace);
             a.Push({"mc"}).Op(op::GetVariable).Push({"_name"}).Op(op::GetMember).Op(op::Trace);
         },
         "10\nmc\n"},
        {"a clip gone leaves nothing to read",
         [](A& a) {
             MakeClip(a, "mc", "gone", 1);
             NewSound(a, "s", "mc");
             // After removeMovieClip the Sound has no clip, so getVolume is expected to be
             // undefined.
             Call(a, "mc", "removeMovieClip").Op(op::Pop);
             Call(a, "s", "getVolume").Op(op::Trace);
         },
         "undefined\n"},
        {"the target's own toString names it, and may throw",
         [](A& a) {
             a.Push({"o", 0, "Object"}).Op(op::NewObject).Op(op::SetVariable);
             a.Push({"o"}).Op(op::GetVariable).Push({"toString"});
             // o.toString throws "boom"; new Sound(o) names its target through it, so the throw
             // goes uncaught and the trace after it never runs.
             a.DefineFunction("", {}, A().Push({"boom"}).Op(op::Throw));
             a.Op(op::SetMember);
             NewSound(a, "s", "o");
             a.Push({"not reached"}).Op(op::Trace);
         },
         "Warning: Uncaught exception, boom\n"},
    };
    for (const Case& c : cases) {
        A a;
        c.body(a);
        EXPECT_EQ(TracedBy(a), c.expected) << c.what;
    }
}

// A Sound reaches its clip by path; a script that keeps replacing the clip and setting the
// new one's volume must not keep the settings of every clip it replaced.
TEST(SoundScript, SettingsOfClipsGoneAreNotKeptForever) {
    A a;
    MakeClip(a, "mc", "mc", 1);
    NewSound(a, "s", "mc");
    // Each pass makes a new clip mc at depth 1, replacing the last one, and sets its volume; the
    // last pass sets 1999 % 100 = 99.
    for (int i = 0; i < 2000; ++i) {
        MakeClip(a, "mc", "mc", 1);  // replaces the clip at that depth
        Call(a, "s", "setVolume", {i % 100}).Op(op::Pop);
    }
    Call(a, "s", "getVolume").Op(op::Trace);
    auto builder = flashtest::OneFrame(a, 8);
    auto movie = flashtest::RunMovie(builder);
    // The table of kept settings must stay within twice kClipTableRoom after all 2000 replaced
    // clips.
    EXPECT_LE(flash::ScriptStateOf(movie.state)->sounds.size(), 2 * flash::kClipTableRoom);
    EXPECT_EQ(flashtest::Traced(builder), "99\n");
}

TEST(SoundScript, LengthAndPlaceCameWithSwf6) {
    A a;
    a.Push({"Sound"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember);
    // Reads the type of Sound.prototype.getDuration without calling it: undefined at SWF 5, a
    // function from SWF 6.
    a.Push({"getDuration"}).Op(op::GetMember).Op(op::TypeOf).Op(op::Trace);
    EXPECT_EQ(TracedBy(a, 5), "undefined\n");
    EXPECT_EQ(TracedBy(a, 6), "function\n");
}

TEST(SoundScript, AnAttachedSoundHasItsLengthAndStaysAtItsStart) {
    // 22050 samples at 22 kHz: one second. The Sound's clip must be there when attaching.
    auto movie = [](bool renameFirst) {
        A a;
        MakeClip(a, "clip", "mc", 1);
        NewSound(a, "s", "clip");
        // duration is expected to be undefined before any sound is attached.
        a.Push({"s"}).Op(op::GetVariable).Push({"duration"}).Op(op::GetMember).Op(op::Trace);
        if (renameFirst) a.Push({"clip"}).Op(op::GetVariable).Push({"_name", "other"}).Op(op::SetMember);
        Call(a, "s", "attachSound", {"tone"}).Op(op::Pop);
        // With the clip present, getDuration gives 1000, one second in milliseconds, and
        // getPosition and position give 0; after the rename all four reads are undefined.
        Call(a, "s", "getDuration").Op(op::Trace);
        Call(a, "s", "getPosition").Op(op::Trace);
        a.Push({"s"}).Op(op::GetVariable).Push({"position"}).Op(op::GetMember).Op(op::Trace);
        MovieBuilder m;
        m.version = 8;
        m.frame = {0, 2000, 0, 2000};
        m.Add(DefineSound(1, SoundFormat{0, 2, false, false}, 22050, Bytes(22050, 0x80)));
        // Exports sound 1 as "tone", the name that attachSound looks up.
        m.Add(ExportAssets({{1, "tone"}}));
        m.Add(DoAction(a)).Add(ShowFrame());
        return flashtest::Traced(m);
    };
    EXPECT_EQ(movie(false), "undefined\n1000\n0\n0\n");
    EXPECT_EQ(movie(true), "undefined\nundefined\nundefined\nundefined\n");
}

}  // namespace
