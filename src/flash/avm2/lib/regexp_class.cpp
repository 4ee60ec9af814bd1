// RegExp: regular expressions over the support engine, and what String's match, search,
// replace and split do with them. The matcher's steps count against the frame's
// instruction budget, so a pattern that backtracks without end stops like a long loop.
#include <memory>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/support/regexp.h"
#include "flash/avm2/support/regexp_string_methods.h"

namespace flash::avm2 {

namespace {

using namespace lib;
namespace sup = support;

// The program is held by a shared pointer, so a RegExp built from another one reuses the same
// compiled program. lastIndex is a double, so any integer a script stores in it is kept and then
// range-checked in Exec.
class RegExpObject final : public Object {
public:
    using Object::Object;
    std::u16string source;
    sup::RegExpFlags flags;
    // Null when the pattern did not compile: the object exists and never matches.
    std::shared_ptr<const sup::RegExpProgram> program;
    double lastIndex = 0;
};

Object* Allocate(Machine& m, ClassObject* cls) { return new RegExpObject(m, cls->instanceTraits(), cls->prototype()); }

RegExpObject* AsRegExp(const Value& v) { return v.IsObject() ? dynamic_cast<RegExpObject*>(v.AsObject()) : nullptr; }

ClassObject* RegExpClass(Machine& m) { return m.FindClass(std::string_view("RegExp")); }

// A method called on anything else fails as the coercion to RegExp does.
RegExpObject* Self(Machine& m, const Value& self) {
    if (RegExpObject* r = AsRegExp(self)) return r;
    m.Coerce(self, RegExpClass(m));
    m.Throw(ErrorType::TypeError, 1034, {m.Describe(self), u"RegExp"});
}

// A failed compile raises nothing here: it leaves program null, and the object then matches
// nothing.
void Compile(RegExpObject* r, std::u16string source, const sup::RegExpFlags& flags) {
    r->source = std::move(source);
    r->flags = flags;
    r->program = sup::CompileRegExp(r->source, flags).program;
}

// The matcher's work, charged to the machine's budget (a few steps per instruction).
void Charge(Machine& m, uint64_t steps) { m.Spend(steps / 8 + 1); }

// Construction from another RegExp copies its source and flags and shares its program; lastIndex
// is not copied. Passing flags along with a RegExp is TypeError 1100.
Value Construct(Machine& m, const Value& self, Args args) {
    RegExpObject* r = static_cast<RegExpObject*>(self.AsObject());
    if (RegExpObject* from = AsRegExp(args[0])) {
        if (!args[1].IsUndefined()) m.Throw(ErrorType::TypeError, 1100);
        r->source = from->source;
        r->flags = from->flags;
        r->program = from->program;
        return Value::Undefined();
    }
    // An undefined source or flags argument becomes empty text here, unlike PatternOf, which takes
    // undefined as the text "undefined".
    std::u16string source = args[0].IsUndefined() ? std::u16string() : Text(m, args[0]);
    std::u16string letters = args[1].IsUndefined() ? std::u16string() : Text(m, args[1]);
    Compile(r, std::move(source), sup::ParseRegExpFlags(letters));
    return Value::Undefined();
}

// RegExp(r) with a RegExp and no flags is r itself; otherwise a new one.
Value CallAsFunction(Machine& m, const Value& cls, Args args) {
    if (AsRegExp(args[0]) && args[1].IsUndefined()) return args[0];
    return m.Construct(cls, args);
}

// The object is allocated through the RegExp class, so it gets that class's traits and prototype,
// and is then compiled with the given flags.
Ref<Object> NewRegExp(Machine& m, std::u16string source, const sup::RegExpFlags& flags) {
    Ref<Object> o = m.Allocate(RegExpClass(m));
    Compile(static_cast<RegExpObject*>(o.get()), std::move(source), flags);
    return o;
}

// The program to run, or null for a pattern that never matches.
const sup::RegExpProgram* Program(const RegExpObject* r) { return r->program.get(); }

// One exec from start; nullopt for no match (a search over its limit finds nothing).
std::optional<sup::RegExpMatch> ExecAt(Machine& m, RegExpObject* r, std::u16string_view input, size_t start) {
    const sup::RegExpProgram* p = Program(r);
    if (!p || start > input.size()) return std::nullopt;
    sup::RegExpExecResult result = sup::ExecRegExp(*p, input, start);
    Charge(m, result.steps);
    if (result.status != sup::RegExpStatus::Matched) return std::nullopt;
    return std::move(result.match);
}

// A group that took no part in the match gives undefined rather than an empty string.
Value CaptureValue(Machine& m, std::u16string_view input, const sup::RegExpMatch& match, size_t group) {
    std::optional<std::u16string> text = sup::CaptureText(input, match, group);
    return text ? Str(m, std::move(*text)) : Value::Undefined();
}

// exec's result: the match and its groups, with index, input and the named groups.
Value MatchArray(Machine& m, RegExpObject* r, const StringRef& input, const sup::RegExpMatch& match) {
    std::u16string_view text = input->view();
    std::vector<Value> items;
    for (size_t g = 0; g < match.captures.size(); ++g) items.push_back(CaptureValue(m, text, match, g));
    Ref<ArrayObject> a = m.NewArray(std::move(items));
    Value array = Value::Obj(a);
    for (const sup::RegExpGroupName& name : r->program->groupNames()) {
        StringRef key = m.NewString(name.name);
        PropName n = m.Public(key.get());
        m.SetProperty(array, n, CaptureValue(m, text, match, name.group));
    }
    m.Set(array, "index", Value::Number(static_cast<double>(match.index())));
    m.Set(array, "input", Value::Str(input));
    return array;
}

// A non-global exec always starts at 0 and neither reads nor changes lastIndex. A global exec
// starts at lastIndex: a value below 0 or past the input length resets it to 0 and gives null, a
// match moves it to the match's end, and a miss resets it to 0. For example, /X/g on "aXbX"
// matches at 1 and sets lastIndex to 2, then matches at 3 and sets it to 4, then misses and resets
// it to 0.
Value Exec(Machine& m, RegExpObject* r, const StringRef& input) {
    size_t start = 0;
    if (r->flags.global) {
        double last = r->lastIndex;
        if (last < 0 || last > static_cast<double>(input->length())) {
            r->lastIndex = 0;
            return Value::Null();
        }
        start = static_cast<size_t>(last);
    }
    std::optional<sup::RegExpMatch> match = ExecAt(m, r, input->view(), start);
    if (!match) {
        if (r->flags.global) r->lastIndex = 0;
        return Value::Null();
    }
    if (r->flags.global) r->lastIndex = static_cast<double>(match->end());
    return MatchArray(m, r, input, *match);
}

// With no argument, the input is the empty string rather than "undefined".
StringRef InputOf(Machine& m, Args args) {
    return args.size() == 0 ? m.names().empty : m.ToString(args[0]);
}

Value ExecMethod(Machine& m, const Value& self, Args args) { return Exec(m, Self(m, self), InputOf(m, args)); }

// test runs the same Exec, so a global test advances or resets lastIndex just as exec does.
Value TestMethod(Machine& m, const Value& self, Args args) {
    return Value::Bool(!Exec(m, Self(m, self), InputOf(m, args)).IsNull());
}

Value ToStringMethod(Machine& m, const Value& self, Args) {
    RegExpObject* r = Self(m, self);
    return Str(m, u"/" + r->source + u"/" + sup::RegExpFlagsText(r->flags));
}

Value Source(Machine& m, const Value& self, Args) { return Str(m, Self(m, self)->source); }
Value Global(Machine& m, const Value& self, Args) { return Value::Bool(Self(m, self)->flags.global); }
Value IgnoreCase(Machine& m, const Value& self, Args) { return Value::Bool(Self(m, self)->flags.ignoreCase); }
Value Multiline(Machine& m, const Value& self, Args) { return Value::Bool(Self(m, self)->flags.multiline); }
Value Dotall(Machine& m, const Value& self, Args) { return Value::Bool(Self(m, self)->flags.dotall); }
Value Extended(Machine& m, const Value& self, Args) { return Value::Bool(Self(m, self)->flags.extended); }
Value GetLastIndex(Machine& m, const Value& self, Args) { return Value::Number(Self(m, self)->lastIndex); }
// The new value is made an integer with ToInteger but is not clamped. Out-of-range values are
// stored as they are and caught by Exec's range check.
Value SetLastIndex(Machine& m, const Value& self, Args args) {
    Self(m, self)->lastIndex = ToInteger(m, args[0]);
    return Value::Undefined();
}

// ---- What String's methods do with a pattern ----

bool IsRegExpValue(Machine&, const Value& v) { return AsRegExp(v) != nullptr; }

// A string given where a pattern is wanted becomes a RegExp of that text.
Ref<Object> PatternOf(Machine& m, const Value& pattern) {
    // A RegExp argument is used directly, not copied, so any change to lastIndex made here is
    // visible on the caller's object. A string is compiled with no flags.
    if (RegExpObject* r = AsRegExp(pattern)) return Ref<Object>(r);
    return NewRegExp(m, Text(m, pattern), {});  // undefined is the text "undefined"
}

// A non-global pattern gives what exec would, but always searches from 0 and leaves lastIndex
// alone. A global pattern resets lastIndex to 0 and collects only the whole-match text of each
// match, without groups.
Value StringMatch(Machine& m, const StringRef& s, const Value& pattern) {
    Ref<Object> ro = PatternOf(m, pattern);
    auto* r = static_cast<RegExpObject*>(ro.get());
    if (!r->flags.global) {
        std::optional<sup::RegExpMatch> match = ExecAt(m, r, s->view(), 0);
        return match ? MatchArray(m, r, s, *match) : Value::Null();
    }
    r->lastIndex = 0;
    std::vector<Value> found;
    if (const sup::RegExpProgram* p = Program(r)) {
        sup::RegExpMatchList list = sup::FindAllMatches(*p, s->view());
        Charge(m, list.steps);
        for (const sup::RegExpMatch& match : list.matches) found.push_back(CaptureValue(m, s->view(), match, 0));
    }
    // Unlike exec, a global match that finds nothing gives an empty array.
    return Value::Obj(m.NewArray(std::move(found)));
}

// search ignores both the global flag and lastIndex. It always searches from 0 and gives the first
// match's index, or -1.
Value StringSearch(Machine& m, const StringRef& s, const Value& pattern) {
    Ref<Object> ro = PatternOf(m, pattern);
    std::optional<sup::RegExpMatch> match = ExecAt(m, static_cast<RegExpObject*>(ro.get()), s->view(), 0);
    return Value::Int(match ? static_cast<int32_t>(match->index()) : -1);
}

// A global pattern replaces every match and a non-global one replaces only the first. When nothing
// matches, the original string object is returned unchanged.
Value StringReplace(Machine& m, const StringRef& s, const Value& pattern, const Value& replacement) {
    Ref<Object> ro = PatternOf(m, pattern);
    auto* r = static_cast<RegExpObject*>(ro.get());
    std::u16string_view input = s->view();
    std::vector<sup::RegExpMatch> matches;
    if (r->flags.global) {
        // Unlike match, replace leaves lastIndex as it was.
        if (const sup::RegExpProgram* p = Program(r)) {
            sup::RegExpMatchList list = sup::FindAllMatches(*p, input);
            Charge(m, list.steps);
            matches = std::move(list.matches);
        }
    } else if (std::optional<sup::RegExpMatch> match = ExecAt(m, r, input, 0)) {
        matches.push_back(std::move(*match));
    }
    if (matches.empty()) return Value::Str(s);
    // A callable replacement is called with null as this. Its result is converted to text, and the
    // text is used as it is, with no $ expansion.
    bool call = replacement.IsObject() && replacement.AsObject()->IsCallable();
    StringRef replText = call ? StringRef() : m.ToString(replacement);
    std::u16string out;
    size_t at = 0;
    for (const sup::RegExpMatch& match : matches) {
        // Each match's index is taken relative to the end of the previous match, which relies on
        // the matches arriving in ascending order without overlapping.
        out.append(input.substr(at, match.index() - at));
        if (call) {
            // f(matched, group1, ..., index, input)
            std::vector<Value> a;
            for (size_t g = 0; g < match.captures.size(); ++g) a.push_back(CaptureValue(m, input, match, g));
            a.push_back(Value::Number(static_cast<double>(match.index())));
            a.push_back(Value::Str(s));
            out += Text(m, m.Call(replacement, Value::Null(), Args(a)));
        } else {
            out += sup::ExpandReplacement(replText->view(), input, match);
        }
        // The length is checked after each replacement is appended, so an output over the
        // machine's string limit throws Error 1000 as soon as it exceeds the limit, without
        // waiting for the end.
        if (out.size() > m.limits().stringLength) m.Throw(ErrorType::Error, 1000);
        at = match.end();
    }
    out.append(input.substr(at));
    return Str(m, std::move(out));
}

// String.split calls this only for RegExp patterns, and with a nonzero limit. When there is no
// program, the whole string is the only part. When there is one, a group that took no part in the
// match becomes undefined in the result.
Value StringSplit(Machine& m, const StringRef& s, const Value& pattern, uint32_t limit) {
    RegExpObject* r = AsRegExp(pattern);
    std::vector<Value> parts;
    if (const sup::RegExpProgram* p = r ? Program(r) : nullptr) {
        sup::RegExpSplitResult split = sup::SplitByRegExp(*p, s->view(), limit);
        Charge(m, split.steps);
        for (auto& part : split.parts) parts.push_back(part ? Str(m, std::move(*part)) : Value::Undefined());
    } else if (limit > 0) {
        parts.push_back(Value::Str(s));  // a pattern that never matches separates nothing
    }
    return Value::Obj(m.NewArray(std::move(parts)));
}

// This runs when the class is built and installs the hooks that String's match, search, replace
// and split look for. Until then, IsRegExp in those methods answers false.
void Setup(Machine& m, ClassObject&) {
    m.patternHooks.isRegExp = IsRegExpValue;
    m.patternHooks.match = StringMatch;
    m.patternHooks.search = StringSearch;
    m.patternHooks.replace = StringReplace;
    m.patternHooks.split = StringSplit;
}

}  // namespace

// The class is dynamic. new goes through Construct on a RegExpObject made by Allocate, while a
// plain call goes through CallAsFunction. lastIndex is a getter and setter pair, and the flags are
// read-only getters.
AVM2_NATIVES(regexp_class) {
    NativeClass c;
    c.qname = "RegExp";
    c.flags = kDynamic;
    c.alloc = Allocate;
    c.construct = Construct;
    c.call = CallAsFunction;
    c.length = 1;
    c.setup = Setup;
    c.members = {
        Getter("source", Source),
        Getter("global", Global),
        Getter("ignoreCase", IgnoreCase),
        Getter("multiline", Multiline),
        Getter("dotall", Dotall),
        Getter("extended", Extended),
        Getter("lastIndex", GetLastIndex),
        Setter("lastIndex", SetLastIndex),
        Method("exec", ExecMethod, 1, kAS3 | kProto),
        Method("test", TestMethod, 1, kAS3 | kProto),
        Method("toString", ToStringMethod, 0, kProto),
    };
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
