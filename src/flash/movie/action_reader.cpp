/*
 * Turns a block of action bytes into an ActionBlock of decoded records in one forward pass, then
 * rewrites branch targets and body ends from byte offsets to record indices. Each record's payload
 * is read through a SwfBitReader of its own, with ReadPush and ReadPushDouble decoding Push
 * operands. Jump, If, With, function and Try records each note a PendingTarget as they are read.
 * These are resolved only once every record is known, because forward branches point at records
 * not read yet.
 */
#include "flash/movie/action_reader.h"

#include <algorithm>
#include <cstring>

#include "flash/movie/swf_bit_reader.h"

namespace flash {
namespace {

// The upper 32 bits of the double come first and then the lower 32, so the halves are joined in
// that order before the bits are copied into d.
double ReadPushDouble(SwfBitReader& r) {
    // The two 32-bit halves are stored high half first, each little-endian.
    uint64_t high = r.U32();
    uint64_t low = r.U32();
    uint64_t bits = high << 32 | low;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Reads operands until the payload runs out, so one Push may carry any number of values. An
// unknown type raises EMovieFormat, which ReadActions catches, dropping this Push and every record
// after it.
std::vector<PushValue> ReadPush(SwfBitReader& r) {
    std::vector<PushValue> values;
    while (!r.AtEnd()) {
        PushValue v;
        uint8_t type = r.U8();
        switch (type) {
        case 0: v.kind = PushValue::String; v.text = r.String(); break;
        case 1: v.kind = PushValue::Number; v.number = r.Float32(); break;
        case 2: v.kind = PushValue::Null; break;
        case 3: v.kind = PushValue::Undefined; break;
        case 4: v.kind = PushValue::Register; v.index = r.U8(); break;
        case 5: v.kind = PushValue::Boolean; v.number = r.U8() != 0; break;
        case 6: v.kind = PushValue::Number; v.number = ReadPushDouble(r); break;
        case 7: v.kind = PushValue::Number; v.number = r.S32(); break;
        case 8: v.kind = PushValue::Constant; v.index = r.U8(); break;
        case 9: v.kind = PushValue::Constant; v.index = r.U16(); break;
        default: throw EMovieFormat("unknown push type");
        }
        values.push_back(std::move(v));
    }
    return values;
}

// Where a body or branch ends, as a byte offset; resolved to record indices afterwards.
struct PendingTarget {
    size_t record;
    int64_t offset;
    enum Field { Target, CatchBegin, FinallyBegin, End } field;
};

}  // namespace

ActionProgram ReadActions(std::span<const uint8_t> bytes, size_t maxRecords) {
    auto block = std::make_shared<ActionBlock>();
    std::vector<ActionRecord>& records = block->records;
    std::vector<PendingTarget> pending;
    size_t pos = 0;
    // Records are appended in byte order, so their offsets increase; the binary search that
    // resolves targets depends on this.
    while (pos < bytes.size() && records.size() < maxRecords) {
        ActionRecord a;
        a.offset = static_cast<uint32_t>(pos);
        a.code = bytes[pos];
        size_t length = 0;
        size_t head = 1;
        // Codes of 0x80 and up carry a 16-bit little-endian payload length after the code byte;
        // lower codes are a single byte with no payload, and End is kept as a record like any
        // other.
        if (a.code >= 0x80) {
            // If fewer than three bytes are left, or the length runs past the end, reading stops
            // without keeping this record.
            if (bytes.size() - pos < 3) break;
            length = size_t(bytes[pos + 1]) | size_t(bytes[pos + 2]) << 8;
            head = 3;
            if (length > bytes.size() - pos - head) break;
        }
        // Branch offsets count from the byte after the whole record, not from the record's start.
        const int64_t next = int64_t(pos + head + length);
        SwfBitReader r(bytes.subspan(pos + head, length));
        try {
            switch (a.code) {
            case op::GotoFrame: a.number = r.U16(); break;
            case op::GetURL: a.text = r.String(); a.text2 = r.String(); break;
            case op::WaitForFrame: a.target = r.U16(); a.number = r.U8(); break;
            case op::WaitForFrame2: a.number = r.U8(); break;
            case op::SetTarget:
            case op::GotoLabel: a.text = r.String(); break;
            case op::StoreRegister: a.number = r.U8(); break;
            case op::GetURL2: a.number = r.U8(); break;
            case op::GotoFrame2: {
                uint8_t flags = r.U8();
                // Bit 0 is the play flag; when bit 1 is set a 16-bit scene bias follows and is
                // stored from bit 8 up, e.g. bias 3 with play gives 0x301.
                a.number = flags & 1;
                if (flags & 2) a.number |= uint32_t(r.U16()) << 8;
                break;
            }
            case op::Push: a.values = ReadPush(r); break;
            case op::ConstantPool: {
                uint16_t count = r.U16();
                for (uint16_t i = 0; i < count; ++i) a.strings.push_back(r.String());
                break;
            }
            case op::Jump:
            // Example: a Jump at offset 10 with a 2-byte payload has next 15; an offset of -5
            // lands on 10, the Jump itself.
            case op::If: pending.push_back({records.size(), next + r.S16(), PendingTarget::Target}); break;
            case op::With: pending.push_back({records.size(), next + r.U16(), PendingTarget::Target}); break;
            case op::DefineFunction:
            case op::DefineFunction2: {
                auto f = std::make_unique<FunctionHeader>();
                f->name = r.String();
                uint16_t params = r.U16();
                if (a.code == op::DefineFunction2) {
                    f->version2 = true;
                    f->registerCount = r.U8();
                    uint8_t high = r.U8();
                    uint8_t low = r.U8();
                    // The first flag byte holds parent, root, super, arguments and this, high bit first.
                    f->flags = static_cast<uint16_t>(((high & 0x80) ? FunctionHeader::PreloadParent : 0) |
                                                     ((high & 0x40) ? FunctionHeader::PreloadRoot : 0) |
                                                     ((high & 0x20) ? FunctionHeader::SuppressSuper : 0) |
                                                     ((high & 0x10) ? FunctionHeader::PreloadSuper : 0) |
                                                     ((high & 0x08) ? FunctionHeader::SuppressArguments : 0) |
                                                     ((high & 0x04) ? FunctionHeader::PreloadArguments : 0) |
                                                     ((high & 0x02) ? FunctionHeader::SuppressThis : 0) |
                                                     ((high & 0x01) ? FunctionHeader::PreloadThis : 0) |
                                                     ((low & 0x01) ? FunctionHeader::PreloadGlobal : 0));
                } else {
                    // The first version has no register settings, so it gets 4 registers and every
                    // parameter register is 0, which keeps its parameters as variables.
                    f->registerCount = 4;
                }
                for (uint16_t i = 0; i < params; ++i) {
                    f->paramRegisters.push_back(a.code == op::DefineFunction2 ? r.U8() : 0);
                    f->params.push_back(r.String());
                }
                // The code size comes after the parameters, and the body is the bytes right after
                // this record, so the body ends at next plus that size.
                pending.push_back({records.size(), next + r.U16(), PendingTarget::Target});
                a.function = std::move(f);
                break;
            }
            case op::Try: {
                auto t = std::make_unique<TryHeader>();
                uint8_t flags = r.U8();
                t->hasCatch = flags & 1;
                t->hasFinally = flags & 2;
                t->catchInRegister = flags & 4;
                int64_t trySize = r.U16(), catchSize = r.U16(), finallySize = r.U16();
                if (t->catchInRegister) t->catchRegister = r.U8();
                else t->catchName = r.String();
                // The three sizes run back to back from next, e.g. next 100, try 10, catch 0,
                // finally 5 puts both catchBegin and finallyBegin at 110 and end at 115.
                pending.push_back({records.size(), next + trySize, PendingTarget::CatchBegin});
                pending.push_back({records.size(), next + trySize + catchSize, PendingTarget::FinallyBegin});
                pending.push_back({records.size(), next + trySize + catchSize + finallySize, PendingTarget::End});
                a.tryBlock = std::move(t);
                break;
            }
            default: break;
            }
        } catch (const EMovieFormat&) {
            break;  // a record cut short ends the block
        }
        records.push_back(std::move(a));
        // Moves by the declared length, so payload bytes that a case did not read are skipped.
        pos = static_cast<size_t>(next);
    }
    // After an early stop, pos is the start of the record that was not kept, so any target at or
    // past it resolves to the end.
    const int64_t endOffset = records.empty() ? 0 : int64_t(pos);
    for (const PendingTarget& p : pending) {
        if (p.record >= records.size()) continue;
        uint32_t index = kBadTarget;
        if (p.offset >= endOffset) {
            // Past the last record (a body that claims more bytes than there are, too): the end.
            index = static_cast<uint32_t>(records.size());
        } else if (p.offset >= 0) {
            // Looks for a record starting exactly at the offset; an offset that falls inside a
            // record, or is negative, keeps kBadTarget.
            auto it = std::lower_bound(records.begin(), records.end(), p.offset,
                                       [](const ActionRecord& a, int64_t o) { return int64_t(a.offset) < o; });
            if (it != records.end() && int64_t(it->offset) == p.offset)
                index = static_cast<uint32_t>(it - records.begin());
        }
        ActionRecord& a = records[p.record];
        switch (p.field) {
        case PendingTarget::Target: a.target = index; break;
        case PendingTarget::CatchBegin: a.tryBlock->catchBegin = index; break;
        case PendingTarget::FinallyBegin: a.tryBlock->finallyBegin = index; break;
        case PendingTarget::End: a.tryBlock->end = index; break;
        }
    }
    return block;
}

}  // namespace flash
