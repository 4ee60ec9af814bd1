// flash.text.StyleSheet: named styles (plain objects of CSS properties) set one by one or
// read from CSS text, and made into TextFormats for the fields that use the sheet.
#include <cmath>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"
#include "flash/avm2/stage/text_objects.h"
#include "flash/text/style_sheet.h"

namespace flash::avm2 {

namespace {

using namespace lib;

class StyleSheetObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    // Styles by lower-case name, in the order first set.
    std::vector<std::pair<std::u16string, Value>> styles;

    void Trace(Tracer& t) override {
        EventDispatcherObject::Trace(t);
        for (auto& [name, style] : styles)
            if (style.IsObject()) t.Visit(style.AsObject());
    }
    void ClearRefs() override {
        EventDispatcherObject::ClearRefs();
        styles.clear();
    }
};

Object* Allocate(Machine& m, ClassObject* cls) { return new StyleSheetObject(m, cls->instanceTraits(), cls->prototype()); }

StyleSheetObject* Self(Machine& m, const Value& self) { return m.This<StyleSheetObject>(self, "StyleSheet"); }

std::u16string LowerName(Machine& m, const Value& name) {
    std::u16string s = m.ToString(name)->text();
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// A plain object with the enumerable properties of another, so that later changes to
// either leave the other alone.
Value CopyOf(Machine& m, const Value& style) {
    if (!style.IsObject()) return Value::Null();
    Value copy = Value::Obj(m.NewObject());
    Object* o = style.AsObject();
    for (uint32_t i = o->NextIndex(m, 0); i; i = o->NextIndex(m, i)) {
        Value name = o->NameAt(m, i);
        m.Set(copy, m.ToString(name)->ToUtf8(), o->ValueAt(m, i));
    }
    return copy;
}

void Put(Machine& m, StyleSheetObject* s, std::u16string name, const Value& style) {
    auto it = std::find_if(s->styles.begin(), s->styles.end(), [&](const auto& e) { return e.first == name; });
    if (style.IsNullish()) {
        if (it != s->styles.end()) s->styles.erase(it);
        return;
    }
    Value copy = CopyOf(m, style);
    if (it != s->styles.end()) it->second = copy;
    else s->styles.emplace_back(std::move(name), copy);
}

Value GetStyle(Machine& m, const Value& self, Args args) {
    StyleSheetObject* s = Self(m, self);
    std::u16string name = LowerName(m, args[0]);
    for (auto& [n, style] : s->styles)
        if (n == name) return CopyOf(m, style);
    return Value::Null();
}

Value SetStyle(Machine& m, const Value& self, Args args) {
    Put(m, Self(m, self), LowerName(m, args[0]), args[1]);
    return Value();
}

Value StyleNames(Machine& m, const Value& self, Args) {
    std::vector<Value> names;
    for (auto& [n, style] : Self(m, self)->styles) names.push_back(Str(m, n));
    return Value::Obj(m.NewArray(std::move(names)));
}

Value Clear(Machine& m, const Value& self, Args) {
    Self(m, self)->styles.clear();
    return Value();
}

// CSS that does not read leaves the sheet as it was.
Value ParseCss(Machine& m, const Value& self, Args args) {
    StyleSheetObject* s = Self(m, self);
    auto rules = flash::ParseCss(m.ToString(args[0])->ToUtf8());
    if (!rules) return Value();
    for (const CssRule& rule : *rules) {
        Value style = Value::Obj(m.NewObject());
        for (const auto& [name, value] : rule.properties) m.Set(style, name, Str(m, Utf8ToUtf16(value)));
        Put(m, s, Utf8ToUtf16(rule.selector), style);
    }
    return Value();
}

// transform(style): the TextFormat a style object asks for; null for no object.
Value Transform(Machine& m, const Value& self, Args args) {
    Self(m, self);
    const Value& style = args[0];
    if (style.IsNullish()) return Value::Null();
    // Read as a script reads them: a sealed value without the property is an error.
    StyleFormat f = TransformStyle([&](std::string_view name) -> std::optional<std::string> {
        StringRef key = m.Str(name);
        PropName n = m.Public(key.get());
        Value v = m.GetProperty(style, n);
        if (v.IsUndefined()) return std::nullopt;
        return m.ToString(v)->ToUtf8();
    });
    if (f.badAlign) m.Throw(ErrorType::ArgumentError, 2008, {u"align"});
    Value format = FormatObjectOf(m, f.change);
    if (f.display) m.Set(format, "display", *f.display ? Str(m, Utf8ToUtf16(**f.display)) : Value::Null());
    return format;
}

}  // namespace

HtmlStyles StylesOf(Machine& m, const Value& sheet) {
    HtmlStyles out;
    for (auto& entry : Self(m, sheet)->styles) {
        const auto& name = entry.first;
        const auto& style = entry.second;  // a lambda can't capture a structured binding in every compiler
        StyleFormat f = TransformStyle([&](std::string_view property) -> std::optional<std::string> {
            Value v = m.Get(style, property);
            if (v.IsUndefined()) return std::nullopt;
            return m.ToString(v)->ToUtf8();
        });
        HtmlStyle s{m.ToString(Str(m, name))->ToUtf8(), f.change, std::nullopt};
        if (f.display && *f.display) s.display = **f.display;
        out.push_back(std::move(s));
    }
    return out;
}

AVM2_NATIVES(style_sheet_class) {
    NativeClass s;
    s.qname = "flash.text::StyleSheet";
    s.base = "flash.events::EventDispatcher";
    s.flags = kDynamic;
    s.alloc = Allocate;
    s.members = {
        Method("getStyle", GetStyle, 1), Method("setStyle", SetStyle, 2), Getter("styleNames", StyleNames),
        Method("clear", Clear),          Method("parseCSS", ParseCss, 1), Method("transform", Transform, 1),
    };
    registry.Add(std::move(s));
}

}  // namespace flash::avm2
