// The events of loading: ProgressEvent, IOErrorEvent, HTTPStatusEvent and
// SecurityErrorEvent, each printing its own fields as the reference player does; and
// UncaughtErrorEvent with the UncaughtErrorEvents a LoaderInfo holds.
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

Value Zero(Machine&) { return Value::Number(0); }
Value ZeroInt(Machine&) { return Value::Int(0); }

template <const char* Text>
Value Type(Machine& m) {
    return Ascii(m, Text);
}

constexpr char kProgress[] = "progress", kSocketData[] = "socketData", kIoError[] = "ioError",
               kNetworkError[] = "networkError", kDiskError[] = "diskError", kVerifyError[] = "verifyError",
               kHttpStatus[] = "httpStatus", kHttpResponseStatus[] = "httpResponseStatus",
               kSecurityError[] = "securityError", kUncaughtError[] = "uncaughtError";

// Event(type, bubbles, cancelable) then the fields after them, in order.
Value ConstructWith(Machine& m, const Value& self, Args args, std::initializer_list<const char*> fields) {
    EventObject* e = m.This<EventObject>(self, "Event");
    e->type = args.size() ? Value::Str(m.ToString(args[0])) : Ascii(m, "");
    e->bubbles = Machine::ToBoolean(args[1]);
    e->cancelable = Machine::ToBoolean(args[2]);
    // Field arguments start at index 3, and i advances for every field even when its argument is
    // absent, so a missing argument leaves that slot at its declared default. For example,
    // ProgressEvent("progress", false, false, 10) sets bytesLoaded to 10 and leaves bytesTotal at
    // 0.
    size_t i = 3;
    for (const char* f : fields) {
        if (i < args.size()) InitSlot(m, self, f, args[i]);
        ++i;
    }
    return Value();
}

// The field order matches the constructorParams registered for ProgressEvent: bytesLoaded fourth,
// bytesTotal fifth.
Value ConstructProgress(Machine& m, const Value& self, Args args) {
    return ConstructWith(m, self, args, {"bytesLoaded", "bytesTotal"});
}
// Shared by IOErrorEvent and SecurityErrorEvent. Neither class declares text or errorID among its
// members, so these slots come from its base class.
Value ConstructError(Machine& m, const Value& self, Args args) {
    return ConstructWith(m, self, args, {"text", "errorID"});
}
// UncaughtErrorEvent(type, bubbles, cancelable, error): bubbling and cancelable by default.
Value ConstructUncaught(Machine& m, const Value& self, Args args) {
    // Unlike ConstructWith, every argument is checked against args.size(). So new
    // UncaughtErrorEvent() gets the type "uncaughtError", with bubbles and cancelable both true.
    EventObject* e = m.This<EventObject>(self, "Event");
    e->type = args.size() ? Value::Str(m.ToString(args[0])) : Ascii(m, kUncaughtError);
    e->bubbles = args.size() > 1 ? Machine::ToBoolean(args[1]) : true;
    e->cancelable = args.size() > 2 ? Machine::ToBoolean(args[2]) : true;
    // With no fourth argument, error keeps the null default of its declared constant.
    if (args.size() > 3) InitSlot(m, self, "error", args[3]);
    return Value();
}

Value ConstructStatus(Machine& m, const Value& self, Args args) {
    return ConstructWith(m, self, args, {"status"});
}

// Each clone names the same fields its constructor fills, so a cloned ProgressEvent carries
// bytesLoaded and bytesTotal as well as the Event fields.
Value CloneProgress(Machine& m, const Value& self, Args) {
    return CloneEventWith(m, self, {"bytesLoaded", "bytesTotal"});
}
// One clone serves both error classes, because both construct through ConstructError with the same
// two fields.
Value CloneError(Machine& m, const Value& self, Args) { return CloneEventWith(m, self, {"text", "errorID"}); }
Value CloneStatus(Machine& m, const Value& self, Args) { return CloneEventWith(m, self, {"status"}); }
Value CloneUncaught(Machine& m, const Value& self, Args) { return CloneEventWith(m, self, {"error"}); }

// toString: [Class type=... bubbles=... cancelable=... eventPhase=... and the fields].
template <const char* Name, const char* First, const char* Second>
Value Describe(Machine& m, const Value& self, Args) {
    // Builds the argument list for formatToString: the class name, then the four Event fields,
    // then the class's own one or two fields.
    std::vector<Value> names = {Ascii(m, Name), Ascii(m, "type"), Ascii(m, "bubbles"), Ascii(m, "cancelable"),
                                Ascii(m, "eventPhase"), Ascii(m, First)};
    // Passing kNone as Second makes *Second the terminating zero, so only one own field is listed.
    // For example, Describe<kIoErrorEvent, kText, kNone> passes six names: "IOErrorEvent", the
    // four Event fields and "text".
    if (*Second) names.push_back(Ascii(m, Second));
    return m.CallMethod(self, "formatToString", Args(names));
}

// These are namespace-scope constexpr arrays so that they can serve as template arguments to
// Describe and Type.
constexpr char kProgressEvent[] = "ProgressEvent", kIoErrorEvent[] = "IOErrorEvent",
               kHttpStatusEvent[] = "HTTPStatusEvent", kSecurityErrorEvent[] = "SecurityErrorEvent",
               kUncaughtErrorEvent[] = "UncaughtErrorEvent", kError[] = "error",
               kBytesLoaded[] = "bytesLoaded", kBytesTotal[] = "bytesTotal", kText[] = "text", kStatus[] = "status",
               kNone[] = "";

}  // namespace

// Registers six classes. ProgressEvent and HTTPStatusEvent extend Event, the three error events
// extend ErrorEvent, and UncaughtErrorEvents extends EventDispatcher.
AVM2_NATIVES(network_event_classes) {
    NativeClass progress;
    progress.qname = "flash.events::ProgressEvent";
    progress.constructorParams = "String,Boolean=,Boolean=,Number=,Number=";
    progress.base = "flash.events::Event";
    progress.construct = ConstructProgress;
    // length equals the five parameters listed in constructorParams.
    progress.length = 5;
    progress.members = {
        Variable("bytesLoaded", Zero, BuiltinType::Number, kDeclaredAccessor),
        Variable("bytesTotal", Zero, BuiltinType::Number, kDeclaredAccessor),
        Declared(Method("clone", CloneProgress), "flash.events::Event", ""),
        Constant("PROGRESS", Type<kProgress>),
        Constant("SOCKET_DATA", Type<kSocketData>),
        Declared(Method("toString", Describe<kProgressEvent, kBytesLoaded, kBytesTotal>), "String", ""),
    };
    registry.Add(std::move(progress));
    NativeClass io;
    io.qname = "flash.events::IOErrorEvent";
    io.constructorParams = "String,Boolean=,Boolean=,String=,int=";
    // IOErrorEvent and SecurityErrorEvent differ only in their type constants and in the class
    // name that toString prints.
    io.base = "flash.events::ErrorEvent";
    io.construct = ConstructError;
    io.length = 5;
    io.members = {
        Constant("IO_ERROR", Type<kIoError>),
        Constant("NETWORK_ERROR", Type<kNetworkError>),
        Constant("DISK_ERROR", Type<kDiskError>),
        Constant("VERIFY_ERROR", Type<kVerifyError>),
        Declared(Method("clone", CloneError), "flash.events::Event", ""),
        Declared(Method("toString", Describe<kIoErrorEvent, kText, kNone>), "String", ""),
    };
    registry.Add(std::move(io));
    NativeClass security;
    security.qname = "flash.events::SecurityErrorEvent";
    security.constructorParams = "String,Boolean=,Boolean=,String=,int=";
    security.base = "flash.events::ErrorEvent";
    security.construct = ConstructError;
    security.length = 5;
    security.members = {
        Constant("SECURITY_ERROR", Type<kSecurityError>),
        Declared(Method("clone", CloneError), "flash.events::Event", ""),
        Declared(Method("toString", Describe<kSecurityErrorEvent, kText, kNone>), "String", ""),
    };
    registry.Add(std::move(security));
    NativeClass http;
    http.qname = "flash.events::HTTPStatusEvent";
    http.constructorParams = "String,Boolean=,Boolean=,int=,Boolean=";
    http.base = "flash.events::Event";
    http.construct = ConstructStatus;
    http.length = 5;
    http.members = {
        Returns(Constant("status", ZeroInt, kDeclaredAccessor), "int"),
        Declared(Method("clone", CloneStatus), "flash.events::Event", ""),
        Since(Variable("redirected", [](Machine&) { return Value::Bool(false); }, BuiltinType::Boolean), kDesktopOnly),
        Since(Variable("responseURL", [](Machine&) { return Value::Null(); }), kDesktopOnly),
        Constant("HTTP_STATUS", Type<kHttpStatus>),
        Since(Constant("HTTP_RESPONSE_STATUS", Type<kHttpResponseStatus>), kDesktopOnly),
        Declared(Method("toString", Describe<kHttpStatusEvent, kStatus, kNone>), "String", ""),
    };
    registry.Add(std::move(http));
    NativeClass uncaught;
    uncaught.qname = "flash.events::UncaughtErrorEvent";
    // All four parameters are optional, matching the defaults ConstructUncaught fills when
    // arguments are absent.
    uncaught.constructorParams = "String=,Boolean=,Boolean=,*=";
    uncaught.base = "flash.events::ErrorEvent";
    uncaught.construct = ConstructUncaught;
    uncaught.length = 4;
    uncaught.members = {
        Constant("error", [](Machine&) { return Value::Null(); }, kDeclaredAccessor),
        Declared(Method("clone", CloneUncaught), "flash.events::Event", ""),
        Declared(Method("toString", Describe<kUncaughtErrorEvent, kError, kNone>), "String", ""),
        Constant("UNCAUGHT_ERROR", Type<kUncaughtError>),
    };
    registry.Add(std::move(uncaught));
    // UncaughtErrorEvents declares no members or constructor hooks of its own; everything it does
    // comes from EventDispatcher.
    NativeClass events;
    events.qname = "flash.events::UncaughtErrorEvents";
    events.base = "flash.events::EventDispatcher";
    registry.Add(std::move(events));
}

}  // namespace flash::avm2
