// Fuzzes the readers of number and date text: any bytes (UTF-8) as the text of ToNumber,
// parseInt, parseFloat and Date.parse. The first eight bytes also make a number whose
// text must read back to it (below 1e21), and which the other formatters must take.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "flash/avm2/support/date_time.h"
#include "flash/avm2/support/number_format.h"
#include "flash/avm2/support/number_parse.h"
#include "flash/script_support/utf16.h"

using namespace flash::avm2::support;
using flash::script_support::Utf16ToUtf8;
using flash::script_support::Utf8ToUtf16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    StringToNumber(text);
    ParseInt(text, size ? static_cast<int32_t>(data[0] % 40) : 0);
    ParseFloat(text);
    double t = ParseDate(text, TimeZone::UsPacific());
    if (!std::isnan(t)) DateToString(t, TimeZone::UsPacific());

    if (size >= 8) {
        double d;
        std::memcpy(&d, data, 8);
        std::u16string s = NumberToString(d);
        double back = StringToNumber(s);
        // From 1e21 on the text keeps 15 digits, as the reference prints it; below, every
        // number reads back to itself.
        if (std::fabs(d) < 1e21 && !(back == d || (std::isnan(back) && std::isnan(d)))) __builtin_trap();
        NumberToRadixString(d, 2 + data[0] % 35);
        NumberToFixed(d, data[1] % 21);
        NumberToExponential(d, data[2] % 21);
        NumberToPrecision(d, 1 + data[3] % 21);
        DateToString(TimeClip(d), TimeZone::UsPacific());
    }
    return 0;
}
