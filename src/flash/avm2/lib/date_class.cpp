// Date: a time value in milliseconds since 1970 (UTC), read and changed in local time
// or UTC. Local time is a fixed zone and "now" is a fixed start plus the player's clock,
// so a conversion gives the same dates on every machine and every run.
#include <cmath>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/support/date_time.h"

namespace flash::avm2 {

namespace {

using namespace lib;
namespace sup = support;

// 2025-07-24 04:56:46 UTC: when every movie starts. The moment the reference player's
// printed dates show; its month and zone are what scripts that test "now" expect.
constexpr double kEpochAtLoad = 1753333006000.0;

// Built once on first use and shared by every conversion, so local time never depends on the
// host's own zone settings.
const sup::TimeZone& Zone() {
    static const sup::TimeZone zone = sup::TimeZone::UsPacific();
    return zone;
}

// Flooring keeps the time a whole number of milliseconds. Example: a clockMs of 1500.7 gives
// kEpochAtLoad plus 1500.
double Now(Machine& m) { return kEpochAtLoad + std::floor(m.clockMs); }

// time holds milliseconds since 1970 UTC. NaN marks an invalid date, and a fresh object stays NaN
// until Construct sets it.
class DateObject final : public Object {
public:
    using Object::Object;
    double time = NAN;
};

Object* Allocate(Machine& m, ClassObject* cls) { return new DateObject(m, cls->instanceTraits(), cls->prototype()); }

// The reference player's Date methods, moved onto another object, act on Date.prototype,
// itself a date (invalid until set), instead of failing: toString gives "Invalid Date".
DateObject* Self(Machine& m, const Value& self, const char* method) {
    // A DateObject receiver is used as is. Another object falls back to Date.prototype if the Date
    // class is found and its prototype is a DateObject, which Setup makes it. Non-objects are left
    // to m.This with the method name.
    if (self.IsObject()) {
        if (auto* d = dynamic_cast<DateObject*>(self.AsObject())) return d;
        ClassObject* dateClass = m.FindClass(std::string_view("Date"));
        if (auto* proto = dateClass ? dynamic_cast<DateObject*>(dateClass->prototype()) : nullptr) return proto;
    }
    return m.This<DateObject>(self, method);
}

void Setup(Machine& m, ClassObject& cls) {
    // The old prototype is held in a Ref so it can still be read for its constructor after
    // SetPrototype replaces it. Without a prototype nothing changes.
    Ref<Object> old(cls.prototype());
    if (!old) return;
    // The new prototype is a DateObject whose time stays NaN, so methods called on it have a date
    // to read and report it invalid.
    Ref<DateObject> proto(new DateObject(m, cls.instanceTraits(), m.objectPrototype()));
    cls.SetPrototype(proto.get());
    PropName cn = m.Public(m.names().constructor.get());
    Value ctor;
    if (old->GetDynamic(m, cn, ctor)) {
        proto->SetDynamic(m, cn, ctor);
        // The copied constructor is made non-enumerable, so a for-in over the prototype does not
        // list it.
        proto->SetEnumerable(m, cn, false);
    }
}

// NaN passes through both conversions unchanged, so an invalid date stays invalid in either frame.
double LocalOf(double t) { return std::isnan(t) ? t : sup::LocalTime(Zone(), t); }
double UtcOf(double local) { return std::isnan(local) ? local : sup::UtcFromLocal(Zone(), local); }

// Years 0 to 99 given to the constructor and Date.UTC mean 1900 to 1999.
double FullYear(double y) {
    if (std::isnan(y)) return y;
    // Examples: 5.7 becomes 1905, 99 becomes 1999, and 100 or 2024.5 come back unchanged.
    double i = std::trunc(y);
    return i >= 0 && i <= 99 ? 1900 + i : y;
}

// The time of (year, month, date, hours, minutes, seconds, ms) as given, missing parts
// taking their defaults.
double FromParts(Machine& m, Args args) {
    // With no arguments the year is NaN, so the result is invalid. Example: (2020, 1) reads as
    // month index 1, day 1, 00:00:00.000. Arguments past the seventh are ignored.
    double part[7] = {NAN, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < 7 && i < args.size(); ++i) part[i] = m.ToNumber(args[i]);
    part[0] = FullYear(part[0]);
    return sup::MakeDate(sup::MakeDay(part[0], part[1], part[2]), sup::MakeTime(part[3], part[4], part[5], part[6]));
}

Value Construct(Machine& m, const Value& self, Args args) {
    // self is the object that Allocate made, so the static cast relies on alloc and construct
    // being registered together.
    DateObject* d = static_cast<DateObject*>(self.AsObject());
    if (args.size() == 0) {
        d->time = Now(m);
    } else if (args.size() == 1) {
        if (args[0].IsObject() && dynamic_cast<DateObject*>(args[0].AsObject())) {
            // Another Date is copied by its time value directly, without passing through text.
            d->time = static_cast<DateObject*>(args[0].AsObject())->time;
        } else {
            Value p = m.ToPrimitive(args[0]);
            if (p.IsString()) d->time = sup::ParseDate(p.AsString()->view(), Zone());
            else d->time = sup::TimeClip(m.ToNumber(p));
        }
    } else {
        // Two or more arguments are taken as local time and converted to UTC before clipping.
        d->time = sup::TimeClip(UtcOf(FromParts(m, args)));
    }
    return Value::Undefined();
}

// Date() called as a function ignores its arguments and gives the text of now.
Value CallAsFunction(Machine& m, const Value&, Args) { return Str(m, sup::DateToString(Now(m), Zone())); }

Value Parse(Machine& m, const Value&, Args args) {
    // Parses in the same fixed zone as the one-string constructor, but returns the number without
    // making a Date.
    return Value::Number(sup::ParseDate(m.ToString(args[0])->view(), Zone()));
}

// The parts are taken as UTC, with no zone step. Example: Date.UTC(70, 0) gives year 1970, month
// 0, day 1, and so 0.
Value Utc(Machine& m, const Value&, Args args) { return Value::Number(sup::TimeClip(FromParts(m, args))); }

// ---- Reading ----

enum class Field { FullYear, Month, Date, Day, Hours, Minutes, Seconds, Milliseconds };

// t is already in the chosen frame, local or UTC, so each field is read from it directly. The
// final NaN is reached only for a value outside the enum.
double FieldOf(double t, Field f) {
    if (std::isnan(t)) return t;
    switch (f) {
    case Field::FullYear: return sup::YearFromTime(t);
    case Field::Month: return sup::MonthFromTime(t);
    case Field::Date: return sup::DateFromTime(t);
    case Field::Day: return sup::WeekDay(t);
    case Field::Hours: return sup::HourFromTime(t);
    case Field::Minutes: return sup::MinFromTime(t);
    case Field::Seconds: return sup::SecFromTime(t);
    case Field::Milliseconds: return sup::MsFromTime(t);
    }
    return NAN;
}

template <Field F, bool UTC>
Value Get(Machine& m, const Value& self, Args) {
    // Every getter reports errors under the name "Date". Local getters shift t into the fixed zone
    // first.
    double t = Self(m, self, "Date")->time;
    return Value::Number(FieldOf(UTC ? t : LocalOf(t), F));
}

Value GetTime(Machine& m, const Value& self, Args) { return Value::Number(Self(m, self, "Date.prototype.getTime")->time); }

Value GetTimezoneOffset(Machine& m, const Value& self, Args) {
    // The offset is taken at the date's own time, not at now.
    double t = Self(m, self, "Date.prototype.getTimezoneOffset")->time;
    if (std::isnan(t)) return Value::Number(NAN);
    return Value::Number(sup::TimezoneOffsetMinutes(Zone(), t));
}

// ---- Changing ----

Value SetTime(Machine& m, const Value& self, Args args) {
    DateObject* d = Self(m, self, "Date.prototype.setTime");
    // The argument is clipped, and the stored value is also the return value.
    d->time = sup::TimeClip(m.ToNumber(args[0]));
    return Value::Number(d->time);
}

// The setters of the standard: the first field given and those after it that were
// passed replace the date's own; the rest stay.
template <Field First, bool UTC>
Value Set(Machine& m, const Value& self, Args args) {
    DateObject* d = Self(m, self, "Date");
    // Works in local time unless UTC is set, so the fields are split in the same frame the caller
    // means.
    double t = UTC ? d->time : LocalOf(d->time);
    if (std::isnan(t)) {
        // Only setFullYear recovers an invalid date; the other setters return NaN and leave time
        // NaN.
        if (First != Field::FullYear) return Value::Number(NAN);
        t = 0;  // setFullYear of an invalid date starts from +0
    }
    // All seven fields are read before any change, so the ones not passed keep their values.
    double year = sup::YearFromTime(t), month = sup::MonthFromTime(t), date = sup::DateFromTime(t);
    double hour = sup::HourFromTime(t), min = sup::MinFromTime(t), sec = sup::SecFromTime(t), ms = sup::MsFromTime(t);
    double* fields[] = {&year, &month, &date, &hour, &min, &sec, &ms};
    size_t first = 0, count = 0;
    // Maps First to its index in fields and the number of arguments the method can take. Example:
    // setMinutes(7, 8) gives first 4 and count 3, so minutes become 7, seconds 8 and milliseconds
    // stay. Day has no setter and gives NaN.
    switch (First) {
    case Field::FullYear: first = 0, count = 3; break;
    case Field::Month: first = 1, count = 2; break;
    case Field::Date: first = 2, count = 1; break;
    case Field::Hours: first = 3, count = 4; break;
    case Field::Minutes: first = 4, count = 3; break;
    case Field::Seconds: first = 5, count = 2; break;
    case Field::Milliseconds: first = 6, count = 1; break;
    case Field::Day: return Value::Number(NAN);
    }
    // A call without arguments sets the first field to NaN, as undefined converts.
    *fields[first] = m.ToNumber(args[0]);
    for (size_t i = 1; i < count && i < args.size(); ++i) *fields[first + i] = m.ToNumber(args[i]);
    double result = sup::MakeDate(sup::MakeDay(year, month, date), sup::MakeTime(hour, min, sec, ms));
    // A local result goes back to UTC before clipping, so time is always stored in UTC.
    d->time = sup::TimeClip(UTC ? result : UtcOf(result));
    return Value::Number(d->time);
}

// ---- Text ----

template <std::u16string (*F)(double, const sup::TimeZone&)>
Value Text(Machine& m, const Value& self, Args) {
    // Every text form uses the fixed zone, and errors use toString's name.
    return Str(m, F(Self(m, self, "Date.prototype.toString")->time, Zone()));
}

Value UtcText(Machine& m, const Value& self, Args) {
    return Str(m, sup::DateToUTCString(Self(m, self, "Date.prototype.toUTCString")->time));
}

// Returns the raw time, which is NaN for an invalid date.
Value ValueOf(Machine& m, const Value& self, Args) { return Value::Number(Self(m, self, "Date.prototype.valueOf")->time); }

}  // namespace

AVM2_NATIVES(date_class) {
    NativeClass c;
    c.qname = "Date";
    c.flags = kDynamic | kFinal | kPreferString;
    c.alloc = Allocate;
    c.construct = Construct;
    // Date(...) without new goes to CallAsFunction, and new Date(...) goes to Construct after
    // Allocate.
    c.call = CallAsFunction;
    c.length = 7;
    // Setup swaps in the DateObject prototype that the fallback in Self depends on.
    c.setup = Setup;
    constexpr uint8_t kBoth = kAS3 | kProto;
    c.members = {
        Method("parse", Parse, 1, kStatic),
        Method("UTC", Utc, 7, kStatic),

        Method("getTime", GetTime, 0, kBoth),
        Method("setTime", SetTime, 1, kBoth),
        Method("getTimezoneOffset", GetTimezoneOffset, 0, kBoth),
        Method("valueOf", ValueOf, 0, kBoth),
        Method("toString", Text<sup::DateToString>, 0, kBoth),
        Method("toDateString", Text<sup::DateToDateString>, 0, kBoth),
        Method("toTimeString", Text<sup::DateToTimeString>, 0, kBoth),
        Method("toLocaleString", Text<sup::DateToLocaleString>, 0, kBoth),
        Method("toLocaleDateString", Text<sup::DateToLocaleDateString>, 0, kBoth),
        Method("toLocaleTimeString", Text<sup::DateToLocaleTimeString>, 0, kBoth),
        Method("toUTCString", UtcText, 0, kBoth),

        Method("getFullYear", Get<Field::FullYear, false>, 0, kBoth),
        Method("getMonth", Get<Field::Month, false>, 0, kBoth),
        Method("getDate", Get<Field::Date, false>, 0, kBoth),
        Method("getDay", Get<Field::Day, false>, 0, kBoth),
        Method("getHours", Get<Field::Hours, false>, 0, kBoth),
        Method("getMinutes", Get<Field::Minutes, false>, 0, kBoth),
        Method("getSeconds", Get<Field::Seconds, false>, 0, kBoth),
        Method("getMilliseconds", Get<Field::Milliseconds, false>, 0, kBoth),
        Method("getUTCFullYear", Get<Field::FullYear, true>, 0, kBoth),
        Method("getUTCMonth", Get<Field::Month, true>, 0, kBoth),
        Method("getUTCDate", Get<Field::Date, true>, 0, kBoth),
        Method("getUTCDay", Get<Field::Day, true>, 0, kBoth),
        Method("getUTCHours", Get<Field::Hours, true>, 0, kBoth),
        Method("getUTCMinutes", Get<Field::Minutes, true>, 0, kBoth),
        Method("getUTCSeconds", Get<Field::Seconds, true>, 0, kBoth),
        Method("getUTCMilliseconds", Get<Field::Milliseconds, true>, 0, kBoth),

        Method("setFullYear", Set<Field::FullYear, false>, 3, kBoth),
        Method("setMonth", Set<Field::Month, false>, 2, kBoth),
        Method("setDate", Set<Field::Date, false>, 1, kBoth),
        Method("setHours", Set<Field::Hours, false>, 4, kBoth),
        Method("setMinutes", Set<Field::Minutes, false>, 3, kBoth),
        Method("setSeconds", Set<Field::Seconds, false>, 2, kBoth),
        Method("setMilliseconds", Set<Field::Milliseconds, false>, 1, kBoth),
        Method("setUTCFullYear", Set<Field::FullYear, true>, 3, kBoth),
        Method("setUTCMonth", Set<Field::Month, true>, 2, kBoth),
        Method("setUTCDate", Set<Field::Date, true>, 1, kBoth),
        Method("setUTCHours", Set<Field::Hours, true>, 4, kBoth),
        Method("setUTCMinutes", Set<Field::Minutes, true>, 3, kBoth),
        Method("setUTCSeconds", Set<Field::Seconds, true>, 2, kBoth),
        Method("setUTCMilliseconds", Set<Field::Milliseconds, true>, 1, kBoth),

        // The properties read and write one field each.
        Getter("time", GetTime),
        Setter("time", SetTime),
        Getter("timezoneOffset", GetTimezoneOffset),
        Getter("fullYear", Get<Field::FullYear, false>),
        Setter("fullYear", Set<Field::FullYear, false>),
        Getter("month", Get<Field::Month, false>),
        Setter("month", Set<Field::Month, false>),
        Getter("date", Get<Field::Date, false>),
        Setter("date", Set<Field::Date, false>),
        Getter("day", Get<Field::Day, false>),
        Getter("hours", Get<Field::Hours, false>),
        Setter("hours", Set<Field::Hours, false>),
        Getter("minutes", Get<Field::Minutes, false>),
        Setter("minutes", Set<Field::Minutes, false>),
        Getter("seconds", Get<Field::Seconds, false>),
        Setter("seconds", Set<Field::Seconds, false>),
        Getter("milliseconds", Get<Field::Milliseconds, false>),
        Setter("milliseconds", Set<Field::Milliseconds, false>),
        Getter("fullYearUTC", Get<Field::FullYear, true>),
        Setter("fullYearUTC", Set<Field::FullYear, true>),
        Getter("monthUTC", Get<Field::Month, true>),
        Setter("monthUTC", Set<Field::Month, true>),
        Getter("dateUTC", Get<Field::Date, true>),
        Setter("dateUTC", Set<Field::Date, true>),
        Getter("dayUTC", Get<Field::Day, true>),
        Getter("hoursUTC", Get<Field::Hours, true>),
        Setter("hoursUTC", Set<Field::Hours, true>),
        Getter("minutesUTC", Get<Field::Minutes, true>),
        Setter("minutesUTC", Set<Field::Minutes, true>),
        Getter("secondsUTC", Get<Field::Seconds, true>),
        Setter("secondsUTC", Set<Field::Seconds, true>),
        Getter("millisecondsUTC", Get<Field::Milliseconds, true>),
        Setter("millisecondsUTC", Set<Field::Milliseconds, true>),
    };
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
