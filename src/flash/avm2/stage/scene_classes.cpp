// FrameLabel and Scene: what MovieClip.scenes, currentScene and currentLabels give out.
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/scene_objects.h"

namespace flash::avm2 {

// name may hold a String object, so it is visited to keep it alive; frame is a plain int and needs
// no tracing.
void FrameLabelObject::Trace(Tracer& t) {
    EventDispatcherObject::Trace(t);
    if (name.IsObject()) t.Visit(name.AsObject());
}

void FrameLabelObject::ClearRefs() {
    EventDispatcherObject::ClearRefs();
    name = Value();
}

// SceneObject derives from Object rather than from EventDispatcherObject, so its base tracing and
// clearing go through TraceBase and ClearBase.
void SceneObject::Trace(Tracer& t) {
    TraceBase(t);
    if (name.IsObject()) t.Visit(name.AsObject());
    if (labels.IsObject()) t.Visit(labels.AsObject());
}

void SceneObject::ClearRefs() {
    ClearBase();
    name = Value();
    labels = Value();
}

namespace {

using namespace lib;

Object* AllocateFrameLabel(Machine& m, ClassObject* cls) {
    return new FrameLabelObject(m, cls->instanceTraits(), cls->prototype());
}
Object* AllocateScene(Machine& m, ClassObject* cls) { return new SceneObject(m, cls->instanceTraits(), cls->prototype()); }

FrameLabelObject* Label(Machine& m, const Value& self) { return m.This<FrameLabelObject>(self, "FrameLabel"); }
SceneObject* Scene(Machine& m, const Value& self) { return m.This<SceneObject>(self, "Scene"); }

// Null and undefined stay null instead of becoming the text "null"; any other value is converted
// to a string.
Value StringOrNull(Machine& m, const Value& v) { return v.IsNullish() ? Value::Null() : Value::Str(m.ToString(v)); }

Value ConstructLabel(Machine& m, const Value& self, Args args) {
    FrameLabelObject* l = Label(m, self);
    l->name = StringOrNull(m, args[0]);
    // frame goes through ToInt32, so 2.9 becomes 2 and NaN becomes 0.
    l->frame = m.ToInt32(args[1]);
    return Value();
}

Value ConstructScene(Machine& m, const Value& self, Args args) {
    SceneObject* s = Scene(m, self);
    s->name = StringOrNull(m, args[0]);
    // labels is kept as given, without a copy or a check that it is an Array; only null and
    // undefined are folded to null.
    s->labels = args[1].IsNullish() ? Value::Null() : args[1];
    // numFrames is also converted with ToInt32, so non-numbers become 0.
    s->numFrames = m.ToInt32(args[2]);
    return Value();
}

}  // namespace

// Goes through the script-visible constructor, so the object is allocated by AllocateFrameLabel
// and filled by ConstructLabel, the same as a script's new FrameLabel.
Value NewFrameLabel(Machine& m, std::u16string name, int32_t frame) {
    ClassObject* cls = m.FindClass(std::string_view("flash.display::FrameLabel"));
    return m.Construct(Value::Obj(cls), Args({Str(m, std::move(name)), Value::Int(frame)}));
}

// labels is passed on as is, and ConstructScene keeps it without copying it.
Value NewScene(Machine& m, std::u16string name, Value labels, int32_t numFrames) {
    ClassObject* cls = m.FindClass(std::string_view("flash.display::Scene"));
    return m.Construct(Value::Obj(cls), Args({Str(m, std::move(name)), labels, Value::Int(numFrames)}));
}

AVM2_NATIVES(scene_classes) {
    NativeClass l;
    l.qname = "flash.display::FrameLabel";
    l.constructorParams = "String,int";
    l.base = "flash.events::EventDispatcher";
    // FrameLabel is final and extends EventDispatcher, while Scene below extends neither.
    l.flags = kFinal;
    l.alloc = AllocateFrameLabel;
    l.construct = ConstructLabel;
    l.length = 2;
    l.members = {
        Returns(Getter("name", [](Machine& m, const Value& self, Args) { return Label(m, self)->name; }), "String"),
        Returns(Getter("frame", [](Machine& m, const Value& self, Args) { return Value::Int(Label(m, self)->frame); }), "int"),
    };
    registry.Add(std::move(l));
    NativeClass s;
    s.qname = "flash.display::Scene";
    s.constructorParams = "String,Array,int";
    s.flags = kFinal;
    s.alloc = AllocateScene;
    s.construct = ConstructScene;
    s.length = 3;
    s.members = {
        Returns(Getter("name", [](Machine& m, const Value& self, Args) { return Scene(m, self)->name; }), "String"),
        Returns(Getter("labels", [](Machine& m, const Value& self, Args) { return Scene(m, self)->labels; }), "Array"),
        Returns(Getter("numFrames", [](Machine& m, const Value& self, Args) { return Value::Int(Scene(m, self)->numFrames); }), "int"),
    };
    registry.Add(std::move(s));
}

}  // namespace flash::avm2
