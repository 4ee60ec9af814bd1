/*
 * Gives one loaded ABC file its runtime form inside a Machine. The constructor converts the
 * string, namespace, namespace-set, multiname and method tables once, in that order, since each
 * later table refers to earlier ones by index. CreateScripts then makes one global object per
 * script, and CreateClass makes a class object for an instance index each time it is asked; both
 * lay out slots and vtable entries through BuildTraits. MethodInfo entries are owned by methods_
 * and get their declaring class, static flag, role and scope filled in by these later steps, while
 * classes_ holds the newest class object per index.
 */
#include "flash/avm2/vm/abc_unit.h"

#include <algorithm>

#include "flash/avm2/vm/interpreter.h"
#include "flash/avm2/vm/machine.h"

namespace flash::avm2 {

namespace {

// Private, package-internal, protected and static-protected keep their own type; any other
// namespace kind is treated as public.
NsType TypeOf(NamespaceKind kind) {
    switch (kind) {
    case NamespaceKind::Private: return NsType::Private;
    case NamespaceKind::PackageInternal: return NsType::PackageInternal;
    case NamespaceKind::Protected: return NsType::Protected;
    case NamespaceKind::StaticProtected: return NsType::StaticProtected;
    default: return NsType::Public;
    }
}

bool IsAttribute(MultinameKind k) {
    // The kinds ending in A are the attribute forms of the names.
    return k == MultinameKind::QNameA || k == MultinameKind::RTQNameA || k == MultinameKind::RTQNameLA ||
           k == MultinameKind::MultinameA || k == MultinameKind::MultinameLA;
}

}  // namespace

MethodInfo::MethodInfo() = default;
MethodInfo::~MethodInfo() = default;

AbcUnit::AbcUnit(Machine& m, AbcFile file) : m_(m), file_(std::move(file)) {
    strings_.reserve(file_.strings.size());
    // Converted from UTF-8 once, so strings_ indices match the file's string pool.
    for (const std::string& s : file_.strings) strings_.push_back(String::FromUtf8(s));
    // Entry 0 stays null, so a namespace index of 0 reads as no namespace; ConstantValue turns it
    // into null.
    namespaces_.push_back(nullptr);
    for (size_t i = 1; i < file_.namespaces.size(); ++i) {
        const AbcNamespace& ns = file_.namespaces[i];
        NsType type = TypeOf(ns.kind);
        String* uri = strings_[ns.name].get();
        // A private namespace goes through Unique with its uri, every other kind through Get by
        // type and uri.
        namespaces_.push_back(type == NsType::Private ? m.namespaces().Unique(type, Ref<String>(uri))
                                                      : m.namespaces().Get(type, uri));
    }
    for (const std::vector<uint32_t>& set : file_.nsSets) {
        NsSet resolved;
        // Sets are stored in file order, so nsSets_ shares the file's indices.
        for (uint32_t i : set) resolved.push_back(namespaces_[i]);
        nsSets_.push_back(std::move(resolved));
    }
    Namespace* pub = m.publicNs();
    // Sized before the loop so the TypeName pointers taken below into multinames_ stay valid, even
    // for entries filled in later; entry 0 stays default-constructed.
    multinames_.resize(file_.multinames.size());
    for (size_t i = 1; i < file_.multinames.size(); ++i) {
        const AbcMultiname& a = file_.multinames[i];
        Multiname& mn = multinames_[i];
        mn.kind = static_cast<uint8_t>(a.kind);
        mn.attribute = IsAttribute(a.kind);
        switch (a.kind) {
        case MultinameKind::QName:
        case MultinameKind::QNameA:
            // A name index of 0 leaves the name null; a namespace index of 0 makes the QName match
            // any namespace.
            if (a.name) mn.name = strings_[a.name];
            if (a.ns) mn.ns = namespaces_[a.ns];
            else mn.anyNs = true;
            // hasPublic records whether a lookup by this name can reach the public namespace;
            // DefaultFor depends on it.
            mn.hasPublic = mn.anyNs || mn.ns.get() == pub;
            break;
        case MultinameKind::RTQName:
        case MultinameKind::RTQNameA:
            if (a.name) mn.name = strings_[a.name];
            // The namespace comes from the stack at run time; the L forms take the name from there
            // too.
            mn.runtimeNs = true;
            break;
        case MultinameKind::RTQNameL:
        case MultinameKind::RTQNameLA:
            mn.runtimeNs = true;
            mn.runtimeName = true;
            break;
        case MultinameKind::Multiname:
        case MultinameKind::MultinameA:
        case MultinameKind::MultinameL:
        case MultinameKind::MultinameLA:
            if (a.name) mn.name = strings_[a.name];
            mn.runtimeName = a.kind == MultinameKind::MultinameL || a.kind == MultinameKind::MultinameLA;
            mn.nsSet = nsSets_[a.nsSet];
            // A set that contains the public namespace makes hasPublic true.
            for (Namespace* ns : mn.nsSet)
                if (ns == pub) mn.hasPublic = true;
            break;
        case MultinameKind::TypeName:
            mn.typeBase = &multinames_[a.typeBase];
            for (uint32_t p : a.typeParams) mn.typeParams.push_back(&multinames_[p]);
            // A type application takes the pool's first string as its name, with its base and
            // parameters as pointers into multinames_.
            mn.name = strings_[0];
            break;
        }
    }
    for (uint32_t i = 0; i < file_.methods.size(); ++i) {
        const AbcMethod& am = file_.methods[i];
        auto mi = std::make_unique<MethodInfo>();
        mi->unit = this;
        mi->index = i;
        mi->abc = &am;
        // A negative body index means the method has no body here, so body stays nullptr.
        mi->body = am.body >= 0 ? &file_.bodies[am.body] : nullptr;
        mi->name = strings_[am.name];
        mi->paramCount = static_cast<uint32_t>(am.paramTypes.size());
        mi->optionalCount = static_cast<uint32_t>(am.optional.size());
        mi->flags = am.flags;
        for (uint32_t t : am.paramTypes) {
            ParamType p;
            // A parameter type index of 0 gives an untyped parameter with a null name.
            p.name = t ? &multinames_[t] : nullptr;
            mi->params.push_back(p);
        }
        if (am.returnType) mi->returnType.name = &multinames_[am.returnType];
        // Optional parameter defaults become values now, one per entry of am.optional.
        for (const AbcConstant& c : am.optional) mi->defaults.push_back(ConstantValue(c.kind, c.index));
        methods_.push_back(std::move(mi));
    }
    // Empty until CreateClass fills an index; ResolvePendingInterfaces skips the null entries.
    classes_.resize(file_.instances.size());
}

AbcUnit::~AbcUnit() = default;

// Every kind not listed is read as an index into namespaces_.
Value AbcUnit::ConstantValue(ConstantKind kind, uint32_t index) {
    switch (kind) {
    case ConstantKind::Undefined: return Value();
    case ConstantKind::Utf8: return Value::Str(strings_[index]);
    case ConstantKind::Int: return Value::Int(file_.ints[index]);
    case ConstantKind::UInt: return Value::UInt(file_.uints[index]);
    case ConstantKind::Double: return Value::Number(file_.doubles[index]);
    case ConstantKind::False: return Value::Bool(false);
    case ConstantKind::True: return Value::Bool(true);
    case ConstantKind::Null: return Value::Null();
    default: {
        Namespace* ns = namespaces_[index];
        if (!ns) return Value::Null();
        // A new NamespaceObject is made on every call, so two reads of one constant give two
        // objects.
        return Value::Obj(new NamespaceObject(m_, ns, nullptr));
    }
    }
}

namespace {

// The default of a slot without a value: what its type starts as.
Value DefaultFor(const Multiname* type, Namespace* pub) {
    // No type means untyped, starting undefined; a typed slot whose name is missing, whose name
    // cannot reach public, or which is a type application starts null. Example: a slot typed
    // Number with no value starts as NaN, one typed String starts null.
    if (!type || !type->name || !type->hasPublic || type->typeBase) return type ? Value::Null() : Value();
    std::u16string_view n = type->name->view();
    if (type->ns.get() != pub && !type->anyNs && type->nsSet.empty()) return Value::Null();
    if (n == u"int" || n == u"uint") return Value::Int(0);
    if (n == u"Number") return Value::Number(NAN);
    if (n == u"Boolean") return Value::Bool(false);
    if (n == u"*") return Value();
    return Value::Null();
}

BuiltinType BuiltinFor(const Multiname* type, Namespace* pub) {
    // Only an exact public QName counts here; a name matched through anyNs or a namespace set
    // gives Class, unlike in DefaultFor.
    if (!type || !type->name || type->typeBase || type->ns.get() != pub) return BuiltinType::Class;
    std::u16string_view n = type->name->view();
    if (n == u"int") return BuiltinType::Int;
    if (n == u"uint") return BuiltinType::UInt;
    if (n == u"Number") return BuiltinType::Number;
    if (n == u"Boolean") return BuiltinType::Boolean;
    if (n == u"String") return BuiltinType::String;
    return BuiltinType::Class;
}

}  // namespace

void AbcUnit::BuildTraits(Traits& traits, const std::vector<AbcTrait>& table, ClassObject* declaring, bool isStatic) {
    Namespace* pub = m_.publicNs();
    // Slots already present came from Inherit; ids at or below this count never reuse them.
    size_t inheritedSlots = traits.slots.size();
    for (const AbcTrait& t : table) {
        const Multiname& name = multinames_[t.name];
        String* local = name.name ? name.name.get() : strings_[0].get();
        Namespace* ns = name.ns ? name.ns.get() : pub;
        // Looked up before this trait is set, so it finds an inherited binding or one set by an
        // earlier trait of this table.
        const Binding* existing = traits.FindQ(local, ns);
        Binding b;
        switch (t.kind) {
        case TraitKind::Slot:
        case TraitKind::Const:
        case TraitKind::Class:
        case TraitKind::Function: {
            SlotInfo slot;
            slot.name = Ref<String>(local);
            slot.ns = ns;
            slot.unit = this;
            if (t.kind == TraitKind::Slot || t.kind == TraitKind::Const) {
                const Multiname* type = t.typeName ? &multinames_[t.typeName] : nullptr;
                slot.typeName = type;
                BuiltinType builtin = BuiltinFor(type, pub);
                // An untyped slot is Any and a builtin type is resolved now; a class-typed slot is
                // left unresolved for later.
                if (!type) {
                    slot.builtin = BuiltinType::Any;
                    slot.typeResolved = true;
                } else if (builtin != BuiltinType::Class) {
                    slot.builtin = builtin;
                    slot.typeResolved = true;
                }
                // A given value is coerced to the slot's builtin type; without one, DefaultFor
                // picks the start value.
                slot.initial = t.index ? m_.CoerceTo(ConstantValue(t.valueKind, t.index), slot.builtin, nullptr)
                                       : DefaultFor(type, pub);
                // A class-typed slot whose constant comes out undefined starts null instead.
                if (t.index && builtin == BuiltinType::Class && slot.initial.IsUndefined()) slot.initial = Value::Null();
            } else {
                // Class and Function traits start null; CreateScripts later fills Function slots
                // with a function object.
                slot.typeResolved = true;
                slot.initial = Value::Null();
            }
            uint32_t index;
            // A slot id is 1-based and used only past the inherited slots: with 2 inherited, id 5
            // becomes index 4 and the slots grow to 5, leaving indices 2 and 3 empty, while ids 0,
            // 1 and 2 are appended at the end.
            if (t.slotId > inheritedSlots && t.slotId <= 65536) {
                index = t.slotId - 1;
                if (index >= traits.slots.size()) traits.slots.resize(index + 1);
                // An id another trait of this table already took gets a fresh slot.
                if (traits.slots[index].name) index = static_cast<uint32_t>(traits.slots.size()), traits.slots.emplace_back();
            } else {
                index = static_cast<uint32_t>(traits.slots.size());
                traits.slots.emplace_back();
            }
            traits.slots[index] = std::move(slot);
            // Only Slot traits are writable vars; Const, Class and Function traits bind as Const.
            b.kind = t.kind == TraitKind::Slot ? BindingKind::Var : BindingKind::Const;
            b.index = index;
            break;
        }
        case TraitKind::Method:
        case TraitKind::Getter:
        case TraitKind::Setter: {
            MethodInfo* mi = methods_[t.index].get();
            mi->declaringClass = declaring;
            mi->isStatic = isStatic;
            mi->traitName = Ref<String>(local);
            mi->traitNs = ns;
            if (t.kind == TraitKind::Method) {
                mi->role = MethodInfo::Role::Method;
                b.kind = BindingKind::Method;
                // An override reuses the base's vtable index, so calls made through that index
                // reach the new method.
                if (existing && existing->kind == BindingKind::Method) {
                    b.index = existing->index;
                    traits.vtable[b.index] = mi;
                } else {
                    b.index = static_cast<uint32_t>(traits.vtable.size());
                    traits.vtable.push_back(mi);
                }
            } else {
                bool getter = t.kind == TraitKind::Getter;
                mi->role = getter ? MethodInfo::Role::Getter : MethodInfo::Role::Setter;
                // Copying the existing binding keeps the other half of an accessor pair: if the
                // base has a getter at vtable 3 and this table adds only a setter, the setter is
                // appended, b keeps index 3, and the kind becomes GetSet.
                if (existing && (existing->HasGetter() || existing->HasSetter())) b = *existing;
                uint32_t index = static_cast<uint32_t>(traits.vtable.size());
                // An override of an accessor takes its base's vtable entry.
                if (existing && getter && existing->HasGetter()) index = existing->index;
                else if (existing && !getter && existing->HasSetter()) index = existing->setter;
                if (index == traits.vtable.size()) traits.vtable.push_back(mi);
                else traits.vtable[index] = mi;
                if (getter) {
                    b.index = index;
                    b.kind = b.HasSetter() ? BindingKind::GetSet : BindingKind::Getter;
                } else {
                    b.setter = index;
                    b.kind = b.HasGetter() ? BindingKind::GetSet : BindingKind::Setter;
                }
            }
            break;
        }
        }
        // Replaces any binding the name had under this namespace.
        traits.Set(local, ns, b);
    }
    // Slots an id skipped stay empty; give them a name-less undefined.
    for (SlotInfo& s : traits.slots)
        if (!s.name) s.typeResolved = true;
}

void AbcUnit::CreateScripts() {
    for (const AbcScript& script : file_.scripts) {
        auto traits = std::make_unique<Traits>();
        // A script's global is dynamic and named "global"; the global object itself owns these
        // traits.
        traits->name = String::FromAscii("global");
        traits->dynamic = true;
        BuildTraits(*traits, script.traits, nullptr, false);
        Ref<ScriptObject> global(new ScriptObject(m_, traits.get(), m_.objectPrototype()));
        global->ownTraits = std::move(traits);
        global->init = methods_[script.init].get();
        global->init->role = MethodInfo::Role::ScriptInit;
        // Methods and functions defined at package level close over their script's global.
        Ref<ScopeChain> chain(new ScopeChain(m_.heap()));
        chain->entries.push_back({Value::Obj(global), false});
        for (const AbcTrait& t : script.traits) {
            if (t.kind == TraitKind::Method || t.kind == TraitKind::Getter || t.kind == TraitKind::Setter)
                methods_[t.index]->scope = chain;
        }
        Traits* gt = global->traits();
        for (const AbcTrait& t : script.traits) {
            if (t.kind != TraitKind::Function) continue;
            const Multiname& name = multinames_[t.name];
            // Looked up with the same public fallback BuildTraits used, so the binding it made is
            // found.
            const Binding* b = gt->FindQ(name.name.get(), name.ns ? name.ns.get() : m_.publicNs());
            // Function slots get their closures only now, once the chain exists.
            if (b) global->slots()[b->index] = Value::Obj(m_.NewFunction(methods_[t.index].get(), chain.get()));
        }
        scripts_.push_back(std::move(global));
    }
}

ClassObject* AbcUnit::CreateClass(uint32_t index, ClassObject* base, ScopeChain* scope) {
    const AbcInstance& inst = file_.instances[index];
    const AbcClass& cls = file_.classes[index];
    const Multiname& name = multinames_[inst.name];
    // newclass may run again for a class (the reference makes a new class object each
    // time); bounded, since every class made keeps its traits for the machine's life.
    if (classes_[index] && ++remade_ > kMaxRemade) m_.Throw(ErrorType::Error, 1000);
    if (base) {
        // A final base fails with VerifyError 1103, and an interface used as a base with 1110.
        if (base->instanceTraits()->isFinal)
            m_.Throw(ErrorType::VerifyError, 1103, {m_.ClassName(base, true, true)});
        if (base->instanceTraits()->isInterface)
            m_.Throw(ErrorType::VerifyError, 1110, {name.name ? name.name->view() : u"", m_.ClassName(base, true, true)});
    }
    Traits* it = m_.NewTraits();
    if (inst.flags & kClassProtectedNs) it->protectedNs = namespaces_[inst.protectedNs];
    it->Inherit(base ? base->instanceTraits() : nullptr);
    it->name = name.name;
    it->ns = name.ns.get();
    it->dynamic = !(inst.flags & kClassSealed);
    it->isFinal = inst.flags & kClassFinal;
    it->isInterface = inst.flags & kClassInterface;
    // The class object does not exist yet, so these methods get a null declaring class; the own
    // lambda below sets it.
    BuildTraits(*it, inst.traits, nullptr, false);

    for (uint32_t i : inst.interfaces) {
        ClassObject* c = m_.ResolveType(&multinames_[i], this);
        // An interface that cannot be resolved yet waits in pendingInterfaces until
        // ResolvePendingInterfaces adds it.
        if (!c) it->pendingInterfaces.push_back(&multinames_[i]);
        else AddInterface(*it, c);
    }

    Traits* ct = m_.NewTraits();
    // Class traits start from Class's instance traits, so the static side has what every class
    // object has, with the statics built on top.
    ct->Inherit(m_.classClass()->instanceTraits());
    ct->isClassTraits = true;
    ct->name = name.name;
    ct->ns = name.ns.get();
    ct->dynamic = true;
    ct->native = nullptr;
    ct->allocate = nullptr;
    BuildTraits(*ct, cls.traits, nullptr, true);

    Ref<ClassObject> c(new ClassObject(m_, ct, it, base));
    it->owner = c.get();
    ct->owner = c.get();
    // The prototype chains to the base's prototype, or to Object's for a class with no base.
    Ref<Object> proto(new Object(m_, m_.objectClass()->instanceTraits(), base ? base->prototype() : m_.objectPrototype()));
    c->SetPrototype(proto.get());
    PropName cn = m_.Public(m_.names().constructor.get());
    proto->SetDynamic(m_, cn, Value::Obj(c));
    // constructor is set on the prototype but kept out of enumeration.
    proto->SetEnumerable(m_, cn, false);

    Ref<ScopeChain> chain(new ScopeChain(m_.heap()));
    // The chain copies the outer scope's entries and pushes the class object on top, so later
    // changes to the outer chain do not reach it.
    if (scope) chain->entries = scope->entries;
    chain->entries.push_back({Value::Obj(c), false});
    c->SetScope(chain.get());

    // BuildTraits ran before the class object existed, so its methods, getters and setters are
    // bound to it and to its chain here; slot traits are untouched.
    auto own = [&](const std::vector<AbcTrait>& table, bool isStatic) {
        for (const AbcTrait& t : table) {
            if (t.kind != TraitKind::Method && t.kind != TraitKind::Getter && t.kind != TraitKind::Setter) continue;
            MethodInfo* mi = methods_[t.index].get();
            mi->declaringClass = c.get();
            mi->isStatic = isStatic;
            mi->scope = chain;
        }
    };
    own(inst.traits, false);
    own(cls.traits, true);
    // The instance initializer and the class initializer both get the class as declaring class and
    // the new chain; only the class initializer is static.
    c->init = methods_[inst.init].get();
    c->init->declaringClass = c.get();
    c->init->role = MethodInfo::Role::Init;
    c->init->scope = chain;
    MethodInfo* cinit = methods_[cls.init].get();
    cinit->declaringClass = c.get();
    cinit->role = MethodInfo::Role::ClassInit;
    cinit->isStatic = true;
    cinit->scope = chain;
    // A remade class replaces the earlier object at this index.
    classes_[index] = c;
    // Only an interface can satisfy pending names.
    if (it->isInterface) ResolvePendingInterfaces(c.get());
    return c.get();
}

// Adds an interface, with the ones it extends.
void AbcUnit::AddInterface(Traits& it, ClassObject* c) {
    // A non-interface is ignored. The interface's own list already holds what it extends, gathered
    // when it was built, so one level is enough.
    if (!c->instanceTraits()->isInterface) return;
    std::vector<ClassObject*> interfaces = {c};
    for (ClassObject* sup : c->instanceTraits()->interfaces) interfaces.push_back(sup);
    for (ClassObject* i : interfaces) {
        bool known = false;
        // Keeps it.interfaces free of duplicates when two paths reach one interface.
        for (ClassObject* k : it.interfaces) known |= k == i;
        if (!known) it.interfaces.push_back(i);
        // A call through the interface's namespace reaches the public implementation.
        if (it.isInterface) continue;
        i->instanceTraits()->ForEach([&](String* n, Namespace* ins, const Binding&) {
            if (it.FindQ(n, ins)) return;
            if (const Binding* impl = it.FindQ(n, m_.publicNs())) it.Set(n, ins, *impl);
        });
    }
}

// A new interface may be one that classes of this unit named before it existed. Its
// script has not stored it yet, so the names are matched here.
void AbcUnit::ResolvePendingInterfaces(ClassObject* iface) {
    // An interface without a name matches nothing.
    const Traits& t = *iface->instanceTraits();
    if (!t.name) return;
    auto names = [&](const Multiname* mn) {
        if (!mn->name || mn->name->view() != t.name->view()) return false;
        // A QName needs the interface's exact namespace; a multiname matches when its set holds
        // it.
        if (mn->nsSet.empty()) return mn->ns.get() == t.ns;
        return std::find(mn->nsSet.begin(), mn->nsSet.end(), t.ns) != mn->nsSet.end();
    };
    for (const Ref<ClassObject>& cls : classes_) {
        if (!cls) continue;
        Traits& it = *cls->instanceTraits();
        auto& pending = it.pendingInterfaces;
        for (size_t i = 0; i < pending.size();) {
            if (!names(pending[i])) {
                ++i;
                continue;
            }
            // i is not advanced after the erase, since the next entry moves into its place.
            pending.erase(pending.begin() + ptrdiff_t(i));
            AddInterface(it, iface);
        }
    }
}

}  // namespace flash::avm2
