/*
 * Holds UTF-16 text either flat or as a pair of two strings joined without copying. Concat makes
 * pairs only for long results, Flatten turns a pair into one flat text by walking its leaves left
 * to right, and the destructor takes pair chains apart without recursion. The hash is computed
 * over the text once and then cached.
 */
#include "flash/avm2/vm/string.h"

#include <vector>

namespace flash::avm2 {

// length_ is set from the text here, and set as the sum of the parts for pairs, so a length never
// needs flattening.
Ref<String> String::Make(std::u16string text) {
    String* s = new String();
    s->length_ = text.size();
    s->text_ = std::move(text);
    return Ref<String>(s);
}

Ref<String> String::FromAscii(std::string_view ascii) { return Make(AsciiToUtf16(ascii)); }
Ref<String> String::FromUtf8(std::string_view utf8) { return Make(Utf8ToUtf16(utf8)); }

Ref<String> String::Concat(String* a, String* b) {
    // An empty operand gives back the other string itself, with nothing allocated; both empty
    // gives b.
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
        // Only a pair this loop holds the last reference to has its children moved out, so
        // destroying s frees a node with no children and never recurses; shared pairs are left to
        // their other owners.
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
        // Right is pushed before left so left pops first and the leaves append in reading order;
        // e.g. pair("ab", pair("c", "d")) gives "abcd".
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

// Each code unit is XORed into h, which is then multiplied; hashed_ keeps later calls from walking
// the text again.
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
    // Going through unsigned char maps bytes 0x80 to 0xFF to U+0080 to U+00FF rather than to
    // sign-extended values.
    for (char c : ascii) out.push_back(static_cast<unsigned char>(c));
    return out;
}

}  // namespace flash::avm2
