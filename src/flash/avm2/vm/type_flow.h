#pragma once
// The types a body's values are known to have, followed through its instructions the way
// the reference's verifier follows them before a method first runs. What it learns is
// used twice: an access by name to a slot of the method's own class is bound to that
// slot (a subclass's slot of the same name does not hide it), and an instruction given
// an operand of a type it cannot take makes the whole method fail verification.
// Anything the pass does not model is of unknown type and never fails.
#include <cstdint>
#include <string>
#include <vector>

#include "flash/avm2/vm/interpreter.h"

namespace flash::avm2 {

struct TypeFault {
    uint32_t at = 0;  // the instruction
    int id = 0;       // the VerifyError's number
    std::vector<std::u16string> args;
};

// Follows the decoded code of a method, binding what it can in place. Returns false with
// the first fault (by instruction) when an operand's type is wrong.
bool FollowTypes(Machine& m, MethodInfo* method, PreparedCode& pc, TypeFault& fault);

}  // namespace flash::avm2
