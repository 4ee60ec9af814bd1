// Fuzzes the AMF reader: any bytes are read as one AMF0 or AMF3 value (the first byte
// picks which) under small limits; what reads is written back and must read again.
#include <cstddef>
#include <cstdint>

#include "flash/avm2/lib/amf_codec.h"
#include "flash/avm2/vm/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace flash::avm2;
    if (size < 1) return 0;
    MachineLimits limits;
    limits.instructionsPerFrame = 50000;
    limits.callDepth = 48;
    limits.liveObjects = 20000;
    limits.stringLength = 1 << 16;
    limits.arrayLength = 1 << 14;
    Machine m(limits);
    m.ResetBudget();
    uint32_t encoding = data[0] & 1 ? 3 : 0;
    try {
        Value array = m.Construct(Value::Obj(m.FindClass("flash.utils::ByteArray")), {});
        auto* bytes = static_cast<ByteArrayObject*>(array.AsObject());
        bytes->bytes.assign(data + 1, data + size);
        Value v = amf::Read(m, bytes, encoding);
        if (bytes->position > bytes->bytes.size()) __builtin_trap();
        bytes->bytes.clear();
        bytes->position = 0;
        amf::Write(m, bytes, v, encoding);
        bytes->position = 0;
        amf::Read(m, bytes, encoding);
    } catch (const ScriptError&) {
    } catch (const ScriptAbort&) {
    }
    return 0;
}
