#pragma once
// Array instances: elements 0..n-1 without holes kept densely, others by index, a length
// up to 2^32-1 that need not match what is stored.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "flash/avm2/vm/object.h"

namespace flash::avm2 {

// "123" (no sign, no leading zeros, below 2^32-1) as an index.
std::optional<uint32_t> ArrayIndexOf(const String* s);
// A runtime name that is an array index: an integral number in range or such a string.
std::optional<uint32_t> ArrayIndexOf(const PropName& n);

class ArrayObject : public Object {
public:
    ArrayObject(Machine& m, Traits* traits, Object* proto);

    uint32_t length() const { return length_; }
    // Raises RangeError for lengths over the limit of stored elements when they must be stored.
    void SetLength(Machine& m, uint32_t length);
    bool Has(uint32_t i) const { return i < dense_.size() || sparse_.count(i); }
    Value At(uint32_t i) const;
    void Put(Machine& m, uint32_t i, Value v);
    bool Remove(uint32_t i);  // leaves a hole
    void Push(Machine& m, Value v) { Put(m, length_, std::move(v)); }
    // All elements 0..length-1 (holes as undefined).
    std::vector<Value> Elements() const;
    // Replaces everything with dense elements.
    void Assign(Machine& m, std::vector<Value> elements);
    bool IsDense() const { return sparse_.empty() && dense_.size() == length_; }
    // One past the highest stored element: holes after it hold nothing.
    uint32_t StoredEnd() const {
        return sparse_.empty() ? static_cast<uint32_t>(dense_.size()) : sparse_.rbegin()->first + 1;
    }
    std::vector<Value>& dense() { return dense_; }

    // A sealed subclass's elements are the Array methods' alone: scripts can neither read,
    // write, find nor delete them by index; enumeration still walks them.
    bool GetDynamic(Machine& m, const PropName& n, Value& out) override;
    bool SetDynamic(Machine& m, const PropName& n, const Value& v) override;
    bool HasDynamic(Machine& m, const PropName& n) override;
    bool DeleteDynamic(Machine& m, const PropName& n) override;
    uint32_t NextIndex(Machine& m, uint32_t index) override;
    Value NameAt(Machine& m, uint32_t index) override;
    Value ValueAt(Machine& m, uint32_t index) override;
    bool IsEnumerable(Machine& m, const PropName& n) override;
    void Trace(Tracer& t) override;
    void ClearRefs() override;

private:
    void Absorb();  // moves sparse elements that now continue the dense run
    // Enumeration walks the stored elements in index order, then the named properties.
    std::vector<uint32_t> EnumerationIndices() const;

    std::vector<Value> dense_;
    std::map<uint32_t, Value> sparse_;
    uint32_t length_ = 0;
};

}  // namespace flash::avm2
