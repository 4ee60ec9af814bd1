#pragma once
// Errors scripts see: the error classes and the numbered messages of the reference
// player, and the C++ exceptions that carry them through native code.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "flash/avm2/vm/value.h"

namespace flash::avm2 {

// A value thrown by a script or by the machine on its behalf; try blocks catch it.
struct ScriptError {
    Value value;
};

// Ends all script execution for good: the budget ran out or a limit of the machine was
// hit. Scripts cannot catch it.
struct ScriptAbort {
    enum class Reason : uint8_t { Budget, Memory, Verify } reason;
    std::string detail;
};

enum class ErrorType : uint8_t {
    Error,
    ArgumentError,
    DefinitionError,
    EvalError,
    RangeError,
    ReferenceError,
    SecurityError,
    SyntaxError,
    TypeError,
    URIError,
    VerifyError,
    UninitializedError,
    IOError,
    EOFError,
    IllegalOperationError,
};

const char* ErrorTypeName(ErrorType t);
// The message text of an error number with %1, %2 ... filled in: "Error #1009: ...".
std::u16string ErrorMessage(int id, std::initializer_list<std::u16string_view> args = {});
// "Error #id: " and the text with its "%n" places as they stand ("Error #id" when unknown).
std::u16string ErrorTemplate(int id);

}  // namespace flash::avm2
