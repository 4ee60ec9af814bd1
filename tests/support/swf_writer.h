#pragma once
// A small SWF writer for tests: builds movies tag by tag with exact control over the
// header, so tests can make both well-formed and deliberately broken files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace swftest {

using Bytes = std::vector<uint8_t>;

// Bit-packed fields, most significant bit first, as SWF records store them.
class BitWriter {
public:
    void WriteUB(uint32_t value, int bits);
    void WriteSB(int32_t value, int bits);
    // 16.16 fixed point as a signed bit field.
    void WriteFB(double value, int bits);
    void Align();
    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteBytes(const Bytes& b);
    void WriteString(const std::string& s);  // zero-terminated
    const Bytes& Data();

private:
    Bytes data_;
    int bitPos_ = 0;  // bits used in the last byte, 0 = aligned
};

// Bits a signed field needs (at least 1); unsigned likewise.
int SignedBits(int64_t value);
int UnsignedBits(uint64_t value);
int32_t ToFixed16(double value);

struct Rect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;  // twips
};
void WriteRect(BitWriter& w, const Rect& r);
// With a chosen field width: each value keeps its low `bits` bits.
void WriteRect(BitWriter& w, const Rect& r, int bits);

struct Matrix {
    bool hasScale = false;
    double scaleX = 1, scaleY = 1;
    bool hasRotate = false;
    double rotateSkew0 = 0, rotateSkew1 = 0;
    int32_t translateX = 0, translateY = 0;  // twips
    static Matrix Translate(int32_t x, int32_t y) { Matrix m; m.translateX = x; m.translateY = y; return m; }
    static Matrix Scale(double sx, double sy, int32_t x = 0, int32_t y = 0)
    {
        Matrix m;
        m.hasScale = true;
        m.scaleX = sx;
        m.scaleY = sy;
        m.translateX = x;
        m.translateY = y;
        return m;
    }
};
void WriteMatrix(BitWriter& w, const Matrix& m);

// Multiply terms are 8.8 fixed (256 = 1.0); add terms plain.
struct ColorTransform {
    bool hasMult = false, hasAdd = false;
    int16_t multR = 256, multG = 256, multB = 256, multA = 256;
    int16_t addR = 0, addG = 0, addB = 0, addA = 0;
};
void WriteColorTransform(BitWriter& w, const ColorTransform& c, bool withAlpha);

struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Tag {
    uint16_t code = 0;
    Bytes body;
    bool forceLong = false;  // long header even for short bodies
};
Bytes EncodeTag(const Tag& tag);

// Tag codes used by the builders.
enum TagCode : uint16_t {
    kEnd = 0, kShowFrame = 1, kDefineShape = 2, kPlaceObject = 4, kRemoveObject = 5, kDefineBits = 6,
    kJPEGTables = 8, kSetBackgroundColor = 9, kDefineSound = 14, kSoundStreamHead = 18,
    kSoundStreamBlock = 19, kDefineBitsLossless = 20, kDefineBitsJPEG2 = 21, kDefineShape2 = 22,
    kPlaceObject2 = 26, kRemoveObject2 = 28, kDefineShape3 = 32, kDefineBitsJPEG3 = 35,
    kDefineBitsLossless2 = 36, kDefineSprite = 39, kFrameLabel = 43, kSoundStreamHead2 = 45,
    kDefineShape4 = 83, kDefineText = 11, kDefineButton2 = 34, kDefineText2 = 33, kDefineMorphShape = 46,
    kDefineFont2 = 48, kDefineButton = 7, kPlaceObject3 = 70, kDefineEditText = 37, kDefineVideoStream = 60, kVideoFrame = 61,
};

// Fill and line styles for shapes.
struct GradientStop {
    uint8_t ratio = 0;
    RGBA color;
};
struct FillStyle {
    enum Kind : uint8_t { Solid = 0x00, Linear = 0x10, Radial = 0x12, Focal = 0x13,
                          RepeatingBitmap = 0x40, ClippedBitmap = 0x41,
                          RepeatingBitmapHard = 0x42, ClippedBitmapHard = 0x43 };
    Kind kind = Solid;
    RGBA color;
    Matrix matrix;
    uint8_t spread = 0, interpolation = 0;
    std::vector<GradientStop> stops;
    double focalPoint = 0;
    uint16_t bitmapId = 0;
    static FillStyle SolidColor(RGBA c) { FillStyle f; f.color = c; return f; }
};
struct LineStyle {
    uint16_t width = 20;  // twips
    RGBA color;
    // LineStyle2 fields (DefineShape4 only)
    uint8_t startCap = 0, joinStyle = 0, endCap = 0;
    bool noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
    double miterLimit = 3;
    std::optional<FillStyle> fill;
};

// Builds DefineShape 1-4 bodies: styles plus a path of moves, lines and curves.
class ShapeBuilder {
public:
    explicit ShapeBuilder(int version = 3) : version_(version) {}
    int AddFill(const FillStyle& f);   // 1-based index
    int AddLine(const LineStyle& l);   // 1-based index
    // Style changes are recorded with the next move or edge.
    ShapeBuilder& Fill0(int index);
    ShapeBuilder& Fill1(int index);
    ShapeBuilder& Line(int index);
    ShapeBuilder& MoveTo(int32_t x, int32_t y);
    ShapeBuilder& LineTo(int32_t x, int32_t y);
    ShapeBuilder& CurveTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay);
    // Starts a new style array inside the records (the previous path stays).
    ShapeBuilder& NewStyles(const std::vector<FillStyle>& fills, const std::vector<LineStyle>& lines);
    // A closed rectangle filled with fill1 = index.
    ShapeBuilder& Rectangle(int32_t x, int32_t y, int32_t w, int32_t h, int fillIndex);

    Tag Build(uint16_t id, const Rect& bounds) const;
    // The records alone as a bare SHAPE (fill and line bits, records, end), for glyphs
    // and morph edges; style arrays are not written.
    Bytes BuildBare() const;

private:
    struct Record {
        enum Kind { Style, Straight, Curve } kind = Style;
        bool hasMove = false, hasFill0 = false, hasFill1 = false, hasLine = false, hasNewStyles = false;
        int32_t x = 0, y = 0, cx = 0, cy = 0;
        int fill0 = 0, fill1 = 0, line = 0;
        std::vector<FillStyle> fills;
        std::vector<LineStyle> lines;
    };
    Record& PendingStyle();
    void WriteStyles(BitWriter& w, const std::vector<FillStyle>& fills, const std::vector<LineStyle>& lines) const;
    void WriteRecords(BitWriter& w, int fillBits, int lineBits) const;

    int version_;
    std::vector<FillStyle> fills_;
    std::vector<LineStyle> lines_;
    std::vector<Record> records_;
    int32_t penX_ = 0, penY_ = 0;
};

// Tag builders.
Tag SetBackgroundColor(uint8_t r, uint8_t g, uint8_t b);
Tag ShowFrame();
Tag End();
Tag FrameLabel(const std::string& name);
// A shape with one solid rectangle (twips) on version 3 shapes.
Tag RectangleShape(uint16_t id, int32_t x, int32_t y, int32_t w, int32_t h, RGBA color);

// Surface filters of PlaceObject3 (angles in radians, blur and distance in pixels).
struct Filter {
    enum Kind : uint8_t {
        DropShadow = 0, Blur = 1, Glow = 2, Bevel = 3, GradientGlow = 4, Convolution = 5, ColorMatrix = 6,
        GradientBevel = 7
    };
    Kind kind = DropShadow;
    RGBA color;         // bevels: the first colour, which lights the edges facing the light
    RGBA secondColor;   // bevels
    std::vector<std::pair<uint8_t, RGBA>> gradient;  // gradient glows and bevels: ratio and colour
    double blurX = 1, blurY = 1;
    double angle = 0, distance = 0, strength = 1;
    bool inner = false, knockout = false, compositeSource = true, onTop = false;
    uint8_t passes = 1;
    // Colour matrix (20 values) or convolution kernel (columns x rows values).
    std::vector<float> matrix;
    uint8_t columns = 0, rows = 0;
    float divisor = 1, bias = 0;
    bool clamp = true, preserveAlpha = true;
};

struct Place {
    uint16_t depth = 1;
    std::optional<uint16_t> characterId;
    bool move = false;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<uint16_t> clipDepth;
    // Clip event handlers (PlaceObject2): 32-bit event flags and the actions (with End).
    std::vector<std::pair<uint32_t, Bytes>> clipActions;
    // PlaceObject3 only
    std::optional<uint8_t> blendMode;
    std::optional<bool> cacheAsBitmap;
    std::optional<bool> visible;
    std::optional<std::vector<Filter>> filters;
};
Tag PlaceObject2(const Place& p);
Tag PlaceObject3(const Place& p);
Tag PlaceObject(uint16_t characterId, uint16_t depth, const Matrix& m);
Tag RemoveObject2(uint16_t depth);
Tag RemoveObject(uint16_t characterId, uint16_t depth);
// Closes the frames with End unless tags already end with one; SpriteWithoutEnd leaves it out.
Tag DefineSprite(uint16_t id, uint16_t frameCount, const std::vector<Tag>& tags);
Tag SpriteWithoutEnd(uint16_t id, uint16_t frameCount, const std::vector<Tag>& tags);

// Sound tags: fields packed as the file format stores them.
struct SoundFormat {
    uint8_t format = 0;   // 0 raw, 1 ADPCM, 2 MP3, 3 raw little-endian, 6 Nellymoser ...
    uint8_t rate = 3;     // 0 5.5 kHz .. 3 44 kHz
    bool is16Bit = true;
    bool stereo = true;
};
Tag DefineSound(uint16_t id, const SoundFormat& f, uint32_t sampleCount, const Bytes& data);
Tag SoundStreamHead(const SoundFormat& f, uint16_t samplesPerFrame, bool version2 = false);
Tag SoundStreamBlock(const Bytes& data);

// DefineBitsLossless(2) with format 5 (32-bit ARGB, premultiplied for version 2) from
// straight RGBA pixels, row by row.
Tag DefineBitsLossless(uint16_t id, int width, int height, const std::vector<RGBA>& pixels, bool withAlpha);

Tag RawTag(uint16_t code, const Bytes& body, bool forceLong = false);

// Embedded video: the stream's definition (deblocking 0-7, codec 2-6) and one frame's packet.
struct VideoStreamDef {
    uint16_t id = 1;
    uint16_t numFrames = 1;
    uint16_t width = 0, height = 0;
    uint8_t deblocking = 0;
    bool smoothing = false;
    uint8_t codecId = 2;
};
Tag DefineVideoStream(const VideoStreamDef& v);
Tag VideoFrame(uint16_t streamId, uint16_t frameNum, const Bytes& packet);

// A morph shape with one solid fill (index 1) morphing from start to end edges; both
// builders must draw the same sequence of edges.
Tag DefineMorphShape(uint16_t id, const Rect& startBounds, const Rect& endBounds, RGBA startColor, RGBA endColor,
                     const ShapeBuilder& start, const ShapeBuilder& end);

struct KerningPair {
    uint16_t left = 0, right = 0;  // character codes
    int16_t adjustment = 0;        // em units
};
// DefineFont2 with one glyph per builder (drawn with fill 1 in a 1024-unit em square);
// with advances it carries the layout (ascent, descent, advances, empty glyph bounds,
// kerning pairs).
Tag DefineFont2(uint16_t id, const std::string& name, const std::vector<ShapeBuilder>& glyphs,
                const std::vector<uint16_t>& codes, const std::vector<int16_t>& advances = {},
                uint16_t ascent = 1024, uint16_t descent = 0, const std::vector<KerningPair>& kerning = {});

struct TextGlyph {
    uint32_t index = 0;
    int32_t advance = 0;  // twips
};
// One text record: font, height (twips), colour and start position; DefineText2 when withAlpha.
Tag DefineText(uint16_t id, const Rect& bounds, uint16_t fontId, uint16_t height, RGBA color, int32_t x, int32_t y,
               const std::vector<TextGlyph>& glyphs, bool withAlpha = false);

struct ButtonRecord {
    enum State : uint8_t { Up = 1, Over = 2, Down = 4, HitTest = 8 };
    uint8_t states = Up;
    uint16_t characterId = 0;
    uint16_t depth = 1;
    Matrix matrix;
};
Tag DefineButton2(uint16_t id, const std::vector<ButtonRecord>& records);
// A button's actions: transition bits as BUTTONCONDACTION's low nine bits, the key code
// above them; actions end with End.
struct ButtonCondAction {
    uint16_t transitions = 0;
    uint8_t keyCode = 0;
    Bytes actions;
};
Tag DefineButton2(uint16_t id, const std::vector<ButtonRecord>& records, const std::vector<ButtonCondAction>& actions,
                  bool trackAsMenu = false);
// The first version: records without colour transforms, then actions run on release.
Tag DefineButton(uint16_t id, const std::vector<ButtonRecord>& records, const Bytes& actions);

struct EditText {
    Rect bounds;
    uint16_t fontId = 0;  // 0: no font named
    uint16_t height = 240;
    RGBA color;
    bool border = false, html = false, useOutlines = false, wordWrap = false, multiline = false;
    bool readOnly = true;
    uint8_t align = 0;  // 0 left, 1 right, 2 centre
    uint16_t leftMargin = 0, rightMargin = 0;  // twips
    int16_t indent = 0, leading = 0;
    std::string text;
    std::string variable;  // the variable the field shows; "" for none
};
Tag DefineEditText(uint16_t id, const EditText& field);

// A whole movie.
class MovieBuilder {
public:
    std::string signature = "FWS";  // "CWS" deflates the body, "ZWS" packs it with LZMA
    uint8_t version = 6;
    Rect frame{0, 11000, 0, 8000};  // 550 x 400 pixels
    std::optional<int> rectBits;    // NBits of the frame rectangle; default: the fewest that hold it
    uint16_t frameRate = 12 << 8;   // 8.8 fixed point
    std::optional<uint16_t> frameCount;  // default: the number of ShowFrame tags at the top level
    std::optional<uint32_t> fileLength;  // default: the real uncompressed length
    bool appendEnd = true;

    MovieBuilder& Add(const Tag& t) { tags.push_back(t); return *this; }
    MovieBuilder& Add(const std::vector<Tag>& ts)
    {
        tags.insert(tags.end(), ts.begin(), ts.end());
        return *this;
    }
    Bytes Build() const;
    void Save(const std::string& path) const;

    std::vector<Tag> tags;
};

// Compression helpers for tests: zlib, and the ".lzma" format (13-byte header: 5 bytes
// of properties, the 8-byte size; then the raw stream).
Bytes Deflate(const Bytes& data);
Bytes LzmaAlone(const Bytes& data);

}  // namespace swftest
