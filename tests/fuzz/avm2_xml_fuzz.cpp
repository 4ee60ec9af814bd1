// Fuzzes the XML parser and the E4X model: the first byte picks the settings, the rest
// is the text (UTF-8). What parses is copied, written out, read back and compared, then
// changed a little; the heap is collected at the end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "flash/script_support/utf16.h"
#include "flash/avm2/support/xml_operations.h"
#include "flash/avm2/support/xml_output.h"
#include "flash/avm2/support/xml_parser.h"

using namespace flash::avm2::support;
using flash::script_support::Utf16ToUtf8;
using flash::script_support::Utf8ToUtf16;

namespace {

// Two text nodes side by side (markup between them was dropped) read back as one.
bool HasAdjacentText(const XmlNode* root) {
    std::vector<const XmlNode*> stack{root};
    while (!stack.empty()) {
        const XmlNode* n = stack.back();
        stack.pop_back();
        for (size_t k = 0; k < n->children.size(); ++k) {
            if (k && n->children[k]->kind == XmlKind::Text && n->children[k - 1]->kind == XmlKind::Text) return true;
            stack.push_back(n->children[k]);
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    XmlSettings settings;
    settings.ignoreComments = data[0] & 1;
    settings.ignoreProcessingInstructions = data[0] & 2;
    settings.ignoreWhitespace = data[0] & 4;
    settings.prettyPrinting = data[0] & 8;
    settings.prettyIndent = data[0] >> 5;
    std::u16string text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    XmlHeap heap;
    XmlParseLimits limits;
    limits.maxDepth = 2000;
    XmlParseResult parsed = ParseXmlFragment(heap, text, settings, u"urn:default", limits);
    ParseXmlValue(heap, text, settings, u"", limits);
    XmlSettings exact;  // what is written plainly reads back the same
    exact.ignoreComments = exact.ignoreProcessingInstructions = exact.ignoreWhitespace = exact.prettyPrinting = false;
    for (const XmlRef& node : parsed.nodes) {
        XmlRef copy = DeepCopy(heap, node.get());
        if (!XmlEquals(node.get(), copy.get())) __builtin_trap();
        XmlToString(node.get(), settings);
        std::u16string markup = XmlToXmlString(node.get(), exact);
        if (!settings.ignoreWhitespace && !HasAdjacentText(node.get())) {
            XmlParseResult again = ParseXmlFragment(heap, markup, exact, u"urn:default", limits);
            if (again.error || again.nodes.size() != 1 || !XmlEquals(again.nodes[0].get(), node.get())) __builtin_trap();
        }
        if (node->IsElement()) {
            GetDescendants(copy.get(), XmlNameQuery::Any(), data[0] & 16);
            Normalize(copy.get());
            XmlList all = GetChildren(copy.get(), XmlNameQuery::Any());
            AppendChild(heap, copy.get(), XmlValue::Of(all));
            PutProperty(heap, copy.get(), XmlNameQuery::Local(u"a"), data[0] & 16, XmlValue::Text(u"v"), u"");
            XmlToXmlString(copy.get(), settings);
        }
    }
    parsed.nodes.clear();
    heap.Collect();
    if (heap.NodeCount() != 0) __builtin_trap();
    return 0;
}
