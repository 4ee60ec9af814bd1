#pragma once
// Classes of named string constants (GradientType.LINEAR, Context3DBlendFactor.ONE ...).
#include <algorithm>
#include <cstddef>
#include <vector>

#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

// A string literal as a template argument, so each constant has its own value function.
template <size_t N>
struct Literal {
    constexpr Literal(const char (&s)[N]) { std::copy_n(s, N, text); }
    char text[N];
};

template <Literal S>
Value Text(Machine& m) {
    return lib::Ascii(m, S.text);
}

template <Literal Name, Literal Val>
NativeMember Const() {
    return Constant(Name.text, Text<Val>);
}

template <uint32_t N>
Value UIntValue(Machine&) {
    return Value::UInt(N);
}

// A uint constant, typed so for reflection.
template <Literal Name, uint32_t N>
NativeMember UIntConst() {
    return Returns(Constant(Name.text, UIntValue<N>), "uint");
}

// A final class holding only the given constants.
inline NativeClass Constants(const char* qname, std::vector<NativeMember> members) {
    NativeClass c;
    c.qname = qname;
    c.flags = kFinal;
    c.members = std::move(members);
    return c;
}

}  // namespace flash::avm2
