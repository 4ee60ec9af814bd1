#pragma once
// How the player's own classes and functions are made known to the machine.
//
// Each native class lives in a file of its own under lib/ (or in a layer above, such as
// the display binding) and describes itself with a NativeClass: its qualified name, its
// base, how instances are allocated, its constructor and its members by name. The file
// registers its descriptions in a function declared with AVM2_NATIVES(file_stem); the
// build lists those files once (see CMakeLists.txt) and calls every such function at
// start-up, so adding a class never means editing a central switch. The machine builds a
// class the first time a script names it, its base first.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "flash/avm2/vm/method.h"

namespace flash::avm2 {

enum class MemberKind : uint8_t { Method, Getter, Setter, Var, Const };

enum MemberFlag : uint8_t {
    kStatic = 1,  // bound on the class object, not its instances
    kAS3 = 2,     // an instance trait in the AS3 namespace
    kProto = 4,   // a dynamic, non-enumerable function on the class's prototype
    // The reference player's own is bytecode that raises its errors through
    // Error.throwError, so their stack traces show that call first.
    kScripted = 8,
    // A getter (with its setter) that the reference declares as a variable: reflection
    // lists it so.
    kDeclaredVariable = 16,
    // A Var (readwrite) or instance Const (readonly) that the reference declares as an
    // accessor: reflection lists it so.
    kDeclaredAccessor = 32,
    // Behaviour only: the reference inherits the member, so reflection shows the base's
    // declaration (a stage property that throws when set, say).
    kUndeclared = 64,
    // With kStatic, kAS3 binds the static in the AS3 namespace as well as the public one.
};

struct NativeMember {
    const char* name = nullptr;
    MemberKind kind = MemberKind::Method;
    NativeFn fn = nullptr;   // Method, Getter, Setter
    uint8_t flags = 0;       // none of kAS3 and kProto: a public trait
    int length = 0;          // the method's declared parameter count
    Value (*value)(Machine&) = nullptr;  // Var, Const: the initial value
    const char* ns = nullptr;            // a namespace URI instead of public (flash_proxy ...)
    BuiltinType type = BuiltinType::Any;  // Var: what stored values become
    uint32_t required = 0;                // Method: arguments a call must give
    const char* returnType = nullptr;     // what describeType names as the result or the type; null: "*"
    // Method: the declared parameter types for reflection, comma-separated, an optional
    // one ending in "=" ("String,int="); null: length untyped parameters.
    const char* params = nullptr;
    // The first movie version that sees the member; 0: every version. Older movies build
    // the class without it, so lookups pay nothing for it.
    uint8_t since = 0;
};

// Helpers that read like a member table.
inline NativeMember Method(const char* name, NativeFn fn, int length = 0, uint8_t flags = 0) {
    return {name, MemberKind::Method, fn, flags, length};
}
inline NativeMember Getter(const char* name, NativeFn fn, uint8_t flags = 0) {
    return {name, MemberKind::Getter, fn, flags};
}
inline NativeMember Setter(const char* name, NativeFn fn, uint8_t flags = 0) {
    return {name, MemberKind::Setter, fn, flags};
}
inline NativeMember Constant(const char* name, Value (*value)(Machine&), uint8_t flags = kStatic) {
    return {name, MemberKind::Const, nullptr, flags, 0, value};
}
inline NativeMember Variable(const char* name, Value (*value)(Machine&), BuiltinType type = BuiltinType::Any,
                             uint8_t flags = 0) {
    NativeMember m{name, MemberKind::Var, nullptr, flags, 0, value};
    m.type = type;
    return m;
}

// A method that raises ArgumentError when called with fewer than count arguments.
inline NativeMember Required(NativeMember m, uint32_t count) {
    m.required = count;
    return m;
}

// A member whose result type reflection names.
inline NativeMember Returns(NativeMember m, const char* type) {
    m.returnType = type;
    return m;
}
// A method whose result and parameter types reflection names (params as in NativeMember).
inline NativeMember Declared(NativeMember m, const char* returnType, const char* params) {
    m.returnType = returnType;
    m.params = params;
    return m;
}

// The version of members the desktop runtime has and the browser player never had.
constexpr uint8_t kDesktopOnly = 255;

// A member that movies of an older version than the given one do not see.
inline NativeMember Since(NativeMember m, uint8_t version) {
    m.since = version;
    return m;
}

// Makes an instance of cls: an Object (or subclass) with cls's instance traits and
// prototype. Null: the base's allocator.
using Allocator = Object* (*)(Machine& m, ClassObject* cls);

enum ClassFlag : uint8_t {
    kDynamic = 1, kFinal = 2, kInterface = 4, kPreferString = 8, kTypeofXml = 16,
    kScriptedInit = 32,  // the constructor raises errors as kScripted members do
    // Only the player makes instances of the class itself: new of it fails (ArgumentError
    // #2012) before any constructor runs; subclasses construct as usual.
    kAbstract = 64,
};

struct NativeClass {
    const char* qname = nullptr;  // "Array", "flash.display::Sprite"
    const char* base = "Object";  // null for Object itself
    uint8_t flags = 0;
    Allocator alloc = nullptr;
    NativeFn construct = nullptr;  // instance initialiser, run by new and super(); self is the instance
    NativeFn call = nullptr;       // the class called as a function; null: a type coercion
    // new of this very class (not a subclass) when it makes no ordinary instance: new String
    // gives a string value; self is the class.
    NativeFn create = nullptr;
    int length = 0;                // the class's length property
    // The constructor's declared parameter types for reflection, as NativeMember::params.
    const char* constructorParams = nullptr;
    std::vector<NativeMember> members;
    std::vector<const char*> interfaces;
    // Public members of the bases the reference overrides without changing them:
    // reflection names this class as declaring them.
    std::vector<const char*> redeclares;
    // Anything else the class needs once built (prototype values, special statics).
    void (*setup)(Machine& m, ClassObject& cls) = nullptr;
    bool (*equality)(Machine&, Object*, Object*) = nullptr;
    bool (*looseEquality)(Machine&, const Value& self, const Value& other) = nullptr;
    bool (*addition)(Machine&, const Value& a, const Value& b, Value& out) = nullptr;
    Value (*descendants)(Machine&, const Value& self, PropName& n) = nullptr;
    BuiltinType builtin = BuiltinType::Class;  // the core types coerce without a class test
    // A generic class (Vector): the class for one type parameter (null: any).
    Ref<ClassObject> (*apply)(Machine& m, ClassObject& generic, ClassObject* param) = nullptr;
    // The first movie version whose scripts can name the class; 0: every version. The
    // player's own code still reaches it.
    uint8_t since = 0;
};

// A class that movies of an older version than the given one cannot name.
inline NativeClass Since(NativeClass c, uint8_t version) {
    c.since = version;
    return c;
}

struct NativeFunction {
    const char* qname = nullptr;  // "trace", "flash.utils::getTimer"
    NativeFn fn = nullptr;
    int length = 0;
};

// Global values that are not functions or classes (NaN, Infinity, undefined).
struct NativeValue {
    const char* qname = nullptr;
    Value (*value)(Machine&) = nullptr;
};

class NativeRegistry {
public:
    void Add(NativeClass c);
    void Add(NativeFunction f);
    void Add(NativeValue v);

    struct Entry {
        enum Kind : uint8_t { Class, Function, Value } kind;
        size_t index;
    };
    const Entry* Find(std::u16string_view qname) const;
    const NativeClass& ClassAt(size_t i) const { return classes_[i]; }
    const NativeFunction& FunctionAt(size_t i) const { return functions_[i]; }
    const NativeValue& ValueAt(size_t i) const { return values_[i]; }

private:
    void Name(const char* qname, Entry e);
    std::vector<NativeClass> classes_;
    std::vector<NativeFunction> functions_;
    std::vector<NativeValue> values_;
    std::unordered_map<std::u16string, Entry> byName_;
};

// Every registered native, built on first use from the generated list of files.
const NativeRegistry& Natives();

}  // namespace flash::avm2

#define AVM2_NATIVES(stem) void RegisterNatives_##stem(::flash::avm2::NativeRegistry& registry)
