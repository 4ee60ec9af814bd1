// What a movie reaches of sound and of the page around it. The player plays no sound and
// has no page: SoundTransform keeps its numbers, and ExternalInterface says it is not
// available, as the stand-alone reference player does.
#include <cmath>

#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

Value Zero(Machine&) { return Value::Int(0); }
Value One(Machine&) { return Value::Int(1); }
Value Null(Machine&) { return Value::Null(); }
Value False(Machine&) { return Value::Bool(false); }

double Num(Machine& m, const Value& self, const char* name) { return m.ToNumber(m.Get(self, name)); }

// Panning sets the channels' own levels: the side panned away from falls to the square
// root of what is left of it.
void SetPan(Machine& m, const Value& self, double pan) {
    m.Set(self, "leftToLeft", Value::Number(std::sqrt(1 - pan)));
    m.Set(self, "rightToRight", Value::Number(std::sqrt(1 + pan)));
    m.Set(self, "leftToRight", Value::Int(0));
    m.Set(self, "rightToLeft", Value::Int(0));
}

Value ConstructTransform(Machine& m, const Value& self, Args args) {
    m.Set(self, "volume", Value::Number(args.size() > 0 ? m.ToNumber(args[0]) : 1));
    SetPan(m, self, args.size() > 1 ? m.ToNumber(args[1]) : 0);
    return Value();
}

Value GetPan(Machine& m, const Value& self, Args) {
    // Channels mixed across have no single pan.
    if (Num(m, self, "leftToRight") != 0 || Num(m, self, "rightToLeft") != 0) return Value::Int(0);
    double left = Num(m, self, "leftToLeft");
    return Value::Number(1 - left * left);
}

Value PutPan(Machine& m, const Value& self, Args args) {
    SetPan(m, self, args.size() > 0 ? m.ToNumber(args[0]) : 0);
    return Value();
}

[[noreturn]] Value Unavailable(Machine& m, const Value&, Args) { m.Throw(ErrorType::Error, 2067); }

}  // namespace

AVM2_NATIVES(media_classes) {
    NativeClass t;
    t.qname = "flash.media::SoundTransform";
    t.flags = kFinal;
    t.construct = ConstructTransform;
    t.length = 2;
    t.members = {
        Variable("volume", One, BuiltinType::Number),      Variable("leftToLeft", One, BuiltinType::Number),
        Variable("leftToRight", Zero, BuiltinType::Number), Variable("rightToLeft", Zero, BuiltinType::Number),
        Variable("rightToRight", One, BuiltinType::Number), Getter("pan", GetPan),
        Setter("pan", PutPan),
    };
    registry.Add(std::move(t));

    NativeClass e;
    e.qname = "flash.external::ExternalInterface";
    e.flags = kFinal | kAbstract;
    e.members = {
        Constant("available", False),
        Constant("objectID", Null),
        Variable("marshallExceptions", False, BuiltinType::Boolean, kStatic),
        Method("call", Unavailable, 1, kStatic),
        Method("addCallback", Unavailable, 2, kStatic),
    };
    registry.Add(std::move(e));
}

}  // namespace flash::avm2
