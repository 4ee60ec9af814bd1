#include "flash/avm2/vm/string.h"

#include <vector>

namespace flash::avm2 {

Ref<String> String::Make(std::u16string text) {
    String* s = new String();
    s->length_ = text.size();
    s->text_ = std::move(text);
    return Ref<String>(s);
}

Ref<String> String::FromAscii(std::string_view ascii) { return Make(AsciiToUtf16(ascii)); }
Ref<String> String::FromUtf8(std::string_view utf8) { return Make(Utf8ToUtf16(utf8)); }

Ref<String> String::Concat(String* a, String* b) {
    if (a->empty()) return Ref<String>(b);
    if (b->empty()) return Ref<String>(a);
    // Short results are copied at once; pairs pay off only for long texts.
    if (a->length_ + b->length_ <= 64) {
        std::u16string t;
        t.reserve(a->length_ + b->length_);
        t += a->text();
        t += b->text();
        return Make(std::move(t));
    }
    String* s = new String();
    s->length_ = a->length_ + b->length_;
    s->left_ = a;
    s->right_ = b;
    return Ref<String>(s);
}

String::~String() {
    // A long chain of pairs would recurse through its destructors; take it apart here.
    std::vector<Ref<String>> pending;
    if (left_) pending.push_back(std::move(left_));
    if (right_) pending.push_back(std::move(right_));
    while (!pending.empty()) {
        Ref<String> s = std::move(pending.back());
        pending.pop_back();
        if (s->RefCount() == 1 && s->left_) {
            pending.push_back(std::move(s->left_));
            pending.push_back(std::move(s->right_));
        }
    }
}

void String::Flatten() const {
    std::u16string out;
    out.reserve(length_);
    std::vector<const String*> stack{this};
    while (!stack.empty()) {
        const String* s = stack.back();
        stack.pop_back();
        if (s->left_) {
            stack.push_back(s->right_.get());
            stack.push_back(s->left_.get());
        } else {
            out += s->text_;
        }
    }
    text_ = std::move(out);
    left_ = nullptr;
    right_ = nullptr;
}

size_t String::Hash() const {
    if (!hashed_) {
        size_t h = 1469598103934665603ull;
        for (char16_t c : text()) h = (h ^ c) * 1099511628211ull;
        hash_ = h;
        hashed_ = true;
    }
    return hash_;
}

std::string String::ToUtf8() const { return Utf16ToUtf8(text()); }

std::u16string AsciiToUtf16(std::string_view ascii) {
    std::u16string out;
    out.reserve(ascii.size());
    for (char c : ascii) out.push_back(static_cast<unsigned char>(c));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        int extra = 0;
        if (c >= 0xF0 && c < 0xF8) cp = c & 0x07, extra = 3;
        else if (c >= 0xE0) cp = c & 0x0F, extra = c < 0xF0 ? 2 : 0;
        else if (c >= 0xC0) cp = c & 0x1F, extra = 1;
        bool valid = extra > 0;
        if (valid) {
            for (int k = 1; valid && k <= extra; ++k) {
                if (i + k >= s.size()) valid = false;
                else {
                    unsigned char d = static_cast<unsigned char>(s[i + k]);
                    if ((d & 0xC0) != 0x80) valid = false;
                    else cp = cp << 6 | (d & 0x3F);
                }
            }
            if (valid && ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
                          cp > 0x10FFFF))
                valid = false;
        }
        if (!valid) {
            out.push_back(c);  // the byte stands for itself
            ++i;
            continue;
        }
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view t) {
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        char32_t cp = t[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | cp >> 18));
            out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace flash::avm2
