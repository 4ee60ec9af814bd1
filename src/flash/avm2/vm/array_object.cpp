/*
 * Stores array elements in a vector for indices 0..n-1 with no gap, and in an ordered map for
 * indices past a gap. length_ is kept apart and may exceed both. Put, Remove and SetLength move
 * elements between the two stores, keeping map keys beyond the vector's end and below length_. The
 * dynamic-property overrides turn runtime names into indices with ArrayIndexOf and pass other
 * names to Object. Enumeration numbers the stored elements first and Object's entries after them.
 */
#include "flash/avm2/vm/array_object.h"

#include <cmath>

#include "flash/avm2/vm/machine.h"
#include "flash/avm2/vm/number_text.h"

namespace flash::avm2 {

// Accepts 1 to 10 decimal digits without a leading zero, so "0" is index 0 but "00", "-1" and
// "1e3" are not. Ten digits can exceed uint32, hence the 64-bit sum; "4294967294" is the largest
// index accepted.
std::optional<uint32_t> ArrayIndexOf(const String* s) {
    const std::u16string& t = s->text();
    if (t.empty() || t.size() > 10) return std::nullopt;
    if (t.size() > 1 && t[0] == u'0') return std::nullopt;
    uint64_t v = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c - u'0');
    }
    if (v >= 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(v);
}

std::optional<uint32_t> ArrayIndexOf(const PropName& n) {
    // Attribute names and names outside the public namespace never address elements, so they stay
    // ordinary properties.
    if (n.attribute || !n.hasPublic) return std::nullopt;
    if (n.key.IsInt()) {
        if (n.key.AsInt() >= 0) return static_cast<uint32_t>(n.key.AsInt());
        return std::nullopt;
    }
    if (n.key.IsDouble()) {
        double d = n.key.AsNumber();
        // NaN fails every comparison, so it is refused. 7.0 gives 7, 7.5 gives none, and -0.0
        // passes as index 0.
        if (d >= 0 && d < 4294967295.0 && d == std::floor(d)) return static_cast<uint32_t>(d);
        return std::nullopt;
    }
    // A name string is tried before a string key.
    if (n.name) return ArrayIndexOf(n.name);
    if (n.key.IsString()) return ArrayIndexOf(n.key.AsString());
    return std::nullopt;
}

ArrayObject::ArrayObject(Machine& m, Traits* traits, Object* proto) : Object(m, traits, proto) {}

Value ArrayObject::At(uint32_t i) const {
    if (i < dense_.size()) return dense_[i];
    auto it = sparse_.find(i);
    return it == sparse_.end() ? Value() : it->second;
}

void ArrayObject::Absorb() {
    // Example: vector size 2 and map keys {2, 3, 5} move 2 and 3 into the vector and stop at 5,
    // which still follows a gap.
    while (!sparse_.empty() && sparse_.begin()->first == dense_.size()) {
        dense_.push_back(std::move(sparse_.begin()->second));
        sparse_.erase(sparse_.begin());
    }
}

void ArrayObject::Put(Machine& m, uint32_t i, Value v) {
    if (i < dense_.size()) {
        dense_[i] = std::move(v);
        return;
    }
    // The limit counts stored elements, not length. Overwriting inside the vector skips it; past
    // it, Error 1000 is raised.
    if (dense_.size() + sparse_.size() >= m.limits().arrayLength) m.Throw(ErrorType::Error, 1000);
    if (i == dense_.size()) {
        dense_.push_back(std::move(v));
        Absorb();
    } else {
        sparse_[i] = std::move(v);
    }
    // Length only grows here, to cover the new index.
    if (i >= length_) length_ = i + 1;
}

bool ArrayObject::Remove(uint32_t i) {
    if (i < dense_.size()) {
        if (i + 1 == dense_.size()) {
            dense_.pop_back();
            return true;
        }
        // The elements after the hole are no longer a dense run.
        for (uint32_t k = i + 1; k < dense_.size(); ++k) sparse_.emplace(k, std::move(dense_[k]));
        // Example: removing index 1 of [a, b, c, d] leaves vector [a] and map {2: c, 3: d}; length
        // is unchanged.
        dense_.resize(i);
        return true;
    }
    // Returns false when nothing was stored at i.
    return sparse_.erase(i) > 0;
}

void ArrayObject::SetLength(Machine&, uint32_t length) {
    // Growing only changes length_, so the new holes store nothing.
    if (length < dense_.size()) dense_.resize(length);
    sparse_.erase(sparse_.lower_bound(length), sparse_.end());
    length_ = length;
}

std::vector<Value> ArrayObject::Elements() const {
    // Map keys lie below length_, so each write stays in range; holes keep the undefined that
    // resize adds.
    std::vector<Value> out(dense_);
    if (length_ > dense_.size()) {
        out.resize(length_);
        for (const auto& [i, v] : sparse_) out[i] = v;
    }
    return out;
}

void ArrayObject::Assign(Machine& m, std::vector<Value> elements) {
    if (elements.size() > m.limits().arrayLength) m.Throw(ErrorType::Error, 1000);
    sparse_.clear();
    dense_ = std::move(elements);
    length_ = static_cast<uint32_t>(dense_.size());
}

bool ArrayObject::GetDynamic(Machine& m, const PropName& n, Value& out) {
    if (auto i = ArrayIndexOf(n)) {
        // On a sealed subclass an index name reads as absent rather than reaching Object's named
        // properties.
        if (!traits()->dynamic) return false;
        if (i < dense_.size()) {
            out = dense_[*i];
            return true;
        }
        auto it = sparse_.find(*i);
        // An unstored index reads as absent and is not looked up among named properties.
        if (it == sparse_.end()) return false;
        out = it->second;
        return true;
    }
    return Object::GetDynamic(m, n, out);
}

bool ArrayObject::SetDynamic(Machine& m, const PropName& n, const Value& v) {
    if (auto i = ArrayIndexOf(n)) {
        if (!traits()->dynamic) return false;
        Put(m, *i, v);
        return true;
    }
    return Object::SetDynamic(m, n, v);
}

bool ArrayObject::HasDynamic(Machine& m, const PropName& n) {
    if (auto i = ArrayIndexOf(n)) return traits()->dynamic && Has(*i);
    return Object::HasDynamic(m, n);
}

bool ArrayObject::DeleteDynamic(Machine& m, const PropName& n) {
    if (auto i = ArrayIndexOf(n)) {
        if (!traits()->dynamic) return false;
        // Reports success even when nothing was stored there.
        Remove(*i);
        return true;
    }
    return Object::DeleteDynamic(m, n);
}

bool ArrayObject::IsEnumerable(Machine& m, const PropName& n) {
    // No dynamic check here, so enumeration still sees a sealed subclass's elements.
    if (auto i = ArrayIndexOf(n)) return Has(*i);
    return Object::IsEnumerable(m, n);
}

// Enumeration indices are 1-based: 1..stored name stored elements, and higher ones are Object's
// indices shifted by stored. Example: 2 vector elements and 1 map entry give stored 3. Index 3
// then asks Object for its first index k and returns k + 3, while 0 means the end.
uint32_t ArrayObject::NextIndex(Machine& m, uint32_t index) {
    uint32_t stored = static_cast<uint32_t>(dense_.size() + sparse_.size());
    if (index < stored) return index + 1;
    uint32_t next = Object::NextIndex(m, index - stored);
    return next ? next + stored : 0;
}

Value ArrayObject::NameAt(Machine& m, uint32_t index) {
    uint32_t d = static_cast<uint32_t>(dense_.size());
    uint32_t stored = d + static_cast<uint32_t>(sparse_.size());
    // Indexes enumerate as numbers, as the reference player gives them.
    if (index >= 1 && index <= d) return Value::UInt(index - 1);
    if (index > d && index <= stored) {
        auto it = sparse_.begin();
        // Finding the nth map entry walks the map. With vector size 2 and map {5: x}, index 3
        // names 5.
        std::advance(it, index - d - 1);
        return Value::UInt(it->first);
    }
    return Object::NameAt(m, index - stored);
}

Value ArrayObject::ValueAt(Machine& m, uint32_t index) {
    uint32_t d = static_cast<uint32_t>(dense_.size());
    uint32_t stored = d + static_cast<uint32_t>(sparse_.size());
    if (index >= 1 && index <= d) return dense_[index - 1];
    if (index > d && index <= stored) {
        auto it = sparse_.begin();
        std::advance(it, index - d - 1);
        return it->second;
    }
    return Object::ValueAt(m, index - stored);
}

void ArrayObject::Trace(Tracer& t) {
    TraceBase(t);
    for (const Value& v : dense_)
        if (v.IsObject()) t.Visit(v.AsObject());
    for (const auto& [i, v] : sparse_)
        if (v.IsObject()) t.Visit(v.AsObject());
}

void ArrayObject::ClearRefs() {
    ClearBase();
    // length_ is left as it was.
    dense_.clear();
    sparse_.clear();
}

}  // namespace flash::avm2
