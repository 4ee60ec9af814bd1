// Classes that need a user, a printer or the network, which a conversion never has:
// Security and SecurityDomain, FileReference and FileReferenceList, PrintJobOptions.
// They answer as the reference player does before anything was chosen or connected.
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

Value Nothing(Machine&, const Value&, Args) { return Value(); }
Value NullValue(Machine&) { return Value::Null(); }
Value TrueValue(Machine&) { return Value::Bool(true); }
Value FalseValue(Machine&) { return Value::Bool(false); }

template <const char* Text>
Value TextValue(Machine& m) {
    return Value::Str(m.Str(Text));
}

constexpr char kRemote[] = "remote", kLocalWithFile[] = "localWithFile", kLocalWithNetwork[] = "localWithNetwork",
               kLocalTrusted[] = "localTrusted", kApplication[] = "application";

// The one SecurityDomain, made when the class is.
void SetUpSecurityDomain(Machine& m, ClassObject& cls) {
    Ref<Object> current = m.Allocate(&cls);
    m.Set(Value::Obj(&cls), "currentDomain", Value::Obj(current.get()));
}

Object* AllocateDispatcher(Machine& m, ClassObject* cls) {
    return new EventDispatcherObject(m, cls->instanceTraits(), cls->prototype());
}

// What a FileReference tells of a file before one was chosen.
[[noreturn]] Value NoFileYet(Machine& m, const Value&, Args) { m.Throw(ErrorType::Error, 2037); }
Value NullGetter(Machine&, const Value&, Args) { return Value::Null(); }
// Dialogs open for no one: nothing is ever chosen.
Value Opened(Machine&, const Value&, Args) { return Value::Bool(true); }

Value ConstructPrintOptions(Machine& m, const Value& self, Args args) {
    m.Set(self, "printAsBitmap", Value::Bool(args.size() > 0 && m.ToBoolean(args[0])));
    return Value();
}

}  // namespace

AVM2_NATIVES(offline_classes) {
    NativeClass s;
    s.qname = "flash.system::Security";
    s.flags = kFinal;
    s.members = {
        Constant("REMOTE", TextValue<kRemote>),
        Constant("LOCAL_WITH_FILE", TextValue<kLocalWithFile>),
        Constant("LOCAL_WITH_NETWORK", TextValue<kLocalWithNetwork>),
        Constant("LOCAL_TRUSTED", TextValue<kLocalTrusted>),
        Constant("APPLICATION", TextValue<kApplication>),
        Constant("sandboxType", TextValue<kLocalWithNetwork>),
        Variable("exactSettings", TrueValue, BuiltinType::Boolean, kStatic),
        Variable("disableAVM1Loading", FalseValue, BuiltinType::Boolean, kStatic),
        Constant("pageDomain", NullValue),
        Method("allowDomain", Nothing, 0, kStatic),
        Method("allowInsecureDomain", Nothing, 0, kStatic),
        Method("loadPolicyFile", Nothing, 1, kStatic),
        Method("showSettings", Nothing, 1, kStatic),
    };
    registry.Add(std::move(s));

    NativeClass d;
    d.qname = "flash.system::SecurityDomain";
    d.flags = kFinal;
    d.members = {
        Variable("currentDomain", NullValue, BuiltinType::Any, kStatic),
        Getter("domainID", [](Machine& m, const Value&, Args) { return Value::Str(m.Str("")); }),
    };
    d.setup = SetUpSecurityDomain;
    registry.Add(std::move(d));

    NativeClass f;
    f.qname = "flash.net::FileReference";
    f.base = "flash.events::EventDispatcher";
    f.alloc = AllocateDispatcher;
    f.members = {
        Getter("creationDate", NoFileYet),
        Getter("modificationDate", NoFileYet),
        Getter("name", NoFileYet),
        Getter("size", NoFileYet),
        Getter("type", NoFileYet),
        Getter("creator", NullGetter),
        Getter("data", NullGetter),
        Method("browse", Opened, 1),
        Method("save", Nothing, 2),
        Method("load", NoFileYet),
        Method("upload", NoFileYet, 3),
        Method("download", Nothing, 2),
        Method("cancel", Nothing),
    };
    registry.Add(std::move(f));

    NativeClass l;
    l.qname = "flash.net::FileReferenceList";
    l.base = "flash.events::EventDispatcher";
    l.alloc = AllocateDispatcher;
    l.members = {
        Getter("fileList", NullGetter),
        Method("browse", Opened, 1),
    };
    registry.Add(std::move(l));

    NativeClass p;
    p.qname = "flash.printing::PrintJobOptions";
    p.construct = ConstructPrintOptions;
    p.length = 1;
    p.members = {
        Variable("printAsBitmap", FalseValue, BuiltinType::Boolean),
        Variable("printMethod", [](Machine& m) { return Value::Str(m.Str("auto")); }, BuiltinType::String),
        Variable("pixelsPerInch", [](Machine&) { return Value::Number(NAN); }, BuiltinType::Number),
    };
    registry.Add(std::move(p));
}

}  // namespace flash::avm2
