#pragma once
// Value types shared by the parser, the model and the renderer: colours, rectangles,
// affine matrices and colour transforms, all in the movie's own units (twips).
#include <algorithm>
#include <cstdint>

namespace flash {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct TwipsRect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty (the movie's ScaleX, RotateSkew0,
// RotateSkew1, ScaleY, TranslateX, TranslateY), the same layout as cairo_matrix_t.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // The transform that applies inner first, then outer.
    static Matrix Concat(const Matrix& outer, const Matrix& inner) {
        return {outer.a * inner.a + outer.c * inner.b, outer.b * inner.a + outer.d * inner.b,
                outer.a * inner.c + outer.c * inner.d, outer.b * inner.c + outer.d * inner.d,
                outer.a * inner.tx + outer.c * inner.ty + outer.tx,
                outer.b * inner.tx + outer.d * inner.ty + outer.ty};
    }
    double Determinant() const { return a * d - b * c; }
    friend bool operator==(const Matrix&, const Matrix&) = default;
};

// Each channel becomes clamp(value * mult + add); add is in 0..255 units.
struct ColorTransform {
    double rMult = 1, gMult = 1, bMult = 1, aMult = 1;
    double rAdd = 0, gAdd = 0, bAdd = 0, aAdd = 0;

    bool IsIdentity() const {
        return rMult == 1 && gMult == 1 && bMult == 1 && aMult == 1 && rAdd == 0 && gAdd == 0 &&
               bAdd == 0 && aAdd == 0;
    }
    // Applies inner first, then outer.
    static ColorTransform Concat(const ColorTransform& outer, const ColorTransform& inner) {
        return {outer.rMult * inner.rMult, outer.gMult * inner.gMult, outer.bMult * inner.bMult,
                outer.aMult * inner.aMult,
                outer.rMult * inner.rAdd + outer.rAdd, outer.gMult * inner.gAdd + outer.gAdd,
                outer.bMult * inner.bAdd + outer.bAdd, outer.aMult * inner.aAdd + outer.aAdd};
    }
    static uint8_t Clamp(double v) {
        v = std::clamp(v, 0.0, 255.0);
        return static_cast<uint8_t>(v + 0.5);
    }
    Rgba Apply(Rgba c) const {
        return {Clamp(c.r * rMult + rAdd), Clamp(c.g * gMult + gAdd), Clamp(c.b * bMult + bAdd),
                Clamp(c.a * aMult + aAdd)};
    }
    friend bool operator==(const ColorTransform&, const ColorTransform&) = default;
};

}  // namespace flash
