/*
 * Builds native classes from registry specs, bootstraps the core Object/Class/Function classes,
 * binds built-in names into a global object the first time they are looked up, resolves class
 * names and types, allocates objects under heap limits, runs methods and builds script errors. A
 * native class is made in stages: instance traits, then class traits and the class object with its
 * prototype, then prototype closures. Built classes are cached in nativeClasses_, so each spec
 * yields one class object. During bootstrapping_ (before builtins_ exists), FindClass builds
 * classes straight from registries_. Afterwards it goes through FindBuiltin, which creates a slot
 * on builtins_ per name as it is first found. Calls pass through CallGuard, which keeps depth_ and
 * stack_ in step for error traces.
 */
#include "flash/avm2/vm/machine.h"

#include <cmath>

#include "flash/avm2/vm/abc_unit.h"
#include "flash/avm2/vm/array_object.h"
#include "flash/avm2/vm/interpreter.h"
#include "flash/avm2/vm/number_text.h"

namespace flash::avm2 {

namespace {

// "pkg::Name" into its package and name.
std::pair<std::u16string, std::u16string> SplitQName(std::u16string_view q) {
    // rfind splits at the last separator, so "a.b::C" gives {"a.b", "C"}, and a name without one
    // gives an empty package, as in {"", "Object"}.
    size_t p = q.rfind(u"::");
    if (p == std::u16string_view::npos) return {std::u16string(), std::u16string(q)};
    return {std::u16string(q.substr(0, p)), std::u16string(q.substr(p + 2))};
}

// A null spec string is read as empty.
std::u16string Ascii(const char* s) { return AsciiToUtf16(s ? s : ""); }

// Constructor body for a native class that has no constructor of its own and no base constructor
// to share.
Value NoOp(Machine&, const Value&, Args) { return Value(); }

}  // namespace

// --- Calls ---

CallGuard::CallGuard(Machine& m, MethodInfo* method) : m_(m) {
    // The reserve is nonzero only while MakeError runs. Going past the limit then aborts the
    // script outright, so building the depth error cannot recurse. For example, with callDepth
    // 256, calls made while building an error may nest to 272.
    if (m_.depth_ >= m_.limits_.callDepth + m_.depthReserve_) {
        if (m_.depthReserve_) throw ScriptAbort{ScriptAbort::Reason::Memory, "calls nested too deeply"};
        m_.Throw(ErrorType::Error, 1023);
    }
    // The counter and the method stack grow together and the destructor shrinks both, so a guard
    // must live exactly as long as one call.
    ++m_.depth_;
    m_.stack_.push_back(method);
}

CallGuard::~CallGuard() {
    --m_.depth_;
    m_.stack_.pop_back();
}

Machine::Machine(MachineLimits limits) : limits_(limits) {
    auto s = [](const char* t) { return String::FromAscii(t); };
    // Common names are made once, so later code reads names_.length, names_.constructor or
    // names_.empty instead of making new strings.
    names_ = {s(""), s("length"), s("prototype"), s("constructor"), s("toString"), s("valueOf"), s("undefined"),
              s("null"), s("true"), s("false"), s("object"), s("function"), s("number"), s("string"), s("boolean"),
              s("xml"), s("NaN"), s("Infinity"), s("-Infinity"), s("0"), s("message"), s("name"), s("callee"),
              s("errorID")};
    publicNs_ = namespaces_.Public();
    // Members flagged kAS3 are bound in this namespace.
    as3Ns_ = namespaces_.Get(NsType::Public, String::FromAscii("http://adobe.com/AS3/2006/builtin").get());
    // Made and the core registry added before Bootstrap, because building Function looks up its
    // base through registries_ while builtins_ does not yet exist.
    interpreter_ = std::make_unique<Interpreter>(*this);
    registries_.push_back(&Natives());
    budget_ = limits_.instructionsPerFrame;
    Bootstrap();
}

Machine::~Machine() {
    // Cut every cycle first, then drop the references held outside the heap, so that
    // nothing freed below is touched again.
    domainMemory = nullptr;
    domainMemoryOwner = nullptr;
    thrown_ = Value();
    heap_.BreakAll();
    classAliases.clear();
    for (auto& t : traits_) t->ClearValues();
    if (builtinTraits_) builtinTraits_->ClearValues();
    builtins_ = nullptr;
    classPrototype_ = nullptr;
    nativeClasses_.clear();
    units_.clear();
    nativeMethods_.clear();
    interpreter_.reset();
    // The heap is freed last, once nothing outside it still refers to its objects.
    heap_.FreeAll();
}

Namespace* Machine::PackageNs(std::u16string_view uri) {
    // The string serves only as the lookup key, so namespaces_ finds or makes the namespace for
    // this uri.
    StringRef s = String::Make(uri);
    return namespaces_.Get(NsType::Public, s.get());
}

double Machine::NextRandom() {
    // xorshift64*: the same sequence on every run from the same seed.
    random_ ^= random_ >> 12;
    random_ ^= random_ << 25;
    random_ ^= random_ >> 27;
    uint64_t r = random_ * 0x2545F4914F6CDD1Dull;
    // 31 bits, as the reference player's generator gives: sums of scaled random numbers
    // stay exact, which scripts come to rely on.
    return static_cast<double>(r >> 33) / 2147483648.0;
}

void Machine::Trace(const std::string& line) {
    // Without a sink, the line is dropped before any copying.
    if (!traceSink) return;
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        // The log shows no zero characters: text after one goes on.
        if (line[i] == '\0') continue;
        // A lone CR becomes LF, and the CR of a CRLF pair is dropped, so "a\r\nb\rc" is logged as
        // "a\nb\nc".
        if (line[i] != '\r') out.push_back(line[i]);
        else if (i + 1 >= line.size() || line[i + 1] != '\n') out.push_back('\n');
    }
    traceSink(out);
}

Traits* Machine::NewTraits() {
    // The machine owns every traits object for its lifetime, and the unique_ptrs keep each address
    // stable as the vector grows.
    traits_.push_back(std::make_unique<Traits>());
    return traits_.back().get();
}

// --- Native classes ---

MethodInfo* Machine::NativeMethod(NativeFn fn, StringRef name, int length) {
    auto mi = std::make_unique<MethodInfo>();
    mi->native = fn;
    mi->name = std::move(name);
    // A negative length counts as zero, and every parameter starts out optional. MakeNativeMethod
    // narrows this later for members.
    mi->paramCount = static_cast<uint32_t>(std::max(0, length));
    mi->optionalCount = mi->paramCount;
    nativeMethods_.push_back(std::move(mi));
    return nativeMethods_.back().get();
}

MethodInfo* Machine::MakeNativeMethod(const NativeMember& member, ClassObject* declaring) {
    MethodInfo* mi = NativeMethod(member.fn, String::FromAscii(member.name), member.length);
    if (member.flags & kStatic) mi->isStatic = true;
    // If length is 3 and required is 1, two parameters are optional. If required is 5, none are:
    // min keeps the count from going below zero.
    mi->optionalCount = mi->paramCount - std::min<uint32_t>(mi->paramCount, member.required);
    mi->declaringClass = declaring;
    mi->isStatic = member.flags & kStatic;
    mi->throwsViaThrowError = member.flags & kScripted;
    mi->role = member.kind == MemberKind::Getter   ? MethodInfo::Role::Getter
               : member.kind == MemberKind::Setter ? MethodInfo::Role::Setter
                                                   : MethodInfo::Role::Method;
    return mi;
}

void Machine::BindNativeMember(Traits& t, const NativeMember& member, MethodInfo* mi, Namespace* ns) {
    StringRef name = String::FromAscii(member.name);
    // The first binding names the method for MethodName. Binding the same MethodInfo again, for
    // example under AS3, keeps that name.
    if (mi && !mi->traitName) {
        mi->traitName = name;
        mi->traitNs = ns;
    }
    // Looked up before binding, so a member that redefines an inherited method takes over its
    // vtable index instead of adding one.
    const Binding* existing = t.FindQ(name.get(), ns);
    Binding b;
    switch (member.kind) {
    case MemberKind::Method:
        b.kind = BindingKind::Method;
        if (existing && existing->kind == BindingKind::Method) b.index = existing->index, t.vtable[b.index] = mi;
        else b.index = static_cast<uint32_t>(t.vtable.size()), t.vtable.push_back(mi);
        break;
    case MemberKind::Getter:
    case MemberKind::Setter: {
        bool getter = member.kind == MemberKind::Getter;
        // Each accessor gets a new vtable entry. The binding is merged with any existing accessor,
        // so a setter bound after its getter keeps the getter: index holds the getter and setter
        // holds the setter.
        uint32_t index = static_cast<uint32_t>(t.vtable.size());
        t.vtable.push_back(mi);
        if (existing && (existing->HasGetter() || existing->HasSetter())) b = *existing;
        if (getter) {
            b.index = index;
            b.kind = b.HasSetter() ? BindingKind::GetSet : BindingKind::Getter;
        } else {
            b.setter = index;
            b.kind = b.HasGetter() ? BindingKind::GetSet : BindingKind::Setter;
        }
        break;
    }
    case MemberKind::Var:
    case MemberKind::Const: {
        SlotInfo slot;
        slot.name = name;
        slot.ns = ns;
        slot.builtin = member.type;
        slot.typeResolved = true;
        // Initial values are computed now, at bind time, with this machine.
        if (member.value) slot.initial = member.value(*this);
        b.kind = member.kind == MemberKind::Var ? BindingKind::Var : BindingKind::Const;
        b.index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(std::move(slot));
        break;
    }
    }
    // Replaces any binding of the same qualified name, including an inherited one.
    t.Set(name.get(), ns, b);
}

Traits* Machine::MakeInstanceTraits(const NativeClass& spec, Traits* base) {
    Traits* t = NewTraits();
    // The base's bindings are copied first, so the FindQ calls in BindNativeMember see inherited
    // members to override.
    t->Inherit(base);
    auto [pkg, name] = SplitQName(Ascii(spec.qname));
    t->name = String::Make(name);
    t->ns = PackageNs(pkg);
    t->dynamic = spec.flags & kDynamic;
    t->isFinal = spec.flags & kFinal;
    t->isInterface = spec.flags & kInterface;
    t->native = &spec;
    if (spec.alloc) t->allocate = spec.alloc;
    if (spec.flags & kPreferString) t->preferString = true;
    if (spec.flags & kTypeofXml) t->typeofXml = true;
    if (spec.equality) t->equality = spec.equality;
    if (spec.looseEquality) t->looseEquality = spec.looseEquality;
    if (spec.addition) t->addition = spec.addition;
    if (spec.descendants) t->descendants = spec.descendants;
    for (const NativeMember& member : spec.members) {
        // Statics go on the class traits instead. Members introduced after the movie's swfVersion
        // are invisible to it.
        if ((member.flags & kStatic) || member.since > swfVersion) continue;
        bool as3 = member.flags & kAS3;
        bool proto = member.flags & kProto;
        // Prototype-only members are installed as closures by InstallProtoMembers. Members that
        // are both AS3 and prototype are bound here too, in the AS3 namespace.
        if (proto && !as3) continue;
        // AS3 members take as3Ns_, members naming a package take that package's public namespace,
        // and all others take the public namespace.
        Namespace* ns = as3 ? as3Ns_ : member.ns ? PackageNs(Ascii(member.ns)) : publicNs_;
        bool method = member.kind == MemberKind::Method || member.kind == MemberKind::Getter ||
                      member.kind == MemberKind::Setter;
        BindNativeMember(*t, member, method ? MakeNativeMethod(member, nullptr) : nullptr, ns);
    }
    return t;
}

ClassObject* Machine::MakeClassObject(const NativeClass& spec, Traits* it, ClassObject* base, Object* prototype) {
    Traits* ct = NewTraits();
    // Class objects get the members of Class instances through this inheritance. Class traits are
    // dynamic and are never allocated as natives.
    ct->Inherit(classInstanceTraits_);
    ct->isClassTraits = true;
    ct->dynamic = true;
    ct->name = it->name;
    ct->ns = it->ns;
    ct->native = nullptr;
    ct->allocate = nullptr;
    for (const NativeMember& member : spec.members) {
        if (!(member.flags & kStatic) || member.since > swfVersion) continue;
        Namespace* ns = member.ns ? PackageNs(Ascii(member.ns)) : publicNs_;
        bool method = member.kind == MemberKind::Method || member.kind == MemberKind::Getter ||
                      member.kind == MemberKind::Setter;
        MethodInfo* mi = method ? MakeNativeMethod(member, nullptr) : nullptr;
        BindNativeMember(*ct, member, mi, ns);
        // An AS3 static gets a second binding to the same MethodInfo, so it is reachable under
        // both namespaces.
        if (member.flags & kAS3) BindNativeMember(*ct, member, mi, as3Ns_);
    }
    // Every native class tells its constructor's parameter count.
    if (!ct->FindQ(names_.length.get(), publicNs_)) {
        NativeMember length = Constant("length", nullptr);
        length.type = BuiltinType::Int;
        BindNativeMember(*ct, length, nullptr, publicNs_);
        ct->slots.back().initial = Value::Int(spec.length);
    }
    ClassObject* cls = new ClassObject(*this, ct, it, base);
    // Holds a reference to the new class until nativeClasses_ keeps one.
    Ref<ClassObject> keep(cls);
    cls->SetProto(classPrototype_.get());
    ct->owner = cls;
    it->owner = cls;
    // Native methods made with no declaring class belong to this class. Inherited ones already
    // name theirs and are left alone.
    for (MethodInfo* mi : it->vtable)
        if (mi && mi->native && !mi->declaringClass) mi->declaringClass = cls;
    for (MethodInfo* mi : ct->vtable)
        if (mi && mi->native && !mi->declaringClass) mi->declaringClass = cls;
    Ref<Object> protoRef(prototype);
    // The default prototype is a plain Object chained to the base's prototype. This line uses
    // objectClass_, so Object and Class themselves must be given a prototype.
    if (!prototype) protoRef = new Object(*this, objectClass_->instanceTraits(), base ? base->prototype() : nullptr);
    prototype = protoRef.get();
    cls->SetPrototype(prototype);
    PropName cn = Public(names_.constructor.get());
    // Not enumerable, so for-in over a prototype does not list constructor.
    prototype->SetDynamic(*this, cn, Value::Obj(cls));
    prototype->SetEnumerable(*this, cn, false);
    // A native class without a constructor of its own runs its base's.
    if (!spec.construct && base && base->init) {
        // Both classes then share one init MethodInfo, whose declaringClass stays the base.
        cls->init = base->init;
    } else {
        MethodInfo* init = NativeMethod(spec.construct ? spec.construct : NoOp, it->name, spec.length);
        init->declaringClass = cls;
        init->role = MethodInfo::Role::Init;
        init->throwsViaThrowError = spec.flags & kScriptedInit;
        cls->init = init;
    }
    cls->builtin = spec.builtin;
    cls->native = &spec;
    // Later BuildNativeClass calls for the same spec return this object.
    nativeClasses_[&spec] = keep;
    return cls;
}

void Machine::InstallProtoMembers(const NativeClass& spec, ClassObject* cls) {
    Object* proto = cls->prototype();
    for (const NativeMember& member : spec.members) {
        // Only non-static prototype methods are handled here. Other members are traits bound by
        // MakeInstanceTraits or MakeClassObject.
        if (!(member.flags & kProto) || (member.flags & kStatic) || member.kind != MemberKind::Method ||
            member.since > swfVersion)
            continue;
        Ref<FunctionObject> f = NewNativeFunction(member.fn, member.name, member.length);
        // Each member becomes its own function object, stored as a dynamic property of the
        // prototype rather than as a trait.
        f->method()->declaringClass = cls;
        // The reference defines these as closures that raise their errors through
        // Error.throwError, and its stack traces name them so.
        f->method()->role = MethodInfo::Role::Method;
        f->method()->throwsViaThrowError = true;
        f->method()->tracedAsClosure = true;
        f->method()->traitName = f->method()->name;
        StringRef name = String::FromAscii(member.name);
        PropName n = Public(name.get());
        proto->SetDynamic(*this, n, Value::Obj(f));
        proto->SetEnumerable(*this, n, false);
    }
}

ClassObject* Machine::BuildNativeClass(const NativeClass& spec) {
    // The cache also keeps a spec reached again, through a base or an interface, from being built
    // twice.
    auto found = nativeClasses_.find(&spec);
    if (found != nativeClasses_.end()) return found->second.get();
    ClassObject* base = nullptr;
    if (spec.base) {
        base = FindClass(std::string_view(spec.base));
        // A class cannot be built without its base, so the whole script is aborted.
        if (!base) throw ScriptAbort{ScriptAbort::Reason::Verify, std::string("native base class missing: ") + spec.base};
    }
    Traits* it = MakeInstanceTraits(spec, base ? base->instanceTraits() : nullptr);
    for (const char* iname : spec.interfaces) {
        ClassObject* i = FindClass(std::string_view(iname));
        // Interfaces that cannot be found are skipped.
        if (!i) continue;
        it->interfaces.push_back(i);
        // A call through the interface's namespace reaches the public implementation.
        i->instanceTraits()->ForEach([&](String* n, Namespace* ins, const Binding&) {
            if (it->FindQ(n, ins)) return;
            // If an interface declares n in namespace ins, and the class has a public n but
            // nothing under ins, the public binding is copied under ins.
            if (const Binding* impl = it->FindQ(n, publicNs_)) it->Set(n, ins, *impl);
        });
    }
    ClassObject* cls = MakeClassObject(spec, it, base, nullptr);
    std::u16string q = Ascii(spec.qname);
    // Core classes are remembered for allocation and type checks elsewhere in the machine.
    if (q == u"Function") functionClass_ = cls;
    else if (q == u"Array") arrayClass_ = cls;
    else if (q == u"String") stringClass_ = cls;
    else if (q == u"Number") numberClass_ = cls;
    else if (q == u"int") intClass_ = cls;
    else if (q == u"uint") uintClass_ = cls;
    else if (q == u"Boolean") booleanClass_ = cls;
    else if (q == u"Namespace") namespaceClass_ = cls;
    else if (q == u"__AS3__.vec::Vector") vectorClass_ = cls;
    if (spec.setup) spec.setup(*this, *cls);
    // During bootstrapping, prototype closures are skipped. Bootstrap installs them itself once
    // Object, Class and Function are built.
    if (!bootstrapping_) InstallProtoMembers(spec, cls);
    return cls;
}

ClassObject* Machine::NativeClassObject(const NativeClass& spec) { return BuildNativeClass(spec); }

void Machine::Bootstrap() {
    const NativeRegistry& r = Natives();
    auto spec = [&](const char16_t* name) -> const NativeClass& {
        const NativeRegistry::Entry* e = r.Find(name);
        // Missing core classes abort construction, since nothing can run without them.
        if (!e || e->kind != NativeRegistry::Entry::Class) throw ScriptAbort{ScriptAbort::Reason::Verify, "core class missing"};
        return r.ClassAt(e->index);
    };
    bootstrapping_ = true;
    builtinTraits_ = std::make_unique<Traits>();
    builtinTraits_->name = String::FromAscii("global");
    const NativeClass& objectSpec = spec(u"Object");
    const NativeClass& classSpec = spec(u"Class");
    // Object and Class need each other, so their traits and prototypes are made by hand. The
    // prototypes are passed to MakeClassObject because objectClass_ does not yet exist for it to
    // use.
    Traits* objectTraits = MakeInstanceTraits(objectSpec, nullptr);
    classInstanceTraits_ = MakeInstanceTraits(classSpec, objectTraits);
    Object* objectProto = new Object(*this, objectTraits, nullptr);
    Ref<Object> keepProto(objectProto);
    classPrototype_ = new Object(*this, objectTraits, objectProto);
    objectClass_ = MakeClassObject(objectSpec, objectTraits, nullptr, objectProto);
    classClass_ = MakeClassObject(classSpec, classInstanceTraits_, objectClass_, classPrototype_.get());
    // Function's base is found through the registry path of FindClass, since builtins_ is still
    // null.
    BuildNativeClass(spec(u"Function"));
    bootstrapping_ = false;
    InstallProtoMembers(objectSpec, objectClass_);
    InstallProtoMembers(classSpec, classClass_);
    InstallProtoMembers(spec(u"Function"), functionClass_);
    if (objectSpec.setup) objectSpec.setup(*this, *objectClass_);
    if (classSpec.setup) classSpec.setup(*this, *classClass_);
    // From here on, FindClass resolves names through FindDefinition and the bindings of builtins_.
    builtins_ = new ScriptObject(*this, builtinTraits_.get(), objectProto);
    // Marked Done because it is filled by InstallBuiltin rather than by a script init.
    // EnsureInitialized then never tries to run it.
    builtins_->state = ScriptObject::State::Done;
    for (const char16_t* core : {u"Object", u"Class", u"Function", u"Namespace", u"Boolean", u"Number", u"int", u"uint",
                                 u"String", u"Array"}) {
        StringRef name = String::Make(std::u16string_view(core));
        PropName n = Public(name.get());
        // Binds each core name now, so these classes hold slots of builtins_ from the start.
        FindBuiltin(n);
    }
}

void Machine::AddNatives(const NativeRegistry& natives) { registries_.push_back(&natives); }

Object* Machine::InstallBuiltin(const NativeRegistry& r, const NativeRegistry::Entry& e, String* name, Namespace* ns) {
    Value v;
    switch (e.kind) {
    case NativeRegistry::Entry::Class: v = Value::Obj(BuildNativeClass(r.ClassAt(e.index))); break;
    case NativeRegistry::Entry::Function: {
        const NativeFunction& f = r.FunctionAt(e.index);
        auto [pkg, local] = SplitQName(Ascii(f.qname));
        Ref<FunctionObject> fo = NewNativeFunction(f.fn, nullptr, f.length);
        fo->method()->name = String::Make(local);
        // A method of the global object: stack traces show "global/pkg::name()".
        fo->method()->role = MethodInfo::Role::Method;
        // A function "pkg::f" is named "global/pkg::f", and "f" without a package is named
        // "global/f".
        fo->method()->traitName = String::Make(u"global/" + (pkg.empty() ? u"" : pkg + u"::") + local);
        v = Value::Obj(fo);
        break;
    }
    case NativeRegistry::Entry::Value: v = r.ValueAt(e.index).value(*this); break;
    }
    // It may have been bound while building (a class naming itself).
    if (builtinTraits_->FindQ(name, ns)) return builtins_.get();
    SlotInfo slot;
    slot.name = Ref<String>(name);
    slot.ns = ns;
    slot.typeResolved = true;
    slot.initial = v;
    Binding b;
    b.kind = BindingKind::Const;
    // The binding's index, the traits slot and the object slot are added together, so slot numbers
    // in builtinTraits_ and builtins_ stay aligned.
    b.index = static_cast<uint32_t>(builtinTraits_->slots.size());
    builtinTraits_->slots.push_back(slot);
    builtinTraits_->Set(name, ns, b);
    builtins_->slots().push_back(v);
    return builtins_.get();
}

Object* Machine::FindBuiltin(const PropName& n) {
    if (!n.name) return nullptr;
    // A name bound earlier is returned without consulting the registries.
    if (builtins_ && builtinTraits_->Find(n)) return builtins_.get();
    auto tryNs = [&](Namespace* ns) -> Object* {
        // The player's own packages also see their natives through their internal namespace.
        if (!ns || (ns->type() != NsType::Public && (ns->type() != NsType::PackageInternal || ns->uri()->empty())))
            return nullptr;
        // The registry key is the qualified name. Namespace "a.b" with name "x" gives "a.b::x",
        // and an empty uri gives just "x".
        std::u16string q = ns->uri()->empty() ? n.name->text() : ns->uri()->text() + u"::" + n.name->text();
        // Registries are searched in the order they were added, starting with the core one, and
        // the first hit is bound.
        for (const NativeRegistry* r : registries_) {
            const NativeRegistry::Entry* e = r->Find(q);
            if (!e) continue;
            // A class a later player added is no name in an older movie.
            if (e->kind == NativeRegistry::Entry::Class && r->ClassAt(e->index).since > swfVersion) return nullptr;
            return InstallBuiltin(*r, *e, n.name, ns);
        }
        return nullptr;
    };
    // An any-namespace name can only find public natives.
    if (n.anyNs) return tryNs(publicNs_);
    if (n.nss) {
        // With a namespace set, the first namespace that yields a definition wins.
        for (Namespace* ns : *n.nss)
            if (Object* o = tryNs(ns)) return o;
        return nullptr;
    }
    return tryNs(n.ns);
}

Object* Machine::FindDefinition(const PropName& n) {
    if (Object* o = FindBuiltin(n)) return o;
    // Scripts are searched in load order. The first script defining the name runs its init, if
    // still waiting, before being returned.
    for (ScriptObject* s : scripts_) {
        if (s->traits()->Find(n)) {
            EnsureInitialized(s);
            return s;
        }
    }
    return nullptr;
}

ClassObject* Machine::FindClass(std::u16string_view qname) {
    auto [pkg, name] = SplitQName(qname);
    StringRef local = String::Make(name);
    PropName n;
    n.name = local.get();
    n.ns = PackageNs(pkg);
    // Only an unpackaged name also matches public lookups.
    n.hasPublic = pkg.empty();
    if (!builtins_) {
        // Still bootstrapping: built without being bound.
        for (const NativeRegistry* r : registries_) {
            const NativeRegistry::Entry* e = r->Find(qname);
            if (e && e->kind == NativeRegistry::Entry::Class) return BuildNativeClass(r->ClassAt(e->index));
        }
        return nullptr;
    }
    Object* holder = FindDefinition(n);
    if (!holder) {
        // A class the movie's version hides from its scripts, wanted by the player itself.
        for (const NativeRegistry* r : registries_) {
            const NativeRegistry::Entry* e = r->Find(qname);
            if (e && e->kind == NativeRegistry::Entry::Class && r->ClassAt(e->index).since > swfVersion)
                return BuildNativeClass(r->ClassAt(e->index));
        }
        return nullptr;
    }
    Value v;
    // Returns null if the definition is found but its value is not an object. The cast also
    // returns null when the object is not a class.
    if (!TryGetProperty(Value::Obj(holder), n, v) || !v.IsObject()) return nullptr;
    return dynamic_cast<ClassObject*>(v.AsObject());
}

ClassObject* Machine::FindClass(std::string_view qname) { return FindClass(std::u16string_view(AsciiToUtf16(qname))); }

ClassObject* Machine::ApplyType(ClassObject* generic, Args params) {
    const NativeClass* spec = generic ? generic->instanceTraits()->native : nullptr;
    // Refused unless the target is a generic native class whose spec can apply parameters.
    if (!generic || !generic->isGeneric || !spec || !spec->apply)
        Throw(ErrorType::TypeError, 1127);
    // Exactly one parameter is accepted. Two parameters raise this error with arguments such as
    // (name, "1", "2").
    if (params.size() != 1)
        Throw(ErrorType::TypeError, 1128, {ClassName(generic, true), u"1", IntToText(params.size())});
    ClassObject* param = nullptr;
    // A null or undefined parameter is allowed and is applied as a null parameter class.
    if (!params[0].IsNullish()) {
        param = params[0].IsObject() ? dynamic_cast<ClassObject*>(params[0].AsObject()) : nullptr;
        if (!param) Throw(ErrorType::TypeError, 1127);
    }
    // Each application is cached on the generic class, so applying the same parameter twice
    // returns the same class.
    for (auto& [p, c] : generic->applications)
        if (p == param) return c.get();
    Ref<ClassObject> c = spec->apply(*this, *generic, param);
    generic->applications.emplace_back(param, c);
    return c.get();
}

ClassObject* Machine::VectorOf(ClassObject* type) {
    // Builds Vector on first use, which sets vectorClass_.
    if (!vectorClass_) FindClass(std::u16string_view(u"__AS3__.vec::Vector"));
    Value p = Value::Obj(type);
    return ApplyType(vectorClass_, Args(&p, 1));
}

ClassObject* Machine::ResolveType(const Multiname* mn, AbcUnit* unit) {
    if (!mn || (!mn->name && !mn->typeBase)) return nullptr;
    // The result is cached on the multiname, and a null result is not cached.
    if (mn->resolved) return mn->resolved;
    ClassObject* result = nullptr;
    if (mn->typeBase) {
        ClassObject* base = ResolveType(mn->typeBase, unit);
        std::vector<Value> params;
        for (const Multiname* p : mn->typeParams) params.push_back(Value::Obj(ResolveType(p, unit)));
        result = ApplyType(base, Args(params));
    } else {
        // The public name void stands for no type and resolves to null.
        if (mn->name->view() == u"void" && mn->hasPublic) return nullptr;
        PropName n = mn->Static();
        Object* holder = FindDefinition(n);
        // A name defined nowhere is a ReferenceError. A name whose holder exists but has no class
        // yet gives null.
        if (!holder) Throw(ErrorType::ReferenceError, 1014, {NameOf(n)});
        Value v;
        if (TryGetProperty(Value::Obj(holder), n, v) && v.IsObject()) result = dynamic_cast<ClassObject*>(v.AsObject());
        if (!result) return nullptr;  // not yet defined: try again next time
    }
    mn->resolved = result;
    return result;
}

std::u16string Machine::MethodName(MethodInfo* m) {
    // As the debug player names frames: "Foo()", "Foo/bar()", "Foo$/staticBar()",
    // "pkg::Foo/get x()", "global$init()", "Function/<anonymous>()".
    if (!m) return u"Function/<anonymous>()";
    switch (m->role) {
    case MethodInfo::Role::ScriptInit: return u"global$init()";
    case MethodInfo::Role::Init:
        // Without a declaring class, falls through to the general naming below.
        if (m->declaringClass) return ClassName(m->declaringClass, true) + u"()";
        break;
    case MethodInfo::Role::ClassInit:
        if (m->declaringClass) return ClassName(m->declaringClass, true) + u"$cinit()";
        break;
    case MethodInfo::Role::Function: return u"Function/<anonymous>()";
    default: break;
    }
    if (m->tracedAsClosure) return u"Function/<anonymous>()";
    std::u16string local = m->traitName ? m->traitName->text() : m->name ? m->name->text() : u"<anonymous>";
    // Only public namespaces with a nonempty uri are shown, giving names like "pkg::x".
    if (m->traitNs && m->traitNs->type() == NsType::Public && !m->traitNs->uri()->empty())
        local = m->traitNs->uri()->text() + u"::" + local;
    if (m->role == MethodInfo::Role::Getter) local = u"get " + local;
    if (m->role == MethodInfo::Role::Setter) local = u"set " + local;
    if (!m->declaringClass) return local + u"()";
    // A static gets "$/", so static bar of Foo is named "Foo$/bar()".
    return ClassName(m->declaringClass, true) + (m->isStatic ? u"$/" : u"/") + local + u"()";
}

// --- Allocation ---

Ref<Object> Machine::NewObject() {
    Ref<Object> o(new Object(*this, objectClass_->instanceTraits(), objectClass_->prototype()));
    // Every allocation checks the live object limit right after creating the object.
    CheckHeap();
    return o;
}

Ref<ArrayObject> Machine::NewArray(std::vector<Value> elements) {
    Ref<ArrayObject> a(new ArrayObject(*this, arrayClass_->instanceTraits(), arrayClass_->prototype()));
    if (!elements.empty()) a->Assign(*this, std::move(elements));
    CheckHeap();
    return a;
}

Ref<FunctionObject> Machine::NewFunction(MethodInfo* method, ScopeChain* scope) {
    Ref<FunctionObject> f(new FunctionObject(*this, method, scope));
    CheckHeap();
    return f;
}

Ref<FunctionObject> Machine::NewNativeFunction(NativeFn fn, const char* name, int length) {
    MethodInfo* mi = NativeMethod(fn, name ? String::FromAscii(name) : names_.empty, length);
    return NewFunction(mi, nullptr);
}

Ref<Object> Machine::Allocate(ClassObject* cls) {
    Traits* t = cls->instanceTraits();
    // A class with its own allocator makes its own object type, and others get a plain Object with
    // the class's prototype.
    Ref<Object> o(t->allocate ? t->allocate(*this, cls) : new Object(*this, t, cls->prototype()));
    CheckHeap();
    return o;
}

StringRef Machine::NewString(std::u16string text) {
    // The limit counts UTF-16 code units.
    if (text.size() > limits_.stringLength) Throw(ErrorType::Error, 1000);
    return String::Make(std::move(text));
}

StringRef Machine::Str(std::string_view ascii) { return String::FromAscii(ascii); }

StringRef Machine::Concat(String* a, String* b) {
    // Checked from the two lengths before concatenating, so an oversized string is never built.
    if (a->length() + b->length() > limits_.stringLength) Throw(ErrorType::Error, 1000);
    return String::Concat(a, b);
}

void Machine::CheckHeap() {
    // Over the limit, one collection is tried. If still over, the script is aborted rather than
    // given a script error.
    if (heap_.Live() <= limits_.liveObjects) return;
    Collect();
    if (heap_.Live() > limits_.liveObjects) throw ScriptAbort{ScriptAbort::Reason::Memory, "too many live objects"};
}

void Machine::MaybeCollect() {
    if (CollectDue()) Collect();
}

bool Machine::CollectDue() const {
    // Once as much again as survived the last collection was made.
    return heap_.Allocated() > std::max(limits_.collectAfter, liveAfterCollect_);
}

void Machine::Collect() {
    heap_.Collect();
    ++collections_;
    // Recorded as the threshold that CollectDue uses next.
    liveAfterCollect_ = heap_.Live();
}

// --- Running ---

void Machine::ResetBudget() { budget_ = halted_ ? 0 : limits_.instructionsPerFrame; }

void Machine::BudgetExhausted() {
    // halted_ makes ResetBudget keep the budget at zero, so scripts stay stopped in later frames.
    halted_ = true;
    budget_ = 0;
    throw ScriptAbort{ScriptAbort::Reason::Budget, "the instruction budget ran out"};
}

AbcUnit* Machine::Load(AbcFile abc, bool lazy) {
    // A file with a duplicated body is refused before any unit is made.
    if (abc.duplicateBody >= 0) {
        // Named as the trait that binds it ("Foo/bar()"), when one does.
        uint32_t method = static_cast<uint32_t>(abc.duplicateBody);
        // Out-of-range pool indices give empty text rather than failing.
        auto text = [&](uint32_t s) { return s < abc.strings.size() ? Utf8ToUtf16(abc.strings[s]) : std::u16string(); };
        auto local = [&](uint32_t mn) { return mn < abc.multinames.size() ? text(abc.multinames[mn].name) : std::u16string(); };
        std::u16string name = method < abc.methods.size() ? text(abc.methods[method].name) : u"";
        // When several instance traits bind the method, the last one found names it.
        for (const AbcInstance& inst : abc.instances)
            for (const AbcTrait& t : inst.traits)
                if (t.index == method && (t.kind == TraitKind::Method || t.kind == TraitKind::Getter || t.kind == TraitKind::Setter))
                    name = local(inst.name) + u"/" + local(t.name);
        Throw(ErrorType::VerifyError, 1121, {name + u"()"});
    }
    units_.push_back(std::make_unique<AbcUnit>(*this, std::move(abc)));
    AbcUnit* unit = units_.back().get();
    unit->CreateScripts();
    // Scripts are added to the machine-wide list so FindDefinition can initialize them on demand.
    for (const Ref<ScriptObject>& s : unit->scripts()) scripts_.push_back(s.get());
    // When not lazy, only the unit's last script runs its init now. The rest run when one of their
    // names is first looked up.
    if (!lazy && !unit->scripts().empty()) EnsureInitialized(unit->scripts().back().get());
    return unit;
}

void Machine::EnsureInitialized(ScriptObject* script) {
    // Running is set before the init runs, so a lookup that reaches this script from inside its
    // own init does not start it again.
    if (script->state != ScriptObject::State::Waiting) return;
    script->state = ScriptObject::State::Running;
    Ref<ScriptObject> keep(script);
    // Script inits start with an empty scope chain.
    Ref<ScopeChain> chain(new ScopeChain(heap_));
    try {
        Invoke(script->init, chain.get(), Value::Obj(script), Args());
    } catch (...) {
        // A failed init is marked Done anyway, so it is never retried and its exception propagates
        // unchanged.
        script->state = ScriptObject::State::Done;
        throw;
    }
    script->state = ScriptObject::State::Done;
}

Value Machine::Invoke(MethodInfo* m, ScopeChain* scope, const Value& self, Args args, Object* callee) {
    if (m->native) {
        CallGuard guard(*this, m);
        // Native methods have their argument count checked here. A native then receives the
        // arguments as given, with no padding.
        if (args.size() < m->RequiredCount())
            Throw(ErrorType::ArgumentError, 1063,
                  {MethodName(m), IntToText(m->RequiredCount()), IntToText(static_cast<int64_t>(args.size()))});
        return m->native(*this, self, args);
    }
    return interpreter_->Execute(m, scope, self, args, callee);
}

// --- Errors ---

Value Machine::MakeError(ErrorType type, std::u16string message, int id) {
    // Making the error may itself call; at the depth limit it gets a little room.
    int savedReserve = depthReserve_;
    // Restore puts the previous reserve back on every exit, including when building the error
    // throws.
    depthReserve_ = 16;
    struct Restore {
        int& r;
        int v;
        ~Restore() { r = v; }
    } restore{depthReserve_, savedReserve};
    // Refers into the per-type cache, so assigning cached stores the class for this type.
    ClassObject*& cached = errorClasses_[static_cast<size_t>(type)];
    ClassObject* cls = cached;
    if (!cls) {
        std::string_view typeName = ErrorTypeName(type);
        cls = FindClass(typeName);
        // Only the built-in class itself is kept: what else the name finds may change.
        const NativeClass* native = cls ? cls->instanceTraits()->native : nullptr;
        // A class is cached only if it is the native class whose qname matches the error type's
        // name.
        if (native && native->qname == typeName) cached = cls;
    }
    // Falls back to Error. If even that is missing, the message string itself becomes the thrown
    // value.
    if (!cls) cls = FindClass(std::string_view("Error"));
    Value args[2] = {Value::Str(NewString(std::move(message))), Value::Int(id)};
    if (!cls) return args[0];
    // A built-in's arguments are coerced to its declared types before it runs: its frame is
    // not yet on the stack a coercion failure records.
    MethodInfo* coercing = id == 1034 && !stack_.empty() && stack_.back()->native ? stack_.back() : nullptr;
    if (!coercing) return Construct(Value::Obj(cls), Args(args, 2));
    stack_.pop_back();
    struct Repush {
        std::vector<MethodInfo*>& stack;
        MethodInfo* top;
        ~Repush() { stack.push_back(top); }
    } repush{stack_, coercing};
    return Construct(Value::Obj(cls), Args(args, 2));
}

Value Machine::MakeError(ErrorType type, int id, std::initializer_list<std::u16string_view> args) {
    return MakeError(type, ErrorMessage(id, args), id);
}

void Machine::Throw(ErrorType type, int id, std::initializer_list<std::u16string_view> args) {
    throw ScriptError{MakeError(type, id, args)};
}

// A callable getStackTrace on the error supplies the text. Otherwise the error's string form is
// used, plus the recorded call stack if this is the last thrown value. A script error along the
// way gives no text. thrown_ and thrownStack_ are always cleared.
std::optional<std::string> Machine::UncaughtText(const Value& error) {
    std::optional<std::string> text;
    try {
        Value trace;
        bool traced = false;
        if (error.IsObject()) {
            StringRef name = Str("getStackTrace");
            PropName n = Public(name.get());
            Value fn;
            if (TryGetProperty(error, n, fn) && fn.IsObject() && fn.AsObject()->IsCallable()) {
                bool was = reportingUncaught;
                // Kept set during the call, and restored on both paths, so script code can tell it
                // is reporting an uncaught error.
                reportingUncaught = true;
                try {
                    trace = Call(fn, error, Args());
                } catch (...) {
                    reportingUncaught = was;
                    throw;
                }
                reportingUncaught = was;
                traced = true;
            }
        }
        if (traced && trace.IsString()) {
            text = trace.AsString()->ToUtf8();
        } else {
            text = ToString(error)->ToUtf8();
            if (!traced && thrown_.SameRef(error) && thrown_.kind() == error.kind())
                for (size_t i = thrownStack_.size(); i-- > 0;) *text += "\n\tat " + Utf16ToUtf8(MethodName(thrownStack_[i]));
        }
    } catch (const ScriptError&) {
        text.reset();
    }
    thrown_ = Value();
    thrownStack_.clear();
    return text;
}

void Machine::UncaughtShown(const Value& error) {
    try {
        // Converts the error to a string only for the calls this makes, then discards the result.
        // A script error raised while converting is swallowed.
        ToString(error);
    } catch (const ScriptError&) {
    }
}

}  // namespace flash::avm2
