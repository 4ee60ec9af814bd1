// Pixel Bender kernels: reading and checking the bytecode, and running it per pixel.
// Kernels are written as bytes here, record by record.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "flash/render/bitmap_filters.h"
#include "flash/render/shader_drawing.h"
#include "flash/render/shader_program.h"
#include "support/shader_kernel.h"

namespace flash {
namespace {

using shadertest::Kernel;

// OR'd into a register number to pick the int bank, so I | 1 is i1 where a plain 1 is f1; the
// rejected cases below show that the condition of an if or select must carry it.
constexpr uint16_t I = 0x8000;  // int register bit
constexpr uint8_t XYZW = 0x1B;  // identity swizzle

// The usual head: version, name, a float4 output in f0.
Kernel Head() {
    Kernel k;
    k.U8(0xA5).U8(1).U8(0).U8(0).U8(0).Name("k");
    // Every kernel built on Head has its output as parameter 0 in f0, so tests that add parameters
    // feed them through ShaderInputs::values from index 1, leaving entry 0 empty.
    k.Param(2, ShaderType::Float4, 0, 0xF, "dst");
    return k;
}

// Reading and running use EXPECT rather than ASSERT, so a failure is reported and a short or empty
// vector can still come back; callers ASSERT the size before indexing. By default it runs one
// pixel with no inputs. RunShader fills channels, but it is not returned; tests that need it call
// RunShader themselves.
std::vector<float> RunKernel(const Kernel& k, int w = 1, int h = 1, ShaderInputs in = {}) {
    ShaderProgram p;
    EXPECT_EQ(ReadShaderProgram(k.b, p), ShaderReadResult::Ok);
    std::vector<float> out;
    int channels = 0;
    EXPECT_TRUE(RunShader(p, in, w, h, out, channels));
    return out;
}

TEST(ShaderProgram, ReadsRecordsWithTheirMetadata) {
    Kernel k = Head();
    // Metadata records ahead of any parameter belong to the program itself, so these two become
    // p.metadata[0] and [1] in this order.
    k.U8(0xA0).U8(uint8_t(ShaderType::String)).Text("vendor").Text("Someone");
    k.U8(0xA0).U8(uint8_t(ShaderType::Int)).Text("version").U16(2);
    k.Param(1, ShaderType::Float2, 1, 0xC, "center");
    // Parameter metadata attaches to the parameter just declared, here center, so it lands in
    // parameters[1].metadata rather than p.metadata; the same record with no parameter before it
    // is rejected below.
    k.U8(0xA2).U8(uint8_t(ShaderType::Float2)).Text("defaultValue").FloatBe(256).FloatBe(-0.5f);
    // A Bool parameter held in an int register.
    k.Param(1, ShaderType::Bool, I | 1, 0x4, "flag");
    k.Texture(0, 3, "src");
    ShaderProgram p;
    ASSERT_EQ(ReadShaderProgram(k.b, p), ShaderReadResult::Ok);
    EXPECT_EQ(p.version, 1u);
    EXPECT_EQ(p.name, "k");
    ASSERT_EQ(p.metadata.size(), 2u);
    EXPECT_EQ(p.metadata[0].text, "Someone");
    EXPECT_EQ(p.metadata[1].numbers, std::vector<double>{2});  // ints are little-endian
    ASSERT_EQ(p.parameters.size(), 3u);
    EXPECT_TRUE(p.parameters[0].output);
    EXPECT_EQ(p.parameters[1].name, "center");
    ASSERT_EQ(p.parameters[1].metadata.size(), 1u);
    EXPECT_EQ(p.parameters[1].metadata[0].numbers, (std::vector<double>{256, -0.5}));  // floats big-endian
    EXPECT_EQ(p.parameters[2].type, ShaderType::Bool);
    ASSERT_EQ(p.textures.size(), 1u);
    EXPECT_EQ(p.textures[0].channels, 3);
    EXPECT_STREQ(ShaderTypeName(ShaderType::Float3x3), "matrix3x3");
    // With a single output parameter, Output() points at that element inside parameters.
    EXPECT_EQ(p.Output(), &p.parameters[0]);
}

TEST(ShaderProgram, RefusesBadBytecodeAsTheReferencePlayerDoes) {
    struct Case {
        const char* what;
        Kernel kernel;
        ShaderReadResult want;
    };
    // Each case starts from a valid Head, so only the bytes f appends can make the read fail.
    auto with = [](auto f) {
        Kernel k = Head();
        f(k);
        return k;
    };
    // Running out of bytes partway through a record gives EndOfFile, while an empty stream, an
    // unknown instruction or metadata type, or a broken structure gives Invalid.
    const Case cases[] = {
        {"no bytes at all", Kernel{}, ShaderReadResult::Invalid},
        {"a lone instruction byte", Kernel{{0x00}}, ShaderReadResult::EndOfFile},
        {"a name cut short", Kernel{{0xA4, 5, 0, 'a'}}, ShaderReadResult::EndOfFile},
        {"a constant cut short", with([](Kernel& k) { k.U8(0x32).U16(0).U8(0x10).U8(0x3F).U8(0x80); }),
         ShaderReadResult::EndOfFile},
        {"a name without its end", with([](Kernel& k) { k.U8(0xA3).U8(0).U8(4).U8('s'); }),
         ShaderReadResult::EndOfFile},
        {"an unknown instruction", with([](Kernel& k) { k.Op(0x7F, 0, 0x80, 0, 0); }), ShaderReadResult::Invalid},
        {"an unknown metadata type", with([](Kernel& k) { k.U8(0xA0).U8(40).Text("x"); }),
         ShaderReadResult::Invalid},
        {"parameter metadata before any parameter", Kernel{{0xA2, 1, 'x', 0, 0, 0, 0, 0}},
         ShaderReadResult::Invalid},
        {"if on a float register", with([](Kernel& k) { k.Op(0x34, 0, 0, 1, 0).Op(0x36, 0, 0, 0, 0); }),
         ShaderReadResult::Invalid},
        {"an if never ended", with([](Kernel& k) { k.Op(0x34, 0, 0, I | 1, 0); }), ShaderReadResult::Invalid},
        {"an end without if", with([](Kernel& k) { k.Op(0x36, 0, 0, 0, 0); }), ShaderReadResult::Invalid},
        {"two elses", with([](Kernel& k) {
             k.Op(0x34, 0, 0, I | 1, 0).Op(0x35, 0, 0, 0, 0).Op(0x35, 0, 0, 0, 0).Op(0x36, 0, 0, 0, 0);
         }),
         ShaderReadResult::Invalid},
        {"select choosing ints into a float", with([](Kernel& k) { k.Select(0, 0x80, I | 1, 0, I | 2, 0, I | 2, 0); }),
         ShaderReadResult::Invalid},
        {"select mixing its choices", with([](Kernel& k) { k.Select(I | 3, 0x80, I | 1, 0, I | 2, 0, 2, 0); }),
         ShaderReadResult::Invalid},
        {"select on a float condition", with([](Kernel& k) { k.Select(0, 0x80, 1, 0, 2, 0, 2, 0); }),
         ShaderReadResult::Invalid},
        {"sampling a texture never declared", with([](Kernel& k) { k.Op(0x30, 0, 0xF1, 1, 0x10, 3); }),
         ShaderReadResult::Invalid},
        {"a register far past any kernel's", with([](Kernel& k) { k.Op(0x1D, 0x7000, 0x80, 0, 0); }),
         ShaderReadResult::Invalid},
    };
    // A fresh program per case, so nothing read by one case carries into the next.
    for (const Case& c : cases) {
        ShaderProgram p;
        EXPECT_EQ(ReadShaderProgram(c.kernel.b, p), c.want) << c.what;
    }
    Kernel fine = Head();
    // The first select writes an int from an int condition and int choices; the second writes a
    // float from an int condition and float choices. Each keeps one kind for destination and
    // choices, so both read, unlike the rejected select cases above.
    fine.Select(I | 3, 0x80, I | 1, 0, I | 2, 0, I | 2, 0x40).Select(0, 0x80, I | 1, 0, 2, 0, 2, 0x40);
    ShaderProgram p;
    EXPECT_EQ(ReadShaderProgram(fine.b, p), ShaderReadResult::Ok) << "select of one kind throughout";
}

TEST(ShaderProgram, ArithmeticFollowsMasksAndSwizzles) {
    Kernel k = Head();
    // Trace: f0 = (4, 3, 2, 1); adding f1.xx to y and z gives (4, 4, 3, 1); f2.x = 1, times f1.z
    // gives 3; writing that to f0.w gives (4, 4, 3, 3). Components outside each mask keep their
    // values.
    k.Load(1, 0x80, 1).Load(1, 0x40, 2).Load(1, 0x20, 3).Load(1, 0x10, 4);  // f1 = (1, 2, 3, 4)
    k.Op(0x1D, 0, 0xF3, 1, 0xE4);  // f0 = f1.wzyx
    k.Op(0x01, 0, 0x61, 1, 0x00);          // f0.yz += f1.xx
    k.Op(0x1D, 2, 0x80, 0, 0xC0);          // f2.x = f0.w
    k.Op(0x03, 2, 0x80, 1, 0x80);          // f2.x *= f1.z
    k.Op(0x1D, 0, 0x10, 2, 0x00);          // f0.w = f2.x
    std::vector<float> out = RunKernel(k);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out, (std::vector<float>{4, 4, 3, 3}));
}

TEST(ShaderProgram, ComparisonsFeedSelectAndIf) {
    // Per row: which condition picks red; select takes only 1 as true, if any non-zero.
    Kernel k = Head();
    // value is parameter 1, held in f1, so each run passes it as in.values[1].
    k.Param(1, ShaderType::Float, 1, 0x8, "value");
    k.Load(2, 0x80, 0.5f);
    k.Op(0x2A, 2, 0x80, 1, 0x00);                 // 0.5 < value
    k.Op(0x1D, I | 1, 0x80, I | 0, 0x00);         // i1.x = the truth, left in i0.x
    k.Load(3, 0x80, 1).Load(3, 0x40, 0);
    k.Select(0, 0x80, I | 1, 0x00, 3, 0x00, 3, 0x40);  // red = i1.x == 1 ? 1 : 0
    // Green comes from the if: 0.25 when i1.x is non-zero, 0.75 from the else; alpha is set to 1
    // after the end, on either path.
    k.Op(0x34, 0, 0, I | 1, 0x00);
    k.Load(0, 0x40, 0.25f);
    k.Op(0x35, 0, 0, 0, 0);
    k.Load(0, 0x40, 0.75f);
    k.Op(0x36, 0, 0, 0, 0);
    k.Load(0, 0x10, 1);
    // With value 1.0, 0.5 < 1 holds, giving red 1 and green 0.25; with 0.25 it fails, giving red 0
    // and green 0.75.
    for (auto [value, red, green] : {std::tuple{1.0, 1.0f, 0.25f}, std::tuple{0.25, 0.0f, 0.75f}}) {
        ShaderInputs in;
        in.values = {{}, {value}};
        std::vector<float> out = RunKernel(k, 1, 1, in);
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(out[0], red) << value;
        EXPECT_EQ(out[1], green) << value;
    }
    // A condition of 2: select does not take it as true, if does.
    Kernel two = Head();
    // i1.x = 2, so select falls to f3.y = 0 for red, while the if still runs and sets green to 1.
    two.LoadInt(I | 1, 0x80, 2).Load(3, 0x80, 1).Load(3, 0x40, 0);
    two.Select(0, 0x80, I | 1, 0x00, 3, 0x00, 3, 0x40);
    two.Op(0x34, 0, 0, I | 1, 0x00).Load(0, 0x40, 1).Op(0x36, 0, 0, 0, 0);
    std::vector<float> out = RunKernel(two);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
}

TEST(ShaderProgram, IntParametersAndConversions) {
    Kernel k = Head();
    k.Param(1, ShaderType::Int, I | 1, 0x8, "count");
    // With count passed in as 4, count + 3 = 7 reaches red; int(2.75) truncates to 2, which comes
    // back through the float conversion into green.
    k.LoadInt(I | 2, 0x80, 3);
    k.Op(0x01, I | 1, 0x80, I | 2, 0x00);     // count += 3
    k.Op(0x1F, 0, 0x80, I | 1, 0x00);         // f0.x = float(count)
    k.Load(1, 0x80, 2.75f);
    k.Op(0x1E, I | 3, 0x80, 1, 0x00);         // i3.x = int(2.75)
    k.Op(0x1F, 0, 0x40, I | 3, 0x00);
    ShaderInputs in;
    in.values = {{}, {4}};
    std::vector<float> out = RunKernel(k, 1, 1, in);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 2);
}

TEST(ShaderProgram, SamplesNearestAndLinearAtPixelCentres) {
    // A 2x1 texture, black then white; the kernel reads at its own coordinate shifted.
    Kernel k;
    // No Head here: _OutCoord is parameter 0 in f1, dst parameter 1 in f0, shift parameter 2 in f2
    // and linear parameter 3 in i1, which fixes the layout of in.values below.
    k.Name("s").Param(1, ShaderType::Float2, 1, 0xC, "_OutCoord").Texture(0, 4, "src");
    k.Param(2, ShaderType::Float4, 0, 0xF, "dst");
    k.Param(1, ShaderType::Float, 2, 0x8, "shift");
    k.Op(0x01, 1, 0x80, 2, 0x00);  // x += shift
    k.Param(1, ShaderType::Int, I | 1, 0x8, "linear");
    // When linear is non-zero the first branch samples src at f1.xy into f0; otherwise the else
    // branch does, with the other sample instruction.
    k.Op(0x34, 0, 0, I | 1, 0x00).Op(0x31, 0, 0xF1, 1, 0x10, 0).Op(0x35, 0, 0, 0, 0);
    k.Op(0x30, 0, 0xF1, 1, 0x10, 0).Op(0x36, 0, 0, 0, 0);
    ShaderImage img;
    img.width = 2;
    img.height = 1;
    // Four floats per pixel: pixel 0 is (0, 0, 0, 1), pixel 1 is (1, 1, 1, 1).
    img.pixels = {0, 0, 0, 1, 1, 1, 1, 1};
    struct Case {
        double shift;
        int linear;
        float red;
    };
    // The single output pixel has its centre at x = 0.5. Shift 0.6 reaches 1.1, inside the white
    // pixel. Linear at 1.0 sits halfway between the centres 0.5 and 1.5, giving 0.5, and at 0.75 a
    // quarter of the way, giving 0.25. Shift -1 reaches -0.5, left of the texture, and reads 0.
    for (const Case& c : {Case{0, 0, 0}, Case{0.6, 0, 1}, Case{0.5, 1, 0.5f}, Case{0.25, 1, 0.25f},
                          Case{-1.0, 0, 0}}) {
        ShaderInputs in;
        in.textures = {img};
        in.values = {{}, {}, {c.shift}, {double(c.linear)}};
        std::vector<float> out = RunKernel(k, 1, 1, in);
        ASSERT_EQ(out.size(), 4u);
        EXPECT_FLOAT_EQ(out[0], c.red) << c.shift << " linear " << c.linear;
    }
}

TEST(ShaderProgram, VectorOperationsReadTheWrittenComponents) {
    // distance(f1.yz, f2.xy) lands in f1.y, as compiled kernels expect.
    Kernel k = Head();
    // f1.yz = (3, 4) and f2.xy = (0, 0), so the distance is 5; it is left in f1.y and then copied
    // to f0.x.
    k.Load(1, 0x40, 3).Load(1, 0x20, 4).Load(2, 0x80, 0).Load(2, 0x40, 0);
    k.Op(0x25, 1, 0x61, 2, 0x10);
    k.Op(0x1D, 0, 0x80, 1, 0x40);
    // f3 = (1, 2, 2): its length is 3 and its dot product with itself is 9, which reach f0.y and
    // f0.z.
    k.Load(3, 0x80, 1).Load(3, 0x40, 2).Load(3, 0x20, 2);
    k.Op(0x24, 0, 0x42, 3, XYZW);  // f0.y = length(f3.xyz)
    k.Op(0x26, 3, 0xE2, 3, XYZW);  // f3.x = dot(f3.xyz, f3.xyz)
    k.Op(0x1D, 0, 0x20, 3, 0x00);
    std::vector<float> out = RunKernel(k);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[0], 5);
    EXPECT_FLOAT_EQ(out[1], 3);
    EXPECT_FLOAT_EQ(out[2], 9);
}

TEST(ShaderProgram, OutputIsTheLastOutParameterAtEveryPixel) {
    Kernel k;
    k.Name("o").Param(1, ShaderType::Float2, 1, 0xC, "_OutCoord");
    k.Param(2, ShaderType::Float4, 0, 0xF, "first").Param(2, ShaderType::Float3, 2, 0xE, "last");
    k.Op(0x1D, 2, 0xC1, 1, 0x10).Load(2, 0x20, 1);  // last = (x, y, 1)
    ShaderProgram p;
    ASSERT_EQ(ReadShaderProgram(k.b, p), ShaderReadResult::Ok);
    std::vector<float> out;
    int channels = 0;
    // Two by two pixels, row by row: each pixel writes its own centre and 1 into last, a Float3.
    // That gives three channels and twelve floats; first is never written and is not what comes
    // back.
    ASSERT_TRUE(RunShader(p, {}, 2, 2, out, channels));
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(out, (std::vector<float>{0.5f, 0.5f, 1, 1.5f, 0.5f, 1, 0.5f, 1.5f, 1, 1.5f, 1.5f, 1}));
    // The work estimate is code length plus one, times the pixel count, here 4.
    EXPECT_EQ(ShaderWork(p, 2, 2), 4 * int64_t(p.code.size() + 1));
}

// (background + object) / 2 over two open textures, as a blend shader is written.
std::shared_ptr<ShaderSetup> Average() {
    Kernel k;
    // Here _OutCoord is in f0 and dst in f1. Textures 0 and 1 are sampled at the coordinate into
    // f2 and f3, added, multiplied by f3.x = 0.5 and copied to dst.
    k.Name("avg").Param(1, ShaderType::Float2, 0, 0xC, "_OutCoord").Texture(0, 4, "background");
    k.Texture(1, 4, "foreground").Param(2, ShaderType::Float4, 1, 0xF, "dst");
    k.Op(0x30, 2, 0xF1, 0, 0x10, 0).Op(0x30, 3, 0xF1, 0, 0x10, 1);
    k.Op(0x01, 2, 0xF3, 3, XYZW).Load(3, 0x80, 0.5f).Op(0x03, 2, 0xF3, 3, 0x00).Op(0x1D, 1, 0xF3, 2, XYZW);
    auto setup = std::make_shared<ShaderSetup>();
    auto program = std::make_shared<ShaderProgram>();
    EXPECT_EQ(ReadShaderProgram(k.b, *program), ShaderReadResult::Ok);
    setup->program = program;
    // Both texture slots exist but hold no image; openTextures lists slots 0 and 1 as the ones
    // filled from pictures given at run time, and the filter test narrows this to slot 0.
    setup->inputs.textures.resize(2);
    setup->openTextures = {0, 1};
    return setup;
}

TEST(ShaderDrawing, BlendsTwoPicturesIntoTheFirst) {
    std::vector<uint32_t> below = {0xFF000000, 0xFFFF0000}, over = {0xFFFFFFFF, 0x00000000};
    PixelView b{2, 1, 2, below.data()}, o{2, 1, 2, over.data()};
    // b is both the first input and the destination. Pixel 0, opaque black averaged with opaque
    // white, gives half grey at full alpha. Pixel 1, opaque red averaged with a fully clear pixel,
    // halves every channel, alpha included.
    RunShaderOnPixels(*Average(), {b, o}, b);
    EXPECT_EQ(below[0], 0xFF808080u);
    // Premultiplied throughout: half of opaque red and nothing.
    EXPECT_EQ(below[1], 0x80800000u);
}

TEST(ShaderDrawing, AShaderFilterReachesAsFarAsItsExtensions) {
    // One open input: the filtered picture is both background and object, so it stays.
    auto setup = Average();
    // Only slot 0 now takes the filtered picture; slot 1 is a fixed 1x1 opaque white image.
    setup->openTextures = {0};
    setup->inputs.textures[1] = ShaderImage{1, 1, 4, {1, 1, 1, 1}};
    // The spread's four sides add up to 1 + 2 + 3 + 4.
    ShaderFilter f{setup, 1, 2, 3, 4};
    FilterSpread s = SpreadOf(BitmapFilter{f});
    EXPECT_EQ(s.left + s.top + s.right + s.bottom, 10);
    // For 100 pixels the estimate exceeds 100 times the code length.
    EXPECT_GT(FilterWork(BitmapFilter{f}, 100), 100 * int64_t(setup->program->code.size()));
    std::vector<uint32_t> pixels = {0xFF000000, 0xFF000000};
    ApplyFilter(PixelView{2, 1, 2, pixels.data()}, BitmapFilter{f});
    // Averaged with the white 1x1 input where it lies, with nothing beyond it.
    EXPECT_EQ(pixels[0], 0xFF808080u);
    // Black averaged with nothing keeps zero colour and half of its alpha.
    EXPECT_EQ(pixels[1], 0x80000000u);
}

}  // namespace
}  // namespace flash
