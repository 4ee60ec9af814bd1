// flash.system.fscommand: the player has no host to send commands to, so a command
// does nothing, as in the stand-alone reference player. flash.system.System: collections
// come when the machine decides, so asking for one does nothing.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

Value FsCommand(Machine&, const Value&, Args) { return Value(); }

Value Nothing(Machine&, const Value&, Args) { return Value(); }

}  // namespace

AVM2_NATIVES(system_functions) {
    registry.Add(NativeFunction{"flash.system::fscommand", FsCommand, 2});
    NativeClass s;
    s.qname = "flash.system::System";
    s.flags = kFinal;
    s.members = {
        Method("gc", Nothing, 0, kStatic),
        Method("pause", Nothing, 0, kStatic),
        Method("resume", Nothing, 0, kStatic),
        Method("pauseForGCIfCollectionImminent", Nothing, 1, kStatic),
        Variable("useCodePage", [](Machine&) { return Value::Bool(false); }, BuiltinType::Boolean, kStatic),
    };
    registry.Add(std::move(s));
}

}  // namespace flash::avm2
