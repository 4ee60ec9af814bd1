// The bytecode reader: every table read back as written, and malformed files refused
// with a clear error rather than a crash or a huge allocation.
#include <gtest/gtest.h>

#include <cmath>

#include "flash/avm2/abc/abc_reader.h"
#include "support/abc_assembler.h"

namespace {

using namespace flash::avm2;
using abctest::AbcBuilder;
using abctest::Bytes;
using abctest::Code;

// One of everything the format has.
struct Sample {
    AbcBuilder b;
    // Pool indices handed back by the builder, kept so the reading test can look each entry up in
    // the parsed tables.
    uint32_t intIndex, uintIndex, doubleIndex, qname, multi, multiL, rtq, rtql, typeName, protectedNs;
    uint32_t method, cls;
    // The finished file, read whole by the first test and cut to every shorter length by the
    // truncation test.
    Bytes bytes;

    // Adds one or more entries of each table kind, then a body for each of the four methods it
    // made, and builds last. The reading test relies on the builder appending entries in call
    // order, as with the int 70000 expected right after intIndex.
    Sample() {
        intIndex = b.Int(-5);
        b.Int(70000);
        uintIndex = b.UInt(4000000000u);
        doubleIndex = b.Double(1.5);
        uint32_t pkg = b.PackageNs("flash.display");
        uint32_t pub = b.PackageNs();
        // Kept so the class can name it; the reading test expects this namespace to come back as
        // NamespaceKind::Protected.
        protectedNs = b.Namespace(0x18, "Foo");
        b.Namespace(0x17, "");
        b.Namespace(0x19, "explicit");
        b.Namespace(0x1A, "Foo$");
        b.Namespace(0x08, "http://example.com/ns");
        uint32_t priv = b.PrivateNs("Foo");
        // Three namespaces in one set; the test checks only that the set read back has three
        // members.
        uint32_t set = b.NsSet({pub, pkg, priv});
        qname = b.QName("Sprite", pkg);
        multi = b.Multiname("trace", set);
        multiL = b.MultinameL(set);
        rtq = b.RTQName("x");
        rtql = b.RTQNameL();
        uint32_t vector = b.QName("Vector", b.PackageNs("__AS3__.vec"));
        typeName = b.TypeName(vector, {b.QName("int")});
        AbcBuilder::MethodSpec spec;
        // Two parameters, the second with type index 0. The one optional value is the int constant
        // at intIndex with kind byte 0x03, which the test expects to read as ConstantKind::Int.
        spec.params = {b.QName("int"), 0};
        spec.returnType = b.QName("String");
        spec.name = "f";
        spec.flags = 0x04;
        spec.optional = {{intIndex, 0x03}};
        spec.paramNames = {b.String("a"), b.String("b")};
        method = b.Method(spec);
        // One metadata entry with a keyed item and an item whose key is empty; the test expects
        // the empty key's index to read back as 0.
        uint32_t meta = b.Metadata("Event", {{"name", "change"}, {"", "x"}});
        uint32_t iinit = b.Method();
        uint32_t cinit = b.Method();
        uint32_t iface = b.QName("IFoo");
        AbcBuilder::ClassSpec c;
        c.name = b.QName("Foo");
        c.superName = qname;
        c.flags = 0x01;
        c.protectedNs = protectedNs;
        c.interfaces = {iface};
        c.iinit = iinit;
        abctest::Trait slot;
        slot.name = b.QName("count");
        slot.typeName = b.QName("int");
        // The slot's default is the same int constant with the same kind byte. Its metadata list
        // names the entry made above, so the trait reads back with one metadata index.
        slot.index = intIndex;
        slot.valueKind = 0x03;
        slot.metadata = {meta};
        abctest::Trait getter;
        getter.name = b.QName("size");
        // Kind 2 with a method index, which the test expects back as TraitKind::Getter.
        getter.kind = 2;
        getter.index = method;
        c.instanceTraits = {slot, getter};
        c.cinit = cinit;
        cls = b.Class(c);
        uint32_t init = b.Method();
        abctest::Trait classTrait;
        classTrait.name = c.name;
        // Kind 4 pointing at the class index, which the test expects as the script's first trait
        // with TraitKind::Class.
        classTrait.kind = 4;
        classTrait.slotId = 1;
        classTrait.index = cls;
        b.Script(init, {classTrait});
        Code code;
        // Two one-byte instructions, so the code spans offsets 0 to 2 and the exception target 1
        // used below lands on the second.
        code.Label("try").Op(0x47).Label("end").Label("catch").Op(0x47);
        // The method gets maxStack 2 and localCount 4. It also gets one exception entry whose
        // target is 1, and the slot trait as its single body trait.
        b.Body(method, code, 2, 4, 0, 1, {{0, 1, 1, 0, 0}}, {slot});
        b.Body(iinit, Code().Op(0x47), 1, 1, 0, 1);
        b.Body(cinit, Code().Op(0x47), 1, 1, 0, 1);
        b.Body(init, Code().Op(0x47), 1, 1, 0, 1);
        bytes = b.Build();
    }
};

TEST(AbcReader, ReadsEveryTableAsWritten) {
    Sample s;
    AbcFile abc = ReadAbc(s.bytes);
    EXPECT_EQ(abc.majorVersion, 46);
    EXPECT_EQ(abc.ints[s.intIndex], -5);
    EXPECT_EQ(abc.ints[s.intIndex + 1], 70000);
    EXPECT_EQ(abc.uints[s.uintIndex], 4000000000u);
    EXPECT_EQ(abc.doubles[s.doubleIndex], 1.5);
    // Sample writes no double at index 0; the reader is expected to fill that slot with NaN.
    EXPECT_TRUE(std::isnan(abc.doubles[0]));
    EXPECT_EQ(abc.multinames[s.qname].kind, MultinameKind::QName);
    EXPECT_EQ(abc.strings[abc.multinames[s.qname].name], "Sprite");
    EXPECT_EQ(abc.strings[abc.namespaces[abc.multinames[s.qname].ns].name], "flash.display");
    EXPECT_EQ(abc.multinames[s.multi].kind, MultinameKind::Multiname);
    EXPECT_EQ(abc.nsSets[abc.multinames[s.multi].nsSet].size(), 3u);
    EXPECT_EQ(abc.multinames[s.multiL].kind, MultinameKind::MultinameL);
    EXPECT_EQ(abc.multinames[s.rtq].kind, MultinameKind::RTQName);
    EXPECT_EQ(abc.multinames[s.rtql].kind, MultinameKind::RTQNameL);
    ASSERT_EQ(abc.multinames[s.typeName].kind, MultinameKind::TypeName);
    EXPECT_EQ(abc.multinames[s.typeName].typeParams.size(), 1u);
    EXPECT_EQ(abc.namespaces[s.protectedNs].kind, NamespaceKind::Protected);

    const AbcMethod& m = abc.methods[s.method];
    EXPECT_EQ(m.paramTypes.size(), 2u);
    EXPECT_EQ(abc.strings[m.name], "f");
    ASSERT_EQ(m.optional.size(), 1u);
    EXPECT_EQ(m.optional[0].kind, ConstantKind::Int);
    EXPECT_EQ(m.paramNames.size(), 2u);
    // The body index is signed; it is asserted non-negative before it indexes bodies.
    ASSERT_GE(m.body, 0);
    const AbcBody& body = abc.bodies[m.body];
    EXPECT_EQ(body.maxStack, 2u);
    EXPECT_EQ(body.localCount, 4u);
    ASSERT_EQ(body.exceptions.size(), 1u);
    EXPECT_EQ(body.exceptions[0].target, 1u);
    EXPECT_EQ(body.traits.size(), 1u);

    ASSERT_EQ(abc.metadata.size(), 1u);
    EXPECT_EQ(abc.strings[abc.metadata[0].name], "Event");
    EXPECT_EQ(abc.strings[abc.metadata[0].items[0].second], "change");
    EXPECT_EQ(abc.metadata[0].items[1].first, 0u);

    ASSERT_EQ(abc.instances.size(), 1u);
    const AbcInstance& in = abc.instances[s.cls];
    EXPECT_EQ(in.flags & kClassProtectedNs, kClassProtectedNs);
    EXPECT_EQ(in.protectedNs, s.protectedNs);
    EXPECT_EQ(in.interfaces.size(), 1u);
    ASSERT_EQ(in.traits.size(), 2u);
    EXPECT_EQ(in.traits[0].kind, TraitKind::Slot);
    EXPECT_EQ(in.traits[0].valueKind, ConstantKind::Int);
    EXPECT_EQ(in.traits[0].metadata.size(), 1u);
    EXPECT_EQ(in.traits[1].kind, TraitKind::Getter);
    ASSERT_EQ(abc.scripts.size(), 1u);
    EXPECT_EQ(abc.scripts[0].traits[0].kind, TraitKind::Class);
}

TEST(AbcReader, EveryTruncationIsAClearError) {
    Sample s;
    // Every prefix, from the empty one up to one byte short of the whole file, must throw
    // EAbcFormat. A prefix that reads without error, or fails some other way, fails the test at
    // that length.
    for (size_t n = 0; n < s.bytes.size(); ++n) {
        Bytes cut(s.bytes.begin(), s.bytes.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_THROW(ReadAbc(cut), EAbcFormat) << "cut at " << n;
    }
}

TEST(AbcReader, MalformedTablesAreRefused) {
    struct Case {
        const char* name;
        Bytes (*make)();
    };
    const Case cases[] = {
        {"a method count far beyond the data",
         [] {
             // After the hand-written prefix comes a method count of 1 << 29, that is 536870912,
             // with no bytes left to hold even one method.
             Bytes b{16, 0, 46, 0, 0, 0, 0, 0, 0, 0, 0};
             abctest::PutU30(b, 1u << 29);
             return b;
         }},
        {"a string longer than the data",
         [] {
             // After the hand-written prefix, a declared string length of 1000 is followed by the
             // single byte 'x'.
             Bytes b{16, 0, 46, 0, 0, 0, 0, 2};
             abctest::PutU30(b, 1000);
             b.push_back('x');
             return b;
         }},
        {"a namespace naming a missing string",
         [] {
             AbcBuilder a;
             a.Namespace(0x16, "x");
             // Built valid first, then patched so that only the namespace's name index is wrong.
             Bytes b = a.Build();
             // The namespace's name index follows its kind byte: point it past the pool.
             for (size_t i = 0; i + 1 < b.size(); ++i)
                 if (b[i] == 0x16 && b[i + 1] == 1) {
                     // Only the first matching pair is changed. If no pair matched, the file would
                     // stay valid and the EXPECT_THROW below would fail.
                     b[i + 1] = 9;
                     break;
                 }
             return b;
         }},
        {"an unknown multiname kind",
         [] {
             AbcBuilder a;
             a.RawMultiname({0x42});
             return a.Build();
         }},
        {"a type name whose parameter is missing",
         [] {
             AbcBuilder a;
             uint32_t v = a.QName("Vector");
             // 77 names no entry in this small multiname pool.
             a.TypeName(v, {77});
             return a.Build();
         }},
        {"a namespace set naming namespace 0",
         [] {
             AbcBuilder a;
             // A set whose only member is namespace index 0, which the reader must refuse.
             a.NsSet({0});
             return a.Build();
         }},
        {"a trait named by a multiname that is not a QName",
         [] {
             AbcBuilder a;
             uint32_t m = a.Method();
             abctest::Trait t;
             // The trait's name is a Multiname over a one-namespace set, not a QName.
             t.name = a.Multiname("x", a.NsSet({a.PackageNs()}));
             a.Script(m, {t});
             a.Body(m, Code().Op(0x47), 1, 1, 0, 1);
             return a.Build();
         }},
        {"an exception range past the code",
         [] {
             AbcBuilder a;
             uint32_t m = a.Method();
             a.Script(m, {});
             // The code is one byte long, so a range ending at 5 runs past it.
             a.Body(m, Code().Op(0x47), 1, 1, 0, 1, {{0, 5, 0, 0, 0}});
             return a.Build();
         }},
        {"a class trait naming a class that does not exist",
         [] {
             AbcBuilder a;
             uint32_t m = a.Method();
             abctest::Trait t;
             t.name = a.QName("C");
             t.kind = 4;
             // No class was added, so class index 3 names none.
             t.index = 3;
             a.Script(m, {t});
             a.Body(m, Code().Op(0x47), 1, 1, 0, 1);
             return a.Build();
         }},
        {"a script whose initialiser does not exist",
         [] {
             AbcBuilder a;
             // No method was added, so initialiser index 5 names none.
             a.Script(5, {});
             return a.Build();
         }},
        {"inverted scope depths",
         [] {
             AbcBuilder a;
             uint32_t m = a.Method();
             a.Script(m, {});
             // These two arguments are 3 and 1, where every other body passes 0 and 1.
             a.Body(m, Code().Op(0x47), 1, 1, 3, 1);
             return a.Build();
         }},
        {"an optional value of an unknown kind",
         [] {
             AbcBuilder a;
             AbcBuilder::MethodSpec spec;
             spec.params = {0};
             // Kind byte 0x77, which the reader does not know.
             spec.optional = {{1, 0x77}};
             a.Method(spec);
             return a.Build();
         }},
    };
    // Each case builds its bytes afresh when the loop calls make.
    for (const Case& c : cases) EXPECT_THROW(ReadAbc(c.make()), EAbcFormat) << c.name;
}

TEST(AbcReader, ASecondBodyForAMethodIsKeptOutAndNoted) {
    // The machine refuses such a file with the reference's VerifyError; reading it is fine.
    AbcBuilder a;
    // first becomes the script's initialiser; m gets two bodies, the second two bytes long.
    uint32_t first = a.Method(), m = a.Method();
    a.Script(first, {});
    a.Body(first, Code().Op(0x47), 1, 1, 0, 1);
    a.Body(m, Code().Op(0x47), 1, 1, 0, 1);
    a.Body(m, Code().Op(0x47).Op(0x47), 1, 1, 0, 1);
    AbcFile abc = ReadAbc(a.Build());
    EXPECT_EQ(abc.duplicateBody, 1);
    EXPECT_EQ(abc.bodies.size(), 2u);
    // The body kept for method 1 is the first one written, one byte long; the later two-byte body
    // is the one left out.
    EXPECT_EQ(abc.bodies[static_cast<size_t>(abc.methods[1].body)].code.size(), 1u);
}

TEST(AbcReader, DoAbcTagsSplitIntoFlagsNameAndCode) {
    Bytes abc = AbcBuilder().Build();
    swftest::Tag t = abctest::DoAbcTag(abc, "frame1", 1);
    // A DoAbc2 body splits into flags 1, the name, and abc bytes equal to the file given to the
    // tag.
    DoAbcTag tag = ReadDoAbcTag(kTagDoAbc2, t.body);
    EXPECT_EQ(tag.flags, 1u);
    EXPECT_EQ(tag.name, "frame1");
    EXPECT_EQ(Bytes(tag.abc.begin(), tag.abc.end()), abc);
    // A plain DoAbc tag has no flags or name, so its whole body is the file.
    DoAbcTag plain = ReadDoAbcTag(kTagDoAbc, abc);
    EXPECT_EQ(plain.abc.size(), abc.size());
    // Two short DoAbc2 bodies that cannot be split this way must throw.
    EXPECT_THROW(ReadDoAbcTag(kTagDoAbc2, Bytes{1, 0, 0}), EAbcFormat);
    EXPECT_THROW(ReadDoAbcTag(kTagDoAbc2, Bytes{1, 0, 0, 0, 'a', 'b'}), EAbcFormat);
}

}  // namespace
