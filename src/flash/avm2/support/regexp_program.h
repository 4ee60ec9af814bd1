#pragma once
// The compiled form the matcher runs: a list of instructions over code units.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flash/avm2/support/regexp.h"
#include "flash/avm2/support/regexp_syntax.h"

namespace flash::avm2::support::regexp_internal {

enum class Op : uint8_t {
    Char,            // a: the unit
    CharFold,        // a: the folded unit
    Any,
    AnyButNewline,
    Class,           // a: class index
    ClassFold,
    RepeatUnit,      // the next instruction, a one-unit test, min a to max b times; flag: greedy
    Split,           // go on at a; on failure try b
    Jump,            // a
    Save,            // capture slot a := position
    Assert,          // a: AssertKind; flag: multiline
    Backref,         // a: group; flag: without regard to case
    SetMark,         // register a := position
    CheckProgress,   // fail when the position still equals register a
    LookStart,       // a: register for the barrier; b: kind (LookKind bits); c: continuation
    LookEnd,         // a: register of its LookStart
    StepBack,        // fail unless a units lie behind, then move back by a
    Match,
};

// LookStart kinds.
enum LookKind : uint32_t {
    kLookAhead = 0,
    kLookBehind = 1,
    kLookNegative = 2,
    kAtomic = 4,  // a group that keeps its first way through and consumes
};

struct Instr {
    Op op;
    bool flag = false;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
};

}  // namespace flash::avm2::support::regexp_internal

namespace flash::avm2::support {

struct RegExpProgram::Impl {
    std::u16string source;
    RegExpFlags flags;
    size_t captureCount = 0;
    std::vector<RegExpGroupName> names;
    std::vector<regexp_internal::Instr> code;
    std::vector<regexp_internal::CharClass> classes;
    size_t registerCount = 0;
    bool anchoredAtStart = false;  // only position 0 can start a match
    std::optional<char16_t> requiredFirst;  // every match starts with this unit
};

}  // namespace flash::avm2::support
