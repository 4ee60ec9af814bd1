#pragma once
// Runs method bodies. A body is decoded once into instructions with their operands
// resolved and branch targets as instruction numbers; anything the decoder cannot make
// sense of becomes an instruction that raises VerifyError when reached, so a method with
// junk after its last return still runs. Locals, operands and scopes of every active
// call live on one value stack of fixed size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flash/avm2/vm/method.h"
#include "flash/avm2/vm/object.h"

namespace flash::avm2 {

class Machine;

// Instructions the decoder makes of property accesses it bound to a slot (a: the slot, from 1;
// b: the scope, for a name looked up in the scopes).
constexpr uint8_t kGetBoundSlot = 0xFC, kSetBoundSlot = 0xFD, kGetBoundScopeSlot = 0xFE;

struct Instr {
    uint8_t op = 0;
    uint8_t flags = 0;  // kTypeFault: an instruction refused for its operand's type
    uint32_t a = 0;  // first operand (index, count, register, branch target)
    uint32_t b = 0;  // second operand
    const Multiname* mn = nullptr;
    uint32_t offset = 0;  // byte offset in the body, for exception ranges
    uint32_t size = 0;    // an invalid pool index: the size of the pool it missed
};

struct Handler {
    uint32_t from = 0, to = 0;  // instruction range [from, to)
    uint32_t target = 0;
    const Multiname* type = nullptr;  // null catches everything
    const Multiname* varName = nullptr;
    uint32_t index = 0;  // in the body's exception table
    std::shared_ptr<Traits> catchTraits;  // of the scope newcatch makes, once made
};

struct PreparedCode {
    std::vector<Instr> code;
    std::vector<Value> constants;    // pushstring, pushint, pushuint, pushdouble, pushnamespace
    std::vector<uint32_t> switches;  // lookupswitch tables
    std::vector<Handler> handlers;
    uint32_t maxStack = 0, localCount = 0, scopeDepth = 0;
    // The first instruction that cannot run and that the entry or a handler reaches: the
    // method raises its VerifyError when called, before running anything.
    int32_t entryFault = -1;
    std::vector<std::u16string> faultArgs;  // the message's parts, for a type fault
};

class Interpreter {
public:
    explicit Interpreter(Machine& m);
    ~Interpreter();
    Value Execute(MethodInfo* method, ScopeChain* scope, const Value& self, Args args, Object* callee);
    // Decodes a body (once); raises VerifyError for a body it cannot run at all.
    PreparedCode& Prepare(MethodInfo* method);

private:
    struct Frame;
    Value Run(Frame& f);
    void EnterArguments(Frame& f, MethodInfo* method, const Value& self, Args args, Object* callee);
    Traits* ActivationTraits(MethodInfo* method);
    static int32_t FirstReachableFault(const PreparedCode& pc);
    // Raises the VerifyError of an instruction that cannot run.
    [[noreturn]] void Fault(MethodInfo* method, const Instr& in);

    Machine& m_;
    // The slots of all active calls: room for the limit is taken at once, so frames can point
    // into it, but slots are made only as deep calls first reach them (most never are).
    struct SlotRoom {
        void operator()(Value* p) const { std::allocator<Value>().deallocate(p, size); }
        size_t size = 0;
    };
    std::unique_ptr<Value, SlotRoom> values_;
    size_t valueCount_ = 0;  // slots there is room for
    size_t madeValues_ = 0;  // slots made so far, from the first
    std::vector<uint8_t> withFlags_;
    size_t top_ = 0;
};

}  // namespace flash::avm2
