/*
 * Builds the script world's starting objects: the Object and Function prototypes, the global
 * object, the Error class and the global functions, each native routine bound to a name through
 * the small helpers at the top, and then hands on to the other Install routines for the remaining
 * classes. InstallBuiltins must run first, because Class, FlashPackage and the natives read the
 * prototypes and the global object it records in the interpreter's script state. Each native
 * receives the interpreter and a NativeCall carrying self, args and construct, and it returns a
 * Value. The helpers also resolve a call's this to a heap object, read integer arguments within
 * bounds, and look up exported characters against the frames the main timeline has reached.
 */
#include "flash/avm1/script_builtins.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace flash {
namespace builtins {

// Below minVersion the name is not added to holder at all.
void Method(ActionInterpreter& vm, ObjectId holder, const char* name, NativeFunction fn, int minVersion) {
    if (vm.Version() >= minVersion) vm.NewNative(fn, holder, name);
}

// Constants are hidden from for-in and cannot be deleted. A second call with the same name
// replaces the earlier property, flags included.
void Constant(ActionInterpreter& vm, ObjectId holder, const char* name, const Value& value) {
    Property p;
    p.value = value;
    p.flags = Property::DontEnum | Property::DontDelete;
    vm.Object(holder).properties[name] = p;
}

// Links a constructor and its prototype both ways, through ctor.prototype and proto.constructor,
// both DontEnum. Without a proto, a fresh plain object inheriting Object.prototype is made.
// Without a holder, NewNative names the constructor on the global object.
ObjectId Class(ActionInterpreter& vm, const char* name, NativeFunction constructor, ObjectId proto,
               ObjectId holder) {
    ScriptState& s = vm.script();
    if (!proto) proto = vm.NewObject(ObjectKind::Plain, s.protos.object);
    ObjectId ctor = vm.NewNative(constructor, holder ? holder : s.global, name);
    Property p;
    p.value = Value::Obj(proto);
    p.flags = Property::DontEnum;
    vm.Object(ctor).properties["prototype"] = p;
    Property c;
    c.value = Value::Obj(ctor);
    c.flags = Property::DontEnum;
    vm.Object(proto).properties["constructor"] = c;
    return ctor;
}

// Returns _global.flash.<name>, creating either level as a constant plain object when it is not
// already an object. Several Install routines that ask for the same package therefore share one
// object.
ObjectId FlashPackage(ActionInterpreter& vm, const char* name) {
    ObjectId object = vm.script().protos.object;
    Value flash = vm.Get(Value::Obj(vm.script().global), "flash");
    ObjectId holder = vm.FindObject(flash) ? flash.object : 0;
    if (!holder) {
        holder = vm.NewObject(ObjectKind::Plain, object);
        Constant(vm, vm.script().global, "flash", Value::Obj(holder));
    }
    Value existing = vm.Get(Value::Obj(holder), name);
    if (vm.FindObject(existing)) return existing.object;
    ObjectId package = vm.NewObject(ObjectKind::Plain, object);
    Constant(vm, holder, name, Value::Obj(package));
    return package;
}

// Resolves this to the object whose properties a method should touch. An object counts only while
// it is still on the heap, and a clip goes through its variables' object. Anything else gives 0,
// which callers treat as failure.
ObjectId SelfObject(ActionInterpreter& vm, const Value& self) {
    if (self.kind == Value::Object) return vm.script().heap.Find(self.object) ? self.object : 0;
    if (self.kind == Value::Clip) return vm.ClipObject(self);
    return 0;
}

int64_t IntArg(ActionInterpreter& vm, NativeCall& call, size_t i, int64_t fallback) {
    if (i >= call.Count() || call.args[i].IsUndefined()) return fallback;
    double d = vm.ToNumber(call.args[i]);
    if (std::isnan(d)) return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(d), -9.0e15, 9.0e15));
}

// An exact match is tried first, then a loose SameName scan. When several names match loosely, the
// last one in map order wins.
std::optional<uint16_t> ExportedCharacter(ActionInterpreter& vm, const std::string& linkage) {
    const auto& exports = vm.movie().exports;
    auto it = exports.find(linkage);
    if (it == exports.end()) {
        for (auto e = exports.begin(); e != exports.end(); ++e)
            if (SameName(e->first, linkage, true)) it = e;
    }
    if (it == exports.end()) return std::nullopt;
    // A name exported in a frame the main timeline has not reached yet is not known yet.
    auto frame = vm.movie().exportFrames.find(it->first);
    if (frame != vm.movie().exportFrames.end()) {
        ScriptState* s = ScriptStateOf(vm.state());
        // rootFrameReached only grows and keeps the furthest frame seen, so a linkage found once
        // stays found if the root goes back. For example, exported at frame 5 with the root now at
        // 3 after reaching 7: reached is 7 and the character is returned.
        uint32_t reached = std::max(vm.state().root.frame, s ? s->rootFrameReached : 0);
        if (s) s->rootFrameReached = reached;
        if (frame->second > reached) return std::nullopt;
    }
    return it->second;
}

}  // namespace builtins

namespace {

using namespace builtins;

// Object

Value ObjectConstructor(ActionInterpreter& vm, NativeCall& c) {
    // A non-nullish first argument is converted and returned even under new, so new Object(5)
    // yields the wrapper rather than the prepared this. Without one, new keeps its own object and
    // a plain call makes a fresh one.
    if (c.Count() > 0 && !c.args[0].IsNullish()) return vm.ToObject(c.args[0]);
    if (c.construct) return c.self;
    return Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
}

Value ObjectToString(ActionInterpreter&, NativeCall&) { return Value::Str("[object Object]"); }

// Number, string and boolean wrappers give their primitive; any other this, clip or object, comes
// back unchanged.
Value ObjectValueOf(ActionInterpreter& vm, NativeCall& c) {
    if (ScriptObject* o = vm.FindObject(c.self)) {
        if (o->kind == ObjectKind::Number || o->kind == ObjectKind::String || o->kind == ObjectKind::Boolean)
            return o->primitive;
    }
    return c.self;
}

// Clips defer to Has. For arrays, length and every filled index count as own but holes do not:
// with elements [1, hole], "0" is true and "1" false. Otherwise only the own property map is
// checked, with no prototype walk.
Value HasOwnProperty(ActionInterpreter& vm, NativeCall& c) {
    if (c.Count() == 0) return Value::Bool(false);
    std::string name = vm.ToString(c.Arg(0));
    if (c.self.kind == Value::Clip) return Value::Bool(vm.Has(c.self, name));
    ScriptObject* o = vm.FindObject(c.self);
    if (!o) return Value::Bool(false);
    if (o->kind == ObjectKind::Array && name == "length") return Value::Bool(true);
    if (o->kind == ObjectKind::Array)
        if (auto index = ElementIndex(name); index && *index < o->elements.size() && !IsHole(o->elements[*index]))
            return Value::Bool(true);
    if (name == "__proto__" && o->proto) return Value::Bool(true);  // every object's own link
    return Value::Bool(o->properties.count(name) > 0);
}

// Only the own property map is consulted, so array elements and inherited names answer false.
Value IsPropertyEnumerable(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* o = vm.FindObject(c.self);
    if (!o) return Value::Bool(false);
    auto it = o->properties.find(vm.ToString(c.Arg(0)));
    return Value::Bool(it != o->properties.end() && !(it->second.flags & Property::DontEnum));
}

// The walk starts at the argument's prototype, not the argument itself, so x.isPrototypeOf(x) is
// false. The 256-hop limit ends cyclic or very deep chains with false.
Value IsPrototypeOf(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* o = vm.FindObject(c.Arg(0));
    if (c.self.kind != Value::Object || !o) return Value::Bool(false);
    ObjectId current = o->proto;
    for (int hops = 0; current && hops < 256; ++hops) {
        if (current == c.self.object) return Value::Bool(true);
        ScriptObject* p = vm.script().heap.Find(current);
        current = p ? p->proto : 0;
    }
    return Value::Bool(false);
}

// Only getter and setter are written; the property's stored value and flags stay as they were. A
// null or other non-object setter leaves setter 0.
Value AddProperty(ActionInterpreter& vm, NativeCall& c) {
    std::string name = vm.ToString(c.Arg(0));
    ScriptObject* getter = vm.FindObject(c.Arg(1));
    // The setter must be given: a function, or null for a read-only property.
    if (name.empty() || !getter || c.Arg(2).IsUndefined()) return Value::Bool(false);
    ObjectId self = SelfObject(vm, c.self);
    if (!self) return Value::Bool(false);
    Property& p = vm.Object(self).properties[name];
    p.getter = c.Arg(1).object;
    p.setter = vm.FindObject(c.Arg(2)) ? c.Arg(2).object : 0;
    return Value::Bool(true);
}

// Any watch whose name SameName matches under the heap's case rule is dropped first, so a name
// holds at most one watch. The third argument is stored alongside the callback. A list already
// holding 1024 watches refuses the new one.
Value Watch(ActionInterpreter& vm, NativeCall& c) {
    const ScriptObject* f = vm.FindObject(c.Arg(1));
    if (c.Count() < 2 || !f || (f->kind != ObjectKind::Function && f->kind != ObjectKind::Native))
        return Value::Bool(false);
    ObjectId self = SelfObject(vm, c.self);
    if (!self) return Value::Bool(false);
    std::string name = vm.ToString(c.Arg(0));
    auto& watches = vm.Object(self).watches;
    std::erase_if(watches, [&](const PropertyWatch& w) { return SameName(w.name, name, vm.script().heap.IgnoreCase()); });
    if (watches.size() >= 1024) return Value::Bool(false);
    watches.push_back({name, c.Arg(1).object, c.Arg(2)});
    return Value::Bool(true);
}

// Names are matched the same way as in Watch; the result is true only if something was removed.
Value Unwatch(ActionInterpreter& vm, NativeCall& c) {
    ObjectId self = SelfObject(vm, c.self);
    if (!self || c.Count() == 0) return Value::Bool(false);
    std::string name = vm.ToString(c.Arg(0));
    size_t removed = std::erase_if(vm.Object(self).watches, [&](const PropertyWatch& w) {
        return SameName(w.name, name, vm.script().heap.IgnoreCase());
    });
    return Value::Bool(removed > 0);
}

// Binds a symbol name to a constructor in the class table; null or undefined unbinds it. Any other
// non-function is refused and leaves the table unchanged.
Value RegisterClass(ActionInterpreter& vm, NativeCall& c) {
    if (c.Count() < 2) return Value::Bool(false);
    std::string name = vm.ToString(c.Arg(0));
    const ScriptObject* ctor = vm.FindObject(c.Arg(1));
    bool function = ctor && (ctor->kind == ObjectKind::Function || ctor->kind == ObjectKind::Native);
    if (!function && !c.Arg(1).IsNullish()) return Value::Bool(false);
    if (function) vm.script().classes[name] = c.Arg(1).object;
    else vm.script().classes.erase(name);
    return Value::Bool(true);
}

// Function

// this for call and apply: a primitive is wrapped; nothing, or what cannot be wrapped,
// stands for _global.
Value CallThis(ActionInterpreter& vm, const Value& given) {
    // For example, call(5) runs with the object made from 5, while call(null) or a value ToObject
    // leaves nullish runs with _global.
    Value self = given.IsNullish() ? Value{} : vm.ToObject(given);
    return self.IsNullish() ? Value::Obj(vm.script().global) : self;
}

// c.self is the function being invoked; arguments after the first are passed on in order.
Value FunctionCall(ActionInterpreter& vm, NativeCall& c) {
    std::vector<Value> args;
    if (c.Count() > 1) args.assign(c.args.begin() + 1, c.args.end());
    return vm.Call(c.self, CallThis(vm, c.Arg(0)), std::move(args));
}

// Only a real array's elements are spread, each read through Filled. A missing or non-array second
// argument passes no arguments.
Value FunctionApply(ActionInterpreter& vm, NativeCall& c) {
    std::vector<Value> args;
    if (ScriptObject* list = vm.FindObject(c.Arg(1)))
        if (list->kind == ObjectKind::Array)
            for (const Value& v : list->elements) args.push_back(Filled(v));
    return vm.Call(c.self, CallThis(vm, c.Arg(0)), std::move(args));
}

// Function(x) answers x itself; Function() a bare object, without a prototype.
Value FunctionConstructor(ActionInterpreter& vm, NativeCall& c) {
    if (c.Count() > 0) return c.args[0];
    if (c.construct) return c.self;
    return Value::Obj(vm.NewObject(ObjectKind::Plain, 0));
}

// Globals

Value Nothing(ActionInterpreter&, NativeCall&) { return Value{}; }

Value ParseInt(ActionInterpreter& vm, NativeCall& c) {
    if (c.Count() == 0) return Value{};
    // A radix given must be 2 to 36 (undefined is no radix either); none reads the prefix.
    int radix = 0;
    if (c.Count() > 1) {
        double r = std::trunc(vm.ToNumber(c.args[1]));
        // The negated test also rejects NaN, so parseInt("10", 37) and parseInt("10", undefined)
        // give NaN without reading the string. parseInt("ff", 16) passes radix 16.
        if (!(r >= 2 && r <= 36)) return Value::Num(std::nan(""));
        radix = static_cast<int>(r);
    }
    return Value::Num(ParseIntPrefix(vm.ToString(c.Arg(0)), radix));
}

Value ParseFloat(ActionInterpreter& vm, NativeCall& c) { return Value::Num(ParseFloatPrefix(vm.ToString(c.Arg(0)))); }

// isNaN and isFinite read nothing and "" as NaN in every version.
double NumberArg(ActionInterpreter& vm, const Value& v) {
    // Any other value follows ToNumber.
    if (v.IsNullish() || (v.kind == Value::String && v.text.empty())) return std::nan("");
    return vm.ToNumber(v);
}

Value IsNaN(ActionInterpreter& vm, NativeCall& c) { return Value::Bool(std::isnan(NumberArg(vm, c.Arg(0)))); }

Value IsFinite(ActionInterpreter& vm, NativeCall& c) { return Value::Bool(std::isfinite(NumberArg(vm, c.Arg(0)))); }

// Keeps letters and digits and turns every other byte into %XX with upper-case hex. For example,
// "a b" becomes "a%20b" and "a-b" becomes "a%2Db".
Value Escape(ActionInterpreter& vm, NativeCall& c) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char ch : vm.ToString(c.Arg(0))) {
        if (std::isalnum(ch)) {
            out.push_back(static_cast<char>(ch));
        } else {
            out.push_back('%');
            out.push_back(hex[ch >> 4]);
            out.push_back(hex[ch & 15]);
        }
    }
    return vm.MakeString(std::move(out));
}

Value Unescape(ActionInterpreter& vm, NativeCall& c) {
    std::string s = vm.ToString(c.Arg(0));
    std::string out;
    // Gives a hex digit's value in either case, or -1; ch | 32 maps A–F onto a–f.
    auto digit = [](char ch) { return ch >= '0' && ch <= '9' ? ch - '0' : (ch | 32) >= 'a' && (ch | 32) <= 'f' ? (ch | 32) - 'a' + 10 : -1; };
    for (size_t i = 0; i < s.size(); ++i) {
        // A % needs two hex characters after it: "%41" becomes "A", while a trailing "%4" or "%zz"
        // is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size() && digit(s[i + 1]) >= 0 && digit(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(digit(s[i + 1]) * 16 + digit(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return Value::Str(std::move(out));
}

// The playback clock in milliseconds, floored to a whole number.
Value GetTimer(ActionInterpreter& vm, NativeCall&) { return Value::Num(std::floor(vm.script().clock)); }

Value GetVersion(ActionInterpreter&, NativeCall&) { return Value::Str("LNX 10,0,0,0"); }

// setInterval(function, ms, args...) or setInterval(object, "method", ms, args...).
Value AddTimer(ActionInterpreter& vm, NativeCall& c, bool once) {
    IntervalTimer t;
    size_t next = 1;
    ScriptObject* f = vm.FindObject(c.Arg(0));
    bool function = f && (f->kind == ObjectKind::Function || f->kind == ObjectKind::Native);
    // A function and a period, or an object, a method's name and a period; anything else
    // sets nothing going.
    if (function ? c.Count() < 2 : !(c.Arg(0).IsObjectLike() && c.Count() >= 3 && c.args[1].kind == Value::String))
        return Value{};
    t.function = c.Arg(0);
    if (!function) {
        t.method = c.args[1].text;
        next = 2;
    }
    double ms = vm.ToNumber(c.Arg(next));
    // NaN or infinite periods count as 0, so the 10 ms floor makes them fire every 10 ms.
    if (!std::isfinite(ms)) ms = 0;
    // Timers fire from the playback clock; a period under 10 ms is taken as 10.
    t.period = std::max(ms, 10.0);
    // The first firing is one period after the current clock, never at once.
    t.due = vm.script().clock + t.period;
    if (c.Count() > next + 1) t.args.assign(c.args.begin() + static_cast<long>(next) + 1, c.args.end());
    t.once = once;
    t.id = vm.script().nextInterval++;
    // At most 1024 timers are kept; beyond that nothing is scheduled and undefined is returned.
    if (vm.script().intervals.size() >= 1024) return Value{};
    vm.script().intervals.push_back(std::move(t));
    // This id is what clearInterval and clearTimeout compare against.
    return Value::Num(vm.script().intervals.back().id);
}

Value SetInterval(ActionInterpreter& vm, NativeCall& c) { return AddTimer(vm, c, false); }
Value SetTimeout(ActionInterpreter& vm, NativeCall& c) { return AddTimer(vm, c, true); }

// Removes every timer with that id, from either setInterval or setTimeout; an unknown id changes
// nothing.
Value ClearInterval(ActionInterpreter& vm, NativeCall& c) {
    double id = vm.ToNumber(c.Arg(0));
    auto& list = vm.script().intervals;
    std::erase_if(list, [&](const IntervalTimer& t) { return t.id == id; });
    return Value{};
}

// ASSetPropFlags(object, names, set, clear) accepts names as null for every property, an array of
// names, or a comma-separated string.
Value SetPropFlags(ActionInterpreter& vm, NativeCall& c) {
    // A clip's variables are the members of its object.
    auto target = [&]() -> ScriptObject* {
        const Value& v = c.Arg(0);
        return v.kind == Value::Clip ? vm.FindObject(Value::Obj(vm.ClipObject(v))) : vm.FindObject(v);
    };
    ScriptObject* o = target();
    if (!o) return Value{};
    // The flags are read before the names, as the reference player does.
    int64_t set = IntArg(vm, c, 2, 0), clear = IntArg(vm, c, 3, 0);
    std::vector<std::string> names;
    const bool all = c.Arg(1).kind == Value::Null;
    if (ScriptObject* a = vm.FindObject(c.Arg(1)); a && a->kind == ObjectKind::Array) {
        std::vector<Value> elements = a->elements;
        for (const Value& v : elements) names.push_back(vm.ToString(v));
    } else if (!all) {
        std::string list = vm.ToString(c.Arg(1));
        size_t start = 0;
        // Empty pieces are kept: "a,,b" gives a, "" and b, and "" gives a single empty name.
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    // The target is looked up again after the names are converted, so no pointer taken before the
    // conversions is used.
    o = target();
    if (!o) return Value{};
    // Each flag word becomes (old & ~clear) | set. For example, flags 7 with clear 1 and set 8
    // gives (7 & ~1) | 8 = 14.
    auto apply = [&](Property& p) { p.flags = static_cast<uint16_t>((p.flags & ~clear) | set); };
    // Element flags sit in a vector beside the elements and grow on demand. Holes and indexes past
    // the end are skipped.
    auto applyElement = [&](size_t i) {
        if (i >= o->elements.size() || IsHole(o->elements[i])) return;
        if (o->elementFlags.size() <= i) o->elementFlags.resize(i + 1);
        o->elementFlags[i] = static_cast<uint16_t>((o->elementFlags[i] & ~clear) | set);
    };
    if (all) {
        for (auto& [name, p] : o->properties) apply(p);
        if (o->kind == ObjectKind::Array)
            for (size_t i = 0; i < o->elements.size(); ++i) applyElement(i);
    } else {
        for (const std::string& name : names) {
            // An index-like name on an array updates both the element's flags and any property of
            // the same name.
            if (o->kind == ObjectKind::Array)
                if (auto index = ElementIndex(name)) applyElement(*index);
            auto it = o->properties.find(name);
            if (it != o->properties.end()) apply(it->second);
        }
    }
    return Value{};
}

// The global trace is bound to Nothing, so this printer is reached only through ASnative(100, 4).
Value TraceFunction(ActionInterpreter& vm, NativeCall& c) {
    vm.Print(c.Arg(0));
    return Value{};
}

// ASnative(table, index): the player's own functions by number. Only the global
// functions' table is known here.
Value AsNative(ActionInterpreter& vm, NativeCall& c) {
    // For example, ASnative(100, 2) returns a new native wrapping ParseInt. Any other table, an
    // index outside 0–4, or a count other than two gives undefined.
    if (c.Count() != 2) return Value{};
    double table = vm.ToNumber(c.args[0]);
    int32_t index = ToInt32(vm.ToNumber(c.args[1]));
    static constexpr NativeFunction globals[] = {Escape, Unescape, ParseInt, ParseFloat, TraceFunction};
    if (table == 100 && index >= 0 && size_t(index) < std::size(globals)) return Value::Obj(vm.NewNative(globals[index]));
    return Value{};
}

// Without new, a fresh object inheriting Error.prototype is built. message is set only when the
// first argument is given; otherwise the prototype's "Error" shows through.
Value ErrorConstructor(ActionInterpreter& vm, NativeCall& c) {
    Value self = c.construct ? c.self : Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.error));
    if (!c.Arg(0).IsUndefined()) vm.Set(self, "message", c.Arg(0));
    return self;
}

// message is read through the prototype chain, so a bare Error gives "Error".
Value ErrorToString(ActionInterpreter& vm, NativeCall& c) { return Value::Str(vm.ToString(vm.Get(c.self, "message"))); }

}  // namespace

// Order matters: Object.prototype, Function.prototype and _global must exist before any Class or
// Method call. Class names constructors on the global object by default, and new prototypes
// inherit p.object.
void InstallBuiltins(ActionInterpreter& vm) {
    ScriptState& s = vm.script();
    Prototypes& p = s.protos;
    p.object = vm.NewObject(ObjectKind::Plain, 0);
    p.function = vm.NewObject(ObjectKind::Plain, p.object);
    // The global object has no prototype: with nothing to convert it by, it equals undefined.
    s.global = vm.NewObject(ObjectKind::Plain, 0);

    ObjectId object = Class(vm, "Object", ObjectConstructor, p.object);
    Method(vm, p.object, "toString", ObjectToString);
    Method(vm, p.object, "toLocaleString", ObjectToString);
    Method(vm, p.object, "valueOf", ObjectValueOf);
    Method(vm, p.object, "hasOwnProperty", HasOwnProperty);
    Method(vm, p.object, "isPropertyEnumerable", IsPropertyEnumerable);
    Method(vm, p.object, "isPrototypeOf", IsPrototypeOf);
    Method(vm, p.object, "addProperty", AddProperty);
    Method(vm, p.object, "watch", Watch);
    Method(vm, p.object, "unwatch", Unwatch);
    // registerClass sits on the Object constructor itself, not on its prototype.
    Method(vm, object, "registerClass", RegisterClass);

    Class(vm, "Function", FunctionConstructor, p.function);
    Method(vm, p.function, "call", FunctionCall);
    Method(vm, p.function, "apply", FunctionApply);

    p.error = vm.NewObject(ObjectKind::Plain, p.object);
    Class(vm, "Error", ErrorConstructor, p.error);
    Method(vm, p.error, "toString", ErrorToString);
    // These defaults on the prototype are what an Error constructed without a message reads.
    vm.Set(Value::Obj(p.error), "message", Value::Str("Error"));
    vm.Set(Value::Obj(p.error), "name", Value::Str("Error"));

    ObjectId g = s.global;
    // Global trace prints nothing.
    Method(vm, g, "trace", Nothing);
    Method(vm, g, "parseInt", ParseInt);
    Method(vm, g, "parseFloat", ParseFloat);
    Method(vm, g, "isNaN", IsNaN);
    Method(vm, g, "isFinite", IsFinite);
    Method(vm, g, "escape", Escape);
    Method(vm, g, "unescape", Unescape);
    Method(vm, g, "getTimer", GetTimer);
    Method(vm, g, "getVersion", GetVersion);
    Method(vm, g, "setInterval", SetInterval);
    Method(vm, g, "clearInterval", ClearInterval);
    Method(vm, g, "setTimeout", SetTimeout);
    // clearTimeout shares ClearInterval because both kinds of timer live in one list with ids from
    // one counter.
    Method(vm, g, "clearTimeout", ClearInterval);
    Method(vm, g, "ASSetPropFlags", SetPropFlags);
    Method(vm, g, "ASnative", AsNative);
    Method(vm, g, "updateAfterEvent", Nothing);
    // Nothing a movie names is fetched, printed or handed to the host.
    for (const char* name : {"fscommand", "getURL", "loadMovie", "loadMovieNum", "loadVariables",
                             "loadVariablesNum", "unloadMovieNum", "print", "printAsBitmap", "printNum",
                             "showRedrawRegions"})
        Method(vm, g, name, Nothing);
    if (vm.Version() >= 5) {  // the first scripting version knows neither
        Constant(vm, g, "NaN", Value::Num(std::nan("")));
        Constant(vm, g, "Infinity", Value::Num(HUGE_VAL));
    }
    // The reference player's global object holds an o that is null.
    Constant(vm, g, "o", Value::NullValue());

    // The remaining classes are installed only after Object, Function, Error and the global object
    // exist, in this order.
    InstallArray(vm);
    InstallStringNumberBoolean(vm);
    InstallMathDate(vm);
    InstallMovieClip(vm);
    InstallDrawing(vm);
    InstallFilters(vm);
    InstallBitmapData(vm);
    InstallTextField(vm);
    InstallBroadcaster(vm);
    InstallXml(vm);
    InstallStandIns(vm);
    InstallInput(vm);
}

}  // namespace flash
