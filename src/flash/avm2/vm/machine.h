#pragma once
// The ActionScript 3 machine: loads bytecode, keeps the classes and scripts it defines,
// runs their methods and offers natives the language's operations (conversions,
// property access, calls, errors). Everything a movie's scripts do is bounded: an
// instruction budget per frame, a call depth, the value stack, live objects and the
// length of strings and arrays. Time and random numbers come from the player, so runs repeat.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "flash/avm2/abc/abc_file.h"
#include "flash/avm2/vm/errors.h"
#include "flash/avm2/vm/gc.h"
#include "flash/avm2/vm/method.h"
#include "flash/avm2/vm/names.h"
#include "flash/avm2/vm/native.h"
#include "flash/avm2/vm/object.h"
#include "flash/avm2/vm/value.h"

namespace flash::avm2 {

class AbcUnit;
class ArrayObject;
class Interpreter;

struct MachineLimits {
    uint64_t instructionsPerFrame = 50'000'000;
    int callDepth = 256;                       // nested calls of scripts and natives
    size_t valueStack = size_t(1) << 18;       // locals, operands and scopes of all active calls
    size_t liveObjects = size_t(1) << 22;
    size_t stringLength = size_t(1) << 26;     // UTF-16 units of one string
    size_t arrayLength = size_t(1) << 24;      // stored elements of one array or vector
    size_t collectAfter = size_t(1) << 16;     // new objects between collections
};

// Common strings, made once.
struct CommonNames {
    StringRef empty, length, prototype, constructor, toString, valueOf, undefined, null, trueStr, falseStr,
        object, function, number, string, boolean, xml, NaN, Infinity, minusInfinity, zero, message, name,
        callee, errorID;
};

class Machine {
public:
    explicit Machine(MachineLimits limits = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Heap& heap() { return heap_; }
    NamespaceTable& namespaces() { return namespaces_; }
    const MachineLimits& limits() const { return limits_; }
    const CommonNames& names() const { return names_; }
    Namespace* publicNs() const { return publicNs_; }
    Namespace* as3Ns() const { return as3Ns_; }
    Namespace* PackageNs(std::u16string_view uri);

    // --- What the player provides ---
    // trace() output, one call per printed line (without its newline).
    std::function<void(const std::string&)> traceSink;
    // Carriage returns print as line ends, as the reference player's log shows them.
    void Trace(const std::string& line);
    double clockMs = 0;  // milliseconds since the movie started, for getTimer and Date
    int swfVersion = 10;  // the movie's version; a few library behaviours depend on it
    // The default xml namespace a running method set (dxns); methods that may set it
    // keep their caller's on return.
    std::u16string defaultXmlNamespace;
    // While the player writes an uncaught error to its log: stack traces are given whatever
    // the movie's version, as the debugging player's log shows them.
    bool reportingUncaught = false;
    double NextRandom();  // 0 <= x < 1, seeded
    void SeedRandom(uint64_t seed) { random_ = seed ? seed : 1; }
    // The embedded bytes a ByteArray class (or one it extends) is linked to; null: none.
    std::function<const std::vector<uint8_t>*(ClassObject*)> embeddedBytes;
    // Arbitrary per-player data a binding layer hangs on the machine.
    void* host = nullptr;
    // registerClassAlias: the classes serialised objects name, by alias.
    std::unordered_map<std::u16string, Ref<ClassObject>> classAliases;
    uint32_t defaultObjectEncoding = 3;  // ByteArray.defaultObjectEncoding

    // --- Running ---
    // Loads one abcFile: its scripts become known by the names they define; unless lazy,
    // the last script (the entry point) runs at once. Errors the scripts throw propagate.
    AbcUnit* Load(AbcFile abc, bool lazy);
    // Runs a script's initialiser if it has not run.
    void EnsureInitialized(ScriptObject* script);
    // A new frame: the instruction budget is full again (unless scripts were stopped).
    void ResetBudget();
    // True once a budget ran out: scripts stay stopped for the rest of the run.
    bool Halted() const { return halted_; }
    void Halt() { halted_ = true; }
    // Called by the interpreter on every instruction batch; raises ScriptAbort when spent.
    void Spend(uint64_t n) {
        if (budget_ < n) BudgetExhausted();
        budget_ -= n;
    }
    // Frees garbage cycles when enough was allocated since the last time.
    void MaybeCollect();
    // Whether MaybeCollect would collect now.
    bool CollectDue() const;
    // Collections so far.
    uint64_t Collections() const { return collections_; }
    void Collect();

    // --- Classes and definitions ---
    ClassObject* objectClass() const { return objectClass_; }
    ClassObject* classClass() const { return classClass_; }
    ClassObject* functionClass() const { return functionClass_; }
    ClassObject* arrayClass() const { return arrayClass_; }
    ClassObject* stringClass() const { return stringClass_; }
    ClassObject* numberClass() const { return numberClass_; }
    ClassObject* intClass() const { return intClass_; }
    ClassObject* uintClass() const { return uintClass_; }
    ClassObject* booleanClass() const { return booleanClass_; }
    ClassObject* namespaceClass() const { return namespaceClass_; }
    ClassObject* vectorClass() const { return vectorClass_; }
    Object* objectPrototype() const { return objectClass_->prototype(); }
    // A class by qualified name ("Array", "flash.display::Sprite"); null when unknown.
    // Script-defined classes are found too (their script runs first).
    ClassObject* FindClass(std::u16string_view qname);
    ClassObject* FindClass(std::string_view qname);
    // The script global (or the built-ins' global) that defines a name, or null.
    Object* FindDefinition(const PropName& n);
    // Every global object to search, built-ins first.
    Object* builtins() const { return builtins_.get(); }
    // Vector.<T> for a type (null: Vector.<*>).
    ClassObject* VectorOf(ClassObject* type);
    ClassObject* ApplyType(ClassObject* generic, Args params);

    // --- Allocation ---
    // New objects come held: a Cell nobody refers to may go at the next collection.
    Ref<Object> NewObject();
    Ref<ArrayObject> NewArray(std::vector<Value> elements = {});
    Ref<FunctionObject> NewFunction(MethodInfo* method, ScopeChain* scope);
    Ref<FunctionObject> NewNativeFunction(NativeFn fn, const char* name, int length);
    // A native method usable as a bound method (Function objects of natives).
    MethodInfo* NativeMethod(NativeFn fn, StringRef name, int length);
    StringRef NewString(std::u16string text);  // raises when over the length limit
    StringRef Str(std::string_view ascii);
    StringRef Concat(String* a, String* b);
    // Raises the out-of-memory error when the heap is over its limit.
    void CheckHeap();
    Ref<Object> Allocate(ClassObject* cls);  // an uninitialised instance of cls

    // --- Conversions ---
    double ToNumber(const Value& v);
    StringRef ToString(const Value& v);
    static bool ToBoolean(const Value& v);
    int32_t ToInt32(const Value& v);
    uint32_t ToUint32(const Value& v);
    enum class Hint : uint8_t { None, Number, String };
    Value ToPrimitive(const Value& v, Hint hint = Hint::None);
    Value ToNumeric(const Value& v) { return Value::Number(ToNumber(v)); }
    StringRef TypeOf(const Value& v);
    // The string of a value as a message shows it ("null", "[object Foo]" ...).
    std::u16string Describe(const Value& v);
    bool StrictEquals(const Value& a, const Value& b);
    bool Equals(const Value& a, const Value& b);
    // a < b per the abstract relational comparison: 1 true, 0 false, -1 undefined (NaN).
    int LessThan(const Value& a, const Value& b);
    Value Add(const Value& a, const Value& b);

    // --- Types ---
    ClassObject* ClassOf(const Value& v);
    Traits* TraitsOf(const Value& v);
    Object* PrototypeOf(const Value& v);
    bool IsType(const Value& v, ClassObject* type);
    // coerce: null/undefined become null for classes; failures raise TypeError #1034.
    Value Coerce(const Value& v, ClassObject* type);
    Value CoerceTo(const Value& v, BuiltinType builtin, ClassObject* type);
    // The class a multiname names (for coerce, istype, astype); null for "*".
    ClassObject* ResolveType(const Multiname* mn, AbcUnit* unit);
    BuiltinType BuiltinOf(ClassObject* cls) const { return cls ? cls->builtin : BuiltinType::Any; }
    // "Foo", "flash.display::Sprite"; for messages and getQualifiedClassName.
    // dotted: "pkg.Foo" as error messages write it.
    std::u16string ClassName(ClassObject* cls, bool qualified = false, bool dotted = false);

    // --- Properties ---
    Value GetProperty(const Value& obj, PropName& n);
    // false when nothing has the name (no error for sealed objects); null and undefined still raise.
    bool TryGetProperty(const Value& obj, PropName& n, Value& out);
    void SetProperty(const Value& obj, PropName& n, const Value& v, bool init = false);
    bool HasProperty(const Value& obj, PropName& n);
    bool DeleteProperty(const Value& obj, PropName& n);
    Value CallProperty(const Value& obj, PropName& n, Args args, bool useNullThis = false);
    Value ConstructProperty(const Value& obj, PropName& n, Args args);
    Value Call(const Value& fn, const Value& self, Args args);
    Value Construct(const Value& ctor, Args args);
    // Public names, for natives.
    PropName Public(String* name);
    Value Get(const Value& obj, std::string_view name);
    Value Get(const Value& obj, String* name);
    void Set(const Value& obj, std::string_view name, const Value& v);
    Value CallMethod(const Value& obj, std::string_view name, Args args);
    // A binding's value on an object (slot, bound method, getter's result).
    Value GetBinding(const Value& self, Traits* traits, const Binding& b);
    // The name of a property as messages show it ("foo", "ns::foo").
    // found: the namespace the name was found in, when known.
    std::u16string NameOf(const PropName& n, Namespace* found = nullptr);
    // The string a runtime name becomes.
    String* KeyString(PropName& n);

    // --- Methods ---
    // Runs a method with this and arguments; scope is what it closes over.
    // callee: the function object called, for arguments.callee.
    Value Invoke(MethodInfo* m, ScopeChain* scope, const Value& self, Args args, Object* callee = nullptr);
    // The memory the domain-memory instructions read and write (an ApplicationDomain's
    // domainMemory), or null.
    // Until a script gives one (and after it takes it away), a scratch memory of the least size.
    std::vector<uint8_t> scratchMemory = std::vector<uint8_t>(1024);
    std::vector<uint8_t>* domainMemory = &scratchMemory;
    Ref<Object> domainMemoryOwner;  // the ByteArray domainMemory lies in, kept while it is used
    // The name a method shows in messages and stack traces ("Foo/bar()").
    std::u16string MethodName(MethodInfo* m);
    int callDepth() const { return depth_; }
    // The calls active now, outermost first, for stack traces.
    std::vector<MethodInfo*> CallStack() const { return stack_; }
    Interpreter& interpreter() { return *interpreter_; }

    // --- Errors ---
    Value MakeError(ErrorType type, int id, std::initializer_list<std::u16string_view> args = {});
    Value MakeError(ErrorType type, std::u16string message, int id = 0);
    [[noreturn]] void Throw(ErrorType type, int id, std::initializer_list<std::u16string_view> args = {});
    [[noreturn]] void ThrowValue(Value v) { throw ScriptError{std::move(v)}; }
    // The text an uncaught error prints: its stack trace as the debug player shows it; a
    // value thrown by a script shows the calls active where it was thrown. Nothing when the
    // value's own toString throws.
    std::optional<std::string> UncaughtText(const Value& error);
    // Once the text is printed, the player asks the value for it again (for the dialog it
    // would show); only what that call prints itself is seen.
    void UncaughtShown(const Value& error);
    // A script throws a value (the throw instruction).
    void NoteThrow(const Value& v) {
        thrown_ = v;
        thrownStack_.assign(stack_.begin(), stack_.end());
    }

    // What the String methods match, replace, search and split do with RegExp patterns;
    // the RegExp class fills these in when it is built. match and search are also used
    // for string patterns when set (they make a RegExp of the text).
    struct PatternHooks {
        bool (*isRegExp)(Machine&, const Value&) = nullptr;
        Value (*match)(Machine&, const StringRef& s, const Value& pattern) = nullptr;
        Value (*search)(Machine&, const StringRef& s, const Value& pattern) = nullptr;
        Value (*replace)(Machine&, const StringRef& s, const Value& pattern, const Value& replacement) = nullptr;
        Value (*split)(Machine&, const StringRef& s, const Value& pattern, uint32_t limit) = nullptr;
    } patternHooks;

    // --- Natives ---
    // Classes and functions of a layer above (the display API), searched after the core's.
    void AddNatives(const NativeRegistry& natives);
    // The class a registered native description builds (built on first use).
    ClassObject* NativeClassObject(const NativeClass& spec);
    // Instance data checks for natives: self must be an instance of cls (else #1004).
    template <typename T>
    T* This(const Value& self, const char* method);

    AbcUnit* unitBeingLoaded() const { return loading_; }

private:
    friend class Interpreter;
    friend class CallGuard;
    void Bootstrap();
    ClassObject* BuildNativeClass(const NativeClass& spec);
    Traits* MakeInstanceTraits(const NativeClass& spec, Traits* base);
    ClassObject* MakeClassObject(const NativeClass& spec, Traits* instanceTraits, ClassObject* base, Object* prototype);
    void InstallProtoMembers(const NativeClass& spec, ClassObject* cls);
    MethodInfo* MakeNativeMethod(const NativeMember& member, ClassObject* declaring);
    void BindNativeMember(Traits& t, const NativeMember& member, MethodInfo* mi, Namespace* ns);
    Object* FindBuiltin(const PropName& n);
    Object* InstallBuiltin(const NativeRegistry& r, const NativeRegistry::Entry& e, String* name, Namespace* ns);
    void BudgetExhausted();
    Value GetFromPrototypes(Object* proto, PropName& n, bool& found);

    MachineLimits limits_;
    Heap heap_;
    NamespaceTable namespaces_;
    CommonNames names_;
    Namespace* publicNs_ = nullptr;
    Namespace* as3Ns_ = nullptr;
    uint64_t random_ = 0x2545F4914F6CDD1Dull;
    uint64_t budget_ = 0;
    bool halted_ = false;
    int depth_ = 0;
    int depthReserve_ = 0;
    size_t liveAfterCollect_ = 0;
    uint64_t collections_ = 0;
    std::vector<MethodInfo*> stack_;
    Value thrown_;  // what a script last threw, and the calls active then
    std::vector<MethodInfo*> thrownStack_;
    std::unique_ptr<Interpreter> interpreter_;
    AbcUnit* loading_ = nullptr;

    ClassObject *objectClass_ = nullptr, *classClass_ = nullptr, *functionClass_ = nullptr, *arrayClass_ = nullptr,
                *stringClass_ = nullptr, *numberClass_ = nullptr, *intClass_ = nullptr, *uintClass_ = nullptr,
                *booleanClass_ = nullptr, *namespaceClass_ = nullptr, *vectorClass_ = nullptr;
    Ref<ScriptObject> builtins_;
    Traits* classInstanceTraits_ = nullptr;
    Ref<Object> classPrototype_;
    bool bootstrapping_ = false;
    std::unique_ptr<Traits> builtinTraits_;
    std::unordered_map<const NativeClass*, Ref<ClassObject>> nativeClasses_;
    // The built-in class of each error type, once found (errors are made often).
    ClassObject* errorClasses_[static_cast<size_t>(ErrorType::IllegalOperationError) + 1] = {};
    std::vector<std::unique_ptr<Traits>> traits_;
    std::vector<std::unique_ptr<MethodInfo>> nativeMethods_;
    std::vector<std::unique_ptr<AbcUnit>> units_;
    std::vector<ScriptObject*> scripts_;  // every loaded script's global, in load order
    std::vector<const NativeRegistry*> registries_;

public:
    Traits* NewTraits();
};

// Counts a call for the depth limit while it runs.
class CallGuard {
public:
    CallGuard(Machine& m, MethodInfo* method);
    ~CallGuard();
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    Machine& m_;
};

template <typename T>
T* Machine::This(const Value& self, const char* method) {
    T* t = self.IsObject() ? dynamic_cast<T*>(self.AsObject()) : nullptr;
    if (!t) {
        std::u16string name;
        for (const char* p = method; *p; ++p) name.push_back(static_cast<unsigned char>(*p));
        Throw(ErrorType::TypeError, 1004, {name});
    }
    return t;
}

}  // namespace flash::avm2
