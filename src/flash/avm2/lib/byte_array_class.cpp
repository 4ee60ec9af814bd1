// flash.utils.ByteArray: bytes with a position and an endianness, typed reads and writes,
// zlib and LZMA compression, and byte access by index.
#include <iconv.h>
#include <lzma.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "flash/avm2/lib/amf_codec.h"
#include "flash/avm2/lib/byte_array_object.h"
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Every instance is a ByteArrayObject, so the cast in Self succeeds for any object made by this
// class or a subclass.
Object* Allocate(Machine& m, ClassObject* cls) { return new ByteArrayObject(m, cls); }
ByteArrayObject* Self(Machine& m, const Value& self) { return m.This<ByteArrayObject>(self, "flash.utils::ByteArray"); }

// Room for n more bytes at the position, or EOFError.
const uint8_t* Take(Machine& m, ByteArrayObject* b, size_t n) {
    // Position is tested first so that size minus position cannot wrap. Example: size 10, position
    // 8, n 4 leaves 2 < 4, so EOFError is thrown and position does not change. The returned
    // pointer stays valid only until bytes is next resized.
    if (b->position > b->bytes.size() || b->bytes.size() - b->position < n) m.Throw(ErrorType::EOFError, 2030);
    const uint8_t* p = b->bytes.data() + b->position;
    b->position += static_cast<uint32_t>(n);
    return p;
}

void Put(Machine& m, ByteArrayObject* b, const void* data, size_t n) {
    // end is computed in 64 bits so position plus n cannot wrap. When position is past the end,
    // the vector resize zero-fills the gap. Example: size 2, position 5, one byte written makes
    // size 6, and bytes 2 to 4 are 0.
    uint64_t end = uint64_t(b->position) + n;
    if (end > b->bytes.size()) b->Resize(m, end);
    std::memcpy(b->bytes.data() + b->position, data, n);
    b->position = static_cast<uint32_t>(end);
}

// Byte i of the value, counted from the low end, comes from p[i] in little endian or p[n-1-i] in
// big endian. Example: big-endian bytes 01 02 with n 2 give 0x02 | 0x01<<8 = 0x0102.
uint64_t ReadUnsigned(Machine& m, ByteArrayObject* b, size_t n) {
    const uint8_t* p = Take(m, b, n);
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t(p[b->littleEndian ? i : n - 1 - i]) << (8 * i);
    return v;
}

void WriteUnsigned(Machine& m, ByteArrayObject* b, uint64_t v, size_t n) {
    uint8_t buf[8];
    // Mirrors ReadUnsigned: only the low n bytes of v are kept, each placed by the same index
    // rule.
    for (size_t i = 0; i < n; ++i) buf[b->littleEndian ? i : n - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
    Put(m, b, buf, n);
}

// The signed reads narrow through int8_t, int16_t or int32_t, so a set top bit sign-extends. Byte
// 0xFF gives -1 from readByte and 255 from readUnsignedByte.
Value ReadByte(Machine& m, const Value& self, Args) { return Value::Int(static_cast<int8_t>(ReadUnsigned(m, Self(m, self), 1))); }
Value ReadUnsignedByte(Machine& m, const Value& self, Args) { return Value::Int(static_cast<int32_t>(ReadUnsigned(m, Self(m, self), 1))); }
Value ReadShort(Machine& m, const Value& self, Args) { return Value::Int(static_cast<int16_t>(ReadUnsigned(m, Self(m, self), 2))); }
Value ReadUnsignedShort(Machine& m, const Value& self, Args) { return Value::Int(static_cast<int32_t>(ReadUnsigned(m, Self(m, self), 2))); }
Value ReadInt(Machine& m, const Value& self, Args) { return Value::Int(static_cast<int32_t>(ReadUnsigned(m, Self(m, self), 4))); }
// Uses UInt because values up to 4294967295 do not fit an int.
Value ReadUnsignedInt(Machine& m, const Value& self, Args) { return Value::UInt(static_cast<uint32_t>(ReadUnsigned(m, Self(m, self), 4))); }
Value ReadBoolean(Machine& m, const Value& self, Args) { return Value::Bool(ReadUnsigned(m, Self(m, self), 1) != 0); }
Value ReadFloat(Machine& m, const Value& self, Args) {
    // The four bytes are reinterpreted as a float through memcpy and then widened to a double, so
    // no bits are changed by the read itself.
    uint32_t bits = static_cast<uint32_t>(ReadUnsigned(m, Self(m, self), 4));
    float f;
    std::memcpy(&f, &bits, 4);
    return Value::Number(f);
}
Value ReadDouble(Machine& m, const Value& self, Args) {
    uint64_t bits = ReadUnsigned(m, Self(m, self), 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return Value::Number(d);
}

// UTF-8 bytes to a string; a byte-order mark at the start is skipped, a 0 byte ends it.
Value Utf8Value(Machine& m, const uint8_t* p, size_t n) {
    // Example: bytes 'a', 0, 'b' give "a". Callers have already moved position over all n bytes,
    // including those after the zero.
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3, n -= 3;
    size_t end = 0;
    while (end < n && p[end]) ++end;
    return Str(m, Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p), end)));
}

Value ReadUTFBytes(Machine& m, const Value& self, Args args) {
    ByteArrayObject* b = Self(m, self);
    // Position moves by the full n, wherever the text ends inside those bytes.
    size_t n = m.ToUint32(args[0]);
    return Utf8Value(m, Take(m, b, n), n);
}
Value ReadUTF(Machine& m, const Value& self, Args) {
    ByteArrayObject* b = Self(m, self);
    // The length prefix is two bytes in the array's current endianness and counts bytes, not
    // characters.
    size_t n = ReadUnsigned(m, b, 2);
    return Utf8Value(m, Take(m, b, n), n);
}
// Text in a named character set through the C library's converters; a set it does not
// know is taken as UTF-8, as the reference player does.
bool Convert(const char* to, const char* from, const char* in, size_t n, std::string& out) {
    // Returns false only when iconv_open rejects the pair of sets. Conversion errors never fail
    // the call; they only drop input bytes.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    char buf[4096];
    char* src = const_cast<char*>(in);
    size_t left = n;
    for (;;) {
        char* dst = buf;
        size_t room = sizeof buf;
        // A null input pointer is passed only when no input is left at the moment of the call,
        // which happens only for empty input.
        size_t rc = iconv(cd, left ? &src : nullptr, &left, &dst, &room);
        out.append(buf, dst - buf);
        if (rc != static_cast<size_t>(-1)) {
            if (!left) break;
            continue;
        }
        // E2BIG only means buf filled up. The chunk is already appended, so the loop can go on
        // with an empty buf.
        if (errno == E2BIG) continue;
        // An invalid or cut-off sequence: skip a byte and go on.
        if (!left) break;
        ++src, --left;
    }
    iconv_close(cd);
    return true;
}

std::string CharSet(Machine& m, const Value& v, const char* param) {
    // Null or undefined throws a TypeError naming param. Upper-casing lets "utf-8" match. Example:
    // "unicode" becomes "UNICODE" and then "UTF-16LE".
    if (v.IsNullish()) m.Throw(ErrorType::TypeError, 2007, {Utf8ToUtf16(param)});
    std::string name = m.ToString(v)->ToUtf8();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "UNICODE") name = "UTF-16LE";
    return name;
}

bool IsUtf8(const std::string& charset) { return charset == "UTF-8" || charset == "UTF8"; }

Value ReadMultiByte(Machine& m, const Value& self, Args args) {
    ByteArrayObject* b = Self(m, self);
    size_t n = m.ToUint32(args[0]);
    std::string charset = CharSet(m, args[1], "charSet");
    // Bytes are taken before any conversion, so position moves by n even when the text ends early.
    const uint8_t* p = Take(m, b, n);
    std::string utf16;
    if (IsUtf8(charset) || !Convert("UTF-16LE", charset.c_str(), reinterpret_cast<const char*>(p), n, utf16))
        return Utf8Value(m, p, n);
    std::u16string text;
    // Units are built two bytes at a time in little-endian order; an odd last byte is dropped.
    // Example: 0x41 0x00 gives 'A'.
    for (size_t i = 0; i + 1 < utf16.size(); i += 2) {
        char16_t c = static_cast<char16_t>(uint8_t(utf16[i]) | uint8_t(utf16[i + 1]) << 8);
        if (!c) break;  // the text ends at a zero character
        text.push_back(c);
    }
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return Str(m, std::move(text));
}

Value WriteByte(Machine& m, const Value& self, Args args) {
    // ToInt32 and the WriteUnsigned helper keep only the low bytes. writeByte(-1) stores 0xFF, and
    // writeShort(70000), which is 0x11170, stores 0x1170.
    WriteUnsigned(m, Self(m, self), static_cast<uint32_t>(m.ToInt32(args[0])), 1);
    return Value();
}
Value WriteShort(Machine& m, const Value& self, Args args) {
    WriteUnsigned(m, Self(m, self), static_cast<uint32_t>(m.ToInt32(args[0])), 2);
    return Value();
}
Value WriteInt(Machine& m, const Value& self, Args args) {
    WriteUnsigned(m, Self(m, self), static_cast<uint32_t>(m.ToInt32(args[0])), 4);
    return Value();
}
Value WriteUnsignedInt(Machine& m, const Value& self, Args args) {
    WriteUnsigned(m, Self(m, self), m.ToUint32(args[0]), 4);
    return Value();
}
Value WriteBoolean(Machine& m, const Value& self, Args args) {
    WriteUnsigned(m, Self(m, self), Machine::ToBoolean(args[0]) ? 1 : 0, 1);
    return Value();
}
Value WriteFloat(Machine& m, const Value& self, Args args) {
    // Narrowing to float rounds the number, so readFloat may not give back the same double.
    float f = static_cast<float>(m.ToNumber(args[0]));
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    WriteUnsigned(m, Self(m, self), bits, 4);
    return Value();
}
Value WriteDouble(Machine& m, const Value& self, Args args) {
    double d = m.ToNumber(args[0]);
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    WriteUnsigned(m, Self(m, self), bits, 8);
    return Value();
}
Value WriteUTFBytes(Machine& m, const Value& self, Args args) {
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"value"});
    // Writes the UTF-8 bytes with neither a length prefix nor a terminator.
    std::string s = m.ToString(args[0])->ToUtf8();
    Put(m, Self(m, self), s.data(), s.size());
    return Value();
}
Value WriteUTF(Machine& m, const Value& self, Args args) {
    // The receiver is checked first, so a wrong receiver fails before the argument checks.
    ByteArrayObject* b = Self(m, self);
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"value"});
    std::string s = m.ToString(args[0])->ToUtf8();
    // The 65535 limit applies to the UTF-8 byte count, because the prefix that readUTF reads is
    // two bytes.
    if (s.size() > 65535) m.Throw(ErrorType::RangeError, 2006);
    WriteUnsigned(m, b, s.size(), 2);
    Put(m, b, s.data(), s.size());
    return Value();
}
Value WriteMultiByte(Machine& m, const Value& self, Args args) {
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"value"});
    std::string charset = CharSet(m, args[1], "charSet");
    std::string s = m.ToString(args[0])->ToUtf8();
    std::string converted;
    // A set that iconv cannot open leaves s as UTF-8, so the bytes are written unconverted.
    if (!IsUtf8(charset) && Convert(charset.c_str(), "UTF-8", s.data(), s.size(), converted)) s = std::move(converted);
    Put(m, Self(m, self), s.data(), s.size());
    return Value();
}

Value WriteObject(Machine& m, const Value& self, Args args) {
    ByteArrayObject* b = Self(m, self);
    // The AMF version comes from this array's own objectEncoding, so writer and reader must agree
    // on it.
    amf::Write(m, b, args[0], b->objectEncoding);
    return Value();
}
Value ReadObject(Machine& m, const Value& self, Args) {
    ByteArrayObject* b = Self(m, self);
    return amf::Read(m, b, b->objectEncoding);
}
uint32_t Encoding(Machine& m, const Value& v) {
    // Only 0 and 3 are accepted. Example: -1 converts to 4294967295 and throws ArgumentError, like
    // 1 does.
    uint32_t e = m.ToUint32(v);
    if (e != 0 && e != 3) m.Throw(ErrorType::ArgumentError, 2008, {u"objectEncoding"});
    return e;
}
Value GetObjectEncoding(Machine& m, const Value& self, Args) { return Value::UInt(Self(m, self)->objectEncoding); }
Value SetObjectEncoding(Machine& m, const Value& self, Args args) {
    Self(m, self)->objectEncoding = Encoding(m, args[0]);
    return Value();
}
// This machine-wide value is copied into each new array by Construct, so changing it later leaves
// existing arrays as they were.
Value GetDefaultEncoding(Machine& m, const Value&, Args) { return Value::UInt(m.defaultObjectEncoding); }
Value SetDefaultEncoding(Machine& m, const Value&, Args args) {
    m.defaultObjectEncoding = Encoding(m, args[0]);
    return Value();
}

// flash.net.registerClassAlias and getClassByAlias.
Value RegisterClassAlias(Machine& m, const Value&, Args args) {
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"aliasName"});
    if (args[1].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"classObject"});
    auto* cls = args[1].IsObject() ? dynamic_cast<ClassObject*>(args[1].AsObject()) : nullptr;
    if (!cls) m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[1]), u"Class"});
    // The map is keyed by the alias text, so registering the same alias again replaces the earlier
    // class.
    m.classAliases[Text(m, args[0])] = cls;
    return Value();
}
Value GetClassByAlias(Machine& m, const Value&, Args args) {
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"aliasName"});
    std::u16string alias = Text(m, args[0]);
    auto it = m.classAliases.find(alias);
    if (it == m.classAliases.end()) m.Throw(ErrorType::ReferenceError, 1014, {alias});
    return Value::Obj(it->second.get());
}

Value ReadBytes(Machine& m, const Value& self, Args args) {
    ByteArrayObject* b = Self(m, self);
    // The target must itself be a ByteArray, or m.This rejects it under the readBytes name.
    ByteArrayObject* into = m.This<ByteArrayObject>(args[0], "flash.utils::ByteArray/readBytes");
    uint32_t offset = m.ToUint32(args[1]);
    uint32_t length = m.ToUint32(args[2]);
    size_t available = b->position < b->bytes.size() ? b->bytes.size() - b->position : 0;
    // A length of 0 means all remaining bytes. Example: size 10, position 4 gives 6.
    if (length == 0) length = static_cast<uint32_t>(available);
    if (length > available) m.Throw(ErrorType::EOFError, 2030);
    // The copy is taken first because into may be this same array, and its Resize could reallocate
    // the vector that the iterators point into.
    std::vector<uint8_t> data(b->bytes.begin() + b->position, b->bytes.begin() + b->position + length);
    b->position += length;
    // Grows the target to cover offset plus length; bytes before offset keep their values or are
    // zero-filled.
    if (uint64_t(offset) + length > into->bytes.size()) into->Resize(m, uint64_t(offset) + length);
    std::copy(data.begin(), data.end(), into->bytes.begin() + offset);
    return Value();
}

Value WriteBytes(Machine& m, const Value& self, Args args) {
    ByteArrayObject* b = Self(m, self);
    ByteArrayObject* from = m.This<ByteArrayObject>(args[0], "flash.utils::ByteArray/writeBytes");
    uint32_t offset = m.ToUint32(args[1]);
    uint32_t length = m.ToUint32(args[2]);
    // An offset past the source end is a RangeError. Example: source size 10, offset 3, length 0
    // copies 7 bytes.
    if (offset > from->bytes.size()) m.Throw(ErrorType::RangeError, 2006);
    if (length == 0) length = static_cast<uint32_t>(from->bytes.size() - offset);
    if (uint64_t(offset) + length > from->bytes.size()) m.Throw(ErrorType::RangeError, 2006);
    // The copy is taken first because from may be this array, and Put could reallocate it while
    // reading.
    std::vector<uint8_t> data(from->bytes.begin() + offset, from->bytes.begin() + offset + length);
    Put(m, b, data.data(), data.size());
    return Value();
}

Value GetPosition(Machine& m, const Value& self, Args) { return Value::UInt(Self(m, self)->position); }
Value SetPosition(Machine& m, const Value& self, Args args) {
    // Position may be set past the end. Reads then throw EOFError, and writes zero-fill the gap.
    Self(m, self)->position = m.ToUint32(args[0]);
    return Value();
}
Value GetLength(Machine& m, const Value& self, Args) { return Value::UInt(static_cast<uint32_t>(Self(m, self)->bytes.size())); }
Value SetLength(Machine& m, const Value& self, Args args) {
    ByteArrayObject* b = Self(m, self);
    // Resize applies the size limit and zero-fills growth. Shrinking below position pulls position
    // back to the new end.
    b->Resize(m, m.ToUint32(args[0]));
    if (b->position > b->bytes.size()) b->position = static_cast<uint32_t>(b->bytes.size());
    return Value();
}
Value BytesAvailable(Machine& m, const Value& self, Args) {
    ByteArrayObject* b = Self(m, self);
    return Value::UInt(b->position < b->bytes.size() ? static_cast<uint32_t>(b->bytes.size() - b->position) : 0);
}
Value GetEndian(Machine& m, const Value& self, Args) {
    return Ascii(m, Self(m, self)->littleEndian ? "littleEndian" : "bigEndian");
}
Value SetEndian(Machine& m, const Value& self, Args args) {
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"type"});
    std::u16string e = Text(m, args[0]);
    // The match is exact and case-sensitive. A rejected value leaves the endianness unchanged.
    if (e == u"littleEndian") Self(m, self)->littleEndian = true;
    else if (e == u"bigEndian") Self(m, self)->littleEndian = false;
    else m.Throw(ErrorType::ArgumentError, 2008, {u"type"});
    return Value();
}
Value Clear(Machine& m, const Value& self, Args) {
    ByteArrayObject* b = Self(m, self);
    b->bytes.clear();
    b->position = 0;
    return Value();
}
Value ToStringMethod(Machine& m, const Value& self, Args) {
    // Unlike the reads, the whole array's text: zero bytes stay in it.
    ByteArrayObject* b = Self(m, self);
    // Reads from the start whatever position is, and does not move position.
    const uint8_t* p = b->bytes.data();
    size_t n = b->bytes.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3, n -= 3;
    return Str(m, Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p), n)));
}

// zlib: with its header for "zlib", raw for "deflate".
bool Zlib(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, bool compress, bool raw, size_t limit) {
    // Window bits 15 expect the zlib header and -15 mean raw deflate. Compression always uses
    // level 9.
    z_stream zs{};
    int rc = compress ? deflateInit2(&zs, 9, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY)
                      : inflateInit2(&zs, raw ? -15 : 15);
    if (rc != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    out.clear();
    for (;;) {
        size_t old = out.size();
        // Output grows 64 KiB per round. Stopping at limit ends without Z_STREAM_END, so an
        // oversized result reports failure.
        if (old >= limit) break;
        out.resize(old + 65536);
        zs.next_out = out.data() + old;
        zs.avail_out = 65536;
        rc = compress ? deflate(&zs, Z_FINISH) : inflate(&zs, Z_NO_FLUSH);
        out.resize(old + 65536 - zs.avail_out);
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        // An inflate that wants input when none is left means cut-off data, so the loop stops
        // instead of spinning.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && !compress) break;
    }
    if (compress) deflateEnd(&zs);
    else inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

// LZMA as the ".lzma" format stores it: 5 bytes of properties, the 8-byte size, the stream.
bool Lzma(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, bool compress, size_t limit) {
    // The decoder may use up to 1<<28 = 268435456 bytes of memory.
    lzma_stream zs = LZMA_STREAM_INIT;
    lzma_ret rc;
    if (compress) {
        lzma_options_lzma options;
        lzma_lzma_preset(&options, 6);
        rc = lzma_alone_encoder(&zs, &options);
    } else {
        rc = lzma_alone_decoder(&zs, uint64_t(1) << 28);
    }
    if (rc != LZMA_OK) return false;
    zs.next_in = in.data();
    zs.avail_in = in.size();
    out.clear();
    for (;;) {
        size_t old = out.size();
        if (old >= limit) break;
        out.resize(old + 65536);
        zs.next_out = out.data() + old;
        zs.avail_out = 65536;
        rc = lzma_code(&zs, LZMA_FINISH);
        out.resize(old + 65536 - zs.avail_out);
        // LZMA_STREAM_END also ends the loop, and it is the only code counted as success.
        if (rc != LZMA_OK) break;
    }
    lzma_end(&zs);
    // The format written has the size filled in, as the reference player's does.
    if (compress && rc == LZMA_STREAM_END && out.size() >= 13)
        for (int i = 0; i < 8; ++i) out[5 + i] = static_cast<uint8_t>(uint64_t(in.size()) >> (8 * i));
    return rc == LZMA_STREAM_END;
}

template <bool Compress>
Value Pack(Machine& m, const Value& self, Args args) {
    ByteArrayObject* b = Self(m, self);
    // Null throws, while an absent or undefined argument means "zlib".
    if (args.size() && args[0].IsNull()) m.Throw(ErrorType::TypeError, 2007, {u"algorithm"});
    std::u16string algorithm = args.size() && !args[0].IsUndefined() ? Text(m, args[0]) : u"zlib";
    // An unknown algorithm fails as corrupt data does.
    if (algorithm != u"zlib" && algorithm != u"deflate" && algorithm != u"lzma") m.Throw(ErrorType::IOError, 2058);
    // Nothing to unpack is no error.
    if (!Compress && b->bytes.empty()) return Value();
    std::vector<uint8_t> out;
    // Caps output at the same size that Resize allows, so unpacked data never exceeds the array
    // limit.
    size_t limit = m.limits().arrayLength * 16;
    bool ok = algorithm == u"lzma" ? Lzma(b->bytes, out, Compress, limit)
                                   : Zlib(b->bytes, out, Compress, algorithm == u"deflate", limit);
    // A failed uncompress throws before bytes are replaced, so the array keeps its data.
    if (!ok && !Compress) m.Throw(ErrorType::IOError, 2058);
    b->bytes = std::move(out);
    // Position ends at the last byte after compress and at 0 after uncompress.
    b->position = Compress ? static_cast<uint32_t>(b->bytes.size()) : 0;
    return Value();
}

template <bool Compress>
Value PackDeflate(Machine& m, const Value& self, Args) {
    // Ignores its own arguments and always passes the single algorithm "deflate" to Pack.
    Value algorithm = Ascii(m, "deflate");
    return Pack<Compress>(m, self, Args(&algorithm, 1));
}


// A class linked to embedded data starts with its bytes.
Value Construct(Machine& m, const Value& self, Args) {
    ByteArrayObject* b = Self(m, self);
    // Each new array starts from the machine's default AMF version.
    b->objectEncoding = m.defaultObjectEncoding;
    // The embedded-data hook is optional. When it gives bytes for this class, they are copied, so
    // the instance owns its own vector.
    if (m.embeddedBytes)
        if (const std::vector<uint8_t>* bytes = m.embeddedBytes(b->classObject())) b->bytes = *bytes;
    return Value();
}

}  // namespace

std::vector<uint8_t>* lib::ByteArrayBytes(const Value& v) {
    // Other native code can use this to reach the raw vector of any ByteArray value; it gives null
    // for anything else.
    auto* b = v.IsObject() ? dynamic_cast<ByteArrayObject*>(v.AsObject()) : nullptr;
    return b ? &b->bytes : nullptr;
}

AVM2_NATIVES(byte_array_class) {
    NativeClass c;
    c.qname = "flash.utils::ByteArray";
    c.alloc = Allocate;
    c.construct = Construct;
    c.members = {
        Getter("position", GetPosition), Setter("position", SetPosition),
        Getter("length", GetLength), Setter("length", SetLength),
        Getter("bytesAvailable", BytesAvailable),
        Getter("endian", GetEndian), Setter("endian", SetEndian),
        Getter("objectEncoding", GetObjectEncoding), Setter("objectEncoding", SetObjectEncoding),
        Getter("defaultObjectEncoding", GetDefaultEncoding, kStatic),
        Setter("defaultObjectEncoding", SetDefaultEncoding, kStatic),
        Method("writeObject", WriteObject, 1), Method("readObject", ReadObject),
        Method("readByte", ReadByte), Method("readUnsignedByte", ReadUnsignedByte),
        Method("readShort", ReadShort), Method("readUnsignedShort", ReadUnsignedShort),
        Method("readInt", ReadInt), Method("readUnsignedInt", ReadUnsignedInt),
        Method("readBoolean", ReadBoolean), Method("readFloat", ReadFloat), Method("readDouble", ReadDouble),
        Method("readUTF", ReadUTF), Method("readUTFBytes", ReadUTFBytes, 1), Method("readMultiByte", ReadMultiByte, 2),
        Method("readBytes", ReadBytes, 3),
        Method("writeByte", WriteByte, 1), Method("writeShort", WriteShort, 1), Method("writeInt", WriteInt, 1),
        Method("writeUnsignedInt", WriteUnsignedInt, 1), Method("writeBoolean", WriteBoolean, 1),
        Method("writeFloat", WriteFloat, 1), Method("writeDouble", WriteDouble, 1),
        Method("writeUTF", WriteUTF, 1), Method("writeUTFBytes", WriteUTFBytes, 1),
        Method("writeMultiByte", WriteMultiByte, 2), Method("writeBytes", WriteBytes, 3),
        Method("clear", Clear), Method("toString", ToStringMethod),
        Method("compress", Pack<true>, 1), Method("uncompress", Pack<false>, 1),
        Method("deflate", PackDeflate<true>), Method("inflate", PackDeflate<false>),
    };
    c.interfaces = {"flash.utils::IDataInput", "flash.utils::IDataOutput"};
    registry.Add(std::move(c));
    // The three interfaces are registered bare, with no base and no members. ByteArray declares
    // only the first two.
    for (const char* name : {"flash.utils::IDataInput", "flash.utils::IDataOutput", "flash.utils::IExternalizable"}) {
        NativeClass i;
        i.qname = name;
        i.base = nullptr;
        i.flags = kInterface;
        registry.Add(std::move(i));
    }
    registry.Add(NativeFunction{"flash.net::registerClassAlias", RegisterClassAlias, 2});
    registry.Add(NativeFunction{"flash.net::getClassByAlias", GetClassByAlias, 1});
    // These constants match the values that Encoding accepts. DEFAULT equals AMF3, which is also
    // the field's initial value.
    NativeClass encodings;
    encodings.qname = "flash.net::ObjectEncoding";
    encodings.flags = kFinal | kAbstract;
    encodings.members = {
        Constant("AMF0", [](Machine&) { return Value::Int(0); }),
        Constant("AMF3", [](Machine&) { return Value::Int(3); }),
        Constant("DEFAULT", [](Machine&) { return Value::Int(3); }),
    };
    registry.Add(std::move(encodings));
    // These strings are exactly the names that Pack compares against.
    NativeClass algorithms;
    algorithms.qname = "flash.utils::CompressionAlgorithm";
    algorithms.flags = kFinal;
    algorithms.members = {
        Constant("DEFLATE", [](Machine& m) { return Value::Str(m.Str("deflate")); }),
        Constant("LZMA", [](Machine& m) { return Value::Str(m.Str("lzma")); }),
        Constant("ZLIB", [](Machine& m) { return Value::Str(m.Str("zlib")); }),
    };
    registry.Add(std::move(algorithms));
}

}  // namespace flash::avm2
