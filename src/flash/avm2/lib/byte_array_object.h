#pragma once
// The instances of flash.utils.ByteArray: bytes, a position and an endianness.
#include <cstdint>
#include <vector>

#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

class ByteArrayObject final : public Object {
public:
    ByteArrayObject(Machine& m, ClassObject* cls) : Object(m, cls->instanceTraits(), cls->prototype()) {}
    std::vector<uint8_t> bytes;
    uint32_t position = 0;
    bool littleEndian = false;
    uint32_t objectEncoding = 3;  // AMF version of writeObject and readObject

    std::optional<uint32_t> Index(const PropName& n) {
        if (n.attribute) return std::nullopt;
        return ArrayIndexOf(n);
    }
    bool GetDynamic(Machine& m, const PropName& n, Value& out) override {
        if (auto i = Index(n)) {
            out = *i < bytes.size() ? Value::Int(bytes[*i]) : Value();
            return true;
        }
        return Object::GetDynamic(m, n, out);
    }
    bool SetDynamic(Machine& m, const PropName& n, const Value& v) override {
        if (auto i = Index(n)) {
            if (*i >= bytes.size()) Resize(m, uint64_t(*i) + 1);
            bytes[*i] = static_cast<uint8_t>(m.ToInt32(v));
            return true;
        }
        return Object::SetDynamic(m, n, v);
    }
    bool HasDynamic(Machine& m, const PropName& n) override {
        if (auto i = Index(n)) return *i < bytes.size();
        // Movies up to version 10 ran on a player whose ByteArray could not test a name
        // that is no index: "xy" in bytes failed as reading it does.
        if (m.swfVersion <= 10 && n.hasPublic && !n.attribute) {
            PropName name = n;
            m.KeyString(name);
            m.Throw(ErrorType::ReferenceError, 1069, {m.NameOf(name), m.ClassName(classObject(), true, true)});
        }
        return Object::HasDynamic(m, n);
    }
    void Resize(Machine& m, uint64_t size) {
        if (size > m.limits().arrayLength * 16) m.Throw(ErrorType::Error, 1000);
        bytes.resize(size);
    }
};

}  // namespace flash::avm2
