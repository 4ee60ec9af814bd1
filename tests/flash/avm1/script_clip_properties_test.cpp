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

constexpr int kX = 0, kXScale = 2, kYScale = 3, kAlpha = 6, kVisible = 7, kRotation = 10;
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetThenRead(c.version, c.property, c.start, c.value), std::string(c.traced) + "\n") << c.name;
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
