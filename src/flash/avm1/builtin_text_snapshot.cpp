// TextSnapshot: the static text of a clip's children, read when the snapshot is made, so
// that it outlives the clip. Nothing is ever selected.
#include <algorithm>
#include <cmath>

#include "flash/avm1/script_builtins.h"
#include "flash/text/utf8.h"

namespace flash {
namespace {

using namespace builtins;

// new TextSnapshot(clip): the snapshot keeps its text as its primitive value; made of no
// clip it has none, and its methods answer undefined.
Value Construct(ActionInterpreter& vm, NativeCall& c) {
    if (!c.construct) return Value{};
    const DisplayObject* d = vm.FindClip(c.Arg(0));
    ObjectId self = SelfObject(vm, c.self);
    if (!d || !self) return c.self;
    std::u16string text;
    for (const DisplayObject& child : d->children)
        if (!child.isClip) text += child.MovieOr(vm.movie()).StaticText(child.characterId);
    Value kept = vm.MakeString(EncodeUtf8(std::u32string(text.begin(), text.end())));
    if (ObjectId again = SelfObject(vm, c.self)) vm.Object(again).primitive = kept;
    return c.self;
}

std::optional<std::u32string> TextOf(ActionInterpreter& vm, const Value& self) {
    ObjectId id = SelfObject(vm, self);
    if (!id || vm.Object(id).primitive.kind != Value::String) return std::nullopt;
    return DecodeUtf8(vm.Object(id).primitive.text);
}

size_t IndexArg(ActionInterpreter& vm, const Value& v, size_t size) {
    double n = vm.ToNumber(v);
    return std::isfinite(n) ? static_cast<size_t>(std::clamp(std::trunc(n), 0.0, double(size))) : 0;
}

Value GetCount(ActionInterpreter& vm, NativeCall& c) {
    auto text = TextOf(vm, c.self);
    return text ? Value::Num(static_cast<double>(text->size())) : Value{};
}

// getText(begin, end): the characters [begin, end).
Value GetText(ActionInterpreter& vm, NativeCall& c) {
    auto text = TextOf(vm, c.self);
    if (!text) return Value{};
    size_t begin = IndexArg(vm, c.Arg(0), text->size());
    size_t end = std::max(begin, IndexArg(vm, c.Arg(1), text->size()));
    return vm.MakeString(EncodeUtf8(std::u32string_view(*text).substr(begin, end - begin)));
}

char32_t Lower(char32_t ch) { return ch >= U'A' && ch <= U'Z' ? ch + 32 : ch; }

// findText(from, text, caseSensitive): where the text next starts, or -1.
Value FindText(ActionInterpreter& vm, NativeCall& c) {
    auto text = TextOf(vm, c.self);
    if (!text) return Value{};
    size_t from = IndexArg(vm, c.Arg(0), text->size());
    std::u32string wanted = DecodeUtf8(vm.ToString(c.Arg(1)));
    bool caseSensitive = vm.ToBoolean(c.Arg(2));
    for (size_t i = from; i + wanted.size() <= text->size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < wanted.size() && same; ++k)
            same = caseSensitive ? (*text)[i + k] == wanted[k] : Lower((*text)[i + k]) == Lower(wanted[k]);
        if (same) return Value::Num(static_cast<double>(i));
    }
    return Value::Num(-1);
}

Value Nothing(ActionInterpreter&, NativeCall&) { return Value{}; }
Value False(ActionInterpreter&, NativeCall&) { return Value::Bool(false); }
Value MinusOne(ActionInterpreter&, NativeCall&) { return Value::Num(-1); }
Value EmptyText(ActionInterpreter&, NativeCall&) { return Value::Str(""); }
Value NoRuns(ActionInterpreter& vm, NativeCall&) { return Value::Obj(vm.NewArray({})); }

}  // namespace

void builtins::InstallTextSnapshot(ActionInterpreter& vm) {
    ObjectId proto = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    Class(vm, "TextSnapshot", Construct, proto);
    const std::pair<const char*, NativeFunction> methods[] = {
        {"getCount", GetCount},  {"setSelected", Nothing},         {"getSelected", False},
        {"getText", GetText},    {"getSelectedText", EmptyText},   {"hitTestTextNearPos", MinusOne},
        {"findText", FindText},  {"setSelectColor", Nothing},      {"getTextRunInfo", NoRuns}};
    // Its methods, unlike most of the player's, show in for..in.
    for (const auto& [name, fn] : methods) {
        Method(vm, proto, name, fn);
        vm.Object(proto).properties[name].flags = 0;
    }
}

}  // namespace flash
