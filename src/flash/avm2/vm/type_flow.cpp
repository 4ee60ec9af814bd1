/*
 * Follows the types a method body's values are certain to have, keeping one state at each
 * instruction where paths meet. Run marks those entries (instruction 0, branch, switch and handler
 * targets), then works a queue: follow steps from an entry to the next one, and Flow merges the
 * state it reaches into the target's, requeuing the target only when the merge changed it. Once no
 * state changes, a second walk with apply set rewrites slot accesses by name into bound
 * instructions and notes the earliest fault. A step it cannot model, or passing a work bound, ends
 * the pass without a fault.
 */
#include "flash/avm2/vm/type_flow.h"

#include <algorithm>

#include "flash/avm2/abc/opcodes.h"
#include "flash/avm2/vm/machine.h"
#include "flash/avm2/vm/number_text.h"

namespace flash::avm2 {

namespace {

// Unknown: not followed here (anything goes). The others are certain: Any is a value
// made untyped (coerce_a), Instance an instance of cls or null.
enum class Kind : uint8_t { Unknown, Any, Int, UInt, Number, Boolean, String, Null, Void, Instance };

// A type in the pass; cls matters only for Instance, and two types are equal only when both kind
// and class match.
struct Type {
    Kind kind = Kind::Unknown;
    ClassObject* cls = nullptr;
    bool operator==(const Type& o) const { return kind == o.kind && cls == o.cls; }
};

const Type kUnknown{};
// Bounds entries times state width, so the kept states hold at most 1,048,576 types.
constexpr size_t kMaxKeptTypes = size_t(1) << 20;
// The work one body may take, in instructions followed and types copied where paths meet.
constexpr size_t kMaxWork = size_t(1) << 24;

// The types of locals, operand stack and scope stack at one point; locals always has localCount
// entries, since no step adds or removes locals.
struct State {
    std::vector<Type> locals, stack, scopes;
    bool operator==(const State& o) const { return locals == o.locals && stack == o.stack && scopes == o.scopes; }
};

// Where paths meet, what they disagree on becomes unknown. Paths whose depths differ
// are left to the interpreter's own checks: the pass gives up.
bool Merge(State& into, const State& from) {
    // Example: merging stack [Int, Number] from a path with [Int, String] leaves [Int, Unknown]; a
    // stack of two against one of three returns false. Locals are not size-checked because every
    // state has localCount of them.
    if (into.stack.size() != from.stack.size() || into.scopes.size() != from.scopes.size()) return false;
    auto meet = [](std::vector<Type>& a, const std::vector<Type>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i])) a[i] = kUnknown;
    };
    meet(into.locals, from.locals);
    meet(into.stack, from.stack);
    meet(into.scopes, from.scopes);
    return true;
}

// Names a known type for fault messages; Unknown and Instance both fall to the default.
const char16_t* KindName(const Type& t) {
    switch (t.kind) {
    case Kind::Any: return u"*";
    case Kind::Int: return u"int";
    case Kind::UInt: return u"uint";
    case Kind::Number: return u"Number";
    case Kind::Boolean: return u"Boolean";
    case Kind::String: return u"String";
    case Kind::Null: return u"null";
    case Kind::Void: return u"void";
    default: return u"Object";
    }
}

// Runs the pass over one body: entry_ holds the state at each entry, work_ the entries still to
// follow, and fault_ the earliest fault noted in the apply walk.
class Follower {
public:
    Follower(Machine& m, MethodInfo* method, PreparedCode& pc) : m_(m), method_(method), pc_(pc) {}

    bool Run(TypeFault& fault);

private:
    // One instruction's effect on the state; false when the pass cannot follow it.
    // With apply, faults are noted and bindings made.
    bool Step(uint32_t at, State& s, bool apply);
    bool Pop(State& s, size_t n = 1) {
        if (s.stack.size() < n) return false;
        s.stack.resize(s.stack.size() - n);
        return true;
    }
    void Push(State& s, Kind k) { s.stack.push_back(Type{k, nullptr}); }
    // A runtime name or namespace lies above the object on the stack, so a name with both pops two
    // values and a plain QName pops none.
    bool PopName(State& s, const Multiname* mn) { return Pop(s, (mn->runtimeName ? 1 : 0) + (mn->runtimeNs ? 1 : 0)); }
    bool Flow(uint32_t target, const State& s);
    // Keeps only the fault at the lowest instruction: with a fault at 10 noted, one at 12 is
    // dropped and one at 5 replaces it.
    void Note(uint32_t at, int id, std::vector<std::u16string> args) {
        if (fault_.id && fault_.at <= at) return;
        fault_ = TypeFault{at, id, std::move(args)};
    }
    // The slot binding of a static name in an instance of the type, if it has one.
    const Binding* SlotOf(const Type& t, const Multiname* mn) const;

    Machine& m_;
    MethodInfo* method_;
    PreparedCode& pc_;
    std::vector<State> entry_;       // at instructions that paths meet at (or start from)
    // Per-instruction flags: an entry, waiting in work_, and already holding a state in entry_.
    std::vector<uint8_t> isEntry_, queued_, reached_;
    std::vector<uint32_t> work_;
    size_t workDone_ = 0;  // bounded by kMaxWork
    TypeFault fault_;
};

const Binding* Follower::SlotOf(const Type& t, const Multiname* mn) const {
    // Only a certain Instance and a static QName that is not an attribute qualify; classes whose
    // traits set typeofXml are skipped, so their names are never bound.
    if (t.kind != Kind::Instance || !t.cls || !mn->IsQName() || !mn->name || mn->attribute) return nullptr;
    Traits* traits = t.cls->instanceTraits();
    if (!traits || traits->typeofXml) return nullptr;
    const Binding* b = traits->Find(mn->Static());
    // Methods and accessors are not returned; only Var and Const bindings are.
    return b && b->IsSlot() ? b : nullptr;
}

bool Follower::Flow(uint32_t target, const State& s) {
    if (target >= pc_.code.size()) return false;
    // Each flow counts the types it carries towards kMaxWork, even when the merge changes nothing.
    workDone_ += s.locals.size() + s.stack.size() + s.scopes.size();
    if (!isEntry_[target]) return false;  // every target was marked before following
    if (!reached_[target]) {
        entry_[target] = s;
        reached_[target] = 1;
    } else {
        State merged = entry_[target];
        if (!Merge(merged, s)) return false;
        // An unchanged merge does not requeue; since merging only turns types Unknown, each entry
        // can change a bounded number of times and the queue empties.
        if (merged == entry_[target]) return true;
        entry_[target] = std::move(merged);
    }
    if (!queued_[target]) {
        queued_[target] = 1;
        work_.push_back(target);
    }
    return true;
}

// Every case checks the stack depth before popping; a false return reaches Run, which then stops
// the pass and reports no fault.
bool Follower::Step(uint32_t at, State& s, bool apply) {
    const Instr& in = pc_.code[at];
    auto local = [&](uint32_t r) -> Type* { return r < s.locals.size() ? &s.locals[r] : nullptr; };
    switch (in.op) {
    case kNop: case kLabel: case kDebug: case kDebugLine: case kDebugFile: case kBkpt: case kBkptLine:
    case kTimestamp: case kDxns: case kCheckFilter: case kConvertO:
        return true;
    case kDxnsLate: case kPop: return Pop(s);
    case kGetLocal0: case kGetLocal1: case kGetLocal2: case kGetLocal3: case kGetLocal: {
        Type* t = local(in.op == kGetLocal ? in.a : uint32_t(in.op - kGetLocal0));
        if (!t) return false;
        s.stack.push_back(*t);
        return true;
    }
    case kSetLocal0: case kSetLocal1: case kSetLocal2: case kSetLocal3: case kSetLocal: {
        Type* t = local(in.op == kSetLocal ? in.a : uint32_t(in.op - kSetLocal0));
        if (!t || s.stack.empty()) return false;
        *t = s.stack.back();
        s.stack.pop_back();
        return true;
    }
    case kKill: case kIncLocal: case kDecLocal: case kIncLocalI: case kDecLocalI: {
        Type* t = local(in.a);
        if (!t) return false;
        *t = Type{in.op == kKill ? Kind::Void : in.op == kIncLocalI || in.op == kDecLocalI ? Kind::Int : Kind::Number};
        return true;
    }
    case kHasNext2: {
        Type *o = local(in.a), *i = local(in.b);
        if (!o || !i) return false;
        *o = kUnknown;
        *i = Type{Kind::Int};
        Push(s, Kind::Boolean);
        return true;
    }
    case kPushByte: case kPushShort: case kPushInt: Push(s, Kind::Int); return true;
    case kPushUInt: Push(s, Kind::UInt); return true;
    case kPushDouble: case kPushNaN: Push(s, Kind::Number); return true;
    case kPushString: Push(s, Kind::String); return true;
    case kPushTrue: case kPushFalse: Push(s, Kind::Boolean); return true;
    case kPushNull: Push(s, Kind::Null); return true;
    case kPushUndefined: Push(s, Kind::Void); return true;
    case kPushNamespace: case kGetGlobalScope: case kGetOuterScope: case kNewFunction: case kNewActivation:
    case kNewCatch: case kFindDef: case kGetGlobalSlot:
        s.stack.push_back(kUnknown);
        return true;
    case kDup:
        if (s.stack.empty()) return false;
        s.stack.push_back(s.stack.back());
        return true;
    case kSwap:
        if (s.stack.size() < 2) return false;
        std::swap(s.stack[s.stack.size() - 1], s.stack[s.stack.size() - 2]);
        return true;
    case kGetScopeObject:
        // An index beyond the known scopes gives unknown rather than failing.
        s.stack.push_back(in.a < s.scopes.size() ? s.scopes[in.a] : kUnknown);
        return true;
    case kPushScope: case kPushWith:
        if (s.stack.empty()) return false;
        // Only pushscope keeps its value's type; a with scope is unknown, so no name is found or
        // bound through it.
        s.scopes.push_back(in.op == kPushScope ? s.stack.back() : kUnknown);
        s.stack.pop_back();
        return true;
    case kPopScope:
        if (s.scopes.empty()) return false;
        s.scopes.pop_back();
        return true;
    // Conversions and literal-like results are certain; arithmetic is left unknown.
    case kConvertI: case kCoerceI: case kSxi1: case kSxi8: case kSxi16: case kLi8: case kLi16: case kLi32:
    case kBitNot: case kIncrementI: case kDecrementI: case kNegateI:
        if (!Pop(s)) return false;
        Push(s, Kind::Int);
        return true;
    case kConvertU: case kCoerceU:
        if (!Pop(s)) return false;
        Push(s, Kind::UInt);
        return true;
    case kConvertD: case kCoerceD: case kLf32: case kLf64:
        if (!Pop(s)) return false;
        Push(s, Kind::Number);
        return true;
    case kConvertB: case kCoerceB: case kNot: case kIsType:
        if (!Pop(s)) return false;
        Push(s, Kind::Boolean);
        return true;
    case kConvertS: case kCoerceS: case kTypeOf: case kEscXElem: case kEscXAttr:
        if (!Pop(s)) return false;
        Push(s, Kind::String);
        return true;
    case kCoerceA:
        if (!Pop(s)) return false;
        Push(s, Kind::Any);
        return true;
    case kCoerce: case kAsType: case kCoerceO: case kNegate: case kIncrement: case kDecrement:
        if (!Pop(s)) return false;
        s.stack.push_back(kUnknown);
        return true;
    case kAdd: case kSubtract: case kMultiply: case kDivide: case kModulo: case kAsTypeLate: case kNextName:
    case kNextValue:
        if (!Pop(s, 2)) return false;
        s.stack.push_back(kUnknown);
        return true;
    case kLShift: case kRShift: case kBitAnd: case kBitOr: case kBitXor: case kAddI: case kSubtractI:
    case kMultiplyI: case kHasNext:
        if (!Pop(s, 2)) return false;
        Push(s, Kind::Int);
        return true;
    case kURShift:
        if (!Pop(s, 2)) return false;
        Push(s, Kind::UInt);
        return true;
    case kEquals: case kStrictEquals: case kLessThan: case kLessEquals: case kGreaterThan: case kGreaterEquals:
    case kInstanceOf: case kIsTypeLate: case kIn:
        if (!Pop(s, 2)) return false;
        Push(s, Kind::Boolean);
        return true;
    case kSi8: case kSi16: case kSi32: case kSf32: case kSf64: return Pop(s, 2);
    case kSetGlobalSlot: return Pop(s);
    case kFindPropStrict: case kFindProperty: case kGetLex: {
        // getlex has its name in the operand only; the find forms first pop any runtime name
        // parts.
        if (in.op != kGetLex && !PopName(s, in.mn)) return false;
        // The innermost scope, an instance of a class whose traits have the name, is where
        // the name is found (a subclass's instance has the name too).
        const Type top = s.scopes.empty() ? kUnknown : s.scopes.back();
        bool found = top.kind == Kind::Instance && in.mn->IsQName() && in.mn->name && !in.mn->attribute &&
                     top.cls->instanceTraits() && !top.cls->instanceTraits()->typeofXml &&
                     top.cls->instanceTraits()->Find(in.mn->Static());
        if (in.op != kGetLex) {
            // The found scope's type is pushed only when the name is certain to be bound there.
            s.stack.push_back(found ? top : kUnknown);
            return true;
        }
        // Only getlex is rewritten, to read the innermost scope; bound.b is that scope's index
        // counted from 0 at the outermost.
        const Binding* b = apply && found ? SlotOf(top, in.mn) : nullptr;
        if (b) {
            Instr& bound = pc_.code[at];
            bound.op = kGetBoundScopeSlot;
            // Stored one above the binding's index, matching the numbering from 1 that the getslot
            // check below accepts.
            bound.a = b->index + 1;
            bound.b = static_cast<uint32_t>(s.scopes.size() - 1);
        }
        s.stack.push_back(kUnknown);
        return true;
    }
    case kGetProperty: {
        if (!PopName(s, in.mn) || s.stack.empty()) return false;
        // The binding is taken from the object's type before the result replaces it with unknown.
        const Binding* b = apply ? SlotOf(s.stack.back(), in.mn) : nullptr;
        s.stack.back() = kUnknown;
        if (b) {
            Instr& bound = pc_.code[at];
            bound.op = kGetBoundSlot;
            bound.a = b->index + 1;
        }
        return true;
    }
    case kSetProperty: case kInitProperty: {
        if (!Pop(s) || !PopName(s, in.mn) || s.stack.empty()) return false;
        // The object's type is read here, after the value and name parts are popped, then the
        // object itself is popped.
        const Binding* b = apply ? SlotOf(s.stack.back(), in.mn) : nullptr;
        s.stack.pop_back();
        // A constant keeps its own rules for writes.
        if (b && b->kind == BindingKind::Var) {
            Instr& bound = pc_.code[at];
            bound.op = kSetBoundSlot;
            bound.a = b->index + 1;
        }
        return true;
    }
    case kDeleteProperty:
        if (!PopName(s, in.mn) || !Pop(s)) return false;
        Push(s, Kind::Boolean);
        return true;
    case kGetSuper: case kGetDescendants:
        if (!PopName(s, in.mn) || !Pop(s)) return false;
        s.stack.push_back(kUnknown);
        return true;
    case kSetSuper: return Pop(s) && PopName(s, in.mn) && Pop(s);
    case kGetSlot: case kSetSlot: {
        if (in.op == kSetSlot && !Pop(s)) return false;
        if (s.stack.empty()) return false;
        const Type& obj = s.stack.back();
        if (apply) {
            switch (obj.kind) {
            case Kind::Any: case Kind::Int: case Kind::UInt: case Kind::Number: case Kind::Boolean: case Kind::Null:
            case Kind::Void:
                // A slot access on a certain primitive, null, undefined or coerce_a value is noted
                // as 1051 with the type's name.
                Note(at, 1051, {KindName(obj)});
                break;
            case Kind::Instance:
                // Slot numbers run from 1 to the slot count: with 3 slots, both 0 and 4 are noted
                // as 1026.
                if (Traits* t = obj.cls->instanceTraits(); t && (in.a == 0 || in.a > t->slots.size()))
                    Note(at, 1026, {IntToText(in.a), IntToText(static_cast<int64_t>(t->slots.size())),
                                    m_.ClassName(obj.cls, true)});
                break;
            default: break;
            }
        }
        s.stack.pop_back();
        if (in.op == kGetSlot) s.stack.push_back(kUnknown);
        return true;
    }
    case kCall:
        // Pops the arguments plus the function and the receiver, so in.a = 2 pops four.
        if (!Pop(s, size_t(in.a) + 2)) return false;
        s.stack.push_back(kUnknown);
        return true;
    case kConstruct: case kNewArray: case kApplyType:
        // construct and applytype pop one value under their arguments; newarray pops only its
        // elements.
        if (!Pop(s, size_t(in.a) + (in.op == kNewArray ? 0 : 1))) return false;
        s.stack.push_back(kUnknown);
        return true;
    case kNewObject:
        // A name and a value per property: three properties pop six.
        if (!Pop(s, size_t(in.a) * 2)) return false;
        s.stack.push_back(kUnknown);
        return true;
    case kNewClass:
        if (!Pop(s)) return false;
        s.stack.push_back(kUnknown);
        return true;
    case kConstructSuper: return Pop(s, size_t(in.a) + 1);
    case kCallMethod: case kCallStatic:
        if (!Pop(s, size_t(in.b) + 1)) return false;
        s.stack.push_back(kUnknown);
        return true;
    case kCallSuper: case kCallProperty: case kCallPropLex: case kConstructProp:
    case kCallSuperVoid: case kCallPropVoid:
        // Arguments first, then any runtime name parts, then the receiver; the void forms push no
        // result.
        if (!Pop(s, in.b) || !PopName(s, in.mn) || !Pop(s)) return false;
        if (in.op != kCallSuperVoid && in.op != kCallPropVoid) s.stack.push_back(kUnknown);
        return true;
    case kLookupSwitch:
        if (s.stack.empty()) return false;
        if (apply) {
            Kind k = s.stack.back().kind;
            // An unknown index passes; only a certain kind other than int, such as Number, is
            // noted as 1058.
            if (k != Kind::Unknown && k != Kind::Int)
                Note(at, 1058, {KindName(s.stack.back()), u"int"});
        }
        s.stack.pop_back();
        return true;
    case kIfTrue: case kIfFalse: return Pop(s);
    case kIfEq: case kIfNe: case kIfLt: case kIfLe: case kIfGt: case kIfGe: case kIfStrictEq: case kIfStrictNe:
    case kIfNlt: case kIfNle: case kIfNgt: case kIfNge:
        return Pop(s, 2);
    case kJump: case kReturnVoid: return true;
    case kReturnValue: case kThrow: return Pop(s);
    default: return false;  // faults and anything not followed
    }
}

bool Follower::Run(TypeFault& fault) {
    const std::vector<Instr>& code = pc_.code;
    size_t n = code.size();
    entry_.assign(n, State{});
    isEntry_.assign(n, 0);
    queued_.assign(n, 0);
    reached_.assign(n, 0);
    // Paths meet at branch targets and handlers; every other instruction has one way in.
    isEntry_[0] = 1;
    for (const Instr& in : code) {
        if (in.op == kLookupSwitch) {
            // The switch's targets are read from pc_.switches, in.b of them starting at in.a.
            for (uint32_t k = 0; k < in.b; ++k) isEntry_[pc_.switches[in.a + k]] = 1;
        } else if (DescribeOp(in.op).name && DescribeOp(in.op).operands[0] == Operand::Branch) {
            isEntry_[in.a] = 1;
        }
    }
    for (const Handler& h : pc_.handlers)
        if (h.target < n) isEntry_[h.target] = 1;
    // States are kept at entries only; a body too large for that is left unfollowed.
    size_t entries = static_cast<size_t>(std::count(isEntry_.begin(), isEntry_.end(), 1));
    size_t width = size_t(pc_.localCount) + pc_.maxStack + pc_.scopeDepth;
    // Example: 1000 entries with a width of 1100 would keep 1,100,000 types, over 1,048,576, so
    // the body is not followed and no fault is given.
    if (width > m_.limits().valueStack || entries * width > kMaxKeptTypes) return true;

    State start;
    start.locals.assign(pc_.localCount, kUnknown);
    // "this" of a method of a class is an instance of that class.
    using Role = MethodInfo::Role;
    // Static methods and other roles leave this unknown.
    if (method_->declaringClass && !method_->isStatic && pc_.localCount > 0 &&
        (method_->role == Role::Method || method_->role == Role::Getter || method_->role == Role::Setter ||
         method_->role == Role::Init))
        start.locals[0] = Type{Kind::Instance, method_->declaringClass};
    Flow(0, start);
    // Each handler is flowed into once, when the first instruction inside its [from, to) range is
    // followed.
    std::vector<uint8_t> handlerQueued(pc_.handlers.size(), 0);
    size_t handlersLeft = pc_.handlers.size();
    // A handler's entry: its error on an empty stack, no scopes, locals as they may be.
    State caught;
    caught.locals.assign(pc_.localCount, kUnknown);
    caught.stack.push_back(kUnknown);
    // Follows the instructions from an entry to the next entry or the end of the path.
    auto follow = [&](uint32_t i, bool apply) -> bool {
        State s = entry_[i];
        for (;;) {
            // Only the settling walk counts work; the apply walk steps each reached path once.
            if (!apply && workDone_++ > kMaxWork) return false;
            uint8_t op = code[i].op;
            uint32_t a = code[i].a, count = code[i].b;
            // A depth past the body's declared maxStack or scopeDepth ends the pass.
            if (!Step(i, s, apply) || s.stack.size() > pc_.maxStack || s.scopes.size() > pc_.scopeDepth) return false;
            if (!apply && handlersLeft > 0) {
                workDone_ += pc_.handlers.size();
                for (size_t h = 0; h < pc_.handlers.size(); ++h) {
                    const Handler& hd = pc_.handlers[h];
                    if (handlerQueued[h] || i < hd.from || i >= hd.to || hd.target >= n) continue;
                    handlerQueued[h] = 1;
                    --handlersLeft;
                    if (!Flow(hd.target, caught)) return false;
                }
            }
            if (op == kReturnVoid || op == kReturnValue || op == kThrow) return true;
            // In the apply walk states are settled, so targets are not flowed into again.
            if (op == kJump) return apply || Flow(a, s);
            if (op == kLookupSwitch) {
                if (!apply)
                    for (uint32_t k = 0; k < count; ++k)
                        if (!Flow(pc_.switches[a + k], s)) return false;
                return true;
            }
            // A conditional branch flows to its target here and then falls through to the next
            // instruction.
            if (DescribeOp(op).operands[0] == Operand::Branch && !apply && !Flow(a, s)) return false;
            if (++i >= n) return true;
            // A path stops at the next entry, whose state covers it, so in the apply walk each
            // instruction is stepped once.
            if (isEntry_[i]) return apply || Flow(i, s);
        }
    };
    while (!work_.empty()) {
        // Worked last in, first out; queued_ is cleared before following, so a later merge can
        // requeue this entry.
        uint32_t i = work_.back();
        work_.pop_back();
        queued_[i] = 0;
        if (!follow(i, false)) return true;  // not followed: nothing bound, nothing refused
    }
    // The states are settled: bind and check, once per instruction.
    for (uint32_t i = 0; i < n; ++i)
        if (reached_[i] && !follow(i, true)) return true;
    if (!fault_.id) return true;
    // A fault is returned only after every reached path was walked, so it is the lowest noted.
    fault = fault_;
    return false;
}

}  // namespace

bool FollowTypes(Machine& m, MethodInfo* method, PreparedCode& pc, TypeFault& fault) {
    // A fresh Follower per call, so no state carries over between bodies.
    return Follower(m, method, pc).Run(fault);
}

}  // namespace flash::avm2
