// flash.utils.Proxy: an object whose property reads, writes, calls, deletes and
// enumeration go to methods its subclass overrides in the flash_proxy namespace.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// This is the namespace URI that holds every method a subclass overrides. Override looks methods
// up in it, and InProxyNs places Proxy's own defaults in it.
constexpr char kProxyNs[] = "http://www.adobe.com/2006/actionscript/flash/proxy";

// Each dynamic-property hook below becomes a call, on this same object, to the matching override
// method. Its result is converted to whatever the hook must return.
class ProxyObject final : public Object {
public:
    using Object::Object;

    // The name handed to the overrides: a QName, in the public namespace when that is
    // one of those the access allows.
    Value NameValue(Machine& m, PropName& n) {
        // The namespace URI stays empty when the access allows the public namespace or any
        // namespace. Otherwise it is the first namespace's URI, if that namespace has one. The
        // QName is built by constructing the QName class with the URI and local name, in that
        // order.
        String* local = m.KeyString(n);
        std::u16string uri;
        if (!n.hasPublic && !n.anyNs)
            if (Namespace* ns = n.FirstNs(); ns && ns->uri()) uri = ns->uri()->text();
        std::vector<Value> args{Str(m, uri), Value::Str(local)};
        return m.Construct(Value::Obj(m.FindClass(std::string_view("QName"))), Args(args));
    }
    // The method is looked up in the proxy package namespace and called on this object. A
    // subclass's override runs if there is one; otherwise Proxy's NotOverridden default throws.
    Value Override(Machine& m, const char* method, const std::vector<Value>& args) {
        StringRef name = m.Str(method);
        PropName n;
        n.name = name.get();
        n.ns = m.PackageNs(Ascii(m, kProxyNs).AsString()->view());
        return m.CallProperty(Value::Obj(this), n, Args(args));
    }

    // A read always reports the property as found, and its value is whatever getProperty returns.
    // The name is copied because NameValue takes a non-const PropName.
    bool GetDynamic(Machine& m, const PropName& n, Value& out) override {
        PropName name = n;
        out = Override(m, "getProperty", {NameValue(m, name)});
        return true;
    }
    bool SetDynamic(Machine& m, const PropName& n, const Value& v) override {
        PropName name = n;
        Override(m, "setProperty", {NameValue(m, name), v});
        return true;
    }
    // hasProperty's and deleteProperty's results are converted with ToBoolean, so any truthy
    // return counts as true.
    bool HasDynamic(Machine& m, const PropName& n) override {
        PropName name = n;
        return m.ToBoolean(Override(m, "hasProperty", {NameValue(m, name)}));
    }
    bool DeleteDynamic(Machine& m, const PropName& n) override {
        PropName name = n;
        return m.ToBoolean(Override(m, "deleteProperty", {NameValue(m, name)}));
    }
    // callProperty receives the QName first, followed by the call's own arguments in order.
    bool CallDynamic(Machine& m, PropName& n, Args args, Value& out) override {
        std::vector<Value> all{NameValue(m, n)};
        all.insert(all.end(), args.begin(), args.end());
        out = Override(m, "callProperty", all);
        return true;
    }
    // The index is passed as an int, and the returned value is converted with ToInt32 and then
    // reinterpreted as a uint32. A return of 0 is 0, and -1 becomes 4294967295.
    uint32_t NextIndex(Machine& m, uint32_t index) override {
        return static_cast<uint32_t>(m.ToInt32(Override(m, "nextNameIndex", {Value::Int(static_cast<int32_t>(index))})));
    }
    Value NameAt(Machine& m, uint32_t index) override {
        return Override(m, "nextName", {Value::Int(static_cast<int32_t>(index))});
    }
    Value ValueAt(Machine& m, uint32_t index) override {
        return Override(m, "nextValue", {Value::Int(static_cast<int32_t>(index))});
    }
};

// A Proxy's own AS3 hasOwnProperty asks hasProperty, with the name as given.
Value HasOwnProperty(Machine& m, const Value& self, Args args) {
    auto* p = m.This<ProxyObject>(self, "flash.utils::Proxy");
    return Value::Bool(m.ToBoolean(p->Override(m, "hasProperty", {Value::Str(m.ToString(args[0]))})));
}

Object* Allocate(Machine& m, ClassObject* cls) { return new ProxyObject(m, cls->instanceTraits(), cls->prototype()); }

// What Proxy itself does for each: it must be overridden.
template <int Id>
Value NotOverridden(Machine& m, const Value&, Args) {
    m.Throw(ErrorType::Error, Id);
}

// This moves a member into the proxy namespace and sets kScripted on it, keeping any flags it
// already had.
NativeMember InProxyNs(NativeMember member) {
    member.ns = kProxyNs;
    member.flags |= kScripted;
    return member;
}

}  // namespace

// Nine of the flash_proxy defaults throw, while isAttribute answers false. hasOwnProperty is
// registered as an AS3 method outside the proxy namespace.
AVM2_NATIVES(proxy_class) {
    NativeClass p;
    p.qname = "flash.utils::Proxy";
    p.alloc = Allocate;
    p.members = {
        Method("hasOwnProperty", HasOwnProperty, 1, kAS3),
        InProxyNs(Method("getProperty", NotOverridden<2088>, 1)),
        InProxyNs(Method("setProperty", NotOverridden<2089>, 2)),
        InProxyNs(Method("callProperty", NotOverridden<2090>, 1)),
        InProxyNs(Method("hasProperty", NotOverridden<2091>, 1)),
        InProxyNs(Method("deleteProperty", NotOverridden<2092>, 1)),
        InProxyNs(Method("getDescendants", NotOverridden<2093>, 1)),
        InProxyNs(Method("nextNameIndex", NotOverridden<2105>, 1)),
        InProxyNs(Method("nextName", NotOverridden<2106>, 1)),
        InProxyNs(Method("nextValue", NotOverridden<2107>, 1)),
        InProxyNs(Method("isAttribute", [](Machine&, const Value&, Args) { return Value::Bool(false); }, 1)),
    };
    registry.Add(std::move(p));
}

}  // namespace flash::avm2
