// flash.globalization: the plain result classes the locale formatters hand back.
#include <limits>

#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

Value ConstructCurrencyParseResult(Machine& m, const Value& self, Args args) {
    // A missing or undefined first argument leaves value as NaN; anything else goes through the
    // machine's number conversion.
    m.Set(self, "value", Value::Number(NumberArg(m, args, 0, std::numeric_limits<double>::quiet_NaN())));
    // Only a missing second argument gives the empty string: an undefined or null one given
    // explicitly is converted to text like any other value.
    m.Set(self, "currencyString", args.size() > 1 ? Value::Str(m.ToString(args[1])) : Ascii(m, ""));
    return Value();
}

}  // namespace

AVM2_NATIVES(globalization_classes) {
    NativeClass currency;
    currency.qname = "flash.globalization::CurrencyParseResult";
    currency.flags = kFinal;
    currency.construct = ConstructCurrencyParseResult;
    currency.length = 2;
    // The declared defaults match what the constructor stores when it gets no arguments: NaN and
    // the empty string.
    currency.members = {
        Variable("value", [](Machine&) { return Value::Number(std::numeric_limits<double>::quiet_NaN()); },
                 BuiltinType::Number),
        Variable("currencyString", [](Machine& m) { return Ascii(m, ""); }, BuiltinType::String),
    };
    registry.Add(std::move(currency));
}

}  // namespace flash::avm2
