#pragma once
// The XML text reader of E4X: elements, attributes, namespaces and prefixes, text,
// CDATA, comments, processing instructions, entity and character references; the XML
// declaration and a DOCTYPE are read and dropped. Errors carry the reference player's
// numbers and messages.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "flash/avm2/support/xml_model.h"

namespace flash::avm2::support {

struct XmlParseLimits {
    size_t maxDepth = 10000;  // elements inside one another
};

struct XmlParseResult {
    std::vector<XmlRef> nodes;  // the top-level nodes, in order
    XmlError error;
};

// Reads text as the content of an element, as E4X does: any number of top-level nodes.
// Unprefixed element names take defaultNamespace unless an xmlns declaration says else.
XmlParseResult ParseXmlFragment(XmlHeap& heap, std::u16string_view text, const XmlSettings& settings,
                                std::u16string_view defaultNamespace = {}, const XmlParseLimits& limits = {});

struct XmlValueResult {
    XmlRef node;
    XmlError error;
};

// new XML(text): the text's one element, other top-level nodes aside; without an element,
// its one node, or an empty text node when it has none. Two elements, or several nodes
// and no element, are error #1088.
XmlValueResult ParseXmlValue(XmlHeap& heap, std::u16string_view text, const XmlSettings& settings,
                             std::u16string_view defaultNamespace = {}, const XmlParseLimits& limits = {});

}  // namespace flash::avm2::support
