// flash.system.fscommand: the player has no host to send commands to, so a command
// does nothing, as in the stand-alone reference player.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

Value FsCommand(Machine&, const Value&, Args) { return Value(); }

}  // namespace

AVM2_NATIVES(system_functions) { registry.Add(NativeFunction{"flash.system::fscommand", FsCommand, 2}); }

}  // namespace flash::avm2
