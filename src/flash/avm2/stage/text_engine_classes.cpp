// flash.text.engine's descriptions of text: FontDescription, ElementFormat, TabStop and
// the content elements (TextElement, GraphicElement, GroupElement). They hold what a
// script sets, checked as the player checks it: a named choice outside its list is
// ArgumentError #2008, null where a value is required TypeError #2007.
#include <cmath>
#include <utility>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/constant_members.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Declared ahead so a Check can receive the Field it guards, which is where Choice finds its list
// of names.
struct Field;
using Check = Value (*)(Machine& m, const Field& f, const Value& v);

// One property: its initial value, and how a set value is checked and kept (null: read-only).
struct Field {
    // Used both as the property name when registering the getter and setter and, through NameOf,
    // as the argument of errors #2007 and #2008.
    const char* name;
    // Called once per field when an object is allocated, and again by SetInOrder for each
    // constructor argument left undefined, so every object starts with a fresh value.
    Value (*init)(Machine&);
    // Turns an assigned value into the stored one or throws; when it is null, AddFields registers
    // only a getter, which makes the property read-only.
    Check check;
    const char* const* choices = nullptr;  // for Choice: the accepted names, null-ended
};

// A single object type backs every class registered below: slots hold the fields of the class's
// table, while elements, group and text serve only the content elements.
class EngineObject final : public Object {
public:
    using Object::Object;
    // One entry per field of the class's table, in table order; Allocate fills it, so GetField and
    // SetField can reach a field by its table position.
    std::vector<Value> slots;
    // GroupElement: its children; a content element: the group that holds it.
    std::vector<Value> elements;
    Value group;
    Value text;  // TextElement: its text or null

    // Marks each object held in slots, in elements and in group so that the collector keeps them.
    void Trace(Tracer& t) override {
        Object::Trace(t);
        for (const Value& v : slots)
            if (v.IsObject()) t.Visit(v.AsObject());
        for (const Value& v : elements)
            if (v.IsObject()) t.Visit(v.AsObject());
        if (group.IsObject()) t.Visit(group.AsObject());
    }
    // Empties the slots vector rather than resetting it to initial values, and drops the children,
    // the group and the text.
    void ClearRefs() override {
        Object::ClearRefs();
        slots.clear();
        elements.clear();
        group = Value();
        text = Value();
    }
};

// The cast shared by every class in this file, which is why the name given is the namespace rather
// than a class.
EngineObject* Self(Machine& m, const Value& self) { return m.This<EngineObject>(self, "flash.text.engine"); }

// Error arguments are UTF-16, while field names are stored as narrow strings.
std::u16string NameOf(const Field& f) { return Utf8ToUtf16(f.name); }

// Refuses both null and undefined (IsNullish) and otherwise hands the value back unchanged; Choice
// and AnyString call it first.
Value NonNull(Machine& m, const Field& f, const Value& v) {
    if (v.IsNullish()) m.Throw(ErrorType::TypeError, 2007, {NameOf(f)});
    return v;
}

// Matches the string form exactly against the null-ended list, so case matters: "bold" for
// fontWeight is stored, while "Bold" throws #2008.
Value Choice(Machine& m, const Field& f, const Value& v) {
    NonNull(m, f, v);
    std::string s = m.ToString(v)->ToUtf8();
    for (const char* const* c = f.choices; *c; ++c)
        if (s == *c) return Ascii(m, s);
    m.Throw(ErrorType::ArgumentError, 2008, {NameOf(f)});
}

// Any non-null value is kept as its string form, so a number 5 is stored as "5".
Value AnyString(Machine& m, const Field& f, const Value& v) { return Value::Str(m.ToString(NonNull(m, f, v))); }
// Keeps anything, undefined included, which is why userData starts out undefined.
Value AnyValue(Machine&, const Field&, const Value& v) { return v; }
// A string or a number assigned here becomes null instead of raising an error.
Value ObjectOrNull(Machine&, const Field&, const Value& v) { return v.IsObject() ? v : Value::Null(); }
// Converted with ToBoolean, so undefined and 0 store false and any non-empty string stores true.
Value Flag(Machine&, const Field&, const Value& v) { return Value::Bool(Machine::ToBoolean(v)); }
// Wraps through ToUint32, so -1 is stored as 0xFFFFFFFF.
Value Color(Machine& m, const Field&, const Value& v) { return Value::UInt(m.ToUint32(v)); }
// Unlike Measure, keeps NaN as NaN.
Value Plain(Machine& m, const Field&, const Value& v) { return Value::Number(m.ToNumber(v)); }
// Measures where NaN means nothing: kept as 0.
Value Measure(Machine& m, const Field&, const Value& v) {
    double d = m.ToNumber(v);
    return Value::Number(std::isnan(d) ? 0 : d);
}
// NaN becomes 0 and other values are clamped, so 1.5 gives 1 and -0.2 gives 0.
Value Alpha(Machine& m, const Field&, const Value& v) {
    double d = m.ToNumber(v);
    return Value::Number(std::isnan(d) ? 0 : std::clamp(d, 0.0, 1.0));
}
// Negative sizes throw #2004, but NaN fails the d < 0 test and is kept as 0; there is no upper
// limit here, and the 720 clamp happens only where FormatOf reads the format for layout.
Value FontSize(Machine& m, const Field&, const Value& v) {
    double d = m.ToNumber(v);
    if (d < 0) m.Throw(ErrorType::ArgumentError, 2004);
    return Value::Number(std::isnan(d) ? 0 : d);
}
// Rejects negatives like FontSize does, but lets NaN through unchanged.
Value Position(Machine& m, const Field&, const Value& v) {
    double d = m.ToNumber(v);
    if (d < 0) m.Throw(ErrorType::ArgumentError, 2004);
    return Value::Number(d);
}

// These are initial-value makers for Field::init, and each call builds a new Value.
Value Null(Machine&) { return Value::Null(); }
Value Undefined(Machine&) { return Value(); }
Value False(Machine&) { return Value::Bool(false); }
Value Zero(Machine&) { return Value::Int(0); }
Value One(Machine&) { return Value::Int(1); }
Value Twelve(Machine&) { return Value::Int(12); }
Value MinusOne(Machine&) { return Value::Int(-1); }
Value Empty(Machine& m) { return Ascii(m, ""); }

// Each class keeps its fields in slots in table order; a getter and a setter per field.
template <const auto& Table, size_t I>
Value GetField(Machine& m, const Value& self, Args) {
    return Self(m, self)->slots.at(I);
}

template <const auto& Table, size_t I>
Value SetField(Machine& m, const Value& self, Args args) {
    EngineObject* o = Self(m, self);
    // The check runs on the raw argument and may throw before the slot is written, so a refused
    // value leaves the previous one in place.
    Value v = Table[I].check(m, Table[I], args[0]);
    o->slots.at(I) = v;
    return Value();
}

// Content elements' textBlock and textBlockBeginIndex have no check and so get only a getter.
bool Writable(const Field& f) { return f.check != nullptr; }

template <const auto& Table, size_t... I>
void AddFields(std::vector<NativeMember>& out, std::index_sequence<I...>) {
    // One getter and one setter are instantiated per index; the loop then pairs each field with
    // its two functions by the same index.
    const NativeFn getters[] = {GetField<Table, I>...};
    const NativeFn setters[] = {SetField<Table, I>...};
    for (size_t i = 0; i < sizeof...(I); ++i) {
        out.push_back(Getter(Table[i].name, getters[i]));
        if (Writable(Table[i])) out.push_back(Setter(Table[i].name, setters[i]));
    }
}

template <const auto& Table>
std::vector<NativeMember> FieldMembers() {
    std::vector<NativeMember> out;
    // The index sequence spans the whole table, so every field gets members in table order.
    AddFields<Table>(out, std::make_index_sequence<std::size(Table)>());
    return out;
}

template <const auto& Table>
Object* Allocate(Machine& m, ClassObject* cls) {
    // Each slot starts from its field's init, so a fresh object always has exactly one slot per
    // table field.
    auto* o = new EngineObject(m, cls->instanceTraits(), cls->prototype());
    for (const Field& f : Table) o->slots.push_back(f.init(m));
    return o;
}

// A constructor that hands its arguments to the named setters in order, each missing
// one taking its field's initial value.
template <const auto& Table>
void SetInOrder(Machine& m, const Value& self, Args args, std::initializer_list<const char*> order) {
    // i walks the arguments in step with order, and any arguments beyond the names listed are
    // ignored.
    size_t i = 0;
    for (const char* name : order) {
        Value v = i < args.size() ? args[i] : Value();
        ++i;
        // An undefined argument, whether passed or missing, takes the field's initial value, but
        // null is passed on, so a null fontName throws #2007.
        if (v.IsUndefined())
            for (const Field& f : Table)
                if (std::string_view(f.name) == name) v = f.init(m);
        // The value is assigned by name through m.Set, just as a script's assignment would be, so
        // it meets the property's setter and its check.
        m.Set(self, name, v);
    }
}

// --- FontDescription ---

constexpr const char* kCffHinting[] = {"horizontalStem", "none", nullptr};
constexpr const char* kFontLookup[] = {"device", "embeddedCFF", nullptr};
constexpr const char* kFontPosture[] = {"normal", "italic", nullptr};
constexpr const char* kFontWeight[] = {"normal", "bold", nullptr};
constexpr const char* kRenderingMode[] = {"normal", "cff", nullptr};

// Table order fixes slot indexes: locked sits at slot 6, which Clone<6> depends on and the
// registration asserts.
constexpr Field kFontDescription[] = {
    {"cffHinting", Text<"horizontalStem">, Choice, kCffHinting},
    {"fontLookup", Text<"device">, Choice, kFontLookup},
    {"fontName", Text<"_serif">, AnyString},
    {"fontPosture", Text<"normal">, Choice, kFontPosture},
    {"fontWeight", Text<"normal">, Choice, kFontWeight},
    {"renderingMode", Text<"cff">, Choice, kRenderingMode},
    {"locked", False, Flag},
};

Value FontDescriptionConstruct(Machine& m, const Value& self, Args args) {
    // The constructor's argument order differs from the table's, and locked is not among the
    // arguments, so it keeps false.
    SetInOrder<kFontDescription>(m, self, args,
                                 {"fontName", "fontWeight", "fontPosture", "fontLookup", "renderingMode", "cffHinting"});
    return Value();
}

// Builds a new object of the same class with no arguments, which runs its constructor with
// defaults, and then overwrites slots and text wholesale; elements and group are left as the
// constructor made them.
Value CopyOf(Machine& m, const Value& self) {
    Value copy = m.Construct(Value::Obj(Self(m, self)->classObject()), Args());
    Self(m, copy)->slots = Self(m, self)->slots;
    Self(m, copy)->text = Self(m, self)->text;
    return copy;
}

// Clones are never locked.
template <size_t LockedSlot>
Value Clone(Machine& m, const Value& self, Args) {
    Value copy = CopyOf(m, self);
    Self(m, copy)->slots.at(LockedSlot) = Value::Bool(false);
    return copy;
}

// --- ElementFormat ---

constexpr const char* kBaselines[] = {"roman",          "ascent",           "descent", "ideographicTop",
                                      "ideographicCenter", "ideographicBottom", nullptr};
constexpr const char* kAlignmentBaselines[] = {"roman",          "ascent",           "descent",
                                               "ideographicTop", "ideographicCenter", "ideographicBottom",
                                               "useDominantBaseline", nullptr};
constexpr const char* kBreakOpportunity[] = {"all", "any", "auto", "none", nullptr};
constexpr const char* kDigitCase[] = {"default", "lining", "oldStyle", nullptr};
constexpr const char* kDigitWidth[] = {"default", "proportional", "tabular", nullptr};
constexpr const char* kKerning[] = {"on", "off", "auto", nullptr};
constexpr const char* kLigatureLevel[] = {"none", "minimum", "common", "uncommon", "exotic", nullptr};
constexpr const char* kFormatRotation[] = {"auto", "rotate0", "rotate90", "rotate180", "rotate270", nullptr};
constexpr const char* kTypographicCase[] = {"default",   "title",     "caps", "smallCaps",
                                            "uppercase", "lowercase", "capsAndSmallCaps", nullptr};

// The position of locked in kElementFormat; the static_assert after the table fails the build if
// the two drift apart.
constexpr size_t kFormatLocked = 13;
constexpr Field kElementFormat[] = {
    {"alignmentBaseline", Text<"useDominantBaseline">, Choice, kAlignmentBaselines},
    {"alpha", One, Alpha},
    {"baselineShift", Zero, Plain},
    {"breakOpportunity", Text<"auto">, Choice, kBreakOpportunity},
    {"color", Zero, Color},
    {"digitCase", Text<"default">, Choice, kDigitCase},
    {"digitWidth", Text<"default">, Choice, kDigitWidth},
    {"dominantBaseline", Text<"roman">, Choice, kBaselines},
    {"fontDescription", Null, NonNull},
    {"fontSize", Twelve, FontSize},
    {"kerning", Text<"on">, Choice, kKerning},
    {"ligatureLevel", Text<"common">, Choice, kLigatureLevel},
    {"locale", Text<"en">, AnyString},
    {"locked", False, Flag},
    {"textRotation", Text<"auto">, Choice, kFormatRotation},
    {"trackingLeft", Zero, Measure},
    {"trackingRight", Zero, Measure},
    {"typographicCase", Text<"default">, Choice, kTypographicCase},
};
static_assert(std::string_view(kElementFormat[kFormatLocked].name) == "locked");

Value ElementFormatConstruct(Machine& m, const Value& self, Args args) {
    // A format without a font description gets a fresh default one.
    std::vector<Value> given(args.begin(), args.end());
    if (given.empty()) given.push_back(Value());
    // With no usable font description, a new FontDescription built with no arguments takes its
    // place, so the NonNull check on fontDescription never throws from the constructor.
    if (given[0].IsNullish())
        given[0] = m.Construct(Value::Obj(m.FindClass(std::string_view("flash.text.engine::FontDescription"))), Args());
    SetInOrder<kElementFormat>(m, self, Args(given),
                               {"fontDescription", "fontSize", "color", "alpha", "textRotation", "dominantBaseline",
                                "alignmentBaseline", "baselineShift", "kerning", "trackingRight", "trackingLeft",
                                "locale", "breakOpportunity", "digitCase", "digitWidth", "ligatureLevel",
                                "typographicCase"});
    return Value();
}

// --- TabStop ---

constexpr const char* kTabAlignment[] = {"start", "center", "end", "decimal", nullptr};

// TabStop's position only rejects negatives, and decimalAlignmentToken must be non-null.
constexpr Field kTabStop[] = {
    {"alignment", Text<"start">, Choice, kTabAlignment},
    {"position", Zero, Position},
    {"decimalAlignmentToken", Empty, AnyString},
};

Value TabStopConstruct(Machine& m, const Value& self, Args args) {
    SetInOrder<kTabStop>(m, self, args, {"alignment", "position", "decimalAlignmentToken"});
    return Value();
}

// --- ContentElement and its kinds ---

constexpr const char* kElementRotation[] = {"rotate0", "rotate90", "rotate180", "rotate270", nullptr};

// The two fields without a check are registered without a setter, so scripts read their initial
// values, null and -1.
constexpr Field kContentElement[] = {
    {"elementFormat", Null, ObjectOrNull},
    {"eventMirror", Null, ObjectOrNull},
    {"textRotation", Text<"rotate0">, Choice, kElementRotation},
    {"userData", Undefined, AnyValue},
    {"textBlock", Null, nullptr},
    {"textBlockBeginIndex", MinusOne, nullptr},
};

// The single character that a graphic element adds to its text, also exposed as GRAPHIC_ELEMENT.
constexpr char16_t kGraphicElement = 0xFDEF;

// Plain covers ContentElement itself and any object of none of the three kinds.
enum class ElementKind { Plain, Text, Graphic, Group };

ElementKind KindOf(Machine& m, const Value& element) {
    // The kinds are tried in the order Text, Graphic, Group using a subtype test, so a subclass
    // matches the kind of its base; an entry is skipped when its class is not found or the value
    // is not an object.
    for (auto [name, kind] : {std::pair{"flash.text.engine::TextElement", ElementKind::Text},
                              std::pair{"flash.text.engine::GraphicElement", ElementKind::Graphic},
                              std::pair{"flash.text.engine::GroupElement", ElementKind::Group}}) {
        ClassObject* c = m.FindClass(std::string_view(name));
        if (c && element.IsObject() && element.AsObject()->classObject() &&
            element.AsObject()->classObject()->instanceTraits()->IsSubtypeOf(c->instanceTraits()))
            return kind;
    }
    return ElementKind::Plain;
}

// The element's text: a text element's own, a graphic's one placeholder character, a
// group's children's joined; null when there is none.
Value TextOf(Machine& m, const Value& element) {
    // Every child goes through Self, and nested groups are joined by recursion, depth first and in
    // list order.
    EngineObject* o = Self(m, element);
    switch (KindOf(m, element)) {
    case ElementKind::Text: return o->text;
    case ElementKind::Graphic: return Str(m, std::u16string(1, kGraphicElement));
    case ElementKind::Group: {
        std::u16string joined;
        // This is tracked apart from joined being empty: a group whose one child has the text ""
        // returns "", while a group whose children all lack text returns null.
        bool any = false;
        for (const Value& child : o->elements) {
            Value t = TextOf(m, child);
            if (t.IsNullish()) continue;
            joined += m.ToString(t)->text();
            any = true;
        }
        return any ? Str(m, std::move(joined)) : Value::Null();
    }
    default: return Value::Null();
    }
}

// text and rawText give the same result here.
Value GetText(Machine& m, const Value& self, Args) { return TextOf(m, self); }
Value GetRawText(Machine& m, const Value& self, Args) { return TextOf(m, self); }
Value GetGroupElement(Machine& m, const Value& self, Args) {
    const Value& g = Self(m, self)->group;
    return g.IsObject() ? g : Value::Null();
}

Value ContentElementConstruct(Machine& m, const Value& self, Args args) {
    // Only an object whose class is exactly ContentElement is refused with #2012; a script
    // subclass of none of the three kinds is allowed through.
    if (KindOf(m, self) == ElementKind::Plain &&
        Self(m, self)->classObject() == m.FindClass(std::string_view("flash.text.engine::ContentElement")))
        m.Throw(ErrorType::ArgumentError, 2012, {u"ContentElement"});
    // Subclass constructors pass their trailing arguments through args.From, so the first of those
    // is always elementFormat.
    SetInOrder<kContentElement>(m, self, args, {"elementFormat", "eventMirror", "textRotation"});
    return Value();
}

Value SetElementText(Machine& m, const Value& self, Args args) {
    // Null and undefined both store null, and anything else is stored as its string form, so 42
    // becomes "42".
    Self(m, self)->text = args[0].IsNullish() ? Value::Null() : Value::Str(m.ToString(args[0]));
    return Value();
}

Value TextElementConstruct(Machine& m, const Value& self, Args args) {
    SetElementText(m, self, args);
    // The first argument is the text, and the rest begin at elementFormat.
    return ContentElementConstruct(m, self, args.From(1));
}

// replaceText(beginIndex, endIndex, newText): indexes outside the text are RangeError #2006.
Value ReplaceText(Machine& m, const Value& self, Args args) {
    Value t = Self(m, self)->text;
    std::u16string text = t.IsNullish() ? std::u16string() : m.ToString(t)->text();
    int32_t begin = m.ToInt32(args[0]), end = m.ToInt32(args[1]);
    // end may equal the length, so on "hello" replaceText(5, 5, "!") appends; a null text counts
    // as empty, where only (0, 0) passes.
    if (begin < 0 || end < begin || size_t(end) > text.size()) m.Throw(ErrorType::RangeError, 2006);
    std::u16string with = args[2].IsNullish() ? std::u16string() : m.ToString(args[2])->text();
    // For example, "hello" with begin 1, end 3 and "EY" gives "hEYlo", and a null newText simply
    // deletes the range.
    text.replace(size_t(begin), size_t(end - begin), with);
    Self(m, self)->text = Str(m, std::move(text));
    return Value();
}

Value GraphicElementConstruct(Machine& m, const Value& self, Args args) {
    // GraphicElement(graphic, elementWidth, elementHeight, elementFormat, eventMirror, textRotation)
    m.Set(self, "graphic", args.size() > 0 ? args[0] : Value::Null());
    m.Set(self, "elementWidth", args.size() > 1 ? args[1] : Value::Int(15));
    m.Set(self, "elementHeight", args.size() > 2 ? args[2] : Value::Int(15));
    // Arguments from the fourth on (elementFormat, eventMirror, textRotation) go to the shared
    // constructor.
    return ContentElementConstruct(m, self, args.From(3));
}

Value ContentVector(Machine& m, const std::vector<Value>& elements) {
    ClassObject* type = m.FindClass(std::string_view("flash.text.engine::ContentElement"));
    // The result is a Vector typed to ContentElement, filled by index in the original order.
    Value v = m.Construct(Value::Obj(m.VectorOf(type)), Args());
    for (uint32_t i = 0; i < elements.size(); ++i) SetIndex(m, v, i, elements[i]);
    return v;
}

// Reads any object by its length and indexes, while a non-object such as null gives an empty list.
std::vector<Value> ElementsOf(Machine& m, const Value& list) {
    std::vector<Value> out;
    if (!list.IsObject()) return out;
    uint32_t n = LengthOf(m, list);
    for (uint32_t i = 0; i < n; ++i) out.push_back(GetIndex(m, list, i));
    return out;
}

void Adopt(Machine& m, const Value& group, std::vector<Value>& elements) {
    // Entries that are not objects stay in the list but get no group.
    for (const Value& e : elements)
        if (e.IsObject()) Self(m, e)->group = group;
}

// Accepts 0 up to limit inclusive, because an end or an insertion point may sit at the length.
uint32_t IndexArg(Machine& m, const Value& v, size_t limit) {
    int32_t i = m.ToInt32(v);
    if (i < 0 || size_t(i) > limit) m.Throw(ErrorType::RangeError, 2006);
    return uint32_t(i);
}

Value SetElements(Machine& m, const Value& self, Args args) {
    EngineObject* g = Self(m, self);
    // Old children lose their group before the new ones are adopted, so an element found in both
    // lists ends up pointing at this group.
    for (const Value& e : g->elements)
        if (e.IsObject()) Self(m, e)->group = Value();
    g->elements = ElementsOf(m, args[0]);
    Adopt(m, self, g->elements);
    return Value();
}

Value GroupElementConstruct(Machine& m, const Value& self, Args args) {
    // The element list is the first argument, and elementFormat and the rest follow it.
    SetElements(m, self, args);
    return ContentElementConstruct(m, self, args.From(1));
}

Value ElementCount(Machine& m, const Value& self, Args) { return Value::UInt(uint32_t(Self(m, self)->elements.size())); }

Value GetElementAt(Machine& m, const Value& self, Args args) {
    const auto& elements = Self(m, self)->elements;
    int32_t i = m.ToInt32(args[0]);
    // Only 0 to elementCount - 1 are valid; anything else throws RangeError #2006.
    if (i < 0 || size_t(i) >= elements.size()) m.Throw(ErrorType::RangeError, 2006);
    return elements[size_t(i)];
}

Value GetElementIndex(Machine& m, const Value& self, Args args) {
    const auto& elements = Self(m, self)->elements;
    // Compares by identity, so a non-object argument or an element not in the list gives -1.
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].IsObject() && args[0].IsObject() && elements[i].AsObject() == args[0].AsObject())
            return Value::Int(int32_t(i));
    return Value::Int(-1);
}

// replaceElements(begin, end, newElements): the removed elements, or null when the call
// changes nothing.
Value ReplaceElements(Machine& m, const Value& self, Args args) {
    EngineObject* g = Self(m, self);
    // This test comes before the range checks, so replaceElements(9, 9, null) on an empty group
    // returns null rather than throwing.
    if (m.ToInt32(args[0]) == m.ToInt32(args[1]) && args[2].IsNullish()) return Value::Null();
    uint32_t begin = IndexArg(m, args[0], g->elements.size());
    uint32_t end = IndexArg(m, args[1], g->elements.size());
    if (end < begin) m.Throw(ErrorType::RangeError, 2006);
    // The new elements are read before anything changes, so a failing read leaves the group
    // untouched.
    std::vector<Value> added = ElementsOf(m, args[2]);
    std::vector<Value> removed(g->elements.begin() + begin, g->elements.begin() + end);
    for (const Value& e : removed)
        if (e.IsObject()) Self(m, e)->group = Value();
    // Removal happens before insertion at begin: [a, b, c] with begin 1, end 2 and new [x, y]
    // becomes [a, x, y, c], and the call returns a vector holding b.
    g->elements.erase(g->elements.begin() + begin, g->elements.begin() + end);
    Adopt(m, self, added);
    g->elements.insert(g->elements.begin() + begin, added.begin(), added.end());
    return ContentVector(m, removed);
}

// splitTextElement(elementIndex, splitIndex): the text element keeps what comes before
// splitIndex; a new one with the same format, placed after it, takes the rest.
Value SplitTextElement(Machine& m, const Value& self, Args args) {
    EngineObject* g = Self(m, self);
    int32_t at = m.ToInt32(args[0]);
    if (at < 0 || size_t(at) >= g->elements.size()) m.Throw(ErrorType::RangeError, 2006);
    Value element = g->elements[size_t(at)];
    // An element that is not a text element throws ArgumentError #2004.
    if (KindOf(m, element) != ElementKind::Text) m.Throw(ErrorType::ArgumentError, 2004);
    Value t = TextOf(m, element);
    std::u16string text = t.IsNullish() ? std::u16string() : m.ToString(t)->text();
    int32_t split = m.ToInt32(args[1]);
    // split may equal the length, in which case the new element's text is "".
    if (split < 0 || size_t(split) > text.size()) m.Throw(ErrorType::RangeError, 2006);
    // The copy keeps the element's format, mirror, rotation and userData slots, and both texts are
    // then replaced: "hello" split at 2 keeps "he" and gives "llo" to the new element.
    Value rest = CopyOf(m, element);
    Self(m, element)->text = Str(m, text.substr(0, size_t(split)));
    Self(m, rest)->text = Str(m, text.substr(size_t(split)));
    // The group is set directly, because the new element is inserted without going through Adopt.
    Self(m, rest)->group = self;
    g->elements.insert(g->elements.begin() + at + 1, rest);
    return rest;
}

NativeClass EngineClass(const char* qname, const char* base, Allocator alloc, NativeFn construct, int length,
                        std::vector<NativeMember> members) {
    // Flags are left at their defaults, and each registration below sets its own.
    NativeClass c;
    c.qname = qname;
    c.base = base;
    c.alloc = alloc;
    c.construct = construct;
    c.length = length;
    c.members = std::move(members);
    return c;
}

}  // namespace

AVM2_NATIVES(text_engine_classes) {
    auto fontDescription = FieldMembers<kFontDescription>();
    // 6 is locked's slot in kFontDescription, as the static_assert just after checks.
    fontDescription.push_back(Method("clone", Clone<6>));
    // Both compatibility queries give fixed answers whatever their arguments: false for embedded
    // fonts and true for device fonts.
    fontDescription.push_back(Method("isFontCompatible", [](Machine&, const Value&, Args) { return Value::Bool(false); },
                                     3, kStatic));
    fontDescription.push_back(
        Method("isDeviceFontCompatible", [](Machine&, const Value&, Args) { return Value::Bool(true); }, 3, kStatic));
    static_assert(std::string_view(kFontDescription[6].name) == "locked");
    NativeClass fd = EngineClass("flash.text.engine::FontDescription", "Object", Allocate<kFontDescription>,
                                 FontDescriptionConstruct, 6, std::move(fontDescription));
    fd.flags = kFinal;
    registry.Add(std::move(fd));

    auto elementFormat = FieldMembers<kElementFormat>();
    elementFormat.push_back(Method("clone", Clone<kFormatLocked>));
    NativeClass ef = EngineClass("flash.text.engine::ElementFormat", "Object", Allocate<kElementFormat>,
                                 ElementFormatConstruct, 17, std::move(elementFormat));
    ef.flags = kFinal;
    registry.Add(std::move(ef));

    NativeClass tab = EngineClass("flash.text.engine::TabStop", "Object", Allocate<kTabStop>, TabStopConstruct, 3,
                                  FieldMembers<kTabStop>());
    tab.flags = kFinal;
    registry.Add(std::move(tab));

    // Every content element gets the table fields plus text, rawText and groupElement; TextElement
    // adds a text setter of its own.
    auto content = FieldMembers<kContentElement>();
    content.push_back(Getter("text", GetText));
    content.push_back(Getter("rawText", GetRawText));
    content.push_back(Getter("groupElement", GetGroupElement));
    content.push_back(Constant("GRAPHIC_ELEMENT", [](Machine&) { return Value::UInt(kGraphicElement); }));
    NativeClass element = EngineClass("flash.text.engine::ContentElement", "Object", Allocate<kContentElement>,
                                      ContentElementConstruct, 3, std::move(content));
    // Its constructor refuses the abstract class through Error.throwError.
    element.flags |= kScriptedInit;
    registry.Add(std::move(element));

    NativeClass text = EngineClass("flash.text.engine::TextElement", "flash.text.engine::ContentElement", nullptr,
                                   TextElementConstruct, 4,
                                   {Getter("text", GetText), Setter("text", SetElementText), Method("replaceText", ReplaceText, 3)});
    text.flags = kFinal;
    registry.Add(std::move(text));

    NativeClass graphic = EngineClass("flash.text.engine::GraphicElement", "flash.text.engine::ContentElement",
                                      nullptr, GraphicElementConstruct, 6, {});
    // Dynamic, so the constructor can set graphic, elementWidth and elementHeight by name.
    graphic.flags = kFinal | kDynamic;
    registry.Add(std::move(graphic));

    // GroupElement's members all work on the elements list, and every change keeps each child's
    // group in step.
    NativeClass group = EngineClass("flash.text.engine::GroupElement", "flash.text.engine::ContentElement", nullptr,
                                    GroupElementConstruct, 4,
                                    {Getter("elementCount", ElementCount), Method("getElementAt", GetElementAt, 1),
                                     Method("getElementIndex", GetElementIndex, 1),
                                     Method("replaceElements", ReplaceElements, 3),
                                     Method("setElements", SetElements, 1),
                                     Method("splitTextElement", SplitTextElement, 2)});
    group.flags = kFinal;
    registry.Add(std::move(group));
}

}  // namespace flash::avm2
