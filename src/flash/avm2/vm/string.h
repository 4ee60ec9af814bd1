#pragma once
// Strings of the machine: immutable UTF-16 text, shared by reference. A concatenation is
// kept as a pair until its text is first read, so that scripts building long strings
// piece by piece do not copy the whole text on every step.
#include <cstdint>
#include <string>
#include <string_view>

#include "flash/avm2/vm/gc.h"
#include "flash/script_support/utf16.h"

namespace flash::avm2 {

class String final : public RefCounted {
public:
    static Ref<String> Make(std::u16string text);
    static Ref<String> Make(std::u16string_view text) { return Make(std::u16string(text)); }
    static Ref<String> FromAscii(std::string_view ascii);
    // UTF-8 as stored in the bytecode; bytes that start no valid sequence stand for themselves.
    static Ref<String> FromUtf8(std::string_view utf8);
    // a + b, built lazily.
    static Ref<String> Concat(String* a, String* b);

    size_t length() const { return length_; }
    bool empty() const { return length_ == 0; }
    const std::u16string& text() const {
        if (left_) Flatten();
        return text_;
    }
    std::u16string_view view() const { return text(); }
    char16_t at(size_t i) const { return text()[i]; }
    size_t Hash() const;
    std::string ToUtf8() const;

    bool Equals(const String* o) const {
        if (this == o) return true;
        if (length_ != o->length_) return false;
        if (hashed_ && o->hashed_ && hash_ != o->hash_) return false;
        return text() == o->text();
    }
    int Compare(const String* o) const { return text().compare(o->text()); }

private:
    String() = default;
    ~String() override;
    void Flatten() const;

    mutable std::u16string text_;
    mutable Ref<String> left_, right_;  // while a concatenation is not yet read
    size_t length_ = 0;
    mutable size_t hash_ = 0;
    mutable bool hashed_ = false;
};

using StringRef = Ref<String>;

// Hashing and equality by content, for maps keyed by strings.
struct StringHash {
    size_t operator()(const StringRef& s) const { return s->Hash(); }
};
struct StringEq {
    bool operator()(const StringRef& a, const StringRef& b) const { return a->Equals(b.get()); }
};

using script_support::Utf16ToUtf8;
using script_support::Utf8ToUtf16;
std::u16string AsciiToUtf16(std::string_view ascii);

}  // namespace flash::avm2
