// TextField: a field's text, formats and look as scripts read and set them, and the
// measures of its laid-out text. The text and its formats are the shared text model
// (FieldContent), laid out by the shared layout, so fields of both script machines read
// and draw alike. A field from the timeline changes its own copy of its definition; one
// made by a script starts as the reference player's default field (100 x 100, Times New
// Roman 12, black).
#include <algorithm>
#include <cmath>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"
#include "flash/avm2/stage/text_objects.h"
#include "flash/display/display_bounds.h"
#include "flash/text/field_model.h"

namespace flash::avm2 {

namespace {

using namespace lib;

constexpr double kMaxFieldPixels = 1.0e8;

// A field with a style sheet keeps the HTML it was given, as it gives it back.
class TextFieldObject final : public DisplayObjectObject {
public:
    using DisplayObjectObject::DisplayObjectObject;
    Value styleSheet;
    std::optional<std::string> styledHtml;
    // A new width moves the field's bounds only: its lines stay broken at the width they
    // had (in twips) until its text or settings change or it is drawn at the frame's end.
    std::optional<double> brokenWidth;
    std::weak_ptr<const EditTextCharacter> brokenDef;  // the definition they stay for
    uint64_t brokenFrame = 0;
    void Trace(Tracer& t) override {
        DisplayObjectObject::Trace(t);
        if (styleSheet.IsObject()) t.Visit(styleSheet.AsObject());
    }
    void ClearRefs() override {
        DisplayObjectObject::ClearRefs();
        styleSheet = Value();
    }
};

Object* Allocate(Machine& m, ClassObject* cls) { return new TextFieldObject(m, cls->instanceTraits(), cls->prototype()); }

DisplayObjectObject* Self(Machine& m, const Value& self) { return m.This<DisplayObjectObject>(self, "TextField"); }
TextFieldObject* FieldObject(Machine& m, const Value& self) { return m.This<TextFieldObject>(self, "TextField"); }

// The field's node and its definition as shown now; null when the object has no node.
struct Field {
    flash::DisplayObject* node = nullptr;
    const EditTextCharacter* def = nullptr;
    explicit operator bool() const { return def; }
};

Field FieldOf(Machine& m, const Value& self) {
    StageBinding& b = StageBinding::Of(m);
    Field f;
    f.node = b.NodeOf(Self(m, self));
    if (!f.node) return f;
    if (f.node->field) f.def = f.node->field.get();
    else if (const Character* c = f.node->MovieOr(b.movie()).Find(f.node->characterId)) f.def = std::get_if<EditTextCharacter>(c);
    return f;
}

const Movie& MovieOf(Machine& m) { return StageBinding::Of(m).movie(); }

// Changes the node's own copy of its definition; snapshots keep sharing the old one.
template <typename F>
void Change(Machine& m, const Value& self, F&& f) {
    Field now = FieldOf(m, self);
    if (!now.node) return;
    auto copy = std::make_shared<EditTextCharacter>(now.def ? *now.def : EditTextCharacter{});
    f(*copy);
    now.node->field = std::move(copy);
}

// The content to read: the node's own, or its definition's text made into scratch.
const FieldContent& ContentOf(Machine& m, const Field& f, FieldContent& scratch) {
    if (f.node && f.node->fieldContent) return *f.node->fieldContent;
    scratch = f.def ? InitialContentOf(*f.def, MovieOf(m)) : FieldContent{FormattedText{}, {}, 0};
    return scratch;
}

// The content to change: the node's own, made from its definition's text first.
FieldContent* ChangeContent(Machine& m, const Value& self) {
    Field f = FieldOf(m, self);
    if (!f.node) return nullptr;
    flash::DisplayObject& n = *f.node;
    if (!n.fieldContent || n.fieldContent.use_count() > 1) {
        FieldContent scratch;
        n.fieldContent = std::make_shared<const FieldContent>(ContentOf(m, f, scratch));
    }
    if (!n.field || !n.field->hasText) Change(m, self, [](EditTextCharacter& d) { d.hasText = true; });
    FieldObject(m, self)->brokenWidth.reset();
    return const_cast<FieldContent*>(f.node->fieldContent.get());
}

std::u32string Text32(Machine& m, const Value& v) { return DecodeUtf8(m.ToString(v)->ToUtf8()); }
Value Text(Machine& m, std::u32string_view s) { return Str(m, Utf8ToUtf16(EncodeUtf8(std::u32string(s)))); }

// Line ends a script writes are the field's paragraph ends ("\r"), each of them: "\r\n"
// is two.
std::u32string FieldLines(std::u32string_view s) {
    std::u32string out(s);
    std::replace(out.begin(), out.end(), U'\n', U'\r');
    return out;
}

// The width a field's lines are still broken at, when a new width has not reached them.
std::optional<double> BrokenWidth(Machine& m, const Field& f) {
    if (!f.node || !f.def->wordWrap) return std::nullopt;
    StageBinding& b = StageBinding::Of(m);
    auto* o = dynamic_cast<TextFieldObject*>(b.ExistingObject(f.node->serial));
    if (!o || !o->brokenWidth || o->brokenFrame != b.frames || o->brokenDef.lock() != f.node->field) return std::nullopt;
    return o->brokenWidth;
}

FieldLayout LaidOut(Machine& m, const Field& f) {
    const FieldContent* content = f.node ? f.node->fieldContent.get() : nullptr;
    FieldLayout laid = LayOutField(*f.def, content, MovieOf(m));
    if (std::optional<double> width = BrokenWidth(m, f)) {
        EditTextCharacter before = *f.def;
        before.bounds.xMax = static_cast<int32_t>(before.bounds.xMin + *width);
        FieldLayout lines = LayOutField(before, content, MovieOf(m));
        laid.layout = std::move(lines.layout);
        laid.scroll = lines.scroll;
    }
    return laid;
}

uint32_t Rgb(const Rgba& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
Rgba FromRgb(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255}; }

// Measures scripts read are kept in twips, as the reference player keeps them.
double Twips(double pixels) { return std::round(pixels * 20) / 20; }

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
        field->readOnly = true;  // a new field is dynamic
        n->field = std::move(field);
    }
    return Value();
}

// --- Text ---

Value GetText(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    if (!f) return Ascii(m, "");
    FieldContent scratch;
    return Text(m, ContentOf(m, f, scratch).text.Text());
}

Value SetText(Machine& m, const Value& self, Args args) {
    if (args[0].IsNull()) m.Throw(ErrorType::TypeError, 2007, {u"text"});
    std::u32string text = Text32(m, args[0]);
    if (FieldContent* c = ChangeContent(m, self)) {
        c->text = FormattedText(c->newFormat);
        c->text.Append(FieldLines(text), c->newFormat);
    }
    return Value();
}

Value GetHtmlText(Machine& m, const Value& self, Args) {
    if (const auto& styled = FieldObject(m, self)->styledHtml) return Str(m, Utf8ToUtf16(*styled));
    Field f = FieldOf(m, self);
    if (!f) return Ascii(m, "");
    FieldContent scratch;
    const FormattedText& text = ContentOf(m, f, scratch).text;
    // An empty field gives no paragraph at all.
    if (text.Text().empty()) return Ascii(m, "");
    return Str(m, Utf8ToUtf16(HtmlTextOf(text)));
}

Value SetHtmlText(Machine& m, const Value& self, Args args) {
    if (args[0].IsNull()) m.Throw(ErrorType::TypeError, 2007, {u"htmlText"});
    std::string html = m.ToString(args[0])->ToUtf8();
    TextFieldObject* o = FieldObject(m, self);
    Field f = FieldOf(m, self);
    bool multiline = f && f.def->multiline;
    std::optional<HtmlStyles> styles;
    if (o->styleSheet.IsObject()) {
        styles = StylesOf(m, o->styleSheet);
        o->styledHtml = html;
    }
    if (FieldContent* c = ChangeContent(m, self))
        c->text = ParseHtmlText(html, c->newFormat, multiline, MovieOf(m).Version(), styles ? &*styles : nullptr,
                                Machine::ToBoolean(m.Get(self, "condenseWhite")));
    return Value();
}

Value GetStyleSheet(Machine& m, const Value& self, Args) {
    const Value& s = FieldObject(m, self)->styleSheet;
    return s.IsObject() ? s : Value::Null();
}

// The field's HTML is read again with the new sheet; without one it keeps its formats.
Value SetStyleSheet(Machine& m, const Value& self, Args args) {
    TextFieldObject* o = FieldObject(m, self);
    o->styleSheet = args[0].IsObject() ? args[0] : Value::Null();
    if (!o->styleSheet.IsObject()) {
        o->styledHtml.reset();
        return Value();
    }
    if (o->styledHtml) {
        std::string html = *o->styledHtml;
        Value again = Str(m, Utf8ToUtf16(html));
        SetHtmlText(m, self, Args(&again, 1));
    }
    return Value();
}

// appendText: the new text takes the field's default format.
Value AppendText(Machine& m, const Value& self, Args args) {
    std::u32string text = FieldLines(Text32(m, args[0]));
    if (FieldContent* c = ChangeContent(m, self)) c->text.Append(text, c->newFormat);
    return Value();
}

// replaceText(begin, end, text): text put in place of a span takes the format of the
// character after it (at the text's end, of the last one); text only inserted takes the
// format for new text, as appended text does.
Value ReplaceText(Machine& m, const Value& self, Args args) {
    double b = m.ToNumber(args[0]), e = m.ToNumber(args[1]);
    std::u32string text = FieldLines(Text32(m, args[2]));
    FieldContent* c = ChangeContent(m, self);
    if (!c || !(b >= 0) || !(e >= b)) return Value();
    size_t length = c->text.Text().size();
    if (b > double(length)) return Value();
    size_t begin = static_cast<size_t>(b), end = static_cast<size_t>(std::min(e, double(length)));
    TextFormat format = length == 0 || begin == end ? c->newFormat : c->text.FormatAt(end);
    c->text.Replace(begin, end, text, format);
    return Value();
}

Value Length(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    if (!f) return Value::Int(0);
    FieldContent scratch;
    return Value::Int(static_cast<int32_t>(ContentOf(m, f, scratch).text.Text().size()));
}

Value GetTextColor(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    if (!f) return Value::Int(0);
    FieldContent scratch;
    const FieldContent& c = ContentOf(m, f, scratch);
    return Value::UInt(Rgb(c.text.Text().empty() ? c.newFormat.color : c.text.FormatAt(0).color));
}

// textColor: the colour of all the text, and of text set later.
Value SetTextColor(Machine& m, const Value& self, Args args) {
    Rgba color = FromRgb(m.ToUint32(args[0]));
    if (FieldContent* c = ChangeContent(m, self)) {
        TextFormatChange change;
        change.color = color;
        c->text.ApplyFormat(0, c->text.Text().size(), change);
        change.ApplyTo(c->newFormat);
    }
    Change(m, self, [&](EditTextCharacter& d) { d.color = color; });
    return Value();
}

// --- Formats ---

Value GetDefaultTextFormat(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    FieldContent scratch;
    TextFormat format = f ? ContentOf(m, f, scratch).newFormat : TextFormat{};
    return FormatObjectOf(m, TextFormatChange::Of(format));
}

Value SetDefaultTextFormat(Machine& m, const Value& self, Args args) {
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"format"});
    TextFormatChange change = FormatChangeOf(m, args[0]);
    if (FieldContent* c = ChangeContent(m, self)) change.ApplyTo(c->newFormat);
    return Value();
}

// The span [begin, end) two index arguments name; -1 (the default) reaches the end of
// the text from its start. Indices past the text raise RangeError #2006.
std::pair<size_t, size_t> Span(Machine& m, Args args, size_t first, size_t length, bool oneCharacter) {
    double b = first < args.size() ? ToInteger(m, args[first]) : -1;
    double e = first + 1 < args.size() ? ToInteger(m, args[first + 1]) : -1;
    if (b < 0 && e < 0) return {0, length};
    if (b < 0) b = 0;
    if (e < 0) e = oneCharacter ? b + 1 : double(length);
    // An empty span of a text is no span.
    if (b > double(length) || e > double(length) || b > e || (b == e && length > 0))
        m.Throw(ErrorType::RangeError, 2006);
    return {static_cast<size_t>(b), static_cast<size_t>(e)};
}

Value GetTextFormat(Machine& m, const Value& self, Args args) {
    Field f = FieldOf(m, self);
    if (!f) return FormatObjectOf(m, {});
    FieldContent scratch;
    const FieldContent& c = ContentOf(m, f, scratch);
    auto [begin, end] = Span(m, args, 0, c.text.Text().size(), true);
    // No characters, no format they share.
    if (begin == end) return FormatObjectOf(m, {});
    return FormatObjectOf(m, c.text.CommonFormat(begin, end));
}

// setTextFormat(format, begin, end): the span's characters, their paragraphs for the
// paragraph members.
Value SetTextFormat(Machine& m, const Value& self, Args args) {
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"format"});
    TextFormatChange change = FormatChangeOf(m, args[0]);
    Field f = FieldOf(m, self);
    if (!f) return Value();
    FieldContent scratch;
    auto [begin, end] = Span(m, args, 1, ContentOf(m, f, scratch).text.Text().size(), true);
    if (FieldContent* c = ChangeContent(m, self)) c->text.ApplyFormat(begin, end, change);
    return Value();
}

// getTextRuns(begin, end): the spans of one format that meet [begin, end), each cut to it.
Value GetTextRuns(Machine& m, const Value& self, Args args) {
    std::vector<Value> runs;
    Field f = FieldOf(m, self);
    if (!f) return Value::Obj(m.NewArray(std::move(runs)));
    FieldContent scratch;
    const FormattedText& text = ContentOf(m, f, scratch).text;
    double length = double(text.Text().size());
    double b = std::clamp(NumberArg(m, args, 0, 0), 0.0, length);
    double e = std::clamp(NumberArg(m, args, 1, 0x7FFFFFFF), 0.0, length);
    if (std::isnan(b)) b = 0;
    if (std::isnan(e)) e = length;
    ClassObject* runClass = m.FindClass(std::string_view("flash.text::TextRun"));
    for (size_t i = 0; i < text.Runs().size(); ++i) {
        double rb = std::max(double(text.Runs()[i].begin), b), re = std::min(double(text.RunEnd(i)), e);
        if (re <= rb) continue;
        std::vector<Value> values{Value::Number(rb), Value::Number(re),
                                  FormatObjectOf(m, TextFormatChange::Of(text.Runs()[i].format))};
        runs.push_back(m.Construct(Value::Obj(runClass), Args(values)));
    }
    return Value::Obj(m.NewArray(std::move(runs)));
}

// --- Look and behaviour kept in the definition ---

template <bool EditTextCharacter::*Flag>
Value GetFlag(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    return Value::Bool(f && f.def->*Flag);
}

template <bool EditTextCharacter::*Flag>
Value SetFlag(Machine& m, const Value& self, Args args) {
    bool v = Machine::ToBoolean(args[0]);
    Change(m, self, [&](EditTextCharacter& f) { f.*Flag = v; });
    return Value();
}

template <Rgba EditTextCharacter::*Color>
Value GetColor(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    return Value::UInt(f ? Rgb(f.def->*Color) : 0);
}

template <Rgba EditTextCharacter::*Color>
Value SetColor(Machine& m, const Value& self, Args args) {
    Rgba c = FromRgb(m.ToUint32(args[0]));
    Change(m, self, [&](EditTextCharacter& f) { f.*Color = c; });
    return Value();
}

constexpr const char* kAutoSizes[] = {"none", "left", "center", "right"};

Value GetType(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    return Ascii(m, f && !f.def->readOnly ? "input" : "dynamic");
}

Value SetType(Machine& m, const Value& self, Args args) {
    std::string s = args[0].IsNullish() ? "" : m.ToString(args[0])->ToUtf8();
    if (s != "input" && s != "dynamic") m.Throw(ErrorType::ArgumentError, 2008, {u"type"});
    bool input = s == "input";
    Change(m, self, [&](EditTextCharacter& d) { d.readOnly = !input; });
    return Value();
}

Value GetAutoSize(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    return Ascii(m, kAutoSizes[f && f.def->autoSize < 4 ? f.def->autoSize : 0]);
}

// The new mode fits the field from the bounds it was last fitted to, not from those the
// old mode would give now.
Value SetAutoSize(Machine& m, const Value& self, Args args) {
    std::string s = args[0].IsNullish() ? "" : m.ToString(args[0])->ToUtf8();
    uint8_t mode = 0;
    while (mode < std::size(kAutoSizes) && s != kAutoSizes[mode]) ++mode;
    if (mode == std::size(kAutoSizes)) m.Throw(ErrorType::ArgumentError, 2008, {u"autoSize"});
    Field f = FieldOf(m, self);
    if (!f || f.def->autoSize == mode) return Value();
    Change(m, self, [&](EditTextCharacter& d) { d.autoSize = mode; });
    return Value();
}

// A field's width and height are its own bounds, not a scale.
template <bool Width>
Value GetSize(Machine& m, const Value& self, Args) {
    SettleFieldBounds(m, Self(m, self));
    Field f = FieldOf(m, self);
    if (!f) return Value::Int(0);
    TwipsRect b = LaidOut(m, f).bounds;
    // A turned or skewed field measures the box around it, its corners on whole twips.
    Matrix t = f.node->matrix;
    t.tx = t.ty = 0;
    flash::Bounds box;
    box.Add(b.xMin, b.yMin);
    box.Add(b.xMax, b.yMax);
    box = box.Transformed(t);
    double twips = Width ? std::round(box.x1) - std::round(box.x0) : std::round(box.y1) - std::round(box.y0);
    return Value::Number(twips / 20);
}

template <bool Width>
Value SetSize(Machine& m, const Value& self, Args args) {
    double pixels = m.ToNumber(args[0]);
    SettleFieldBounds(m, Self(m, self));
    Field f = FieldOf(m, self);
    if (!f || !std::isfinite(pixels)) return Value();
    const Matrix& t = f.node->matrix;
    double scale = Width ? std::hypot(t.a, t.b) : std::hypot(t.c, t.d);
    if (scale <= 0) return Value();
    double twips = std::clamp(pixels * 20 / scale, 0.0, kMaxFieldPixels * 20);
    std::optional<double> broken = Width ? BrokenWidth(m, f) : std::nullopt;
    if (Width && !broken) broken = double(f.def->bounds.xMax) - f.def->bounds.xMin;
    Change(m, self, [&](EditTextCharacter& d) {
        if (Width) d.bounds.xMax = static_cast<int32_t>(d.bounds.xMin + twips);
        else d.bounds.yMax = static_cast<int32_t>(d.bounds.yMin + twips);
    });
    if (Width) {
        TextFieldObject* o = FieldObject(m, self);
        o->brokenWidth = broken;
        o->brokenDef = f.node->field;
        o->brokenFrame = StageBinding::Of(m).frames;
    }
    return Value();
}

// --- Lines and scrolling ---

// An empty field has no text to measure, though it lays out an empty line.
bool Empty(Machine& m, const Field& f) {
    FieldContent scratch;
    return ContentOf(m, f, scratch).text.Text().empty();
}

Value TextWidth(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    return Value::Number(f && !Empty(m, f) ? Twips(LaidOut(m, f).layout.textWidth) : 0);
}

// The empty line after a closing paragraph end is not counted, unless the field takes
// typing: the caret can stand there.
Value TextHeight(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    if (!f) return Value::Int(0);
    if (!f.def->readOnly) return Value::Number(Twips(LaidOut(m, f).layout.textHeight));
    if (Empty(m, f)) return Value::Int(0);
    FieldLayout laid = LaidOut(m, f);
    FieldContent scratch;
    const std::u32string& text = ContentOf(m, f, scratch).text.Text();
    const std::vector<LaidLine>& lines = laid.layout.lines;
    size_t n = lines.size();
    if (n > 1 && text.back() == U'\r' && lines.back().begin >= text.size()) --n;
    double height = 0;
    for (size_t i = 0; i < n; ++i)
        height += lines[i].ascent + lines[i].descent + (i + 1 < n || n == 1 ? lines[i].leading : 0);
    return Value::Number(Twips(height));
}

Value NumLines(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    return Value::Int(f ? std::max<int32_t>(1, static_cast<int32_t>(LaidOut(m, f).layout.lines.size())) : 1);
}

// A line of the laid-out text: where it starts and how many characters it holds, its
// paragraph end and trailing spaces included.
struct LineSpan {
    size_t begin = 0, length = 0;
    const LaidLine* line = nullptr;
};

LineSpan LineAt(Machine& m, const Value& self, const Value& index, FieldLayout& laid) {
    Field f = FieldOf(m, self);
    double i = ToInteger(m, index);
    if (!f) m.Throw(ErrorType::RangeError, 2006);
    laid = LaidOut(m, f);
    const std::vector<LaidLine>& lines = laid.layout.lines;
    if (i < 0 || i >= double(lines.size())) m.Throw(ErrorType::RangeError, 2006);
    size_t k = static_cast<size_t>(i);
    FieldContent scratch;
    const FormattedText& text = ContentOf(m, f, scratch).text;
    size_t textLength = text.Text().size();
    LineSpan s;
    s.begin = std::min(lines[k].begin, textLength);
    // A line ends where the next starts, or with its paragraph's end.
    size_t end = k + 1 < lines.size() ? lines[k + 1].begin : textLength;
    if (s.begin < textLength) end = std::min(end, text.ParagraphEnd(s.begin) + 1);
    s.length = end > s.begin ? end - s.begin : 0;
    s.line = &lines[k];
    return s;
}

Value GetLineOffset(Machine& m, const Value& self, Args args) {
    FieldLayout laid;
    return Value::Number(double(LineAt(m, self, args[0], laid).begin));
}

Value GetLineLength(Machine& m, const Value& self, Args args) {
    FieldLayout laid;
    return Value::Number(double(LineAt(m, self, args[0], laid).length));
}

Value GetLineText(Machine& m, const Value& self, Args args) {
    FieldLayout laid;
    LineSpan s = LineAt(m, self, args[0], laid);
    FieldContent scratch;
    const std::u32string& text = ContentOf(m, FieldOf(m, self), scratch).text.Text();
    return Text(m, std::u32string_view(text).substr(s.begin, s.length));
}

Value GetLineMetrics(Machine& m, const Value& self, Args args) {
    FieldLayout laid;
    const LaidLine& l = *LineAt(m, self, args[0], laid).line;
    // The width counts the spaces a wrapped line ends with.
    double width = l.width;
    if (!l.boxes.empty()) width = std::max(width, l.boxes.back().x + l.boxes.back().width - l.left);
    std::vector<Value> values{Value::Number(Twips(l.left)), Value::Number(Twips(width)),
                              Value::Number(Twips(l.ascent + l.descent + l.leading)), Value::Number(Twips(l.ascent)),
                              Value::Number(Twips(l.descent)), Value::Number(Twips(l.leading))};
    return m.Construct(Value::Obj(m.FindClass(std::string_view("flash.text::TextLineMetrics"))), Args(values));
}

// The box of a character on its line, from the field's top left; null for a character
// without a glyph shown, or on a line scrolled out of the field.
Value GetCharBoundaries(Machine& m, const Value& self, Args args) {
    Field f = FieldOf(m, self);
    double i = ToInteger(m, args[0]);
    if (!f || i < 0) return Value::Null();
    FieldLayout laid = LaidOut(m, f);
    // Only characters shown have boxes: those of the lines from the first shown down to
    // the one the field's bottom cuts.
    const std::vector<LaidLine>& lines = laid.layout.lines;
    size_t last = std::min(lines.size(), laid.layout.VisibleEnd(laid.scroll, laid.settings.height) + 1);
    for (size_t k = laid.scroll; k < last; ++k) {
        const LaidLine& line = lines[k];
        for (const LaidLine::CharBox& box : line.boxes) {
            if (double(box.text) != i) continue;
            std::vector<Value> values{Value::Number(Twips(box.x)), Value::Number(Twips(line.top)),
                                      Value::Number(Twips(box.width)), Value::Number(Twips(line.ascent + line.descent))};
            return m.Construct(Value::Obj(m.FindClass(std::string_view("flash.geom::Rectangle"))), Args(values));
        }
    }
    return Value::Null();
}

// The shown line a point of the field (from its top left) falls on; -1 off the lines.
int32_t LineIndexAt(const FieldLayout& laid, double x, double y) {
    const std::vector<LaidLine>& lines = laid.layout.lines;
    if (laid.scroll >= lines.size() || x < 0 || x > laid.settings.width || y < 0) return -1;
    double origin = lines[laid.scroll].top - kTextGutter;
    size_t end = laid.layout.VisibleEnd(laid.scroll, laid.settings.height);
    for (size_t k = laid.scroll; k < end; ++k) {
        const LaidLine& l = lines[k];
        if (y + origin >= l.top && y + origin < l.Bottom() + l.leading) return static_cast<int32_t>(k);
    }
    return -1;
}

Value GetLineIndexAtPoint(Machine& m, const Value& self, Args args) {
    Field f = FieldOf(m, self);
    if (!f) return Value::Int(-1);
    return Value::Int(LineIndexAt(LaidOut(m, f), m.ToNumber(args[0]), m.ToNumber(args[1])));
}

// The character whose box holds a point of the field; -1 where there is none.
Value GetCharIndexAtPoint(Machine& m, const Value& self, Args args) {
    Field f = FieldOf(m, self);
    if (!f) return Value::Int(-1);
    FieldLayout laid = LaidOut(m, f);
    double x = m.ToNumber(args[0]);
    int32_t k = LineIndexAt(laid, x, m.ToNumber(args[1]));
    if (k < 0) return Value::Int(-1);
    x += laid.scrollH;
    for (const LaidLine::CharBox& box : laid.layout.lines[size_t(k)].boxes)
        if (x >= box.x && x < box.x + box.width) return Value::Int(static_cast<int32_t>(box.text));
    return Value::Int(-1);
}

Value GetLineIndexOfChar(Machine& m, const Value& self, Args args) {
    Field f = FieldOf(m, self);
    double i = ToInteger(m, args[0]);
    if (!f) return Value::Int(-1);
    FieldContent scratch;
    size_t length = ContentOf(m, f, scratch).text.Text().size();
    if (i < 0 || i >= double(length)) return Value::Int(-1);
    FieldLayout laid = LaidOut(m, f);
    int32_t line = 0;
    for (size_t k = 0; k < laid.layout.lines.size(); ++k)
        if (laid.layout.lines[k].begin <= size_t(i)) line = static_cast<int32_t>(k);
    return Value::Int(line);
}

Value GetFirstCharInParagraph(Machine& m, const Value& self, Args args) {
    Field f = FieldOf(m, self);
    double i = ToInteger(m, args[0]);
    FieldContent scratch;
    const FormattedText* t = f ? &ContentOf(m, f, scratch).text : nullptr;
    if (!t || i < 0 || i >= double(t->Text().size())) return Value::Int(-1);
    return Value::Number(double(t->ParagraphStart(size_t(i))));
}

Value GetParagraphLength(Machine& m, const Value& self, Args args) {
    Field f = FieldOf(m, self);
    double i = ToInteger(m, args[0]);
    FieldContent scratch;
    const FormattedText* t = f ? &ContentOf(m, f, scratch).text : nullptr;
    if (!t || i < 0 || i >= double(t->Text().size())) return Value::Int(-1);
    size_t start = t->ParagraphStart(size_t(i)), end = t->ParagraphEnd(size_t(i));
    if (end < t->Text().size()) ++end;  // with its paragraph end
    return Value::Number(double(end - start));
}

// Lines count from 1 here.
Value ScrollV(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    return Value::Number(f ? double(LaidOut(m, f).scroll) + 1 : 1);
}

Value SetScrollV(Machine& m, const Value& self, Args args) {
    double v = m.ToNumber(args[0]);
    if (!std::isfinite(v)) return Value();
    if (FieldContent* c = ChangeContent(m, self)) c->scroll = static_cast<uint32_t>(std::clamp(v, 1.0, 1.0e6) - 1);
    return Value();
}

Value MaxScrollV(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    if (!f) return Value::Int(1);
    FieldLayout laid = LaidOut(m, f);
    return Value::Number(double(laid.layout.MaxScroll(laid.settings.height)) + 1);
}

Value BottomScrollV(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    if (!f) return Value::Int(1);
    FieldLayout laid = LaidOut(m, f);
    return Value::Number(double(laid.layout.VisibleEnd(laid.scroll, laid.settings.height)));
}

// The text is never scrolled sideways; a field narrower than its text could be.
Value MaxScrollH(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    if (!f || f.def->wordWrap) return Value::Int(0);
    return Value::Number(flash::MaxScrollH(LaidOut(m, f), f.def->wordWrap, !f.def->readOnly));
}

// scrollH: what was set, within what the text's width left to scroll then.
Value ScrollH(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    FieldContent scratch;
    return Value::Int(f ? ContentOf(m, f, scratch).scrollH : 0);
}

// A negative scroll counts as its size, as in the reference player.
Value SetScrollH(Machine& m, const Value& self, Args args) {
    double max = m.ToNumber(MaxScrollH(m, self, Args()));
    double v = std::fabs(double(m.ToInt32(args[0])));
    if (FieldContent* c = ChangeContent(m, self)) c->scrollH = static_cast<int32_t>(std::clamp(v, 0.0, max));
    return Value();
}

// --- Selection ---

template <uint32_t FieldContent::*P>
Value GetSelectionIndex(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    FieldContent scratch;
    if (!f) return Value::Int(0);
    const FieldContent& c = ContentOf(m, f, scratch);
    return Value::UInt(std::min<uint32_t>(c.*P, static_cast<uint32_t>(c.text.Text().size())));
}

// Indexes past the text select up to its end; a selection given backwards is kept in order.
Value SetSelection(Machine& m, const Value& self, Args args) {
    Field f = FieldOf(m, self);
    if (!f) return Value();
    FieldContent scratch;
    double length = double(ContentOf(m, f, scratch).text.Text().size());
    auto index = [&](size_t i) {
        double v = double(m.ToInt32(i < args.size() ? args[i] : Value::Int(0)));
        return static_cast<uint32_t>(std::clamp(v, 0.0, length));
    };
    uint32_t begin = index(0), end = index(1);
    if (FieldContent* c = ChangeContent(m, self)) {
        c->selectionBegin = std::min(begin, end);
        c->selectionEnd = std::max(begin, end);
    }
    return Value();
}

Value GetAlwaysShowSelection(Machine& m, const Value& self, Args) {
    Field f = FieldOf(m, self);
    FieldContent scratch;
    return Value::Bool(f && ContentOf(m, f, scratch).alwaysShowSelection);
}

Value SetAlwaysShowSelection(Machine& m, const Value& self, Args args) {
    bool on = Machine::ToBoolean(args[0]);
    if (FieldContent* c = ChangeContent(m, self)) c->alwaysShowSelection = on;
    return Value();
}

Value Ignore(Machine&, const Value&, Args) { return Value(); }
Value True(Machine&) { return Value::Bool(true); }
Value False(Machine&) { return Value::Bool(false); }
Value Null(Machine&) { return Value::Null(); }

Value LineMetricsConstruct(Machine& m, const Value& self, Args args) {
    static const char* const kOrder[] = {"x", "width", "height", "ascent", "descent", "leading"};
    for (size_t i = 0; i < std::size(kOrder); ++i) m.Set(self, kOrder[i], i < args.size() ? args[i] : Value::Int(0));
    return Value();
}

}  // namespace

void SettleFieldBounds(Machine& m, DisplayObjectObject* object) {
    // Asked of every object's position: others leave at once.
    if (!dynamic_cast<TextFieldObject*>(object)) return;
    StageBinding& b = StageBinding::Of(m);
    flash::DisplayObject* n = b.NodeOf(object);
    if (!n) return;
    const EditTextCharacter* def = n->field.get();
    if (!def) {
        const Character* c = n->MovieOr(b.movie()).Find(n->characterId);
        def = c ? std::get_if<EditTextCharacter>(c) : nullptr;
    }
    if (!def || !def->autoSize) return;
    TwipsRect fitted = LayOutField(*def, n->fieldContent.get(), MovieOf(m)).bounds;
    if (fitted == def->bounds) return;
    auto copy = std::make_shared<EditTextCharacter>(*def);
    copy->bounds = fitted;
    n->field = std::move(copy);
}

AVM2_NATIVES(text_field_class) {
    NativeClass t;
    t.qname = "flash.text::TextField";
    t.base = "flash.display::InteractiveObject";
    t.construct = Construct;
    t.alloc = Allocate;
    t.members = {
        Getter("text", GetText),
        Setter("text", SetText),
        Getter("htmlText", GetHtmlText),
        Setter("htmlText", SetHtmlText),
        Method("appendText", AppendText, 1),
        Method("replaceText", ReplaceText, 3),
        Method("replaceSelectedText", Ignore, 1),
        Getter("length", Length),
        Getter("textColor", GetTextColor),
        Setter("textColor", SetTextColor),
        Getter("defaultTextFormat", GetDefaultTextFormat),
        Setter("defaultTextFormat", SetDefaultTextFormat),
        Method("getTextFormat", GetTextFormat, 2),
        Method("setTextFormat", SetTextFormat, 3),
        Method("getTextRuns", GetTextRuns, 2),
        Getter("border", GetFlag<&EditTextCharacter::border>),
        Setter("border", SetFlag<&EditTextCharacter::border>),
        Getter("borderColor", GetColor<&EditTextCharacter::borderColor>),
        Setter("borderColor", SetColor<&EditTextCharacter::borderColor>),
        Getter("background", GetFlag<&EditTextCharacter::background>),
        Setter("background", SetFlag<&EditTextCharacter::background>),
        Getter("backgroundColor", GetColor<&EditTextCharacter::backgroundColor>),
        Setter("backgroundColor", SetColor<&EditTextCharacter::backgroundColor>),
        Getter("wordWrap", GetFlag<&EditTextCharacter::wordWrap>),
        Setter("wordWrap", SetFlag<&EditTextCharacter::wordWrap>),
        Getter("multiline", GetFlag<&EditTextCharacter::multiline>),
        Setter("multiline", SetFlag<&EditTextCharacter::multiline>),
        Getter("embedFonts", GetFlag<&EditTextCharacter::useOutlines>),
        Setter("embedFonts", SetFlag<&EditTextCharacter::useOutlines>),
        Getter("displayAsPassword", GetFlag<&EditTextCharacter::password>),
        Setter("displayAsPassword", SetFlag<&EditTextCharacter::password>),
        Getter("autoSize", GetAutoSize),
        Setter("autoSize", SetAutoSize),
        Getter("width", GetSize<true>),
        Setter("width", SetSize<true>),
        Getter("height", GetSize<false>),
        Setter("height", SetSize<false>),
        Getter("textWidth", TextWidth),
        Getter("textHeight", TextHeight),
        Getter("numLines", NumLines),
        Method("getLineOffset", GetLineOffset, 1),
        Method("getLineLength", GetLineLength, 1),
        Method("getLineText", GetLineText, 1),
        Method("getLineMetrics", GetLineMetrics, 1),
        Method("getLineIndexOfChar", GetLineIndexOfChar, 1),
        Method("getLineIndexAtPoint", GetLineIndexAtPoint, 2),
        Method("getCharIndexAtPoint", GetCharIndexAtPoint, 2),
        // Fields show no images of their own here.
        Method("getImageReference", [](Machine&, const Value&, Args) { return Value::Null(); }, 1),
        Method("getCharBoundaries", GetCharBoundaries, 1),
        Method("getFirstCharInParagraph", GetFirstCharInParagraph, 1),
        Method("getParagraphLength", GetParagraphLength, 1),
        Getter("scrollV", ScrollV),
        Setter("scrollV", SetScrollV),
        Getter("maxScrollV", MaxScrollV),
        Getter("bottomScrollV", BottomScrollV),
        Getter("scrollH", ScrollH),
        Setter("scrollH", SetScrollH),
        Getter("maxScrollH", MaxScrollH),
        Variable("selectable", True, BuiltinType::Boolean),
        Getter("type", GetType),
        Setter("type", SetType),
        Variable("antiAliasType", [](Machine& m) { return Value::Str(m.Str("normal")); }, BuiltinType::String),
        Variable("gridFitType", [](Machine& m) { return Value::Str(m.Str("pixel")); }, BuiltinType::String),
        Getter("textInteractionMode", [](Machine& m, const Value&, Args) { return Value::Str(m.Str("normal")); }),
        Variable("sharpness", [](Machine&) { return Value::Int(0); }, BuiltinType::Number),
        Variable("thickness", [](Machine&) { return Value::Int(0); }, BuiltinType::Number),
        Variable("maxChars", [](Machine&) { return Value::Int(0); }, BuiltinType::Int),
        Variable("restrict", Null, BuiltinType::String),
        Getter("styleSheet", GetStyleSheet),
        Setter("styleSheet", SetStyleSheet),
        Variable("mouseWheelEnabled", True, BuiltinType::Boolean),
        Variable("condenseWhite", False, BuiltinType::Boolean),
        Getter("alwaysShowSelection", GetAlwaysShowSelection),
        Setter("alwaysShowSelection", SetAlwaysShowSelection),
        Variable("useRichTextClipboard", False, BuiltinType::Boolean),
        Getter("selectionBeginIndex", GetSelectionIndex<&FieldContent::selectionBegin>),
        Getter("selectionEndIndex", GetSelectionIndex<&FieldContent::selectionEnd>),
        Getter("caretIndex", GetSelectionIndex<&FieldContent::selectionEnd>),
        Method("setSelection", SetSelection, 2),
    };
    registry.Add(std::move(t));
    NativeClass metrics;
    metrics.qname = "flash.text::TextLineMetrics";
    metrics.construct = LineMetricsConstruct;
    metrics.length = 6;
    for (const char* name : {"x", "width", "height", "ascent", "descent", "leading"})
        metrics.members.push_back(Variable(name, [](Machine&) { return Value::Int(0); }, BuiltinType::Number));
    registry.Add(std::move(metrics));
    NativeClass run;
    run.qname = "flash.text::TextRun";
    run.construct = [](Machine& m, const Value& self, Args args) -> Value {
        static const char* const kOrder[] = {"beginIndex", "endIndex", "textFormat"};
        for (size_t i = 0; i < std::size(kOrder); ++i) m.Set(self, kOrder[i], args[i]);
        return Value();
    };
    run.length = 3;
    run.members = {Variable("beginIndex", [](Machine&) { return Value::Int(0); }, BuiltinType::Int),
                   Variable("endIndex", [](Machine&) { return Value::Int(0); }, BuiltinType::Int),
                   Variable("textFormat", Null)};
    registry.Add(std::move(run));
}

}  // namespace flash::avm2
