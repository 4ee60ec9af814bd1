// The global functions and values (trace, parseInt, escape, encodeURI ...) and the
// reflection functions of flash.utils.
#include <cmath>
#include <limits>
#include <optional>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/support/number_parse.h"
#include "flash/script_support/utf16.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Each argument goes through ToString and they are joined by single spaces, so trace(1, "a")
// prints "1 a" and trace() prints an empty line; the line is handed on as UTF-8.
Value Trace(Machine& m, const Value&, Args args) {
    std::u16string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) line += u' ';
        line += m.ToString(args[i])->text();
    }
    m.Trace(Utf16ToUtf8(line));
    return Value();
}

// Gives 0 to 35 for digits and letters of either case, so 'f' is 15 and 'g' is 16; anything else
// is 99, which every caller rejects with a test above 15.
int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return 99;
}

Value ParseInt(Machine& m, const Value&, Args args) {
    // With only one argument a radix of 0 is passed on to support::ParseInt.
    return Value::Number(support::ParseInt(Text(m, args[0]), args.size() > 1 ? m.ToInt32(args[1]) : 0));
}

// The longest prefix of s that is a decimal literal (or Infinity); NaN when none.
double ParseFloatPrefix(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    size_t start = i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
    // The sign, if any, is at start, so "  -Infinity" gives -Infinity; anything after the word is
    // ignored.
    if (s.substr(i, 8) == u"Infinity") return s[start] == u'-' ? -INFINITY : INFINITY;
    size_t digits = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i, ++digits;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i, ++digits;
    }
    if (digits == 0) return NAN;
    // The exponent is taken only when at least one digit follows, so "1e" and "1e+" parse as 1 and
    // "1e+5" as 100000.
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) ++j;
        size_t e = j;
        while (j < s.size() && s[j] >= u'0' && s[j] <= u'9') ++j;
        if (j > e) i = j;
    }
    // Only the sign, digits, '.', 'e' or 'E' lie between start and i, so narrowing each unit to
    // char keeps them, and strtod reads exactly the prefix found.
    std::string t;
    for (size_t k = start; k < i; ++k) t.push_back(static_cast<char>(s[k]));
    return std::strtod(t.c_str(), nullptr);
}

Value ParseFloat(Machine& m, const Value&, Args args) { return Value::Number(ParseFloatPrefix(Text(m, args[0]))); }

// The argument goes through ToNumber first, so isNaN("abc") is true and isNaN("12") is false.
Value IsNaN(Machine& m, const Value&, Args args) { return Value::Bool(std::isnan(m.ToNumber(args[0]))); }
Value IsFinite(Machine& m, const Value&, Args args) { return Value::Bool(std::isfinite(m.ToNumber(args[0]))); }

const char16_t* kHex = u"0123456789ABCDEF";

Value Escape(Machine& m, const Value&, Args args) {
    // With no argument the result is the machine's "undefined" string rather than an escaped
    // value.
    if (args.size() == 0) return Value::Str(m.names().undefined);
    // The parameter is a String: undefined arrives as null, which reads "null".
    if (args[0].IsUndefined()) return Ascii(m, "null");
    std::u16string s = Text(m, args[0]), out;
    for (char16_t c : s) {
        // Kept characters pass as they are; others below 256 become %XX and the rest %uXXXX, so a
        // space gives "%20" and U+263A gives "%u263A".
        bool keep = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                    std::u16string_view(u"@-_.*+/").find(c) != std::u16string_view::npos;
        if (keep) {
            out.push_back(c);
        } else if (c < 256) {
            out += u'%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += u"%u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 15];
        }
    }
    return Str(m, std::move(out));
}

Value Unescape(Machine& m, const Value&, Args args) {
    if (args.size() == 0) return Value::Str(m.names().undefined);
    // The parameter is a String: undefined arrives as null, which reads "null".
    if (args[0].IsUndefined()) return Ascii(m, "null");
    std::u16string s = Text(m, args[0]), out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'%') {
            // Reads n hex digits starting at at into v; false when they run past the end or one is
            // not a hex digit.
            auto hex = [&](size_t at, size_t n, int& v) {
                v = 0;
                if (at + n > s.size()) return false;
                for (size_t k = 0; k < n; ++k) {
                    int d = DigitValue(s[at + k]);
                    if (d > 15) return false;
                    v = v * 16 + d;
                }
                return true;
            };
            int v;
            // %uXXXX is tried before %XX; when neither fits, the '%' is copied as it is, so
            // "%u0041" gives "A" but "%4" stays "%4". i lands on the last digit and the loop steps
            // past it.
            if (i + 1 < s.size() && s[i + 1] == u'u' && hex(i + 2, 4, v)) {
                out.push_back(static_cast<char16_t>(v));
                i += 5;
                continue;
            }
            if (hex(i + 1, 2, v)) {
                out.push_back(static_cast<char16_t>(v));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return Str(m, std::move(out));
}

bool IsUriUnreserved(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           std::u16string_view(u"-_.!~*'()").find(c) != std::u16string_view::npos;
}
// The characters that encodeURI leaves as they are and that decodeURI leaves escaped.
constexpr std::u16string_view kUriReserved = u";/?:@&=+$,#";

// keepAlso lists the characters kept on top of the unreserved ones; fn is the function name placed
// in error messages.
Value Encode(Machine& m, const Value& v, std::u16string_view keepAlso, const char16_t* fn) {
    std::u16string s = m.ToString(v)->text(), out;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (IsUriUnreserved(c) || keepAlso.find(c) != std::u16string_view::npos) {
            out.push_back(c);
            continue;
        }
        char32_t cp = c;
        // A low surrogate with no high surrogate before it throws URIError 1052, as does a high
        // surrogate with no low one after it.
        if (c >= 0xDC00 && c <= 0xDFFF) m.Throw(ErrorType::URIError, 1052, {fn});
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) m.Throw(ErrorType::URIError, 1052, {fn});
            // Joins the pair into one code point: D83D followed by DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600; i moves onto the low half.
            cp = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        }
        // The single unit, or the pair now ending at s[i], is turned into UTF-8 and every byte
        // written as %XX, so U+00E9 gives "%C3%A9".
        std::string bytes = Utf16ToUtf8(std::u16string(1, c) + (cp >= 0x10000 ? std::u16string(1, s[i]) : u""));
        for (unsigned char b : bytes) {
            out += u'%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return Str(m, std::move(out));
}

Value Decode(Machine& m, const Value& v, std::u16string_view keepEscaped, const char16_t* fn) {
    std::u16string s = m.ToString(v)->text(), out;
    // The byte written by the three characters "%XX" at at, or -1 when they are not there.
    auto byteAt = [&](size_t at) -> int {
        if (at + 3 > s.size() || s[at] != u'%') return -1;
        int hi = DigitValue(s[at + 1]), lo = DigitValue(s[at + 2]);
        if (hi > 15 || lo > 15) return -1;
        return hi * 16 + lo;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != u'%') {
            out.push_back(s[i]);
            continue;
        }
        int b = byteAt(i);
        if (b < 0) m.Throw(ErrorType::URIError, 1052, {fn});
        if (b < 0x80) {
            // An ASCII byte listed in keepEscaped keeps its three original characters, so
            // decodeURI("%2F") stays "%2F" while decodeURIComponent gives "/".
            if (keepEscaped.find(static_cast<char16_t>(b)) != std::u16string_view::npos) out.append(s, i, 3);
            else out.push_back(static_cast<char16_t>(b));
            i += 2;
            continue;
        }
        // The lead byte fixes the sequence length at 2 to 4; each following byte must be another
        // %XX of the form 10xxxxxx, else URIError 1052.
        int n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0) m.Throw(ErrorType::URIError, 1052, {fn});
        // Keeps the payload bits of the lead byte: 0x1F for n = 2, 0x0F for n = 3, 0x07 for n = 4.
        char32_t cp = b & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) {
            int c = byteAt(i + 3 * k);
            if (c < 0 || (c & 0xC0) != 0x80) m.Throw(ErrorType::URIError, 1052, {fn});
            cp = cp << 6 | (c & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, code points past 0x10FFFF and surrogates; "%C0%80" decodes to 0,
        // below 0x80, and throws.
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) m.Throw(ErrorType::URIError, 1052, {fn});
        script_support::AppendUtf16(out, cp);
        // Moves i onto the last character of the n escapes; the loop then steps past it.
        i += 3 * n - 1;
    }
    return Str(m, std::move(out));
}

Value EncodeURI(Machine& m, const Value&, Args args) {
    // A missing argument gives the machine's "undefined" string and null or undefined its "null"
    // string, neither of them encoded.
    if (args.size() == 0) return Value::Str(m.names().undefined);
    if (args[0].IsNullish()) return Value::Str(m.names().null);
    return Encode(m, args[0], kUriReserved, u"encodeURI");
}
Value EncodeURIComponent(Machine& m, const Value&, Args args) {
    if (args.size() == 0) return Value::Str(m.names().undefined);
    if (args[0].IsNullish()) return Value::Str(m.names().null);
    return Encode(m, args[0], u"", u"encodeURIComponent");
}
Value DecodeURI(Machine& m, const Value&, Args args) {
    if (args.size() == 0) return Value::Str(m.names().undefined);
    if (args[0].IsNullish()) return Value::Str(m.names().null);
    return Decode(m, args[0], kUriReserved, u"decodeURI");
}
Value DecodeURIComponent(Machine& m, const Value&, Args args) {
    if (args.size() == 0) return Value::Str(m.names().undefined);
    if (args[0].IsNullish()) return Value::Str(m.names().null);
    return Decode(m, args[0], u"", u"decodeURIComponent");
}

// escapeMultiByte: the UTF-8 bytes of the text up to its first NUL, every byte that is
// not a letter or digit written as %XX.
Value EscapeMultiByte(Machine& m, const Value&, Args args) {
    // A missing or undefined argument is escaped as the text "undefined".
    std::u16string s = args.size() == 0 || args[0].IsUndefined() ? u"undefined" : Text(m, args[0]);
    size_t nul = s.find(u'\0');
    if (nul != std::u16string::npos) s.resize(nul);
    std::u16string out;
    for (unsigned char b : Utf16ToUtf8(s)) {
        bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
        if (keep) {
            // Only ASCII letters and digits are kept, so a space gives "%20" and "é" gives
            // "%C3%A9".
            out.push_back(b);
        } else {
            out += u'%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return Str(m, std::move(out));
}

// unescapeMultiByte: %XX gives a byte, other characters their UTF-8 bytes, up to a plain
// NUL; a broken escape drops its characters up to the first that is no hex digit. The
// bytes read as UTF-8 (encoded surrogates kept); a byte that starts no whole sequence
// stands for itself.
Value UnescapeMultiByte(Machine& m, const Value&, Args args) {
    std::u16string s = args.size() == 0 || args[0].IsUndefined() ? u"undefined" : Text(m, args[0]);
    std::string bytes;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c == 0) break;
        if (c != u'%') {
            // A surrogate pair goes over whole.
            size_t n = c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF ? 2 : 1;
            bytes += Utf16ToUtf8(std::u16string_view(s).substr(i, n));
            i += n - 1;
            continue;
        }
        // A '%' with no hex digit after it is dropped along with that next character; with one
        // digit but not two, i moves two places and the loop steps once more, so "%4z" drops all
        // three.
        int hi = i + 1 < s.size() ? DigitValue(s[i + 1]) : 99;
        if (hi > 15) {
            ++i;
            continue;
        }
        int lo = i + 2 < s.size() ? DigitValue(s[i + 2]) : 99;
        i += 2;
        if (lo <= 15) bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    std::u16string out;
    for (size_t i = 0; i < bytes.size();) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        // F0 to F4 lead three more bytes, E0 to EF two, C2 to DF one; ASCII, continuation bytes,
        // C0, C1 and F5 upward lead none.
        int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
        char32_t cp = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : b & 0x1F;
        // All of the extra bytes must be present and each must be of the form 10xxxxxx.
        bool whole = extra > 0 && i + extra < bytes.size();
        for (int k = 1; whole && k <= extra; ++k) {
            unsigned char cb = static_cast<unsigned char>(bytes[i + k]);
            if ((cb & 0xC0) != 0x80) whole = false;
            cp = cp << 6 | (cb & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms and code points past 0x10FFFF fall back to single bytes; ED A0 80 gives
        // 0xD800, which is kept.
        if (whole && (cp < kMin[extra] || cp > 0x10FFFF)) whole = false;
        if (!whole) {
            // The byte itself becomes the code unit, so a lone 0xFF gives U+00FF.
            out.push_back(b);
            ++i;
            continue;
        }
        // Splits into a surrogate pair: 0x1F600 gives D83D followed by DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return Str(m, std::move(out));
}

bool IsNameStart(char16_t c) {
    // ASCII letters, '_' and every unit from 0xC0 upward except 0xD7 and 0xF7.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool IsNameChar(char16_t c) {
    return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7;
}

}  // namespace

bool lib::IsXmlNameText(std::u16string_view s) {
    // Empty text fails; the first character must start a name and every character must belong to
    // one.
    if (s.empty() || !IsNameStart(s[0])) return false;
    for (char16_t c : s)
        if (!IsNameChar(c)) return false;
    return true;
}

namespace {

Value IsXMLName(Machine& m, const Value&, Args args) {
    // No argument, null and undefined all give false rather than being converted to text.
    if (args.size() == 0 || args[0].IsNullish()) return Value::Bool(false);
    return Value::Bool(lib::IsXmlNameText(Text(m, args[0])));
}

// The clock in milliseconds is cast to int32.
Value GetTimer(Machine& m, const Value&, Args) { return Value::Int(static_cast<int32_t>(m.clockMs)); }

std::u16string QualifiedName(Machine& m, const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Undefined: return u"void";
    case Value::Kind::Null: return u"null";
    default: break;
    }
    // An int value names its own class, whatever Number's prototype says; the reference
    // player kept only 29-bit whole numbers as ints and names larger ones Number.
    constexpr int32_t kTaggedLimit = 1 << 28;
    // The range is [-268435456, 268435456), so an int holding 300000000 is named by the class
    // lookup below instead.
    if (v.IsInt() && v.AsNumber() >= -kTaggedLimit && v.AsNumber() < kTaggedLimit) return u"int";
    ClassObject* c = nullptr;
    // A class object names itself rather than its class's class.
    if (v.IsObject() && v.AsObject()->traits()->isClassTraits) c = v.AsObject()->classObject();
    else c = m.ClassOf(v);
    return m.ClassName(c, true);
}

Value GetQualifiedClassName(Machine& m, const Value&, Args args) { return Str(m, QualifiedName(m, args[0])); }

Value GetQualifiedSuperclassName(Machine& m, const Value&, Args args) {
    const Value& v = args[0];
    // null or undefined gives null, as does a class with no base.
    if (v.IsNullish()) return Value::Null();
    ClassObject* c = v.IsObject() && v.AsObject()->traits()->isClassTraits ? v.AsObject()->classObject() : m.ClassOf(v);
    if (!c || !c->base()) return Value::Null();
    return Str(m, m.ClassName(c->base(), true));
}

Value GetDefinitionByName(Machine& m, const Value&, Args args) { return DefinitionByName(m, args[0]); }

Value NaNValue(Machine&) { return Value::Number(NAN); }
Value InfinityValue(Machine&) { return Value::Number(INFINITY); }
Value UndefinedValue(Machine&) { return Value(); }

}  // namespace

namespace {

// "Vector.<T>" (or with the vector's own package): T's text, else nothing.
std::optional<std::u16string_view> VectorParam(std::u16string_view name) {
    // Three spellings are accepted; "Vector.<int>" gives "int" and "Vector.<Vector.<String>>"
    // gives "Vector.<String>".
    for (std::u16string_view base : {u"Vector.<", u"__AS3__.vec::Vector.<", u"__AS3__.vec.Vector.<"})
        if (name.size() > base.size() && name.substr(0, base.size()) == base && name.back() == u'>')
            return name.substr(base.size(), name.size() - base.size() - 1);
    return std::nullopt;
}

// The holder of a definition's name and the name; null when nothing defines it.
Object* FindByName(Machine& m, std::u16string_view name, PropName& n, StringRef& local) {
    std::u16string q(name);
    // A name with no "::" has its last dot made the separator, so "flash.display.Sprite" becomes
    // "flash.display::Sprite"; a name with no dot is looked up in the public package.
    if (q.find(u"::") == std::u16string::npos) {
        size_t dot = q.rfind(u'.');
        if (dot != std::u16string::npos) q = q.substr(0, dot) + u"::" + q.substr(dot + 1);
    }
    size_t sep = q.rfind(u"::");
    std::u16string pkg = sep == std::u16string::npos ? u"" : q.substr(0, sep);
    // local belongs to the caller, and n.name points into it, so n stays usable only while the
    // caller keeps local.
    local = m.NewString(sep == std::u16string::npos ? q : q.substr(sep + 2));
    n.name = local.get();
    n.ns = m.PackageNs(pkg);
    n.hasPublic = pkg.empty();
    return m.FindDefinition(n);
}

// Vectors of vectors nest this deep at most.
constexpr int kMaxVectorNesting = 32;

Value Definition(Machine& m, std::u16string_view name, bool lookOnly, int depth) {
    // Vector names are taken apart only down to this depth; a deeper one is looked up whole as a
    // plain name.
    if (auto param = VectorParam(name); param && depth < kMaxVectorNesting) {
        // "Vector.<*>" is the vector with no element type.
        if (*param == u"*") return lookOnly ? Value::Bool(true) : Value::Obj(m.VectorOf(nullptr));
        Value type = Definition(m, *param, lookOnly, depth + 1);
        // When only checking, the answer is whether the element type exists; no vector class is
        // made.
        if (lookOnly) return type;
        auto* cls = type.IsObject() ? dynamic_cast<ClassObject*>(type.AsObject()) : nullptr;
        // An element name that resolves to something other than a class throws VerifyError 1107.
        if (!cls) m.Throw(ErrorType::VerifyError, 1107);
        return Value::Obj(m.VectorOf(cls));
    }
    PropName n;
    StringRef local;
    Object* holder = FindByName(m, name, n, local);
    if (lookOnly) return Value::Bool(holder != nullptr);
    // The message names the definition without its package.
    if (!holder) m.Throw(ErrorType::ReferenceError, 1065, {local->text()});
    // The definition is read as a property of the object that holds it.
    return m.GetProperty(Value::Obj(holder), n);
}

}  // namespace

Value lib::DefinitionByName(Machine& m, const Value& nameValue) {
    // null or undefined throws TypeError 2007 naming "name"; other values go through Text.
    if (nameValue.IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"name"});
    return Definition(m, Text(m, nameValue), false, 0);
}

bool lib::HasDefinitionByName(Machine& m, const Value& nameValue) {
    // Runs the same lookup in checking mode, which answers with a Boolean instead of throwing
    // ReferenceError 1065.
    return Definition(m, Text(m, nameValue), true, 0).AsBool();
}

AVM2_NATIVES(global_functions) {
    registry.Add(NativeFunction{"trace", Trace, 1});
    registry.Add(NativeFunction{"parseInt", ParseInt, 2});
    registry.Add(NativeFunction{"parseFloat", ParseFloat, 1});
    registry.Add(NativeFunction{"isNaN", IsNaN, 1});
    registry.Add(NativeFunction{"isFinite", IsFinite, 1});
    registry.Add(NativeFunction{"escape", Escape, 1});
    registry.Add(NativeFunction{"unescape", Unescape, 1});
    registry.Add(NativeFunction{"encodeURI", EncodeURI, 1});
    registry.Add(NativeFunction{"encodeURIComponent", EncodeURIComponent, 1});
    registry.Add(NativeFunction{"decodeURI", DecodeURI, 1});
    registry.Add(NativeFunction{"decodeURIComponent", DecodeURIComponent, 1});
    registry.Add(NativeFunction{"isXMLName", IsXMLName, 1});
    registry.Add(NativeFunction{"flash.utils::getTimer", GetTimer, 0});
    registry.Add(NativeFunction{"flash.utils::escapeMultiByte", EscapeMultiByte, 1});
    registry.Add(NativeFunction{"flash.utils::unescapeMultiByte", UnescapeMultiByte, 1});
    registry.Add(NativeFunction{"flash.utils::getQualifiedClassName", GetQualifiedClassName, 1});
    registry.Add(NativeFunction{"flash.utils::getQualifiedSuperclassName", GetQualifiedSuperclassName, 1});
    registry.Add(NativeFunction{"flash.utils::getDefinitionByName", GetDefinitionByName, 1});
    // The machine's own package offers the reflection functions too.
    registry.Add(NativeFunction{"avmplus::getQualifiedClassName", GetQualifiedClassName, 1});
    registry.Add(NativeFunction{"avmplus::getQualifiedSuperclassName", GetQualifiedSuperclassName, 1});
    // These globals are values, each produced by the function paired with its name.
    registry.Add(NativeValue{"NaN", NaNValue});
    registry.Add(NativeValue{"Infinity", InfinityValue});
    registry.Add(NativeValue{"undefined", UndefinedValue});
}

}  // namespace flash::avm2
