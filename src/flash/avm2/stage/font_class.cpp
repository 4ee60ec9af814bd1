// flash.text.Font: the fonts a movie embeds (a Font subclass linked to a font definition
// names one) and the list enumerateFonts gives of them.
#include <algorithm>
#include <set>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Per-instance state for Font: the character id of the embedded font it stands for. Instances with
// 0 act as device fonts, so fontName and fontStyle give null and fontType gives "device".
class FontObject final : public Object {
public:
    using Object::Object;
    uint16_t characterId = 0;  // the movie's font; 0: none
};

// Every Font instance, including those of linked subclasses, is allocated as a FontObject; Self
// and EnumerateFonts rely on that layout.
Object* Allocate(Machine& m, ClassObject* cls) { return new FontObject(m, cls->instanceTraits(), cls->prototype()); }

FontObject* Self(Machine& m, const Value& self) { return m.This<FontObject>(self, "Font"); }

// Returns null without a lookup when id is 0. It also returns null when the movie has no character
// with that id, or when the character is not a font definition.
const FontCharacter* FontOf(Machine& m, uint16_t id) {
    const Character* c = id ? StageBinding::Of(m).movie().Find(id) : nullptr;
    return c ? std::get_if<FontCharacter>(c) : nullptr;
}

// The set lives on the StageBinding, so registrations outlast the call and are shared by every
// Font of this machine. Being a std::set, registering the same font twice keeps one entry.
std::set<uint16_t>& Registered(Machine& m) { return StageBinding::Of(m).registeredFonts; }

// The font definition a class is linked to by SymbolClass (its own or a base class's).
uint16_t LinkedFont(Machine& m, ClassObject* cls) {
    // Walks from cls up through its bases and scans the whole dictionary for each class. The
    // nearest class that has a linked font wins, so a subclass of a linked class gets its base's
    // font. Gives 0 when no class in the chain is linked.
    StageBinding& b = StageBinding::Of(m);
    for (ClassObject* c = cls; c; c = c->base()) {
        for (const auto& [id, character] : b.movie().dictionary)
            if (std::holds_alternative<FontCharacter>(*character) && b.LinkedClass(id) == c) return id;
    }
    return 0;
}

Value Construct(Machine& m, const Value& self, Args) {
    FontObject* f = Self(m, self);
    // Resolved once, at construction; a plain new Font() with no linked class in its chain keeps
    // 0.
    f->characterId = LinkedFont(m, f->classObject());
    return Value();
}

Value FontName(Machine& m, const Value& self, Args) {
    const FontCharacter* f = FontOf(m, Self(m, self)->characterId);
    return f ? Str(m, Utf8ToUtf16(f->font.name)) : Value::Null();
}

Value FontStyle(Machine& m, const Value& self, Args) {
    const FontCharacter* f = FontOf(m, Self(m, self)->characterId);
    if (!f) return Value::Null();
    bool bold = f->font.bold, italic = f->font.italic;
    // Both flags give "boldItalic"; only bold gives "bold"; only italic gives "italic"; neither
    // gives "regular".
    return Ascii(m, bold && italic ? "boldItalic" : bold ? "bold" : italic ? "italic" : "regular");
}

Value FontType(Machine& m, const Value& self, Args) {
    return Ascii(m, FontOf(m, Self(m, self)->characterId) ? "embedded" : "device");
}

Value HasGlyphs(Machine& m, const Value& self, Args args) {
    const FontCharacter* f = FontOf(m, Self(m, self)->characterId);
    // The argument is converted before the font check, so its conversion runs even for a device
    // font.
    std::u16string text = m.ToString(args[0])->text();
    if (!f) return Value::Bool(true);
    // Each UTF-16 unit must have a glyph, so a surrogate pair needs both halves mapped. Empty text
    // gives true.
    for (char16_t c : text)
        if (!f->glyphOfCode.count(c)) return Value::Bool(false);
    return Value::Bool(true);
}

// Font.registerFont(cls): the class's font joins those enumerateFonts lists.
Value RegisterFont(Machine& m, const Value&, Args args) {
    // Only class objects are accepted; null, instances and primitives raise ArgumentError #1508
    // naming "font".
    auto* cls = args[0].IsObject() ? dynamic_cast<ClassObject*>(args[0].AsObject()) : nullptr;
    if (!cls) m.Throw(ErrorType::ArgumentError, 1508, {u"font"});
    // A class with no linked font in its chain is accepted and changes nothing.
    if (uint16_t id = LinkedFont(m, cls)) Registered(m).insert(id);
    return Value();
}

// Font.enumerateFonts(): the movie's named fonts with glyphs, and those registered; device
// fonts are not listed (the conversion shows none of the system's).
Value EnumerateFonts(Machine& m, const Value&, Args) {
    StageBinding& b = StageBinding::Of(m);
    ClassObject* fontClass = m.FindClass(std::string_view("flash.text::Font"));
    std::vector<Value> fonts;
    for (const auto& [id, character] : b.movie().dictionary) {
        const auto* f = std::get_if<FontCharacter>(character.get());
        // Registered fonts are always listed. Others are listed only when they have both a name
        // and glyphs.
        if (!f || (!Registered(m).count(id) && (f->font.name.empty() || f->glyphs.empty()))) continue;
        ClassObject* cls = b.LinkedClass(id);
        // Allocation alone does not run Construct, so the character id is written directly on the
        // next line. The linked class is used when there is one, so the array holds subclass
        // instances.
        Ref<Object> o = m.Allocate(cls ? cls : fontClass);
        static_cast<FontObject*>(o.get())->characterId = id;
        fonts.push_back(Value::Obj(o.get()));
    }
    return Value::Obj(m.NewArray(std::move(fonts)));
}

}  // namespace

AVM2_NATIVES(font_class) {
    NativeClass f;
    f.qname = "flash.text::Font";
    f.alloc = Allocate;
    f.construct = Construct;
    f.members = {
        Getter("fontName", FontName),
        Getter("fontStyle", FontStyle),
        Getter("fontType", FontType),
        Method("hasGlyphs", HasGlyphs, 1),
        Method("registerFont", RegisterFont, 1, kStatic),
        Method("enumerateFonts", EnumerateFonts, 1, kStatic),
    };
    registry.Add(std::move(f));
}

}  // namespace flash::avm2
