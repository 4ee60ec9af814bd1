// flash.ui game input: a conversion has no game controllers, so GameInput lists none and
// its devices and controls are never made.
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

Value NoDevices(Machine&, const Value&, Args) { return Value::Int(0); }
Value NotSupported(Machine&, const Value&, Args) { return Value::Bool(false); }
[[noreturn]] Value NoDeviceAt(Machine& m, const Value&, Args) { m.Throw(ErrorType::RangeError, 1506); }

// Only the player makes these; with no controllers it never does.
Value NotMade(Machine& m, const Value& self, Args) {
    m.Throw(ErrorType::ArgumentError, 2012, {m.ClassName(m.ClassOf(self), false) + u"$"});
}

NativeClass PlayerMade(const char* qname, const char* base = "Object") {
    NativeClass c;
    c.qname = qname;
    c.base = base;
    c.flags = kAbstract;
    c.construct = NotMade;
    return c;
}

}  // namespace

AVM2_NATIVES(game_input_classes) {
    NativeClass g;
    g.qname = "flash.ui::GameInput";
    g.base = "flash.events::EventDispatcher";
    g.members = {
        Getter("numDevices", NoDevices, kStatic),
        Getter("isSupported", NotSupported, kStatic),
        Method("getDeviceAt", NoDeviceAt, 1, kStatic),
    };
    registry.Add(std::move(g));
    registry.Add(PlayerMade("flash.ui::GameInputDevice"));
    registry.Add(PlayerMade("flash.ui::GameInputControl", "flash.events::EventDispatcher"));
}

}  // namespace flash::avm2
