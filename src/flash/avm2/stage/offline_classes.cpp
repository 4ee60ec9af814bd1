// Classes that need a user, a printer or the network, which a conversion never has:
// Security and SecurityDomain, FileReference and FileReferenceList, NetConnection,
// PrintJobOptions.
// They answer as the reference player does before anything was chosen or connected.
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// No-op body shared by the methods that have nothing to do here; it always returns undefined.
Value Nothing(Machine&, const Value&, Args) { return Value(); }
Value NullValue(Machine&) { return Value::Null(); }
Value TrueValue(Machine&) { return Value::Bool(true); }
Value FalseValue(Machine&) { return Value::Bool(false); }

// Each string constant gets its own instantiation, so it fits the argument-less getter signature
// that Constant expects.
template <const char* Text>
Value TextValue(Machine& m) {
    return Value::Str(m.Str(Text));
}

constexpr char kRemote[] = "remote", kLocalWithFile[] = "localWithFile", kLocalWithNetwork[] = "localWithNetwork",
               kLocalTrusted[] = "localTrusted", kApplication[] = "application";

// The one SecurityDomain, made when the class is.
void SetUpSecurityDomain(Machine& m, ClassObject& cls) {
    // Allocates the single instance directly from the class, which bypasses d.create (that always
    // throws). The instance is then stored as the static currentDomain, replacing its null
    // default.
    Ref<Object> current = m.Allocate(&cls);
    m.Set(Value::Obj(&cls), "currentDomain", Value::Obj(current.get()));
}

// FileReference and FileReferenceList: whether their dialog is open, and the list's
// files (null until a dialog opened, then what was chosen: nothing).
class FileDialogObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    // True from browse() until the queued cancel fires at the frame's end; a second browse while
    // it is true throws.
    bool browsing = false;
    // Null until FileReferenceList.browse runs, then an empty array.
    Value fileList = Value::Null();
    // fileList is visited so the collector keeps the array alive; ClearRefs drops it when the
    // object is torn down.
    void Trace(Tracer& t) override {
        EventDispatcherObject::Trace(t);
        if (fileList.IsObject()) t.Visit(fileList.AsObject());
    }
    void ClearRefs() override {
        EventDispatcherObject::ClearRefs();
        fileList = Value();
    }
};
// FileReference and FileReferenceList both allocate through this, so both carry browsing and
// fileList, although only the list reads fileList.
Object* AllocateFileDialog(Machine& m, ClassObject* cls) {
    return new FileDialogObject(m, cls->instanceTraits(), cls->prototype());
}
// A file dialog nobody answers is cancelled: the cancel event comes at the frame's end.
// One dialog at a time, as the reference allows.
FileDialogObject* OpenDialog(Machine& m, const Value& self) {
    // FileReferenceList's browse also goes through here, so it reports under the
    // FileReference/browse name.
    Ref<FileDialogObject> target = m.This<FileDialogObject>(self, "flash.net::FileReference/browse");
    // The check comes before any state change, so a refused second browse leaves the open dialog
    // and its queued cancel untouched.
    if (target->browsing) m.Throw(ErrorType::IllegalOperationError, 2041);
    target->browsing = true;
    StageBinding& binding = StageBinding::Of(m);
    // The closure holds target as a Ref, which keeps the object alive until the frame ends even if
    // the script drops it. binding is captured by reference, and the queue is a member of that
    // same binding.
    binding.afterFrame.push_back([&binding, target] {
        // browsing is cleared before the dispatch, so a cancel listener can call browse again
        // without an error.
        target->browsing = false;
        Ref<EventObject> e = binding.NewEvent("cancel", false);
        binding.Dispatch(target.get(), e.get());
    });
    return target.get();
}
// The browse arguments are ignored; the call reports true as though a dialog opened.
Value Browse(Machine& m, const Value& self, Args) {
    OpenDialog(m, self);
    return Value::Bool(true);
}

Value FileList(Machine& m, const Value& self, Args) {
    return m.This<FileDialogObject>(self, "flash.net::FileReferenceList/fileList")->fileList;
}
Value BrowseList(Machine& m, const Value& self, Args) {
    // Each browse replaces fileList with a new empty array. The assignment runs only after
    // OpenDialog returns, so a refused browse keeps the previous list.
    OpenDialog(m, self)->fileList = Value::Obj(m.NewArray());
    return Value::Bool(true);
}

// NetConnection: connect(null) is the local connection progressive video plays through;
// a server is never reached, so connections to one fail and calls through one fail.
class NetConnectionObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    // Only connect(null) or connect(undefined) sets this to true.
    bool connected = false;
    // Null before connect and after close. After connect(null) it holds the text "null"; otherwise
    // it holds the argument converted to a string.
    Value uri = Value::Null();
    Value client;  // the connection itself until set
    // Holds only 0 or 3, because SetNetObjectEncoding refuses any other value.
    uint32_t objectEncoding = 3;
    void Trace(Tracer& t) override {
        EventDispatcherObject::Trace(t);
        if (client.IsObject()) t.Visit(client.AsObject());
    }
    void ClearRefs() override {
        EventDispatcherObject::ClearRefs();
        client = Value();
    }
};
Object* AllocateNetConnection(Machine& m, ClassObject* cls) {
    return new NetConnectionObject(m, cls->instanceTraits(), cls->prototype());
}
// Resolves self to the connection and applies no state check; Connected below adds the check that
// the connection is open.
NetConnectionObject* Connection(Machine& m, const Value& self) {
    return m.This<NetConnectionObject>(self, "flash.net::NetConnection");
}
NetConnectionObject* Connected(Machine& m, const Value& self) {
    NetConnectionObject* c = Connection(m, self);
    if (!c->connected) m.Throw(ErrorType::ArgumentError, 2126);
    return c;
}

// Builds a NetStatusEvent whose info object holds code and level, and dispatches it synchronously,
// before the caller continues.
void NetStatus(Machine& m, EventDispatcherObject* target, const char* code, const char* level) {
    StageBinding& binding = StageBinding::Of(m);
    Ref<EventObject> e = binding.NewEvent("netStatus", false, "flash.events::NetStatusEvent");
    Value info = Value::Obj(m.NewObject());
    m.Set(info, "code", Value::Str(m.Str(code)));
    m.Set(info, "level", Value::Str(m.Str(level)));
    m.Set(Value::Obj(e.get()), "info", info);
    binding.Dispatch(target, e.get());
}
// Same as NetStatus, but queued for the frame's end. held keeps the connection alive until then.
// code and level are captured as raw pointers, and every caller passes string literals, which live
// for the whole program.
void NetStatusLater(Machine& m, NetConnectionObject* target, const char* code, const char* level) {
    Ref<NetConnectionObject> held = target;
    StageBinding::Of(m).afterFrame.push_back([&m, held, code, level] { NetStatus(m, held.get(), code, level); });
}

Value Connect(Machine& m, const Value& self, Args args) {
    NetConnectionObject* c = Connection(m, self);
    // connected is reset first, so a connect to any server leaves it false, even on a connection
    // that was open before.
    c->connected = false;
    // The success event is dispatched inside connect itself, so only listeners added before the
    // call see it.
    if (args[0].IsNullish()) {
        c->connected = true;
        c->uri = Value::Str(m.Str("null"));
        NetStatus(m, c, "NetConnection.Connect.Success", "status");
        return Value();
    }
    c->uri = Value::Str(m.ToString(args[0]));
    // Flash Remoting over HTTP connects only when called; a media server is never reached.
    std::u16string uri = c->uri.AsString()->text();
    // rfind with a start position of 0 only matches at the beginning, so this is a starts-with
    // test.
    if (uri.rfind(u"http", 0) != 0) NetStatusLater(m, c, "NetConnection.Connect.Failed", "error");
    return Value();
}
// Close raises no event; it only resets the two fields that connect sets.
Value Close(Machine& m, const Value& self, Args) {
    NetConnectionObject* c = Connection(m, self);
    c->connected = false;
    c->uri = Value::Null();
    return Value();
}
Value CallRemote(Machine& m, const Value& self, Args) {
    NetConnectionObject* c = Connection(m, self);
    // A failure is queued whenever a uri is set, including the "null" text left by connect(null).
    // Before any connect, or after close, call does nothing.
    if (!c->uri.IsNull()) NetStatusLater(m, c, "NetConnection.Call.Failed", "error");
    return Value();
}
Value IsConnected(Machine& m, const Value& self, Args) { return Value::Bool(Connection(m, self)->connected); }
Value Uri(Machine& m, const Value& self, Args) { return Connection(m, self)->uri; }
Value Client(Machine& m, const Value& self, Args) {
    NetConnectionObject* c = Connection(m, self);
    // client starts undefined, so the connection reports itself as its client until a script sets
    // one.
    return c->client.IsUndefined() ? self : c->client;
}
Value SetClient(Machine& m, const Value& self, Args args) {
    // Null and undefined are refused, so client is never set back to the default.
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2004);
    Connection(m, self)->client = args[0];
    return Value();
}
Value NetObjectEncoding(Machine& m, const Value& self, Args) { return Value::UInt(Connection(m, self)->objectEncoding); }
Value SetNetObjectEncoding(Machine& m, const Value& self, Args args) {
    uint32_t e = m.ToUint32(args[0]);
    // ToUint32 runs first, so 3.7 becomes 3 and is accepted, while 1 or -1 (which becomes
    // 4294967295) throws and leaves the old value.
    if (e != 0 && e != 3) m.Throw(ErrorType::ArgumentError, 2008, {u"objectEncoding"});
    Connection(m, self)->objectEncoding = e;
    return Value();
}
// This getter, and the five after it, answer only on a connected connection; otherwise Connected
// throws.
Value NoProxy(Machine& m, const Value& self, Args) {
    Connected(m, self);
    return Ascii(m, "none");
}
Value EmptyId(Machine& m, const Value& self, Args) {
    Connected(m, self);
    return Ascii(m, "");
}
Value ZeroNonce(Machine& m, const Value& self, Args) {
    Connected(m, self);
    // Sixty-four '0' characters.
    return Str(m, std::u16string(64, u'0'));
}
Value Protocol(Machine& m, const Value& self, Args) {
    Connected(m, self);
    return Ascii(m, "rtmp");
}
Value NoPeerStreams(Machine& m, const Value& self, Args) {
    Connected(m, self);
    return Value::Obj(m.NewArray());
}
Value NoTls(Machine& m, const Value& self, Args) {
    Connected(m, self);
    return Value::Bool(false);
}

// What a FileReference tells of a file before one was chosen.
[[noreturn]] Value NoFileYet(Machine& m, const Value&, Args) { m.Throw(ErrorType::Error, 2037); }
Value NullGetter(Machine&, const Value&, Args) { return Value::Null(); }

// printAsBitmap is true only when a first argument is given and converts to true; printMethod and
// pixelsPerInch keep their declared defaults.
Value ConstructPrintOptions(Machine& m, const Value& self, Args args) {
    m.Set(self, "printAsBitmap", Value::Bool(args.size() > 0 && m.ToBoolean(args[0])));
    return Value();
}

}  // namespace

AVM2_NATIVES(offline_classes) {
    NativeClass s;
    s.qname = "flash.system::Security";
    s.flags = kFinal | kAbstract;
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
    // Unlike most such classes, the reference names it without the class object's "$".
    d.create = [](Machine& m, const Value& cls, Args) -> Value {
        m.Throw(ErrorType::ArgumentError, 2012, {m.ClassName(cls.AsObject()->classObject(), false)});
    };
    d.members = {
        Variable("currentDomain", NullValue, BuiltinType::Any, kStatic),
        Getter("domainID", [](Machine& m, const Value&, Args) { return Value::Str(m.Str("")); }),
    };
    // setup runs once the class exists and replaces currentDomain's null default with the
    // allocated instance.
    d.setup = SetUpSecurityDomain;
    registry.Add(std::move(d));

    NativeClass f;
    f.qname = "flash.net::FileReference";
    f.base = "flash.events::EventDispatcher";
    f.alloc = AllocateFileDialog;
    f.members = {
        Getter("creationDate", NoFileYet),
        Getter("modificationDate", NoFileYet),
        Getter("name", NoFileYet),
        Getter("size", NoFileYet),
        Getter("type", NoFileYet),
        Getter("creator", NullGetter),
        Getter("data", NullGetter),
        Method("browse", Browse, 1),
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
    l.alloc = AllocateFileDialog;
    l.members = {
        Getter("fileList", FileList),
        Method("browse", BrowseList, 1),
    };
    registry.Add(std::move(l));

    NativeClass n;
    n.qname = "flash.net::NetConnection";
    n.base = "flash.events::EventDispatcher";
    // The allocator gives each NetConnection the fields that connect, close, call and the getters
    // read and write.
    n.alloc = AllocateNetConnection;
    n.members = {
        Method("connect", Connect, 1),
        Method("close", Close),
        Method("call", CallRemote, 2),
        Method("addHeader", Nothing, 3),
        Getter("connected", IsConnected),
        Getter("uri", Uri),
        Getter("client", Client), Setter("client", SetClient),
        Getter("objectEncoding", NetObjectEncoding), Setter("objectEncoding", SetNetObjectEncoding),
        Getter("connectedProxyType", NoProxy),
        Getter("farID", EmptyId), Getter("nearID", EmptyId),
        Getter("farNonce", ZeroNonce), Getter("nearNonce", ZeroNonce),
        Getter("protocol", Protocol),
        Getter("unconnectedPeerStreams", NoPeerStreams),
        Getter("usingTLS", NoTls),
        Variable("maxPeerConnections", [](Machine&) { return Value::Int(8); }, BuiltinType::UInt),
        Variable("proxyType", [](Machine& m) { return Value::Str(m.Str("none")); }, BuiltinType::String),
        Variable("defaultObjectEncoding", [](Machine&) { return Value::Int(3); }, BuiltinType::UInt, kStatic),
    };
    registry.Add(std::move(n));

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
