#pragma once
// Date arithmetic of ActionScript 3 (the time values, days, months and years of the
// ECMAScript standard) and local time in a given time zone, so that a conversion gives
// the same dates on every machine.
#include <string>
#include <string_view>

namespace flash::avm2::support {

inline constexpr double kMsPerSecond = 1000;
inline constexpr double kMsPerMinute = 60000;
inline constexpr double kMsPerHour = 3600000;
inline constexpr double kMsPerDay = 86400000;

double Day(double t);
double TimeWithinDay(double t);
double DaysInYear(double year);
double DayFromYear(double year);
double TimeFromYear(double year);
double YearFromTime(double t);
bool InLeapYear(double t);
int MonthFromTime(double t);  // 0..11
int DateFromTime(double t);   // 1..31
int WeekDay(double t);        // 0 Sunday .. 6 Saturday
int HourFromTime(double t);
int MinFromTime(double t);
int SecFromTime(double t);
int MsFromTime(double t);

// The standard's constructors of time values; any NaN or infinite part gives NaN.
double MakeTime(double hour, double min, double sec, double ms);
double MakeDay(double year, double month, double date);
double MakeDate(double day, double time);
double TimeClip(double time);

// A daylight-saving transition: the week-th given weekday of a month (week 5: the
// last one), at a local time of day.
struct DstTransition {
    int month = 0;    // 0..11
    int week = 1;     // 1..5
    int weekday = 0;  // 0 Sunday
    double timeOfDayMs = 0;
};

struct TimeZone {
    double standardOffsetMs = 0;  // local standard time minus UTC
    bool daylightSaving = false;
    DstTransition start;          // in local standard time
    DstTransition end;            // in local daylight time
    double daylightShiftMs = kMsPerHour;

    static TimeZone Utc();
    // US Pacific time with the daylight-saving dates in force since 2007, applied to every
    // year: the zone of the reference player whose outputs the tests compare with.
    static TimeZone UsPacific();
};

double DaylightSavingTA(const TimeZone& zone, double utc);
double LocalTime(const TimeZone& zone, double utc);
double UtcFromLocal(const TimeZone& zone, double local);
// getTimezoneOffset: minutes to add to local time to reach UTC (480 for Pacific winter).
double TimezoneOffsetMinutes(const TimeZone& zone, double utc);

// The texts of Date's string methods; "Invalid Date" for NaN.
std::u16string DateToString(double utc, const TimeZone& zone);            // Wed Dec 31 16:00:00 GMT-0800 1969
std::u16string DateToDateString(double utc, const TimeZone& zone);        // Wed Dec 31 1969
std::u16string DateToTimeString(double utc, const TimeZone& zone);        // 16:00:00 GMT-0800
std::u16string DateToLocaleString(double utc, const TimeZone& zone);      // Wed Dec 31 1969 04:00:00 PM
std::u16string DateToLocaleDateString(double utc, const TimeZone& zone);  // Wed Dec 31 1969
std::u16string DateToLocaleTimeString(double utc, const TimeZone& zone);  // 04:00:00 PM
std::u16string DateToUTCString(double utc);                               // Thu Jan 1 00:00:00 1970 UTC

// Date.parse: the texts above and the usual month/day/year and month-name forms, with
// optional time, AM/PM and zone; local time where no zone is given. NaN when not a date.
double ParseDate(std::u16string_view text, const TimeZone& zone);

}  // namespace flash::avm2::support
