#pragma once
// The abcFile of a DoABC tag as plain data: constant pools, methods, metadata, classes,
// scripts and method bodies, every cross reference an index the reader has checked
// against the table it names. The machine resolves names and builds classes from it.
#include <cstdint>
#include <string>
#include <vector>

namespace flash::avm2 {

// Namespace kinds as stored.
enum class NamespaceKind : uint8_t {
    Private = 0x05,
    Namespace = 0x08,
    Package = 0x16,
    PackageInternal = 0x17,
    Protected = 0x18,
    Explicit = 0x19,
    StaticProtected = 0x1A,
};
bool IsNamespaceKind(uint8_t kind);

// Multiname kinds as stored; the *A forms name attributes.
enum class MultinameKind : uint8_t {
    QName = 0x07,
    QNameA = 0x0D,
    RTQName = 0x0F,
    RTQNameA = 0x10,
    RTQNameL = 0x11,
    RTQNameLA = 0x12,
    Multiname = 0x09,
    MultinameA = 0x0E,
    MultinameL = 0x1B,
    MultinameLA = 0x1C,
    TypeName = 0x1D,
};

// Kinds of constant values (optional parameters, slot defaults).
enum class ConstantKind : uint8_t {
    Undefined = 0x00,
    Utf8 = 0x01,
    Int = 0x03,
    UInt = 0x04,
    PrivateNs = 0x05,
    Double = 0x06,
    Namespace = 0x08,
    False = 0x0A,
    True = 0x0B,
    Null = 0x0C,
    PackageNamespace = 0x16,
    PackageInternalNs = 0x17,
    ProtectedNamespace = 0x18,
    ExplicitNamespace = 0x19,
    StaticProtectedNs = 0x1A,
};

enum MethodFlag : uint8_t {
    kNeedArguments = 0x01,
    kNeedActivation = 0x02,
    kNeedRest = 0x04,
    kHasOptional = 0x08,
    kIgnoreRest = 0x10,
    kNative = 0x20,
    kSetDxns = 0x40,
    kHasParamNames = 0x80,
};

enum InstanceFlag : uint8_t {
    kClassSealed = 0x01,
    kClassFinal = 0x02,
    kClassInterface = 0x04,
    kClassProtectedNs = 0x08,
};

enum class TraitKind : uint8_t { Slot = 0, Method = 1, Getter = 2, Setter = 3, Class = 4, Function = 5, Const = 6 };
enum TraitAttribute : uint8_t { kTraitFinal = 0x1, kTraitOverride = 0x2, kTraitMetadata = 0x4 };

struct AbcNamespace {
    NamespaceKind kind = NamespaceKind::Package;
    uint32_t name = 0;  // string index; 0 is "any"
};

struct AbcMultiname {
    MultinameKind kind = MultinameKind::QName;
    uint32_t ns = 0;     // QName(A)
    uint32_t name = 0;   // QName(A), RTQName(A), Multiname(A); 0 is "any name"
    uint32_t nsSet = 0;  // Multiname(A), MultinameL(A)
    uint32_t typeBase = 0;             // TypeName: the generic's multiname
    std::vector<uint32_t> typeParams;  // TypeName: parameter multinames
};

struct AbcConstant {
    ConstantKind kind = ConstantKind::Undefined;
    uint32_t index = 0;  // into the pool the kind names
};

struct AbcMethod {
    std::vector<uint32_t> paramTypes;  // multinames; 0 is any type
    uint32_t returnType = 0;
    uint32_t name = 0;  // string
    uint8_t flags = 0;
    std::vector<AbcConstant> optional;  // defaults of the last parameters
    std::vector<uint32_t> paramNames;   // strings, when given
    int32_t body = -1;                  // index into bodies, -1 when none
};

struct AbcMetadata {
    uint32_t name = 0;
    std::vector<std::pair<uint32_t, uint32_t>> items;  // key (0: none), value
};

struct AbcTrait {
    uint32_t name = 0;  // a QName multiname
    TraitKind kind = TraitKind::Slot;
    uint8_t attributes = 0;
    uint32_t slotId = 0;     // Slot, Const, Class, Function; disp_id for methods
    uint32_t typeName = 0;   // Slot, Const
    uint32_t index = 0;      // Slot/Const: value index; Class: class; Function/Method/Getter/Setter: method
    ConstantKind valueKind = ConstantKind::Undefined;  // Slot, Const with a value index
    std::vector<uint32_t> metadata;
};

struct AbcInstance {
    uint32_t name = 0;
    uint32_t superName = 0;
    uint8_t flags = 0;
    uint32_t protectedNs = 0;
    std::vector<uint32_t> interfaces;  // multinames
    uint32_t init = 0;                 // method
    std::vector<AbcTrait> traits;
};

struct AbcClass {
    uint32_t init = 0;  // method
    std::vector<AbcTrait> traits;
};

struct AbcScript {
    uint32_t init = 0;
    std::vector<AbcTrait> traits;
};

struct AbcException {
    uint32_t from = 0, to = 0, target = 0;  // code offsets
    uint32_t type = 0;                      // multiname; 0 catches everything
    uint32_t varName = 0;                   // multiname
};

struct AbcBody {
    uint32_t method = 0;
    uint32_t maxStack = 0;
    uint32_t localCount = 0;
    uint32_t initScopeDepth = 0;
    uint32_t maxScopeDepth = 0;
    std::vector<uint8_t> code;
    std::vector<AbcException> exceptions;
    std::vector<AbcTrait> traits;
};

struct AbcFile {
    uint16_t minorVersion = 16, majorVersion = 46;
    // Pools keep index 0 as the "none" entry the format reserves (0, NaN, "").
    std::vector<int32_t> ints{0};
    std::vector<uint32_t> uints{0};
    std::vector<double> doubles;
    std::vector<std::string> strings{std::string()};  // UTF-8 as stored
    std::vector<AbcNamespace> namespaces{AbcNamespace{}};
    std::vector<std::vector<uint32_t>> nsSets{{}};
    std::vector<AbcMultiname> multinames{AbcMultiname{}};
    std::vector<AbcMethod> methods;
    std::vector<AbcMetadata> metadata;
    std::vector<AbcInstance> instances;
    std::vector<AbcClass> classes;  // one per instance
    std::vector<AbcScript> scripts;
    std::vector<AbcBody> bodies;
    int32_t duplicateBody = -1;  // the first method given a second body (which is dropped)
};

}  // namespace flash::avm2
