// Text fields as scripts see them: their text and look as properties, the measures of
// their laid-out text, TextFormat and its spans, the fields createTextField makes, and the
// variables fields show.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

#include "flash/avm1/script_activation.h"
#include "flash/avm1/script_builtins.h"
#include "flash/text/field_model.h"
#include "flash/text/style_sheet.h"

namespace flash {

const EditTextCharacter* TextFieldOf(const Movie& movie, const DisplayObject& object) {
    if (object.field) return object.field.get();
    if (object.isClip) return nullptr;
    const Character* c = movie.Find(object.characterId);
    return c ? std::get_if<EditTextCharacter>(c) : nullptr;
}

namespace {

// The styles of the style sheet a field was given, if any.
std::optional<HtmlStyles> SheetStylesOf(ActionInterpreter& vm, const Value& field);

// Text and formats a script may pass are bounded like the player's other strings.
constexpr double kMaxFormatPixels = 100000;

// The field's definition to change: its own copy, made first when it still uses the
// movie's or shares one with a snapshot.
EditTextCharacter& ChangeField(const Movie& movie, DisplayObject& object) {
    if (!object.field || object.field.use_count() > 1) {
        const EditTextCharacter* now = TextFieldOf(movie, object);
        object.field = std::make_shared<const EditTextCharacter>(now ? *now : EditTextCharacter{});
    }
    return const_cast<EditTextCharacter&>(*object.field);
}

// The definition the field was placed with: its content was made from it then, whatever
// scripts changed in the field's settings since.
const EditTextCharacter* PlacedFieldOf(const Movie& movie, const DisplayObject& object) {
    const Character* c = object.isClip ? nullptr : movie.Find(object.characterId);
    const auto* placed = c ? std::get_if<EditTextCharacter>(c) : nullptr;
    return placed ? placed : TextFieldOf(movie, object);
}

// The field's content to change, made from its definition's text first.
FieldContent& ChangeContent(const Movie& movie, DisplayObject& object) {
    if (!object.fieldContent || object.fieldContent.use_count() > 1) {
        const EditTextCharacter* f = PlacedFieldOf(movie, object);
        object.fieldContent = std::make_shared<const FieldContent>(
            object.fieldContent ? *object.fieldContent : f ? InitialContentOf(*f, movie) : FieldContent{FormattedText{}, {}, 0});
    }
    return const_cast<FieldContent&>(*object.fieldContent);
}

// The content to read: the object's own, or its definition's (made into scratch).
const FieldContent& ContentOf(const Movie& movie, const DisplayObject& object, const EditTextCharacter& f,
                              FieldContent& scratch) {
    if (object.fieldContent) return *object.fieldContent;
    const EditTextCharacter* placed = PlacedFieldOf(movie, object);
    scratch = InitialContentOf(placed ? *placed : f, movie);
    return scratch;
}

std::string PlainText(const Movie& movie, const DisplayObject& object, const EditTextCharacter& f) {
    FieldContent scratch;
    return EncodeUtf8(ContentOf(movie, object, f, scratch).text.Text());
}

// New text for a field: HTML read into formats when the field is an HTML one.
void SetFieldText(const Movie& movie, DisplayObject& object, const std::string& text, bool asHtml,
                  const HtmlStyles* styles = nullptr) {
    FieldContent& content = ChangeContent(movie, object);
    const EditTextCharacter* f = TextFieldOf(movie, object);
    // A field with a style sheet reads HTML text as HTML, whatever its html flag says.
    bool html = asHtml && f && (f->html || styles);
    // Before version 8, HTML text starts its paragraphs left-aligned, and so does text set
    // after it.
    if (html && movie.Version() < 8) content.newFormat.align = TextAlign::Left;
    content.text = html ? ParseHtmlText(text, content.newFormat, f->multiline, movie.Version(), styles, f->condenseWhite)
                        : PlainFieldText(DecodeUtf8(text), content.newFormat);
    content.fromHtml = html;
    ChangeField(movie, object).hasText = true;
}

uint32_t Rgb(const Rgba& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
Rgba FromRgb(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255}; }

const char* AlignName(TextAlign align) {
    switch (align) {
    case TextAlign::Right: return "right";
    case TextAlign::Center: return "center";
    case TextAlign::Justify: return "justify";
    default: return "left";
    }
}

FieldLayout LaidOut(const Movie& movie, const DisplayObject& object, const EditTextCharacter& f) {
    return LayOutField(f, object.fieldContent.get(), movie);
}

}  // namespace

bool ActionInterpreter::GetTextFieldMember(const Value& clip, const std::string& name, Value& out) {
    DisplayObject* d = FindClip(clip);
    const EditTextCharacter* f = d ? TextFieldOf(movie_, *d) : nullptr;
    if (!f) return false;
    if ((name == "text" || name == "htmlText") && !f->variableName.empty()) {
        // A field shows its variable's value at once, not only when the frame ends.
        std::string variable = f->variableName;
        ShowVariable(clip, Value::ClipAt(ParentPath(clip.text)), variable);
        d = FindClip(clip);
        f = d ? TextFieldOf(movie_, *d) : nullptr;
        if (!f) return false;
    }
    if (name == "text") {
        out = MakeString(PlainText(movie_, *d, *f));
    } else if (name == "htmlText") {
        FieldContent scratch;
        const FieldContent& content = ContentOf(movie_, *d, *f, scratch);
        out = MakeString(f->html || content.fromHtml ? HtmlTextOf(content.text) : EncodeUtf8(content.text.Text()));
    } else if (name == "html") {
        out = Value::Bool(f->html);
    } else if (name == "border") {
        out = Value::Bool(f->border);
    } else if (name == "background") {
        out = Value::Bool(f->background);
    } else if (name == "borderColor") {
        out = Value::Num(Rgb(f->borderColor));
    } else if (name == "backgroundColor") {
        out = Value::Num(Rgb(f->backgroundColor));
    } else if (name == "textColor") {
        FieldContent scratch;
        out = Value::Num(Rgb(ContentOf(movie_, *d, *f, scratch).text.FormatAt(0).color));
    } else if (name == "wordWrap") {
        out = Value::Bool(f->wordWrap);
    } else if (name == "multiline") {
        out = Value::Bool(f->multiline);
    } else if (name == "password") {
        out = Value::Bool(f->password);
    } else if (name == "embedFonts") {
        out = Value::Bool(f->useOutlines);
    } else if (name == "selectable") {
        out = Value::Bool(f->selectable);
    } else if (name == "condenseWhite") {
        out = Value::Bool(f->condenseWhite);
    } else if (name == "type") {
        out = Value::Str(f->readOnly ? "dynamic" : "input");
    } else if (name == "maxChars") {
        out = f->maxLength ? Value::Num(f->maxLength) : Value::NullValue();
    } else if (name == "restrict") {
        out = f->restrict ? MakeString(*f->restrict) : Value::NullValue();
    } else if (name == "antiAliasType") {
        out = Value::Str(f->advancedAntiAlias ? "advanced" : "normal");
    } else if (name == "gridFitType") {
        out = Value::Str(f->gridFit == 0 ? "none" : f->gridFit == 2 ? "subpixel" : "pixel");
    } else if (name == "thickness") {
        out = Value::Num(f->thickness);
    } else if (name == "sharpness") {
        out = Value::Num(f->sharpness);
    } else if (name == "variable") {
        out = f->variableName.empty() ? Value::NullValue() : Value::Str(f->variableName);
    } else if (name == "autoSize") {
        out = Value::Str(f->autoSize == 1 ? "left" : f->autoSize == 2 ? "center" : f->autoSize == 3 ? "right" : "none");
    } else if (name == "length") {
        FieldContent scratch;
        out = Value::Num(static_cast<double>(ContentOf(movie_, *d, *f, scratch).text.Text().size()));
    } else if (name == "textWidth" || name == "textHeight") {
        // Whole pixels, as the reference player reports them.
        FieldLayout laid = LaidOut(movie_, *d, *f);
        out = Value::Num(std::trunc(name == "textWidth" ? laid.layout.textWidth : laid.layout.textHeight));
    } else if (name == "scroll" || name == "maxscroll" || name == "bottomScroll") {
        // Lines count from 1 here.
        FieldLayout laid = LaidOut(movie_, *d, *f);
        size_t maxScroll = laid.layout.MaxScroll(laid.settings.height);
        size_t scroll = std::min<size_t>(d->fieldContent ? d->fieldContent->scroll : 0, maxScroll);
        if (name == "scroll") out = Value::Num(scroll + 1.0);
        else if (name == "maxscroll") out = Value::Num(maxScroll + 1.0);
        else out = Value::Num(static_cast<double>(laid.layout.VisibleEnd(scroll, laid.settings.height)));
    } else if (name == "hscroll" || name == "maxhscroll") {
        FieldLayout laid = LaidOut(movie_, *d, *f);
        out = Value::Num(name == "hscroll" ? laid.scrollH : MaxScrollH(laid, f->wordWrap));
    } else {
        return false;
    }
    return true;
}

bool ActionInterpreter::SetTextFieldMember(const Value& clip, const std::string& name, const Value& value) {
    DisplayObject* d = FindClip(clip);
    if (!d || !TextFieldOf(movie_, *d)) return false;
    enum Kind { Text, Bool, Colour, Number, Other } kind;
    if (name == "autoSize") {
        // true or "left", "center", "right"; false or "none" ends it.
        uint8_t mode = 0;
        if (value.kind == Value::Boolean) {
            mode = value.boolean ? 1 : 0;
        } else {
            std::string s = ToString(value);
            for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            mode = s == "left" ? 1 : s == "center" ? 2 : s == "right" ? 3 : 0;
        }
        d = FindClip(clip);
        if (d) ChangeField(movie_, *d).autoSize = mode;
        return true;
    }
    if (name == "text" || name == "htmlText" || name == "variable" || name == "antiAliasType" || name == "gridFitType" ||
        name == "type" || name == "restrict")
        kind = Text;
    else if (name == "html" || name == "border" || name == "background" || name == "wordWrap" ||
             name == "multiline" || name == "embedFonts" || name == "password" || name == "selectable" ||
             name == "condenseWhite")
        kind = Bool;
    else if (name == "borderColor" || name == "backgroundColor" || name == "textColor") kind = Colour;
    else if (name == "scroll" || name == "hscroll" || name == "thickness" || name == "sharpness" || name == "maxChars")
        kind = Number;
    else if (name == "textWidth" || name == "textHeight" || name == "length" || name == "maxscroll" ||
             name == "bottomScroll" || name == "maxhscroll")
        return true;  // read-only
    else return false;
    // Convert first: a conversion may run script that changes the stage.
    // Text becomes "undefined" or "null" like any value; a variable of null is none.
    bool none = value.IsNullish() && (name == "variable" || name == "restrict");
    std::string text = kind == Text && !none ? ToString(value) : std::string();
    bool flag = kind == Bool && ToBoolean(value);
    uint32_t colour = kind == Colour ? static_cast<uint32_t>(ToInt32(ToNumber(value))) : 0;
    double number = kind == Number ? ToNumber(value) : 0;
    d = FindClip(clip);
    if (!d) return true;
    if (name == "text" || name == "htmlText") {
        std::optional<HtmlStyles> styles = name == "htmlText" ? SheetStylesOf(*this, clip) : std::nullopt;
        d = FindClip(clip);
        if (!d) return true;
        SetFieldText(movie_, *d, text, name == "htmlText", styles ? &*styles : nullptr);
        // Text set on the field is its own, whatever it showed of its variable before.
        if (auto it = script_.fieldBindings.find(d->serial); it != script_.fieldBindings.end())
            it->second.ownText.reset();
        // The field's variable takes its new text at once (its HTML in an HTML field).
        const EditTextCharacter* f = TextFieldOf(movie_, *d);
        if (f && !f->variableName.empty()) {
            std::string variable = f->variableName;
            std::string shown = f->html ? HtmlTextOf(d->fieldContent->text) : PlainText(movie_, *d, *f);
            WriteVariable(Value::ClipAt(ParentPath(clip.text)), variable, MakeString(shown));
        }
        return true;
    }
    if (name == "textColor") {
        // The colour of all the text, and of text set later.
        FieldContent& content = ChangeContent(movie_, *d);
        TextFormatChange change;
        change.color = FromRgb(colour);
        content.text.ApplyFormat(0, content.text.Text().size(), change);
        change.ApplyTo(content.newFormat);
        ChangeField(movie_, *d).color = FromRgb(colour);
        return true;
    }
    if (name == "scroll") {
        if (std::isfinite(number)) ChangeContent(movie_, *d).scroll = static_cast<uint32_t>(std::clamp(number, 1.0, 1.0e6) - 1);
        return true;
    }
    if (name == "hscroll") {
        // Kept within what the text's width leaves to scroll now.
        const EditTextCharacter* field = TextFieldOf(movie_, *d);
        double max = field ? MaxScrollH(LaidOut(movie_, *d, *field), field->wordWrap) : 0;
        if (std::isfinite(number)) ChangeContent(movie_, *d).scrollH = static_cast<int32_t>(std::clamp(number, 0.0, max));
        return true;
    }
    EditTextCharacter& f = ChangeField(movie_, *d);
    if (name == "variable") {
        f.variableName = text;
        if (!text.empty()) script_.boundFields = 1;
        // A new variable is shown whatever value the old one had.
        if (auto it = script_.fieldBindings.find(d->serial); it != script_.fieldBindings.end()) it->second.shown.reset();
    }
    // Names these settings do not know leave them as they were; numbers are kept as given.
    else if (name == "antiAliasType" && (text == "normal" || text == "advanced")) f.advancedAntiAlias = text == "advanced";
    else if (name == "gridFitType" && (text == "none" || text == "pixel" || text == "subpixel"))
        f.gridFit = text == "none" ? 0 : text == "pixel" ? 1 : 2;
    else if (name == "type" && (text == "input" || text == "dynamic")) f.readOnly = text == "dynamic";
    else if (name == "restrict") f.restrict = none ? std::nullopt : std::optional<std::string>(text);
    // A count that is no whole positive number takes the limit away.
    else if (name == "maxChars") f.maxLength = std::isfinite(number) && number >= 1 ? uint16_t(std::min(number, 65535.0)) : 0;
    else if (name == "selectable") f.selectable = flag;
    else if (name == "condenseWhite") f.condenseWhite = flag;
    else if (name == "thickness") f.thickness = number;
    else if (name == "sharpness") f.sharpness = number;
    else if (name == "html") f.html = flag;
    else if (name == "border") f.border = flag;
    else if (name == "background") f.background = flag;
    else if (name == "wordWrap") f.wordWrap = flag;
    else if (name == "multiline") f.multiline = flag;
    else if (name == "password") f.password = flag;
    else if (name == "embedFonts") f.useOutlines = flag;
    else if (name == "borderColor") f.borderColor = FromRgb(colour);
    else if (name == "backgroundColor") f.backgroundColor = FromRgb(colour);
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

void ActionInterpreter::ShowVariable(const Value& field, const Value& parent, const std::string& variable,
                                     bool newOnly) {
    Value v = ReadVariable(parent, variable);
    DisplayObject* d = FindClip(field);
    const EditTextCharacter* f = d ? TextFieldOf(movie_, *d) : nullptr;
    if (!f) return;
    if (v.IsUndefined()) {
        // A field whose variable does not exist yet shows its own text again and gives
        // the variable that text; a field defined without text makes no variable.
        uint32_t serial = d->serial;
        std::optional<std::string> own;
        if (auto it = script_.fieldBindings.find(serial); it != script_.fieldBindings.end()) {
            own = std::move(it->second.ownText);
            script_.fieldBindings.erase(it);
        }
        if (own) SetFieldText(movie_, *d, *own, true);
        if (!f->hasText && !d->fieldContent) return;
        // The value given is the one the field shows: it stays as it is while the value does.
        Value given = Value::Str(PlainText(movie_, *d, *f));
        script_.fieldBindings[serial].shown = given;
        WriteVariable(parent, variable, given);
        return;
    }
    if (newOnly) return;
    // Only a new value changes the field: the same object keeps the text it gave.
    if (auto it = script_.fieldBindings.find(d->serial);
        it != script_.fieldBindings.end() && it->second.shown && StrictEquals(*it->second.shown, v))
        return;
    script_.fieldBindings[d->serial].shown = v;
    std::string text = ToString(v);
    d = FindClip(field);
    if (!d || !(f = TextFieldOf(movie_, *d))) return;
    // The variable holds what the field shows: its HTML in an HTML field.
    FieldContent scratch;
    const FieldContent& now = ContentOf(movie_, *d, *f, scratch);
    std::string shown = f->html ? HtmlTextOf(now.text) : EncodeUtf8(now.text.Text());
    if (shown == text || (!d->fieldContent && f->initialText == text)) return;
    FieldBinding& binding = script_.fieldBindings[d->serial];
    if (!binding.ownText) binding.ownText = shown;
    SetFieldText(movie_, *d, text, true);
}

namespace {

using namespace builtins;

Value CreateTextField(ActionInterpreter& vm, NativeCall& c) {
    DisplayObject* parent = vm.FindClip(c.self);
    std::string name = vm.ToString(c.Arg(0));
    double depth = vm.ToNumber(c.Arg(1));
    double x = vm.ToNumber(c.Arg(2)), y = vm.ToNumber(c.Arg(3));
    double w = vm.ToNumber(c.Arg(4)), h = vm.ToNumber(c.Arg(5));
    // Whole pixels, cut toward zero; a negative size counts as its length.
    for (double* v : {&x, &y, &w, &h}) *v = std::isfinite(*v) ? std::trunc(*v) : 0;
    w = std::fabs(w);
    h = std::fabs(h);
    parent = vm.FindClip(c.self);
    if (!parent || !parent->isClip || name.empty() || !std::isfinite(depth) || std::fabs(depth) > 2.0e9) return Value{};
    auto field = std::make_shared<EditTextCharacter>();
    // A new field: Times 12 pt, black, no border, no background, empty.
    field->bounds = {0, static_cast<int32_t>(std::clamp(w, 0.0, 1e8) * 20), 0,
                     static_cast<int32_t>(std::clamp(h, 0.0, 1e8) * 20)};
    field->fontName = "Times New Roman";
    field->height = 240;
    field->readOnly = true;  // a dynamic field
    Matrix at{1, 0, 0, 1, std::clamp(x, -1e8, 1e8) * 20, std::clamp(y, -1e8, 1e8) * 20};
    int32_t swfDepth = static_cast<int32_t>(std::trunc(depth)) + kScriptDepthOffset;
    DisplayObject* made = vm.timeline().CreateTextField(*parent, swfDepth, name, at, std::move(field));
    if (!made) return Value{};
    Value clip = Value::ClipAt(ChildPath(c.self.text, name), made->serial);
    return vm.Version() >= 8 ? clip : Value{};
}

// A TextFormat's members live in its elements, in this order, behind accessors on the
// prototype that convert what scripts store as the reference player does.
enum FormatMember : size_t {
    kFont, kSize, kColor, kBold, kItalic, kUnderline, kUrl, kTarget, kAlign, kLeftMargin, kRightMargin,
    kIndent, kLeading, kBlockIndent, kBullet, kTabStops, kLetterSpacing, kKerning, kDisplay, kFormatMembers
};
constexpr const char* kFormatMemberNames[kFormatMembers] = {
    "font", "size", "color", "bold", "italic", "underline", "url", "target", "align", "leftMargin",
    "rightMargin", "indent", "leading", "blockIndent", "bullet", "tabStops", "letterSpacing", "kerning", "display"};
// Longer font names are cut.
constexpr size_t kMaxFontNameLength = 64;

// The whole pixels a setter keeps: rounded half to even, and what does not fit 32 bits
// (NaN too) becomes the smallest integer, as the reference player's conversion gives.
double RoundedPixels(double n) {
    if (!(n >= -2147483648.0 && n < 2147483648.0)) return -2147483648.0;
    double r = std::nearbyint(n);
    return r >= 2147483648.0 ? -2147483648.0 : r;
}

std::vector<Value>* FormatStorage(ActionInterpreter& vm, const Value& self, bool make) {
    ScriptObject* o = vm.FindObject(self);
    if (!o || o->kind != ObjectKind::Plain) return nullptr;
    if (o->elements.size() != kFormatMembers) {
        if (!make || !o->elements.empty()) return nullptr;
        o->elements.assign(kFormatMembers, Value::NullValue());
        o->elements[kDisplay] = Value::Str("block");
    }
    return &o->elements;
}

// value converted for member; fromConstructor: the constructor's arguments, which keep
// whole numbers cut toward zero and margins below zero. Nothing when the member keeps its
// value (an alignment it does not know).
std::optional<Value> FormatMemberValue(ActionInterpreter& vm, size_t member, const Value& value, bool fromConstructor) {
    // An alignment or display cannot be taken away.
    if (value.IsNullish())
        return member == kDisplay || member == kAlign ? std::nullopt : std::optional<Value>(Value::NullValue());
    switch (member) {
    case kFont: {
        std::u32string name = DecodeUtf8(vm.ToString(value));
        if (name.size() > kMaxFontNameLength) name.resize(kMaxFontNameLength);
        return vm.MakeString(EncodeUtf8(name));
    }
    case kUrl:
    case kTarget:
    case kDisplay: return vm.MakeString(vm.ToString(value));
    case kBold:
    case kItalic:
    case kUnderline:
    case kBullet:
    case kKerning: return Value::Bool(vm.ToBoolean(value));
    case kColor: return Value::Num(static_cast<uint32_t>(ToInt32(vm.ToNumber(value))));
    case kLetterSpacing: return Value::Num(vm.ToNumber(value));
    case kAlign: {
        std::string a = vm.ToString(value);
        if (a == "left" || a == "right" || a == "center" || a == "justify") return Value::Str(a);
        return std::nullopt;
    }
    case kTabStops: {
        if (!vm.FindObject(value)) return Value::NullValue();
        double n = vm.ToNumber(vm.Get(value, "length"));
        size_t count = std::isfinite(n) && n > 0 ? static_cast<size_t>(std::min(n, 1000.0)) : 0;
        std::vector<Value> stops;
        for (size_t i = 0; i < count; ++i)
            stops.push_back(Value::Num(RoundedPixels(vm.ToNumber(vm.Get(value, std::to_string(i))))));
        return Value::Obj(vm.NewArray(std::move(stops)));
    }
    default: {
        double n = vm.ToNumber(value);
        if (fromConstructor) return Value::Num(ToInt32(n));
        if ((member == kLeftMargin || member == kRightMargin) && !(n > 0)) n = 0;
        return Value::Num(RoundedPixels(n));
    }
    }
}

template <size_t Member>
Value GetFormatMember(ActionInterpreter& vm, NativeCall& c) {
    std::vector<Value>* storage = FormatStorage(vm, c.self, false);
    return storage ? (*storage)[Member] : Value{};
}

template <size_t Member>
Value SetFormatMember(ActionInterpreter& vm, NativeCall& c) {
    if (!FormatStorage(vm, c.self, true)) return Value{};
    std::optional<Value> v = FormatMemberValue(vm, Member, c.Arg(0), false);
    // The conversion may have run script: find the storage again.
    std::vector<Value>* storage = FormatStorage(vm, c.self, true);
    if (v && storage) (*storage)[Member] = *v;
    return Value{};
}

// A member of a prototype read and written through natives.
void InstallAccessor(ActionInterpreter& vm, ObjectId proto, const char* name, NativeFunction get, NativeFunction set,
                     uint16_t flags) {
    Property p;
    p.getter = vm.NewNative(get);
    p.setter = vm.NewNative(set);
    p.flags = flags;
    vm.Object(proto).properties[name] = p;
}

template <size_t... Members>
void InstallFormatMembers(ActionInterpreter& vm, ObjectId proto, std::index_sequence<Members...>) {
    (InstallAccessor(vm, proto, kFormatMemberNames[Members], GetFormatMember<Members>, SetFormatMember<Members>,
                     Property::DontEnum | Property::DontDelete),
     ...);
}

// A TextFormat object's members as a change: null and undefined ones change nothing.
TextFormatChange ChangeOf(ActionInterpreter& vm, const Value& format) {
    TextFormatChange c;
    auto get = [&](const char* name) {
        Value v = vm.Get(format, name);
        return v.IsNullish() ? std::optional<Value>() : std::optional<Value>(v);
    };
    auto pixels = [&](const char* name, std::optional<double>& into, double low) {
        if (auto v = get(name)) {
            double n = vm.ToNumber(*v);
            if (std::isfinite(n)) into = std::clamp(n, low, kMaxFormatPixels);
        }
    };
    if (auto v = get("font")) c.font = vm.ToString(*v);
    if (auto v = get("size")) {
        double n = vm.ToNumber(*v);
        if (std::isfinite(n)) c.size = std::clamp(std::trunc(n), 0.0, 2000.0);
    }
    if (auto v = get("color")) c.color = FromRgb(static_cast<uint32_t>(ToInt32(vm.ToNumber(*v))));
    if (auto v = get("bold")) c.bold = vm.ToBoolean(*v);
    if (auto v = get("italic")) c.italic = vm.ToBoolean(*v);
    if (auto v = get("underline")) c.underline = vm.ToBoolean(*v);
    if (auto v = get("url")) c.url = vm.ToString(*v);
    if (auto v = get("target")) c.target = vm.ToString(*v);
    if (auto v = get("align")) {
        std::string a = vm.ToString(*v);
        if (a == "left") c.align = TextAlign::Left;
        else if (a == "right") c.align = TextAlign::Right;
        else if (a == "center") c.align = TextAlign::Center;
        else if (a == "justify") c.align = TextAlign::Justify;
    }
    pixels("leftMargin", c.leftMargin, 0);
    pixels("rightMargin", c.rightMargin, 0);
    pixels("indent", c.indent, -kMaxFormatPixels);
    pixels("blockIndent", c.blockIndent, 0);
    pixels("leading", c.leading, -kMaxFormatPixels);
    pixels("letterSpacing", c.letterSpacing, -kMaxFormatPixels);
    if (auto v = get("kerning")) c.kerning = vm.ToBoolean(*v);
    if (auto v = get("bullet")) c.bullet = vm.ToBoolean(*v);
    if (auto v = get("tabStops")) {
        if (const ScriptObject* array = vm.FindObject(*v); array && array->kind == ObjectKind::Array) {
            std::vector<Value> elements = array->elements;
            std::vector<double> stops;
            for (const Value& e : elements) {
                double n = vm.ToNumber(e);
                if (std::isfinite(n) && stops.size() < 64) stops.push_back(std::clamp(n, 0.0, kMaxFormatPixels));
            }
            c.tabStops = stops;
        }
    }
    return c;
}

// A TextFormat object holding a change: the members it does not set are null.
Value FormatObject(ActionInterpreter& vm, const TextFormatChange& c) {
    Value format = vm.Construct(vm.Get(Value::Obj(vm.script().global), "TextFormat"), {});
    Value tabStops = Value::NullValue();
    if (c.tabStops) {
        std::vector<Value> stops;
        for (double t : *c.tabStops) stops.push_back(Value::Num(t));
        tabStops = Value::Obj(vm.NewArray(std::move(stops)));
    }
    std::vector<Value>* storage = FormatStorage(vm, format, true);
    if (!storage) return format;
    auto number = [](const std::optional<double>& v) { return v ? Value::Num(*v) : Value::NullValue(); };
    auto flag = [](const std::optional<bool>& v) { return v ? Value::Bool(*v) : Value::NullValue(); };
    auto text = [&](const std::optional<std::string>& v) { return v ? Value::Str(*v) : Value::NullValue(); };
    std::vector<Value>& m = *storage;
    m[kFont] = text(c.font);
    m[kSize] = number(c.size);
    m[kColor] = c.color ? Value::Num(Rgb(*c.color)) : Value::NullValue();
    m[kBold] = flag(c.bold);
    m[kItalic] = flag(c.italic);
    m[kUnderline] = flag(c.underline);
    m[kUrl] = text(c.url);
    m[kTarget] = text(c.target);
    m[kAlign] = c.align ? Value::Str(AlignName(*c.align)) : Value::NullValue();
    m[kLeftMargin] = number(c.leftMargin);
    m[kRightMargin] = number(c.rightMargin);
    m[kIndent] = number(c.indent);
    m[kLeading] = number(c.leading);
    m[kBlockIndent] = number(c.blockIndent);
    m[kLetterSpacing] = number(c.letterSpacing);
    m[kKerning] = flag(c.kerning);
    m[kBullet] = flag(c.bullet);
    m[kTabStops] = tabStops;
    return format;
}

// The span [begin, end) that up to two leading index arguments name, within the text:
// none, the whole text; one, its character.
struct SpanArguments {
    size_t count = 0;
    double begin = 0, end = 0;

    std::pair<size_t, size_t> Within(size_t length) const {
        auto clamp = [&](double v) { return std::isfinite(v) ? static_cast<size_t>(std::clamp(v, 0.0, double(length))) : 0; };
        if (count == 0) return {0, length};
        size_t b = clamp(begin);
        size_t e = count >= 2 ? clamp(end) : std::min(b + 1, length);
        return {b, std::max(b, e)};
    }
};

SpanArguments SpanOf(ActionInterpreter& vm, NativeCall& c, size_t count) {
    SpanArguments span;
    span.count = count;
    if (count >= 1) span.begin = vm.ToNumber(c.Arg(0));
    if (count >= 2) span.end = vm.ToNumber(c.Arg(1));
    return span;
}

// setTextFormat([begin, [end,]] format): the span's characters, their paragraphs for
// the paragraph members.
Value SetTextFormat(ActionInterpreter& vm, NativeCall& c) {
    if (c.Count() == 0) return Value{};
    size_t before = std::min<size_t>(c.Count() - 1, 2);
    Value format = c.Arg(before);
    if (!vm.FindObject(format)) return Value{};
    TextFormatChange change = ChangeOf(vm, format);
    SpanArguments span = SpanOf(vm, c, before);
    DisplayObject* d = vm.FindClip(c.self);
    if (!d || !TextFieldOf(vm.movie(), *d)) return Value{};
    FieldContent& content = ChangeContent(vm.movie(), *d);
    auto [begin, end] = span.Within(content.text.Text().size());
    content.text.ApplyFormat(begin, end, change);
    return Value{};
}

Value SetNewTextFormat(ActionInterpreter& vm, NativeCall& c) {
    Value format = c.Arg(0);
    if (!vm.FindObject(format)) return Value{};
    TextFormatChange change = ChangeOf(vm, format);
    DisplayObject* d = vm.FindClip(c.self);
    if (!d || !TextFieldOf(vm.movie(), *d)) return Value{};
    change.ApplyTo(ChangeContent(vm.movie(), *d).newFormat);
    return Value{};
}

Value GetTextFormat(ActionInterpreter& vm, NativeCall& c) {
    SpanArguments span = SpanOf(vm, c, std::min<size_t>(c.Count(), 2));
    DisplayObject* d = vm.FindClip(c.self);
    const EditTextCharacter* f = d ? TextFieldOf(vm.movie(), *d) : nullptr;
    if (!f) return Value{};
    FieldContent scratch;
    const FieldContent& content = ContentOf(vm.movie(), *d, *f, scratch);
    auto [begin, end] = span.Within(content.text.Text().size());
    // No characters, no format they share.
    if (begin == end) return FormatObject(vm, TextFormatChange{});
    return FormatObject(vm, content.text.CommonFormat(begin, end));
}

Value GetNewTextFormat(ActionInterpreter& vm, NativeCall& c) {
    DisplayObject* d = vm.FindClip(c.self);
    const EditTextCharacter* f = d ? TextFieldOf(vm.movie(), *d) : nullptr;
    if (!f) return Value{};
    FieldContent scratch;
    TextFormat format = ContentOf(vm.movie(), *d, *f, scratch).newFormat;
    return FormatObject(vm, TextFormatChange::Of(format));
}

// replaceText(begin, end, text): the new text takes the format of the first character it
// replaces.
Value ReplaceText(ActionInterpreter& vm, NativeCall& c) {
    if (c.Count() < 3) return Value{};
    double b = vm.ToNumber(c.Arg(0)), e = vm.ToNumber(c.Arg(1));
    std::string text = vm.ToString(c.Arg(2));
    DisplayObject* d = vm.FindClip(c.self);
    if (!d || !TextFieldOf(vm.movie(), *d) || !std::isfinite(b) || !std::isfinite(e) || b < 0 || e < b) return Value{};
    FieldContent& content = ChangeContent(vm.movie(), *d);
    size_t length = content.text.Text().size();
    size_t begin = static_cast<size_t>(std::min(b, double(length))), end = static_cast<size_t>(std::min(e, double(length)));
    TextFormat format = content.text.FormatAt(begin);
    content.text.Replace(begin, end, DecodeUtf8(text), format);
    return Value{};
}

Value RemoveTextField(ActionInterpreter& vm, NativeCall& c) {
    DisplayObject* d = vm.FindClip(c.self);
    std::string parentPath = vm.ParentPath(c.self.text);
    DisplayObject* parent = vm.FindClip(parentPath);
    if (!d || !parent || d->depth < kScriptDepthOffset) return Value{};
    vm.timeline().Remove(*parent, parentPath, d->depth);
    return Value{};
}

// new TextFormat(font, size, color, bold, italic, underline, url, target, align,
// leftMargin, rightMargin, indent, leading): members not given are null.
Value TextFormatConstructor(ActionInterpreter& vm, NativeCall& c) {
    if (!c.construct || !FormatStorage(vm, c.self, true)) return Value{};
    for (size_t i = 0; i <= kLeading && i < c.Count(); ++i) {
        std::optional<Value> v = FormatMemberValue(vm, i, c.args[i], true);
        std::vector<Value>* storage = FormatStorage(vm, c.self, true);
        if (v && storage) (*storage)[i] = *v;
    }
    return c.self;
}

// format.getTextExtent(text[, width]): the text's size in this format (a device font
// unless the movie embeds the font); with a width, wrapped at it.
Value GetTextExtent(ActionInterpreter& vm, NativeCall& c) {
    if (!vm.FindObject(c.self)) return Value{};
    std::string text = vm.ToString(c.Arg(0));
    double width = c.Count() > 1 && !c.Arg(1).IsNullish() ? vm.ToNumber(c.Arg(1)) : NAN;
    TextFormat format;
    ChangeOf(vm, c.self).ApplyTo(format);
    FieldSettings settings;
    settings.wordWrap = std::isfinite(width) && width > 0;
    settings.width = settings.wordWrap ? std::min(width, kMaxFormatPixels * 100) : 1.0e9;
    settings.height = 1.0e9;
    TextLayout layout = LayOutText(PlainFieldText(DecodeUtf8(text), format), settings, vm.movie());
    double ascent = layout.lines.empty() ? 0 : layout.lines[0].ascent;
    double descent = layout.lines.empty() ? 0 : layout.lines[0].descent;
    Value out = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    double textWidth = std::trunc(layout.textWidth), textHeight = std::trunc(layout.textHeight);
    vm.Set(out, "ascent", Value::Num(ascent));
    vm.Set(out, "descent", Value::Num(descent));
    vm.Set(out, "width", Value::Num(textWidth));
    vm.Set(out, "height", Value::Num(textHeight));
    vm.Set(out, "textFieldWidth", Value::Num(settings.wordWrap ? width : textWidth + 2 * kTextGutter));
    vm.Set(out, "textFieldHeight", Value::Num(textHeight + 2 * kTextGutter));
    return out;
}

Value Nothing(ActionInterpreter&, NativeCall&) { return Value{}; }

// replaceSel(text) in the focused field with a selection: the text takes the selection's
// place and the caret goes after it.
Value ReplaceSel(ActionInterpreter& vm, NativeCall& c) {
    ScriptState& s = vm.script();
    DisplayObject* d = vm.FindClip(c.self);
    if (!d || d != vm.FindClip(s.focus) || s.selectionBegin < 0 || c.Count() == 0) return Value{};
    Value inserted = vm.MakeString(vm.ToString(c.Arg(0)));
    Value text = vm.Get(c.self, "text");
    int32_t begin = s.selectionBegin, end = s.selectionEnd;
    Value head = vm.CallMethod(text, "substring", {Value::Num(0), Value::Num(begin)});
    Value tail = vm.CallMethod(text, "substring", {Value::Num(end)});
    vm.Set(c.self, "text", vm.MakeString(vm.ToString(head) + vm.ToString(inserted) + vm.ToString(tail)));
    int32_t caret = begin + static_cast<int32_t>(vm.ToNumber(vm.Get(inserted, "length")));
    s.selectionBegin = s.selectionEnd = s.selectionCaret = caret;
    return Value{};
}
Value Self(ActionInterpreter&, NativeCall& c) { return c.construct ? c.self : Value{}; }

// TextField.StyleSheet keeps its styles, by name, in a hidden object of copies.
constexpr const char* kStyles = "_styles";

ObjectId StylesOf(ActionInterpreter& vm, const Value& sheet, bool make) {
    ObjectId self = SelfObject(vm, sheet);
    if (!self) return 0;
    auto it = vm.Object(self).properties.find(kStyles);
    if (it != vm.Object(self).properties.end() && vm.FindObject(it->second.value)) return it->second.value.object;
    if (!make) return 0;
    ObjectId styles = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    Property p;
    p.value = Value::Obj(styles);
    p.flags = Property::DontEnum;
    vm.Object(self).properties[kStyles] = p;
    return styles;
}

// A new plain object with the enumerable fields of source.
Value CopyFields(ActionInterpreter& vm, const Value& source) {
    Value copy = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    for (const std::string& key : vm.Keys(source)) vm.Set(copy, key, vm.Get(source, key));
    return copy;
}

Value SetStyle(ActionInterpreter& vm, NativeCall& c) {
    std::string name = vm.ToString(c.Arg(0));
    Value style = c.Arg(1);
    ObjectId styles = StylesOf(vm, c.self, true);
    if (!styles) return Value{};
    if (style.IsObjectLike()) vm.Set(Value::Obj(styles), name, CopyFields(vm, style));
    else vm.Delete(Value::Obj(styles), name);  // a style that is no object takes the name away
    return Value{};
}

Value GetStyle(ActionInterpreter& vm, NativeCall& c) {
    ObjectId styles = StylesOf(vm, c.self, false);
    if (!styles) return Value::NullValue();
    Value style = vm.Get(Value::Obj(styles), vm.ToString(c.Arg(0)));
    return style.IsObjectLike() ? CopyFields(vm, style) : Value::NullValue();
}

Value GetStyleNames(ActionInterpreter& vm, NativeCall& c) {
    std::vector<Value> names;
    if (ObjectId styles = StylesOf(vm, c.self, false))
        for (const std::string& key : vm.Keys(Value::Obj(styles))) names.push_back(Value::Str(key));
    return Value::Obj(vm.NewArray(std::move(names)));
}

// What a style object asks for.
StyleFormat StyleFormatOf(ActionInterpreter& vm, const Value& style) {
    // Stricter than style sheets of the newer scripts: a value that converts to false
    // counts as none, a colour is "#" and six hex digits, kerning is not turned on by a
    // boolean, an alignment may be written in any case, and a display it does not know
    // leaves the default one.
    auto read = [&](std::string_view name) -> std::optional<std::string> {
        Value v = vm.Get(style, std::string(name));
        if (!vm.ToBoolean(v) || (name == "kerning" && v.kind == Value::Boolean)) return std::nullopt;
        std::string text = vm.ToString(v);
        if (name == "textAlign")
            for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (name == "color" &&
            (text.size() != 7 || text[0] != '#' ||
             !std::all_of(text.begin() + 1, text.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); })))
            return std::nullopt;
        return text;
    };
    StyleFormat f = TransformStyle(read);
    // Measures are whole numbers; one that is no number is 0, and margins are not negative.
    auto integer = [&](std::string_view name) -> std::optional<double> {
        auto text = read(name);
        return text ? std::optional<double>(LeadingCssInteger(*text)) : std::nullopt;
    };
    auto measure = [&](std::string_view name, bool margin) -> std::optional<double> {
        auto n = integer(name);
        if (!n) return n;
        double v = std::isnan(*n) ? 0.0 : *n;
        return margin ? std::max(0.0, v) : v;
    };
    f.change.leading = measure("leading", false);
    f.change.indent = measure("textIndent", false);
    f.change.letterSpacing = integer("letterSpacing");
    f.change.leftMargin = measure("marginLeft", true);
    f.change.rightMargin = measure("marginRight", true);
    return f;
}

// transform(style): the TextFormat a style object asks for; null for no object.
Value TransformStyleObject(ActionInterpreter& vm, NativeCall& c) {
    const Value style = c.Arg(0);
    if (style.IsNullish()) return Value::NullValue();
    StyleFormat f = StyleFormatOf(vm, style);
    Value format = FormatObject(vm, f.change);
    if (f.display && *f.display) {
        std::vector<Value>* storage = FormatStorage(vm, format, true);
        if (storage) (*storage)[kDisplay] = Value::Str(**f.display);
    }
    return format;
}

std::optional<HtmlStyles> SheetStylesOf(ActionInterpreter& vm, const Value& field) {
    ObjectId self = vm.FindClip(field) ? SelfObject(vm, field) : 0;
    if (!self) return std::nullopt;
    const auto& own = vm.Object(self).properties;
    auto it = own.find("styleSheet");
    if (it == own.end() || it->second.getter) return std::nullopt;
    Value sheet = it->second.value;
    ObjectId styles = StylesOf(vm, sheet, false);
    if (!styles) return vm.FindObject(sheet) ? std::optional<HtmlStyles>(HtmlStyles{}) : std::nullopt;
    HtmlStyles out;
    for (const std::string& name : vm.Keys(Value::Obj(styles))) {
        Value style = vm.Get(Value::Obj(styles), name);
        if (!style.IsObjectLike()) continue;
        StyleFormat f = StyleFormatOf(vm, style);
        // Tags and classes are matched whatever their case.
        std::string selector = name;
        for (char& ch : selector) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        HtmlStyle s{selector, f.change, std::nullopt};
        if (f.display && *f.display) s.display = **f.display;
        out.push_back(std::move(s));
    }
    return out;
}

Value ClearStyles(ActionInterpreter& vm, NativeCall& c) {
    if (ObjectId self = SelfObject(vm, c.self)) {
        auto& properties = vm.Object(self).properties;
        if (auto it = properties.find(kStyles); it != properties.end()) properties.erase(it);
    }
    return Value{};
}

// The members a TextField shows on its prototype, oldest first (for..in lists them the
// other way round). Fields answer most of them themselves before the prototype is asked;
// on other objects the getters give undefined and the setters keep nothing, but for the
// first few (those of version 8), which any object keeps as a plain member.
constexpr const char* kFieldMemberNames[] = {
    "gridFitType", "antiAliasType", "thickness", "sharpness", "filters", "scroll", "maxscroll",
    "borderColor", "backgroundColor", "textColor", "tabIndex", "autoSize", "text", "type", "htmlText",
    "variable", "hscroll", "maxhscroll", "maxChars", "embedFonts", "html", "border", "background",
    "wordWrap", "password", "multiline", "selectable", "length", "bottomScroll", "textWidth",
    "textHeight", "restrict", "condenseWhite", "mouseWheelEnabled", "styleSheet"};
constexpr size_t kFieldMembers = std::size(kFieldMemberNames);
constexpr size_t kPlainFieldMembers = 5;

// A field's tab index: a whole number kept as an unsigned 32-bit one; undefined takes it away.
Value TabIndexValue(ActionInterpreter& vm, const Value& value) {
    if (value.IsUndefined()) return value;
    double n = vm.ToNumber(value);
    return Value::Num(static_cast<double>(static_cast<uint32_t>(ToInt32(std::isfinite(n) ? std::trunc(n) : 0))));
}

template <size_t Member>
Value GetFieldMember(ActionInterpreter& vm, NativeCall& c) {
    Value out;
    if (vm.GetTextFieldMember(c.self, kFieldMemberNames[Member], out)) return out;
    // A tab index a field was given stays in its own copy of this property.
    ObjectId self = vm.FindClip(c.self) ? SelfObject(vm, c.self) : 0;
    if (!self) return Value{};
    const auto& own = vm.Object(self).properties;
    auto it = own.find(kFieldMemberNames[Member]);
    return it != own.end() && it->second.getter ? it->second.value : Value{};
}

template <size_t Member>
Value SetFieldMember(ActionInterpreter& vm, NativeCall& c) {
    const std::string name = kFieldMemberNames[Member];
    if (vm.SetTextFieldMember(c.self, name, c.Arg(0))) return Value{};
    // What a field does not keep itself stays on its object, as a plain member would.
    DisplayObject* d = vm.FindClip(c.self);
    if (Member >= kPlainFieldMembers && (!d || !TextFieldOf(vm.movie(), *d))) return Value{};
    if (name != "tabIndex") {
        if (ObjectId self = SelfObject(vm, c.self)) vm.Object(self).properties[name].value = c.Arg(0);
        return Value{};
    }
    // The tab index is kept converted, so the field keeps this property's getter and setter.
    Value value = TabIndexValue(vm, c.Arg(0));
    // The field's object first: making it may move the others.
    ObjectId self = vm.FindClip(c.self) ? SelfObject(vm, c.self) : 0;
    if (!self) return Value{};
    const PropertyMap& shared = vm.Object(vm.script().protos.textField).properties;
    auto accessors = shared.find(name);
    if (accessors == shared.end()) return Value{};
    Property own = accessors->second;
    own.value = value;
    vm.Object(self).properties[name] = own;
    return Value{};
}

template <size_t... Members>
void InstallFieldMembers(ActionInterpreter& vm, ObjectId proto, std::index_sequence<Members...>) {
    (InstallAccessor(vm, proto, kFieldMemberNames[Members], GetFieldMember<Members>, SetFieldMember<Members>, 0), ...);
}

}  // namespace

void builtins::InstallTextField(ActionInterpreter& vm) {
    Prototypes& p = vm.script().protos;
    Method(vm, p.clip, "createTextField", CreateTextField, 6);
    p.textField = vm.NewObject(ObjectKind::Plain, p.object);
    ObjectId textFieldClass = Class(vm, "TextField", Self, p.textField);
    if (vm.Version() >= 7) {
        ObjectId sheet = vm.NewObject(ObjectKind::Plain, p.object);
        Class(vm, "StyleSheet", Self, sheet, textFieldClass);
        Method(vm, sheet, "setStyle", SetStyle);
        Method(vm, sheet, "getStyle", GetStyle);
        Method(vm, sheet, "getStyleNames", GetStyleNames);
        Method(vm, sheet, "clear", ClearStyles);
        Method(vm, sheet, "transform", TransformStyleObject);
    }
    Method(vm, p.textField, "setTextFormat", SetTextFormat);
    Method(vm, p.textField, "setNewTextFormat", SetNewTextFormat);
    Method(vm, p.textField, "getTextFormat", GetTextFormat);
    Method(vm, p.textField, "getNewTextFormat", GetNewTextFormat);
    Method(vm, p.textField, "replaceText", ReplaceText, 7);
    Method(vm, p.textField, "removeTextField", RemoveTextField);
    for (const char* name : {"addListener", "removeListener"}) Method(vm, p.textField, name, Nothing);
    Method(vm, p.textField, "replaceSel", ReplaceSel);
    // A field's depth is asked as a clip's is.
    if (auto depth = vm.Object(p.clip).properties.find("getDepth"); depth != vm.Object(p.clip).properties.end())
        vm.Object(p.textField).properties["getDepth"] = depth->second;
    InstallFieldMembers(vm, p.textField, std::make_index_sequence<kFieldMembers>{});
    ObjectId textFormat = vm.NewObject(ObjectKind::Plain, p.object);
    Class(vm, "TextFormat", TextFormatConstructor, textFormat);
    Method(vm, textFormat, "getTextExtent", GetTextExtent);
    InstallFormatMembers(vm, textFormat, std::make_index_sequence<kFormatMembers>{});
}

}  // namespace flash
