// The older XML classes' document reader: what it keeps, what it drops, and how it goes
// on after malformed text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "flash/script_support/xml_document_parser.h"

namespace {

using namespace flash::script_support;

// The tests' texts are ASCII, so a byte per code unit either way.
std::string Utf16ToUtf8(std::u16string_view s) { return std::string(s.begin(), s.end()); }
std::u16string Utf8ToUtf16(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// The tree in a compact form: elements as name[attr=value]{children}, text in quotes.
std::string Shape(const XmlDocumentResult& r, size_t index) {
    // Text nodes print their value in quotes. Any other node prints its name, its attributes in
    // stored order, and braces only when it has children, so an empty <d></d> prints as d.
    const XmlDocumentNode& n = r.nodes[index];
    if (n.type == kXmlTextNode) return "'" + Utf16ToUtf8(n.value) + "'";
    std::string out = Utf16ToUtf8(n.name);
    for (const auto& [name, value] : n.attributes) out += "[" + Utf16ToUtf8(name) + "=" + Utf16ToUtf8(value) + "]";
    if (!n.children.empty()) {
        out += "{";
        for (size_t c : n.children) out += Shape(r, c);
        out += "}";
    }
    return out;
}

std::string Shape(const XmlDocumentResult& r) {
    std::string out;
    // Top-level nodes, text included, are joined in document order, so text between top elements
    // shows up beside them.
    for (size_t t : r.top) out += Shape(r, t);
    return out;
}

struct Case {
    const char* text;
    bool ignoreWhite;
    const char* shape;
    // A plain int, compared against the kXml constants.
    int status;
};

TEST(XmlDocumentParserTest, KeepsElementsAttributesAndText) {
    // A comment between two texts is dropped without merging them, so 'z''z' stays two nodes. A
    // repeated attribute takes its last value but keeps its first position. An unknown entity
    // stays literal, while the numeric ones decode to A and B.
    const Case cases[] = {
        {"<a><ab>abv</ab>x<ab>abv</ab></a>y<b>b</b>z<!-- d -->z<d></d>", false,
         "a{ab{'abv'}'x'ab{'abv'}}'y'b{'b'}'z''z'd", kXmlOk},
        {"<a x='1' y=\"&lt;2&gt;\" x=\"3\"/>", false, "a[x=3][y=<2>]", kXmlOk},  // a repeat keeps its place
        {"<a>&amp;&#65;&#x42;&unknown;</a>", false, "a{'&AB&unknown;'}", kXmlOk},
        {"<a><![CDATA[<b>]]></a>", false, "a{'<b>'}", kXmlOk},
        {"<a>\n  <b/>\n</a>", true, "a{b}", kXmlOk},
        {"<a>\n  <b/>\n</a>", false, "a{'\n  'b'\n'}", kXmlOk},
        {"<?pi data?><a/>", false, "a", kXmlOk},
        // Malformed text is read as far as it goes, with the first problem as status.
        {"<a><b></a>", false, "a{b}", kXmlEndTagMissing},
        {"<a></b></a>", false, "a", kXmlStartTagMissing},
        {"<a><b>", false, "a{b}", kXmlEndTagMissing},
        {"<a x=\"1></a>", false, "a[x=1></a>]", kXmlAttributeUnterminated},
        {"<a><!-- open", false, "a", kXmlCommentUnterminated},
        {"<a><![CDATA[open", false, "a{'open'}", kXmlCdataUnterminated},
        {"a < b", false, "'a ''<'' b'", kXmlElementMalformed},
    };
    // Shape and status are checked apart, so a malformed case must also match the partial tree: an
    // open quote takes the rest of the input into the attribute, and a stray < in plain text
    // becomes a text node of its own.
    for (const Case& c : cases) {
        XmlDocumentResult r = ParseXmlDocument(Utf8ToUtf16(c.text), c.ignoreWhite);
        EXPECT_EQ(Shape(r), c.shape) << c.text;
        EXPECT_EQ(r.status, c.status) << c.text;
    }
}

TEST(XmlDocumentParserTest, KeepsTheDeclarationAndDoctypeAside) {
    XmlDocumentResult r = ParseXmlDocument(
        u"<?xml version=\"1.0\"?><!DOCTYPE a [<!ELEMENT a (#PCDATA)>]><a/>", false);
    // The declaration and doctype are stored word for word as optional strings and add no nodes,
    // so the tree is just a.
    EXPECT_EQ(Shape(r), "a");
    ASSERT_TRUE(r.xmlDecl && r.docTypeDecl);
    EXPECT_EQ(*r.xmlDecl, u"<?xml version=\"1.0\"?>");
    EXPECT_EQ(*r.docTypeDecl, u"<!DOCTYPE a [<!ELEMENT a (#PCDATA)>]>");
    // Input that ends inside either one gives that one's own status.
    EXPECT_EQ(ParseXmlDocument(u"<!DOCTYPE a [", false).status, kXmlDoctypeUnterminated);
    EXPECT_EQ(ParseXmlDocument(u"<?xml version", false).status, kXmlDeclarationUnterminated);
}

TEST(XmlDocumentParserTest, DeepNestingStopsAtTheLimit) {
    std::u16string deep;
    for (int i = 0; i < 100000; ++i) deep += u"<a>";
    // With a limit of 64, exactly 64 nested elements are stored, one per level, and the status is
    // kXmlTooDeep.
    XmlDocumentResult r = ParseXmlDocument(deep, false, XmlDocumentLimits{64});
    EXPECT_EQ(r.status, kXmlTooDeep);
    EXPECT_EQ(r.nodes.size(), 64u);
}

TEST(XmlDocumentParserTest, ManyNodesStopAtTheLimit) {
    std::u16string wide;
    for (int i = 0; i < 1000; ++i) wide += u"<a/>t";
    XmlDocumentLimits limits;
    // The input holds 2000 nodes, an element and a text per pair. At 10 the reader stops with the
    // same kXmlTooDeep status, and all 10 nodes are top-level: five elements alternating with five
    // texts.
    limits.maxNodes = 10;
    XmlDocumentResult r = ParseXmlDocument(wide, false, limits);
    EXPECT_EQ(r.status, kXmlTooDeep);
    EXPECT_EQ(r.nodes.size(), 10u);
    EXPECT_EQ(r.top.size(), 10u);
}

TEST(XmlDocumentParserTest, EscapesTheFiveSpecialCharacters) {
    // Each of & < > " ' becomes its named entity; other characters pass through unchanged.
    EXPECT_EQ(EscapeXmlDocumentText(u"a&b<c>d\"e'f"), u"a&amp;b&lt;c&gt;d&quot;e&apos;f");
}

}  // namespace
