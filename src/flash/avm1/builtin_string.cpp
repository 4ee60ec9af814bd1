// String, Number and Boolean: converters, wrappers and their methods.
#include <cmath>
#include <limits>

#include "flash/avm1/script_builtins.h"

namespace flash {
namespace {

using namespace builtins;

// Returns the text stored in a String wrapper object. Any other `this`, whether a primitive or
// another kind of object, goes through ToString. So every String method below also works when
// called on a non-string `this`.
std::string SelfString(ActionInterpreter& vm, const Value& self) {
    if (ScriptObject* o = vm.FindObject(self))
        if (o->kind == ObjectKind::String) return o->primitive.text;
    return vm.ToString(self);
}

// When called without `new`, returns the converted primitive unchanged. When called with `new`,
// turns the object already made for `this` into a wrapper of the given kind holding the primitive,
// and returns that object.
Value Wrap(ActionInterpreter& vm, NativeCall& c, ObjectKind kind, Value primitive) {
    if (!c.construct) return primitive;
    ScriptObject& self = vm.Object(c.self.object);
    self.kind = kind;
    self.primitive = std::move(primitive);
    return c.self;
}

Value StringConstructor(ActionInterpreter& vm, NativeCall& c) {
    // With no arguments the value is the empty string. Only the first argument is used; later ones
    // are ignored.
    return Wrap(vm, c, ObjectKind::String, Value::Str(c.Count() ? vm.ToString(c.args[0]) : std::string()));
}

// Each argument becomes one code point. Codes that are NaN, infinite, zero or negative, or at or
// above 0x110000 are skipped. A fractional code is truncated by the cast, so 65.9 appends "A".
Value FromCharCode(ActionInterpreter& vm, NativeCall& c) {
    std::string out;
    for (const Value& v : c.args) {
        double code = vm.ToNumber(v);
        if (std::isfinite(code) && code > 0 && code < 0x110000) AppendUtf8(out, static_cast<char32_t>(code));
    }
    return vm.MakeString(std::move(out));
}

Value CharAt(ActionInterpreter& vm, NativeCall& c) {
    // Indexes count code points of the decoded text, not UTF-8 bytes. An index outside the text
    // gives "", and 0 is the fallback index.
    std::u32string s = DecodeUtf8(SelfString(vm, c.self));
    int64_t i = IntArg(vm, c, 0, 0);
    if (i < 0 || i >= static_cast<int64_t>(s.size())) return Value::Str("");
    return Value::Str(EncodeUtf8(s.substr(size_t(i), 1)));
}

Value CharCodeAt(ActionInterpreter& vm, NativeCall& c) {
    std::u32string s = DecodeUtf8(SelfString(vm, c.self));
    int64_t i = IntArg(vm, c, 0, 0);
    // Out of range gives NaN. Otherwise the result is the code point itself, for example 233 for
    // "é".
    if (i < 0 || i >= static_cast<int64_t>(s.size())) return Value::Num(std::numeric_limits<double>::quiet_NaN());
    return Value::Num(s[size_t(i)]);
}

Value Concat(ActionInterpreter& vm, NativeCall& c) {
    std::string out = SelfString(vm, c.self);
    for (const Value& v : c.args) {
        out += vm.ToString(v);
        // The length is checked after each piece, counted in UTF-8 bytes. A result over the
        // interpreter's string limit aborts the script instead of growing further.
        if (out.size() > vm.Limits().stringBytes) throw ScriptAbort{};
    }
    return Value::Str(std::move(out));
}

Value IndexOf(ActionInterpreter& vm, NativeCall& c) {
    std::u32string s = DecodeUtf8(SelfString(vm, c.self));
    std::u32string what = DecodeUtf8(vm.ToString(c.Arg(0)));
    // The start is clamped to [0, length], so a negative start searches from 0. An empty search
    // string is found at the clamped start, so "abc".indexOf("", 5) gives 3.
    int64_t from = std::clamp<int64_t>(IntArg(vm, c, 1, 0), 0, static_cast<int64_t>(s.size()));
    size_t at = s.find(what, size_t(from));
    return Value::Num(at == std::u32string::npos ? -1 : static_cast<double>(at));
}

Value LastIndexOf(ActionInterpreter& vm, NativeCall& c) {
    std::u32string s = DecodeUtf8(SelfString(vm, c.self));
    std::u32string what = DecodeUtf8(vm.ToString(c.Arg(0)));
    // The start defaults to the length, so the whole text is searched. A start past the end also
    // searches everything, because rfind caps it; "abab".lastIndexOf("ab") gives 2, and with start
    // 1 it gives 0.
    int64_t from = IntArg(vm, c, 1, static_cast<int64_t>(s.size()));
    if (from < 0) return Value::Num(-1);
    size_t at = s.rfind(what, size_t(from));
    return Value::Num(at == std::u32string::npos ? -1 : static_cast<double>(at));
}

// Clamps a signed index into [0, size] for use with substr.
size_t Clamp(int64_t i, size_t size) { return static_cast<size_t>(std::clamp<int64_t>(i, 0, static_cast<int64_t>(size))); }

Value Slice(ActionInterpreter& vm, NativeCall& c) {
    std::u32string s = DecodeUtf8(SelfString(vm, c.self));
    int64_t n = static_cast<int64_t>(s.size());
    int64_t from = IntArg(vm, c, 0, 0), to = IntArg(vm, c, 1, n);
    // Negative bounds count back from the end: for "hello", slice(-3) gives from 2 and to 5, which
    // is "llo". A range whose start is not before its end gives "".
    if (from < 0) from += n;
    if (to < 0) to += n;
    size_t a = Clamp(from, s.size()), b = Clamp(to, s.size());
    return Value::Str(a < b ? EncodeUtf8(s.substr(a, b - a)) : std::string());
}

Value Substring(ActionInterpreter& vm, NativeCall& c) {
    std::u32string s = DecodeUtf8(SelfString(vm, c.self));
    // Negative or oversized bounds are clamped rather than counted from the end. Reversed bounds
    // are swapped, so "hello".substring(4, 1) gives "ell".
    size_t a = Clamp(IntArg(vm, c, 0, 0), s.size());
    size_t b = Clamp(IntArg(vm, c, 1, static_cast<int64_t>(s.size())), s.size());
    if (a > b) std::swap(a, b);
    return Value::Str(EncodeUtf8(s.substr(a, b - a)));
}

Value Substr(ActionInterpreter& vm, NativeCall& c) {
    std::u32string s = DecodeUtf8(SelfString(vm, c.self));
    int64_t n = static_cast<int64_t>(s.size());
    int64_t from = IntArg(vm, c, 0, 0);
    // A negative start counts from the end but never goes below 0. The length is then cut to what
    // remains: "hello".substr(-3, 2) starts at 2 and gives "ll".
    if (from < 0) from = std::max<int64_t>(0, from + n);
    int64_t length = IntArg(vm, c, 1, n);
    if (from >= n || length <= 0) return Value::Str("");
    return Value::Str(EncodeUtf8(s.substr(size_t(from), size_t(std::min(length, n - from)))));
}

Value Split(ActionInterpreter& vm, NativeCall& c) {
    std::u32string s = DecodeUtf8(SelfString(vm, c.self));
    std::vector<Value> parts;
    // The limit defaults to the interpreter's array length cap and is applied only after
    // splitting. A negative limit keeps every piece, and 0 gives an empty array.
    int64_t limit = IntArg(vm, c, 1, static_cast<int64_t>(vm.Limits().arrayLength));
    if (c.Arg(0).IsUndefined()) {
        parts.push_back(Value::Str(EncodeUtf8(s)));
    } else {
        std::u32string separator = DecodeUtf8(vm.ToString(c.Arg(0)));
        if (separator.empty()) {
            // An empty separator splits into single code points, not bytes.
            for (char32_t ch : s) parts.push_back(Value::Str(EncodeUtf8(std::u32string(1, ch))));
        } else {
            size_t start = 0;
            for (;;) {
                size_t at = s.find(separator, start);
                // Every piece is kept, including the empty ones between adjacent separators and at
                // either end: "a,,b" split on "," gives "a", "" and "b".
                parts.push_back(Value::Str(EncodeUtf8(s.substr(start, at == std::u32string::npos ? std::u32string::npos : at - start))));
                if (at == std::u32string::npos) break;
                start = at + separator.size();
            }
        }
    }
    if (limit >= 0 && parts.size() > size_t(limit)) parts.resize(size_t(limit));
    return Value::Obj(vm.NewArray(std::move(parts)));
}

Value ChangeCase(ActionInterpreter& vm, NativeCall& c, bool upper) {
    std::u32string s = DecodeUtf8(SelfString(vm, c.self));
    for (char32_t& ch : s) {
        // Only ASCII letters change, shifted by the 32 between "a" and "A". Other characters, such
        // as "é", are left as they are.
        if (upper && ch >= 'a' && ch <= 'z') ch -= 32;
        if (!upper && ch >= 'A' && ch <= 'Z') ch += 32;
    }
    return Value::Str(EncodeUtf8(s));
}
Value ToUpper(ActionInterpreter& vm, NativeCall& c) { return ChangeCase(vm, c, true); }
Value ToLower(ActionInterpreter& vm, NativeCall& c) { return ChangeCase(vm, c, false); }

// Shared by toString and valueOf; both return the primitive text.
Value StringValue(ActionInterpreter& vm, NativeCall& c) { return Value::Str(SelfString(vm, c.self)); }

// Number

Value NumberConstructor(ActionInterpreter& vm, NativeCall& c) {
    // With no arguments the value is 0.
    return Wrap(vm, c, ObjectKind::Number, Value::Num(c.Count() ? vm.ToNumber(c.args[0]) : 0));
}

// Same lookup as SelfString: the stored number of a Number wrapper, or else ToNumber of `this`.
double SelfNumber(ActionInterpreter& vm, const Value& self) {
    if (ScriptObject* o = vm.FindObject(self))
        if (o->kind == ObjectKind::Number) return o->primitive.number;
    return vm.ToNumber(self);
}

Value NumberToStringMethod(ActionInterpreter& vm, NativeCall& c) {
    // The radix defaults to 10 and is passed on as given to NumberToRadixString.
    int radix = static_cast<int>(IntArg(vm, c, 0, 10));
    return Value::Str(NumberToRadixString(SelfNumber(vm, c.self), radix));
}

Value NumberValueOf(ActionInterpreter& vm, NativeCall& c) { return Value::Num(SelfNumber(vm, c.self)); }

// Boolean

Value BooleanConstructor(ActionInterpreter& vm, NativeCall& c) {
    // With no arguments the value is false.
    return Wrap(vm, c, ObjectKind::Boolean, Value::Bool(c.Count() && vm.ToBoolean(c.args[0])));
}

// The stored flag of a Boolean wrapper, or else ToBoolean of `this`.
bool SelfBoolean(ActionInterpreter& vm, const Value& self) {
    if (ScriptObject* o = vm.FindObject(self))
        if (o->kind == ObjectKind::Boolean) return o->primitive.boolean;
    return vm.ToBoolean(self);
}

Value BooleanToString(ActionInterpreter& vm, NativeCall& c) { return Value::Str(SelfBoolean(vm, c.self) ? "true" : "false"); }
Value BooleanValueOf(ActionInterpreter& vm, NativeCall& c) { return Value::Bool(SelfBoolean(vm, c.self)); }

}  // namespace

void builtins::InstallStringNumberBoolean(ActionInterpreter& vm) {
    // Each prototype is made inheriting from protos.object, so the Object prototype must be
    // installed first. The ids stored in protos are what other code uses to find these prototypes
    // and classes.
    Prototypes& p = vm.script().protos;
    p.string = vm.NewObject(ObjectKind::Plain, p.object);
    ObjectId string = Class(vm, "String", StringConstructor, p.string);
    p.stringClass = string;
    // fromCharCode goes on the constructor itself; the methods after it go on the prototype that
    // instances inherit.
    Method(vm, string, "fromCharCode", FromCharCode);
    ObjectId s = p.string;
    Method(vm, s, "charAt", CharAt);
    Method(vm, s, "charCodeAt", CharCodeAt);
    Method(vm, s, "concat", Concat);
    Method(vm, s, "indexOf", IndexOf);
    Method(vm, s, "lastIndexOf", LastIndexOf);
    Method(vm, s, "slice", Slice);
    Method(vm, s, "substring", Substring);
    Method(vm, s, "substr", Substr);
    Method(vm, s, "split", Split);
    Method(vm, s, "toUpperCase", ToUpper);
    Method(vm, s, "toLowerCase", ToLower);
    Method(vm, s, "toString", StringValue);
    Method(vm, s, "valueOf", StringValue);

    p.number = vm.NewObject(ObjectKind::Plain, p.object);
    ObjectId number = Class(vm, "Number", NumberConstructor, p.number);
    p.numberClass = number;
    Constant(vm, number, "MAX_VALUE", Value::Num(std::numeric_limits<double>::max()));
    // MIN_VALUE is the smallest positive denormal double, not numeric_limits::min.
    Constant(vm, number, "MIN_VALUE", Value::Num(std::numeric_limits<double>::denorm_min()));
    Constant(vm, number, "NaN", Value::Num(std::numeric_limits<double>::quiet_NaN()));
    Constant(vm, number, "POSITIVE_INFINITY", Value::Num(std::numeric_limits<double>::infinity()));
    Constant(vm, number, "NEGATIVE_INFINITY", Value::Num(-std::numeric_limits<double>::infinity()));
    Method(vm, p.number, "toString", NumberToStringMethod);
    Method(vm, p.number, "valueOf", NumberValueOf);

    p.boolean = vm.NewObject(ObjectKind::Plain, p.object);
    p.booleanClass = Class(vm, "Boolean", BooleanConstructor, p.boolean);
    Method(vm, p.boolean, "toString", BooleanToString);
    Method(vm, p.boolean, "valueOf", BooleanValueOf);
}

}  // namespace flash
