/*
 * Tests the XML layer through a fixture that owns one XmlHeap. ParseXmlValue builds nodes in that
 * heap, XmlRef handles keep them reachable, and XmlToXmlString, XmlToString and the list forms
 * print them for comparison with the player's recorded output. The same XmlSettings steer both
 * parsing and printing (comments, processing instructions, white space, pretty printing), so texts
 * are often parsed and printed under several settings. Later tests drive queries, mutations,
 * namespace changes, copying and equality, heap collection, and very deep trees.
 */
#include <gtest/gtest.h>

#include "flash/script_support/utf16.h"
#include "flash/avm2/support/xml_model.h"
#include "flash/avm2/support/xml_operations.h"
#include "flash/avm2/support/xml_output.h"
#include "flash/avm2/support/xml_parser.h"

namespace flash::avm2::support {
namespace {

using script_support::Utf16ToUtf8;
using script_support::Utf8ToUtf16;

// Converts between the UTF-8 literals used by the tests and the UTF-16 strings the XML code
// stores.
std::u16string U(std::string_view utf8) { return Utf8ToUtf16(utf8); }
std::string S(std::u16string_view text) { return Utf16ToUtf8(text); }

// Default settings pretty-print, as the multi-line expected outputs show; this turns that off for
// single-line comparisons.
XmlSettings Plain() {
    XmlSettings s;
    s.prettyPrinting = false;
    return s;
}

class XmlTest : public ::testing::Test {
protected:
    // Records a parse error as a test failure but still returns whatever node the result holds.
    XmlRef Parse(std::string_view text, const XmlSettings& settings = {}) {
        XmlValueResult r = ParseXmlValue(heap_, U(text), settings);
        EXPECT_FALSE(r.error) << text << ": " << S(r.error.message);
        return r.node;
    }
    std::string Markup(const XmlNode* node, const XmlSettings& settings = {}) { return S(XmlToXmlString(node, settings)); }

    // Every node a test makes lives here; the collection test compares its NodeCount before and
    // after.
    XmlHeap heap_;
};

// What the reference player printed for new XML(text).toXMLString() without pretty
// printing, under each setting of ignoreComments, ignoreProcessingInstructions and
// ignoreWhitespace (in that order, false before true).
TEST_F(XmlTest, TopLevelNodesAndTheIgnoreSettingsAsThePlayerPrintedThem) {
    // Every failure in this table has code 1088, the code given for markup after the root element.
    const std::string err = "err 1088";
    struct Case {
        const char* text;
        // Indexed by k, whose bits 4, 2 and 1 choose ignoreComments, ignoreProcessingInstructions
        // and ignoreWhitespace.
        std::string results[8];
    } cases[] = {
        {"<![CDATA[abcd]]>text", {err, err, err, err, err, err, err, err}},
        {"<!-- comment --><elem><?pi PI?><!-- inner --> innerText </elem><?pi PI?><![CDATA[  ]]>",
         {"<elem><?pi PI?><!-- inner --> innerText </elem>", "<elem><?pi PI?><!-- inner -->innerText</elem>",
          "<elem><!-- inner --> innerText </elem>", "<elem><!-- inner -->innerText</elem>",
          "<elem><?pi PI?> innerText </elem>", "<elem><?pi PI?>innerText</elem>", "<elem> innerText </elem>",
          "<elem>innerText</elem>"}},
        {"    <![CDATA[abcd]]><body/>",
         {"<body/>", "<body/>", "<body/>", "<body/>", "<body/>", "<body/>", "<body/>", "<body/>"}},
        {"<body/><?pi PI?><body2/><!-- comment -->", {err, err, err, err, err, err, err, err}},
        {"<elem><?pi innerPI?></elem><?pi PI?>",
         {"<elem><?pi innerPI?></elem>", "<elem><?pi innerPI?></elem>", "<elem/>", "<elem/>",
          "<elem><?pi innerPI?></elem>", "<elem><?pi innerPI?></elem>", "<elem/>", "<elem/>"}},
        {"    <body/>   ", {"<body/>", "<body/>", "<body/>", "<body/>", "<body/>", "<body/>", "<body/>", "<body/>"}},
        {"<?pi PI?><!-- comment -->",
         {err, err, "<!-- comment -->", "<!-- comment -->", "<?pi PI?>", "<?pi PI?>", "", ""}},
    };
    // Top-level comments, PIs, CDATA and white space around a single element are dropped. Text
    // after CDATA, or a second element, is an error. When only a PI and a comment stand at top
    // level, ignoring one keeps the other, keeping both is an error, and ignoring both prints
    // nothing.
    for (const auto& c : cases) {
        for (int k = 0; k < 8; ++k) {
            XmlSettings settings = Plain();
            settings.ignoreComments = k & 4;
            settings.ignoreProcessingInstructions = k & 2;
            settings.ignoreWhitespace = k & 1;
            XmlValueResult r = ParseXmlValue(heap_, U(c.text), settings);
            // Errors become "err" plus the code, so failures and markup share one expected string.
            std::string got = r.error ? "err " + std::to_string(r.error.code) : Markup(r.node.get(), settings);
            EXPECT_EQ(got, c.results[k]) << c.text << " settings " << k;
        }
    }
}

// Each input must give the listed code; the message is compared only where one is given. The last
// row expects 0, so white space before > in an end tag is accepted.
TEST_F(XmlTest, ParseErrorsCarryThePlayersNumbersAndMessages) {
    struct Case {
        const char* text;
        int code;
        const char* message;
    } cases[] = {
        {"<song which=\"third><cd>Blue Train</cd></song>", 1095, "XML parser failure: Unterminated attribute."},
        {"<song which=third><cd>Blue Train</cd></song>", 1090, "XML parser failure: element is malformed."},
        {"<song which=third\"><cd>Blue Train</cd></song>", 1090, nullptr},
        {"<songlist> <[CDATA[ x ]]> </songlist>", 1090, nullptr},
        {"<songlist> <![CDATA[ x ]> </songlist>", 1091, "XML parser failure: Unterminated CDATA section."},
        {"<!-- Alex Homer's Book List with Linked Schema", 1094, "XML parser failure: Unterminated comment."},
        {"<!DOCTYPE PUBLIST [", 1093, "XML parser failure: Unterminated DOCTYPE declaration."},
        {"<song which='third'><cd>Blue Train</cd>  <title Locomotion</title></song>", 1090, nullptr},
        {"<song which='third'><cd>Blue Train<title>Locomotion</title> <artist>John Coltrane</artist></song>", 1085,
         "The element type \"cd\" must be terminated by the matching end-tag \"</cd>\"."},
        {"<song which='third'><cd>Blue Train</cd></title><artist>John Coltrane</artist></song>", 1085,
         "The element type \"song\" must be terminated by the matching end-tag \"</song>\"."},
        {"<song which='third'><cd>Blue Train</CD></song>", 1085, nullptr},
        {"<song which='third'><cd name>Blue Train</cd></song>", 1090, nullptr},
        {"<?xml version='1.0' encoding='UTF-8' standalone='no'><foo></foo>", 1092,
         "XML parser failure: Unterminated XML declaration."},
        {"<a>foo</a><b>bar</b>", 1088, "The markup in the document following the root element must be well-formed."},
        {"<root><a><b>c</b></a></root></root>", 1088, nullptr},
        {"<ns:x><a>1</a></ns:x>", 1083, "The prefix \"ns\" for element \"ns:x\" is not bound."},
        {"<ns:b xmlns:ns=\"http://foo.bar\"><as:a>1</as:a></ns:b>", 1083,
         "The prefix \"as\" for element \"as:a\" is not bound."},
        {"<unterminated><terminated>text</terminated>", 1085, nullptr},
        {"<unterminated><terminated>text</terminated></unterm>", 1085, nullptr},
        {"<a:b:c xmlns:a='u'/>", 1084, nullptr},
        {"<a", 1096, nullptr},
        {"<a b='1'c='2'/>", 1090, nullptr},
        {"<?pi unterminated", 1097, nullptr},
        {"<a></a >", 0, nullptr},
    };
    for (const auto& c : cases) {
        XmlValueResult r = ParseXmlValue(heap_, U(c.text), XmlSettings{});
        EXPECT_EQ(r.error.code, c.code) << c.text;
        if (c.message) {
            EXPECT_EQ(S(r.error.message), c.message) << c.text;
        }
    }
}

TEST_F(XmlTest, TagNamesAreTakenAsWrittenUpToWhatEndsThem) {
    // Element names such as @a and 1a are accepted and printed back exactly as written.
    for (const char* text : {"<@a>hi</@a>", "<1a/>", "<a.b-c/>"})
        EXPECT_EQ(Markup(Parse(text).get(), Plain()), text);
    // Attribute names are still checked.
    EXPECT_EQ(ParseXmlValue(heap_, U("<a @b='1'/>"), XmlSettings{}).error.code, 1090);
}

TEST_F(XmlTest, ReferencesCdataDeclarationsAndDoctypeAreRead) {
    // Entity and character references are decoded in attribute values and in text. An unknown
    // reference such as &bogus; stays as literal text. The XML declaration and DOCTYPE are
    // skipped. The CDATA section stays its own child, so <a> has two children.
    XmlRef x = Parse("<?xml version='1.0'?><!DOCTYPE a [<!ELEMENT a ANY>]><a t='&lt;&#65;&#x42;&amp;&quot;&bogus;'>"
                     "1 &lt; 2 &gt; 0 &#x1F600;<![CDATA[<raw> & ]]></a>");
    ASSERT_EQ(x->attributes.size(), 1u);
    EXPECT_EQ(S(x->attributes[0]->value), "<AB&\"&bogus;");
    ASSERT_EQ(x->children.size(), 2u);
    EXPECT_EQ(S(x->children[0]->value), "1 < 2 > 0 \U0001F600");
    EXPECT_TRUE(x->children[1]->cdata);
    // On output, the & of the kept &bogus; is escaped, and > in text becomes &gt;.
    EXPECT_EQ(Markup(x.get(), Plain()), "<a t=\"&lt;AB&amp;&quot;&amp;bogus;\">1 &lt; 2 &gt; 0 \U0001F600<![CDATA[<raw> & ]]></a>");
    // Attribute values read white space characters as spaces; writing escapes them back.
    XmlRef y = Parse("<a t='x\ty\nz'/>");
    EXPECT_EQ(S(y->attributes[0]->value), "x y z");
    y->attributes[0]->value = u"x\ty\nz\r";
    // Tab, newline and carriage return in attribute values are written as hex references, since
    // parsing them raw would turn them into spaces.
    EXPECT_EQ(Markup(y.get()), "<a t=\"x&#x9;y&#xA;z&#xD;\"/>");
}

TEST_F(XmlTest, NamespacesResolveAndAreDeclaredWhereTheyAreNeeded) {
    XmlRef root = Parse("<root xmlns=\"http://example.com\" xmlns:ns1=\"http://xxx.com/\"><ns1:foo "
                        "xmlns:ns2=\"http://yyy.com/\"><ns2:bar abc=\"1\" ns1:def=\"2\" ns2:ghi=\"3\">bar</ns2:bar>"
                        "</ns1:foo></root>");
    EXPECT_EQ(S(root->name.uri), "http://example.com");
    XmlNode* foo = root->children[0];
    XmlNode* bar = foo->children[0];
    EXPECT_EQ(S(bar->name.uri), "http://yyy.com/");
    // An unprefixed attribute has no namespace even under a default declaration, while ns1:def
    // takes the ns1 URI.
    EXPECT_EQ(S(bar->attributes[0]->name.uri), "");
    EXPECT_EQ(S(bar->attributes[1]->name.uri), "http://xxx.com/");
    // The reference player's output for the whole tree and for each element alone.
    EXPECT_EQ(Markup(root.get()),
              "<root xmlns=\"http://example.com\" xmlns:ns1=\"http://xxx.com/\">\n"
              "  <ns1:foo xmlns:ns2=\"http://yyy.com/\">\n"
              "    <ns2:bar abc=\"1\" ns1:def=\"2\" ns2:ghi=\"3\">bar</ns2:bar>\n"
              "  </ns1:foo>\n"
              "</root>");
    // A subtree printed alone keeps its own declarations first, then adds the declarations in
    // scope from its ancestors, nearest first. For bar, which declares nothing, all three follow
    // its attributes.
    EXPECT_EQ(Markup(foo),
              "<ns1:foo xmlns:ns2=\"http://yyy.com/\" xmlns=\"http://example.com\" xmlns:ns1=\"http://xxx.com/\">\n"
              "  <ns2:bar abc=\"1\" ns1:def=\"2\" ns2:ghi=\"3\">bar</ns2:bar>\n"
              "</ns1:foo>");
    EXPECT_EQ(Markup(bar),
              "<ns2:bar abc=\"1\" ns1:def=\"2\" ns2:ghi=\"3\" xmlns:ns2=\"http://yyy.com/\" xmlns=\"http://example.com\" "
              "xmlns:ns1=\"http://xxx.com/\">bar</ns2:bar>");

    // The default namespace given by the caller, and a name whose namespace is declared nowhere.
    XmlValueResult r = ParseXmlValue(heap_, u"<a><b/></a>", XmlSettings{}, u"http://default/");
    ASSERT_FALSE(r.error);
    EXPECT_EQ(S(r.node->children[0]->name.uri), "http://default/");
    EXPECT_EQ(Markup(r.node.get(), Plain()), "<a xmlns=\"http://default/\"><b/></a>");
    // Hand-built nodes need both the parent link and the parent's attribute or child list set.
    XmlNode* lone = heap_.Create(XmlKind::Element);
    // Name fields are uri, local name and optional prefix; with no prefix, the printer has to
    // choose how to bind the URI.
    lone->name = {u"http://u/", u"e", std::nullopt};
    XmlNode* attr = heap_.Create(XmlKind::Attribute);
    attr->name = {u"http://v/", u"at", u"p"};
    attr->value = u"1";
    attr->parent = lone;
    lone->attributes.push_back(attr);
    // An element without a prefix takes the free default namespace; once the default is
    // taken, a made-up prefix; the made-up default is no declaration an unqualified child resets.
    EXPECT_EQ(Markup(lone), "<e p:at=\"1\" xmlns=\"http://u/\" xmlns:p=\"http://v/\"/>");
    XmlNode* plain = heap_.Create(XmlKind::Element);
    plain->name = {u"", u"f", std::nullopt};
    plain->parent = lone;
    XmlNode* inner = heap_.Create(XmlKind::Element);
    inner->name = {u"http://w/", u"g", std::nullopt};
    inner->parent = plain;
    plain->children.push_back(inner);
    lone->children.push_back(plain);
    EXPECT_EQ(Markup(lone, Plain()),
              "<e p:at=\"1\" xmlns=\"http://u/\" xmlns:p=\"http://v/\"><f><aaa:g xmlns:aaa=\"http://w/\"/></f></e>");
}

// Each case also checks that printing the parsed text gives it back unchanged.
TEST_F(XmlTest, NamespaceQueriesOfTheXmlNamespaceCase) {
    struct Case {
        const char* text;
        const char* nameNs;     // prefix|uri of namespace()
        const char* emptyNs;    // namespace("")
        const char* otherNs;    // namespace("other")
    } cases[] = {
        {"<root/>", "|", nullptr, nullptr},
        {"<root xmlns=\"http://example.org\"/>", "|http://example.org", "|http://example.org", nullptr},
        {"<root xmlns:other=\"http://other.com\"/>", "|", nullptr, "other|http://other.com"},
        {"<root xmlns:other=\"http://other.com\" xmlns=\"http://example.org\"/>", "|http://example.org",
         "|http://example.org", "other|http://other.com"},
    };
    // Prints a namespace as prefix|uri, with ? for a missing prefix and "null" when the query
    // found nothing.
    auto show = [](const std::optional<XmlNamespace>& ns) -> std::string {
        if (!ns) return "null";
        return S(ns->prefix.value_or(u"?")) + "|" + S(ns->uri);
    };
    for (const auto& c : cases) {
        XmlRef x = Parse(c.text);
        // NameNamespace always reports the element's namespace with an empty prefix, even with no
        // declarations. NamespaceForPrefix finds declared bindings only, so "" gives null unless a
        // default is declared.
        EXPECT_EQ(show(NameNamespace(x.get())), c.nameNs) << c.text;
        EXPECT_EQ(show(NamespaceForPrefix(x.get(), u"")), c.emptyNs ? c.emptyNs : "null") << c.text;
        EXPECT_EQ(show(NamespaceForPrefix(x.get(), u"other")), c.otherNs ? c.otherNs : "null") << c.text;
        EXPECT_EQ(Markup(x.get()), c.text);
    }
}

// Pretty printing puts each child element and comment on its own indented line but keeps an
// element with only text on one line. By default comments are dropped at parse, so x prints
// without <!--n-->. When printing pretty, text is trimmed: z's stored " t " prints as t, and its
// lone space becomes a line holding only indentation.
TEST_F(XmlTest, PrettyPrintingIndentsChildrenButNotLoneText) {
    XmlRef x = Parse("<a><b>text</b><c/><!--n--><d><e>1</e></d></a>");
    EXPECT_EQ(Markup(x.get()), "<a>\n  <b>text</b>\n  <c/>\n  <d>\n    <e>1</e>\n  </d>\n</a>");
    XmlSettings four;
    four.prettyIndent = 4;
    four.ignoreComments = false;
    // Parsing with ignoreWhitespace on trims " text " as it is read, so the plain print below also
    // shows text.
    XmlRef y = Parse("<a> <b> text </b><!--n--></a>", four);
    EXPECT_EQ(Markup(y.get(), four), "<a>\n    <b>text</b>\n    <!--n-->\n</a>");
    EXPECT_EQ(Markup(y.get(), Plain()), "<a><b>text</b><!--n--></a>");
    XmlSettings keepSpace = Plain();
    keepSpace.ignoreWhitespace = false;
    XmlRef z = Parse("<a> <b> t </b></a>", keepSpace);
    EXPECT_EQ(Markup(z.get(), keepSpace), "<a> <b> t </b></a>");
    EXPECT_EQ(Markup(z.get()), "<a>\n  \n  <b>t</b>\n</a>");
}

// An element with no element children prints as the concatenation of its text children, skipping
// comments and PIs, so "x<!--c-->y" gives "xy". An element with an element child prints as markup,
// and so does a comment printed on its own. A list of several elements prints one item per line,
// and an empty list prints as an empty string.
TEST_F(XmlTest, ToStringGivesTextOfSimpleContent) {
    XmlSettings settings;
    settings.ignoreComments = false;
    settings.ignoreProcessingInstructions = false;
    XmlRef x = Parse("<a>A<!-- bla -->B<?something ?>C<b>D</b></a>", settings);
    XmlList texts = GetTexts(x.get());
    EXPECT_EQ(S(XmlListToString(texts, settings)), "ABC");
    EXPECT_EQ(S(XmlToString(x->children.back(), settings)), "D");
    EXPECT_EQ(S(XmlToString(x.get(), Plain())), "<a>A<!-- bla -->B<?something ?>C<b>D</b></a>");
    XmlRef simple = Parse("<a>x<!--c-->y</a>", settings);
    EXPECT_EQ(S(XmlToString(simple.get(), settings)), "xy");
    EXPECT_EQ(S(XmlToString(simple->children[1], settings)), "<!--c-->");
    XmlList two = GetChildren(Parse("<r><c name=\"First child\"/><c name=\"Second child\"/></r>").get(), XmlNameQuery::Local(u"c"));
    EXPECT_EQ(S(XmlListToString(two, {})), "<c name=\"First child\"/>\n<c name=\"Second child\"/>");
    // Items stand on lines of their own even without pretty printing.
    EXPECT_EQ(S(XmlListToXmlString(two, Plain())), "<c name=\"First child\"/>\n<c name=\"Second child\"/>");
    EXPECT_EQ(S(XmlListToString(XmlList{}, {})), "");
}

// Local name queries ignore the namespace, so p:a matches "a". The pair form {uri, local} also
// checks the URI, and "*" or Any() match every name. GetChildren returns text too, as 't' inside
// a1 shows, while GetElements does not. GetDescendants walks in document order, and its bool
// selects attributes instead of child nodes.
TEST_F(XmlTest, LookupsByNameWildcardsAndDescendants) {
    XmlRef x = Parse("<r xmlns:p=\"urn:p\"><a id=\"1\">t<b id=\"2\"/></a><p:a p:id=\"3\"/><b><a id=\"4\"/></b></r>");
    auto ids = [](const XmlList& list) {
        std::string out;
        for (const XmlRef& n : list.items) {
            if (!out.empty()) out += ",";
            if (n->kind == XmlKind::Attribute) {
                out += S(n->value);
            } else if (n->kind == XmlKind::Text) {
                out += "'" + S(n->value) + "'";
            } else {
                out += S(n->name.localName);
                for (XmlNode* a : n->attributes) out += S(a->value);
            }
        }
        return out;
    };
    EXPECT_EQ(ids(GetChildren(x.get(), XmlNameQuery::Local(u"a"))), "a1,a3");
    // An explicit empty URI matches only names in no namespace, so p:a is excluded.
    EXPECT_EQ(ids(GetChildren(x.get(), {std::u16string(u""), u"a"})), "a1");
    EXPECT_EQ(ids(GetChildren(x.get(), {std::u16string(u"urn:p"), u"*"})), "a3");
    EXPECT_EQ(ids(GetChildren(x.get(), XmlNameQuery::Any())), "a1,a3,b");
    EXPECT_EQ(ids(GetChildren(x->children[0], XmlNameQuery::Any())), "'t',b2");
    EXPECT_EQ(ids(GetDescendants(x.get(), XmlNameQuery::Local(u"a"), false)), "a1,a3,a4");
    EXPECT_EQ(ids(GetDescendants(x.get(), XmlNameQuery::Local(u"id"), true)), "1,2,3,4");
    EXPECT_EQ(ids(GetDescendants(x.get(), XmlNameQuery::Any(), false)), "a1,'t',b2,a3,b,a4");
    EXPECT_EQ(ids(GetAttributes(x->children[1], XmlNameQuery::Any())), "3");
    EXPECT_EQ(ids(GetElements(x->children[0], XmlNameQuery::Any())), "b2");
    // Positions count every child; index 2 is b, and 3 is past the end, which gives an empty list.
    EXPECT_EQ(ids(GetChildAt(x.get(), 2)), "b");
    EXPECT_TRUE(GetChildAt(x.get(), 3).items.empty());
    // Queries on a list apply to each item in turn and join the results, so only b contributes a
    // child named a, namely a4.
    auto list = std::make_shared<XmlList>(GetChildren(x.get(), XmlNameQuery::Any()));
    EXPECT_EQ(ids(GetChildren(list, XmlNameQuery::Local(u"a"))), "a4");
    EXPECT_EQ(ids(GetAttributes(list, XmlNameQuery::Local(u"id"))), "1,3");
    EXPECT_EQ(ChildIndex(x->children[2]), 2);
    // A node without a parent has index -1.
    EXPECT_EQ(ChildIndex(x.get()), -1);
}

TEST_F(XmlTest, CopiesAreEqualAndIndependent) {
    XmlRef x = Parse("<a xmlns:q=\"urn:q\" k=\"v\"><q:b>1</q:b><c/></a>");
    // DeepCopy returns a detached tree of fresh nodes whose parent links point within the copy.
    XmlRef copy = DeepCopy(heap_, x.get());
    EXPECT_EQ(copy->parent, nullptr);
    EXPECT_NE(copy->children[0], x->children[0]);
    EXPECT_EQ(copy->children[0]->parent, copy.get());
    EXPECT_TRUE(XmlEquals(x.get(), copy.get()));
    EXPECT_EQ(Markup(copy.get()), Markup(x.get()));
    copy->children[0]->children[0]->value = u"2";
    // XmlEquals compares values deep in the tree, so changing one copied text makes the trees
    // unequal.
    EXPECT_FALSE(XmlEquals(x.get(), copy.get()));
    // Attributes compare as a set.
    EXPECT_TRUE(XmlEquals(Parse("<a x='1' y='2'/>").get(), Parse("<a y='2' x='1'/>").get()));
    // Children compare in order.
    EXPECT_FALSE(XmlEquals(Parse("<a><b/><c/></a>").get(), Parse("<a><c/><b/></a>").get()));
    // Same prefix and local name but different URIs are unequal, so names compare by resolved
    // namespace.
    EXPECT_FALSE(XmlEquals(Parse("<p:a xmlns:p='u1'/>").get(), Parse("<p:a xmlns:p='u2'/>").get()));
}

TEST_F(XmlTest, ChangingChildren) {
    XmlRef x = Parse("<a><b/><c/></a>");
    XmlRef d = Parse("<d/>");
    // Mutators here return an XmlError that tests false on success. Appending d attaches d itself,
    // as its new parent shows.
    EXPECT_FALSE(AppendChild(heap_, x.get(), XmlValue::Of(d.get())));
    EXPECT_EQ(d->parent, x.get());
    EXPECT_FALSE(PrependChild(heap_, x.get(), XmlValue::Text(u"first")));
    EXPECT_EQ(Markup(x.get(), Plain()), "<a>first<b/><c/><d/></a>");
    XmlError error;
    // InsertChildAfter and InsertChildBefore instead return true on success and report through the
    // error argument. A null reference means the end for Before and the start for After.
    EXPECT_TRUE(InsertChildAfter(heap_, x.get(), x->children[1], XmlValue::Of(Parse("<e/>").get()), error));
    EXPECT_TRUE(InsertChildBefore(heap_, x.get(), x->children[1], XmlValue::Of(Parse("<f/>").get()), error));
    EXPECT_TRUE(InsertChildBefore(heap_, x.get(), nullptr, XmlValue::Text(u"last"), error));
    EXPECT_TRUE(InsertChildAfter(heap_, x.get(), nullptr, XmlValue::Text(u"start"), error));
    XmlRef stranger = Parse("<z/>");
    // A reference node that is not a child of x makes the insert fail.
    EXPECT_FALSE(InsertChildAfter(heap_, x.get(), stranger.get(), XmlValue::Text(u"x"), error));
    EXPECT_EQ(Markup(x.get(), Plain()), "<a>startfirst<f/><b/><e/><c/><d/>last</a>");
    // ReplaceAt counts text nodes too, so index 2 is <f/> here.
    EXPECT_FALSE(ReplaceAt(heap_, x.get(), 2, XmlValue::Text(u"F")));
    EXPECT_FALSE(ReplaceNamed(heap_, x.get(), XmlNameQuery::Local(u"d"), XmlValue::Of(Parse("<g>1</g>").get())));
    EXPECT_EQ(Markup(x.get(), Plain()), "<a>startfirstF<b/><e/><c/><g>1</g>last</a>");
    // Normalize merges adjacent text nodes: start, first and F become one, taking the count from 8
    // to 6.
    Normalize(x.get());
    EXPECT_EQ(x->children.size(), 6u);
    EXPECT_EQ(S(x->children[0]->value), "startfirstF");
    XmlList list;
    list.items = {Parse("<h/>"), Parse("<i/>")};
    // SetChildren discards every current child and takes the list's items.
    EXPECT_FALSE(SetChildren(heap_, x.get(), XmlValue::Of(list)));
    EXPECT_EQ(Markup(x.get(), Plain()), "<a><h/><i/></a>");
    DeleteChildAt(x.get(), 0);
    EXPECT_EQ(Markup(x.get(), Plain()), "<a><i/></a>");
}

// Putting an ancestor, or the node itself, under a node fails with 1118 through AppendChild and
// ReplaceAt alike, and the tree stays unchanged.
TEST_F(XmlTest, ANodeCannotBecomeItsOwnDescendant) {
    XmlRef x = Parse("<a><b><c/></b></a>");
    XmlNode* c = x->children[0]->children[0];
    XmlError e = AppendChild(heap_, c, XmlValue::Of(x.get()));
    EXPECT_EQ(e.code, 1118);
    EXPECT_EQ(S(e.message), "Illegal cyclical loop between nodes.");
    EXPECT_EQ(AppendChild(heap_, x.get(), XmlValue::Of(x.get())).code, 1118);
    EXPECT_EQ(ReplaceAt(heap_, c, 0, XmlValue::Of(x->children[0])).code, 1118);
    EXPECT_EQ(Markup(x.get(), Plain()), "<a><b><c/></b></a>");
}

TEST_F(XmlTest, AssignmentAndDeletionOfProperties) {
    XmlRef x = Parse("<a><b>1</b><c/><b>2</b></a>");
    // x.b = "3": the first b takes the text, the other b goes.
    EXPECT_FALSE(PutProperty(heap_, x.get(), XmlNameQuery::Local(u"b"), false, XmlValue::Text(u"3"), u""));
    EXPECT_EQ(Markup(x.get(), Plain()), "<a><b>3</b><c/></a>");
    // x.n = "v" makes a new element at the end, in the default namespace.
    PutProperty(heap_, x.get(), XmlNameQuery::Local(u"n"), false, XmlValue::Text(u"v"), u"urn:d");
    EXPECT_EQ(S(x->children.back()->name.uri), "urn:d");
    // x.c = <e/> puts a copy in place of c.
    XmlRef e = Parse("<e>x</e>");
    PutProperty(heap_, x.get(), XmlNameQuery::Local(u"c"), false, XmlValue::Of(e.get()), u"");
    EXPECT_NE(x->children[1], e.get());
    EXPECT_EQ(e->parent, nullptr);
    EXPECT_EQ(S(x->children[1]->name.localName), "e");
    // Attributes.
    PutProperty(heap_, x.get(), XmlNameQuery::Local(u"k"), true, XmlValue::Text(u"1"), u"");
    PutProperty(heap_, x.get(), XmlNameQuery::Local(u"k"), true, XmlValue::Text(u"2"), u"");
    XmlList two;
    two.items = {heap_.CreateText(u"p"), heap_.CreateText(u"q")};
    PutProperty(heap_, x.get(), XmlNameQuery::Local(u"m"), true, XmlValue::Of(two), u"");
    // Setting k twice leaves one attribute holding the last value. A list value is joined with
    // spaces, so text nodes p and q give "p q".
    EXPECT_EQ(x->attributes.size(), 2u);
    EXPECT_EQ(S(x->attributes[0]->value), "2");
    EXPECT_EQ(S(x->attributes[1]->value), "p q");
    // DeleteProperty returns how many it removed; Any() over children removes the three elements
    // b, e and n.
    EXPECT_EQ(DeleteProperty(x.get(), XmlNameQuery::Local(u"k"), true), 1u);
    EXPECT_EQ(DeleteProperty(x.get(), XmlNameQuery::Any(), false), 3u);
    EXPECT_EQ(Markup(x.get(), Plain()), "<a m=\"p q\"/>");
    // Text and comments take no properties.
    XmlRef t = heap_.CreateText(u"t");
    // Putting a property on a text node still reports no error, though nothing is added.
    EXPECT_FALSE(PutProperty(heap_, t.get(), XmlNameQuery::Local(u"b"), false, XmlValue::Text(u"1"), u""));
    EXPECT_TRUE(t->children.empty());
}

// PutListIndex writes through a list into the tree it was taken from. Index 0 replaces the first
// item's content. An index equal to the size adds an element named after the list's query and
// grows the list from 2 to 3. On an empty list the new element goes at the end of the target's
// children. An attribute query creates the attribute.
TEST_F(XmlTest, ListAssignmentReachesTheTarget) {
    XmlRef x = Parse("<r><item>1</item><item>2</item><other/></r>");
    XmlList items = GetChildren(x.get(), XmlNameQuery::Local(u"item"));
    EXPECT_FALSE(PutListIndex(heap_, items, 0, XmlValue::Text(u"one"), u""));
    EXPECT_EQ(Markup(x.get(), Plain()), "<r><item>one</item><item>2</item><other/></r>");
    // Past the end: a new item element after the list's last item.
    EXPECT_FALSE(PutListIndex(heap_, items, 2, XmlValue::Text(u"3"), u""));
    EXPECT_EQ(items.size(), 3u);
    EXPECT_EQ(Markup(x.get(), Plain()), "<r><item>one</item><item>2</item><item>3</item><other/></r>");
    XmlList missing = GetChildren(x.get(), XmlNameQuery::Local(u"none"));
    PutListIndex(heap_, missing, 0, XmlValue::Text(u"n"), u"");
    EXPECT_EQ(Markup(x.get(), Plain()), "<r><item>one</item><item>2</item><item>3</item><other/><none>n</none></r>");
    XmlList attrs = GetAttributes(x.get(), XmlNameQuery::Local(u"at"));
    PutListIndex(heap_, attrs, 0, XmlValue::Text(u"v"), u"");
    EXPECT_EQ(S(x->attributes.at(0)->value), "v");
    XmlList loose;
    // AppendToList takes a node or a whole list. Appending the list to itself copies its one item,
    // giving two, without looping.
    AppendToList(loose, XmlValue::Of(x.get()));
    AppendToList(loose, XmlValue::Of(loose));
    EXPECT_EQ(loose.size(), 2u);
}

TEST_F(XmlTest, NamesAndNamespaceChanges) {
    XmlRef x = Parse("<a xmlns:p=\"urn:p\" p:k=\"1\"><b/></a>");
    // SetName rebinds the element and adds xmlns:n after the existing declaration.
    SetName(x.get(), {u"urn:n", u"z", u"n"});
    EXPECT_EQ(Markup(x.get(), Plain()), "<n:z p:k=\"1\" xmlns:p=\"urn:p\" xmlns:n=\"urn:n\"><b/></n:z>");
    SetLocalName(x.get(), u"y");
    // SetNamespace on the child gives it its own declaration instead of touching the parent's.
    SetNamespace(x->children[0], {u"q", u"urn:q"});
    EXPECT_EQ(Markup(x.get(), Plain()), "<n:y p:k=\"1\" xmlns:p=\"urn:p\" xmlns:n=\"urn:n\"><q:b xmlns:q=\"urn:q\"/></n:y>");
    AddNamespace(x.get(), {u"extra", u"urn:e"});
    // NamespaceDeclarations counts only a node's own declarations: p, n and extra on x, and q on
    // b.
    ASSERT_EQ(NamespaceDeclarations(x.get()).size(), 3u);
    EXPECT_EQ(NamespaceDeclarations(x->children[0]).size(), 1u);
    // A namespace still used by the name or an attribute stays declared.
    RemoveNamespace(x.get(), {u"p", u"urn:p"});
    RemoveNamespace(x.get(), {std::nullopt, u"urn:e"});
    RemoveNamespace(x.get(), {u"q", u"urn:q"});
    // Only extra is gone: p stays because p:k uses it, and q was declared on b, not on x.
    EXPECT_EQ(Markup(x.get(), Plain()), "<n:y p:k=\"1\" xmlns:p=\"urn:p\" xmlns:n=\"urn:n\"><q:b xmlns:q=\"urn:q\"/></n:y>");
    x->attributes.clear();
    // With the attributes cleared, nothing uses p any more, so its declaration is removed.
    RemoveNamespace(x.get(), {u"p", u"urn:p"});
    EXPECT_EQ(Markup(x.get(), Plain()), "<n:y xmlns:n=\"urn:n\"><q:b xmlns:q=\"urn:q\"/></n:y>");
    // Rebinding a prefix drops the old binding from the name.
    AddNamespace(x.get(), {u"n", u"urn:other"});
    EXPECT_FALSE(x->name.prefix);
    // XmlKindName gives the lowercase name of a node kind.
    EXPECT_EQ(S(XmlKindName(x->kind)), "element");
}

// Collect frees every node that no live XmlRef reaches.
TEST_F(XmlTest, HeapFreesWhatNoPinnedNodeReaches) {
    size_t before = heap_.NodeCount();
    XmlNode* child = nullptr;
    {
        XmlRef tree = Parse("<a><b><c/></b><d/></a>");
        child = tree->children[0]->children[0];
        XmlRef kept = child;
        tree = XmlRef();
        heap_.Collect();
        // The pinned grandchild keeps its whole tree, parents included.
        ASSERT_NE(child->parent, nullptr);
        EXPECT_EQ(S(child->parent->parent->name.localName), "a");
        // The four nodes a, b, c and d survive while kept still pins c.
        EXPECT_EQ(heap_.NodeCount(), before + 4);
    }
    // The returned XmlRef is a temporary, so nothing pins this tree when Collect runs, and the
    // count returns to its starting value.
    Parse("<x><y/></x>");  // never kept
    heap_.Collect();
    EXPECT_EQ(heap_.NodeCount(), before);
}

// A chain of 200000 nested elements has to parse, copy, compare, print, search and normalize. The
// parse limit is raised so the depth is allowed at all.
TEST_F(XmlTest, DeepTreesNeedNoDeepRecursion) {
    const int depth = 200000;
    std::string text;
    for (int k = 0; k < depth; ++k) text += "<e>";
    for (int k = 0; k < depth; ++k) text += "</e>";
    XmlParseLimits limits;
    limits.maxDepth = depth;
    XmlValueResult r = ParseXmlValue(heap_, U(text), XmlSettings{}, u"", limits);
    ASSERT_FALSE(r.error);
    XmlRef copy = DeepCopy(heap_, r.node.get());
    EXPECT_TRUE(XmlEquals(r.node.get(), copy.get()));
    // The innermost <e></e> prints as <e/>, three units shorter, and every other tag prints as
    // written. UTF-16 units are compared with bytes, which match here because the text is ASCII.
    EXPECT_EQ(XmlToXmlString(copy.get(), Plain()).size(), text.size() - 4 * 1 + 1);
    // Descendants exclude the root itself, so there are depth - 1.
    EXPECT_EQ(GetDescendants(copy.get(), XmlNameQuery::Any(), false).size(), static_cast<size_t>(depth - 1));
    Normalize(copy.get());
    // Without raised limits, the default depth limit rejects the same text with 1090.
    XmlValueResult tooDeep = ParseXmlValue(heap_, U(text), XmlSettings{});
    EXPECT_EQ(tooDeep.error.code, 1090);
}

}  // namespace
}  // namespace flash::avm2::support
