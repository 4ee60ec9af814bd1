// TextField: the text a field shows, as scripts read and set it. A field from the
// timeline changes its own copy of its definition; one made by a script starts as the
// reference player's default field (100 x 100, Times New Roman 12, black).
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

DisplayObjectObject* Self(Machine& m, const Value& self) { return m.This<DisplayObjectObject>(self, "TextField"); }

// The field's definition as shown now; null when the object has no node.
const EditTextCharacter* Field(Machine& m, const Value& self, flash::DisplayObject** node = nullptr) {
    StageBinding& b = StageBinding::Of(m);
    flash::DisplayObject* n = b.NodeOf(Self(m, self));
    if (node) *node = n;
    if (!n) return nullptr;
    if (n->field) return n->field.get();
    const Character* c = b.movie().Find(n->characterId);
    return c ? std::get_if<EditTextCharacter>(c) : nullptr;
}

// Changes a copy of the definition; snapshots keep sharing the old one.
template <typename F>
void Change(Machine& m, const Value& self, F&& f) {
    flash::DisplayObject* n = nullptr;
    const EditTextCharacter* now = Field(m, self, &n);
    if (!n) return;
    auto copy = std::make_shared<EditTextCharacter>(now ? *now : EditTextCharacter{});
    f(*copy);
    n->field = std::move(copy);
}

Value Construct(Machine& m, const Value& self, Args) {
    DisplayObjectObject* d = Self(m, self);
    StageBinding& b = StageBinding::Of(m);
    if (d->constructed) return Value();
    d->constructed = true;
    if (d->serial) return Value();
    b.MakeNode(d);
    if (flash::DisplayObject* n = b.NodeOf(d)) {
        n->isClip = false;
        auto field = std::make_shared<EditTextCharacter>();
        field->bounds = {0, 2000, 0, 2000};
        field->height = 240;
        field->fontName = "Times New Roman";
        field->color = Rgba{0, 0, 0, 255};
        field->hasText = true;
        n->field = std::move(field);
    }
    return Value();
}

Value GetText(Machine& m, const Value& self, Args) {
    const EditTextCharacter* f = Field(m, self);
    return Str(m, f ? Utf8ToUtf16(f->initialText) : u"");
}

Value SetText(Machine& m, const Value& self, Args args) {
    if (args[0].IsNull()) m.Throw(ErrorType::TypeError, 2007, {u"text"});
    std::string text = m.ToString(args[0])->ToUtf8();
    Change(m, self, [&](EditTextCharacter& f) {
        f.initialText = text;
        f.hasText = true;
        f.html = false;
    });
    return Value();
}

Value SetHtmlText(Machine& m, const Value& self, Args args) {
    std::string text = m.ToString(args[0])->ToUtf8();
    Change(m, self, [&](EditTextCharacter& f) {
        f.initialText = text;
        f.hasText = true;
        f.html = true;
    });
    return Value();
}

Value AppendText(Machine& m, const Value& self, Args args) {
    std::string text = m.ToString(args[0])->ToUtf8();
    Change(m, self, [&](EditTextCharacter& f) {
        f.initialText += text;
        f.hasText = true;
    });
    return Value();
}

Value Length(Machine& m, const Value& self, Args) {
    const EditTextCharacter* f = Field(m, self);
    return Value::Int(f ? static_cast<int32_t>(Utf8ToUtf16(f->initialText).size()) : 0);
}

Value GetTextColor(Machine& m, const Value& self, Args) {
    const EditTextCharacter* f = Field(m, self);
    if (!f) return Value::Int(0);
    return Value::UInt(uint32_t(f->color.r) << 16 | uint32_t(f->color.g) << 8 | f->color.b);
}

Value SetTextColor(Machine& m, const Value& self, Args args) {
    uint32_t c = m.ToUint32(args[0]);
    Change(m, self, [&](EditTextCharacter& f) {
        f.color = Rgba{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
    });
    return Value();
}

template <bool EditTextCharacter::*Flag>
Value GetFlag(Machine& m, const Value& self, Args) {
    const EditTextCharacter* f = Field(m, self);
    return Value::Bool(f && f->*Flag);
}

template <bool EditTextCharacter::*Flag>
Value SetFlag(Machine& m, const Value& self, Args args) {
    bool v = Machine::ToBoolean(args[0]);
    Change(m, self, [&](EditTextCharacter& f) { f.*Flag = v; });
    return Value();
}

Value True(Machine&) { return Value::Bool(true); }
Value False(Machine&) { return Value::Bool(false); }

}  // namespace

AVM2_NATIVES(text_field_class) {
    NativeClass t;
    t.qname = "flash.text::TextField";
    t.base = "flash.display::InteractiveObject";
    t.construct = Construct;
    t.members = {
        Getter("text", GetText),
        Setter("text", SetText),
        Getter("htmlText", GetText),
        Setter("htmlText", SetHtmlText),
        Method("appendText", AppendText, 1),
        Getter("length", Length),
        Getter("textColor", GetTextColor),
        Setter("textColor", SetTextColor),
        Getter("border", GetFlag<&EditTextCharacter::border>),
        Setter("border", SetFlag<&EditTextCharacter::border>),
        Getter("background", GetFlag<&EditTextCharacter::background>),
        Setter("background", SetFlag<&EditTextCharacter::background>),
        Getter("wordWrap", GetFlag<&EditTextCharacter::wordWrap>),
        Setter("wordWrap", SetFlag<&EditTextCharacter::wordWrap>),
        Getter("multiline", GetFlag<&EditTextCharacter::multiline>),
        Setter("multiline", SetFlag<&EditTextCharacter::multiline>),
        Getter("embedFonts", GetFlag<&EditTextCharacter::useOutlines>),
        Setter("embedFonts", SetFlag<&EditTextCharacter::useOutlines>),
        Variable("selectable", True, BuiltinType::Boolean),
        Variable("type", [](Machine& m) { return Value::Str(m.Str("dynamic")); }),
        Variable("mouseWheelEnabled", True, BuiltinType::Boolean),
        Variable("condenseWhite", False, BuiltinType::Boolean),
    };
    registry.Add(std::move(t));
}

}  // namespace flash::avm2
