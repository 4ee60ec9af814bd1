// Math: constants and functions; random numbers come from the machine's seeded generator.
#include <cmath>
#include <limits>

#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

template <double (*F)(double)>
Value Unary(Machine& m, const Value&, Args args) {
    return Value::Number(F(m.ToNumber(args[0])));
}

double Abs(double x) { return std::fabs(x); }
double Round(double x) {
    // The reference player rounds as floor(x + 0.5), so -0 and negatives down to -0.5
    // come out as +0, not the -0 ECMA-262 asks for.
    if (std::isnan(x) || std::isinf(x)) return x;
    // Example: -0.4 + 0.5 is 0.1 and floors to +0, and 2.5 gives 3.
    return std::floor(x + 0.5);
}

Value Atan2(Machine& m, const Value&, Args args) { return Value::Number(std::atan2(m.ToNumber(args[0]), m.ToNumber(args[1]))); }

Value Pow(Machine& m, const Value&, Args args) {
    double x = m.ToNumber(args[0]), y = m.ToNumber(args[1]);
    // A NaN exponent gives NaN before the zero test, but a zero exponent still gives 1 for any
    // base, NaN included.
    if (std::isnan(y)) return Value::Number(NAN);
    if (y == 0) return Value::Int(1);
    // std::pow gives 1 for a base of ±1 with an infinite exponent, while the script's rule is NaN,
    // so that case is answered here.
    if ((x == 1 || x == -1) && std::isinf(y)) return Value::Number(NAN);
    return Value::Number(std::pow(x, y));
}

Value Max(Machine& m, const Value&, Args args) {
    // With no arguments the starting -Infinity is returned; any NaN argument ends the scan at
    // once.
    double r = -std::numeric_limits<double>::infinity();
    for (const Value& v : args) {
        double d = m.ToNumber(v);
        if (std::isnan(d)) return Value::Number(NAN);
        // The zero test lets +0 replace -0: for max(-0, 0), -0 beats -Infinity, and then +0 wins
        // the tie because its sign bit is clear.
        if (d > r || (d == 0 && r == 0 && !std::signbit(d))) r = d;
    }
    return Value::Number(r);
}

Value Min(Machine& m, const Value&, Args args) {
    double r = std::numeric_limits<double>::infinity();
    for (const Value& v : args) {
        double d = m.ToNumber(v);
        if (std::isnan(d)) return Value::Number(NAN);
        // Mirrors Max: -0 replaces +0 when both are zero, so min(0, -0) is -0. With no arguments
        // the result is +Infinity.
        if (d < r || (d == 0 && r == 0 && std::signbit(d))) r = d;
    }
    return Value::Number(r);
}

Value Random(Machine& m, const Value&, Args) { return Value::Number(m.NextRandom()); }

// Calling Math as a function raises TypeError #1075.
Value NotAFunction(Machine& m, const Value&, Args) { m.Throw(ErrorType::TypeError, 1075); }
// Constructing Math with new raises TypeError #1076.
Value NotAConstructor(Machine& m, const Value&, Args) { m.Throw(ErrorType::TypeError, 1076); }

template <int N>
Value Const(Machine&) {
    // Index N follows the order of the Constant entries in MathMembers: 0 is E, 1 is LN10, and so
    // on up to 7, SQRT2.
    constexpr double kValues[] = {2.718281828459045, 2.302585092994046, 0.6931471805599453, 0.4342944819032518,
                                  1.4426950408889634, 3.141592653589793, 0.7071067811865476, 1.4142135623730951};
    return Value::Number(kValues[N]);
}

}  // namespace

// Math's constants and functions; Number offers them as statics too.
std::vector<NativeMember> MathMembers() {
    return {
        Constant("E", Const<0>), Constant("LN10", Const<1>), Constant("LN2", Const<2>), Constant("LOG10E", Const<3>),
        Constant("LOG2E", Const<4>), Constant("PI", Const<5>), Constant("SQRT1_2", Const<6>), Constant("SQRT2", Const<7>),
        Required(Method("abs", Unary<Abs>, 1, kStatic), 1), Required(Method("acos", Unary<std::acos>, 1, kStatic), 1),
        Required(Method("asin", Unary<std::asin>, 1, kStatic), 1), Required(Method("atan", Unary<std::atan>, 1, kStatic), 1),
        Required(Method("atan2", Atan2, 2, kStatic), 2), Required(Method("ceil", Unary<std::ceil>, 1, kStatic), 1),
        Required(Method("cos", Unary<std::cos>, 1, kStatic), 1), Required(Method("exp", Unary<std::exp>, 1, kStatic), 1),
        Required(Method("floor", Unary<std::floor>, 1, kStatic), 1), Required(Method("log", Unary<std::log>, 1, kStatic), 1),
        Required(Method("max", Max, 2, kStatic), 0), Required(Method("min", Min, 2, kStatic), 0), Required(Method("pow", Pow, 2, kStatic), 2),
        Method("random", Random, 0, kStatic), Required(Method("round", Unary<Round>, 1, kStatic), 1),
        Required(Method("sin", Unary<std::sin>, 1, kStatic), 1), Required(Method("sqrt", Unary<std::sqrt>, 1, kStatic), 1),
        Required(Method("tan", Unary<std::tan>, 1, kStatic), 1),
    };
}

AVM2_NATIVES(math_class) {
    NativeClass c;
    c.qname = "Math";
    c.flags = kFinal;
    c.create = NotAConstructor;
    c.call = NotAFunction;
    // The member list comes from the same function that gives Number its copies.
    c.members = MathMembers();
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
