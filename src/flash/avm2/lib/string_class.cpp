// String: the methods of string values. Patterns that are RegExp objects are matched
// through the RegExp class's own exec, so these methods work with whatever binds it.
#include <clocale>
#include <cwctype>
#include <locale.h>

#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// The string a method works on: this converted (String.prototype itself is "").
StringRef Self(Machine& m, const Value& self) {
    if (self.IsString()) return StringRef(self.AsString());
    if (self.IsObject() && self.AsObject() == m.stringClass()->prototype()) return m.names().empty;
    if (self.IsNullish()) m.Throw(ErrorType::TypeError, self.IsNull() ? 1009 : 1010);
    return m.ToString(self);
}

Value Length(Machine& m, const Value& self, Args) { return Value::UInt(static_cast<uint32_t>(Self(m, self)->length())); }

// The position is made an integer with ToInteger, and anything outside 0 to length-1 gives the
// empty string. For example, "abc".charAt(-1) is "".
Value CharAt(Machine& m, const Value& self, Args args) {
    StringRef s = Self(m, self);
    double pos = ToInteger(m, args[0]);
    if (pos < 0 || pos >= s->length()) return Value::Str(m.names().empty);
    return Str(m, std::u16string(1, s->at(static_cast<size_t>(pos))));
}

// A position out of range gives NaN. A position in range gives the UTF-16 code unit at that
// position as an int.
Value CharCodeAt(Machine& m, const Value& self, Args args) {
    StringRef s = Self(m, self);
    double pos = ToInteger(m, args[0]);
    if (pos < 0 || pos >= s->length()) return Value::Number(NAN);
    return Value::Int(s->at(static_cast<size_t>(pos)));
}

// The arguments are converted and appended left to right. With no arguments, the string itself is
// returned.
Value Concat(Machine& m, const Value& self, Args args) {
    StringRef s = Self(m, self);
    for (const Value& v : args) {
        StringRef t = m.ToString(v);
        s = m.Concat(s.get(), t.get());
    }
    return Value::Str(s);
}

// The start is made an integer, raised to at least 0, and then passed through RelativeIndex with
// the length before the search.
Value IndexOf(Machine& m, const Value& self, Args args) {
    StringRef s = Self(m, self);
    StringRef t = m.ToString(args[0]);
    double from = RelativeIndex(std::max(ToInteger(m, args[1]), 0.0), static_cast<double>(s->length()));
    size_t r = s->text().find(t->text(), static_cast<size_t>(from));
    return Value::Int(r == std::u16string::npos ? -1 : static_cast<int32_t>(r));
}

// A missing or NaN start searches the whole string. A start at or past the length becomes npos,
// which makes rfind search from the end. For example, "abab".lastIndexOf("b", 2) finds the "b" at
// 1.
Value LastIndexOf(Machine& m, const Value& self, Args args) {
    StringRef s = Self(m, self);
    StringRef t = m.ToString(args[0]);
    double from = args.size() > 1 ? m.ToNumber(args[1]) : INFINITY;
    from = std::isnan(from) ? INFINITY : std::trunc(from);
    // Unlike ECMA-262's clamp to 0, a search that starts before the string finds nothing.
    if (from < 0) return Value::Int(-1);
    size_t start = from >= static_cast<double>(s->length()) ? std::u16string::npos : static_cast<size_t>(from);
    size_t r = s->text().rfind(t->text(), start);
    return Value::Int(r == std::u16string::npos ? -1 : static_cast<int32_t>(r));
}

Value LocaleCompare(Machine& m, const Value& self, Args args) {
    StringRef s = Self(m, self);
    // Movies before version 11 compared against a missing string: any text equals it
    // and only the empty one sorts after it.
    if (m.swfVersion <= 10 && (args.size() == 0 || args[0].IsNullish())) return Value::Int(s->length() == 0 ? 1 : 0);
    StringRef t = m.ToString(args[0]);
    // Only the sign of Compare is kept, so the result is always -1, 0 or 1.
    int c = s->Compare(t.get());
    return Value::Int(c < 0 ? -1 : c > 0 ? 1 : 0);
}

// Both ends go through RelativeIndex, and a missing or undefined end is the length. An end at or
// before the start gives the empty string.
Value Slice(Machine& m, const Value& self, Args args) {
    StringRef s = Self(m, self);
    double len = static_cast<double>(s->length());
    double start = RelativeIndex(ToInteger(m, args[0]), len);
    double end = args.size() > 1 && !args[1].IsUndefined() ? RelativeIndex(ToInteger(m, args[1]), len) : len;
    if (end <= start) return Value::Str(m.names().empty);
    return Str(m, s->text().substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

// Both ends are clamped to 0 through the length and swapped when reversed. For example,
// "hello".substring(4, 1) gives "ell".
Value Substring(Machine& m, const Value& self, Args args) {
    StringRef s = Self(m, self);
    double len = static_cast<double>(s->length());
    double a = std::min(std::max(ToInteger(m, args[0]), 0.0), len);
    double b = args.size() > 1 && !args[1].IsUndefined() ? std::min(std::max(ToInteger(m, args[1]), 0.0), len) : len;
    if (a > b) std::swap(a, b);
    return Str(m, s->text().substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
}

// Take "hello".substr(1, -2). The count becomes max(5 - 2, 0) = 3, and since 1 + 3 < 5 it is kept,
// giving "ell". For "hello".substr(3, -1), the count becomes 4, and 3 + 4 >= 5 gives "".
Value Substr(Machine& m, const Value& self, Args args) {
    StringRef s = Self(m, self);
    double len = static_cast<double>(s->length());
    double start = RelativeIndex(ToInteger(m, args[0]), len);
    double count = args.size() > 1 && !args[1].IsUndefined() ? ToInteger(m, args[1]) : len;
    if (count < 0) {
        // The reference player counts a negative length back from the string's end and
        // gives nothing when that reaches the end from start.
        count = std::max(len + count, 0.0);
        if (start + count >= len) return Value::Str(m.names().empty);
    }
    // The count is capped at what remains after start, so a count past the end just takes the rest
    // of the string.
    count = std::min(count, len - start);
    if (count <= 0) return Value::Str(m.names().empty);
    return Str(m, s->text().substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

// Case pairs the reference player's tables do not know (scripts and letters added to
// Unicode after them) keep their case.
bool OldCasePair(char16_t c, wint_t other) {
    auto newer = [](uint32_t x) {
        return (x >= 0x2C00 && x <= 0x2DFF) || (x >= 0xA640 && x <= 0xABFF) || x == 0x3F9 || (x >= 0x13A0 && x <= 0x13FF) || (x >= 0x1C80 && x <= 0x1CBF) || x == 0x1E9E ||
               x == 0x10C7 || x == 0x10CD;
    };
    return !newer(c) && !newer(static_cast<uint32_t>(other));
}

// The locale is created once, on first use, and kept for the life of the process. If creation
// fails it stays null, and Upper and Lower then change only ASCII and their listed special cases.
locale_t UnicodeLocale() {
    static locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l;
}

// Surrogate halves are returned unchanged because they are not characters on their own. A mapping
// above 0xFFFF cannot fit in one code unit, so the character is kept. For example, 0x61 maps to
// 0x41 on the ASCII path.
char16_t Upper(char16_t c) {
    if (c < 0x80) return c >= u'a' && c <= u'z' ? c - 32 : c;
    // The reference player's tables leave the micro sign alone, shift the whole Greek
    // block by 32 (final sigma to the unassigned 0x3A2) and know no capital lunate sigma.
    if (c == 0xB5) return c;
    if (c == 0x3C2) return 0x3A2;
    if (c == 0x3F2) return 0x3A3;
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    locale_t l = UnicodeLocale();
    if (!l) return c;
    wint_t u = towupper_l(c, l);
    return u <= 0xFFFF && OldCasePair(c, u) ? static_cast<char16_t>(u) : c;
}

char16_t Lower(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? c + 32 : c;
    // Georgian capitals lower to the Mkhedruli letters in the reference player's tables.
    if (c >= 0x10A0 && c <= 0x10C5) return c + 48;
    if (c == 0x3A2) return 0x3C2;
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    locale_t l = UnicodeLocale();
    if (!l) return c;
    wint_t u = towlower_l(c, l);
    return u <= 0xFFFF && OldCasePair(c, u) ? static_cast<char16_t>(u) : c;
}

// The mapping is one code unit to one code unit, so the result always has the same length as the
// input.
Value ToUpperCase(Machine& m, const Value& self, Args) {
    std::u16string t = Self(m, self)->text();
    for (char16_t& c : t) c = Upper(c);
    return Str(m, std::move(t));
}

Value ToLowerCase(Machine& m, const Value& self, Args) {
    std::u16string t = Self(m, self)->text();
    for (char16_t& c : t) c = Lower(c);
    return Str(m, std::move(t));
}

// Unlike Self, this converts nothing. Only a string primitive or the String prototype is accepted,
// and any other value throws TypeError 1004.
Value ToStringMethod(Machine& m, const Value& self, Args) {
    if (self.IsString()) return self;
    if (self.IsObject() && self.AsObject() == m.stringClass()->prototype()) return Value::Str(m.names().empty);
    m.Throw(ErrorType::TypeError, 1004, {u"String.prototype.toString"});
}

Value ValueOfMethod(Machine& m, const Value& self, Args) {
    if (self.IsString()) return self;
    if (self.IsObject() && self.AsObject() == m.stringClass()->prototype()) return Value::Str(m.names().empty);
    m.Throw(ErrorType::TypeError, 1004, {u"String.prototype.valueOf"});
}

// Each argument goes through ToUint32 and keeps only its low 16 bits. So 65601 gives 65, which is
// "A", and -1 gives 0xFFFF.
Value FromCharCode(Machine& m, const Value&, Args args) {
    std::u16string t;
    for (const Value& v : args) t.push_back(static_cast<char16_t>(m.ToUint32(v) & 0xFFFF));
    return Str(m, std::move(t));
}

// A pattern the RegExp class handles (it installs the hooks when it is built).
bool IsRegExp(Machine& m, const Value& v) { return m.patternHooks.isRegExp && m.patternHooks.isRegExp(m, v); }

// The substitution patterns of a replacement string ($$, $&, $`, $', $n, $nn).
std::u16string Expand(const std::u16string& repl, const std::u16string& s, size_t pos, const std::u16string& matched,
                      const std::vector<Value>& captures, Machine& m) {
    std::u16string out;
    for (size_t i = 0; i < repl.size(); ++i) {
        char16_t c = repl[i];
        if (c != u'$' || i + 1 >= repl.size()) {
            out.push_back(c);
            continue;
        }
        char16_t n = repl[i + 1];
        if (n == u'$') out.push_back(u'$'), ++i;
        else if (n == u'&') out += matched, ++i;
        else if (n == u'`') out += s.substr(0, pos), ++i;
        else if (n == u'\'') out += s.substr(std::min(s.size(), pos + matched.size())), ++i;
        else if (n >= u'0' && n <= u'9') {
            size_t k = n - u'0';
            size_t used = 1;
            if (i + 2 < repl.size() && repl[i + 2] >= u'0' && repl[i + 2] <= u'9') {
                size_t kk = k * 10 + (repl[i + 2] - u'0');
                if (kk >= 1 && kk <= captures.size()) k = kk, used = 2;
            }
            if (k >= 1 && k <= captures.size()) {
                if (!captures[k - 1].IsUndefined()) out += m.ToString(captures[k - 1])->text();
                i += used;
            } else {
                out.push_back(c);
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// A non-RegExp pattern is converted to a string and only its first occurrence is replaced. A
// function replacement then gets the match, the position as a uint and the string. A RegExp
// pattern is handed to the RegExp hook.
Value Replace(Machine& m, const Value& self, Args args) {
    StringRef sref = Self(m, self);
    const std::u16string& s = sref->text();
    const Value& pattern = args[0];
    const Value& repl = args[1];
    bool fn = repl.IsObject() && repl.AsObject()->IsCallable();
    StringRef replText = fn ? StringRef() : m.ToString(repl);
    auto replacement = [&](size_t pos, const std::u16string& matched, const std::vector<Value>& captures) {
        if (!fn) return Expand(replText->text(), s, pos, matched, captures, m);
        std::vector<Value> a;
        a.push_back(Str(m, matched));
        for (const Value& c : captures) a.push_back(c);
        a.push_back(Value::UInt(static_cast<uint32_t>(pos)));
        a.push_back(Value::Str(sref));
        return m.ToString(m.Call(repl, Value::Null(), Args(a)))->text();
    };
    if (!IsRegExp(m, pattern)) {
        std::u16string p = m.ToString(pattern)->text();
        size_t at = s.find(p);
        if (at == std::u16string::npos) return Value::Str(sref);
        // An empty pattern is found at 0, so "abc".replace("", "x") gives "xabc".
        return Str(m, s.substr(0, at) + replacement(at, p, {}) + s.substr(at + p.size()));
    }
    return m.patternHooks.replace(m, sref, pattern, repl);
}

Value Match(Machine& m, const Value& self, Args args) {
    StringRef s = Self(m, self);
    if (IsRegExp(m, args[0]) || m.patternHooks.match) return m.patternHooks.match(m, s, args[0]);
    // Without a RegExp class a pattern matches as plain text.
    std::u16string p = m.ToString(args[0])->text();
    size_t at = s->text().find(p);
    if (at == std::u16string::npos) return Value::Null();
    // The plain-text result holds only the pattern text, with index and input set as they would be
    // on a pattern match.
    Ref<ArrayObject> a = m.NewArray({Str(m, p)});
    m.Set(Value::Obj(a), "index", Value::UInt(static_cast<uint32_t>(at)));
    m.Set(Value::Obj(a), "input", Value::Str(s));
    return Value::Obj(a);
}

Value Search(Machine& m, const Value& self, Args args) {
    StringRef s = Self(m, self);
    if (IsRegExp(m, args[0]) || m.patternHooks.search) return m.patternHooks.search(m, s, args[0]);
    size_t at = s->text().find(m.ToString(args[0])->text());
    return Value::Int(at == std::u16string::npos ? -1 : static_cast<int32_t>(at));
}

// The limit defaults to 0xFFFFFFFF. A string separator on an empty string gives a one-element
// array holding that string. An empty separator splits into single code units up to the limit. For
// example, "a,b,,c".split(",") gives "a", "b", "" and "c", and with a limit of 2 gives "a" and
// "b".
Value Split(Machine& m, const Value& self, Args args) {
    StringRef sref = Self(m, self);
    const std::u16string& s = sref->text();
    uint32_t limit = args.size() > 1 && !args[1].IsUndefined() ? m.ToUint32(args[1]) : 0xFFFFFFFFu;
    std::vector<Value> out;
    if (limit == 0) return Value::Obj(m.NewArray());
    // Only a missing separator keeps the string whole; undefined given is "undefined".
    if (args.size() == 0) {
        out.push_back(Value::Str(sref));
        return Value::Obj(m.NewArray(std::move(out)));
    }
    if (IsRegExp(m, args[0])) return m.patternHooks.split(m, sref, args[0], limit);
    std::u16string sep = m.ToString(args[0])->text();
    if (s.empty()) {
        out.push_back(Value::Str(sref));
        return Value::Obj(m.NewArray(std::move(out)));
    }
    if (sep.empty()) {
        for (size_t i = 0; i < s.size() && out.size() < limit; ++i) out.push_back(Str(m, std::u16string(1, s[i])));
        return Value::Obj(m.NewArray(std::move(out)));
    }
    size_t start = 0;
    while (out.size() < limit) {
        size_t at = s.find(sep, start);
        if (at == std::u16string::npos) {
            out.push_back(Str(m, s.substr(start)));
            break;
        }
        out.push_back(Str(m, s.substr(start, at - start)));
        start = at + sep.size();
    }
    return Value::Obj(m.NewArray(std::move(out)));
}

// With no argument the result is the empty string. Otherwise it is the argument's ToString, so an
// undefined argument becomes its string text.
Value Create(Machine& m, const Value&, Args args) {
    if (args.size() == 0) return Value::Str(m.names().empty);
    return Value::Str(m.ToString(args[0]));
}

}  // namespace

// The class is final. fromCharCode is its only static method, and the locale case methods share
// the plain case functions.
AVM2_NATIVES(string_class) {
    NativeClass c;
    c.qname = "String";
    c.flags = kFinal;
    c.builtin = BuiltinType::String;
    c.create = Create;
    c.call = Create;
    c.length = 1;
    c.members = {
        Getter("length", Length),
        Method("charAt", CharAt, 1, kAS3 | kProto),
        Method("charCodeAt", CharCodeAt, 1, kAS3 | kProto),
        Method("concat", Concat, 0, kAS3 | kProto),
        Method("indexOf", IndexOf, 2, kAS3 | kProto),
        Method("lastIndexOf", LastIndexOf, 2, kAS3 | kProto),
        Method("localeCompare", LocaleCompare, 1, kAS3 | kProto),
        Method("match", Match, 1, kAS3 | kProto),
        Method("replace", Replace, 2, kAS3 | kProto),
        Method("search", Search, 1, kAS3 | kProto),
        Method("slice", Slice, 2, kAS3 | kProto),
        Method("split", Split, 2, kAS3 | kProto),
        Method("substr", Substr, 2, kAS3 | kProto),
        Method("substring", Substring, 2, kAS3 | kProto),
        Method("toLowerCase", ToLowerCase, 0, kAS3 | kProto),
        Method("toLocaleLowerCase", ToLowerCase, 0, kAS3 | kProto),
        Method("toUpperCase", ToUpperCase, 0, kAS3 | kProto),
        Method("toLocaleUpperCase", ToUpperCase, 0, kAS3 | kProto),
        Method("toString", ToStringMethod, 0, kAS3 | kProto),
        Method("valueOf", ValueOfMethod, 0, kAS3 | kProto),
        Method("fromCharCode", FromCharCode, 1, kStatic | kAS3),
    };
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
