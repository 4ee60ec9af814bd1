// The language's conversions and comparisons (ECMA-262 chapters 9 and 11 with the
// ActionScript 3 additions for int, uint and classes).
#include <cmath>

#include "flash/avm2/vm/array_object.h"
#include "flash/avm2/vm/machine.h"
#include "flash/avm2/vm/number_text.h"

namespace flash::avm2 {

// Undefined, null, 0, -0, NaN and the empty string are false; every object is true whatever it
// holds.
bool Machine::ToBoolean(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Undefined:
    case Value::Kind::Null: return false;
    case Value::Kind::Boolean: return v.AsBool();
    case Value::Kind::Int: return v.AsInt() != 0;
    case Value::Kind::Number: {
        double d = v.AsNumber();
        return !(d == 0 || std::isnan(d));
    }
    case Value::Kind::String: return !v.AsString()->empty();
    case Value::Kind::Object: return true;
    }
    return false;
}

// Objects first reduce to a primitive with the number hint, and that primitive is converted again,
// so a string result goes through TextToNumber.
double Machine::ToNumber(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Undefined: return NAN;
    case Value::Kind::Null: return 0;
    case Value::Kind::Boolean: return v.AsBool() ? 1 : 0;
    case Value::Kind::Int:
    case Value::Kind::Number: return v.AsNumber();
    case Value::Kind::String: return TextToNumber(v.AsString()->view());
    case Value::Kind::Object: return ToNumber(ToPrimitive(v, Hint::Number));
    }
    return NAN;
}

// NaN and infinities give 0, and values in int range truncate toward zero. Others wrap modulo 2^32
// into the signed range. Example: 3000000000 gives -1294967296; -3000000000 leaves fmod at
// -3000000000, adds 2^32 and gives 1294967296.
static int32_t DoubleToInt32(double d) {
    if (!std::isfinite(d)) return 0;
    if (d >= -2147483648.0 && d <= 2147483647.0) return static_cast<int32_t>(d);
    double m = std::fmod(std::trunc(d), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(m));
}

int32_t Machine::ToInt32(const Value& v) {
    if (v.IsInt()) return v.AsInt();
    return DoubleToInt32(ToNumber(v));
}

// Reuses the signed conversion and reinterprets its bits, so -1 gives 4294967295.
uint32_t Machine::ToUint32(const Value& v) {
    if (v.IsInt()) return static_cast<uint32_t>(v.AsInt());
    return static_cast<uint32_t>(DoubleToInt32(ToNumber(v)));
}

StringRef Machine::ToString(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Undefined: return names_.undefined;
    case Value::Kind::Null: return names_.null;
    case Value::Kind::Boolean: return v.AsBool() ? names_.trueStr : names_.falseStr;
    case Value::Kind::Int:
        // Zero reuses a shared string; other ints build a new string on each call.
        if (v.AsInt() == 0) return names_.zero;
        return String::Make(IntToText(v.AsInt()));
    case Value::Kind::Number: return String::Make(NumberToText(v.AsNumber()));
    case Value::Kind::String: return StringRef(v.AsString());
    case Value::Kind::Object: return ToString(ToPrimitive(v, Hint::String));
    }
    return names_.empty;
}

// Non-objects return unchanged, and with no hint the object's traits pick string or number
// preference. The number order tries valueOf then toString, and the string order the reverse. The
// first result that is not an object wins; if both return objects, TypeError 1050 names the class.
Value Machine::ToPrimitive(const Value& v, Hint hint) {
    if (!v.IsObject()) return v;
    Object* o = v.AsObject();
    if (hint == Hint::None) hint = o->traits()->preferString ? Hint::String : Hint::Number;
    String* order[2] = {names_.valueOf.get(), names_.toString.get()};
    if (hint == Hint::String) std::swap(order[0], order[1]);
    // Both methods are called as properties: a missing one fails as a call would.
    for (String* name : order) {
        PropName n = Public(name);
        Value r = CallProperty(v, n, Args());
        if (!r.IsObject()) return r;
    }
    Throw(ErrorType::TypeError, 1050, {ClassName(ClassOf(v))});
}

// Null reports object, int and Number both report number, and XML-flagged traits are checked
// before functions.
StringRef Machine::TypeOf(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Undefined: return names_.undefined;
    case Value::Kind::Null: return names_.object;
    case Value::Kind::Boolean: return names_.boolean;
    case Value::Kind::Int:
    case Value::Kind::Number: return names_.number;
    case Value::Kind::String: return names_.string;
    case Value::Kind::Object: {
        Object* o = v.AsObject();
        if (o->traits()->typeofXml) return names_.xml;
        if (dynamic_cast<FunctionObject*>(o)) return names_.function;
        return names_.object;
    }
    }
    return names_.undefined;
}

// Builds the text error messages show for a value. Strings get double quotes, so ab shows as "ab",
// while the number 3 shows as 3.
std::u16string Machine::Describe(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::String: return u"\"" + v.AsString()->text() + u"\"";
    case Value::Kind::Object: {
        // As the debug player writes objects: classes of a file's private namespace by
        // their own name, dates and arrays by their contents, closures with their receiver.
        Object* o = v.AsObject();
        // A null class has no namespace and so reaches ClassName's "*" result.
        auto name = [&](ClassObject* c) {
            Namespace* ns = c ? c->instanceTraits()->ns : nullptr;
            return ns && ns->type() == NsType::Private ? ClassName(c) : ClassName(c, true);
        };
        // This suffix follows closures, arrays, dates and plain instances; classes, other
        // functions and namespaces get none.
        const std::u16string address = u"@00000000000";
        // A class object shows as its name followed by "$".
        if (auto* c = dynamic_cast<ClassObject*>(o)) return name(c) + u"$";
        if (auto* f = dynamic_cast<FunctionObject*>(o)) {
            if (!f->IsMethodClosure()) return u"Function";
            std::u16string method = MethodName(f->method());
            if (ClassObject* c = f->method() ? f->method()->declaringClass : nullptr) {
                std::u16string full = ClassName(c, true), shown = name(c);
                // When the method name begins with the fully qualified class name but the class is
                // shown bare, that prefix is replaced by the bare name so both agree.
                if (full != shown && method.starts_with(full)) method = shown + method.substr(full.size());
            }
            // The receiver is described recursively, so a closure bound to a string shows that
            // string quoted.
            return u"MC{" + Describe(f->boundThis()) + u" " + method + u"}" + address;
        }
        if (auto* n = dynamic_cast<NamespaceObject*>(o)) return n->ns()->uri()->text();
        if (dynamic_cast<ArrayObject*>(o)) return u"[]" + address;
        if (o->classObject() && o->classObject() == FindClass("Date")) return u"<" + ToString(v)->text() + u">" + address;
        return name(o->classObject()) + address;
    }
    default: return ToString(v)->text();
    }
}

// Numbers compare by value across int and double, so int 3 equals 3.0, NaN differs from itself and
// -0 equals 0. Other kinds must match exactly. Strings compare by contents, and objects by
// identity unless one of the cases below applies.
bool Machine::StrictEquals(const Value& a, const Value& b) {
    if (a.IsNumber() && b.IsNumber()) {
        if (a.IsInt() && b.IsInt()) return a.AsInt() == b.AsInt();
        return a.AsNumber() == b.AsNumber();
    }
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Value::Kind::Undefined:
    case Value::Kind::Null: return true;
    case Value::Kind::Boolean: return a.AsBool() == b.AsBool();
    case Value::Kind::String: return a.AsString()->Equals(b.AsString());
    case Value::Kind::Object: {
        if (a.SameRef(b)) return true;
        Object* x = a.AsObject();
        Object* y = b.AsObject();
        // Two closures of one method bound to one object are the same function.
        auto* f = dynamic_cast<FunctionObject*>(x);
        auto* g = dynamic_cast<FunctionObject*>(y);
        if (f && g && f->IsMethodClosure() && g->IsMethodClosure())
            return f->method() == g->method() && StrictEquals(f->boundThis(), g->boundThis());
        auto* nx = dynamic_cast<NamespaceObject*>(x);
        auto* ny = dynamic_cast<NamespaceObject*>(y);
        if (nx && ny) return nx->ns()->uri()->Equals(ny->ns()->uri());
        // A class's own equality hook runs only when both objects share those traits.
        if (x->traits()->equality && x->traits() == y->traits()) return x->traits()->equality(*this, x, y);
        return false;
    }
    default: return false;
    }
}

// Two numeric sides compare as numbers. Same kinds let either object's looseEquality hook decide,
// then fall back to strict equality; differing kinds follow the conversion steps below. Example:
// true == "1" becomes 1 == "1", then 1 == ToNumber("1"), which is true.
bool Machine::Equals(const Value& a, const Value& b) {
    if (a.IsNumber() && b.IsNumber()) return a.AsNumber() == b.AsNumber();
    if (a.kind() == b.kind()) {
        if (a.IsObject()) {
            Object* x = a.AsObject();
            if (x->traits()->looseEquality) return x->traits()->looseEquality(*this, a, b);
            Object* y = b.AsObject();
            if (y->traits()->looseEquality) return y->traits()->looseEquality(*this, b, a);
        }
        return StrictEquals(a, b);
    }
    // Classes with their own == decide first: an empty XMLList equals undefined.
    if (a.IsObject() && a.AsObject()->traits()->looseEquality) return a.AsObject()->traits()->looseEquality(*this, a, b);
    if (b.IsObject() && b.AsObject()->traits()->looseEquality) return b.AsObject()->traits()->looseEquality(*this, b, a);
    // Null and undefined equal each other and nothing else.
    if (a.IsNullish() && b.IsNullish()) return true;
    if (a.IsNullish() || b.IsNullish()) return false;
    if (a.IsNumber() && b.IsString()) return a.AsNumber() == ToNumber(b);
    if (a.IsString() && b.IsNumber()) return ToNumber(a) == b.AsNumber();
    if (a.IsBool()) return Equals(Value::Int(a.AsBool() ? 1 : 0), b);
    if (b.IsBool()) return Equals(a, Value::Int(b.AsBool() ? 1 : 0));
    // ToPrimitive with no hint lets the object's class choose the order.
    if ((a.IsNumber() || a.IsString()) && b.IsObject()) return Equals(a, ToPrimitive(b));
    if (a.IsObject() && (b.IsNumber() || b.IsString())) return Equals(ToPrimitive(a), b);
    return false;
}

// Returns 1 for true, 0 for false, and -1 when either side is NaN, so callers can tell an
// undefined comparison from false. Two strings compare as text, so "10" < "9" gives 1, while 10 <
// "9" compares numbers and gives 0.
int Machine::LessThan(const Value& a, const Value& b) {
    if (a.IsInt() && b.IsInt()) return a.AsInt() < b.AsInt();
    if (a.IsNumber() && b.IsNumber()) {
        double x = a.AsNumber(), y = b.AsNumber();
        if (std::isnan(x) || std::isnan(y)) return -1;
        return x < y;
    }
    Value pa = ToPrimitive(a, Hint::Number);
    Value pb = ToPrimitive(b, Hint::Number);
    if (pa.IsString() && pb.IsString()) return pa.AsString()->Compare(pb.AsString()) < 0;
    double x = ToNumber(pa), y = ToNumber(pb);
    if (std::isnan(x) || std::isnan(y)) return -1;
    return x < y;
}

Value Machine::Add(const Value& a, const Value& b) {
    // Two ints are summed as doubles, so 2147483647 + 1 gives 2147483648 without wrapping.
    if (a.IsInt() && b.IsInt()) return Value::Number(double(a.AsInt()) + double(b.AsInt()));
    if (a.IsNumber() && b.IsNumber()) return Value::Number(a.AsNumber() + b.AsNumber());
    if (a.IsString() && b.IsString()) return Value::Str(Concat(a.AsString(), b.AsString()));
    // Only the left operand's addition hook is consulted, and it may decline by returning false.
    if (a.IsObject() && a.AsObject()->traits()->addition) {
        Value r;
        if (a.AsObject()->traits()->addition(*this, a, b, r)) return r;
    }
    Value pa = ToPrimitive(a);
    Value pb = ToPrimitive(b);
    // If either primitive is a string both become strings, so 1 + "2" is "12". Otherwise both
    // become numbers, so true + 1 is 2.
    if (pa.IsString() || pb.IsString()) {
        StringRef x = ToString(pa), y = ToString(pb);
        return Value::Str(Concat(x.get(), y.get()));
    }
    return Value::Number(ToNumber(pa) + ToNumber(pb));
}

// --- Types ---

ClassObject* Machine::ClassOf(const Value& v) {
    // Undefined and null have no class, so they return null.
    switch (v.kind()) {
    case Value::Kind::Boolean: return booleanClass_;
    // All numbers are Numbers to scripts; int values are only kept apart inside.
    case Value::Kind::Int:
    case Value::Kind::Number: return numberClass_;
    case Value::Kind::String: return stringClass_;
    case Value::Kind::Object: {
        Object* o = v.AsObject();
        // A class object's class is Class, not the class it describes.
        if (o->traits()->isClassTraits) return classClass_;
        return o->classObject();
    }
    default: return nullptr;
    }
}

// Primitives answer with their class's instance traits; undefined and null give null.
Traits* Machine::TraitsOf(const Value& v) {
    if (v.IsObject()) return v.AsObject()->traits();
    ClassObject* c = ClassOf(v);
    return c ? c->instanceTraits() : nullptr;
}

Object* Machine::PrototypeOf(const Value& v) {
    if (v.IsObject()) return v.AsObject()->proto();
    ClassObject* c = ClassOf(v);
    return c ? c->prototype() : nullptr;
}

bool Machine::IsType(const Value& v, ClassObject* type) {
    // With no type every value matches, including undefined and null; with Object only non-nullish
    // values match.
    if (!type || type == objectClass_) return !v.IsNullish() || (!type && true);
    switch (type->builtin) {
    case BuiltinType::Int:
        // Example: int 5 and 5.0 match, while 5.5, 2147483648 and -0 do not.
        if (v.IsInt()) return true;
        if (v.IsDouble()) {
            double d = v.AsNumber();
            // Compared before any cast: a double outside int's range has no int value.
            return d >= -2147483648.0 && d <= 2147483647.0 && d == std::floor(d) && !(d == 0 && std::signbit(d));
        }
        return false;
    case BuiltinType::UInt:
        if (v.IsInt()) return v.AsInt() >= 0;
        if (v.IsDouble()) {
            double d = v.AsNumber();
            // uint admits integral values from 0 to 4294967295 and rejects -0 and negative ints.
            return d >= 0 && d <= 4294967295.0 && d == std::floor(d) && !(d == 0 && std::signbit(d));
        }
        return false;
    case BuiltinType::Number: return v.IsNumber();
    case BuiltinType::Boolean: return v.IsBool();
    case BuiltinType::String: return v.IsString();
    default: break;
    }
    // Other primitives match when their class's instance traits are a subtype of the type's.
    if (!v.IsObject()) {
        ClassObject* c = ClassOf(v);
        return c && c->instanceTraits()->IsSubtypeOf(type->instanceTraits());
    }
    Object* o = v.AsObject();
    // Class objects are instances of Class and Object only.
    if (o->traits()->isClassTraits) return type == classClass_ || type == objectClass_;
    return o->traits()->IsSubtypeOf(type->instanceTraits());
}

// int keeps int values and converts others, while uint always converts, so -1 becomes 4294967295.
// String turns undefined and null into null, Object turns undefined into null, and void always
// gives undefined.
Value Machine::CoerceTo(const Value& v, BuiltinType builtin, ClassObject* type) {
    switch (builtin) {
    case BuiltinType::Any: return v;
    case BuiltinType::Int: return v.IsInt() ? v : Value::Int(ToInt32(v));
    case BuiltinType::UInt: return Value::UInt(ToUint32(v));
    case BuiltinType::Number: return v.IsNumber() ? v : Value::Number(ToNumber(v));
    case BuiltinType::Boolean: return Value::Bool(ToBoolean(v));
    case BuiltinType::String: return v.IsNullish() ? Value::Null() : Value::Str(ToString(v));
    case BuiltinType::Object: return v.IsUndefined() ? Value::Null() : v;
    case BuiltinType::Void: return Value();
    case BuiltinType::Class: return Coerce(v, type);
    }
    return v;
}

// No type lets any value pass unchanged, and built-in types convert through CoerceTo. For other
// classes, undefined and null become null and a matching value passes. Anything else raises
// TypeError 1034 with the value's description and the dotted qualified class name.
Value Machine::Coerce(const Value& v, ClassObject* type) {
    if (!type) return v;
    if (type->builtin != BuiltinType::Class) return CoerceTo(v, type->builtin, type);
    if (v.IsNullish()) return Value::Null();
    if (IsType(v, type)) return v;
    Throw(ErrorType::TypeError, 1034, {Describe(v), ClassName(type, true, true)});
}

// A null class prints as "*". The name is qualified only when asked and when its namespace has a
// non-empty URI. URI flash.display and name Sprite give flash.display::Sprite, or
// flash.display.Sprite when dotted.
std::u16string Machine::ClassName(ClassObject* cls, bool qualified, bool dotted) {
    if (!cls) return u"*";
    Traits* t = cls->instanceTraits();
    std::u16string name = t->name ? t->name->text() : u"";
    if (!qualified || !t->ns || !t->ns->uri() || t->ns->uri()->empty()) return name;
    std::u16string uri = t->ns->uri()->text();
    return uri + (dotted ? u"." : u"::") + name;
}

}  // namespace flash::avm2
