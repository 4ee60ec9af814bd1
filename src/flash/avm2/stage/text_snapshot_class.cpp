// flash.text.TextSnapshot: the static text of a container's children, read once when a
// script asks for it, with the selection scripts make in it.
#include <algorithm>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Holds one code unit per character of the children's static text. `selected` stays empty until
// the first setSelected, and from then on has the text's length.
class TextSnapshotObject final : public Object {
public:
    using Object::Object;
    std::u16string text;
    std::vector<bool> selected;
};

Object* Allocate(Machine& m, ClassObject* cls) {
    return new TextSnapshotObject(m, cls->instanceTraits(), cls->prototype());
}

TextSnapshotObject* Self(Machine& m, const Value& self) { return m.This<TextSnapshotObject>(self, "TextSnapshot"); }

// [begin, end) of the text, clamped to it.
std::pair<size_t, size_t> Range(Machine& m, const TextSnapshotObject& s, const Value& begin, const Value& end) {
    // Both ends are clamped to [0, size] before the NaN checks. std::clamp passes NaN through, so
    // `x == x` catches it afterwards. The end is never below the begin: with size 10, (-3, 4.5)
    // gives [0, 4) and (7, 3) gives the empty [7, 7).
    double size = static_cast<double>(s.text.size());
    double b = std::clamp(m.ToNumber(begin), 0.0, size), e = std::clamp(m.ToNumber(end), 0.0, size);
    if (!(b == b)) b = 0;
    if (!(e == e)) e = 0;
    return {static_cast<size_t>(b), static_cast<size_t>(std::max(b, e))};
}

Value CharCount(Machine& m, const Value& self, Args) { return Value::Int(static_cast<int32_t>(Self(m, self)->text.size())); }

Value GetText(Machine& m, const Value& self, Args args) {
    TextSnapshotObject* s = Self(m, self);
    auto [b, e] = Range(m, *s, args[0], args[1]);
    return Str(m, s->text.substr(b, e - b));
}

// Case folding covers only ASCII A–Z; other letters compare as they are.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

Value FindText(Machine& m, const Value& self, Args args) {
    // Searches for the first match at or after `from`. A negative or NaN `from` starts at 0, and
    // one past the end starts at the end. Matching "LL" case-insensitively in "Hello" returns 2,
    // and no match returns -1. An empty search string matches at the clamped start.
    TextSnapshotObject* s = Self(m, self);
    std::u16string wanted = m.ToString(args[1])->text();
    bool caseSensitive = m.ToBoolean(args[2]);
    double from = m.ToNumber(args[0]);
    if (!(from >= 0)) from = 0;
    for (size_t i = static_cast<size_t>(std::min(from, double(s->text.size()))); i + wanted.size() <= s->text.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < wanted.size() && same; ++k)
            same = caseSensitive ? s->text[i + k] == wanted[k] : Lower(s->text[i + k]) == Lower(wanted[k]);
        if (same) return Value::Int(static_cast<int32_t>(i));
    }
    return Value::Int(-1);
}

Value SetSelected(Machine& m, const Value& self, Args args) {
    TextSnapshotObject* s = Self(m, self);
    auto [b, e] = Range(m, *s, args[0], args[1]);
    // Grows the flags to the text's length before the fill, so the range from Range always lies
    // within them.
    s->selected.resize(s->text.size());
    std::fill(s->selected.begin() + b, s->selected.begin() + e, m.ToBoolean(args[2]));
    return Value();
}

Value GetSelected(Machine& m, const Value& self, Args args) {
    TextSnapshotObject* s = Self(m, self);
    // The result is true when any character in the range is selected. The size bound also covers a
    // snapshot on which setSelected was never called, whose flags are empty.
    auto [b, e] = Range(m, *s, args[0], args[1]);
    for (size_t i = b; i < e && i < s->selected.size(); ++i)
        if (s->selected[i]) return Value::Bool(true);
    return Value::Bool(false);
}

Value GetSelectedText(Machine& m, const Value& self, Args) {
    // Joins every selected character in text order, so separate selected runs come out run
    // together. The argument is not read.
    TextSnapshotObject* s = Self(m, self);
    std::u16string out;
    for (size_t i = 0; i < s->selected.size(); ++i)
        if (s->selected[i]) out.push_back(s->text[i]);
    return Str(m, std::move(out));
}

}  // namespace

// Reads the text once, by joining each child's static text in child order. Each child's text is
// looked up through child.MovieOr, with the binding's movie as the alternative. A container with
// no node gives an empty snapshot, and later changes to the children do not reach it.
Value TextSnapshotOf(Machine& m, const Value& self, Args) {
    StageBinding& b = StageBinding::Of(m);
    auto* d = m.This<DisplayObjectObject>(self, "DisplayObjectContainer");
    Ref<Object> made = m.Allocate(m.FindClass(std::string_view("flash.text::TextSnapshot")));
    auto* snapshot = dynamic_cast<TextSnapshotObject*>(made.get());
    if (const flash::DisplayObject* n = b.NodeOf(d))
        for (const flash::DisplayObject& child : n->children)
            snapshot->text += child.MovieOr(b.movie()).StaticText(child.characterId);
    return Value::Obj(made.get());
}

AVM2_NATIVES(text_snapshot_class) {
    NativeClass c;
    c.qname = "flash.text::TextSnapshot";
    // The class has no construct function. Snapshots come only from TextSnapshotOf, through
    // m.Allocate.
    c.flags = kFinal | kAbstract;
    c.alloc = Allocate;
    c.members = {
        Returns(Getter("charCount", CharCount), "int"),
        Declared(Method("getText", GetText, 3), "String", "int,int,Boolean="),
        Declared(Method("findText", FindText, 3), "int", "int,String,Boolean"),
        Declared(Method("setSelected", SetSelected, 3), "void", "int,int,Boolean"),
        Declared(Method("getSelected", GetSelected, 2), "Boolean", "int,int"),
        Declared(Method("getSelectedText", GetSelectedText, 1), "String", "Boolean="),
        // No glyph positions are kept for scripts: no run information, no text under a point.
        Declared(Method("getTextRunInfo", [](Machine& m, const Value&, Args) { return Value::Obj(m.NewArray().get()); }, 2),
                 "Array", "int,int"),
        Declared(Method("hitTestTextNearPos", [](Machine&, const Value&, Args) { return Value::Number(-1); }, 3),
                 "Number", "Number,Number,Number="),
        Declared(Method("setSelectColor", [](Machine&, const Value&, Args) { return Value(); }, 1), "void", "uint="),
    };
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
