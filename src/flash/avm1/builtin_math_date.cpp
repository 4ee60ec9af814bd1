// Math, with the seeded generator, and Date, on a fixed clock: a movie sees the same
// time and the same random numbers on every run, so seeks and conversions repeat.
#include <cmath>
#include <cstdio>
#include <limits>

#include "flash/avm1/script_builtins.h"

namespace flash {
namespace {

using namespace builtins;

// Quiet NaN, the result for any invalid date and for min/max fed a non-number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Time at load: 2010-01-01 00:00:00 UTC, in milliseconds since 1970. Dates use UTC throughout.
constexpr double kEpochAtLoad = 1262304000000.0;
// Milliseconds in one day; every split of a time into days and the rest divides by it.
constexpr double kDayMs = 86400000.0;

// Argument i converted to a number by the interpreter's own conversion rules.
double Num(ActionInterpreter& vm, NativeCall& c, size_t i) { return vm.ToNumber(c.Arg(i)); }

// Turns any double(double) function into a native method that applies it to the first argument
// only; extra arguments are ignored.
template <double (*F)(double)>
Value Unary(ActionInterpreter& vm, NativeCall& c) {
    return Value::Num(F(Num(vm, c, 0)));
}

// Halves round upward, not away from zero: 2.5 gives 3 and -2.5 gives -2.
double Round(double x) { return std::floor(x + 0.5); }

Value Atan2(ActionInterpreter& vm, NativeCall& c) { return Value::Num(std::atan2(Num(vm, c, 0), Num(vm, c, 1))); }
Value Pow(ActionInterpreter& vm, NativeCall& c) { return Value::Num(std::pow(Num(vm, c, 0), Num(vm, c, 1))); }

// With no arguments max gives -Infinity and min gives +Infinity. The first NaN returns at once, so
// later arguments are never converted.
Value MinMax(ActionInterpreter& vm, NativeCall& c, bool max) {
    double result = max ? -HUGE_VAL : HUGE_VAL;
    for (size_t i = 0; i < c.Count(); ++i) {
        double d = vm.ToNumber(c.args[i]);
        if (std::isnan(d)) return Value::Num(kNaN);
        result = max ? std::max(result, d) : std::min(result, d);
    }
    return Value::Num(result);
}
Value Max(ActionInterpreter& vm, NativeCall& c) { return MinMax(vm, c, true); }
Value Min(ActionInterpreter& vm, NativeCall& c) { return MinMax(vm, c, false); }
// Each call advances the interpreter's own generator, so the sequence repeats whenever its state
// does.
Value Random(ActionInterpreter& vm, NativeCall&) { return Value::Num(vm.NextRandom()); }

// Civil dates from days since 1970 and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counts years from March, so a leap day falls at the end of the counted year. Trace
    // 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    // Floors the division for negative years, so each era spans exactly 400 years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t year, month, day;  // month 1..12
};

// Inverse of DaysFromCivil: shifts days to a count from 0000-03-01, then peels off 400-year eras,
// years and months. z=0 gives 1970, 1, 1.
Civil CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    // Months 1 and 2 belong to the next January-based year, because the count starts in March.
    return {era * 400 + yoe + (m <= 2), m, d};
}

// Months here run 0 to 11, unlike Civil's 1 to 12; Split and Compose convert between the two.
struct Fields {
    double year, month, day, hours, minutes, seconds, ms;  // month 0..11
};

// Times beyond 100 million days either side of 1970 are no dates.
bool ValidTime(double t) { return std::isfinite(t) && std::fabs(t) <= 8.64e15; }

// Flooring puts a negative time on the previous day with a non-negative remainder. t = -1 gives
// days -1 and rest 86399999, which is 1969-12-31 23:59:59.999. Every caller passes a time within
// the ValidTime range, so the cast to int64_t fits.
Fields Split(double t) {
    double days = std::floor(t / kDayMs);
    double rest = t - days * kDayMs;
    Civil c = CivilFromDays(static_cast<int64_t>(days));
    return {double(c.year), double(c.month - 1), double(c.day), std::floor(rest / 3600000),
            std::floor(std::fmod(rest, 3600000) / 60000), std::floor(std::fmod(rest, 60000) / 1000),
            std::fmod(rest, 1000)};
}

// Only months are carried into years: month 13 becomes year+1 month 1, and month -1 becomes year-1
// month 11. Day, hours and the rest are added linearly, so day 0 is the last day of the previous
// month. Any field that is not finite, or whose magnitude exceeds 1e9, makes the result NaN.
double Compose(const Fields& f) {
    for (double v : {f.year, f.month, f.day, f.hours, f.minutes, f.seconds, f.ms})
        if (!std::isfinite(v) || std::fabs(v) > 1e9) return kNaN;
    double years = f.year + std::floor(f.month / 12);
    double month = f.month - std::floor(f.month / 12) * 12;
    double days = double(DaysFromCivil(int64_t(years), int64_t(month) + 1, 1)) + f.day - 1;
    return days * kDayMs + f.hours * 3600000 + f.minutes * 60000 + f.seconds * 1000 + f.ms;
}

// Points into the Date object's stored number, so setters change it in place. Gives null when self
// is not a Date object.
double* TimeOf(ActionInterpreter& vm, const Value& self) {
    ScriptObject* o = vm.FindObject(self);
    return o && o->kind == ObjectKind::Date ? &o->primitive.number : nullptr;
}

// The current time is the load time plus the floored script clock. Called without new, it returns
// that time as a string and builds no object.
Value DateConstructor(ActionInterpreter& vm, NativeCall& c) {
    double now = kEpochAtLoad + std::floor(vm.script().clock);
    if (!c.construct) {
        Fields f = Split(now);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04.0f-%02.0f-%02.0f %02.0f:%02.0f:%02.0f", f.year, f.month + 1, f.day,
                      f.hours, f.minutes, f.seconds);
        return Value::Str(buf);
    }
    double t = now;
    // One argument is taken as milliseconds as given. Two or more are year, month and so on, with
    // the day defaulting to 1 and the rest to 0. Years 0 to 99 mean 1900 to 1999, so (99, 0) is
    // January 1999.
    if (c.Count() == 1) {
        t = vm.ToNumber(c.args[0]);
    } else if (c.Count() >= 2) {
        Fields f{Num(vm, c, 0), Num(vm, c, 1), c.Count() > 2 ? Num(vm, c, 2) : 1, c.Count() > 3 ? Num(vm, c, 3) : 0,
                 c.Count() > 4 ? Num(vm, c, 4) : 0, c.Count() > 5 ? Num(vm, c, 5) : 0, c.Count() > 6 ? Num(vm, c, 6) : 0};
        if (f.year >= 0 && f.year < 100) f.year += 1900;
        t = Compose(f);
    }
    // Marks the object as a Date and keeps its time as the primitive that TimeOf later reads.
    ScriptObject& self = vm.Object(c.self.object);
    self.kind = ObjectKind::Date;
    self.primitive = Value::Num(t);
    return c.self;
}

enum class Field { Year, Month, Day, Hours, Minutes, Seconds, Ms, WeekDay, Time, ShortYear };

// For an invalid time every field is NaN, except Time, which returns the stored value itself.
template <Field F>
Value Getter(ActionInterpreter& vm, NativeCall& c) {
    double* time = TimeOf(vm, c.self);
    double t = time ? *time : kNaN;
    if (!ValidTime(t)) return Value::Num(F == Field::Time ? t : kNaN);
    if (F == Field::Time) return Value::Num(t);
    if (F == Field::WeekDay) {
        double days = std::floor(t / kDayMs);
        // Day 0, 1970-01-01, was a Thursday (4). The second fmod keeps negative days in 0 to 6:
        // days = -1 gives 3, Wednesday.
        return Value::Num(std::fmod(std::fmod(days + 4, 7) + 7, 7));
    }
    Fields f = Split(t);
    switch (F) {
    case Field::Year: return Value::Num(f.year);
    case Field::ShortYear: return Value::Num(f.year - 1900);
    case Field::Month: return Value::Num(f.month);
    case Field::Day: return Value::Num(f.day);
    case Field::Hours: return Value::Num(f.hours);
    case Field::Minutes: return Value::Num(f.minutes);
    case Field::Seconds: return Value::Num(f.seconds);
    // Only Ms reaches the default; Time and WeekDay have already returned.
    default: return Value::Num(f.ms);
    }
}

// The argument is converted before self is checked. A non-Date self gives NaN and nothing changes.
template <Field F>
Value Setter(ActionInterpreter& vm, NativeCall& c) {
    double value = Num(vm, c, 0);
    double* time = TimeOf(vm, c.self);
    if (!time) return Value::Num(kNaN);
    double& t = *time;
    if (F == Field::Time) {
        // setTime stores the value unchecked, even NaN or out-of-range; getters then treat it as
        // invalid.
        t = value;
        return Value::Num(t);
    }
    // An invalid current time is edited from 1970-01-01 00:00:00.000. A Compose NaN is stored as
    // the new time.
    Fields f = Split(ValidTime(t) ? t : 0);
    switch (F) {
    case Field::Year: f.year = value; break;
    case Field::Month: f.month = value; break;
    case Field::Day: f.day = value; break;
    case Field::Hours: f.hours = value; break;
    case Field::Minutes: f.minutes = value; break;
    case Field::Seconds: f.seconds = value; break;
    default: f.ms = value; break;
    }
    t = Compose(f);
    return Value::Num(t);
}

// Always 0, because every date here is UTC.
Value TimezoneOffset(ActionInterpreter&, NativeCall&) { return Value::Num(0); }

// At load time this gives "Fri Jan 1 00:00:00 GMT+0000 2010".
Value DateToString(ActionInterpreter& vm, NativeCall& c) {
    double* time = TimeOf(vm, c.self);
    double t = time ? *time : kNaN;
    if (!ValidTime(t)) return Value::Str("Invalid Date");
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    Fields f = Split(t);
    int weekday = static_cast<int>(std::fmod(std::fmod(std::floor(t / kDayMs) + 4, 7) + 7, 7));
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s %s %.0f %02.0f:%02.0f:%02.0f GMT+0000 %.0f", days[weekday],
                  months[static_cast<int>(f.month)], f.day, f.hours, f.minutes, f.seconds, f.year);
    return Value::Str(buf);
}

// Same field rules as the constructor, including the 1900 shift for years 0 to 99, but it returns
// the number and builds no object.
Value DateUtc(ActionInterpreter& vm, NativeCall& c) {
    Fields f{Num(vm, c, 0), Num(vm, c, 1), c.Count() > 2 ? Num(vm, c, 2) : 1, c.Count() > 3 ? Num(vm, c, 3) : 0,
             c.Count() > 4 ? Num(vm, c, 4) : 0, c.Count() > 5 ? Num(vm, c, 5) : 0, c.Count() > 6 ? Num(vm, c, 6) : 0};
    if (f.year >= 0 && f.year < 100) f.year += 1900;
    return Value::Num(Compose(f));
}

}  // namespace

void builtins::InstallMathDate(ActionInterpreter& vm) {
    ScriptState& s = vm.script();
    ObjectId math = vm.NewObject(ObjectKind::Plain, s.protos.object);
    Constant(vm, s.global, "Math", Value::Obj(math));
    Method(vm, math, "abs", Unary<std::fabs>);
    Method(vm, math, "acos", Unary<std::acos>);
    Method(vm, math, "asin", Unary<std::asin>);
    Method(vm, math, "atan", Unary<std::atan>);
    Method(vm, math, "ceil", Unary<std::ceil>);
    Method(vm, math, "cos", Unary<std::cos>);
    Method(vm, math, "exp", Unary<std::exp>);
    Method(vm, math, "floor", Unary<std::floor>);
    Method(vm, math, "log", Unary<std::log>);
    // Uses Round above, so halves go up, not away from zero.
    Method(vm, math, "round", Unary<Round>);
    Method(vm, math, "sin", Unary<std::sin>);
    Method(vm, math, "sqrt", Unary<std::sqrt>);
    Method(vm, math, "tan", Unary<std::tan>);
    Method(vm, math, "atan2", Atan2);
    Method(vm, math, "pow", Pow);
    Method(vm, math, "max", Max);
    Method(vm, math, "min", Min);
    Method(vm, math, "random", Random);
    Constant(vm, math, "PI", Value::Num(M_PI));
    Constant(vm, math, "E", Value::Num(M_E));
    Constant(vm, math, "LN2", Value::Num(M_LN2));
    Constant(vm, math, "LN10", Value::Num(M_LN10));
    Constant(vm, math, "LOG2E", Value::Num(M_LOG2E));
    Constant(vm, math, "LOG10E", Value::Num(M_LOG10E));
    Constant(vm, math, "SQRT1_2", Value::Num(M_SQRT1_2));
    Constant(vm, math, "SQRT2", Value::Num(M_SQRT2));

    // The prototype must exist before Class attaches it to the constructor.
    s.protos.date = vm.NewObject(ObjectKind::Plain, s.protos.object);
    ObjectId date = Class(vm, "Date", DateConstructor, s.protos.date);
    Method(vm, date, "UTC", DateUtc);
    ObjectId d = s.protos.date;
    Method(vm, d, "getTime", Getter<Field::Time>);
    Method(vm, d, "valueOf", Getter<Field::Time>);
    Method(vm, d, "toString", DateToString);
    Method(vm, d, "getTimezoneOffset", TimezoneOffset);
    struct Pair {
        const char* get;
        const char* set;
        NativeFunction getter, setter;
    };
    // Each pair is registered as getX, setX, getUTCX and setUTCX with the same functions, because
    // local time and UTC are one and the same here.
    const Pair pairs[] = {
        {"FullYear", "FullYear", Getter<Field::Year>, Setter<Field::Year>},
        {"Month", "Month", Getter<Field::Month>, Setter<Field::Month>},
        {"Date", "Date", Getter<Field::Day>, Setter<Field::Day>},
        {"Hours", "Hours", Getter<Field::Hours>, Setter<Field::Hours>},
        {"Minutes", "Minutes", Getter<Field::Minutes>, Setter<Field::Minutes>},
        {"Seconds", "Seconds", Getter<Field::Seconds>, Setter<Field::Seconds>},
        {"Milliseconds", "Milliseconds", Getter<Field::Ms>, Setter<Field::Ms>},
    };
    for (const Pair& p : pairs) {
        for (const char* prefix : {"", "UTC"}) {
            Method(vm, d, (std::string("get") + prefix + p.get).c_str(), p.getter);
            Method(vm, d, (std::string("set") + prefix + p.set).c_str(), p.setter);
        }
    }
    // getDay and getUTCDay agree, and no setter is made for the weekday.
    Method(vm, d, "getDay", Getter<Field::WeekDay>);
    Method(vm, d, "getUTCDay", Getter<Field::WeekDay>);
    // getYear counts from 1900, so 2010 gives 110; no setYear is registered.
    Method(vm, d, "getYear", Getter<Field::ShortYear>);
    Method(vm, d, "setTime", Setter<Field::Time>);
}

}  // namespace flash
