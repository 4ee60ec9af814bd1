// Array: construction, length and the methods, which work on any object with a length
// (as Array.prototype's functions called on other objects do) and take a short way for arrays.
#include <algorithm>
#include <cmath>

#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Bit flags that callers add together, so NUMERIC | DESCENDING is 18; the sort code tests each bit
// on its own, and sortOn can take one such set per field.
enum SortOption : uint32_t { kCaseInsensitive = 1, kDescending = 2, kUniqueSort = 4, kReturnIndexedArray = 8, kNumeric = 16 };

// Yields null for primitives and for objects that are not ArrayObject, which sends every method
// below onto its generic path through GetIndex, SetIndex and LengthOf.
ArrayObject* AsArray(const Value& v) { return v.IsObject() ? dynamic_cast<ArrayObject*>(v.AsObject()) : nullptr; }

// Gives each Array instance, subclass instances included, an ArrayObject store built from the
// class's instance traits and prototype.
Object* AllocateArray(Machine& m, ClassObject* cls) { return new ArrayObject(m, cls->instanceTraits(), cls->prototype()); }

// What the methods that move elements (pop, shift, unshift, reverse) read: an array's own
// store, a sealed subclass's included, else self[i].
Value StoredAt(Machine& m, const Value& self, uint32_t i) {
    ArrayObject* a = AsArray(self);
    // A dynamic array with a hole at i falls through to GetIndex, so the value can come from
    // elsewhere, such as the prototype; a sealed one returns its own slot even when the slot is
    // empty.
    if (a && (a->Has(i) || !a->traits()->dynamic)) return a->At(i);
    return GetIndex(m, self, i);
}

uint32_t CheckedLength(Machine& m, const Value& v) {
    double d = m.ToNumber(v);
    // Accepts only whole numbers from 0 to 2^32-1; NaN fails every comparison, so 3.5, -1 and NaN
    // all raise RangeError 1005, while 4294967295 passes.
    if (!(d >= 0 && d <= 4294967295.0 && d == std::floor(d)))
        m.Throw(ErrorType::RangeError, 1005, {m.ToString(v)->text()});
    return static_cast<uint32_t>(d);
}

Value Construct(Machine& m, const Value& self, Args args) {
    ArrayObject* a = m.This<ArrayObject>(self, "Array");
    // Only one numeric argument means a length: new Array(3) has length 3 and no elements, new
    // Array("3") holds the string, and new Array(1, 2) holds two numbers.
    if (args.size() == 1 && args[0].IsNumber()) {
        a->SetLength(m, CheckedLength(m, args[0]));
        return Value();
    }
    a->Assign(m, std::vector<Value>(args.begin(), args.end()));
    return Value();
}

// Calling Array as a function does the same as new Array with the same arguments.
Value CallArray(Machine& m, const Value& cls, Args args) { return m.Construct(cls, args); }

Value GetLength(Machine& m, const Value& self, Args) { return Value::UInt(m.This<ArrayObject>(self, "Array/length")->length()); }

Value SetLengthMethod(Machine& m, const Value& self, Args args) {
    ArrayObject* a = m.This<ArrayObject>(self, "Array/length");
    uint32_t length = CheckedLength(m, args[0]);
    // A sealed subclass keeps its length: only its methods change it.
    if (a->traits()->dynamic) a->SetLength(m, length);
    return Value();
}

std::u16string JoinText(Machine& m, const Value& self, const std::u16string& sep, bool locale) {
    // Each element is read through GetIndex, so holes and other objects with a length join the
    // same way as dense arrays.
    uint32_t n = LengthOf(m, self);
    std::u16string out;
    for (uint32_t i = 0; i < n; ++i) {
        if (i) out += sep;
        Value v = GetIndex(m, self, i);
        // null and undefined add nothing but still get their separator, so [1, null, 2] joined
        // with "-" gives "1--2".
        if (v.IsNullish()) continue;
        if (locale) v = m.CallMethod(v, "toLocaleString", Args());
        out += m.ToString(v)->text();
        // The size is checked after each element, so a result past the machine's string limit
        // raises Error 1000 before the next element is added.
        if (out.size() > m.limits().stringLength) m.Throw(ErrorType::Error, 1000);
    }
    return out;
}

Value Join(Machine& m, const Value& self, Args args) {
    // A missing or undefined separator means a comma; any other value, null included, goes through
    // Text.
    std::u16string sep = args.size() && !args[0].IsUndefined() ? Text(m, args[0]) : u",";
    return Str(m, JoinText(m, self, sep, false));
}

Value ToStringMethod(Machine& m, const Value& self, Args) { return Str(m, JoinText(m, self, u",", false)); }
Value ToLocaleString(Machine& m, const Value& self, Args) { return Str(m, JoinText(m, self, u",", true)); }

Value Push(Machine& m, const Value& self, Args args) {
    // A sealed subclass of Array takes no new elements: the generic path fails as a write would.
    if (ArrayObject* a = AsArray(self); a && a->traits()->dynamic) {
        for (const Value& v : args) a->Push(m, v);
        return Value::UInt(a->length());
    }
    // Generic path: values go to indices length, length+1 and so on, then length is written, so an
    // object with length 2 given push(a, b) gets indices 2 and 3 and returns 4.
    uint32_t n = LengthOf(m, self);
    for (const Value& v : args) SetIndex(m, self, n++, v);
    SetLength(m, self, n);
    return Value::UInt(n);
}

Value Pop(Machine& m, const Value& self, Args) {
    uint32_t n = LengthOf(m, self);
    // Even an empty receiver gets length 0 written, so a generic object gains a length it may not
    // have had.
    if (n == 0) {
        SetLength(m, self, 0);
        return Value();
    }
    // The value is read before the delete; a sealed array's empty last slot still yields whatever
    // its store returns.
    Value v = StoredAt(m, self, n - 1);
    DeleteIndex(m, self, n - 1);
    SetLength(m, self, n - 1);
    return v;
}

Value Shift(Machine& m, const Value& self, Args) {
    uint32_t n = LengthOf(m, self);
    if (n == 0) {
        SetLength(m, self, 0);
        return Value();
    }
    ArrayObject* a = AsArray(self);
    // A dense array drops its first slot directly, with no per-element writes.
    if (a && a->IsDense()) {
        Value first = a->dense().front();
        a->dense().erase(a->dense().begin());
        a->SetLength(m, n - 1);
        return first;
    }
    Value first = StoredAt(m, self, 0);
    // Each element moves down one place; a hole at k becomes a hole at k-1 instead of a copied
    // undefined, and the last index is then deleted so nothing is left twice.
    for (uint32_t k = 1; k < n; ++k) {
        if (HasIndex(m, self, k)) SetIndex(m, self, k - 1, StoredAt(m, self, k));
        else DeleteIndex(m, self, k - 1);
    }
    DeleteIndex(m, self, n - 1);
    SetLength(m, self, n - 1);
    return first;
}

Value Unshift(Machine& m, const Value& self, Args args) {
    uint32_t n = LengthOf(m, self);
    uint32_t count = static_cast<uint32_t>(args.size());
    ArrayObject* a = AsArray(self);
    // The dense path rebuilds the store as the new items followed by the old elements; with no
    // items it runs without the ArrayTakesElements test.
    if (a && a->IsDense() && (count == 0 || ArrayTakesElements(m, a))) {
        std::vector<Value> e(args.begin(), args.end());
        for (Value& v : a->dense()) e.push_back(std::move(v));
        a->Assign(m, std::move(e));
        return Value::UInt(a->length());
    }
    // Only the array's own elements move; a hole stays a hole whatever the prototype holds.
    auto own = [&](uint32_t i) { return a ? a->Has(i) : HasIndex(m, self, i); };
    // Moving from the top down keeps each element from being overwritten before it is copied: with
    // n 3 and two items, index 2 goes to 4, 1 to 3, 0 to 2, then the items fill 0 and 1.
    for (uint32_t k = n; k > 0; --k) {
        if (own(k - 1)) SetIndex(m, self, k - 1 + count, StoredAt(m, self, k - 1));
        else DeleteIndex(m, self, k - 1 + count);
    }
    for (uint32_t j = 0; j < count; ++j) SetIndex(m, self, j, args[j]);
    SetLength(m, self, n + count);
    return Value::UInt(n + count);
}

Value Reverse(Machine& m, const Value& self, Args) {
    ArrayObject* a = AsArray(self);
    if (a && a->IsDense()) {
        // A dense array is turned over in place, and its length does not change.
        std::reverse(a->dense().begin(), a->dense().end());
        return self;
    }
    uint32_t n = LengthOf(m, self);
    // An array turns over the elements it stores: holes after the last stay at the end,
    // and a hole stays a hole whatever the prototype holds.
    if (a) n = std::min(n, a->StoredEnd());
    auto own = [&](uint32_t i) { return a ? a->Has(i) : HasIndex(m, self, i); };
    // Only the first half is walked, so the middle of an odd count stays put: for n 5 the pairs
    // are (0,4) and (1,3) and index 2 is untouched.
    for (uint32_t lo = 0; n > 0 && lo < n / 2; ++lo) {
        uint32_t hi = n - 1 - lo;
        bool hasLo = own(lo), hasHi = own(hi);
        // Both values and both hole flags are read before either write, so the swap never reads a
        // slot it has just written.
        Value vl = StoredAt(m, self, lo), vh = StoredAt(m, self, hi);
        if (hasHi) SetIndex(m, self, lo, vh);
        else DeleteIndex(m, self, lo);
        if (hasLo) SetIndex(m, self, hi, vl);
        else DeleteIndex(m, self, hi);
    }
    return self;
}

Value Concat(Machine& m, const Value& self, Args args) {
    std::vector<Value> out;
    // An Array argument is spread one level, its holes included through Elements; anything else, a
    // nested array inside it included, goes in as a single value.
    auto add = [&](const Value& v) {
        if (ArrayObject* a = AsArray(v)) {
            std::vector<Value> e = a->Elements();
            out.insert(out.end(), e.begin(), e.end());
        } else {
            out.push_back(v);
        }
        // The limit is checked after each argument, so one large array can push the total past the
        // machine's array length and raise Error 1000.
        if (out.size() > m.limits().arrayLength) m.Throw(ErrorType::Error, 1000);
    };
    if (AsArray(self)) add(self);
    else {
        // A receiver that is not an Array is read index by index up to its length, without the
        // spreading.
        uint32_t n = LengthOf(m, self);
        for (uint32_t i = 0; i < n; ++i) out.push_back(GetIndex(m, self, i));
    }
    for (const Value& v : args) add(v);
    return Value::Obj(m.NewArray(std::move(out)));
}

Value Slice(Machine& m, const Value& self, Args args) {
    double n = LengthOf(m, self);
    // Both ends go through RelativeIndex, so negative ones count from the length; an end at or
    // before start leaves the result empty.
    double start = RelativeIndex(ToInteger(m, args[0]), n);
    double end = args.size() > 1 && !args[1].IsUndefined() ? RelativeIndex(ToInteger(m, args[1]), n) : n;
    std::vector<Value> out;
    // Each index is read with GetIndex, so holes come out as whatever that read yields and the new
    // array is dense.
    for (double k = start; k < end; ++k) out.push_back(GetIndex(m, self, static_cast<uint32_t>(k)));
    return Value::Obj(m.NewArray(std::move(out)));
}

Value Splice(Machine& m, const Value& self, Args args);

// removeAt(i) and insertAt(i, v): a splice of one element at an index counted from the end
// when negative.
Value RemoveAt(Machine& m, const Value& self, Args args) {
    std::vector<Value> a{args[0], Value::Int(1)};
    // Splicing one element out returns an array of the removed values; an empty result, as for an
    // index past the end, makes removeAt return undefined.
    Value removed = Splice(m, self, Args(a));
    ArrayObject* r = AsArray(removed);
    return r && r->length() ? r->At(0) : Value();
}

Value InsertAt(Machine& m, const Value& self, Args args) {
    // A delete count of 0 with one item inserts args[1] before the index and removes nothing.
    std::vector<Value> a{args[0], Value::Int(0), args[1]};
    Splice(m, self, Args(a));
    return Value();
}

Value Splice(Machine& m, const Value& self, Args args) {
    // Without arguments nothing is spliced and nothing returned, as the reference player has it.
    if (args.size() == 0) return Value();
    double n = LengthOf(m, self);
    uint32_t start = static_cast<uint32_t>(RelativeIndex(ToInteger(m, args[0]), n));
    // Without a count everything from start to the end goes; a given count is clamped to
    // 0..n-start, so with n 5, splice(1, 10) removes 4 elements.
    double dc = args.size() > 1 ? ToInteger(m, args[1]) : n - start;
    uint32_t deleteCount = static_cast<uint32_t>(std::min(std::max(dc, 0.0), n - start));
    Args items = args.From(2);
    std::vector<Value> removed;
    // The removed values are copied before any element moves, so the returned array holds them as
    // they were.
    for (uint32_t k = 0; k < deleteCount; ++k) removed.push_back(GetIndex(m, self, start + k));
    ArrayObject* a = AsArray(self);
    uint32_t len = static_cast<uint32_t>(n);
    if (a && a->IsDense() && (items.size() == 0 || ArrayTakesElements(m, a))) {
        std::vector<Value>& d = a->dense();
        // On a dense array the removal and insertion happen in the vector, and the store is then
        // reassigned from the result.
        d.erase(d.begin() + start, d.begin() + start + deleteCount);
        d.insert(d.begin() + start, items.begin(), items.end());
        a->SetLength(m, static_cast<uint32_t>(d.size()));
        std::vector<Value> keep = std::move(d);
        a->Assign(m, std::move(keep));
        return Value::Obj(m.NewArray(std::move(removed)));
    }
    uint32_t itemCount = static_cast<uint32_t>(items.size());
    if (itemCount < deleteCount) {
        // Shrinking moves elements down in ascending order, holes staying holes; with len 6, start
        // 1, three removed and one item, index 4 goes to 2 and 5 to 3.
        for (uint32_t k = start; k < len - deleteCount; ++k) {
            uint32_t from = k + deleteCount, to = k + itemCount;
            if (HasIndex(m, self, from)) SetIndex(m, self, to, GetIndex(m, self, from));
            else DeleteIndex(m, self, to);
        }
        // The now-unused tail is deleted from the top: in the same example k runs 6 and 5,
        // deleting indices 5 and 4, and length becomes 4.
        for (uint32_t k = len; k > len - deleteCount + itemCount; --k) DeleteIndex(m, self, k - 1);
    } else if (itemCount > deleteCount) {
        // Growing moves elements up in descending order so none is overwritten first: with len 3,
        // start 1, none removed and two items, index 2 goes to 4 and 1 to 3.
        for (uint32_t k = len - deleteCount; k > start; --k) {
            uint32_t from = k + deleteCount - 1, to = k + itemCount - 1;
            if (HasIndex(m, self, from)) SetIndex(m, self, to, GetIndex(m, self, from));
            else DeleteIndex(m, self, to);
        }
    }
    // The items are written only after the moves, into the gap at start.
    for (uint32_t k = 0; k < itemCount; ++k) SetIndex(m, self, start + k, items[k]);
    SetLength(m, self, len - deleteCount + itemCount);
    return Value::Obj(m.NewArray(std::move(removed)));
}

Value IndexOf(Machine& m, const Value& self, Args args) {
    uint32_t n = LengthOf(m, self);
    // The start goes through RelativeIndex, so a negative one counts from the end, and matching
    // uses strict equality, so 1 and "1" differ.
    double from = RelativeIndex(ToInteger(m, args[1]), n);
    for (uint32_t i = static_cast<uint32_t>(from); i < n; ++i)
        if (m.StrictEquals(GetIndex(m, self, i), args[0])) return Value::Int(static_cast<int32_t>(i));
    return Value::Int(-1);
}

Value LastIndexOf(Machine& m, const Value& self, Args args) {
    uint32_t n = LengthOf(m, self);
    if (n == 0) return Value::Int(-1);
    // Without a start the search begins at the last element; a negative start adds the length
    // first.
    double from = args.size() > 1 ? ToInteger(m, args[1]) : n - 1.0;
    if (from < 0) from += n;
    // A start before the first element still looks at the first, as the reference player does.
    from = std::clamp(from, 0.0, n - 1.0);
    // The counter is signed 64-bit so that it can step below 0 to end the loop.
    for (int64_t i = static_cast<int64_t>(from); i >= 0; --i)
        if (m.StrictEquals(GetIndex(m, self, static_cast<uint32_t>(i)), args[0])) return Value::Int(static_cast<int32_t>(i));
    return Value::Int(-1);
}

enum class Iteration { Every, Some, ForEach, Map, Filter };

template <Iteration K>
Value Iterate(Machine& m, const Value& self, Args args) {
    const Value& f = args[0];
    uint32_t n = LengthOf(m, self);
    std::vector<Value> out;
    if (f.IsNullish()) {
        // A null or undefined callback answers without any calls: map gives n default values,
        // filter an empty array, every true, some false.
        if (K == Iteration::Map) return Value::Obj(m.NewArray(std::vector<Value>(n)));
        if (K == Iteration::Filter) return Value::Obj(m.NewArray());
        return K == Iteration::ForEach ? Value() : Value::Bool(K == Iteration::Every);
    }
    if (!f.IsObject() || !f.AsObject()->IsCallable())
        m.Throw(ErrorType::TypeError, 1034, {m.Describe(f), u"Function"});
    // Without a second argument the callback's this is null.
    Value thisObject = args.size() > 1 ? args[1] : Value::Null();
    // The length is read again each step, so a callback that shortens the receiver stops the walk
    // at the new length; growth beyond n is never visited.
    for (uint32_t i = 0; i < n && i < LengthOf(m, self) + 0; ++i) {
        Value e = GetIndex(m, self, i);
        // The callback gets the element, its index and the receiver; every and some return at the
        // first answer that decides them.
        Value r = CallBack(m, f, thisObject, e, i, self);
        switch (K) {
        case Iteration::Every:
            if (!Machine::ToBoolean(r)) return Value::Bool(false);
            break;
        case Iteration::Some:
            if (Machine::ToBoolean(r)) return Value::Bool(true);
            break;
        case Iteration::ForEach: break;
        case Iteration::Map: out.push_back(r); break;
        case Iteration::Filter:
            if (Machine::ToBoolean(r)) out.push_back(e);
            break;
        }
    }
    if (K == Iteration::Every) return Value::Bool(true);
    if (K == Iteration::Some) return Value::Bool(false);
    if (K == Iteration::ForEach) return Value();
    return Value::Obj(m.NewArray(std::move(out)));
}

// --- Sorting ---

struct SortKey {
    // The element and its original index, which RETURNINDEXEDARRAY reports in sorted order.
    Value value;
    uint32_t index;
};

// The reference player for movies up to version 10 kept whole numbers of 29 bits as
// tagged 32-bit words and compared two of them by subtracting the words, which wraps
// for values far apart (87000000 sorts before -245000000); movies rely on that order.
bool TaggedWordOrder(double x, double y, int& order) {
    constexpr double kLimit = 268435456.0;  // 2^28
    auto tagged = [&](double v) { return v >= -kLimit && v < kLimit && v == std::trunc(v) && !(v == 0 && std::signbit(v)); };
    if (!tagged(x) || !tagged(y)) return false;
    // Each value is shifted left three bits the way the old tagged words were; for 87000000 and
    // -245000000 the difference 332000000 becomes 2656000000, which as a signed word is
    // -1638967296, so the order is -1.
    uint32_t difference = (static_cast<uint32_t>(static_cast<int32_t>(x)) - static_cast<uint32_t>(static_cast<int32_t>(y))) << 3;
    int32_t wrapped = static_cast<int32_t>(difference);
    order = wrapped < 0 ? -1 : wrapped > 0 ? 1 : 0;
    return true;
}

int CompareDefault(Machine& m, const Value& a, const Value& b, uint32_t options) {
    // undefined sorts after everything.
    if (a.IsUndefined() || b.IsUndefined()) return a.IsUndefined() ? (b.IsUndefined() ? 0 : 1) : -1;
    if (options & kNumeric) {
        double x = m.ToNumber(a), y = m.ToNumber(b);
        // NaN sorts after every number, and two NaNs are equal.
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) ? (std::isnan(y) ? 0 : 1) : -1;
        // The wrapping order applies only to movies of version 10 or lower and only when both
        // numbers fit the tagged range; otherwise plain numeric order decides.
        if (int order = 0; m.swfVersion <= 10 && TaggedWordOrder(x, y, order)) return order;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    std::u16string x = m.ToString(a)->text(), y = m.ToString(b)->text();
    if (options & kCaseInsensitive) {
        // Case folding touches only ASCII A to Z, by adding 32, so letters outside that range keep
        // their case.
        for (char16_t& c : x) c = c >= u'A' && c <= u'Z' ? c + 32 : c;
        for (char16_t& c : y) c = c >= u'A' && c <= u'Z' ? c + 32 : c;
    }
    // Strings compare by UTF-16 code units, so "Z" sorts before "a" unless CASEINSENSITIVE is
    // given.
    int c = x.compare(y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The reference player's quicksort, step for step, so that a comparison function sees
// the same calls in the same order and ties (or an inconsistent function) leave the same
// order: the middle element is the pivot, runs of three or fewer are sorted by insertion,
// and the smaller side is sorted first so the nesting stays logarithmic.
template <typename Less>
void QuickSort(std::vector<SortKey>& a, ptrdiff_t lo, ptrdiff_t hi, Less& cmp) {
    while (hi > lo) {
        ptrdiff_t size = hi - lo + 1;
        if (size <= 3) {
            for (ptrdiff_t i = lo + 1; i <= hi; ++i)
                for (ptrdiff_t j = i; j > lo && cmp(a[j - 1], a[j]) > 0; --j) std::swap(a[j - 1], a[j]);
            return;
        }
        // The middle element is moved to lo and stays there as the pivot while i scans up past
        // elements not above it and j scans down past elements not below it.
        std::swap(a[lo], a[lo + size / 2]);
        ptrdiff_t i = lo, j = hi + 1;
        for (;;) {
            while (++i <= hi && cmp(a[i], a[lo]) <= 0) {
            }
            while (--j > lo && cmp(a[j], a[lo]) >= 0) {
            }
            if (j < i) break;
            std::swap(a[i], a[j]);
        }
        // When the scans cross, the pivot is swapped to j, its place in the result.
        std::swap(a[lo], a[j]);
        // Whatever lies between j and i (a comparison function that contradicts itself
        // can leave some) stays where it is.
        if (j - 1 - lo < hi - i) {
            // The smaller side is sorted by recursion and the larger by looping on, which keeps
            // the nesting depth logarithmic.
            QuickSort(a, lo, j - 1, cmp);
            lo = i;
        } else {
            QuickSort(a, i, hi, cmp);
            hi = j - 1;
        }
    }
}

// Sorts keys with a comparison of values; returns false when UNIQUESORT found equal ones.
template <typename Cmp>
bool SortKeys(std::vector<SortKey>& keys, uint32_t options, Cmp cmp) {
    bool unique = true;
    auto order = [&](const SortKey& a, const SortKey& b) {
        int c = cmp(a.value, b.value);
        // Any comparison that returns 0 marks the keys as not unique, including an equal pair met
        // during partitioning.
        if (c == 0) unique = false;
        // DESCENDING negates each answer, so ties stay ties.
        return (options & kDescending) ? -c : c;
    };
    QuickSort(keys, 0, static_cast<ptrdiff_t>(keys.size()) - 1, order);
    return !((options & kUniqueSort) && !unique);
}

Value FinishSort(Machine& m, const Value& self, std::vector<SortKey>& keys, uint32_t n, uint32_t options, bool ok) {
    // A UNIQUESORT that found equal values returns 0 and leaves the receiver as it was.
    if (!ok) return Value::Int(0);
    if (options & kReturnIndexedArray) {
        std::vector<Value> idx;
        // RETURNINDEXEDARRAY returns the original indices in sorted order and writes nothing to
        // the receiver.
        for (const SortKey& k : keys) idx.push_back(Value::UInt(k.index));
        return Value::Obj(m.NewArray(std::move(idx)));
    }
    uint32_t i = 0;
    for (const SortKey& k : keys) SetIndex(m, self, i++, k.value);
    // Sorted values fill indices from 0 up and the rest up to n are deleted, so holes gather at
    // the end: [b, hole, a] becomes [a, b, hole].
    for (; i < n; ++i) DeleteIndex(m, self, i);
    return self;
}

std::vector<SortKey> CollectKeys(Machine& m, const Value& self, uint32_t n) {
    std::vector<SortKey> keys;
    for (uint32_t i = 0; i < n; ++i)
        if (HasIndex(m, self, i)) keys.push_back({GetIndex(m, self, i), i});
    return keys;
}

Value Sort(Machine& m, const Value& self, Args args) {
    Value compare;
    uint32_t options = 0;
    if (args.size() > 0) {
        // sort(fn, options) takes a callable first argument; any other non-null first argument is
        // itself the options, and null or undefined means no options.
        if (args[0].IsObject() && args[0].AsObject()->IsCallable()) {
            compare = args[0];
            if (args.size() > 1) options = m.ToUint32(args[1]);
        } else if (!args[0].IsNullish()) {
            options = m.ToUint32(args[0]);
        }
    }
    uint32_t n = LengthOf(m, self);
    std::vector<SortKey> keys = CollectKeys(m, self, n);
    bool ok;
    if (compare.IsObject()) {
        ok = SortKeys(keys, options, [&](const Value& a, const Value& b) {
            // undefined sorts last without a call; otherwise only the sign of the function's
            // number counts, NaN counting as equal, and the function is called with this as null.
            if (a.IsUndefined() || b.IsUndefined()) return a.IsUndefined() ? (b.IsUndefined() ? 0 : 1) : -1;
            Value pair[2] = {a, b};
            double r = m.ToNumber(m.Call(compare, Value::Null(), Args(pair, 2)));
            return r < 0 ? -1 : r > 0 ? 1 : 0;
        });
    } else {
        ok = SortKeys(keys, options, [&](const Value& a, const Value& b) { return CompareDefault(m, a, b, options); });
    }
    return FinishSort(m, self, keys, n, options, ok);
}

Value SortOn(Machine& m, const Value& self, Args args) {
    std::vector<StringRef> fields;
    std::vector<uint32_t> fieldOptions;
    if (ArrayObject* a = AsArray(args[0])) {
        // The field names come from an array or from one value made into a string.
        for (const Value& v : a->Elements()) fields.push_back(m.ToString(v));
    } else {
        fields.push_back(m.ToString(args[0]));
    }
    uint32_t options = 0;
    if (ArrayObject* o = AsArray(args[1])) {
        for (const Value& v : o->Elements()) fieldOptions.push_back(m.ToUint32(v));
        // Per-field options are kept only when there is one per field; otherwise they are dropped
        // and the options stay 0.
        if (fieldOptions.size() != fields.size()) fieldOptions.clear();
    } else if (args.size() > 1) {
        options = m.ToUint32(args[1]);
    }
    // With per-field options, the first one's bits decide UNIQUESORT and RETURNINDEXEDARRAY for
    // the whole sort.
    if (!fieldOptions.empty()) options = fieldOptions[0];
    uint32_t n = LengthOf(m, self);
    std::vector<SortKey> keys = CollectKeys(m, self, n);
    bool unique = true;
    // A stable sort, so elements equal on every field keep their original order.
    std::stable_sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        for (size_t f = 0; f < fields.size(); ++f) {
            uint32_t opt = fieldOptions.empty() ? options : fieldOptions[f];
            // A non-object element gives undefined for every field and so sorts after the objects.
            Value x = a.value.IsObject() ? m.Get(a.value, fields[f].get()) : Value();
            Value y = b.value.IsObject() ? m.Get(b.value, fields[f].get()) : Value();
            int c = CompareDefault(m, x, y, opt);
            if (opt & kDescending) c = -c;
            if (c != 0) return c < 0;
        }
        // Only elements equal on all fields clear the unique flag.
        unique = false;
        return false;
    });
    return FinishSort(m, self, keys, n, options, !((options & kUniqueSort) && !unique));
}

template <uint32_t V>
Value ConstantValue(Machine&) {
    // Each sort flag is exposed as an unsigned constant with the same bit value the sort code
    // tests.
    return Value::UInt(V);
}

}  // namespace

// Registers Array as a dynamic class whose instances come from AllocateArray and whose call path
// constructs, with each method below also placed on the prototype.
AVM2_NATIVES(array_class) {
    NativeClass c;
    c.qname = "Array";
    c.flags = kDynamic;
    c.alloc = AllocateArray;
    c.construct = Construct;
    c.call = CallArray;
    c.length = 1;
    c.members = {
        Getter("length", GetLength),
        Setter("length", SetLengthMethod),
        Method("join", Join, 1, kAS3 | kProto),
        Method("toString", ToStringMethod, 0, kProto),
        Method("toLocaleString", ToLocaleString, 0, kProto),
        Method("push", Push, 1, kAS3 | kProto),
        Method("pop", Pop, 0, kAS3 | kProto),
        Method("shift", Shift, 0, kAS3 | kProto),
        Method("unshift", Unshift, 0, kAS3 | kProto),
        Method("reverse", Reverse, 0, kAS3 | kProto),
        Method("concat", Concat, 1, kAS3 | kProto),
        Method("slice", Slice, 2, kAS3 | kProto),
        Method("splice", Splice, 2, kAS3 | kProto),
        Method("removeAt", RemoveAt, 1, kAS3 | kProto),
        Method("insertAt", InsertAt, 2, kAS3 | kProto),
        Method("indexOf", IndexOf, 1, kAS3 | kProto),
        Method("lastIndexOf", LastIndexOf, 1, kAS3 | kProto),
        Method("every", Iterate<Iteration::Every>, 1, kAS3 | kProto),
        Method("some", Iterate<Iteration::Some>, 1, kAS3 | kProto),
        Method("forEach", Iterate<Iteration::ForEach>, 1, kAS3 | kProto),
        Method("map", Iterate<Iteration::Map>, 1, kAS3 | kProto),
        Method("filter", Iterate<Iteration::Filter>, 1, kAS3 | kProto),
        Method("sort", Sort, 0, kAS3 | kProto),
        Method("sortOn", SortOn, 2, kAS3 | kProto),
        Constant("CASEINSENSITIVE", ConstantValue<kCaseInsensitive>),
        Constant("DESCENDING", ConstantValue<kDescending>),
        Constant("UNIQUESORT", ConstantValue<kUniqueSort>),
        Constant("RETURNINDEXEDARRAY", ConstantValue<kReturnIndexedArray>),
        Constant("NUMERIC", ConstantValue<kNumeric>),
    };
    registry.Add(std::move(c));
}

}  // namespace flash::avm2
