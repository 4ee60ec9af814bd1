// Text fields as scripts see them: their text and look as properties, TextFormat, the
// fields createTextField makes, and the variables fields show.
#include <cmath>

#include "flash/avm1/script_activation.h"
#include "flash/avm1/script_builtins.h"
#include "flash/text/field_text.h"

namespace flash {

const EditTextCharacter* TextFieldOf(const Movie& movie, const DisplayObject& object) {
    if (object.field) return object.field.get();
    if (object.isClip) return nullptr;
    const Character* c = movie.Find(object.characterId);
    return c ? std::get_if<EditTextCharacter>(c) : nullptr;
}

namespace {

// The field's definition to change: its own copy, made first when it still uses the
// movie's or shares one with a snapshot.
EditTextCharacter& ChangeField(const Movie& movie, DisplayObject& object) {
    if (!object.field || object.field.use_count() > 1) {
        const EditTextCharacter* now = TextFieldOf(movie, object);
        object.field = std::make_shared<const EditTextCharacter>(now ? *now : EditTextCharacter{});
    }
    return const_cast<EditTextCharacter&>(*object.field);
}

std::string PlainText(const EditTextCharacter& f) {
    if (!f.html) return f.initialText;
    std::u32string out;
    std::vector<TextParagraph> paragraphs = ParseFieldText(f.initialText, true, f.align);
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i) out.push_back(U'\r');
        for (const TextRun& run : paragraphs[i].runs) out += run.text;
    }
    return EncodeUtf8(out);
}

uint32_t Rgb(const Rgba& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
Rgba FromRgb(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255}; }

const char* AlignName(uint8_t align) {
    switch (align) {
    case 1: return "right";
    case 2: return "center";
    case 3: return "justify";
    default: return "left";
    }
}

}  // namespace

bool ActionInterpreter::GetTextFieldMember(const Value& clip, const std::string& name, Value& out) {
    DisplayObject* d = FindClip(clip);
    const EditTextCharacter* f = d ? TextFieldOf(movie_, *d) : nullptr;
    if (!f) return false;
    if (name == "text") out = Value::Str(PlainText(*f));
    else if (name == "htmlText") out = Value::Str(f->html ? f->initialText : PlainText(*f));
    else if (name == "html") out = Value::Bool(f->html);
    else if (name == "border") out = Value::Bool(f->border);
    else if (name == "background") out = Value::Bool(f->background);
    else if (name == "borderColor") out = Value::Num(Rgb(f->borderColor));
    else if (name == "backgroundColor") out = Value::Num(Rgb(f->backgroundColor));
    else if (name == "textColor") out = Value::Num(Rgb(f->color));
    else if (name == "wordWrap") out = Value::Bool(f->wordWrap);
    else if (name == "multiline") out = Value::Bool(f->multiline);
    else if (name == "embedFonts") out = Value::Bool(f->useOutlines);
    else if (name == "variable") out = f->variableName.empty() ? Value::NullValue() : Value::Str(f->variableName);
    else if (name == "autoSize") out = Value::Str(f->autoSize == 1 ? "left" : f->autoSize == 2 ? "center" : f->autoSize == 3 ? "right" : "none");
    else if (name == "length") out = Value::Num(static_cast<double>(DecodeUtf8(PlainText(*f)).size()));
    else return false;
    return true;
}

bool ActionInterpreter::SetTextFieldMember(const Value& clip, const std::string& name, const Value& value) {
    DisplayObject* d = FindClip(clip);
    if (!d || !TextFieldOf(movie_, *d)) return false;
    enum Kind { Text, Bool, Colour, Other } kind;
    if (name == "autoSize") {
        // true or "left", "center", "right"; false or "none" ends it.
        uint8_t mode = 0;
        if (value.kind == Value::Boolean) {
            mode = value.boolean ? 1 : 0;
        } else {
            std::string s = ToString(value);
            mode = s == "left" ? 1 : s == "center" ? 2 : s == "right" ? 3 : 0;
        }
        d = FindClip(clip);
        if (d) ChangeField(movie_, *d).autoSize = mode;
        return true;
    }
    if (name == "text" || name == "htmlText" || name == "variable") kind = Text;
    else if (name == "html" || name == "border" || name == "background" || name == "wordWrap" ||
             name == "multiline" || name == "embedFonts")
        kind = Bool;
    else if (name == "borderColor" || name == "backgroundColor" || name == "textColor") kind = Colour;
    else return false;
    // Convert first: a conversion may run script that changes the stage.
    std::string text = kind == Text && !value.IsNullish() ? ToString(value) : std::string();
    bool flag = kind == Bool && ToBoolean(value);
    uint32_t colour = kind == Colour ? static_cast<uint32_t>(ToInt32(ToNumber(value))) : 0;
    d = FindClip(clip);
    if (!d) return true;
    EditTextCharacter& f = ChangeField(movie_, *d);
    if (name == "text") {
        f.initialText = text;
        f.hasText = true;
        if (f.html) f.html = false;
    } else if (name == "htmlText") {
        f.initialText = text;
        f.hasText = true;
    } else if (name == "variable") {
        f.variableName = text;
    } else if (name == "html") {
        f.html = flag;
    } else if (name == "border") {
        f.border = flag;
    } else if (name == "background") {
        f.background = flag;
    } else if (name == "wordWrap") {
        f.wordWrap = flag;
    } else if (name == "multiline") {
        f.multiline = flag;
    } else if (name == "embedFonts") {
        f.useOutlines = flag;
    } else if (name == "borderColor") {
        f.borderColor = FromRgb(colour);
    } else if (name == "backgroundColor") {
        f.backgroundColor = FromRgb(colour);
    } else {
        f.color = FromRgb(colour);
    }
    return true;
}

bool ActionInterpreter::ResizeTextField(const Value& clip, bool width, double pixels) {
    DisplayObject* d = FindClip(clip);
    if (!d || !TextFieldOf(movie_, *d) || !std::isfinite(pixels)) return false;
    // A field's width and height are its own bounds, not a scale.
    double scale = width ? std::hypot(d->matrix.a, d->matrix.b) : std::hypot(d->matrix.c, d->matrix.d);
    if (scale <= 0) return true;
    EditTextCharacter& f = ChangeField(movie_, *d);
    double twips = std::clamp(pixels * 20 / scale, 0.0, 2.0e9);
    if (width) f.bounds.xMax = static_cast<int32_t>(f.bounds.xMin + twips);
    else f.bounds.yMax = static_cast<int32_t>(f.bounds.yMin + twips);
    return true;
}

Value ActionInterpreter::ReadVariable(const Value& clip, const std::string& name) {
    Activation a;
    a.target = a.origin = clip.text;
    a.originClip = clip;
    a.scope.push_back(clip);
    return GetVariable(a, name);
}

void ActionInterpreter::WriteVariable(const Value& clip, const std::string& name, const Value& value) {
    Activation a;
    a.target = a.origin = clip.text;
    a.originClip = clip;
    a.scope.push_back(clip);
    SetVariable(a, name, value);
}

void ActionInterpreter::ShowVariable(const Value& field, const Value& parent, const std::string& variable) {
    Value v = ReadVariable(parent, variable);
    DisplayObject* d = FindClip(field);
    const EditTextCharacter* f = d ? TextFieldOf(movie_, *d) : nullptr;
    if (!f) return;
    if (v.IsUndefined()) {
        // A field whose variable does not exist yet gives it its own text.
        WriteVariable(parent, variable, Value::Str(PlainText(*f)));
        return;
    }
    std::string text = ToString(v);
    d = FindClip(field);
    if (!d || !(f = TextFieldOf(movie_, *d)) || f->initialText == text) return;
    EditTextCharacter& changed = ChangeField(movie_, *d);
    changed.initialText = std::move(text);
    changed.hasText = true;
}

namespace {

using namespace builtins;

Value CreateTextField(ActionInterpreter& vm, NativeCall& c) {
    DisplayObject* parent = vm.FindClip(c.self);
    std::string name = vm.ToString(c.Arg(0));
    double depth = vm.ToNumber(c.Arg(1));
    double x = vm.ToNumber(c.Arg(2)), y = vm.ToNumber(c.Arg(3));
    double w = vm.ToNumber(c.Arg(4)), h = vm.ToNumber(c.Arg(5));
    for (double* v : {&x, &y, &w, &h})
        if (!std::isfinite(*v)) *v = 0;
    parent = vm.FindClip(c.self);
    if (!parent || !parent->isClip || name.empty() || !std::isfinite(depth) || std::fabs(depth) > 2.0e9) return Value{};
    auto field = std::make_shared<EditTextCharacter>();
    // A new field: Times 12 pt, black, no border, no background, empty.
    field->bounds = {0, static_cast<int32_t>(std::clamp(w, 0.0, 1e8) * 20), 0,
                     static_cast<int32_t>(std::clamp(h, 0.0, 1e8) * 20)};
    field->fontName = "Times New Roman";
    field->height = 240;
    Matrix at{1, 0, 0, 1, std::clamp(x, -1e8, 1e8) * 20, std::clamp(y, -1e8, 1e8) * 20};
    int32_t swfDepth = static_cast<int32_t>(std::trunc(depth)) + kScriptDepthOffset;
    DisplayObject* made = vm.timeline().CreateTextField(*parent, swfDepth, name, at, std::move(field));
    if (!made) return Value{};
    Value clip = Value::ClipAt(ChildPath(c.self.text, name), made->serial);
    return vm.Version() >= 8 ? clip : Value{};
}

// TextFormat fields onto a field's definition; absent (null) ones stay.
Value SetTextFormat(ActionInterpreter& vm, NativeCall& c) {
    Value format = c.Arg(c.Count() > 1 ? c.Count() - 1 : 0);
    if (!vm.FindObject(format)) return Value{};
    auto get = [&](const char* name) {
        Value v = vm.Get(format, name);
        return v.IsNullish() ? std::optional<Value>() : std::optional<Value>(v);
    };
    std::optional<Value> font = get("font"), size = get("size"), color = get("color"), bold = get("bold"),
                         italic = get("italic"), align = get("align"), left = get("leftMargin"),
                         right = get("rightMargin"), indent = get("indent"), leading = get("leading");
    std::string fontName = font ? vm.ToString(*font) : std::string();
    double sizeValue = size ? vm.ToNumber(*size) : NAN;
    uint32_t rgb = color ? static_cast<uint32_t>(ToInt32(vm.ToNumber(*color))) : 0;
    std::string alignName = align ? vm.ToString(*align) : std::string();
    auto pixels = [&](const std::optional<Value>& v) { return v ? vm.ToNumber(*v) : NAN; };
    double leftValue = pixels(left), rightValue = pixels(right), indentValue = pixels(indent), leadingValue = pixels(leading);
    bool boldValue = bold && vm.ToBoolean(*bold), italicValue = italic && vm.ToBoolean(*italic);
    DisplayObject* d = vm.FindClip(c.self);
    if (!d || !TextFieldOf(vm.movie(), *d)) return Value{};
    if (!d->field || d->field.use_count() > 1) d->field = std::make_shared<const EditTextCharacter>(*TextFieldOf(vm.movie(), *d));
    EditTextCharacter& f = const_cast<EditTextCharacter&>(*d->field);
    if (font) {
        f.fontName = fontName;
        f.fontId = 0;  // a named system font takes the place of an embedded one
    }
    if (std::isfinite(sizeValue)) f.height = static_cast<uint16_t>(std::clamp(sizeValue, 0.0, 3000.0) * 20);
    if (color) f.color = FromRgb(rgb);
    if (bold) f.bold = boldValue;
    if (italic) f.italic = italicValue;
    if (align) f.align = alignName == "right" ? 1 : alignName == "center" ? 2 : alignName == "justify" ? 3 : 0;
    auto twips = [](double px) { return static_cast<uint16_t>(std::clamp(px, 0.0, 3000.0) * 20); };
    if (std::isfinite(leftValue)) f.leftMargin = twips(leftValue);
    if (std::isfinite(rightValue)) f.rightMargin = twips(rightValue);
    if (std::isfinite(indentValue)) f.indent = twips(indentValue);
    if (std::isfinite(leadingValue)) f.leading = static_cast<int16_t>(std::clamp(leadingValue, -1000.0, 1000.0) * 20);
    return Value{};
}

Value GetTextFormat(ActionInterpreter& vm, NativeCall& c) {
    DisplayObject* d = vm.FindClip(c.self);
    const EditTextCharacter* f = d ? TextFieldOf(vm.movie(), *d) : nullptr;
    if (!f) return Value{};
    EditTextCharacter copy = *f;
    Value format = vm.Construct(vm.Get(Value::Obj(vm.script().global), "TextFormat"), {});
    if (!vm.FindObject(format)) return Value{};
    vm.Set(format, "font", Value::Str(copy.fontName));
    vm.Set(format, "size", Value::Num(copy.height / 20.0));
    vm.Set(format, "color", Value::Num(Rgb(copy.color)));
    vm.Set(format, "bold", Value::Bool(copy.bold));
    vm.Set(format, "italic", Value::Bool(copy.italic));
    vm.Set(format, "align", Value::Str(AlignName(copy.align)));
    vm.Set(format, "leftMargin", Value::Num(copy.leftMargin / 20.0));
    vm.Set(format, "rightMargin", Value::Num(copy.rightMargin / 20.0));
    vm.Set(format, "indent", Value::Num(copy.indent / 20.0));
    vm.Set(format, "leading", Value::Num(copy.leading / 20.0));
    return format;
}

Value RemoveTextField(ActionInterpreter& vm, NativeCall& c) {
    DisplayObject* d = vm.FindClip(c.self);
    std::string parentPath = vm.ParentPath(c.self.text);
    DisplayObject* parent = vm.FindClip(parentPath);
    if (!d || !parent || d->depth < kScriptDepthOffset) return Value{};
    vm.timeline().Remove(*parent, parentPath, d->depth);
    return Value{};
}

Value Nothing(ActionInterpreter&, NativeCall&) { return Value{}; }
Value Self(ActionInterpreter&, NativeCall& c) { return c.construct ? c.self : Value{}; }

}  // namespace

void builtins::InstallTextField(ActionInterpreter& vm) {
    Prototypes& p = vm.script().protos;
    Method(vm, p.clip, "createTextField", CreateTextField, 6);
    p.textField = vm.NewObject(ObjectKind::Plain, p.object);
    Class(vm, "TextField", Self, p.textField);
    Method(vm, p.textField, "setTextFormat", SetTextFormat);
    Method(vm, p.textField, "setNewTextFormat", SetTextFormat);
    Method(vm, p.textField, "getTextFormat", GetTextFormat);
    Method(vm, p.textField, "getNewTextFormat", GetTextFormat);
    Method(vm, p.textField, "removeTextField", RemoveTextField);
    for (const char* name : {"replaceSel", "replaceText", "addListener", "removeListener"})
        Method(vm, p.textField, name, Nothing);
}

}  // namespace flash
