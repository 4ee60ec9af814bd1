// Pixel Bender shaders seen from ActionScript 3: what ShaderData shows of a kernel, a
// ShaderJob run into a BitmapData, the errors bad bytecode and bad values give, and a
// ByteArray class linked to embedded binary data.
#include <gtest/gtest.h>

#include "flash/avm2/as3_movie.h"
#include "support/shader_kernel.h"

namespace {

using namespace as3test;
using shadertest::Kernel;
using flash::ShaderType;

// Combined with a register number when the int parameter "flags" is declared.
constexpr uint16_t I = 0x8000;

// tint: dst = (amount, coord.x / 4, 0, 1), with an int parameter and an input it never reads.
Kernel Tint() {
    Kernel k;
    // The header record ends with the kernel name, which ShaderData shows as its name "tint".
    k.U8(0xA5).U8(1).U8(0).U8(0).U8(0).Name("tint");
    // A string metadata record, vendor = "v", which ShaderData exposes as its vendor property.
    k.U8(0xA0).U8(uint8_t(ShaderType::String)).Text("vendor").Text("v");
    k.Param(1, ShaderType::Float2, 0, 0xC, "_OutCoord");
    k.Param(2, ShaderType::Float4, 1, 0xF, "dst");
    k.Param(1, ShaderType::Float, 0, 0x2, "amount");
    // A float metadata record placed after "amount" attaches to that parameter, so amount.value
    // reads 0.5.
    k.U8(0xA2).U8(uint8_t(ShaderType::Float)).Text("defaultValue").FloatBe(0.5f);
    k.U8(0xA2).U8(uint8_t(ShaderType::Float)).Text("minValue").FloatBe(0);
    k.Param(1, ShaderType::Int, I | 1, 0x8, "flags");
    // A four-channel input named "src". The instructions never sample it, but it still appears in
    // ShaderData with channels 4.
    k.Texture(0, 4, "src");
    k.Op(0x1D, 1, 0x80, 0, 0x80);  // dst.r = amount
    // Loads the constant 4 into register 2 so that the division two lines below has a divisor.
    k.Load(2, 0x80, 4);
    k.Op(0x1D, 1, 0x40, 0, 0x00);  // dst.g = coord.x
    k.Op(0x05, 1, 0x40, 2, 0x00);  // dst.g /= 4
    // Fills the last two channels of dst with 0 and 1.
    k.Load(1, 0x20, 0).Load(1, 0x10, 1);
    return k;
}

// local1 = a ByteArray holding the bytes.
void ByteArrayOf(As3Movie& a, Code& c, const std::vector<uint8_t>& bytes) {
    New(a, c, "flash.utils", "ByteArray", {});
    c.Op(kSetLocal1);
    uint32_t writeByte = a.b.QName("writeByte");
    // Bytes above 127 are pushed as negative int8 values. writeByte keeps only the low 8 bits, so,
    // for example, 0xA5 goes in as -91 and is stored as 0xA5 again.
    for (uint8_t v : bytes) c.Op(kGetLocal1).PushByte(int8_t(v)).Op(kCallPropVoid, writeByte, 1);
}

// local2 = new Shader(local1).
void ShaderOf(As3Movie& a, Code& c) {
    uint32_t shader = a.b.QName("Shader", a.b.PackageNs("flash.display"));
    c.Op(kFindPropStrict, shader).Op(kGetLocal1).Op(kConstructProp, shader, 1).Op(kSetLocal2);
}

// local2.data.<parameter>.<property> pushed.
void DataOf(As3Movie& a, Code& c, const std::string& parameter, const std::string& property = "") {
    c.Op(kGetLocal2).Op(kGetProperty, a.b.QName("data")).Op(kGetProperty, a.b.QName(parameter));
    // With no property given, the parameter object itself is left on the stack.
    if (!property.empty()) c.Op(kGetProperty, a.b.QName(property));
}

TEST(Avm2Shaders, ShaderDataShowsTheKernelsRecords) {
    As3Movie a;
    Code& c = a.ctor;
    ByteArrayOf(a, c, Tint().b);
    ShaderOf(a, c);
    const std::pair<const char*, const char*> shown[] = {
        {"name", ""}, {"vendor", ""}, {"amount", "type"}, {"amount", "value"}, {"amount", "minValue"},
        {"amount", "index"}, {"flags", "type"}, {"flags", "index"}, {"src", "channels"}, {"src", "input"},
        {"_OutCoord", ""}, {"dst", ""},
    };
    for (const auto& [parameter, property] : shown) a.Trace(c, [&](Code& x) { DataOf(a, x, parameter, property); });
    // Each line of expected output answers one pair in "shown", in order. The output parameter dst
    // and _OutCoord are not on data, so both read undefined, and src.input reads null until an
    // input is set.
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "tint\nv\nfloat\n0.5\n0\n0\nint\n1\n4\nnull\nundefined\nundefined\n");
}

TEST(Avm2Shaders, AShaderJobPaintsABitmapPixelByPixel) {
    // amount = [1]; job = new ShaderJob(shader, new BitmapData(4, 1, false, 0)); start(true)
    As3Movie a;
    Code& c = a.ctor;
    ByteArrayOf(a, c, Tint().b);
    ShaderOf(a, c);
    DataOf(a, c, "amount");
    // amount = [1] makes every red channel full, which is the ff in each pixel below.
    c.PushByte(1).Op(kNewArray, 1).Op(kSetProperty, a.b.QName("value"));
    New(a, c, "flash.display", "BitmapData", {4, 1, 0, 0});
    c.Op(kSetLocal3);
    uint32_t job = a.b.QName("ShaderJob", a.b.PackageNs("flash.display"));
    c.Op(kFindPropStrict, job).Op(kGetLocal2).Op(kGetLocal3).Op(kConstructProp, job, 2);
    // start(true) waits for completion, so the getPixel calls that follow see the painted pixels.
    c.Op(kPushTrue).Op(kCallPropVoid, a.b.QName("start"), 1);
    // Pixel x = 0 samples centre 0.5, so green = 0.125 × 255, about 32 = 0x20. Pixel x = 3 gives
    // 0.875 × 255, about 223 = 0xdf.
    for (int8_t x : {0, 3}) {
        a.Trace(c, [&](Code& t) {
            t.Op(kGetLocal3).PushByte(x).PushByte(0).Op(kCallProperty, a.b.QName("getPixel"), 2);
            t.PushByte(16).Op(kCallProperty, a.b.QName("toString"), 1);
        });
    }
    // Red is the amount; green the pixel centre's x over 4 (0.5 / 4 and 3.5 / 4 of 255).
    EXPECT_EQ(Play(a.Movie({}, 1), 1), "ff2000\nffdf00\n");
}

TEST(Avm2Shaders, BadBytecodeAndBadValuesRaiseTheReferenceErrors) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool badValue;  // set amount to ["x"] and start a job
        const char* error;
    };
    std::vector<uint8_t> cut = Tint().b;
    // Dropping the last three bytes leaves the final instruction incomplete, so reading it hits
    // end of file.
    cut.resize(cut.size() - 3);
    std::vector<uint8_t> unknown = Tint().b;
    // Appends an extra 8-byte instruction whose opcode the kernel reader does not accept.
    unknown.insert(unknown.end(), {0x7E, 0, 0, 0x80, 0, 0, 0, 0});
    const Case cases[] = {
        {"an instruction cut short", cut, false, "Error: Error #2030: End of file was encountered."},
        {"an unknown instruction", unknown, false, "ArgumentError: Error #2004: One of the parameters is invalid."},
        {"no bytes", {}, false, "ArgumentError: Error #2004: One of the parameters is invalid."},
        {"a string where a number belongs", Tint().b, true,
         "ArgumentError: Error #2004: One of the parameters is invalid."},
    };
    // Each case builds its own movie, so a failure in one case cannot affect the output of the
    // next.
    for (const Case& k : cases) {
        As3Movie a;
        Code& c = a.ctor;
        ByteArrayOf(a, c, k.bytes);
        ShaderOf(a, c);
        // "made" is traced only if new Shader succeeded. Bad bytecode throws before this trace,
        // while a bad value throws only when the job starts.
        a.TraceString(c, "made");
        if (k.badValue) {
            DataOf(a, c, "amount");
            c.Op(kPushString, a.b.String("x")).Op(kNewArray, 1).Op(kSetProperty, a.b.QName("value"));
            New(a, c, "flash.display", "BitmapData", {1, 1});
            c.Op(kSetLocal3);
            uint32_t job = a.b.QName("ShaderJob", a.b.PackageNs("flash.display"));
            c.Op(kFindPropStrict, job).Op(kGetLocal2).Op(kGetLocal3).Op(kConstructProp, job, 2);
            c.Op(kPushTrue).Op(kCallPropVoid, a.b.QName("start"), 1);
        }
        std::string out = Play(a.Movie({}, 1), 1);
        // Checks which side of construction the error came from: "made" should appear exactly when
        // the case is a bad value.
        EXPECT_EQ(out.find("made\n") != std::string::npos, k.badValue) << k.what;
        EXPECT_NE(out.find(k.error), std::string::npos) << k.what << ": " << out;
    }
}

TEST(Avm2Shaders, AByteArrayClassLinkedToBinaryDataStartsWithItsBytes) {
    // SymbolClass links ByteArray itself to DefineBinaryData 7: new ByteArray() holds the data.
    As3Movie a;
    Code& c = a.ctor;
    New(a, c, "flash.utils", "ByteArray", {});
    c.Op(kSetLocal1);
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kGetProperty, a.b.QName("length")); });
    a.Trace(c, [&](Code& x) { x.Op(kGetLocal1).Op(kCallProperty, a.b.QName("readUnsignedByte"), 0); });
    // Tag 87 holds character id 7 as two little-endian bytes, four reserved zero bytes and then
    // the data 0xA5, 1, 2, so length traces 3 and the first byte reads 0xA5 = 165.
    Tag binary{87, {7, 0, 0, 0, 0, 0, 0xA5, 1, 2}};
    EXPECT_EQ(Play(a.Movie({binary, abctest::SymbolClassTag({{7, "flash.utils.ByteArray"}})}, 1), 1), "3\n165\n");
}

}  // namespace
