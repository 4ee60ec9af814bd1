#pragma once
// A value of the machine: undefined, null, a Boolean, a number (kept as an int while it
// is one, which is how the machine keeps int and uint values), a String or an object.
// Namespaces, functions and classes are objects.
#include <cmath>
#include <cstdint>
#include <utility>

#include "flash/avm2/vm/string.h"

namespace flash::avm2 {

class Object;

class Value {
public:
    enum class Kind : uint8_t { Undefined, Null, Boolean, Int, Number, String, Object };

    Value() = default;
    Value(const Value& o) : kind_(o.kind_), u_(o.u_) { Retain(); }
    Value(Value&& o) noexcept : kind_(o.kind_), u_(o.u_) { o.kind_ = Kind::Undefined; }
    ~Value() { Drop(); }
    Value& operator=(const Value& o) {
        if (this != &o) {
            Value tmp(o);
            Swap(tmp);
        }
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        Value tmp(std::move(o));
        Swap(tmp);
        return *this;
    }
    void Swap(Value& o) noexcept {
        std::swap(kind_, o.kind_);
        std::swap(u_, o.u_);
    }

    static Value Undefined() { return Value(); }
    static Value Null() {
        Value v;
        v.kind_ = Kind::Null;
        return v;
    }
    static Value Bool(bool b) {
        Value v;
        v.kind_ = Kind::Boolean;
        v.u_.b = b;
        return v;
    }
    static Value Int(int32_t i) {
        Value v;
        v.kind_ = Kind::Int;
        v.u_.i = i;
        return v;
    }
    static Value UInt(uint32_t u) { return u <= 0x7FFFFFFF ? Int(static_cast<int32_t>(u)) : Number(u); }
    // Integral values in the int range are kept as ints (but not -0).
    static Value Number(double d) {
        Value v;
        if (d >= -2147483648.0 && d <= 2147483647.0) {
            int32_t i = static_cast<int32_t>(d);
            if (i == d && (i != 0 || !std::signbit(d))) {
                v.kind_ = Kind::Int;
                v.u_.i = i;
                return v;
            }
        }
        v.kind_ = Kind::Number;
        v.u_.d = d;
        return v;
    }
    static Value Str(String* s) {
        if (!s) return Null();
        Value v;
        v.kind_ = Kind::String;
        v.u_.s = s;
        s->AddRef();
        return v;
    }
    static Value Str(const StringRef& s) { return Str(s.get()); }
    static Value Obj(Object* o);
    template <typename T>
    static Value Obj(const Ref<T>& o) { return Obj(static_cast<Object*>(o.get())); }

    Kind kind() const { return kind_; }
    bool IsUndefined() const { return kind_ == Kind::Undefined; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsNullish() const { return kind_ <= Kind::Null; }
    bool IsBool() const { return kind_ == Kind::Boolean; }
    bool IsInt() const { return kind_ == Kind::Int; }
    bool IsNumber() const { return kind_ == Kind::Int || kind_ == Kind::Number; }
    bool IsDouble() const { return kind_ == Kind::Number; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsObject() const { return kind_ == Kind::Object; }

    bool AsBool() const { return u_.b; }
    int32_t AsInt() const { return u_.i; }
    // The number of an Int or Number value.
    double AsNumber() const { return kind_ == Kind::Int ? u_.i : u_.d; }
    String* AsString() const { return u_.s; }
    Object* AsObject() const;  // in object.h

    // Identity of the referenced thing for objects and strings (not content).
    bool SameRef(const Value& o) const { return kind_ == o.kind_ && u_.c == o.u_.c; }

private:
    void Retain() const {
        if (kind_ == Kind::String) u_.s->AddRef();
        else if (kind_ == Kind::Object) u_.c->AddRef();
    }
    void Drop() {
        if (kind_ == Kind::String) u_.s->Release();
        else if (kind_ == Kind::Object) u_.c->Release();
        kind_ = Kind::Undefined;
    }

    Kind kind_ = Kind::Undefined;
    union U {
        bool b;
        int32_t i;
        double d;
        String* s;
        Cell* c;  // an Object
    } u_{};
};

}  // namespace flash::avm2
