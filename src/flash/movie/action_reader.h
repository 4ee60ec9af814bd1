#pragma once
// Action bytes (DoAction, DoInitAction, clip events) to records the interpreter runs.
// Branch offsets and the bodies of functions, With and Try blocks become record
// indices, so the interpreter never looks at bytes again.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace flash {

// Action codes by their names in the file format.
namespace op {
enum : uint8_t {
    End = 0x00, NextFrame = 0x04, PreviousFrame = 0x05, Play = 0x06, Stop = 0x07, ToggleQuality = 0x08,
    StopSounds = 0x09, Add = 0x0A, Subtract = 0x0B, Multiply = 0x0C, Divide = 0x0D, Equals = 0x0E,
    Less = 0x0F, And = 0x10, Or = 0x11, Not = 0x12, StringEquals = 0x13, StringLength = 0x14,
    StringExtract = 0x15, Pop = 0x17, ToInteger = 0x18, GetVariable = 0x1C, SetVariable = 0x1D,
    SetTarget2 = 0x20, StringAdd = 0x21, GetProperty = 0x22, SetProperty = 0x23, CloneSprite = 0x24,
    RemoveSprite = 0x25, Trace = 0x26, StartDrag = 0x27, EndDrag = 0x28, StringLess = 0x29, Throw = 0x2A,
    CastOp = 0x2B, ImplementsOp = 0x2C, RandomNumber = 0x30, MBStringLength = 0x31, CharToAscii = 0x32,
    AsciiToChar = 0x33, GetTime = 0x34, MBStringExtract = 0x35, MBCharToAscii = 0x36, MBAsciiToChar = 0x37,
    Delete = 0x3A, Delete2 = 0x3B, DefineLocal = 0x3C, CallFunction = 0x3D, Return = 0x3E, Modulo = 0x3F,
    NewObject = 0x40, DefineLocal2 = 0x41, InitArray = 0x42, InitObject = 0x43, TypeOf = 0x44,
    TargetPath = 0x45, Enumerate = 0x46, Add2 = 0x47, Less2 = 0x48, Equals2 = 0x49, ToNumber = 0x4A,
    ToString = 0x4B, PushDuplicate = 0x4C, StackSwap = 0x4D, GetMember = 0x4E, SetMember = 0x4F,
    Increment = 0x50, Decrement = 0x51, CallMethod = 0x52, NewMethod = 0x53, InstanceOf = 0x54,
    Enumerate2 = 0x55, BitAnd = 0x60, BitOr = 0x61, BitXor = 0x62, BitLShift = 0x63, BitRShift = 0x64,
    BitURShift = 0x65, StrictEquals = 0x66, Greater = 0x67, StringGreater = 0x68, Extends = 0x69,
    GotoFrame = 0x81, GetURL = 0x83, StoreRegister = 0x87, ConstantPool = 0x88, WaitForFrame = 0x8A,
    SetTarget = 0x8B, GotoLabel = 0x8C, WaitForFrame2 = 0x8D, DefineFunction2 = 0x8E, Try = 0x8F,
    With = 0x94, Push = 0x96, Jump = 0x99, GetURL2 = 0x9A, DefineFunction = 0x9B, If = 0x9D, Call = 0x9E,
    GotoFrame2 = 0x9F,
};
}  // namespace op

struct PushValue {
    enum Kind : uint8_t { String, Number, Null, Undefined, Register, Boolean, Constant };
    Kind kind = Undefined;
    double number = 0;   // Number; Boolean as 0 or 1
    uint32_t index = 0;  // Register, Constant
    std::string text;    // String
};

// DefineFunction and DefineFunction2 headers.
struct FunctionHeader {
    std::string name;
    std::vector<std::string> params;
    std::vector<uint8_t> paramRegisters;  // DefineFunction2: 0 keeps the parameter a variable
    uint8_t registerCount = 0;            // DefineFunction2; the first version has 4
    uint16_t flags = 0;                   // DefineFunction2 preload and suppress flags, below
    bool version2 = false;
    enum : uint16_t {
        PreloadThis = 0x0001, SuppressThis = 0x0002, PreloadArguments = 0x0004, SuppressArguments = 0x0008,
        PreloadSuper = 0x0010, SuppressSuper = 0x0020, PreloadRoot = 0x0040, PreloadParent = 0x0080,
        PreloadGlobal = 0x0100,
    };
};

struct TryHeader {
    bool hasCatch = false, hasFinally = false, catchInRegister = false;
    uint8_t catchRegister = 0;
    std::string catchName;
    uint32_t catchBegin = 0, finallyBegin = 0, end = 0;  // record indices
};

// Record index standing for a branch that lands inside a record: taking it ends the block.
constexpr uint32_t kBadTarget = 0xFFFFFFFF;

struct ActionRecord {
    uint8_t code = 0;
    uint32_t offset = 0;   // of the record in its block's bytes
    // Jump, If: the record branched to; DefineFunction(2), With: the record after the body;
    // WaitForFrame: the frame waited for.
    uint32_t target = 0;
    // GotoFrame: frame; WaitForFrame(2): records to skip; StoreRegister: register;
    // GotoFrame2: play flag (bit 0) and scene bias (bits 8..); GetURL2: flags.
    uint32_t number = 0;
    std::string text;                  // GotoLabel, SetTarget; GetURL's url
    std::string text2;                 // GetURL's target window
    std::vector<PushValue> values;     // Push
    std::vector<std::string> strings;  // ConstantPool
    std::unique_ptr<FunctionHeader> function;
    std::unique_ptr<TryHeader> tryBlock;
};

struct ActionBlock {
    // Every record of the bytes; running into End (or past the last record) ends the block.
    std::vector<ActionRecord> records;
};

using ActionProgram = std::shared_ptr<const ActionBlock>;

// Reads at most maxRecords records (the rest of a longer block is dropped). A record cut
// short ends the block where it stands; the reader never fails.
ActionProgram ReadActions(std::span<const uint8_t> bytes, size_t maxRecords);

}  // namespace flash
