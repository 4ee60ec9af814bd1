/*
 * Checks the date routines against fixed time values in milliseconds from the 1970 epoch. It
 * covers splitting a time value into fields, the Make* builders and TimeClip, local offsets for a
 * US Pacific zone, the text of each Date string method, and ParseDate. Utc builds most expected
 * values through MakeDay, MakeTime and MakeDate, so the builder tests must pass before the other
 * expectations mean anything. The parse tests feed each string method's output back into ParseDate
 * and expect the starting time.
 */
#include "flash/avm2/support/date_time.h"

#include <gtest/gtest.h>

#include <cmath>

#include "flash/script_support/utf16.h"

namespace flash::avm2::support {
namespace {

using script_support::Utf16ToUtf8;

// Shared zone for every local-time case. The expected offsets are 480 minutes in standard time and
// 420 in daylight time, so zones behind UTC give positive minutes, while the text shows them as
// GMT-0800.
const TimeZone kPacific = TimeZone::UsPacific();

// Months are zero-based, so Utc(2000, 1, 29) is Feb 29 2000. The helper adds no clipping of its
// own, so tests can pass overflowing fields straight through.
double Utc(double year, double month, double date, double hour = 0, double min = 0, double sec = 0) {
    return MakeDate(MakeDay(year, month, date), MakeTime(hour, min, sec, 0));
}

// Converts to UTF-8 so results compare with narrow literals and print readably on failure.
std::string Text(const std::u16string& s) { return Utf16ToUtf8(s); }

TEST(DateArithmeticTest, DaysMonthsAndYearsOfTimeValues) {
    // year is a double because it reaches 275760 and goes below zero. month is zero-based, and
    // weekday counts from Sunday as 0: epoch day Jan 1 1970 was a Thursday, hence 4.
    struct Case {
        double t;
        double year;
        int month, date, weekday, hour, min, sec, ms;
    } cases[] = {
        {0, 1970, 0, 1, 4, 0, 0, 0, 0},
        {-1, 1969, 11, 31, 3, 23, 59, 59, 999},
        {951782400000, 2000, 1, 29, 2, 0, 0, 0, 0},          // Feb 29 2000
        {-2208988800000, 1900, 0, 1, 1, 0, 0, 0, 0},         // Mon Jan 1 1900
        {-62167219200000, 0, 0, 1, 6, 0, 0, 0, 0},           // year 0 is a leap year
        {-62167219200001, -1, 11, 31, 5, 23, 59, 59, 999},
        {8.64e15, 275760, 8, 13, 6, 0, 0, 0, 0},
        {1104537600000 + 123456789, 2005, 0, 2, 0, 10, 17, 36, 789},
    };
    // Each expectation streams the time value, so a failure names its case.
    for (const auto& c : cases) {
        EXPECT_EQ(YearFromTime(c.t), c.year) << c.t;
        EXPECT_EQ(MonthFromTime(c.t), c.month) << c.t;
        EXPECT_EQ(DateFromTime(c.t), c.date) << c.t;
        EXPECT_EQ(WeekDay(c.t), c.weekday) << c.t;
        EXPECT_EQ(HourFromTime(c.t), c.hour) << c.t;
        EXPECT_EQ(MinFromTime(c.t), c.min) << c.t;
        EXPECT_EQ(SecFromTime(c.t), c.sec) << c.t;
        EXPECT_EQ(MsFromTime(c.t), c.ms) << c.t;
    }
    // 2000 is a leap year because it divides by 400. 1900 divides by 100 but not 400, so it is
    // not.
    EXPECT_TRUE(InLeapYear(951782400000));
    EXPECT_FALSE(InLeapYear(-2208988800000));
}

// Out-of-range fields carry into the next unit: month 13 of 2000 is February 2001, and date 0 is
// the last day of the previous month.
TEST(DateArithmeticTest, MakeFunctionsCarryOverflowingFields) {
    EXPECT_EQ(Utc(2000, 13, 1), Utc(2001, 1, 1));
    EXPECT_EQ(Utc(1970, -1, 1), Utc(1969, 11, 1));
    EXPECT_EQ(Utc(2000, 1, 30), Utc(2000, 2, 1));
    EXPECT_EQ(Utc(1999, 0, 0), Utc(1998, 11, 31));
    // Minutes are not limited to 59, so 61 minutes add 3660000 ms. The fractional 1.9 ms truncates
    // to 1.
    EXPECT_EQ(MakeTime(1, 61, -1, 1.9), 3600000 + 61 * 60000 - 1000 + 1);
    EXPECT_EQ(Utc(1970, 0, 1, 0, 0, 0), 0);
    // Any non-finite input, or a year too large to represent, makes the result NaN.
    EXPECT_TRUE(std::isnan(MakeDay(std::nan(""), 0, 1)));
    EXPECT_TRUE(std::isnan(MakeTime(0, INFINITY, 0, 0)));
    EXPECT_TRUE(std::isnan(MakeDate(0, std::nan(""))));
    EXPECT_TRUE(std::isnan(MakeDay(1e300, 0, 1)));
    // TimeClip keeps the ECMAScript range of ±8.64e15 ms: the bound itself passes, and one past it
    // is NaN.
    EXPECT_TRUE(std::isnan(TimeClip(8.64e15 + 1)));
    EXPECT_EQ(TimeClip(-8.64e15), -8.64e15);
    // Truncates toward zero, so 1.7 becomes 1, and negative zero comes back as positive zero.
    EXPECT_EQ(TimeClip(1.7), 1);
    EXPECT_FALSE(std::signbit(TimeClip(-0.0)));
}

// Current US daylight rules are applied to all years. Mar 17 1999 20:00 UTC is 13:00 PDT, giving
// 420 even though older rules would not have started daylight time by then.
TEST(DateLocalTimeTest, PacificTimeWithTodaysDaylightRulesInEveryYear) {
    struct Case {
        double utc;
        double offsetMinutes;
    } cases[] = {
        {0, 480},
        {Utc(1970, 3, 4), 420},                                  // Apr 3 1970 local: daylight time
        {Utc(1999, 2, 17, 20), 420}, {Utc(1999, 2, 1, 20), 480},  // Mar 17 / Mar 1 1999
        {Utc(1998, 9, 25, 20), 420}, {Utc(1999, 10, 14, 20), 480},
        {Utc(2007, 2, 11, 9, 59, 59), 480}, {Utc(2007, 2, 11, 10), 420},  // starts 2:00 PST
        {Utc(2007, 10, 4, 8, 59, 59), 420}, {Utc(2007, 10, 4, 9), 480},   // ends 2:00 PDT
        {Utc(1899, 11, 31), 480}, {Utc(2025, 6, 24, 4, 56, 46), 420},
    };
    // Failures print the UTC value.
    for (const auto& c : cases) EXPECT_EQ(TimezoneOffsetMinutes(kPacific, c.utc), c.offsetMinutes) << c.utc;
    EXPECT_EQ(TimezoneOffsetMinutes(TimeZone::Utc(), Utc(2007, 5, 1)), 0);
    // Local wall time back to UTC, across both offsets.
    for (double utc : {0.0, Utc(1999, 5, 20, 20), Utc(2007, 2, 11, 12), Utc(-1, 6, 4)})
        EXPECT_EQ(UtcFromLocal(kPacific, LocalTime(kPacific, utc)), utc) << utc;
}

// toString prints weekday, month, an unpadded date, the time, GMT and a signed four-digit offset,
// then the year last. Year -1 keeps its minus sign.
TEST(DateTextTest, StringsOfTheReferencePlayer) {
    struct Case {
        double utc;
        const char* toString;
    } cases[] = {
        {0, "Wed Dec 31 16:00:00 GMT-0800 1969"},
        {Utc(1970, 3, 4), "Fri Apr 3 17:00:00 GMT-0700 1970"},
        {Utc(1900, 0, 1, 10, 40), "Mon Jan 1 02:40:00 GMT-0800 1900"},
        {-62167219200000, "Fri Dec 31 16:00:00 GMT-0800 -1"},
        {Utc(2025, 6, 24, 4, 56, 46), "Wed Jul 23 21:56:46 GMT-0700 2025"},
        {Utc(2000, 1, 29, 8), "Tue Feb 29 00:00:00 GMT-0800 2000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(DateToString(c.utc, kPacific)), c.toString);
    EXPECT_EQ(Text(DateToDateString(0, kPacific)), "Wed Dec 31 1969");
    EXPECT_EQ(Text(DateToTimeString(0, kPacific)), "16:00:00 GMT-0800");
    // The UTC form puts the year after the time and ends with UTC rather than an offset.
    EXPECT_EQ(Text(DateToUTCString(0)), "Thu Jan 1 00:00:00 1970 UTC");
    EXPECT_EQ(Text(DateToUTCString(-1)), "Wed Dec 31 23:59:59 1969 UTC");
    // Locale forms use a 12-hour clock. Jan 1 08:05:09 UTC is 00:05:09 PST, shown as 12:05:09 AM,
    // and local noon is 12:00:00 PM.
    EXPECT_EQ(Text(DateToLocaleString(0, kPacific)), "Wed Dec 31 1969 04:00:00 PM");
    EXPECT_EQ(Text(DateToLocaleString(Utc(1970, 0, 1, 8, 5, 9), kPacific)), "Thu Jan 1 1970 12:05:09 AM");
    EXPECT_EQ(Text(DateToLocaleDateString(0, kPacific)), "Wed Dec 31 1969");
    EXPECT_EQ(Text(DateToLocaleTimeString(Utc(1970, 0, 1, 20), kPacific)), "12:00:00 PM");
    // TimeZone takes its offset in milliseconds: 3600000 is one hour ahead, printed GMT+0100.
    EXPECT_EQ(Text(DateToString(0, TimeZone{3600000})), "Thu Jan 1 01:00:00 GMT+0100 1970");
    // A NaN time value prints as Invalid Date in both local and UTC forms.
    EXPECT_EQ(Text(DateToString(std::nan(""), kPacific)), "Invalid Date");
    EXPECT_EQ(Text(DateToUTCString(std::nan(""))), "Invalid Date");
}

// Round trip: parsing any string method's output in the same zone must give back the exact time
// value.
TEST(DateParseTest, ReadsWhatTheStringMethodsWrite) {
    const double times[] = {0, -1000, Utc(1900, 0, 1), Utc(2000, 1, 29, 8), Utc(1999, 5, 20, 20, 30, 15),
                            Utc(2007, 2, 11, 10), -62167219200000, Utc(2025, 6, 24, 4, 56, 46)};
    for (double t : times) {
        EXPECT_EQ(ParseDate(DateToString(t, kPacific), kPacific), t) << Text(DateToString(t, kPacific));
        EXPECT_EQ(ParseDate(DateToUTCString(t), kPacific), t) << Text(DateToUTCString(t));
        EXPECT_EQ(ParseDate(DateToLocaleString(t, kPacific), kPacific), t) << Text(DateToLocaleString(t, kPacific));
        // toDateString drops the time, so parsing it gives local midnight. For t=0 the local time
        // is Dec 31 1969 16:00, and midnight that day is 08:00 UTC.
        double local = LocalTime(kPacific, t);
        double midnight = UtcFromLocal(kPacific, local - TimeWithinDay(local));
        EXPECT_EQ(ParseDate(DateToDateString(t, kPacific), kPacific), midnight) << Text(DateToDateString(t, kPacific));
    }
}

// Strings without a zone are read as Pacific local time. Mar 20 2006 falls in daylight time under
// current rules, so it maps to 07:00 UTC, while 12/25/99 reads as 1999 in standard time and maps
// to 08:00 UTC. A time alone, an hour over 12 with AM or PM, and fields out of range all give NaN.
TEST(DateParseTest, OtherFormsAndRejects) {
    struct Case {
        std::u16string_view text;
        double utc;  // NaN: not a date
    } cases[] = {
        {u"Thu Jan 1 00:00:00 1970 UTC", 0},
        {u"Mon Jan 1 00:00:00 1900 UTC", Utc(1900, 0, 1)},
        {u"1/1/1999 12:30 AM", Utc(1999, 0, 1, 8, 30)},
        {u"1/1/1999 12:30 PM", Utc(1999, 0, 1, 20, 30)},
        {u"1/1/1999 13:30 AM", NAN},
        {u"1/1/1999 13:30 PM", NAN},
        {u"Mar 20 2006", Utc(2006, 2, 20, 7)},
        {u"March 20, 2006 10:00", Utc(2006, 2, 20, 17)},
        {u"20 Mar 2006", Utc(2006, 2, 20, 7)},
        {u"2006 Mar 20", Utc(2006, 2, 20, 7)},
        {u"Sat, 01 Jan 2000 00:00:00 GMT", Utc(2000, 0, 1)},
        {u"Jan 1 2000 00:00:00 GMT+0100", Utc(1999, 11, 31, 23)},
        {u"Jan 1 2000 00:00:00 GMT-08:30", Utc(2000, 0, 1, 8, 30)},
        {u"Jan 1 2000 10:00:00 PST", Utc(2000, 0, 1, 18)},
        {u"Jan 1 2000 10:00:00 -0500", Utc(2000, 0, 1, 15)},
        {u"12/25/99", Utc(1999, 11, 25, 8)},
        {u"", NAN}, {u"hello", NAN}, {u"Jan 2000", NAN}, {u"Foo 1 2000", NAN}, {u"13/1/2000", NAN},
        {u"Jan 1 2000 25:00", NAN}, {u"Jan 1 2000 10:61", NAN}, {u"Jan 32 2000", NAN}, {u"1 2 3 4", NAN},
        {u"Jan 1 2000 @", NAN}, {u"16:00:00 GMT-0800", NAN},
    };
    for (const auto& c : cases) {
        double got = ParseDate(c.text, kPacific);
        // NaN never equals itself, so expected failures are tested with isnan.
        if (std::isnan(c.utc))
            EXPECT_TRUE(std::isnan(got)) << Utf16ToUtf8(c.text) << " gave " << got;
        else
            EXPECT_EQ(got, c.utc) << Utf16ToUtf8(c.text);
    }
}

}  // namespace
}  // namespace flash::avm2::support
