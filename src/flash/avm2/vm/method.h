#pragma once
// A method as the machine calls it: from the bytecode (signature, body, decoded code) or
// a native function of the player's own.
#include <cstdint>
#include <memory>
#include <vector>

#include "flash/avm2/abc/abc_file.h"
#include "flash/avm2/vm/object.h"
#include "flash/avm2/vm/traits.h"

namespace flash::avm2 {

class AbcUnit;
struct PreparedCode;

using NativeFn = Value (*)(Machine& m, const Value& self, Args args);

struct ParamType {
    const Multiname* name = nullptr;  // null: any
    BuiltinType builtin = BuiltinType::Any;
    ClassObject* cls = nullptr;
    bool resolved = false;
};

struct MethodInfo {
    MethodInfo();
    ~MethodInfo();

    AbcUnit* unit = nullptr;
    uint32_t index = 0;
    const AbcMethod* abc = nullptr;
    const AbcBody* body = nullptr;
    NativeFn native = nullptr;
    bool throwsViaThrowError = false;  // a native whose errors show Error.throwError's frame
    bool tracedAsClosure = false;      // a prototype's native: stack traces call it "Function/<anonymous>()"
    StringRef name;
    uint32_t paramCount = 0;
    uint32_t optionalCount = 0;
    uint8_t flags = 0;
    std::vector<ParamType> params;
    ParamType returnType;
    std::vector<Value> defaults;  // of the last optionalCount parameters
    std::unique_ptr<PreparedCode> code;
    std::unique_ptr<Traits> activation;  // the body's traits, made on first use
    // The class whose traits bind this method (super starts above it); static methods and
    // initialisers of a class also name it.
    ClassObject* declaringClass = nullptr;
    Ref<ScopeChain> scope;  // what a method bound in traits closes over
    // The name and namespace of the trait that binds the method, for stack traces.
    StringRef traitName;
    Namespace* traitNs = nullptr;
    bool isStatic = false;
    enum class Role : uint8_t { Function, Method, Getter, Setter, Init, ClassInit, ScriptInit } role = Role::Function;

    bool NeedsRest() const { return flags & kNeedRest; }
    bool NeedsArguments() const { return flags & kNeedArguments; }
    uint32_t RequiredCount() const { return paramCount - optionalCount; }
};

}  // namespace flash::avm2
