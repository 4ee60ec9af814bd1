#pragma once
// The XML document reader of the older XML classes (flash.xml.XMLDocument, and the XML
// class of ActionScript 1 and 2): a forgiving reader that keeps elements, attributes and
// text, turns CDATA into text, drops comments and other processing instructions, and
// keeps the document's XML declaration and DOCTYPE aside. Plain C++ on UTF-16 text, so
// either script machine can build its node objects from the result.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace flash::script_support {

// Node types as the classes number them.
enum XmlDocumentNodeType : uint8_t { kXmlElementNode = 1, kXmlTextNode = 3 };

// The reader's status codes, as the older XML class reports them in its status property.
enum XmlDocumentStatus : int {
    kXmlOk = 0,
    kXmlCdataUnterminated = -2,
    kXmlDeclarationUnterminated = -3,
    kXmlDoctypeUnterminated = -4,
    kXmlCommentUnterminated = -5,
    kXmlElementMalformed = -6,
    kXmlTooDeep = -7,  // the reference player's "out of memory"
    kXmlAttributeUnterminated = -8,
    kXmlEndTagMissing = -9,
    kXmlStartTagMissing = -10,
};

struct XmlDocumentNode {
    uint8_t type = kXmlElementNode;
    std::u16string name;   // elements: "prefix:local" as written
    std::u16string value;  // text: entities replaced
    std::vector<std::pair<std::u16string, std::u16string>> attributes;  // in document order
    std::vector<size_t> children;                                       // indices into nodes
};

struct XmlDocumentResult {
    std::vector<XmlDocumentNode> nodes;  // every node read; parents before their children
    std::vector<size_t> top;             // the document's own children
    std::optional<std::u16string> xmlDecl;      // "<?xml ... ?>" as written
    std::optional<std::u16string> docTypeDecl;  // "<!DOCTYPE ...>" as written
    int status = kXmlOk;                        // the first problem met; reading goes on where it can
};

struct XmlDocumentLimits {
    size_t maxDepth = 256;        // deeper elements stop the reading (kXmlTooDeep)
    size_t maxNodes = 1u << 20;   // so do more nodes: the room the caller has for them
};

// Reads text; ignoreWhite drops text nodes of white space only.
XmlDocumentResult ParseXmlDocument(std::u16string_view text, bool ignoreWhite, XmlDocumentLimits limits = {});

// Text and attribute values as the classes write them: & < > " ' as entities.
std::u16string EscapeXmlDocumentText(std::u16string_view text);

}  // namespace flash::script_support
