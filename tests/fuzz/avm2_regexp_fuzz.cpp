// Fuzzes the regular expression compiler and matcher: the first byte picks the flags,
// the bytes up to the first NUL are the pattern (UTF-8), the rest the input, which also
// serves as a replacement string. Small budgets keep each run short.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "flash/avm2/support/regexp.h"
#include "flash/avm2/support/regexp_string_methods.h"
#include "flash/script_support/utf16.h"

using namespace flash::avm2::support;
using flash::script_support::Utf16ToUtf8;
using flash::script_support::Utf8ToUtf16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    RegExpFlags flags;
    flags.global = data[0] & 1;
    flags.ignoreCase = data[0] & 2;
    flags.multiline = data[0] & 4;
    flags.dotall = data[0] & 8;
    flags.extended = data[0] & 16;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t nul = rest.find('\0');
    std::u16string pattern = Utf8ToUtf16(rest.substr(0, nul));
    std::u16string input = nul == std::string_view::npos ? std::u16string() : Utf8ToUtf16(rest.substr(nul + 1));

    RegExpLimits limits;
    limits.maxSteps = 20000;
    limits.maxBacktrackEntries = 4096;
    limits.maxProgramSize = 1 << 16;
    RegExpCompileResult compiled = CompileRegExp(pattern, flags, limits);
    if (!compiled.program) return 0;
    const RegExpProgram& program = *compiled.program;
    RegExpExecResult one = ExecRegExp(program, input, data[0] % (input.size() + 2), limits);
    if (one.status == RegExpStatus::Matched) {
        const RegExpMatch& m = one.match;
        if (m.captures.size() != program.captureCount() + 1 || m.end() > input.size() || m.index() > m.end())
            __builtin_trap();
        ExpandReplacement(input, input, m);
    }
    FindAllMatches(program, input, limits);
    SplitByRegExp(program, input, 1 + data[0] % 7, limits);
    return 0;
}
