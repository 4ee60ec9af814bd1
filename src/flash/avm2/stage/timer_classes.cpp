// Timers on the player's clock: flash.utils.Timer with TimerEvent, and setTimeout,
// setInterval and their clear functions. They fall due between frames (before the
// timelines move), at most a few times per frame however short their delay.
#include <cmath>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Allocator registered for Timer: builds the TimerObject from the class's instance traits and
// prototype, before Construct fills in its fields.
Object* AllocateTimer(Machine& m, ClassObject* cls) { return new TimerObject(m, cls->instanceTraits(), cls->prototype()); }

// Every Timer native gets its receiver through this, so each getter, setter and method checks the
// receiver against the Timer class name before touching fields.
TimerObject* Self(Machine& m, const Value& self) { return m.This<TimerObject>(self, "flash.utils::Timer"); }

// The negated test catches NaN as well as negatives, so NaN, -1 and Infinity all throw RangeError
// 2066, while 0 is accepted and later waited as 1 ms.
double Delay(Machine& m, const Value& v) {
    double d = m.ToNumber(v);
    if (!(d >= 0) || std::isinf(d)) m.Throw(ErrorType::RangeError, 2066);
    return d;
}

Value Construct(Machine& m, const Value& self, Args args) {
    TimerObject* t = Self(m, self);
    t->delay = Delay(m, args[0]);
    // With no second argument repeatCount is 0; ToInt32 truncates, so 2.7 becomes 2.
    t->repeatCount = args.size() > 1 ? m.ToInt32(args[1]) : 0;
    return Value();
}

Value Start(Machine& m, const Value& self, Args) {
    TimerObject* t = Self(m, self);
    // A second start on a running timer leaves its due time alone rather than restarting the wait.
    if (t->running) return Value();
    t->running = true;
    // The wait is never below 1 ms: with clockMs 1000, delay 0 gives due 1001 and delay 50 gives
    // 1050.
    t->due = m.clockMs + std::max(t->delay, 1.0);
    StageBinding::Of(m).Schedule(t);
    return Value();
}

Value Stop(Machine& m, const Value& self, Args) {
    // Only the running flag changes; currentCount and due are left as they are.
    Self(m, self)->running = false;
    return Value();
}

Value Reset(Machine& m, const Value& self, Args) {
    TimerObject* t = Self(m, self);
    t->running = false;
    // Unlike stop, reset also brings currentCount back to 0, so a later start counts from the
    // beginning again.
    t->currentCount = 0;
    return Value();
}

Value Running(Machine& m, const Value& self, Args) { return Value::Bool(Self(m, self)->running); }
Value CurrentCount(Machine& m, const Value& self, Args) { return Value::Int(Self(m, self)->currentCount); }
Value GetDelay(Machine& m, const Value& self, Args) { return Value::Number(Self(m, self)->delay); }
Value SetDelay(Machine& m, const Value& self, Args args) {
    TimerObject* t = Self(m, self);
    // An invalid delay throws here, before the timer is changed.
    t->delay = Delay(m, args[0]);
    // A running timer starts its wait again with the new delay.
    if (t->running) t->due = m.clockMs + std::max(t->delay, 1.0);
    return Value();
}
Value GetRepeatCount(Machine& m, const Value& self, Args) { return Value::Int(Self(m, self)->repeatCount); }
Value SetRepeatCount(Machine& m, const Value& self, Args args) {
    TimerObject* t = Self(m, self);
    t->repeatCount = m.ToInt32(args[0]);
    // A limit already reached stops the timer: with currentCount 3, setting 2 or 3 stops it, while
    // 0 or a negative count sets no limit and leaves it running.
    if (t->repeatCount > 0 && t->currentCount >= t->repeatCount) t->running = false;
    return Value();
}

// Used for updateAfterEvent, which does nothing here.
Value Ignore(Machine&, const Value&, Args) { return Value(); }

Value TimerEventToString(Machine& m, const Value& self, Args) {
    // The class name comes first, then the property names formatToString lists in the text.
    Value args[5] = {Ascii(m, "TimerEvent"), Ascii(m, "type"), Ascii(m, "bubbles"), Ascii(m, "cancelable"),
                     Ascii(m, "eventPhase")};
    return m.CallMethod(self, "formatToString", Args(args, 5));
}
Value TimerType(Machine& m) { return Value::Str(m.Str("timer")); }
Value TimerCompleteType(Machine& m) { return Value::Str(m.Str("timerComplete")); }

// setTimeout(closure, delay, ...arguments) and friends.
Value Later(Machine& m, Args args, bool repeat) {
    // The closure must be a callable object; anything else throws TypeError 1034 naming the value
    // and Function.
    if (!args[0].IsObject() || !args[0].AsObject()->IsCallable())
        m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[0]), u"Function"});
    double delay = m.ToNumber(args[1]);
    // Unlike Timer's delay, a negative or NaN delay here becomes 0 instead of throwing.
    if (!(delay >= 0)) delay = 0;
    // Arguments from the third on are copied out to be passed to the closure when it is called.
    std::vector<Value> rest(args.From(2).begin(), args.From(2).end());
    // The binding's call id is returned as a uint, the value clearTimeout and clearInterval take.
    return Value::UInt(StageBinding::Of(m).ScheduleCall(args[0], std::move(rest), delay, repeat));
}

Value SetTimeout(Machine& m, const Value&, Args args) { return Later(m, args, false); }
Value SetInterval(Machine& m, const Value&, Args args) { return Later(m, args, true); }
Value ClearLater(Machine& m, const Value&, Args args) {
    // clearTimeout and clearInterval share this, so either can cancel a call made by setTimeout or
    // setInterval.
    StageBinding::Of(m).CancelCall(m.ToUint32(args[0]));
    return Value();
}

}  // namespace

AVM2_NATIVES(timer_classes) {
    NativeClass t;
    t.qname = "flash.utils::Timer";
    t.base = "flash.events::EventDispatcher";
    t.alloc = AllocateTimer;
    t.construct = Construct;
    t.flags = kScriptedInit;
    t.length = 2;
    t.members = {
        Method("start", Start), Method("stop", Stop), Method("reset", Reset),
        Getter("running", Running), Getter("currentCount", CurrentCount),
        Getter("delay", GetDelay), Setter("delay", SetDelay, kScripted),
        Getter("repeatCount", GetRepeatCount), Setter("repeatCount", SetRepeatCount),
    };
    registry.Add(std::move(t));
    NativeClass e;
    e.qname = "flash.events::TimerEvent";
    // The event type is required; bubbles and cancelable are optional Booleans.
    e.constructorParams = "String,Boolean=,Boolean=";
    e.base = "flash.events::Event";
    e.length = 3;
    e.members = {
        Constant("TIMER", TimerType),
        Constant("TIMER_COMPLETE", TimerCompleteType),
        Declared(Method("updateAfterEvent", Ignore), "void", ""),
        Declared(Method("clone", [](Machine& m, const Value& self, Args) { return CloneEventWith(m, self, {}); }),
                 "flash.events::Event", ""),
        Declared(Method("toString", TimerEventToString), "String", ""),
    };
    registry.Add(std::move(e));
    // Lengths are the declared parameter counts: closure and delay for the schedulers, the id for
    // the clear functions.
    registry.Add(NativeFunction{"flash.utils::setTimeout", SetTimeout, 2});
    registry.Add(NativeFunction{"flash.utils::setInterval", SetInterval, 2});
    registry.Add(NativeFunction{"flash.utils::clearTimeout", ClearLater, 1});
    registry.Add(NativeFunction{"flash.utils::clearInterval", ClearLater, 1});
}

}  // namespace flash::avm2
