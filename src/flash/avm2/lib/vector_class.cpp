// Vector.<T>: dense, typed, optionally fixed-length arrays. The generic Vector makes one
// class per element type: Vector.<int>, Vector.<uint>, Vector.<Number> and Vector.<*>
// are classes of their own; Vector.<T> for any other T derives from Vector.<*>.
#include <algorithm>
#include <cmath>

#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

class VectorObject final : public Object {
public:
    // The element type is read once from the class's type parameter and its builtin kind is
    // cached, so every later coercion and default value for this instance follows the class it was
    // made from.
    VectorObject(Machine& m, ClassObject* cls) : Object(m, cls->instanceTraits(), cls->prototype()), type(cls->typeParam) {
        builtin = m.BuiltinOf(type);
    }
    // The elements in order; the vector's length is always the size of this vector.
    std::vector<Value> elements;
    // When set, CheckFixed makes every length-changing method throw, and SetDynamic refuses to
    // append; elements can still be overwritten in place.
    bool fixed = false;
    ClassObject* type;  // the element type; null for *
    // Cached kind of the element type; it picks the coercion, the value of new slots, the value
    // returned when empty, and whether sort compares numerically.
    BuiltinType builtin;

    // Vector.<*> stores undefined as null, as the other object vectors do.
    Value Coerce(Machine& m, const Value& v) const {
        if (!type && v.IsUndefined()) return Value::Null();
        // For Vector.<int> this turns 3.7 into 3; for a typed object vector a value of the wrong
        // class fails inside CoerceTo.
        return m.CoerceTo(v, builtin, type);
    }
    // The value a new slot holds: 0 in the numeric vectors, null in the others.
    Value Empty() const {
        switch (builtin) {
        case BuiltinType::Int:
        case BuiltinType::UInt: return Value::Int(0);
        case BuiltinType::Number: return Value::Number(0);
        // A typed object vector fills new slots with null; Vector.<*> (type null) gets the default
        // Value, which Resize writes directly without going through Coerce.
        default: return type ? Value::Null() : Value();
        }
    }

    // What pop and shift give when empty: undefined made a number by the numeric vectors.
    Value NothingLeft() const {
        switch (builtin) {
        case BuiltinType::Int:
        case BuiltinType::UInt: return Value::Int(0);
        // Undefined converted to a Number is NaN, while int and uint vectors give 0.
        case BuiltinType::Number: return Value::Number(NAN);
        default: return Value();
        }
    }

    // Returns the element position that n names, if any. It also sets numeric whenever the key or
    // name has a number form, so callers can throw a range error for numbers that are not valid
    // positions instead of falling back to named properties.
    std::optional<uint32_t> Index(Machine& m, const PropName& n, bool& numeric) {
        numeric = false;
        // Attribute names never address elements.
        if (n.attribute) return std::nullopt;
        Value key = n.key;
        // The key is examined when there is no name, or when a key is given alongside one.
        if (!n.name || !key.IsUndefined()) {
            if (key.IsNumber()) {
                numeric = true;
                double d = key.AsNumber();
                // Only whole numbers from 0 to 4294967294 are positions; for example 3.0 gives 3.
                // Any other number throws here, even when the caller only reads or tests the
                // property.
                if (d >= 0 && d < 4294967295.0 && d == std::floor(d)) return static_cast<uint32_t>(d);
                // Any other number is out of range.
                m.Throw(ErrorType::RangeError, 1125, {NumberToText(d), IntToText(elements.size())});
            }
        }
        String* s = n.name ? n.name : nullptr;
        if (s) {
            // Canonical index text such as "7" is taken directly; TextToNumber handles the
            // remaining forms.
            if (auto i = ArrayIndexOf(s)) {
                numeric = true;
                return i;
            }
            // A name that reads as a whole number ("7.0") indexes too.
            double d = TextToNumber(s->view());
            // The empty name is excluded, so it stays an ordinary property name.
            if (!s->empty() && !std::isnan(d)) {
                numeric = true;
                // A non-whole or negative number leaves numeric true and falls through to nullopt,
                // so the caller throws.
                if (d >= 0 && d < 4294967295.0 && d == std::floor(d)) return static_cast<uint32_t>(d);
            }
        }
        return std::nullopt;
    }

    bool GetDynamic(Machine& m, const PropName& n, Value& out) override {
        bool numeric;
        auto i = Index(m, n, numeric);
        if (i) {
            // Reading past the end throws instead of answering undefined.
            if (*i >= elements.size()) m.Throw(ErrorType::RangeError, 1125, {IntToText(*i), IntToText(elements.size())});
            out = elements[*i];
            return true;
        }
        // A name that reads as any other number ("5.1", "-3") is an index out of range.
        if (numeric) m.Throw(ErrorType::RangeError, 1125, {m.NameOf(n), IntToText(elements.size())});
        return Object::GetDynamic(m, n, out);
    }
    // Writing at exactly the length appends: with 3 elements, v[3] = x grows the vector to 4
    // unless it is fixed, while v[4] throws.
    bool SetDynamic(Machine& m, const PropName& n, const Value& v) override {
        bool numeric;
        auto i = Index(m, n, numeric);
        if (i) {
            if (*i < elements.size()) elements[*i] = Coerce(m, v);
            else if (*i == elements.size() && !fixed) Push(m, v);
            else m.Throw(ErrorType::RangeError, 1125, {IntToText(*i), IntToText(elements.size())});
            return true;
        }
        if (numeric) m.Throw(ErrorType::RangeError, 1125, {m.NameOf(n), IntToText(elements.size())});
        return Object::SetDynamic(m, n, v);
    }
    // An in-range position reports true; a numeric name that is not a valid position falls through
    // to the object's own lookup.
    bool HasDynamic(Machine& m, const PropName& n) override {
        bool numeric;
        auto i = Index(m, n, numeric);
        if (i) return *i < elements.size();
        return Object::HasDynamic(m, n);
    }
    // Nothing can be deleted from a vector (it holds no named properties and elements
    // stay); the reference player answers true for any name all the same.
    bool DeleteDynamic(Machine&, const PropName&) override { return true; }
    // Enumeration cursors are 1-based and 0 ends the walk. With 2 elements the cursor goes 0→1,
    // 1→2, 2→0, and cursor i names element i-1.
    uint32_t NextIndex(Machine&, uint32_t index) override { return index < elements.size() ? index + 1 : 0; }
    Value NameAt(Machine&, uint32_t index) override { return Value::UInt(index - 1); }
    Value ValueAt(Machine&, uint32_t index) override {
        // A cursor outside 1..size yields undefined rather than reading out of bounds.
        return index >= 1 && index <= elements.size() ? elements[index - 1] : Value();
    }
    void Push(Machine& m, const Value& v) {
        // The machine's array length limit is checked before growing, so an oversized push throws
        // and leaves the vector unchanged.
        if (elements.size() >= m.limits().arrayLength) m.Throw(ErrorType::Error, 1000);
        elements.push_back(Coerce(m, v));
    }
    void Resize(Machine& m, uint32_t n) {
        if (n > m.limits().arrayLength) m.Throw(ErrorType::Error, 1000);
        // Growing fills the new slots with Empty(); shrinking drops elements from the end.
        elements.resize(n, Empty());
    }
    void Trace(Tracer& t) override {
        TraceBase(t);
        // Only object elements are visited, because primitive values hold nothing for the
        // collector.
        for (const Value& v : elements)
            if (v.IsObject()) t.Visit(v.AsObject());
    }
    void ClearRefs() override {
        ClearBase();
        elements.clear();
    }
};

// Allocation hook for the four registered specialisations; every instance starts empty and not
// fixed.
Object* Allocate(Machine& m, ClassObject* cls) { return new VectorObject(m, cls); }

// m.This casts the receiver to VectorObject; method names the caller in the resulting error.
VectorObject* Self(Machine& m, const Value& self, const char* method = "Vector") { return m.This<VectorObject>(self, method); }

void CheckFixed(Machine& m, VectorObject* v) {
    if (v->fixed) m.Throw(ErrorType::RangeError, 1126);
}

// The length argument defaults to 0 and must be a whole number from 0 to 4294967295. For example,
// 2.5 or -1 throws 1005, and a valid length above the machine limit throws inside Resize.
Value Construct(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    double length = args.size() > 0 ? m.ToNumber(args[0]) : 0;
    if (!(length >= 0 && length <= 4294967295.0 && length == std::floor(length)))
        m.Throw(ErrorType::RangeError, 1005, {m.ToString(args[0])->text()});
    v->Resize(m, static_cast<uint32_t>(length));
    // The fixed flag comes from the second argument.
    v->fixed = Machine::ToBoolean(args[1]);
    return Value();
}

// Vector.<T>(array): a new vector of the array's elements converted.
Value CallVector(Machine& m, const Value& cls, Args args) {
    // Vector.<T>(x) called as a function takes exactly one argument.
    if (args.size() != 1) m.Throw(ErrorType::ArgumentError, 1112, {IntToText(args.size())});
    auto* c = dynamic_cast<ClassObject*>(cls.AsObject());
    // A vector that is already of this exact class is returned as is, without a copy.
    if (args[0].IsObject())
        if (auto* same = dynamic_cast<VectorObject*>(args[0].AsObject()); same && same->classObject() == c) return args[0];
    if (args[0].IsNullish()) return Value::Null();
    // Otherwise an empty instance is built and filled through Push, so each element is coerced and
    // the length limit applies.
    Value made = m.Construct(cls, Args());
    VectorObject* v = Self(m, made);
    uint32_t n = LengthOf(m, args[0]);
    for (uint32_t i = 0; i < n; ++i) v->Push(m, GetIndex(m, args[0], i));
    return made;
}

Value GetLength(Machine& m, const Value& self, Args) { return Value::UInt(static_cast<uint32_t>(Self(m, self)->elements.size())); }
Value SetLength(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    CheckFixed(m, v);
    // ToUint32 wraps negative values, so -1 becomes 4294967295, which then meets Resize's limit
    // check.
    v->Resize(m, m.ToUint32(args[0]));
    return Value();
}
Value GetFixed(Machine& m, const Value& self, Args) { return Value::Bool(Self(m, self)->fixed); }
Value SetFixed(Machine& m, const Value& self, Args args) {
    // Setting fixed is never blocked, so a fixed vector can be made growable again.
    Self(m, self)->fixed = Machine::ToBoolean(args[0]);
    return Value();
}

Value Push(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    CheckFixed(m, v);
    // Arguments are coerced and appended one at a time, so a coercion failure partway through
    // keeps the earlier ones; the new length is returned.
    for (const Value& a : args) v->Push(m, a);
    return Value::UInt(static_cast<uint32_t>(v->elements.size()));
}

Value Pop(Machine& m, const Value& self, Args) {
    VectorObject* v = Self(m, self);
    // A fixed vector throws even when it is empty.
    CheckFixed(m, v);
    if (v->elements.empty()) return v->NothingLeft();
    Value r = v->elements.back();
    v->elements.pop_back();
    return r;
}

Value Shift(Machine& m, const Value& self, Args) {
    VectorObject* v = Self(m, self);
    CheckFixed(m, v);
    if (v->elements.empty()) return v->NothingLeft();
    Value r = v->elements.front();
    // Erasing the front moves every remaining element down one place.
    v->elements.erase(v->elements.begin());
    return r;
}

Value Unshift(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    CheckFixed(m, v);
    std::vector<Value> front;
    // All arguments are coerced into a temporary vector first, so a failing coercion leaves the
    // vector untouched.
    for (const Value& a : args) front.push_back(v->Coerce(m, a));
    v->elements.insert(v->elements.begin(), front.begin(), front.end());
    return Value::UInt(static_cast<uint32_t>(v->elements.size()));
}

Value InsertAt(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    CheckFixed(m, v);
    // The position comes from RelativeIndex over the current length before the coerced value is
    // inserted there.
    double i = RelativeIndex(ToInteger(m, args[0]), double(v->elements.size()));
    v->elements.insert(v->elements.begin() + static_cast<ptrdiff_t>(i), v->Coerce(m, args[1]));
    return Value();
}

Value RemoveAt(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    CheckFixed(m, v);
    double d = ToInteger(m, args[0]);
    // A negative position counts from the back: with 5 elements, -1 becomes 4.
    if (d < 0) d += double(v->elements.size());
    if (d < 0 || d >= double(v->elements.size()))
        m.Throw(ErrorType::RangeError, 1125, {NumberToText(m.ToNumber(args[0])), IntToText(v->elements.size())});
    Value r = v->elements[static_cast<size_t>(d)];
    v->elements.erase(v->elements.begin() + static_cast<ptrdiff_t>(d));
    return r;
}

// Makes a fresh instance of v's class and installs elements directly, with no coercion, so callers
// must pass values that already fit the element type.
Value NewLike(Machine& m, VectorObject* v, std::vector<Value> elements) {
    Value made = m.Construct(Value::Obj(v->classObject()), Args());
    Self(m, made)->elements = std::move(elements);
    return made;
}

Value Concat(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    // The result starts as a copy of this vector; self is never modified.
    std::vector<Value> out = v->elements;
    // Movies up to version 10 saw the arguments appended last to first, as that player did.
    std::vector<Value> sources(args.begin(), args.end());
    // For example, a.concat(b, c) yields a, c, b in such movies.
    if (m.swfVersion <= 10) std::reverse(sources.begin(), sources.end());
    for (const Value& a : sources) {
        auto* other = a.IsObject() ? dynamic_cast<VectorObject*>(a.AsObject()) : nullptr;
        // The reference player keeps int, uint and Number vectors apart from the object
        // vectors: an argument must be of the same kind; object elements are coerced one by one.
        auto kind = [](const VectorObject* x) {
            // int, uint and Number are each a kind of their own; every other element type shares
            // one kind. So Vector.<int> cannot take a Vector.<uint>, but Vector.<String> can take
            // a Vector.<Object>, whose elements must then coerce.
            switch (x->builtin) {
            case BuiltinType::Int: case BuiltinType::UInt: case BuiltinType::Number: return x->builtin;
            default: return BuiltinType::Any;
            }
        };
        // An argument that is not a vector, or is a vector of the other kind, throws a TypeError.
        if (!other || kind(other) != kind(v)) m.Throw(ErrorType::TypeError, 1034, {m.Describe(a), m.ClassName(v->classObject(), true, true)});
        for (const Value& e : other->elements) out.push_back(v->Coerce(m, e));
    }
    return NewLike(m, v, std::move(out));
}

Value Join(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    // A missing or undefined separator means ",".
    std::u16string sep = args.size() && !args[0].IsUndefined() ? Text(m, args[0]) : u",";
    std::u16string out;
    for (size_t i = 0; i < v->elements.size(); ++i) {
        if (i) out += sep;
        out += m.ToString(v->elements[i])->text();
        // The string length limit is checked after each element, so an oversized join throws
        // before finishing.
        if (out.size() > m.limits().stringLength) m.Throw(ErrorType::Error, 1000);
    }
    return Str(m, std::move(out));
}

// toString and toLocaleString both join with the default separator.
Value ToStringMethod(Machine& m, const Value& self, Args) { return Join(m, self, Args()); }

Value IndexOf(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    // The search starts at the position RelativeIndex gives for the second argument and compares
    // with strict equality.
    double from = RelativeIndex(ToInteger(m, args[1]), double(v->elements.size()));
    for (size_t i = static_cast<size_t>(from); i < v->elements.size(); ++i)
        if (m.StrictEquals(v->elements[i], args[0])) return Value::Int(static_cast<int32_t>(i));
    return Value::Int(-1);
}

Value LastIndexOf(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    double n = double(v->elements.size());
    // The search runs backwards from the last element by default.
    double from = args.size() > 1 ? ToInteger(m, args[1]) : n - 1;
    if (from < 0) from += n;
    // A negative start counts from the back and a large one is cut to the last element. With 5
    // elements, -2 starts at 3 and 10 starts at 4; -7 stays negative, so nothing is searched and
    // -1 results.
    from = std::min(from, n - 1);
    for (int64_t i = static_cast<int64_t>(from); i >= 0; --i)
        if (m.StrictEquals(v->elements[static_cast<size_t>(i)], args[0])) return Value::Int(static_cast<int32_t>(i));
    return Value::Int(-1);
}

Value Slice(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    double n = double(v->elements.size());
    double start = RelativeIndex(ToInteger(m, args[0]), n);
    // A missing or undefined end means the length; an end at or before start gives an empty vector
    // of the same class.
    double end = args.size() > 1 && !args[1].IsUndefined() ? RelativeIndex(ToInteger(m, args[1]), n) : n;
    std::vector<Value> out;
    for (double k = start; k < end; ++k) out.push_back(v->elements[static_cast<size_t>(k)]);
    return NewLike(m, v, std::move(out));
}

Value Splice(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    double n = double(v->elements.size());
    size_t start = static_cast<size_t>(RelativeIndex(ToInteger(m, args[0]), n));
    // Without a count, everything from start to the end is removed.
    double dc = args.size() > 1 ? ToInteger(m, args[1]) : n - double(start);
    // A negative count reads as an end counted from the back: splice(2, -3) of six
    // elements removes the one at 2.
    if (dc < 0) dc = n + dc - double(start);
    // The count is kept within what remains after start: with 6 elements, splice(2, 10) removes 4.
    size_t count = static_cast<size_t>(std::clamp(dc, 0.0, n - double(start)));
    Args items = args.From(2);
    // The reference player never checks a fixed vector here: splice changes its length.
    std::vector<Value> removed(v->elements.begin() + static_cast<ptrdiff_t>(start),
                               v->elements.begin() + static_cast<ptrdiff_t>(start + count));
    v->elements.erase(v->elements.begin() + static_cast<ptrdiff_t>(start),
                      v->elements.begin() + static_cast<ptrdiff_t>(start + count));
    std::vector<Value> add;
    // Items are coerced after the removal, so a failing coercion leaves the elements already
    // removed.
    for (const Value& a : items) add.push_back(v->Coerce(m, a));
    v->elements.insert(v->elements.begin() + static_cast<ptrdiff_t>(start), add.begin(), add.end());
    return NewLike(m, v, std::move(removed));
}

Value Reverse(Machine& m, const Value& self, Args) {
    VectorObject* v = Self(m, self);
    std::reverse(v->elements.begin(), v->elements.end());
    // Reverses in place and returns the same vector.
    return self;
}

Value Sort(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    // The argument is either a comparison function or a number of option bits.
    const Value& f = args[0];
    uint32_t options = 0;
    if (f.IsNumber()) options = m.ToUint32(f);
    // Sorting is numeric when option bit 16 is set, or when a numeric vector is sorted with
    // neither a function nor an options number. A numeric vector given options without bit 16
    // sorts as text.
    bool numeric = (options & 16) || (!f.IsObject() && (v->builtin == BuiltinType::Int || v->builtin == BuiltinType::UInt ||
                                                        v->builtin == BuiltinType::Number) && !f.IsNumber());
    // A copy is sorted and then assigned back, so the vector itself is unchanged while the
    // comparison function runs.
    std::vector<Value> e = v->elements;
    std::stable_sort(e.begin(), e.end(), [&](const Value& a, const Value& b) {
        int c;
        if (f.IsObject()) {
            Value pair[2] = {a, b};
            // The function is called with null as this, and only the sign of its result is used.
            double r = m.ToNumber(m.Call(f, Value::Null(), Args(pair, 2)));
            c = r < 0 ? -1 : r > 0 ? 1 : 0;
        } else if (numeric) {
            double x = m.ToNumber(a), y = m.ToNumber(b);
            c = x < y ? -1 : x > y ? 1 : 0;
        } else {
            std::u16string x = m.ToString(a)->text(), y = m.ToString(b)->text();
            if (options & 1) {
                // Option bit 1 folds only ASCII capitals to lower case.
                for (char16_t& ch : x) ch = ch >= u'A' && ch <= u'Z' ? ch + 32 : ch;
                for (char16_t& ch : y) ch = ch >= u'A' && ch <= u'Z' ? ch + 32 : ch;
            }
            // Text is compared by UTF-16 code units.
            int k = x.compare(y);
            c = k < 0 ? -1 : k > 0 ? 1 : 0;
        }
        // Option bit 2 reverses the order; stable_sort keeps equal elements in their original
        // order.
        if (options & 2) c = -c;
        return c < 0;
    });
    v->elements = std::move(e);
    return self;
}

enum class Iteration { Every, Some, ForEach, Map, Filter };

template <Iteration K>
Value Iterate(Machine& m, const Value& self, Args args) {
    VectorObject* v = Self(m, self);
    const Value& f = args[0];
    std::vector<Value> out;
    // A null callback is never called: map still gives one (default) element per element.
    if (f.IsNullish()) {
        if (K == Iteration::Map)
            for (size_t i = 0; i < v->elements.size(); ++i) out.push_back(v->Coerce(m, Value()));
        if (K == Iteration::Map || K == Iteration::Filter) return NewLike(m, v, std::move(out));
        // With no callback, every answers true, some answers false and forEach undefined.
        return K == Iteration::ForEach ? Value() : Value::Bool(K == Iteration::Every);
    }
    // Any other non-callable value throws a TypeError naming Function.
    if (!f.IsObject() || !f.AsObject()->IsCallable()) m.Throw(ErrorType::TypeError, 1034, {m.Describe(f), u"Function"});
    Value thisObject = args.size() > 1 ? args[1] : Value::Null();
    // The size is re-read on each pass, so a callback that changes the vector's length changes how
    // far the loop goes.
    for (size_t i = 0; i < v->elements.size(); ++i) {
        Value e = v->elements[i];
        // The callback gets the element, its index and the vector, with thisObject as this, which
        // defaults to null.
        Value r = CallBack(m, f, thisObject, e, static_cast<uint32_t>(i), self);
        switch (K) {
        case Iteration::Every:
            // every stops at the first falsy result, and some stops at the first truthy one.
            if (!Machine::ToBoolean(r)) return Value::Bool(false);
            break;
        case Iteration::Some:
            if (Machine::ToBoolean(r)) return Value::Bool(true);
            break;
        case Iteration::ForEach: break;
        // Map results are coerced to the element type; filter keeps the original elements.
        case Iteration::Map: out.push_back(v->Coerce(m, r)); break;
        case Iteration::Filter:
            if (Machine::ToBoolean(r)) out.push_back(e);
            break;
        }
    }
    if (K == Iteration::Every) return Value::Bool(true);
    if (K == Iteration::Some) return Value::Bool(false);
    if (K == Iteration::ForEach) return Value();
    return NewLike(m, v, std::move(out));
}

// Each specialised class is given this same member table; the five iteration entries are one
// template instantiated per kind.
std::vector<NativeMember> Members() {
    return {
        Getter("length", GetLength),
        Setter("length", SetLength),
        Getter("fixed", GetFixed),
        Setter("fixed", SetFixed),
        Method("push", Push, 0, kAS3 | kProto),
        Method("pop", Pop, 0, kAS3 | kProto),
        Method("shift", Shift, 0, kAS3 | kProto),
        Method("unshift", Unshift, 0, kAS3 | kProto),
        Method("insertAt", InsertAt, 2, kAS3 | kProto),
        Method("removeAt", RemoveAt, 1, kAS3 | kProto),
        Method("concat", Concat, 0, kAS3 | kProto),
        Method("join", Join, 1, kAS3 | kProto),
        Method("toString", ToStringMethod, 0, kAS3 | kProto),
        Method("toLocaleString", ToStringMethod, 0, kAS3 | kProto),
        Method("indexOf", IndexOf, 2, kAS3 | kProto),
        Method("lastIndexOf", LastIndexOf, 2, kAS3 | kProto),
        Method("slice", Slice, 2, kAS3 | kProto),
        Method("splice", Splice, 2, kAS3 | kProto),
        Method("reverse", Reverse, 0, kAS3 | kProto),
        Method("sort", Sort, 1, kAS3 | kProto),
        Required(Method("every", Iterate<Iteration::Every>, 2, kAS3 | kProto), 1),
        Required(Method("some", Iterate<Iteration::Some>, 2, kAS3 | kProto), 1),
        Required(Method("forEach", Iterate<Iteration::ForEach>, 2, kAS3 | kProto), 1),
        Required(Method("map", Iterate<Iteration::Map>, 2, kAS3 | kProto), 1),
        Required(Method("filter", Iterate<Iteration::Filter>, 2, kAS3 | kProto), 1),
    };
}

// The class of vectors of one element type.
Ref<ClassObject> Apply(Machine& m, ClassObject& generic, ClassObject* param) {
    (void)generic;
    const char* special = nullptr;
    // int, uint and Number map to their own prebuilt classes.
    switch (m.BuiltinOf(param)) {
    case BuiltinType::Int: special = "__AS3__.vec::Vector$int"; break;
    case BuiltinType::UInt: special = "__AS3__.vec::Vector$uint"; break;
    case BuiltinType::Number: special = "__AS3__.vec::Vector$double"; break;
    default: break;
    }
    if (special) return m.FindClass(std::string_view(special));
    ClassObject* any = m.FindClass(std::string_view("__AS3__.vec::Vector$object"));
    // A null parameter is *, which is the object vector class itself.
    if (!param) return any;
    // Vector.<T> for a class T: Vector.<*>'s methods, T's name, T's coercion.
    Traits* it = m.NewTraits();
    // The instance traits inherit Vector.<*>'s, so methods, layout and allocation are shared, and
    // only the name and typeParam differ.
    it->Inherit(any->instanceTraits());
    it->name = m.NewString(u"Vector.<" + m.ClassName(param, true) + u">");
    it->ns = any->instanceTraits()->ns;
    // Vector.<T> classes are not final.
    it->isFinal = false;
    Traits* ct = m.NewTraits();
    // The class side derives from Class and is dynamic; native and allocate are cleared on it.
    ct->Inherit(m.classClass()->instanceTraits());
    ct->isClassTraits = true;
    ct->dynamic = true;
    ct->name = it->name;
    ct->ns = it->ns;
    ct->native = nullptr;
    ct->allocate = nullptr;
    // The new class has Vector.<*> as its base, so instances test as Vector.<*> too.
    Ref<ClassObject> c(new ClassObject(m, ct, it, any));
    // Owner links can only be set once the class exists.
    it->owner = c.get();
    ct->owner = c.get();
    c->SetProto(m.classClass()->prototype());
    // The prototype is the one Vector.<*> uses, so prototype methods added there are seen by every
    // such class.
    c->SetPrototype(any->prototype());
    c->init = any->init;
    // Copying init and native reuses Vector.<*>'s construct and call hooks for the new class.
    c->native = any->native;
    // VectorObject's constructor reads typeParam, which is what makes elements coerce to T.
    c->typeParam = param;
    c->SetScope(any->scope());
    return c;
}

// Marks the class as generic.
void SetupGeneric(Machine&, ClassObject& cls) { cls.isGeneric = true; }

template <int K>
void SetupSpecial(Machine& m, ClassObject& cls) {
    // K is 0 for *, leaving typeParam unset, and 1 to 3 for int, uint and Number, matching the
    // kNames order.
    if (K == 1) cls.typeParam = m.intClass();
    if (K == 2) cls.typeParam = m.uintClass();
    if (K == 3) cls.typeParam = m.numberClass();
    // The instances' class name reads as the application, not the specialisation.
    static const char16_t* kNames[] = {u"Vector.<*>", u"Vector.<int>", u"Vector.<uint>", u"Vector.<Number>"};
    cls.instanceTraits()->name = m.NewString(kNames[K]);
}

template <int K>
NativeClass Special(const char* qname) {
    NativeClass c;
    c.qname = qname;
    // The object specialisation stays non-final because Apply derives the Vector.<T> classes from
    // it; the numeric ones are final.
    c.flags = K == 0 ? 0 : kFinal;
    c.alloc = Allocate;
    c.construct = Construct;
    c.call = CallVector;
    c.members = Members();
    c.setup = SetupSpecial<K>;
    return c;
}

}  // namespace

// Registers the generic class and the four specialisations under the qualified names Apply looks
// up.
AVM2_NATIVES(vector_class) {
    NativeClass g;
    g.qname = "__AS3__.vec::Vector";
    g.flags = kFinal;
    g.apply = Apply;
    g.setup = SetupGeneric;
    registry.Add(std::move(g));
    registry.Add(Special<0>("__AS3__.vec::Vector$object"));
    registry.Add(Special<1>("__AS3__.vec::Vector$int"));
    registry.Add(Special<2>("__AS3__.vec::Vector$uint"));
    registry.Add(Special<3>("__AS3__.vec::Vector$double"));
}

}  // namespace flash::avm2
