/*
 * Runs AVM1 action records against a movie's stage and script state. RunInClip starts a clip's
 * actions; Call, Construct and CallScript enter functions; Run steps each record through Step and
 * charges one unit of the instruction budget per record. Values pass through the shared operand
 * stack stack_, which each entry point cuts back to the height it found. Call nesting is counted
 * in depth_ and bounded by maxDepth_. RunInClip ends the actions silently on ScriptAbort and
 * reports a ScriptThrow as uncaught; the budget stays spent until ResetBudget refills it.
 */
#include "flash/avm1/action_interpreter.h"

#include <algorithm>
#include <cmath>

#include "flash/avm1/script_activation.h"

namespace flash {

const Value& NativeCall::Arg(size_t i) const {
    // Missing arguments read as one shared undefined value, so natives may index past the end.
    static const Value undefined;
    return i < args.size() ? args[i] : undefined;
}

ActionInterpreter::ActionInterpreter(const Movie& movie, StageState& state, ScriptState& script,
                                     TimelineExecutor& timeline, ScriptQueue& queue)
    : movie_(movie), state_(state), script_(script), timeline_(timeline), queue_(queue), swf4_(movie.Version() < 5) {
    ResetBudget();
    // A movie's own ScriptLimits count the frame's script as the first level.
    maxDepth_ = movie.limits.script.callDepth;
    // For example, callDepth 256 and maxRecursion 100 give a limit of 99; a maxRecursion of 0 or
    // less leaves callDepth as it is.
    if (movie.maxRecursion > 0) maxDepth_ = std::min(maxDepth_, movie.maxRecursion - 1);
}

void ActionInterpreter::Uncaught(const Value& thrown) {
    if (!trace_ || !*trace_) return;
    std::string text;
    try {
        // A conversion that itself throws leaves the text empty, and the warning is still printed.
        text = ToString(thrown);
    } catch (const ScriptThrow&) {
    }
    (*trace_)("Warning: Uncaught exception, " + text);
}

void ActionInterpreter::Print(const Value& v) {
    if (!trace_ || !*trace_) return;
    // undefined prints its name in every version; carriage returns print as line ends, as
    // the reference player's log shows them.
    std::string line = v.IsUndefined() ? "undefined" : ToString(v);
    std::replace(line.begin(), line.end(), '\r', '\n');
    (*trace_)(line);
}

void ActionInterpreter::ResetBudget() { budget_ = movie_.limits.script.instructionsPerFrame; }

void ActionInterpreter::Spend() {
    // Aborts instead of going below zero, so once the budget is spent every further record ends
    // the running actions.
    if (budget_ == 0) throw ScriptAbort{true};
    --budget_;
}

void ActionInterpreter::SpendWork(uint64_t instructions) {
    // A cost larger than what is left spends the rest and aborts. For example, 5 left and 8 asked
    // for gives 0 and a ScriptAbort.
    if (budget_ < instructions) {
        budget_ = 0;
        throw ScriptAbort{true};
    }
    budget_ -= instructions;
}

Value ActionInterpreter::Pop() {
    if (stack_.empty()) return Value{};  // an empty stack gives undefined
    Value v = std::move(stack_.back());
    stack_.pop_back();
    return v;
}

void ActionInterpreter::Push(Value v) {
    // The stack's size is capped by the movie's limits; a push past the cap aborts the actions.
    if (stack_.size() >= movie_.limits.script.stackValues) throw ScriptAbort{};
    stack_.push_back(std::move(v));
}

std::pair<double, double> ActionInterpreter::PopNumbers(bool rightFirst) {
    // The right operand is on top, so it comes off first. rightFirst only chooses which of the two
    // is converted to a number first, which matters when a conversion runs script.
    Value right = Pop();
    Value left = Pop();
    if (rightFirst) {
        double r = ToNumber(right);
        return {ToNumber(left), r};
    }
    double l = ToNumber(left);
    return {l, ToNumber(right)};
}

std::vector<Value> ActionInterpreter::PopArgs() {
    double n = ToNumber(Pop());
    // The count is clamped to the values present: 5 asked for with 3 on the stack gives 3, and a
    // negative, zero or NaN count gives none. The value on top becomes args[0].
    size_t count = n > 0 ? static_cast<size_t>(std::min(n, static_cast<double>(stack_.size()))) : 0;
    std::vector<Value> args;
    args.reserve(count);
    for (size_t i = 0; i < count; ++i) args.push_back(Pop());
    return args;
}

ScriptObject& ActionInterpreter::Object(ObjectId id) {
    ScriptObject* o = script_.heap.Find(id);
    // An id that no longer names a heap object aborts the actions instead of giving null.
    if (!o) throw ScriptAbort{};
    return *o;
}

ScriptObject* ActionInterpreter::FindObject(const Value& v) {
    return v.kind == Value::Object ? script_.heap.Find(v.object) : nullptr;
}

ObjectId ActionInterpreter::NewObject(ObjectKind kind, ObjectId proto) {
    ObjectId id = script_.heap.New(kind, proto);
    // An id of 0 means the heap refused to make the object, and the actions abort.
    if (!id) throw ScriptAbort{};
    return id;
}

ObjectId ActionInterpreter::NewArray(std::vector<Value> elements) {
    // Arrays longer than the movie's limit are refused before any object is made.
    if (elements.size() > movie_.limits.script.arrayLength) throw ScriptAbort{};
    ObjectId id = NewObject(ObjectKind::Array, script_.protos.array);
    Object(id).elements = std::move(elements);
    return id;
}

ObjectId ActionInterpreter::NewNative(NativeFunction fn, ObjectId holder, const std::string& name) {
    ObjectId id = NewObject(ObjectKind::Native, script_.protos.function);
    Object(id).native = fn;
    if (holder) {
        Property p;
        p.value = Value::Obj(id);
        p.flags = Property::DontEnum;
        // Stored on holder as a non-enumerable property under name, replacing any property of that
        // name.
        Object(holder).properties[name] = p;
    }
    return id;
}

ObjectId ActionInterpreter::PrototypeOf(ObjectId constructor) {
    ScriptObject* ctor = script_.heap.Find(constructor);
    if (!ctor) return 0;
    auto it = ctor->properties.find("prototype");
    // A prototype property that holds no object gives 0. Natives without one also give 0, because
    // only script functions get a prototype made for them.
    if (it != ctor->properties.end()) return it->second.value.kind == Value::Object ? it->second.value.object : 0;
    if (ctor->kind != ObjectKind::Function) return 0;
    // Script functions get their prototype object when it is first asked for.
    ObjectId proto = NewObject(ObjectKind::Plain, script_.protos.object);
    Property c;
    c.value = Value::Obj(constructor);
    c.flags = Property::DontEnum;
    // The new prototype points back at its function through a non-enumerable constructor property.
    // The function keeps the prototype, so later calls return this same object.
    Object(proto).properties["constructor"] = c;
    Property p;
    p.value = Value::Obj(proto);
    p.flags = Property::DontEnum;
    Object(constructor).properties["prototype"] = p;
    return proto;
}

double ActionInterpreter::NextRandom() {
    // xorshift64*: small, fast and the same on every machine.
    uint64_t& x = script_.random;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    // The top 53 bits divided by 2^53 give a value from 0 up to but not including 1; a state of 0
    // would stay 0 for ever.
    return static_cast<double>((x * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
}

void ActionInterpreter::RunInClip(const ActionProgram& program, const Value& clip) {
    // Nothing runs for an empty program, or once the frame's budget is spent.
    if (!program || program->records.empty() || budget_ == 0) return;
    Activation a;
    a.block = program.get();
    a.program = program;
    a.registers.resize(4);
    a.self = clip;
    a.target = clip.text;
    a.origin = clip.text;
    a.originClip = clip;
    a.scope.push_back(clip);
    const DisplayObject* shown = FindClip(clip);
    // Remembered so that EndIfClipGone stops these actions only if the clip was on the stage, and
    // not already unloading, when they started.
    a.endsWithClip = shown && !shown->unloading;
    // The stack height and depth are saved, so an abort or an uncaught throw partway through
    // leaves neither changed for the caller.
    size_t base = stack_.size();
    int depth = depth_;
    pendingThrow_ = false;
    try {
        Run(a, 0, static_cast<uint32_t>(program->records.size()));
    } catch (const ScriptAbort&) {
    } catch (const ScriptThrow& thrown) {
        Uncaught(thrown.value);
    }
    stack_.resize(std::min(stack_.size(), base));
    depth_ = depth;
}

Value ActionInterpreter::RunNative(NativeFunction native, NativeCall& call) {
    // A native function counts as a level of calls while it runs.
    ++depth_;
    struct Leave {
        int& d;
        // The destructor runs on the way out even when the native throws, so depth_ always comes
        // back down.
        ~Leave() { --d; }
    } leave{depth_};
    return native(*this, call);
}

Value ActionInterpreter::Call(const Value& function, const Value& self, std::vector<Value> args, ObjectId home) {
    ScriptObject* f = FindObject(function);
    // Calling anything but an object gives undefined and does not count as a call.
    if (!f) return Value{};
    if (depth_ >= maxDepth_) throw ScriptAbort{};
    if (f->kind == ObjectKind::Native && f->native) {
        NativeCall call{self, std::move(args), false};
        return RunNative(f->native, call);
    }
    if (f->kind == ObjectKind::Super) {
        // super(...): the class above's constructor on this.
        Value ctor = Value::Obj(f->superConstructor);
        // The super object carries the this it was made for in primitive, and the prototype to go
        // on from in proto.
        Value on = f->primitive;
        ObjectId start = f->proto;
        // The player's own constructors build on this as new would (a String holds its text).
        if (ScriptObject* native = FindObject(ctor);
            native && native->kind == ObjectKind::Native && native->native && on.kind == Value::Object) {
            NativeCall call{on, std::move(args), true};
            // Runs as a constructor on the existing this; its result is dropped, and super(...)
            // gives undefined.
            RunNative(native->native, call);
            return Value{};
        }
        // A script constructor is called with home set to the super object's proto.
        return Call(ctor, on, std::move(args), start);
    }
    if (f->kind != ObjectKind::Function) return Value{};
    return CallScript(function.object, self, args, home);
}

Value ActionInterpreter::CallMethod(const Value& object, const std::string& name, std::vector<Value> args) {
    Value f = Get(object, name);
    return Call(f, object, std::move(args));
}

Value ActionInterpreter::Construct(const Value& constructor, std::vector<Value> args) {
    ScriptObject* f = FindObject(constructor);
    // Only functions and natives can construct; anything else gives undefined and makes no object.
    if (!f || (f->kind != ObjectKind::Function && f->kind != ObjectKind::Native)) return Value{};
    if (depth_ >= maxDepth_) throw ScriptAbort{};
    ObjectId proto = PrototypeOf(constructor.object);
    ObjectId made = NewObject(ObjectKind::Plain, proto ? proto : script_.protos.object);
    // A prototype that is no object becomes the new object's __proto__ as it is.
    if (!proto)
        if (auto it = Object(constructor.object).properties.find("prototype");
            it != Object(constructor.object).properties.end() && !it->second.value.IsUndefined())
            SetProtoLink(Object(made), it->second.value);
    Value self = Value::Obj(made);
    ScriptObject& fn = Object(constructor.object);
    if (fn.kind == ObjectKind::Native) {
        NativeCall call{self, std::move(args), true};
        Value result = RunNative(fn.native, call);
        // A native that refuses to construct gives undefined. Otherwise an object-like result wins
        // over call.self, which the native may have replaced.
        if (call.refused) return Value{};
        return result.IsObjectLike() ? result : call.self;
    }
    Property c;
    c.value = constructor;
    c.flags = Property::DontEnum;
    Object(made).properties["__constructor__"] = c;
    // Before SWF 7 the new object also keeps its constructor as its own property.
    if (Version() <= 6) Object(made).properties["constructor"] = c;
    // The script constructor's own return value is discarded, and new gives the object made here.
    CallScript(constructor.object, self, args, proto);
    return self;
}

void ActionInterpreter::ConstructClip(const Value& clip, const std::string& linkage) {
    auto it = script_.classes.find(linkage);
    if (it == script_.classes.end()) return;
    ObjectId ctor = it->second;
    ObjectId object = ClipObject(clip);
    ObjectId proto = PrototypeOf(ctor);
    // Nothing changes unless the clip has a script object and the class has a prototype.
    if (!object || !proto) return;
    Object(object).proto = proto;
    // As with new, the clip keeps the class it was built by.
    Property c;
    c.value = Value::Obj(ctor);
    c.flags = Property::DontEnum;
    Object(object).properties["__constructor__"] = c;
    if (Version() <= 6) Object(object).properties["constructor"] = c;
    // on(construct) sees the class's prototype, before its constructor runs.
    if (const DisplayObject* d = FindClip(clip); d && d->events) {
        std::shared_ptr<const ClipEventList> events = d->events;
        for (const ClipEventAction& e : *events)
            if (e.events & clip_event::Construct) RunInClip(e.program, clip);
    }
    Call(Value::Obj(ctor), clip, {});
}

Value ActionInterpreter::CallScript(ObjectId function, const Value& self, std::vector<Value>& args, ObjectId home) {
    const ScriptObject& f = Object(function);
    const FunctionHeader* h = f.header;
    if (!h || !f.program) return Value{};
    Activation a;
    a.block = f.program.get();
    a.program = f.program;
    a.poolRecord = f.poolRecord;
    a.scope = f.scope;
    a.self = self;
    // Timeline actions of a function act on the timeline that defined it; in movies before
    // SWF 6 a method's act on the clip it is called on, as they do when the definer is gone.
    const bool onSelf = self.kind == Value::Clip && FindClip(self) && (Version() < 6 || !FindClip(f.definedIn));
    const Value& timeline = onSelf ? self : f.definedIn;
    a.origin = timeline.text;
    a.target = timeline.text;
    a.originClip = timeline;
    a.args = args;
    a.callee = function;
    a.caller = running_;
    a.home = home;
    a.isFunction = true;
    // Locals live in a fresh object with no prototype, pushed on top of the scope the function
    // kept.
    a.locals = NewObject(ObjectKind::Plain, 0);
    a.scope.push_back(Value::Obj(a.locals));
    // Version-2 functions get their declared register count, at least one because preloading
    // starts at register 1; older functions get four registers.
    a.registers.resize(h->version2 ? std::max<size_t>(h->registerCount, 1) : 4);
    if (h->version2) {
        a.functionFlags = h->flags;
        // Preloads fill registers in the fixed order this, arguments, super, _root, _parent,
        // _global, each taking the next free register from 1. For example, PreloadThis with
        // PreloadRoot puts this in r1 and _root in r2. Preloads past the register count are
        // skipped.
        size_t r = 1;
        // this or super both preloaded and suppressed keep their register, left undefined;
        auto preload = [&](uint16_t flag, auto make, uint16_t suppress = 0) {
            if (!(h->flags & flag) || r >= a.registers.size()) return;
            a.registers[r++] = (h->flags & suppress) ? Value{} : make();
        };
        preload(FunctionHeader::PreloadThis, [&] { return self; }, FunctionHeader::SuppressThis);
        // arguments is the exception: preloading it wins over suppressing it.
        preload(FunctionHeader::PreloadArguments, [&] { return Value::Obj(a.Arguments(*this)); });
        preload(FunctionHeader::PreloadSuper, [&] { return a.Super(*this); }, FunctionHeader::SuppressSuper);
        preload(FunctionHeader::PreloadRoot, [&] { return Value::ClipAt("_level0"); });
        preload(FunctionHeader::PreloadParent, [&] {
            std::string parent = ParentPath(a.origin);
            return parent.empty() ? Value{} : Value::ClipAt(parent);
        });
        preload(FunctionHeader::PreloadGlobal, [&] { return Value::Obj(script_.global); });
    }
    for (size_t i = 0; i < h->params.size(); ++i) {
        // Missing arguments are undefined. A parameter with register 0, or a register past the
        // count, becomes a local property named after the parameter.
        Value arg = i < args.size() ? args[i] : Value{};
        uint8_t reg = h->version2 ? h->paramRegisters[i] : 0;
        if (reg != 0 && reg < a.registers.size()) a.registers[reg] = std::move(arg);
        else Object(a.locals).properties[h->params[i]].value = std::move(arg);
    }
    size_t base = stack_.size();
    ++depth_;
    struct Leave {
        int& d;
        ObjectId& running;
        ObjectId caller;
        ~Leave() {
            --d;
            running = caller;
        }
    } leave{depth_, running_, running_};
    running_ = function;
    Run(a, f.begin, f.end);
    // On a normal return, the function's leftover values are dropped from the stack.
    stack_.resize(std::min(stack_.size(), base));
    return a.result;
}

void ActionInterpreter::EndIfClipGone(Activation& a) {
    // A clip's actions end once a function they called took the clip off the stage;
    // removals by the actions' own instructions let them go on.
    if (!a.endsWithClip) return;
    const DisplayObject* d = FindClip(a.originClip);
    if (!d || d->unloading) a.done = true;
}

void ActionInterpreter::Run(Activation& a, uint32_t begin, uint32_t end) {
    const std::vector<ActionRecord>& records = a.block->records;
    // end is clamped to the block's records, and a jump that moves pc outside [begin, end) also
    // ends the loop.
    end = std::min<uint32_t>(end, static_cast<uint32_t>(records.size()));
    a.pc = begin;
    while (!a.done && a.pc >= begin && a.pc < end) {
        // One unit is spent before every record, so a spent budget aborts before the next record
        // runs.
        Spend();
        const ActionRecord& r = records[a.pc++];
        Step(a, r);
        // A throw left pending by the step becomes a ScriptThrow only after Step has returned, and
        // it carries the pending value.
        if (pendingThrow_) [[unlikely]] {
            pendingThrow_ = false;
            throw ScriptThrow{std::move(pending_)};
        }
    }
}

}  // namespace flash
