// Values given to clip properties with SetProperty: what each property keeps of them and
// which are passed over, in SWF 4 and later movies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "flash/avm1/script_test_util.h"
#include "flash/movie/action_reader.h"

using namespace swftest;
namespace op = flash::op;

namespace {

constexpr int kX = 0, kXScale = 2, kYScale = 3, kAlpha = 6, kVisible = 7, kRotation = 10, kName = 13,
              kHighQuality = 16, kFocusRect = 17, kSoundBufTime = 18, kQuality = 19;
constexpr double kInf = std::numeric_limits<double>::infinity();

// An empty clip "mc" whose property starts at `start`, is then given `value`, and is traced.
std::string SetThenRead(uint8_t version, int property, double start, PushItem value) {
    Place mc;
    mc.characterId = 5;
    mc.name = "mc";
    ActionAssembler a;
    a.Push({"mc", property, start}).Op(op::SetProperty);
    a.Push({"mc", property, value}).Op(op::SetProperty);
    a.Push({"mc", property}).Op(op::GetProperty).Op(op::Trace);
    MovieBuilder m;
    m.version = version;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    m.Add(PlaceObject2(mc)).Add(DoAction(a)).Add(ShowFrame());
    return flashtest::Traced(m);
}

TEST(ScriptClipProperties, SetPropertyKeepsWhatEachPropertyStores) {
    struct Case {
        const char* name;
        uint8_t version;
        int property;
        double start;
        PushItem value;
        const char* traced;
    };
    const Case cases[] = {
        {"text that is no number is passed over", 6, kX, 1, "10x", "1"},
        {"SWF 4 reads text strictly as a number", 4, kX, 1, "10x", "1"},
        {"empty text is passed over", 6, kX, 1, "", "1"},
        {"undefined is passed over", 6, kX, 1, Undefined{}, "1"},
        {"null is passed over", 5, kX, 1, Null{}, "1"},
        {"text that is a number is taken", 5, kX, 1, "10", "10"},
        {"SWF 4 passes over infinity", 4, kX, 1, kInf, "1"},
        {"a position out of range lands on the lowest twip", 6, kX, 1, kInf, "-107374182.4"},
        {"a position keeps whole twips", 6, kX, 0, 1.5, "1.5"},
        {"alpha is cut to 8.8 fixed point", 6, kAlpha, 100, 2, "1.953125"},
        {"negative alpha is cut toward zero", 6, kAlpha, 100, -5, "-4.6875"},
        {"infinite alpha wraps to nothing", 6, kAlpha, 100, kInf, "0"},
        {"visible ignores text that is no number", 6, kVisible, 1, "abc", "true"},
        {"visible takes any number but zero as shown", 6, kVisible, 0, kInf, "true"},
        {"SWF 4 visible reads back as a number", 4, kVisible, 1, 0, "0"},
        {"SWF 4 scale is cut to 16.16 fixed point", 4, kXScale, 100, 2, "1.9989013671875"},
        {"later scales are kept as given", 6, kXScale, 100, 2, "2"},
        {"a negative scale reads back negative", 6, kXScale, 100, -5, "-5"},
        {"an infinite scale reads back as given", 7, kYScale, 100, -kInf, "-Infinity"},
        {"rotation reads back within half a turn", 6, kRotation, 0, 270, "-90"},
        {"infinite rotation reads back as not a number", 6, kRotation, 0, kInf, "NaN"},
        {"high quality past 2 is the best", 6, kHighQuality, 0, 10, "2"},
        {"a negative high quality is high", 7, kHighQuality, 0, -5, "1"},
        {"high quality is cut toward zero", 5, kHighQuality, 2, 0.5, "0"},
        {"SWF 5 reads the focus rectangle as a number", 5, kFocusRect, 0, 2, "1"},
        {"later movies read it as a boolean", 7, kFocusRect, 1, 0, "false"},
        {"the sound buffer keeps whole seconds", 6, kSoundBufTime, 0, 1.5, "1"},
        {"an infinite sound buffer lands on the lowest integer", 7, kSoundBufTime, 0, kInf, "-2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetThenRead(c.version, c.property, c.start, c.value), std::string(c.traced) + "\n") << c.name;
}

// _quality, _highquality, _focusrect and _soundbuftime belong to the whole player: set
// through one clip, they read the same through another. The root's _name changes too,
// and _level0 still reaches it.
TEST(ScriptClipProperties, PlayerSettingsAreSharedByEveryClip) {
    Place mc;
    mc.characterId = 5;
    mc.name = "mc";
    ActionAssembler a;
    a.Push({"mc", kQuality, "low"}).Op(op::SetProperty);
    a.Push({"_root", kQuality}).Op(op::GetProperty).Op(op::Trace);
    a.Push({"_root", kHighQuality}).Op(op::GetProperty).Op(op::Trace);
    a.Push({"mc", kQuality, "fast"}).Op(op::SetProperty);  // no quality's name: kept
    a.Push({"_root", kQuality}).Op(op::GetProperty).Op(op::Trace);
    a.Push({"_root", kHighQuality, 2}).Op(op::SetProperty);
    a.Push({"mc", kQuality}).Op(op::GetProperty).Op(op::Trace);
    a.Push({"mc", kSoundBufTime, 9}).Op(op::SetProperty);
    a.Push({"_root", kSoundBufTime}).Op(op::GetProperty).Op(op::Trace);
    a.Push({"mc", kFocusRect, 0}).Op(op::SetProperty);
    a.Push({"_root", kFocusRect}).Op(op::GetProperty).Op(op::Trace);
    a.Push({"_level0", kName, "main"}).Op(op::SetProperty);
    a.Push({"_level0", kName}).Op(op::GetProperty).Op(op::Trace);
    a.Push({"_level0.mc", kName}).Op(op::GetProperty).Op(op::Trace);
    a.Push({"_level0", kName, std::nan("")}).Op(op::SetProperty);  // SWF 7 names it "0"
    a.Push({"_level0", kName}).Op(op::GetProperty).Op(op::Trace);
    MovieBuilder m;
    m.version = 7;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    m.Add(PlaceObject2(mc)).Add(DoAction(a)).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m), "LOW\n0\nLOW\nBEST\n9\nfalse\nmain\nmc\n0\n");
}

// The focus rectangle takes an object as off, without asking the object for its value.
TEST(ScriptClipProperties, AnObjectTurnsTheFocusRectangleOffUnasked) {
    ActionAssembler valueOf;
    valueOf.Push({"asked"}).Op(op::Trace).Push({1}).Op(op::Return);
    ActionAssembler a;
    a.Push({"o", 0}).Op(op::InitObject).Op(op::SetVariable);
    a.Push({"o"}).Op(op::GetVariable).Push({"valueOf"}).DefineFunction("", {}, valueOf).Op(op::SetMember);
    a.Push({"_root", kFocusRect, "o"}).Op(op::GetVariable).Op(op::SetProperty);
    a.Push({"_root", kFocusRect}).Op(op::GetProperty).Op(op::Trace);
    a.Push({"_root", kSoundBufTime, "o"}).Op(op::GetVariable).Op(op::SetProperty);
    a.Push({"_root", kSoundBufTime}).Op(op::GetProperty).Op(op::Trace);
    EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(a, 7)), "false\nasked\n1\n");
}

// An infinite scale or rotation is remembered, but must not reach the matrix the clip
// is drawn with, nor spoil the other properties read from it.
TEST(ScriptClipProperties, InfiniteScaleLeavesTheMatrixDrawable) {
    Place mc;
    mc.characterId = 5;
    mc.name = "mc";
    ActionAssembler a;
    a.Push({"mc", kXScale, kInf}).Op(op::SetProperty);
    a.Push({"mc", kRotation, -kInf}).Op(op::SetProperty);
    a.Push({"mc", kYScale}).Op(op::GetProperty).Op(op::Trace);
    a.Push({"mc", kX, 3}).Op(op::SetProperty);
    a.Push({"mc", kXScale}).Op(op::GetProperty).Op(op::Trace);
    MovieBuilder m;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    m.Add(PlaceObject2(mc)).Add(DoAction(a)).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m), "100\nInfinity\n");
    flashtest::RunningMovie run = flashtest::RunMovie(m);
    const flash::DisplayObject* clip = flashtest::Clip(run.state, "mc");
    ASSERT_NE(clip, nullptr);
    const flash::Matrix& t = clip->matrix;
    for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty}) EXPECT_TRUE(std::isfinite(v));
}

// What is kept of the scales given to clips that are gone stays bounded: a script that
// keeps replacing a clip and scaling the new one does not grow it without end.
TEST(ScriptClipProperties, ScalesOfClipsGoneAreNotKeptForever) {
    Place mc;
    mc.characterId = 5;
    mc.name = "mc";
    ActionAssembler a;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "copy" + std::to_string(i);
        a.Push({"mc", name, 16385}).Op(op::CloneSprite);  // replaces the copy before
        a.Push({name, kXScale, 50}).Op(op::SetProperty);
    }
    a.Push({"copy1999", kXScale}).Op(op::GetProperty).Op(op::Trace);
    MovieBuilder m;
    m.version = 6;
    m.Add(DefineSprite(5, 1, {ShowFrame()}));
    m.Add(PlaceObject2(mc)).Add(DoAction(a)).Add(ShowFrame());
    auto movie = flashtest::RunMovie(m);
    EXPECT_LE(flash::ScriptStateOf(movie.state)->givenTransforms.size(), 2 * flash::kClipTableRoom);
    EXPECT_EQ(flashtest::Traced(m), "50\n");
}

}  // namespace

namespace {

// A size given to a clip with nothing in it collapses the clip, as the reference's division
// by its empty size does: what is drawn into it later shows and measures nothing. A clip
// with content is scaled as usual.
TEST(ScriptClipProperties, ASizeGivenToAnEmptyClipCollapsesIt) {
    auto call = [](ActionAssembler& a, const char* clip, const char* method, std::vector<PushItem> args) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
        a.Push({int(args.size()), clip}).Op(op::GetVariable).Push({method}).Op(op::CallMethod).Op(op::Pop);
    };
    auto square = [&](ActionAssembler& a, const char* clip) {
        call(a, clip, "beginFill", {0});
        call(a, clip, "moveTo", {0, 0});
        for (auto [x, y] : {std::pair{40, 0}, {40, 10}, {0, 10}, {0, 0}}) call(a, clip, "lineTo", {x, y});
    };
    auto size = [](ActionAssembler& a, const char* clip) {
        for (const char* p : {"_width", "_height"})
            a.Push({clip}).Op(op::GetVariable).Push({p}).Op(op::GetMember).Op(op::Trace);
    };
    ActionAssembler a;
    call(a, "_root", "createEmptyMovieClip", {"empty", 1});
    call(a, "_root", "createEmptyMovieClip", {"full", 2});
    a.Push({"empty"}).Op(op::GetVariable).Push({"_width", 20}).Op(op::SetMember);
    square(a, "empty");
    square(a, "full");
    a.Push({"full"}).Op(op::GetVariable).Push({"_width", 20}).Op(op::SetMember);
    size(a, "empty");
    size(a, "full");
    EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(a, 7)), "0\n0\n20\n10\n");
}

TEST(ScriptClipProperties, SizesReadBackInWholeTwips) {
    // A square of 1202 twips from -1 made 25 px high: its edges fall between twips.
    MovieBuilder m;
    m.Add(RectangleShape(1, 0, 0, 1202, 1202, {255, 0, 0, 255}));
    Matrix left;
    left.translateX = -1;
    left.translateY = -1;
    m.Add(DefineSprite(5, 1, {PlaceObject(1, 1, left), ShowFrame()}));
    Place mc;
    mc.characterId = 5;
    mc.name = "mc";
    ActionAssembler a;
    a.Push({"mc"}).Op(op::GetVariable).Push({"_height", 25}).Op(op::SetMember);
    a.Push({"mc"}).Op(op::GetVariable).Push({"_height"}).Op(op::GetMember).Push({25}).Op(op::Equals2).Op(op::Trace);
    m.Add(PlaceObject2(mc)).Add(DoAction(a)).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m), "true\n");
}

}  // namespace
