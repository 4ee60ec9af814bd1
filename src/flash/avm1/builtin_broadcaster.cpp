// AsBroadcaster: the listener lists behind Key, Mouse, Stage, Selection, MovieClipLoader and
// scripts' own event sources. An object it sets up keeps its listeners in _listeners and
// shares the three methods with AsBroadcaster itself.
#include "flash/avm1/script_builtins.h"

namespace flash {
namespace {

using namespace builtins;

// Returns the object's _listeners only when it is an array, so a missing or replaced list makes
// each of the three broadcaster methods return undefined without touching anything.
ScriptObject* ListenersOf(ActionInterpreter& vm, const Value& self) {
    ScriptObject* list = vm.FindObject(vm.Get(self, "_listeners"));
    return list && list->kind == ObjectKind::Array ? list : nullptr;
}

Value AddListener(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* list = ListenersOf(vm, c.self);
    if (!list) return Value{};
    // A listener added twice is listed once, at the end.
    std::erase_if(list->elements, [&](const Value& v) { return vm.StrictEquals(v, c.Arg(0)); });
    // The size check comes after the duplicate is removed, so re-adding a listener that is already
    // in a full list still succeeds; a genuinely new one past the limit aborts the script.
    if (list->elements.size() >= vm.Limits().arrayLength) throw ScriptAbort{};
    list->elements.push_back(c.Arg(0));
    return Value::Bool(true);
}

Value RemoveListener(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* list = ListenersOf(vm, c.self);
    if (!list) return Value{};
    // Only the first strictly equal entry is removed; the result is false when no entry matches.
    for (auto it = list->elements.begin(); it != list->elements.end(); ++it) {
        if (vm.StrictEquals(*it, c.Arg(0))) {
            list->elements.erase(it);
            return Value::Bool(true);
        }
    }
    return Value::Bool(false);
}

Value BroadcastMessage(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* list = ListenersOf(vm, c.self);
    if (!list) return Value{};
    // Listeners added or removed by a handler count from the next message on.
    std::vector<Value> listeners = list->elements;
    // With no listeners the result is undefined rather than true, and the event name is never
    // converted.
    if (listeners.empty()) return Value{};
    std::string event = vm.ToString(c.Arg(0));
    std::vector<Value> args;
    // Every argument after the event name is passed unchanged to each listener's handler.
    if (c.Count() > 1) args.assign(c.args.begin() + 1, c.args.end());
    for (const Value& listener : listeners) vm.CallMethod(listener, event, args);
    return Value::Bool(true);
}

Value Initialize(ActionInterpreter& vm, NativeCall& c) {
    InitializeBroadcaster(vm, c.Arg(0));
    return Value{};
}

// Called without new it returns undefined; with new it returns the new object unchanged.
Value BroadcasterConstructor(ActionInterpreter&, NativeCall& c) { return c.construct ? c.self : Value{}; }

// MovieClipLoader: its own first listener. Nothing is ever fetched, so every clip it is asked
// to load fails, and says so on the next frame.
Value LoaderConstructor(ActionInterpreter& vm, NativeCall& c) {
    if (!c.construct) return Value{};
    // Passing false gives the instance only its own empty _listeners; the three methods are
    // inherited from the MovieClipLoader prototype.
    InitializeBroadcaster(vm, c.self, false);
    // Listing the loader first means handlers such as onLoadError defined on the loader itself
    // receive its broadcasts.
    if (ScriptObject* list = ListenersOf(vm, c.self)) list->elements.push_back(c.self);
    return c.self;
}

Value LoadClip(ActionInterpreter& vm, NativeCall& c) {
    if (c.Count() < 2) return Value::Bool(false);
    IntervalTimer t;
    t.function = c.self;
    t.method = "broadcastMessage";
    // The second argument is the target clip and is passed back to the handlers.
    t.args = {Value::Str("onLoadError"), c.args[1], Value::Str("URLNotFound")};
    t.once = true;
    // Due at the current clock and fired once, so the failure is broadcast at the next timer pass
    // rather than during loadClip.
    t.due = vm.script().clock;
    t.id = vm.script().nextInterval++;
    // Once 1024 timers are pending the broadcast is not scheduled, yet true is still returned.
    if (vm.script().intervals.size() < 1024) vm.script().intervals.push_back(std::move(t));
    return Value::Bool(true);
}

Value Nothing(ActionInterpreter&, NativeCall&) { return Value{}; }

}  // namespace

void builtins::InitializeBroadcaster(ActionInterpreter& vm, const Value& target, bool methods) {
    ObjectId object = SelfObject(vm, target);
    ScriptObject* broadcaster = vm.script().heap.Find(vm.script().protos.broadcaster);
    // Nothing changes when the target is not an object or AsBroadcaster has not been installed
    // yet.
    if (!object || !broadcaster) return;
    if (methods) {
        for (const char* name : {"broadcastMessage", "addListener", "removeListener"}) {
            auto it = broadcaster->properties.find(name);
            if (it == broadcaster->properties.end()) continue;
            Property p;
            p.value = it->second.value;
            p.flags = Property::DontEnum;
            vm.Object(object).properties[name] = p;
        }
    }
    // Any earlier list is replaced, so initializing an object again drops its listeners.
    Property list;
    list.value = Value::Obj(vm.NewArray({}));
    list.flags = Property::DontEnum;
    vm.Object(object).properties["_listeners"] = list;
}

void builtins::InstallBroadcaster(ActionInterpreter& vm) {
    ObjectId ctor = Class(vm, "AsBroadcaster", BroadcasterConstructor, 0);
    vm.script().protos.broadcaster = ctor;
    Method(vm, ctor, "initialize", Initialize);
    Method(vm, ctor, "addListener", AddListener);
    Method(vm, ctor, "removeListener", RemoveListener);
    // These four methods must exist before the call below, which copies them onto the loader
    // prototype.
    Method(vm, ctor, "broadcastMessage", BroadcastMessage);

    ObjectId loader = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    Class(vm, "MovieClipLoader", LoaderConstructor, loader);
    InitializeBroadcaster(vm, Value::Obj(loader));
    // The prototype keeps the methods but loses its own list, so each instance gets a list from
    // its constructor instead of sharing one.
    vm.Object(loader).properties.erase(vm.Object(loader).properties.find("_listeners"));
    Method(vm, loader, "loadClip", LoadClip);
    for (const char* name : {"unloadClip", "getProgress"}) Method(vm, loader, name, Nothing);
}

}  // namespace flash
