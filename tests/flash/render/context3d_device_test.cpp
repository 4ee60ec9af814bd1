// Stage3D in software: AGAL programs are read and refused as the reference player refuses
// them, run with the register semantics of the format, and triangles drawn through them
// land on the back buffer with culling, depth, scissor, blending and sampling applied.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "flash/render/agal_program.h"
#include "flash/render/context3d_device.h"

using namespace flash;
using namespace flash::agal;

namespace {

using Bytes = std::vector<uint8_t>;

// One source operand as a token holds it.
struct Src {
    // The defaults give a plain read of ft0 with the identity swizzle. 0xE4 packs two bits per
    // component, lowest first, as 0,1,2,3, so x reads x and w reads w. The 0x05 used further down
    // reads as 1,1,0,0, that is .yyxx.
    uint8_t type = kTemporary;
    uint16_t number = 0;
    uint8_t swizzle = 0xE4;
    bool indirect = false;
    // These three are written on every source, but only a source whose flag byte marks it indirect
    // (see PutSource) depends on them.
    uint8_t indexType = 0, indexSelect = 0, offset = 0;
};

// Writes AGAL programs token by token.
struct Agal {
    using Src = ::Src;
    // The header bytes come first, then one 24-byte token for each Op or Tex call, in call order.
    Bytes bytes;
    // Seven header bytes: 0xA0, the version as four little-endian bytes, 0xA1, then the shader
    // type. The refusal cases show that a buffer shorter than this, or with another first byte, is
    // not read as AGAL.
    explicit Agal(ShaderType type, uint32_t version = 1) {
        bytes = {0xA0};
        U32(version);
        bytes.push_back(0xA1);
        bytes.push_back(static_cast<uint8_t>(type));
    }
    // Little-endian: 0x12345678 goes out as 78 56 34 12.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    // A direct register, with no offset and no index register.
    static Src R(uint8_t type, uint16_t number, uint8_t swizzle = 0xE4) { return {type, number, swizzle}; }
    // Eight bytes in this order: the 16-bit register number low byte first, offset, swizzle, type,
    // index register type, index component, then a flag byte whose top bit 0x80 marks an indirect
    // read.
    void PutSource(const Src& s) {
        bytes.push_back(uint8_t(s.number));
        bytes.push_back(uint8_t(s.number >> 8));
        bytes.push_back(s.offset);
        bytes.push_back(s.swizzle);
        bytes.push_back(s.type);
        bytes.push_back(s.indexType);
        bytes.push_back(s.indexSelect);
        bytes.push_back(s.indirect ? 0x80 : 0);
    }
    // A token is 4 bytes of opcode, 4 of destination (number, write mask, type) and two 8-byte
    // sources. Ops with fewer operands leave the rest as default ft0 reads. A mask of 0xF writes
    // all four components. It returns itself so calls chain.
    Agal& Op(uint32_t op, uint8_t destType, uint16_t dest, Src a, Src b = Src{}, uint8_t mask = 0xF) {
        U32(op);
        bytes.push_back(uint8_t(dest));
        bytes.push_back(uint8_t(dest >> 8));
        bytes.push_back(mask);
        bytes.push_back(destType);
        PutSource(a);
        PutSource(b);
        return *this;
    }
    // tex dest, coords, fs<sampler> with the flags given in the high word.
    Agal& Tex(uint8_t destType, uint16_t dest, Src coords, uint16_t sampler, uint32_t flags) {
        // Same layout as Op, but the second source slot carries the sampler: its number, two zero
        // bytes, then a 32-bit word. That word's low byte is kSampler, landing where a plain
        // source keeps its type, and the flags fill the high half.
        U32(kTex);
        bytes.push_back(uint8_t(dest));
        bytes.push_back(uint8_t(dest >> 8));
        bytes.push_back(0xF);
        bytes.push_back(destType);
        PutSource(coords);
        bytes.push_back(uint8_t(sampler));
        bytes.push_back(uint8_t(sampler >> 8));
        bytes.push_back(0);
        bytes.push_back(0);
        U32(flags | kSampler);
        return *this;
    }
};

// The sampler word's high half: filter, mip, wrap and special flags.
uint32_t SamplerBits(uint8_t filter, uint8_t wrap, uint8_t special = 0) {
    // The filter sits at bit 28, wrap at 20 and the special bits at 16; callers OR the mip field
    // in at bit 24 themselves. SamplerBits(1, 0) is 0x10000000 and SamplerBits(0, 1) is
    // 0x00100000.
    return uint32_t(filter) << 28 | uint32_t(wrap) << 20 | uint32_t(special) << 16;
}

// On refusal this fails the test but still returns the partly filled program, so the caller goes
// on and reports its own mismatches as well.
Program Read(const Bytes& b, ShaderType type) {
    Program p;
    ValidationError e;
    EXPECT_TRUE(ReadProgram(b.data(), b.size(), type, p, e)) << "refused with #" << e.id;
    return p;
}

// ReadProgram must refuse each case, reporting the expected id, whether it is an argument error,
// and the message arguments. In these cases the arguments name the operand, the one-based token
// number and the shader type.
TEST(AgalProgram, RefusesProgramsAsTheReferencePlayerDoes) {
    auto T = [](uint8_t type, uint16_t number) { return Agal::R(type, number); };
    struct Case {
        const char* name;
        Bytes bytes;
        ShaderType type;
        int id;
        bool argumentError;
        std::vector<std::string> args;
    };
    // Runs the body callback on a fresh fragment program and returns its bytes; vert does the same
    // for vertex programs.
    auto frag = [](const std::function<void(Agal&)>& f) {
        Agal a(ShaderType::Fragment);
        f(a);
        return a.bytes;
    };
    auto vert = [](const std::function<void(Agal&)>& f) {
        Agal a(ShaderType::Vertex);
        f(a);
        return a.bytes;
    };
    // Indirect reads of fc0 and ft0, with the index fields left at zero.
    Agal::Src indirect = T(kConstant, 0);
    indirect.indirect = true;
    Agal::Src indirectTemp = T(kTemporary, 0);
    indirectTemp.indirect = true;
    // Only the first three cases are argument errors: buffers that are empty or too short or not
    // AGAL. Every later case has a well-formed header and is refused for what follows it.
    const std::vector<Case> cases = {
        {"empty", {}, ShaderType::Fragment, 3615, true, {""}},
        {"not AGAL", {0x00, 1, 0, 0, 0, 0xA1, 1}, ShaderType::Fragment, 3612, true, {}},
        {"shorter than a header", {0xA0, 1, 0}, ShaderType::Fragment, 3612, true, {}},
        {"header only", Agal(ShaderType::Fragment).bytes, ShaderType::Fragment, 3615, false, {"fragment"}},
        {"wrong shader type",
         vert([&](Agal& a) { a.Op(kMov, kTemporary, 0, T(kConstant, 0)); }), ShaderType::Fragment, 3615, false,
         {"fragment"}},
        {"unknown opcode", frag([&](Agal& a) { a.Op(0xFF, kOutput, 0, T(kConstant, 0)); }), ShaderType::Fragment,
         3620, false, {"255", "1", "fragment"}},
        {"reads the output", frag([&](Agal& a) { a.Op(kMov, kOutput, 0, T(kOutput, 0)); }), ShaderType::Fragment,
         3646, false, {"source operand 1", "1", "fragment"}},
        {"sampler as a plain source", frag([&](Agal& a) { a.Op(kMov, kOutput, 0, T(kSampler, 0)); }),
         ShaderType::Fragment, 3638, false, {"source operand 1", "1", "fragment"}},
        {"writes a constant", frag([&](Agal& a) { a.Op(kMov, kConstant, 0, T(kTemporary, 0)); }),
         ShaderType::Fragment, 3652, false, {"destination operand", "1", "fragment"}},
        {"writes an attribute", vert([&](Agal& a) { a.Op(kMov, kAttribute, 0, T(kConstant, 0)); }),
         ShaderType::Vertex, 3651, false, {"destination operand", "1", "vertex"}},
        {"writes a sampler", frag([&](Agal& a) { a.Op(kMov, kSampler, 0, T(kConstant, 0)); }),
         ShaderType::Fragment, 3649, false, {"destination operand", "1", "fragment"}},
        {"second depth output", frag([&](Agal& a) { a.Op(kMov, kDepthOutput, 1, T(kConstant, 0)); }),
         ShaderType::Fragment, 3749, false, {"destination operand", "1", "fragment"}},
        {"depth output before the second version", frag([&](Agal& a) { a.Op(kMov, kDepthOutput, 0, T(kConstant, 0)); }),
         ShaderType::Fragment, 3749, false, {"destination operand", "1", "fragment"}},
        {"indirect in a fragment program", frag([&](Agal& a) { a.Op(kMov, kOutput, 0, indirect); }),
         ShaderType::Fragment, 3639, false, {"source operand 1", "1", "fragment"}},
        {"indirect into temporaries", vert([&](Agal& a) { a.Op(kMov, kOutput, 0, indirectTemp); }),
         ShaderType::Vertex, 3640, false, {"source operand 1", "1", "vertex"}},
        {"sampler used twice differently", frag([&](Agal& a) {
             // Sampler 0 is read here with filter 0 and in the next token with filter 1, so token
             // 2 is the one refused.
             a.Tex(kTemporary, 0, T(kVarying, 0), 0, SamplerBits(0, 0));
             a.Tex(kOutput, 0, T(kVarying, 0), 0, SamplerBits(1, 0));
         }),
         ShaderType::Fragment, 3696, false, {"2", "fragment"}},
        {"temporary past the file", frag([&](Agal& a) { a.Op(kMov, kOutput, 0, T(kTemporary, 200)); }),
         ShaderType::Fragment, 3650, false, {"source operand 1", "1", "fragment"}},
        {"matrix rows past the constants", vert([&](Agal& a) {
             // m44 reads four consecutive rows from its second source. Starting two rows before
             // the end of the vertex constants, the last two rows fall outside, so source operand
             // 2 is refused.
             a.Op(kM44, kOutput, 0, T(kAttribute, 0), T(kConstant, kVertexConstants - 2));
         }),
         ShaderType::Vertex, 3650, false, {"source operand 2", "1", "vertex"}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's name.
        SCOPED_TRACE(c.name);
        Program p;
        ValidationError e;
        EXPECT_FALSE(ReadProgram(c.bytes.data(), c.bytes.size(), c.type, p, e));
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(e.argumentError, c.argumentError);
        EXPECT_EQ(e.args, c.args);
    }
}

// A vertex program that moves vc[va0] indirectly to the output, followed by one byte that cannot
// make a whole token.
TEST(AgalProgram, AcceptsATrailingPartialTokenAndIndirectConstants) {
    Agal a(ShaderType::Vertex);
    Agal::Src indirect = Agal::R(kConstant, 0);
    indirect.indirect = true;
    // The index register is va0, used only to pick the constant row.
    indirect.indexType = kAttribute;
    a.Op(kMov, kOutput, 0, indirect);
    a.bytes.push_back(0);  // a stray byte after the last whole token is ignored
    Program p = Read(a.bytes, ShaderType::Vertex);
    // Only the one whole token is kept.
    EXPECT_EQ(p.code.size(), 1u);
    EXPECT_EQ(p.attributesRead, 0u) << "an index register is not an attribute the stream must feed";
}

// Runs a fragment program of one instruction "op ft0, fc0, fc1" and returns ft0 via oc.
Vec4 RunBinary(uint32_t op, Vec4 a, Vec4 b) {
    // Two tokens: op writes ft0 from fc0 and fc1, then mov copies ft0 to oc so that r.output holds
    // the result.
    Agal prog(ShaderType::Fragment);
    prog.Op(op, kTemporary, 0, Agal::R(kConstant, 0), Agal::R(kConstant, 1));
    prog.Op(kMov, kOutput, 0, Agal::R(kTemporary, 0));
    Program p = Read(prog.bytes, ShaderType::Fragment);
    // fc0 and fc1 hold the two operands, and constantCount gives their number.
    Vec4 constants[2] = {a, b};
    Registers r;
    r.constants = constants;
    r.constantCount = 2;
    agal::Run(p, r, nullptr);
    return r.output;
}

TEST(AgalProgram, InstructionsComputeTheirResults) {
    struct Case {
        const char* name;
        uint32_t op;
        Vec4 a, b, expected;
    };
    // Unary ops pass an empty b to fill the unused source. frc is x − floor(x), so −0.25 gives
    // 0.75. dp3 of (1,2,3) and (4,5,6) is 4 + 10 + 18 = 32, copied to all four components. pow
    // gives 4^0.5 = 2. For crs and nrm these cases expect w to stay at ft0's starting 0.
    const Case cases[] = {
        {"add", kAdd, {1, 2, 3, 4}, {10, 20, 30, 40}, {11, 22, 33, 44}},
        {"sub", kSub, {1, 2, 3, 4}, {1, 1, 1, 1}, {0, 1, 2, 3}},
        {"div", kDiv, {1, 2, 3, 4}, {2, 2, 2, 2}, {0.5f, 1, 1.5f, 2}},
        {"min", kMin, {1, 5, 3, -4}, {2, 2, 2, 2}, {1, 2, 2, -4}},
        {"frc of negatives", kFrc, {-0.25f, 1.75f, 0, 3}, {}, {0.75f, 0.75f, 0, 0}},
        {"rsq", kRsq, {4, 16, 1, 0.25f}, {}, {0.5f, 0.25f, 1, 2}},
        {"pow", kPow, {2, 3, 4, 9}, {3, 2, 0.5f, 0.5f}, {8, 9, 2, 3}},
        {"log is base two", kLog, {8, 1, 0.5f, 1024}, {}, {3, 0, -1, 10}},
        {"exp is base two", kExp, {3, 0, -1, 10}, {}, {8, 1, 0.5f, 1024}},
        {"dp3 ignores w", kDp3, {1, 2, 3, 100}, {4, 5, 6, 100}, {32, 32, 32, 32}},
        {"dp4", kDp4, {1, 2, 3, 4}, {1, 1, 1, 1}, {10, 10, 10, 10}},
        {"crs leaves w", kCrs, {1, 0, 0, 7}, {0, 1, 0, 7}, {0, 0, 1, 0}},
        {"nrm", kNrm, {3, 0, 4, 9}, {}, {0.6f, 0, 0.8f, 0}},
        {"sat", kSat, {-1, 0.5f, 2, 1}, {}, {0, 0.5f, 1, 1}},
        {"sge", kSge, {1, 2, 3, 4}, {2, 2, 2, 2}, {0, 1, 1, 1}},
        {"slt", kSlt, {1, 2, 3, 4}, {2, 2, 2, 2}, {1, 0, 0, 0}},
        {"seq", kSeq, {1, 2, 3, 2}, {2, 2, 2, 2}, {0, 1, 0, 1}},
        {"sne", kSne, {1, 2, 3, 2}, {2, 2, 2, 2}, {1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec4 got = RunBinary(c.op, c.a, c.b);
        // The tolerance absorbs rounding in rsq, pow, log, exp and nrm.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-5) << "component " << i;
    }
}

TEST(AgalProgram, SwizzlesMasksMatricesAndIndirectReads) {
    // m44 op, va0, vc[va1.y + 2]; then mov op.zw, vc0.yyxx leaves x and y.
    Agal prog(ShaderType::Vertex);
    // The rows are indexed by va1 (indexType kAttribute), its y component (indexSelect 1), plus
    // offset 2.
    Agal::Src rows = Agal::R(kConstant, 1);
    rows.indirect = true;
    rows.indexType = kAttribute;
    rows.indexSelect = 1;
    rows.offset = 2;
    // m44 takes one dot product per row. With va0 = (1,1,1,1), rows 3 to 6 give 1 + 5 = 6, 2, 3
    // and 1 for x, y, z and w.
    prog.Op(kM44, kOutput, 0, Agal::R(kAttribute, 0), rows);
    // Mask 0xC limits the write to z and w, replacing m44's 3 and 1 with vc0.x, which is 7.
    prog.Op(kMov, kOutput, 0, Agal::R(kConstant, 0, 0x05), {}, 0xC);  // .yyxx: z and w take x
    Program p = Read(prog.bytes, ShaderType::Vertex);
    // Rows 3 to 6 form the matrix, and vc0 feeds the second mov. Entries not listed are zero.
    Vec4 constants[8] = {{7, 9, 0, 0}, {}, {}, {1, 0, 0, 5}, {0, 2, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}};
    Vec4 inputs[2] = {{1, 1, 1, 1}, {0, 1.5f, 0, 0}};  // floor(1.5) + 2 = row 3
    Registers r;
    r.constants = constants;
    r.constantCount = 8;
    r.inputs = inputs;
    r.inputCount = 2;
    agal::Run(p, r, nullptr);
    // x and y keep the m44 results; z and w hold the moved 7s.
    EXPECT_FLOAT_EQ(r.output[0], 6);
    EXPECT_FLOAT_EQ(r.output[1], 2);
    EXPECT_FLOAT_EQ(r.output[2], 7);
    EXPECT_FLOAT_EQ(r.output[3], 7);
}

TEST(AgalProgram, KilAndConditionalsOfTheSecondVersion) {
    // The header carries version 2, which the test's name ties to these conditional ops.
    Agal prog(ShaderType::Fragment, 2);
    prog.Op(kMov, kOutput, 0, Agal::R(kConstant, 0));
    // ifg compares fc1 with fc2; 5 > 3, so the first branch runs. Conditionals write nothing,
    // hence the zero destination fields.
    prog.Op(kIfg, 0, 0, Agal::R(kConstant, 1), Agal::R(kConstant, 2));
    prog.Op(kMov, kOutput, 0, Agal::R(kConstant, 1));
    // els and eif take no operands; empty sources fill their slots.
    prog.Op(kEls, 0, 0, {});
    prog.Op(kMov, kOutput, 0, Agal::R(kConstant, 2));
    prog.Op(kEif, 0, 0, {});
    // kil reads fc3, whose x is 1 or −1 by loop pass and whose other components are 0.
    prog.Op(kKil, 0, 0, Agal::R(kConstant, 3));
    Program p = Read(prog.bytes, ShaderType::Fragment);
    for (float kill : {1.0f, -1.0f}) {
        Vec4 constants[4] = {{0, 0, 0, 0}, {5, 5, 5, 5}, {3, 3, 3, 3}, {kill, 0, 0, 0}};
        Registers r;
        r.constants = constants;
        r.constantCount = 4;
        agal::Run(p, r, nullptr);
        // oc is written first with fc0 (0), then with fc1 (5). The els branch, which would write
        // 3, is skipped.
        EXPECT_FLOAT_EQ(r.output[0], 5) << "the taken branch wrote last";
        // killed is expected only on the pass where fc3.x is negative; oc is still written on both
        // passes.
        EXPECT_EQ(r.killed, kill < 0);
    }
}

// --- The device ---

// A vertex program passing va0 to the position and va1 to v0, and a fragment program
// writing v0 (or sampling fs0 at v0).
std::shared_ptr<Program3D> PassThrough(bool textured = false, uint32_t samplerFlags = 0) {
    Agal v(ShaderType::Vertex);
    v.Op(kMov, kOutput, 0, Agal::R(kAttribute, 0));
    v.Op(kMov, kVarying, 0, Agal::R(kAttribute, 1));
    Agal f(ShaderType::Fragment);
    // When textured, oc = tex(v0, fs0) with the given flags, so v0's first two components act as
    // texture coordinates.
    if (textured) f.Tex(kOutput, 0, Agal::R(kVarying, 0), 0, samplerFlags);
    else f.Op(kMov, kOutput, 0, Agal::R(kVarying, 0));
    auto p = std::make_shared<Program3D>();
    p->vertex = Read(v.bytes, ShaderType::Vertex);
    p->fragment = Read(f.bytes, ShaderType::Fragment);
    return p;
}

struct Scene {
    // A work budget of 2^40 keeps every scene's draws far from the limit that
    // StopsDrawingPastTheFramesWork runs into.
    Context3DDevice device{int64_t(1) << 40};
    std::shared_ptr<VertexBuffer3D> vertices = std::make_shared<VertexBuffer3D>();
    IndexBuffer3D indices;

    // Every scene starts cleared to opaque black, with the untextured pass-through program set.
    explicit Scene(int size = 8) {
        device.ConfigureBackBuffer(size, size, true);
        device.Clear({0, 0, 0, 1}, 1, 7);
        device.program = PassThrough();
        // Words 0 to 3 are the clip-space position and words 4 to 7 the colour, matching the
        // offsets 0 and 4 that Draw gives the two streams.
        vertices->wordsPerVertex = 8;  // x y z w, r g b a
    }
    // A triangle of clip-space corners, all of one colour.
    void Triangle(std::array<std::array<float, 4>, 3> corners, Vec4 color) {
        // Each corner appends eight words and indexes the new vertex. The running vertex count is
        // the index, so later triangles follow on from earlier ones.
        for (const auto& c : corners) {
            for (float f : c) Put(f);
            for (float f : color) Put(f);
            indices.indices.push_back(uint16_t(vertices->vertices++));
        }
    }
    // Stores the float's bit pattern unchanged as one 32-bit word.
    void Put(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        vertices->words.push_back(w);
    }
    void Draw() {
        // va0 reads four floats from word 0 of each vertex and va1 four from word 4. The streams
        // are bound again on every Draw, so a replaced vertices pointer is picked up.
        device.streams[0] = {vertices, 0, VertexFormat::Float4};
        device.streams[1] = {vertices, 4, VertexFormat::Float4};
        // From index 0 with a count of −1, every triangle in the list is drawn, as the
        // two-triangle tests rely on.
        device.DrawTriangles(indices, 0, -1);
    }
    // A row-major lookup with the top byte masked off, leaving 0xRRGGBB.
    uint32_t At(int x, int y) const { return device.Pixels()[size_t(y) * device.Width() + x] & 0xFFFFFF; }
};

// Clockwise on the screen: top-left, top-right, bottom-left of the whole viewport.
constexpr std::array<std::array<float, 4>, 3> kUpperLeftHalf = {{{-1, 1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}}};
// The second and third corners are swapped, so the same area is wound the other way on the screen.
constexpr std::array<std::array<float, 4>, 3> kUpperLeftHalfReversed = {{{-1, 1, 0, 1}, {-1, -1, 0, 1}, {1, 1, 0, 1}}};

TEST(Context3DDevice, CoversTheTriangleAndSharedEdgesOnce) {
    Scene s;
    // One + One adds each draw to what is there, so a pixel covered twice would read 0.5 + 0.5 = 1
    // (0xFF) instead of 0x80.
    s.device.sourceFactor = BlendFactor::One;
    s.device.destinationFactor = BlendFactor::One;
    s.Triangle(kUpperLeftHalf, {0.5f, 0, 0, 1});
    // The lower-right half, sharing the diagonal edge with the first triangle.
    s.Triangle({{{1, 1, 0, 1}, {1, -1, 0, 1}, {-1, -1, 0, 1}}}, {0.5f, 0, 0, 1});
    // Always takes the depth test out of play, so any pixel covered twice would reach the blend.
    s.device.depthCompare = CompareMode::Always;
    s.Draw();
    // Added together, a pixel drawn twice would be brighter than one drawn once.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(s.At(x, y), 0x800000u) << x << "," << y;
}

TEST(Context3DDevice, CullsByWindingOnTheScreen) {
    struct Case {
        CullFace cull;
        bool reversed;
        bool drawn;
    };
    // Back culling keeps the clockwise triangle and Front culling drops it, so clockwise on the
    // screen counts as front-facing. FrontAndBack drops it too.
    const Case cases[] = {
        {CullFace::None, false, true},  {CullFace::None, true, true},   {CullFace::Back, false, true},
        {CullFace::Back, true, false},  {CullFace::Front, false, false}, {CullFace::Front, true, true},
        {CullFace::FrontAndBack, false, false},
    };
    for (const Case& c : cases) {
        Scene s;
        s.device.culling = c.cull;
        s.Triangle(c.reversed ? kUpperLeftHalfReversed : kUpperLeftHalf, {1, 1, 1, 1});
        s.Draw();
        // Pixel (1,1) lies inside the upper-left half: white when drawn, still cleared black when
        // culled.
        EXPECT_EQ(s.At(1, 1), c.drawn ? 0xFFFFFFu : 0u) << int(c.cull) << " reversed " << c.reversed;
    }
}

TEST(Context3DDevice, DepthTestKeepsTheNearerTriangle) {
    Scene s;
    s.Triangle({{{-1, 1, 0.2f, 1}, {1, 1, 0.2f, 1}, {-1, -1, 0.2f, 1}}}, {1, 0, 0, 1});
    s.Triangle({{{-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {-1, -1, 0.5f, 1}}}, {0, 1, 0, 1});
    // The red triangle at z 0.2 is drawn first. Under the default compare, the green one at 0.5
    // fails against the stored 0.2.
    s.Draw();
    EXPECT_EQ(s.At(1, 1), 0xFF0000u);
    // With Greater, drawing again over the depth left at 0.2, red's 0.2 fails and green's 0.5
    // passes.
    s.device.depthCompare = CompareMode::Greater;
    s.Draw();
    EXPECT_EQ(s.At(1, 1), 0x00FF00u);
}

TEST(Context3DDevice, ClipsAtTheNearPlaneAndInterpolatesInPerspective) {
    Scene s(16);
    // Half the triangle lies behind the viewer (z < 0): only the rest is drawn.
    s.Triangle({{{-1, 1, -1, 1}, {1, 1, 1, 1}, {-1, -1, 1, 1}}}, {1, 1, 1, 1});
    // With w = 1, z runs as x − y + 1 over the triangle (−1 at the top-left corner, 1 at the
    // others). Near pixel (1,1) it is below zero and the triangle is cut there; near (12,1) it is
    // about 0.75 and drawn.
    s.Draw();
    EXPECT_EQ(s.At(12, 1), 0xFFFFFFu);
    EXPECT_EQ(s.At(1, 1), 0u);

    // A varying across a quad whose right side is twice as far: halfway on the screen the
    // perspective-correct value is a third of the way, not half.
    Scene p(64);
    // Depth is taken out of play, so only the interpolated colour matters.
    p.device.depthCompare = CompareMode::Always;
    p.vertices->wordsPerVertex = 8;
    auto corner = [&](float x, float y, float w, float red) {
        // Clip x and y are the screen position times w, so after the divide the corners still
        // reach the viewport's edges. Red is 0 on the near left side and 1 on the far right side.
        for (float f : {x * w, y * w, 0.0f, w, red, 0.0f, 0.0f, 1.0f}) p.Put(f);
        return uint16_t(p.vertices->vertices++);
    };
    // Corners a, b, c, d are top-left, top-right, bottom-left and bottom-right.
    const uint16_t a = corner(-1, 1, 1, 0), b = corner(1, 1, 2, 1), c = corner(-1, -1, 1, 0), d = corner(1, -1, 2, 1);
    // Two triangles over the whole viewport, sharing the b–c diagonal.
    p.indices.indices = {a, b, c, b, d, c};
    p.Draw();
    // Perspective-correct interpolation is linear in red/w and 1/w. The left gives 0 and 1, the
    // right 0.5 and 0.5, so the midpoint has 0.25 and 0.75, and red = 0.25 / 0.75 = 1/3. The
    // centre pixel sits half a pixel off the midpoint, hence the tolerance.
    const double red = (p.At(32, 32) >> 16) / 255.0;
    EXPECT_NEAR(red, 1.0 / 3.0, 0.02);
}

TEST(Context3DDevice, ScissorBlendAndColourMask) {
    Scene s;
    // The scissor is x, y, width, height: pixels 2 to 4 on each axis are inside, and 5 is past the
    // far edge.
    s.device.scissor = std::array<int, 4>{2, 2, 3, 3};
    // Index 1 is green, and that channel keeps its old value.
    s.device.colorMask[1] = false;
    // Alpha 0.5 over the cleared green gives red 1×0.5 + 0×0.5 = 0.5 (0x80). Green would drop to
    // 0.5 as well, but the mask keeps it at 0xFF.
    s.device.sourceFactor = BlendFactor::SourceAlpha;
    s.device.destinationFactor = BlendFactor::OneMinusSourceAlpha;
    // The clear reaches (1,1), outside the scissor, and fills green despite the mask, so neither
    // one limits Clear.
    s.device.Clear({0, 1, 0, 1}, 1, 7);
    s.Triangle(kUpperLeftHalf, {1, 0, 0, 0.5f});
    s.Triangle({{{1, 1, 0, 1}, {1, -1, 0, 1}, {-1, -1, 0, 1}}}, {1, 0, 0, 0.5f});
    s.Draw();
    EXPECT_EQ(s.At(3, 3), 0x80FF00u) << "half red over green, green kept by the mask";
    EXPECT_EQ(s.At(1, 1), 0x00FF00u) << "outside the scissor";
    EXPECT_EQ(s.At(5, 5), 0x00FF00u) << "the scissor's far edge is outside";
}

TEST(Context3DDevice, SamplesWithTheProgramsFlagsOrTheScriptsState) {
    // A 2×2 texture in row-major 0xAARRGGBB: red and green on the top row, blue and white below.
    auto texture = std::make_shared<Texture3D>();
    texture->width = 2;
    texture->height = 2;
    texture->images = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}};
    struct Case {
        const char* name;
        uint32_t flags;
        std::optional<SamplerState> state;
        float u, v;
        uint32_t expected;
    };
    // Nearest picks the texel u falls in: 0.3 gives texel 0 (red), 0.7 gives texel 1 (green). When
    // clamped, 1.7 stays on the right column; when repeated, 1.3 wraps to 0.3. Linear at (0.5,
    // 0.25) sits midway between the red (0.25) and green (0.75) centres on row 0's centre line,
    // giving 0x808000.
    const Case cases[] = {
        {"nearest", SamplerBits(0, 0), std::nullopt, 0.3f, 0.3f, 0xFF0000},
        {"nearest, other texel", SamplerBits(0, 0), std::nullopt, 0.7f, 0.3f, 0x00FF00},
        {"clamped past the edge", SamplerBits(0, 0), std::nullopt, 1.7f, 0.3f, 0x00FF00},
        {"repeated past the edge", SamplerBits(0, 1), std::nullopt, 1.3f, 0.3f, 0xFF0000},
        {"linear between two texels", SamplerBits(1, 0), std::nullopt, 0.5f, 0.25f, 0x808000},
        {"the sampler's state stands in", SamplerBits(0, 0), SamplerState{0, 1, 0}, 0.5f, 0.25f, 0x808000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.device.program = PassThrough(true, c.flags);
        s.device.textures[0] = texture;
        // nullopt leaves the program's flags in force. A set state replaces them, as the last case
        // shows by filtering linearly under nearest flags.
        s.device.samplerStates[0] = c.state;
        // Every corner carries the same coordinates: the whole triangle samples one place.
        s.Triangle(kUpperLeftHalf, {c.u, c.v, 0, 0});
        s.Draw();
        const uint32_t got = s.At(1, 1);
        // Each channel may be off by one for rounding.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int(got >> shift & 255), int(c.expected >> shift & 255), 1) << std::hex << got;
    }
}

TEST(Context3DDevice, TheLaterOfProgramAndSamplerStateWins) {
    auto texture = std::make_shared<Texture3D>();
    texture->width = 2;
    texture->height = 2;
    texture->images = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}};
    // A state that these cases show filters linearly.
    const SamplerState linear{0, 1, 0};
    struct Case {
        const char* name;
        bool stateFirst;
        uint8_t special;
        uint32_t expected;  // at (0.5, 0.25): linear mixes red and green, nearest is green
    };
    // Whichever of UseProgram and the state assignment comes later decides the filter. When the
    // program's special bits are 4, the state set first still stands.
    const Case cases[] = {
        {"the program after the state", true, 0, 0x00FF00},
        {"the state after the program", false, 0, 0x808000},
        {"a program that ignores its flags keeps the state", true, 4, 0x808000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.device.textures[0] = texture;
        auto program = PassThrough(true, SamplerBits(0, 0, c.special));
        if (c.stateFirst) s.device.samplerStates[0] = linear;
        // UseProgram, rather than a plain assignment to program, is the call this test orders
        // against the state.
        s.device.UseProgram(program);
        if (!c.stateFirst) s.device.samplerStates[0] = linear;
        s.Triangle(kUpperLeftHalf, {0.5f, 0.25f, 0, 0});
        s.Draw();
        const uint32_t got = s.At(1, 1);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int(got >> shift & 255), int(c.expected >> shift & 255), 1) << std::hex << got;
    }
}

// A full-viewport quad whose corners carry texture coordinates 0..scale.
void TexturedQuad(Scene& s, float scale) {
    auto corner = [&](float x, float y, float u, float v) {
        // u and v go in the colour slot, which the textured pass-through reads as v0.
        for (float f : {x, y, 0.0f, 1.0f, u, v, 0.0f, 0.0f}) s.Put(f);
        return uint16_t(s.vertices->vertices++);
    };
    const uint16_t a = corner(-1, 1, 0, 0), b = corner(1, 1, scale, 0), c = corner(-1, -1, 0, scale),
                   d = corner(1, -1, scale, scale);
    // Two triangles sharing the b–c diagonal, so every pixel is covered.
    s.indices.indices = {a, b, c, b, d, c};
    s.Draw();
}

TEST(Context3DDevice, MipLevelsFollowHowFastCoordinatesChange) {
    // Four texels a side on level 0 (red), two on level 1 (green), one on level 2 (blue).
    auto texture = std::make_shared<Texture3D>();
    texture->width = texture->height = 4;
    texture->levels = 3;
    texture->images = {std::vector<uint32_t>(16, 0xFFFF0000), std::vector<uint32_t>(4, 0xFF00FF00),
                       std::vector<uint32_t>(1, 0xFF0000FF)};
    struct Case {
        const char* name;
        float scale;  // texture repeats across the 8 pixels
        uint8_t mip;
        uint32_t expected;
    };
    // Coordinates run from 0 to scale over 8 pixels on a 4-texel level 0, so each pixel steps
    // scale × 4 / 8 texels. Scale 1 gives 0.5 (magnified), 4 gives 2 (level 1) and 8 gives 4
    // (level 2). 5.657 ≈ 4√2 gives 2√2 texels, log2 = 1.5, midway between levels 1 and 2, which
    // the blended mode mixes as green and blue.
    const Case cases[] = {
        {"magnified: level 0", 1, 1, 0xFF0000},
        {"two texels a pixel: level 1", 4, 1, 0x00FF00},
        {"four texels a pixel: level 2", 8, 1, 0x0000FF},
        {"without mips: level 0", 8, 0, 0xFF0000},
        {"between levels 1 and 2, blended", 5.657f, 2, 0x008080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // Repeat wrap keeps coordinates past 1 on the texture, and the mip field goes in at bit
        // 24.
        s.device.program = PassThrough(true, SamplerBits(0, 1) | uint32_t(c.mip) << 24);
        s.device.textures[0] = texture;
        TexturedQuad(s, c.scale);
        // (3,3) is inside the quad, away from its edges.
        const uint32_t got = s.At(3, 3);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int(got >> shift & 255), int(c.expected >> shift & 255), 3) << std::hex << got;
    }
}

TEST(Context3DDevice, DrawsIntoATextureAndSamplesItAfterwards) {
    auto texture = std::make_shared<Texture3D>();
    texture->width = texture->height = 4;
    Scene s;
    // Draws and clears go to level 0 of the texture until the target is set back to null, which
    // returns them to the back buffer.
    s.device.SetRenderTarget(texture, 0, false);
    s.device.Clear({0, 0, 1, 1}, 1, 7);
    s.Triangle(kUpperLeftHalf, {1, 1, 0, 1});  // yellow over the texture's upper left half
    s.Draw();
    s.device.SetRenderTarget(nullptr, 0, false);
    EXPECT_EQ(s.At(1, 1), 0u) << "the back buffer was not drawn on";
    // Level 0 takes the texture's 4×4 size, not the 8×8 back buffer's.
    ASSERT_EQ(texture->images.at(0).size(), 16u);
    // Index 0 is the top-left pixel, in the yellow half; index 15 is the bottom-right one, left
    // blue by the clear.
    EXPECT_EQ(texture->images[0][0], 0xFFFFFF00u);
    EXPECT_EQ(texture->images[0][15], 0xFF0000FFu);
    // Sampled back: nearest, at the texture's lower right corner (blue).
    s.device.program = PassThrough(true, SamplerBits(0, 0));
    s.device.textures[0] = texture;
    // A fresh buffer and an empty index list, so only the new triangle is drawn; Draw rebinds the
    // streams to it.
    s.vertices = std::make_shared<VertexBuffer3D>();
    s.vertices->wordsPerVertex = 8;
    s.indices.indices.clear();
    // Nearest sampling at (0.9, 0.9) lands in texel (3,3), index 15, which is blue.
    s.Triangle(kUpperLeftHalf, {0.9f, 0.9f, 0, 0});
    s.Draw();
    EXPECT_EQ(s.At(1, 1), 0x0000FFu);
}

TEST(Context3DDevice, StopsDrawingPastTheFramesWork) {
    // Only 1000 units of work per frame; the test expects the one triangle below to use all of it
    // and draw nothing.
    Context3DDevice device(1000);
    device.ConfigureBackBuffer(64, 64, false);
    device.program = PassThrough();
    auto vertices = std::make_shared<VertexBuffer3D>();
    vertices->wordsPerVertex = 8;
    // The vertex count is set by hand for the 24 words written below: three white corners at
    // top-left, top-right and bottom-left.
    vertices->vertices = 3;
    for (float f : {-1.f, 1.f, 0.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 0.f, 1.f, 1.f, 1.f, 1.f, 1.f, -1.f, -1.f, 0.f,
                    1.f, 1.f, 1.f, 1.f, 1.f}) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        vertices->words.push_back(w);
    }
    device.streams[0] = {vertices, 0, VertexFormat::Float4};
    device.streams[1] = {vertices, 4, VertexFormat::Float4};
    IndexBuffer3D indices;
    indices.indices = {0, 1, 2};
    device.DrawTriangles(indices, 0, -1);
    // Index 65 is pixel (1,1) in a 64-wide row-major buffer, inside the triangle.
    EXPECT_EQ(device.Pixels()[64 + 1], 0u) << "a triangle past the frame's work is left out";
    EXPECT_EQ(device.WorkLeft(), 0);
    // NewFrame restores the full budget.
    device.NewFrame();
    EXPECT_EQ(device.WorkLeft(), 1000);
    // Clears count too: past the work left the buffer keeps its pixels.
    for (int i = 0; i < 2; ++i) device.Clear({1, 1, 1, 1}, 1, 7);
    EXPECT_EQ(device.Pixels()[0], 0u);
}

TEST(Context3DDevice, IndicesPastTheVertexBufferDrawNothing) {
    Scene s;
    s.Triangle(kUpperLeftHalf, {1, 1, 1, 1});
    // The third corner now indexes far past the three vertices in the buffer, and the whole
    // triangle is dropped, not only that corner.
    s.indices.indices[2] = 500;
    s.Draw();
    EXPECT_EQ(s.At(1, 1), 0u);
}

}  // namespace
