// Fuzzes the text of text fields: any bytes become HTML (or plain) field text, which is
// read, written back and read again, has spans of it reformatted and replaced, and is
// laid out in a device font. The same bytes are read as CSS, and the HTML is read again
// through the styles that CSS gives. The first byte picks the field's settings.
#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "flash/text/field_text.h"
#include "flash/text/style_sheet.h"
#include "flash/text/text_layout.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit([] { FcFini(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t flags = data[0];
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    flash::TextFormat base;
    base.font = "_sans";
    base.size = 4 + flags % 16;
    flash::FormattedText text =
        flags & 0x10 ? flash::ParseHtmlText(input, base, flags & 0x20, flags & 0x40 ? 13 : 10, nullptr, flags & 0x80)
                     : flash::PlainFieldText(flash::DecodeUtf8(input), base);
    flash::FormattedText again = flash::ParseHtmlText(flash::HtmlTextOf(text), base, true, 13);
    flash::HtmlStyles styles;
    if (auto rules = flash::ParseCss(input)) {
        for (const flash::CssRule& rule : *rules) {
            flash::StyleFormat f = flash::TransformStyle([&](std::string_view name) -> std::optional<std::string> {
                for (const auto& [n, v] : rule.properties)
                    if (n == name) return v;
                return std::nullopt;
            });
            styles.push_back({rule.selector, f.change, f.display && *f.display ? **f.display : std::optional<std::string>()});
        }
    }
    styles.push_back({"p", {}, "none"});
    styles.push_back({"x", {}, "block"});
    flash::FormattedText styled = flash::ParseHtmlText(input, base, flags & 0x20, 10, &styles);
    (void)styled;
    size_t length = text.Text().size();
    size_t a = length ? data[size - 1] % (length + 1) : 0, b = length ? data[size / 2] % (length + 1) : 0;
    flash::TextFormatChange change;
    change.bold = true;
    change.align = flash::TextAlign::Justify;
    change.letterSpacing = flags & 0x40 ? -3.0 : 2.0;
    text.ApplyFormat(std::min(a, b), std::max(a, b), change);
    (void)text.CommonFormat(std::min(a, b), std::max(a, b));
    text.Replace(std::min(a, b), std::max(a, b), U"x\ry", base);
    flash::FieldSettings field;
    field.width = 10 + data[size / 3] % 200;
    field.height = 40;
    field.wordWrap = flags & 0x80;
    flash::Movie movie;
    flash::TextLayout layout = flash::LayOutText(text, field, movie);
    (void)layout.MaxScroll(field.height);
    (void)layout.VisibleEnd(0, field.height);
    (void)again;
    return 0;
}
