// Property access by multiname: traits first (slots, methods, accessors), then the
// object's dynamic properties, then its prototypes'; calls and construction.
#include "flash/avm2/vm/abc_unit.h"
#include "flash/avm2/vm/array_object.h"
#include "flash/avm2/vm/machine.h"
#include "flash/avm2/vm/number_text.h"

namespace flash::avm2 {

namespace {

// Callers reach this only after IsNullish, so obj is null or undefined, and the two cases get
// different error codes.
[[noreturn]] void ThrowNullAccess(Machine& m, const Value& obj) {
    m.Throw(ErrorType::TypeError, obj.IsNull() ? 1009 : 1010);
}

}  // namespace

// A name in the single public namespace, as used by the native helpers at the end of this file.
PropName Machine::Public(String* name) {
    PropName n;
    n.name = name;
    n.ns = publicNs_;
    n.hasPublic = true;
    return n;
}

// A runtime key (no static name) is converted once and cached in n.keyString; callers run this
// before NameOf so error messages show the key's text rather than "*".
String* Machine::KeyString(PropName& n) {
    if (n.name) return n.name;
    if (!n.keyString) {
        n.keyString = ToString(n.key);
    }
    return n.keyString.get();
}

// The namespace shown is the one a trait lookup found or, failing that, n.ns, and only when the
// name carries no namespace set. A non-empty URI of a public or package-internal namespace is
// prefixed, e.g. "flash.display" and "x" give "flash.display::x"; any other namespace gives just
// "x".
std::u16string Machine::NameOf(const PropName& n, Namespace* found) {
    std::u16string local = n.name ? n.name->text() : (n.keyString ? n.keyString->text() : u"*");
    Namespace* ns = found ? found : n.nss ? nullptr : n.ns;
    if (ns && ns->uri() && !ns->uri()->empty() && (ns->type() == NsType::Public || ns->type() == NsType::PackageInternal)) return ns->uri()->text() + u"::" + local;
    return local;
}

// Slots are read by index from self's slot vector, and a primitive self gives undefined. Each read
// of a method makes a new closure bound to self, and a getter is invoked with no arguments.
// Setter-only and None bindings read as undefined.
Value Machine::GetBinding(const Value& self, Traits* traits, const Binding& b) {
    switch (b.kind) {
    case BindingKind::Var:
    case BindingKind::Const:
        if (!self.IsObject()) return Value();
        return self.AsObject()->slots()[b.index];
    case BindingKind::Method: {
        MethodInfo* mi = traits->vtable[b.index];
        Ref<FunctionObject> f = NewFunction(mi, mi->scope.get());
        f->Bind(self);
        return Value::Obj(f);
    }
    case BindingKind::Getter:
    case BindingKind::GetSet: {
        MethodInfo* mi = traits->vtable[b.index];
        return Invoke(mi, mi->scope.get(), self, Args());
    }
    case BindingKind::Setter:
    case BindingKind::None: break;
    }
    return Value();
}

// Only each prototype's own dynamic table is asked, and the first hit wins; the 10000-hop cap ends
// the walk on a cyclic chain with found false.
Value Machine::GetFromPrototypes(Object* proto, PropName& n, bool& found) {
    Value out;
    for (int hops = 0; proto && hops < 10000; proto = proto->proto(), ++hops) {
        if (proto->GetDynamic(*this, n, out)) {
            found = true;
            return out;
        }
    }
    found = false;
    return Value();
}

bool Machine::TryGetProperty(const Value& obj, PropName& n, Value& out) {
    if (obj.IsNullish()) ThrowNullAccess(*this, obj);
    Traits* t = TraitsOf(obj);
    // Numeric names (array indices) are never traits; the names of XML values are its children.
    if (n.name && !t->typeofXml) {
        if (const Binding* b = t->Find(n)) {
            // A name with only a setter cannot be read, so this is an error rather than undefined.
            if (b->kind == BindingKind::Setter)
                Throw(ErrorType::ReferenceError, 1077, {NameOf(n), ClassName(ClassOf(obj), true, true)});
            out = GetBinding(obj, t, *b);
            return true;
        }
    }
    if (obj.IsObject() && obj.AsObject()->GetDynamic(*this, n, out)) return true;
    bool found = false;
    // Primitives reach their class's prototype through PrototypeOf, so e.g. a method added to a
    // String prototype is found for a string value.
    out = GetFromPrototypes(PrototypeOf(obj), n, found);
    // The built-ins' global makes its definitions on first use.
    if (!found && obj.IsObject() && obj.AsObject() == builtins_.get() && builtinTraits_->Find(n) == nullptr &&
        FindBuiltin(n) && builtinTraits_->Find(n))
        return TryGetProperty(obj, n, out);
    return found;
}

Value Machine::GetProperty(const Value& obj, PropName& n) {
    Value out;
    if (TryGetProperty(obj, n, out)) return out;
    // Reading a name nobody has is an error on sealed objects, undefined on dynamic ones.
    if (obj.IsObject() && (obj.AsObject()->traits()->dynamic || obj.AsObject() == builtins_.get())) return Value();
    // Fills keyString so the error below names a runtime key.
    KeyString(n);
    // On a class object the error names the class itself rather than ClassOf(obj).
    ClassObject* c = obj.IsObject() && obj.AsObject()->traits()->isClassTraits ? obj.AsObject()->classObject() : ClassOf(obj);
    Throw(ErrorType::ReferenceError, 1069, {NameOf(n), ClassName(c, true, true)});
}

void Machine::SetProperty(const Value& obj, PropName& n, const Value& v, bool init) {
    if (obj.IsNullish()) ThrowNullAccess(*this, obj);
    Traits* t = TraitsOf(obj);
    if (n.name && !t->typeofXml) {
        if (const Binding* b = t->Find(n)) {
            switch (b->kind) {
            case BindingKind::Const:
                // init lets an initialiser store a const once; any other write to it is an error.
                if (!init)
                    Throw(ErrorType::ReferenceError, 1074, {NameOf(n, t->FindNs(n)), ClassName(ClassOf(obj), true, true)});
                [[fallthrough]];
            case BindingKind::Var: {
                // A primitive with a Var or Const trait has no slots; it breaks out, SetDynamic is
                // skipped and the error below is thrown.
                if (!obj.IsObject()) break;
                SlotInfo& s = t->slots[b->index];
                // A slot's declared type is resolved on its first write and cached in SlotInfo,
                // and the value is coerced to that type on every store.
                if (!s.typeResolved) {
                    s.type = s.typeName ? ResolveType(s.typeName, s.unit) : nullptr;
                    s.builtin = s.type ? s.type->builtin : BuiltinType::Any;
                    s.typeResolved = true;
                }
                obj.AsObject()->slots()[b->index] = CoerceTo(v, s.builtin, s.type);
                return;
            }
            case BindingKind::Method:
                Throw(ErrorType::ReferenceError, 1037, {NameOf(n), ClassName(ClassOf(obj), true, true)});
            case BindingKind::Getter:
                Throw(ErrorType::ReferenceError, 1074, {NameOf(n, t->FindNs(n)), ClassName(ClassOf(obj), true, true)});
            case BindingKind::Setter:
            case BindingKind::GetSet: {
                // The setter has its own vtable index, so a GetSet binding writes through
                // b->setter, not b->index.
                MethodInfo* mi = t->vtable[b->setter];
                Invoke(mi, mi->scope.get(), obj, Args(&v, 1));
                return;
            }
            case BindingKind::None: break;
            }
        }
    }
    if (obj.IsObject() && obj.AsObject()->SetDynamic(*this, n, v)) return;
    KeyString(n);
    Throw(ErrorType::ReferenceError, 1056, {NameOf(n), ClassName(ClassOf(obj), true, true)});
}

bool Machine::HasProperty(const Value& obj, PropName& n) {
    if (obj.IsNullish()) ThrowNullAccess(*this, obj);
    Traits* t = TraitsOf(obj);
    if (n.name && !t->typeofXml && t->Find(n)) return true;
    if (obj.IsObject() && obj.AsObject()->HasDynamic(*this, n)) return true;
    // Unlike reads, the prototype walk here has no hop limit.
    for (Object* p = PrototypeOf(obj); p; p = p->proto())
        if (p->HasDynamic(*this, n)) return true;
    return false;
}

bool Machine::DeleteProperty(const Value& obj, PropName& n) {
    if (obj.IsNullish()) ThrowNullAccess(*this, obj);
    // delete x[list] with an XMLList for a name (delete x.(filter)) is refused outright.
    if (!n.name && n.key.IsObject() && n.key.AsObject()->traits()->typeofXml) {
        std::u16string type = ClassName(ClassOf(n.key));
        if (type == u"XMLList") Throw(ErrorType::TypeError, 1119, {type});
    }
    // A primitive has no deletable properties: a trait name is an error, anything else reports
    // success.
    if (!obj.IsObject()) {
        if (n.name && TraitsOf(obj)->Find(n))
            Throw(ErrorType::ReferenceError, 1120, {NameOf(n), ClassName(ClassOf(obj), true, true)});
        return true;
    }
    Traits* t = obj.AsObject()->traits();
    // Fixed properties cannot be deleted: quietly on dynamic objects, an error on sealed ones.
    if (n.name && !t->typeofXml && t->Find(n)) {
        // A fixed property on a dynamic object is refused quietly with false.
        if (t->dynamic) return false;
        Throw(ErrorType::ReferenceError, 1120, {NameOf(n, t->FindNs(n)), ClassName(ClassOf(obj), true, true)});
    }
    return obj.AsObject()->DeleteDynamic(*this, n);
}

Value Machine::CallProperty(const Value& obj, PropName& n, Args args, bool useNullThis) {
    if (obj.IsNullish()) ThrowNullAccess(*this, obj);
    Traits* t = TraitsOf(obj);
    if (n.name) {
        if (const Binding* b = t->Find(n)) {
            // A method trait is invoked directly with obj as this, so no closure is made, unlike a
            // read of the same name.
            if (b->kind == BindingKind::Method) {
                MethodInfo* mi = t->vtable[b->index];
                return Invoke(mi, mi->scope.get(), obj, args);
            }
            // Any other trait (slot or getter) is read first and then called; useNullThis passes
            // null as this instead of obj.
            Value fn = GetBinding(obj, t, *b);
            if (!fn.IsObject() || !fn.AsObject()->IsCallable()) Throw(ErrorType::TypeError, 1006, {NameOf(n)});
            return Call(fn, useNullThis ? Value::Null() : obj, args);
        }
    }
    Value fn;
    bool found = false;
    // A call on an XML value finds the methods of its prototype before its children.
    if (t->typeofXml) {
        fn = GetFromPrototypes(PrototypeOf(obj), n, found);
        found = found && fn.IsObject() && fn.AsObject()->IsCallable();
        // Else simple content answers to the String methods of its text.
        if (!found) {
            // hasSimpleContent is found on the prototypes and called on obj; only when it returns
            // true is the name looked up on the String prototype and called with the XML's string
            // value as this.
            bool simple = false;
            StringRef test = Str("hasSimpleContent");
            PropName tn = Public(test.get());
            Value hasSimple = GetFromPrototypes(PrototypeOf(obj), tn, simple);
            simple = simple && ToBoolean(Call(hasSimple, obj, Args()));
            if (simple) fn = GetFromPrototypes(stringClass()->prototype(), n, found);
            if (found && fn.IsObject() && fn.AsObject()->IsCallable()) return Call(fn, Value::Str(ToString(obj)), args);
            // Reset so the Proxy hook, own dynamic and prototype searches below all run.
            found = false;
        }
    }
    if (!found && obj.IsObject()) {
        Value out;
        // The object may answer the call itself; this is tried before its own dynamic table is
        // read.
        if (obj.AsObject()->CallDynamic(*this, n, args, out)) return out;
    }
    if (!found) found = obj.IsObject() && obj.AsObject()->GetDynamic(*this, n, fn);
    if (!found) fn = GetFromPrototypes(PrototypeOf(obj), n, found);
    KeyString(n);
    // A name a sealed object does not have is a missing property, not a bad function.
    if (!found && !(obj.IsObject() && obj.AsObject()->traits()->dynamic)) {
        ClassObject* c = obj.IsObject() && obj.AsObject()->traits()->isClassTraits ? obj.AsObject()->classObject()
                                                                                   : ClassOf(obj);
        Throw(ErrorType::ReferenceError, 1069, {NameOf(n), ClassName(c, true, true)});
    }
    // A dynamic object without the name, or a found value that is not a function, both end here.
    if (!found || !fn.IsObject() || !fn.AsObject()->IsCallable()) Throw(ErrorType::TypeError, 1006, {NameOf(n)});
    return Call(fn, useNullThis ? Value::Null() : obj, args);
}

Value Machine::ConstructProperty(const Value& obj, PropName& n, Args args) {
    Value ctor;
    // A primitive's missing property is no constructor, not a missing property; a
    // namespace counts as a primitive here.
    bool primitive = !obj.IsNullish() && (!obj.IsObject() || dynamic_cast<NamespaceObject*>(obj.AsObject()));
    // A primitive goes through TryGetProperty so a missing name gives 1007 rather than the
    // sealed-object ReferenceError of GetProperty.
    if (!primitive) ctor = GetProperty(obj, n);
    else if (!TryGetProperty(obj, n, ctor)) Throw(ErrorType::TypeError, 1007);
    // Up to version 10 a named object that is no function, or nothing at all, is no
    // constructor and the error names it; later movies and named primitives get the
    // generic error.
    bool callable = ctor.IsObject() && ctor.AsObject()->IsCallable();
    // E.g. with ctor undefined, swfVersion 10 throws 1115 naming the property, while 11 falls
    // through to 1007 below.
    if (!callable && swfVersion <= 10 && (ctor.IsObject() || ctor.IsNullish()))
        Throw(ErrorType::TypeError, 1115, {NameOf(n)});
    if (!ctor.IsObject()) Throw(ErrorType::TypeError, 1007);
    return ctor.AsObject()->Construct(*this, args);
}

Value Machine::Call(const Value& fn, const Value& self, Args args) {
    // No property name is known here, so the error names just "value".
    if (!fn.IsObject() || !fn.AsObject()->IsCallable()) Throw(ErrorType::TypeError, 1006, {u"value"});
    return fn.AsObject()->Call(*this, self, args);
}

Value Machine::Construct(const Value& ctor, Args args) {
    if (!ctor.IsObject()) Throw(ErrorType::TypeError, 1007);
    return ctor.AsObject()->Construct(*this, args);
}

Value Machine::Get(const Value& obj, std::string_view name) {
    StringRef s = Str(name);
    return Get(obj, s.get());
}

// A missing name gives undefined rather than an error, but null or undefined obj still throws in
// TryGetProperty.
Value Machine::Get(const Value& obj, String* name) {
    PropName n = Public(name);
    Value out;
    if (TryGetProperty(obj, n, out)) return out;
    return Value();
}

void Machine::Set(const Value& obj, std::string_view name, const Value& v) {
    StringRef s = Str(name);
    PropName n = Public(s.get());
    // init stays false, so writing a const through this helper throws.
    SetProperty(obj, n, v);
}

Value Machine::CallMethod(const Value& obj, std::string_view name, Args args) {
    StringRef s = Str(name);
    PropName n = Public(s.get());
    // Goes through the full CallProperty order, with obj as this.
    return CallProperty(obj, n, args);
}

}  // namespace flash::avm2
