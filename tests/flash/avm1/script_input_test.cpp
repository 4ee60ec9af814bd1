// The mouse and keys in ActionScript 1/2 movies: button actions per transition, the
// characters of button states, clip events, handlers, listeners, Key and startDrag.
#include <gtest/gtest.h>

#include <tuple>

#include "flash/movie/action_reader.h"
#include "flash/movie/swf_records.h"
#include "script_test_util.h"

namespace {

using namespace swftest;
using flashtest::Clip;
using flashtest::RunMovie;
using flashtest::RunningMovie;
using flashtest::Var;
using flash::InputEvent;
namespace op = flash::op;
namespace bt = flash::button_transition;

constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kGreen{0, 255, 0, 255};
constexpr RGBA kBlue{0, 0, 255, 255};

// log = log + text, on the root whatever runs it.
ActionAssembler Log(const std::string& text) {
    ActionAssembler a;
    // The first "/:log" stays at the bottom as the name for SetVariable while the second is read
    // by GetVariable; Add2 then joins the old log and the text, so a log of "O" becomes "OP" after
    // Log("P"). The slash path reaches the root's variable even when a button or clip runs the
    // actions.
    a.Push({"/:log", "/:log"}).Op(op::GetVariable).Push({text}).Op(op::Add2).Op(op::SetVariable);
    return a;
}

void Mouse(RunningMovie& m, InputEvent::Kind kind, double px, double py) {
    InputEvent e{kind};
    // Positions are given in pixels and sent in twips, 20 to a pixel: 10 px becomes 200 twips,
    // inside the 1000-twip button square.
    e.x = px * 20;
    e.y = py * 20;
    m.runner->Input(m.state, e);
}

void Key(RunningMovie& m, InputEvent::Kind kind, uint16_t code, uint32_t ch) {
    InputEvent e{kind};
    // Code and character are sent apart, so one key code (65) can arrive as 'a' or as 'A'.
    e.keyCode = code;
    e.charCode = ch;
    m.runner->Input(m.state, e);
}

// A 100 x 100 px stage; button "b" at the top left, 50 px square: red up, green over, blue
// down, its hit area the up square. Each transition logs a letter.
MovieBuilder ButtonMovie(bool trackAsMenu = false) {
    MovieBuilder m;
    // 2000 twips a side is the 100 px stage; each rectangle below is 1000 twips, 50 px.
    m.frame = {0, 2000, 0, 2000};
    // The shapes take ids 1, 2 and 4 because 3 is the button, so Shown reports 1 for up, 2 for
    // over and 4 for down.
    m.Add(RectangleShape(1, 0, 0, 1000, 1000, kRed));
    m.Add(RectangleShape(2, 0, 0, 1000, 1000, kGreen));
    m.Add(RectangleShape(4, 0, 0, 1000, 1000, kBlue));
    // Each entry is transition flags, a key code and the action bytes. The entries with flags 0
    // react only to their key (13 or 'a'), and the "M" entry joins the two transitions a menu
    // button makes when a press comes from elsewhere.
    std::vector<ButtonCondAction> actions = {
        {bt::IdleToOverUp, 0, Log("O").Build()},      {bt::OverUpToIdle, 0, Log("U").Build()},
        {bt::OverUpToOverDown, 0, Log("P").Build()},  {bt::OverDownToOverUp, 0, Log("R").Build()},
        {bt::OverDownToOutDown, 0, Log("D").Build()}, {bt::OutDownToOverDown, 0, Log("V").Build()},
        {bt::OutDownToIdle, 0, Log("X").Build()},     {bt::IdleToOverDown | bt::OverDownToIdle, 0, Log("M").Build()},
        {0, 13, Log("E").Build()},                    {0, 'a', Log("a").Build()},
    };
    // The up record also carries HitTest, so the hit area is the red square at 0..50 px.
    m.Add(DefineButton2(3,
                        {{ButtonRecord::Up | ButtonRecord::HitTest, 1, 1, Matrix{}},
                         {ButtonRecord::Over, 2, 1, Matrix{}},
                         {ButtonRecord::Down, 4, 1, Matrix{}}},
                        actions, trackAsMenu));
    Place b;
    b.characterId = 3;
    b.depth = 1;
    b.name = "b";
    m.Add(PlaceObject2(b));
    // log starts as an empty string, so the first Log appends to "" and the first letter stands
    // alone.
    m.Add(DoAction(ActionAssembler().SetVar("log", std::string())));
    m.Add(ShowFrame());
    return m;
}

uint16_t Shown(const RunningMovie& m, const std::string& path) {
    const flash::DisplayObject* o = Clip(m.state, path);
    // The button shows one state record at a time, so its first child is that state's character; 0
    // means the clip is missing or shows nothing.
    return o && !o->children.empty() ? o->children.front().characterId : 0;
}

TEST(ScriptInput, ButtonRunsTheActionsOfEachTransitionAndShowsItsState) {
    RunningMovie m = RunMovie(ButtonMovie());
    struct Step {
        InputEvent::Kind kind;
        double x, y;
        const char* log;  // after the step
        uint16_t shown;   // the character the button shows
    } steps[] = {
        {InputEvent::MouseMove, 10, 10, "O", 2},      // roll over
        {InputEvent::MouseDown, 10, 10, "OP", 4},     // press
        {InputEvent::MouseMove, 80, 80, "OPD", 2},    // drag out: the over state
        {InputEvent::MouseMove, 20, 20, "OPDV", 4},   // drag back over
        {InputEvent::MouseUp, 20, 20, "OPDVR", 2},    // release
        {InputEvent::MouseMove, 80, 80, "OPDVRU", 1}, // roll out
        {InputEvent::MouseDown, 80, 80, "OPDVRU", 1}, // a press elsewhere is not the button's
        {InputEvent::MouseMove, 10, 10, "OPDVRU", 1}, // nor is dragging it over the button
        {InputEvent::MouseUp, 10, 10, "OPDVRUO", 2},  // once let go, the mouse is over it
        {InputEvent::MouseDown, 10, 10, "OPDVRUOP", 4},
        {InputEvent::MouseMove, 90, 90, "OPDVRUOPD", 2},
        {InputEvent::MouseUp, 90, 90, "OPDVRUOPDX", 1},  // release outside
    };
    // The steps share one movie and run in order, so each expected log is the one before plus at
    // most one letter; an unchanged log means that step fired no transition.
    for (const Step& s : steps) {
        Mouse(m, s.kind, s.x, s.y);
        EXPECT_EQ(Var(m.state, "log"), s.log) << s.x << "," << s.y;
        EXPECT_EQ(Shown(m, "b"), s.shown) << s.log;
    }
}

TEST(ScriptInput, MenuButtonsTakeAPressThatBeganElsewhere) {
    RunningMovie m = RunMovie(ButtonMovie(true));
    // With trackAsMenu the press at 80,80 still counts once the mouse reaches the button: moving
    // in logs "M" and shows the down state (4), moving out logs "M" again and shows up (1).
    Mouse(m, InputEvent::MouseDown, 80, 80);
    Mouse(m, InputEvent::MouseMove, 10, 10);
    EXPECT_EQ(Var(m.state, "log"), "M");
    EXPECT_EQ(Shown(m, "b"), 4);
    Mouse(m, InputEvent::MouseMove, 80, 80);
    EXPECT_EQ(Var(m.state, "log"), "MM");
    EXPECT_EQ(Shown(m, "b"), 1);
}

TEST(ScriptInput, KeyPressConditionsMatchNamedKeysAndCharacters) {
    RunningMovie m = RunMovie(ButtonMovie());
    const struct {
        uint16_t code;
        uint32_t ch;
        const char* log;
    } keys[] = {{13, 13, "E"}, {65, 'a', "Ea"}, {65, 'A', "Ea"}, {66, 'b', "Ea"}};
    for (const auto& k : keys) {
        Key(m, InputEvent::KeyDown, k.code, k.ch);
        // The log is checked only after both down and up, so a letter means one run per key.
        Key(m, InputEvent::KeyUp, k.code, k.ch);
        EXPECT_EQ(Var(m.state, "log"), k.log) << k.code;
    }
}

TEST(ScriptInput, FirstVersionButtonsActOnRelease) {
    MovieBuilder m;
    m.frame = {0, 2000, 0, 2000};
    m.Add(RectangleShape(1, 0, 0, 1000, 1000, kRed));
    // The first button version takes one action list with no transition flags; the test shows it
    // runs on the release over the button and not on the press.
    m.Add(DefineButton(3, {{ButtonRecord::Up | ButtonRecord::HitTest, 1, 1, Matrix{}}}, Log("R").Build()));
    m.Add(PlaceObject(3, 1, Matrix{}));
    m.Add(DoAction(ActionAssembler().SetVar("log", std::string()))).Add(ShowFrame());
    RunningMovie r = RunMovie(m);
    Mouse(r, InputEvent::MouseDown, 10, 10);
    EXPECT_EQ(Var(r.state, "log"), "");
    Mouse(r, InputEvent::MouseUp, 10, 10);
    EXPECT_EQ(Var(r.state, "log"), "R");
}

// Clip "c" (a 50 px square at 50,50 px) with the given clip events; 0x20000 (key press)
// bodies start with their key code.
MovieBuilder ClipMovie(const std::vector<std::pair<uint32_t, Bytes>>& events, const ActionAssembler& frame) {
    MovieBuilder m;
    m.frame = {0, 2000, 0, 2000};
    m.Add(RectangleShape(1, 0, 0, 1000, 1000, kRed));
    m.Add(DefineSprite(5, 1, {PlaceObject(1, 1, Matrix{}), ShowFrame()}));
    Place c;
    c.characterId = 5;
    c.depth = 1;
    c.name = "c";
    // 1000 twips moves the clip to 50,50 px, so it covers 50..100 px; a click at 10,10 misses it
    // and one at 70,70 hits it.
    c.matrix = Matrix::Translate(1000, 1000);
    c.clipActions = events;
    m.Add(PlaceObject2(c));
    ActionAssembler start;
    start.SetVar("log", std::string());
    // The log is set before the frame script, so handlers the frame script installs find an empty
    // log.
    m.Add(DoAction(start)).Add(DoAction(frame)).Add(ShowFrame());
    return m;
}

Bytes KeyPressBody(uint8_t key, const ActionAssembler& a) {
    // The key code byte comes first, followed by the actions that run when that key is pressed.
    Bytes b{key};
    Bytes rest = a.Build();
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

TEST(ScriptInput, ClipEventsHearTheMouseEverywhereAndPressesOnTheClip) {
    namespace ce = flash::clip_event;
    RunningMovie m = RunMovie(ClipMovie({{ce::MouseDown, Log("m").Build()},
                                         {ce::MouseUp, Log("u").Build()},
                                         {ce::Press, Log("p").Build()},
                                         {ce::Release, Log("r").Build()},
                                         {ce::KeyDown, Log("k").Build()},
                                         {ce::KeyUp, Log("K").Build()},
                                         {ce::KeyPress, KeyPressBody('x', Log("x"))}},
                                        ActionAssembler()));
    // At 10,10 the mouse is outside the clip, so only the broadcast mouse down and up log ("mu").
    Mouse(m, InputEvent::MouseDown, 10, 10);
    Mouse(m, InputEvent::MouseUp, 10, 10);
    EXPECT_EQ(Var(m.state, "log"), "mu") << "outside the clip only the broadcast events";
    // Inside the clip each broadcast event logs before its clip-specific one: down gives "mp" and
    // up gives "ur".
    Mouse(m, InputEvent::MouseDown, 70, 70);
    Mouse(m, InputEvent::MouseUp, 70, 70);
    EXPECT_EQ(Var(m.state, "log"), "mumpur");
    // KeyDown with 'x' logs "k" then the key-press body "x"; KeyUp logs "K"; KeyDown with 'y' logs
    // only "k" because the key-press body is for 'x'.
    Key(m, InputEvent::KeyDown, 88, 'x');
    Key(m, InputEvent::KeyUp, 88, 'x');
    Key(m, InputEvent::KeyDown, 89, 'y');
    EXPECT_EQ(Var(m.state, "log"), "mumpurkxKk");
}

// f = function () { body } as obj.name = f.
ActionAssembler SetHandler(const std::string& object, const std::string& name, const ActionAssembler& body) {
    ActionAssembler a;
    // DefineFunction with an empty name leaves the function on the stack above the object and
    // member name, so SetMember stores it as obj.name.
    a.Push({object}).Op(op::GetVariable).Push({name}).DefineFunction("", {}, body).Op(op::SetMember);
    return a;
}

TEST(ScriptInput, HandlersOfClipsRunAndEnabledFalseTurnsThemOff) {
    ActionAssembler frame;
    frame.Raw(SetHandler("c", "onPress", Log("P")).Body());
    frame.Raw(SetHandler("c", "onRelease", Log("R")).Body());
    frame.Raw(SetHandler("c", "onRollOver", Log("O")).Body());
    frame.Raw(SetHandler("c", "onRollOut", Log("U")).Body());
    frame.Raw(SetHandler("c", "onMouseDown", Log("m")).Body());
    RunningMovie m = RunMovie(ClipMovie({}, frame));
    // Rolling over logs "O"; the press logs the broadcast "m" before "P"; the release logs "R";
    // moving out logs "U"; the press at 10,10 logs only "m", giving "OmPRUm".
    Mouse(m, InputEvent::MouseMove, 70, 70);
    Mouse(m, InputEvent::MouseDown, 70, 70);
    Mouse(m, InputEvent::MouseUp, 70, 70);
    Mouse(m, InputEvent::MouseMove, 10, 10);
    Mouse(m, InputEvent::MouseDown, 10, 10);
    EXPECT_EQ(Var(m.state, "log"), "OmPRUm");

    ActionAssembler off;
    off.Push({"c"}).Op(op::GetVariable).Push({"enabled", false}).Op(op::SetMember);
    // The disabling assignment is appended after the handlers already in frame, so the second
    // movie has the same handlers with enabled set to false.
    frame.Raw(off.Body());
    RunningMovie disabled = RunMovie(ClipMovie({}, frame));
    Mouse(disabled, InputEvent::MouseMove, 70, 70);
    Mouse(disabled, InputEvent::MouseDown, 70, 70);
    EXPECT_EQ(Var(disabled.state, "log"), "m") << "only the broadcast onMouseDown";
}

TEST(ScriptInput, ListenersHearTheMouseAndKeysWithTheirPositionAndCodes) {
    // o.onMouseMove logs the root's _xmouse; o.onKeyDown logs the key's code, character and state.
    ActionAssembler move;
    move.Push({"/:log", "/:log"}).Op(op::GetVariable).Push({"_root"}).Op(op::GetVariable).Push({"_xmouse"});
    move.Op(op::GetMember).Op(op::Add2).Push({","}).Op(op::Add2).Op(op::SetVariable);
    ActionAssembler key;
    key.Push({"/:log", "/:log"}).Op(op::GetVariable);
    // Each call pushes its arguments, then their count, then the object and method name: 0
    // arguments for getCode and getAscii, and 65 with a count of 1 for isDown(65).
    key.Push({0, "Key"}).Op(op::GetVariable).Push({"getCode"}).Op(op::CallMethod).Op(op::Add2);
    key.Push({0, "Key"}).Op(op::GetVariable).Push({"getAscii"}).Op(op::CallMethod).Op(op::Add2);
    key.Push({65, 1, "Key"}).Op(op::GetVariable).Push({"isDown"}).Op(op::CallMethod).Op(op::Add2);
    key.Push({","}).Op(op::Add2).Op(op::SetVariable);
    ActionAssembler frame;
    // With a count of 0, NewObject calls the Object constructor with no arguments, and SetVariable
    // stores the result as o.
    frame.Push({"o", 0, "Object"}).Op(op::NewObject).Op(op::SetVariable);
    frame.Raw(SetHandler("o", "onMouseMove", move).Body());
    frame.Raw(SetHandler("o", "onKeyDown", key).Body());
    frame.Push({"o"}).Op(op::GetVariable).Push({1, "Mouse"}).Op(op::GetVariable).Push({"addListener"});
    // Pop drops addListener's return value so nothing is left on the stack.
    frame.Op(op::CallMethod).Op(op::Pop);
    frame.Push({"o"}).Op(op::GetVariable).Push({1, "Key"}).Op(op::GetVariable).Push({"addListener"});
    frame.Op(op::CallMethod).Op(op::Pop);
    RunningMovie m = RunMovie(ClipMovie({}, frame));
    Mouse(m, InputEvent::MouseMove, 30, 40);
    Key(m, InputEvent::KeyDown, 65, 'a');
    Key(m, InputEvent::KeyUp, 65, 'a');
    Key(m, InputEvent::KeyDown, 37, 0);
    // The move to 30,40 logs "30,"; KeyDown 65 'a' logs 65, 97 and true; KeyUp logs nothing
    // because o has no onKeyUp; KeyDown 37 with character 0 logs 37, 0 and false, since 65 is up
    // again.
    EXPECT_EQ(Var(m.state, "log"), "30,6597true,370false,");
}

TEST(ScriptInput, StartDragFollowsTheMouseWithinItsRectangle) {
    // The clip stands at 50,50 px and the mouse at 0,0 when the drag begins.
    const struct {
        bool lockCenter, constrained;
        double x, y;
        const char* pos;  // _x,_y after the mouse moved there
    } cases[] = {
        {true, true, 30, 40, "30,40"},
        {true, true, 90, 5, "60,10"},    // held to the rectangle 10..60 x 10..60
        {false, false, 5, 10, "55,60"},  // kept at its distance from the mouse
    };
    for (const auto& c : cases) {
        ActionAssembler frame;
        // Arguments are pushed in reverse, so the clip gets startDrag(lockCenter, 10, 10, 60, 60)
        // with a count of 5, or startDrag(lockCenter) with a count of 1.
        if (c.constrained) frame.Push({60, 60, 10, 10, c.lockCenter, 5, "c"});
        else frame.Push({c.lockCenter, 1, "c"});
        frame.Op(op::GetVariable).Push({"startDrag"}).Op(op::CallMethod).Op(op::Pop);
        RunningMovie m = RunMovie(ClipMovie({}, frame));
        Mouse(m, InputEvent::MouseMove, c.x, c.y);
        const flash::DisplayObject* clip = Clip(m.state, "c");
        ASSERT_TRUE(clip);
        // tx and ty are in twips; dividing by 20 and truncating gives whole pixels, such as 1200
        // twips becoming 60.
        EXPECT_EQ(std::to_string(int(clip->matrix.tx / 20)) + "," + std::to_string(int(clip->matrix.ty / 20)), c.pos)
            << c.lockCenter << " " << c.x << "," << c.y;
    }
}

TEST(ScriptInput, DropTargetNamesTheClipUnderTheDraggedOne) {
    // "t" a 50 px square at 0,0 below "c" (ClipMovie's, at 50,50); c follows the mouse's
    // moves, and each move logs c._droptarget.
    MovieBuilder m;
    m.frame = {0, 2000, 0, 2000};
    m.Add(RectangleShape(1, 0, 0, 1000, 1000, kRed));
    m.Add(DefineSprite(5, 1, {PlaceObject(1, 1, Matrix{}), ShowFrame()}));
    // "t" is placed at depth 1 and "c" at depth 2, so c lies above t.
    for (const auto& [depth, name, x] : {std::tuple{1, "t", 0}, std::tuple{2, "c", 1000}}) {
        Place p;
        p.characterId = 5;
        p.depth = static_cast<uint16_t>(depth);
        p.name = name;
        p.matrix = Matrix::Translate(x, x);
        m.Add(PlaceObject2(p));
    }
    ActionAssembler log;
    log.Push({"/:log", "/:log"}).Op(op::GetVariable).Push({"c"}).Op(op::GetVariable).Push({"_droptarget"});
    log.Op(op::GetMember).Op(op::Add2).Push({","}).Op(op::Add2).Op(op::SetVariable);
    ActionAssembler frame;
    frame.SetVar("log", std::string());
    frame.Push({"o", 0, "Object"}).Op(op::NewObject).Op(op::SetVariable);
    frame.Raw(SetHandler("o", "onMouseMove", log).Body());
    frame.Push({"o"}).Op(op::GetVariable).Push({1, "Mouse"}).Op(op::GetVariable).Push({"addListener"});
    frame.Op(op::CallMethod).Op(op::Pop);
    // startDrag(true) locks c's origin to the mouse: at 10,10 c covers 10..60 px and overlaps t
    // (0..50), giving "/t"; at 80,80 it overlaps nothing, giving an empty string.
    frame.Push({true, 1, "c"}).Op(op::GetVariable).Push({"startDrag"}).Op(op::CallMethod).Op(op::Pop);
    m.Add(DoAction(frame)).Add(ShowFrame());
    RunningMovie r = RunMovie(m);
    Mouse(r, InputEvent::MouseMove, 10, 10);
    Mouse(r, InputEvent::MouseMove, 80, 80);
    EXPECT_EQ(Var(r.state, "log"), "/t,,");
}

}  // namespace
