// Sound: nothing is ever heard, but a script's settings stay with the clip a Sound object
// controls, so every Sound object of that clip reads back what any of them set.
#include <cmath>

#include "flash/avm1/script_builtins.h"

namespace flash {
namespace {

using namespace builtins;

constexpr uint32_t kAllSounds = 0;  // a Sound made without a clip controls every sound

Value SoundConstructor(ActionInterpreter& vm, NativeCall& c) {
    if (!c.construct) return Value{};
    Value target = c.Arg(0);
    // The clip is kept as its path, found again on each call; converting anything else may
    // run the script's own toString, which may throw.
    if (target.kind == Value::Clip) target = vm.MakeString(target.text);
    else if (!target.IsUndefined()) target = vm.MakeString(vm.ToString(target));
    vm.Object(c.self.object).primitive = target;
    return c.self;
}

// The settings of the clip the Sound controls; null when that clip is gone.
SoundSettings* SettingsOf(ActionInterpreter& vm, const Value& self) {
    ScriptObject* o = vm.FindObject(self);
    if (!o) return nullptr;
    Value target = o->primitive;
    if (target.IsUndefined()) return &vm.script().sounds[kAllSounds];
    // Each step of the path is a child's name or a variable holding a clip.
    std::string path = vm.ToString(target);
    Value clip;
    for (size_t start = 0; start <= path.size();) {
        size_t dot = std::min(path.find('.', start), path.size());
        std::string part = path.substr(start, dot - start);
        if (start == 0) {
            auto root = vm.ResolveTarget("_level0", vm.MakeString(part));
            if (!root) return nullptr;
            clip = Value::ClipAt(*root);
        } else {
            clip = vm.Get(clip, part);
        }
        if (clip.kind != Value::Clip) return nullptr;
        start = dot + 1;
    }
    DisplayObject* d = vm.FindClip(clip);
    if (!d) return nullptr;
    ScriptState& script = vm.script();
    if (!script.sounds.count(d->serial)) DropGoneClips(script.sounds, script.soundsRoom, vm.state().root);
    return &script.sounds[d->serial];
}

Value GetVolume(ActionInterpreter& vm, NativeCall& c) {
    SoundSettings* s = SettingsOf(vm, c.self);
    return s ? Value::Num(s->volume) : Value{};
}
Value SetVolume(ActionInterpreter& vm, NativeCall& c) {
    double v = vm.ToNumber(c.Arg(0));
    if (SoundSettings* s = SettingsOf(vm, c.self)) s->volume = ToInt32(v);
    return Value{};
}
// The pan is how much one side is turned down: -100 silences the right, 100 the left.
Value GetPan(ActionInterpreter& vm, NativeCall& c) {
    SoundSettings* s = SettingsOf(vm, c.self);
    if (!s) return Value{};
    return Value::Num(s->leftToLeft == 100 ? s->rightToRight - 100 : 100 - s->leftToLeft);
}
Value SetPan(ActionInterpreter& vm, NativeCall& c) {
    double pan = ToInt32(vm.ToNumber(c.Arg(0)));
    if (SoundSettings* s = SettingsOf(vm, c.self)) {
        s->leftToLeft = pan > 0 ? 100 - pan : 100;
        s->rightToRight = pan < 0 ? 100 + pan : 100;
        s->leftToRight = s->rightToLeft = 0;
    }
    return Value{};
}
constexpr std::pair<const char*, double SoundSettings::*> kMix[] = {
    {"ll", &SoundSettings::leftToLeft},
    {"lr", &SoundSettings::leftToRight},
    {"rr", &SoundSettings::rightToRight},
    {"rl", &SoundSettings::rightToLeft}};

Value GetTransform(ActionInterpreter& vm, NativeCall& c) {
    SoundSettings* s = SettingsOf(vm, c.self);
    if (!s) return Value{};
    SoundSettings copy = *s;  // making the object may move the settings
    Value o = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    for (const auto& [name, member] : kMix) vm.Set(o, name, Value::Num(copy.*member));
    return o;
}
// Only the fields the object has change.
Value SetTransform(ActionInterpreter& vm, NativeCall& c) {
    if (!vm.FindObject(c.Arg(0))) return Value{};
    Value spec = c.args[0];
    std::vector<std::pair<double SoundSettings::*, double>> changes;
    for (const auto& [name, member] : kMix) {
        Value v = vm.Get(spec, name);
        if (!v.IsUndefined()) changes.push_back({member, ToInt32(vm.ToNumber(v))});
    }
    if (SoundSettings* s = SettingsOf(vm, c.self))
        for (const auto& [member, v] : changes) s->*member = v;
    return Value{};
}

// attachSound: the exported sound's length is known; nothing is heard.
Value AttachSound(ActionInterpreter& vm, NativeCall& c) {
    std::string name = vm.ToString(c.Arg(0));
    auto id = ExportedCharacter(vm, name);
    // A Sound whose clip cannot be found attaches nothing.
    if (!id || !SettingsOf(vm, c.self)) return Value{};
    ScriptObject* o = vm.FindObject(c.self);
    if (!o) return Value{};
    auto sound = vm.movie().sounds.find(*id);
    if (sound == vm.movie().sounds.end()) return Value{};
    o->soundDuration = std::round(sound->second.sampleCount / sound->second.Rate() * 1000);
    return Value{};
}

double AttachedDuration(ActionInterpreter& vm, const Value& self) {
    const ScriptObject* o = vm.FindObject(self);
    return o ? o->soundDuration : -1;
}

Value GetDuration(ActionInterpreter& vm, NativeCall& c) {
    double d = AttachedDuration(vm, c.self);
    return d < 0 ? Value{} : Value::Num(d);
}

// A sound that is never heard stays at its start.
Value GetPosition(ActionInterpreter& vm, NativeCall& c) {
    return AttachedDuration(vm, c.self) < 0 ? Value{} : Value::Num(0);
}

Value Nothing(ActionInterpreter&, NativeCall&) { return Value{}; }
Value Zero(ActionInterpreter&, NativeCall&) { return Value::Num(0); }

}  // namespace

void builtins::InstallSound(ActionInterpreter& vm) {
    ObjectId sound = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    Class(vm, "Sound", SoundConstructor, sound);
    Method(vm, sound, "getPan", GetPan);
    Method(vm, sound, "getTransform", GetTransform);
    Method(vm, sound, "getVolume", GetVolume);
    Method(vm, sound, "setPan", SetPan);
    Method(vm, sound, "setTransform", SetTransform);
    Method(vm, sound, "setVolume", SetVolume);
    for (const char* m : {"stop", "start"}) Method(vm, sound, m, Nothing);
    Method(vm, sound, "attachSound", AttachSound);
    // Nothing is loaded, so only an attached sound has a length and a place to report.
    Method(vm, sound, "getDuration", GetDuration, 6);
    Method(vm, sound, "getPosition", GetPosition, 6);
    for (const char* m : {"setDuration", "setPosition", "loadSound"}) Method(vm, sound, m, Nothing, 6);
    if (vm.Version() >= 6) {
        const std::pair<const char*, NativeFunction> getters[] = {{"duration", GetDuration}, {"position", GetPosition}};
        for (const auto& [name, fn] : getters) {
            Property p;
            p.getter = vm.NewNative(fn);
            p.flags = Property::DontEnum | Property::DontDelete;
            vm.Object(sound).properties[name] = p;
        }
    }
    Method(vm, sound, "getBytesLoaded", Zero, 6);
    Method(vm, sound, "getBytesTotal", Zero, 6);
}

}  // namespace flash
