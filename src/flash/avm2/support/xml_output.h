#pragma once
// XML and XMLList as text: toString and toXMLString with the prettyPrinting and
// prettyIndent settings, namespace declarations written where they are needed.
#include <string>
#include <string_view>

#include "flash/avm2/support/xml_model.h"

namespace flash::avm2::support {

std::u16string EscapeElementValue(std::u16string_view text);    // & < >
std::u16string EscapeAttributeValue(std::u16string_view text);  // " & < and tab, CR, LF as references

// toXMLString: the node as markup. An element printed on its own declares every
// namespace in scope at it, as the reference player does.
std::u16string XmlToXmlString(const XmlNode* node, const XmlSettings& settings);
// toString: the text of simple content, else the markup.
std::u16string XmlToString(const XmlNode* node, const XmlSettings& settings);

std::u16string XmlListToXmlString(const XmlList& list, const XmlSettings& settings);
std::u16string XmlListToString(const XmlList& list, const XmlSettings& settings);

}  // namespace flash::avm2::support
