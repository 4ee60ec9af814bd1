/*
 * Parses the bytes of an abcFile into AbcFile and splits DoABC and DoABC2 tag bodies into flags,
 * name and abc bytes. Reader walks a byte span with one cursor in the format's fixed order:
 * version, pools, methods, metadata, instances, classes, scripts, then bodies. Each index is
 * checked, as it is read, against a table that is already filled, which is why that order matters.
 * Every failure throws EAbcFormat with the cursor offset. Counts are tested against the bytes left
 * before anything is reserved, and AbcLimits caps the total size, the traits per table and the
 * type parameters.
 */
#include "flash/avm2/abc/abc_reader.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace flash::avm2 {

// The namespace kinds are shared with constants: IsConstantKind reuses this test, because
// namespace constants use the same kind bytes.
bool IsNamespaceKind(uint8_t kind) {
    switch (kind) {
    case 0x05: case 0x08: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A: return true;
    default: return false;
    }
}

namespace {

// Together with IsNamespaceKind, this accepts every ConstantKind value: the kinds listed here plus
// the namespace kinds.
bool IsConstantKind(uint8_t kind) {
    switch (kind) {
    case 0x00: case 0x01: case 0x03: case 0x04: case 0x06: case 0x0A: case 0x0B: case 0x0C: return true;
    default: return IsNamespaceKind(kind);
    }
}

// A Reader holds the input span, a reference to the limits and one cursor that is never reset, so
// each Reader serves a single Read. The limits must outlive it.
class Reader {
public:
    Reader(std::span<const uint8_t> bytes, const AbcLimits& limits) : bytes_(bytes), limits_(limits) {}

    AbcFile Read() {
        // The size cap is checked before any byte is read.
        if (bytes_.size() > limits_.maxBytes) Fail("the abcFile is larger than allowed");
        AbcFile abc;
        abc.minorVersion = U16();
        abc.majorVersion = U16();
        ReadPools(abc);
        uint32_t methods = Count("method", 4);
        abc.methods.reserve(methods);
        for (uint32_t i = 0; i < methods; ++i) abc.methods.push_back(ReadMethod(abc));
        uint32_t metadata = Count("metadata", 2);
        for (uint32_t i = 0; i < metadata; ++i) {
            AbcMetadata m;
            m.name = StringIndex(abc);
            uint32_t items = Count("metadata item", 2);
            m.items.resize(items);
            // Keys come first, then the values.
            for (auto& item : m.items) item.first = StringIndex(abc);
            for (auto& item : m.items) item.second = StringIndex(abc);
            abc.metadata.push_back(std::move(m));
        }
        uint32_t classes = Count("class", 5);
        // The class count is known before any class is read, so ReadTraits can check Class traits,
        // including those in instance traits, against this count rather than against abc.classes.
        classCount_ = classes;
        for (uint32_t i = 0; i < classes; ++i) abc.instances.push_back(ReadInstance(abc));
        // Class static parts follow all instances, one for each instance and in the same order, so
        // abc.classes[i] pairs with abc.instances[i].
        for (uint32_t i = 0; i < classes; ++i) {
            AbcClass c;
            c.init = MethodIndex(abc);
            c.traits = ReadTraits(abc);
            abc.classes.push_back(std::move(c));
        }
        uint32_t scripts = Count("script", 2);
        for (uint32_t i = 0; i < scripts; ++i) {
            AbcScript s;
            s.init = MethodIndex(abc);
            s.traits = ReadTraits(abc);
            abc.scripts.push_back(std::move(s));
        }
        uint32_t bodies = Count("method body", 7);
        for (uint32_t i = 0; i < bodies; ++i) {
            AbcBody b = ReadBody(abc);
            // MethodIndex has already checked b.method, so this subscript is in range.
            AbcMethod& m = abc.methods[b.method];
            // Left for the machine to refuse the file, as the reference's verifier does.
            if (m.body >= 0) {
                // Only the first such method is recorded. Every later duplicate body is skipped,
                // and the first body stays attached.
                if (abc.duplicateBody < 0) abc.duplicateBody = static_cast<int32_t>(b.method);
                continue;
            }
            // abc.bodies only grows, so this index stays valid.
            m.body = static_cast<int32_t>(abc.bodies.size());
            abc.bodies.push_back(std::move(b));
        }
        return abc;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw EAbcFormat("ActionScript bytecode: " + what + " (at byte " + std::to_string(pos_) + ")");
    }

    void Need(size_t n) const {
        // Written as a subtraction so it cannot overflow. Every advance of pos_ is preceded by
        // Need, so pos_ never passes the end.
        if (bytes_.size() - pos_ < n) Fail("the data ends early");
    }
    uint8_t U8() {
        Need(1);
        return bytes_[pos_++];
    }
    uint16_t U16() {
        Need(2);
        // Little-endian.
        uint16_t v = uint16_t(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    // The variable-length encoding: 7 bits a byte, at most five bytes.
    uint32_t U32() {
        uint32_t v = 0;
        // The fifth byte's continuation bit is ignored, and its bits above 32 are shifted out. For
        // example, the bytes 0x80 0x01 give 128.
        for (int i = 0; i < 5; ++i) {
            uint8_t b = U8();
            v |= uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        return v;
    }
    // U30 masks to 30 bits, which also keeps the products in Count and PoolCount far from
    // overflowing 64 bits.
    uint32_t U30() { return U32() & 0x3FFFFFFF; }
    // Compilers write ints as their 32 bits, so no sign extension of short forms.
    int32_t S32() { return static_cast<int32_t>(U32()); }
    double D64() {
        Need(8);
        uint64_t bits = 0;
        // Assembles the little-endian bytes from the last one down. memcpy then reinterprets the
        // bits as a double without breaking aliasing rules.
        for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes_[pos_ + i];
        pos_ += 8;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // A count of entries each at least minBytes long; more than the bytes left can hold is
    // an error before anything is allocated.
    uint32_t Count(const char* what, size_t minBytes) {
        uint32_t n = U30();
        // For example, 1000 entries of at least 4 bytes need 4000 bytes left after the count, or
        // the read fails.
        if (minBytes && uint64_t(n) * minBytes > bytes_.size() - pos_)
            Fail(std::string("the ") + what + " count " + std::to_string(n) + " is larger than the data");
        return n;
    }
    // Pool counts include the reserved entry 0: a count of 0 or 1 means no entries.
    uint32_t PoolCount(const char* what, size_t minBytes) {
        uint32_t n = U30();
        // n - 1 because entry 0 is not stored. A count of 0 passes, and the pool loops, which
        // start at 1, read nothing.
        if (n > 0 && uint64_t(n - 1) * minBytes > bytes_.size() - pos_)
            Fail(std::string("the ") + what + " pool count " + std::to_string(n) + " is larger than the data");
        return n;
    }

    uint32_t Index(size_t size, const char* what) {
        uint32_t i = U30();
        // Index 0 passes wherever the table is non-empty. With an empty table, such as methods
        // when there are none, every index fails.
        if (i >= size) Fail(std::string(what) + " index " + std::to_string(i) + " out of range");
        return i;
    }
    uint32_t StringIndex(const AbcFile& abc) { return Index(abc.strings.size(), "string"); }
    uint32_t MultinameIndex(const AbcFile& abc) { return Index(abc.multinames.size(), "multiname"); }
    uint32_t MethodIndex(const AbcFile& abc) { return Index(abc.methods.size(), "method"); }
    uint32_t NamespaceIndex(const AbcFile& abc) { return Index(abc.namespaces.size(), "namespace"); }

    void ReadPools(AbcFile& abc) {
        uint32_t n = PoolCount("int", 1);
        for (uint32_t i = 1; i < n; ++i) abc.ints.push_back(S32());
        n = PoolCount("uint", 1);
        for (uint32_t i = 1; i < n; ++i) abc.uints.push_back(U32());
        n = PoolCount("double", 8);
        // Entry 0 of the double pool is NaN, pushed here because AbcFile starts this vector empty.
        abc.doubles.push_back(std::numeric_limits<double>::quiet_NaN());
        for (uint32_t i = 1; i < n; ++i) abc.doubles.push_back(D64());
        n = PoolCount("string", 1);
        for (uint32_t i = 1; i < n; ++i) {
            uint32_t len = U30();
            // Checked before the string is built. The bytes are kept as stored, with no UTF-8
            // check.
            Need(len);
            abc.strings.emplace_back(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
            pos_ += len;
        }
        n = PoolCount("namespace", 2);
        for (uint32_t i = 1; i < n; ++i) {
            uint8_t kind = U8();
            // Unknown kinds are rejected before the cast, so NamespaceKind only holds listed
            // values.
            if (!IsNamespaceKind(kind)) Fail("unknown namespace kind " + std::to_string(kind));
            AbcNamespace ns;
            ns.kind = static_cast<NamespaceKind>(kind);
            ns.name = StringIndex(abc);
            abc.namespaces.push_back(ns);
        }
        n = PoolCount("namespace set", 1);
        for (uint32_t i = 1; i < n; ++i) {
            uint32_t count = Count("namespace set", 1);
            std::vector<uint32_t> set;
            set.reserve(count);
            for (uint32_t k = 0; k < count; ++k) {
                uint32_t ns = NamespaceIndex(abc);
                // Namespace 0 is the reserved entry, so a set may only list namespaces read from
                // the file.
                if (ns == 0) Fail("a namespace set names namespace 0");
                set.push_back(ns);
            }
            abc.nsSets.push_back(std::move(set));
        }
        n = PoolCount("multiname", 1);
        for (uint32_t i = 1; i < n; ++i) abc.multinames.push_back(ReadMultiname(abc));
        // TypeNames may name multinames further on; check them once all are read.
        for (const AbcMultiname& m : abc.multinames) {
            if (m.kind != MultinameKind::TypeName) continue;
            // The generic must be a real multiname. A parameter may be 0.
            if (m.typeBase == 0 || m.typeBase >= abc.multinames.size()) Fail("a type name's generic is out of range");
            for (uint32_t p : m.typeParams)
                if (p >= abc.multinames.size()) Fail("a type name's parameter is out of range");
        }
    }

    uint32_t NsSetIndex(const AbcFile& abc) {
        uint32_t i = Index(abc.nsSets.size(), "namespace set");
        // Set 0 is the empty reserved entry.
        if (i == 0) Fail("a multiname names namespace set 0");
        return i;
    }

    AbcMultiname ReadMultiname(const AbcFile& abc) {
        AbcMultiname m;
        uint8_t kind = U8();
        // The enum has a fixed underlying type, so any byte casts to it. Unknown kinds reach the
        // default case and fail.
        m.kind = static_cast<MultinameKind>(kind);
        switch (m.kind) {
        case MultinameKind::QName:
        case MultinameKind::QNameA:
            m.ns = NamespaceIndex(abc);
            m.name = StringIndex(abc);
            break;
        case MultinameKind::RTQName:
        case MultinameKind::RTQNameA: m.name = StringIndex(abc); break;
        case MultinameKind::RTQNameL:
        case MultinameKind::RTQNameLA: break;
        case MultinameKind::Multiname:
        case MultinameKind::MultinameA:
            m.name = StringIndex(abc);
            m.nsSet = NsSetIndex(abc);
            break;
        case MultinameKind::MultinameL:
        case MultinameKind::MultinameLA: m.nsSet = NsSetIndex(abc); break;
        case MultinameKind::TypeName: {
            // Left unchecked here and checked in ReadPools once all multinames are read.
            m.typeBase = U30();
            uint32_t count = Count("type parameter", 1);
            // Checked after Count's byte check, so a huge count fails on the data size first.
            if (count > limits_.maxTypeParams) Fail("a type name has too many parameters");
            for (uint32_t k = 0; k < count; ++k) m.typeParams.push_back(U30());
            break;
        }
        default: Fail("unknown multiname kind " + std::to_string(kind));
        }
        return m;
    }

    AbcConstant Constant(const AbcFile& abc, uint32_t index, uint8_t kind) {
        if (!IsConstantKind(kind)) Fail("unknown constant kind " + std::to_string(kind));
        AbcConstant c{static_cast<ConstantKind>(kind), index};
        // The index is checked against the pool the kind names. For example, an Int constant with
        // index 3 fails when the int pool holds entry 0 plus two values. Kinds that carry no value
        // get the largest size, so any index passes.
        size_t size = 1;
        switch (c.kind) {
        case ConstantKind::Int: size = abc.ints.size(); break;
        case ConstantKind::UInt: size = abc.uints.size(); break;
        case ConstantKind::Double: size = abc.doubles.size(); break;
        case ConstantKind::Utf8: size = abc.strings.size(); break;
        case ConstantKind::Undefined:
        case ConstantKind::True:
        case ConstantKind::False:
        case ConstantKind::Null: size = std::numeric_limits<size_t>::max(); break;
        default: size = abc.namespaces.size(); break;  // the namespace kinds
        }
        if (index >= size) Fail("constant index " + std::to_string(index) + " out of range");
        return c;
    }

    AbcMethod ReadMethod(const AbcFile& abc) {
        AbcMethod m;
        // The parameter count comes first, then the return type and the parameter types, in that
        // order.
        uint32_t params = Count("parameter", 1);
        m.returnType = MultinameIndex(abc);
        m.paramTypes.reserve(params);
        for (uint32_t i = 0; i < params; ++i) m.paramTypes.push_back(MultinameIndex(abc));
        m.name = StringIndex(abc);
        m.flags = U8();
        if (m.flags & kHasOptional) {
            uint32_t count = Count("optional parameter", 2);
            // Optional values fill the last parameters, so there can be no more of them than
            // parameters.
            if (count > params) Fail("more optional values than parameters");
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t index = U30();
                uint8_t kind = U8();
                m.optional.push_back(Constant(abc, index, kind));
            }
        }
        if (m.flags & kHasParamNames) {
            // One name for each parameter, checked against the string pool.
            for (uint32_t i = 0; i < params; ++i) m.paramNames.push_back(StringIndex(abc));
        }
        return m;
    }

    std::vector<AbcTrait> ReadTraits(const AbcFile& abc) {
        uint32_t count = Count("trait", 3);
        if (count > limits_.maxTraitsPerTable) Fail("too many traits in one table");
        std::vector<AbcTrait> traits;
        traits.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            AbcTrait t;
            t.name = MultinameIndex(abc);
            // t.name has been range-checked, and all multinames were read in ReadPools, so this
            // reference is valid.
            const AbcMultiname& name = abc.multinames[t.name];
            if (t.name == 0 || name.kind != MultinameKind::QName) Fail("a trait's name is not a qualified name");
            uint8_t kind = U8();
            // The low nibble is the kind and the high nibble the attributes. For example, 0x21 is
            // a Method marked Override. Kinds 7 to 15 reach the default case and fail.
            t.kind = static_cast<TraitKind>(kind & 0x0F);
            t.attributes = kind >> 4;
            switch (t.kind) {
            case TraitKind::Slot:
            case TraitKind::Const:
                t.slotId = U30();
                t.typeName = MultinameIndex(abc);
                t.index = U30();
                // A value index of 0 means there is no default value, and no kind byte follows.
                if (t.index) {
                    uint8_t vkind = U8();
                    t.valueKind = Constant(abc, t.index, vkind).kind;
                }
                break;
            case TraitKind::Class:
                t.slotId = U30();
                // Checked against classCount_, because instance traits are read before any
                // AbcClass exists.
                t.index = Index(classCount_, "class");
                break;
            case TraitKind::Function:
            case TraitKind::Method:
            case TraitKind::Getter:
            case TraitKind::Setter:
                t.slotId = U30();
                t.index = MethodIndex(abc);
                break;
            default: Fail("unknown trait kind " + std::to_string(kind & 0x0F));
            }
            if (t.attributes & kTraitMetadata) {
                uint32_t n = Count("trait metadata", 1);
                // Metadata was fully read earlier, so these indices are checked against the whole
                // table.
                for (uint32_t k = 0; k < n; ++k) t.metadata.push_back(Index(abc.metadata.size(), "metadata"));
            }
            traits.push_back(std::move(t));
        }
        return traits;
    }

    AbcInstance ReadInstance(const AbcFile& abc) {
        AbcInstance in;
        in.name = MultinameIndex(abc);
        // Only plain QName is accepted, so attribute names and index 0 are refused.
        if (in.name == 0 || abc.multinames[in.name].kind != MultinameKind::QName)
            Fail("a class's name is not a qualified name");
        in.superName = MultinameIndex(abc);
        in.flags = U8();
        // The protected namespace is present only when its flag is set.
        if (in.flags & kClassProtectedNs) in.protectedNs = NamespaceIndex(abc);
        uint32_t interfaces = Count("interface", 1);
        for (uint32_t i = 0; i < interfaces; ++i) {
            uint32_t m = MultinameIndex(abc);
            if (m == 0) Fail("an interface name is multiname 0");
            in.interfaces.push_back(m);
        }
        in.init = MethodIndex(abc);
        in.traits = ReadTraits(abc);
        return in;
    }

    AbcBody ReadBody(const AbcFile& abc) {
        AbcBody b;
        b.method = MethodIndex(abc);
        b.maxStack = U30();
        b.localCount = U30();
        b.initScopeDepth = U30();
        b.maxScopeDepth = U30();
        // A body whose maximum depth is below its starting depth is refused.
        if (b.maxScopeDepth < b.initScopeDepth) Fail("a body's scope depths are inverted");
        uint32_t length = U30();
        Need(length);
        // The code is copied, so the AbcBody does not depend on the input span.
        b.code.assign(bytes_.begin() + pos_, bytes_.begin() + pos_ + length);
        pos_ += length;
        uint32_t exceptions = Count("exception", 5);
        for (uint32_t i = 0; i < exceptions; ++i) {
            AbcException e;
            e.from = U30();
            e.to = U30();
            e.target = U30();
            e.type = MultinameIndex(abc);
            e.varName = MultinameIndex(abc);
            // The range must lie within the code, and the target must lie strictly inside it. With
            // length 10, from 0, to 10 and target 9 pass, while target 10 fails.
            if (e.from > e.to || e.to > length || e.target >= length)
                Fail("an exception range lies outside its code");
            b.exceptions.push_back(e);
        }
        // Body traits are read last, after the exception table.
        b.traits = ReadTraits(abc);
        return b;
    }

    std::span<const uint8_t> bytes_;
    const AbcLimits& limits_;
    size_t pos_ = 0;
    // Zero until Read stores the class count. Class traits read before then would fail every
    // index.
    uint32_t classCount_ = 0;
};

}  // namespace

AbcFile ReadAbc(std::span<const uint8_t> bytes, const AbcLimits& limits) {
    // The Reader is a temporary, and the limits are held by reference only for this call.
    return Reader(bytes, limits).Read();
}

DoAbcTag ReadDoAbcTag(uint16_t code, std::span<const uint8_t> body) {
    DoAbcTag tag;
    // A DoABC body is all abc bytes, and the tag's flags and name keep their defaults.
    if (code == kTagDoAbc) {
        tag.abc = body;
        return tag;
    }
    if (code != kTagDoAbc2) throw EAbcFormat("not a DoABC tag");
    if (body.size() < 4) throw EAbcFormat("DoABC2 tag: the flags are cut short");
    // DoABC2 starts with four little-endian flag bytes, then a NUL-terminated name, then the abc
    // bytes.
    tag.flags = uint32_t(body[0]) | uint32_t(body[1]) << 8 | uint32_t(body[2]) << 16 | uint32_t(body[3]) << 24;
    size_t i = 4;
    while (i < body.size() && body[i] != 0) ++i;
    // For example, with flag bytes 01 00 00 00 then 'a' and a NUL, the name is "a" and the abc
    // starts at byte 6. Because i is below the size here, subspan(i + 1) stays in range.
    if (i == body.size()) throw EAbcFormat("DoABC2 tag: the name is not terminated");
    tag.name.assign(reinterpret_cast<const char*>(body.data() + 4), i - 4);
    tag.abc = body.subspan(i + 1);
    return tag;
}

}  // namespace flash::avm2
