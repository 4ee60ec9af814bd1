// The core library's corners as the reference player shows them: holes and prototype
// elements in Array methods, null callbacks and negative counts of Vector, the multi-byte
// escapes of flash.utils, localeCompare by movie version, descendants of any name.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/lib/xml_values.h"
#include "flash/avm2/vm/machine.h"
#include "flash/avm2/vm/method.h"
#include "machine_fixture.h"

namespace {

using namespace flash::avm2;

class Language : public MachineTest {
protected:
    Value Global(const char* name, std::vector<Value> args) {
        Value f = lib::DefinitionByName(m, S(std::string(name)));
        return m.Call(f, Value::Null(), Args(args));
    }
    // Every element 0..length-1 as read, holes through the prototype.
    std::string Read(const Value& array) {
        std::string out;
        uint32_t n = m.ToUint32(m.Get(array, "length"));
        for (uint32_t i = 0; i < n; ++i) out += (i ? "," : "") + Text(m.Get(array, std::to_string(i)));
        return out;
    }
};

TEST_F(Language, ArrayMethodsMoveOwnElementsAndLeaveHolesToThePrototype) {
    Value proto = m.Get(Class("Array"), "prototype");
    // new Array(5) with a[1..3] set; the prototype fills holes 0 and 4.
    auto make = [&] {
        Value a = New("Array", {N(5)});
        m.Set(a, "1", N(1));
        m.Set(a, "2", N(2));
        m.Set(a, "3", Value::Undefined());
        return a;
    };
    m.Set(proto, "0", S("p0"));
    m.Set(proto, "4", S("p4"));
    // reverse turns over the stored run: the trailing hole stays where it is.
    Value r = make();
    Call(r, "reverse");
    EXPECT_EQ(Read(r), "undefined,2,1,undefined,p4");
    // unshift moves only what the array holds: the hole at 3 moves as a hole.
    Value u = New("Array", {N(5)});
    m.Set(u, "2", S("test"));
    m.Set(proto, "3", S("works"));
    EXPECT_EQ(Text(Call(u, "unshift", {S("hi"), S("bye")})), "7");
    EXPECT_EQ(Read(u), "hi,bye,undefined,works,test,undefined,undefined");
    // Without holes nothing changes: a dense array reverses whole.
    Value d = New("Array", {N(1), N(2), N(3)});
    Call(d, "reverse");
    EXPECT_EQ(Read(d), "3,2,1");
}

// A comparison function for sort: records each call; numeric order, or always "less".
std::vector<std::pair<int, int>> sortCalls;
bool contradict = false;
Value RecordingCompare(Machine& m, const Value&, Args args) {
    int a = m.ToInt32(args[0]), b = m.ToInt32(args[1]);
    sortCalls.emplace_back(a, b);
    return Value::Int(contradict ? -1 : a - b);
}

TEST_F(Language, SortCallsTheFunctionAsTheReferencePlayersQuicksortDoes) {
    // Outlives the machine, which may look at it while it frees the function.
    static MethodInfo method;
    method.native = RecordingCompare;
    method.paramCount = 2;
    Value f = Value::Obj(m.NewFunction(&method, nullptr).get());
    struct Case {
        bool contradict;
        const char* sorted;
        std::pair<int, int> firstCall;
    } cases[] = {
        // The middle element is the first pivot; the second element meets it first.
        {false, "0,1,2,3,4,5,6,7,8,9", {8, 4}},
        // A function that contradicts itself still ends, every element kept.
        {true, "", {8, 4}},
    };
    for (const Case& c : cases) {
        sortCalls.clear();
        contradict = c.contradict;
        std::vector<Value> values;
        for (int v = 9; v >= 0; --v) values.push_back(N(v));
        Value a = New("Array", values);
        Call(a, "sort", {f});
        ASSERT_FALSE(sortCalls.empty());
        EXPECT_EQ(sortCalls.front(), c.firstCall);
        if (*c.sorted) {
            EXPECT_EQ(Text(a), c.sorted);
        }
        EXPECT_EQ(Text(Call(Call(a, "sort", {N(16)}), "join")), "0,1,2,3,4,5,6,7,8,9");  // nothing lost
    }
    // Short runs go by insertion: three elements take two calls when already in order.
    sortCalls.clear();
    contradict = false;
    Call(New("Array", {N(1), N(2), N(3)}), "sort", {f});
    EXPECT_EQ(sortCalls.size(), 2u);
}

TEST_F(Language, NullCallbacksAreNeverCalled) {
    Value v = New("__AS3__.vec::Vector$int");
    Call(v, "push", {N(7)});
    Call(v, "push", {N(8)});
    Value a = New("Array", {N(7), N(8)});
    struct Case {
        const char* method;
        const char* vector;
        const char* array;
    } cases[] = {
        {"every", "true", "true"},     {"some", "false", "false"},
        {"forEach", "undefined", "undefined"},
        {"filter", "", ""},            // empty
        {"map", "0,0", ","},           // one default element per element
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(Call(v, c.method, {Value::Null()})), c.vector) << c.method;
        EXPECT_EQ(Text(Call(a, c.method, {Value::Null()})), c.array) << c.method;
    }
    // Anything else that cannot be called is still an error.
    EXPECT_EQ(Thrown([&] { Call(v, "map", {N(1)}); }).substr(0, 22), "TypeError: Error #1034");
}

TEST_F(Language, VectorSpliceCountsANegativeLengthFromTheEnd) {
    struct Case {
        double start, count;
        const char* removed;
        const char* left;
    } cases[] = {
        {2, -3, "22", "18,21,20,5,16"},   // the end is 6 - 3 = 3
        {3, -3, "", "18,21,22,20,5,16"},  // the end lies before the start
        {-1, -5, "", "18,21,22,20,5,16"},
        {1, 2, "21,22", "18,20,5,16"},
        {-2, 9, "5,16", "18,21,22,20"},
    };
    for (const Case& c : cases) {
        Value v = New("__AS3__.vec::Vector$int");
        for (double x : {18, 21, 22, 20, 5, 16}) Call(v, "push", {N(x)});
        EXPECT_EQ(Text(Call(v, "splice", {N(c.start), N(c.count)})), c.removed) << c.start << "," << c.count;
        EXPECT_EQ(Text(v), c.left) << c.start << "," << c.count;
    }
    // A fixed vector refuses push but splice still shortens it.
    Value fixed = New("__AS3__.vec::Vector$int", {N(5), Value::Bool(true)});
    EXPECT_EQ(Thrown([&] { Call(fixed, "push", {N(1)}); }).substr(0, 23), "RangeError: Error #1126");
    Call(fixed, "splice", {N(0), N(3)});
    EXPECT_EQ(Text(m.Get(fixed, "length")), "2");
}

TEST_F(Language, VectorConcatTakesVectorsOfItsOwnKind) {
    Value ints = New("__AS3__.vec::Vector$int");
    Call(ints, "push", {N(1)});
    Value more = New("__AS3__.vec::Vector$int");
    Call(more, "push", {N(2)});
    EXPECT_EQ(Text(Call(ints, "concat", {more})), "1,2");
    Value uints = New("__AS3__.vec::Vector$uint");
    EXPECT_EQ(Thrown([&] { Call(uints, "concat", {ints}); }).substr(0, 22), "TypeError: Error #1034");
    EXPECT_EQ(Thrown([&] { Call(ints, "concat", {New("Array")}); }).substr(0, 22), "TypeError: Error #1034");
    // Object vectors take each other's elements, coerced; numeric ones stay apart.
    Value objects = New("__AS3__.vec::Vector$object");
    Call(objects, "push", {S("x")});
    EXPECT_EQ(Text(Call(objects, "concat", {New("__AS3__.vec::Vector$object")})), "x");
    EXPECT_EQ(Thrown([&] { Call(objects, "concat", {ints}); }).substr(0, 22), "TypeError: Error #1034");
}

TEST_F(Language, MultiByteEscapesGoThroughUtf8) {
    struct Case {
        std::u16string input;
        const char* escaped;
    } escapes[] = {
        {u"\U0001F47E", "%F0%9F%91%BE"},
        {u"a-b c", "a%2Db%20c"},        // only letters and digits stay
        {std::u16string(u"P\0P", 3), "P"},  // a NUL ends the text
        {u"\xD800", "%EF%BF%BD"},        // a lone surrogate is U+FFFD
    };
    for (const Case& c : escapes)
        EXPECT_EQ(Text(Global("flash.utils.escapeMultiByte", {S(c.input)})), c.escaped) << c.escaped;
    struct Back {
        const char* input;
        std::u16string text;
    } unescapes[] = {
        {"%50", u"P"},
        {"%4f", u"O"},
        {"%F0%9F%91%BE", u"\U0001F47E"},
        {"%ED%B0%80", u"\xDC00"},        // an encoded surrogate stays
        {"%ED%B0", u"\xED\xB0"},         // a cut sequence leaves its bytes as characters
        {"%GA", u"A"},                   // a broken escape drops up to its first bad character
        {"%AG", u""},
        {"%", u""},
        {"%%", u""},
    };
    for (const Back& c : unescapes)
        EXPECT_EQ(m.ToString(Global("flash.utils.unescapeMultiByte", {S(std::string(c.input))}))->text(), c.text)
            << c.input;
}

TEST_F(Language, LocaleCompareWithNoStringDependsOnTheMovieVersion) {
    struct Case {
        int version;
        const char* text;
        Value other;
        int expected;
    } cases[] = {
        {9, "m", Value::Null(), 0},  {9, "", Value::Null(), 1},
        {9, "t", Value::Undefined(), 0},
        {11, "m", Value::Null(), -1}, {11, "null", Value::Null(), 0}, {11, "o", Value::Null(), 1},
        {11, "v", Value::Undefined(), 1},
    };
    for (const Case& c : cases) {
        m.swfVersion = c.version;
        EXPECT_EQ(m.ToInt32(Call(S(std::string(c.text)), "localeCompare", {c.other})), c.expected)
            << c.version << " " << c.text;
    }
}

TEST_F(Language, CurrencyParseResultKeepsWhatItWasGiven) {
    Value empty = New("flash.globalization::CurrencyParseResult");
    EXPECT_EQ(Text(m.Get(empty, "value")), "NaN");
    EXPECT_EQ(Text(m.Get(empty, "currencyString")), "");
    Value r = New("flash.globalization::CurrencyParseResult", {N(200.1), S("\xC2\xA3")});
    EXPECT_EQ(Text(m.Get(r, "value")), "200.1");
    EXPECT_EQ(Text(m.Get(r, "currencyString")), "\xC2\xA3");
}

TEST_F(Language, DescendantsOfAnyNameInAnyNamespaceAreElements) {
    Value x = New("XML", {S("<a>t<b>u</b><c/></a>")});
    auto kinds = [&](PropName n) {
        std::string out;
        Value list = e4x::Descendants(m, x, n);
        uint32_t count = m.ToUint32(Call(list, "length"));
        for (uint32_t i = 0; i < count; ++i) out += (i ? "," : "") + Text(Call(m.Get(list, std::to_string(i)), "nodeKind"));
        return out;
    };
    PropName any;
    any.anyNs = true;
    EXPECT_EQ(kinds(any), "element,element");
    // "*" in the open namespaces is every node, text included.
    NsSet open{m.PackageNs(u"")};
    PropName star;
    star.nss = &open;
    star.hasPublic = true;
    EXPECT_EQ(kinds(star), "text,element,text,element");
}

TEST_F(Language, XmlNamespacesAsTheReferencePlayerWritesThem) {
    m.Set(Class("XML"), "prettyPrinting", Value::Bool(false));
    Value ns = New("Namespace", {S("http://u/")});  // no prefix
    struct Case {
        const char* name;
        const char* xml;
        std::function<void(Value&)> change;
        const char* text;
    } cases[] = {
        {"an element's namespace without prefix becomes the default", "<a><b>c</b></a>",
         [&](Value& x) { Call(x, "setNamespace", {ns}); }, "<a xmlns=\"http://u/\"><b>c</b></a>"},
        {"a second one gets a made-up prefix", "<a><b>c</b></a>",
         [&](Value& x) {
             Call(x, "setNamespace", {ns});
             Call(m.Get(x, "b"), "setNamespace", {New("Namespace", {S("http://v/")})});
         },
         "<a xmlns=\"http://u/\"><aaa:b xmlns:aaa=\"http://v/\">c</aaa:b></a>"},
        {"an attribute takes the default too", "<a t=\"1\"/>",
         [&](Value& x) { Call(m.Get(x, "@t"), "setNamespace", {ns}); }, "<a t=\"1\" xmlns=\"http://u/\"/>"},
        {"a prefix the ancestors bind wins over the element's own", "<p:a xmlns:p=\"http://u/\"><b/></p:a>",
         [&](Value& x) { Call(m.Get(x, "b"), "setNamespace", {New("Namespace", {S("q"), S("http://u/")})}); },
         "<p:a xmlns:p=\"http://u/\"><p:b xmlns:q=\"http://u/\"/></p:a>"},
        {"a rebound prefix leaves the name without one", "<p:a xmlns:p=\"http://u/\"/>",
         [&](Value& x) { Call(x, "addNamespace", {New("Namespace", {S("p"), S("http://w/")})}); },
         "<a xmlns:p=\"http://w/\" xmlns=\"http://u/\"/>"},
    };
    for (const Case& c : cases) {
        Value x = New("XML", {S(std::string(c.xml))});
        c.change(x);
        EXPECT_EQ(Text(Call(x, "toXMLString")), c.text) << c.name;
    }
    // With nothing declared the default namespace is still in scope; a name whose prefix
    // no longer holds its URI has a namespace of unknown prefix.
    Value plain = New("XML", {S("<a/>")});
    EXPECT_EQ(Text(m.Get(Call(plain, "inScopeNamespaces"), "length")), "1");
    Value x = New("XML", {S("<p:a xmlns:p=\"http://u/\"><p:b/></p:a>")});
    Value b = Call(x, "children");
    Call(x, "addNamespace", {New("Namespace", {S("p"), S("http://w/")})});
    EXPECT_EQ(Text(m.Get(Call(m.Get(b, "0"), "namespace"), "prefix")), "undefined");
    // Writing through missing elements makes them: x.v.b.d = "C".
    Value tree = New("XML", {S("<a><b><c>A</c></b></a>")});
    m.Set(m.Get(m.Get(tree, "v"), "b"), "d", S("C"));
    EXPECT_EQ(Text(Call(tree, "toXMLString")), "<a><b><c>A</c></b><v><b><d>C</d></b></v></a>");
    // A null name reaches nothing.
    EXPECT_EQ(Thrown([&] { Call(x, "child", {Value::Null()}); }).substr(0, 22), "TypeError: Error #1009");
}

}  // namespace

TEST_F(Language, PrototypeValueOfTakesOnlyValuesOfItsOwnType) {
    // What Type.prototype.valueOf.call(value) gives, or the start of what it throws.
    auto valueOf = [&](const char* type, const Value& value) {
        Value f = m.Get(m.Get(Class(type), "prototype"), "valueOf");
        std::string thrown = Thrown([&] { Call(f, "call", {value}); });
        return thrown.empty() ? Text(Call(f, "call", {value})) : thrown.substr(0, thrown.find(" was"));
    };
    struct Case {
        const char* type;
        Value value;
        const char* result;
    } cases[] = {
        {"Number", N(1.5), "1.5"},
        {"int", N(2), "2"},
        {"int", N(-2), "-2"},
        {"int", N(1.5), "TypeError: Error #1004: Method int.prototype.valueOf"},
        {"int", N(4294967295.0), "TypeError: Error #1004: Method int.prototype.valueOf"},
        {"uint", N(4294967295.0), "4294967295"},
        {"uint", N(-2), "TypeError: Error #1004: Method uint.prototype.valueOf"},
        {"uint", N(0.5), "TypeError: Error #1004: Method uint.prototype.valueOf"},
        {"Boolean", N(1), "TypeError: Error #1004: Method Boolean.prototype.valueOf"},
        // A null receiver stands for the global object, which no primitive's valueOf takes.
        {"Number", Value::Null(), "TypeError: Error #1004: Method Number.prototype.valueOf"},
        {"Object", Value::Null(), "[object global]"},
    };
    for (const Case& c : cases) EXPECT_EQ(valueOf(c.type, c.value), c.result) << c.type << " " << Text(c.value);
}

TEST_F(Language, PrototypeFunctionsShowInStackTracesAsTheReferencesClosures) {
    m.swfVersion = 18;
    Value f = m.Get(m.Get(Class("Boolean"), "prototype"), "valueOf");
    std::string trace;
    try {
        Call(f, "call", {N(1)});
    } catch (const ScriptError& e) {
        trace = Text(Call(e.value, "getStackTrace"));
    }
    EXPECT_NE(trace.find("\n\tat Error$/throwError()\n\tat Function/<anonymous>()"), std::string::npos) << trace;
}

TEST_F(Language, ErrorsPrototypeIsAnErrorWhoseVariablesItsHeirsDoNotSee) {
    Value proto = m.Get(Class("Error"), "prototype");
    Value objectToString = m.Get(m.Get(Class("Object"), "prototype"), "toString");
    EXPECT_EQ(Text(Call(objectToString, "call", {proto})), "[object Error]");
    EXPECT_EQ(Text(m.Get(proto, "name")), "Error");
    EXPECT_EQ(Text(m.Get(proto, "message")), "Error");
    EXPECT_EQ(Text(Call(proto, "toString")), "Error: Error");
    // A subclass's prototype is a plain object: the variables are not inherited through it.
    Value typeProto = m.Get(Class("TypeError"), "prototype");
    EXPECT_EQ(Text(Call(objectToString, "call", {typeProto})), "[object Object]");
    EXPECT_EQ(Text(m.Get(typeProto, "name")), "TypeError");
    EXPECT_TRUE(m.Get(typeProto, "message").IsUndefined());
    // Instances still get their names and empty messages.
    struct Case {
        const char* cls;
        const char* text;
    } cases[] = {{"Error", "Error"}, {"TypeError", "TypeError"}, {"flash.errors::IOError", "Error"}};
    for (const Case& c : cases) {
        Value e = New(c.cls);
        EXPECT_EQ(Text(e), c.text) << c.cls;
        EXPECT_EQ(Text(m.Get(e, "message")), "") << c.cls;
    }
}

TEST_F(Language, TheBuiltinsGlobalIsDynamicAndMakesItsDefinitionsWhenRead) {
    Value global = Value::Obj(m.builtins());
    EXPECT_TRUE(m.Get(global, "parseFloat").IsObject());
    EXPECT_EQ(Text(Call(global, "parseFloat", {S("2.5")})), "2.5");
    EXPECT_TRUE(m.Get(global, "noSuchName").IsUndefined());
}

TEST_F(Language, ABuiltinsArgumentCoercionFailsBeforeItsFrameIsEntered) {
    m.swfVersion = 18;
    auto stackOf = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const ScriptError& e) {
            return Text(Call(e.value, "getStackTrace"));
        }
        return std::string();
    };
    // A listener that is no function: the coercion's error shows no frame of forEach.
    EXPECT_EQ(stackOf([&] { Call(New("Array"), "forEach", {N(5)}); }),
              "TypeError: Error #1034: Type Coercion failed: cannot convert 5 to Function.");
    // Other errors of a built-in still show it.
    EXPECT_NE(stackOf([&] { Call(N(1), "toFixed", {N(99)}); }).find("\n\tat "), std::string::npos);
}

TEST_F(Language, VectorTypesAreFoundByNameAsGetQualifiedClassNameWritesThem) {
    struct Case {
        const char* name;
        const char* found;  // the definition's text, or the error it throws
        bool has;           // hasDefinition
    } cases[] = {
        {"__AS3__.vec::Vector.<String>", "[class Vector.<String>]", true},
        {"Vector.<int>", "[class Vector.<int>]", true},
        {"Vector.<*>", "[class Vector.<*>]", true},
        {"Vector.<Vector.<flash.utils::ByteArray>>", "[class Vector.<__AS3__.vec::Vector.<flash.utils::ByteArray>>]", true},
        {"Vector.<NoSuchThing>", "ReferenceError: Error #1065: Variable NoSuchThing is not defined.", false},
        {"Vector.<>", "ReferenceError: Error #1065: Variable  is not defined.", false},
        // A definition that is no class: there, but no vector can be made of it.
        {"Vector.<trace>", "VerifyError: Error #1107: The ABC data is corrupt, attempt to read out of bounds.", true},
    };
    Value domain = m.Get(Class("flash.system::ApplicationDomain"), "currentDomain");
    for (const Case& c : cases) {
        std::string found;
        std::string thrown = Thrown([&] { found = Text(lib::DefinitionByName(m, S(c.name))); });
        EXPECT_EQ(thrown.empty() ? found : thrown, c.found) << c.name;
        EXPECT_EQ(m.ToBoolean(Call(domain, "hasDefinition", {S(c.name)})), c.has) << c.name;
    }
}
