#pragma once
// A tiny assembler for movie scripts in tests: action records by name, pushes of every
// value type, branches to named labels, functions with bodies of their own, and the
// DoAction / DoInitAction tags that carry them.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "support/swf_writer.h"

namespace swftest {

// One pushed value: a string, a number (written as a double), true/false, or the kinds below.
struct Null {};
struct Undefined {};
struct Reg {
    uint8_t index;
};
struct Const {
    uint16_t index;
};
struct Int {
    int32_t value;
};
struct Float {
    float value;
};
using PushItem = std::variant<std::string, const char*, double, int, bool, Null, Undefined, Reg, Const, Int, Float>;

class ActionAssembler {
public:
    // Records without payload, by code (see the op names in flash/action_reader.h).
    ActionAssembler& Op(uint8_t code);
    ActionAssembler& Push(std::initializer_list<PushItem> items);
    ActionAssembler& GotoFrame(uint16_t frame);  // 0-based
    ActionAssembler& GotoLabel(const std::string& label);
    ActionAssembler& GotoFrame2(bool play, uint16_t sceneBias = 0);
    ActionAssembler& SetTarget(const std::string& target);
    ActionAssembler& StoreRegister(uint8_t index);
    ActionAssembler& ConstantPool(const std::vector<std::string>& strings);
    ActionAssembler& WaitForFrame(uint16_t frame, uint8_t skip);
    ActionAssembler& GetUrl(const std::string& url, const std::string& target);
    // Branches to a label set anywhere in this assembler.
    ActionAssembler& Label(const std::string& name);
    ActionAssembler& Jump(const std::string& label);
    ActionAssembler& If(const std::string& label);
    ActionAssembler& DefineFunction(const std::string& name, const std::vector<std::string>& params,
                                    const ActionAssembler& body);
    // flags as stored: high byte 0x80 preload parent, 0x40 root, 0x20 suppress super, 0x10 super,
    // 0x08 suppress arguments, 0x04 arguments, 0x02 suppress this, 0x01 this; low byte 0x01 global.
    // params: (register, name); register 0 keeps the parameter a variable.
    ActionAssembler& DefineFunction2(const std::string& name, uint8_t registerCount, uint16_t flags,
                                     const std::vector<std::pair<uint8_t, std::string>>& params,
                                     const ActionAssembler& body);
    ActionAssembler& With(const ActionAssembler& body);
    // try { body } catch (name) { handler } finally { cleanup }; an empty part is left out.
    ActionAssembler& Try(const ActionAssembler& body, const std::string& catchName, const ActionAssembler* handler,
                         const ActionAssembler* cleanup);
    ActionAssembler& Raw(const Bytes& bytes);

    // Shorthands for what tests say most: name = value, and name = name2.
    ActionAssembler& SetVar(const std::string& name, PushItem value);

    // The records without the closing End (for bodies), and with it (for tags).
    Bytes Body() const;
    Bytes Build() const;

private:
    struct Fixup {
        size_t at;    // where the 16-bit offset goes
        size_t from;  // the end of the branch record
        std::string label;
    };
    void Record(uint8_t code, const Bytes& payload);

    Bytes bytes_;
    std::map<std::string, size_t> labels_;
    std::vector<Fixup> fixups_;
};

Tag DoAction(const ActionAssembler& actions);
Tag DoInitAction(uint16_t spriteId, const ActionAssembler& actions);
// Clip event flags (32-bit form, SWF 6 and later).
enum ClipEventFlag : uint32_t { EventLoad = 0x1, EventEnterFrame = 0x2, EventUnload = 0x4 };
// ExportAssets with one name per character.
Tag ExportAssets(const std::vector<std::pair<uint16_t, std::string>>& names);

}  // namespace swftest
