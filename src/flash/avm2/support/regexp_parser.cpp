// Pattern syntax: ECMAScript 3 atoms, classes and quantifiers, with the extensions the
// reference player's engine reads (named and atomic groups, lookbehind, inline options,
// comments, possessive quantifiers, octal escapes) and its lenient spots: a "]" or "}"
// outside a class and a "{" that starts no quantifier are plain characters.
#include <algorithm>

#include "flash/avm2/support/regexp_syntax.h"
#include "flash/avm2/support/unicode_case.h"

namespace flash::avm2::support::regexp_internal {

// Binary search that relies on ranges being sorted and merged, as Normalize leaves them:
// upper_bound finds the first range starting after c, and c is a member only if it falls at or
// before the end of the range just before that. For ranges {('0','9'),('A','Z')} and c='5',
// upper_bound lands on the second range, the previous one ends at '9', so the result is true. The
// negated field is not read here.
bool CharClass::Contains(char16_t c) const {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                               [](char16_t v, const std::pair<char16_t, char16_t>& r) { return v < r.first; });
    return it != ranges.begin() && c <= std::prev(it)->second;
}

// Sorts, then merges ranges that overlap or touch, so ('a','c') and ('d','f') become ('a','f')
// because 'd' is at most 'c'+1. The uint32_t casts stop end+1 from wrapping when a range ends at
// 0xFFFF.
void CharClass::Normalize() {
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<char16_t, char16_t>> merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && static_cast<uint32_t>(r.first) <= static_cast<uint32_t>(merged.back().second) + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    ranges = std::move(merged);
}

// Adds every gap between other's ranges over 0..0xFFFF, so other must already be normalized. For
// the digit class it adds 0x00..0x2F, and then, once next is 0x3A, it adds 0x3A..0xFFFF. next is
// 32-bit, so a range ending at 0xFFFF gives 0x10000 and the final Add is skipped.
void CharClass::AddComplementOf(const CharClass& other) {
    uint32_t next = 0;
    for (const auto& r : other.ranges) {
        // No gap is added when a range starts exactly at next, for example when the first range
        // starts at 0.
        if (r.first > next) Add(static_cast<char16_t>(next), static_cast<char16_t>(r.first - 1));
        next = static_cast<uint32_t>(r.second) + 1;
    }
    if (next <= 0xFFFF) Add(static_cast<char16_t>(next), 0xFFFF);
}

CharClass DigitClass() {
    CharClass c;
    c.Add('0', '9');
    return c;
}

CharClass WordClass() {
    CharClass c;
    c.Add('0', '9');
    c.Add('A', 'Z');
    c.Add('_', '_');
    c.Add('a', 'z');
    return c;
}

// \s is the ASCII white space, as in the reference player's engine.
CharClass SpaceClass() {
    CharClass c;
    // 0x09..0x0D covers tab, line feed, vertical tab, form feed and carriage return.
    c.Add(0x09, 0x0D);
    c.Add(' ', ' ');
    return c;
}

bool IsLineTerminator(char16_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

// Tests the same ASCII set that WordClass builds, without building a class.
bool IsWordUnit(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

namespace {

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

// Returns -1 for a non-hex unit; callers test for >= 0 before they use the value.
int HexValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Group names start with a letter or underscore; after that, digits are also allowed.
bool IsNameStart(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char16_t c) { return IsNameStart(c) || IsDigit(c); }

// True when CaseEquivalents reports a nonzero count for c. CharNode uses it so that fold is set
// only where case folding can change a match.
bool HasOtherCase(char16_t c) {
    char16_t eq[4];
    return CaseEquivalents(c, eq) > 0;
}

NodePtr MakeNode(NodeKind kind, size_t offset) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->offset = offset;
    return n;
}

// One class item: a single unit or a set such as \d.
struct ClassAtom {
    bool isSet = false;
    char16_t unit = 0;
    CharClass set;
};

// Recursive-descent parser used once per pattern: i_ is the cursor into p_, opt_ holds the inline
// options in force, and classes_, names_ and captures_ collect the results that Parse moves into
// the ParsedPattern.
class Parser {
public:
    // p_ is a view and limits_ a reference, so the pattern and the limits must outlive the parser.
    // Only the four option flags are copied into opt_.
    Parser(std::u16string_view pattern, const RegExpFlags& flags, const RegExpLimits& limits)
        : p_(pattern), limits_(limits) {
        opt_.ignoreCase = flags.ignoreCase;
        opt_.multiline = flags.multiline;
        opt_.dotall = flags.dotall;
        opt_.extended = flags.extended;
    }

    // CountCaptures must run before parsing, because ParseAtomEscape reads totalCaptures_.
    // ResolveNames must run after the whole tree and names_ are built, so that a named reference
    // that comes before its group still resolves.
    ParsedPattern Parse() {
        if (p_.size() > limits_.maxPatternLength) Fail("regular expression is too large", 0);
        totalCaptures_ = CountCaptures();
        ParsedPattern out;
        out.root = ParseDisjunction();
        if (i_ < p_.size()) Fail("unmatched parentheses", i_);  // only a ')' stops the top level
        ResolveNames(*out.root);
        out.classes = std::move(classes_);
        out.captureCount = captures_;
        out.names = std::move(names_);
        return out;
    }

private:
    struct Options {
        bool ignoreCase = false;
        bool multiline = false;
        bool dotall = false;
        bool extended = false;
    };

    // Every syntax error leaves the parser by throwing, carrying the message and the pattern
    // offset it refers to.
    [[noreturn]] void Fail(const char* message, size_t offset) { throw SyntaxError{message, offset}; }

    bool AtEnd() const { return i_ >= p_.size(); }
    // Returns 0 past the end, so tests against any other unit simply fail there.
    char16_t Peek(size_t ahead = 0) const { return i_ + ahead < p_.size() ? p_[i_ + ahead] : 0; }
    bool LookingAt(std::u16string_view s) const { return p_.substr(i_, s.size()) == s; }

    // Capturing groups are numbered before parsing so that "\10" can tell a back
    // reference from an octal escape, as the reference player's engine does.
    size_t CountCaptures() const {
        size_t count = 0;
        bool inClass = false;
        for (size_t k = 0; k < p_.size(); ++k) {
            char16_t c = p_[k];
            if (c == '\\') {
                ++k;
            } else if (inClass) {
                if (c == ']') inClass = false;
            } else if (c == '[') {
                inClass = true;
                // These two steps mirror ParseClass: a "]" right after "[" or "[^" is a member and
                // does not close the class.
                if (k + 1 < p_.size() && p_[k + 1] == '^') ++k;
                if (k + 1 < p_.size() && p_[k + 1] == ']') ++k;
            } else if (c == '(') {
                if (k + 1 >= p_.size() || p_[k + 1] != '?') {
                    ++count;
                } else {
                    std::u16string_view rest = p_.substr(k + 2);
                    if (rest.substr(0, 2) == u"P<" || rest.substr(0, 1) == u"'" ||
                        (rest.substr(0, 1) == u"<" && rest.substr(0, 2) != u"<=" && rest.substr(0, 2) != u"<!"))
                        ++count;
                }
            }
        }
        return count;
    }

    // Does nothing unless the x option is on. It skips white space and "#" comments, stopping at
    // the newline, which the next pass of the loop then skips as white space.
    void SkipExtended() {
        if (!opt_.extended) return;
        while (!AtEnd()) {
            char16_t c = Peek();
            if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
                ++i_;
            } else if (c == '#') {
                while (!AtEnd() && Peek() != '\n') ++i_;
            } else {
                break;
            }
        }
    }

    // Reads alternatives until a unit other than "|" follows; a ")" is left for ParseGroup to
    // consume. A single alternative is returned without an Alt wrapper.
    NodePtr ParseDisjunction() {
        size_t start = i_;
        std::vector<NodePtr> alternatives;
        alternatives.push_back(ParseAlternative());
        while (!AtEnd() && Peek() == '|') {
            ++i_;
            alternatives.push_back(ParseAlternative());
        }
        if (alternatives.size() == 1) return std::move(alternatives[0]);
        NodePtr alt = MakeNode(NodeKind::Alt, start);
        alt->children = std::move(alternatives);
        return alt;
    }

    // ParseTerm returns null for option settings and comment groups, and those are dropped. An
    // alternative with no terms stays an empty Seq node, and one with a single term is unwrapped.
    NodePtr ParseAlternative() {
        NodePtr seq = MakeNode(NodeKind::Seq, i_);
        for (;;) {
            SkipExtended();
            if (AtEnd() || Peek() == '|' || Peek() == ')') break;
            NodePtr term = ParseTerm();
            if (term) seq->children.push_back(std::move(term));
        }
        if (seq->children.size() == 1) return std::move(seq->children[0]);
        return seq;
    }

    // A quantifier at i_: fills min and max and moves past it.
    bool ReadQuantifierBounds(uint32_t& min, uint32_t& max) {
        char16_t c = Peek();
        if (c == '*') { min = 0; max = kUnbounded; ++i_; return true; }
        if (c == '+') { min = 1; max = kUnbounded; ++i_; return true; }
        if (c == '?') { min = 0; max = 1; ++i_; return true; }
        if (c != '{') return false;
        size_t k = i_ + 1;
        auto number = [&](uint32_t& v) {
            size_t begin = k;
            uint64_t n = 0;
            while (k < p_.size() && IsDigit(p_[k])) {
                // Clamping at 2^31 keeps long digit strings from overflowing while still tripping
                // the 65535 check below.
                n = std::min<uint64_t>(n * 10 + (p_[k] - '0'), 1u << 31);
                ++k;
            }
            v = static_cast<uint32_t>(n);
            return k > begin;
        };
        if (!number(min)) return false;  // "{", "{,5}" and "{x}" are plain text
        if (k < p_.size() && p_[k] == '}') {
            max = min;
        } else if (k < p_.size() && p_[k] == ',') {
            ++k;
            if (k < p_.size() && p_[k] == '}') {
                max = kUnbounded;
            } else if (!number(max) || k >= p_.size() || p_[k] != '}') {
                return false;
            }
        } else {
            return false;
        }
        // The opening offset is kept for the error messages, since i_ has already moved past the
        // "}".
        size_t at = i_;
        i_ = k + 1;
        // kUnbounded is tested separately so that an open upper bound is not taken as too big.
        if (min > 65535 || (max != kUnbounded && max > 65535)) Fail("number too big in {} quantifier", at);
        if (max < min) Fail("numbers out of order in {} quantifier", at);
        return true;
    }

    // A lookahead that restores i_. Errors from the bound checks still throw, so "{99999}" reports
    // a number that is too big rather than being read as text.
    bool QuantifierFollows() {
        size_t save = i_;
        uint32_t a = 0, b = 0;
        bool is = ReadQuantifierBounds(a, b);
        i_ = save;
        return is;
    }

    // Dispatches on the first unit of a term. "]" and "}" fall to default and become literals. A
    // "{" that begins a real quantifier, or a bare "*", "+" or "?", has nothing before it to
    // repeat.
    NodePtr ParseTerm() {
        size_t start = i_;
        char16_t c = Peek();
        NodePtr atom;
        switch (c) {
            case '^': {
                ++i_;
                atom = MakeNode(NodeKind::Assert, start);
                atom->assertion = AssertKind::LineStart;
                atom->multiline = opt_.multiline;
                return CheckNoQuantifier(std::move(atom));
            }
            case '$': {
                ++i_;
                atom = MakeNode(NodeKind::Assert, start);
                atom->assertion = AssertKind::LineEnd;
                atom->multiline = opt_.multiline;
                return CheckNoQuantifier(std::move(atom));
            }
            case '\\':
                atom = ParseAtomEscape();
                // Escape assertions such as \b and \A cannot be quantified; classes,
                // backreferences and single units returned by escapes can.
                if (atom->kind == NodeKind::Assert) return CheckNoQuantifier(std::move(atom));
                break;
            case '(':
                atom = ParseGroup();
                if (!atom) return nullptr;  // an option setting or a comment
                break;
            case '.':
                ++i_;
                atom = MakeNode(NodeKind::Any, start);
                // Dot's line-terminator behaviour is fixed from the options in force at this point
                // in the pattern.
                atom->dotall = opt_.dotall;
                break;
            case '[':
                atom = ParseClass();
                break;
            case '*':
            case '+':
            case '?':
                // Fail does not return, so control does not fall through into the "{" case.
                Fail("nothing to repeat", start);
            case '{':
                if (QuantifierFollows()) Fail("nothing to repeat", start);
                ++i_;
                atom = CharNode(c, start);
                break;
            default:
                ++i_;
                atom = CharNode(c, start);
                break;
        }
        return ParseQuantifier(std::move(atom));
    }

    // Extended-mode space is skipped first, so that "^ *" under x is rejected too.
    NodePtr CheckNoQuantifier(NodePtr atom) {
        SkipExtended();
        if (!AtEnd() && QuantifierFollows()) Fail("nothing to repeat", i_);
        return atom;
    }

    // Wraps the atom in one Repeat. A second quantifier, as in "a**", is then seen by the next
    // ParseTerm and fails there. A trailing "?" makes the repeat lazy and a trailing "+" makes it
    // possessive, so "a{2,3}?" gives min 2, max 3 and lazy.
    NodePtr ParseQuantifier(NodePtr atom) {
        SkipExtended();
        if (AtEnd()) return atom;
        size_t start = i_;
        uint32_t min = 0, max = 0;
        if (!ReadQuantifierBounds(min, max)) return atom;
        NodePtr rep = MakeNode(NodeKind::Repeat, start);
        rep->min = min;
        rep->max = max;
        if (Peek() == '?') {
            rep->greedy = false;
            ++i_;
        } else if (Peek() == '+') {
            rep->possessive = true;
            ++i_;
        }
        rep->children.push_back(std::move(atom));
        return rep;
    }

    NodePtr CharNode(char16_t c, size_t offset) {
        NodePtr n = MakeNode(NodeKind::Char, offset);
        n->unit = c;
        // fold is set only when ignore-case is on and the unit has some other case.
        n->fold = opt_.ignoreCase && HasOtherCase(c);
        return n;
    }

    // Normalizing before storing is what lets Contains use binary search. classIndex is the
    // position in classes_, which Parse moves into the result unchanged.
    NodePtr ClassNode(CharClass cls, size_t offset) {
        cls.Normalize();
        NodePtr n = MakeNode(NodeKind::Class, offset);
        n->classIndex = classes_.size();
        n->fold = opt_.ignoreCase;
        classes_.push_back(std::move(cls));
        return n;
    }

    // depth_ counts the groups currently open; every non-throwing return from ParseGroup undoes
    // this increment.
    void Enter(size_t at) {
        if (++depth_ > limits_.maxNesting) Fail("regular expression is too deeply nested", at);
    }

    // Leaves i_ past the terminator. "(?<ab1>" yields "ab1"; an empty name fails the start check,
    // and so does a name that begins with a digit.
    std::u16string ReadName(char16_t terminator) {
        size_t start = i_;
        if (!IsNameStart(Peek())) Fail("group name must start with a letter or underscore", i_);
        while (!AtEnd() && IsNameChar(Peek())) ++i_;
        if (Peek() != terminator) Fail("syntax error in subpattern name (missing terminator)", i_);
        std::u16string name(p_.substr(start, i_ - start));
        ++i_;
        return name;
    }

    // group is left for ResolveNames to fill in from names_.
    NodePtr NamedBackref(std::u16string name, size_t offset) {
        NodePtr n = MakeNode(NodeKind::Backref, offset);
        n->name = std::move(name);
        n->fold = opt_.ignoreCase;
        return n;
    }

    // Reads option letters after "(?"; returns true for "(?i:" (a group follows).
    bool ParseOptions(Options& opt) {
        bool on = true;
        for (;;) {
            if (AtEnd()) Fail("missing )", i_);
            char16_t c = Peek();
            ++i_;
            switch (c) {
                case 'i': opt.ignoreCase = on; break;
                case 'm': opt.multiline = on; break;
                case 's': opt.dotall = on; break;
                case 'x': opt.extended = on; break;
                case '-':
                    if (!on) Fail("unrecognized character after (? or (?-", i_ - 1);
                    on = false;
                    break;
                case ')': return false;
                case ':': return true;
                default: Fail("unrecognized character after (? or (?-", i_ - 1);
            }
        }
    }

    // opt_ is saved on entry and restored when the group closes, so options set inside a group end
    // with it. Capture numbers come from ++captures_ in the order the groups open, the same order
    // CountCaptures counts them.
    NodePtr ParseGroup() {
        size_t start = i_;
        Enter(start);
        ++i_;  // (
        NodePtr node;
        size_t capture = 0;
        Options saved = opt_;
        if (Peek() == '?') {
            ++i_;
            char16_t c = Peek();
            // A comment runs to the first ")" without regard to escapes, and it produces no node.
            if (c == '#') {
                while (!AtEnd() && Peek() != ')') ++i_;
                if (AtEnd()) Fail("missing ) after comment", start);
                ++i_;
                --depth_;
                return nullptr;
            }
            if (c == ':') {
                ++i_;
            } else if (c == '=' || c == '!') {
                ++i_;
                node = MakeNode(NodeKind::Look, start);
                node->negate = c == '!';
            } else if (c == '<' && (Peek(1) == '=' || Peek(1) == '!')) {
                node = MakeNode(NodeKind::Look, start);
                node->behind = true;
                node->negate = Peek(1) == '!';
                i_ += 2;
            } else if (c == '>') {
                ++i_;
                node = MakeNode(NodeKind::Atomic, start);
            } else if (c == 'P' && Peek(1) == '=') {
                i_ += 2;
                std::u16string name = ReadName(')');
                --depth_;
                return NamedBackref(std::move(name), start);
            } else if ((c == 'P' && Peek(1) == '<') || c == '<' || c == '\'') {
                i_ += c == 'P' ? 2 : 1;
                std::u16string name = ReadName(c == '\'' ? u'\'' : u'>');
                for (const auto& n : names_)
                    if (n.name == name) Fail("two named subpatterns have the same name", start);
                capture = ++captures_;
                names_.push_back({std::move(name), capture});
            } else {
                Options opt = opt_;
                if (!ParseOptions(opt)) {
                    // "(?i)": the options hold to the end of the enclosing group.
                    opt_ = opt;
                    --depth_;
                    return nullptr;
                }
                // For "(?i:" the new options apply only to this group's body, because saved is
                // restored at the close.
                opt_ = opt;
            }
        } else {
            capture = ++captures_;
        }
        NodePtr body = ParseDisjunction();
        // Peek returns 0 at the end of the pattern, so an unclosed group fails here as well.
        if (Peek() != ')') Fail("missing )", start);
        ++i_;
        opt_ = saved;
        --depth_;
        // Look and Atomic nodes are already made; everything else becomes a Group, with capture 0
        // for "(?:".
        if (!node) {
            node = MakeNode(NodeKind::Group, start);
            node->capture = capture;
        }
        node->children.push_back(std::move(body));
        return node;
    }

    // \ and what follows outside a class.
    NodePtr ParseAtomEscape() {
        size_t start = i_;
        ++i_;
        if (AtEnd()) Fail("\\ at end of pattern", start);
        char16_t c = Peek();
        auto assertion = [&](AssertKind kind) {
            ++i_;
            NodePtr n = MakeNode(NodeKind::Assert, start);
            n->assertion = kind;
            return n;
        };
        switch (c) {
            case 'b': return assertion(AssertKind::WordBoundary);
            case 'B': return assertion(AssertKind::NotWordBoundary);
            case 'A': return assertion(AssertKind::InputStart);
            case 'z': return assertion(AssertKind::InputEnd);
            case 'Z': return assertion(AssertKind::InputEndOrFinalNewline);
            case 'd': ++i_; return ClassNode(DigitClass(), start);
            case 'w': ++i_; return ClassNode(WordClass(), start);
            case 's': ++i_; return ClassNode(SpaceClass(), start);
            case 'D': case 'W': case 'S': {
                ++i_;
                CharClass inner = c == 'D' ? DigitClass() : c == 'W' ? WordClass() : SpaceClass();
                inner.Normalize();
                CharClass out;
                out.AddComplementOf(inner);
                return ClassNode(std::move(out), start);
            }
            case 'k': {
                char16_t open = Peek(1);
                char16_t close = open == '<' ? '>' : open == '\'' ? '\'' : open == '{' ? '}' : 0;
                if (close) {
                    i_ += 2;
                    return NamedBackref(ReadName(close), start);
                }
                break;
            }
            default:
                break;
        }
        // Reads all the digits, stopping accumulation at 100000. With 3 groups, "\2" is a
        // backreference and "\5" fails. "\12" is over 9 and over 3, so it falls through to
        // ReadUnitEscape as octal 012, a line feed. "\81" yields "8" and then a literal "1".
        if (IsDigit(c) && c != '0') {
            size_t k = i_;
            size_t number = 0;
            while (k < p_.size() && IsDigit(p_[k]) && number < 100000) number = number * 10 + (p_[k++] - '0');
            if (number < 10 || number <= totalCaptures_) {
                if (number > totalCaptures_) Fail("reference to non-existent subpattern", start);
                i_ = k;
                NodePtr n = MakeNode(NodeKind::Backref, start);
                n->group = number;
                n->fold = opt_.ignoreCase;
                return n;
            }
        }
        return CharNode(ReadUnitEscape(false), start);
    }

    // An escape that stands for one code unit; i_ is just past the backslash.
    char16_t ReadUnitEscape(bool inClass) {
        char16_t c = Peek();
        ++i_;
        switch (c) {
            case 'n': return '\n';
            case 'r': return '\r';
            case 't': return '\t';
            case 'f': return '\f';
            case 'v': return '\v';
            case 'a': return 0x07;
            case 'e': return 0x1B;
            case 'b': return inClass ? 0x08 : 'b';
            case 'c':
                if ((Peek() >= 'a' && Peek() <= 'z') || (Peek() >= 'A' && Peek() <= 'Z')) {
                    char16_t letter = Peek();
                    ++i_;
                    // The letter modulo 32 gives its control code: "J" (0x4A) and "j" (0x6A) both
                    // give 10.
                    return static_cast<char16_t>(letter % 32);
                }
                return 'c';
            case 'x': {
                // Takes any number of hex digits and stops once the value passes 0xFFFF. It is
                // accepted only with at least one digit, a closing "}" and a value that fits, so
                // "\x{41}" gives 0x41; otherwise only "x" is consumed and the brace text is parsed
                // as literals.
                if (Peek() == '{') {
                    size_t k = i_ + 1;
                    uint32_t v = 0;
                    while (k < p_.size() && HexValue(p_[k]) >= 0 && v <= 0xFFFF) v = v * 16 + HexValue(p_[k++]);
                    if (k < p_.size() && p_[k] == '}' && k > i_ + 1 && v <= 0xFFFF) {
                        i_ = k + 1;
                        return static_cast<char16_t>(v);
                    }
                    return 'x';
                }
                // Without two hex digits, "\x" is a literal "x".
                if (HexValue(Peek()) >= 0 && HexValue(Peek(1)) >= 0) {
                    char16_t v = static_cast<char16_t>(HexValue(Peek()) * 16 + HexValue(Peek(1)));
                    i_ += 2;
                    return v;
                }
                return 'x';
            }
            case 'u': {
                // Exactly four hex digits are needed; fewer leave "u" as a literal.
                if (HexValue(Peek()) >= 0 && HexValue(Peek(1)) >= 0 && HexValue(Peek(2)) >= 0 && HexValue(Peek(3)) >= 0) {
                    char16_t v = static_cast<char16_t>((HexValue(Peek()) << 12) | (HexValue(Peek(1)) << 8) |
                                                       (HexValue(Peek(2)) << 4) | HexValue(Peek(3)));
                    i_ += 4;
                    return v;
                }
                return 'u';
            }
            default:
                break;
        }
        if (c >= '0' && c <= '7') {
            // Octal: "\0" and up to two more digits, or three digits that name no group.
            uint32_t v = c - '0';
            // Takes up to two more octal digits while the value stays at most 0xFF. "\101" is 65,
            // while "\400" stops at 32 and leaves the final "0" as a literal.
            for (int n = 0; n < 2 && Peek() >= '0' && Peek() <= '7' && v * 8 + (Peek() - '0') <= 0xFF; ++n) {
                v = v * 8 + (Peek() - '0');
                ++i_;
            }
            return static_cast<char16_t>(v);
        }
        return c;  // any other escaped unit stands for itself
    }

    // An unescaped unit, including "[", stands for itself. The complements for \D, \W and \S are
    // built from a normalized inner class, as AddComplementOf requires.
    ClassAtom ReadClassAtom() {
        ClassAtom atom;
        char16_t c = Peek();
        if (c != '\\') {
            ++i_;
            atom.unit = c;
            return atom;
        }
        ++i_;
        if (AtEnd()) Fail("\\ at end of pattern", i_ - 1);
        char16_t e = Peek();
        if (e == 'd' || e == 'w' || e == 's' || e == 'D' || e == 'W' || e == 'S') {
            ++i_;
            atom.isSet = true;
            CharClass inner = (e == 'd' || e == 'D') ? DigitClass() : (e == 'w' || e == 'W') ? WordClass() : SpaceClass();
            inner.Normalize();
            if (e == 'd' || e == 'w' || e == 's')
                atom.set = std::move(inner);
            else
                atom.set.AddComplementOf(inner);
            return atom;
        }
        atom.unit = ReadUnitEscape(true);
        return atom;
    }

    // negated is only recorded here; the ranges hold the listed members, and Contains does not
    // read the flag.
    NodePtr ParseClass() {
        size_t start = i_;
        ++i_;
        CharClass cls;
        if (Peek() == '^') {
            cls.negated = true;
            ++i_;
        }
        bool first = true;
        for (;;) {
            if (AtEnd()) Fail("missing terminating ] for character class", start);
            // A "]" first in the class is a member, as in the reference player's engine.
            if (Peek() == ']' && !first) break;
            first = false;
            ClassAtom lo = ReadClassAtom();
            // A dash forms a range only when a unit other than "]" follows it and the low end is
            // not a set. "[a-z]" adds a..z. In "[a-]" and "[\d-z]" the dash is read as its own
            // member on a later pass.
            if (Peek() == '-' && Peek(1) != ']' && i_ + 1 < p_.size() && !lo.isSet) {
                size_t dash = i_;
                ++i_;
                ClassAtom hi = ReadClassAtom();
                if (hi.isSet) {
                    // "[a-\d]": the dash is a member.
                    cls.Add(lo.unit, lo.unit);
                    cls.Add('-', '-');
                    for (const auto& r : hi.set.ranges) cls.Add(r.first, r.second);
                    continue;
                }
                // "[z-a]" fails, with the error placed at the dash.
                if (hi.unit < lo.unit) Fail("range out of order in character class", dash);
                cls.Add(lo.unit, hi.unit);
                continue;
            }
            if (lo.isSet)
                for (const auto& r : lo.set.ranges) cls.Add(r.first, r.second);
            else
                cls.Add(lo.unit, lo.unit);
        }
        // Consumes the closing "]".
        ++i_;
        return ClassNode(std::move(cls), start);
    }

    // Maps named backreferences to group numbers only after the whole pattern is read, so
    // "\k<n>(?<n>x)" resolves to group 1.
    void ResolveNames(Node& node) {
        // Depth is bounded by the nesting limit, so recursion is safe here.
        if (node.kind == NodeKind::Backref && !node.name.empty()) {
            auto it = std::find_if(names_.begin(), names_.end(), [&](const RegExpGroupName& n) { return n.name == node.name; });
            if (it == names_.end()) Fail("reference to non-existent subpattern", node.offset);
            node.group = it->group;
        }
        // The count made before parsing can take a "(" in an extended-mode comment for a
        // group; a reference to a group the pattern turned out not to have is an error.
        if (node.kind == NodeKind::Backref && node.group > captures_)
            Fail("reference to non-existent subpattern", node.offset);
        // Walks every child, so backreferences nested inside groups, repeats and lookarounds are
        // also checked.
        for (auto& child : node.children) ResolveNames(*child);
    }

    std::u16string_view p_;
    const RegExpLimits& limits_;
    size_t i_ = 0;
    Options opt_;
    // depth_ is the number of groups currently open, checked against maxNesting.
    size_t depth_ = 0;
    // captures_ is the number of groups actually parsed; totalCaptures_ is the raw pre-count that
    // decides between a backreference and an octal escape.
    size_t captures_ = 0;
    size_t totalCaptures_ = 0;
    std::vector<CharClass> classes_;
    std::vector<RegExpGroupName> names_;
};

}  // namespace

// Runs one parse with a temporary parser and throws SyntaxError on any failure. The pattern and
// limits need to live only for the length of this call.
ParsedPattern ParsePattern(std::u16string_view pattern, const RegExpFlags& flags, const RegExpLimits& limits) {
    return Parser(pattern, flags, limits).Parse();
}

}  // namespace flash::avm2::support::regexp_internal
