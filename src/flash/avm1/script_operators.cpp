// Conversions and comparisons between script values, by the rules of the movie's version.
#include <cmath>
#include <limits>

#include "flash/avm1/action_interpreter.h"
#include "flash/display/hit_test.h"

namespace flash {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsFunctionKind(const ScriptObject* o) {
    return o && (o->kind == ObjectKind::Function || o->kind == ObjectKind::Native);
}

// Strings order by character: a surrogate pair written as two three-byte sequences counts
// as the one character it encodes, past every character of the basic plane.
bool StringLess(const std::string& a, const std::string& b) {
    if (a.find('\xED') == std::string::npos && b.find('\xED') == std::string::npos) return a < b;
    auto characters = [](const std::string& s) {
        std::u32string in = DecodeUtf8(s), out;
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i] >= 0xD800 && in[i] < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
                out.push_back(0x10000 + ((in[i] - 0xD800) << 10) + (in[i + 1] - 0xDC00));
                ++i;
            } else {
                out.push_back(in[i]);
            }
        }
        return out;
    };
    return characters(a) < characters(b);
}

}  // namespace

Value ActionInterpreter::MakeString(std::string s) {
    if (s.size() > movie_.limits.script.stringBytes) throw ScriptAbort{};
    return Value::Str(std::move(s));
}

Value ActionInterpreter::ToPrimitive(const Value& v, bool preferString) {
    if (v.kind == Value::Clip) return Value::Str(v.text);
    ScriptObject* o = FindObject(v);
    if (!o) return v.kind == Value::Object ? Value{} : v;
    if (IsFunctionKind(o)) return Value::Str("[type Function]");
    if (o->kind == ObjectKind::Date) preferString = true;
    // One method only, with no second try: valueOf (a date's toString). Its result may
    // be an object, which callers read as NaN or as the object's own text; without the
    // method the value is undefined.
    Value f = Get(v, preferString ? "toString" : "valueOf");
    if (!IsFunctionKind(FindObject(f))) return Value{};
    return Call(f, v, {});
}

std::string ActionInterpreter::ToString(const Value& v) {
    switch (v.kind) {
    case Value::Undefined: return Version() >= 7 ? "undefined" : "";
    case Value::Null: return "null";
    case Value::Boolean:
        if (Version() <= 4) return v.boolean ? "1" : "0";  // the first scripting version had no booleans
        return v.boolean ? "true" : "false";
    case Value::Number: return NumberToString(v.number);
    case Value::String: return v.text;
    case Value::Clip: return FindClip(v) ? v.text : std::string();  // a removed clip names nothing
    case Value::Object: {
        if (IsFunctionKind(FindObject(v))) return "[type Function]";
        // Only toString is asked; without one, or when it gives anything but a string, the
        // object prints as its type.
        Value f;
        try {
            f = Get(v, "toString");
        } catch (ScriptThrow& thrown) {
            if (!pendingThrow_) pending_ = std::move(thrown.value);
            pendingThrow_ = true;
            return "[type Object]";
        }
        if (!IsFunctionKind(FindObject(f))) return "[type Object]";
        Value p = Call(f, v, {});
        return p.kind == Value::String ? p.text : "[type Object]";
    }
    }
    return {};
}

double ActionInterpreter::ToNumber(const Value& v) {
    switch (v.kind) {
    case Value::Undefined:
    case Value::Null: return Version() >= 7 ? kNaN : 0;
    case Value::Boolean: return v.boolean ? 1 : 0;
    case Value::Number: return v.number;
    case Value::String:
        if (v.text.empty()) return Version() >= 7 ? kNaN : 0;
        if (Version() <= 4) {
            // The first scripting version reads the number at the start, else 0.
            double d = ParseFloatPrefix(v.text);
            return std::isnan(d) ? 0 : d;
        }
        return StringToNumber(v.text, Version());
    case Value::Clip: return kNaN;
    case Value::Object: {
        ScriptObject* o = FindObject(v);
        if (!o || IsFunctionKind(o)) return kNaN;
        Value f = Get(v, "valueOf");
        Value p = IsFunctionKind(FindObject(f)) ? Call(f, v, {}) : Value{};
        return p.IsObjectLike() ? kNaN : ToNumber(p);
    }
    }
    return kNaN;
}

bool ActionInterpreter::ToBoolean(const Value& v) {
    switch (v.kind) {
    case Value::Undefined:
    case Value::Null: return false;
    case Value::Boolean: return v.boolean;
    case Value::Number: return v.number != 0 && !std::isnan(v.number);
    case Value::String:
        if (Version() >= 7) return !v.text.empty();
        {
            // Older movies read a string as the number it holds.
            double d = ToNumber(v);
            return d != 0 && !std::isnan(d);
        }
    case Value::Clip:
    case Value::Object: return true;
    }
    return false;
}

bool ActionInterpreter::PrimitiveClassIntact(const Value& v) {
    const Prototypes& p = script_.protos;
    const char* name = v.kind == Value::String ? "String" : v.kind == Value::Number ? "Number" : "Boolean";
    ObjectId made = v.kind == Value::String ? p.stringClass : v.kind == Value::Number ? p.numberClass : p.booleanClass;
    ObjectId proto = v.kind == Value::String ? p.string : v.kind == Value::Number ? p.number : p.boolean;
    const ScriptObject* global = script_.heap.Find(script_.global);
    if (!global) return false;
    auto it = global->properties.find(name);
    if (it == global->properties.end() || it->second.getter || it->second.value.kind != Value::Object ||
        it->second.value.object != made)
        return false;
    const ScriptObject* ctor = script_.heap.Find(made);
    if (!ctor) return false;
    auto prototype = ctor->properties.find("prototype");
    return prototype != ctor->properties.end() && !prototype->second.getter &&
           prototype->second.value.kind == Value::Object && prototype->second.value.object == proto;
}

Value ActionInterpreter::ToObject(const Value& v) {
    switch (v.kind) {
    case Value::Object:
    case Value::Clip: return v;
    case Value::String:
    case Value::Number:
    case Value::Boolean: {
        if (!PrimitiveClassIntact(v)) {
            // The reference player wraps a primitive with whatever _global.String, Number or
            // Boolean is now (getters run; __resolve is not asked): new of it with the value.
            const char* name = v.kind == Value::String ? "String" : v.kind == Value::Number ? "Number" : "Boolean";
            bool found = false;
            Value ctor = GetObjectMember(script_.global, name, Value::Obj(script_.global), found);
            return Construct(ctor, {v});
        }
        ObjectKind kind = v.kind == Value::String ? ObjectKind::String
                        : v.kind == Value::Number ? ObjectKind::Number
                                                  : ObjectKind::Boolean;
        const Prototypes& p = script_.protos;
        ObjectId proto = kind == ObjectKind::String ? p.string : kind == ObjectKind::Number ? p.number : p.boolean;
        ObjectId id = NewObject(kind, proto);
        Object(id).primitive = v;
        return Value::Obj(id);
    }
    default: return Value{};
    }
}

std::string ActionInterpreter::TypeOf(const Value& v) {
    switch (v.kind) {
    case Value::Undefined: return "undefined";
    case Value::Null: return "null";
    case Value::Boolean: return "boolean";
    case Value::Number: return "number";
    case Value::String: return "string";
    case Value::Clip: {
        const DisplayObject* d = FindClip(v);
        // Buttons and text fields are objects to scripts; only clips are movie clips.
        return d && (!d->isClip || IsButton(movie_, *d)) ? "object" : "movieclip";
    }
    case Value::Object: return IsFunctionKind(FindObject(v)) ? "function" : "object";
    }
    return "undefined";
}

bool ActionInterpreter::StrictEquals(const Value& a, const Value& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case Value::Undefined:
    case Value::Null: return true;
    case Value::Boolean: return a.boolean == b.boolean;
    case Value::Number: return a.number == b.number;
    case Value::String: return a.text == b.text;
    case Value::Clip:
        return SameName(a.text, b.text, script_.heap.IgnoreCase()) &&
               (a.object == 0 || b.object == 0 || a.object == b.object);
    case Value::Object: return a.object == b.object;
    }
    return false;
}

bool ActionInterpreter::LooseEquals(const Value& a, const Value& b) {
    // NaN equals NaN here, unlike in strict equality.
    if (a.kind == Value::Number && b.kind == Value::Number)
        return a.number == b.number || (std::isnan(a.number) && std::isnan(b.number));
    // An object meets a primitive through valueOf alone; toString is not asked.
    auto value = [&](const Value& v) {
        if (v.kind != Value::Object || IsFunctionKind(FindObject(v))) return ToPrimitive(v);
        Value f = Get(v, "valueOf");
        return IsFunctionKind(FindObject(f)) ? Call(f, v, {}) : ToPrimitive(v);
    };
    if (Version() <= 5 && a.kind == Value::Object && b.kind == Value::Object) {
        // SWF 5 compares two objects by their values, the right one converted first; an
        // object that is its own value compares by identity.
        Value pb = value(b);
        Value pa = value(a);
        if (pa.IsObjectLike() || pb.IsObjectLike()) return a.object == b.object;
        return LooseEquals(pa, pb);
    }
    if (a.kind == b.kind) return StrictEquals(a, b);
    if (a.IsNullish() && b.IsNullish()) return true;
    // An object that converts to nothing equals undefined and null.
    if (a.kind == Value::Object && b.IsNullish()) return ToPrimitive(a).IsNullish();
    if (b.kind == Value::Object && a.IsNullish()) return ToPrimitive(b).IsNullish();
    if (a.IsNullish() || b.IsNullish()) return false;
    if (a.kind == Value::Boolean) return LooseEquals(Value::Num(a.boolean ? 1 : 0), b);
    if (b.kind == Value::Boolean) return LooseEquals(a, Value::Num(b.boolean ? 1 : 0));
    if (a.kind == Value::Number && b.kind == Value::String) return a.number == ToNumber(b);
    if (a.kind == Value::String && b.kind == Value::Number) return ToNumber(a) == b.number;
    if (a.IsObjectLike() && b.IsObjectLike()) return false;
    if (a.IsObjectLike()) {
        Value p = value(a);
        return !p.IsObjectLike() && LooseEquals(p, b);
    }
    if (b.IsObjectLike()) {
        Value p = value(b);
        return !p.IsObjectLike() && LooseEquals(a, p);
    }
    return false;
}

Value ActionInterpreter::LessThan(const Value& a, const Value& b) {
    // A clip is no string to compare: it reads as NaN.
    Value pa = a.kind == Value::Clip ? Value::Num(kNaN) : ToPrimitive(a);
    Value pb = b.kind == Value::Clip ? Value::Num(kNaN) : ToPrimitive(b);
    if (pa.IsObjectLike()) pa = Value::Num(kNaN);
    if (pb.IsObjectLike()) pb = Value::Num(kNaN);
    if (pa.kind == Value::String && pb.kind == Value::String) return Value::Bool(StringLess(pa.text, pb.text));
    double x = ToNumber(pa), y = ToNumber(pb);
    if (std::isnan(x) || std::isnan(y)) return Value{};
    return Value::Bool(x < y);
}

}  // namespace flash
