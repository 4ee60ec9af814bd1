// XML and XMLNode: documents read from text, trees edited by scripts and written back,
// checked through what one-frame movies trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash/avm1/script_test_util.h"
#include "flash/movie/action_reader.h"

using namespace swftest;
using flashtest::Traced;
namespace op = flash::op;

namespace {

using A = ActionAssembler;

// Leaves the value of a dotted path ("x.childNodes.0.nodeName") on the stack.
A& Get(A& a, const std::string& path) {
    size_t start = 0;
    bool first = true;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (first) {
            a.Push({part}).Op(op::GetVariable);
        } else if (!part.empty() && part.find_first_not_of("0123456789") == std::string::npos) {
            a.Push({std::stoi(part)}).Op(op::GetMember);
        } else {
            a.Push({part}).Op(op::GetMember);
        }
        first = false;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return a;
}

A& Trace(A& a, const std::string& path) { return Get(a, path).Op(op::Trace); }

// path.method(args) with the result left on the stack; string args name variables when
// they start with '$'.
A& Call(A& a, const std::string& path, const char* method, std::vector<PushItem> args = {}) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        if (const char* const* s = std::get_if<const char*>(&*it); s && (*s)[0] == '$') Get(a, *s + 1);
        else a.Push({*it});
    }
    a.Push({static_cast<int>(args.size())});
    Get(a, path);
    return a.Push({method}).Op(op::CallMethod);
}

// var name = new ctor(args)
A& New(A& a, const char* name, const char* ctor, std::vector<PushItem> args) {
    a.Push({name});
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
    return a.Push({static_cast<int>(args.size()), ctor}).Op(op::NewObject).Op(op::DefineLocal);
}

A& Set(A& a, const std::string& path, const std::string& member, PushItem value) {
    Get(a, path).Push({member, value});
    return a.Op(op::SetMember);
}

std::string Play(const A& a, int frames = 1) { return Traced(flashtest::OneFrame(a, 8), frames); }

// A document read from text and written back, with the reader's status.
TEST(ScriptXml, ReadsAndWritesDocuments) {
    struct Case {
        const char* text;
        bool ignoreWhite;
        const char* written;
        int status;
    };
    const Case cases[] = {
        {"<a></a>", false, "<a />", 0},
        {"<a x=\"1\" y='2'>t</a>", false, "<a x=\"1\" y=\"2\">t</a>", 0},
        {"<a>&lt;&amp;&quot;&apos;&#65;</a>", false, "<a>&lt;&amp;&quot;&apos;A</a>", 0},
        {"<a><![CDATA[<b>]]></a>", false, "<a>&lt;b&gt;</a>", 0},
        {"<a><!-- note --><b/></a>", false, "<a><b /></a>", 0},
        {"<a> <b/> </a>", false, "<a> <b /> </a>", 0},
        {"<a> <b/> </a>", true, "<a><b /></a>", 0},
        {"<?xml version=\"1.0\"?><!DOCTYPE d><a/>", false, "<?xml version=\"1.0\"?><!DOCTYPE d><a />", 0},
        {"<a><b></a>", false, "<a><b /></a>", -9},
        {"</a>", false, "", -10},
        {"<a x=\"1></a>", false, "<a x=\"1&gt;&lt;/a&gt;\" />", -8},
        {"<a><!-- open", false, "<a />", -5},
        {"text only", false, "text only", 0},
    };
    for (const Case& c : cases) {
        A a;
        New(a, "x", "XML", {});
        Set(a, "x", "ignoreWhite", c.ignoreWhite);
        Call(a, "x", "parseXML", {c.text}).Op(op::Pop);
        Trace(a, "x");
        Trace(a, "x.status");
        EXPECT_EQ(Play(a), std::string(c.written) + "\n" + std::to_string(c.status) + "\n") << c.text;
    }
}

TEST(ScriptXml, NodesAnswerWhatTheyAre) {
    A a;
    New(a, "x", "XML", {"<p:a xmlns:p=\"urn:p\" id=\"k\">t</p:a>"});
    for (const char* path : {"x.nodeType", "x.nodeName", "x.nodeValue", "x.firstChild.nodeType", "x.firstChild.nodeName",
                             "x.firstChild.localName", "x.firstChild.prefix", "x.firstChild.namespaceURI",
                             "x.firstChild.firstChild.nodeType", "x.firstChild.firstChild.nodeName",
                             "x.firstChild.firstChild.nodeValue", "x.firstChild.attributes.id", "x.parentNode",
                             "x.firstChild.nextSibling", "x.docTypeDecl"})
        Trace(a, path);
    Call(a, "x.firstChild.firstChild", "getNamespaceForPrefix", {"p"}).Op(op::Trace);
    Call(a, "x.firstChild", "getPrefixForNamespace", {"urn:p"}).Op(op::Trace);
    Call(a, "x.firstChild", "getNamespaceForPrefix", {"q"}).Op(op::Trace);
    Get(a, "x.idMap.k");
    Get(a, "x.firstChild").Op(op::StrictEquals).Op(op::Trace);
    EXPECT_EQ(Play(a), "1\nnull\nnull\n1\np:a\na\np\nurn:p\n3\nnull\nt\nk\nnull\nnull\nundefined\n"
                      "urn:p\np\nnull\ntrue\n");
}

// new XMLNode makes a node only when given both a type and a name or text.
TEST(ScriptXml, NodeConstructorNeedsTypeAndText) {
    A a;
    New(a, "none", "XMLNode", {});
    New(a, "typeOnly", "XMLNode", {1});
    New(a, "element", "XMLNode", {1, "e"});
    New(a, "text", "XMLNode", {3, "a&b"});
    for (const char* path : {"none.nodeType", "typeOnly.nodeType", "element.nodeType", "text.nodeType", "element",
                             "text", "text.nodeName"})
        Trace(a, path);
    EXPECT_EQ(Play(a), "undefined\nundefined\n1\n3\n<e />\na&amp;b\nnull\n");
}

// appendChild and insertBefore move a node out of its old parent; a node never goes below
// itself, and a node already among the children stays where it is.
TEST(ScriptXml, EditsKeepOneParentAndNoLoops) {
    struct Case {
        const char* name;
        A edit;
        const char* want;
    };
    auto edit = [](auto build) {
        A a;
        New(a, "x", "XML", {"<a><b/></a><c/>"});
        build(a);
        Trace(a, "x");
        return a;
    };
    const Case cases[] = {
        {"append moves from the old parent", edit([](A& a) { Call(a, "x.lastChild", "appendChild", {"$x.firstChild.firstChild"}).Op(op::Pop); }),
         "<a /><c><b /></c>\n"},
        {"append of an ancestor is refused", edit([](A& a) { Call(a, "x.firstChild.firstChild", "appendChild", {"$x.firstChild"}).Op(op::Pop); }),
         "<a><b /></a><c />\n"},
        {"append of itself is refused", edit([](A& a) { Call(a, "x.firstChild", "appendChild", {"$x.firstChild"}).Op(op::Pop); }),
         "<a><b /></a><c />\n"},
        {"append of a child already there changes nothing", edit([](A& a) { Call(a, "x", "appendChild", {"$x.firstChild"}).Op(op::Pop); }),
         "<a><b /></a><c />\n"},
        {"insertBefore moves before the given child", edit([](A& a) { Call(a, "x", "insertBefore", {"$x.firstChild.firstChild", "$x.firstChild"}).Op(op::Pop); }),
         "<b /><a /><c />\n"},
        {"insertBefore a node of another parent is refused", edit([](A& a) { Call(a, "x", "insertBefore", {"$x.lastChild", "$x.firstChild.firstChild"}).Op(op::Pop); }),
         "<a><b /></a><c />\n"},
        {"removeNode detaches", edit([](A& a) { Call(a, "x.firstChild", "removeNode").Op(op::Pop); }), "<c />\n"},
        {"nodeName set to undefined is kept", edit([](A& a) { Set(a, "x.lastChild", "nodeName", Undefined{}); }), "<a><b /></a><c />\n"},
        {"a named document writes as an element", edit([](A& a) { Set(a, "x", "nodeName", "d"); }), "<d><a><b /></a><c /></d>\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Play(c.edit), c.want) << c.name;
}

TEST(ScriptXml, CloneCopiesDeepOrShallowAndStandsAlone) {
    A a;
    New(a, "x", "XML", {"<a k=\"v\"><b>t</b></a>"});
    a.Push({"deep"});
    Call(a, "x.firstChild", "cloneNode", {true}).Op(op::DefineLocal);
    a.Push({"flat"});
    Call(a, "x.firstChild", "cloneNode", {false}).Op(op::DefineLocal);
    Set(a, "deep.firstChild.firstChild", "nodeValue", "u");
    for (const char* path : {"deep", "flat", "x", "deep.parentNode"}) Trace(a, path);
    EXPECT_EQ(Play(a), "<a k=\"v\"><b>u</b></a>\n<a k=\"v\" />\n<a k=\"v\"><b>t</b></a>\nnull\n");
}

TEST(ScriptXml, CreatedNodesAndIdsFromLaterTexts) {
    A a;
    New(a, "x", "XML", {"<a id=\"one\"/>"});
    a.Push({"e"});
    Call(a, "x", "createElement", {"e"}).Op(op::DefineLocal);
    Call(a, "e", "appendChild", {"$t"}).Op(op::Pop);  // t does not exist yet: nothing happens
    a.Push({"t"});
    Call(a, "x", "createTextNode", {"a<b"}).Op(op::DefineLocal);
    Call(a, "e", "appendChild", {"$t"}).Op(op::Pop);
    Trace(a, "e");
    Call(a, "x", "parseXML", {"<b id=\"two\"/>"}).Op(op::Pop);
    Trace(a, "x.idMap.one.nodeName");
    Trace(a, "x.idMap.two.nodeName");
    EXPECT_EQ(Play(a), "<e>a&lt;b</e>\na\nb\n");
}

// for..in lists only what the script put on a document, not the state the document keeps.
TEST(ScriptXml, DocumentStateIsNotEnumerated) {
    A a;
    New(a, "x", "XML", {"<?xml version=\"1.0\"?><!DOCTYPE d><a id=\"i\"/>"});
    Call(a, "x", "load", {"u"}).Op(op::Pop);
    Set(a, "x", "own", 1);
    Get(a, "x").Op(op::Enumerate2);
    a.Label("next").StoreRegister(0).Push({Null{}}).Op(op::Equals2).If("done");
    a.Push({Reg{0}}).Op(op::Trace).Jump("next");
    a.Label("done");
    Trace(a, "x.status");
    Trace(a, "x.xmlDecl");
    EXPECT_EQ(Play(a), "own\n0\n<?xml version=\"1.0\"?>\n");
}

// Nothing is fetched: load answers onLoad(false) on the next frame through onData.
TEST(ScriptXml, LoadFailsOffline) {
    A handler;
    handler.Push({"onLoad"}).Op(op::Trace);
    handler.Push({"ok"}).Op(op::GetVariable).Op(op::Trace);
    A a;
    New(a, "x", "XML", {});
    Get(a, "x").Push({"onLoad"}).DefineFunction("", {"ok"}, handler).Op(op::SetMember);
    Call(a, "x", "load", {"http://example.invalid/a.xml"}).Op(op::Trace);
    Trace(a, "x.loaded");
    EXPECT_EQ(Play(a, 3), "true\nfalse\nonLoad\nfalse\n");
}

// Trees deeper than any native stack: reading stops at its depth limit, and scripts may
// build deeper ones that still write, copy and collect.
TEST(ScriptXml, DeepTreesNeitherCrashNorRecurse) {
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    A a;
    New(a, "x", "XML", {deep});
    Trace(a, "x.status");

    New(a, "root", "XMLNode", {1, "r"});
    a.Push({"at", "root"}).Op(op::GetVariable).Op(op::SetVariable);
    a.SetVar("i", 0).Label("top");
    a.Push({"n"}).Push({"n", 1, 2, "XMLNode"}).Op(op::NewObject).Op(op::DefineLocal);
    Call(a, "at", "appendChild", {"$n"}).Op(op::Pop);
    a.Push({"at", "n"}).Op(op::GetVariable).Op(op::SetVariable);
    a.Push({"i", "i"}).Op(op::GetVariable).Op(op::Increment).Op(op::SetVariable);
    a.Push({"i"}).Op(op::GetVariable).Push({20000}).Op(op::Less2).If("top");
    a.Push({"copy"});
    Call(a, "root", "cloneNode", {true}).Op(op::DefineLocal);
    Call(a, "copy", "toString").Push({"length"}).Op(op::GetMember).Op(op::Trace);
    // <r>, each <n> but the last with its end tag, the last as <n />, </r>
    EXPECT_EQ(Play(a), "-7\n" + std::to_string(3 + 19999 * 7 + 5 + 4) + "\n");
}

// A text of more nodes than the heap has room for stops short of filling it: the document
// keeps what was read and says "out of memory", and the script goes on.
TEST(ScriptXml, TextBeyondTheHeapStopsAsOutOfMemory) {
    std::string wide;
    for (int i = 0; i < 5000; ++i) wide += "<a/>";
    A a;
    New(a, "x", "XML", {wide});
    a.Push({"s"});
    Get(a, "x.status").Op(op::SetVariable);
    a.Push({"n"});
    Get(a, "x.childNodes.length").Op(op::SetVariable);
    flash::MovieLimits limits;
    limits.script.heapObjects = 3000;
    flashtest::RunningMovie m = flashtest::RunMovie(flashtest::OneFrame(a, 8), limits);
    EXPECT_EQ(flashtest::Var(m.state, "s"), "-7");
    int read = std::stoi(flashtest::Var(m.state, "n"));
    EXPECT_GT(read, 100);
    EXPECT_LT(read, 1500);
}

}  // namespace
