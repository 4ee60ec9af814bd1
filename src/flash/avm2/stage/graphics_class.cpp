// flash.display.Graphics: the drawing API of Shape and Sprite, drawn into the owner's
// node as the older scripts' drawing methods draw into a clip.
#include <algorithm>
#include <cmath>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/bitmap_objects.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Half-turns and quarter-turns of it set the arc angles for circles, ellipses and rounded corners.
constexpr double kPi = 3.14159265358979323846;

// The native object behind each Graphics value. GraphicsOf creates it and sets its owner; every
// drawing method then reaches the owner's node through Owner.
class GraphicsObject final : public Object {
public:
    using Object::Object;
    // Holds the DisplayObjectObject value, not its stage node. Owner looks the node up on each
    // call.
    Value owner;  // the Shape or Sprite drawn into
    // The BitmapData objects its fills and lines show, kept alive (and their pixels with
    // them) until clear().
    std::vector<Value> bitmaps;
    // Reports the owner and every kept bitmap to the collector, so none is freed while this
    // Graphics is reachable.
    void Trace(Tracer& t) override {
        Object::Trace(t);
        if (owner.IsObject()) t.Visit(owner.AsObject());
        for (const Value& b : bitmaps)
            if (b.IsObject()) t.Visit(b.AsObject());
    }
    // Drops both the owner and the kept bitmaps, releasing everything Trace would report.
    void ClearRefs() override {
        Object::ClearRefs();
        owner = Value();
        bitmaps.clear();
    }
};

// This is the class's alloc hook, so every Graphics instance is a GraphicsObject. Self and the
// static_cast in GraphicsOf depend on that.
Object* Allocate(Machine& m, ClassObject* cls) { return new GraphicsObject(m, cls->instanceTraits(), cls->prototype()); }

// Checks the receiver's type; "Graphics" is the name used when the check fails.
GraphicsObject* Self(Machine& m, const Value& self) { return m.This<GraphicsObject>(self, "Graphics"); }

// Returns null when there is no owner, when the owner is not a DisplayObjectObject, or when the
// binding has no node for it. Each drawing method then does nothing.
flash::DisplayObject* Owner(Machine& m, const Value& self) {
    GraphicsObject* g = Self(m, self);
    auto* d = g->owner.IsObject() ? dynamic_cast<DisplayObjectObject*>(g->owner.AsObject()) : nullptr;
    return d ? StageBinding::Of(m).NodeOf(d) : nullptr;
}

// The owner's drawing, copied first when a snapshot shares it; null without an owner.
Drawing* DrawingOf(Machine& m, const Value& self) {
    flash::DisplayObject* n = Owner(m, self);
    if (!n) return nullptr;
    // Passes the movie's drawingEdges script limit to Draw.
    return &n->Draw(StageBinding::Of(m).movie().limits.script.drawingEdges);
}

// Spends room for edges of all the movie's drawings in this frame.
bool TakeEdges(Machine& m, size_t n) {
    size_t& room = StageBinding::Of(m).drawingRoom;
    if (room < n) {
        room = 0;
        return false;
    }
    room -= n;
    return true;
}

// Pixels to twips; what is not a finite number draws at 0.
double Twips(Machine& m, const Value& v) {
    // For example, 1.5 becomes 30 twips; NaN and either infinity become 0.
    double d = m.ToNumber(v);
    return std::isfinite(d) ? d * 20 : 0;
}

// The colour takes the low 24 bits of rgb. Alpha is 1 when undefined and 0 when NaN, then clamped
// to 0..1 and scaled. For example, rgb 0x80FF0000 with alpha 0.5 gives red 0xFF, green 0, blue 0,
// alpha lround(127.5) = 128.
Rgba Color(Machine& m, const Value& rgb, const Value& alpha) {
    uint32_t c = m.ToUint32(rgb);
    double a = alpha.IsUndefined() ? 1 : m.ToNumber(alpha);
    if (std::isnan(a)) a = 0;
    return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(std::lround(std::clamp(a, 0.0, 1.0) * 255))};
}

// Kept bitmaps are dropped even when there is no owner; the drawing is reset only when a node
// exists.
Value Clear(Machine& m, const Value& self, Args) {
    Self(m, self)->bitmaps.clear();
    if (flash::DisplayObject* n = Owner(m, self)) n->drawing.reset();
    return Value();
}

// An undefined or NaN thickness leaves style empty, which turns the line off. Any other value
// builds a full style.
Value LineStyle(Machine& m, const Value& self, Args args) {
    std::optional<flash::LineStyle> style;
    double thickness = m.ToNumber(args[0]);
    if (!args[0].IsUndefined() && !std::isnan(thickness)) {
        flash::LineStyle s;
        // Thickness is clamped to 0..255 pixels and then converted to twips, so 2.5 becomes 50 and
        // 300 becomes 5100.
        s.width = static_cast<uint16_t>(std::lround(std::clamp(thickness, 0.0, 255.0) * 20));
        s.color = Color(m, args[1], args[2]);
        s.pixelHinting = Machine::ToBoolean(args[3]);
        // Only undefined picks "normal". Null converts to the string "null", which matches no
        // mode, so both scales stay on.
        std::string scale = args[4].IsUndefined() ? "normal" : m.ToString(args[4])->ToUtf8();
        // "none" turns off both scales; "vertical" turns off only horizontal scaling, and
        // "horizontal" only vertical.
        s.noHScale = scale == "none" || scale == "vertical";
        s.noVScale = scale == "none" || scale == "horizontal";
        std::string caps = args[5].IsNullish() ? "round" : m.ToString(args[5])->ToUtf8();
        // Null, undefined and any unknown string all give round caps. The same fallback applies to
        // joints below.
        s.startCap = s.endCap = caps == "none" ? CapStyle::None : caps == "square" ? CapStyle::Square : CapStyle::Round;
        std::string joints = args[6].IsNullish() ? "round" : m.ToString(args[6])->ToUtf8();
        s.join = joints == "miter" ? JoinStyle::Miter : joints == "bevel" ? JoinStyle::Bevel : JoinStyle::Round;
        double miter = args[7].IsUndefined() ? 3 : m.ToNumber(args[7]);
        // An omitted or non-finite limit becomes 3; any other value is clamped to 1..255.
        s.miterLimit = std::isfinite(miter) ? std::clamp(miter, 1.0, 255.0) : 3;
        style = s;
    }
    if (Drawing* d = DrawingOf(m, self)) d->SetLineStyle(style);
    return Value();
}

// Always a solid fill; the colour and alpha rules are those of Color.
Value BeginFill(Machine& m, const Value& self, Args args) {
    FillStyle f;
    f.color = Color(m, args[0], args[1]);
    if (Drawing* d = DrawingOf(m, self)) d->BeginFill(f);
    return Value();
}

// A bitmap fill of a BitmapData: the matrix maps its pixels to the owner's pixels; fills
// work in twips. None for anything else (the fill then shows nothing).
std::optional<FillStyle> BitmapFill(Machine& m, Args args) {
    // A null or undefined bitmap throws TypeError 2007. Any other value without a bitmap id gives
    // no fill.
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"bitmap"});
    uint32_t id = BitmapIdOf(m, args[0]);
    if (!id) return std::nullopt;
    FillStyle f;
    f.kind = FillKind::Bitmap;
    f.scriptBitmap = id;
    Matrix matrix;
    if (!args[1].IsNullish()) {
        auto num = [&](const char* name, double fallback) {
            double d = m.ToNumber(m.Get(args[1], name));
            // Each missing or non-finite matrix field falls back to its identity value.
            return std::isfinite(d) ? d : fallback;
        };
        matrix = {num("a", 1), num("b", 0), num("c", 0), num("d", 1), num("tx", 0), num("ty", 0)};
    }
    // All six entries are multiplied by 20, because the fill matrix maps bitmap pixels straight
    // into twips. An identity matrix therefore becomes a=d=20, so each bitmap pixel covers 20
    // twips.
    f.matrix = {matrix.a * 20, matrix.b * 20, matrix.c * 20, matrix.d * 20, matrix.tx * 20, matrix.ty * 20};
    // Repeat defaults to true only when the argument is absent. An explicit undefined converts to
    // false.
    f.repeat = args.size() > 2 ? Machine::ToBoolean(args[2]) : true;
    f.smooth = Machine::ToBoolean(args[3]);
    return f;
}

// The fill's BitmapData stays alive while the drawing shows it.
void Keep(Machine& m, const Value& self, const Value& bitmap) {
    // Compares by object identity, so the same BitmapData is kept once however many fills use it.
    std::vector<Value>& kept = Self(m, self)->bitmaps;
    for (const Value& v : kept)
        if (v.IsObject() && v.AsObject() == bitmap.AsObject()) return;
    kept.push_back(bitmap);
}

// A failed fill still begins a fill, with none, so the outline stays unfilled. The bitmap is kept
// even when there is no owner to draw into.
Value BeginBitmapFill(Machine& m, const Value& self, Args args) {
    std::optional<FillStyle> fill = BitmapFill(m, args);
    if (fill) Keep(m, self, args[0]);
    if (Drawing* d = DrawingOf(m, self)) d->BeginFill(fill);
    return Value();
}

// The line style in force draws with the bitmap from here on.
Value LineBitmapStyle(Machine& m, const Value& self, Args args) {
    // Nothing changes without an owner, without a bitmap id, or when no line style is in force.
    // The bitmap is kept only once the drawing and the fill both exist.
    std::optional<FillStyle> fill = BitmapFill(m, args);
    Drawing* d = DrawingOf(m, self);
    if (!d || !fill) return Value();
    Keep(m, self, args[0]);
    std::optional<flash::LineStyle> line = d->CurrentLineStyle();
    if (!line) return Value();
    line->hasFill = true;
    line->fill = *fill;
    d->SetLineStyle(line);
    return Value();
}

// A flash.geom.Matrix from the gradient square (pixels, -819.2..819.2) to the owner's
// pixels, as a matrix between twips; none: the square itself.
Matrix GradientMatrix(Machine& m, const Value& v) {
    // Only the translation is converted to twips; a, b, c and d stay as given. For example,
    // identity with tx=100 gives tx=2000. Non-finite fields become 0 here, not their identity
    // values.
    if (v.IsNullish()) return Matrix{};
    auto num = [&](const char* f) {
        double d = m.ToNumber(m.Get(v, f));
        return std::isfinite(d) ? d : 0;
    };
    return {num("a"), num("b"), num("c"), num("d"), num("tx") * 20, num("ty") * 20};
}

// A gradient of beginGradientFill's arguments (type, colors, alphas, ratios, matrix,
// spreadMethod, interpolationMethod, focalPointRatio); none without stops.
std::optional<FillStyle> GradientFillOf(Machine& m, Args args) {
    // The type is checked first, so a bad type throws even when the arrays are missing.
    std::string type = m.ToString(args[0])->ToUtf8();
    if (type != "linear" && type != "radial") m.Throw(ErrorType::ArgumentError, 2008, {u"type"});
    if (!args[1].IsObject() || !args[2].IsObject() || !args[3].IsObject()) return std::nullopt;
    // The stop count is the shortest of the three arrays, capped at 15. Extra colours, alphas or
    // ratios are ignored.
    uint32_t n = std::min({LengthOf(m, args[1]), LengthOf(m, args[2]), LengthOf(m, args[3]), 15u});
    FillStyle f;
    f.kind = type == "linear" ? FillKind::LinearGradient : FillKind::RadialGradient;
    for (uint32_t i = 0; i < n; ++i) {
        double ratio = m.ToNumber(GetIndex(m, args[3], i));
        // Ratios treat NaN as 0, are clamped to 0..255 and rounded. For example, 0, 127.6 and 300
        // become 0, 128 and 255.
        f.gradient.stops.push_back({uint8_t(std::lround(std::clamp(std::isnan(ratio) ? 0 : ratio, 0.0, 255.0))),
                                    Color(m, GetIndex(m, args[1], i), GetIndex(m, args[2], i))});
    }
    f.matrix = GradientMatrix(m, args[4]);
    std::string spread = args[5].IsNullish() ? "pad" : m.ToString(args[5])->ToUtf8();
    f.gradient.spread =
        spread == "reflect" ? SpreadMode::Reflect : spread == "repeat" ? SpreadMode::Repeat : SpreadMode::Pad;
    // Only the exact string "linearRGB" selects linear interpolation; anything else gives rgb.
    f.gradient.linearRgb = !args[6].IsNullish() && m.ToString(args[6])->ToUtf8() == "linearRGB";
    double focal = args[7].IsUndefined() ? 0 : m.ToNumber(args[7]);
    // Only a radial gradient with a finite, non-zero focal ratio becomes a focal gradient. The
    // ratio is clamped to -1..1 and truncated to 1/256 steps, so 0.3 becomes 76/256 = 0.296875.
    if (f.kind == FillKind::RadialGradient && std::isfinite(focal) && focal != 0) {
        f.kind = FillKind::FocalGradient;
        f.gradient.focalPoint = std::trunc(std::clamp(focal, -1.0, 1.0) * 256) / 256;
    }
    // Zero stops is checked only after every argument has been converted, so the type error above
    // still fires.
    if (n == 0) return std::nullopt;
    return f;
}

Value BeginGradientFill(Machine& m, const Value& self, Args args) {
    std::optional<FillStyle> fill = GradientFillOf(m, args);
    // With no stops, an empty fill is still begun.
    if (Drawing* d = DrawingOf(m, self)) d->BeginFill(fill);
    return Value();
}

// lineGradientStyle: the line in force draws with the gradient from here on.
Value LineGradientStyle(Machine& m, const Value& self, Args args) {
    // With no stops, or without an owner, the line's fill is left as it was.
    std::optional<FillStyle> fill = GradientFillOf(m, args);
    Drawing* d = DrawingOf(m, self);
    if (d && fill) d->ChangeLineFill(*fill);
    return Value();
}

Value BeginNoFill(Machine& m, const Value& self, Args) {
    // Bitmap and shader fills have nothing to paint with here: the outline stays unfilled.
    if (Drawing* d = DrawingOf(m, self)) d->BeginFill(std::nullopt);
    return Value();
}

// Ends the fill in force, if there is a drawing.
Value EndFill(Machine& m, const Value& self, Args) {
    if (Drawing* d = DrawingOf(m, self)) d->EndFill();
    return Value();
}

// Moving the pen spends no edge room.
Value MoveTo(Machine& m, const Value& self, Args args) {
    double x = Twips(m, args[0]), y = Twips(m, args[1]);
    if (Drawing* d = DrawingOf(m, self)) d->MoveTo(x, y);
    return Value();
}

// The arguments are converted even without a drawing. An edge is spent only when a drawing exists.
Value LineTo(Machine& m, const Value& self, Args args) {
    double x = Twips(m, args[0]), y = Twips(m, args[1]);
    Drawing* d = DrawingOf(m, self);
    if (d && TakeEdges(m, 1)) d->LineTo(x, y);
    return Value();
}

Value CurveTo(Machine& m, const Value& self, Args args) {
    double cx = Twips(m, args[0]), cy = Twips(m, args[1]), x = Twips(m, args[2]), y = Twips(m, args[3]);
    Drawing* d = DrawingOf(m, self);
    if (d && TakeEdges(m, 1)) d->CurveTo(cx, cy, x, y);
    return Value();
}

// A cubic Bezier from the pen, drawn as quadratic pieces close enough at any usual size.
Value CubicCurveTo(Machine& m, const Value& self, Args args) {
    double c1x = Twips(m, args[0]), c1y = Twips(m, args[1]), c2x = Twips(m, args[2]), c2y = Twips(m, args[3]);
    double x = Twips(m, args[4]), y = Twips(m, args[5]);
    Drawing* d = DrawingOf(m, self);
    constexpr int kPieces = 4;
    if (!d || !TakeEdges(m, kPieces)) return Value();
    // The curve starts at the drawing's current pen position.
    double x0 = d->PenX(), y0 = d->PenY();
    auto point = [&](double t, double& px, double& py) {
        double u = 1 - t;
        px = u * u * u * x0 + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * x;
        py = u * u * u * y0 + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * y;
    };
    double prevX = x0, prevY = y0;
    for (int i = 1; i <= kPieces; ++i) {
        // The pieces split t into quarters. For example, the second piece runs from t0=0.25 to
        // t1=0.5 and is matched at tm=0.375.
        double t0 = double(i - 1) / kPieces, t1 = double(i) / kPieces, tm = (t0 + t1) / 2;
        double ex, ey, mx, my;
        point(t1, ex, ey);
        point(tm, mx, my);
        // The control point that makes the quadratic pass through the cubic's midpoint.
        d->CurveTo(2 * mx - (prevX + ex) / 2, 2 * my - (prevY + ey) / 2, ex, ey);
        prevX = ex;
        prevY = ey;
    }
    return Value();
}

// An elliptic arc around (cx, cy) from angle a0 to a1 (radians, y down) in pieces of at
// most 45 degrees; the pen is at its start.
void Arc(Drawing& d, double cx, double cy, double rx, double ry, double a0, double a1) {
    // The 1e-9 stops exact multiples of 45 degrees from rounding up. A full turn gives 8 pieces
    // and a quarter turn gives 2.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(a1 - a0) / (kPi / 4) - 1e-9)));
    double step = (a1 - a0) / pieces;
    // The tangents at a piece's two ends meet at distance radius/cos(step/2) along its mid angle.
    // For a 45-degree step, k is about 1.0824.
    double k = 1 / std::cos(step / 2);
    for (int i = 0; i < pieces; ++i) {
        double mid = a0 + step * (i + 0.5), end = a0 + step * (i + 1);
        d.CurveTo(cx + rx * k * std::cos(mid), cy + ry * k * std::sin(mid), cx + rx * std::cos(end),
                  cy + ry * std::sin(end));
    }
}

void Ellipse(Machine& m, Drawing& d, double cx, double cy, double rx, double ry) {
    // Eight edges match the 8 pieces a full turn takes in Arc. The pen starts at the rightmost
    // point and the angle grows clockwise on the screen.
    if (!TakeEdges(m, 8)) return;
    d.MoveTo(cx + rx, cy);
    Arc(d, cx, cy, rx, ry, 0, 2 * kPi);
}

Value DrawCircle(Machine& m, const Value& self, Args args) {
    double x = Twips(m, args[0]), y = Twips(m, args[1]), r = Twips(m, args[2]);
    // The same radius is used on both axes.
    if (Drawing* d = DrawingOf(m, self)) Ellipse(m, *d, x, y, r, r);
    return Value();
}

Value DrawEllipse(Machine& m, const Value& self, Args args) {
    double x = Twips(m, args[0]), y = Twips(m, args[1]), w = Twips(m, args[2]), h = Twips(m, args[3]);
    // x and y are the top-left of the bounding box. For example, x=0 and w=100 give a centre and
    // radius of 1000 twips.
    if (Drawing* d = DrawingOf(m, self)) Ellipse(m, *d, x + w / 2, y + h / 2, w / 2, h / 2);
    return Value();
}

Value DrawRect(Machine& m, const Value& self, Args args) {
    double x = Twips(m, args[0]), y = Twips(m, args[1]), w = Twips(m, args[2]), h = Twips(m, args[3]);
    Drawing* d = DrawingOf(m, self);
    // Four edges pay for the four sides; the last LineTo closes back at the start.
    if (!d || !TakeEdges(m, 4)) return Value();
    d->MoveTo(x, y);
    d->LineTo(x + w, y);
    d->LineTo(x + w, y + h);
    d->LineTo(x, y + h);
    d->LineTo(x, y);
    return Value();
}

// The ellipse width and height are corner diameters. Each radius is half of one, capped at half
// the side's absolute length.
Value DrawRoundRect(Machine& m, const Value& self, Args args) {
    double x = Twips(m, args[0]), y = Twips(m, args[1]), w = Twips(m, args[2]), h = Twips(m, args[3]);
    double ew = Twips(m, args[4]);
    // A null or undefined ellipse height reuses the ellipse width.
    double eh = args[5].IsNullish() ? ew : Twips(m, args[5]);
    Drawing* d = DrawingOf(m, self);
    if (!d) return Value();
    double rx = std::min(std::abs(ew) / 2, std::abs(w) / 2), ry = std::min(std::abs(eh) / 2, std::abs(h) / 2);
    // When either radius is zero, the call falls back to a plain rectangle with the same
    // arguments.
    if (rx <= 0 || ry <= 0) return DrawRect(m, self, args);
    // Twelve edges cover four quarter arcs of 2 pieces each, plus four straight sides.
    if (!TakeEdges(m, 12)) return Value();
    double r = x + w, b = y + h;
    // The outline starts low on the right side and runs through the corners: bottom-right,
    // bottom-left, top-left, then top-right.
    d->MoveTo(r, b - ry);
    Arc(*d, r - rx, b - ry, rx, ry, 0, kPi / 2);
    d->LineTo(x + rx, b);
    Arc(*d, x + rx, b - ry, rx, ry, kPi / 2, kPi);
    d->LineTo(x, y + ry);
    Arc(*d, x + rx, y + ry, rx, ry, kPi, 1.5 * kPi);
    d->LineTo(r - rx, y);
    Arc(*d, r - rx, y + ry, rx, ry, 1.5 * kPi, 2 * kPi);
    d->LineTo(r, b - ry);
    return Value();
}

// drawRoundRectComplex(x, y, width, height, topLeft, topRight, bottomLeft, bottomRight):
// each corner rounded with its own radius, none past half the shorter side.
Value DrawRoundRectComplex(Machine& m, const Value& self, Args args) {
    double x = Twips(m, args[0]), y = Twips(m, args[1]), w = Twips(m, args[2]), h = Twips(m, args[3]);
    // Radii are clamped to 0..half the shorter side. A zero radius skips its arc, leaving that
    // corner square; all 12 edges are still reserved.
    double limit = std::min(std::abs(w), std::abs(h)) / 2;
    double tl = std::clamp(Twips(m, args[4]), 0.0, limit), tr = std::clamp(Twips(m, args[5]), 0.0, limit);
    double bl = std::clamp(Twips(m, args[6]), 0.0, limit), br = std::clamp(Twips(m, args[7]), 0.0, limit);
    Drawing* d = DrawingOf(m, self);
    if (!d || !TakeEdges(m, 12)) return Value();
    double r = x + w, b = y + h;
    d->MoveTo(r, b - br);
    if (br > 0) Arc(*d, r - br, b - br, br, br, 0, kPi / 2);
    d->LineTo(x + bl, b);
    if (bl > 0) Arc(*d, x + bl, b - bl, bl, bl, kPi / 2, kPi);
    d->LineTo(x, y + tl);
    if (tl > 0) Arc(*d, x + tl, y + tl, tl, tl, kPi, 1.5 * kPi);
    d->LineTo(r - tr, y);
    if (tr > 0) Arc(*d, r - tr, y + tr, tr, tr, 1.5 * kPi, 2 * kPi);
    d->LineTo(r, b - br);
    return Value();
}

// Serves lineShaderStyle: its arguments are accepted and nothing is drawn.
Value Ignore(Machine&, const Value&, Args) { return Value(); }

// The numbers of a Vector.<Number> (or any list); none for null.
std::vector<double> Numbers(Machine& m, const Value& list, const char16_t* name, bool required) {
    std::vector<double> out;
    if (list.IsNullish()) {
        if (required) m.Throw(ErrorType::TypeError, 2007, {name});
        return out;
    }
    uint32_t n = std::min<uint32_t>(LengthOf(m, list), uint32_t(1) << 24);
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) out.push_back(m.ToNumber(GetIndex(m, list, i)));
    return out;
}

// drawPath(commands, data, winding): the commands of GraphicsPathCommand, each taking its
// coordinates from data in turn; a command whose data runs out, or one not known, ends the path.
Value DrawPath(Machine& m, const Value& self, Args args) {
    std::vector<double> commands = Numbers(m, args[0], u"commands", true);
    std::vector<double> data = Numbers(m, args[1], u"data", true);
    // Only undefined picks "evenOdd". Null converts to "null" and throws.
    std::string winding = args[2].IsUndefined() ? "evenOdd" : m.ToString(args[2])->ToUtf8();
    if (winding != "evenOdd" && winding != "nonZero") m.Throw(ErrorType::ArgumentError, 2008, {u"winding"});
    Drawing* d = DrawingOf(m, self);
    if (!d) return Value();
    // The winding belongs to the path: a fill of the other rule goes on as a new layer.
    std::optional<FillStyle> fill = d->CurrentFill();
    if (fill && fill->nonZeroWinding != (winding == "nonZero")) {
        fill->nonZeroWinding = winding == "nonZero";
        d->BeginFill(fill);
    }
    size_t at = 0;
    // Checks that n more numbers remain before a command reads them.
    auto take = [&](size_t n) { return at + n <= data.size(); };
    // Data is in pixels; each value is converted to twips, with non-finite values becoming 0.
    auto px = [&](size_t i) { return std::isfinite(data[at + i]) ? data[at + i] * 20 : 0; };
    for (double command : commands) {
        switch (static_cast<int>(command)) {
        case 1:  // moveTo
        case 2:  // lineTo
            if (!take(2)) return Value();
            if (command == 1) d->MoveTo(px(0), px(1));
            else if (TakeEdges(m, 1)) d->LineTo(px(0), px(1));
            at += 2;
            break;
        case 3:  // curveTo
            if (!take(4)) return Value();
            if (TakeEdges(m, 1)) d->CurveTo(px(0), px(1), px(2), px(3));
            at += 4;
            break;
        case 4:  // wideMoveTo: a pair of padding first
        case 5:  // wideLineTo
            if (!take(4)) return Value();
            // Wide commands skip their first pair of numbers and use the second.
            if (command == 4) d->MoveTo(px(2), px(3));
            else if (TakeEdges(m, 1)) d->LineTo(px(2), px(3));
            at += 4;
            break;
        case 6: {  // cubicCurveTo
            if (!take(6)) return Value();
            std::vector<Value> cubic;
            for (size_t i = 0; i < 6; ++i) cubic.push_back(Value::Number(data[at + i]));
            // Passes the raw pixel values, because CubicCurveTo converts to twips itself and pays
            // its own four edges.
            CubicCurveTo(m, self, Args(cubic));
            at += 6;
            break;
        }
        case 0:  // noOp
            // A no-op consumes no data.
            break;
        default:  // a command the player does not know ends the path
            return Value();
        }
    }
    return Value();
}

// drawTriangles(vertices, indices, uvtData, culling): each triangle filled on its own with
// the fill in force and outlined with the line in force. Triangles facing the way culling
// names are left out (positive: clockwise on the screen).
Value DrawTriangles(Machine& m, const Value& self, Args args) {
    // Vertices are not required; a null list yields no points.
    std::vector<double> vertices = Numbers(m, args[0], u"vertices", false);
    bool hasIndices = !args[1].IsNullish();
    std::vector<double> indices = Numbers(m, args[1], u"indices", false);
    int culling = 0;
    // Undefined culling means none. Null converts to "", which is not a known value, so it throws.
    if (!args[3].IsUndefined()) {
        std::string c = args[3].IsNull() ? "" : m.ToString(args[3])->ToUtf8();
        if (c == "positive") culling = 1;
        else if (c == "negative") culling = -1;
        else if (c != "none") m.Throw(ErrorType::ArgumentError, 2004);
    }
    // With indices, the vertices must be whole x,y pairs and the indices whole triples. Without
    // indices, the vertices must hold whole triangles of three points, six numbers each.
    if (hasIndices ? vertices.size() % 2 != 0 || indices.size() % 3 != 0 : vertices.size() % 6 != 0)
        m.Throw(ErrorType::ArgumentError, 2004);
    size_t points = vertices.size() / 2;
    std::vector<size_t> corners;
    if (hasIndices) {
        // A triangle with a corner past the vertices is left out.
        for (double i : indices) corners.push_back(i >= 0 && i < double(points) ? static_cast<size_t>(i) : SIZE_MAX);
    } else {
        for (size_t i = 0; i < points; ++i) corners.push_back(i);
    }
    Drawing* d = DrawingOf(m, self);
    if (!d || corners.empty()) return Value();
    std::optional<FillStyle> fill = d->CurrentFill();
    auto x = [&](size_t i) { return std::isfinite(vertices[2 * i]) ? vertices[2 * i] * 20 : 0; };
    auto y = [&](size_t i) { return std::isfinite(vertices[2 * i + 1]) ? vertices[2 * i + 1] * 20 : 0; };
    // One fill for all: triangles sharing an edge show no seam. Turned all the same way and
    // filled by non-zero winding, overlapping ones never cancel.
    if (fill) {
        FillStyle all = *fill;
        all.nonZeroWinding = true;
        d->BeginFill(all);
    }
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        size_t a = corners[t], b = corners[t + 1], c = corners[t + 2];
        if (a == SIZE_MAX || b == SIZE_MAX || c == SIZE_MAX) continue;
        // With y pointing down, a positive cross product is clockwise on the screen. For example,
        // a(0,0), b(10,0), c(0,10) gives 100, so "positive" culling drops that triangle.
        double cross = (x(b) - x(a)) * (y(c) - y(a)) - (x(c) - x(a)) * (y(b) - y(a));
        if ((culling > 0 && cross > 0) || (culling < 0 && cross < 0)) continue;
        // Running out of edge room stops the remaining triangles.
        if (!TakeEdges(m, 3)) break;
        // Turning counter-clockwise triangles around makes every triangle wind the same way.
        if (cross < 0) std::swap(b, c);
        d->MoveTo(x(a), y(a));
        d->LineTo(x(b), y(b));
        d->LineTo(x(c), y(c));
        d->LineTo(x(a), y(a));
    }
    // Begins the fill again with its own winding, so later shapes do not share the non-zero layer.
    if (fill) d->BeginFill(fill);
    return Value();
}

// Returns false when the class cannot be found.
bool Is(Machine& m, const Value& v, const char* cls) {
    ClassObject* c = m.FindClass(std::string_view(cls));
    return c && m.IsType(v, c);
}

// drawGraphicsData(list): each item as the drawing call it stands for.
Value DrawGraphicsData(Machine& m, const Value& self, Args args) {
    // Each item is replayed through CallMethod on this Graphics, so it goes through the same
    // argument handling as a direct call. Null items and unknown types are skipped.
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"graphicsData"});
    uint32_t n = LengthOf(m, args[0]);
    for (uint32_t i = 0; i < n; ++i) {
        Value item = GetIndex(m, args[0], i);
        auto get = [&](const char* name) { return m.Get(item, name); };
        auto call = [&](const char* method, std::vector<Value> values) {
            m.CallMethod(self, method, Args(values));
        };
        auto gradient = [&](const Value& g) {
            return std::vector<Value>{m.Get(g, "type"), m.Get(g, "colors"), m.Get(g, "alphas"), m.Get(g, "ratios"),
                                      m.Get(g, "matrix"), m.Get(g, "spreadMethod"), m.Get(g, "interpolationMethod"),
                                      m.Get(g, "focalPointRatio")};
        };
        if (item.IsNullish()) continue;
        if (Is(m, item, "flash.display::GraphicsSolidFill")) {
            call("beginFill", {get("color"), get("alpha")});
        } else if (Is(m, item, "flash.display::GraphicsGradientFill")) {
            call("beginGradientFill", gradient(item));
        } else if (Is(m, item, "flash.display::GraphicsBitmapFill")) {
            call("beginBitmapFill", {get("bitmapData"), get("matrix"), get("repeat"), get("smooth")});
        } else if (Is(m, item, "flash.display::GraphicsEndFill")) {
            call("endFill", {});
        } else if (Is(m, item, "flash.display::GraphicsStroke")) {
            Value fill = get("fill");
            // A stroke without a solid fill draws opaque black unless a gradient is applied below.
            Value color = Value::Int(0), alpha = Value::Int(1);
            if (!fill.IsNullish() && Is(m, fill, "flash.display::GraphicsSolidFill")) {
                color = m.Get(fill, "color");
                alpha = m.Get(fill, "alpha");
            }
            call("lineStyle", {get("thickness"), color, alpha, get("pixelHinting"), get("scaleMode"), get("caps"),
                               get("joints"), get("miterLimit")});
            // The gradient is applied after lineStyle, because lineGradientStyle changes the line
            // that is in force.
            if (!fill.IsNullish() && Is(m, fill, "flash.display::GraphicsGradientFill"))
                call("lineGradientStyle", gradient(fill));
        } else if (Is(m, item, "flash.display::GraphicsPath")) {
            call("drawPath", {get("commands"), get("data"), get("winding")});
        } else if (Is(m, item, "flash.display::GraphicsTrianglePath")) {
            call("drawTriangles", {get("vertices"), get("indices"), get("uvtData"), get("culling")});
        }
    }
    return Value();
}

}  // namespace

Value GraphicsOf(Machine& m, const Value& self, Args) {
    // The Graphics object is created on first read and stored on the display object, so later
    // reads return the same one. This is the only place an owner is set.
    auto* d = m.This<DisplayObjectObject>(self, "graphics");
    if (!d->graphics.IsObject()) {
        Ref<Object> g = m.Allocate(m.FindClass(std::string_view("flash.display::Graphics")));
        static_cast<GraphicsObject*>(g.get())->owner = self;
        d->graphics = Value::Obj(g.get());
    }
    return d->graphics;
}

// beginShaderFill maps to BeginNoFill and lineShaderStyle to Ignore, so shader arguments never
// paint.
AVM2_NATIVES(graphics_class) {
    NativeClass g;
    g.qname = "flash.display::Graphics";
    g.flags = kFinal | kAbstract;
    g.alloc = Allocate;
    g.members = {
        Declared(Method("clear", Clear), "void", ""),
        Declared(Method("lineStyle", LineStyle, 8), "void", "Number=,uint=,Number=,Boolean=,String=,String=,String=,Number="),
        Declared(Method("lineGradientStyle", LineGradientStyle, 8), "void", "String,Array,Array,Array,flash.geom::Matrix=,String=,String=,Number="),
        Since(Required(Method("lineBitmapStyle", LineBitmapStyle, 4), 1), 10),
        Since(Method("lineShaderStyle", Ignore, 2), 10),
        Declared(Method("beginFill", BeginFill, 2), "void", "uint,Number="),
        Declared(Method("beginGradientFill", BeginGradientFill, 8), "void", "String,Array,Array,Array,flash.geom::Matrix=,String=,String=,Number="),
        Required(Declared(Method("beginBitmapFill", BeginBitmapFill, 4), "void", "flash.display::BitmapData,flash.geom::Matrix=,Boolean=,Boolean="), 1),
        Since(Method("beginShaderFill", BeginNoFill, 2), 10),
        Declared(Method("endFill", EndFill), "void", ""),
        Declared(Method("moveTo", MoveTo, 2), "void", "Number,Number"),
        Declared(Method("lineTo", LineTo, 2), "void", "Number,Number"),
        Declared(Method("curveTo", CurveTo, 4), "void", "Number,Number,Number,Number"),
        Since(Method("cubicCurveTo", CubicCurveTo, 6), 13),
        Declared(Method("drawRect", DrawRect, 4), "void", "Number,Number,Number,Number"),
        Declared(Method("drawRoundRect", DrawRoundRect, 6), "void", "Number,Number,Number,Number,Number,Number="),
        Declared(Required(Method("drawRoundRectComplex", DrawRoundRectComplex, 8), 8), "void",
                 "Number,Number,Number,Number,Number,Number,Number,Number"),
        Declared(Method("drawCircle", DrawCircle, 3), "void", "Number,Number,Number"),
        Declared(Method("drawEllipse", DrawEllipse, 4), "void", "Number,Number,Number,Number"),
        Since(Method("drawPath", DrawPath, 3), 10),
        Since(Method("drawTriangles", DrawTriangles, 4), 10),
        Since(Method("drawGraphicsData", DrawGraphicsData, 1), 10),
    };
    registry.Add(std::move(g));
}

}  // namespace flash::avm2
