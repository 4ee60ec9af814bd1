// Class: what every class object is; its prototype property.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

// Gives the prototype of a class object and null for any other receiver, without throwing.
Value Prototype(Machine&, const Value& self, Args) {
    auto* c = self.IsObject() ? dynamic_cast<ClassObject*>(self.AsObject()) : nullptr;
    return c ? Value::Obj(c->prototype()) : Value::Null();
}

}  // namespace

AVM2_NATIVES(class_class) {
    NativeClass c;
    c.qname = "Class";
    c.flags = kDynamic | kFinal;
    // Constructing through Class always throws a TypeError whose argument is the receiver's class
    // name with "$" appended.
    c.create = [](Machine& m, const Value& cls, Args) -> Value {
        m.Throw(ErrorType::TypeError, 1115, {m.ClassName(cls.AsObject()->classObject(), false) + u"$"});
    };
    c.members = {Getter("prototype", Prototype),
                 Returns(Constant("length", [](Machine&) { return Value::Int(1); }), "int")};
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
