#include "flash/display/clip_properties.h"

#include <cmath>
#include <numbers>

#include "flash/display/display_bounds.h"

namespace flash {
namespace {

constexpr std::string_view kNames[] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible", "_width", "_height",
    "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url", "_highquality", "_focusrect",
    "_soundbuftime", "_quality", "_xmouse", "_ymouse",
};

constexpr double kDegrees = 180.0 / std::numbers::pi;

double XScaleOf(const Matrix& m) { return std::hypot(m.a, m.b); }
double YScaleOf(const Matrix& m) { return std::hypot(m.c, m.d); }

// The angle of the x axis, or of the y axis turned back when the x axis has no length.
double XAngle(const Matrix& m) {
    if (m.a == 0 && m.b == 0) return std::atan2(-m.c, m.d);
    return std::atan2(m.b, m.a);
}
double YAngle(const Matrix& m) {
    if (m.c == 0 && m.d == 0) return XAngle(m);
    return std::atan2(-m.c, m.d);
}

void SetXScale(Matrix& m, double scale) {
    double angle = XAngle(m);
    m.a = scale * std::cos(angle);
    m.b = scale * std::sin(angle);
}

void SetYScale(Matrix& m, double scale) {
    double angle = YAngle(m);
    m.c = -scale * std::sin(angle);
    m.d = scale * std::cos(angle);
}

// A text field is where the corner of its bounds lands, not its origin: fields whose
// bounds start off their origin (or whose text moved them) read and move by that corner.
std::pair<double, double> FieldCorner(const Movie& movie, const DisplayObject& o) {
    auto origin = FieldOrigin(movie, o);
    if (!origin) return {0, 0};
    const Matrix& m = o.matrix;
    return {m.a * origin->first + m.c * origin->second, m.b * origin->first + m.d * origin->second};
}

}  // namespace

std::optional<ClipProperty> ClipPropertyNamed(std::string_view name) {
    if (name.size() < 2 || name[0] != '_') return std::nullopt;
    for (size_t i = 0; i < std::size(kNames); ++i)
        if (SameName(name, kNames[i], true)) return static_cast<ClipProperty>(i);
    return std::nullopt;
}

std::optional<ClipProperty> ClipPropertyAt(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kNames))) return std::nullopt;
    return static_cast<ClipProperty>(index);
}

std::optional<double> ClipGeometry(const Movie& movie, const DisplayObject& o, ClipProperty property) {
    const Matrix& m = o.matrix;
    switch (property) {
    case ClipProperty::X: return (m.tx + FieldCorner(movie, o).first) / 20.0;
    case ClipProperty::Y: return (m.ty + FieldCorner(movie, o).second) / 20.0;
    case ClipProperty::XScale: return XScaleOf(m) * 100;
    case ClipProperty::YScale: return YScaleOf(m) * (m.Determinant() < 0 ? -100 : 100);
    case ClipProperty::Rotation: return XAngle(m) * kDegrees;
    case ClipProperty::Alpha: return o.colorTransform.aMult * 100;
    case ClipProperty::Visible: return o.visible ? 1 : 0;
    case ClipProperty::Width:
    case ClipProperty::Height: {
        Bounds b = ContentBounds(movie, o).Transformed(m);
        if (b.empty) return 0.0;
        double low = property == ClipProperty::Width ? b.x0 : b.y0;
        double high = property == ClipProperty::Width ? b.x1 : b.y1;
        // ActionScript 1/2 read the player's bounds in whole twips.
        if (!movie.actionScript3) {
            low = std::round(low);
            high = std::round(high);
        }
        return (high - low) / 20.0;
    }
    default: return std::nullopt;
    }
}

bool SetClipGeometry(const Movie& movie, DisplayObject& o, ClipProperty property, double value) {
    Matrix& m = o.matrix;
    bool geometry = true;
    if (std::isnan(value)) {
        switch (property) {
        case ClipProperty::X: case ClipProperty::Y: case ClipProperty::XScale: case ClipProperty::YScale:
        case ClipProperty::Rotation: case ClipProperty::Alpha: case ClipProperty::Visible:
        case ClipProperty::Width: case ClipProperty::Height: return true;
        default: return false;
        }
    }
    switch (property) {
    // Positions are whole twips.
    case ClipProperty::X: m.tx = std::trunc(value * 20) - FieldCorner(movie, o).first; break;
    case ClipProperty::Y: m.ty = std::trunc(value * 20) - FieldCorner(movie, o).second; break;
    case ClipProperty::XScale: SetXScale(m, value / 100); break;
    case ClipProperty::YScale: {
        // A negative scale flips the y axis against the x axis.
        bool flipped = m.Determinant() < 0;
        SetYScale(m, std::fabs(value) / 100);
        if ((value < 0) != flipped) {
            m.c = -m.c;
            m.d = -m.d;
        }
        break;
    }
    case ClipProperty::Rotation: {
        double xs = XScaleOf(m), ys = YScaleOf(m);
        double skew = YAngle(m) - XAngle(m);
        double angle = std::fmod(value, 360.0) / kDegrees;
        m.a = xs * std::cos(angle);
        m.b = xs * std::sin(angle);
        m.c = -ys * std::sin(angle + skew);
        m.d = ys * std::cos(angle + skew);
        break;
    }
    case ClipProperty::Alpha: o.colorTransform.aMult = value / 100; break;
    case ClipProperty::Visible: o.visible = value != 0; break;
    case ClipProperty::Width:
    case ClipProperty::Height: {
        Bounds b = ContentBounds(movie, o).Transformed(m);
        double now = b.empty ? 0 : (property == ClipProperty::Width ? b.x1 - b.x0 : b.y1 - b.y0) / 20.0;
        if (now <= 0) {
            // The reference divides by the size there is: content of no size leaves a clip
            // whose matrix is no number, showing and measuring nothing whatever is added to
            // it later. A matrix of zeros does the same and stays drawable.
            m.a = m.b = m.c = m.d = 0;
            break;
        }
        double factor = value / now;
        if (property == ClipProperty::Width) {
            m.a *= factor;
            m.c *= factor;
        } else {
            m.b *= factor;
            m.d *= factor;
        }
        break;
    }
    default: geometry = false; break;
    }
    if (geometry && property != ClipProperty::Visible) o.scriptTransformed = true;
    return geometry;
}

}  // namespace flash
