// flash.text.TextFormat: a partial format, every member null until set, and the
// conversions to and from the shared text model's format change.
#include <algorithm>
#include <cmath>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/text_objects.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Measures scripts may give are bounded like the player's other strings and sizes.
constexpr double kMaxFormatPixels = 100000;

class TextFormatObject final : public Object {
public:
    using Object::Object;
    TextFormatChange change;
    std::optional<std::u16string> display = u"block";
};

// Scripts never reach this through the constructor; Construct's property stores run later on the
// object made here, so `change` begins with every member null and `display` with "block".
Object* Allocate(Machine& m, ClassObject* cls) {
    return new TextFormatObject(m, cls->instanceTraits(), cls->prototype());
}

// Converts `self` to the TextFormat object each getter and setter works on, with the check and
// error left to m.This.
TextFormatObject* Self(Machine& m, const Value& self) { return m.This<TextFormatObject>(self, "TextFormat"); }

// Packs the red, green and blue channels into 0xRRGGBB and drops alpha: r=255, g=128, b=0 gives
// 0xFF8000.
uint32_t Rgb(const Rgba& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// Turns a stored alignment back into its script name. Alignments set as "start" or "end" were
// stored as Left or Right, so they read back as "left" or "right".
const char* AlignName(TextAlign align) {
    switch (align) {
    case TextAlign::Right: return "right";
    case TextAlign::Center: return "center";
    case TextAlign::Justify: return "justify";
    default: return "left";
    }
}

// Each string property instantiates this template with a pointer to its member, so one body serves
// font, url and target. An unset member reads as null, not as an empty string.
template <std::optional<std::string> TextFormatChange::*P>
Value GetString(Machine& m, const Value& self, Args) {
    const auto& v = Self(m, self)->change.*P;
    return v ? Str(m, Utf8ToUtf16(*v)) : Value::Null();
}

// Null or undefined clears the member back to null. Any other value goes through ToString and is
// stored as UTF-8.
template <std::optional<std::string> TextFormatChange::*P>
Value SetString(Machine& m, const Value& self, Args args) {
    std::optional<std::string> v;
    if (!args[0].IsNullish()) v = m.ToString(args[0])->ToUtf8();
    Self(m, self)->change.*P = std::move(v);
    return Value();
}

template <std::optional<double> TextFormatChange::*P>
Value GetNumber(Machine& m, const Value& self, Args) {
    const auto& v = Self(m, self)->change.*P;
    return v ? Value::Number(*v) : Value::Null();
}

// Sizes and measures are whole pixels; margins are never negative.
template <std::optional<double> TextFormatChange::*P>
Value SetNumber(Machine& m, const Value& self, Args args) {
    // Most measures are truncated by ToInt32, so a size of 12.7 stores 12. letterSpacing alone
    // takes the full number, so 1.5 stays 1.5. Margins and blockIndent are clamped to [0, 100000];
    // the rest are clamped to [-100000, 100000]. A leftMargin of -5 stores 0, and an indent of
    // 200000 stores 100000. A non-finite letterSpacing stores 0.
    std::optional<double> v;
    if (!args[0].IsNullish()) {
        double n = m.ToInt32(args[0]);
        bool margin = P == &TextFormatChange::leftMargin || P == &TextFormatChange::rightMargin ||
                      P == &TextFormatChange::blockIndent;
        if (P == &TextFormatChange::letterSpacing) n = m.ToNumber(args[0]);
        if (!std::isfinite(n)) n = 0;
        v = std::clamp(n, margin ? 0.0 : -kMaxFormatPixels, kMaxFormatPixels);
    }
    Self(m, self)->change.*P = v;
    return Value();
}

template <std::optional<bool> TextFormatChange::*P>
Value GetFlag(Machine& m, const Value& self, Args) {
    const auto& v = Self(m, self)->change.*P;
    return v ? Value::Bool(*v) : Value::Null();
}

template <std::optional<bool> TextFormatChange::*P>
Value SetFlag(Machine& m, const Value& self, Args args) {
    std::optional<bool> v;
    if (!args[0].IsNullish()) v = Machine::ToBoolean(args[0]);
    Self(m, self)->change.*P = v;
    return Value();
}

// Reads back the 0xRRGGBB form, so any alpha never shows to scripts.
Value GetColor(Machine& m, const Value& self, Args) {
    const auto& v = Self(m, self)->change.color;
    return v ? Value::UInt(Rgb(*v)) : Value::Null();
}

// Bits above the low 24 are cut off by the uint8_t casts, and alpha is always stored as 255. For
// example, 0x80FF8000 stores r=0xFF, g=0x80, b=0.
Value SetColor(Machine& m, const Value& self, Args args) {
    std::optional<Rgba> v;
    if (!args[0].IsNullish()) {
        uint32_t c = m.ToUint32(args[0]);
        v = Rgba{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
    }
    Self(m, self)->change.color = v;
    return Value();
}

Value GetAlign(Machine& m, const Value& self, Args) {
    const auto& v = Self(m, self)->change.align;
    return v ? Ascii(m, AlignName(*v)) : Value::Null();
}

// The names match case-sensitively, so "Left" raises ArgumentError 2008 naming align. Null clears
// the alignment.
Value SetAlign(Machine& m, const Value& self, Args args) {
    std::optional<TextAlign> v;
    if (!args[0].IsNullish()) {
        std::string a = m.ToString(args[0])->ToUtf8();
        // start and end are the left and right of left-to-right text.
        if (a == "left" || a == "start") v = TextAlign::Left;
        else if (a == "right" || a == "end") v = TextAlign::Right;
        else if (a == "center") v = TextAlign::Center;
        else if (a == "justify") v = TextAlign::Justify;
        else m.Throw(ErrorType::ArgumentError, 2008, {u"align"});
    }
    Self(m, self)->change.align = v;
    return Value();
}

// A fresh Array is built on every read, so changing it does not change the stored stops.
Value GetTabStops(Machine& m, const Value& self, Args) {
    const auto& v = Self(m, self)->change.tabStops;
    if (!v) return Value::Null();
    std::vector<Value> stops;
    for (double t : *v) stops.push_back(Value::Number(t));
    return Value::Obj(m.NewArray(std::move(stops)));
}

// Any value that is not an object, including a number, clears the stops. The setter reads at most
// 64 entries; each is truncated and clamped to [0, 100000]. For example, [10, -3, 1e6] stores [10,
// 0, 100000].
Value SetTabStops(Machine& m, const Value& self, Args args) {
    std::optional<std::vector<double>> v;
    if (args[0].IsObject()) {
        std::vector<double> stops;
        uint32_t n = std::min<uint32_t>(LengthOf(m, args[0]), 64);
        for (uint32_t i = 0; i < n; ++i) {
            double t = m.ToInt32(GetIndex(m, args[0], i));
            stops.push_back(std::clamp(t, 0.0, kMaxFormatPixels));
        }
        v = std::move(stops);
    }
    Self(m, self)->change.tabStops = std::move(v);
    return Value();
}

// display lives outside `change`, so FormatChangeOf and FormatObjectOf never carry it.
Value GetDisplay(Machine& m, const Value& self, Args) {
    const auto& d = Self(m, self)->display;
    return d ? Str(m, *d) : Value::Null();
}

Value SetDisplay(Machine& m, const Value& self, Args args) {
    auto& d = Self(m, self)->display;
    if (args[0].IsNullish()) d.reset();
    else d = m.ToString(args[0])->text();
    return Value();
}

// new TextFormat(font, size, color, bold, italic, underline, url, target, align,
// leftMargin, rightMargin, indent, leading): what is not given stays null.
Value Construct(Machine& m, const Value& self, Args args) {
    // The positions match t.length = 13. Each given argument goes through m.Set, so it passes the
    // same setter as a property store. An explicit null therefore leaves that member null, and
    // arguments past the thirteenth are ignored.
    static const char* const kOrder[] = {"font", "size", "color", "bold", "italic", "underline", "url",
                                         "target", "align", "leftMargin", "rightMargin", "indent", "leading"};
    for (size_t i = 0; i < args.size() && i < std::size(kOrder); ++i) m.Set(self, kOrder[i], args[i]);
    return Value();
}

}  // namespace

// Works on a copy, so the object keeps the values as scripts or a style sheet set them; only the
// returned change is bounded. The size goes to [0, 2000]. A NaN measure becomes 0, margins and
// blockIndent stay non-negative, and indent and leading may go down to -100000.
TextFormatChange FormatChangeOf(Machine& m, const Value& format) {
    TextFormatChange c = m.This<TextFormatObject>(format, "TextFormat")->change;
    if (c.size) c.size = std::clamp(*c.size, 0.0, 2000.0);
    // Measures a style sheet gave are kept as they were given, but laid out within bounds.
    for (std::optional<double>* v : {&c.leftMargin, &c.rightMargin, &c.indent, &c.blockIndent, &c.leading}) {
        bool margin = v != &c.indent && v != &c.leading;
        if (*v) *v = std::isnan(**v) ? 0 : std::clamp(**v, margin ? 0.0 : -kMaxFormatPixels, kMaxFormatPixels);
    }
    if (c.letterSpacing && std::isnan(*c.letterSpacing)) c.letterSpacing = 0;
    return c;
}

Value FormatObjectOf(Machine& m, const TextFormatChange& change) {
    // The object is built with no arguments, so every member starts null before the whole change
    // is copied over it. Its display is the default "block".
    Value o = m.Construct(Value::Obj(m.FindClass(std::string_view("flash.text::TextFormat"))), Args());
    Self(m, o)->change = change;
    return o;
}

AVM2_NATIVES(text_format_class) {
    NativeClass t;
    t.qname = "flash.text::TextFormat";
    t.alloc = Allocate;
    t.construct = Construct;
    t.length = 13;
    t.members = {
        Getter("font", GetString<&TextFormatChange::font>),
        Setter("font", SetString<&TextFormatChange::font>),
        Getter("url", GetString<&TextFormatChange::url>),
        Setter("url", SetString<&TextFormatChange::url>),
        Getter("target", GetString<&TextFormatChange::target>),
        Setter("target", SetString<&TextFormatChange::target>),
        Getter("size", GetNumber<&TextFormatChange::size>),
        Setter("size", SetNumber<&TextFormatChange::size>),
        Getter("leftMargin", GetNumber<&TextFormatChange::leftMargin>),
        Setter("leftMargin", SetNumber<&TextFormatChange::leftMargin>),
        Getter("rightMargin", GetNumber<&TextFormatChange::rightMargin>),
        Setter("rightMargin", SetNumber<&TextFormatChange::rightMargin>),
        Getter("indent", GetNumber<&TextFormatChange::indent>),
        Setter("indent", SetNumber<&TextFormatChange::indent>),
        Getter("blockIndent", GetNumber<&TextFormatChange::blockIndent>),
        Setter("blockIndent", SetNumber<&TextFormatChange::blockIndent>),
        Getter("leading", GetNumber<&TextFormatChange::leading>),
        Setter("leading", SetNumber<&TextFormatChange::leading>),
        Getter("letterSpacing", GetNumber<&TextFormatChange::letterSpacing>),
        Setter("letterSpacing", SetNumber<&TextFormatChange::letterSpacing>),
        Getter("bold", GetFlag<&TextFormatChange::bold>),
        Setter("bold", SetFlag<&TextFormatChange::bold>),
        Getter("italic", GetFlag<&TextFormatChange::italic>),
        Setter("italic", SetFlag<&TextFormatChange::italic>),
        Getter("underline", GetFlag<&TextFormatChange::underline>),
        Setter("underline", SetFlag<&TextFormatChange::underline>),
        Getter("kerning", GetFlag<&TextFormatChange::kerning>),
        Setter("kerning", SetFlag<&TextFormatChange::kerning>),
        Getter("bullet", GetFlag<&TextFormatChange::bullet>),
        Setter("bullet", SetFlag<&TextFormatChange::bullet>),
        Getter("color", GetColor),
        Setter("color", SetColor),
        Getter("align", GetAlign),
        Setter("align", SetAlign),
        Getter("tabStops", GetTabStops),
        Setter("tabStops", SetTabStops),
        Getter("display", GetDisplay),
        Setter("display", SetDisplay),
    };
    registry.Add(std::move(t));
}

}  // namespace flash::avm2
