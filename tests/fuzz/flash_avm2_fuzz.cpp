// Fuzzes the ActionScript 3 bytecode reader and machine: any bytes are read as an
// abcFile and, when they read, every script is run under small limits.
#include <cstddef>
#include <cstdint>
#include <span>

#include "flash/avm2/abc/abc_reader.h"
#include "flash/avm2/vm/abc_unit.h"
#include "flash/avm2/vm/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace flash::avm2;
    AbcFile abc;
    try {
        abc = ReadAbc(std::span<const uint8_t>(data, size));
    } catch (const EAbcFormat&) {
        return 0;
    }
    MachineLimits limits;
    limits.instructionsPerFrame = 50000;
    limits.callDepth = 48;
    limits.valueStack = 1 << 14;
    limits.liveObjects = 20000;
    limits.stringLength = 1 << 16;
    limits.arrayLength = 1 << 14;
    Machine m(limits);
    std::string sink;
    m.traceSink = [&](const std::string& line) {
        if (sink.size() < 4096) sink += line;
    };
    try {
        AbcUnit* unit = m.Load(std::move(abc), false);
        for (const auto& script : unit->scripts()) {
            try {
                m.EnsureInitialized(script.get());
            } catch (const ScriptError&) {
            }
        }
    } catch (const ScriptError&) {
    } catch (const ScriptAbort&) {
    }
    return 0;
}
