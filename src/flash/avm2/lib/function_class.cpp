// Function: closures and methods as values; call, apply, length, prototype.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Resolves the receiver as a FunctionObject through m.This; the text passed in names the member
// being used, as in "Function/prototype".
FunctionObject* Self(Machine& m, const Value& self, const char* method) { return m.This<FunctionObject>(self, method); }

Value GetPrototype(Machine& m, const Value& self, Args) {
    FunctionObject* f = Self(m, self, "Function/prototype");
    // Prototype may give null, which reads back as undefined rather than null.
    Object* p = f->Prototype(m);
    return p ? Value::Obj(p) : Value();
}

Value SetPrototype(Machine& m, const Value& self, Args args) {
    FunctionObject* f = Self(m, self, "Function/prototype");
    // Any argument that is not an object, null and numbers included, leaves the function with no
    // prototype.
    f->SetPrototype(args[0].IsObject() ? args[0].AsObject() : nullptr);
    return Value();
}

Value Length(Machine& m, const Value& self, Args) {
    FunctionObject* f = Self(m, self, "Function/length");
    // The declared parameter count, whatever number of arguments a call actually passes.
    return Value::UInt(f->method()->paramCount);
}

Value CallMethod(Machine& m, const Value& self, Args args) {
    // args[0] becomes the receiver and the remaining arguments pass on unchanged; a receiver that
    // cannot be called throws TypeError 1006 naming "call".
    if (!self.IsObject() || !self.AsObject()->IsCallable()) m.Throw(ErrorType::TypeError, 1006, {u"call"});
    return m.Call(self, args[0], args.From(1));
}

Value ApplyMethod(Machine& m, const Value& self, Args args) {
    if (!self.IsObject() || !self.AsObject()->IsCallable()) m.Throw(ErrorType::TypeError, 1006, {u"apply"});
    std::vector<Value> list;
    // A missing, null or undefined second argument calls with no arguments; any other value must
    // be an Array, else TypeError 1116.
    if (args.size() > 1 && !args[1].IsNullish()) {
        auto* a = args[1].IsObject() ? dynamic_cast<ArrayObject*>(args[1].AsObject()) : nullptr;
        if (!a) m.Throw(ErrorType::TypeError, 1116);
        list = a->Elements();
    }
    return m.Call(self, args[0], Args(list));
}

// Every function prints this same text, whatever its body.
Value ToString(Machine& m, const Value&, Args) { return Ascii(m, "function Function() {}"); }

Value Empty(Machine&, const Value&, Args) { return Value(); }

Value Create(Machine& m, const Value&, Args args) {
    // No source text is compiled: any argument throws EvalError 1066, and no arguments give a new
    // function that returns undefined. Both new Function() and Function() come here.
    if (args.size() > 0) m.Throw(ErrorType::EvalError, 1066);
    return Value::Obj(m.NewNativeFunction(Empty, "", 0));
}

void Setup(Machine& m, ClassObject& cls) {
    // Function.prototype is itself a function that does nothing.
    Ref<FunctionObject> proto = m.NewNativeFunction(Empty, "", 0);
    proto->SetProto(m.objectPrototype());
    // Holds the old prototype alive after SetPrototype replaces it, so its constructor property
    // can still be read and copied, non-enumerable, onto the new one.
    Ref<Object> old(cls.prototype());
    cls.SetPrototype(proto.get());
    PropName cn = m.Public(m.names().constructor.get());
    Value ctor;
    if (old && old->GetDynamic(m, cn, ctor)) {
        proto->SetDynamic(m, cn, ctor);
        proto->SetEnumerable(m, cn, false);
    }
}

}  // namespace

AVM2_NATIVES(function_class) {
    NativeClass c;
    c.qname = "Function";
    c.flags = kDynamic;
    c.create = Create;
    c.call = Create;
    c.length = 1;
    c.setup = Setup;
    c.members = {
        Getter("prototype", GetPrototype),
        Setter("prototype", SetPrototype),
        Getter("length", Length),
        Method("call", CallMethod, 1, kAS3 | kProto),
        Method("apply", ApplyMethod, 2, kAS3 | kProto),
        Method("toString", ToString, 0, kProto),
        Method("toLocaleString", ToString, 0, kProto),
    };
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
