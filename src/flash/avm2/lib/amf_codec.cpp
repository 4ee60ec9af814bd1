/*
 * Converts ActionScript values to and from AMF0 or AMF3 bytes in a ByteArray, starting at its
 * position and moving that position past what was written or read. Write and Read each build one
 * Encoder or Decoder per call, so the string, object and traits reference tables last for one
 * top-level value only. Each side keeps its tables in the same order, so a reference written as an
 * index resolves to the same item when read back. AMF0 switches to a nested AMF3 coder for values
 * AMF0 cannot express, and that nested coder starts with empty tables. Both sides count nesting
 * depth and raise Error 1023 past kMaxDepth.
 */
#include "flash/avm2/lib/amf_codec.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace flash::avm2::amf {

namespace {

using namespace lib;

// Deeper nesting than this is refused rather than risking the native stack.
constexpr int kMaxDepth = 512;

// 29-bit integers of AMF3.
constexpr int32_t kIntMin = -(1 << 28);
// With kIntMin, this bounds a signed 29-bit integer, -268435456 to 268435455; an int outside this
// range is written as a double instead.
constexpr int32_t kIntMax = (1 << 28) - 1;
// 536870911, the largest value the four-byte U29 form holds; the low bit of most AMF3 headers is a
// flag, so a length or index there is limited to half of this.
constexpr uint32_t kU29Max = (1u << 29) - 1;

// One-byte type markers that start each AMF0 value.
enum Marker0 : uint8_t {
    kNumber0 = 0, kBoolean0 = 1, kString0 = 2, kObject0 = 3, kNull0 = 5, kUndefined0 = 6, kReference0 = 7,
    kEcmaArray0 = 8, kObjectEnd0 = 9, kStrictArray0 = 10, kDate0 = 11, kLongString0 = 12, kUnsupported0 = 13,
    kXml0 = 15, kTypedObject0 = 16, kAvmPlus0 = 17,
};

// One-byte type markers that start each AMF3 value.
enum Marker3 : uint8_t {
    kUndefined3 = 0, kNull3 = 1, kFalse3 = 2, kTrue3 = 3, kInteger3 = 4, kDouble3 = 5, kString3 = 6,
    kXmlDoc3 = 7, kDate3 = 8, kArray3 = 9, kObject3 = 10, kXml3 = 11, kByteArray3 = 12, kVectorInt3 = 13,
    kVectorUint3 = 14, kVectorDouble3 = 15, kVectorObject3 = 16, kDictionary3 = 17,
};

// Functions are never serialised: both writers emit undefined in their place, and member and array
// walks skip them.
bool IsFunction(const Value& v) { return v.IsObject() && dynamic_cast<FunctionObject*>(v.AsObject()); }

// The classes whose instances have a form of their own in AMF.
struct KnownClasses {
    // Looked up by name once per Encoder or Decoder. A class the machine lacks gives null, which
    // Is treats as no match and the decoder answers with a plainer value.
    explicit KnownClasses(Machine& m)
        : date(m.FindClass("Date")),
          xml(m.FindClass("XML")),
          xmlDocument(m.FindClass("flash.xml::XMLDocument")),
          dictionary(m.FindClass("flash.utils::Dictionary")),
          externalizable(m.FindClass("flash.utils::IExternalizable")),
          anyVector(m.VectorOf(nullptr)) {}
    ClassObject *date, *xml, *xmlDocument, *dictionary, *externalizable, *anyVector;
};

// False for a null class, so a missing known class never matches.
bool Is(Machine& m, const Value& v, ClassObject* cls) { return cls && m.IsType(v, cls); }

// Linear search of the registered aliases; an unregistered class gives the empty string, which
// writes as an anonymous object.
std::u16string AliasOf(Machine& m, ClassObject* cls) {
    for (const auto& [alias, c] : m.classAliases)
        if (c.get() == cls) return alias;
    return {};
}

// Null for an alias that is not registered; callers then build a plain Object or an Object vector.
ClassObject* ClassByAlias(Machine& m, const std::u16string& alias) {
    auto it = m.classAliases.find(alias);
    return it == m.classAliases.end() ? nullptr : it->second.get();
}

// A public name for property writes; key set for dictionary keys that are objects.
PropName NameFor(Machine& m, const Value& key) {
    PropName n;
    n.ns = m.publicNs();
    n.hasPublic = true;
    if (key.IsString()) n.name = key.AsString();
    else n.key = key;
    return n;
}

// The names and values a serialised object carries: its public variables and read-write
// accessors, then its enumerable dynamic properties (functions left out).
struct Members {
    std::vector<std::pair<StringRef, Value>> sealed, dynamic;
};

// With withSealed false only dynamic properties are gathered, as for arrays and externalizable
// objects. An instance of Object itself contributes no sealed members.
Members MembersOf(Machine& m, Object* o, bool withSealed) {
    Members r;
    Value self = Value::Obj(o);
    Traits* t = o->traits();
    if (withSealed && t->owner != m.objectClass()) {
        // Names are gathered over the whole traits walk first; getters run only afterwards, in the
        // order ForEach gave them, and that order is also the order of the names in the traits
        // header.
        std::vector<std::pair<StringRef, Binding>> names;
        t->ForEach([&](String* name, Namespace* ns, const Binding& b) {
            if (ns == m.publicNs() && (b.IsSlot() || b.kind == BindingKind::GetSet)) names.emplace_back(name, b);
        });
        for (auto& [name, b] : names) r.sealed.emplace_back(name, m.GetBinding(self, t, b));
    }
    // Enumeration starts at 0 and ends when NextIndex returns 0.
    for (uint32_t i = o->NextIndex(m, 0); i; i = o->NextIndex(m, i)) {
        Value value = o->ValueAt(m, i);
        if (IsFunction(value)) continue;
        r.dynamic.emplace_back(m.ToString(o->NameAt(m, i)), std::move(value));
    }
    return r;
}

// Appends at the current position, growing the array when the write runs past its end, then moves
// the position past the bytes.
void Emit(Machine& m, ByteArrayObject* out, const void* data, size_t n) {
    if (n == 0) return;  // an empty ByteArray's data may be null, which memcpy must not see
    // Summed in 64 bits so position plus n cannot wrap before it is compared with the size.
    uint64_t end = uint64_t(out->position) + n;
    if (end > out->bytes.size()) out->Resize(m, end);
    std::memcpy(out->bytes.data() + out->position, data, n);
    out->position = static_cast<uint32_t>(end);
}

class Encoder {
public:
    // Reference tables start empty, so references never reach across separate Write calls.
    Encoder(Machine& m, ByteArrayObject* out) : m_(m), out_(out), known_(m) {}

    void U8(uint8_t b) { Emit(m_, out_, &b, 1); }
    void U16(uint32_t v) { BigEndian(v, 2); }
    void U32(uint32_t v) { BigEndian(v, 4); }
    void Double(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        BigEndian(bits, 8);
    }
    // Most significant byte first: n = 2 and v = 0x1234 emit 0x12 then 0x34.
    void BigEndian(uint64_t v, int n) {
        uint8_t buf[8];
        for (int i = 0; i < n; ++i) buf[i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
        Emit(m_, out_, buf, n);
    }
    void Raw(const std::string& s) { Emit(m_, out_, s.data(), s.size()); }

    // --- AMF3 ---
    void U29(uint32_t v) {
        // Raises RangeError 2006 above kU29Max. The first bytes carry seven bits each with the
        // high bit set while more follow; e.g. 300 is below 0x4000 and becomes 0x82 0x2C.
        if (v > kU29Max) m_.Throw(ErrorType::RangeError, 2006);
        if (v < 0x80) {
            U8(static_cast<uint8_t>(v));
        } else if (v < 0x4000) {
            U8(static_cast<uint8_t>(0x80 | (v >> 7)));
            U8(v & 0x7F);
        } else if (v < 0x200000) {
            U8(static_cast<uint8_t>(0x80 | (v >> 14)));
            U8(static_cast<uint8_t>(0x80 | ((v >> 7) & 0x7F)));
            U8(v & 0x7F);
        } else {
            // The four-byte form takes bits 28 to 22, 21 to 15 and 14 to 8 in three flagged bytes,
            // then the last byte holds eight full bits, which is why it is masked with 0xFF.
            U8(static_cast<uint8_t>(0x80 | (v >> 22)));
            U8(static_cast<uint8_t>(0x80 | ((v >> 15) & 0x7F)));
            U8(static_cast<uint8_t>(0x80 | ((v >> 8) & 0x7F)));
            U8(v & 0xFF);
        }
    }
    // Strings are listed by their UTF-16 text; a repeat is written as its table index shifted left
    // with the low bit clear.
    void String3(const std::u16string& s) {
        // Header 1 is an inline string of length 0; empty strings never enter the table, matching
        // the reader, which does not list them either.
        if (s.empty()) return U8(1);
        auto it = strings_.find(s);
        if (it != strings_.end()) return U29(it->second << 1);
        strings_.emplace(s, static_cast<uint32_t>(strings_.size()));
        std::string utf8 = Utf16ToUtf8(s);
        // The length is in UTF-8 bytes, not UTF-16 units: "héllo" is 6 bytes, giving header 13.
        U29(static_cast<uint32_t>(utf8.size()) << 1 | 1);
        Raw(utf8);
    }
    // A reference to an object already written, or false after listing it as new.
    bool ObjectRef(Object* o) {
        auto it = objects_.find(o);
        if (it != objects_.end()) {
            U29(it->second << 1);
            return true;
        }
        // Objects are numbered in the order they are first written, which is the order the
        // reader's Remember lists them, so an index means the same object on both sides.
        objects_.emplace(o, static_cast<uint32_t>(objects_.size()));
        return false;
    }
    void Write3(const Value& v) {
        switch (v.kind()) {
        case Value::Kind::Undefined: return U8(kUndefined3);
        case Value::Kind::Null: return U8(kNull3);
        case Value::Kind::Boolean: return U8(v.AsBool() ? kTrue3 : kFalse3);
        case Value::Kind::Int:
            // E.g. 300000000 exceeds kIntMax and falls through to the double form.
            if (v.AsInt() >= kIntMin && v.AsInt() <= kIntMax) {
                U8(kInteger3);
                // Masking keeps the 29-bit two's complement: -1 becomes 0x1FFFFFFF.
                return U29(static_cast<uint32_t>(v.AsInt()) & kU29Max);
            }
            [[fallthrough]];
        case Value::Kind::Number:
            U8(kDouble3);
            return Double(v.AsNumber());
        case Value::Kind::String:
            U8(kString3);
            return String3(v.AsString()->text());
        case Value::Kind::Object: break;
        }
        if (IsFunction(v)) return U8(kUndefined3);
        // Only object values count toward depth, so deep arrays of scalars cost one level each.
        Enter();
        Object3(v);
        --depth_;
    }

    void Object3(const Value& v) {
        Object* o = v.AsObject();
        if (auto* bytes = dynamic_cast<ByteArrayObject*>(o)) {
            U8(kByteArray3);
            if (ObjectRef(o)) return;
            // Copied first because the ByteArray may be the output itself; growing the output
            // inside Emit could then move the memory being read.
            std::vector<uint8_t> copy = bytes->bytes;
            U29(static_cast<uint32_t>(copy.size()) << 1 | 1);
            return Emit(m_, out_, copy.data(), copy.size());
        }
        if (auto* array = dynamic_cast<ArrayObject*>(o)) return Array3(array);
        if (Is(m_, v, known_.xml) || Is(m_, v, known_.xmlDocument)) {
            // An XMLDocument is written with toString and marker 7; an XML value with toXMLString
            // and marker 11.
            bool document = !Is(m_, v, known_.xml);
            U8(document ? kXmlDoc3 : kXml3);
            if (ObjectRef(o)) return;
            std::string text = m_.ToString(m_.CallMethod(v, document ? "toString" : "toXMLString", {}))->ToUtf8();
            U29(static_cast<uint32_t>(text.size()) << 1 | 1);
            return Raw(text);
        }
        if (Is(m_, v, known_.date)) {
            U8(kDate3);
            if (ObjectRef(o)) return;
            // The inline header with no length; the date's value follows as milliseconds from
            // getTime.
            U29(1);
            return Double(m_.ToNumber(m_.CallMethod(v, "getTime", {})));
        }
        // Checked after the ByteArray, Array, XML and Date cases, so anything not matched here or
        // as a Dictionary is written as a plain object.
        if (IsVector(v)) return Vector3(v);
        if (Is(m_, v, known_.dictionary)) return Dictionary3(o);
        Plain3(v);
    }

    // True for the Vector class made with a null type parameter, or for the int, uint and Number
    // vector classes.
    bool IsVector(const Value& v) {
        ClassObject* cls = m_.ClassOf(v);
        return Is(m_, v, known_.anyVector) || cls == m_.VectorOf(m_.intClass()) || cls == m_.VectorOf(m_.uintClass()) ||
               cls == m_.VectorOf(m_.numberClass());
    }

    void Array3(ArrayObject* a) {
        U8(kArray3);
        if (ObjectRef(a)) return;
        // The dense part runs up to the first hole or function; the rest goes by name.
        uint32_t dense = 0;
        while (dense < a->length() && a->Has(dense) && !IsFunction(a->At(dense))) ++dense;
        U29(dense << 1 | 1);
        // E.g. [a, b, hole, d] with x = "y": dense is 2, the name part writes "3" → d and "x" → y,
        // then the empty-name terminator, then a and b.
        for (uint32_t i = a->NextIndex(m_, 0); i; i = a->NextIndex(m_, i)) {
            Value name = a->NameAt(m_, i);
            // Names below dense are skipped whether they enumerate as numbers or as numeric
            // strings, since the dense part writes them.
            if (name.IsNumber() && name.AsNumber() < dense) continue;
            StringRef key = m_.ToString(name);
            if (auto index = ArrayIndexOf(key.get()); index && *index < dense) continue;
            Value value = a->ValueAt(m_, i);
            if (IsFunction(value)) continue;
            String3(key->text());
            Write3(value);
        }
        // Header 1 is the empty string, which ends the named part.
        U8(1);
        for (uint32_t i = 0; i < dense; ++i) Write3(a->At(i));
    }

    void Vector3(const Value& v) {
        // Null type parameter gives an Object vector with an empty alias.
        ClassObject* type = m_.ClassOf(v)->typeParam;
        uint8_t marker = type == m_.intClass()    ? kVectorInt3
                         : type == m_.uintClass() ? kVectorUint3
                         : type == m_.numberClass() ? kVectorDouble3
                                                    : kVectorObject3;
        U8(marker);
        if (ObjectRef(v.AsObject())) return;
        uint32_t n = LengthOf(m_, v);
        U29(n << 1 | 1);
        // One byte: 1 when the vector's fixed property is true.
        U8(Machine::ToBoolean(m_.Get(v, "fixed")) ? 1 : 0);
        if (marker == kVectorObject3) String3(type ? AliasOf(m_, type) : std::u16string());
        for (uint32_t i = 0; i < n; ++i) {
            Value e = GetIndex(m_, v, i);
            if (marker == kVectorInt3) U32(static_cast<uint32_t>(m_.ToInt32(e)));
            else if (marker == kVectorUint3) U32(m_.ToUint32(e));
            else if (marker == kVectorDouble3) Double(m_.ToNumber(e));
            else Write3(e);
        }
    }

    void Dictionary3(Object* o) {
        U8(kDictionary3);
        if (ObjectRef(o)) return;
        // Entries are gathered in full before any is written, since writing keys and values runs
        // arbitrary conversions.
        std::vector<std::pair<Value, Value>> entries;
        for (uint32_t i = o->NextIndex(m_, 0); i; i = o->NextIndex(m_, i))
            entries.emplace_back(o->NameAt(m_, i), o->ValueAt(m_, i));
        U29(static_cast<uint32_t>(entries.size()) << 1 | 1);
        // The weak-keys flag is always written as 0.
        U8(0);
        for (auto& [key, value] : entries) {
            Write3(key);
            Write3(value);
        }
    }

    // Objects of one class share one traits entry, so a later object of that class writes only the
    // traits index and assumes the same sealed names in the same order.
    void Plain3(const Value& v) {
        Object* o = v.AsObject();
        U8(kObject3);
        if (ObjectRef(o)) return;
        ClassObject* cls = m_.ClassOf(v);
        bool externalizable = Is(m_, v, known_.externalizable);
        // Externalizable objects carry no sealed list; their own writeExternal writes their
        // content.
        Members members = MembersOf(m_, o, !externalizable);
        auto it = traits_.find(cls);
        if (it != traits_.end()) {
            // The low bits 01 mean an inline object with referenced traits: traits index 2 writes
            // 9.
            U29(it->second << 2 | 1);
        } else {
            traits_.emplace(cls, static_cast<uint32_t>(traits_.size()));
            bool dynamic = o->traits()->dynamic;
            // Bit 1 inline object, bit 2 inline traits, bit 4 externalizable, bit 8 dynamic, then
            // the sealed count from bit 4 up: three sealed members on a dynamic class give 0x3B.
            uint32_t header = externalizable ? 0x7 : (static_cast<uint32_t>(members.sealed.size()) << 4 | (dynamic ? 0xB : 0x3));
            U29(header);
            String3(cls == m_.objectClass() ? std::u16string() : AliasOf(m_, cls));
            for (auto& [name, value] : members.sealed) String3(name->text());
        }
        if (externalizable) {
            // The object writes its own content into the output array through self_.
            m_.CallMethod(v, "writeExternal", Args(&self_, 1));
            return;
        }
        for (auto& [name, value] : members.sealed) Write3(value);
        // A sealed class has no dynamic part and so no terminator.
        if (!o->traits()->dynamic) return;
        for (auto& [name, value] : members.dynamic) {
            // An empty name would read back as the terminator, so it is dropped.
            if (name->empty()) continue;
            String3(name->text());
            Write3(value);
        }
        U8(1);
    }

    // --- AMF0 ---
    void String0(const std::u16string& s, bool marker) {
        // Over 65535 UTF-8 bytes the length takes 32 bits and, with a marker, the long-string
        // marker; otherwise 16 bits. Property names and aliases pass marker false.
        std::string utf8 = Utf16ToUtf8(s);
        if (utf8.size() > 0xFFFF) {
            if (marker) U8(kLongString0);
            U32(static_cast<uint32_t>(utf8.size()));
        } else {
            if (marker) U8(kString0);
            U16(static_cast<uint32_t>(utf8.size()));
        }
        Raw(utf8);
    }
    bool ObjectRef0(Object* o) {
        auto it = objects_.find(o);
        // The reference field has 16 bits, so only the first 65536 objects can be referred to; a
        // repeat past that is written out in full again.
        if (it != objects_.end() && it->second <= 0xFFFF) {
            U8(kReference0);
            U16(it->second);
            return true;
        }
        objects_.emplace(o, static_cast<uint32_t>(objects_.size()));
        return false;
    }
    void Properties0(const std::vector<std::pair<StringRef, Value>>& props) {
        for (auto& [name, value] : props) {
            // An empty name would be read as the end of the list, so it is skipped.
            if (name->empty()) continue;
            String0(name->text(), false);
            Write0(value);
        }
        // An empty name followed by the object-end marker closes the list.
        U16(0);
        U8(kObjectEnd0);
    }
    void Write0(const Value& v) {
        switch (v.kind()) {
        case Value::Kind::Undefined: return U8(kUndefined0);
        case Value::Kind::Null: return U8(kNull0);
        case Value::Kind::Boolean:
            U8(kBoolean0);
            return U8(v.AsBool() ? 1 : 0);
        // AMF0 has one number type, so ints are written as doubles too.
        case Value::Kind::Int:
        case Value::Kind::Number:
            U8(kNumber0);
            return Double(v.AsNumber());
        case Value::Kind::String: return String0(v.AsString()->text(), true);
        case Value::Kind::Object: break;
        }
        if (IsFunction(v)) return U8(kUndefined0);
        Object* o = v.AsObject();
        Enter();
        // ByteArrays, vectors and dictionaries get the AVM+ marker and one AMF3 value from a fresh
        // encoder with its own tables; self_ is passed on so writeExternal inside still writes to
        // this array.
        if (dynamic_cast<ByteArrayObject*>(o) || IsVector(v) || Is(m_, v, known_.dictionary)) {
            // Kinds AMF0 lacks switch to AMF3 for the one value.
            U8(kAvmPlus0);
            Encoder amf3(m_, out_);
            amf3.self_ = self_;
            amf3.Write3(v);
        } else if (Is(m_, v, known_.date)) {
            U8(kDate0);
            Double(m_.ToNumber(m_.CallMethod(v, "getTime", {})));
            // The 16-bit time zone is written as 0.
            U16(0);
        } else if (Is(m_, v, known_.xml) || Is(m_, v, known_.xmlDocument)) {
            bool document = !Is(m_, v, known_.xml);
            std::string text = m_.ToString(m_.CallMethod(v, document ? "toString" : "toXMLString", {}))->ToUtf8();
            U8(kXml0);
            // XML text always takes a 32-bit length.
            U32(static_cast<uint32_t>(text.size()));
            Raw(text);
        } else if (auto* array = dynamic_cast<ArrayObject*>(o)) {
            if (!ObjectRef0(o)) {
                Members members = MembersOf(m_, o, false);
                // Strict only when the array has no holes and enumeration yields exactly length
                // non-function values; a named property or a function element makes it an ECMA
                // array.
                if (array->IsDense() && members.dynamic.size() == array->length()) {
                    U8(kStrictArray0);
                    U32(array->length());
                    for (uint32_t i = 0; i < array->length(); ++i) Write0(array->At(i));
                } else {
                    U8(kEcmaArray0);
                    // The ECMA form writes the length, then every enumerable property by name.
                    U32(array->length());
                    Properties0(members.dynamic);
                }
            }
        } else if (!ObjectRef0(o)) {
            ClassObject* cls = m_.ClassOf(v);
            std::u16string alias = cls == m_.objectClass() ? std::u16string() : AliasOf(m_, cls);
            // A registered alias gives the typed-object form with its alias; otherwise an
            // anonymous object.
            if (alias.empty()) {
                U8(kObject0);
            } else {
                U8(kTypedObject0);
                String0(alias, false);
            }
            Members members = MembersOf(m_, o, true);
            // AMF0 has no sealed part, so both lists go out as one name-value list.
            members.sealed.insert(members.sealed.end(), members.dynamic.begin(), members.dynamic.end());
            Properties0(members.sealed);
        }
        --depth_;
    }

    // Set by Write to the output array; nested encoders copy it.
    Value self_;  // the array written to, handed to writeExternal

private:
    // Raises Error 1023 when nesting passes kMaxDepth; callers decrement after the nested value is
    // done.
    void Enter() {
        if (++depth_ > kMaxDepth) m_.Throw(ErrorType::Error, 1023);
    }
    Machine& m_;
    ByteArrayObject* out_;
    KnownClasses known_;
    int depth_ = 0;
    // Indexed by first appearance; the index written for a repeat is its value here.
    std::unordered_map<std::u16string, uint32_t> strings_;
    std::unordered_map<Object*, uint32_t> objects_;
    std::unordered_map<ClassObject*, uint32_t> traits_;
};

class Decoder {
public:
    // Reads from in's position; every read goes through Take, which checks the bytes left.
    Decoder(Machine& m, ByteArrayObject* in) : m_(m), in_(in), known_(m) {}

    // Zero when the position has been set past the end.
    size_t Remaining() const { return in_->position < in_->bytes.size() ? in_->bytes.size() - in_->position : 0; }
    const uint8_t* Take(size_t n) {
        // Raises EOFError 2030 rather than reading past the data; the pointer returned stays valid
        // until the array is changed.
        if (Remaining() < n) m_.Throw(ErrorType::EOFError, 2030);
        const uint8_t* p = in_->bytes.data() + in_->position;
        in_->position += static_cast<uint32_t>(n);
        return p;
    }
    uint8_t U8() { return *Take(1); }
    uint64_t BigEndian(int n) {
        const uint8_t* p = Take(n);
        uint64_t v = 0;
        // Most significant byte first: bytes 0x12 0x34 with n = 2 give 0x1234.
        for (int i = 0; i < n; ++i) v = v << 8 | p[i];
        return v;
    }
    double Double() {
        uint64_t bits = BigEndian(8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // A count of items each at least min bytes long: more than the input holds is truncation.
    uint32_t Count(uint64_t n, size_t min = 1) {
        // Rejects a count whose items cannot fit in the bytes left: a million doubles with 100
        // bytes remaining needs 8000000 bytes and raises EOFError 2030 before any allocation.
        if (n * min > Remaining()) m_.Throw(ErrorType::EOFError, 2030);
        // Counts beyond the machine's array length limit raise Error 1000.
        if (n > m_.limits().arrayLength) m_.Throw(ErrorType::Error, 1000);
        return static_cast<uint32_t>(n);
    }
    Value Utf8(size_t n) {
        const uint8_t* p = Take(n);
        return Str(m_, Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p), n)));
    }
    Value Construct(ClassObject* cls, Args args = {}) { return m_.Construct(Value::Obj(cls), args); }
    // Without the XML or XMLDocument class the text is returned as a string.
    Value FromXml(const Value& text, bool document) {
        ClassObject* cls = document ? known_.xmlDocument : known_.xml;
        if (!cls) return text;
        return Construct(cls, Args(&text, 1));
    }

    // --- AMF3 ---
    uint32_t U29() {
        // Up to three bytes of seven bits while the high bit is set, then a fourth of eight bits,
        // the inverse of the encoder's U29.
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i) {
            uint8_t b = U8();
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        return v << 8 | U8();
    }
    Value String3() {
        uint32_t h = U29();
        if (!(h & 1)) {
            // An even header is a reference; an index past the table raises RangeError 2006.
            if ((h >> 1) >= strings_.size()) m_.Throw(ErrorType::RangeError, 2006);
            return strings_[h >> 1];
        }
        size_t n = h >> 1;
        // Empty strings return without entering the table.
        if (n == 0) return Value::Str(m_.names().empty);
        Value s = Utf8(n);
        strings_.push_back(s);
        return s;
    }
    // An object reference header: the referenced object, or nothing and the header's value.
    bool Reference3(uint32_t& h, Value& out) {
        // On an inline header, h is left shifted right once, holding a length, count or flags; on
        // a reference, out receives the listed object.
        h = U29();
        if (h & 1) {
            h >>= 1;
            return false;
        }
        // Objects of every kind share one table, so any object marker may refer to any earlier
        // object.
        if ((h >> 1) >= objects_.size()) m_.Throw(ErrorType::RangeError, 2006);
        out = objects_[h >> 1];
        return true;
    }
    // Bounded by the array length limit like every other count.
    size_t Remember(const Value& v) {
        if (objects_.size() >= m_.limits().arrayLength) m_.Throw(ErrorType::Error, 1000);
        objects_.push_back(v);
        return objects_.size() - 1;
    }

    Value Read3() {
        uint8_t marker = U8();
        switch (marker) {
        case kUndefined3: return Value();
        case kNull3: return Value::Null();
        case kFalse3: return Value::Bool(false);
        case kTrue3: return Value::Bool(true);
        case kInteger3: {
            uint32_t u = U29();
            // Sign-extends the 29-bit value: 0x1FFFFFFF shifted left 3 is -8 as int32, and
            // arithmetic shift right 3 gives -1.
            return Value::Int(static_cast<int32_t>(u << 3) >> 3);
        }
        case kDouble3: return Value::Number(Double());
        case kString3: return String3();
        default: break;
        }
        // Only markers that may nest count toward depth.
        Enter();
        Value v = Complex3(marker);
        --depth_;
        return v;
    }

    Value Complex3(uint8_t marker) {
        uint32_t h;
        Value v;
        switch (marker) {
        case kXmlDoc3:
        case kXml3: {
            if (Reference3(h, v)) return v;
            // h is the UTF-8 byte length of the text.
            v = FromXml(Utf8(Count(h)), marker == kXmlDoc3);
            Remember(v);
            return v;
        }
        case kDate3: {
            if (Reference3(h, v)) return v;
            Value ms = Value::Number(Double());
            // Without the Date class the milliseconds come back as a number.
            v = known_.date ? Construct(known_.date, Args(&ms, 1)) : ms;
            Remember(v);
            return v;
        }
        case kArray3: {
            if (Reference3(h, v)) return v;
            // h is the dense count; Count refuses one longer than the bytes left.
            uint32_t dense = Count(h);
            Ref<ArrayObject> array = m_.NewArray();
            v = Value::Obj(array);
            // Listed before its contents are read, so a member referring to the array itself
            // resolves to it.
            Remember(v);
            for (;;) {
                Value key = String3();
                if (key.AsString()->empty()) break;
                Value value = Read3();
                PropName n = NameFor(m_, key);
                m_.SetProperty(v, n, value);
            }
            // The dense values follow the named part, in the encoder's order.
            for (uint32_t i = 0; i < dense; ++i) array->Put(m_, i, Read3());
            return v;
        }
        case kObject3: return Object3();
        case kByteArray3: {
            if (Reference3(h, v)) return v;
            uint32_t n = Count(h);
            // The bytes are copied into the new array's storage.
            Value bytes = Construct(m_.FindClass("flash.utils::ByteArray"));
            auto* b = static_cast<ByteArrayObject*>(bytes.AsObject());
            const uint8_t* p = Take(n);
            b->bytes.assign(p, p + n);
            Remember(bytes);
            return bytes;
        }
        case kVectorInt3:
        case kVectorUint3:
        case kVectorDouble3:
        case kVectorObject3: {
            if (Reference3(h, v)) return v;
            // Each element takes at least 8 bytes for doubles, 4 for int and uint, 1 for values
            // with markers.
            uint32_t n = Count(h, marker == kVectorDouble3 ? 8 : marker == kVectorObject3 ? 1 : 4);
            bool fixed = U8() != 0;
            ClassObject* type = marker == kVectorInt3    ? m_.intClass()
                                : marker == kVectorUint3 ? m_.uintClass()
                                : marker == kVectorDouble3 ? m_.numberClass()
                                                           : nullptr;
            if (marker == kVectorObject3) {
                // An unregistered or empty alias yields an Object vector.
                type = ClassByAlias(m_, String3().AsString()->text());
                if (!type) type = m_.objectClass();
            }
            v = Construct(m_.VectorOf(type));
            Remember(v);
            for (uint32_t i = 0; i < n; ++i) {
                Value e = marker == kVectorInt3    ? Value::Int(static_cast<int32_t>(BigEndian(4)))
                          : marker == kVectorUint3 ? Value::UInt(static_cast<uint32_t>(BigEndian(4)))
                          : marker == kVectorDouble3 ? Value::Number(Double())
                                                     : Read3();
                SetIndex(m_, v, i, e);
            }
            // Set only after every element is in place, since a fixed vector cannot change its
            // length.
            m_.Set(v, "fixed", Value::Bool(fixed));
            return v;
        }
        case kDictionary3: {
            if (Reference3(h, v)) return v;
            // Each entry holds at least two bytes, a key marker and a value marker.
            uint32_t n = Count(h, 2);
            // The weak-keys byte becomes the Dictionary constructor's argument; without that class
            // a plain Object is used.
            Value weak = Value::Bool(U8() != 0);
            v = known_.dictionary ? Construct(known_.dictionary, Args(&weak, 1)) : Value::Obj(m_.NewObject());
            Remember(v);
            for (uint32_t i = 0; i < n; ++i) {
                Value key = Read3();
                Value value = Read3();
                // The name points into the key, which must outlive it.
                Value named = key.IsObject() || key.IsString() ? key : Value::Str(m_.ToString(key));
                PropName name = NameFor(m_, named);
                m_.SetProperty(v, name, value);
            }
            return v;
        }
        default: m_.Throw(ErrorType::RangeError, 2006);
        }
    }

    struct ClassTraits {
        Value className;
        bool externalizable = false, dynamic = false;
        std::vector<Value> names;
    };

    // After the object header, bit 1 of h chooses inline traits or a traits reference; inline
    // traits are listed before any member is read.
    Value Object3() {
        uint32_t h;
        Value v;
        if (Reference3(h, v)) return v;
        ClassTraits* traits;
        if (!(h & 1)) {
            if ((h >> 1) >= traits_.size()) m_.Throw(ErrorType::RangeError, 2006);
            traits = &traits_[h >> 1];
        } else {
            ClassTraits t;
            // Bit 2 externalizable, bit 4 dynamic, sealed count from bit 8 up, matching the
            // encoder's header less its low flag.
            t.externalizable = h & 2;
            t.dynamic = h & 4;
            t.className = String3();
            uint32_t count = Count(h >> 3);
            for (uint32_t i = 0; i < count; ++i) t.names.push_back(String3());
            if (traits_.size() >= m_.limits().arrayLength) m_.Throw(ErrorType::Error, 1000);
            traits_.push_back(std::move(t));
            traits = &traits_.back();
        }
        // Copies: reading members may add to the table.
        ClassTraits t = *traits;
        std::u16string alias = t.className.AsString()->text();
        ClassObject* cls = alias.empty() ? nullptr : ClassByAlias(m_, alias);
        // An unregistered alias or an anonymous class gives a plain Object.
        v = cls ? Construct(cls) : Value::Obj(m_.NewObject());
        Remember(v);
        if (t.externalizable) {
            // Externalizable data needs a registered class that implements IExternalizable;
            // otherwise Error 2173 names the alias.
            if (!cls || !Is(m_, v, known_.externalizable)) m_.Throw(ErrorType::Error, 2173, {alias});
            m_.CallMethod(v, "readExternal", Args(&self_, 1));
            return v;
        }
        // Sealed values come in the order of the names in the traits.
        for (const Value& name : t.names) {
            Value value = Read3();
            PropName n = NameFor(m_, name);
            m_.SetProperty(v, n, value);
        }
        // Dynamic members run until an empty name.
        if (t.dynamic) {
            for (;;) {
                Value key = String3();
                if (key.AsString()->empty()) break;
                Value value = Read3();
                PropName n = NameFor(m_, key);
                m_.SetProperty(v, n, value);
            }
        }
        return v;
    }

    // --- AMF0 ---
    Value String0(bool longString) {
        // 16-bit length for strings and keys, 32-bit for long strings and XML.
        size_t n = longString ? BigEndian(4) : BigEndian(2);
        return Utf8(n);
    }
    void Properties0(const Value& target) {
        for (;;) {
            Value key = String0(false);
            // An empty key must be followed by the object-end marker, or RangeError 2006 is
            // raised.
            if (key.AsString()->empty()) {
                if (U8() != kObjectEnd0) m_.Throw(ErrorType::RangeError, 2006);
                return;
            }
            Value value = Read0();
            PropName n = NameFor(m_, key);
            m_.SetProperty(target, n, value);
        }
    }
    Value Read0() {
        uint8_t marker = U8();
        switch (marker) {
        case kNumber0: return Value::Number(Double());
        case kBoolean0: return Value::Bool(U8() != 0);
        case kString0: return String0(false);
        case kLongString0: return String0(true);
        case kNull0: return Value::Null();
        case kUndefined0:
        case kUnsupported0: return Value();
        case kReference0: {
            // A 16-bit index into the objects table; dates and XML are never listed there, as in
            // the encoder.
            uint32_t i = static_cast<uint32_t>(BigEndian(2));
            if (i >= objects_.size()) m_.Throw(ErrorType::RangeError, 2006);
            return objects_[i];
        }
        default: break;
        }
        Enter();
        Value v;
        switch (marker) {
        case kObject0:
        case kTypedObject0: {
            ClassObject* cls = nullptr;
            // An unknown alias falls back to a plain Object below.
            if (marker == kTypedObject0) cls = ClassByAlias(m_, String0(false).AsString()->text());
            v = cls ? Construct(cls) : Value::Obj(m_.NewObject());
            Remember(v);
            Properties0(v);
            break;
        }
        case kEcmaArray0: {
            BigEndian(4);  // the length is what the properties make it
            v = Value::Obj(m_.NewArray());
            Remember(v);
            Properties0(v);
            break;
        }
        case kStrictArray0: {
            // Count bounds the length by the bytes left, one per element at least.
            uint32_t n = Count(BigEndian(4));
            Ref<ArrayObject> array = m_.NewArray();
            v = Value::Obj(array);
            Remember(v);
            for (uint32_t i = 0; i < n; ++i) array->Put(m_, i, Read0());
            break;
        }
        case kDate0: {
            Value ms = Value::Number(Double());
            BigEndian(2);  // time zone, unused
            v = known_.date ? Construct(known_.date, Args(&ms, 1)) : ms;
            break;
        }
        // XML text uses a 32-bit length and always builds XML, not XMLDocument.
        case kXml0: v = FromXml(String0(true), false); break;
        case kAvmPlus0: {
            // Shares the input array and its position, but starts with empty AMF3 tables.
            Decoder amf3(m_, in_);
            amf3.self_ = self_;
            v = amf3.Read3();
            break;
        }
        default: m_.Throw(ErrorType::RangeError, 2006);
        }
        --depth_;
        return v;
    }

    Value self_;  // the array read from, handed to readExternal

private:
    void Enter() {
        if (++depth_ > kMaxDepth) m_.Throw(ErrorType::Error, 1023);
    }
    Machine& m_;
    ByteArrayObject* in_;
    KnownClasses known_;
    int depth_ = 0;
    std::vector<Value> strings_;
    std::vector<Value> objects_;
    std::vector<ClassTraits> traits_;
};

}  // namespace

// Encoding 0 writes AMF0; any other value writes AMF3.
void Write(Machine& m, ByteArrayObject* out, const Value& v, uint32_t encoding) {
    Encoder e(m, out);
    e.self_ = Value::Obj(out);
    if (encoding == 0) e.Write0(v);
    else e.Write3(v);
}

// Encoding 0 reads AMF0; any other value reads AMF3. self_ is the input array so readExternal
// reads from it.
Value Read(Machine& m, ByteArrayObject* in, uint32_t encoding) {
    Decoder d(m, in);
    d.self_ = Value::Obj(in);
    return encoding == 0 ? d.Read0() : d.Read3();
}

}  // namespace flash::avm2::amf
