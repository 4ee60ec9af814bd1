// Error and its subclasses: message, name, errorID, and the stack trace the debug player
// records when an error is made.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

class ErrorObject final : public Object {
public:
    ErrorObject(Machine& m, ClassObject* cls) : ErrorObject(m, cls, cls->prototype()) {}
    ErrorObject(Machine& m, ClassObject* cls, Object* proto) : Object(m, cls->instanceTraits(), proto) {
        // The calls active when the error was made, innermost first, without the
        // constructors of the error itself.
        std::vector<MethodInfo*> stack = m.CallStack();
        if (!stack.empty() && stack.back()->native && stack.back()->throwsViaThrowError)
            frames.push_back(u"Error$/throwError()");
        bool inConstructors = true;
        for (size_t i = stack.size(); i-- > 0;) {
            MethodInfo* mi = stack[i];
            bool ownConstructor = mi->role == MethodInfo::Role::Init && mi->declaringClass &&
                                  cls->instanceTraits()->IsSubtypeOf(mi->declaringClass->instanceTraits());
            if (inConstructors && ownConstructor) continue;
            inConstructors = false;
            frames.push_back(m.MethodName(mi));
        }
    }
    int32_t errorID = 0;
    int32_t subErrorID = 0;  // DRMManagerError
    std::vector<std::u16string> frames;
};

Object* Allocate(Machine& m, ClassObject* cls) { return new ErrorObject(m, cls); }

// The player's own errors (flash.errors) name themselves "Error" in each instance, as
// their constructors leave Error's name in place: "Error: Error #2030: ...".
bool IsPlayerError(ErrorObject* e) {
    static constexpr std::string_view kPlayerErrors[] = {
        "flash.errors::IOError",     "flash.errors::IllegalOperationError", "flash.errors::InvalidSWFError",
        "flash.errors::MemoryError", "flash.errors::ScriptTimeoutError",    "flash.errors::StackOverflowError",
        "flash.errors::DRMManagerError"};
    // The built-in classes along the chain, by name: finding each class costs far more.
    for (Traits* t = e->classObject() ? e->classObject()->instanceTraits() : nullptr; t; t = t->base) {
        if (!t->native || !t->native->qname) continue;
        for (std::string_view name : kPlayerErrors)
            if (name == t->native->qname) return true;
    }
    return false;
}

Value Construct(Machine& m, const Value& self, Args args) {
    auto* e = m.This<ErrorObject>(self, "Error");
    // name is a variable of each error, given its prototype's name when it is made.
    Value name;
    if (IsPlayerError(e)) {
        name = Ascii(m, "Error");
    } else {
        PropName n = m.Public(m.names().name.get());
        Object* p = e->proto();
        for (int hops = 0; p && hops < 10000 && !p->GetDynamic(m, n, name); ++hops) {
            // Error's prototype is an error itself: its name is its own variable.
            if (dynamic_cast<ErrorObject*>(p)) {
                name = m.Get(Value::Obj(p), "name");
                break;
            }
            p = p->proto();
        }
    }
    m.Set(self, "name", name);
    if (args.size() > 0 && !args[0].IsUndefined()) m.Set(self, "message", Value::Str(m.ToString(args[0])));
    e->errorID = args.size() > 1 ? m.ToInt32(args[1]) : 0;
    return Value();
}

// Error.throwError(type, id, ...args): throws a new type with the player's message for id.
Value ThrowError(Machine& m, const Value&, Args args) {
    // The reference does this in script: text.replace(/%[0-9]/g, f), where f gives the
    // n-th of the rest arguments for "%1" to "%6" and "" otherwise. Each place converts its
    // argument anew, and a conversion that throws shows those two calls on the stack.
    int id = m.ToInt32(args[1]);
    std::u16string text = ErrorTemplate(id), message;
    MethodInfo replace, callback;
    replace.name = m.Str("_replace");
    replace.declaringClass = m.stringClass();
    replace.isStatic = true;
    replace.role = MethodInfo::Role::Method;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c != u'%' || i + 1 >= text.size() || text[i + 1] < u'0' || text[i + 1] > u'9') {
            message.push_back(c);
            continue;
        }
        size_t n = text[++i] - u'0';
        if (n >= 1 && n <= 6 && n + 1 < args.size()) {
            CallGuard inCallback(m, &callback);
            CallGuard inReplace(m, &replace);
            message += m.ToString(args[n + 1])->text();
        }
    }
    std::vector<Value> made{Str(m, std::move(message)), Value::Int(id)};
    throw ScriptError{m.Construct(args[0], Args(made))};
}

Value ErrorID(Machine& m, const Value& self, Args) { return Value::Int(m.This<ErrorObject>(self, "Error/errorID")->errorID); }

Value ToString(Machine& m, const Value& self, Args) {
    StringRef message = m.ToString(m.Get(self, "message"));
    StringRef name = m.ToString(m.Get(self, "name"));
    if (message->empty()) return Value::Str(name);
    return Str(m, name->text() + u": " + message->text());
}

// flash.errors.DRMManagerError(message, id, subErrorID).
Value ConstructDrmError(Machine& m, const Value& self, Args args) {
    Construct(m, self, args);
    m.This<ErrorObject>(self, "flash.errors::DRMManagerError")->subErrorID = m.ToInt32(args[2]);
    return Value();
}
Value SubErrorID(Machine& m, const Value& self, Args) {
    return Value::Int(m.This<ErrorObject>(self, "flash.errors::DRMManagerError/subErrorID")->subErrorID);
}
Value DrmErrorToString(Machine& m, const Value& self, Args) {
    auto* e = m.This<ErrorObject>(self, "flash.errors::DRMManagerError/toString");
    return Str(m, u"DRMManagerError: '" + m.ToString(m.Get(self, "message"))->text() + u"', error ID:'" +
                      IntToText(e->errorID) + u"', subErrorID:'" + IntToText(e->subErrorID) + u"'");
}

// The release player gives movies older than version 18 no stack traces.
constexpr int kFirstVersionWithStackTraces = 18;

Value GetStackTrace(Machine& m, const Value& self, Args) {
    auto* e = m.This<ErrorObject>(self, "Error/getStackTrace");
    if (m.swfVersion < kFirstVersionWithStackTraces && !m.reportingUncaught) return Value::Null();
    std::u16string out = m.ToString(self)->text();
    for (const std::u16string& f : e->frames) out += u"\n\tat " + f;
    return Str(m, std::move(out));
}

Value EmptyMessage(Machine& m) { return Value::Str(m.names().empty); }

Value CallAsConstruct(Machine& m, const Value& self, Args args) {
    return m.Construct(self, args);
}

// Each class's prototype names it.
void SetName(Machine& m, ClassObject& cls) {
    PropName n = m.Public(m.names().name.get());
    Object* proto = cls.prototype();
    proto->SetDynamic(m, n, Str(m, cls.instanceTraits()->name->text()));
    proto->SetEnumerable(m, n, false);
}

// Error's prototype is an Error named "Error" with the message "Error"; being variables,
// neither is seen through the prototype by objects that inherit from it.
void SetupError(Machine& m, ClassObject& cls) {
    Object* plain = cls.prototype();
    Ref<ErrorObject> proto(new ErrorObject(m, &cls, plain->proto()));
    PropName constructor = m.Public(m.names().constructor.get());
    proto->SetDynamic(m, constructor, Value::Obj(&cls));
    proto->SetEnumerable(m, constructor, false);
    cls.SetPrototype(proto.get());
    Value self = Value::Obj(proto.get());
    m.Set(self, "name", Ascii(m, "Error"));
    m.Set(self, "message", Ascii(m, "Error"));
}

NativeClass ErrorClass(const char* qname, const char* base) {
    NativeClass c;
    c.qname = qname;
    c.base = base;
    c.flags = kDynamic;
    c.call = CallAsConstruct;
    c.length = 1;
    c.constructorParams = "String=,int=";
    c.setup = SetName;
    return c;
}

}  // namespace

AVM2_NATIVES(error_classes) {
    NativeClass e;
    e.qname = "Error";
    e.flags = kDynamic;
    e.alloc = Allocate;
    e.construct = Construct;
    e.call = CallAsConstruct;
    e.length = 1;
    e.constructorParams = "String=,int=";
    e.setup = SetupError;
    e.members = {
        Returns(Variable("message", EmptyMessage), "*"),
        Returns(Variable("name", [](Machine&) { return Value(); }), "*"),
        Returns(Getter("errorID", ErrorID), "int"),
        Declared(Method("getStackTrace", GetStackTrace, 0), "String", ""),
        Method("throwError", ThrowError, 2, kStatic),
        Method("toString", ToString, 0, kProto),
    };
    registry.Add(std::move(e));
    for (const char* name : {"ArgumentError", "DefinitionError", "EvalError", "RangeError", "ReferenceError",
                             "SecurityError", "SyntaxError", "TypeError", "URIError", "VerifyError",
                             "UninitializedError", "flash.errors::IOError", "flash.errors::IllegalOperationError",
                             "flash.errors::InvalidSWFError", "flash.errors::MemoryError",
                             "flash.errors::ScriptTimeoutError", "flash.errors::StackOverflowError"})
        registry.Add(ErrorClass(name, "Error"));
    registry.Add(ErrorClass("flash.errors::EOFError", "flash.errors::IOError"));
    // Its prototype's name is undefined; instances are named "Error" as the player's own are.
    NativeClass drm;
    drm.setup = [](Machine& m, ClassObject& cls) {
        PropName n = m.Public(m.names().name.get());
        cls.prototype()->SetDynamic(m, n, Value());
        cls.prototype()->SetEnumerable(m, n, false);
    };
    drm.qname = "flash.errors::DRMManagerError";
    drm.base = "Error";
    drm.flags = kDynamic;
    drm.construct = ConstructDrmError;
    drm.call = CallAsConstruct;
    drm.length = 3;
    drm.constructorParams = "String,int,int";
    drm.members = {
        Declared(Method("toString", DrmErrorToString, 0), "String", ""),
        Returns(Getter("subErrorID", SubErrorID), "int"),
    };
    registry.Add(std::move(drm));
}

}  // namespace flash::avm2
