// Boolean: conversion, toString and valueOf of boolean values.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Gets the boolean that a prototype method acts on. Boolean.prototype counts as false, and any
// other receiver that is not a boolean throws a TypeError naming the method.
bool Self(Machine& m, const Value& self, const char* method) {
    if (!self.IsBool()) {
        // Boolean.prototype itself stands for false.
        if (self.IsObject() && self.AsObject() == m.booleanClass()->prototype()) return false;
        m.Throw(ErrorType::TypeError, 1004, {AsciiToUtf16(method)});
    }
    return self.AsBool();
}

Value ToString(Machine& m, const Value& self, Args) {
    // Returns one of the two strings held in the machine's name table instead of building a new
    // string on each call.
    return Value::Str(Self(m, self, "Boolean.prototype.toString") ? m.names().trueStr : m.names().falseStr);
}

Value ValueOf(Machine& m, const Value& self, Args) { return Value::Bool(Self(m, self, "Boolean.prototype.valueOf")); }

// Serves both new Boolean(x) and Boolean(x) called as a function. Both give a primitive boolean,
// made by the machine's truth conversion of the first argument.
Value Create(Machine&, const Value&, Args args) { return Value::Bool(Machine::ToBoolean(args[0])); }

}  // namespace

AVM2_NATIVES(boolean_class) {
    NativeClass c;
    c.qname = "Boolean";
    c.flags = kFinal;
    c.builtin = BuiltinType::Boolean;
    c.create = Create;
    c.call = Create;
    c.length = 1;
    c.members = {
        Method("toString", ToString, 0, kAS3 | kProto),
        Method("valueOf", ValueOf, 0, kAS3 | kProto),
    };
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
