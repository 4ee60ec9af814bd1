#pragma once
// Small helpers the native classes share: argument conversions and string making.
#include <cmath>
#include <string>
#include <string_view>

#include "flash/avm2/vm/array_object.h"
#include "flash/avm2/vm/machine.h"
#include "flash/avm2/vm/number_text.h"

namespace flash::avm2::lib {

inline Value Str(Machine& m, std::u16string s) { return Value::Str(m.NewString(std::move(s))); }
inline Value Ascii(Machine& m, std::string_view s) { return Value::Str(m.Str(s)); }
inline std::u16string Text(Machine& m, const Value& v) { return m.ToString(v)->text(); }
// isXMLName's test: an XML name without a colon.
bool IsXmlNameText(std::u16string_view s);
// The QName an attribute's name() gives: used as a name, it reaches attributes.
Value NewAttributeQName(Machine& m, const Value& uri, const Value& localName);
bool IsAttributeQName(const Value& v);

// ToInteger of ECMA-262: NaN is 0, infinities stay.
inline double ToInteger(Machine& m, const Value& v) {
    double d = m.ToNumber(v);
    if (std::isnan(d)) return 0;
    return std::trunc(d);
}

// An argument that may be missing: its default when undefined.
inline double NumberArg(Machine& m, Args args, size_t i, double def) {
    return i < args.size() && !args[i].IsUndefined() ? m.ToNumber(args[i]) : def;
}

// A relative index (negative counts from the end) clamped to 0..length.
inline double RelativeIndex(double rel, double length) {
    if (rel < 0) return std::max(length + rel, 0.0);
    return std::min(rel, length);
}

// The length property of any object as a uint (arrays without a lookup).
uint32_t LengthOf(Machine& m, const Value& self);
// self[i] for any object.
Value GetIndex(Machine& m, const Value& self, uint32_t i);

// Stores v in obj's slot of that public name, converted to the slot's type, even when the
// slot is a constant: how a constructor fills a field scripts may only read. Without such
// a slot, an ordinary set.
void InitSlot(Machine& m, const Value& obj, std::string_view name, const Value& v);
// Whether the Array methods may store elements in a: any dynamic array; a sealed subclass
// only in movies before version 13, after which its writes fail as the script's do.
inline constexpr int kSealedArraysRefuseElementsSince = 13;
bool ArrayTakesElements(Machine& m, ArrayObject* a);
bool HasIndex(Machine& m, const Value& self, uint32_t i);
void SetIndex(Machine& m, const Value& self, uint32_t i, const Value& v);
void DeleteIndex(Machine& m, const Value& self, uint32_t i);
void SetLength(Machine& m, const Value& self, uint32_t length);

// Calls a callback of the iteration methods (forEach, map, ...): f(element, index, array)
// with thisObject; a function value check raises TypeError #1034 for non-functions.
Value CallBack(Machine& m, const Value& f, const Value& thisObject, const Value& element, uint32_t index,
               const Value& array);

// The bytes of a ByteArray, or null for anything else.
std::vector<uint8_t>* ByteArrayBytes(const Value& v);

// The class, function or value a script defines under a name ("flash.display.Sprite",
// "flash.display::Sprite", "Vector.<flash.display::Sprite>"); ReferenceError #1065 when
// none does. A vector of a definition that is no class is refused with VerifyError #1107.
Value DefinitionByName(Machine& m, const Value& name);
// Whether DefinitionByName finds something; the type of a vector is not checked.
bool HasDefinitionByName(Machine& m, const Value& name);

}  // namespace flash::avm2::lib
