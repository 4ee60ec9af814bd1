// LoaderInfo: what the movie tells of itself to scripts; every display object on the
// stage shares the main movie's.
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

Object* Allocate(Machine& m, ClassObject* cls) {
    return new EventDispatcherObject(m, cls->instanceTraits(), cls->prototype());
}

const Movie& MovieOf(Machine& m) { return StageBinding::Of(m).movie(); }

Value Content(Machine& m, const Value&, Args) {
    StageBinding& b = StageBinding::Of(m);
    return b.ObjectValue(b.state().root);
}
Value Length(Machine& m, const Value&, Args) { return Value::Int(static_cast<int32_t>(MovieOf(m).header.fileLength)); }
Value Version(Machine& m, const Value&, Args) { return Value::Int(MovieOf(m).header.version); }
Value Rate(Machine& m, const Value&, Args) { return Value::Number(MovieOf(m).header.frameRate / 256.0); }
Value Width(Machine& m, const Value&, Args) { return Value::Int(MovieOf(m).header.frame.xMax / 20); }
Value Height(Machine& m, const Value&, Args) { return Value::Int(MovieOf(m).header.frame.yMax / 20); }
Value ScriptVersion(Machine& m, const Value&, Args) { return Value::Int(MovieOf(m).actionScript3 ? 3 : 2); }
Value True(Machine&, const Value&, Args) { return Value::Bool(true); }
Value False(Machine&, const Value&, Args) { return Value::Bool(false); }
Value Null(Machine&, const Value&, Args) { return Value::Null(); }
Value ContentType(Machine& m, const Value&, Args) { return Ascii(m, "application/x-shockwave-flash"); }
Value Parameters(Machine& m, const Value&, Args) { return Value::Obj(m.NewObject().get()); }
Value Domain(Machine& m, const Value&, Args) {
    return m.Get(Value::Obj(m.FindClass(std::string_view("flash.system::ApplicationDomain"))), "currentDomain");
}

}  // namespace

Value GetLoaderInfo(Machine& m, const Value& self, Args) {
    StageBinding& b = StageBinding::Of(m);
    auto* d = m.This<DisplayObjectObject>(self, "DisplayObject");
    // Off the stage an object has none.
    flash::DisplayObject* n = b.IsStage(d) ? &b.state().root : b.NodeOf(d);
    if (!n || !b.OnStage(*n)) return Value::Null();
    if (!b.rootLoaderInfo) b.rootLoaderInfo = m.Allocate(m.FindClass(std::string_view("flash.display::LoaderInfo")));
    return Value::Obj(b.rootLoaderInfo.get());
}

AVM2_NATIVES(loader_info_class) {
    NativeClass l;
    l.qname = "flash.display::LoaderInfo";
    l.base = "flash.events::EventDispatcher";
    l.alloc = Allocate;
    l.members = {
        Getter("content", Content),
        Getter("loader", Null),
        Getter("bytesLoaded", Length),
        Getter("bytesTotal", Length),
        Getter("swfVersion", Version),
        Getter("frameRate", Rate),
        Getter("width", Width),
        Getter("height", Height),
        Getter("actionScriptVersion", ScriptVersion),
        Getter("contentType", ContentType),
        Getter("childAllowsParent", True),
        Getter("parentAllowsChild", True),
        Getter("sameDomain", True),
        Getter("isURLInaccessible", False),
        Getter("parameters", Parameters),
        Getter("applicationDomain", Domain),
    };
    registry.Add(std::move(l));
}

}  // namespace flash::avm2
