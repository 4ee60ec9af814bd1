// Gradient fills as Cairo sources: where the focal point of a focal gradient lands.
#include "flash/render/gradient_paint.h"

#include <gtest/gtest.h>

namespace flash {
namespace {

TEST(GradientPaint, FocalPointStopsShortOfTheEdge) {
    const struct {
        double focalPoint, expected;  // expected: the focus as a share of the radius
    } cases[] = {{0, 0}, {0.5, 0.5}, {-0.75, -0.75}, {0.98, 0.98}, {1, 0.98}, {-1, -0.98}};
    for (const auto& c : cases) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_t* cr = cairo_create(surface);
        FillStyle fill;
        fill.kind = FillKind::FocalGradient;
        fill.gradient.focalPoint = c.focalPoint;
        fill.gradient.stops = {{0, Rgba{0, 0, 0, 255}}, {255, Rgba{255, 255, 255, 255}}};
        ASSERT_TRUE(SetGradientSource(cr, fill, Matrix{0.05, 0, 0, 0.05, 0, 0}, ColorTransform{}));
        double x0, y0, r0, x1, y1, r1;
        ASSERT_EQ(cairo_pattern_get_radial_circles(cairo_get_source(cr), &x0, &y0, &r0, &x1, &y1, &r1),
                  CAIRO_STATUS_SUCCESS);
        EXPECT_NEAR(x0 / r1, c.expected, 1e-9) << c.focalPoint;
        EXPECT_EQ(r0, 0);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

}  // namespace
}  // namespace flash
