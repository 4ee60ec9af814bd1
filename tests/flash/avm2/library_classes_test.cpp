// The library classes bound to their engines, driven through the machine as scripts
// drive them: Date, RegExp with String's pattern methods, JSON, XML and XMLList.
#include <gtest/gtest.h>

#include <cmath>

#include "flash/avm2/vm/array_object.h"
#include "flash/avm2/vm/machine.h"
#include "machine_fixture.h"

namespace {

using namespace flash::avm2;

using Library = MachineTest;

TEST_F(Library, DatesReadAndChangeLocalTimeInTheFixedZone) {
    m.ResetBudget();
    Value d = New("Date", {N(2000), N(0), N(1)});
    EXPECT_EQ(Text(Call(d, "getTime")), "946713600000");  // midnight Pacific is 08:00 UTC
    EXPECT_EQ(Text(d), "Sat Jan 1 00:00:00 GMT-0800 2000");
    EXPECT_EQ(Text(Call(d, "getUTCHours")), "8");
    EXPECT_EQ(Text(Call(d, "getTimezoneOffset")), "480");
    // Only the fields passed change; the month overflows into the next year.
    EXPECT_EQ(Text(Call(d, "setMonth", {N(13), N(5)})), Text(Call(New("Date", {N(2001), N(1), N(5)}), "getTime")));
    EXPECT_EQ(Text(Call(d, "toDateString")), "Mon Feb 5 2001");
    // Years 0..99 are 1900's; UTC ignores the zone.
    EXPECT_EQ(Text(m.CallMethod(Class("Date"), "UTC", Args(std::vector<Value>{N(99), N(11), N(31)}))), "946598400000");
    // An invalid date stays invalid except through setFullYear, which starts from 0.
    Value bad = New("Date", {N(NAN)});
    EXPECT_EQ(Text(bad), "Invalid Date");
    EXPECT_EQ(Text(Call(bad, "setHours", {N(1)})), "NaN");
    Call(bad, "setUTCFullYear", {N(1970)});
    EXPECT_EQ(Text(Call(bad, "getTime")), "0");
    // Dates convert to text first when added, and parse back.
    EXPECT_EQ(Text(m.Add(New("Date", {N(0)}), S(""))), "Wed Dec 31 16:00:00 GMT-0800 1969");
    EXPECT_EQ(Text(m.CallMethod(Class("Date"), "parse", Args(std::vector<Value>{S("Wed Dec 31 16:00:00 GMT-0800 1969")}))),
              "0");
    EXPECT_EQ(Text(Call(New("Date", {S("Thu Jan 1 00:00:01 1970 UTC")}), "getTime")), "1000");
}

TEST_F(Library, DatesFollowThePlayersClock) {
    m.ResetBudget();
    m.clockMs = 0;
    // Every movie starts at the same summer moment, in local time of the fixed zone.
    EXPECT_EQ(Text(New("Date")), "Wed Jul 23 21:56:46 GMT-0700 2025");
    double start = Call(New("Date"), "getTime").AsNumber();
    m.clockMs = 2500;
    EXPECT_EQ(Call(New("Date"), "getTime").AsNumber() - start, 2500);
}

TEST_F(Library, AWeakKeyedDictionaryLosesAnEntryWhenItsKeyGoes) {
    m.ResetBudget();
    auto keyName = [&](Object* key) {
        PropName n;
        n.ns = m.publicNs();
        n.hasPublic = true;
        n.key = Value::Obj(key);
        return n;
    };
    auto entries = [&](const Value& d) {
        int n = 0;
        Object* o = d.AsObject();
        for (uint32_t i = o->NextIndex(m, 0); i; i = o->NextIndex(m, i)) ++n;
        return n;
    };
    for (bool weak : {false, true}) {
        Value d = New("flash.utils::Dictionary", {Value::Bool(weak)});
        Ref<Object> kept = m.NewObject(), dropped = m.NewObject(), cyclic = m.NewObject();
        m.Set(Value::Obj(cyclic.get()), "self", Value::Obj(cyclic.get()));
        for (Object* key : {kept.get(), dropped.get(), cyclic.get()}) {
            PropName n = keyName(key);
            m.SetProperty(d, n, Value::Obj(m.NewObject().get()));
        }
        dropped = nullptr;
        cyclic = nullptr;
        EXPECT_EQ(entries(d), weak ? 2 : 3) << "weak " << weak;
        m.Collect();  // the key in a cycle goes with the cycle
        EXPECT_EQ(entries(d), weak ? 1 : 3) << "weak " << weak;
        PropName n = keyName(kept.get());
        EXPECT_TRUE(m.HasProperty(d, n));
    }
    // A dictionary that goes before its weak keys leaves them nothing to tell.
    Ref<Object> key = m.NewObject();
    {
        Value d = New("flash.utils::Dictionary", {Value::Bool(true)});
        PropName n = keyName(key.get());
        m.SetProperty(d, n, Value::Int(1));
    }
    key = nullptr;
}

TEST_F(Library, TestingAByteArrayForANameThatIsNoIndexFailsUpToVersion10) {
    m.ResetBudget();
    Value b = New("flash.utils::ByteArray");
    Call(b, "writeByte", {N(7)});
    auto has = [&](const Value& key) {
        StringRef text = m.ToString(key);
        PropName n = m.Public(text.get());
        n.key = key;
        return m.HasProperty(b, n) ? "true" : "false";
    };
    for (int version : {10, 11}) {
        m.swfVersion = version;
        EXPECT_STREQ(has(N(0)), "true");
        EXPECT_STREQ(has(S("1")), "false");
        if (version <= 10) {
            EXPECT_EQ(Thrown([&] { has(S("xy")); }),
                      "ReferenceError: Error #1069: Property xy not found on flash.utils.ByteArray and there is no default value.");
            EXPECT_EQ(Thrown([&] { has(N(-5)); }).substr(0, 27), "ReferenceError: Error #1069");
        } else {
            EXPECT_STREQ(has(S("xy")), "false");
            EXPECT_STREQ(has(N(5.5)), "false");
        }
    }
}

TEST_F(Library, RegExpExecWalksGlobalMatchesWithGroups) {
    m.ResetBudget();
    Value re = New("RegExp", {S("(?P<word>[a-z]+)(\\d)?"), S("g")});
    Value first = Call(re, "exec", {S("ab1 cd")});
    EXPECT_EQ(Text(first), "ab1,ab,1");
    EXPECT_EQ(Text(m.Get(first, "index")), "0");
    EXPECT_EQ(Text(m.Get(first, "word")), "ab");
    EXPECT_EQ(Text(m.Get(re, "lastIndex")), "3");
    Value second = Call(re, "exec", {S("ab1 cd")});
    EXPECT_EQ(Text(second), "cd,cd,");  // the group that took no part is undefined
    EXPECT_TRUE(m.Get(second, "2").IsUndefined());
    EXPECT_TRUE(Call(re, "exec", {S("ab1 cd")}).IsNull());
    EXPECT_EQ(Text(m.Get(re, "lastIndex")), "0");
    EXPECT_EQ(Text(re), "/(?P<word>[a-z]+)(\\d)?/g");
    EXPECT_EQ(Thrown([&] { New("RegExp", {re, S("i")}); }),
              "TypeError: Error #1100: Cannot supply flags when constructing one RegExp from another.");
    // A pattern that does not compile makes a RegExp that never matches.
    EXPECT_EQ(Text(Call(New("RegExp", {S("(")}), "test", {S("(")})), "false");
}

TEST_F(Library, StringMethodsTakeRegExpPatterns) {
    m.ResetBudget();
    Value s = S("a1b22c333");
    Value digits = New("RegExp", {S("\\d+"), S("g")});
    EXPECT_EQ(Text(Call(s, "replace", {digits, S("<$&>")})), "a<1>b<22>c<333>");
    EXPECT_EQ(Text(Call(s, "match", {digits})), "1,22,333");
    EXPECT_EQ(Text(Call(s, "search", {New("RegExp", {S("[bc]")})})), "2");
    EXPECT_EQ(Text(Call(s, "split", {New("RegExp", {S("(\\d)\\d*")})})), "a,1,b,2,c,3,");
    // A replacement function gets the match, the groups, the index and the input.
    Value join = Value::Obj(m.NewNativeFunction(
        [](Machine& mm, const Value&, Args a) {
            return Value::Str(mm.NewString(mm.ToString(a[1])->text() + u"@" + mm.ToString(a[2])->text()));
        },
        "join", 0));
    EXPECT_EQ(Text(Call(s, "replace", {New("RegExp", {S("(\\d)+")}), join})), "a1@1b22c333");
    // Strings given to match and search are patterns too.
    EXPECT_EQ(Text(Call(S("x.y"), "search", {S("\\.")})), "1");
}

TEST_F(Library, RunawayPatternsSpendTheFrameBudget) {
    MachineLimits limits;
    limits.instructionsPerFrame = 100000;
    Machine small(limits);
    small.ResetBudget();
    Value re = small.Construct(Value::Obj(small.FindClass(std::string_view("RegExp"))),
                               Args(std::vector<Value>{Value::Str(small.Str("(a|aa)+b"))}));
    Value input = Value::Str(small.NewString(std::u16string(40, u'a')));
    bool stopped = false;
    try {
        for (int i = 0; i < 1000; ++i) small.CallMethod(re, "test", Args(&input, 1));
    } catch (const ScriptAbort&) {
        stopped = true;
    }
    EXPECT_TRUE(stopped);
}

TEST_F(Library, JsonParsesWithReviverAndStringifiesTheMachinesObjects) {
    m.ResetBudget();
    Value json = Class("JSON");
    auto parse = [&](std::vector<Value> a) { return m.CallMethod(json, "parse", Args(a)); };
    auto stringify = [&](std::vector<Value> a) { return m.CallMethod(json, "stringify", Args(a)); };
    Value o = parse({S("{\"a\":[1,2,{\"b\":null}],\"c\":\"\\u00e9\"}")});
    EXPECT_EQ(Text(stringify({o})), "{\"a\":[1,2,{\"b\":null}],\"c\":\"\u00e9\"}");
    EXPECT_EQ(Text(stringify({o, Value::Null(), N(2)})),
              "{\n  \"a\": [\n    1,\n    2,\n    {\n      \"b\": null\n    }\n  ],\n  \"c\": \"\u00e9\"\n}");
    // The replacer list picks and orders the members.
    EXPECT_EQ(Text(stringify({o, Value::Obj(m.NewArray({S("c"), S("a")})), S("")})),
              "{\"c\":\"\u00e9\",\"a\":[1,2,{}]}");
    // The reviver sees children first; undefined deletes.
    Value drop = Value::Obj(m.NewNativeFunction(
        [](Machine& mm, const Value&, Args a) { return mm.ToString(a[0])->text() == u"b" ? Value() : a[1]; }, "drop", 2));
    EXPECT_EQ(Text(stringify({parse({S("{\"a\":1,\"b\":2}"), drop})})), "{\"a\":1}");
    // Nothing to write is the text "null", not the null value.
    Value nothing = stringify({Value()});
    ASSERT_TRUE(nothing.IsString());
    EXPECT_EQ(Text(nothing), "null");
    EXPECT_EQ(Thrown([&] { parse({S("{\"a\":}")}); }), "SyntaxError: Error #1132: Invalid JSON parse input.");
    Value cyclic = Value::Obj(m.NewObject());
    m.Set(cyclic, "self", cyclic);
    EXPECT_EQ(Thrown([&] { stringify({cyclic}); }),
              "TypeError: Error #1129: Cyclic structure cannot be converted to JSON string.");
    EXPECT_EQ(Thrown([&] { stringify({o, N(1)}); }),
              "TypeError: Error #1131: Replacer argument to JSON stringifier must be an array or a two parameter function.");
}

TEST_F(Library, XmlReadsChildrenAttributesAndChangesTrees) {
    m.ResetBudget();
    Value x = New("XML", {S("<a><b x=\"1\">t</b><b>u</b><!-- c --></a>")});
    Value bs = m.Get(x, "b");
    EXPECT_EQ(Text(Call(bs, "length")), "2");
    EXPECT_EQ(Text(bs), "<b x=\"1\">t</b>\n<b>u</b>");
    EXPECT_EQ(Text(m.Get(m.Get(bs, "0"), "@x")), "1");
    EXPECT_EQ(m.TypeOf(x)->ToUtf8(), "xml");
    Call(x, "appendChild", {New("XML", {S("<c/>")})});
    m.Set(x, "@id", S("7"));
    EXPECT_EQ(Text(Call(x, "toXMLString")), "<a id=\"7\">\n  <b x=\"1\">t</b>\n  <b>u</b>\n  <c/>\n</a>");
    EXPECT_EQ(Text(Call(Call(Call(x, "children"), "length"), "toString")), "3");
    // The settings are the class's and last.
    m.Set(Class("XML"), "prettyPrinting", Value::Bool(false));
    EXPECT_EQ(Text(Call(x, "toXMLString")), "<a id=\"7\"><b x=\"1\">t</b><b>u</b><c/></a>");
    EXPECT_EQ(Thrown([&] { New("XML", {S("<a><b></a>")}); }).substr(0, 21), "TypeError: Error #108");
    // Equal content is ==, the same node is ===.
    Value y = New("XML", {S("<b>u</b>")});
    EXPECT_TRUE(m.Equals(m.Get(bs, "1"), y));
    EXPECT_FALSE(m.StrictEquals(m.Get(bs, "1"), y));
    EXPECT_TRUE(m.StrictEquals(m.Get(bs, "1"), m.Get(m.Get(x, "b"), "1")));
    // A missing child is an empty list, which equals undefined but not null.
    EXPECT_TRUE(m.Equals(m.Get(x, "missing"), Value::Undefined()));
    EXPECT_TRUE(m.Equals(Value::Undefined(), m.Get(x, "missing")));
    EXPECT_FALSE(m.Equals(m.Get(x, "missing"), Value::Null()));
    EXPECT_FALSE(m.Equals(bs, Value::Undefined()));
    // Simple content compares by its text, with numbers as numbers.
    EXPECT_TRUE(m.Equals(m.Get(m.Get(bs, "0"), "@x"), N(1)));
    EXPECT_TRUE(m.Equals(S("u"), m.Get(bs, "1")));
}

std::string notes;

TEST_F(Library, XmlNotificationsTellAListenerOfChangesInItsTree) {
    m.ResetBudget();
    m.Set(Class("XML"), "prettyPrinting", Value::Bool(false));
    // Each call: command, the listener's node, the target, value and detail.
    Value listener = Value::Obj(m.NewNativeFunction(
        [](Machine& mm, const Value&, Args a) {
            for (size_t i = 0; i < 5; ++i) notes += (i ? " " : "") + mm.ToString(a[i == 0 ? 1 : i == 1 ? 0 : i])->ToUtf8();
            notes += "\n";
            return Value();
        },
        "listener", 5));
    Value x = New("XML", {S("<a><b/></a>")});
    Call(x, "setNotification", {listener});
    EXPECT_TRUE(m.StrictEquals(Call(x, "notification"), listener));
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* heard;
    } cases[] = {
        {"an attribute added", [&] { m.Set(x, "@k", S("1")); }, "attributeAdded <a k=\"1\"><b/></a> <a k=\"1\"><b/></a> k 1\n"},
        {"an attribute changed tells the old value", [&] { m.Set(x, "@k", S("2")); },
         "attributeChanged <a k=\"2\"><b/></a> <a k=\"2\"><b/></a> k 1\n"},
        {"an attribute removed tells its value",
         [&] {
             StringRef k = m.NewString(u"k");
             PropName n = m.Public(k.get());
             n.attribute = true;
             m.DeleteProperty(x, n);
         },
         "attributeRemoved <a><b/></a> <a><b/></a> k 2\n"},
        {"a child's text, heard from above", [&] { m.Set(x, "b", S("t")); }, "textSet <a><b>t</b></a> t undefined undefined\n"},
        {"a child added", [&] { Call(x, "appendChild", {New("XML", {S("<c/>")})}); },
         "nodeAdded <a><b>t</b><c/></a> <a><b>t</b><c/></a> undefined undefined\n"},
        {"a child's name", [&] { Call(m.Get(m.Get(x, "c"), "0"), "setName", {S("d")}); },
         "nameSet <a><b>t</b><d/></a>  undefined undefined\n"},
        {"nothing once the listener is taken away", [&] {
             Call(x, "setNotification", {Value::Null()});
             m.Set(x, "@z", S("1"));
         },
         ""},
    };
    for (const Case& c : cases) {
        notes.clear();
        c.change();
        EXPECT_EQ(notes, c.heard) << c.what;
    }
    EXPECT_EQ(Thrown([&] { Call(x, "setNotification", {S("f")}); }),
              "TypeError: Error #1034: Type Coercion failed: cannot convert \"f\" to Function.");
}

TEST_F(Library, XmlGarbageIsFreedAndEndlessGrowthStops) {
    m.ResetBudget();
    std::string big = "<r>";
    for (int i = 0; i < 1000; ++i) big += "<c>t</c>";
    big += "</r>";
    // Two million nodes made and dropped: the heap reclaims them as it goes.
    for (int i = 0; i < 1000; ++i) New("XML", {S(big)});
    // A tree that doubles on every step runs into the bound and fails as out of memory.
    Value x = New("XML", {S(big)});
    std::string error = Thrown([&] {
        for (int i = 0; i < 40; ++i) Call(x, "appendChild", {Call(x, "copy")});
    });
    EXPECT_EQ(error, "Error: Error #1000: The system is out of memory.");
}

// A script that keeps adding and deleting object keys leaves no trail of deleted keys: the
// table stays as small as the keys it holds, and those keep the order they were set in.
TEST_F(Library, DictionaryKeysDeletedLeaveNoTrail) {
    m.ResetBudget();
    Value d = New("flash.utils::Dictionary");
    auto keyed = [&](const Value& key) {
        PropName n;
        n.ns = m.publicNs();
        n.hasPublic = true;
        n.key = key;
        return n;
    };
    Value first = New("Object"), last = New("Object");
    PropName firstName = keyed(first), lastName = keyed(last);
    m.SetProperty(d, firstName, S("first"));
    for (int i = 0; i < 20000; ++i) {
        PropName n = keyed(New("Object"));
        m.SetProperty(d, n, N(i));
        EXPECT_TRUE(m.DeleteProperty(d, n));
    }
    m.SetProperty(d, lastName, S("last"));
    Object* o = d.AsObject();
    std::vector<std::string> seen;
    uint32_t furthest = 0;
    for (uint32_t i = o->NextIndex(m, 0); i != 0; i = o->NextIndex(m, i)) {
        furthest = i;
        Value name = o->NameAt(m, i);
        seen.push_back(name.IsObject() && name.AsObject() == first.AsObject() ? "first"
                       : name.IsObject() && name.AsObject() == last.AsObject() ? "last"
                                                                                 : "other");
        EXPECT_EQ(Text(o->ValueAt(m, i)), seen.back());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "last"}));
    EXPECT_LT(furthest, 100u);
}

// A dictionary made with weak keys does not keep them: an entry goes with the last other
// reference to its key, or with the cycle it was in; one made without keeps them all.
TEST_F(Library, WeakKeysGoWithTheirObjects) {
    m.ResetBudget();
    auto keyed = [&](const Value& key) {
        PropName n;
        n.ns = m.publicNs();
        n.hasPublic = true;
        n.key = key;
        return n;
    };
    auto keys = [&](const Value& d) {
        int count = 0;
        for (uint32_t i = d.AsObject()->NextIndex(m, 0); i != 0; i = d.AsObject()->NextIndex(m, i)) ++count;
        return count;
    };
    for (bool weak : {false, true}) {
        Value d = New("flash.utils::Dictionary", {Value::Bool(weak)});
        Value kept = New("Object");
        PropName keptName = keyed(kept);
        m.SetProperty(d, keptName, N(1));
        {
            PropName dropped = keyed(New("Object"));
            m.SetProperty(d, dropped, N(2));
            Value cycle = New("Object");
            StringRef selfText = m.NewString(u"self");
            PropName self = m.Public(selfText.get());
            m.SetProperty(cycle, self, cycle);
            PropName inCycle = keyed(cycle);
            m.SetProperty(d, inCycle, N(3));
        }
        m.Collect();
        EXPECT_EQ(keys(d), weak ? 1 : 3) << weak;
        EXPECT_EQ(Text(m.GetProperty(d, keptName)), "1");
    }
    // A weak dictionary that goes before its key leaves the key nothing to tell.
    Value key = New("Object");
    {
        Value d = New("flash.utils::Dictionary", {Value::Bool(true)});
        PropName n = keyed(key);
        m.SetProperty(d, n, N(1));
    }
    key = Value();
    m.Collect();
}

TEST_F(Library, NumbersFormatThroughTheTextEngine) {
    m.ResetBudget();
    struct Case {
        double value;
        const char* method;
        double digits;
        const char* expected;
    } cases[] = {
        {255, "toString", 16, "ff"},
        {-255, "toString", 2, "-11111111"},
        {0.5, "toString", 2, "0.1"},
        {1.005, "toFixed", 2, "1.00"},  // the double lies below 1.005
        {1e21, "toFixed", 2, "1e+21"},
        {123.456, "toExponential", 2, "1.23e+2"},
        {0, "toPrecision", 4, "0.0000"},  // zero as the reference player writes it
        {0.000001234, "toPrecision", 2, "0.0000012"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(Call(N(c.value), c.method, {N(c.digits)})), c.expected) << c.method << " " << c.value;
    // Huge numbers in any radix are digits of that radix, never a crash.
    std::string big = Text(Call(N(1e300), "toString", {N(36)}));
    EXPECT_EQ(big.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos) << big;
    EXPECT_EQ(Thrown([&] { Call(N(1), "toFixed", {N(21)}); }).substr(0, 26), "RangeError: Error #1002: N");
    EXPECT_EQ(Thrown([&] { Call(N(1), "toString", {N(1e30)}); }),
              "RangeError: Error #1003: The radix argument must be between 2 and 36; got 1e+30.");
}

TEST_F(Library, OldMoviesSeeTheReferencePlayersOrders) {
    m.ResetBudget();
    // Whole numbers within 29 bits compared by wrapping subtraction before version 11.
    struct Case {
        int version;
        std::vector<double> values;
        const char* numericSort;
        const char* vectorConcat;
    } cases[] = {
        {10, {-245000000, 87000000}, "87000000,-245000000", "0,87000000,-245000000"},
        {10, {300000000, -300000000}, "-300000000,300000000", "0,-300000000,300000000"},  // outside 29 bits
        {11, {-245000000, 87000000}, "-245000000,87000000", "0,-245000000,87000000"},
    };
    for (const Case& c : cases) {
        m.swfVersion = c.version;
        std::vector<Value> values;
        for (double v : c.values) values.push_back(N(v));
        Value array = New("Array", values);
        EXPECT_EQ(Text(Call(array, "sort", {N(16)})), c.numericSort) << c.version;
        // concat(a, b) appends b first in old movies.
        std::vector<Value> parts;
        for (double v : c.values) {
            Value part = New("__AS3__.vec::Vector$double");
            Call(part, "push", {N(v)});
            parts.push_back(part);
        }
        Value start = New("__AS3__.vec::Vector$double");
        Call(start, "push", {N(0)});
        EXPECT_EQ(Text(Call(start, "concat", parts)), c.vectorConcat) << c.version;
    }
}

TEST_F(Library, MathRoundIsFloorOfXPlusAHalf) {
    m.ResetBudget();
    Value math = Class("Math");
    struct Case {
        double x, rounded;
    } rounds[] = {{-0.49, 0.0}, {-0.5, 0.0}, {-0.0, 0.0}, {-0.51, -1}, {2.5, 3}, {-2.5, -2}, {INFINITY, INFINITY}};
    for (const Case& c : rounds) {
        double r = m.ToNumber(m.CallMethod(math, "round", Args(std::vector<Value>{N(c.x)})));
        EXPECT_EQ(r, c.rounded) << c.x;
        EXPECT_EQ(std::signbit(r), std::signbit(c.rounded)) << c.x;  // never -0
    }
}

TEST_F(Library, StringCaseFollowsTheReferencePlayersTables) {
    m.ResetBudget();
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"teST\U0001F60B", "TEST\U0001F60B", "test\U0001F60B"},
        {"\uFF21\uFF41", "\uFF21\uFF21", "\uFF41\uFF41"},  // fullwidth letters have cases
        {"\u03C2\u03A2", "\u03A2\u03A2", "\u03C2\u03C2"},  // final sigma pairs with 0x3A2
        {"\u03F2\u03F9", "\u03A3\u03F9", "\u03F2\u03F9"},  // no capital lunate sigma
        {"\u2C30\u2C00", "\u2C30\u2C00", "\u2C30\u2C00"},  // Glagolitic came later
        {"\u00B5", "\u00B5", "\u00B5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(Call(S(c.text), "toUpperCase")), c.upper) << c.text;
        EXPECT_EQ(Text(Call(S(c.text), "toLowerCase")), c.lower) << c.text;
    }
}

TEST_F(Library, DateMethodsOnOtherObjectsUseTheDatePrototype) {
    m.ResetBudget();
    Value proto = m.Get(Class("Date"), "prototype");
    Value plain = Value::Obj(m.NewObject());
    auto call = [&](const char* method, std::vector<Value> args = {}) { return m.Call(m.Get(proto, method), plain, Args(args)); };
    EXPECT_EQ(Text(call("toString")), "Invalid Date");
    EXPECT_EQ(Text(call("valueOf")), "NaN");
    // The prototype is the date they share, so a time set through one object reads back.
    EXPECT_EQ(Text(call("setTime", {N(946684800000)})), "946684800000");
    EXPECT_EQ(Text(call("getTime")), "946684800000");
    EXPECT_EQ(Text(Call(proto, "getTime")), "946684800000");
    // A real date keeps its own time.
    EXPECT_EQ(Text(Call(New("Date", {N(0)}), "getTime")), "0");
}

TEST_F(Library, OldMoviesAddTextChildrenAsXml) {
    m.ResetBudget();
    struct Case {
        int version;
        const char* child;
        const char* result;
    } cases[] = {
        {9, "<b>t</b>", "<a><b>t</b><c/></a>"},
        {9, "plain", "<a>plain<c/></a>"},
        {9, "<b>unclosed", "<a>&lt;b&gt;unclosed<c/></a>"},  // what does not parse stays text
        {10, "<b>t</b>", "<a>&lt;b&gt;t&lt;/b&gt;<c/></a>"},
    };
    m.Set(Class("XML"), "prettyPrinting", Value::Bool(false));
    for (const Case& c : cases) {
        m.swfVersion = c.version;
        Value x = New("XML", {S("<a><c/></a>")});
        Call(x, "prependChild", {S(c.child)});
        EXPECT_EQ(Text(Call(x, "toXMLString")), c.result) << c.version << " " << c.child;
        // replace takes its value the same way.
        Value y = New("XML", {S("<a><c/></a>")});
        Call(y, "replace", {N(0), S(c.child)});
        std::string replaced = c.result;
        replaced.erase(replaced.find("<c/>"), 4);
        EXPECT_EQ(Text(Call(y, "toXMLString")), replaced) << c.version << " " << c.child;
    }
    m.swfVersion = 10;
}

TEST_F(Library, VectorNamesThatReadAsNumbersAreIndices) {
    m.ResetBudget();
    Value v = New("__AS3__.vec::Vector$int");
    Call(v, "push", {N(7)});
    struct Case {
        const char* name;  // read, written and deleted
        const char* read;  // the value, or the error's text
    } cases[] = {
        {"0", "7"},
        {"0.0", "7"},
        {"5.1", "RangeError: Error #1125: The index 5.1 is out of range 1."},
        {"-3", "RangeError: Error #1125: The index -3 is out of range 1."},
        {"4294967296", "RangeError: Error #1125: The index 4294967296 is out of range 1."},
    };
    for (const Case& c : cases) {
        std::string value;
        std::string error = Thrown([&] { value = Text(m.Get(v, c.name)); });
        EXPECT_EQ(error.empty() ? value : error, c.read) << c.name;
        // delete never removes an element but answers true, whatever the name.
        StringRef name = m.NewString(Utf8ToUtf16(c.name));
        PropName n = m.Public(name.get());
        EXPECT_TRUE(m.DeleteProperty(v, n)) << c.name;
        if (std::string(c.read).rfind("RangeError", 0) == 0) {
            EXPECT_EQ(Thrown([&] { m.Set(v, c.name, N(1)); }).substr(0, 23), "RangeError: Error #1125") << c.name;
        }
    }
}


TEST_F(Library, XmlDocumentsBuildNodeTrees) {
    m.ResetBudget();
    Value doc = New("flash.xml::XMLDocument",
                    {S("<?xml version=\"1.0\"?><r xmlns:p=\"urn:p\"><p:a x=\"1\" y=\"&amp;\">t&lt;</p:a><b></b></r>")});
    // Attributes come out last to first, empty elements as <b />, the declaration first.
    EXPECT_EQ(Text(doc), "<?xml version=\"1.0\"?><r xmlns:p=\"urn:p\"><p:a y=\"&amp;\" x=\"1\">t&lt;</p:a><b /></r>");
    Value root = m.Get(doc, "firstChild");
    Value a = m.Get(root, "firstChild");
    EXPECT_EQ(Text(m.Get(a, "localName")), "a");
    EXPECT_EQ(Text(m.Get(a, "prefix")), "p");
    EXPECT_EQ(Text(m.Get(a, "namespaceURI")), "urn:p");
    EXPECT_TRUE(m.Get(root, "namespaceURI").IsNull());
    Value text = m.Get(a, "firstChild");
    EXPECT_EQ(Text(m.Get(text, "nodeType")), "3");
    EXPECT_EQ(Text(m.Get(text, "nodeValue")), "t<");
    EXPECT_TRUE(m.Get(text, "nodeName").IsNull());
    // childNodes is one array that follows the changes.
    Value children = m.Get(root, "childNodes");
    Call(a, "removeNode");
    EXPECT_EQ(Text(m.Get(children, "length")), "1");
    EXPECT_TRUE(m.Get(a, "parentNode").IsNull());
    EXPECT_EQ(Text(doc), "<?xml version=\"1.0\"?><r xmlns:p=\"urn:p\"><b /></r>");
    // A node never takes its own ancestor, which would loop the tree.
    Value b = m.Get(root, "firstChild");
    Call(b, "appendChild", {root});
    EXPECT_TRUE(m.Get(root, "parentNode").IsNull() || Text(m.Get(root, "parentNode")) != Text(b));
    Call(root, "insertBefore", {a, b});
    EXPECT_EQ(Text(root), "<r xmlns:p=\"urn:p\"><p:a y=\"&amp;\" x=\"1\">t&lt;</p:a><b /></r>");
    Value copy = Call(root, "cloneNode", {Value::Bool(true)});
    EXPECT_EQ(Text(copy), Text(root));
    EXPECT_EQ(Text(Call(root, "cloneNode", {Value::Bool(false)})), "<r xmlns:p=\"urn:p\" />");
    // Any other node writes its escaped value.
    Value pi = New("flash.xml::XMLNode", {N(7), S("<x>")});
    EXPECT_EQ(Text(pi), "&lt;x&gt;");
}

TEST_F(Library, DeepXmlNodeTreesWriteWithoutNativeRecursion) {
    m.ResetBudget();
    Value top = New("flash.xml::XMLNode", {N(1), S("n")});
    Value at = top;
    for (int i = 0; i < 20000; ++i) {
        m.ResetBudget();  // the ancestor walk of each addition is paid from the budget
        Value next = New("flash.xml::XMLNode", {N(1), S("n")});
        Call(at, "appendChild", {next});
        at = next;
    }
    EXPECT_EQ(Text(top).size(), 20000u * 7 + 5);  // <n>...</n> around the innermost <n />
}

TEST_F(Library, XmlCopiesAndInstructionsFollowTheCurrentSettings) {
    m.ResetBudget();
    Value xml = Class("XML");
    m.Set(xml, "prettyPrinting", Value::Bool(false));
    m.Set(xml, "ignoreProcessingInstructions", Value::Bool(false));
    m.Set(xml, "ignoreComments", Value::Bool(false));
    Value kept = New("XML", {S("<a><?pi x?><!-- c --><b/></a>")});
    EXPECT_EQ(Text(Call(kept, "toXMLString")), "<a><?pi x?><!-- c --><b/></a>");
    EXPECT_EQ(Thrown([&] { New("XML", {S("<? pi ?>")}); }).substr(0, 23), "TypeError: Error #1090:");
    // A copy made once they are ignored again leaves them out, as parsing would.
    m.Set(xml, "ignoreProcessingInstructions", Value::Bool(true));
    EXPECT_EQ(Text(Call(New("XML", {kept}), "toXMLString")), "<a><!-- c --><b/></a>");
    m.Set(xml, "ignoreComments", Value::Bool(true));
    EXPECT_EQ(Text(Call(New("XML", {kept}), "toXMLString")), "<a><b/></a>");
    EXPECT_EQ(Text(Call(kept, "toXMLString")), "<a><?pi x?><!-- c --><b/></a>");  // the original stays
    // An ignored instruction needs no target.
    EXPECT_EQ(Text(New("XML", {S("<? pi ?>")})), "");
}

TEST_F(Library, NamespacesAndQNamesEnumerateTheirFields) {
    m.ResetBudget();
    auto listing = [&](const Value& v) {
        Object* o = v.AsObject();
        std::string names, values;
        for (uint32_t i = o->NextIndex(m, 0); i; i = o->NextIndex(m, i)) {
            names += Text(o->NameAt(m, i)) + ";";
            values += Text(o->ValueAt(m, i)) + ";";
        }
        return names + " " + values;
    };
    EXPECT_EQ(listing(m.Construct(Class("Namespace"), Args(std::vector<Value>{S("p"), S("u")}))), "uri;prefix; u;p;");
    // The reference player gives the values of a QName in the other order.
    EXPECT_EQ(listing(m.Construct(Class("QName"), Args(std::vector<Value>{S("http://someuri"), S("foo")}))),
              "uri;localName; foo;http://someuri;");
}

TEST_F(Library, NamespacePrefixesMustBeXmlNames) {
    m.ResetBudget();
    struct Case {
        Value prefix;
        const char* uri;
        const char* result;  // prefix; or the error
    } cases[] = {
        {S("p"), "u", "p"},
        {S(""), "u", ""},
        {Value::Null(), "u", "undefined"},
        {Value(), "u", "undefined"},
        {S("NOT A PREFIX"), "u", "undefined"},
        {S(""), "", ""},
        {Value(), "", "TypeError: Error #1098: Illegal prefix undefined for no namespace."},
        {Value::Null(), "", "TypeError: Error #1098: Illegal prefix null for no namespace."},
    };
    for (const Case& c : cases) {
        std::string prefix;
        std::string error = Thrown([&] {
            Value ns = m.Construct(Class("Namespace"), Args(std::vector<Value>{c.prefix, S(c.uri)}));
            prefix = Text(m.Get(ns, "prefix"));
        });
        EXPECT_EQ(error.empty() ? prefix : error, c.result) << Text(c.prefix) << " " << c.uri;
    }
}

TEST_F(Library, QNamesCompareByNameButAreDistinctObjects) {
    m.ResetBudget();
    auto qname = [&](std::vector<Value> args) { return m.Construct(Class("QName"), Args(args)); };
    Value any = qname({S("*")});
    EXPECT_TRUE(m.Get(any, "uri").IsNull());
    EXPECT_EQ(Text(any), "*::*");
    Value foo = qname({S("foo")});
    Value again = qname({S(""), foo});
    EXPECT_FALSE(m.StrictEquals(foo, again));
    EXPECT_TRUE(m.Equals(foo, again));
    EXPECT_TRUE(m.Equals(foo, S("foo")));
    EXPECT_FALSE(m.Equals(foo, qname({S("urn:x"), S("foo")})));
    // An attribute's name remembers it names an attribute; an element's does not.
    Value x = New("XML", {S("<foo bar=\"a\"><bar>e</bar></foo>")});
    Value attributeName = Call(m.Get(x, "@bar"), "name");
    Value elementName = Call(m.Get(x, "bar"), "name");
    EXPECT_TRUE(attributeName.AsObject()->IsAttributeName());
    EXPECT_FALSE(elementName.AsObject()->IsAttributeName());
    EXPECT_TRUE(m.Equals(attributeName, elementName));
}

TEST_F(Library, AttributeAssignmentKeepsTheFirstMatchOnly) {
    m.ResetBudget();
    m.Set(Class("XML"), "prettyPrinting", Value::Bool(false));
    struct Case {
        const char* name;
        const char* result;
    } cases[] = {
        {"@*", "<x bar=\"1\"><c/></x>"},
        {"@bar", "<x bar=\"1\" foo=\"bar\"><c/></x>"},
        {"@new", "<x bar=\"0\" foo=\"bar\" new=\"1\"><c/></x>"},
    };
    for (const Case& c : cases) {
        Value x = New("XML", {S("<x bar=\"0\" foo=\"bar\"><c/></x>")});
        m.Set(x, c.name, N(1));
        EXPECT_EQ(Text(Call(x, "toXMLString")), c.result) << c.name;
    }
}

TEST_F(Library, AListPutInAnItemsPlaceTakesItWithAllItsItems) {
    m.ResetBudget();
    m.Set(Class("XML"), "prettyPrinting", Value::Bool(false));
    auto list = [&](const char* text) { return New("XMLList", {S(text)}); };
    // Items without a parent are replaced in the list alone.
    Value loose = list("<item>1</item>");
    m.Set(loose, "0", list("<item>1</item><item>2</item>"));
    EXPECT_EQ(Text(Call(loose, "toXMLString")), "<item>1</item>\n<item>2</item>");
    // Items with a parent are replaced there too, and the list follows.
    Value x = New("XML", {S("<a><b/><c/></a>")});
    Value bs = m.Get(x, "b");
    m.Set(bs, "0", list("<d/><e/>"));
    EXPECT_EQ(Text(Call(x, "toXMLString")), "<a><d/><e/><c/></a>");
    EXPECT_EQ(Text(Call(bs, "length")), "2");
}

TEST_F(Library, ATraitStaysUnenumerableWhateverScriptsAsk) {
    m.ResetBudget();
    Value e = New("Error", {S("m")});
    EXPECT_EQ(Thrown([&] { Call(e, "setPropertyIsEnumerable", {S("message"), Value::Bool(true)}); }), "");
    EXPECT_EQ(Text(Call(e, "propertyIsEnumerable", {S("message")})), "false");
    // A dynamic property of the same object still follows the request.
    m.Set(e, "extra", N(1));
    Call(e, "setPropertyIsEnumerable", {S("extra"), Value::Bool(false)});
    EXPECT_EQ(Text(Call(e, "propertyIsEnumerable", {S("extra")})), "false");
    Call(e, "setPropertyIsEnumerable", {S("extra"), Value::Bool(true)});
    EXPECT_EQ(Text(Call(e, "propertyIsEnumerable", {S("extra")})), "true");
}

}  // namespace
