/*
 * Implements the standard's split of millisecond time values into days, years, months and clock
 * fields, the Make* functions that rebuild them, and a rule-based daylight-saving model. Reading
 * goes through Day, then YearFromTime (an estimate corrected year by year), then the day within
 * the year and the month-start table. Building goes MakeTime/MakeDay, then MakeDate, then
 * TimeClip. LocalTime adds the standard offset plus the shift that DaylightSavingTA finds between
 * the year's two transitions, and UtcFromLocal undoes this by testing the local value moved back
 * by the standard offset only.
 */
#include "flash/avm2/support/date_time.h"

#include <cmath>
#include <limits>

namespace flash::avm2::support {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// fmod keeps the sign of a, so adding b moves negative remainders into [0, b): fmod(-1, 7) is -1,
// which gives 6.
double PositiveModulo(double a, double b) {
    double r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

// NaN becomes 0, and other values truncate toward zero, so -2.7 gives -2.
double ToInteger(double d) { return std::isnan(d) ? 0 : std::trunc(d); }

// Days before the first of each month, in a common and in a leap year.
constexpr int kMonthStart[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Zero-based, so 1 January gives 0.
int DayWithinYear(double t) { return static_cast<int>(Day(t) - DayFromYear(YearFromTime(t))); }

// Gives the day of the week-th matching weekday as a local time value, with no offset applied.
double TransitionTime(double year, const DstTransition& tr) {
    double first = MakeDay(year, tr.month, 1);
    int weekday = WeekDay(first * kMsPerDay);
    // The first matching weekday, then whole weeks on. In March 2024, the 1st is a Friday (5), so
    // Sunday gives 1 + 2 = 3 and week 2 gives 10.
    int date = 1 + (tr.weekday - weekday + 7) % 7 + 7 * (tr.week - 1);
    bool leap = DaysInYear(year) == 366;
    // Week 5 can run past the month end. The loop below steps back a week at a time, so week 5
    // means the last such weekday.
    int daysInMonth = kMonthStart[leap][tr.month + 1] - kMonthStart[leap][tr.month];
    while (date > daysInMonth) date -= 7;
    return MakeDate(first + date - 1, tr.timeOfDayMs);
}

}  // namespace

// Floors rather than truncates, so t = -1 falls on day -1, the day before the epoch.
double Day(double t) { return std::floor(t / kMsPerDay); }

// Always in [0, kMsPerDay), even for negative t.
double TimeWithinDay(double t) { return PositiveModulo(t, kMsPerDay); }

double DaysInYear(double y) {
    bool leap = std::fmod(y, 4) == 0 && (std::fmod(y, 100) != 0 || std::fmod(y, 400) == 0);
    return leap ? 366 : 365;
}

double DayFromYear(double y) {
    // Days from 1970-01-01 to 1 January of y, counting leap days with floored quotients. For 1973:
    // 365*3 + floor(4/4) = 1096.
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}

double TimeFromYear(double y) { return kMsPerDay * DayFromYear(y); }

double YearFromTime(double t) {
    if (!std::isfinite(t)) return kNaN;
    // An estimate from the mean Gregorian year. The two loops then move it by whole years until
    // TimeFromYear(y) <= t < TimeFromYear(y + 1).
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    while (TimeFromYear(y) > t) --y;
    while (TimeFromYear(y + 1) <= t) ++y;
    return y;
}

bool InLeapYear(double t) { return DaysInYear(YearFromTime(t)) == 366; }

// The m < 11 bound stops December from reading past the table. Day 59 gives 2 (1 March) in a
// common year and 1 (29 February) in a leap year.
int MonthFromTime(double t) {
    int day = DayWithinYear(t);
    const int* starts = kMonthStart[InLeapYear(t)];
    int m = 0;
    while (m < 11 && day >= starts[m + 1]) ++m;
    return m;
}

int DateFromTime(double t) {
    return DayWithinYear(t) - kMonthStart[InLeapYear(t)][MonthFromTime(t)] + 1;
}

// Day 0 (1970-01-01) was a Thursday, hence the +4. Day -1 gives 3, a Wednesday.
int WeekDay(double t) { return static_cast<int>(PositiveModulo(Day(t) + 4, 7)); }

// Flooring before the modulo counts negative times back from midnight: t = -1 gives hour 23,
// minute 59 and second 59, and MsFromTime gives 999.
int HourFromTime(double t) { return static_cast<int>(PositiveModulo(std::floor(t / kMsPerHour), 24)); }
int MinFromTime(double t) { return static_cast<int>(PositiveModulo(std::floor(t / kMsPerMinute), 60)); }
int SecFromTime(double t) { return static_cast<int>(PositiveModulo(std::floor(t / kMsPerSecond), 60)); }
int MsFromTime(double t) { return static_cast<int>(PositiveModulo(t, kMsPerSecond)); }

// The parts are not range-checked: a minute value of 90 adds 90 minutes, and the sum may be
// negative or exceed a day.
double MakeTime(double hour, double min, double sec, double ms) {
    if (!std::isfinite(hour) || !std::isfinite(min) || !std::isfinite(sec) || !std::isfinite(ms)) return kNaN;
    return ToInteger(hour) * kMsPerHour + ToInteger(min) * kMsPerMinute + ToInteger(sec) * kMsPerSecond + ToInteger(ms);
}

double MakeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return kNaN;
    double y = ToInteger(year), m = ToInteger(month), dt = ToInteger(date);
    // Months outside 0..11 carry into the year. Month 13 gives year + 1 and February. Month -1
    // gives year - 1 and December, since PositiveModulo(-1, 12) is 11.
    double ym = y + std::floor(m / 12);
    // Far outside the range TimeClip keeps; stop before the year search gets slow.
    if (std::fabs(ym) > 1e6) return kNaN;
    int mn = static_cast<int>(PositiveModulo(m, 12));
    bool leap = DaysInYear(ym) == 366;
    // The date is only added, so 0 means the day before the 1st and 32 runs into the next month.
    return DayFromYear(ym) + kMonthStart[leap][mn] + dt - 1;
}

double MakeDate(double day, double time) {
    if (!std::isfinite(day) || !std::isfinite(time)) return kNaN;
    return day * kMsPerDay + time;
}

double TimeClip(double time) {
    // 8.64e15 ms is 100,000,000 days on each side of the epoch.
    if (!std::isfinite(time) || std::fabs(time) > 8.64e15) return kNaN;
    return ToInteger(time) + 0.0;  // no negative zero
}

TimeZone TimeZone::Utc() { return TimeZone{}; }

TimeZone TimeZone::UsPacific() {
    TimeZone zone;
    zone.standardOffsetMs = -8 * kMsPerHour;
    zone.daylightSaving = true;
    zone.start = {2, 2, 0, 2 * kMsPerHour};   // second Sunday of March, 2:00
    zone.end = {10, 1, 0, 2 * kMsPerHour};    // first Sunday of November, 2:00
    return zone;
}

// The year comes from standard local time. Each transition is then moved to UTC: the start by the
// standard offset, and the end by the offset and the shift too, since it is given in daylight
// time. Pacific 2024 gives 10:00 UTC on 10 March and 09:00 UTC on 3 November.
double DaylightSavingTA(const TimeZone& zone, double utc) {
    if (!zone.daylightSaving || !std::isfinite(utc)) return 0;
    double year = YearFromTime(utc + zone.standardOffsetMs);
    double start = TransitionTime(year, zone.start) - zone.standardOffsetMs;
    double end = TransitionTime(year, zone.end) - zone.standardOffsetMs - zone.daylightShiftMs;
    // A start after the end means daylight time spans the new year, so either side of the gap
    // counts.
    bool inside = start <= end ? (utc >= start && utc < end) : (utc >= start || utc < end);
    return inside ? zone.daylightShiftMs : 0;
}

double LocalTime(const TimeZone& zone, double utc) {
    return utc + zone.standardOffsetMs + DaylightSavingTA(zone, utc);
}

// Treats local as standard time for the test. At 02:30 local on 10 March the guess is 10:30 UTC,
// which is inside, so the result is 09:30 UTC.
double UtcFromLocal(const TimeZone& zone, double local) {
    return local - zone.standardOffsetMs - DaylightSavingTA(zone, local - zone.standardOffsetMs);
}

double TimezoneOffsetMinutes(const TimeZone& zone, double utc) {
    if (std::isnan(utc)) return kNaN;
    // Positive west of UTC: 480 in Pacific winter and 420 in summer.
    return (utc - LocalTime(zone, utc)) / kMsPerMinute;
}

}  // namespace flash::avm2::support
