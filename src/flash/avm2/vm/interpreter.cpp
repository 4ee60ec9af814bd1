/*
 * Turns a method's bytecode into a vector of decoded instructions and runs them. Prepare decodes
 * the code once and caches the result in method->code. It checks every pool and register index,
 * resolves branch offsets to instruction numbers, and replaces anything it cannot run with
 * kInvalid, which fails only if execution reaches it. FirstReachableFault and FollowTypes then
 * record the first reachable fault, and Execute raises it before any instruction runs. Execute
 * reserves a window of the shared values_ array for locals, operand stack and scope stack, fills
 * in the arguments, calls Run, and coerces the result. Frames are released in strict LIFO order
 * through top_.
 */
#include "flash/avm2/vm/interpreter.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "flash/avm2/abc/opcodes.h"
#include "flash/avm2/vm/abc_unit.h"
#include "flash/avm2/vm/array_object.h"
#include "flash/avm2/vm/machine.h"
#include "flash/avm2/vm/number_text.h"
#include "flash/avm2/vm/type_flow.h"

namespace flash::avm2 {

namespace {

// Instructions the decoder makes of what it cannot run; they raise VerifyError when reached.
constexpr uint8_t kInvalid = 0x00;
// A sentinel appended after the last decoded instruction, so running off the end lands on a real
// Instr and Fault raises VerifyError 1020 instead of reading past the vector.
constexpr uint8_t kFallOff = 0xFF;  // past the last instruction
// Marks an invalid instruction made by the type-flow pass. Its message arguments are in
// PreparedCode::faultArgs, not in b and size.
constexpr uint8_t kTypeFault = 1;   // Instr::flags

// Reading past the end sets ok to false and yields zeros instead of failing. Callers check ok once
// after a group of reads rather than after every byte.
struct ByteReader {
    const std::vector<uint8_t>& code;
    size_t pos = 0;
    bool ok = true;
    uint8_t U8() {
        if (pos >= code.size()) {
            ok = false;
            return 0;
        }
        return code[pos++];
    }
    // Variable-length integer: seven bits per byte, low bits first, with the high bit meaning
    // another byte follows, up to five bytes, masked to 30 bits. Example: 0x81 0x01 gives 1 | (1
    // << 7) = 129.
    uint32_t U30() {
        uint32_t v = 0;
        for (int i = 0; i < 5; ++i) {
            uint8_t b = U8();
            v |= uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        return v & 0x3FFFFFFF;
    }
    // Three bytes little-endian, sign-extended from bit 23. Example: 0xFE 0xFF 0xFF gives
    // 0xFFFFFE, bit 23 is set, so the result is 0xFFFFFFFE, which is -2.
    int32_t S24() {
        uint32_t v = U8();
        v |= uint32_t(U8()) << 8;
        v |= uint32_t(U8()) << 16;
        if (v & 0x800000) v |= 0xFF000000;
        return static_cast<int32_t>(v);
    }
};

// Integer to UTF-16 text, for the numeric arguments of error messages.
std::u16string Num(int64_t v) { return IntToText(v); }

}  // namespace

// One activation of Run. locals, stack and scopes point at consecutive parts of the interpreter's
// values_ window. withs points into withFlags_ at the same offsets as scopes, so scopes[i] and
// withs[i] describe the same entry.
struct Interpreter::Frame {
    MethodInfo* method = nullptr;
    PreparedCode* code = nullptr;
    ScopeChain* outer = nullptr;
    Value* locals = nullptr;
    Value* stack = nullptr;
    Value* scopes = nullptr;
    // Nonzero when the scope entry at the same index was pushed by pushwith. Such an entry is
    // searched with HasProperty, including dynamic properties, instead of by traits only.
    uint8_t* withs = nullptr;
    // Number of values on the operand stack. The top is stack[sp - 1], and sp never exceeds the
    // method's maxStack because push checks it.
    uint32_t sp = 0;
    // Number of entries on this frame's own scope stack, at most PreparedCode::scopeDepth.
    // Captured outer scopes are counted separately in outer.
    uint32_t scopeDepth = 0;
    // Run returned an error no handler of the frame took, for the caller to throw: one
    // frame fewer for the C++ unwinder to search.
    bool raised = false;
};

// Only raw storage for limits().valueStack values is allocated here. Values are constructed lazily
// in Execute, and madeValues_ counts how many exist so the destructor destroys just those.
Interpreter::Interpreter(Machine& m)
    : m_(m),
      values_(std::allocator<Value>().allocate(m.limits().valueStack), SlotRoom{m.limits().valueStack}),
      valueCount_(m.limits().valueStack) {
    // One with-flag per value slot, so the flag for a scope at value index k is withFlags_[k].
    withFlags_.resize(m.limits().valueStack);
}

Interpreter::~Interpreter() {
    // Only the first madeValues_ slots were ever constructed. The rest are raw memory and must not
    // be destroyed.
    std::destroy_n(values_.get(), madeValues_);
}

// Runs once per method: the result, faults included, is cached in method->code. Only two faults
// abort preparation with a throw, a missing body (1001) and a handler target not on an instruction
// start (1021). Because nothing is cached in those cases, each call retries and throws again.
PreparedCode& Interpreter::Prepare(MethodInfo* method) {
    if (method->code) return *method->code;
    if (!method->body) m_.Throw(ErrorType::VerifyError, 1001, {m_.MethodName(method)});
    const AbcBody& body = *method->body;
    AbcUnit& unit = *method->unit;
    const AbcFile& file = unit.file();
    auto pc = std::make_unique<PreparedCode>();
    pc->maxStack = body.maxStack;
    pc->localCount = body.localCount;
    // Room for the scopes this method pushes itself, above those it inherits on entry.
    pc->scopeDepth = body.maxScopeDepth - body.initScopeDepth;
    // localCount must cover this, every parameter, and the rest or arguments register. If it is
    // too small it becomes paramCount + 2. Example: 2 parameters with rest and localCount 3: 3 <
    // 4, so it becomes 4.
    if (pc->localCount < method->paramCount + 1 + ((method->NeedsRest() || method->NeedsArguments()) ? 1 : 0))
        pc->localCount = method->paramCount + 2;
    // Maps a byte offset to the index of the instruction starting there, or -1 inside an
    // instruction. The extra last entry stands for the end of the code.
    std::vector<int32_t> indexAt(body.code.size() + 1, -1);
    ByteReader r{body.code};
    // Turns the instruction into a fault carrying an error number in a. Fault later reads b and
    // size as that error's arguments.
    auto invalid = [&](Instr& in, uint32_t error) {
        in.op = kInvalid;
        in.a = error;
    };
    // Each byte offset that starts an instruction gets its index in indexAt before the opcode is
    // read.
    while (r.pos < body.code.size()) {
        Instr in;
        in.offset = static_cast<uint32_t>(r.pos);
        indexAt[r.pos] = static_cast<int32_t>(pc->code.size());
        uint8_t op = r.U8();
        in.op = op;
        const OpInfo& info = DescribeOp(op);
        // Unknown opcode: b keeps the opcode for the 1011 message, and decoding carries on with
        // the next byte.
        if (!info.name) {
            // Decoding goes on after it: junk the code never reaches is no fault.
            invalid(in, 1011);
            in.b = op;
            pc->code.push_back(in);
            continue;
        }
        // Lookupswitch offsets are relative to the instruction's own start, not to the end of the
        // operand as other branches are. The count check rejects a case count that could not fit,
        // since each case takes three bytes, before anything is reserved.
        if (op == kLookupSwitch) {
            int32_t def = r.S24();
            uint32_t count = r.U30();
            if (!r.ok || uint64_t(count) * 3 > body.code.size()) {
                invalid(in, 1012);
                pc->code.push_back(in);
                break;
            }
            in.a = static_cast<uint32_t>(pc->switches.size());
            // The switch occupies in.b consecutive entries of pc->switches starting at in.a: the
            // default first, then the cases. Example: count 2 gives 4 entries, the default and
            // cases 0 to 2.
            in.b = count + 2;  // the default and count + 1 cases
            pc->switches.push_back(static_cast<uint32_t>(static_cast<int32_t>(in.offset) + def));
            for (uint32_t i = 0; i <= count; ++i)
                pc->switches.push_back(static_cast<uint32_t>(static_cast<int32_t>(in.offset) + r.S24()));
            // A case list cut short by the end of the code makes the switch invalid with 1012, and
            // decoding stops there.
            if (!r.ok) {
                invalid(in, 1012);
                pc->code.push_back(in);
                break;
            }
            pc->code.push_back(in);
            continue;
        }
        // Up to four operands, in the order DescribeOp lists them. A bad one stops reading the
        // rest.
        uint32_t values[4] = {};
        for (int k = 0; k < 4 && info.operands[k] != Operand::None; ++k) {
            Operand o = info.operands[k];
            uint32_t v = 0;
            switch (o) {
            case Operand::U8: v = r.U8(); break;
            // An 8-bit operand is sign-extended and stored as an unsigned bit pattern: byte 0xFF
            // becomes 0xFFFFFFFF, which pushbyte later reads back as -1.
            case Operand::Byte: v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(r.U8()))); break;
            // The short operand is read as U30, then only its low 16 bits are kept and
            // sign-extended: 0xFFFF becomes -1.
            case Operand::Short: v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.U30()))); break;
            // A branch is relative to the byte after its 3-byte offset. Example: an opcode at 10
            // with offset 4 reads up to pos 14, so the target is 18.
            case Operand::Branch: {
                int32_t d = r.S24();
                v = static_cast<uint32_t>(static_cast<int32_t>(r.pos) + d);
                break;
            }
            default: v = r.U30(); break;
            }
            values[k] = v;
            if (!r.ok) break;
            bool bad = false;
            size_t pool = 0;
            // Index 0 is rejected for multiname, int, uint, double and namespace pools. For
            // strings it is rejected only by pushstring. Method, class, exception and register
            // indexes check only the upper bound.
            switch (o) {
            case Operand::Multiname:
                pool = file.multinames.size();
                bad = v == 0 || v >= pool;
                if (!bad) in.mn = &unit.MultinameAt(v);
                break;
            case Operand::String:
                pool = file.strings.size();
                bad = v >= pool || (v == 0 && op == kPushString);
                break;
            case Operand::Int: pool = file.ints.size(); bad = v == 0 || v >= pool; break;
            case Operand::UInt: pool = file.uints.size(); bad = v == 0 || v >= pool; break;
            case Operand::Double: pool = file.doubles.size(); bad = v == 0 || v >= pool; break;
            case Operand::Namespace: pool = file.namespaces.size(); bad = v == 0 || v >= pool; break;
            case Operand::Method: pool = file.methods.size(); bad = v >= pool; break;
            case Operand::Class: pool = file.instances.size(); bad = v >= pool; break;
            case Operand::Exception: pool = body.exceptions.size(); bad = v >= pool; break;
            case Operand::Register: pool = pc->localCount; bad = v >= pool; break;
            default: break;
            }
            if (bad) {
                // Registers fault with 1025, classes with 1060, methods with 1027, and every other
                // pool with 1032. b and size keep the index and the pool size for the message.
                invalid(in, o == Operand::Register ? 1025 : o == Operand::Class ? 1060 : o == Operand::Method ? 1027 : 1032);
                in.b = v;
                in.size = static_cast<uint32_t>(pool);
                break;
            }
        }
        // A truncated operand ends decoding. Offsets after it keep indexAt -1, so branches into
        // that part later fail with 1021.
        if (!r.ok) {
            invalid(in, 1012);
            pc->code.push_back(in);
            break;
        }
        // For a valid instruction, a and b take the first two operands. The push instructions
        // below then replace a with an index into pc->constants, so the pool is not consulted
        // again at run time.
        if (in.op != kInvalid) {
            in.a = values[0];
            in.b = values[1];
            auto constant = [&](Value v) {
                in.a = static_cast<uint32_t>(pc->constants.size());
                pc->constants.push_back(std::move(v));
            };
            switch (op) {
            case kPushString: constant(Value::Str(unit.StringAt(values[0]))); break;
            case kPushInt: constant(Value::Int(file.ints[values[0]])); break;
            case kPushUInt: constant(Value::UInt(file.uints[values[0]])); break;
            case kPushDouble: constant(Value::Number(file.doubles[values[0]])); break;
            case kPushNamespace: constant(unit.ConstantValue(ConstantKind::Namespace, values[0])); break;
            case kDxns: constant(Value::Str(unit.StringAt(values[0]))); break;
            // The numbered getlocal and setlocal forms have no operand to check, so their register
            // number, taken from the opcode, is compared with localCount. Example: with localCount
            // 2, getlocal2 becomes 1025.
            case kGetLocal0: case kGetLocal1: case kGetLocal2: case kGetLocal3:
                if (op - kGetLocal0 >= static_cast<int>(pc->localCount)) invalid(in, 1025);
                break;
            case kSetLocal0: case kSetLocal1: case kSetLocal2: case kSetLocal3:
                if (op - kSetLocal0 >= static_cast<int>(pc->localCount)) invalid(in, 1025);
                break;
            // hasnext2 writes both registers, so one register serving as object and index is
            // rejected with 1124.
            case kHasNext2:
                if (values[0] == values[1]) invalid(in, 1124);
                break;
            default: break;
            }
            // Only a method that says so may set the default XML namespace.
            if ((op == kDxns || op == kDxnsLate) && !(method->flags & kSetDxns)) invalid(in, 1015);
        }
        pc->code.push_back(in);
    }
    // The end maps to the sentinel's index, so a handler range ending at the end of the code
    // covers the last instruction.
    indexAt[body.code.size()] = static_cast<int32_t>(pc->code.size());
    Instr end;
    end.op = kFallOff;
    end.offset = static_cast<uint32_t>(body.code.size());
    pc->code.push_back(end);
    // Branch targets become instruction numbers; a target inside an instruction cannot run.
    auto target = [&](uint32_t offset, bool& ok) -> uint32_t {
        if (offset >= body.code.size() || indexAt[offset] < 0) {
            ok = false;
            return 0;
        }
        return static_cast<uint32_t>(indexAt[offset]);
    };
    // Targets are resolved in a second pass because a forward branch names an offset not yet
    // decoded during the first.
    for (Instr& in : pc->code) {
        const OpInfo& info = DescribeOp(in.op);
        if (in.op == kInvalid || in.op == kFallOff || !info.name) continue;
        bool ok = true;
        if (in.op == kLookupSwitch) {
            // Entries are replaced in place by instruction numbers. One bad entry makes the whole
            // switch invalid.
            for (uint32_t i = 0; i < in.b; ++i) pc->switches[in.a + i] = target(pc->switches[in.a + i], ok);
        } else if (info.operands[0] == Operand::Branch) {
            // The instruction's own index, for the self-jump check below.
            uint32_t self = static_cast<uint32_t>(&in - pc->code.data());
            in.a = target(in.a, ok);
            // A jump onto itself counts as a target inside an instruction.
            if (in.op == kJump && in.a == self) ok = false;
        }
        if (!ok) invalid(in, 1021);
    }
    // Handler ranges are moved forward to the next instruction start. Example: a from at byte 5
    // inside an instruction spanning bytes 4 to 6 becomes the index of the instruction at byte 7.
    // indexAt at the code's end is set, so both loops stop there.
    for (uint32_t i = 0; i < body.exceptions.size(); ++i) {
        const AbcException& e = body.exceptions[i];
        Handler h;
        h.index = i;
        uint32_t from = e.from, to = e.to;
        while (from < body.code.size() && indexAt[from] < 0) ++from;
        while (to < body.code.size() && indexAt[to] < 0) ++to;
        h.from = static_cast<uint32_t>(indexAt[from]);
        h.to = static_cast<uint32_t>(indexAt[to]);
        if (indexAt[e.target] < 0) m_.Throw(ErrorType::VerifyError, 1021);
        h.target = static_cast<uint32_t>(indexAt[e.target]);
        // A zero type index means the handler takes any value, and a zero name means the catch
        // scope gets no variable.
        h.type = e.type ? &unit.MultinameAt(e.type) : nullptr;
        h.varName = e.varName ? &unit.MultinameAt(e.varName) : nullptr;
        pc->handlers.push_back(h);
    }
    // -1 when no invalid instruction is reachable. Type flow runs only then, and its first fault
    // becomes the entry fault, with its instruction marked kTypeFault and its arguments kept in
    // faultArgs.
    pc->entryFault = FirstReachableFault(*pc);
    TypeFault fault;
    if (pc->entryFault < 0 && !FollowTypes(m_, method, *pc, fault)) {
        Instr& in = pc->code[fault.at];
        in.op = kInvalid;
        in.a = static_cast<uint32_t>(fault.id);
        in.flags = kTypeFault;
        pc->faultArgs = std::move(fault.args);
        pc->entryFault = static_cast<int32_t>(fault.at);
    }
    // Cached: later calls return here at the first line without decoding again.
    method->code = std::move(pc);
    return *method->code;
}

namespace {

// Instructions that cannot raise on their own. A handler is followed only if a reached instruction
// outside this list lies in its range, so code guarded by a range of, say, only pushes and jumps
// leaves its handler unreached.
bool CanThrow(uint8_t op) {
    switch (op) {
    case kGetLocal0: case kGetLocal1: case kGetLocal2: case kGetLocal3: case kGetLocal:
    case kSetLocal0: case kSetLocal1: case kSetLocal2: case kSetLocal3: case kSetLocal:
    case kPop: case kDup: case kSwap: case kJump: case kLabel: case kNop: case kKill:
    case kPushByte: case kPushShort: case kPushTrue: case kPushFalse: case kPushNull: case kPushUndefined:
    case kPushNaN: case kPushString: case kPushInt: case kPushUInt: case kPushDouble:
    case kDebug: case kDebugLine: case kDebugFile: case kBkpt: case kBkptLine:
        return false;
    default: return true;
    }
}

}  // namespace

// Walks the code from its entry and from the handlers of reached ranges, as the
// reference's verifier does before a method first runs. A handler counts once an
// instruction in its range that can throw is reached.
int32_t Interpreter::FirstReachableFault(const PreparedCode& pc) {
    // A fixed point: walk what the work list reaches, then queue the targets of handlers whose
    // range now holds a reached throwing instruction, and repeat until no handler is newly queued.
    // The result is the lowest index of a reached invalid or fall-off instruction, or -1.
    const std::vector<Instr>& code = pc.code;
    std::vector<uint8_t> reached(code.size(), 0);
    std::vector<uint8_t> handlerQueued(pc.handlers.size(), 0);
    std::vector<uint32_t> work{0};
    // Prefix counts, so that throwing[to] - throwing[from] is the number of reached throwing
    // instructions in [from, to). Example: reached throwing instructions at 2 and 5, range [3, 6):
    // throwing[6] - throwing[3] = 2 - 1 = 1, so the handler is queued.
    std::vector<uint32_t> throwing(code.size() + 1, 0);  // reached instructions that can throw, before i
    int32_t fault = -1;
    for (;;) {
        while (!work.empty()) {
            uint32_t i = work.back();
            work.pop_back();
            // Each instruction is visited once, and indexes beyond the code are ignored.
            if (i >= code.size() || reached[i]) continue;
            reached[i] = 1;
            const Instr& in = code[i];
            // A reached fault ends that path. The smallest index wins, whatever order the work
            // list visits in.
            if (in.op == kInvalid || in.op == kFallOff) {
                if (fault < 0 || static_cast<int32_t>(i) < fault) fault = static_cast<int32_t>(i);
                continue;
            }
            switch (in.op) {
            // Return and throw have no successor, jump only its target, and lookupswitch its
            // default and every case. Other branches and plain instructions continue to i + 1.
            case kReturnValue: case kReturnVoid: case kThrow: break;
            case kJump: work.push_back(in.a); break;
            case kLookupSwitch:
                for (uint32_t k = 0; k < in.b; ++k) work.push_back(pc.switches[in.a + k]);
                break;
            default:
                if (DescribeOp(in.op).operands[0] == Operand::Branch) work.push_back(in.a);
                work.push_back(i + 1);
            }
        }
        for (size_t i = 0; i < code.size(); ++i)
            throwing[i + 1] = throwing[i] + (reached[i] && CanThrow(code[i].op) ? 1 : 0);
        for (size_t h = 0; h < pc.handlers.size(); ++h) {
            const Handler& hd = pc.handlers[h];
            // A handler already queued, or one with an empty or out-of-range span, is skipped, so
            // each target is added at most once.
            if (handlerQueued[h] || hd.from >= hd.to || hd.to > code.size()) continue;
            if (throwing[hd.to] == throwing[hd.from]) continue;
            handlerQueued[h] = 1;
            work.push_back(hd.target);
        }
        // No handler was newly queued in this round, so nothing more can be reached.
        if (work.empty()) return fault;
    }
}

// The activation object's traits are built once per method from its body's traits and cached. A
// method without a body gets empty traits under the same name.
Traits* Interpreter::ActivationTraits(MethodInfo* method) {
    if (!method->activation) {
        auto t = std::make_unique<Traits>();
        t->name = String::FromAscii("activation");
        if (method->body) method->unit->BuildTraits(*t, method->body->traits, nullptr, false);
        method->activation = std::move(t);
    }
    return method->activation.get();
}

// Fills locals[0] with self, locals 1 to paramCount with the arguments, and locals[1 + paramCount]
// with the rest array or arguments object when the method asks for one.
void Interpreter::EnterArguments(Frame& f, MethodInfo* method, const Value& self, Args args, Object* callee) {
    uint32_t required = method->RequiredCount();
    // Function closures take any number of arguments; methods of classes and scripts
    // insist on theirs.
    bool strict = method->role != MethodInfo::Role::Function;
    // Example: required 2, paramCount 3, 4 arguments and none of the rest, arguments or
    // ignore-rest flags: the count is too high, so ArgumentError 1063 is raised with the name, "2"
    // and "4".
    if (strict && (args.size() < required || (args.size() > method->paramCount &&
                                              !(method->flags & (kNeedRest | kNeedArguments | kIgnoreRest)))))
        m_.Throw(ErrorType::ArgumentError, 1063,
                 {m_.MethodName(method), Num(required), Num(static_cast<int64_t>(args.size()))});
    f.locals[0] = self;
    for (uint32_t i = 0; i < method->paramCount; ++i) {
        // A missing argument takes the default at index i - required. Example: paramCount 3,
        // required 1, two arguments: parameter 2 uses defaults[1]. A missing required one,
        // possible only for function closures, is undefined.
        Value v = i < args.size() ? args[i] : i >= required ? method->defaults[i - required] : Value();
        ParamType& p = method->params[i];
        if (p.name) {
            // The parameter's type is resolved on first use and kept in the ParamType. It stays
            // unresolved when the class is not yet found, so the next call tries again, and
            // meanwhile the value is coerced as Any. A nameless type or "void" counts as resolved.
            if (!p.resolved) {
                p.cls = m_.ResolveType(p.name, method->unit);
                p.builtin = m_.BuiltinOf(p.cls);
                p.resolved = p.cls != nullptr || !p.name->name || p.name->name->view() == u"void";
                if (!p.cls) p.builtin = BuiltinType::Any;
            }
            v = m_.CoerceTo(v, p.builtin, p.cls);
        }
        f.locals[1 + i] = std::move(v);
    }
    // The rest array holds only the arguments beyond paramCount, while the arguments object holds
    // all of them.
    if (method->NeedsRest()) {
        std::vector<Value> rest;
        for (size_t i = method->paramCount; i < args.size(); ++i) rest.push_back(args[i]);
        f.locals[1 + method->paramCount] = Value::Obj(m_.NewArray(std::move(rest)));
    } else if (method->NeedsArguments()) {
        std::vector<Value> all(args.begin(), args.end());
        Ref<ArrayObject> a = m_.NewArray(std::move(all));
        Value av = Value::Obj(a);
        // callee is set as a dynamic property and made non-enumerable, so iterating over the
        // arguments object does not yield it.
        if (callee) {
            PropName n = m_.Public(m_.names().callee.get());
            a->SetDynamic(m_, n, Value::Obj(callee));
            a->SetEnumerable(m_, n, false);
        }
        f.locals[1 + method->paramCount] = std::move(av);
    }
}

// Turns a faulting instruction into its VerifyError. Each path ends in m_.Throw, with arguments
// chosen by kind: method name, opcode and offset for 1011; the name for 1015; up to three stored
// texts for type faults; and otherwise the bad index and its pool size.
void Interpreter::Fault(MethodInfo* method, const Instr& in) {
    if (in.op == kFallOff) m_.Throw(ErrorType::VerifyError, 1020);
    if (in.a == 1011) m_.Throw(ErrorType::VerifyError, 1011, {m_.MethodName(method), Num(in.b), Num(in.offset)});
    if (in.a == 1015) m_.Throw(ErrorType::VerifyError, 1015, {m_.MethodName(method)});
    if (in.flags == kTypeFault) {
        const std::vector<std::u16string>& a = method->code->faultArgs;
        // Type faults keep their texts in faultArgs, and missing ones are passed as empty strings
        // so the message always gets three arguments.
        m_.Throw(ErrorType::VerifyError, static_cast<int>(in.a),
                 {a.size() > 0 ? a[0] : u"", a.size() > 1 ? a[1] : u"", a.size() > 2 ? a[2] : u""});
    }
    m_.Throw(ErrorType::VerifyError, static_cast<int>(in.a), {Num(in.b), Num(in.size)});
}

Value Interpreter::Execute(MethodInfo* method, ScopeChain* scope, const Value& self, Args args, Object* callee) {
    CallGuard guard(m_, method);
    // A method that sets the default xml namespace sets it for itself and what it calls.
    struct DxnsScope {
        // Restores the default XML namespace in its destructor, so it is put back whether the
        // method returns or an exception leaves it.
        Machine& m;
        bool active;
        std::u16string saved;
        ~DxnsScope() {
            if (active) m.defaultXmlNamespace = std::move(saved);
        }
    } dxns{m_, (method->flags & kSetDxns) != 0, {}};
    // Only a method flagged kSetDxns saves the value. Other methods see and keep whatever their
    // caller set.
    if (dxns.active) dxns.saved = m_.defaultXmlNamespace;
    PreparedCode& pc = Prepare(method);
    // A reachable fault is raised before any value space is taken, so no instruction of that
    // method ever runs.
    if (pc.entryFault >= 0) Fault(method, pc.code[pc.entryFault]);
    // The frame's window is localCount + maxStack + scopeDepth values, taken from top_ upward.
    // Example: 3 locals, stack 4, scopes 2 gives 9 values at base = top_.
    size_t need = size_t(pc.localCount) + pc.maxStack + pc.scopeDepth;
    // When the window does not fit in what remains of values_, Error 1023 is raised and nothing is
    // reserved.
    if (need > valueCount_ - top_) m_.Throw(ErrorType::Error, 1023);
    size_t base = top_;
    top_ += need;
    // Values are constructed only the first time a window reaches that far. Later frames reuse
    // them, which is why Release resets rather than destroys them.
    for (; madeValues_ < top_; ++madeValues_) ::new (values_.get() + madeValues_) Value();
    // Resets every value of the window to undefined, dropping its references, and lowers top_ back
    // to base, on return and on exceptions alike. Frames nest, so the window is always the topmost
    // one.
    struct Release {
        Interpreter& i;
        size_t base, end;
        ~Release() {
            for (size_t k = base; k < end; ++k) i.values_.get()[k] = Value();
            i.top_ = base;
        }
    } release{*this, base, top_};
    Frame f;
    f.method = method;
    f.code = &pc;
    f.outer = scope;
    f.locals = values_.get() + base;
    f.stack = f.locals + pc.localCount;
    f.scopes = f.stack + pc.maxStack;
    // withs uses the same offset into withFlags_ as scopes does into values_.
    f.withs = &withFlags_[base + pc.localCount + pc.maxStack];
    EnterArguments(f, method, self, args, callee);
    // When f.raised is set, Run returned a thrown value no handler of this frame took. It is
    // thrown here as a ScriptError, after Run's own try blocks, so the C++ unwinder has one frame
    // fewer to search.
    Value result = Run(f);
    if (f.raised) throw ScriptError{std::move(result)};
    ParamType& rt = method->returnType;
    // The return type is resolved on first use and cached. An unknown "void" yields undefined, and
    // any other unresolved name coerces as Any and is retried on later calls.
    if (rt.name) {
        if (!rt.resolved) {
            rt.cls = m_.ResolveType(rt.name, method->unit);
            rt.builtin = m_.BuiltinOf(rt.cls);
            if (!rt.cls) rt.builtin = rt.name->name && rt.name->name->view() == u"void" ? BuiltinType::Void : BuiltinType::Any;
            rt.resolved = rt.cls != nullptr || rt.builtin == BuiltinType::Void;
        }
        if (rt.builtin != BuiltinType::Void) result = m_.CoerceTo(result, rt.builtin, rt.cls);
        else result = Value();
    }
    return result;
}

// The interpreter loop. ip indexes decoded instructions, and the kFallOff sentinel at the end
// means a sequential step always lands on an Instr.
Value Interpreter::Run(Frame& f) {
    Machine& m = m_;
    PreparedCode& pc = *f.code;
    const Instr* code = pc.code.data();
    Value* locals = f.locals;
    Value* stack = f.stack;
    uint32_t& sp = f.sp;
    uint32_t maxStack = pc.maxStack;
    // ip always points one past the instruction being run. Error handling uses ip - 1 as the
    // instruction that raised.
    uint32_t ip = 0;

    // Bounds are checked against the method's declared maxStack. Overflowing raises VerifyError
    // 1023 and popping an empty stack 1024, both through m.Throw.
    auto push = [&](Value v) {
        if (sp >= maxStack) m.Throw(ErrorType::VerifyError, 1023);
        stack[sp++] = std::move(v);
    };
    auto pop = [&]() -> Value {
        if (sp == 0) m.Throw(ErrorType::VerifyError, 1024);
        return std::move(stack[--sp]);
    };
    auto top = [&]() -> Value& {
        if (sp == 0) m.Throw(ErrorType::VerifyError, 1024);
        return stack[sp - 1];
    };
    // Pops n values in their pushed order, with args[0] the deepest. Example: sp 5 and n 2 give
    // args = stack[3], stack[4], and sp becomes 3.
    auto popArgs = [&](uint32_t n) -> std::vector<Value> {
        if (n > sp) m.Throw(ErrorType::VerifyError, 1024);
        std::vector<Value> args(n);
        for (uint32_t i = 0; i < n; ++i) args[i] = std::move(stack[sp - n + i]);
        sp -= n;
        return args;
    };
    // The name of a property access, with its runtime parts popped.
    auto name = [&](const Multiname* mn) -> PropName {
        // Starts from the compile-time parts. A runtime name is popped before a runtime namespace,
        // so the namespace lies below the name on the stack.
        PropName n = mn->Static();
        if (mn->runtimeName) {
            Value key = pop();
            Namespace* qns = nullptr;
            StringRef qlocal;
            // A QName object supplies both local name and namespace. A QName without a namespace
            // matches any namespace.
            if (key.IsObject() && key.AsObject()->AsQName(qns, qlocal)) {
                n.keyString = qlocal;
                n.name = qlocal.get();
                if (key.AsObject()->IsAttributeName()) n.attribute = true;
                if (qns) {
                    n.ns = qns;
                    n.nss = nullptr;
                    n.anyNs = false;
                    n.hasPublic = qns == m.publicNs();
                } else {
                    n.anyNs = true;
                    n.hasPublic = true;
                }
                n.key = Value::Str(qlocal);
            } else if (key.IsNumber() || key.IsObject()) {
                // Numbers index; objects are keys of their own (a Dictionary's) and become
                // names only when a lookup needs the text.
                n.key = std::move(key);
                n.name = nullptr;
            } else {
                // Other primitives become their string form, and the original value is kept as the
                // key as well.
                n.keyString = m.ToString(key);
                n.name = n.keyString.get();
                n.key = std::move(key);
            }
        }
        // A runtime namespace must be a Namespace object. Anything else, including null, raises
        // TypeError 1080.
        if (mn->runtimeNs) {
            Value nsv = pop();
            auto* nso = nsv.IsObject() ? dynamic_cast<NamespaceObject*>(nsv.AsObject()) : nullptr;
            if (!nso) m.Throw(ErrorType::TypeError, 1080);
            n.ns = nso->ns();
            n.nss = nullptr;
            n.hasPublic = n.ns == m.publicNs();
        }
        return n;
    };
    auto scopeAt = [&](int64_t i) -> const Value& {
        return f.scopes[i];
    };
    // The global object is the outermost captured scope, or this frame's first scope when nothing
    // was captured, or undefined when there are neither.
    auto globalScope = [&]() -> Value {
        if (f.outer && !f.outer->entries.empty()) return f.outer->entries.front().value;
        if (f.scopeDepth > 0) return f.scopes[0];
        return Value();
    };
    // Searches this frame's scopes innermost first, then the captured chain innermost first, then
    // global definitions, then the global object. Ordinary scopes match by traits, which needs a
    // name; with-scopes also match dynamic properties. Not found: strict raises ReferenceError
    // 1065, otherwise the global object is returned.
    auto findProperty = [&](PropName& n, bool strict) -> Value {
        for (int64_t i = static_cast<int64_t>(f.scopeDepth) - 1; i >= 0; --i) {
            const Value& s = scopeAt(i);
            if (f.withs[i] ? m.HasProperty(s, n) : (n.name && m.TraitsOf(s)->Find(n))) return s;
        }
        if (f.outer) {
            for (size_t i = f.outer->entries.size(); i-- > 0;) {
                const ScopeChain::Entry& e = f.outer->entries[i];
                if (e.with ? m.HasProperty(e.value, n) : (n.name && m.TraitsOf(e.value)->Find(n))) return e.value;
            }
        }
        if (n.name)
            if (Object* def = m.FindDefinition(n)) return Value::Obj(def);
        Value global = globalScope();
        if (global.IsObject() && m.HasProperty(global, n)) return global;
        if (strict) {
            m.KeyString(n);
            m.Throw(ErrorType::ReferenceError, 1065, {m.NameOf(n)});
        }
        return global;
    };
    // Copies the outer chain and appends the frame's current scopes, so a closure or class sees
    // the scopes as they are at this instruction, not as they change later.
    auto capture = [&]() -> Ref<ScopeChain> {
        Ref<ScopeChain> chain(new ScopeChain(m.heap()));
        if (f.outer) chain->entries = f.outer->entries;
        for (uint32_t i = 0; i < f.scopeDepth; ++i) chain->entries.push_back({f.scopes[i], f.withs[i] != 0});
        return chain;
    };
    // Raises VerifyError 1035 when the method belongs to no class or its class has no base.
    auto baseClass = [&]() -> ClassObject* {
        ClassObject* c = f.method->declaringClass;
        if (!c || !c->base()) m.Throw(ErrorType::VerifyError, 1035, {m.MethodName(f.method)});
        return c->base();
    };
    // The receiver of getsuper, setsuper and callsuper is first made the method's class.
    auto superReceiver = [&](Value obj) -> Value {
        // The receiver is first coerced to the declaring class, and null or undefined then raises
        // TypeError 1009 or 1010.
        if (ClassObject* c = f.method->declaringClass) obj = m.Coerce(obj, c);
        if (obj.IsNullish()) m.Throw(ErrorType::TypeError, obj.IsNull() ? 1009 : 1010);
        return obj;
    };
    // Slot indexes are 1-based: index 0 or one past the object's slot count raises VerifyError
    // 1026. Example: 3 slots and index 3 give slots()[2].
    auto slotOf = [&](const Value& obj, uint32_t index) -> Value& {
        if (obj.IsNullish()) m.Throw(ErrorType::TypeError, obj.IsNull() ? 1009 : 1010);
        if (!obj.IsObject() || index == 0 || index > obj.AsObject()->slots().size())
            m.Throw(ErrorType::VerifyError, 1026, {Num(index), Num(obj.IsObject() ? obj.AsObject()->slots().size() : 0), u"object"});
        return obj.AsObject()->slots()[index - 1];
    };
    // A slot the traits describe has its value coerced to the slot's type, resolved on first use
    // and cached once found. A slot beyond the traits' list is stored as given.
    auto setSlot = [&](const Value& obj, uint32_t index, Value v) {
        Value& slot = slotOf(obj, index);
        Traits* t = obj.AsObject()->traits();
        if (index - 1 < t->slots.size()) {
            SlotInfo& s = t->slots[index - 1];
            if (!s.typeResolved) {
                s.type = s.typeName ? m.ResolveType(s.typeName, s.unit) : nullptr;
                s.builtin = s.type ? s.type->builtin : BuiltinType::Any;
                s.typeResolved = s.type != nullptr;
            }
            v = m.CoerceTo(v, s.builtin, s.type);
        }
        slot = std::move(v);
    };
    // An error raised by an instruction itself; it goes to this frame's handlers without a
    // C++ throw, which costs far more than the rest of making and catching it.
    Value raised;
    // Null, with the RangeError in raised, for an access outside the memory.
    auto memory = [&](const Value& addr, size_t size) -> uint8_t* {
        // The address goes through ToInt32 and the access must lie wholly inside domainMemory.
        // Example: 1024 bytes, address 1021, size 4: 1025 > 1024, so RangeError 1506. With no
        // domain memory every access fails the same way.
        std::vector<uint8_t>* mem = m.domainMemory;
        int32_t a = m.ToInt32(addr);
        if (!mem || a < 0 || static_cast<size_t>(a) + size > mem->size()) {
            raised = m.MakeError(ErrorType::RangeError, 1506);
            return nullptr;
        }
        return mem->data() + a;
    };
    // The innermost handler whose range holds the instruction that threw and whose type the
    // value has takes it; the operand and scope stacks start empty there. Gives where it
    // starts, or null when none takes it. (ip stays out of the lambda, to stay in a register.)
    auto catchHere = [&](Value& thrown, uint32_t at) -> const Handler* {
        // Handlers are tried in the order of pc.handlers, and the first match is taken. A handler
        // whose type does not resolve takes any value.
        const Handler* found = nullptr;
        for (const Handler& h : pc.handlers) {
            if (at < h.from || at >= h.to) continue;
            if (h.type) {
                ClassObject* type = m.ResolveType(h.type, f.method->unit);
                if (type && !m.IsType(thrown, type)) continue;
            }
            found = &h;
            break;
        }
        // With maxStack 0 the thrown value has nowhere to go, so no handler takes it.
        if (!found || maxStack == 0) return nullptr;
        // The value being reported as thrown is cleared, and both stacks are emptied with their
        // values reset, before the thrown value becomes the only item on the stack.
        m.thrown_ = Value();  // caught: no longer one to report
        Value value = std::move(thrown);
        for (uint32_t k = 0; k < sp; ++k) stack[k] = Value();
        sp = 0;
        for (uint32_t k = 0; k < f.scopeDepth; ++k) f.scopes[k] = Value();
        f.scopeDepth = 0;
        stack[sp++] = std::move(value);
        return found;
    };

    // The outer loop returns into the try block after each caught error, continuing from the
    // handler's target.
    for (;;) {
        try {
            for (;;) {
                // ip is advanced before the instruction runs, and each instruction spends one unit
                // of the budget.
                const Instr& in = code[ip++];
                m.Spend(1);
                switch (in.op) {
                case kInvalid:
                // Fault raises on every path, so this case never falls into the next.
                case kFallOff: Fault(f.method, in);
                case kBkpt: case kNop: case kLabel: case kDebug: case kDebugLine: case kDebugFile: case kBkptLine:
                case kTimestamp:
                    break;
                case kThrow:
                    // A thrown value goes straight to the raise label and this frame's handlers
                    // without a C++ throw.
                    raised = pop();
                    m.NoteThrow(raised);
                    goto raise;
                case kGetSuper: {
                    PropName n = name(in.mn);
                    Value obj = superReceiver(pop());
                    // The name is looked up in the base class's instance traits only. A name not
                    // there is read as an ordinary property of the receiver, and a setter without
                    // a getter raises ReferenceError 1077.
                    Traits* bt = baseClass()->instanceTraits();
                    const Binding* b = n.name ? bt->Find(n) : nullptr;
                    if (!b) {
                        push(m.GetProperty(obj, n));
                        break;
                    }
                    if (b->kind == BindingKind::Setter)
                        m.Throw(ErrorType::ReferenceError, 1077, {m.NameOf(n), m.ClassName(m.ClassOf(obj), true, true)});
                    push(m.GetBinding(obj, bt, *b));
                    break;
                }
                case kSetSuper: {
                    Value v = pop();
                    PropName n = name(in.mn);
                    Value obj = superReceiver(pop());
                    Traits* bt = baseClass()->instanceTraits();
                    const Binding* b = n.name ? bt->Find(n) : nullptr;
                    // Order of cases: a setter runs from the base's vtable with the value as its
                    // only argument. A base variable is written through setSlot with its 1-based
                    // index. A method binding, or no binding at all, falls back to SetProperty.
                    if (b && b->HasSetter()) {
                        MethodInfo* mi = bt->vtable[b->setter];
                        m.Invoke(mi, mi->scope.get(), obj, Args(&v, 1));
                    } else if (b && b->kind == BindingKind::Var) {
                        // The base's own slot, even where a subclass declares one of the same name.
                        setSlot(obj, b->index + 1, std::move(v));
                    } else if (!b || b->kind == BindingKind::Method) {
                        m.SetProperty(obj, n, v);
                    }
                    // Writing a base's constant or getter-only property through super is ignored.
                    break;
                }
                case kDxns: case kDxnsLate: {
                    // A Namespace object is replaced by its URI, and anything else is converted to
                    // text.
                    Value uri = in.op == kDxnsLate ? pop() : pc.constants[in.a];
                    if (uri.IsObject())
                        if (auto* ns = dynamic_cast<NamespaceObject*>(uri.AsObject())) uri = Value::Str(ns->ns()->uri());
                    m.defaultXmlNamespace = m.ToString(uri)->text();
                    break;
                }
                // Resets the register to undefined, dropping its reference.
                case kKill: locals[in.a] = Value(); break;
                case kIfNlt: case kIfNle: case kIfNgt: case kIfNge: case kIfLt: case kIfLe: case kIfGt: case kIfGe: {
                    Value b = pop();
                    Value a = pop();
                    bool jump;
                    // Two ints compare directly. Otherwise LessThan's result is compared with 1
                    // and 0: a result that is neither makes the plain forms not jump and the
                    // negated forms jump. The "<=" and ">=" forms swap the operands so one
                    // function serves all eight.
                    if (a.IsInt() && b.IsInt()) {
                        int32_t x = a.AsInt(), y = b.AsInt();
                        switch (in.op) {
                        case kIfNlt: jump = !(x < y); break;
                        case kIfNle: jump = !(x <= y); break;
                        case kIfNgt: jump = !(x > y); break;
                        case kIfNge: jump = !(x >= y); break;
                        case kIfLt: jump = x < y; break;
                        case kIfLe: jump = x <= y; break;
                        case kIfGt: jump = x > y; break;
                        default: jump = x >= y; break;
                        }
                    } else {
                        switch (in.op) {
                        case kIfNlt: jump = m.LessThan(a, b) != 1; break;
                        case kIfNle: jump = m.LessThan(b, a) != 0; break;
                        case kIfNgt: jump = m.LessThan(b, a) != 1; break;
                        case kIfNge: jump = m.LessThan(a, b) != 0; break;
                        case kIfLt: jump = m.LessThan(a, b) == 1; break;
                        case kIfLe: jump = m.LessThan(b, a) == 0; break;
                        case kIfGt: jump = m.LessThan(b, a) == 1; break;
                        default: jump = m.LessThan(a, b) == 0; break;
                        }
                    }
                    if (jump) {
                        // Only a backward jump gives the collector a chance to run, so every loop
                        // has a safe point while straight-line code pays nothing.
                        if (in.a < ip) m.MaybeCollect();
                        ip = in.a;
                    }
                    break;
                }
                case kJump:
                    if (in.a < ip) m.MaybeCollect();
                    ip = in.a;
                    break;
                case kIfTrue: case kIfFalse: {
                    bool t = Machine::ToBoolean(pop());
                    if (t == (in.op == kIfTrue)) {
                        if (in.a < ip) m.MaybeCollect();
                        ip = in.a;
                    }
                    break;
                }
                case kIfEq: case kIfNe: case kIfStrictEq: case kIfStrictNe: {
                    Value b = pop();
                    Value a = pop();
                    bool eq = in.op == kIfEq || in.op == kIfNe ? m.Equals(a, b) : m.StrictEquals(a, b);
                    if (eq == (in.op == kIfEq || in.op == kIfStrictEq)) {
                        if (in.a < ip) m.MaybeCollect();
                        ip = in.a;
                    }
                    break;
                }
                case kLookupSwitch: {
                    Value v = pop();
                    double d = m.ToNumber(v);
                    // in.b counts the default too, so cases here is the decoded count and valid
                    // indexes run from 0 to cases. Example: count 2 and value 2 pick switches[a +
                    // 3]; 3, 1.5, a negative or NaN pick the default.
                    uint32_t cases = in.b - 2;
                    uint32_t target = pc.switches[in.a];
                    if (d >= 0 && d <= cases && d == std::floor(d)) target = pc.switches[in.a + 1 + static_cast<uint32_t>(d)];
                    if (target < ip) m.MaybeCollect();
                    ip = target;
                    break;
                }
                case kPushWith: case kPushScope: {
                    Value v = pop();
                    // Null or undefined cannot be a scope (TypeError 1009 or 1010), and pushing
                    // beyond the method's scope depth raises VerifyError 1017.
                    if (v.IsNullish()) m.Throw(ErrorType::TypeError, v.IsNull() ? 1009 : 1010);
                    if (f.scopeDepth >= pc.scopeDepth) m.Throw(ErrorType::VerifyError, 1017);
                    f.withs[f.scopeDepth] = in.op == kPushWith;
                    f.scopes[f.scopeDepth++] = std::move(v);
                    break;
                }
                case kPopScope:
                    if (f.scopeDepth == 0) m.Throw(ErrorType::VerifyError, 1018);
                    f.scopes[--f.scopeDepth] = Value();
                    break;
                case kNextName: case kNextValue: {
                    Value index = pop();
                    Value obj = pop();
                    // The index is converted with ToUint32. A receiver that is not an object
                    // yields undefined rather than an error.
                    uint32_t i = m.ToUint32(index);
                    if (!obj.IsObject()) {
                        push(Value());
                        break;
                    }
                    push(in.op == kNextName ? obj.AsObject()->NameAt(m, i) : obj.AsObject()->ValueAt(m, i));
                    break;
                }
                case kHasNext: {
                    Value index = pop();
                    Value obj = pop();
                    uint32_t i = m.ToUint32(index);
                    push(Value::UInt(obj.IsObject() ? obj.AsObject()->NextIndex(m, i) : 0));
                    break;
                }
                case kHasNext2: {
                    // Register a holds the object and register b the index. A primitive starts
                    // from its prototype at index 0. The walk follows the proto chain, at most
                    // 10000 hops, until some object has a next index, then stores that object, or
                    // null when none has one, and the new index back into the registers.
                    Value obj = locals[in.a];
                    uint32_t i = m.ToUint32(locals[in.b]);
                    uint32_t next = 0;
                    Object* o = obj.IsObject() ? obj.AsObject() : (obj.IsNullish() ? nullptr : m.PrototypeOf(obj));
                    if (o && !obj.IsObject()) i = 0;
                    int hops = 0;
                    while (o && hops++ < 10000) {
                        next = o->NextIndex(m, i);
                        if (next) break;
                        o = o->proto();
                        i = 0;
                    }
                    locals[in.a] = o ? Value::Obj(o) : Value::Null();
                    locals[in.b] = Value::UInt(next);
                    push(Value::Bool(next != 0));
                    break;
                }
                case kPushNull: push(Value::Null()); break;
                case kPushUndefined: push(Value()); break;
                // The operand was sign-extended when decoded, so its bit pattern is the int to
                // push.
                case kPushByte: case kPushShort: push(Value::Int(static_cast<int32_t>(in.a))); break;
                case kPushTrue: push(Value::Bool(true)); break;
                case kPushFalse: push(Value::Bool(false)); break;
                case kPushNaN: push(Value::Number(NAN)); break;
                case kPop: pop(); break;
                case kDup: {
                    // Copied, so the original stays on the stack.
                    Value v = top();
                    push(std::move(v));
                    break;
                }
                case kSwap: {
                    if (sp < 2) m.Throw(ErrorType::VerifyError, 1024);
                    // Swapping needs two values, and fewer raises VerifyError 1024.
                    stack[sp - 1].Swap(stack[sp - 2]);
                    break;
                }
                case kPushString: case kPushInt: case kPushUInt: case kPushDouble: case kPushNamespace:
                    push(pc.constants[in.a]);
                    break;
                case kLi8: {
                    uint8_t* p = memory(pop(), 1);
                    if (!p) goto raise;
                    // Domain memory is little-endian, and 8- and 16-bit loads zero-extend.
                    // Example: bytes 0x34 0x12 give 0x1234.
                    push(Value::Int(*p));
                    break;
                }
                case kLi16: {
                    uint8_t* p = memory(pop(), 2);
                    if (!p) goto raise;
                    push(Value::Int(p[0] | p[1] << 8));
                    break;
                }
                case kLi32: {
                    uint8_t* p = memory(pop(), 4);
                    if (!p) goto raise;
                    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                    push(Value::Int(static_cast<int32_t>(v)));
                    break;
                }
                case kLf32: {
                    uint8_t* p = memory(pop(), 4);
                    if (!p) goto raise;
                    float v;
                    std::memcpy(&v, p, 4);
                    push(Value::Number(v));
                    break;
                }
                case kLf64: {
                    uint8_t* p = memory(pop(), 8);
                    if (!p) goto raise;
                    double v;
                    std::memcpy(&v, p, 8);
                    push(Value::Number(v));
                    break;
                }
                case kSi8: case kSi16: case kSi32: case kSf32: case kSf64: {
                    // The address is on top, with the value below it.
                    Value addr = pop();
                    Value v = pop();
                    size_t size = in.op == kSi8 ? 1 : in.op == kSi16 ? 2 : in.op == kSi32 || in.op == kSf32 ? 4 : 8;
                    uint8_t* p = memory(addr, size);
                    if (!p) goto raise;
                    if (in.op == kSf32) {
                        float x = static_cast<float>(m.ToNumber(v));
                        std::memcpy(p, &x, 4);
                    } else if (in.op == kSf64) {
                        double x = m.ToNumber(v);
                        std::memcpy(p, &x, 8);
                    } else {
                        uint32_t x = static_cast<uint32_t>(m.ToInt32(v));
                        // Integer stores write the low size bytes, lowest first. Example: si16 of
                        // 0x12345 writes 0x45, 0x23.
                        for (size_t k = 0; k < size; ++k) p[k] = static_cast<uint8_t>(x >> (8 * k));
                    }
                    break;
                }
                // Sign extension: sxi1 maps a low bit of 1 to -1 and 0 to 0, and sxi8 maps 0xFF to
                // -1.
                case kSxi1: push(Value::Int(-(m.ToInt32(pop()) & 1))); break;
                case kSxi8: push(Value::Int(static_cast<int8_t>(m.ToInt32(pop())))); break;
                case kSxi16: push(Value::Int(static_cast<int16_t>(m.ToInt32(pop())))); break;
                case kNewFunction: {
                    MethodInfo* mi = f.method->unit->MethodAt(in.a);
                    // The method is marked a function closure, so EnterArguments accepts any
                    // argument count for it.
                    mi->role = MethodInfo::Role::Function;
                    Ref<ScopeChain> chain = capture();
                    push(Value::Obj(m.NewFunction(mi, chain.get())));
                    break;
                }
                case kCall: {
                    // Arguments are on top, the receiver below them, and the function below that.
                    std::vector<Value> args = popArgs(in.a);
                    Value receiver = pop();
                    Value fn = pop();
                    push(m.Call(fn, receiver, Args(args)));
                    break;
                }
                case kConstruct: {
                    std::vector<Value> args = popArgs(in.a);
                    Value ctor = pop();
                    push(m.Construct(ctor, Args(args)));
                    break;
                }
                case kCallMethod: {
                    std::vector<Value> args = popArgs(in.b);
                    Value obj = pop();
                    if (obj.IsNullish()) m.Throw(ErrorType::TypeError, obj.IsNull() ? 1009 : 1010);
                    Traits* t = m.TraitsOf(obj);
                    // The operand is a vtable index on the receiver's traits. An empty or
                    // out-of-range entry raises VerifyError 1032.
                    if (in.a >= t->vtable.size() || !t->vtable[in.a]) m.Throw(ErrorType::VerifyError, 1032, {Num(in.a)});
                    MethodInfo* mi = t->vtable[in.a];
                    push(m.Invoke(mi, mi->scope.get(), obj, Args(args)));
                    break;
                }
                case kCallStatic: {
                    std::vector<Value> args = popArgs(in.b);
                    Value obj = pop();
                    if (obj.IsNullish()) m.Throw(ErrorType::TypeError, obj.IsNull() ? 1009 : 1010);
                    MethodInfo* mi = f.method->unit->MethodAt(in.a);
                    push(m.Invoke(mi, mi->scope.get(), obj, Args(args)));
                    break;
                }
                case kCallSuper: case kCallSuperVoid: {
                    std::vector<Value> args = popArgs(in.b);
                    PropName n = name(in.mn);
                    Value obj = superReceiver(pop());
                    Traits* bt = baseClass()->instanceTraits();
                    const Binding* b = n.name ? bt->Find(n) : nullptr;
                    Value r;
                    // A method binding is invoked directly from the base's vtable. Any other
                    // binding is read as a value and called. No binding raises ReferenceError
                    // 1070.
                    if (b && b->kind == BindingKind::Method) {
                        MethodInfo* mi = bt->vtable[b->index];
                        r = m.Invoke(mi, mi->scope.get(), obj, Args(args));
                    } else if (b) {
                        r = m.Call(m.GetBinding(obj, bt, *b), obj, Args(args));
                    } else {
                        m.KeyString(n);
                        m.Throw(ErrorType::ReferenceError, 1070, {m.NameOf(n), m.ClassName(baseClass(), true, true)});
                    }
                    if (in.op == kCallSuper) push(std::move(r));
                    break;
                }
                case kCallProperty: case kCallPropLex: case kCallPropVoid: {
                    std::vector<Value> args = popArgs(in.b);
                    PropName n = name(in.mn);
                    Value obj = pop();
                    Value r = m.CallProperty(obj, n, Args(args), in.op == kCallPropLex);
                    if (in.op != kCallPropVoid) push(std::move(r));
                    break;
                }
                case kReturnVoid: return Value();
                case kReturnValue: return pop();
                case kConstructSuper: {
                    std::vector<Value> args = popArgs(in.a);
                    Value obj = pop();
                    if (obj.IsNullish()) m.Throw(ErrorType::TypeError, obj.IsNull() ? 1009 : 1010);
                    ClassObject* c = f.method->declaringClass;
                    ClassObject* base = c ? c->base() : nullptr;
                    // When there is no base class, or it has no initializer, nothing runs and the
                    // receiver is left as it is.
                    if (base && base->init) m.Invoke(base->init, base->scope(), obj, Args(args));
                    break;
                }
                case kConstructProp: {
                    std::vector<Value> args = popArgs(in.b);
                    PropName n = name(in.mn);
                    Value obj = pop();
                    push(m.ConstructProperty(obj, n, Args(args)));
                    break;
                }
                case kApplyType: {
                    std::vector<Value> params = popArgs(in.a);
                    Value generic = pop();
                    ClassObject* g = generic.IsObject() ? dynamic_cast<ClassObject*>(generic.AsObject()) : nullptr;
                    push(Value::Obj(m.ApplyType(g, Args(params))));
                    break;
                }
                case kNewObject: {
                    // The operand counts key/value pairs, so 2 * a values must be on the stack.
                    // Example: a 2 uses "k0 v0 k1 v1" with k0 deepest, and each key becomes a
                    // public name by its string form.
                    if (uint64_t(in.a) * 2 > sp) m.Throw(ErrorType::VerifyError, 1024);
                    Ref<Object> o = m.NewObject();
                    Value ov = Value::Obj(o);
                    uint32_t first = sp - in.a * 2;
                    for (uint32_t k = 0; k < in.a; ++k) {
                        StringRef key = m.ToString(stack[first + 2 * k]);
                        PropName n = m.Public(key.get());
                        o->SetDynamic(m, n, stack[first + 2 * k + 1]);
                    }
                    // The used values are reset before sp is lowered, so the slots no longer hold
                    // references.
                    for (uint32_t k = first; k < sp; ++k) stack[k] = Value();
                    sp = first;
                    push(std::move(ov));
                    break;
                }
                case kNewArray: push(Value::Obj(m.NewArray(popArgs(in.a)))); break;
                case kNewActivation: {
                    Traits* t = ActivationTraits(f.method);
                    // An activation is a fresh object with the method's cached activation traits.
                    push(Value::Obj(new Object(m, t, nullptr)));
                    m.CheckHeap();
                    break;
                }
                case kNewClass: {
                    Value basev = pop();
                    ClassObject* base = nullptr;
                    if (!basev.IsNullish()) {
                        base = basev.IsObject() ? dynamic_cast<ClassObject*>(basev.AsObject()) : nullptr;
                        if (!base) m.Throw(ErrorType::VerifyError, 1108);
                    }
                    Ref<ScopeChain> chain = capture();
                    AbcUnit* unit = f.method->unit;
                    // The class is created with the scopes captured now, and its static
                    // initializer runs with the class as receiver before the class is pushed.
                    ClassObject* c = unit->CreateClass(in.a, base, chain.get());
                    Value cv = Value::Obj(c);
                    MethodInfo* cinit = unit->MethodAt(unit->file().classes[in.a].init);
                    m.Invoke(cinit, c->scope(), cv, Args());
                    push(std::move(cv));
                    break;
                }
                case kGetDescendants: {
                    PropName n = name(in.mn);
                    Value obj = pop();
                    if (obj.IsNullish()) m.Throw(ErrorType::TypeError, obj.IsNull() ? 1009 : 1010);
                    Traits* t = m.TraitsOf(obj);
                    // Descendant access is a hook in the receiver's traits. Without one it raises
                    // TypeError 1016.
                    if (!t->descendants) m.Throw(ErrorType::TypeError, 1016, {m.ClassName(m.ClassOf(obj), true)});
                    push(t->descendants(m, obj, n));
                    break;
                }
                // Handlers are found by their exception index, not by position. Their catch traits
                // are built on first use and kept on the handler: one public-or-named-namespace
                // Var slot for the catch variable, or no slots when it is nameless.
                case kNewCatch: {
                    Handler* h = nullptr;
                    for (Handler& x : pc.handlers)
                        if (x.index == in.a) h = &x;
                    if (!h) m.Throw(ErrorType::VerifyError, 1032, {Num(in.a)});
                    if (!h->catchTraits) {
                        auto t = std::make_shared<Traits>();
                        t->name = String::FromAscii("catch");
                        if (h->varName && h->varName->name) {
                            SlotInfo s;
                            s.name = h->varName->name;
                            s.ns = h->varName->ns ? h->varName->ns.get() : m.publicNs();
                            s.typeResolved = true;
                            t->slots.push_back(s);
                            Binding b;
                            b.kind = BindingKind::Var;
                            t->Set(s.name.get(), s.ns, b);
                        }
                        h->catchTraits = std::move(t);
                    }
                    push(Value::Obj(new Object(m, h->catchTraits.get(), nullptr)));
                    break;
                }
                case kFindPropStrict: case kFindProperty: {
                    PropName n = name(in.mn);
                    push(findProperty(n, in.op == kFindPropStrict));
                    break;
                }
                case kFindDef: {
                    PropName n = name(in.mn);
                    Object* def = m.FindDefinition(n);
                    if (!def) {
                        m.KeyString(n);
                        m.Throw(ErrorType::ReferenceError, 1065, {m.NameOf(n)});
                    }
                    push(Value::Obj(def));
                    break;
                }
                case kGetLex: {
                    // getlex takes only the compile-time name, since no runtime parts are popped,
                    // and always searches strictly.
                    PropName n = in.mn->Static();
                    Value holder = findProperty(n, true);
                    push(m.GetProperty(holder, n));
                    break;
                }
                case kSetProperty: case kInitProperty: {
                    Value v = pop();
                    PropName n = name(in.mn);
                    Value obj = pop();
                    // initproperty passes true, so the same SetProperty also serves
                    // initialization.
                    m.SetProperty(obj, n, v, in.op == kInitProperty);
                    break;
                }
                case kGetLocal: push(locals[in.a]); break;
                case kSetLocal: locals[in.a] = pop(); break;
                case kGetLocal0: case kGetLocal1: case kGetLocal2: case kGetLocal3: push(locals[in.op - kGetLocal0]); break;
                case kSetLocal0: case kSetLocal1: case kSetLocal2: case kSetLocal3: locals[in.op - kSetLocal0] = pop(); break;
                case kGetGlobalScope: push(globalScope()); break;
                case kGetScopeObject:
                    if (in.a >= f.scopeDepth) m.Throw(ErrorType::VerifyError, 1019, {Num(in.a)});
                    push(f.scopes[in.a]);
                    break;
                case kGetOuterScope:
                    if (!f.outer || in.a >= f.outer->entries.size()) m.Throw(ErrorType::VerifyError, 1019, {Num(in.a)});
                    push(f.outer->entries[in.a].value);
                    break;
                case kGetProperty: {
                    PropName n = name(in.mn);
                    Value obj = pop();
                    // Arrays indexed by int take the short way; a sealed subclass's elements
                    // are not readable by name.
                    if (!n.name && n.key.IsInt() && obj.IsObject() && n.key.AsInt() >= 0) {
                        // Negative keys, indexes beyond the dense part and non-dynamic array
                        // subclasses all go through GetProperty below.
                        if (auto* a = dynamic_cast<ArrayObject*>(obj.AsObject())) {
                            uint32_t i = static_cast<uint32_t>(n.key.AsInt());
                            if (i < a->dense().size() && a->traits()->dynamic) {
                                push(a->dense()[i]);
                                break;
                            }
                        }
                    }
                    push(m.GetProperty(obj, n));
                    break;
                }
                case kDeleteProperty: {
                    PropName n = name(in.mn);
                    Value obj = pop();
                    push(Value::Bool(m.DeleteProperty(obj, n)));
                    break;
                }
                case kGetBoundScopeSlot:
                    // Here b selects the scope and a the 1-based slot in it.
                    if (in.b >= f.scopeDepth) m.Throw(ErrorType::VerifyError, 1019, {Num(in.b)});
                    push(slotOf(f.scopes[in.b], in.a));
                    break;
                case kGetBoundSlot:
                case kGetSlot: {
                    Value obj = pop();
                    push(slotOf(obj, in.a));
                    break;
                }
                case kSetBoundSlot:
                case kSetSlot: {
                    Value v = pop();
                    Value obj = pop();
                    setSlot(obj, in.a, std::move(v));
                    break;
                }
                // Global slots are slots of the global object found as globalScope describes.
                case kGetGlobalSlot: push(slotOf(globalScope(), in.a)); break;
                case kSetGlobalSlot: setSlot(globalScope(), in.a, pop()); break;
                case kConvertS: case kCoerceS: {
                    Value v = pop();
                    // coerce_s keeps null and undefined as null, while convert_s turns them into
                    // text as well.
                    if (in.op == kCoerceS && v.IsNullish()) push(Value::Null());
                    else push(Value::Str(m.ToString(v)));
                    break;
                }
                // Element escaping covers &, < and >. Attribute escaping covers &, <, quotes, CR,
                // LF and tab, and leaves >. Example: attribute text a"< becomes a&quot;&lt;.
                case kEscXElem: case kEscXAttr: {
                    StringRef s = m.ToString(pop());
                    std::u16string out;
                    for (char16_t c : s->text()) {
                        switch (c) {
                        case u'&': out += u"&amp;"; break;
                        case u'<': out += u"&lt;"; break;
                        case u'>': out += in.op == kEscXElem ? u"&gt;" : u">"; break;
                        case u'"': out += in.op == kEscXAttr ? u"&quot;" : u"\""; break;
                        case u'\r': out += in.op == kEscXAttr ? u"&#xD;" : u"\r"; break;
                        case u'\n': out += in.op == kEscXAttr ? u"&#xA;" : u"\n"; break;
                        case u'\t': out += in.op == kEscXAttr ? u"&#x9;" : u"\t"; break;
                        default: out.push_back(c);
                        }
                    }
                    push(Value::Str(m.NewString(std::move(out))));
                    break;
                }
                case kConvertI: case kCoerceI: push(Value::Int(m.ToInt32(pop()))); break;
                case kConvertU: case kCoerceU: push(Value::UInt(m.ToUint32(pop()))); break;
                case kConvertD: case kCoerceD: {
                    Value v = pop();
                    // A value that already passes IsNumber is pushed unchanged.
                    push(v.IsNumber() ? std::move(v) : Value::Number(m.ToNumber(v)));
                    break;
                }
                case kConvertB: case kCoerceB: push(Value::Bool(Machine::ToBoolean(pop()))); break;
                // Only checks the top for null or undefined, leaving it in place.
                case kConvertO: {
                    Value& v = top();
                    if (v.IsNullish()) m.Throw(ErrorType::TypeError, v.IsNull() ? 1009 : 1010);
                    break;
                }
                case kCheckFilter: {
                    Value& v = top();
                    if (!v.IsObject() || !v.AsObject()->traits()->typeofXml)
                        m.Throw(ErrorType::TypeError, 1123, {m.ClassName(m.ClassOf(v), true)});
                    break;
                }
                case kCoerce: {
                    ClassObject* type = m.ResolveType(in.mn, f.method->unit);
                    Value v = pop();
                    push(m.Coerce(v, type));
                    break;
                }
                case kCoerceA: break;
                case kCoerceO: {
                    Value& v = top();
                    // Undefined becomes null, and any other value passes unchanged.
                    if (v.IsUndefined()) v = Value::Null();
                    break;
                }
                case kAsType: {
                    ClassObject* type = m.ResolveType(in.mn, f.method->unit);
                    Value v = pop();
                    // Returns the value itself when it is of the type, and null otherwise.
                    push(m.IsType(v, type) ? std::move(v) : Value::Null());
                    break;
                }
                case kAsTypeLate: {
                    Value typev = pop();
                    Value v = pop();
                    auto* type = typev.IsObject() ? dynamic_cast<ClassObject*>(typev.AsObject()) : nullptr;
                    if (!type) m.Throw(ErrorType::TypeError, 1041);
                    push(m.IsType(v, type) ? std::move(v) : Value::Null());
                    break;
                }
                case kNegate: push(Value::Number(-m.ToNumber(pop()))); break;
                case kIncrement: case kDecrement: {
                    Value v = pop();
                    double d = m.ToNumber(v) + (in.op == kIncrement ? 1 : -1);
                    push(Value::Number(d));
                    break;
                }
                case kIncLocal: case kDecLocal:
                    // inclocal and declocal store a Number. The _i forms wrap in 32 bits:
                    // 0x7FFFFFFF plus 1 becomes -2147483648.
                    locals[in.a] = Value::Number(m.ToNumber(locals[in.a]) + (in.op == kIncLocal ? 1 : -1));
                    break;
                case kIncLocalI: case kDecLocalI:
                    locals[in.a] = Value::Int(static_cast<int32_t>(static_cast<uint32_t>(m.ToInt32(locals[in.a])) +
                                                                   (in.op == kIncLocalI ? 1u : 0xFFFFFFFFu)));
                    break;
                case kTypeOf: push(Value::Str(m.TypeOf(pop()))); break;
                case kNot: push(Value::Bool(!Machine::ToBoolean(pop()))); break;
                case kBitNot: push(Value::Int(~m.ToInt32(pop()))); break;
                case kAdd: {
                    Value b = pop();
                    Value a = pop();
                    push(m.Add(a, b));
                    break;
                }
                case kSubtract: case kMultiply: case kDivide: case kModulo: {
                    Value b = pop();
                    Value a = pop();
                    // Two ints are subtracted or multiplied in 64 bits, which holds any int32
                    // product exactly, and pushed as a Number. Divide and modulo always go through
                    // doubles, and fmod gives modulo the dividend's sign: -5 % 3 is -2.
                    if (a.IsInt() && b.IsInt() && in.op != kDivide && in.op != kModulo) {
                        int64_t x = a.AsInt(), y = b.AsInt();
                        push(Value::Number(static_cast<double>(in.op == kSubtract ? x - y : x * y)));
                        break;
                    }
                    double x = m.ToNumber(a), y = m.ToNumber(b);
                    double r = in.op == kSubtract ? x - y : in.op == kMultiply ? x * y : in.op == kDivide ? x / y : std::fmod(x, y);
                    push(Value::Number(r));
                    break;
                }
                case kLShift: case kRShift: case kURShift: case kBitAnd: case kBitOr: case kBitXor: {
                    Value b = pop();
                    Value a = pop();
                    // Shift counts use only their low five bits, so 1 << 33 gives 2. The unsigned
                    // right shift pushes a uint: -1 >>> 0 gives 4294967295.
                    int32_t x = m.ToInt32(a);
                    uint32_t y = m.ToUint32(b);
                    switch (in.op) {
                    case kLShift: push(Value::Int(static_cast<int32_t>(static_cast<uint32_t>(x) << (y & 31)))); break;
                    case kRShift: push(Value::Int(x >> (y & 31))); break;
                    case kURShift: push(Value::UInt(static_cast<uint32_t>(x) >> (y & 31))); break;
                    case kBitAnd: push(Value::Int(x & static_cast<int32_t>(y))); break;
                    case kBitOr: push(Value::Int(x | static_cast<int32_t>(y))); break;
                    default: push(Value::Int(x ^ static_cast<int32_t>(y))); break;
                    }
                    break;
                }
                case kEquals: case kStrictEquals: {
                    Value b = pop();
                    Value a = pop();
                    push(Value::Bool(in.op == kEquals ? m.Equals(a, b) : m.StrictEquals(a, b)));
                    break;
                }
                case kLessThan: case kLessEquals: case kGreaterThan: case kGreaterEquals: {
                    Value b = pop();
                    Value a = pop();
                    bool r;
                    switch (in.op) {
                    case kLessThan: r = m.LessThan(a, b) == 1; break;
                    case kLessEquals: r = m.LessThan(b, a) == 0; break;
                    case kGreaterThan: r = m.LessThan(b, a) == 1; break;
                    default: r = m.LessThan(a, b) == 0; break;
                    }
                    push(Value::Bool(r));
                    break;
                }
                // The type must be a class, which gives its prototype, or a function, which gives
                // Prototype(m); anything else raises TypeError 1040. The value's proto chain is
                // walked up to 10000 hops, and null or undefined is never an instance.
                case kInstanceOf: {
                    Value typev = pop();
                    Value v = pop();
                    Object* proto = nullptr;
                    if (typev.IsObject()) {
                        if (auto* c = dynamic_cast<ClassObject*>(typev.AsObject())) proto = c->prototype();
                        else if (auto* fn = dynamic_cast<FunctionObject*>(typev.AsObject())) proto = fn->Prototype(m);
                    }
                    if (!proto) m.Throw(ErrorType::TypeError, 1040);
                    bool r = false;
                    if (!v.IsNullish()) {
                        int hops = 0;
                        for (Object* p = m.PrototypeOf(v); p && hops < 10000; p = p->proto(), ++hops)
                            if (p == proto) {
                                r = true;
                                break;
                            }
                    }
                    push(Value::Bool(r));
                    break;
                }
                case kIsType: {
                    ClassObject* type = m.ResolveType(in.mn, f.method->unit);
                    Value v = pop();
                    push(Value::Bool(m.IsType(v, type)));
                    break;
                }
                case kIsTypeLate: {
                    Value typev = pop();
                    Value v = pop();
                    auto* type = typev.IsObject() ? dynamic_cast<ClassObject*>(typev.AsObject()) : nullptr;
                    if (!type) m.Throw(ErrorType::TypeError, 1041);
                    push(Value::Bool(m.IsType(v, type)));
                    break;
                }
                // The key lies below the object. It is named like a runtime name but defaults to
                // the public namespace.
                case kIn: {
                    Value obj = pop();
                    Value key = pop();
                    PropName n;
                    n.ns = m.publicNs();
                    n.hasPublic = true;
                    Namespace* qns = nullptr;
                    StringRef qlocal;
                    if (key.IsObject() && key.AsObject()->AsQName(qns, qlocal)) {
                        n.keyString = qlocal;
                        n.name = qlocal.get();
                        if (qns) n.ns = qns, n.hasPublic = qns == m.publicNs();
                    } else if (key.IsNumber() || key.IsObject()) {
                        n.key = key;
                    } else {
                        n.keyString = m.ToString(key);
                        n.name = n.keyString.get();
                        n.key = key;
                    }
                    push(Value::Bool(m.HasProperty(obj, n)));
                    break;
                }
                case kIncrementI: case kDecrementI:
                    push(Value::Int(static_cast<int32_t>(static_cast<uint32_t>(m.ToInt32(pop())) +
                                                          (in.op == kIncrementI ? 1u : 0xFFFFFFFFu))));
                    break;
                // Negation wraps in 32 bits, so -2147483648 stays -2147483648.
                case kNegateI: push(Value::Int(static_cast<int32_t>(0u - static_cast<uint32_t>(m.ToInt32(pop()))))); break;
                case kAddI: case kSubtractI: case kMultiplyI: {
                    uint32_t y = static_cast<uint32_t>(m.ToInt32(pop()));
                    uint32_t x = static_cast<uint32_t>(m.ToInt32(pop()));
                    // Arithmetic is done on unsigned bit patterns so overflow wraps: 0x7FFFFFFF +
                    // 1 gives -2147483648.
                    uint32_t r = in.op == kAddI ? x + y : in.op == kSubtractI ? x - y : x * y;
                    push(Value::Int(static_cast<int32_t>(r)));
                    break;
                }
                // An opcode that decoded but has no case here raises 1011, with the same arguments
                // as an unknown opcode.
                default: m.Throw(ErrorType::VerifyError, 1011, {m.MethodName(f.method), Num(in.op), Num(in.offset)});
                }
            }
        } catch (ScriptError& e) {
            // A ScriptError raised during the instruction at ip - 1, whether by m.Throw here or by
            // a callee, is offered to this frame's handlers. If none takes it, it is rethrown out
            // of Run, and Execute's Release still frees the window.
            const Handler* h = catchHere(e.value, ip - 1);
            if (!h) throw;
            ip = h->target;
            continue;
        }
    // Reached only through goto from throw or a failed memory access. raised holds the error
    // value.
    raise:
        const Handler* h = catchHere(raised, ip - 1);
        if (!h) {
            // No handler took it, so Run returns the value and Execute throws it.
            f.raised = true;
            return raised;
        }
        // Execution resumes at the handler with the thrown value alone on the stack and no scopes.
        ip = h->target;
    }
}

}  // namespace flash::avm2
