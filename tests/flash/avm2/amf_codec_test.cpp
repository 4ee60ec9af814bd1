// AMF as ByteArray.writeObject and readObject store it: the bytes of each kind of value
// in both versions, references, aliased classes, and malformed or truncated input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flash/avm2/lib/amf_codec.h"
#include "flash/avm2/vm/machine.h"

namespace {

using namespace flash::avm2;
using Bytes = std::vector<uint8_t>;

// Fixture with its own Machine. Each test builds values in it, writes them into ByteArrays and
// reads bytes back through the same codec.
class Amf : public ::testing::Test {
public:
    Amf() { m.ResetBudget(); }

    // Constructs a ByteArray through the class found by name and keeps its Value in arrays for the
    // fixture's lifetime. It returns the raw object with its bytes replaced by content; position
    // stays as constructed.
    ByteArrayObject* NewBytes(Bytes content = {}) {
        arrays.push_back(m.Construct(Value::Obj(m.FindClass("flash.utils::ByteArray")), {}));
        auto* b = static_cast<ByteArrayObject*>(arrays.back().AsObject());
        b->bytes = std::move(content);
        return b;
    }
    // Besides returning the bytes, checks that writing leaves position just past everything
    // written.
    Bytes Written(const Value& v, uint32_t encoding) {
        ByteArrayObject* b = NewBytes();
        amf::Write(m, b, v, encoding);
        EXPECT_EQ(b->position, b->bytes.size());
        return b->bytes;
    }
    // Fails the test unless reading consumed every byte, so a reader that stops early shows up
    // here.
    Value ReadAll(Bytes bytes, uint32_t encoding) {
        ByteArrayObject* b = NewBytes(std::move(bytes));
        Value v = amf::Read(m, b, encoding);
        EXPECT_EQ(b->position, b->bytes.size());
        return v;
    }
    Value Str(const char* s) { return Value::Str(m.Str(s)); }
    Value Object(std::vector<std::pair<const char*, Value>> props) {
        Value o = Value::Obj(m.NewObject());
        for (auto& [name, value] : props) m.Set(o, name, value);
        return o;
    }
    // Round trips are compared through this string form, so two values with equal strings pass.
    std::string Text(const Value& v) { return m.ToString(v)->ToUtf8(); }

    Machine m;
    std::vector<Value> arrays;
};

// Each case, written with encoding 3, must equal its bytes exactly. Those bytes are then read back
// and must print as the original does.
TEST_F(Amf, ValuesHaveTheirAmf3Bytes) {
    struct Case {
        const char* what;
        std::function<Value(Amf&)> make;
        Bytes bytes;
    };
    const Case cases[] = {
        {"undefined", [](Amf&) { return Value(); }, {0}},
        {"null", [](Amf&) { return Value::Null(); }, {1}},
        {"true", [](Amf&) { return Value::Bool(true); }, {3}},
        {"small int", [](Amf&) { return Value::Int(30); }, {4, 30}},
        {"two-byte int", [](Amf&) { return Value::Int(200); }, {4, 0x81, 0x48}},
        {"negative int in four bytes", [](Amf&) { return Value::Int(-1); }, {4, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"int past 29 bits is a double", [](Amf&) { return Value::Int(1 << 28); }, {5, 0x41, 0xB0, 0, 0, 0, 0, 0, 0}},
        {"double", [](Amf&) { return Value::Number(-1.5); }, {5, 0xBF, 0xF8, 0, 0, 0, 0, 0, 0}},
        {"empty string", [](Amf& t) { return t.Str(""); }, {6, 1}},
        {"string", [](Amf& t) { return t.Str("Hi"); }, {6, 5, 'H', 'i'}},
        {"dynamic object", [](Amf& t) { return t.Object({{"a", Value::Int(1)}}); }, {10, 11, 1, 3, 'a', 4, 1, 1}},
        {"array with a dense and a named part",
         [](Amf& t) {
             // AMF3 writes an array's named part before its dense part, which is why k and v come
             // before 7 in the expected bytes.
             Value a = Value::Obj(t.m.NewArray({Value::Int(7)}));
             t.m.Set(a, "k", t.Str("v"));
             return a;
         },
         {9, 3, 3, 'k', 6, 3, 'v', 1, 4, 7}},
        {"vector of int",
         [](Amf& t) {
             // A Vector.<int> filled through push, so it holds the single element -2.
             Value v = t.m.Construct(Value::Obj(t.m.VectorOf(t.m.intClass())), {});
             Value e = Value::Int(-2);
             t.m.CallMethod(v, "push", Args(&e, 1));
             return v;
         },
         {13, 3, 0, 0xFF, 0xFF, 0xFF, 0xFE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Value v = c.make(*this);
        EXPECT_EQ(Written(v, 3), c.bytes);
        Value back = ReadAll(c.bytes, 3);
        EXPECT_EQ(Text(back), Text(v));
    }
}

TEST_F(Amf, RepeatedStringsObjectsAndTraitsAreReferences) {
    // shared appears twice, and a third object equal in content follows. The reference checks
    // below must tell the repeat from the copy, while the copy's traits and strings still go by
    // reference.
    Value shared = Object({{"x", Str("same")}});
    Value pair = Value::Obj(m.NewArray({shared, shared, Object({{"x", Str("same")}})}));
    Bytes bytes = Written(pair, 3);
    const Bytes expected = {9, 7, 1,                          // three dense elements
                            10, 11, 1, 3, 'x', 6, 9, 's', 'a', 'm', 'e', 1,  // the object, its traits inline
                            10, 2,                            // the same object again
                            10, 1, 0, 6, 2, 1};               // traits 0, "x" and "same" by reference
    EXPECT_EQ(bytes, expected);
    Value back = ReadAll(bytes, 3);
    Value first = m.Get(back, "0"), second = m.Get(back, "1"), third = m.Get(back, "2");
    // Reading the back-reference yields the very object read first, not a second copy.
    EXPECT_TRUE(first.SameRef(second));
    EXPECT_FALSE(first.SameRef(third));
    EXPECT_EQ(Text(m.Get(third, "x")), "same");
}

TEST_F(Amf, FunctionsAreLeftOutOrUndefined) {
    Value f = Value::Obj(m.NewNativeFunction([](Machine&, const Value&, Args) { return Value(); }, "f", 0));
    // As a whole value, a function writes the same single byte as undefined in AMF3.
    EXPECT_EQ(Written(f, 3), Bytes{0});
    // AMF0 also writes one byte for it, a different marker.
    EXPECT_EQ(Written(f, 0), Bytes{6});
    // Inside an array or an object the function is left out, so both come out empty.
    EXPECT_EQ(Written(Value::Obj(m.NewArray({f, f})), 3), (Bytes{9, 1, 1}));
    EXPECT_EQ(Written(Object({{"f", f}}), 3), (Bytes{10, 11, 1, 1}));
}

TEST_F(Amf, Amf0WritesAndReadsItsOwnKinds) {
    // AMF0 has no integer kind, so 1 is written as a nine-byte double.
    EXPECT_EQ(Written(Value::Int(1), 0), (Bytes{0, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Written(Str("ab"), 0), (Bytes{2, 0, 2, 'a', 'b'}));
    EXPECT_EQ(Written(Object({{"a", Value::Bool(false)}}), 0), (Bytes{3, 0, 1, 'a', 1, 0, 0, 0, 9}));
    // An ECMA array, its elements by name, and a reference to it inside itself.
    const Bytes ecma = {8, 0, 0, 0, 0, 0, 1, '2', 2, 0, 1, 'z', 0, 4, 's', 'e', 'l', 'f', 7, 0, 0, 0, 0, 9};
    Value a = ReadAll(ecma, 0);
    // The element named "2" gives the array length 3, so its string form shows two empty slots
    // before z.
    EXPECT_EQ(Text(a), ",,z");
    EXPECT_TRUE(m.Get(a, "self").SameRef(a));
    // AMF3 inside AMF0.
    EXPECT_EQ(Text(ReadAll({17, 6, 5, 'H', 'i'}, 0)), "Hi");
}

TEST_F(Amf, AliasedClassesComeBackAsTheirClass) {
    ClassObject* date = m.FindClass("Date");
    ASSERT_NE(date, nullptr);
    // 86400000 milliseconds is one day past the epoch; the date must come back as a Date with the
    // same time.
    Value ms = Value::Number(86400000);
    Value d = m.Construct(Value::Obj(date), Args(&ms, 1));
    Bytes bytes = Written(d, 3);
    EXPECT_EQ(bytes, (Bytes{8, 1, 0x41, 0x94, 0x99, 0x70, 0, 0, 0, 0}));
    Value back = ReadAll(bytes, 3);
    EXPECT_TRUE(m.IsType(back, date));
    EXPECT_EQ(m.ToNumber(m.CallMethod(back, "getTime", {})), 86400000);

    // A typed object whose alias is registered becomes an instance of that class.
    m.classAliases[u"Alias"] = m.FindClass("flash.utils::Dictionary");
    Value typed = ReadAll({10, 0x0B, 11, 'A', 'l', 'i', 'a', 's', 3, 'k', 4, 5, 1}, 3);
    EXPECT_TRUE(m.IsType(typed, m.FindClass("flash.utils::Dictionary")));
    EXPECT_EQ(Text(m.Get(typed, "k")), "5");
    // An unknown alias reads as a plain object.
    Value plain = ReadAll({10, 0x0B, 7, 'N', 'o', 'n', 3, 'k', 4, 5, 1}, 3);
    EXPECT_EQ(m.ClassOf(plain), m.objectClass());
}

TEST_F(Amf, DictionaryKeysKeepObjectsAndNameTheRest) {
    // Keys: the number 5, then an object (a reference back to the dictionary itself).
    Value d = ReadAll({17, 5, 0, 4, 5, 6, 3, 'v', 10, 0, 6, 3, 'w'}, 3);
    EXPECT_TRUE(m.IsType(d, m.FindClass("flash.utils::Dictionary")));
    EXPECT_EQ(Text(m.Get(d, "5")), "v");
    // The second key is an object, so it is looked up by that object as key, not by a string name.
    PropName self;
    self.ns = m.publicNs();
    self.hasPublic = true;
    self.key = d;
    EXPECT_EQ(Text(m.GetProperty(d, self)), "w");
}

TEST_F(Amf, MalformedInputRaisesTheReferenceErrors) {
    struct Case {
        const char* what;
        uint32_t encoding;
        Bytes bytes;
        int error;
    };
    // Every case that runs out of bytes expects 2030, bad references and markers expect 2006, and
    // the unregistered externalizable class expects 2173.
    const Case cases[] = {
        {"nothing", 3, {}, 2030},
        {"cut-off double", 3, {5, 0x40}, 2030},
        {"string longer than the input", 3, {6, 0x81, 0x01}, 2030},
        {"string reference never made", 3, {6, 4}, 2006},
        {"object reference never made", 3, {10, 2}, 2006},
        {"traits reference never made", 3, {10, 5}, 2006},
        {"unknown AMF3 marker", 3, {0x42}, 2006},
        {"array claiming more elements than bytes", 3, {9, 0xBF, 0xFF, 0xFF, 0xFF, 1}, 2030},
        {"vector of doubles cut short", 3, {15, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2030},
        {"externalizable class not registered", 3, {10, 7, 3, 'X'}, 2173},
        {"unknown AMF0 marker", 0, {4}, 2006},
        {"object without its end marker", 0, {3, 0, 0, 5}, 2006},
        {"AMF0 reference never made", 0, {7, 0, 3}, 2006},
        {"strict array cut short", 0, {10, 0, 0, 0, 9, 5}, 2030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteArrayObject* b = NewBytes(c.bytes);
        try {
            amf::Read(m, b, c.encoding);
            // Reached only when read returns normally; any exception other than ScriptError leaves
            // the test and fails it.
            ADD_FAILURE() << "no error";
        } catch (const ScriptError& e) {
            // The thrown ScriptError carries a script value whose errorID property holds the code.
            EXPECT_EQ(m.ToInt32(m.Get(e.value, "errorID")), c.error);
        }
    }
}

TEST_F(Amf, DeepNestingIsRefusedNotOverflowed) {
    Bytes deep(100000, 9);  // arrays inside arrays: 9, 3 (one element), 1 (no names)
    // Fills 33333 triples in the 100000 bytes, leaving the last byte as 9. Each array's single
    // element is the next array, so the nesting is tens of thousands deep.
    for (size_t i = 0; i + 3 <= deep.size(); i += 3) deep[i + 1] = 3, deep[i + 2] = 1;
    ByteArrayObject* b = NewBytes(deep);
    // The reader must stop with a ScriptError instead of recursing until the native stack
    // overflows.
    EXPECT_THROW(amf::Read(m, b, 3), ScriptError);
}

}  // namespace
