#pragma once
// Plain records the parser produces from tag bytes: styles, shape records, morph
// shapes, fonts, texts, buttons and display-list commands. No behaviour lives here.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flash/movie/action_reader.h"
#include "flash/movie/swf_geometry.h"

namespace flash {

enum class FillKind : uint8_t { Solid, LinearGradient, RadialGradient, FocalGradient, Bitmap };
enum class SpreadMode : uint8_t { Pad = 0, Reflect = 1, Repeat = 2 };

struct GradientStop {
    uint8_t ratio = 0;
    Rgba color;
};

struct Gradient {
    SpreadMode spread = SpreadMode::Pad;
    bool linearRgb = false;
    double focalPoint = 0;  // -1..1 along the x axis of the gradient square
    std::vector<GradientStop> stops;
};

struct FillStyle {
    FillKind kind = FillKind::Solid;
    Rgba color;
    Matrix matrix;  // gradient square or bitmap pixels to shape space
    Gradient gradient;
    uint16_t bitmapId = 0;
    uint32_t scriptBitmap = 0;  // beginBitmapFill: a script bitmap by its id (then no bitmapId)
    bool repeat = true;
    bool smooth = true;
    bool nonZeroWinding = false;  // scripts' drawPath may fill one path by non-zero winding
};

enum class CapStyle : uint8_t { Round = 0, None = 1, Square = 2 };
enum class JoinStyle : uint8_t { Round = 0, Bevel = 1, Miter = 2 };

struct LineStyle {
    uint16_t width = 0;  // twips
    Rgba color;
    CapStyle startCap = CapStyle::Round;
    CapStyle endCap = CapStyle::Round;
    JoinStyle join = JoinStyle::Round;
    double miterLimit = 3;
    bool noHScale = false;
    bool noVScale = false;
    bool pixelHinting = false;
    bool noClose = false;
    bool hasFill = false;
    FillStyle fill;
};

// One shape record. Style changes carry absolute move targets and 1-based style
// indices relative to the style arrays in force; edges carry deltas in twips.
struct ShapeRecord {
    enum Kind : uint8_t { StyleChange, Straight, Curve };
    Kind kind = StyleChange;
    bool hasMove = false, hasFill0 = false, hasFill1 = false, hasLine = false;
    bool hasNewStyles = false;
    int32_t moveX = 0, moveY = 0;
    uint32_t fill0 = 0, fill1 = 0, line = 0;
    // With new styles: where the new arrays start in ShapeData's style vectors.
    uint32_t fillBase = 0, lineBase = 0;
    int32_t controlDx = 0, controlDy = 0;  // curves only
    int32_t anchorDx = 0, anchorDy = 0;
};

struct ShapeData {
    TwipsRect bounds;
    bool nonZeroWinding = false;
    std::vector<FillStyle> fills;  // every array the shape defines, one after another
    std::vector<LineStyle> lines;
    std::vector<ShapeRecord> records;
};

struct MorphShapeData {
    TwipsRect startBounds, endBounds;
    std::vector<FillStyle> startFills, endFills;
    std::vector<LineStyle> startLines, endLines;
    std::vector<ShapeRecord> startRecords, endRecords;
};

struct FontData {
    uint16_t id = 0;
    double emSquare = 1024;  // glyph units per em: 1024, or 20480 for the third version
    std::vector<ShapeData> glyphs;
    std::vector<uint16_t> codes;
    std::vector<int16_t> advances;
    bool hasLayout = false;
    int ascent = 0, descent = 0, leading = 0;  // glyph units, with the layout
    std::map<std::pair<uint16_t, uint16_t>, int16_t> kerning;  // character codes -> glyph units
    bool bold = false, italic = false;
    std::string name;
};

struct GlyphEntry {
    uint32_t index = 0;
    int32_t advance = 0;
};

struct TextRecord {
    uint16_t fontId = 0;
    Rgba color;
    double x = 0, y = 0;
    uint16_t height = 0;  // twips per em
    std::vector<GlyphEntry> glyphs;
};

struct TextData {
    TwipsRect bounds;
    Matrix matrix;
    std::vector<TextRecord> records;
};

enum class BlendMode : uint8_t {
    Normal = 0, Layer = 2, Multiply, Screen, Lighten, Darken, Difference, Add, Subtract,
    Invert, Alpha, Erase, Overlay, HardLight,
    Shader,  // set by scripts only, with the object's blend shader
};

// A displacement map's own pixels, which the filter engine defines.
struct DisplacementMapImage;
struct ShaderSetup;

// A surface filter, kept with its raw parameters for drawing.
struct FilterRecord {
    // 0 drop shadow, 1 blur, 2 glow, 3 bevel, 4 gradient glow, 5 convolution, 6 colour matrix,
    // 7 gradient bevel; scripts also make 8 displacement map and 9 shader, which files never hold.
    uint8_t kind = 0;
    std::vector<Rgba> colors;
    std::vector<uint8_t> ratios;
    double blurX = 0, blurY = 0, angle = 0, distance = 0, strength = 1;
    bool inner = false, knockout = false, compositeSource = true, onTop = false;
    int passes = 1;
    std::vector<float> matrix;  // colour matrix or convolution kernel
    // Convolution only.
    int matrixX = 0, matrixY = 0;
    float divisor = 1, bias = 0;
    bool clamp = true, preserveAlpha = true;
    // Displacement map only: where the map's corner lies on the source, the channel bits
    // read for each axis (1 red, 2 green, 4 blue, 8 alpha), the scales, and what lies
    // beyond the map (0 wrap, 1 clamp, 2 ignore, 3 colour, which is colors[0]).
    int mapX = 0, mapY = 0;
    uint8_t componentX = 0, componentY = 0;
    float scaleX = 0, scaleY = 0;
    uint8_t mapMode = 0;
    // The map's pixels as they were when the script gave the filter; none draws nothing.
    std::shared_ptr<const DisplacementMapImage> map;
    // Shader only: the kernel with its values, and how far it reaches beyond the object.
    std::shared_ptr<const ShaderSetup> shader;
    int extendLeft = 0, extendTop = 0, extendRight = 0, extendBottom = 0;
};

// Clip events of PlaceObject2/3, by the bits of the file's event flags.
namespace clip_event {
enum : uint32_t {
    Load = 0x0001, EnterFrame = 0x0002, Unload = 0x0004, MouseMove = 0x0008, MouseDown = 0x0010,
    MouseUp = 0x0020, KeyDown = 0x0040, KeyUp = 0x0080, Data = 0x0100, Initialize = 0x0200,
    Press = 0x0400, Release = 0x0800, ReleaseOutside = 0x1000, RollOver = 0x2000, RollOut = 0x4000,
    DragOver = 0x8000, DragOut = 0x10000, KeyPress = 0x20000, Construct = 0x40000,
};
}  // namespace clip_event

struct ClipEventAction {
    uint32_t events = 0;
    uint8_t keyCode = 0;  // the key of a KeyPress event
    ActionProgram program;
};
using ClipEventList = std::vector<ClipEventAction>;

// One PlaceObject of any version: absent fields leave the object's value alone.
struct PlaceCommand {
    uint16_t depth = 0;
    bool move = false;
    std::optional<uint16_t> characterId;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<uint16_t> ratio;
    std::optional<uint16_t> clipDepth;
    std::optional<std::string> name;
    std::optional<BlendMode> blendMode;
    std::optional<std::vector<FilterRecord>> filters;
    std::optional<bool> cacheAsBitmap;
    std::optional<bool> visible;
    std::optional<Rgba> backgroundColor;
    std::shared_ptr<const ClipEventList> events;
};

struct RemoveCommand {
    uint16_t depth = 0;
};

struct ButtonRecord {
    bool up = false, over = false, down = false, hitTest = false;
    uint16_t characterId = 0;
    uint16_t depth = 0;
    Matrix matrix;
    ColorTransform colorTransform;
    std::optional<BlendMode> blendMode;
    std::optional<std::vector<FilterRecord>> filters;
};

// The state changes a button goes through, as BUTTONCONDACTION numbers them (its low nine
// bits; the key code sits above them).
namespace button_transition {
enum : uint16_t {
    IdleToOverUp = 0x001, OverUpToIdle = 0x002, OverUpToOverDown = 0x004, OverDownToOverUp = 0x008,
    OverDownToOutDown = 0x010, OutDownToOverDown = 0x020, OutDownToIdle = 0x040, IdleToOverDown = 0x080,
    OverDownToIdle = 0x100,
};
}  // namespace button_transition

// Actions a button runs on some of its transitions or on a key press (keyCode: the file's
// code, 1-19 for named keys, else the character; 0 for none).
struct ButtonAction {
    uint16_t transitions = 0;
    uint8_t keyCode = 0;
    ActionProgram program;
};

}  // namespace flash
