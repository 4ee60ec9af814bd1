/*
 * Turns error kinds into class names and error ids into message text. ErrorTemplate and
 * ErrorMessage both start with "Error #" and the decimal id, then add ": " and the row's text when
 * the id is in the message table. The template keeps the %1..%9 markers, while ErrorMessage
 * replaces them with its arguments. The table is searched linearly on each call, so its rows need
 * no order and the first row with a given id is used. Ids missing from the table yield just the
 * prefix.
 */
#include "flash/avm2/vm/errors.h"

#include <algorithm>
#include <iterator>

namespace flash::avm2 {

// Types of the flash.errors package come back qualified with "::", the core types bare. A value
// outside the listed enumerators falls through to "Error".
const char* ErrorTypeName(ErrorType t) {
    switch (t) {
    case ErrorType::Error: return "Error";
    case ErrorType::ArgumentError: return "ArgumentError";
    case ErrorType::DefinitionError: return "DefinitionError";
    case ErrorType::EvalError: return "EvalError";
    case ErrorType::RangeError: return "RangeError";
    case ErrorType::ReferenceError: return "ReferenceError";
    case ErrorType::SecurityError: return "SecurityError";
    case ErrorType::SyntaxError: return "SyntaxError";
    case ErrorType::TypeError: return "TypeError";
    case ErrorType::URIError: return "URIError";
    case ErrorType::VerifyError: return "VerifyError";
    case ErrorType::UninitializedError: return "UninitializedError";
    case ErrorType::IOError: return "flash.errors::IOError";
    case ErrorType::EOFError: return "flash.errors::EOFError";
    case ErrorType::IllegalOperationError: return "flash.errors::IllegalOperationError";
    }
    return "Error";
}

namespace {

// A message row: the id callers pass, and a narrow text in which a % directly before a digit from
// 1 to 9 marks an argument.
struct MessageText {
    int id;
    // Each byte of this text is widened to one UTF-16 unit on output, so the text is read as
    // Latin-1.
    const char* text;
};

// The reference player's texts, as its error messages print them.
constexpr MessageText kMessages[] = {
    {1000, "The system is out of memory."},
    {1001, "The method %1 is not implemented."},
    {1002, "Number.toPrecision has a range of 1 to 21. Number.toFixed and Number.toExponential have a range of 0 to 20. Specified value is not within expected range."},
    {1003, "The radix argument must be between 2 and 36; got %1."},
    {1004, "Method %1 was invoked on an incompatible object."},
    {1005, "Array index is not a positive integer (%1)."},
    {1006, "%1 is not a function."},
    {1007, "Instantiation attempted on a non-constructor."},
    {1008, "%1 is ambiguous; Found more than one matching binding."},
    {1009, "Cannot access a property or method of a null object reference."},
    {1010, "A term is undefined and has no properties."},
    {1011, "Method %1 contained illegal opcode %2 at offset %3."},
    {1012, "The last instruction exceeded code size."},
    {1013, "Cannot call OP_findproperty when scopeDepth is 0."},
    {1014, "Class %1 could not be found."},
    {1015, "Method %1 cannot set default xml namespace"},
    {1016, "Descendants operator (..) not supported on type %1."},
    {1017, "Scope stack overflow occurred."},
    {1018, "Scope stack underflow occurred."},
    {1019, "Getscopeobject  %1 is out of bounds."},
    {1020, "Code cannot fall off the end of a method."},
    {1021, "At least one branch target was not on a valid instruction in the method."},
    {1023, "Stack overflow occurred."},
    {1024, "Stack underflow occurred."},
    {1025, "An invalid register %1 was accessed."},
    {1027, "Method_info %1 exceeds method_count=%2."},
    {1026, "Slot %1 exceeds slotCount=%2 of %3."},
    {1032, "Cpool index %1 is out of range %2."},
    {1033, "Cpool entry %1 is wrong type."},
    {1034, "Type Coercion failed: cannot convert %1 to %2."},
    {1035, "Illegal super expression found in method %1."},
    {1037, "Cannot assign to a method %1 on %2."},
    {1038, "%1 is already defined."},
    {1040, "The right-hand side of instanceof must be a class or function."},
    {1041, "The right-hand side of operator must be a class."},
    {1050, "Cannot convert %1 to primitive."},
    {1051, "Illegal early binding access to %1."},
    {1052, "Invalid URI passed to %1 function."},
    {1053, "Illegal override of %1 in %2."},
    {1056, "Cannot create property %1 on %2."},
    {1058, "Illegal operand type: %1 must be %2."},
    {1060, "ClassInfo %1 exceeds class_count=%2."},
    {1063, "Argument count mismatch on %1. Expected %2, got %3."},
    {1064, "Cannot call method %1 as constructor."},
    {1065, "Variable %1 is not defined."},
    {1066, "The form function('function body') is not supported."},
    {1069, "Property %1 not found on %2 and there is no default value."},
    {1070, "Method %1 not found on %2"},
    {1074, "Illegal write to read-only property %1 on %2."},
    {1075, "Math is not a function."},
    {1076, "Math is not a constructor."},
    {1077, "Illegal read of write-only property %1 on %2."},
    {1080, "Illegal value for namespace."},
    {1085, "The element type \"%1\" must be terminated by the matching end-tag \"</%2>\"."},
    {1086, "The %1 method only works on lists containing one item."},
    {1087, "Assignment to indexed XML is not allowed."},
    {1088, "The markup in the document following the root element must be well-formed."},
    {1089, "Assignment to lists with more than one item is not supported."},
    {1090, "XML parser failure: element is malformed."},
    {1098, "Illegal prefix %1 for no namespace."},
    {1100, "Cannot supply flags when constructing one RegExp from another."},
    {1103, "Class %1 cannot extend final base class."},
    {1107, "The ABC data is corrupt, attempt to read out of bounds."},
    {1108, "The OP_newclass opcode was used with the incorrect base class."},
    {1110, "%1 cannot extend %2."},
    {1111, "%1 cannot implement %2."},
    {1112, "Argument count mismatch on class coercion.  Expected 1, got %1."},
    {1113, "OP_newactivation used in method without NEED_ACTIVATION flag."},
    {1115, "%1 is not a constructor."},
    {1116, "second argument to Function.prototype.apply must be an array."},
    {1117, "Invalid XML name: %1."},
    {1118, "Illegal cyclical loop between nodes."},
    {1119, "Delete operator is not supported with operand of type %1."},
    {1120, "Cannot delete property %1 on %2."},
    {1121, "Method %1 has a duplicate method body."},
    {1123, "Filter operator not supported on type %1."},
    {1125, "The index %1 is out of range %2."},
    {1126, "Cannot change the length of a fixed Vector."},
    {1127, "Type application attempted on a non-parameterized type."},
    {1128, "Incorrect number of type parameters for %1. Expected %2, got %3."},
    {1129, "Cyclic structure cannot be converted to JSON string."},
    {1131, "Replacer argument to JSON stringifier must be an array or a two parameter function."},
    {1132, "Invalid JSON parse input."},
    {1502, "A script has executed for longer than the default timeout period of 15 seconds."},
    {1504, "End of file."},
    {1506, "The specified range is invalid."},
    {1507, "Argument %1 cannot be null."},
    {1508, "The value specified for argument %1 is invalid."},
    {2004, "One of the parameters is invalid."},
    {2005, "Parameter %1 is of the incorrect type. Should be type %2."},
    {2006, "The supplied index is out of bounds."},
    {2007, "Parameter %1 must be non-null."},
    {2008, "Parameter %1 must be one of the accepted values."},
    {2012, "%1 class cannot be instantiated."},
    {2015, "Invalid BitmapData."},
    {2027, "Parameter %1 must be a non-negative number; got %2."},
    {2023, "Class %1 must inherit from Sprite to link to the root."},
    {2024, "An object cannot be added as a child of itself."},
    {2025, "The supplied DisplayObject must be a child of the caller."},
    {2030, "End of file was encountered."},
    {2041, "Only one file browsing session may be performed at a time."},
    {2058, "There was an error decompressing the data."},
    {2037, "Functions called in incorrect sequence, or earlier call was unsuccessful."},
    {2066, "The Timer delay specified is out of range."},
    {2067, "The ExternalInterface is not available in this container. ExternalInterface requires Internet Explorer ActiveX, Firefox, Mozilla 1.7.5 and greater, or other browsers that support NPRuntime."},
    {2069, "The Loader class does not implement this method."},
    {2071, "The Stage class does not implement this property or method."},
    {2078, "The name property of a Timeline-placed object cannot be modified."},
    {2088, "The Proxy class does not implement getProperty. It must be overridden by a subclass."},
    {2089, "The Proxy class does not implement setProperty. It must be overridden by a subclass."},
    {2090, "The Proxy class does not implement callProperty. It must be overridden by a subclass."},
    {2091, "The Proxy class does not implement hasProperty. It must be overridden by a subclass."},
    {2092, "The Proxy class does not implement deleteProperty. It must be overridden by a subclass."},
    {2093, "The Proxy class does not implement getDescendants. It must be overridden by a subclass."},
    {2099, "The loading object is not sufficiently loaded to provide this information."},
    {2124, "Loaded file is an unknown type."},
    {2105, "The Proxy class does not implement nextNameIndex. It must be overridden by a subclass."},
    {2106, "The Proxy class does not implement nextName. It must be overridden by a subclass."},
    {2107, "The Proxy class does not implement nextValue. It must be overridden by a subclass."},
    {1044, "MethodInfo-%1 unsupported flags=%2."},
    {2108, "Scene %1 was not found."},
    {2109, "Frame label %1 not found in scene %2."},
    {2126, "NetConnection object must be connected."},
    {2150, "An object cannot be added as a child to one of it's children (or children's children, etc.)."},
    {2162, "The Shader output type is not compatible for this operation."},
    {2173, "Unable to read object in stream.  The class %1 does not implement flash.utils.IExternalizable but is aliased to an externalizable class."},
    {3226, "Cannot import a SWF file when LoaderContext.allowCodeImport is false."},
    {3612, "Programs must be in little endian format."},
    {3615, "AGAL validation failed: Program size below minimum length for %1 program."},
    {3620, "AGAL validation failed: Invalid opcode, value out of range: %1 at token %2 of %3 program."},
    {3621, "AGAL validation failed: Too many tokens for %1 program."},
    {3624, "AGAL validation failed: Texture sampling only allowed in fragment programs at token %1 of %2 program."},
    {3632, "AGAL validation failed: Conditional nesting out of bounds at token %1 of %2 program."},
    {3637, "AGAL validation failed: Sampler register expected for %1 at token %2 of %3 program."},
    {3638, "AGAL validation failed: Sampler register only allowed as second operand in texture instructions for %1 at token %2 of %3 program."},
    {3639, "AGAL validation failed: Indirect addressing only allowed in vertex programs for %1 at token %2 of %3 program."},
    {3640, "AGAL validation failed: Indirect addressing only allowed into constant registers for %1 at token %2 of %3 program."},
    {3641, "AGAL validation failed: Indirect index register type not allowed for %1 at token %2 of %3 program."},
    {3646, "AGAL validation failed: Can not read from output register for %1 at token %2 of %3 program."},
    {3649, "AGAL validation failed: Sampler registers can not be written to for %1 at token %2 of %3 program."},
    {3650, "AGAL validation failed: Register index out of bounds for %1 at token %2 of %3 program."},
    {3651, "AGAL validation failed: Attribute registers can not be written to for %1 at token %2 of %3 program."},
    {3652, "AGAL validation failed: Constant registers can not be written to for %1 at token %2 of %3 program."},
    {3669, "Bad input size."},
    {3670, "Buffer too big."},
    {3671, "Buffer has zero size."},
    {3672, "Buffer creation failed. Internal error."},
    {3683, "Texture too big (max is %1x%1)."},
    {3691, "Resource limit for this resource type exceeded."},
    {3694, "The object was disposed by an earlier call of dispose() on it."},
    {3696, "AGAL validation failed: Second use of sampler register needs to specify the exact same properties. At token %1 of %2 program."},
    {3723, "Invalid Context3D bounds. Context3D instance bounds must be contained within Stage bounds in constrained mode. Requested Context3D bounds were (%1,%2,%3,%4), stage bounds are (%5,%6,%7,%8)."},
    {3749, "AGAL validation failed: Depth output register index out of bounds for %1 at token %2 of %3 program."},
    {3780, "Requested width of backbuffer is not in allowed range 32 to 16384."},
    {3781, "Requested height of backbuffer is not in allowed range 32 to 16384."},
};

}  // namespace

// Gives the message with its markers left as written. For example, 1034 yields "Error #1034: Type
// Coercion failed: cannot convert %1 to %2.". Callers that need the arguments filled in use
// ErrorMessage.
std::u16string ErrorTemplate(int id) {
    std::u16string out = u"Error #";
    // std::to_string gives ASCII digits, which widen unchanged to UTF-16; a negative id keeps its
    // minus sign.
    for (char c : std::to_string(id)) out.push_back(static_cast<char16_t>(c));
    // std::find_if returns the first matching row, which decides the text for an id listed twice.
    auto it = std::find_if(std::begin(kMessages), std::end(kMessages), [&](const MessageText& m) { return m.id == id; });
    // An unknown id such as 9999 gives "Error #9999" with no colon and no text.
    if (it == std::end(kMessages)) return out;
    out += u": ";
    // Casting through unsigned char maps a byte above 0x7F to 0x80..0xFF instead of sign-extending
    // it into a large code unit.
    for (const char* p = it->text; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
    return out;
}

// Fills the markers from args by position, %1 being the first argument. Example: id 1034 with the
// arguments "a" (with its quotes) and int gives Error #1034: Type Coercion failed: cannot convert
// "a" to int. The prefix and the lookup work as in ErrorTemplate.
std::u16string ErrorMessage(int id, std::initializer_list<std::u16string_view> args) {
    std::u16string out = u"Error #";
    for (char c : std::to_string(id)) out.push_back(static_cast<char16_t>(c));
    auto it = std::find_if(std::begin(kMessages), std::end(kMessages), [&](const MessageText& m) { return m.id == id; });
    if (it == std::end(kMessages)) return out;
    out += u": ";
    for (const char* p = it->text; *p; ++p) {
        // Only a % directly before a digit from 1 to 9 is a marker; any other % is copied as it
        // stands. When % ends the text, p[1] is the terminating NUL, which fails the digit test.
        if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
            // Marker digits count from 1, while args counts from 0.
            size_t k = static_cast<size_t>(p[1] - '1');
            // A marker beyond the supplied arguments disappears from the output. A marker may
            // occur more than once: 3683's %1x%1 inserts the first argument twice, and 3723 uses
            // markers up to %8.
            if (k < args.size()) out += *(args.begin() + k);
            // Together with the loop's own step, this moves past both the % and its digit.
            ++p;
            continue;
        }
        // Ordinary bytes widen the same way as in ErrorTemplate.
        out.push_back(static_cast<unsigned char>(*p));
    }
    return out;
}

}  // namespace flash::avm2
