#pragma once
// What the String methods search, match, split and replace do with a regular
// expression, over the matcher: the walk of a global search, the split algorithm and
// the replacement string's $ forms.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flash/avm2/support/regexp.h"

namespace flash::avm2::support {

struct RegExpMatchList {
    RegExpStatus status = RegExpStatus::NoMatch;  // LimitReached: the list stops short
    std::vector<RegExpMatch> matches;
    uint64_t steps = 0;
};

// Every match of a global search from the start, left to right; after an empty match the
// search goes on one unit further. limits.maxSteps holds for the whole walk.
RegExpMatchList FindAllMatches(const RegExpProgram& program, std::u16string_view input,
                               const RegExpLimits& limits = {});

struct RegExpSplitResult {
    RegExpStatus status = RegExpStatus::NoMatch;
    std::vector<std::optional<std::u16string>> parts;  // absent: a group that took no part
    uint64_t steps = 0;
};

// String.split with a regular expression separator; captures are spliced in between
// the parts. At most `limit` parts.
RegExpSplitResult SplitByRegExp(const RegExpProgram& program, std::u16string_view input, uint32_t limit,
                                const RegExpLimits& limits = {});

// The text a replacement string stands for at one match: $$, $&, $`, $', $n and $nn as
// the reference player reads them (a "$0" before a group's digit gives that group and
// keeps the digit, as it does there).
std::u16string ExpandReplacement(std::u16string_view replacement, std::u16string_view input,
                                 const RegExpMatch& match);

// The text of one capture; nullopt for a group that took no part.
std::optional<std::u16string> CaptureText(std::u16string_view input, const RegExpMatch& match, size_t group);

}  // namespace flash::avm2::support
