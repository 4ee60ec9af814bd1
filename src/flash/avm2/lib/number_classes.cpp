// Number, int and uint: conversions and the formatting methods.
#include <cmath>
#include <cstdio>
#include <limits>

#include "flash/avm2/lib/lib_util.h"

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

// The exact decimal digits of |x| and the exponent of the first: x = d.ddd * 10^exp.
struct Digits {
    std::string digits;
    int exponent = 0;
};
Digits Exact(double x) {
    static char buf[1200];
    std::snprintf(buf, sizeof buf, "%.1100e", std::fabs(x));
    Digits d;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
    d.exponent = std::atoi(p + 1);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Rounds to n significant digits, halves away from zero; may carry into a new digit.
Digits RoundTo(Digits d, size_t n) {
    if (d.digits.size() <= n) {
        d.digits.resize(n, '0');
        return d;
    }
    bool up = d.digits[n] >= '5';
    d.digits.resize(n);
    if (up) {
        size_t i = n;
        while (i > 0) {
            if (d.digits[i - 1] == '9') {
                d.digits[i - 1] = '0';
                --i;
            } else {
                ++d.digits[i - 1];
                break;
            }
        }
        if (i == 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.exponent;
        }
    }
    return d;
}

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string ToFixedText(double x, int f) {
    if (std::isnan(x)) return u"NaN";
    if (std::fabs(x) >= 1e21) return NumberToText(x);
    // N = |x| * 10^f rounded half away from zero, then written with f decimals.
    std::string n = "0";
    if (x != 0) {
        Digits d = Exact(x);
        int keep = d.exponent + 1 + f;
        if (keep == 0) n = d.digits[0] >= '5' ? "1" : "0";
        else if (keep > 0) {
            Digits r = RoundTo(d, static_cast<size_t>(keep));
            n = r.digits;
            if (r.exponent != d.exponent) n.push_back('0');
        }
    }
    if (static_cast<int>(n.size()) < f + 1) n.insert(0, f + 1 - n.size(), '0');
    std::string out = n.substr(0, n.size() - f);
    if (f > 0) out += "." + n.substr(n.size() - f);
    if (x < 0) out.insert(0, "-");
    return Widen(out);
}

std::u16string Exponential(const Digits& r) {
    std::string out = r.digits.substr(0, 1);
    if (r.digits.size() > 1) out += "." + r.digits.substr(1);
    out += r.exponent >= 0 ? "e+" : "e-";
    out += std::to_string(std::abs(r.exponent));
    return Widen(out);
}

Value ToStringRadix(Machine& m, double x, const Value& radixArg) {
    int radix = radixArg.IsUndefined() ? 10 : static_cast<int>(ToInteger(m, radixArg));
    if (radix < 2 || radix > 36) m.Throw(ErrorType::RangeError, 1003, {IntToText(radix)});
    if (radix == 10 || std::isnan(x) || std::isinf(x)) return Value::Str(m.NewString(NumberToText(x)));
    bool negative = x < 0;
    x = std::fabs(x);
    double ip = std::floor(x), fp = x - ip;
    std::string whole;
    if (ip == 0) whole = "0";
    while (ip >= 1) {
        double q = std::floor(ip / radix);
        int digit = static_cast<int>(ip - q * radix);
        whole.insert(whole.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[digit]);
        ip = q;
    }
    std::string frac;
    for (int i = 0; fp > 0 && i < 1100; ++i) {
        fp *= radix;
        int digit = static_cast<int>(fp);
        frac.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[digit]);
        fp -= digit;
    }
    std::string out = (negative ? "-" : "") + whole;
    if (!frac.empty()) out += "." + frac;
    return Value::Str(m.NewString(Widen(out)));
}

Value NumberToString(Machine& m, const Value& self, Args args) {
    return ToStringRadix(m, Self(m, self, "Number.prototype.toString"), args[0]);
}

Value ValueOf(Machine& m, const Value& self, Args) { return Value::Number(Self(m, self, "Number.prototype.valueOf")); }

Value ToFixed(Machine& m, const Value& self, Args args) {
    double x = Self(m, self, "Number.prototype.toFixed");
    double f = ToInteger(m, args[0]);
    if (f < 0 || f > 20) m.Throw(ErrorType::RangeError, 1002);
    return Value::Str(m.NewString(ToFixedText(x, static_cast<int>(f))));
}

Value ToExponential(Machine& m, const Value& self, Args args) {
    double x = Self(m, self, "Number.prototype.toExponential");
    double f = ToInteger(m, args[0]);
    if (std::isnan(x) || std::isinf(x)) return Value::Str(m.NewString(NumberToText(x)));
    if (f < 0 || f > 20) m.Throw(ErrorType::RangeError, 1002);
    Digits d;
    if (x == 0) {
        d.digits = std::string(static_cast<size_t>(f) + 1, '0');
        d.exponent = 0;
    } else if (args.size() == 0 || args[0].IsUndefined()) {
        // As many digits as it takes to tell the number apart.
        d = Exact(std::fabs(x));
        for (size_t n = 1; n <= 17; ++n) {
            Digits r = RoundTo(d, n);
            std::string text = r.digits.substr(0, 1) + "." + r.digits.substr(1) + "e" + std::to_string(r.exponent);
            if (std::strtod(text.c_str(), nullptr) == std::fabs(x)) {
                d = r;
                break;
            }
        }
    } else {
        d = RoundTo(Exact(x), static_cast<size_t>(f) + 1);
    }
    std::u16string out = Exponential(d);
    if (x < 0) out.insert(0, u"-");
    return Value::Str(m.NewString(out));
}

Value ToPrecision(Machine& m, const Value& self, Args args) {
    double x = Self(m, self, "Number.prototype.toPrecision");
    if (args.size() == 0 || args[0].IsUndefined()) return Value::Str(m.NewString(NumberToText(x)));
    double p = ToInteger(m, args[0]);
    if (std::isnan(x) || std::isinf(x)) return Value::Str(m.NewString(NumberToText(x)));
    if (p < 1 || p > 21) m.Throw(ErrorType::RangeError, 1002);
    size_t n = static_cast<size_t>(p);
    Digits d;
    if (x == 0) {
        d.digits = std::string(n, '0');
        d.exponent = 0;
    } else {
        d = RoundTo(Exact(x), n);
    }
    std::u16string out;
    if (d.exponent < -6 || d.exponent >= static_cast<int>(n)) {
        out = Exponential(d);
    } else if (d.exponent >= 0) {
        std::string s = d.digits.substr(0, d.exponent + 1);
        if (n > static_cast<size_t>(d.exponent) + 1) s += "." + d.digits.substr(d.exponent + 1);
        out = Widen(s);
    } else {
        out = Widen("0." + std::string(-d.exponent - 1, '0') + d.digits);
    }
    if (x < 0) out.insert(0, u"-");
    return Value::Str(m.NewString(out));
}

Value CreateNumber(Machine& m, const Value&, Args args) { return args.size() ? Value::Number(m.ToNumber(args[0])) : Value::Int(0); }
Value CreateInt(Machine& m, const Value&, Args args) { return Value::Int(args.size() ? m.ToInt32(args[0]) : 0); }
Value CreateUInt(Machine& m, const Value&, Args args) { return Value::UInt(args.size() ? m.ToUint32(args[0]) : 0); }

Value MaxNumber(Machine&) { return Value::Number(std::numeric_limits<double>::max()); }
Value MinNumber(Machine&) { return Value::Number(std::numeric_limits<double>::denorm_min()); }
Value NaNValue(Machine&) { return Value::Number(NAN); }
Value NegInf(Machine&) { return Value::Number(-INFINITY); }
Value PosInf(Machine&) { return Value::Number(INFINITY); }
Value MaxInt(Machine&) { return Value::Int(2147483647); }
Value MinInt(Machine&) { return Value::Int(-2147483647 - 1); }
Value MaxUInt(Machine&) { return Value::UInt(4294967295u); }
Value Zero(Machine&) { return Value::Int(0); }

std::vector<NativeMember> Methods() {
    return {
        Method("toString", NumberToString, 1, kAS3 | kProto),
        Method("toLocaleString", NumberToString, 0, kProto),
        Method("valueOf", ValueOf, 0, kAS3 | kProto),
        Method("toFixed", ToFixed, 1, kAS3 | kProto),
        Method("toExponential", ToExponential, 1, kAS3 | kProto),
        Method("toPrecision", ToPrecision, 1, kAS3 | kProto),
    };
}

NativeClass NumberClass(const char* name, BuiltinType builtin, NativeFn create) {
    NativeClass c;
    c.qname = name;
    c.flags = kFinal;
    c.builtin = builtin;
    c.create = create;
    c.call = create;
    c.length = 1;
    c.members = Methods();
    return c;
}

}  // namespace

std::vector<NativeMember> MathMembers();

AVM2_NATIVES(number_classes) {
    NativeClass n = NumberClass("Number", BuiltinType::Number, CreateNumber);
    for (NativeMember c : {Constant("MAX_VALUE", MaxNumber), Constant("MIN_VALUE", MinNumber), Constant("NaN", NaNValue),
                           Constant("NEGATIVE_INFINITY", NegInf), Constant("POSITIVE_INFINITY", PosInf)})
        n.members.push_back(c);
    // Newer players give Number Math's constants and functions as statics.
    for (const NativeMember& c : MathMembers()) n.members.push_back(c);
    registry.Add(std::move(n));
    NativeClass i = NumberClass("int", BuiltinType::Int, CreateInt);
    i.members.push_back(Constant("MAX_VALUE", MaxInt));
    i.members.push_back(Constant("MIN_VALUE", MinInt));
    registry.Add(std::move(i));
    NativeClass u = NumberClass("uint", BuiltinType::UInt, CreateUInt);
    u.members.push_back(Constant("MAX_VALUE", MaxUInt));
    u.members.push_back(Constant("MIN_VALUE", Zero));
    registry.Add(std::move(u));
}

}  // namespace flash::avm2
