// Object: the root class and the prototype methods every object has.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace lib {

// An ArrayObject reports its element count directly. Any other value has its length property read
// and converted with ToUint32, so a length of 3.7 gives 3 and a length of -1 gives 4294967295.
uint32_t LengthOf(Machine& m, const Value& self) {
    if (self.IsObject())
        if (auto* a = dynamic_cast<ArrayObject*>(self.AsObject())) return a->length();
    return m.ToUint32(m.Get(self, m.names().length.get()));
}

namespace {
// This builds the public name, keyed by the index as a uint, that the index helpers below use when
// the value is not an ArrayObject or the array path does not apply.
PropName IndexName(Machine& m, uint32_t i) {
    PropName n;
    n.ns = m.publicNs();
    n.hasPublic = true;
    n.key = Value::UInt(i);
    return n;
}
}  // namespace

// When the public name is bound to a Var or Const trait, the value is written straight into that
// slot. This covers Const slots too, and the value is coerced to the slot's builtin type unless
// that type is Class, in which case it is stored as given. Any name without such a slot binding
// goes through m.Set instead.
void InitSlot(Machine& m, const Value& obj, std::string_view name, const Value& v) {
    Object* o = obj.AsObject();
    StringRef key = m.Str(name);
    const Binding* b = o->traits()->FindQ(key.get(), m.publicNs());
    if (b && (b->kind == BindingKind::Var || b->kind == BindingKind::Const)) {
        const SlotInfo& slot = o->traits()->slots[b->index];
        o->slots()[b->index] = slot.builtin == BuiltinType::Class ? v : m.CoerceTo(v, slot.builtin, nullptr);
        return;
    }
    m.Set(obj, name, v);
}

// For a dynamic array, an element that is present is returned at once, and a missing one falls
// through to the general lookup. A value found nowhere reads as a default Value.
Value GetIndex(Machine& m, const Value& self, uint32_t i) {
    PropName n = IndexName(m, i);
    if (self.IsObject())
        if (auto* a = dynamic_cast<ArrayObject*>(self.AsObject())) {
            // A sealed subclass's elements cannot be read by name: fail as the script's read does.
            if (!a->traits()->dynamic) return m.GetProperty(self, n);
            if (a->Has(i)) return a->At(i);
        }
    Value out;
    if (m.TryGetProperty(self, n, out)) return out;
    return Value();
}

// Dynamic arrays always take element writes. Sealed subclasses take them only in movies older than
// kSealedArraysRefuseElementsSince.
bool ArrayTakesElements(Machine& m, ArrayObject* a) { return a->traits()->dynamic || m.swfVersion < kSealedArraysRefuseElementsSince; }

// Only an element that is present short-circuits here. A hole, or a non-array value, is answered
// by the general HasProperty with the public index name.
bool HasIndex(Machine& m, const Value& self, uint32_t i) {
    if (self.IsObject())
        if (auto* a = dynamic_cast<ArrayObject*>(self.AsObject())) {
            if (a->Has(i)) return true;
        }
    PropName n = IndexName(m, i);
    return m.HasProperty(self, n);
}

// A sealed array in a newer movie skips Put and goes through SetProperty, so the write behaves as
// the same write from script would.
void SetIndex(Machine& m, const Value& self, uint32_t i, const Value& v) {
    if (self.IsObject())
        if (auto* a = dynamic_cast<ArrayObject*>(self.AsObject()); a && ArrayTakesElements(m, a)) {
            a->Put(m, i, v);
            return;
        }
    PropName n = IndexName(m, i);
    m.SetProperty(self, n, v);
}

// Arrays drop the element through Remove whether or not they are sealed. Every other value deletes
// the public index name.
void DeleteIndex(Machine& m, const Value& self, uint32_t i) {
    if (self.IsObject())
        if (auto* a = dynamic_cast<ArrayObject*>(self.AsObject())) {
            a->Remove(i);
            return;
        }
    PropName n = IndexName(m, i);
    m.DeleteProperty(self, n);
}

// Arrays resize through their own SetLength. Any other value gets a uint length property written
// through m.Set.
void SetLength(Machine& m, const Value& self, uint32_t length) {
    if (self.IsObject())
        if (auto* a = dynamic_cast<ArrayObject*>(self.AsObject())) {
            a->SetLength(m, length);
            return;
        }
    m.Set(self, "length", Value::UInt(length));
}

// The callback receives exactly three arguments, in this order: the element, the index as a uint,
// and the array.
Value CallBack(Machine& m, const Value& f, const Value& thisObject, const Value& element, uint32_t index,
               const Value& array) {
    Value args[3] = {element, Value::UInt(index), array};
    // A method closure keeps its own this; a plain function gets thisObject.
    return m.Call(f, thisObject, Args(args, 3));
}

}  // namespace lib

namespace {

using namespace lib;

// The name argument of hasOwnProperty and friends as a public name.
struct NameArg {
    StringRef text;
    PropName n;
    NameArg(Machine& m, const Value& v) {
        text = m.ToString(v);
        n = m.Public(text.get());
        n.key = v.IsNumber() ? v : Value::Str(text);
    }
};

// Null and undefined own nothing. A trait on the value's type counts as owned, except that a
// Method binding counts only when self is an object, so a primitive never owns its class's
// methods. After that, only an object's dynamic properties are checked.
Value HasOwnProperty(Machine& m, const Value& self, Args args) {
    if (self.IsNullish()) return Value::Bool(false);
    NameArg a(m, args[0]);
    Traits* t = m.TraitsOf(self);
    if (t && t->Find(a.n)) {
        // Accessors and slots are the object's own; methods live on the class.
        const Binding* b = t->Find(a.n);
        return Value::Bool(b->kind != BindingKind::Method || self.IsObject());
    }
    if (!self.IsObject()) return Value::Bool(false);
    return Value::Bool(self.AsObject()->HasDynamic(m, a.n));
}

// Only the object's own IsEnumerable decides the answer, and a primitive always gives false.
Value PropertyIsEnumerable(Machine& m, const Value& self, Args args) {
    if (!self.IsObject()) return Value::Bool(false);
    NameArg a(m, args[0]);
    return Value::Bool(self.AsObject()->IsEnumerable(m, a.n));
}

Value SetPropertyIsEnumerable(Machine& m, const Value& self, Args args) {
    if (!self.IsObject()) return Value();
    NameArg a(m, args[0]);
    // Fixed traits are never enumerable, and asking changes nothing.
    if (self.AsObject()->traits()->Find(a.n)) return Value();
    self.AsObject()->SetEnumerable(m, a.n, Machine::ToBoolean(args[1]));
    return Value();
}

// The walk starts at the argument's prototype, not at the argument itself, so o.isPrototypeOf(o)
// is false unless o appears further up its own chain. The walk stops after 10000 links, so a chain
// that loops ends with false.
Value IsPrototypeOf(Machine& m, const Value& self, Args args) {
    if (!self.IsObject() || args[0].IsNullish()) return Value::Bool(false);
    int hops = 0;
    for (Object* p = m.PrototypeOf(args[0]); p && hops < 10000; p = p->proto(), ++hops)
        if (p == self.AsObject()) return Value::Bool(true);
    return Value::Bool(false);
}

// The cases are tried in a fixed order: class objects, then classless objects named by their
// traits, then functions, then null and undefined, and finally the class name. For example, a
// plain function whose method index is 7 gives "[object Function-7]", while a method closure falls
// through to its class name.
Value ObjectToString(Machine& m, const Value& self, Args) {
    if (self.IsObject()) {
        Object* o = self.AsObject();
        if (o->traits()->isClassTraits) return Str(m, u"[class " + m.ClassName(o->classObject()) + u"]");
        // Objects without a class (script globals, activations) show their traits' name.
        if (!o->classObject() && o->traits()->name) return Str(m, u"[object " + o->traits()->name->text() + u"]");
        // A function is an instance of its own class, named after its method; the
        // reference player writes that name, which scripts look for.
        auto* fn = dynamic_cast<FunctionObject*>(o);
        if (fn && fn->method() && !fn->IsMethodClosure())
            return Str(m, u"[object Function-" + IntToText(fn->method()->index) + u"]");
    }
    // Null and undefined give "[object null]" and "[object undefined]" from their own ToString
    // text.
    if (self.IsNullish()) return Str(m, u"[object " + m.ToString(self)->text() + u"]");
    return Str(m, u"[object " + m.ClassName(m.ClassOf(self)) + u"]");
}

Value ValueOf(Machine&, const Value& self, Args) { return self; }

// Object(x) returns x itself for any value that is not null or undefined, primitives included,
// without making a new object. With no argument, or a nullish one, it makes a new empty object.
Value CreateObject(Machine& m, const Value&, Args args) {
    if (args.size() > 0 && !args[0].IsNullish()) return args[0];
    return Value::Obj(m.NewObject());
}

Value One(Machine&) { return Value::Int(1); }

}  // namespace

// Object is registered with no base class and with the dynamic flag. Its prototype methods include
// three that are also AS3 methods typed to return Boolean, and it has a static length of 1.
AVM2_NATIVES(object_class) {
    NativeClass c;
    c.qname = "Object";
    c.base = nullptr;
    c.flags = kDynamic;
    c.builtin = BuiltinType::Object;
    c.create = CreateObject;
    c.call = CreateObject;
    c.length = 1;
    c.members = {
        Returns(Method("hasOwnProperty", HasOwnProperty, 1, kAS3 | kProto), "Boolean"),
        Returns(Method("propertyIsEnumerable", PropertyIsEnumerable, 1, kAS3 | kProto), "Boolean"),
        Returns(Method("isPrototypeOf", IsPrototypeOf, 1, kAS3 | kProto), "Boolean"),
        Method("setPropertyIsEnumerable", SetPropertyIsEnumerable, 2, kProto),
        Method("toString", ObjectToString, 0, kProto),
        Method("toLocaleString", ObjectToString, 0, kProto),
        Method("valueOf", ValueOf, 0, kProto),
        Constant("length", One),
    };
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
