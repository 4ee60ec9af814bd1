// Fuzzes the JSON parser: any bytes (UTF-8) as JSON text. What parses is written back
// with the stringify pieces and must parse again to the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "flash/avm2/support/json.h"
#include "flash/script_support/utf16.h"

using namespace flash::avm2::support;
using flash::script_support::Utf16ToUtf8;
using flash::script_support::Utf8ToUtf16;

namespace {

// Items and members are written with the indent one gap deeper, then wrapped at the current
// indent. With an empty gap every level stays on one line.
std::u16string Write(const JsonValue& v, std::u16string_view gap, const std::u16string& indent) {
    switch (v.kind) {
        case JsonValue::Kind::Null: return u"null";
        case JsonValue::Kind::Boolean: return v.boolean ? u"true" : u"false";
        case JsonValue::Kind::Number: return JsonNumber(v.number);
        case JsonValue::Kind::String: return JsonQuote(v.string);
        case JsonValue::Kind::Array: {
            std::vector<std::u16string> parts;
            for (const auto& item : v.items) parts.push_back(Write(item, gap, indent + std::u16string(gap)));
            return JsonWrapArray(parts, gap, indent);
        }
        case JsonValue::Kind::Object: {
            std::vector<std::u16string> parts;
            for (const auto& m : v.members)
                parts.push_back(JsonMember(m.key, Write(m.value, gap, indent + std::u16string(gap)), gap));
            return JsonWrapObject(parts, gap, indent);
        }
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    JsonParseResult r = ParseJson(text);
    // A failed parse must report an offset within the text, where the end itself is allowed.
    if (!r.value) {
        if (r.errorOffset > text.size()) __builtin_trap();
        return 0;
    }
    // Odd sizes use a two-space gap and even sizes a compact one, so both layouts get exercised.
    std::u16string gap = size % 2 ? u"  " : u"";
    std::u16string once = Write(*r.value, gap, u"");
    JsonParseResult again = ParseJson(once);
    // The check compares text, not values, so the number text and quoting written from a reparsed
    // value must come out the same.
    if (!again.value || Write(*again.value, gap, u"") != once) __builtin_trap();
    return 0;
}
