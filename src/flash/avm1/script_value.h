#pragma once
// A script value: undefined, null, a boolean, a number, a string, an object of the
// script heap, or a movie clip named by its target path (so a reference follows the clip
// that holds that name, as scripts expect, and snapshots of the stage stay plain data).
#include <cstdint>
#include <string>
#include <string_view>

#include "flash/text/utf8.h"

namespace flash {

using ObjectId = uint32_t;  // 0 is no object

struct Value {
    enum Kind : uint8_t { Undefined, Null, Boolean, Number, String, Object, Clip };
    Kind kind = Undefined;
    bool boolean = false;
    double number = 0;
    ObjectId object = 0;
    std::string text;  // String; Clip: the target path with dots, "_level0.a.b"
    // Clip: object holds the clip's serial when known, so that of two clips with one name
    // the reference keeps to its own.

    static Value Bool(bool b) { Value v; v.kind = Boolean; v.boolean = b; return v; }
    static Value Num(double d) { Value v; v.kind = Number; v.number = d; return v; }
    static Value Str(std::string s) { Value v; v.kind = String; v.text = std::move(s); return v; }
    static Value Obj(ObjectId id) { Value v; v.kind = id ? Object : Null; v.object = id; return v; }
    static Value ClipAt(std::string path, uint32_t serial = 0) {
        Value v;
        v.kind = Clip;
        v.text = std::move(path);
        v.object = serial;
        return v;
    }
    static Value NullValue() { Value v; v.kind = Null; return v; }

    bool IsUndefined() const { return kind == Undefined; }
    bool IsNullish() const { return kind == Undefined || kind == Null; }
    bool IsObjectLike() const { return kind == Object || kind == Clip; }
};

// Number text as the player writes it: integers plainly, others with 15 significant
// digits, exponents as "1e-7" and "1.5e+20", "NaN", "Infinity", "-Infinity".
std::string NumberToString(double d);
// A number in the given radix (2..36) for Number.toString(radix).
std::string NumberToRadixString(double d, int radix);
// String to number as the player converts: leading spaces allowed, decimal with
// optional exponent; from SWF 6 also "0x" hexadecimal (a sign may follow the "0x") and
// octal for a leading 0 with only octal digits; anything else is NaN; "" is NaN.
double StringToNumber(std::string_view s, int version = 7);
// parseInt and parseFloat read the longest number at the start.
double ParseIntPrefix(std::string_view s, int radix);
double ParseFloatPrefix(std::string_view s);

// ToInt32 of the bit operators: modulo 2^32 into the signed range; NaN and infinities give 0.
int32_t ToInt32(double d);

}  // namespace flash
