/*
 * Builds action bytecode for movie tags in tests, with each ActionAssembler call appending one
 * action record and returning the assembler so calls chain. Record writes the opcode and, for
 * opcodes of 0x80 and above, a 16-bit length and payload. Jump and If leave two zero bytes plus a
 * fixup that Body patches from label positions, so every label must exist when Body runs. Nested
 * blocks for functions, With and Try are resolved through their own Body and copied in after their
 * record; Build adds the end byte, and the tag helpers wrap the result.
 */
#include "support/action_assembler.h"

#include <cstring>
#include <stdexcept>

namespace swftest {
namespace {

void AppendU16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void AppendU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendString(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

void AppendDouble(Bytes& b, double d)
{
    // Push stores the high 32 bits first, each half little-endian.
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    AppendU32(b, static_cast<uint32_t>(bits >> 32));
    AppendU32(b, static_cast<uint32_t>(bits));
}

Bytes FunctionBody(const ActionAssembler& body)
{
    return body.Body();
}

}  // namespace

// Opcodes below 0x80 carry no length, so any payload passed with them is dropped; Op relies on
// this with an empty payload.
void ActionAssembler::Record(uint8_t code, const Bytes& payload)
{
    bytes_.push_back(code);
    if (code >= 0x80) {
        AppendU16(bytes_, static_cast<uint16_t>(payload.size()));
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    }
}

ActionAssembler& ActionAssembler::Op(uint8_t code)
{
    Record(code, {});
    return *this;
}

// Each item becomes a type byte and its value: 0 string, 1 float, 2 null, 3 undefined, 4 register,
// 5 bool, 6 double, 7 integer, 8 or 9 constant index; all items share one push record.
ActionAssembler& ActionAssembler::Push(std::initializer_list<PushItem> items)
{
    Bytes p;
    for (const PushItem& item : items) {
        if (auto s = std::get_if<std::string>(&item)) {
            p.push_back(0);
            AppendString(p, *s);
        } else if (auto c = std::get_if<const char*>(&item)) {
            p.push_back(0);
            AppendString(p, *c);
        } else if (auto d = std::get_if<double>(&item)) {
            p.push_back(6);
            AppendDouble(p, *d);
        } else if (auto n = std::get_if<int>(&item)) {
            // Plain int and Int both write type 7 with four bytes, low byte first, so a negative
            // value keeps its two's complement.
            p.push_back(7);
            AppendU32(p, static_cast<uint32_t>(*n));
        } else if (auto i = std::get_if<Int>(&item)) {
            p.push_back(7);
            AppendU32(p, static_cast<uint32_t>(i->value));
        } else if (auto f = std::get_if<Float>(&item)) {
            p.push_back(1);
            uint32_t bits;
            std::memcpy(&bits, &f->value, sizeof bits);
            AppendU32(p, bits);
        } else if (auto b = std::get_if<bool>(&item)) {
            p.push_back(5);
            p.push_back(*b ? 1 : 0);
        } else if (std::holds_alternative<Null>(item)) {
            p.push_back(2);
        } else if (std::holds_alternative<Undefined>(item)) {
            p.push_back(3);
        } else if (auto r = std::get_if<Reg>(&item)) {
            p.push_back(4);
            p.push_back(r->index);
        } else if (auto k = std::get_if<Const>(&item)) {
            // Indices below 256 use the one-byte form 8; larger ones use form 9 with a 16-bit
            // index.
            if (k->index < 256) {
                p.push_back(8);
                p.push_back(static_cast<uint8_t>(k->index));
            } else {
                p.push_back(9);
                AppendU16(p, k->index);
            }
        }
    }
    Record(0x96, p);
    return *this;
}

ActionAssembler& ActionAssembler::GotoFrame(uint16_t frame)
{
    Bytes p;
    AppendU16(p, frame);
    Record(0x81, p);
    return *this;
}

ActionAssembler& ActionAssembler::GotoLabel(const std::string& label)
{
    Bytes p;
    AppendString(p, label);
    Record(0x8C, p);
    return *this;
}

ActionAssembler& ActionAssembler::GotoFrame2(bool play, uint16_t sceneBias)
{
    // Bit 0 asks to play and bit 1 says a scene bias follows; a zero bias sets neither the bit nor
    // the two extra bytes.
    Bytes p{static_cast<uint8_t>((play ? 1 : 0) | (sceneBias ? 2 : 0))};
    if (sceneBias)
        AppendU16(p, sceneBias);
    Record(0x9F, p);
    return *this;
}

ActionAssembler& ActionAssembler::SetTarget(const std::string& target)
{
    Bytes p;
    AppendString(p, target);
    Record(0x8B, p);
    return *this;
}

ActionAssembler& ActionAssembler::StoreRegister(uint8_t index)
{
    Record(0x87, {index});
    return *this;
}

ActionAssembler& ActionAssembler::ConstantPool(const std::vector<std::string>& strings)
{
    Bytes p;
    AppendU16(p, static_cast<uint16_t>(strings.size()));
    for (const std::string& s : strings)
        AppendString(p, s);
    Record(0x88, p);
    return *this;
}

ActionAssembler& ActionAssembler::WaitForFrame(uint16_t frame, uint8_t skip)
{
    Bytes p;
    AppendU16(p, frame);
    p.push_back(skip);
    Record(0x8A, p);
    return *this;
}

ActionAssembler& ActionAssembler::GetUrl(const std::string& url, const std::string& target)
{
    Bytes p;
    AppendString(p, url);
    AppendString(p, target);
    Record(0x83, p);
    return *this;
}

// Positions count within this assembler's own bytes, so labels inside a nested body stay separate
// from outer ones.
ActionAssembler& ActionAssembler::Label(const std::string& name)
{
    labels_[name] = bytes_.size();
    return *this;
}

// The two zero bytes are the offset field, measured from the end of the record. Example: a Jump at
// 0 fills bytes 0 to 4, so from is 5; a label at 12 gives 7, one at 0 gives -5, stored 0xFB 0xFF.
ActionAssembler& ActionAssembler::Jump(const std::string& label)
{
    Record(0x99, {0, 0});
    fixups_.push_back({bytes_.size() - 2, bytes_.size(), label});
    return *this;
}

ActionAssembler& ActionAssembler::If(const std::string& label)
{
    Record(0x9D, {0, 0});
    fixups_.push_back({bytes_.size() - 2, bytes_.size(), label});
    return *this;
}

ActionAssembler& ActionAssembler::DefineFunction(const std::string& name, const std::vector<std::string>& params,
                                                 const ActionAssembler& body)
{
    // The body is resolved on its own, without an end byte; its length goes into the payload, but
    // the body bytes follow the record instead of counting in its length.
    Bytes code = FunctionBody(body);
    Bytes p;
    AppendString(p, name);
    AppendU16(p, static_cast<uint16_t>(params.size()));
    for (const std::string& param : params)
        AppendString(p, param);
    AppendU16(p, static_cast<uint16_t>(code.size()));
    Record(0x9B, p);
    bytes_.insert(bytes_.end(), code.begin(), code.end());
    return *this;
}

ActionAssembler& ActionAssembler::DefineFunction2(const std::string& name, uint8_t registerCount, uint16_t flags,
                                                  const std::vector<std::pair<uint8_t, std::string>>& params,
                                                  const ActionAssembler& body)
{
    Bytes code = FunctionBody(body);
    Bytes p;
    AppendString(p, name);
    AppendU16(p, static_cast<uint16_t>(params.size()));
    p.push_back(registerCount);
    // Flags as stored: the first byte parent, root, suppress super, super, suppress
    // arguments, arguments, suppress this, this (high bit first); the second global.
    p.push_back(static_cast<uint8_t>(flags >> 8));
    p.push_back(static_cast<uint8_t>(flags));
    // Each parameter is its register number followed by its zero-terminated name.
    for (const auto& [reg, pname] : params) {
        p.push_back(reg);
        AppendString(p, pname);
    }
    AppendU16(p, static_cast<uint16_t>(code.size()));
    Record(0x8E, p);
    bytes_.insert(bytes_.end(), code.begin(), code.end());
    return *this;
}

ActionAssembler& ActionAssembler::With(const ActionAssembler& body)
{
    Bytes code = body.Body();
    Bytes p;
    AppendU16(p, static_cast<uint16_t>(code.size()));
    Record(0x94, p);
    bytes_.insert(bytes_.end(), code.begin(), code.end());
    return *this;
}

ActionAssembler& ActionAssembler::Try(const ActionAssembler& body, const std::string& catchName,
                                      const ActionAssembler* handler, const ActionAssembler* cleanup)
{
    Bytes tryCode = body.Body();
    Bytes catchCode = handler ? handler->Body() : Bytes{};
    Bytes finallyCode = cleanup ? cleanup->Body() : Bytes{};
    // Bit 0 marks a catch block and bit 1 a finally block; an absent block is written with length
    // 0.
    Bytes p{static_cast<uint8_t>((handler ? 1 : 0) | (cleanup ? 2 : 0))};
    AppendU16(p, static_cast<uint16_t>(tryCode.size()));
    AppendU16(p, static_cast<uint16_t>(catchCode.size()));
    AppendU16(p, static_cast<uint16_t>(finallyCode.size()));
    AppendString(p, catchName);
    Record(0x8F, p);
    // Try, catch and finally code follow the record in that order, matching the three lengths.
    bytes_.insert(bytes_.end(), tryCode.begin(), tryCode.end());
    bytes_.insert(bytes_.end(), catchCode.begin(), catchCode.end());
    bytes_.insert(bytes_.end(), finallyCode.begin(), finallyCode.end());
    return *this;
}

ActionAssembler& ActionAssembler::Raw(const Bytes& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Pushes the name first, so it lies below the value, then emits opcode 0x1D.
ActionAssembler& ActionAssembler::SetVar(const std::string& name, PushItem value)
{
    Push({name, value});
    return Op(0x1D);
}

// Patches a copy, so the assembler can be reused; throws std::logic_error for an undefined label,
// and stores each offset as its low 16 bits, low byte first.
Bytes ActionAssembler::Body() const
{
    Bytes out = bytes_;
    for (const Fixup& f : fixups_) {
        auto it = labels_.find(f.label);
        if (it == labels_.end())
            throw std::logic_error("no label " + f.label);
        int32_t offset = static_cast<int32_t>(it->second) - static_cast<int32_t>(f.from);
        out[f.at] = static_cast<uint8_t>(offset);
        out[f.at + 1] = static_cast<uint8_t>(offset >> 8);
    }
    return out;
}

// Adds the zero end byte that nested bodies leave out, since they are copied into an enclosing
// record.
Bytes ActionAssembler::Build() const
{
    Bytes out = Body();
    out.push_back(0);
    return out;
}

Tag DoAction(const ActionAssembler& actions)
{
    return RawTag(12, actions.Build());
}

// Tag 59 carries the sprite id before the actions.
Tag DoInitAction(uint16_t spriteId, const ActionAssembler& actions)
{
    Bytes body;
    AppendU16(body, spriteId);
    Bytes code = actions.Build();
    body.insert(body.end(), code.begin(), code.end());
    return RawTag(59, body);
}

// Tag 56: a 16-bit count, then each id followed by its zero-terminated name.
Tag ExportAssets(const std::vector<std::pair<uint16_t, std::string>>& names)
{
    Bytes body;
    AppendU16(body, static_cast<uint16_t>(names.size()));
    for (const auto& [id, name] : names) {
        AppendU16(body, id);
        AppendString(body, name);
    }
    return RawTag(56, body);
}

}  // namespace swftest
