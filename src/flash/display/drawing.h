// What scripts draw into a movie clip with lineStyle, beginFill, moveTo, lineTo, curveTo
// and endFill: edges with fill and line styles in the order they came, each fill a layer
// above the ones before, shown below the clip's children.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "flash/movie/shape_geometry.h"

namespace flash {

class Drawing {
public:
    explicit Drawing(size_t maxEdges) : maxEdges_(maxEdges) {}

    // No style (nullopt) ends lines or fills from here on.
    void SetLineStyle(const std::optional<LineStyle>& style);
    // Starts a fill, closing the one before; a later endFill or beginFill closes it.
    void BeginFill(const std::optional<FillStyle>& style);
    void EndFill();
    // Coordinates in twips of the clip's own space.
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double cx, double cy, double x, double y);

    // The styles in force, for drawing operations that keep them.
    std::optional<FillStyle> CurrentFill() const;
    // Changes the line style in force (lineGradientStyle) for the edges drawn from here on.
    void ChangeLineFill(const FillStyle& fill);
    // The box ActionScript 1/2 reports for drawings: it holds curves' control points and
    // spreads by each line's whole width, where the drawn box holds what is painted.
    void SetLooseBounds(bool loose);

    // The line style in force, if any.
    std::optional<LineStyle> CurrentLineStyle() const {
        return line_ ? std::optional<LineStyle>(lines_[line_ - 1]) : std::nullopt;
    }
    // Where the pen is, in twips.
    double PenX() const { return x_; }
    double PenY() const { return y_; }
    bool Empty() const { return edges_.empty(); }
    // The script bitmaps (their ids) fills show.
    std::vector<uint32_t> ScriptBitmaps() const;
    size_t EdgeCount() const { return edges_.size(); }
    // Built when first asked for after a change.
    const ShapeGeometry& Geometry() const;

private:
    void AddEdge(double cx, double cy, double x, double y, bool curve, uint32_t line);

    size_t maxEdges_;
    std::vector<ShapeEdge> edges_;
    std::vector<FillStyle> fills_;
    std::vector<LineStyle> lines_;
    double x_ = 0, y_ = 0;
    double fillStartX_ = 0, fillStartY_ = 0;
    uint32_t fill_ = 0, line_ = 0, group_ = 0;
    bool looseBounds_ = false;
    mutable std::shared_ptr<const ShapeGeometry> geometry_;
};

}  // namespace flash
