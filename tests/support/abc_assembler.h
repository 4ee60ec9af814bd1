#pragma once
// A tiny assembler for ActionScript 3 bytecode in tests: constant pools with shared
// entries, methods and bodies written instruction by instruction with named labels,
// classes, scripts, and the DoABC and SymbolClass tags that carry them in a movie.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/swf_writer.h"

namespace abctest {

using Bytes = std::vector<uint8_t>;

// Little-endian variable-length integers as the bytecode stores them.
void PutU30(Bytes& out, uint32_t v);
void PutS32(Bytes& out, int32_t v);

// Instructions of one body. Operands are written as given; branches name labels that
// may come later.
class Code {
public:
    Code& Op(uint8_t op);
    Code& Op(uint8_t op, uint32_t a);               // one u30 operand
    Code& Op(uint8_t op, uint32_t a, uint32_t b);  // two u30 operands
    Code& PushByte(int8_t v);
    Code& GetScopeObject(uint8_t index);
    Code& Branch(uint8_t op, const std::string& label);
    Code& LookupSwitch(const std::string& defaultLabel, const std::vector<std::string>& cases);
    Code& Label(const std::string& name);
    Code& Raw(const Bytes& bytes);  // anything, for malformed bodies
    // Where a label stands (after Bytes() resolved them), for exception ranges.
    uint32_t Offset(const std::string& label) const;
    Bytes Build() const;

private:
    struct Fixup {
        size_t at;      // where the s24 goes
        size_t base;    // the offset it is relative to
        std::string label;
    };
    Bytes bytes_;
    std::map<std::string, size_t> labels_;
    std::vector<Fixup> fixups_;
};

struct Trait {
    uint32_t name = 0;  // a QName
    uint8_t kind = 0;   // 0 slot, 1 method, 2 getter, 3 setter, 4 class, 5 function, 6 const
    uint8_t attributes = 0;
    uint32_t slotId = 0;
    uint32_t typeName = 0;
    uint32_t index = 0;  // value index, class, method
    uint8_t valueKind = 0;
    std::vector<uint32_t> metadata;
};

struct Exception {
    uint32_t from = 0, to = 0, target = 0, type = 0, varName = 0;
};

class AbcBuilder {
public:
    AbcBuilder();

    // Pool entries; the same value gives the same index.
    uint32_t String(std::string_view s);
    uint32_t Int(int32_t v);
    uint32_t UInt(uint32_t v);
    uint32_t Double(double v);
    uint32_t Namespace(uint8_t kind, std::string_view uri);
    uint32_t PackageNs(std::string_view uri = "") { return Namespace(0x16, uri); }
    uint32_t PrivateNs(std::string_view name);  // a fresh private namespace each call
    uint32_t NsSet(const std::vector<uint32_t>& namespaces);
    uint32_t QName(std::string_view name, uint32_t ns);
    uint32_t QName(std::string_view name) { return QName(name, PackageNs()); }
    uint32_t Multiname(std::string_view name, uint32_t nsSet);
    uint32_t MultinameL(uint32_t nsSet);
    uint32_t RTQName(std::string_view name);
    uint32_t RTQNameL();
    uint32_t TypeName(uint32_t base, const std::vector<uint32_t>& params);
    // A multiname of any other kind with raw operands, for malformed files.
    uint32_t RawMultiname(const Bytes& bytes);

    struct MethodSpec {
        std::vector<uint32_t> params;  // type multinames (0: any)
        uint32_t returnType = 0;
        std::string name;
        uint8_t flags = 0;
        std::vector<std::pair<uint32_t, uint8_t>> optional;  // value index, kind
        std::vector<uint32_t> paramNames;
    };
    uint32_t Method(const MethodSpec& spec);
    uint32_t Method() { return Method(MethodSpec{}); }
    void Body(uint32_t method, const Code& code, uint32_t maxStack, uint32_t localCount, uint32_t initScope,
              uint32_t maxScope, const std::vector<Exception>& exceptions = {}, const std::vector<Trait>& traits = {});
    uint32_t Metadata(std::string_view name, const std::vector<std::pair<std::string, std::string>>& items);

    struct ClassSpec {
        uint32_t name = 0, superName = 0;
        uint8_t flags = 0;
        uint32_t protectedNs = 0;
        std::vector<uint32_t> interfaces;
        uint32_t iinit = 0;
        std::vector<Trait> instanceTraits;
        uint32_t cinit = 0;
        std::vector<Trait> classTraits;
    };
    uint32_t Class(const ClassSpec& spec);
    void Script(uint32_t init, const std::vector<Trait>& traits);

    Bytes Build() const;

    // Common shapes: a method whose body is code, with generous limits.
    uint32_t Function(const Code& code, const MethodSpec& spec, uint32_t localCount = 8);

private:
    template <typename T>
    uint32_t Intern(std::map<T, uint32_t>& index, std::vector<Bytes>& pool, const T& key, const Bytes& encoded);

    std::vector<Bytes> ints_, uints_, doubles_, strings_, namespaces_, nsSets_, multinames_;
    std::map<int32_t, uint32_t> intIndex_;
    std::map<uint32_t, uint32_t> uintIndex_;
    std::map<uint64_t, uint32_t> doubleIndex_;
    std::map<std::string, uint32_t> stringIndex_;
    std::map<std::pair<uint8_t, uint32_t>, uint32_t> nsIndex_;
    std::map<std::string, uint32_t> nsSetIndex_, multinameIndex_;
    std::vector<Bytes> methods_, metadata_, instances_, classes_, scripts_, bodies_;
};

// The tags that put bytecode in a movie.
swftest::Tag DoAbcTag(const Bytes& abc, const std::string& name = "", uint32_t flags = 0);
swftest::Tag DoAbcPlainTag(const Bytes& abc);  // DoABC (72)
swftest::Tag SymbolClassTag(const std::vector<std::pair<uint16_t, std::string>>& symbols);
swftest::Tag FileAttributesTag(bool actionScript3);

}  // namespace abctest
