// flash.system.ApplicationDomain: the movie's one domain of definitions. Movies a Loader
// runs join it, their own definitions giving way to the movie's as in a child domain, so
// every domain looks up the same ones.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

ClassObject* DomainClass(Machine& m) { return m.FindClass(std::string_view("flash.system::ApplicationDomain")); }

// The system domain, which holds the player's own classes, has no parent; the movie's
// domain and a new one without a parent stand below it.
Value SystemDomain(Machine& m) {
    Ref<Object> system = m.Allocate(DomainClass(m));
    m.Set(Value::Obj(system.get()), "parentDomain", Value::Null());
    return Value::Obj(system.get());
}

Value Construct(Machine& m, const Value& self, Args args) {
    if (!args[0].IsNullish() && (!args[0].IsObject() || args[0].AsObject()->classObject() != DomainClass(m)))
        m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[0]), u"flash.system.ApplicationDomain"});
    m.Set(self, "parentDomain", args[0].IsNullish() ? SystemDomain(m) : args[0]);
    return Value();
}

Value CurrentDomain(Machine& m, const Value&, Args) { return m.Construct(Value::Obj(DomainClass(m)), Args()); }

Value GetDefinition(Machine& m, const Value&, Args args) { return DefinitionByName(m, args[0]); }

Value HasDefinition(Machine& m, const Value&, Args args) {
    if (args[0].IsNullish()) return Value::Bool(false);
    try {
        return Value::Bool(HasDefinitionByName(m, args[0]));
    } catch (const ScriptError&) {
        return Value::Bool(false);
    }
}

constexpr int32_t kMinDomainMemory = 1024;  // the size of the machine's scratch memory

Value MinMemory(Machine&) { return Value::Int(kMinDomainMemory); }

// The memory the load and store instructions reach: one for the whole movie.
Value GetDomainMemory(Machine& m, const Value&, Args) { return Value::Obj(m.domainMemoryOwner.get()); }

Value SetDomainMemory(Machine& m, const Value&, Args args) {
    if (args[0].IsNullish()) {
        m.domainMemory = &m.scratchMemory;
        m.domainMemoryOwner = nullptr;
        return Value();
    }
    std::vector<uint8_t>* bytes = ByteArrayBytes(args[0]);
    if (!bytes) m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[0]), u"flash.utils.ByteArray"});
    // Memory below the least size is refused.
    if (bytes->size() < kMinDomainMemory) m.Throw(ErrorType::RangeError, 1506);
    m.domainMemory = bytes;
    m.domainMemoryOwner = args[0].AsObject();
    return Value();
}
Value Null(Machine&) { return Value::Null(); }

}  // namespace

AVM2_NATIVES(application_domain_class) {
    NativeClass d;
    d.qname = "flash.system::ApplicationDomain";
    d.flags = kFinal;
    d.length = 1;
    d.construct = Construct;
    d.members = {
        Getter("currentDomain", CurrentDomain, kStatic),
        Constant("MIN_DOMAIN_MEMORY_LENGTH", MinMemory),
        Method("getDefinition", GetDefinition, 1),
        Method("hasDefinition", HasDefinition, 1),
        Variable("parentDomain", Null),
        Getter("domainMemory", GetDomainMemory),
        Setter("domainMemory", SetDomainMemory),
    };
    registry.Add(std::move(d));
}

}  // namespace flash::avm2
