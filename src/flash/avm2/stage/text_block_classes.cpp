// flash.text.engine's TextBlock and TextLine: a block breaks its content's text into
// lines of a given width, one createTextLine call at a time, with the shared text layout;
// each line is a display object that knows its place in the block and whether it still
// shows the block's text (its validity).
#include <cmath>
#include <unordered_set>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"
#include "flash/avm2/stage/text_objects.h"
#include "flash/text/text_layout.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Widths scripts may ask for are kept within what a layout can measure.
constexpr double kMaxLineWidth = 1000000;

class TextLineObject final : public DisplayObjectObject {
public:
    using DisplayObjectObject::DisplayObjectObject;
    Value textBlock, previousLine, nextLine, userData;
    std::u16string validity = u"valid";
    uint32_t begin = 0, length = 0;
    double specifiedWidth = 0, textWidth = 0, ascent = 0, descent = 0;
    void Trace(Tracer& t) override {
        DisplayObjectObject::Trace(t);
        for (const Value* v : {&textBlock, &previousLine, &nextLine, &userData})
            if (v->IsObject()) t.Visit(v->AsObject());
    }
    void ClearRefs() override {
        DisplayObjectObject::ClearRefs();
        textBlock = previousLine = nextLine = userData = Value();
    }
};

class TextBlockObject final : public Object {
public:
    using Object::Object;
    Value content, firstLine, lastLine, userData, tabStops;
    Value creationResult = Value::Null();
    void Trace(Tracer& t) override {
        Object::Trace(t);
        for (const Value* v : {&content, &firstLine, &lastLine, &userData, &tabStops})
            if (v->IsObject()) t.Visit(v->AsObject());
    }
    void ClearRefs() override {
        Object::ClearRefs();
        content = firstLine = lastLine = userData = tabStops = Value();
    }
};

Object* AllocateLine(Machine& m, ClassObject* cls) { return new TextLineObject(m, cls->instanceTraits(), cls->prototype()); }
Object* AllocateBlock(Machine& m, ClassObject* cls) { return new TextBlockObject(m, cls->instanceTraits(), cls->prototype()); }

TextLineObject* Line(Machine& m, const Value& self) { return m.This<TextLineObject>(self, "TextLine"); }
TextBlockObject* Block(Machine& m, const Value& self) { return m.This<TextBlockObject>(self, "TextBlock"); }

Value OrNull(const Value& v) { return v.IsObject() ? v : Value::Null(); }

// The format an element format asks for, as the shared layout reads formats.
TextFormat FormatOf(Machine& m, const Value& element) {
    TextFormat f;
    Value format = element.IsObject() ? m.Get(element, "elementFormat") : Value();
    if (!format.IsObject()) return f;
    f.size = std::clamp(m.ToNumber(m.Get(format, "fontSize")), 0.0, 720.0);
    if (std::isnan(f.size)) f.size = 12;
    uint32_t c = m.ToUint32(m.Get(format, "color"));
    f.color = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
    Value font = m.Get(format, "fontDescription");
    if (font.IsObject()) {
        f.font = m.ToString(m.Get(font, "fontName"))->ToUtf8();
        f.bold = m.ToString(m.Get(font, "fontWeight"))->ToUtf8() == "bold";
        f.italic = m.ToString(m.Get(font, "fontPosture"))->ToUtf8() == "italic";
    }
    return f;
}

std::u32string ContentText(Machine& m, const Value& content) {
    if (!content.IsObject()) return {};
    Value raw = m.Get(content, "rawText");
    return raw.IsNullish() ? std::u32string() : DecodeUtf8(m.ToString(raw)->ToUtf8());
}

void SetResult(Machine& m, TextBlockObject* b, const char* result) { b->creationResult = Ascii(m, result); }

// A new line of the block holding its text from begin on, as wide as width allows;
// null when no text is left.
Value MakeLine(Machine& m, const Value& self, const Value& previous, double width) {
    TextBlockObject* b = Block(m, self);
    std::u32string text = ContentText(m, b->content);
    uint32_t begin = previous.IsObject() ? Line(m, previous)->begin + Line(m, previous)->length : 0;
    if (!b->content.IsObject() || begin >= text.size()) {
        SetResult(m, b, "complete");
        return Value::Null();
    }
    FieldSettings field;
    // The layout keeps a gutter on each side of a field.
    field.width = width + 2 * kTextGutter;
    field.height = 1e6;
    field.wordWrap = true;
    TextFormat format = FormatOf(m, b->content);
    Movie none;
    FormattedText rest(format);
    // A line end in the text ends the line that holds it ("\r\n" is one); the layout sees
    // it as a space hanging at the line's end.
    size_t hard = text.find_first_of(U"\r\n", begin);
    if (hard != std::u32string::npos) hard += text[hard] == U'\r' && hard + 1 < text.size() && text[hard + 1] == U'\n' ? 2 : 1;
    std::u32string remaining = text.substr(begin, hard == std::u32string::npos ? std::u32string::npos : hard - begin);
    for (char32_t& c : remaining)
        if (c == U'\r' || c == U'\n') c = U' ';
    rest.Append(remaining, format);
    TextLayout layout = LayOutText(rest, field, none);
    if (layout.lines.empty()) {
        SetResult(m, b, "complete");
        return Value::Null();
    }
    const LaidLine& first = layout.lines[0];
    uint32_t length = static_cast<uint32_t>(layout.lines.size() > 1 ? layout.lines[1].begin : remaining.size());
    if (length == 0) length = 1;
    Value line = m.FindClass(std::string_view("flash.text.engine::TextLine"))->Make(m, Args());
    TextLineObject* l = Line(m, line);
    l->textBlock = self;
    l->begin = begin;
    l->length = length;
    l->specifiedWidth = width;
    l->textWidth = first.width;
    l->ascent = first.ascent;
    l->descent = first.descent;
    // System fonts measure the line by their typographic ascent and descent, unrounded.
    bool typographic = false;
    for (const GlyphRun& run : first.runs) {
        if (!run.font.device) continue;
        if (!typographic) l->ascent = l->descent = 0;
        typographic = true;
        l->ascent = std::max(l->ascent, run.font.device->TypoAscent(run.size));
        l->descent = std::max(l->descent, run.font.device->TypoDescent(run.size));
    }
    if (previous.IsObject()) {
        l->previousLine = previous;
        Line(m, previous)->nextLine = line;
    } else {
        b->firstLine = line;
    }
    b->lastLine = line;
    SetResult(m, b, "success");
    return line;
}

// Visits the lines from first on along nextLine, each once: a script can link lines in a
// ring (a line recreated after a later one), and a walk must end. visit returns false to stop.
template <typename Visit>
void WalkLines(Machine& m, const Value& first, Visit&& visit) {
    std::unordered_set<const Object*> seen;
    for (Value at = first; at.IsObject() && seen.insert(at.AsObject()).second; at = Line(m, at)->nextLine)
        if (!visit(at, *Line(m, at))) return;
}

double WidthArg(Machine& m, Args args, size_t i) {
    double w = NumberArg(m, args, i, kMaxLineWidth);
    if (std::isnan(w) || w < 0 || w > kMaxLineWidth) m.Throw(ErrorType::ArgumentError, 2004);
    return w;
}

Value CreateTextLine(Machine& m, const Value& self, Args args) {
    const Value& previous = args[0];
    if (previous.IsObject() && Line(m, previous)->textBlock.AsObject() != self.AsObject())
        m.Throw(ErrorType::ArgumentError, 2004);
    return MakeLine(m, self, previous, WidthArg(m, args, 1));
}

// recreateTextLine(line, previousLine, width): the line is made again in place of the one
// after previousLine.
Value RecreateTextLine(Machine& m, const Value& self, Args args) {
    if (!args[0].IsObject()) m.Throw(ErrorType::ArgumentError, 2004);
    TextLineObject* old = Line(m, args[0]);
    // The line before must still show this block's text.
    if (args[1].IsObject() &&
        (Line(m, args[1])->textBlock.AsObject() != self.AsObject() || Line(m, args[1])->validity != u"valid"))
        m.Throw(ErrorType::ArgumentError, 2004);
    TextBlockObject* b = Block(m, self);
    Value lastBefore = b->lastLine;
    Value fresh = MakeLine(m, self, args[1], WidthArg(m, args, 2));
    if (!fresh.IsObject()) return fresh;
    TextLineObject* made = Line(m, fresh);
    old->textBlock = self;
    old->begin = made->begin;
    old->length = made->length;
    old->specifiedWidth = made->specifiedWidth;
    old->textWidth = made->textWidth;
    old->ascent = made->ascent;
    old->descent = made->descent;
    old->validity = u"valid";
    old->userData = Value::Null();
    // It comes back as a new line would: untransformed, opaque, shown as it is drawn. Its
    // name and its place in the display list stay.
    for (const char* name : {"rotation", "rotationX", "rotationY", "rotationZ", "x", "y", "z"})
        m.Set(args[0], name, Value::Int(0));
    for (const char* name : {"scaleX", "scaleY", "scaleZ", "alpha"}) m.Set(args[0], name, Value::Int(1));
    m.Set(args[0], "blendMode", Ascii(m, "normal"));
    for (const char* name : {"mask", "opaqueBackground"}) m.Set(args[0], name, Value::Null());
    m.Set(args[0], "visible", Value::Bool(true));
    m.Set(args[0], "cacheAsBitmap", Value::Bool(false));
    // Nothing a script hung on it or put in it stays.
    old->listeners.clear();
    for (int guard = 0; guard < 100000 && m.ToInt32(m.Get(args[0], "numChildren")) > 0; ++guard)
        m.CallMethod(args[0], "removeChildAt", Args(std::vector<Value>{Value::Int(0)}));
    old->previousLine = made->previousLine;
    if (old->previousLine.IsObject()) Line(m, old->previousLine)->nextLine = args[0];
    else b->firstLine = args[0];
    // Lines after it stay linked, but what they show may have moved.
    b->lastLine = old->nextLine.IsObject() ? lastBefore : args[0];
    WalkLines(m, old->nextLine, [&](const Value& at, TextLineObject& l) {
        if (at.AsObject() == args[0].AsObject()) return false;
        if (l.validity == u"valid") l.validity = u"invalid";
        return true;
    });
    return args[0];
}

// releaseLines(first, last): the lines leave the block and show nothing of it any more.
Value ReleaseLines(Machine& m, const Value& self, Args args) {
    TextBlockObject* b = Block(m, self);
    if (!args[0].IsObject() || !args[1].IsObject()) m.Throw(ErrorType::TypeError, 2007, {u"firstLine"});
    Value before = Line(m, args[0])->previousLine, after = Line(m, args[1])->nextLine;
    Value at = args[0];
    for (int guard = 0; at.IsObject() && guard < 1000000; ++guard) {
        TextLineObject* l = Line(m, at);
        Value next = l->nextLine;
        l->textBlock = l->previousLine = l->nextLine = Value();
        l->validity = u"invalid";
        if (at.AsObject() == args[1].AsObject()) break;
        at = next;
    }
    if (before.IsObject()) Line(m, before)->nextLine = after;
    else b->firstLine = after;
    if (after.IsObject()) Line(m, after)->previousLine = before;
    else b->lastLine = before;
    return Value();
}

Value GetContent(Machine& m, const Value& self, Args) { return OrNull(Block(m, self)->content); }

// New content leaves the lines made so far showing text the block no longer has: they
// are invalid until made again.
Value SetContent(Machine& m, const Value& self, Args args) {
    TextBlockObject* b = Block(m, self);
    b->content = OrNull(args[0]);
    WalkLines(m, b->firstLine, [](const Value&, TextLineObject& l) {
        if (l.validity == u"valid") l.validity = u"invalid";
        return true;
    });
    return Value();
}

Value BlockConstruct(Machine& m, const Value& self, Args args) {
    if (args.size() > 0) SetContent(m, self, args);
    if (args.size() > 1) Block(m, self)->tabStops = OrNull(args[1]);
    return Value();
}

template <Value TextBlockObject::*P>
Value GetBlockValue(Machine& m, const Value& self, Args) {
    return OrNull(Block(m, self)->*P);
}

Value GetCreationResult(Machine& m, const Value& self, Args) { return Block(m, self)->creationResult; }

Value FirstInvalidLine(Machine& m, const Value& self, Args) {
    Value found = Value::Null();
    WalkLines(m, Block(m, self)->firstLine, [&](const Value& at, TextLineObject& l) {
        if (l.validity == u"valid") return true;
        found = at;
        return false;
    });
    return found;
}

Value GetBlockUserData(Machine& m, const Value& self, Args) { return Block(m, self)->userData; }
Value SetBlockUserData(Machine& m, const Value& self, Args args) {
    Block(m, self)->userData = args[0];
    return Value();
}

// --- TextLine ---

template <Value TextLineObject::*P>
Value GetLineValue(Machine& m, const Value& self, Args) {
    return OrNull(Line(m, self)->*P);
}

Value GetValidity(Machine& m, const Value& self, Args) { return Str(m, Line(m, self)->validity); }

// A script may mark a line with a name of its own, but may not ask for "possiblyInvalid";
// an invalid line can only become static, and a static one stays so.
Value SetValidity(Machine& m, const Value& self, Args args) {
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"validity"});
    std::u16string v = m.ToString(args[0])->text();
    TextLineObject* l = Line(m, self);
    bool allowed = l->validity == u"invalid"  ? v == u"invalid" || v == u"static"
                   : l->validity == u"static" ? v == u"static"
                                              : v != u"possiblyInvalid";
    if (!allowed) m.Throw(ErrorType::ArgumentError, 2008, {u"validity"});
    l->validity = v;
    // A static line keeps its look and its neighbours but leaves its block.
    if (v == u"static") l->textBlock = Value();
    return Value();
}

template <double TextLineObject::*P>
Value GetLineNumber(Machine& m, const Value& self, Args) {
    return Value::Number(std::round(Line(m, self)->*P * 20) / 20);
}

// Kept as the font gives them, not in twips.
template <double TextLineObject::*P>
Value GetLineMeasure(Machine& m, const Value& self, Args) {
    return Value::Number(Line(m, self)->*P);
}

Value RawTextLength(Machine& m, const Value& self, Args) { return Value::UInt(Line(m, self)->length); }
Value BeginIndex(Machine& m, const Value& self, Args) { return Value::UInt(Line(m, self)->begin); }
Value TextHeight(Machine& m, const Value& self, Args) {
    TextLineObject* l = Line(m, self);
    return Value::Number(std::round((l->ascent + l->descent) * 20) / 20);
}
Value GetLineUserData(Machine& m, const Value& self, Args) { return Line(m, self)->userData; }
Value SetLineUserData(Machine& m, const Value& self, Args args) {
    Line(m, self)->userData = args[0];
    return Value();
}

}  // namespace

AVM2_NATIVES(text_block_classes) {
    NativeClass block;
    block.qname = "flash.text.engine::TextBlock";
    block.flags = kFinal;
    block.alloc = AllocateBlock;
    block.construct = BlockConstruct;
    block.length = 10;
    block.members = {
        Getter("content", GetContent),
        Setter("content", SetContent),
        Getter("firstLine", GetBlockValue<&TextBlockObject::firstLine>),
        Getter("lastLine", GetBlockValue<&TextBlockObject::lastLine>),
        Getter("firstInvalidLine", FirstInvalidLine),
        Getter("textLineCreationResult", GetCreationResult),
        Getter("tabStops", GetBlockValue<&TextBlockObject::tabStops>),
        Getter("userData", GetBlockUserData),
        Setter("userData", SetBlockUserData),
        Method("createTextLine", CreateTextLine, 4),
        Method("recreateTextLine", RecreateTextLine, 5, kScripted),
        Method("releaseLines", ReleaseLines, 2),
        Method("releaseLineCreationData", [](Machine&, const Value&, Args) { return Value(); }),
    };
    registry.Add(std::move(block));

    NativeClass line;
    line.qname = "flash.text.engine::TextLine";
    line.base = "flash.display::DisplayObjectContainer";
    line.flags = kFinal | kAbstract;
    line.alloc = AllocateLine;
    line.members = {
        Getter("textBlock", GetLineValue<&TextLineObject::textBlock>),
        Getter("previousLine", GetLineValue<&TextLineObject::previousLine>),
        Getter("nextLine", GetLineValue<&TextLineObject::nextLine>),
        Getter("validity", GetValidity),
        Setter("validity", SetValidity),
        Getter("rawTextLength", RawTextLength),
        // Each character of the line is one atom: the layout forms no clusters.
        Getter("atomCount", RawTextLength),
        Getter("textBlockBeginIndex", BeginIndex),
        Getter("specifiedWidth", GetLineNumber<&TextLineObject::specifiedWidth>),
        Getter("textWidth", GetLineNumber<&TextLineObject::textWidth>),
        Getter("unjustifiedTextWidth", GetLineNumber<&TextLineObject::textWidth>),
        Getter("ascent", GetLineMeasure<&TextLineObject::ascent>),
        Getter("descent", GetLineMeasure<&TextLineObject::descent>),
        Getter("textHeight", TextHeight),
        Getter("userData", GetLineUserData),
        Setter("userData", SetLineUserData),
        Constant("MAX_LINE_WIDTH", [](Machine&) { return Value::Int(1000000); }),
    };
    registry.Add(std::move(line));
}

}  // namespace flash::avm2
