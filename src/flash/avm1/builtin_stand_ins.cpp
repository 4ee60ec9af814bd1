// Quiet stand-ins for what needs a network, sound or storage: scripts that use them run
// on, hearing no sound and loading nothing.
#include <cctype>

#include "flash/avm1/script_builtins.h"

namespace flash {
namespace {

using namespace builtins;

Value Nothing(ActionInterpreter&, NativeCall&) { return Value{}; }
Value False(ActionInterpreter&, NativeCall&) { return Value::Bool(false); }
Value Zero(ActionInterpreter&, NativeCall&) { return Value::Num(0); }
Value Hundred(ActionInterpreter&, NativeCall&) { return Value::Num(100); }
Value NullValue(ActionInterpreter&, NativeCall&) { return Value::NullValue(); }
Value Self(ActionInterpreter&, NativeCall& c) { return c.construct ? c.self : Value{}; }

// Selection.setFocus(clip): a clip that takes the focus shows the yellow focus frame.
Value SetFocus(ActionInterpreter& vm, NativeCall& c) {
    Value target = c.Arg(0);
    if (target.kind == Value::String) {
        auto path = vm.ResolveTarget("_level0", target);
        target = path ? Value::ClipAt(*path) : Value{};
    }
    bool takes = false;
    if (DisplayObject* d = vm.FindClip(target)) {
        bool field = TextFieldOf(vm.movie(), *d) != nullptr;
        takes = field || vm.ToBoolean(vm.Get(target, "focusEnabled"));
    }
    if (!takes && !target.IsNullish()) return Value::Bool(false);
    if (DisplayObject* old = vm.FindClip(vm.script().focus)) old->focused = false;
    vm.script().focus = target;
    if (DisplayObject* d = vm.FindClip(target)) d->focused = !TextFieldOf(vm.movie(), *d);
    return Value::Bool(true);
}

// Stage.displayState: scripts may ask for full screen, which only tells Stage's listeners;
// the picture stays as it is.
Value GetDisplayState(ActionInterpreter& vm, NativeCall&) {
    return Value::Str(vm.script().fullScreen ? "fullScreen" : "normal");
}

Value SetDisplayState(ActionInterpreter& vm, NativeCall& c) {
    std::string s = vm.ToString(c.Arg(0));
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (s != "fullscreen" && s != "normal") return Value{};
    bool full = s == "fullscreen";
    if (full == vm.script().fullScreen) return Value{};
    vm.script().fullScreen = full;
    Value stage = vm.Get(Value::Obj(vm.script().global), "Stage");
    vm.CallMethod(stage, "broadcastMessage", {Value::Str("onFullScreen"), Value::Bool(full)});
    return Value{};
}

Value GetFocus(ActionInterpreter& vm, NativeCall&) {
    const Value& focus = vm.script().focus;
    return vm.FindClip(focus) ? Value::Str(focus.text) : Value::NullValue();
}

Value SharedObjectGetLocal(ActionInterpreter& vm, NativeCall&) {
    // Nothing is stored between runs: every movie starts with empty data.
    Value so = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    vm.Set(so, "data", Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object)));
    Method(vm, so.object, "flush", False);
    Method(vm, so.object, "clear", Nothing);
    return so;
}

ObjectId Singleton(ActionInterpreter& vm, const char* name) {
    ObjectId o = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    Constant(vm, vm.script().global, name, Value::Obj(o));
    return o;
}

// A class whose methods all answer nothing.
void QuietClass(ActionInterpreter& vm, const char* name, std::initializer_list<const char*> methods) {
    ObjectId proto = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    Class(vm, name, Self, proto);
    for (const char* m : methods) Method(vm, proto, m, Nothing);
}

}  // namespace

void builtins::InstallStandIns(ActionInterpreter& vm) {
    ObjectId stage = Singleton(vm, "Stage");
    const TwipsRect& frame = vm.movie().header.frame;
    vm.Set(Value::Obj(stage), "width", Value::Num((frame.xMax - frame.xMin) / 20));
    vm.Set(Value::Obj(stage), "height", Value::Num((frame.yMax - frame.yMin) / 20));
    vm.Set(Value::Obj(stage), "scaleMode", Value::Str("showAll"));
    vm.Set(Value::Obj(stage), "align", Value::Str(""));
    InitializeBroadcaster(vm, Value::Obj(stage));
    Property displayState;
    displayState.getter = vm.NewNative(GetDisplayState);
    displayState.setter = vm.NewNative(SetDisplayState);
    displayState.flags = Property::DontEnum | Property::DontDelete;
    vm.Object(stage).properties["displayState"] = displayState;

    ObjectId selection = Singleton(vm, "Selection");
    Method(vm, selection, "getFocus", GetFocus);
    Method(vm, selection, "setFocus", SetFocus);
    Method(vm, selection, "getBeginIndex", Zero);
    Method(vm, selection, "getEndIndex", Zero);
    Method(vm, selection, "getCaretIndex", Zero);
    Method(vm, selection, "setSelection", Nothing);
    InitializeBroadcaster(vm, Value::Obj(selection));

    ObjectId system = Singleton(vm, "System");
    Value capabilities = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    vm.Set(Value::Obj(system), "capabilities", capabilities);
    vm.Set(capabilities, "version", Value::Str("LNX 10,0,0,0"));
    vm.Set(capabilities, "os", Value::Str("Linux"));
    vm.Set(capabilities, "screenResolutionX", Value::Num(1920));
    vm.Set(capabilities, "screenResolutionY", Value::Num(1080));
    vm.Set(capabilities, "hasAudio", Value::Bool(false));
    Value security = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    vm.Set(Value::Obj(system), "security", security);
    vm.Set(security, "sandboxType", Value::Str("localWithFile"));  // a movie played from a file
    for (const char* m : {"allowDomain", "allowInsecureDomain", "loadPolicyFile"}) Method(vm, security.object, m, Nothing);
    Method(vm, system, "showSettings", Nothing);
    Value ime = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    vm.Set(Value::Obj(system), "IME", ime);
    InitializeBroadcaster(vm, ime);
    Method(vm, system, "setClipboard", False);

    ObjectId sound = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    Class(vm, "Sound", Self, sound);
    for (const char* m : {"attachSound", "start", "stop", "setVolume", "setPan", "setTransform", "loadSound"})
        Method(vm, sound, m, Nothing);
    Method(vm, sound, "getVolume", Hundred);
    Method(vm, sound, "getPan", Zero);
    Method(vm, sound, "getBytesLoaded", Zero);
    Method(vm, sound, "getBytesTotal", Zero);

    ObjectId sharedObject = Singleton(vm, "SharedObject");
    Method(vm, sharedObject, "getLocal", SharedObjectGetLocal);

    // Loading and connections never fetch or open anything.
    QuietClass(vm, "LoadVars", {"load", "sendAndLoad", "send", "addRequestHeader", "decode"});
    QuietClass(vm, "NetConnection", {"connect", "close", "call", "addHeader"});
    QuietClass(vm, "NetStream", {"play", "pause", "seek", "close", "setBufferTime"});
    QuietClass(vm, "LocalConnection", {"connect", "send", "close", "allowDomain", "domain"});
    QuietClass(vm, "XMLSocket", {"connect", "send", "close"});
    QuietClass(vm, "ContextMenu", {"hideBuiltInItems", "copy"});
    QuietClass(vm, "ContextMenuItem", {"copy"});
    QuietClass(vm, "PrintJob", {"start", "addPage", "send"});
    ObjectId camera = Singleton(vm, "Camera");
    Method(vm, camera, "get", NullValue);
    ObjectId microphone = Singleton(vm, "Microphone");
    Method(vm, microphone, "get", NullValue);
}

}  // namespace flash
