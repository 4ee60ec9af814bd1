/*
 * Encodes bytecode files for tests, writing integers through the variable-length PutU30 and PutS32
 * encoders. AbcBuilder interns constant-pool entries through Intern, so pool indices start at 1
 * and repeated values share an index. Methods, metadata, classes, scripts and bodies are plain
 * lists appended in call order. Code collects instruction bytes with placeholder branch offsets
 * and resolves them against its labels in Build, which Body calls, so every label a body branches
 * to must exist before Body runs. AbcBuilder::Build concatenates pools and lists in a fixed order,
 * and the tag helpers wrap the result in movie tags.
 */
#include "support/abc_assembler.h"

#include <cstring>
#include <stdexcept>

namespace abctest {

// Seven bits per byte, low group first, with the high bit marking that more follow; bits above 30
// are dropped first. Example: 300 becomes 0xAC 0x02, and 0 still writes one byte because the loop
// runs at least once.
void PutU30(Bytes& out, uint32_t v) {
    v &= 0x3FFFFFFF;
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        out.push_back(b);
    } while (v);
}

void PutS32(Bytes& out, int32_t value) {
    // The 32 bits as an unsigned value: negative numbers take five bytes.
    uint32_t v = static_cast<uint32_t>(value);
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        out.push_back(b);
    } while (v);
}

namespace {

// Overwrites three reserved bytes in place with the low 24 bits, low byte first; a negative offset
// keeps its two's complement form, so -4 becomes 0xFC 0xFF 0xFF.
void PutS24(Bytes& out, size_t at, int32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
    out[at + 2] = static_cast<uint8_t>(v >> 16);
}

void PutU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutTraits(Bytes& out, const std::vector<Trait>& traits) {
    PutU30(out, static_cast<uint32_t>(traits.size()));
    for (const Trait& t : traits) {
        PutU30(out, t.name);
        // The kind goes in the low four bits and the attributes in the high four; bit 0x4 is added
        // whenever a metadata list is given, matching the count written after the trait's data.
        uint8_t attributes = t.attributes | (t.metadata.empty() ? 0 : 0x4);
        out.push_back(static_cast<uint8_t>(t.kind | attributes << 4));
        switch (t.kind) {
        // Kinds 0 and 6 write slotId, typeName and index; the valueKind byte follows only when
        // index is nonzero, so an index of 0 writes no kind byte.
        case 0:
        case 6:
            PutU30(out, t.slotId);
            PutU30(out, t.typeName);
            PutU30(out, t.index);
            if (t.index) out.push_back(t.valueKind);
            break;
        default:
            PutU30(out, t.slotId);
            PutU30(out, t.index);
            break;
        }
        if (!t.metadata.empty()) {
            PutU30(out, static_cast<uint32_t>(t.metadata.size()));
            for (uint32_t m : t.metadata) PutU30(out, m);
        }
    }
}

void Append(Bytes& out, const Bytes& b) {
    for (uint8_t x : b) out.push_back(x);
}

std::string Key(const Bytes& b) { return std::string(b.begin(), b.end()); }

void PutPool(Bytes& out, const std::vector<Bytes>& pool) {
    // The count is one more than the entries, because Intern numbers entries from 1; an empty pool
    // writes 0 rather than 1.
    PutU30(out, pool.empty() ? 0 : static_cast<uint32_t>(pool.size() + 1));
    for (const Bytes& b : pool) Append(out, b);
}

}  // namespace

// --- Code ---

Code& Code::Op(uint8_t op) {
    bytes_.push_back(op);
    return *this;
}

Code& Code::Op(uint8_t op, uint32_t a) {
    bytes_.push_back(op);
    PutU30(bytes_, a);
    return *this;
}

Code& Code::Op(uint8_t op, uint32_t a, uint32_t b) {
    bytes_.push_back(op);
    PutU30(bytes_, a);
    PutU30(bytes_, b);
    return *this;
}

Code& Code::PushByte(int8_t v) {
    bytes_.push_back(0x24);
    bytes_.push_back(static_cast<uint8_t>(v));
    return *this;
}

Code& Code::GetScopeObject(uint8_t index) {
    bytes_.push_back(0x65);
    bytes_.push_back(index);
    return *this;
}

// Reserves three zero bytes and records a fixup relative to the end of them. Example: opcode at
// 10, offset bytes 11 to 13, base 14; a label at 20 resolves to 6, a label at 4 to -10.
Code& Code::Branch(uint8_t op, const std::string& label) {
    bytes_.push_back(op);
    size_t at = bytes_.size();
    bytes_.resize(at + 3);
    fixups_.push_back({at, at + 3, label});
    return *this;
}

// Unlike Branch, every offset here is relative to the 0x1B opcode itself, so base is taken before
// the opcode is pushed.
Code& Code::LookupSwitch(const std::string& defaultLabel, const std::vector<std::string>& cases) {
    size_t base = bytes_.size();
    bytes_.push_back(0x1B);
    size_t at = bytes_.size();
    bytes_.resize(at + 3);
    fixups_.push_back({at, base, defaultLabel});
    // The case count is stored as one less than the number of case labels; the case offsets then
    // follow in order.
    PutU30(bytes_, static_cast<uint32_t>(cases.size() - 1));
    for (const std::string& c : cases) {
        at = bytes_.size();
        bytes_.resize(at + 3);
        fixups_.push_back({at, base, c});
    }
    return *this;
}

Code& Code::Label(const std::string& name) {
    labels_[name] = bytes_.size();
    return *this;
}

Code& Code::Raw(const Bytes& bytes) {
    Append(bytes_, bytes);
    return *this;
}

// Reads the position Label recorded, so it works as soon as the label is placed; throws
// std::runtime_error for a name never defined.
uint32_t Code::Offset(const std::string& label) const {
    auto it = labels_.find(label);
    if (it == labels_.end()) throw std::runtime_error("unknown label " + label);
    return static_cast<uint32_t>(it->second);
}

// Patches a copy, so the same Code can be built more than once; each fixup stores label position
// minus base, and an undefined label throws through Offset.
Bytes Code::Build() const {
    Bytes out = bytes_;
    for (const Fixup& f : fixups_)
        PutS24(out, f.at, static_cast<int32_t>(Offset(f.label)) - static_cast<int32_t>(f.base));
    return out;
}

// --- AbcBuilder ---

AbcBuilder::AbcBuilder() = default;

// Returns the stored index for a known key; otherwise appends the encoded entry and returns its
// one-based position, matching the count-plus-one that PutPool writes.
template <typename T>
uint32_t AbcBuilder::Intern(std::map<T, uint32_t>& index, std::vector<Bytes>& pool, const T& key, const Bytes& encoded) {
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    pool.push_back(encoded);
    uint32_t i = static_cast<uint32_t>(pool.size());
    index.emplace(key, i);
    return i;
}

uint32_t AbcBuilder::String(std::string_view s) {
    Bytes b;
    PutU30(b, static_cast<uint32_t>(s.size()));
    for (char c : s) b.push_back(static_cast<uint8_t>(c));
    return Intern(stringIndex_, strings_, std::string(s), b);
}

uint32_t AbcBuilder::Int(int32_t v) {
    Bytes b;
    PutS32(b, v);
    return Intern(intIndex_, ints_, v, b);
}

uint32_t AbcBuilder::UInt(uint32_t v) {
    Bytes b;
    PutS32(b, static_cast<int32_t>(v));
    return Intern(uintIndex_, uints_, v, b);
}

// The eight bytes of the bit pattern, low byte first; keyed by bits, so 0.0 and -0.0 become
// separate entries.
uint32_t AbcBuilder::Double(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Bytes b;
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return Intern(doubleIndex_, doubles_, bits, b);
}

uint32_t AbcBuilder::Namespace(uint8_t kind, std::string_view uri) {
    uint32_t name = String(uri);
    Bytes b{kind};
    PutU30(b, name);
    return Intern(nsIndex_, namespaces_, std::make_pair(kind, name), b);
}

// Skips Intern and nsIndex_, so each call appends a new entry, and a later Namespace call with
// kind 0x05 and the same name does not find it.
uint32_t AbcBuilder::PrivateNs(std::string_view name) {
    Bytes b{0x05};
    PutU30(b, String(name));
    namespaces_.push_back(b);
    return static_cast<uint32_t>(namespaces_.size());
}

// Keyed by the encoded count and members, so order matters: {1, 2} and {2, 1} are different sets.
uint32_t AbcBuilder::NsSet(const std::vector<uint32_t>& namespaces) {
    Bytes b;
    PutU30(b, static_cast<uint32_t>(namespaces.size()));
    for (uint32_t n : namespaces) PutU30(b, n);
    return Intern(nsSetIndex_, nsSets_, Key(b), b);
}

// All multiname kinds share one index map; the leading kind byte in each key keeps kinds from
// colliding.
uint32_t AbcBuilder::QName(std::string_view name, uint32_t ns) {
    Bytes b{0x07};
    PutU30(b, ns);
    PutU30(b, String(name));
    return Intern(multinameIndex_, multinames_, Key(b), b);
}

uint32_t AbcBuilder::Multiname(std::string_view name, uint32_t nsSet) {
    Bytes b{0x09};
    PutU30(b, String(name));
    PutU30(b, nsSet);
    return Intern(multinameIndex_, multinames_, Key(b), b);
}

uint32_t AbcBuilder::MultinameL(uint32_t nsSet) {
    Bytes b{0x1B};
    PutU30(b, nsSet);
    return Intern(multinameIndex_, multinames_, Key(b), b);
}

uint32_t AbcBuilder::RTQName(std::string_view name) {
    Bytes b{0x0F};
    PutU30(b, String(name));
    return Intern(multinameIndex_, multinames_, Key(b), b);
}

uint32_t AbcBuilder::RTQNameL() {
    Bytes b{0x11};
    return Intern(multinameIndex_, multinames_, Key(b), b);
}

uint32_t AbcBuilder::TypeName(uint32_t base, const std::vector<uint32_t>& params) {
    Bytes b{0x1D};
    PutU30(b, base);
    PutU30(b, static_cast<uint32_t>(params.size()));
    for (uint32_t p : params) PutU30(b, p);
    return Intern(multinameIndex_, multinames_, Key(b), b);
}

uint32_t AbcBuilder::RawMultiname(const Bytes& bytes) {
    multinames_.push_back(bytes);
    return static_cast<uint32_t>(multinames_.size());
}

// Returns a zero-based index, unlike the pool entries, because the method list is written with a
// plain count.
uint32_t AbcBuilder::Method(const MethodSpec& spec) {
    Bytes b;
    PutU30(b, static_cast<uint32_t>(spec.params.size()));
    PutU30(b, spec.returnType);
    for (uint32_t p : spec.params) PutU30(b, p);
    PutU30(b, spec.name.empty() ? 0 : String(spec.name));
    uint8_t flags = spec.flags;
    // Flag 0x08 announces the optional list and 0x80 the parameter names; both are added to the
    // flags given in the spec.
    if (!spec.optional.empty()) flags |= 0x08;
    if (!spec.paramNames.empty()) flags |= 0x80;
    b.push_back(flags);
    if (!spec.optional.empty()) {
        PutU30(b, static_cast<uint32_t>(spec.optional.size()));
        for (auto [index, kind] : spec.optional) {
            PutU30(b, index);
            b.push_back(kind);
        }
    }
    for (uint32_t n : spec.paramNames) PutU30(b, n);
    methods_.push_back(b);
    return static_cast<uint32_t>(methods_.size() - 1);
}

// Builds the code here, so a branch to an undefined label throws at this call; exception fields
// are written exactly as given.
void AbcBuilder::Body(uint32_t method, const Code& code, uint32_t maxStack, uint32_t localCount, uint32_t initScope,
                      uint32_t maxScope, const std::vector<Exception>& exceptions, const std::vector<Trait>& traits) {
    Bytes b;
    PutU30(b, method);
    PutU30(b, maxStack);
    PutU30(b, localCount);
    PutU30(b, initScope);
    PutU30(b, maxScope);
    Bytes c = code.Build();
    PutU30(b, static_cast<uint32_t>(c.size()));
    Append(b, c);
    PutU30(b, static_cast<uint32_t>(exceptions.size()));
    for (const Exception& e : exceptions) {
        PutU30(b, e.from);
        PutU30(b, e.to);
        PutU30(b, e.target);
        PutU30(b, e.type);
        PutU30(b, e.varName);
    }
    PutTraits(b, traits);
    bodies_.push_back(b);
}

uint32_t AbcBuilder::Metadata(std::string_view name, const std::vector<std::pair<std::string, std::string>>& items) {
    Bytes b;
    PutU30(b, String(name));
    PutU30(b, static_cast<uint32_t>(items.size()));
    for (const auto& item : items) PutU30(b, item.first.empty() ? 0 : String(item.first));
    for (const auto& item : items) PutU30(b, String(item.second));
    metadata_.push_back(b);
    return static_cast<uint32_t>(metadata_.size() - 1);
}

// Instance and class halves go to parallel lists, and the returned zero-based index names both.
uint32_t AbcBuilder::Class(const ClassSpec& spec) {
    Bytes i;
    PutU30(i, spec.name);
    PutU30(i, spec.superName);
    uint8_t flags = spec.flags | (spec.protectedNs ? 0x08 : 0);
    i.push_back(flags);
    if (spec.protectedNs) PutU30(i, spec.protectedNs);
    PutU30(i, static_cast<uint32_t>(spec.interfaces.size()));
    for (uint32_t n : spec.interfaces) PutU30(i, n);
    PutU30(i, spec.iinit);
    PutTraits(i, spec.instanceTraits);
    instances_.push_back(i);
    Bytes c;
    PutU30(c, spec.cinit);
    PutTraits(c, spec.classTraits);
    classes_.push_back(c);
    return static_cast<uint32_t>(instances_.size() - 1);
}

void AbcBuilder::Script(uint32_t init, const std::vector<Trait>& traits) {
    Bytes b;
    PutU30(b, init);
    PutTraits(b, traits);
    scripts_.push_back(b);
}

// Fixes maxStack at 16, initScope at 0 and maxScope at 8, and raises localCount to at least the
// parameter count plus two; three parameters with localCount 2 give 5.
uint32_t AbcBuilder::Function(const Code& code, const MethodSpec& spec, uint32_t localCount) {
    uint32_t m = Method(spec);
    Body(m, code, 16, std::max<uint32_t>(localCount, static_cast<uint32_t>(spec.params.size()) + 2), 0, 8);
    return m;
}

Bytes AbcBuilder::Build() const {
    Bytes out;
    PutU16(out, 16);
    PutU16(out, 46);
    PutPool(out, ints_);
    PutPool(out, uints_);
    PutPool(out, doubles_);
    PutPool(out, strings_);
    PutPool(out, namespaces_);
    PutPool(out, nsSets_);
    PutPool(out, multinames_);
    auto list = [&](const std::vector<Bytes>& items) {
        PutU30(out, static_cast<uint32_t>(items.size()));
        for (const Bytes& b : items) Append(out, b);
    };
    list(methods_);
    list(metadata_);
    // One count covers both lists, since Class appends to each together; all instances are written
    // before any class.
    PutU30(out, static_cast<uint32_t>(instances_.size()));
    for (const Bytes& b : instances_) Append(out, b);
    for (const Bytes& b : classes_) Append(out, b);
    list(scripts_);
    list(bodies_);
    return out;
}

// Tag 82: four flag bytes low byte first, the name with a terminating zero, then the bytecode.
swftest::Tag DoAbcTag(const Bytes& abc, const std::string& name, uint32_t flags) {
    swftest::Tag t;
    t.code = 82;
    for (int i = 0; i < 4; ++i) t.body.push_back(static_cast<uint8_t>(flags >> (8 * i)));
    for (char c : name) t.body.push_back(static_cast<uint8_t>(c));
    t.body.push_back(0);
    Append(t.body, abc);
    return t;
}

swftest::Tag DoAbcPlainTag(const Bytes& abc) {
    swftest::Tag t;
    t.code = 72;
    t.body = abc;
    return t;
}

swftest::Tag SymbolClassTag(const std::vector<std::pair<uint16_t, std::string>>& symbols) {
    swftest::Tag t;
    t.code = 76;
    PutU16(t.body, static_cast<uint16_t>(symbols.size()));
    for (const auto& [id, name] : symbols) {
        PutU16(t.body, id);
        for (char c : name) t.body.push_back(static_cast<uint8_t>(c));
        t.body.push_back(0);
    }
    return t;
}

swftest::Tag FileAttributesTag(bool actionScript3) {
    swftest::Tag t;
    t.code = 69;
    t.body = {static_cast<uint8_t>(actionScript3 ? 0x08 : 0x00), 0, 0, 0};
    return t;
}

}  // namespace abctest
