// The texts Date writes and the ones Date.parse reads.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "flash/avm2/support/date_time.h"

namespace flash::avm2::support {
namespace {

// Marks date and time fields that are not yet set, and is the result of every failed parse.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Widens byte by byte, enough for the ASCII texts built here.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// For 0 to 99: 7 gives "07".
std::string TwoDigits(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

// The year with no padding: 5 gives "5", and a negative year keeps its sign.
std::string YearText(double t) { return std::to_string(static_cast<long long>(YearFromTime(t))); }

// "Wed Dec 31"
std::string DayMonthDate(double t) {
    // The day of the month is not padded, so the first of December reads "Wed Dec 1".
    return std::string(kDayNames[WeekDay(t)]) + " " + kMonthNames[MonthFromTime(t)] + " " + std::to_string(DateFromTime(t));
}

std::string ClockText(double t) {
    return TwoDigits(HourFromTime(t)) + ":" + TwoDigits(MinFromTime(t)) + ":" + TwoDigits(SecFromTime(t));
}

std::string TwelveHourClock(double t) {
    int hour = HourFromTime(t);
    // Midnight reads 12 AM, noon 12 PM, and 13 becomes 1 PM.
    int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return TwoDigits(twelve) + ":" + TwoDigits(MinFromTime(t)) + ":" + TwoDigits(SecFromTime(t)) + (hour < 12 ? " AM" : " PM");
}

std::string ZoneText(double utc, double local) {
    // The zone is the local offset in whole minutes: -300 gives "GMT-0500", 330 gives "GMT+0530".
    int minutes = static_cast<int>(std::lround((local - utc) / kMsPerMinute));
    char sign = minutes < 0 ? '-' : '+';
    minutes = std::abs(minutes);
    return std::string("GMT") + sign + TwoDigits(minutes / 60) + TwoDigits(minutes % 60);
}

}  // namespace

// Order is day, month, date, clock, zone and year, as "Wed Dec 31 19:00:00 GMT-0500 1969"; NaN
// gives "Invalid Date".
std::u16string DateToString(double utc, const TimeZone& zone) {
    if (std::isnan(utc)) return u"Invalid Date";
    double t = LocalTime(zone, utc);
    return Widen(DayMonthDate(t) + " " + ClockText(t) + " " + ZoneText(utc, t) + " " + YearText(t));
}

std::u16string DateToDateString(double utc, const TimeZone& zone) {
    if (std::isnan(utc)) return u"Invalid Date";
    double t = LocalTime(zone, utc);
    return Widen(DayMonthDate(t) + " " + YearText(t));
}

std::u16string DateToTimeString(double utc, const TimeZone& zone) {
    if (std::isnan(utc)) return u"Invalid Date";
    double t = LocalTime(zone, utc);
    return Widen(ClockText(t) + " " + ZoneText(utc, t));
}

std::u16string DateToLocaleString(double utc, const TimeZone& zone) {
    if (std::isnan(utc)) return u"Invalid Date";
    double t = LocalTime(zone, utc);
    return Widen(DayMonthDate(t) + " " + YearText(t) + " " + TwelveHourClock(t));
}

// Same text as toDateString.
std::u16string DateToLocaleDateString(double utc, const TimeZone& zone) { return DateToDateString(utc, zone); }

std::u16string DateToLocaleTimeString(double utc, const TimeZone& zone) {
    if (std::isnan(utc)) return u"Invalid Date";
    return Widen(TwelveHourClock(LocalTime(zone, utc)));
}

std::u16string DateToUTCString(double utc) {
    if (std::isnan(utc)) return u"Invalid Date";
    // Uses the UTC time directly, ending in "UTC" instead of a GMT offset.
    return Widen(DayMonthDate(utc) + " " + ClockText(utc) + " " + YearText(utc) + " UTC");
}

namespace {

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Lowers ASCII letters only; other characters pass unchanged.
char16_t Lower(char16_t c) { return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c; }

// Reads the date and time parts of a text, one token at a time.
class DateParser {
public:
    // Holds a view of the text, which must outlive the parser; its fields build up over one Parse
    // call.
    explicit DateParser(std::u16string_view text) : s_(text) {}

    double Parse(const TimeZone& zone) {
        while (i_ < s_.size()) {
            // Any token that cannot be read fails the whole text.
            if (!Token()) return kNaN;
        }
        // Plain numbers fill the day and year the text left open, in that order, except
        // that a number too large for a day must be the year.
        for (double n : numbers_) {
            // For "Dec 25 2000", 25 becomes the day and 2000 the year; with no month, "25 2000"
            // makes 25 the year, and then 2000 can be neither and fails.
            if (std::isnan(day_) && n >= 1 && n <= 31 && !std::isnan(month_)) {
                day_ = n;
            } else if (std::isnan(year_)) {
                year_ = n;
            } else if (std::isnan(day_) && n >= 1 && n <= 31) {
                day_ = n;
            } else {
                return kNaN;
            }
        }
        if (std::isnan(year_) || std::isnan(month_) || std::isnan(day_)) return kNaN;
        // Needed for a day read from month/day/year, which sets it unchecked.
        if (day_ < 1 || day_ > 31) return kNaN;
        if (std::isnan(hour_)) hour_ = 0;
        if (ampm_ != 0) {
            if (hour_ < 1 || hour_ > 12) return kNaN;
            // "12 am" becomes hour 0, "12 pm" hour 12, and "3 pm" hour 15.
            if (hour_ == 12) hour_ = 0;
            if (ampm_ == 2) hour_ += 12;
        }
        if (hour_ > 23 || minute_ > 59 || second_ > 59) return kNaN;
        double local = MakeDate(MakeDay(year_, month_, day_), MakeTime(hour_, minute_, second_, 0));
        // An explicit offset is taken from the local reading: "10:00 EST" has offset -300, so the
        // result is five hours later than the same numbers read as UTC.
        double utc = hasOffset_ ? local - offsetMinutes_ * kMsPerMinute : UtcFromLocal(zone, local);
        return TimeClip(utc);
    }

private:
    bool ReadNumber(double& value, size_t& digits) {
        size_t start = i_;
        value = 0;
        while (i_ < s_.size() && IsDigit(s_[i_])) {
            // Only the first 12 digits add to the value; the rest are consumed and still counted
            // in digits.
            if (i_ - start < 12) value = value * 10 + (s_[i_] - '0');
            ++i_;
        }
        digits = i_ - start;
        return digits > 0;
    }

    bool Token() {
        char16_t c = s_[i_];
        if (c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r') {
            ++i_;
            return true;
        }
        if (c == '(') {
            // A comment, as in "(PST)".
            int depth = 0;
            do {
                // Nested parentheses are tracked; an unclosed comment runs to the end of the text.
                if (s_[i_] == '(') ++depth;
                if (s_[i_] == ')') --depth;
                ++i_;
            } while (i_ < s_.size() && depth > 0);
            return true;
        }
        if (IsAlpha(c)) return Word();
        if (c == '+' || c == '-') return Signed();
        if (IsDigit(c)) return Number();
        return false;
    }

    bool Word() {
        size_t start = i_;
        while (i_ < s_.size() && (IsAlpha(s_[i_]) || s_[i_] == '.')) ++i_;
        std::u16string w;
        for (size_t k = start; k < i_; ++k)
            if (s_[k] != '.') w += Lower(s_[k]);
        if (w == u"am" || w == u"pm") {
            // AM or PM must follow a time and may appear once.
            if (ampm_ || std::isnan(hour_)) return false;
            ampm_ = w == u"am" ? 1 : 2;
            return true;
        }
        if (w == u"gmt" || w == u"utc" || w == u"ut" || w == u"z") {
            hasOffset_ = true;
            offsetMinutes_ = 0;
            // Marks that a signed offset such as "GMT+0100" may follow.
            zoneWord_ = true;
            return true;
        }
        static const struct {
            const char16_t* name;
            int minutes;
        } zones[] = {{u"est", -300}, {u"edt", -240}, {u"cst", -360}, {u"cdt", -300},
                     {u"mst", -420}, {u"mdt", -360}, {u"pst", -480}, {u"pdt", -420}};
        for (const auto& z : zones) {
            if (w == z.name) {
                hasOffset_ = true;
                offsetMinutes_ = z.minutes;
                return true;
            }
        }
        // Words of two letters or fewer that are not zone names fail.
        if (w.size() < 3) return false;
        for (int m = 0; m < 12; ++m) {
            std::u16string name;
            for (const char* p = kMonthNames[m]; *p; ++p) name += Lower(static_cast<char16_t>(*p));
            // Only the first three letters are compared, so "December" and "Decxyz" both mean
            // December; a second month fails.
            if (w.compare(0, 3, name) == 0) {
                if (!std::isnan(month_)) return false;
                month_ = m;
                return true;
            }
        }
        for (const char* day : kDayNames) {
            std::u16string name;
            for (const char* p = day; *p; ++p) name += Lower(static_cast<char16_t>(*p));
            if (w.compare(0, 3, name) == 0) return true;  // the day's name adds nothing
        }
        return false;
    }

    // "+0100", "-08:00" after a zone name or a time; otherwise a signed year.
    bool Signed() {
        bool negative = s_[i_] == '-';
        ++i_;
        double value = 0;
        size_t digits = 0;
        if (!ReadNumber(value, digits)) return false;
        // An offset may follow a zone word once, or a time when no offset is set yet.
        bool offsetContext = zoneWord_ || (!std::isnan(hour_) && !hasOffset_);
        if (offsetContext && (zoneWord_ ? !offsetTaken_ : true)) {
            double minutes;
            if (i_ < s_.size() && s_[i_] == ':') {
                ++i_;
                double mm = 0;
                size_t mdigits = 0;
                if (!ReadNumber(mm, mdigits)) return false;
                minutes = value * 60 + mm;
            } else if (digits <= 2) {
                minutes = value * 60;
            } else {
                // Four digits split into hours and minutes: "-0530" gives 5 * 60 + 30, stored as
                // -330; "+1" gives 60.
                minutes = std::floor(value / 100) * 60 + std::fmod(value, 100);
            }
            hasOffset_ = true;
            offsetTaken_ = true;
            offsetMinutes_ = negative ? -minutes : minutes;
            return true;
        }
        // Otherwise the number is a year, as in "-500", allowed only when no year is set yet.
        if (!std::isnan(year_)) return false;
        year_ = negative ? -value : value;
        return true;
    }

    bool Number() {
        double value = 0;
        size_t digits = 0;
        ReadNumber(value, digits);
        if (i_ < s_.size() && s_[i_] == ':') {
            // A second time in one text fails.
            if (!std::isnan(hour_)) return false;
            hour_ = value;
            ++i_;
            size_t d = 0;
            if (!ReadNumber(minute_, d)) return false;
            second_ = 0;
            if (i_ < s_.size() && s_[i_] == ':') {
                ++i_;
                if (!ReadNumber(second_, d)) return false;
            }
            return true;
        }
        if (i_ < s_.size() && s_[i_] == '/') {
            // month/day/year
            if (!std::isnan(month_)) return false;
            // Months in the text count from 1, stored from 0: "12/25/99" gives month 11, day 25,
            // year 1999.
            month_ = value - 1;
            ++i_;
            size_t d = 0;
            if (!ReadNumber(day_, d)) return false;
            if (i_ < s_.size() && s_[i_] == '/') {
                ++i_;
                double y = 0;
                if (!ReadNumber(y, d)) return false;
                // A year of one or two digits is in the 1900s; longer years are kept as written.
                year_ = d <= 2 ? y + 1900 : y;
            }
            // A month outside 1 to 12 in the text fails: "13/1/2000".
            return month_ >= 0 && month_ <= 11;
        }
        numbers_.push_back(value);
        // More than three plain numbers fail the parse.
        return numbers_.size() <= 3;
    }

    std::u16string_view s_;
    size_t i_ = 0;
    double year_ = kNaN, month_ = kNaN, day_ = kNaN;
    // hour_ NaN marks that no time was given; minutes and seconds default to 0.
    double hour_ = kNaN, minute_ = 0, second_ = 0;
    int ampm_ = 0;  // 1 AM, 2 PM
    bool hasOffset_ = false;
    bool zoneWord_ = false;
    bool offsetTaken_ = false;
    double offsetMinutes_ = 0;
    std::vector<double> numbers_;
};

}  // namespace

double ParseDate(std::u16string_view text, const TimeZone& zone) {
    // A fresh parser for each call, since the parser's fields carry over within one parse.
    DateParser parser(text);
    double t = parser.Parse(zone);
    return t;
}

}  // namespace flash::avm2::support
