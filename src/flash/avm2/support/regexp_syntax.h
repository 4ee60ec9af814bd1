#pragma once
// The parsed form of a regular expression: a tree the parser builds and the compiler
// turns into the matcher's instructions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flash/avm2/support/regexp.h"

namespace flash::avm2::support::regexp_internal {

// Code-unit ranges, sorted and merged; a negated class matches the units outside them.
struct CharClass {
    std::vector<std::pair<char16_t, char16_t>> ranges;
    bool negated = false;

    bool Contains(char16_t c) const;  // ignoring negation
    void Add(char16_t lo, char16_t hi) { ranges.emplace_back(lo, hi); }
    void AddComplementOf(const CharClass& other);  // other must be normalized
    void Normalize();
};

CharClass DigitClass();
CharClass WordClass();
CharClass SpaceClass();

bool IsLineTerminator(char16_t c);
bool IsWordUnit(char16_t c);

enum class NodeKind : uint8_t { Empty, Char, Any, Class, Seq, Alt, Group, Repeat, Assert, Look, Atomic, Backref };

enum class AssertKind : uint8_t {
    LineStart,
    LineEnd,
    InputStart,
    InputEnd,
    InputEndOrFinalNewline,
    WordBoundary,
    NotWordBoundary,
};

inline constexpr uint32_t kUnbounded = UINT32_MAX;

struct Node {
    NodeKind kind = NodeKind::Empty;
    char16_t unit = 0;       // Char
    bool fold = false;       // Char, Class, Backref: without regard to case
    bool dotall = false;     // Any
    bool multiline = false;  // Assert LineStart and LineEnd
    AssertKind assertion = AssertKind::LineStart;
    size_t classIndex = 0;   // Class: into the class table
    std::vector<std::unique_ptr<Node>> children;  // Seq, Alt; one child for the wrappers
    size_t capture = 0;      // Group: capture number, 0 for a group that captures nothing
    uint32_t min = 0;        // Repeat
    uint32_t max = 0;
    bool greedy = true;
    bool possessive = false;
    bool behind = false;     // Look
    bool negate = false;
    size_t group = 0;        // Backref
    std::u16string name;     // Backref by a name not yet resolved
    size_t offset = 0;       // where in the pattern, for errors
};

using NodePtr = std::unique_ptr<Node>;

struct SyntaxError {
    std::string message;
    size_t offset;
};

struct ParsedPattern {
    NodePtr root;
    std::vector<CharClass> classes;
    size_t captureCount = 0;
    std::vector<RegExpGroupName> names;
};

// Throws SyntaxError.
ParsedPattern ParsePattern(std::u16string_view pattern, const RegExpFlags& flags, const RegExpLimits& limits);

}  // namespace flash::avm2::support::regexp_internal
