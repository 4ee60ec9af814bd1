// Classes for what the converter never does (menus, printing, connections): scripts still
// build, read and copy their objects as in the reference player.
#include <gtest/gtest.h>

#include <functional>

#include "flash/avm1/script_test_util.h"

using namespace swftest;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

// trace(variable.a.b...).
A& TracePath(A& a, const char* variable, std::initializer_list<const char*> members) {
    // Pushes the variable's name and reads it, then for each member pushes its name and replaces
    // the object on the stack with that member, so only the last value reaches Trace.
    a.Push({variable}).Op(op::GetVariable);
    for (const char* m : members) a.Push({m}).Op(op::GetMember);
    return a.Op(op::Trace);
}

// Builds variable = new type(args...): the arguments are pushed last first so the first one lies
// nearest the count, then the count and class name go on top for NewObject, whose result
// SetVariable stores under the name pushed first.
A& New(A& a, const char* variable, const char* type, std::vector<PushItem> args = {}) {
    a.Push({variable});
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
    return a.Push({int(args.size()), type}).Op(op::NewObject).Op(op::SetVariable);
}

// variable = of.method()
A& CallInto(A& a, const char* variable, const char* of, const char* method) {
    // The variable name goes in first so it waits under the call for SetVariable; 0 is the
    // argument count that CallMethod pops after the object and the method name.
    a.Push({variable, 0, of}).Op(op::GetVariable).Push({method}).Op(op::CallMethod);
    return a.Op(op::SetVariable);
}

// One scripted case: what labels a failure, version is the SWF version of the one-frame movie,
// body writes the actions, and expected is the whole traced output with a newline after each
// trace.
struct Case {
    const char* what;
    uint8_t version;
    std::function<void(A&)> body;
    std::string expected;
};

TEST(QuietClasses, BehaveAsScriptsSeeThem) {
    std::vector<Case> cases = {
        {"a copied menu keeps the built-in settings", 8,
         [](A& a) {
             New(a, "m", "ContextMenu");
             // Sets m.builtInItems.play to false before copying, so the copy must carry the
             // changed flag while the untouched zoom stays true.
             a.Push({"m"}).Op(op::GetVariable).Push({"builtInItems"}).Op(op::GetMember);
             a.Push({"play", false}).Op(op::SetMember);
             CallInto(a, "n", "m", "copy");
             TracePath(a, "n", {"builtInItems", "play"});
             TracePath(a, "n", {"builtInItems", "zoom"});
         },
         "false\ntrue\n"},
        {"each menu has its own built-in items", 8,
         [](A& a) {
             New(a, "m", "ContextMenu");
             a.Push({"m"}).Op(op::GetVariable).Push({"builtInItems"}).Op(op::GetMember);
             a.Push({"play", false}).Op(op::SetMember);
             // Assigns a second menu to the same variable; its play reading true shows that the
             // false written into the first menu's builtInItems is not shared.
             New(a, "m", "ContextMenu");
             TracePath(a, "m", {"builtInItems", "play"});
         },
         "true\n"},
        {"hideBuiltInItems turns them all off", 8,
         [](A& a) {
             New(a, "m", "ContextMenu");
             // Calls m.hideBuiltInItems() with no arguments and drops its result.
             a.Push({0, "m"}).Op(op::GetVariable).Push({"hideBuiltInItems"}).Op(op::CallMethod).Op(op::Pop);
             TracePath(a, "m", {"builtInItems", "save"});
         },
         "false\n"},
        {"a copy's custom items are copies made at the time", 8,
         [](A& a) {
             New(a, "m", "ContextMenu");
             New(a, "i", "ContextMenuItem", {"Caption"});
             // Calls m.customItems.push(i): i is the single argument, lying under the count 1 and
             // the array.
             a.Push({"i"}).Op(op::GetVariable).Push({1, "m"}).Op(op::GetVariable).Push({"customItems"});
             a.Op(op::GetMember).Push({"push"}).Op(op::CallMethod).Op(op::Pop);
             CallInto(a, "n", "m", "copy");
             TracePath(a, "n", {"customItems", "0", "caption"});
             a.Push({"n"}).Op(op::GetVariable).Push({"customItems"}).Op(op::GetMember).Push({"0"}).Op(op::GetMember);
             // Strict comparison of the copy's first item with i is expected to be false: the copy
             // holds a new item with the same caption, and its enabled reads true.
             a.Push({"i"}).Op(op::GetVariable).Op(op::StrictEquals).Op(op::Trace);
             TracePath(a, "n", {"customItems", "0", "enabled"});
         },
         "Caption\nfalse\ntrue\n"},
        {"PrintJob's page sizes are read-only and its methods wait for SWF 7", 6,
         [](A& a) {
             New(a, "p", "PrintJob");
             // Writing 500 to pageWidth is expected to leave it at 0; at SWF 6 start reads
             // undefined, while the object still traces as [type Object].
             a.Push({"p"}).Op(op::GetVariable).Push({"pageWidth", 500}).Op(op::SetMember);
             TracePath(a, "p", {"pageWidth"});
             a.Push({"p"}).Op(op::GetVariable).Push({"start"}).Op(op::GetMember).Op(op::TypeOf).Op(op::Trace);
             a.Push({"p"}).Op(op::GetVariable).Op(op::Trace);
         },
         "0\nundefined\n[type Object]\n"},
        {"PrintJob's methods from SWF 7", 7,
         [](A& a) {
             New(a, "p", "PrintJob");
             a.Push({"p"}).Op(op::GetVariable).Push({"start"}).Op(op::GetMember).Op(op::TypeOf).Op(op::Trace);
         },
         "function\n"},
        {"TextSnapshot's methods are listed by for..in; made of no clip, they answer nothing", 6,
         [](A& a) {
             // Calls TextSnapshot.prototype.isPropertyEnumerable("getText"), with the name pushed
             // first as the one argument.
             a.Push({"getText", 1, "TextSnapshot"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember);
             a.Push({"isPropertyEnumerable"}).Op(op::CallMethod).Op(op::Trace);
             New(a, "t", "TextSnapshot");
             // t was made with no clip, so getCount is expected to answer undefined.
             a.Push({0, "t"}).Op(op::GetVariable).Push({"getCount"}).Op(op::CallMethod).Op(op::Trace);
         },
         "true\nundefined\n"},
        {"getTextSnapshot builds with whatever _global.TextSnapshot is then, given the clip", 8,
         [](A& a) {
             a.Push({0, "_root"}).Op(op::GetVariable).Push({"getTextSnapshot"}).Op(op::CallMethod);
             // The first getTextSnapshot result is expected to be an instance of the built-in
             // TextSnapshot.
             a.Push({"TextSnapshot"}).Op(op::GetVariable).Op(op::InstanceOf).Op(op::Trace);
             a.Push({"_global"}).Op(op::GetVariable).Push({"TextSnapshot"});
             // Replaces _global.TextSnapshot with a function that traces its argument; the second
             // getTextSnapshot call must construct through it and pass the root, which traces as
             // _level0.
             a.DefineFunction("", {"clip"}, A().Push({"clip"}).Op(op::GetVariable).Op(op::Trace));
             a.Op(op::SetMember);
             a.Push({0, "_root"}).Op(op::GetVariable).Push({"getTextSnapshot"}).Op(op::CallMethod).Op(op::Pop);
         },
         "true\n_level0\n"},
        {"ExternalInterface writes values as the host's XML and reads its entities back", 8,
         [](A& a) {
             // Calls flash.external.ExternalInterface[method] with count arguments; the caller
             // lists them already reversed, last argument first.
             auto call = [&](const char* method, std::initializer_list<PushItem> argsReversed, int count) -> A& {
                 a.Push(argsReversed).Push({count, "flash"}).Op(op::GetVariable).Push({"external"}).Op(op::GetMember);
                 return a.Push({"ExternalInterface"}).Op(op::GetMember).Push({method}).Op(op::CallMethod);
             };
             // [[], true, ""] written whole, as call arguments and as an object
             for (const char* method : {"_toXML", "_argumentsToXML"}) {
                 // Builds [[], true, ""]: InitArray takes its first element from the top, so the
                 // empty array pushed last becomes element 0 and the empty string element 2. The
                 // expected output writes that string as null, and _argumentsToXML writes only
                 // elements 1 and 2, without property ids.
                 a.Push({"", true, 0}).Op(op::InitArray).Push({3}).Op(op::InitArray);
                 a.Push({1, "flash"}).Op(op::GetVariable).Push({"external"}).Op(op::GetMember);
                 a.Push({"ExternalInterface"}).Op(op::GetMember).Push({method}).Op(op::CallMethod).Op(op::Trace);
             }
             // {"a&": "<'\">"}: the name goes in as it is, the text escaped
             a.Push({"a&", "<'\">", 1}).Op(op::InitObject).Push({1, "flash"}).Op(op::GetVariable);
             a.Push({"external"}).Op(op::GetMember).Push({"ExternalInterface"}).Op(op::GetMember);
             a.Push({"_toXML"}).Op(op::CallMethod).Op(op::Trace);
             call("_toXML", {-2.5}, 1).Op(op::Trace);
             // The expected result decodes one level of lowercase named entities only: &amp;gt;
             // becomes &gt; and &lt; becomes <, while &Amp; and &#x20; stay as written; an empty
             // input traces null.
             call("_unescapeXML", {"&amp;gt;&Amp;&lt;&#x20;"}, 1).Op(op::Trace);
             call("_unescapeXML", {""}, 1).Op(op::Trace);
         },
         "<array><property id=\"0\"><array></array></property><property id=\"1\"><true/></property>"
         "<property id=\"2\"><string>null</string></property></array>\n"
         "<arguments><true/><string>null</string></arguments>\n"
         "<object><property id=\"a&\"><string>&lt;&apos;&quot;&gt;</string></property></object>\n"
         "<number>-2.5</number>\n&gt;&Amp;<&#x20;\nnull\n"},
        {"FileReferenceList.browse checks its filters", 8,
         [](A& a) {
             // One filter object: the name/value items for InitObject and how many pairs they
             // make.
             struct Filter {
                 std::vector<PushItem> pairs;  // name, value, ... as InitObject takes them
                 int count;
             };
             // Pushes the filters last first so that InitArray, taking its first element from the
             // top, keeps their order, and leaves the array on the stack.
             auto list = [&](std::initializer_list<Filter> filters) {
                 for (auto it = std::rbegin(filters); it != std::rend(filters); ++it) {
                     for (const PushItem& p : it->pairs) a.Push({p});
                     a.Push({it->count}).Op(op::InitObject);
                 }
                 a.Push({int(filters.size())}).Op(op::InitArray);
             };
             auto call = [&] {
                 // Calls l.browse with whatever the previous step left on the stack as its one
                 // argument and traces the answer.
                 a.Push({1, "l"}).Op(op::GetVariable).Push({"browse"}).Op(op::CallMethod).Op(op::Trace);
             };
             a.Push({"l", 0, "flash"}).Op(op::GetVariable).Push({"net"}).Op(op::GetMember);
             // l = new flash.net.FileReferenceList() with no arguments, made through NewMethod on
             // the flash.net object.
             a.Push({"FileReferenceList"}).Op(op::NewMethod).Op(op::SetVariable);
             // Only a filter with a nonempty description and an extension is expected to pass; an
             // empty list, an empty description, a missing description and a bare string all
             // answer false.
             list({{{"description", "Text", "extension", "*.txt"}, 2}});
             call();
             list({});
             call();
             list({{{"description", "", "extension", "*.txt"}, 2}});
             call();
             list({{{"extension", "*.txt"}, 1}});
             call();
             a.Push({"*.txt"});
             call();
         },
         "true\nfalse\nfalse\nfalse\nfalse\n"},
        {"Selection: listeners hear focus changes, and the selection is set, read and replaced", 8,
         [](A& a) {
             // createTextField("t", 1, 0, 0, 100, 20): the six arguments are pushed last first.
             a.Push({20, 100, 0, 0, 1, "t", 6, "createTextField"}).Op(op::CallFunction).Op(op::Pop);
             a.Push({"t"}).Op(op::GetVariable).Push({"text", "Input text"}).Op(op::SetMember);
             New(a, "l", "Object");
             a.Push({"l"}).Op(op::GetVariable).Push({"onSetFocus"});
             // The listener's onSetFocus traces only its second parameter, the newly focused
             // field, so setFocus(t) traces _level0.t.
             a.DefineFunction("", {"from", "to"}, A().Push({"to"}).Op(op::GetVariable).Op(op::Trace));
             a.Op(op::SetMember);
             a.Push({"l"}).Op(op::GetVariable).Push({1, "Selection"}).Op(op::GetVariable);
             a.Push({"addListener"}).Op(op::CallMethod).Op(op::Pop);
             // Calls Selection[method](args...), pushing the arguments last first, and leaves the
             // answer on the stack.
             auto call = [&](const char* method, std::vector<PushItem> args) -> A& {
                 for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
                 return a.Push({int(args.size()), "Selection"}).Op(op::GetVariable).Push({method}).Op(op::CallMethod);
             };
             a.Push({"t"}).Op(op::GetVariable).Push({1, "Selection"}).Op(op::GetVariable);
             a.Push({"setFocus"}).Op(op::CallMethod).Op(op::Pop);
             // Read right after setFocus and before any setSelection, the begin index is expected
             // to be -1.
             call("getBeginIndex", {}).Op(op::Trace);
             // setSelection(5, 2): with the end before the start, the expected reads give begin 2,
             // end 5 and the caret at 2, the second argument.
             call("setSelection", {5, 2}).Op(op::Pop);
             for (const char* m : {"getBeginIndex", "getEndIndex", "getCaretIndex"}) call(m, {}).Op(op::Trace);
             // t.replaceSel("X") replaces characters 2 to 5 of "Input text", that is "put", giving
             // "InX text" with the caret after the X at 3.
             a.Push({"X", 1, "t"}).Op(op::GetVariable).Push({"replaceSel"}).Op(op::CallMethod).Op(op::Pop);
             TracePath(a, "t", {"text"});
             call("getCaretIndex", {}).Op(op::Trace);
         },
         "_level0.t\n-1\n2\n5\n2\nInX text\n3\n"},
        {"LocalConnection's methods cannot be deleted", 8,
         [](A& a) {
             a.Push({"LocalConnection"}).Op(op::GetVariable).Push({"prototype"}).Op(op::GetMember);
             // delete on the prototype's connect is expected to answer false.
             a.Push({"connect"}).Op(op::Delete).Op(op::Trace);
         },
         "false\n"},
    };
    // Each case gets a fresh assembler and runs as a one-frame movie of its own SWF version; its
    // what names any mismatch.
    for (const Case& c : cases) {
        A a;
        c.body(a);
        EXPECT_EQ(flashtest::Traced(flashtest::OneFrame(a, c.version)), c.expected) << c.what;
    }
}

// A snapshot holds the static text of the clip's own children as it was when made: it
// outlives the clip.
TEST(TextSnapshot, HoldsTheStaticTextOfTheClipsChildren) {
    ShapeBuilder box(3);
    box.Fill1(1).MoveTo(0, -512).LineTo(512, -512).LineTo(512, 0).LineTo(0, 0).LineTo(0, -512);
    A a;
    // s = new TextSnapshot(_root), with one argument.
    a.Push({"s", "_root"}).Op(op::GetVariable).Push({1, "TextSnapshot"}).Op(op::NewObject).Op(op::SetVariable);
    // inner is made from clip c, whose only child is text 8, before c is removed.
    a.Push({"inner", "c"}).Op(op::GetVariable).Push({1, "TextSnapshot"}).Op(op::NewObject).Op(op::SetVariable);
    // c.swapDepths(10) moves the timeline-placed clip to depth 10 before removeMovieClip takes it
    // away.
    a.Push({10, 1, "c"}).Op(op::GetVariable).Push({"swapDepths"}).Op(op::CallMethod).Op(op::Pop);
    a.Push({0, "c"}).Op(op::GetVariable).Push({"removeMovieClip"}).Op(op::CallMethod).Op(op::Pop);
    // inner.getText(0, 9) is still expected to give "A", text 8's single glyph, after its clip is
    // gone.
    a.Push({9, 0, 2, "inner"}).Op(op::GetVariable).Push({"getText"}).Op(op::CallMethod).Op(op::Trace);
    // getCount of the root's snapshot counts the three glyphs of text 7 only, not those inside c.
    a.Push({0, "s"}).Op(op::GetVariable).Push({"getCount"}).Op(op::CallMethod).Op(op::Trace);
    // Spans as (start, end): 0 to 100 gives all three characters, 1 to 3 the last two, an end
    // before the start gives nothing, and a negative start reads from 0, so -5 to 2 gives the
    // first two.
    for (std::pair<int, int> span : {std::pair{0, 100}, {1, 3}, {3, 1}, {-5, 2}}) {
        a.Push({span.second, span.first, 2, "s"}).Op(op::GetVariable).Push({"getText"}).Op(op::CallMethod);
        a.Op(op::Trace);
    }
    // findText(0, "b", false) finds the B at 0 ignoring case; with caseSensitive true the same
    // search answers -1.
    a.Push({false, "b", 0, 3, "s"}).Op(op::GetVariable).Push({"findText"}).Op(op::CallMethod).Op(op::Trace);
    a.Push({true, "b", 0, 3, "s"}).Op(op::GetVariable).Push({"findText"}).Op(op::CallMethod).Op(op::Trace);
    MovieBuilder m;
    m.version = 8;
    // Three identical square glyphs mapped to 'A', 'B' and U+4E2D.
    m.Add(DefineFont2(5, "Boxy", {box, box, box}, {'A', 'B', 0x4E2D}));
    // Text 7 uses glyph indices 1, 0 and 2, which read as B, A, U+4E2D.
    m.Add(DefineText(7, {0, 2000, 0, 400}, 5, 240, RGBA{0, 0, 0, 255}, 0, 300, {{1, 200}, {0, 200}, {2, 200}}));
    m.Add(DefineText(8, {0, 2000, 0, 400}, 5, 240, RGBA{0, 0, 0, 255}, 0, 300, {{0, 200}}));
    Place inText;
    inText.characterId = 8;
    m.Add(DefineSprite(9, 1, {PlaceObject2(inText), ShowFrame()}));
    Place text, clip;
    text.characterId = 7;
    clip.characterId = 9;
    clip.depth = 2;
    clip.name = "c";
    // Text 7 and clip c are placed on the root's timeline before the action runs in the same
    // frame.
    m.Add(PlaceObject2(text)).Add(PlaceObject2(clip)).Add(DoAction(a)).Add(ShowFrame());
    EXPECT_EQ(flashtest::Traced(m), "A\n3\nBA\u4E2D\nA\u4E2D\n\nBA\n0\n-1\n");
}

}  // namespace
