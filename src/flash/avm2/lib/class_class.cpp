// Class: what every class object is; its prototype property.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

Value Prototype(Machine&, const Value& self, Args) {
    auto* c = self.IsObject() ? dynamic_cast<ClassObject*>(self.AsObject()) : nullptr;
    return c ? Value::Obj(c->prototype()) : Value::Null();
}

}  // namespace

AVM2_NATIVES(class_class) {
    NativeClass c;
    c.qname = "Class";
    c.flags = kDynamic | kFinal;
    c.members = {Getter("prototype", Prototype)};
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
