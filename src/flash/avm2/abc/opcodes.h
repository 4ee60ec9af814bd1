#pragma once
// The instruction set of method bodies: codes, names and the operands each carries.
#include <cstdint>

namespace flash::avm2 {

// What an operand indexes or holds; all are u30 unless said.
enum class Operand : uint8_t {
    None,
    U8,           // a byte (getscopeobject, debug parts)
    Byte,         // pushbyte: a signed byte
    Short,        // pushshort: u30 taken as a signed 16-bit value
    Branch,       // s24 offset from the next instruction
    Multiname,
    String,
    Int,
    UInt,
    Double,
    Namespace,
    Method,
    Class,
    Exception,
    ArgCount,
    Register,
    Slot,
    Index,  // a plain number (callmethod's disp_id, debugline's line)
};

// Codes as stored. Gaps are codes no compiler emits; they fail verification.
enum Op : uint8_t {
    kBkpt = 0x01, kNop = 0x02, kThrow = 0x03, kGetSuper = 0x04, kSetSuper = 0x05, kDxns = 0x06,
    kDxnsLate = 0x07, kKill = 0x08, kLabel = 0x09, kIfNlt = 0x0C, kIfNle = 0x0D, kIfNgt = 0x0E,
    kIfNge = 0x0F, kJump = 0x10, kIfTrue = 0x11, kIfFalse = 0x12, kIfEq = 0x13, kIfNe = 0x14,
    kIfLt = 0x15, kIfLe = 0x16, kIfGt = 0x17, kIfGe = 0x18, kIfStrictEq = 0x19, kIfStrictNe = 0x1A,
    kLookupSwitch = 0x1B, kPushWith = 0x1C, kPopScope = 0x1D, kNextName = 0x1E, kHasNext = 0x1F,
    kPushNull = 0x20, kPushUndefined = 0x21, kNextValue = 0x23, kPushByte = 0x24, kPushShort = 0x25,
    kPushTrue = 0x26, kPushFalse = 0x27, kPushNaN = 0x28, kPop = 0x29, kDup = 0x2A, kSwap = 0x2B,
    kPushString = 0x2C, kPushInt = 0x2D, kPushUInt = 0x2E, kPushDouble = 0x2F, kPushScope = 0x30,
    kPushNamespace = 0x31, kHasNext2 = 0x32, kLi8 = 0x35, kLi16 = 0x36, kLi32 = 0x37, kLf32 = 0x38,
    kLf64 = 0x39, kSi8 = 0x3A, kSi16 = 0x3B, kSi32 = 0x3C, kSf32 = 0x3D, kSf64 = 0x3E,
    kNewFunction = 0x40, kCall = 0x41, kConstruct = 0x42, kCallMethod = 0x43, kCallStatic = 0x44,
    kCallSuper = 0x45, kCallProperty = 0x46, kReturnVoid = 0x47, kReturnValue = 0x48,
    kConstructSuper = 0x49, kConstructProp = 0x4A, kCallPropLex = 0x4C, kCallSuperVoid = 0x4E,
    kCallPropVoid = 0x4F, kSxi1 = 0x50, kSxi8 = 0x51, kSxi16 = 0x52, kApplyType = 0x53,
    kNewObject = 0x55, kNewArray = 0x56, kNewActivation = 0x57, kNewClass = 0x58,
    kGetDescendants = 0x59, kNewCatch = 0x5A, kFindPropStrict = 0x5D, kFindProperty = 0x5E,
    kFindDef = 0x5F, kGetLex = 0x60, kSetProperty = 0x61, kGetLocal = 0x62, kSetLocal = 0x63,
    kGetGlobalScope = 0x64, kGetScopeObject = 0x65, kGetProperty = 0x66, kGetOuterScope = 0x67,
    kInitProperty = 0x68, kDeleteProperty = 0x6A, kGetSlot = 0x6C, kSetSlot = 0x6D,
    kGetGlobalSlot = 0x6E, kSetGlobalSlot = 0x6F, kConvertS = 0x70, kEscXElem = 0x71,
    kEscXAttr = 0x72, kConvertI = 0x73, kConvertU = 0x74, kConvertD = 0x75, kConvertB = 0x76,
    kConvertO = 0x77, kCheckFilter = 0x78, kCoerce = 0x80, kCoerceB = 0x81, kCoerceA = 0x82,
    kCoerceI = 0x83, kCoerceD = 0x84, kCoerceS = 0x85, kAsType = 0x86, kAsTypeLate = 0x87,
    kCoerceU = 0x88, kCoerceO = 0x89, kNegate = 0x90, kIncrement = 0x91, kIncLocal = 0x92,
    kDecrement = 0x93, kDecLocal = 0x94, kTypeOf = 0x95, kNot = 0x96, kBitNot = 0x97, kAdd = 0xA0,
    kSubtract = 0xA1, kMultiply = 0xA2, kDivide = 0xA3, kModulo = 0xA4, kLShift = 0xA5,
    kRShift = 0xA6, kURShift = 0xA7, kBitAnd = 0xA8, kBitOr = 0xA9, kBitXor = 0xAA, kEquals = 0xAB,
    kStrictEquals = 0xAC, kLessThan = 0xAD, kLessEquals = 0xAE, kGreaterThan = 0xAF,
    kGreaterEquals = 0xB0, kInstanceOf = 0xB1, kIsType = 0xB2, kIsTypeLate = 0xB3, kIn = 0xB4,
    kIncrementI = 0xC0, kDecrementI = 0xC1, kIncLocalI = 0xC2, kDecLocalI = 0xC3, kNegateI = 0xC4,
    kAddI = 0xC5, kSubtractI = 0xC6, kMultiplyI = 0xC7, kGetLocal0 = 0xD0, kGetLocal1 = 0xD1,
    kGetLocal2 = 0xD2, kGetLocal3 = 0xD3, kSetLocal0 = 0xD4, kSetLocal1 = 0xD5, kSetLocal2 = 0xD6,
    kSetLocal3 = 0xD7, kDebug = 0xEF, kDebugLine = 0xF0, kDebugFile = 0xF1, kBkptLine = 0xF2,
    kTimestamp = 0xF3,
};

struct OpInfo {
    const char* name = nullptr;  // null: not an instruction
    Operand operands[4] = {};    // kLookupSwitch's case table follows its two operands
};

// The description of a code; name is null for codes that are no instruction.
const OpInfo& DescribeOp(uint8_t code);

}  // namespace flash::avm2
