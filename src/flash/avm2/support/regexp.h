#pragma once
// Regular expressions of ActionScript 3: the ECMAScript 3 syntax with the additions the
// reference player accepts (flags s and x, named groups, lookbehind, atomic groups,
// possessive quantifiers, inline options, comments), compiled once and run by a
// backtracking matcher that stops at a step budget and a memory bound.
//
// A pattern the reference player cannot compile does not throw there: the RegExp object
// exists and never matches. Compile therefore reports the error and callers keep an
// object whose program is absent.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flash::avm2::support {

struct RegExpFlags {
    bool global = false;
    bool ignoreCase = false;
    bool multiline = false;
    bool dotall = false;
    bool extended = false;
};

// The letters g, i, m, s and x; any other letter is ignored.
RegExpFlags ParseRegExpFlags(std::u16string_view letters);
// The flags in the order toString writes them: "gimsx".
std::u16string RegExpFlagsText(const RegExpFlags& flags);

struct RegExpLimits {
    size_t maxPatternLength = 1 << 20;    // code units
    size_t maxNesting = 1000;             // groups and classes inside one another
    size_t maxProgramSize = 1 << 20;      // instructions, counted repeats written out
    uint64_t maxSteps = 10'000'000;       // matcher steps for one exec
    size_t maxBacktrackEntries = 1 << 20; // saved choice points and undo records
};

struct RegExpGroupName {
    std::u16string name;
    size_t group;  // 1-based capture number
};

class RegExpProgram;  // the compiled pattern, immutable and shareable

struct RegExpCompileResult {
    std::shared_ptr<const RegExpProgram> program;  // null when the pattern is invalid
    std::string error;                             // why, for diagnostics
    size_t errorOffset = 0;                        // code unit of the pattern
};

RegExpCompileResult CompileRegExp(std::u16string_view pattern, const RegExpFlags& flags,
                                  const RegExpLimits& limits = {});

class RegExpProgram {
public:
    const std::u16string& source() const;
    const RegExpFlags& flags() const;
    size_t captureCount() const;  // capturing groups, not counting the whole match
    const std::vector<RegExpGroupName>& groupNames() const;

    struct Impl;
    explicit RegExpProgram(std::unique_ptr<Impl> impl);
    ~RegExpProgram();
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

struct RegExpCapture {
    size_t start = 0;
    size_t end = 0;
};

struct RegExpMatch {
    // [0] is the whole match; an absent entry is a group that took no part (undefined),
    // unlike a group that matched the empty string.
    std::vector<std::optional<RegExpCapture>> captures;
    size_t index() const { return captures[0]->start; }
    size_t end() const { return captures[0]->end; }
};

enum class RegExpStatus {
    Matched,
    NoMatch,
    LimitReached,  // the step budget or the backtracking memory ran out: no answer
};

struct RegExpExecResult {
    RegExpStatus status = RegExpStatus::NoMatch;
    RegExpMatch match;    // when Matched
    uint64_t steps = 0;   // work done, for the caller's own budget
};

// The first match at or after start (start past the end finds nothing).
RegExpExecResult ExecRegExp(const RegExpProgram& program, std::u16string_view input, size_t start,
                            const RegExpLimits& limits = {});

}  // namespace flash::avm2::support
