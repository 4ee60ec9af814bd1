// What a movie hands a Loader with its request: flash.net.URLRequest and
// flash.system.LoaderContext. They only hold what they are given.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Initial-value factories shared by the members below; Get and OnDemand serve both as a field's
// default and as a constant's value, so a new URLRequest's method equals URLRequestMethod.GET and
// a new LoaderContext's imageDecodingPolicy equals ImageDecodingPolicy.ON_DEMAND.
Value Null(Machine&) { return Value::Null(); }
Value False(Machine&) { return Value::Bool(false); }
Value True(Machine&) { return Value::Bool(true); }
Value Get(Machine& m) { return Ascii(m, "GET"); }
Value FormType(Machine& m) { return Ascii(m, "application/x-www-form-urlencoded"); }
Value OnDemand(Machine& m) { return Ascii(m, "onDemand"); }
Value OnLoad(Machine& m) { return Ascii(m, "onLoad"); }
Value Post(Machine& m) { return Ascii(m, "POST"); }

Value ConstructRequest(Machine& m, const Value& self, Args args) {
    // An undefined url leaves the member at its initial null; null is stored as null; any other
    // value is converted, so a number becomes its string.
    if (!args[0].IsUndefined()) m.Set(self, "url", args[0].IsNull() ? Value::Null() : Value::Str(m.ToString(args[0])));
    // Each request gets its own empty Array, replacing the null initial value registered for
    // requestHeaders.
    m.Set(self, "requestHeaders", m.Construct(Value::Obj(m.FindClass(std::string_view("Array"))), Args()));
    return Value();
}

// Each of the three arguments is set only when passed; the two domains are stored as given, while
// checkPolicyFile goes through ToBoolean.
Value ConstructContext(Machine& m, const Value& self, Args args) {
    if (args.size() > 0) m.Set(self, "checkPolicyFile", Value::Bool(Machine::ToBoolean(args[0])));
    if (args.size() > 1) m.Set(self, "applicationDomain", args[1]);
    if (args.size() > 2) m.Set(self, "securityDomain", args[2]);
    return Value();
}

}  // namespace

AVM2_NATIVES(load_request_classes) {
    NativeClass request;
    request.qname = "flash.net::URLRequest";
    request.flags = kFinal;
    request.construct = ConstructRequest;
    // length 1 matches the single url parameter ConstructRequest reads.
    request.length = 1;
    request.members = {
        Variable("url", Null, BuiltinType::String),
        Variable("method", Get, BuiltinType::String),
        Variable("data", Null),
        Variable("contentType", FormType, BuiltinType::String),
        Variable("requestHeaders", Null),
        Variable("digest", Null, BuiltinType::String),
        Variable("followRedirects", True, BuiltinType::Boolean),
        Variable("useCache", True, BuiltinType::Boolean),
        Variable("cacheResponse", True, BuiltinType::Boolean),
        Variable("manageCookies", True, BuiltinType::Boolean),
        Variable("idleTimeout", [](Machine&) { return Value::Number(0); }, BuiltinType::Number),
    };
    registry.Add(std::move(request));
    NativeClass method;
    method.qname = "flash.net::URLRequestMethod";
    // URLRequestMethod holds only the two static string constants.
    method.flags = kFinal;
    method.members = {
        Constant("GET", Get),
        Constant("POST", Post),
    };
    registry.Add(std::move(method));
    NativeClass context;
    context.qname = "flash.system::LoaderContext";
    context.construct = ConstructContext;
    // length 3 matches the three parameters ConstructContext reads; allowCodeImport starts true,
    // and it is the field Loader.loadBytes reads before taking a movie's bytes.
    context.length = 3;
    context.members = {
        Variable("checkPolicyFile", False, BuiltinType::Boolean),
        Variable("applicationDomain", Null),
        Variable("securityDomain", Null),
        Variable("allowCodeImport", True, BuiltinType::Boolean),
        Variable("allowLoadBytesCodeExecution", True, BuiltinType::Boolean),
        Variable("parameters", Null),
        Variable("requestedContentParent", Null),
        Variable("imageDecodingPolicy", OnDemand, BuiltinType::String),
    };
    registry.Add(std::move(context));
    NativeClass policy;
    policy.qname = "flash.system::ImageDecodingPolicy";
    policy.flags = kFinal;
    policy.members = {
        Constant("ON_DEMAND", OnDemand),
        Constant("ON_LOAD", OnLoad),
    };
    registry.Add(std::move(policy));
}

}  // namespace flash::avm2
