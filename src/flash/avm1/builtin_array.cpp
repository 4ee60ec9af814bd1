// Array and its methods.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "flash/avm1/script_builtins.h"

namespace flash {
namespace {

using namespace builtins;

enum SortOption : int { CaseInsensitive = 1, Descending = 2, UniqueSort = 4, ReturnIndexedArray = 8, Numeric = 16 };

ScriptObject* ArrayOf(ActionInterpreter& vm, const Value& v) {
    ScriptObject* o = vm.FindObject(v);
    return o && o->kind == ObjectKind::Array ? o : nullptr;
}

// The elements from `from` on were made anew, in index order.
void Remade(ScriptObject& a, size_t from) {
    a.elementFlags.clear();
    a.elementOrder.resize(a.elements.size());
    for (size_t i = from; i < a.elements.size(); ++i) a.elementOrder[i] = a.properties.NextOrder();
}

// What shift and unshift leave: every element is deleted, then the new values are
// stored in the order given. An element that may not be deleted stays where it was made,
// with its flags, and keeps its value if read-only; it may then stand past the length.
void Rewrite(ScriptObject& a, std::vector<Value> values, const std::vector<size_t>& writeOrder) {
    const size_t size = std::max(a.elements.size(), values.size());
    a.elements.resize(size, HoleValue());
    a.elementOrder.resize(size);
    a.elementFlags.resize(size);
    for (size_t i = 0; i < size; ++i)
        if (!(a.elementFlags[i] & Property::DontDelete)) {
            a.elements[i] = HoleValue();
            a.elementFlags[i] = 0;
        }
    for (size_t i : writeOrder) {
        if (IsHole(a.elements[i])) a.elementOrder[i] = a.properties.NextOrder();
        if (!(a.elementFlags[i] & Property::ReadOnly)) a.elements[i] = std::move(values[i]);
    }
    size_t stored = size;
    while (stored > values.size() && IsHole(a.elements[stored - 1])) --stored;
    a.elements.resize(stored);
    a.elementOrder.resize(stored);
    a.elementFlags.resize(stored);
    a.lengthPastElements = static_cast<int64_t>(values.size()) - static_cast<int64_t>(stored);
}

// Start and end of slice-like arguments, negative counting from the end.
size_t Clip(int64_t index, size_t size) {
    if (index < 0) index += static_cast<int64_t>(size);
    return static_cast<size_t>(std::clamp<int64_t>(index, 0, static_cast<int64_t>(size)));
}

// Every element up to the length, holes read as undefined; a negative length holds none.
std::vector<Value> DenseElements(ActionInterpreter& vm, const ScriptObject& a) {
    const int32_t length = a.ArrayLength();
    if (length <= 0) return {};
    if (size_t(length) > vm.Limits().arrayLength) throw ScriptAbort{};
    std::vector<Value> out;
    out.reserve(size_t(length));
    for (const Value& v : a.elements) {
        if (out.size() == size_t(length)) break;
        out.push_back(Filled(v));
    }
    out.resize(size_t(length));
    return out;
}

bool IsDense(const ScriptObject& a) {
    return a.lengthPastElements == 0 && std::none_of(a.elements.begin(), a.elements.end(), IsHole);
}

Value ArrayConstructor(ActionInterpreter& vm, NativeCall& c) {
    std::vector<Value> elements;
    int64_t past = 0;
    if (c.Count() == 1 && c.args[0].kind == Value::Number) {
        // A length alone: holes, none of them stored.
        double n = c.args[0].number;
        if (n == std::trunc(n) && std::abs(n) <= 2147483647.0) past = int64_t(n);
    } else {
        elements = c.args;
        for (Value& v : elements) v = Filled(v);
    }
    ObjectId id = c.construct ? c.self.object : vm.NewArray({});
    ScriptObject& self = vm.Object(id);
    self.kind = ObjectKind::Array;
    self.elements = std::move(elements);
    self.lengthPastElements = past;
    return Value::Obj(id);
}

Value Push(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* a = ArrayOf(vm, c.self);
    if (!a) return Value{};
    if (a->elements.size() + c.Count() > vm.Limits().arrayLength) throw ScriptAbort{};
    const size_t before = a->elements.size();
    a->elements.insert(a->elements.end(), c.args.begin(), c.args.end());
    if (!a->elementOrder.empty()) Remade(*a, before);
    return Value::Num(static_cast<double>(a->elements.size()));
}

Value Pop(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* a = ArrayOf(vm, c.self);
    if (!a || a->elements.empty()) return Value{};
    Value v = std::move(a->elements.back());
    a->elements.pop_back();
    if (a->elementOrder.size() > a->elements.size()) a->elementOrder.resize(a->elements.size());
    return v;
}

Value Shift(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* a = ArrayOf(vm, c.self);
    if (!a || a->elements.empty()) return Value{};
    Value v = a->elements.front();
    std::vector<Value> values(a->elements.begin() + 1, a->elements.end());
    std::vector<size_t> order(values.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    Rewrite(*a, std::move(values), order);
    return v;
}

Value Unshift(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* a = ArrayOf(vm, c.self);
    if (!a) return Value{};
    if (a->elements.size() + c.Count() > vm.Limits().arrayLength) throw ScriptAbort{};
    std::vector<Value> values = c.args;
    values.insert(values.end(), a->elements.begin(), a->elements.end());
    // The old elements move up from the top down, then the new ones are stored in order.
    std::vector<size_t> order;
    for (size_t i = values.size(); i-- > c.Count();) order.push_back(i);
    for (size_t i = 0; i < c.Count(); ++i) order.push_back(i);
    Rewrite(*a, std::move(values), order);
    return Value::Num(static_cast<double>(a->ArrayLength()));
}

Value Slice(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* a = ArrayOf(vm, c.self);
    if (!a) return Value{};
    size_t size = a->elements.size();
    size_t from = Clip(IntArg(vm, c, 0, 0), size);
    size_t to = Clip(IntArg(vm, c, 1, static_cast<int64_t>(size)), size);
    a = ArrayOf(vm, c.self);
    std::vector<Value> part;
    if (a && from < to && to <= a->elements.size()) part.assign(a->elements.begin() + long(from), a->elements.begin() + long(to));
    return Value::Obj(vm.NewArray(std::move(part)));
}

Value Splice(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* a = ArrayOf(vm, c.self);
    // No start, or a count that is undefined or negative, changes nothing.
    if (!a || c.Count() == 0 || c.args[0].IsUndefined()) return Value{};
    if (c.Count() > 1 && (c.args[1].IsUndefined() || vm.ToNumber(c.args[1]) < 0)) return Value{};
    a = ArrayOf(vm, c.self);
    if (!a) return Value{};
    size_t size = a->elements.size();
    size_t from = Clip(IntArg(vm, c, 0, 0), size);
    int64_t count = IntArg(vm, c, 1, static_cast<int64_t>(size - from));
    size_t n = static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(size - from)));
    a = ArrayOf(vm, c.self);
    if (!a || from + n > a->elements.size()) return Value{};
    std::vector<Value> removed(a->elements.begin() + long(from), a->elements.begin() + long(from + n));
    a->elements.erase(a->elements.begin() + long(from), a->elements.begin() + long(from + n));
    if (c.Count() > 2) {
        if (a->elements.size() + c.Count() - 2 > vm.Limits().arrayLength) throw ScriptAbort{};
        a->elements.insert(a->elements.begin() + long(from), c.args.begin() + 2, c.args.end());
    }
    Remade(*a, from);
    return Value::Obj(vm.NewArray(std::move(removed)));
}

// The elements of an object that is no array: as many as its length says, each its own
// plain value (the prototypes and getters are not asked).
std::vector<Value> ElementsOfObject(ActionInterpreter& vm, const Value& self) {
    std::vector<Value> elements;
    if (!vm.FindObject(self)) return elements;
    double n = vm.ToNumber(vm.Get(self, "length"));
    if (!(n > 0)) return elements;
    if (n > double(vm.Limits().arrayLength)) throw ScriptAbort{};
    elements.resize(size_t(n));
    if (const ScriptObject* o = vm.FindObject(self))
        for (size_t i = 0; i < elements.size(); ++i)
            if (auto it = o->properties.find(std::to_string(i)); it != o->properties.end() && !it->second.getter)
                elements[i] = it->second.value;
    return elements;
}

Value Join(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* a = ArrayOf(vm, c.self);
    if (!a) return Value{};
    std::string separator = c.Arg(0).IsUndefined() ? "," : vm.ToString(c.Arg(0));
    a = ArrayOf(vm, c.self);
    if (!a) return Value{};
    std::vector<Value> elements = a->elements;  // conversions may run script
    std::string out;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i) out += separator;
        out += vm.ToString(elements[i]);
        if (out.size() > vm.Limits().stringBytes) throw ScriptAbort{};
    }
    return Value::Str(std::move(out));
}

Value ToStringMethod(ActionInterpreter& vm, NativeCall& c) {
    NativeCall join{c.self, {}, false};
    return Join(vm, join);
}

Value Concat(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* a = ArrayOf(vm, c.self);
    std::vector<Value> out = a ? a->elements : std::vector<Value>{};
    for (const Value& v : c.args) {
        if (ScriptObject* other = ArrayOf(vm, v)) {
            std::vector<Value> more = DenseElements(vm, *other);
            out.insert(out.end(), more.begin(), more.end());
        } else {
            out.push_back(v);
        }
        if (out.size() > vm.Limits().arrayLength) throw ScriptAbort{};
    }
    return Value::Obj(vm.NewArray(std::move(out)));
}

Value Reverse(ActionInterpreter& vm, NativeCall& c) {
    if (ScriptObject* a = ArrayOf(vm, c.self)) {
        std::reverse(a->elements.begin(), a->elements.end());
        Remade(*a, 0);
    }
    return c.self;
}

// The reference player's quicksort, step for step, so that a comparison function sees
// the same calls with the same arguments (the pivot first) and ties, or a function that
// contradicts itself, leave the same order. The first element is the pivot; a run of two
// takes one comparison. Indices stay in range whatever cmp answers. The ranges wait on a
// heap stack, left before right as the reference recurses, so a long array in an unlucky
// order cannot exhaust the native stack.
template <typename T, typename Compare>
void QuickSort(std::vector<T>& a, Compare cmp) {
    std::vector<std::pair<ptrdiff_t, ptrdiff_t>> pending{{0, static_cast<ptrdiff_t>(a.size()) - 1}};
    while (!pending.empty()) {
        auto [lo, hi] = pending.back();
        pending.pop_back();
        if (hi <= lo) continue;
        if (hi - lo == 1) {
            if (cmp(a[lo], a[hi]) > 0) std::swap(a[lo], a[hi]);
            continue;
        }
        ptrdiff_t i = lo + 1, j = hi;
        for (;;) {
            while (i <= hi && cmp(a[lo], a[i]) > 0) ++i;
            if (i > hi) {
                j = hi;  // everything was smaller: no need to look from the right
                break;
            }
            if (i >= j) j = i - 1;
            while (j > lo && cmp(a[lo], a[j]) <= 0) --j;
            if (i >= j) break;
            std::swap(a[i], a[j]);
        }
        std::swap(a[lo], a[j]);
        pending.push_back({j + 1, hi});
        pending.push_back({lo, j - 1});
    }
}

constexpr uint64_t kComparisonsPerInstruction = 16;

// The sort behind sort and sortOn: keys(i) gives what element i is compared by.
Value SortBy(ActionInterpreter& vm, const Value& self, const std::vector<Value>& keys, const Value& compare, int options) {
    ScriptObject* a = ArrayOf(vm, self);
    if (!a) return Value{};
    std::vector<Value> elements = a->elements;
    std::vector<size_t> order(elements.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    bool byFunction = vm.FindObject(compare) != nullptr;
    auto compareKeys = [&](size_t x, size_t y) -> double {
        if (byFunction) return vm.ToNumber(vm.Call(compare, Value{}, {elements[x], elements[y]}));
        const Value& p = keys[x];
        const Value& q = keys[y];
        if (options & Numeric) {
            double d = vm.ToNumber(p) - vm.ToNumber(q);
            return std::isnan(d) ? 0 : d;
        }
        std::string s = vm.ToString(p), t = vm.ToString(q);
        if (options & CaseInsensitive) {
            for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        return s < t ? -1 : s > t ? 1 : 0;
    };
    bool duplicate = false;
    // The quicksort takes quadratic time on ordered input, as the reference's does, so its
    // comparisons draw on the frame's budget rather than hang the player on a long array.
    uint64_t comparisons = 0;
    QuickSort(order, [&](size_t x, size_t y) {
        if (++comparisons % kComparisonsPerInstruction == 0) vm.SpendWork(1);
        double d = compareKeys(x, y);
        int c = d < 0 ? -1 : d > 0 ? 1 : 0;  // NaN counts as equal
        if (c == 0) duplicate = true;
        return (options & Descending) ? -c : c;
    });
    if ((options & UniqueSort) && duplicate) return Value::Num(0);
    if (options & ReturnIndexedArray) {
        std::vector<Value> indices;
        for (size_t i : order) indices.push_back(Value::Num(static_cast<double>(i)));
        return Value::Obj(vm.NewArray(std::move(indices)));
    }
    a = ArrayOf(vm, self);
    if (!a) return Value{};
    std::vector<Value> sorted;
    for (size_t i : order) sorted.push_back(elements[i]);
    a->elements = std::move(sorted);
    Remade(*a, 0);
    return self;
}

Value Sort(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* a = ArrayOf(vm, c.self);
    if (!a) return Value{};
    Value compare = vm.FindObject(c.Arg(0)) ? c.Arg(0) : Value{};
    int options = static_cast<int>(IntArg(vm, c, compare.IsUndefined() ? 0 : 1, 0));
    a = ArrayOf(vm, c.self);
    std::vector<Value> keys = a ? a->elements : std::vector<Value>{};
    return SortBy(vm, c.self, keys, compare, options);
}

Value SortOn(ActionInterpreter& vm, NativeCall& c) {
    ScriptObject* a = ArrayOf(vm, c.self);
    if (!a) return Value{};
    std::string field = vm.ToString(c.Arg(0));
    int options = static_cast<int>(IntArg(vm, c, 1, 0));
    std::vector<Value> elements = ArrayOf(vm, c.self)->elements;
    std::vector<Value> keys;
    for (const Value& e : elements) keys.push_back(vm.Get(e, field));
    return SortBy(vm, c.self, keys, Value{}, options);
}

// The methods also work on objects that are no arrays, through their length and their
// own numbered properties: on a copy in a fresh array, written back when the method
// changes the elements.
template <NativeFunction Method, bool Changes>
Value OnArrayLike(ActionInterpreter& vm, NativeCall& c) {
    if (ScriptObject* a = ArrayOf(vm, c.self)) {
        if (IsDense(*a)) return Method(vm, c);
        // Holes and a length past the elements: the methods see every element, and those
        // that change the array store them all.
        if (Changes) {
            std::vector<Value> dense = DenseElements(vm, *a);
            a = ArrayOf(vm, c.self);
            a->elements = std::move(dense);
            a->lengthPastElements = 0;
            return Method(vm, c);
        }
        Value copy = Value::Obj(vm.NewArray(DenseElements(vm, *a)));
        NativeCall inner{copy, c.args, false};
        Value result = Method(vm, inner);
        return result.kind == Value::Object && result.object == copy.object ? c.self : result;
    }
    if (c.self.kind != Value::Object || !vm.FindObject(c.self)) return Value{};
    std::vector<Value> elements = ElementsOfObject(vm, c.self);
    const size_t before = elements.size();
    Value copy = Value::Obj(vm.NewArray(std::move(elements)));
    NativeCall inner{copy, c.args, false};
    Value result = Method(vm, inner);
    if (Changes) {
        ScriptObject* a = ArrayOf(vm, copy);
        std::vector<Value> after = a ? a->elements : std::vector<Value>{};
        for (size_t i = 0; i < after.size(); ++i) vm.Set(c.self, std::to_string(i), after[i]);
        for (size_t i = after.size(); i < before; ++i) vm.Delete(c.self, std::to_string(i));
        vm.Set(c.self, "length", Value::Num(static_cast<double>(after.size())));
    }
    return result.kind == Value::Object && result.object == copy.object ? c.self : result;
}

}  // namespace

void builtins::InstallArray(ActionInterpreter& vm) {
    Prototypes& p = vm.script().protos;
    p.array = vm.NewObject(ObjectKind::Array, p.object);
    ObjectId ctor = Class(vm, "Array", ArrayConstructor, p.array);
    Constant(vm, ctor, "CASEINSENSITIVE", Value::Num(CaseInsensitive));
    Constant(vm, ctor, "DESCENDING", Value::Num(Descending));
    Constant(vm, ctor, "UNIQUESORT", Value::Num(UniqueSort));
    Constant(vm, ctor, "RETURNINDEXEDARRAY", Value::Num(ReturnIndexedArray));
    Constant(vm, ctor, "NUMERIC", Value::Num(Numeric));
    ObjectId a = p.array;
    Method(vm, a, "push", OnArrayLike<Push, true>);
    Method(vm, a, "pop", OnArrayLike<Pop, true>);
    Method(vm, a, "shift", OnArrayLike<Shift, true>);
    Method(vm, a, "unshift", OnArrayLike<Unshift, true>);
    Method(vm, a, "slice", OnArrayLike<Slice, false>);
    Method(vm, a, "splice", OnArrayLike<Splice, true>);
    Method(vm, a, "join", OnArrayLike<Join, false>);
    Method(vm, a, "toString", OnArrayLike<ToStringMethod, false>);
    Method(vm, a, "concat", OnArrayLike<Concat, false>);
    Method(vm, a, "reverse", OnArrayLike<Reverse, true>);
    Method(vm, a, "sort", OnArrayLike<Sort, true>);
    Method(vm, a, "sortOn", OnArrayLike<SortOn, true>);
}

}  // namespace flash
