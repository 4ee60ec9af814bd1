#include "flash/render/stage_renderer.h"

#include <cmath>

#include "flash/display/display_bounds.h"
#include "flash/display/morph_geometry.h"
#include "flash/render/edit_text_renderer.h"
#include "flash/render/shape_renderer.h"
#include "flash/render/surface_filters.h"

namespace flash {
namespace {

cairo_matrix_t ToCairo(const Matrix& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }

cairo_operator_t OperatorOf(BlendMode mode) {
    switch (mode) {
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Add: return CAIRO_OPERATOR_ADD;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Alpha: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::Erase: return CAIRO_OPERATOR_DEST_OUT;
    default: return CAIRO_OPERATOR_OVER;
    }
}

}  // namespace

void StageRenderer::Render(cairo_t* cr, const DisplayObject& root, const Matrix& stage) {
    pixelScale_ = std::sqrt(std::fabs(stage.Determinant())) * 20;
    root_ = &root;
    stage_ = stage;
    // Scripts may move or colour the root itself.
    Frame top;
    top.matrix = Matrix::Concat(stage, root.matrix);
    top.colorTransform = root.colorTransform;
    if (!root.visible) return;
    focusFrame_ = Bounds{};
    RenderContent(cr, root, top);
    if (!focusFrame_.empty) DrawFocusFrame(cr);
}

void StageRenderer::RenderRange(cairo_t* cr, const std::vector<DisplayObject>& list, size_t begin, size_t end,
                                const Frame& parent) {
    size_t i = begin;
    while (i < end) {
        const DisplayObject& object = list[i];
        if (object.clipDepth == 0) {
            RenderObject(cr, object, parent);
            ++i;
            continue;
        }
        // A clipping layer: the objects above it up to its clip depth show only inside it.
        size_t j = i + 1;
        while (j < end && list[j].depth <= object.clipDepth) ++j;
        if (j > i + 1) {
            cairo_push_group(cr);
            RenderRange(cr, list, i + 1, j, parent);
            cairo_pattern_t* content = cairo_pop_group(cr);
            cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
            Frame maskFrame = parent;
            maskFrame.mask = true;
            RenderObject(cr, object, maskFrame);
            cairo_pattern_t* mask = cairo_pop_group(cr);
            cairo_set_source(cr, content);
            cairo_mask(cr, mask);
            cairo_pattern_destroy(mask);
            cairo_pattern_destroy(content);
        }
        i = j;
    }
}

void StageRenderer::DrawFocusFrame(cairo_t* cr) {
    // Three pixels of yellow just inside the object's box, over everything.
    double width = std::max(1.0, std::round(3 * pixelScale_));
    double x0 = std::round(focusFrame_.x0), y0 = std::round(focusFrame_.y0);
    double x1 = std::round(focusFrame_.x1), y1 = std::round(focusFrame_.y1);
    if (x1 - x0 < 1 || y1 - y0 < 1) return;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, 1, 1, 0);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_rectangle(cr, x1 - width, y0 + width, -(x1 - x0 - 2 * width), y1 - y0 - 2 * width);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_restore(cr);
}

bool StageRenderer::PushScriptMask(cairo_t* cr, const DisplayObject& object) {
    Matrix toStage;
    const DisplayObject* mask =
        root_ ? FindDisplayObject(*root_, object.maskPath, movie_.Version() < 7, object.maskSerial, &toStage)
              : nullptr;
    if (!mask || mask == &object) return false;
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    Frame frame;
    frame.matrix = Matrix::Concat(stage_, toStage);
    frame.mask = true;
    RenderContent(cr, *mask, frame);
    return true;
}

void StageRenderer::RenderObject(cairo_t* cr, const DisplayObject& object, const Frame& parent) {
    if (!object.visible || parent.nesting > movie_.limits.maxNesting) return;
    // A clip that masks another is seen only through what it masks.
    if (object.isMask && !parent.mask) return;
    if (!object.maskPath.empty() && !parent.mask && !parent.inScriptMask) {
        cairo_push_group(cr);
        Frame inside = parent;
        inside.inScriptMask = true;
        RenderObject(cr, object, inside);
        cairo_pattern_t* content = cairo_pop_group(cr);
        if (PushScriptMask(cr, object)) {
            cairo_pattern_t* mask = cairo_pop_group(cr);
            cairo_set_source(cr, content);
            cairo_mask(cr, mask);
            cairo_pattern_destroy(mask);
        } else {
            cairo_set_source(cr, content);
            cairo_paint(cr);
        }
        cairo_pattern_destroy(content);
        return;
    }
    Frame frame;
    frame.matrix = Matrix::Concat(parent.matrix, object.matrix);
    frame.colorTransform = ColorTransform::Concat(parent.colorTransform, object.colorTransform);
    if (object.focused && !parent.mask) focusFrame_ = ContentBounds(movie_, object).Transformed(frame.matrix);
    if (object.cacheAsBitmap && !parent.mask) {
        // A cached object is a bitmap of whole pixels: its corner lands on the pixel grid.
        Bounds b = ContentBounds(movie_, object).Transformed(frame.matrix);
        if (!b.empty) {
            frame.matrix.tx += std::floor(b.x0 + 0.5) - b.x0;
            frame.matrix.ty += std::floor(b.y0 + 0.5) - b.y0;
        }
    }
    frame.mask = parent.mask;
    frame.inLayer = parent.inLayer;
    frame.inScriptMask = false;
    frame.nesting = parent.nesting + 1;
    BlendMode blend = object.blendMode;
    // Alpha and erase act on the layer of a blending ancestor; without one they draw normally.
    if ((blend == BlendMode::Alpha || blend == BlendMode::Erase) && !parent.inLayer) blend = BlendMode::Normal;
    bool filtered = !parent.mask && !object.filters.empty();
    if (parent.mask || (blend == BlendMode::Normal && !filtered)) {
        RenderContent(cr, object, frame);
        return;
    }
    frame.inLayer = true;
    double alpha = 1;
    if (blend == BlendMode::Layer && frame.colorTransform.aAdd == 0) {
        // A layer takes its alpha as a whole instead of per child.
        alpha = std::clamp(frame.colorTransform.aMult, 0.0, 1.0);
        frame.colorTransform.aMult = 1;
    }
    cairo_pattern_t* group = nullptr;
    if (filtered) group = RenderFiltered(cr, object, frame);
    if (!group) {
        cairo_push_group(cr);
        RenderContent(cr, object, frame);
        group = cairo_pop_group(cr);
    }
    cairo_save(cr);
    if (blend == BlendMode::Invert) {
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_mask(cr, group);
    } else {
        if (blend == BlendMode::Alpha || blend == BlendMode::Erase) {
            // These act only where the object lies, not on the whole layer.
            Bounds b = ContentBounds(movie_, object).Transformed(frame.matrix);
            if (!b.empty) {
                cairo_rectangle(cr, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
                cairo_clip(cr);
            }
        }
        cairo_set_operator(cr, OperatorOf(blend));
        cairo_set_source(cr, group);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
    cairo_pattern_destroy(group);
}

cairo_pattern_t* StageRenderer::RenderFiltered(cairo_t* cr, const DisplayObject& object, const Frame& frame) {
    // The object is drawn into an image of its own with room for what the filters spread.
    int margin = FilterMargin(object.filters, pixelScale_) + 8;
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    Bounds b = ContentBounds(movie_, object).Transformed(frame.matrix);
    double x0 = cx0 - margin, y0 = cy0 - margin, x1 = cx1 + margin, y1 = cy1 + margin;
    if (!b.empty) {
        x0 = std::max(x0, b.x0 - margin);
        y0 = std::max(y0, b.y0 - margin);
        x1 = std::min(x1, b.x1 + margin);
        y1 = std::min(y1, b.y1 + margin);
    }
    int left = static_cast<int>(std::floor(x0)), top = static_cast<int>(std::floor(y0));
    int width = static_cast<int>(std::ceil(x1)) - left, height = static_cast<int>(std::ceil(y1)) - top;
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxFilterPixels) return nullptr;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    cairo_t* sub = cairo_create(image);
    Frame inner = frame;
    inner.matrix = Matrix::Concat(Matrix{1, 0, 0, 1, double(-left), double(-top)}, frame.matrix);
    RenderContent(sub, object, inner);
    cairo_destroy(sub);
    cairo_surface_flush(image);
    FilterImage pixels{width, height, cairo_image_surface_get_stride(image) / 4,
                       reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image))};
    ApplyFilters(pixels, object.filters, pixelScale_);
    cairo_surface_mark_dirty(image);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_surface_destroy(image);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -left, -top);
    cairo_pattern_set_matrix(pattern, &m);
    return pattern;
}

void StageRenderer::RenderContent(cairo_t* cr, const DisplayObject& object, const Frame& frame) {
    if (object.opaqueBackground && !frame.mask) {
        Bounds b = ContentBounds(movie_, object);
        if (!b.empty && Invertible(frame.matrix)) {
            cairo_save(cr);
            cairo_matrix_t m = ToCairo(frame.matrix);
            cairo_set_matrix(cr, &m);
            cairo_rectangle(cr, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
            Rgba c = *object.opaqueBackground;
            cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }
    if (object.isClip) {
        if (object.drawing && !object.drawing->Empty()) {
            // What scripts drew lies below the clip's children.
            ShapePaint paint;
            paint.toDevice = frame.matrix;
            paint.colorTransform = frame.colorTransform;
            paint.mask = frame.mask;
            DrawShape(cr, object.drawing->Geometry(), paint, bitmaps_);
        }
        RenderRange(cr, object.children, 0, object.children.size(), frame);
        return;
    }
    if (object.field) {
        DrawEditText(cr, movie_, *object.field, EditTextPaint{frame.matrix, frame.colorTransform, frame.mask}, bitmaps_);
        return;
    }
    const Character* c = movie_.Find(object.characterId);
    if (!c) return;
    ShapePaint paint;
    paint.toDevice = frame.matrix;
    paint.colorTransform = frame.colorTransform;
    paint.mask = frame.mask;
    if (const auto* shape = std::get_if<ShapeCharacter>(c)) {
        DrawShape(cr, shape->geometry, paint, bitmaps_);
    } else if (const auto* morph = std::get_if<MorphCharacter>(c)) {
        DrawShape(cr, MorphAt(object.characterId, *morph, object.ratio), paint, bitmaps_);
    } else if (const auto* text = std::get_if<TextCharacter>(c)) {
        RenderText(cr, *text, frame);
    } else if (const auto* field = std::get_if<EditTextCharacter>(c)) {
        DrawEditText(cr, movie_, *field, EditTextPaint{frame.matrix, frame.colorTransform, frame.mask}, bitmaps_);
    } else if (std::holds_alternative<BitmapCharacter>(*c)) {
        RenderBitmap(cr, object.characterId, frame);
    } else if (const auto* video = std::get_if<VideoCharacter>(c)) {
        RenderVideo(cr, object, *video, frame);
    }
}

void StageRenderer::RenderText(cairo_t* cr, const TextCharacter& text, const Frame& frame) {
    Matrix base = Matrix::Concat(frame.matrix, text.text.matrix);
    for (const TextRecord& record : text.text.records) {
        const Character* c = movie_.Find(record.fontId);
        const auto* font = c ? std::get_if<FontCharacter>(c) : nullptr;
        if (!font) continue;
        double scale = record.height / font->font.emSquare;
        double x = record.x;
        for (const GlyphEntry& g : record.glyphs) {
            if (g.index < font->glyphs.size()) {
                ShapePaint paint;
                paint.toDevice = Matrix::Concat(base, Matrix{scale, 0, 0, scale, x, record.y});
                paint.colorTransform = frame.colorTransform;
                paint.mask = frame.mask;
                paint.solid = &record.color;
                DrawShape(cr, font->glyphs[g.index], paint, bitmaps_);
            }
            x += g.advance;
        }
    }
}

void StageRenderer::RenderBitmap(cairo_t* cr, uint16_t id, const Frame& frame) {
    cairo_surface_t* s = bitmaps_.Surface(id, frame.colorTransform);
    if (!s) return;
    DrawPicture(cr, s, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), frame,
                CAIRO_FILTER_BILINEAR);
}

void StageRenderer::RenderVideo(cairo_t* cr, const DisplayObject& object, const VideoCharacter& video,
                                const Frame& frame) {
    const VideoStreamInfo& info = video.stream.info;
    // On the timeline the placement's ratio names the video frame shown.
    cairo_surface_t* s = frame.mask ? nullptr : videos_.Surface(object.characterId, object.ratio, frame.colorTransform);
    if (!s && !frame.mask) return;
    DrawPicture(cr, s, info.width, info.height, frame, info.smoothing ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
}

void StageRenderer::DrawPicture(cairo_t* cr, cairo_surface_t* picture, int width, int height, const Frame& frame,
                                cairo_filter_t filter) {
    Matrix m = Matrix::Concat(frame.matrix, Matrix{20, 0, 0, 20, 0, 0});
    if (!Invertible(m) || width <= 0 || height <= 0) return;
    cairo_save(cr);
    cairo_matrix_t cm = ToCairo(m);
    cairo_set_matrix(cr, &cm);
    if (frame.mask || !picture) {
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    } else {
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), filter);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}

const ShapeGeometry& StageRenderer::MorphAt(uint16_t id, const MorphCharacter& morph, uint16_t ratio) {
    auto key = std::make_pair(id, ratio);
    auto it = morphs_.find(key);
    if (it != morphs_.end()) return it->second;
    if (morphs_.size() >= 256) morphs_.clear();
    return morphs_.emplace(key, BuildMorphGeometry(morph.data, ratio / 65535.0)).first->second;
}

}  // namespace flash
