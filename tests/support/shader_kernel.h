/*
 * Writes Pixel Bender kernel bytes for tests. A Kernel appends to its byte vector through chained
 * methods that each return the kernel, so records appear exactly in call order and nothing is
 * patched later. 16-bit fields go low byte first, while the 32-bit constants of Load and LoadInt
 * and FloatBe go most significant byte first.
 */
#pragma once
// Pixel Bender kernels written record by record, for tests.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "flash/render/shader_program.h"

namespace shadertest {

using flash::ShaderType;

// A kernel being written.
struct Kernel {
    // The bytes written so far, in call order.
    std::vector<uint8_t> b;

    Kernel& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Low byte first: 0x1234 becomes 34 12.
    Kernel& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    // Zero-terminated, unlike Name, which carries a length instead.
    Kernel& Text(const std::string& s) {
        for (char c : s) U8(uint8_t(c));
        return U8(0);
    }
    Kernel& FloatBe(float f) {
        // bit_cast keeps the IEEE bits, written high byte first: 1.0f becomes 3F 80 00 00.
        uint32_t v = std::bit_cast<uint32_t>(f);
        return U8(uint8_t(v >> 24)).U8(uint8_t(v >> 16)).U8(uint8_t(v >> 8)).U8(uint8_t(v));
    }
    Kernel& Name(const std::string& s) {
        // Tag 0xA4, then a 16-bit length and the characters with no terminator.
        U8(0xA4).U16(uint16_t(s.size()));
        for (char c : s) U8(uint8_t(c));
        return *this;
    }
    Kernel& Param(uint8_t qualifier, ShaderType type, uint16_t reg, uint8_t mask, const std::string& name) {
        return U8(0xA1).U8(qualifier).U8(uint8_t(type)).U16(reg).U8(mask).Text(name);
    }
    Kernel& Texture(uint8_t index, uint8_t channels, const std::string& name) {
        return U8(0xA3).U8(index).U8(channels).Text(name);
    }
    // An instruction of eight bytes: dst, write mask with source size, src with swizzle.
    Kernel& Op(uint8_t code, uint16_t dst, uint8_t mask, uint16_t src, uint8_t swizzle, uint8_t extra = 0) {
        return U8(code).U16(dst).U8(mask).U16(src).U8(swizzle).U8(extra);
    }
    // Opcode 0x32 with the 32-bit constant after dst and mask; Load and LoadInt share it and
    // differ only in the bits. LoadInt(-1) writes FF FF FF FF.
    Kernel& Load(uint16_t dst, uint8_t mask, float v) { return U8(0x32).U16(dst).U8(mask).FloatBe(v); }
    Kernel& LoadInt(uint16_t dst, uint8_t mask, int32_t v) {
        uint32_t u = uint32_t(v);
        return U8(0x32).U16(dst).U8(mask).U8(uint8_t(u >> 24)).U8(uint8_t(u >> 16)).U8(uint8_t(u >> 8)).U8(uint8_t(u));
    }
    Kernel& Select(uint16_t dst, uint8_t mask, uint16_t cond, uint8_t condSwizzle, uint16_t a, uint8_t aSwizzle,
                   uint16_t b2, uint8_t bSwizzle) {
        // Sixteen bytes: the usual eight with the condition as source, then a and b, each as
        // register, swizzle and a zero byte.
        Op(0x33, dst, mask, cond, condSwizzle);
        return U16(a).U8(aSwizzle).U8(0).U16(b2).U8(bSwizzle).U8(0);
    }
};

}  // namespace shadertest
