// The default xml namespace a method sets (dxns): unprefixed XML read while it is set
// falls in it, methods it calls see it, and the caller's comes back when they return.
#include <gtest/gtest.h>

#include "flash/avm2/abc/abc_file.h"
#include "flash/avm2/abc/abc_reader.h"
#include "flash/avm2/abc/opcodes.h"
#include "flash/avm2/vm/machine.h"
#include "support/abc_assembler.h"

namespace {

using namespace flash::avm2;
using abctest::AbcBuilder;
using abctest::Code;

// trace(new XML("<a/>").name().uri)
void TraceParsedUri(AbcBuilder& b, Code& c) {
    uint32_t xml = b.QName("XML");
    c.Op(kFindPropStrict, b.QName("trace")).Op(kFindPropStrict, xml).Op(kPushString, b.String("<a/>"));
    c.Op(kConstructProp, xml, 1).Op(kCallProperty, b.QName("name"), 0).Op(kGetProperty, b.QName("uri"));
    c.Op(kCallPropVoid, b.QName("trace"), 1);
}

TEST(DefaultXmlNamespace, SetsForTheMethodAndWhatItCallsOnly) {
    AbcBuilder b;
    AbcBuilder::MethodSpec dxns;
    dxns.flags = kSetDxns;
    uint32_t inner = b.Method(dxns);
    Code in;
    TraceParsedUri(b, in);  // the caller's
    in.Op(kDxns, b.String("http://inner/"));
    TraceParsedUri(b, in);
    in.Op(kReturnVoid);
    b.Body(inner, in, 8, 1, 0, 1);
    uint32_t plain = b.Method();
    Code pl;
    TraceParsedUri(b, pl);  // sets nothing: sees its caller's
    pl.Op(kReturnVoid);
    b.Body(plain, pl, 8, 1, 0, 1);

    uint32_t init = b.Method(dxns);
    Code c;
    c.Op(kGetLocal0).Op(kPushScope);
    TraceParsedUri(b, c);  // none yet
    c.Op(kDxns, b.String("http://outer/"));
    c.Op(kNewFunction, inner).Op(kGetGlobalScope).Op(kCall, 0).Op(kPop);
    TraceParsedUri(b, c);  // back to the outer one
    c.Op(kNewFunction, plain).Op(kGetGlobalScope).Op(kCall, 0).Op(kPop);
    c.Op(kReturnVoid);
    b.Body(init, c, 8, 1, 0, 2);
    b.Script(init, {});

    Machine m;
    std::string out;
    m.traceSink = [&](const std::string& line) { out += line + "\n"; };
    m.Load(ReadAbc(b.Build()), false);
    EXPECT_EQ(out, "\nhttp://outer/\nhttp://inner/\nhttp://outer/\nhttp://outer/\n");
    EXPECT_EQ(m.defaultXmlNamespace, u"");
}

TEST(DefaultXmlNamespace, UnqualifiedElementNamesReadInItButAttributesDoNot) {
    Machine m;
    m.ResetBudget();
    m.defaultXmlNamespace = u"http://d/";
    Value x = m.Construct(Value::Obj(m.FindClass(std::string_view("XML"))),
                          Args(std::vector<Value>{Value::Str(m.NewString(u"<r><v id=\"1\"/><w xmlns=\"\"/></r>"))}));
    auto text = [&](const Value& v) { return m.ToString(v)->ToUtf8(); };
    // Names the compiler leaves unqualified carry the open namespaces; the public one
    // stands for the default xml namespace.
    NsSet open{m.PackageNs(u"")};
    auto read = [&](const Value& from, const char16_t* name, bool attribute) {
        StringRef held = m.NewString(name);
        PropName n;
        n.name = held.get();
        n.nss = &open;
        n.hasPublic = true;
        n.attribute = attribute;
        return m.GetProperty(from, n);
    };
    Value v = read(x, u"v", false);
    EXPECT_EQ(text(m.CallMethod(v, "length", {})), "1");
    EXPECT_EQ(text(read(v, u"id", true)), "1");
    EXPECT_EQ(text(m.CallMethod(read(x, u"w", false), "length", {})), "0");  // declared in no namespace
    m.defaultXmlNamespace.clear();
    EXPECT_EQ(text(m.CallMethod(read(x, u"v", false), "length", {})), "0");
}

}  // namespace
