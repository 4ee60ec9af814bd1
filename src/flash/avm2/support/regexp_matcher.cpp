// The backtracking matcher. It keeps its choice points and undo records on its own
// stack instead of the machine's, counts every step, and gives up with LimitReached
// when the step budget or the stack bound runs out, so a hostile pattern ends.
#include <algorithm>

#include "flash/avm2/support/regexp_program.h"
#include "flash/avm2/support/unicode_case.h"

namespace flash::avm2::support {

using namespace regexp_internal;

namespace {

// Marks a capture slot that is not set yet. ExecRegExp refuses input this long, so kUnset can
// never be a real position.
constexpr uint32_t kUnset = UINT32_MAX;

enum FrameKind : uint32_t {
    kChoice,           // pc, a: position
    kRestoreSlot,      // a: slot, b: old value
    kRestoreRegister,  // a: register, b: old value
    kBarrier,          // pc: its LookStart, a: position where it began
    kRepeatGreedy,     // pc: continuation, a: lowest position, b: current position
    kRepeatLazy,       // pc: the RepeatUnit, a: current position, b: count so far
};

// One entry on the matcher's own stack. What pc, a and b mean depends on kind, as listed with
// FrameKind.
struct Frame {
    uint32_t kind;
    uint32_t pc;
    uint32_t a;
    uint32_t b;
};

enum class RunResult { Matched, Failed, LimitReached };

class Matcher {
public:
    // There are two slots per capture group plus two for the whole match, and one register for
    // each register the compiler handed out.
    Matcher(const RegExpProgram::Impl& program, std::u16string_view input, const RegExpLimits& limits)
        : p_(program), in_(input), limits_(limits), slots_(2 * (program.captureCount + 1), kUnset),
          registers_(program.registerCount, 0) {}

    uint64_t steps() const { return steps_; }
    const std::vector<uint32_t>& slots() const { return slots_; }

    RunResult Run(uint32_t start) {
        // Each call tries one start position. Slots and the stack start empty every time, while
        // steps_ keeps growing across calls, so the step limit covers a whole exec.
        std::fill(slots_.begin(), slots_.end(), kUnset);
        steps_ += slots_.size();  // a pattern with many groups pays for clearing them at every start
        stack_.clear();
        uint32_t pc = 0;
        uint32_t pos = start;
        const uint32_t length = static_cast<uint32_t>(in_.size());
        for (;;) {
            // Every instruction costs one step, and the scans inside RepeatUnit and Backref add
            // the number of units they read.
            if (++steps_ > limits_.maxSteps) return RunResult::LimitReached;
            const Instr& I = p_.code[pc];
            bool ok = true;
            switch (I.op) {
                case Op::Char:
                case Op::CharFold:
                case Op::Any:
                case Op::AnyButNewline:
                case Op::Class:
                case Op::ClassFold:
                    // A single-unit test fails at the end of input and otherwise consumes one
                    // unit.
                    ok = pos < length && Test(I, in_[pos]);
                    if (ok) {
                        ++pos;
                        ++pc;
                    }
                    break;
                case Op::RepeatUnit: {
                    const Instr& test = p_.code[pc + 1];
                    uint32_t count = 0;
                    // Greedy: take as many units as max allows and fail if fewer than min were
                    // found. When more than min were taken, leave a frame that gives them back one
                    // at a time. For a{1,3} on "aaab" at 0, count is 3, the frame is {lowest 1,
                    // current 3} and pos becomes 3.
                    if (I.flag) {
                        while (count < I.b && pos + count < length && Test(test, in_[pos + count])) ++count;
                        steps_ += count;
                        if (count < I.a) {
                            ok = false;
                            break;
                        }
                        if (count > I.a && !Push({kRepeatGreedy, pc + 2, pos + I.a, pos + count}))
                            return RunResult::LimitReached;
                    } else {
                        while (count < I.a && pos + count < length && Test(test, in_[pos + count])) ++count;
                        steps_ += count;
                        if (count < I.a) {
                            ok = false;
                            break;
                        }
                        if (I.b > I.a && !Push({kRepeatLazy, pc, pos + count, count})) return RunResult::LimitReached;
                    }
                    pos += count;
                    // pc + 2 skips the test instruction that follows RepeatUnit.
                    pc += 2;
                    break;
                }
                case Op::Split:
                    // The other branch b is saved with the current position, and a runs now.
                    if (!Push({kChoice, I.b, pos, 0})) return RunResult::LimitReached;
                    pc = I.a;
                    break;
                case Op::Jump:
                    pc = I.a;
                    break;
                case Op::Save:
                    // The old slot value is saved first, so backtracking past this point restores
                    // the capture.
                    if (!Push({kRestoreSlot, 0, I.a, slots_[I.a]})) return RunResult::LimitReached;
                    slots_[I.a] = pos;
                    ++pc;
                    break;
                case Op::Assert:
                    ok = Assertion(static_cast<AssertKind>(I.a), I.flag, pos);
                    if (ok) ++pc;
                    break;
                case Op::Backref: {
                    // A group that is unset or captured nothing matches the empty string and
                    // consumes nothing.
                    uint32_t s = slots_[2 * I.a], e = slots_[2 * I.a + 1];
                    if (s != kUnset && e != kUnset && e > s) {
                        uint32_t n = e - s;
                        // The check n <= length - pos keeps the comparison inside the input.
                        ok = n <= length - pos && SameText(s, pos, n, I.flag);
                        steps_ += n;
                        if (ok) pos += n;
                    }
                    if (ok) ++pc;
                    break;
                }
                case Op::SetMark:
                    if (!Push({kRestoreRegister, 0, I.a, registers_[I.a]})) return RunResult::LimitReached;
                    registers_[I.a] = pos;
                    ++pc;
                    break;
                case Op::CheckProgress:
                    // If the position has not moved since SetMark, this pass fails, which sends
                    // the loop to its exit.
                    ok = pos != registers_[I.a];
                    if (ok) ++pc;
                    break;
                case Op::LookStart:
                    // The register's old value is saved so backtracking restores it. The register
                    // then holds the stack index of the barrier frame pushed next.
                    if (!Push({kRestoreRegister, 0, I.a, registers_[I.a]})) return RunResult::LimitReached;
                    registers_[I.a] = static_cast<uint32_t>(stack_.size());
                    if (!Push({kBarrier, pc, pos, 0})) return RunResult::LimitReached;
                    ++pc;
                    break;
                case Op::LookEnd: {
                    uint32_t index = registers_[I.a];
                    Frame barrier = stack_[index];
                    const Instr& start = p_.code[barrier.pc];
                    // A lookbehind alternative was stepped back by its length, so it must end
                    // exactly where the lookbehind began.
                    if ((start.b & kLookBehind) && pos != barrier.a) {
                        ok = false;
                        break;
                    }
                    if (start.b & kLookNegative) {
                        // The body matched, so the assertion fails: undo what it did.
                        while (stack_.size() > index) {
                            Undo(stack_.back());
                            stack_.pop_back();
                        }
                        ok = false;
                        break;
                    }
                    // Keep the undo records, drop the body's other ways through.
                    size_t keep = index;
                    // Undo records above the barrier are kept, so later backtracking still
                    // restores captures made inside. Choice points, repeat frames and the barrier
                    // itself are dropped, so the body can no longer be retried; this is how atomic
                    // groups and possessive repeats commit.
                    for (size_t k = index + 1; k < stack_.size(); ++k)
                        if (stack_[k].kind == kRestoreSlot || stack_[k].kind == kRestoreRegister) stack_[keep++] = stack_[k];
                    stack_.resize(keep);
                    // Lookarounds are zero width and return to where they began. An atomic group
                    // keeps what it consumed.
                    if (!(start.b & kAtomic)) pos = barrier.a;
                    pc = start.c;
                    break;
                }
                case Op::StepBack:
                    // Fails when fewer than I.a units lie before the position.
                    ok = pos >= I.a;
                    if (ok) {
                        pos -= I.a;
                        ++pc;
                    }
                    break;
                case Op::Match:
                    // Slots 0 and 1 are written without undo records because the run ends here.
                    slots_[0] = start;
                    slots_[1] = pos;
                    return RunResult::Matched;
            }
            if (ok) continue;
            // Backtrack to the latest choice point.
            for (bool resumed = false; !resumed;) {
                if (stack_.empty()) return RunResult::Failed;
                if (++steps_ > limits_.maxSteps) return RunResult::LimitReached;
                Frame f = stack_.back();
                stack_.pop_back();
                switch (f.kind) {
                    case kChoice:
                        pos = f.a;
                        pc = f.pc;
                        resumed = true;
                        break;
                    case kRestoreSlot:
                    case kRestoreRegister:
                        Undo(f);
                        break;
                    // Reaching a barrier by backtracking means the body failed every way. For a
                    // negative lookaround that is success, so matching resumes after LookEnd at
                    // the starting position. Positive lookarounds and atomic groups simply fail,
                    // and popping continues.
                    case kBarrier: {
                        const Instr& start = p_.code[f.pc];
                        if (start.b & kLookNegative) {
                            // The body failed, so the negative assertion holds.
                            pos = f.a;
                            pc = start.c;
                            resumed = true;
                        }
                        break;
                    }
                    case kRepeatGreedy: {
                        // Gives back one unit, and pushes a new frame only while more units remain
                        // above the lowest position. Continuing a{1,3}: frame {1,3} resumes at 2
                        // and leaves {1,2}, and that one resumes at 1 and leaves nothing. Each new
                        // frame replaces the one just popped, so the stack does not grow.
                        uint32_t next = f.b - 1;
                        if (next > f.a) stack_.push_back({kRepeatGreedy, f.pc, f.a, next});
                        pos = next;
                        pc = f.pc;
                        resumed = true;
                        break;
                    }
                    case kRepeatLazy: {
                        const Instr& repeat = p_.code[f.pc];
                        // Takes one more unit if the count is below max and the next unit passes
                        // the test. Otherwise the frame is dropped and backtracking goes on.
                        if (f.b < repeat.b && f.a < length && Test(p_.code[f.pc + 1], in_[f.a])) {
                            if (f.b + 1 < repeat.b) stack_.push_back({kRepeatLazy, f.pc, f.a + 1, f.b + 1});
                            pos = f.a + 1;
                            pc = f.pc + 2;
                            resumed = true;
                        }
                        break;
                    }
                }
            }
        }
    }

private:
    bool Push(const Frame& f) {
        if (stack_.size() >= limits_.maxBacktrackEntries) return false;
        stack_.push_back(f);
        return true;
    }

    void Undo(const Frame& f) {
        if (f.kind == kRestoreSlot)
            slots_[f.a] = f.b;
        else if (f.kind == kRestoreRegister)
            registers_[f.a] = f.b;
    }

    // Evaluates the single-unit test instructions. RepeatUnit points this at the instruction that
    // follows it.
    bool Test(const Instr& t, char16_t c) const {
        switch (t.op) {
            case Op::Char: return c == t.a;
            case Op::CharFold: return FoldCase(c) == t.a;
            case Op::Any: return true;
            case Op::AnyButNewline: return !IsLineTerminator(c);
            case Op::Class: {
                const CharClass& cls = p_.classes[t.a];
                return cls.Contains(c) != cls.negated;
            }
            case Op::ClassFold: {
                const CharClass& cls = p_.classes[t.a];
                bool in = cls.Contains(c);
                // A folded class also accepts c when any of its case equivalents is in the class.
                // Negation is applied after that whole check.
                if (!in) {
                    char16_t eq[4];
                    size_t n = CaseEquivalents(c, eq);
                    for (size_t k = 0; k < n && !in; ++k) in = cls.Contains(eq[k]);
                }
                return in != cls.negated;
            }
            default: return false;
        }
    }

    bool Assertion(AssertKind kind, bool multiline, uint32_t pos) const {
        const size_t length = in_.size();
        switch (kind) {
            case AssertKind::LineStart: return pos == 0 || (multiline && IsLineTerminator(in_[pos - 1]));
            case AssertKind::LineEnd: return pos == length || (multiline && IsLineTerminator(in_[pos]));
            case AssertKind::InputStart: return pos == 0;
            case AssertKind::InputEnd: return pos == length;
            // True at the end of input, or just before a final '\n'.
            case AssertKind::InputEndOrFinalNewline: return pos == length || (pos + 1 == length && in_[pos] == '\n');
            case AssertKind::WordBoundary:
            case AssertKind::NotWordBoundary: {
                // A boundary is where the units on either side differ in being word units, with
                // the outside of the input counting as non-word. In "a b" there is a boundary at
                // 0, 1, 2 and 3.
                bool before = pos > 0 && IsWordUnit(in_[pos - 1]);
                bool after = pos < length && IsWordUnit(in_[pos]);
                return (before != after) == (kind == AssertKind::WordBoundary);
            }
        }
        return false;
    }

    bool SameText(uint32_t a, uint32_t b, uint32_t n, bool fold) const {
        for (uint32_t k = 0; k < n; ++k) {
            char16_t x = in_[a + k], y = in_[b + k];
            // With folding, units that differ still count as equal when their folded forms agree.
            if (x != y && (!fold || FoldCase(x) != FoldCase(y))) return false;
        }
        return true;
    }

    const RegExpProgram::Impl& p_;
    std::u16string_view in_;
    const RegExpLimits& limits_;
    std::vector<uint32_t> slots_;
    std::vector<uint32_t> registers_;
    std::vector<Frame> stack_;
    uint64_t steps_ = 0;
};

}  // namespace

RegExpExecResult ExecRegExp(const RegExpProgram& program, std::u16string_view input, size_t start,
                            const RegExpLimits& limits) {
    RegExpExecResult result;
    const RegExpProgram::Impl& p = program.impl();
    // Positions are 32-bit inside the matcher; longer strings do not exist in the player.
    if (input.size() >= kUnset || start > input.size()) return result;
    // One matcher serves every start position, so its step count spans the whole search.
    Matcher matcher(p, input, limits);
    // at may equal the input length, where an empty match can still be found.
    for (size_t at = start; at <= input.size(); ++at) {
        // An anchored pattern is tried only at position 0, so any start above 0 finds nothing.
        if (p.anchoredAtStart && at > 0) break;
        if (p.requiredFirst) {
            // Jumps to the next occurrence of the required first unit. If none is left, nothing
            // later can match.
            size_t next = input.find(*p.requiredFirst, at);
            if (next == std::u16string_view::npos) break;
            at = next;
        }
        RunResult r = matcher.Run(static_cast<uint32_t>(at));
        // A run that hits a limit ends the search with no answer, even if a later start could have
        // matched.
        if (r == RunResult::LimitReached) {
            result.status = RegExpStatus::LimitReached;
            break;
        }
        if (r == RunResult::Matched) {
            result.status = RegExpStatus::Matched;
            const auto& slots = matcher.slots();
            result.match.captures.resize(p.captureCount + 1);
            for (size_t g = 0; g <= p.captureCount; ++g) {
                uint32_t s = slots[2 * g], e = slots[2 * g + 1];
                // Groups with an unset slot stay nullopt, which keeps an undefined group apart
                // from an empty capture.
                if (s != kUnset && e != kUnset && s <= e) result.match.captures[g] = RegExpCapture{s, e};
            }
            break;
        }
    }
    result.steps = matcher.steps();
    return result;
}

}  // namespace flash::avm2::support
