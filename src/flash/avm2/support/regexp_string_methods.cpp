/*
 * The String methods' regular-expression work, built on ExecRegExp: a global walk collecting every
 * match, the split algorithm and the expansion of a replacement string. FindAllMatches and
 * SplitByRegExp call ExecRegExp many times over one input and share one step budget. Each call
 * gets only what earlier calls left, via Remaining, and the steps are summed into the result. When
 * any call reports LimitReached, the walk stops at once and returns what it has built so far with
 * that status. ExpandReplacement and CaptureText only read a finished match.
 */
#include "flash/avm2/support/regexp_string_methods.h"

namespace flash::avm2::support {
namespace {

// Copies the limits with maxSteps lowered by the steps already spent; the subtraction is clamped,
// so 1000 allowed and 1200 used gives 0 rather than wrapping around.
RegExpLimits Remaining(const RegExpLimits& limits, uint64_t used) {
    RegExpLimits out = limits;
    out.maxSteps = used >= limits.maxSteps ? 0 : limits.maxSteps - used;
    return out;
}

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::u16string> CaptureText(std::u16string_view input, const RegExpMatch& match, size_t group) {
    // An index past the capture list and a group that took no part both give nullopt; otherwise
    // the text is the units from start up to end.
    if (group >= match.captures.size() || !match.captures[group]) return std::nullopt;
    const RegExpCapture& c = *match.captures[group];
    return std::u16string(input.substr(c.start, c.end - c.start));
}

RegExpMatchList FindAllMatches(const RegExpProgram& program, std::u16string_view input, const RegExpLimits& limits) {
    RegExpMatchList out;
    size_t at = 0;
    // The test is <= and not <, so an empty match at the very end of the input is still found.
    while (at <= input.size()) {
        RegExpExecResult r = ExecRegExp(program, input, at, Remaining(limits, out.steps));
        out.steps += r.steps;
        if (r.status == RegExpStatus::LimitReached) {
            out.status = RegExpStatus::LimitReached;
            return out;
        }
        if (r.status == RegExpStatus::NoMatch) break;
        // An empty match at 5 resumes the search at 6, so the same empty match is never found
        // again forever; a match from 3 to 8 resumes at 8.
        at = r.match.end() == r.match.index() ? r.match.end() + 1 : r.match.end();
        out.matches.push_back(std::move(r.match));
    }
    out.status = out.matches.empty() ? RegExpStatus::NoMatch : RegExpStatus::Matched;
    return out;
}

RegExpSplitResult SplitByRegExp(const RegExpProgram& program, std::u16string_view input, uint32_t limit,
                                const RegExpLimits& limits) {
    RegExpSplitResult out;
    // A limit of zero gives no parts, status NoMatch and no steps, without running the matcher.
    if (limit == 0) return out;
    if (input.empty()) {
        // Empty input takes one try: no match gives one empty part, a match gives no parts at all,
        // and LimitReached gives none either.
        RegExpExecResult r = ExecRegExp(program, input, 0, limits);
        out.steps = r.steps;
        out.status = r.status;
        if (r.status == RegExpStatus::NoMatch) out.parts.emplace_back(std::u16string());
        return out;
    }
    size_t p = 0;  // start of the part being built
    size_t q = 0;  // where the next separator may start
    while (q < input.size()) {
        RegExpExecResult r = ExecRegExp(program, input, q, Remaining(limits, out.steps));
        out.steps += r.steps;
        if (r.status == RegExpStatus::LimitReached) {
            out.status = RegExpStatus::LimitReached;
            return out;
        }
        // The first match at or after q is the first place a separator matches there.
        if (r.status == RegExpStatus::NoMatch || r.match.index() >= input.size()) break;
        size_t m = r.match.index();
        size_t e = r.match.end();
        if (e == p) {  // an empty separator right where the part starts splits nothing
            q = m + 1;
            continue;
        }
        q = m;
        out.status = RegExpStatus::Matched;
        out.parts.emplace_back(std::u16string(input.substr(p, q - p)));
        // The limit is checked after every part, captures included, so the result never holds more
        // than limit parts.
        if (out.parts.size() == limit) return out;
        p = e;
        for (size_t g = 1; g < r.match.captures.size(); ++g) {
            out.parts.push_back(CaptureText(input, r.match, g));
            if (out.parts.size() == limit) return out;
        }
        q = p;
    }
    // The rest after the last separator is always added, so a split with no separator gives the
    // whole input as its one part with status NoMatch.
    out.parts.emplace_back(std::u16string(input.substr(p)));
    if (out.status != RegExpStatus::Matched) out.status = RegExpStatus::NoMatch;
    return out;
}

std::u16string ExpandReplacement(std::u16string_view replacement, std::u16string_view input,
                                 const RegExpMatch& match) {
    std::u16string out;
    // Capture 0 is the whole match, so the number of groups is one less than the capture count.
    const size_t groups = match.captures.size() - 1;
    auto group = [&](size_t g) {
        if (auto text = CaptureText(input, match, g)) out += *text;
    };
    for (size_t i = 0; i < replacement.size();) {
        char16_t c = replacement[i];
        // A '$' as the last unit has nothing to combine with and is written as it stands.
        if (c != '$' || i + 1 >= replacement.size()) {
            out += c;
            ++i;
            continue;
        }
        char16_t n = replacement[i + 1];
        if (n == '$') {
            out += u'$';
            i += 2;
        } else if (n == '&') {
            group(0);
            i += 2;
        } else if (n == '`') {
            out += input.substr(0, match.index());
            i += 2;
        } else if (n == '\'') {
            out += input.substr(match.end());
            i += 2;
        } else if (IsDigit(n)) {
            size_t first = n - '0';
            bool second = i + 2 < replacement.size() && IsDigit(replacement[i + 2]);
            size_t two = second ? first * 10 + (replacement[i + 2] - '0') : 0;
            // "$01" with at least one group gives group 1 and then, because i moves past "$0"
            // only, the "1" again; "$00" and "$0x" write "$" and continue from the "0".
            if (first == 0) {
                if (second && two >= 1 && two <= groups) {
                    group(two);
                    i += 2;  // the digit after "$0" is written again
                } else {
                    out += u'$';
                    ++i;
                }
            } else if (second && two <= groups) {
                group(two);
                i += 3;
            } else if (first <= groups) {
                group(first);
                i += 2;
            } else {
                out += u'$';
                ++i;
            }
        } else {
            out += u'$';
            ++i;
        }
    }
    return out;
}

}  // namespace flash::avm2::support
