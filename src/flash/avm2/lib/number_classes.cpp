// Number, int and uint: conversions, and the formatting methods over the number text engine.
#include <cmath>
#include <cstdio>
#include <limits>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/support/number_format.h"

namespace flash::avm2 {

namespace {

using namespace lib;

double Self(Machine& m, const Value& self, const char* method) {
    if (self.IsNumber()) return self.AsNumber();
    if (self.IsObject()) {
        Object* o = self.AsObject();
        // The prototypes themselves stand for zero.
        if (o == m.numberClass()->prototype() || o == m.intClass()->prototype() || o == m.uintClass()->prototype())
            return 0;
    }
    m.Throw(ErrorType::TypeError, 1004, {AsciiToUtf16(method)});
}

Value Text(Machine& m, std::u16string text) { return Value::Str(m.NewString(std::move(text))); }

// The radix defaults to 10 when undefined and is otherwise converted with ToInteger before the
// range check, so 16.7 is used as 16 and the cast to int only ever sees 2 to 36. For example,
// 255.toString(1) throws RangeError 1003 with "1" as its argument.
Value ToStringRadix(Machine& m, double x, const Value& radixArg) {
    double radix = radixArg.IsUndefined() ? 10 : ToInteger(m, radixArg);
    if (radix < 2 || radix > 36) m.Throw(ErrorType::RangeError, 1003, {NumberToText(radix)});
    return Text(m, support::NumberToRadixString(x, static_cast<int>(radix)));
}

Value NumberToString(Machine& m, const Value& self, Args args) {
    return ToStringRadix(m, Self(m, self, "Number.prototype.toString"), args[0]);
}

Value ValueOf(Machine& m, const Value& self, Args) { return Value::Number(Self(m, self, "Number.prototype.valueOf")); }

// int's and uint's take only the numbers their type holds: 1.5 is no int, -2 no uint.
Value IntValueOf(Machine& m, const Value& self, Args) {
    if (self.IsNumber()) {
        double d = self.AsNumber();
        // The test is written negated so NaN also fails, since every comparison with NaN is false.
        // For example, 3.0 passes, while 1.5, 2147483648 and NaN throw TypeError 1004. Only
        // primitive numbers are checked here; a prototype falls through to Self and reads as 0.
        if (!(d >= -2147483648.0 && d <= 2147483647.0 && d == std::trunc(d)))
            m.Throw(ErrorType::TypeError, 1004, {u"int.prototype.valueOf"});
    }
    return Value::Number(Self(m, self, "int.prototype.valueOf"));
}
Value UIntValueOf(Machine& m, const Value& self, Args) {
    if (self.IsNumber()) {
        double d = self.AsNumber();
        // The uint check works the same way over 0 to 4294967295. -0 passes because -0 >= 0 holds
        // and trunc(-0) equals -0, while -2 and 0.5 throw.
        if (!(d >= 0 && d <= 4294967295.0 && d == std::trunc(d)))
            m.Throw(ErrorType::TypeError, 1004, {u"uint.prototype.valueOf"});
    }
    return Value::Number(Self(m, self, "uint.prototype.valueOf"));
}

// The digit counts outside their ranges are RangeError #1002.
Value Formatted(Machine& m, const std::optional<std::u16string>& text) {
    if (!text) m.Throw(ErrorType::RangeError, 1002);
    return Text(m, *text);
}

// A digit count that may be missing: undefined is none given.
std::optional<double> Digits(Machine& m, Args args) {
    if (args.size() == 0 || args[0].IsUndefined()) return std::nullopt;
    return m.ToNumber(args[0]);
}

Value ToFixed(Machine& m, const Value& self, Args args) {
    double x = Self(m, self, "Number.prototype.toFixed");
    return Formatted(m, support::NumberToFixed(x, m.ToNumber(args[0])));
}

Value ToExponential(Machine& m, const Value& self, Args args) {
    double x = Self(m, self, "Number.prototype.toExponential");
    return Formatted(m, support::NumberToExponential(x, Digits(m, args)));
}

Value ToPrecision(Machine& m, const Value& self, Args args) {
    double x = Self(m, self, "Number.prototype.toPrecision");
    return Formatted(m, support::NumberToPrecision(x, Digits(m, args)));
}

// Each of these serves as both create and call, so Number(x) and new Number(x) give the same
// value. Number with no argument gives int 0. int and uint wrap through ToInt32 and ToUint32, so
// int(4294967295) is -1 and uint(-1) is 4294967295.
Value CreateNumber(Machine& m, const Value&, Args args) { return args.size() ? Value::Number(m.ToNumber(args[0])) : Value::Int(0); }
Value CreateInt(Machine& m, const Value&, Args args) { return Value::Int(args.size() ? m.ToInt32(args[0]) : 0); }
Value CreateUInt(Machine& m, const Value&, Args args) { return Value::UInt(args.size() ? m.ToUint32(args[0]) : 0); }

Value MaxNumber(Machine&) { return Value::Number(std::numeric_limits<double>::max()); }
// MIN_VALUE is the smallest positive denormal double, not the smallest normal one.
Value MinNumber(Machine&) { return Value::Number(std::numeric_limits<double>::denorm_min()); }
Value NaNValue(Machine&) { return Value::Number(NAN); }
Value NegInf(Machine&) { return Value::Number(-INFINITY); }
Value PosInf(Machine&) { return Value::Number(INFINITY); }
Value MaxInt(Machine&) { return Value::Int(2147483647); }
// The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
Value MinInt(Machine&) { return Value::Int(-2147483647 - 1); }
Value MaxUInt(Machine&) { return Value::UInt(4294967295u); }
Value Zero(Machine&) { return Value::Int(0); }
Value One(Machine&) { return Value::Int(1); }

// All three classes get the same six prototype methods, and only valueOf differs between them.
// toLocaleString shares toString's function, so it goes through the same radix handling.
std::vector<NativeMember> Methods(NativeFn valueOf) {
    return {
        Method("toString", NumberToString, 1, kAS3 | kProto),
        Method("toLocaleString", NumberToString, 0, kProto),
        Method("valueOf", valueOf, 0, kAS3 | kProto),
        Method("toFixed", ToFixed, 1, kAS3 | kProto),
        Method("toExponential", ToExponential, 1, kAS3 | kProto),
        Method("toPrecision", ToPrecision, 1, kAS3 | kProto),
    };
}

// The class is final, its call and create are the same function, and it declares length 1 with one
// optional untyped parameter ("*="). A static int constant named length, with value 1, is added
// after the shared methods.
NativeClass NumberClass(const char* name, BuiltinType builtin, NativeFn create, NativeFn valueOf) {
    NativeClass c;
    c.qname = name;
    c.flags = kFinal;
    c.builtin = builtin;
    c.create = create;
    c.call = create;
    c.length = 1;
    c.constructorParams = "*=";
    c.members = Methods(valueOf);
    c.members.push_back(Returns(Constant("length", One), "int"));
    return c;
}

}  // namespace

std::vector<NativeMember> MathMembers();

// Number gets its five double constants first, and then every member from MathMembers is appended
// as a static. int and uint each add only their own MAX_VALUE and MIN_VALUE. Each class is moved
// into the registry once it is complete.
AVM2_NATIVES(number_classes) {
    NativeClass n = NumberClass("Number", BuiltinType::Number, CreateNumber, ValueOf);
    for (NativeMember c : {Constant("MAX_VALUE", MaxNumber), Constant("MIN_VALUE", MinNumber), Constant("NaN", NaNValue),
                           Constant("NEGATIVE_INFINITY", NegInf), Constant("POSITIVE_INFINITY", PosInf)})
        n.members.push_back(c);
    // Newer players give Number Math's constants and functions as statics.
    for (const NativeMember& c : MathMembers()) n.members.push_back(c);
    registry.Add(std::move(n));
    NativeClass i = NumberClass("int", BuiltinType::Int, CreateInt, IntValueOf);
    i.members.push_back(Constant("MAX_VALUE", MaxInt));
    i.members.push_back(Constant("MIN_VALUE", MinInt));
    registry.Add(std::move(i));
    NativeClass u = NumberClass("uint", BuiltinType::UInt, CreateUInt, UIntValueOf);
    u.members.push_back(Constant("MAX_VALUE", MaxUInt));
    u.members.push_back(Constant("MIN_VALUE", Zero));
    registry.Add(std::move(u));
}

}  // namespace flash::avm2
