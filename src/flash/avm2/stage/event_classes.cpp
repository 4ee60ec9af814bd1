// EventDispatcher and Event: listeners by type with capture and priority, dispatch
// through the display list, and the Event object scripts see.
#include <algorithm>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Allocation hook for EventDispatcher, registered below as `d.alloc`. It builds the native object
// from the class's instance traits and prototype, so script subclasses get the same native
// storage.
Object* AllocateDispatcher(Machine& m, ClassObject* cls) {
    return new EventDispatcherObject(m, cls->instanceTraits(), cls->prototype());
}

// Gets `self` as an `EventDispatcherObject` through `m.This`, passing "EventDispatcher" as the
// class name for that check. Every dispatcher method below starts with it.
EventDispatcherObject* Dispatcher(Machine& m, const Value& self) {
    return m.This<EventDispatcherObject>(self, "EventDispatcher");
}

// The optional constructor argument becomes the dispatch target only when it is an object. With no
// argument, or a non-object one, `target` keeps whatever value allocation gave it.
Value ConstructDispatcher(Machine& m, const Value& self, Args args) {
    EventDispatcherObject* d = Dispatcher(m, self);
    if (args.size() > 0 && args[0].IsObject()) d->target = args[0];
    return Value();
}

// Arguments are (type, listener, useCapture, priority, and a fifth that is never read).
Value AddEventListener(Machine& m, const Value& self, Args args) {
    EventDispatcherObject* d = Dispatcher(m, self);
    // A null or undefined listener gets error 2007 before the callable check, so it never reaches
    // the 1034 type-mismatch error.
    if (args[1].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"listener"});
    if (!args[1].IsObject() || !args[1].AsObject()->IsCallable())
        m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[1]), u"Function"});
    std::u16string type = Text(m, args[0]);
    bool capture = Machine::ToBoolean(args[2]);
    int32_t priority = m.ToInt32(args[3]);
    // `operator[]` creates an empty list for a new type. The listener is always inserted into it
    // before the method returns, so no empty list is left behind.
    auto& list = d->listeners[type];
    // The same function for the same phase is listed once.
    for (const auto& l : list)
        if (l.capture == capture && m.StrictEquals(l.function, args[1])) return Value();
    // Each listener stores its function, phase, priority and a sequence number taken from the
    // stage binding's shared counter, so the numbers increase across all dispatchers.
    EventDispatcherObject::Listener l{args[1], capture, priority, StageBinding::Of(m).NextListenerOrder()};
    // Higher priorities first; equal ones in the order they were added.
    auto at = std::find_if(list.begin(), list.end(), [&](const auto& x) { return x.priority < priority; });
    // Example: the priorities are [5, 0, 0]. A new priority-0 listener finds no entry below 0 and
    // goes at the end, after both zeros. A priority-3 listener stops at the first 0 and gives [5,
    // 3, 0, 0].
    list.insert(at, l);
    // Only reached when something was actually added. A duplicate returns earlier, without telling
    // the stage binding.
    StageBinding::Of(m).ListenersChanged(d);
    return Value();
}

// Only the listener registered for the same phase is removed. Removing with useCapture false
// leaves the capture-phase registration of the same function in place.
Value RemoveEventListener(Machine& m, const Value& self, Args args) {
    EventDispatcherObject* d = Dispatcher(m, self);
    auto it = d->listeners.find(Text(m, args[0]));
    if (it == d->listeners.end()) return Value();
    bool capture = Machine::ToBoolean(args[2]);
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& l) { return l.capture == capture && m.StrictEquals(l.function, args[1]); }),
               list.end());
    // The map entry is dropped once its list is empty. `hasEventListener` and `willTrigger` test
    // only whether the key exists, so an empty list would still count as a listener.
    if (list.empty()) d->listeners.erase(it);
    // The binding is notified whenever the type existed, even if no listener matched.
    StageBinding::Of(m).ListenersChanged(d);
    return Value();
}

// Looks at this dispatcher's own map only. Ancestors on the display list are covered by
// `willTrigger`.
Value HasEventListener(Machine& m, const Value& self, Args args) {
    EventDispatcherObject* d = Dispatcher(m, self);
    return Value::Bool(d->listeners.count(Text(m, args[0])) > 0);
}

// The dispatcher's own toString hands over to whatever Object.prototype.toString is now.
Value DispatcherToString(Machine& m, const Value& self, Args) {
    // The method is looked up at call time, so a script that has replaced
    // `Object.prototype.toString` gets its own version here.
    Value f = m.Get(Value::Obj(m.objectPrototype()), "toString");
    return m.Call(f, self, Args());
}

// Answers true if this object, or any display-list ancestor, has a listener list for the type,
// whatever its phase.
Value WillTrigger(Machine& m, const Value& self, Args args) {
    EventDispatcherObject* d = Dispatcher(m, self);
    std::u16string type = Text(m, args[0]);
    if (d->listeners.count(type)) return Value::Bool(true);
    // Ancestors on the display list hear bubbling and capturing events too.
    if (auto* o = dynamic_cast<DisplayObjectObject*>(d)) {
        StageBinding& b = StageBinding::Of(m);
        flash::DisplayObject* n = b.NodeOf(o);
        // The walk checks at most 64 ancestors and stops early at the root, where the parent is
        // null.
        for (int i = 0; n && i < 64; ++i) {
            n = b.ParentOf(*n);
            if (n && b.ObjectOf(*n)->listeners.count(type)) return Value::Bool(true);
        }
    }
    return Value::Bool(false);
}

// Accepts only an object whose native part is an `EventObject`. Anything else raises TypeError
// 1034 naming the value and `flash.events.Event`.
EventObject* EventArg(Machine& m, const Value& v) {
    auto* e = v.IsObject() ? dynamic_cast<EventObject*>(v.AsObject()) : nullptr;
    if (!e) m.Throw(ErrorType::TypeError, 1034, {m.Describe(v), u"flash.events.Event"});
    return e;
}

Value DispatchEvent(Machine& m, const Value& self, Args args) {
    EventDispatcherObject* d = Dispatcher(m, self);
    // Null or undefined gets error 2007 before `EventArg` could report the 1034 type mismatch.
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"event"});
    Value ev = args[0];
    // An event dispatched before is dispatched as its clone.
    if (!EventArg(m, ev)->target.IsNullish()) ev = m.CallMethod(ev, "clone", Args());
    EventObject* e = EventArg(m, ev);
    // The stage binding carries out the dispatch, and its boolean becomes `dispatchEvent`'s
    // result.
    return Value::Bool(StageBinding::Of(m).Dispatch(d, e));
}

// --- Event ---

Object* AllocateEvent(Machine& m, ClassObject* cls) { return new EventObject(m, cls->instanceTraits(), cls->prototype()); }

EventObject* Self(Machine& m, const Value& self) { return m.This<EventObject>(self, "Event"); }

// With no arguments the type is the machine's empty name. Otherwise the first argument is
// converted to a string, and `bubbles` and `cancelable` go through `ToBoolean`.
Value ConstructEvent(Machine& m, const Value& self, Args args) {
    EventObject* e = Self(m, self);
    e->type = args.size() ? Value::Str(m.ToString(args[0])) : Value::Str(m.names().empty);
    e->bubbles = Machine::ToBoolean(args[1]);
    e->cancelable = Machine::ToBoolean(args[2]);
    return Value();
}

Value Type(Machine& m, const Value& self, Args) { return Self(m, self)->type; }
Value Bubbles(Machine& m, const Value& self, Args) { return Value::Bool(Self(m, self)->bubbles); }
Value Cancelable(Machine& m, const Value& self, Args) { return Value::Bool(Self(m, self)->cancelable); }
// An event that has not been dispatched keeps `target` undefined, which the getter reports as
// null. `currentTarget` below follows the same rule.
Value Target(Machine& m, const Value& self, Args) {
    EventObject* e = Self(m, self);
    return e->target.IsUndefined() ? Value::Null() : e->target;
}
Value CurrentTarget(Machine& m, const Value& self, Args) {
    EventObject* e = Self(m, self);
    return e->currentTarget.IsUndefined() ? Value::Null() : e->currentTarget;
}
Value Phase(Machine& m, const Value& self, Args) { return Value::UInt(Self(m, self)->phase); }
Value StopPropagation(Machine& m, const Value& self, Args) {
    Self(m, self)->stopped = true;
    return Value();
}
// Sets both flags, so any check that reads only `stopped` also sees the event as stopped.
Value StopImmediatePropagation(Machine& m, const Value& self, Args) {
    EventObject* e = Self(m, self);
    e->stopped = e->stoppedNow = true;
    return Value();
}
Value PreventDefault(Machine& m, const Value& self, Args) {
    EventObject* e = Self(m, self);
    // On an event that is not cancelable this does nothing, and `isDefaultPrevented` keeps
    // returning false.
    if (e->cancelable) e->defaultPrevented = true;
    return Value();
}
Value IsDefaultPrevented(Machine& m, const Value& self, Args) { return Value::Bool(Self(m, self)->defaultPrevented); }

// Copies only type, bubbles and cancelable into the new event's constructor.
Value Clone(Machine& m, const Value& self, Args) {
    EventObject* e = Self(m, self);
    Value args[3] = {e->type, Value::Bool(e->bubbles), Value::Bool(e->cancelable)};
    // The built-in clone knows only the built-in classes: a subclass that does not override
    // it gets a copy of its nearest built-in ancestor.
    ClassObject* cls = e->classObject();
    while (cls && !cls->native && cls->base()) cls = cls->base();
    // The walk stops at the first native class, or at a class with no base. For example, a script
    // class extending TextEvent that does not override `clone` stops at TextEvent. That is then
    // constructed with just these three arguments, so it gets its default `text`.
    return m.Construct(Value::Obj(cls), Args(args, 3));
}

}  // namespace

// Shared by the subclass clones. Each named field is read from `self` by property name and
// appended in list order after type, bubbles and cancelable. So the list must follow the
// constructor's parameter order: {"text", "errorID"} builds (type, bubbles, cancelable, text,
// errorID).
Value CloneEventWith(Machine& m, const Value& self, std::initializer_list<const char*> fields) {
    EventObject* e = m.This<EventObject>(self, "Event");
    std::vector<Value> args = {e->type, Value::Bool(e->bubbles), Value::Bool(e->cancelable)};
    for (const char* f : fields) args.push_back(m.Get(self, f));
    // As Event's own: a subclass that does not override clone gets its nearest built-in class.
    ClassObject* cls = e->classObject();
    while (cls && !cls->native && cls->base()) cls = cls->base();
    return m.Construct(Value::Obj(cls), Args(args));
}

namespace {

// [ClassName type="..." bubbles=false ...] with the named properties.
Value FormatToString(Machine& m, const Value& self, Args args) {
    // `args[0]` is the class label, and each later argument names a property to print. For
    // example, ("Event", "type", "bubbles") on an enterFrame event gives `[Event type="enterFrame"
    // bubbles=false]`.
    std::u16string out = u"[" + Text(m, args[0]);
    for (size_t i = 1; i < args.size(); ++i) {
        StringRef name = m.ToString(args[i]);
        Value v = m.Get(self, name.get());
        out += u" " + name->text() + u"=";
        // Only string values are quoted. Every other value, null included, goes through
        // `ToString`.
        out += v.IsString() ? u"\"" + v.AsString()->text() + u"\"" : m.ToString(v)->text();
    }
    out += u"]";
    return Str(m, std::move(out));
}

// Prints the four base properties. Subclasses that add fields register their own `toString` with
// longer lists.
Value ToStringMethod(Machine& m, const Value& self, Args) {
    Value args[5] = {Ascii(m, "Event"), Ascii(m, "type"), Ascii(m, "bubbles"), Ascii(m, "cancelable"),
                     Ascii(m, "eventPhase")};
    return FormatToString(m, self, Args(args, 5));
}

struct EventConstant {
    const char* name;
    const char* value;
};
// Each row's position is used as a template argument by `EventType` and `AddConstants`. Adding a
// row adds a static constant to Event without any other change.
constexpr EventConstant kEventTypes[] = {
    {"ACTIVATE", "activate"}, {"ADDED", "added"}, {"ADDED_TO_STAGE", "addedToStage"}, {"BROWSER_ZOOM_CHANGE", "browserZoomChange"}, {"CANCEL", "cancel"},
    {"CHANGE", "change"}, {"CLEAR", "clear"}, {"CLOSE", "close"}, {"COMPLETE", "complete"}, {"CONNECT", "connect"},
    {"CONTEXT3D_CREATE", "context3DCreate"},
    {"COPY", "copy"}, {"CUT", "cut"}, {"DEACTIVATE", "deactivate"}, {"ENTER_FRAME", "enterFrame"},
    {"EXIT_FRAME", "exitFrame"}, {"FRAME_CONSTRUCTED", "frameConstructed"}, {"FRAME_LABEL", "frameLabel"}, {"FULLSCREEN", "fullScreen"},
    {"ID3", "id3"}, {"INIT", "init"}, {"MOUSE_LEAVE", "mouseLeave"}, {"OPEN", "open"}, {"PASTE", "paste"},
    {"REMOVED", "removed"}, {"REMOVED_FROM_STAGE", "removedFromStage"}, {"RENDER", "render"},
    {"RESIZE", "resize"}, {"SCROLL", "scroll"}, {"SELECT", "select"}, {"SELECT_ALL", "selectAll"},
    {"SOUND_COMPLETE", "soundComplete"}, {"TAB_CHILDREN_CHANGE", "tabChildrenChange"},
    {"TAB_ENABLED_CHANGE", "tabEnabledChange"}, {"TAB_INDEX_CHANGE", "tabIndexChange"}, {"TEXT_INTERACTION_MODE_CHANGE", "textInteractionModeChange"},
    {"TEXTURE_READY", "textureReady"}, {"UNLOAD", "unload"},
};

// TextEvent(type, bubbles, cancelable, text) and ErrorEvent(..., text, id).
Value ConstructTextEvent(Machine& m, const Value& self, Args args) {
    // Runs the base Event constructor first. It then writes `text` with `Set`, which goes through
    // the property declared on TextEvent. With three or fewer arguments, text is the empty string.
    ConstructEvent(m, self, args);
    m.Set(self, "text", args.size() > 3 ? Value::Str(m.ToString(args[3])) : Ascii(m, ""));
    return Value();
}

Value ConstructErrorEvent(Machine& m, const Value& self, Args args) {
    ConstructTextEvent(m, self, args);
    // `errorID` is registered as a Constant on ErrorEvent and is filled here with `InitSlot`. It
    // falls back to 0 when no fifth argument is given.
    InitSlot(m, self, "errorID", Value::Int(args.size() > 4 ? m.ToInt32(args[4]) : 0));
    return Value();
}
// The field lists here must match each constructor's extra parameters: TextEvent's text,
// ErrorEvent's text and errorID, and NetStatusEvent's info.
Value CloneTextEvent(Machine& m, const Value& self, Args) { return CloneEventWith(m, self, {"text"}); }
Value CloneErrorEvent(Machine& m, const Value& self, Args) { return CloneEventWith(m, self, {"text", "errorID"}); }
Value CloneNetStatusEvent(Machine& m, const Value& self, Args) { return CloneEventWith(m, self, {"info"}); }
// Templated on the class label, so one function serves both TextEvent and ErrorEvent. It prints
// `text` after the base fields.
template <const char* Name>
Value TextEventToString(Machine& m, const Value& self, Args) {
    Value args[6] = {Ascii(m, Name), Ascii(m, "type"), Ascii(m, "bubbles"), Ascii(m, "cancelable"),
                     Ascii(m, "eventPhase"), Ascii(m, "text")};
    return FormatToString(m, self, Args(args, 6));
}
// Namespace-scope `constexpr` arrays, so they can be passed as the `Name` template argument above.
constexpr char kTextEventName[] = "TextEvent", kErrorEventName[] = "ErrorEvent";

// NetStatusEvent(type, bubbles, cancelable, info).
Value ConstructNetStatusEvent(Machine& m, const Value& self, Args args) {
    ConstructEvent(m, self, args);
    // `info` is stored as passed, with no conversion, and is null when omitted.
    m.Set(self, "info", args.size() > 3 ? args[3] : Value::Null());
    return Value();
}
Value NetStatusEventToString(Machine& m, const Value& self, Args) {
    Value args[6] = {Ascii(m, "NetStatusEvent"), Ascii(m, "type"), Ascii(m, "bubbles"), Ascii(m, "cancelable"),
                     Ascii(m, "eventPhase"), Ascii(m, "info")};
    return FormatToString(m, self, Args(args, 6));
}

// NetFilterEvent(type, bubbles, cancelable, header, data); the reference prints it under
// its older name.
Value ConstructNetFilterEvent(Machine& m, const Value& self, Args args) {
    ConstructEvent(m, self, args);
    m.Set(self, "header", args.size() > 3 ? args[3] : Value::Null());
    // `header` and `data` are stored unconverted, each defaulting to null.
    m.Set(self, "data", args.size() > 4 ? args[4] : Value::Null());
    return Value();
}
Value NetFilterEventClone(Machine& m, const Value& self, Args) {
    EventObject* e = Self(m, self);
    Value args[5] = {e->type, Value::Bool(e->bubbles), Value::Bool(e->cancelable), m.Get(self, "header"),
                     m.Get(self, "data")};
    // Unlike `CloneEventWith`, this constructs the event's own class directly. A script subclass
    // without its own `clone` therefore gets an instance of itself, built with these five
    // arguments.
    return m.Construct(Value::Obj(e->classObject()), Args(args, 5));
}
Value NetFilterEventToString(Machine& m, const Value& self, Args) {
    Value args[7] = {Ascii(m, "NetTransformEvent"), Ascii(m, "type"), Ascii(m, "bubbles"), Ascii(m, "cancelable"),
                     Ascii(m, "eventPhase"), Ascii(m, "header"), Ascii(m, "data")};
    return FormatToString(m, self, Args(args, 7));
}

// Default-value producers for the subclass members and constants registered below. `ZeroId` is
// `errorID`'s value until the constructor overwrites it.
Value ZeroId(Machine&) { return Value::Int(0); }
Value EmptyString(Machine& m) { return Ascii(m, ""); }
Value LinkType(Machine& m) { return Ascii(m, "link"); }
Value TextInputType(Machine& m) { return Ascii(m, "textInput"); }
Value ErrorEventType(Machine& m) { return Ascii(m, "error"); }

template <size_t I>
Value EventType(Machine& m) {
    return Value::Str(m.Str(kEventTypes[I].value));
}

template <size_t... I>
void AddConstants(std::vector<NativeMember>& members, std::index_sequence<I...>) {
    (members.push_back(Constant(kEventTypes[I].name, EventType<I>)), ...);
}

}  // namespace

// Registers the interface, then EventDispatcher, Event and the Event subclasses. Each subclass
// names its base by qualified name.
AVM2_NATIVES(event_classes) {
    NativeClass i;
    i.qname = "flash.events::IEventDispatcher";
    i.base = nullptr;
    i.flags = kInterface;
    // Calls through the interface's namespace reach each implementation's public method.
    for (NativeMember member : {Declared(Method("addEventListener", AddEventListener, 5), "void", "String,Function,Boolean=,int=,Boolean="),
                                Declared(Method("removeEventListener", RemoveEventListener, 3), "void", "String,Function,Boolean="),
                                Declared(Method("hasEventListener", HasEventListener, 1), "Boolean", "String"),
                                Declared(Method("willTrigger", WillTrigger, 1), "Boolean", "String"), Declared(Method("dispatchEvent", DispatchEvent, 1), "Boolean", "flash.events::Event")}) {
        // `member` is a copy, so only the interface's entries get the interface namespace.
        // EventDispatcher's own members below keep the default one.
        member.ns = "flash.events:IEventDispatcher";
        i.members.push_back(member);
    }
    registry.Add(std::move(i));
    NativeClass d;
    d.qname = "flash.events::EventDispatcher";
    d.alloc = AllocateDispatcher;
    d.construct = ConstructDispatcher;
    d.interfaces = {"flash.events::IEventDispatcher"};
    // The optional constructor parameter is what `ConstructDispatcher` stores as `target` when
    // given an object.
    d.constructorParams = "flash.events::IEventDispatcher=";
    d.members = {
        Declared(Method("addEventListener", AddEventListener, 5), "void", "String,Function,Boolean=,int=,Boolean="),
        Declared(Method("removeEventListener", RemoveEventListener, 3), "void", "String,Function,Boolean="),
        Declared(Method("hasEventListener", HasEventListener, 1), "Boolean", "String"),
        Declared(Method("willTrigger", WillTrigger, 1), "Boolean", "String"),
        Declared(Method("dispatchEvent", DispatchEvent, 1), "Boolean", "flash.events::Event"),
        Declared(Method("toString", DispatcherToString), "String", ""),
    };
    registry.Add(std::move(d));
    NativeClass e;
    e.qname = "flash.events::Event";
    e.constructorParams = "String,Boolean=,Boolean=";
    e.alloc = AllocateEvent;
    e.construct = ConstructEvent;
    // Matches the three constructor parameters. Each subclass sets `length` to its own parameter
    // count.
    e.length = 3;
    e.members = {
        Returns(Getter("type", Type), "String"),
        Returns(Getter("bubbles", Bubbles), "Boolean"),
        Returns(Getter("cancelable", Cancelable), "Boolean"),
        Returns(Getter("target", Target), "Object"),
        Returns(Getter("currentTarget", CurrentTarget), "Object"),
        Returns(Getter("eventPhase", Phase), "uint"),
        Declared(Method("stopPropagation", StopPropagation), "void", ""),
        Declared(Method("stopImmediatePropagation", StopImmediatePropagation), "void", ""),
        Declared(Method("preventDefault", PreventDefault), "void", ""),
        Declared(Method("isDefaultPrevented", IsDefaultPrevented), "Boolean", ""),
        Declared(Method("clone", Clone), "flash.events::Event", ""),
        Declared(Method("toString", ToStringMethod), "String", ""),
        Declared(Method("formatToString", FormatToString, 1), "String", "String"),
    };
    // The type constants are appended after the methods and getters listed above.
    AddConstants(e.members, std::make_index_sequence<std::size(kEventTypes)>{});
    registry.Add(std::move(e));
    NativeClass text;
    text.qname = "flash.events::TextEvent";
    text.constructorParams = "String,Boolean=,Boolean=,String=";
    text.base = "flash.events::Event";
    text.construct = ConstructTextEvent;
    text.length = 4;
    text.members = {
        Variable("text", EmptyString, BuiltinType::String, kDeclaredAccessor),
        Declared(Method("clone", CloneTextEvent), "flash.events::Event", ""),
        Declared(Method("toString", TextEventToString<kTextEventName>), "String", ""),
        Constant("LINK", LinkType),
        Constant("TEXT_INPUT", TextInputType),
    };
    registry.Add(std::move(text));
    NativeClass error;
    error.qname = "flash.events::ErrorEvent";
    error.constructorParams = "String,Boolean=,Boolean=,String=,int=";
    error.base = "flash.events::TextEvent";
    error.construct = ConstructErrorEvent;
    error.length = 5;
    error.members = {
        Returns(Constant("errorID", ZeroId, kDeclaredAccessor), "int"),
        Declared(Method("clone", CloneErrorEvent), "flash.events::Event", ""),
        Declared(Method("toString", TextEventToString<kErrorEventName>), "String", ""),
        Constant("ERROR", ErrorEventType),
    };
    registry.Add(std::move(error));
    NativeClass netStatus;
    netStatus.qname = "flash.events::NetStatusEvent";
    netStatus.constructorParams = "String,Boolean=,Boolean=,Object=";
    netStatus.base = "flash.events::Event";
    netStatus.construct = ConstructNetStatusEvent;
    netStatus.length = 4;
    netStatus.members = {
        Returns(Variable("info", [](Machine&) { return Value::Null(); }, BuiltinType::Any, kDeclaredAccessor), "Object"),
        Declared(Method("clone", CloneNetStatusEvent), "flash.events::Event", ""),
        Declared(Method("toString", NetStatusEventToString), "String", ""),
        Constant("NET_STATUS", [](Machine& m) { return Ascii(m, "netStatus"); }),
    };
    registry.Add(std::move(netStatus));
    NativeClass netFilter;
    netFilter.qname = "flash.events::NetFilterEvent";
    netFilter.constructorParams = "String,Boolean=,Boolean=,flash.utils::ByteArray=,flash.utils::ByteArray=";
    netFilter.base = "flash.events::Event";
    netFilter.construct = ConstructNetFilterEvent;
    netFilter.length = 5;
    netFilter.members = {
        Returns(Variable("header", [](Machine&) { return Value::Null(); }), "flash.utils::ByteArray"),
        Returns(Variable("data", [](Machine&) { return Value::Null(); }), "flash.utils::ByteArray"),
        Declared(Method("clone", NetFilterEventClone), "flash.events::Event", ""),
        Declared(Method("toString", NetFilterEventToString), "String", ""),
    };
    registry.Add(std::move(netFilter));
}

}  // namespace flash::avm2
