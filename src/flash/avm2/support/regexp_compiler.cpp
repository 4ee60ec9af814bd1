// From the parsed tree to the matcher's instructions. Counted repeats of groups are
// written out copy by copy (bounded by the program size limit); repeats of one unit
// become one instruction that the matcher loops over itself.
#include <optional>

#include "flash/avm2/support/regexp_program.h"
#include "flash/avm2/support/unicode_case.h"

namespace flash::avm2::support {

using namespace regexp_internal;

namespace {

// Returns the number of code units a node always consumes, or nullopt when that can vary;
// lookbehind bodies need it. Assertions and lookarounds take none. An alternation counts only when
// every branch agrees, so (ab|cd) is 2 and (a|bc) is nullopt. A repeat counts only when min equals
// max, so (ab){3} is 6. A back-reference depends on what its group captured, so it is never fixed.
std::optional<size_t> FixedLength(const Node& node) {
    switch (node.kind) {
        case NodeKind::Empty:
        case NodeKind::Assert:
        case NodeKind::Look:
            return 0;
        case NodeKind::Char:
        case NodeKind::Any:
        case NodeKind::Class:
            return 1;
        case NodeKind::Seq: {
            size_t total = 0;
            for (const auto& child : node.children) {
                auto n = FixedLength(*child);
                if (!n) return std::nullopt;
                total += *n;
            }
            return total;
        }
        case NodeKind::Alt: {
            std::optional<size_t> length;
            for (const auto& child : node.children) {
                auto n = FixedLength(*child);
                if (!n || (length && *n != *length)) return std::nullopt;
                length = n;
            }
            return length;
        }
        case NodeKind::Group:
        case NodeKind::Atomic:
            return FixedLength(*node.children[0]);
        case NodeKind::Repeat: {
            if (node.min != node.max) return std::nullopt;
            auto n = FixedLength(*node.children[0]);
            if (!n) return std::nullopt;
            return *n * node.min;
        }
        case NodeKind::Backref:
            return std::nullopt;
    }
    return std::nullopt;
}

// Tells, conservatively, whether a node might consume nothing. The default case answers true for
// Empty, assertions, lookarounds and back-references; a back-reference to an unset or empty group
// matches nothing. EmitRepeat uses the answer to decide whether an unbounded loop needs a progress
// check.
bool CanMatchEmpty(const Node& node) {
    switch (node.kind) {
        case NodeKind::Char:
        case NodeKind::Any:
        case NodeKind::Class:
            return false;
        case NodeKind::Seq:
            for (const auto& child : node.children)
                if (!CanMatchEmpty(*child)) return false;
            return true;
        case NodeKind::Alt:
            for (const auto& child : node.children)
                if (CanMatchEmpty(*child)) return true;
            return false;
        case NodeKind::Group:
        case NodeKind::Atomic:
            return CanMatchEmpty(*node.children[0]);
        case NodeKind::Repeat:
            return node.min == 0 || CanMatchEmpty(*node.children[0]);
        default:
            return true;
    }
}

// True when every match must begin at input position 0. That holds for an InputStart assertion, or
// a LineStart without multiline, when it comes first in a sequence or first in every alternative.
// A multiline LineStart can match after any line terminator, so it does not anchor. ExecRegExp
// then tries only position 0.
bool IsAnchoredAtStart(const Node& node) {
    switch (node.kind) {
        case NodeKind::Assert:
            return node.assertion == AssertKind::InputStart ||
                   (node.assertion == AssertKind::LineStart && !node.multiline);
        case NodeKind::Seq:
            return !node.children.empty() && IsAnchoredAtStart(*node.children[0]);
        case NodeKind::Alt:
            for (const auto& child : node.children)
                if (!IsAnchoredAtStart(*child)) return false;
            return true;
        case NodeKind::Group:
        case NodeKind::Atomic:
            return IsAnchoredAtStart(*node.children[0]);
        default:
            return false;
    }
}

// A unit every match must start with, when one is plain to see.
std::optional<char16_t> RequiredFirstUnit(const Node& node) {
    switch (node.kind) {
        case NodeKind::Char:
            if (node.fold) return std::nullopt;
            return node.unit;
        case NodeKind::Seq:
            if (node.children.empty()) return std::nullopt;
            return RequiredFirstUnit(*node.children[0]);
        case NodeKind::Group:
        case NodeKind::Atomic:
            return RequiredFirstUnit(*node.children[0]);
        case NodeKind::Repeat:
            if (node.min == 0) return std::nullopt;
            return RequiredFirstUnit(*node.children[0]);
        default:
            return std::nullopt;
    }
}

// Selects nodes that test exactly one code unit. The matcher's Test handles their instructions,
// which lets a repeat of them become a single RepeatUnit.
bool IsUnitTest(const Node& node) {
    return node.kind == NodeKind::Char || node.kind == NodeKind::Any || node.kind == NodeKind::Class;
}

// Turns the tree into out_.code by recursive emission. Jump targets are instruction indexes, so
// forward targets are filled in after the code they skip has been written. The compiler also hands
// out registers by raising out_.registerCount, and the matcher sizes its register array from that
// count.
class Compiler {
public:
    Compiler(RegExpProgram::Impl& out, const RegExpLimits& limits) : out_(out), limits_(limits) {}

    void Compile(const Node& root) {
        // The trailing Match is where every successful path ends.
        Emit(root);
        Add({Op::Match});
    }

private:
    size_t Add(Instr instr) {
        // The size limit is checked on every instruction, so counted repeats written out copy by
        // copy fail here instead of growing without bound. CompileRegExp catches this error and
        // reports offset 0.
        if (out_.code.size() >= limits_.maxProgramSize) throw SyntaxError{"regular expression is too large", 0};
        out_.code.push_back(instr);
        return out_.code.size() - 1;
    }

    // Gives the index the next instruction will take, for use as a jump target.
    uint32_t Here() const { return static_cast<uint32_t>(out_.code.size()); }
    uint32_t NewRegister() { return static_cast<uint32_t>(out_.registerCount++); }

    void Emit(const Node& node) {
        switch (node.kind) {
            case NodeKind::Empty:
                break;
            case NodeKind::Char:
                // A folded character stores its folded form, and the matcher folds each input unit
                // before comparing.
                if (node.fold)
                    Add({Op::CharFold, false, FoldCase(node.unit)});
                else
                    Add({Op::Char, false, node.unit});
                break;
            case NodeKind::Any:
                Add({node.dotall ? Op::Any : Op::AnyButNewline});
                break;
            case NodeKind::Class:
                Add({node.fold ? Op::ClassFold : Op::Class, false, static_cast<uint32_t>(node.classIndex)});
                break;
            case NodeKind::Seq:
                for (const auto& child : node.children) Emit(*child);
                break;
            case NodeKind::Alt:
                EmitAlternatives(node.children, [this](const Node& alt) { Emit(alt); });
                break;
            case NodeKind::Group:
                // Capture n saves its start in slot 2n and its end in slot 2n+1. Slots 0 and 1
                // belong to the whole match and are set at Match. A capture number of 0 marks a
                // group that does not capture, and it emits no Save.
                if (node.capture) Add({Op::Save, false, static_cast<uint32_t>(2 * node.capture)});
                Emit(*node.children[0]);
                if (node.capture) Add({Op::Save, false, static_cast<uint32_t>(2 * node.capture + 1)});
                break;
            case NodeKind::Repeat:
                // A possessive repeat is a greedy repeat inside an atomic barrier, so its choices
                // are gone once it ends.
                if (node.possessive) {
                    EmitBarrier(kAtomic, [&] { EmitRepeat(node, true); });
                } else {
                    EmitRepeat(node, node.greedy);
                }
                break;
            case NodeKind::Assert:
                Add({Op::Assert, node.multiline, static_cast<uint32_t>(node.assertion)});
                break;
            case NodeKind::Look: {
                // The lookaround kind is a bit set: ahead or behind, plus negative when the
                // lookaround is negated. The matcher reads it from the LookStart's b field.
                uint32_t kind = (node.behind ? uint32_t{kLookBehind} : uint32_t{kLookAhead}) | (node.negate ? uint32_t{kLookNegative} : 0u);
                EmitBarrier(kind, [&] {
                    if (node.behind)
                        EmitLookbehindBody(*node.children[0]);
                    else
                        Emit(*node.children[0]);
                });
                break;
            }
            case NodeKind::Atomic:
                EmitBarrier(kAtomic, [&] { Emit(*node.children[0]); });
                break;
            case NodeKind::Backref:
                // The flag carries case folding, so SameText compares folded units.
                Add({Op::Backref, node.fold, static_cast<uint32_t>(node.group)});
                break;
        }
    }

    template <typename EmitOne>
    void EmitAlternatives(const std::vector<NodePtr>& alternatives, EmitOne emitOne) {
        std::vector<size_t> jumps;
        for (size_t k = 0; k + 1 < alternatives.size(); ++k) {
            size_t split = Add({Op::Split});
            out_.code[split].a = Here();
            emitOne(*alternatives[k]);
            jumps.push_back(Add({Op::Jump}));
            out_.code[split].b = Here();
        }
        emitOne(*alternatives.back());
        for (size_t j : jumps) out_.code[j].a = Here();
    }

    template <typename Body>
    void EmitBarrier(uint32_t kind, Body body) {
        // Wraps a body in a LookStart and a LookEnd that share a fresh register, in which the
        // matcher keeps the stack index of the barrier frame. The LookStart's c is patched to the
        // instruction after LookEnd, where matching resumes once the assertion or atomic group is
        // settled.
        uint32_t reg = NewRegister();
        size_t start = Add({Op::LookStart, false, reg, kind});
        body();
        Add({Op::LookEnd, false, reg});
        out_.code[start].c = Here();
    }

    // Each alternative of a lookbehind has its own fixed length, which the matcher steps
    // back before matching it forward; inside an alternative, groups must agree in length.
    void EmitLookbehindBody(const Node& body) {
        // Only a top-level alternation is split here. Nested alternatives must already agree in
        // length through FixedLength.
        std::vector<const Node*> alternatives;
        if (body.kind == NodeKind::Alt) {
            for (const auto& child : body.children) alternatives.push_back(child.get());
        } else {
            alternatives.push_back(&body);
        }
        std::vector<size_t> lengths;
        for (const Node* alt : alternatives) {
            auto n = FixedLength(*alt);
            // The error offset is the lookbehind body's, whichever alternative fails.
            if (!n) throw SyntaxError{"lookbehind assertion is not fixed length", body.offset};
            lengths.push_back(*n);
        }
        std::vector<size_t> jumps;
        for (size_t k = 0; k < alternatives.size(); ++k) {
            size_t split = 0;
            bool last = k + 1 == alternatives.size();
            if (!last) {
                split = Add({Op::Split});
                out_.code[split].a = Here();
            }
            // StepBack moves back by the alternative's length before the alternative matches
            // forward, and LookEnd then requires it to end where the lookbehind began. For (?<=ab)
            // at position 5, the body runs from 3 and must reach 5 again.
            Add({Op::StepBack, false, static_cast<uint32_t>(lengths[k])});
            Emit(*alternatives[k]);
            if (!last) {
                jumps.push_back(Add({Op::Jump}));
                out_.code[split].b = Here();
            }
        }
        for (size_t j : jumps) out_.code[j].a = Here();
    }

    void EmitRepeat(const Node& node, bool greedy) {
        const Node& child = *node.children[0];
        // A single-unit child becomes a RepeatUnit followed by the child's own instruction, which
        // the matcher reads at pc + 1 as the test and then skips. A {1,1} repeat needs no repeat
        // instruction at all.
        if (IsUnitTest(child)) {
            if (node.min == 1 && node.max == 1) {
                Emit(child);
                return;
            }
            Add({Op::RepeatUnit, greedy, node.min, node.max});
            Emit(child);
            return;
        }
        // Other children have their required min copies written out one after another.
        for (uint32_t k = 0; k < node.min; ++k) Emit(child);
        if (node.max == kUnbounded) {
            // For an unbounded repeat, a Split at the top chooses between another pass and the
            // exit, and the body jumps back to it.
            bool emptyCheck = CanMatchEmpty(child);
            uint32_t loop = static_cast<uint32_t>(Add({Op::Split}));
            uint32_t body = Here();
            uint32_t reg = 0;
            if (emptyCheck) {
                // An iteration that consumes nothing ends the loop, or it would never end.
                reg = NewRegister();
                // SetMark records the position at the start of a pass, and CheckProgress fails if
                // the position is unchanged. A pass that consumes nothing, like the inner one in
                // (a*)* on "b", therefore backtracks to the Split's exit instead of looping.
                Add({Op::SetMark, false, reg});
            }
            Emit(child);
            if (emptyCheck) Add({Op::CheckProgress, false, reg});
            Add({Op::Jump, false, loop});
            SetSplit(loop, body, Here(), greedy);
            return;
        }
        // For a bounded repeat, max - min optional copies follow, each guarded by a Split whose
        // exit goes to the end past all copies, so skipping one copy skips the rest. (ab){1,3}
        // becomes ab, Split, ab, Split, ab.
        std::vector<std::pair<uint32_t, uint32_t>> splits;  // split, its body
        for (uint32_t k = node.min; k < node.max; ++k) {
            uint32_t split = static_cast<uint32_t>(Add({Op::Split}));
            splits.emplace_back(split, Here());
            Emit(child);
        }
        for (const auto& [split, body] : splits) SetSplit(split, body, Here(), greedy);
    }

    // The matcher runs a Split's a first and keeps b as the choice to come back to. Greedy
    // therefore puts the body in a, and lazy puts the exit there.
    void SetSplit(uint32_t split, uint32_t body, uint32_t exit, bool greedy) {
        out_.code[split].a = greedy ? body : exit;
        out_.code[split].b = greedy ? exit : body;
    }

    RegExpProgram::Impl& out_;
    const RegExpLimits& limits_;
};

}  // namespace

RegExpProgram::RegExpProgram(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegExpProgram::~RegExpProgram() = default;
const std::u16string& RegExpProgram::source() const { return impl_->source; }
const RegExpFlags& RegExpProgram::flags() const { return impl_->flags; }
size_t RegExpProgram::captureCount() const { return impl_->captureCount; }
const std::vector<RegExpGroupName>& RegExpProgram::groupNames() const { return impl_->names; }

// Repeated letters do no harm and unknown ones are skipped, so "gg" and "gq" both give just
// global.
RegExpFlags ParseRegExpFlags(std::u16string_view letters) {
    RegExpFlags flags;
    for (char16_t c : letters) {
        switch (c) {
            case 'g': flags.global = true; break;
            case 'i': flags.ignoreCase = true; break;
            case 'm': flags.multiline = true; break;
            case 's': flags.dotall = true; break;
            case 'x': flags.extended = true; break;
            default: break;
        }
    }
    return flags;
}

std::u16string RegExpFlagsText(const RegExpFlags& flags) {
    std::u16string out;
    if (flags.global) out += u'g';
    if (flags.ignoreCase) out += u'i';
    if (flags.multiline) out += u'm';
    if (flags.dotall) out += u's';
    if (flags.extended) out += u'x';
    return out;
}

// Parsing, the start analyses and code emission all run in one try block. A SyntaxError from any
// of them leaves program null and fills error and errorOffset instead. Class and ClassFold
// instructions index the class table moved into impl.
RegExpCompileResult CompileRegExp(std::u16string_view pattern, const RegExpFlags& flags, const RegExpLimits& limits) {
    RegExpCompileResult result;
    try {
        ParsedPattern parsed = ParsePattern(pattern, flags, limits);
        auto impl = std::make_unique<RegExpProgram::Impl>();
        impl->source = std::u16string(pattern);
        impl->flags = flags;
        impl->captureCount = parsed.captureCount;
        impl->names = std::move(parsed.names);
        impl->classes = std::move(parsed.classes);
        impl->anchoredAtStart = IsAnchoredAtStart(*parsed.root);
        impl->requiredFirst = RequiredFirstUnit(*parsed.root);
        Compiler(*impl, limits).Compile(*parsed.root);
        result.program = std::make_shared<const RegExpProgram>(std::move(impl));
    } catch (const SyntaxError& e) {
        result.error = e.message;
        result.errorOffset = e.offset;
    }
    return result;
}

}  // namespace flash::avm2::support
