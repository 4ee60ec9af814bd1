// MovieClip's drawing methods (lineStyle, beginFill, beginGradientFill, moveTo, lineTo,
// curveTo, endFill, clear), and the flash package that holds the flash.geom classes.
#include <cmath>

#include "flash/avm1/script_builtins.h"

namespace flash {
namespace {

using namespace builtins;

// The drawing of the clip this names, copied first when a snapshot shares it; null when
// the clip is gone or the movie's drawings have used up their room.
Drawing* DrawingOf(ActionInterpreter& vm, const Value& self) {
    DisplayObject* d = vm.FindClip(self);
    if (!d || !d->isClip) return nullptr;
    Drawing& drawing = d->Draw(vm.Limits().drawingEdges);
    drawing.SetLooseBounds(true);
    return &drawing;
}

// Spends room for one more edge of all the movie's drawings.
bool TakeEdge(ActionInterpreter& vm) {
    size_t& room = vm.script().drawingRoom;
    if (room == 0) return false;
    --room;
    return true;
}

Rgba ColorArg(ActionInterpreter& vm, const Value& rgb, const Value& alpha) {
    uint32_t c = static_cast<uint32_t>(ToInt32(vm.ToNumber(rgb)));
    double a = alpha.IsUndefined() ? 100 : vm.ToNumber(alpha);
    if (std::isnan(a)) a = 100;
    return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(std::lround(std::clamp(a, 0.0, 100.0) * 2.55))};
}

Value SetLineStyle(ActionInterpreter& vm, NativeCall& c) {
    std::optional<flash::LineStyle> style;
    double thickness = vm.ToNumber(c.Arg(0));
    if (!c.Arg(0).IsUndefined() && !std::isnan(thickness)) {
        flash::LineStyle s;
        s.width = static_cast<uint16_t>(std::lround(std::clamp(thickness, 0.0, 255.0) * 20));
        s.color = ColorArg(vm, c.Arg(1), c.Arg(2));
        s.pixelHinting = vm.ToBoolean(c.Arg(3));
        std::string scale = vm.ToString(c.Arg(4));
        s.noHScale = scale == "none" || scale == "horizontal";
        s.noVScale = scale == "none" || scale == "vertical";
        std::string caps = vm.ToString(c.Arg(5));
        s.startCap = s.endCap = caps == "none" ? CapStyle::None : caps == "square" ? CapStyle::Square : CapStyle::Round;
        std::string joint = vm.ToString(c.Arg(6));
        s.join = joint == "miter" ? JoinStyle::Miter : joint == "bevel" ? JoinStyle::Bevel : JoinStyle::Round;
        double miter = vm.ToNumber(c.Arg(7));
        s.miterLimit = std::isfinite(miter) ? std::clamp(miter, 1.0, 255.0) : 3;
        style = s;
    }
    if (Drawing* d = DrawingOf(vm, c.self)) d->SetLineStyle(style);
    return Value{};
}

Value BeginFill(ActionInterpreter& vm, NativeCall& c) {
    std::optional<FillStyle> fill;
    if (!c.Arg(0).IsNullish()) {
        FillStyle f;
        f.color = ColorArg(vm, c.Arg(0), c.Arg(1));
        fill = f;
    }
    if (Drawing* d = DrawingOf(vm, c.self)) d->BeginFill(fill);
    return Value{};
}

double Field(ActionInterpreter& vm, const Value& object, const char* name) {
    double v = vm.ToNumber(vm.Get(object, name));
    return std::isfinite(v) ? v : 0;
}

// The gradient box of beginGradientFill as a matrix from the gradient square (twips,
// -16384..16384) to the clip's twips. Three forms: {matrixType: "box", x, y, w, h, r};
// a flash.geom.Matrix {a, b, c, d, tx, ty} over a square of 1638.4 pixels; and the first
// form {a, b, d, e, g, h} over a unit square.
Matrix GradientMatrix(ActionInterpreter& vm, const Value& m) {
    if (!vm.FindObject(m)) return Matrix{};
    if (vm.ToString(vm.Get(m, "matrixType")) == "box") {
        double w = Field(vm, m, "w"), h = Field(vm, m, "h"), r = Field(vm, m, "r");
        double x = Field(vm, m, "x"), y = Field(vm, m, "y");
        return {std::cos(r) * w / 1638.4, std::sin(r) * w / 1638.4, -std::sin(r) * h / 1638.4,
                std::cos(r) * h / 1638.4, (x + w / 2) * 20, (y + h / 2) * 20};
    }
    if (vm.Has(m, "tx") || vm.Has(m, "ty")) {
        return {Field(vm, m, "a"), Field(vm, m, "b"), Field(vm, m, "c"), Field(vm, m, "d"), Field(vm, m, "tx") * 20,
                Field(vm, m, "ty") * 20};
    }
    constexpr double unit = 20.0 / 32768.0;
    return {Field(vm, m, "a") * unit, Field(vm, m, "b") * unit, Field(vm, m, "d") * unit, Field(vm, m, "e") * unit,
            Field(vm, m, "g") * 20, Field(vm, m, "h") * 20};
}

// A colour or alpha of a gradient's arrays: numbers only; anything else reads as 0.
double GradientNumber(const Value& v) { return v.kind == Value::Number && std::isfinite(v.number) ? v.number : 0; }

Value BeginGradientFill(ActionInterpreter& vm, NativeCall& c) {
    // Without a type or a matrix the fill ends, as beginFill() with nothing; other
    // arguments the player cannot use leave the current fill as it was.
    if (c.Count() < 5 || c.Arg(0).IsUndefined()) {
        if (Drawing* d = DrawingOf(vm, c.self)) d->BeginFill(std::nullopt);
        return Value{};
    }
    std::string type = c.Arg(0).kind == Value::String ? c.Arg(0).text : std::string();
    ScriptObject* colors = vm.FindObject(c.Arg(1));
    ScriptObject* alphas = vm.FindObject(c.Arg(2));
    ScriptObject* ratios = vm.FindObject(c.Arg(3));
    if ((type != "linear" && type != "radial") || c.Count() > 8 || !colors || !alphas || !ratios) return Value{};
    if (!vm.FindObject(c.Arg(4))) return Value{};  // a matrix that is no object
    const std::vector<Value>& cs = colors->elements;
    const std::vector<Value>& as = alphas->elements;
    const std::vector<Value>& rs = ratios->elements;
    if (cs.size() != as.size() || cs.size() != rs.size()) return Value{};
    FillStyle f;
    if (cs.empty()) {
        // A gradient of no colours paints black.
        f.color = {0, 0, 0, 255};
        if (Drawing* d = DrawingOf(vm, c.self)) d->BeginFill(f);
        return Value{};
    }
    f.kind = type == "linear" ? FillKind::LinearGradient : FillKind::RadialGradient;
    for (size_t i = 0; i < std::min(cs.size(), size_t(15)); ++i) {
        // Ratios are cut toward zero; one outside 0..255 spoils the call.
        double ratio = std::trunc(vm.ToNumber(rs[i]));
        if (std::isnan(ratio)) ratio = 0;
        if (ratio < 0 || ratio > 255) return Value{};
        uint32_t rgb = static_cast<uint32_t>(ToInt32(GradientNumber(cs[i])));
        double alpha = std::clamp(GradientNumber(as[i]), 0.0, 100.0);
        f.gradient.stops.push_back({uint8_t(ratio), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb),
                                                     uint8_t(std::lround(alpha * 2.55))}});
    }
    f.matrix = GradientMatrix(vm, c.Arg(4));
    std::string spread = vm.ToString(c.Arg(5));
    f.gradient.spread = spread == "reflect" ? SpreadMode::Reflect : spread == "repeat" ? SpreadMode::Repeat : SpreadMode::Pad;
    f.gradient.linearRgb = vm.ToString(c.Arg(6)) == "linearRGB";
    double focal = vm.ToNumber(c.Arg(7));
    if (f.kind == FillKind::RadialGradient && std::isfinite(focal) && focal != 0) {
        f.kind = FillKind::FocalGradient;
        // Kept as the file format keeps it: in 256ths, cut toward zero.
        f.gradient.focalPoint = std::trunc(std::clamp(focal, -1.0, 1.0) * 256) / 256;
    }
    if (Drawing* d = DrawingOf(vm, c.self)) d->BeginFill(f);
    return Value{};
}

Value BeginNoFill(ActionInterpreter& vm, NativeCall& c) {
    // Bitmap fills need BitmapData, which is not made here: the outline stays unfilled.
    if (Drawing* d = DrawingOf(vm, c.self)) d->BeginFill(std::nullopt);
    return Value{};
}

Value EndFill(ActionInterpreter& vm, NativeCall& c) {
    if (Drawing* d = DrawingOf(vm, c.self)) d->EndFill();
    return Value{};
}

Value MoveTo(ActionInterpreter& vm, NativeCall& c) {
    double x = vm.ToNumber(c.Arg(0)), y = vm.ToNumber(c.Arg(1));
    if (Drawing* d = DrawingOf(vm, c.self)) d->MoveTo(x * 20, y * 20);
    return Value{};
}

Value LineTo(ActionInterpreter& vm, NativeCall& c) {
    double x = vm.ToNumber(c.Arg(0)), y = vm.ToNumber(c.Arg(1));
    Drawing* d = DrawingOf(vm, c.self);
    if (d && TakeEdge(vm)) d->LineTo(x * 20, y * 20);
    return Value{};
}

Value CurveTo(ActionInterpreter& vm, NativeCall& c) {
    double cx = vm.ToNumber(c.Arg(0)), cy = vm.ToNumber(c.Arg(1));
    double x = vm.ToNumber(c.Arg(2)), y = vm.ToNumber(c.Arg(3));
    Drawing* d = DrawingOf(vm, c.self);
    if (d && TakeEdge(vm)) d->CurveTo(cx * 20, cy * 20, x * 20, y * 20);
    return Value{};
}

Value Clear(ActionInterpreter& vm, NativeCall& c) {
    if (DisplayObject* d = vm.FindClip(c.self)) d->drawing.reset();
    return Value{};
}

}  // namespace

void builtins::InstallDrawing(ActionInterpreter& vm) {
    // The drawing methods came with SWF 6, bitmap fills with SWF 8.
    ObjectId m = vm.script().protos.clip;
    Method(vm, m, "lineStyle", SetLineStyle, 6);
    Method(vm, m, "beginFill", BeginFill, 6);
    Method(vm, m, "beginGradientFill", BeginGradientFill, 6);
    Method(vm, m, "beginBitmapFill", BeginNoFill, 8);
    Method(vm, m, "endFill", EndFill, 6);
    Method(vm, m, "moveTo", MoveTo, 6);
    Method(vm, m, "lineTo", LineTo, 6);
    Method(vm, m, "curveTo", CurveTo, 6);
    Method(vm, m, "clear", Clear, 6);
    if (vm.Version() < 8) return;  // the flash.geom package came with SWF 8

    ObjectId object = vm.script().protos.object;
    ObjectId flashPackage = vm.NewObject(ObjectKind::Plain, object);
    Constant(vm, vm.script().global, "flash", Value::Obj(flashPackage));
    ObjectId geom = vm.NewObject(ObjectKind::Plain, object);
    Constant(vm, flashPackage, "geom", Value::Obj(geom));
    InstallGeom(vm, geom);
}

}  // namespace flash
