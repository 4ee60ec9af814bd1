#include "flash/render/stage_renderer.h"

#include <algorithm>
#include <cmath>

#include "flash/display/display_bounds.h"
#include "flash/display/morph_geometry.h"
#include "flash/render/edit_text_renderer.h"
#include "flash/render/shader_drawing.h"
#include "flash/render/shape_renderer.h"
#include "flash/render/surface_filters.h"

namespace flash {
namespace {

cairo_matrix_t ToCairo(const Matrix& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }

// Cached as a bitmap, as the reference player caches every object with filters too.
bool Cached(const DisplayObject& o) { return o.cacheAsBitmap || !o.filters.empty(); }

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

// The blends a Cairo operator does alone, which a script's mask can lay in one step.
bool MasksBlend(BlendMode mode) {
    switch (mode) {
    case BlendMode::Multiply: case BlendMode::Screen: case BlendMode::Lighten: case BlendMode::Darken:
    case BlendMode::Difference: case BlendMode::Add: case BlendMode::Overlay: case BlendMode::HardLight:
        return true;
    default:
        return false;
    }
}

// Blends without a Cairo operator (subtract, shaders) are worked by hand: the layer is
// drawn into an image over what it may touch, and blend gets that image with the target's
// pixels under it (both premultiplied) to change the target's.
template <typename Blend>
void BlendByHand(cairo_t* cr, cairo_pattern_t* layer, double alpha, Blend&& blend) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
    double ox, oy, x0, y0, x1, y1;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_restore(cr);
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    const int left = std::max(0, static_cast<int>(std::floor(x0 + ox)));
    const int top = std::max(0, static_cast<int>(std::floor(y0 + oy)));
    const int right = std::min(width, static_cast<int>(std::ceil(x1 + ox)));
    const int bottom = std::min(height, static_cast<int>(std::ceil(y1 + oy)));
    if (left >= right || top >= bottom) return;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top);
    cairo_t* sub = cairo_create(image);
    cairo_translate(sub, ox - left, oy - top);
    cairo_set_source(sub, layer);
    cairo_paint_with_alpha(sub, alpha);
    cairo_destroy(sub);
    cairo_surface_flush(image);
    cairo_surface_flush(target);
    const int stride = cairo_image_surface_get_stride(target), imageStride = cairo_image_surface_get_stride(image);
    auto* base = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target) + size_t(top) * stride) + left;
    PixelView below{right - left, bottom - top, stride / 4, base};
    PixelView over{right - left, bottom - top, imageStride / 4,
                   reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image))};
    blend(below, over, format == CAIRO_FORMAT_RGB24);
    cairo_surface_mark_dirty_rectangle(target, left, top, right - left, bottom - top);
    cairo_surface_destroy(image);
}

// Subtract: a separable blend of the background less the object (never below 0).
void SubtractPixels(PixelView below, PixelView over, bool opaque) {
    for (int y = 0; y < below.height; ++y) {
        uint32_t* row = below.Row(y);
        const uint32_t* src = over.Row(y);
        for (int x = 0; x < below.width; ++x) {
            uint32_t s = src[x];
            if (!s) continue;
            uint32_t b = row[x];
            // Premultiplied: c = b + s - as*b - ab*s + max(0, as*b - ab*s).
            int as = s >> 24, ab = opaque ? 255 : int(b >> 24);
            uint32_t out = uint32_t(std::min(255, as + ab - (as * ab + 127) / 255)) << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                int cb = b >> shift & 255, cs = s >> shift & 255;
                int v = cb * 255 + cs * 255 - as * cb - ab * cs + std::max(0, as * cb - ab * cs);
                out |= uint32_t(std::clamp((v + 127) / 255, 0, 255)) << shift;
            }
            row[x] = opaque ? (out | 0xff000000u) : out;
        }
    }
}

// A blend shader: its first open input is the background, its second the object; what
// it writes replaces the background.
void ShaderPixels(const ShaderSetup& shader, PixelView below, PixelView over, bool opaque) {
    std::vector<uint32_t> background(size_t(below.width) * below.height);
    PixelView copy{below.width, below.height, below.width, background.data()};
    for (int y = 0; y < below.height; ++y)
        std::copy(below.Row(y), below.Row(y) + below.width, copy.Row(y));
    RunShaderOnPixels(shader, {copy, over}, below);
    if (opaque)
        for (int y = 0; y < below.height; ++y)
            for (int x = 0; x < below.width; ++x) below.Row(y)[x] |= 0xff000000u;
}

// A colour transform laid on the pixels of a layer's image; its transparent pixels stay so.
void TransformPixels(cairo_pattern_t* layer, const ColorTransform& t) {
    cairo_surface_t* surface = nullptr;
    if (cairo_pattern_get_surface(layer, &surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return;
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            if (!a) continue;
            auto straight = [&](int shift) { return uint8_t(std::min<uint32_t>(255, ((p >> shift & 255) * 255 + a / 2) / a)); };
            Rgba c = t.Apply(Rgba{straight(16), straight(8), straight(0), uint8_t(a)});
            auto pre = [&](uint8_t v) { return uint32_t((v * c.a + 127) / 255); };
            row[x] = uint32_t(c.a) << 24 | pre(c.r) << 16 | pre(c.g) << 8 | pre(c.b);
        }
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace

// Loaded movies whose decoded pictures are kept at most; past this they start again.
constexpr size_t kMaxLoadedCaches = 16;

StageRenderer::LoadedCaches& StageRenderer::CachesFor(const Movie& movie) {
    auto it = loadedCaches_.find(movie.loadId);
    if (it == loadedCaches_.end()) {
        if (loadedCaches_.size() >= kMaxLoadedCaches) loadedCaches_.clear();
        it = loadedCaches_.emplace(movie.loadId, std::make_unique<LoadedCaches>(movie, store_)).first;
        it->second->bitmaps.UseScriptBitmaps(scriptBitmaps_);
    }
    return *it->second;
}

class StageRenderer::MovieScope {
public:
    MovieScope(StageRenderer& r, const DisplayObject& object)
        : r_(r), movie_(r.movie_), bitmaps_(r.bitmaps_), videos_(r.videos_) {
        const Movie* own = object.movie ? object.movie : object.isRoot ? &r.main_ : nullptr;
        if (!own || own == r.movie_) return;
        if (own == &r.main_) {
            r.bitmaps_ = &r.mainBitmaps_;
            r.videos_ = &r.mainVideos_;
        } else {
            LoadedCaches& c = r.CachesFor(*own);
            r.bitmaps_ = &c.bitmaps;
            r.videos_ = &c.videos;
        }
        r.movie_ = own;
    }
    ~MovieScope() {
        r_.movie_ = movie_;
        r_.bitmaps_ = bitmaps_;
        r_.videos_ = videos_;
    }
    MovieScope(const MovieScope&) = delete;
    MovieScope& operator=(const MovieScope&) = delete;

private:
    StageRenderer& r_;
    const Movie* movie_;
    BitmapCache* bitmaps_;
    VideoSurfaces* videos_;
};

bool StageRenderer::Render(cairo_t* cr, const DisplayObject& root, const Matrix& stage, DrawingBudget* budget,
                           const ScriptBitmaps* scriptBitmaps) {
    scriptBitmaps_ = scriptBitmaps;
    mainBitmaps_.UseScriptBitmaps(scriptBitmaps);
    for (auto& [id, caches] : loadedCaches_) caches->bitmaps.UseScriptBitmaps(scriptBitmaps);
    const bool whole = RenderStage(cr, root, stage, budget);
    mainBitmaps_.UseScriptBitmaps(nullptr);
    for (auto& [id, caches] : loadedCaches_) caches->bitmaps.UseScriptBitmaps(nullptr);
    scriptBitmaps_ = nullptr;
    return whole;
}

bool StageRenderer::RenderStage(cairo_t* cr, const DisplayObject& root, const Matrix& stage, DrawingBudget* budget) {
    DrawingBudget own(limits_);
    budget_ = budget ? budget : &own;
    pixelScale_ = std::sqrt(std::fabs(stage.Determinant())) * 20;
    scaleX_ = std::hypot(stage.a, stage.b) * 20;
    scaleY_ = std::hypot(stage.c, stage.d) * 20;
    root_ = &root;
    stage_ = stage;
    // Scripts may move or colour the root itself.
    Frame top;
    top.matrix = Matrix::Concat(stage, root.matrix);
    top.colorTransform = root.colorTransform;
    // Stage3D back buffers lie beneath the display list, placed on the stage alone.
    for (const DisplayObject::Stage3DLayer& layer : root.stage3DLayers) {
        if (cairo_surface_t* s = bitmaps_->ScriptSurface(layer.bitmap, ColorTransform{})) {
            Frame placed;
            placed.matrix = Matrix::Concat(stage, Matrix{1, 0, 0, 1, layer.x * 20, layer.y * 20});
            DrawPicture(cr, s, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), placed,
                        CAIRO_FILTER_NEAREST);
        }
    }
    focusFrame_ = Bounds{};
    if (root.visible) RenderContent(cr, root, top);
    // What scripts added to the stage itself lies above the root, placed on the stage.
    if (!root.stageChildren.empty()) {
        Frame onStage;
        onStage.matrix = stage;
        RenderRange(cr, root.stageChildren, 0, root.stageChildren.size(), onStage);
    }
    if (!focusFrame_.empty) DrawFocusFrame(cr);
    const bool whole = !budget_->Interrupted();
    budget_ = nullptr;
    return whole;
}

bool StageRenderer::AffordPixels(cairo_t* cr, double area) {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    const double clip = std::max(0.0, x1 - x0) * std::max(0.0, y1 - y0);
    const auto pixels = static_cast<int64_t>(std::min(area, clip));
    if (pixels > budget_->PixelWorkLeft()) return false;
    budget_->SpendPixelWork(pixels);
    return true;
}

ShapePaint StageRenderer::PaintFor(const Frame& frame) const {
    ShapePaint paint;
    paint.toDevice = frame.matrix;
    paint.colorTransform = frame.colorTransform;
    paint.mask = frame.mask;
    paint.budget = budget_;
    return paint;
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
        // Past the frame's work the masked objects are left out rather than shown unmasked.
        if (j > i + 1 && AffordPixels(cr)) {
            cairo_push_group(cr);
            RenderRange(cr, list, i + 1, j, parent);
            cairo_pattern_t* content = cairo_pop_group(cr);
            cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
            Frame maskFrame = parent;
            // A mask is its shapes, whatever their colour, unless it and everything it masks
            // are cached as bitmaps: then its alpha masks.
            maskFrame.mask = parent.mask || !Cached(object) ||
                             !std::all_of(list.begin() + long(i) + 1, list.begin() + long(j), Cached);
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

namespace {

// The object of a serial below root (root itself excluded), with the matrix from its space
// to root's; null when it is not there.
const DisplayObject* FindBySerial(const DisplayObject& root, uint32_t serial, int depth, Matrix* toStage) {
    if (depth <= 0) return nullptr;
    for (const DisplayObject& child : root.children) {
        Matrix inner;
        const DisplayObject* found =
            child.serial == serial ? &child : FindBySerial(child, serial, depth - 1, &inner);
        if (!found) continue;
        *toStage = found == &child ? child.matrix : Matrix::Concat(child.matrix, inner);
        return found;
    }
    return nullptr;
}

}  // namespace

bool StageRenderer::PushScriptMask(cairo_t* cr, const DisplayObject& object) {
    Matrix toStage;
    const DisplayObject* scene = maskScene_ ? maskScene_ : root_;
    const DisplayObject* mask = nullptr;
    if (scene && object.maskPath.empty())  // set by a display object's mask property
        mask = FindBySerial(*scene, object.maskSerial, movie_->limits.maxNesting, &toStage);
    else if (scene)
        mask = FindDisplayObject(*scene, object.maskPath, movie_->Version() < 7, object.maskSerial, &toStage);
    if (!mask || mask == &object) return false;
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    Frame frame;
    frame.matrix = Matrix::Concat(maskScene_ ? maskStage_ : stage_, toStage);
    PushScrollRect(cr, *mask, frame.matrix, true);  // a mask is never cut by it
    if (Cached(object) && Cached(*mask)) {
        // Both cached as bitmaps: the mask's alpha masks, its filters and alpha included.
        frame.colorTransform = mask->colorTransform;
        frame.inLayer = true;
        RenderPlaced(cr, *mask, Frame{}, frame);
        return true;
    }
    frame.mask = true;
    RenderContent(cr, *mask, frame);
    return true;
}

void StageRenderer::RenderObject(cairo_t* cr, const DisplayObject& object, const Frame& parent) {
    if (!object.visible || parent.nesting > movie_->limits.maxNesting || budget_->Interrupted()) return;
    MovieScope scope(*this, object);
    // A clip that masks another is seen only through what it masks.
    if (object.isMask && !parent.mask) return;
    if ((!object.maskPath.empty() || object.maskSerial) && !parent.mask && !parent.inScriptMask) {
        if (!AffordPixels(cr)) return;
        cairo_push_group(cr);
        Frame inside = parent;
        inside.inScriptMask = true;
        RenderObject(cr, object, inside);
        cairo_pattern_t* content = cairo_pop_group(cr);
        if (PushScriptMask(cr, object)) {
            cairo_pattern_t* mask = cairo_pop_group(cr);
            cairo_save(cr);
            // The object's blend works against what lies below, through the mask.
            if (MasksBlend(object.blendMode)) cairo_set_operator(cr, OperatorOf(object.blendMode));
            cairo_set_source(cr, content);
            cairo_mask(cr, mask);
            cairo_restore(cr);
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
    if (object.focused && showFocus_ && !parent.mask) focusFrame_ = ContentBounds(*movie_, object).Transformed(frame.matrix);
    if ((object.cacheAsBitmap || !object.filters.empty()) && !parent.mask) {
        // A cached object is a bitmap of whole pixels: its corner lands on the pixel grid.
        // The reference player caches no bitmap past its largest size; such an object is
        // drawn as it stands.
        Bounds b = PaintedBounds(object, frame.matrix, parent.nesting);
        FilterSpread spread = SpreadOfFilters(object);
        double width = std::ceil(b.x1) - std::floor(b.x0) + spread.left + spread.right;
        double height = std::ceil(b.y1) - std::floor(b.y0) + spread.top + spread.bottom;
        if (!b.empty && width < 1e9 && height < 1e9 && FilterLimits::BitmapFits(int64_t(width), int64_t(height))) {
            frame.matrix.tx += std::floor(b.x0 + 0.5) - b.x0;
            frame.matrix.ty += std::floor(b.y0 + 0.5) - b.y0;
            frame.asBitmap = true;
        }
    }
    frame.mask = parent.mask;
    frame.inLayer = parent.inLayer;
    frame.inScriptMask = false;
    frame.nesting = parent.nesting + 1;
    if (PushScrollRect(cr, object, frame.matrix, frame.mask)) {
        RenderPlaced(cr, object, parent, frame);
        cairo_restore(cr);
        return;
    }
    RenderPlaced(cr, object, parent, frame);
}

bool StageRenderer::PushScrollRect(cairo_t* cr, const DisplayObject& object, Matrix& matrix, bool mask) {
    if (!object.scrollRect) return false;
    const ScrollRect& r = *object.scrollRect;
    // Drawn as a mask, the clip keeps the move but, as the reference player shows, not the cut.
    if (mask) {
        matrix = Matrix::Concat(matrix, Matrix{1, 0, 0, 1, -r.x, -r.y});
        return false;
    }
    cairo_save(cr);
    cairo_new_path(cr);
    if (Invertible(matrix)) {
        cairo_matrix_t m = ToCairo(matrix);
        cairo_set_matrix(cr, &m);
        cairo_rectangle(cr, 0, 0, r.width, r.height);
        cairo_identity_matrix(cr);
    }
    cairo_clip(cr);  // no path (an object squashed flat): nothing shows
    matrix = Matrix::Concat(matrix, Matrix{1, 0, 0, 1, -r.x, -r.y});
    return true;
}

void StageRenderer::RenderPlaced(cairo_t* cr, const DisplayObject& object, const Frame& parent, Frame frame) {
    BlendMode blend = object.blendMode;
    // Masked by a script's mask, the blend comes when the masked layer is laid.
    if (parent.inScriptMask && MasksBlend(blend)) blend = BlendMode::Normal;
    // Alpha and erase act on the layer of a blending ancestor; without one they draw normally.
    if ((blend == BlendMode::Alpha || blend == BlendMode::Erase) && !parent.inLayer) blend = BlendMode::Normal;
    bool filtered = !parent.mask && !object.filters.empty();
    // A cached bitmap takes its colour transform as a whole, filters' effects included.
    const bool asBitmap = frame.asBitmap && !parent.mask;
    frame.asBitmap = false;
    if (parent.mask || (blend == BlendMode::Normal && !filtered && !(asBitmap && !frame.colorTransform.IsIdentity()))) {
        RenderContent(cr, object, frame);
        return;
    }
    frame.inLayer = true;
    double alpha = 1;
    ColorTransform onBitmap;
    if (asBitmap) {
        onBitmap = frame.colorTransform;
        frame.colorTransform = ColorTransform{};
    }
    if (blend == BlendMode::Layer && frame.colorTransform.aAdd == 0) {
        // A layer takes its alpha as a whole instead of per child.
        alpha = std::clamp(frame.colorTransform.aMult, 0.0, 1.0);
        frame.colorTransform.aMult = 1;
    }
    cairo_pattern_t* group = nullptr;
    if (filtered) group = RenderFiltered(cr, object, frame);
    if (!group && !AffordPixels(cr)) {
        // Past the frame's work: drawn as it is, without its blend.
        RenderContent(cr, object, frame);
        return;
    }
    if (!group) {
        cairo_push_group(cr);
        RenderContent(cr, object, frame);
        group = cairo_pop_group(cr);
    }
    if (!onBitmap.IsIdentity()) {
        const bool alphaOnly = onBitmap.rMult == 1 && onBitmap.gMult == 1 && onBitmap.bMult == 1 &&
                               onBitmap.rAdd == 0 && onBitmap.gAdd == 0 && onBitmap.bAdd == 0 && onBitmap.aAdd == 0;
        if (alphaOnly)
            alpha *= std::clamp(onBitmap.aMult, 0.0, 1.0);
        else
            TransformPixels(group, onBitmap);
    }
    cairo_save(cr);
    if (blend == BlendMode::Invert) {
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_mask(cr, group);
    } else {
        if (blend == BlendMode::Alpha || blend == BlendMode::Erase) {
            // These act only where the object lies, not on the whole layer.
            Bounds b = ContentBounds(*movie_, object).Transformed(frame.matrix);
            if (!b.empty) {
                cairo_rectangle(cr, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
                cairo_clip(cr);
            }
        }
        if (blend == BlendMode::Subtract) {
            BlendByHand(cr, group, alpha, SubtractPixels);
        } else if (blend == BlendMode::Shader && object.blendShader) {
            Bounds b = ContentBounds(*movie_, object).Transformed(frame.matrix);
            if (!b.empty) {
                cairo_rectangle(cr, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
                cairo_clip(cr);
            }
            double x0, y0, x1, y1;
            cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
            const int64_t area = static_cast<int64_t>(std::max(0.0, x1 - x0 + 1) * std::max(0.0, y1 - y0 + 1));
            const int64_t work = ShaderPixelWork(*object.blendShader, area);
            // Past the frame's work the object is drawn without its blend.
            if (work <= budget_->PixelWorkLeft()) {
                budget_->SpendPixelWork(work);
                const ShaderSetup& shader = *object.blendShader;
                BlendByHand(cr, group, alpha,
                            [&](PixelView below, PixelView over, bool opaque) { ShaderPixels(shader, below, over, opaque); });
            } else {
                cairo_set_source(cr, group);
                cairo_paint_with_alpha(cr, alpha);
            }
        } else {
            cairo_set_operator(cr, OperatorOf(blend));
            cairo_set_source(cr, group);
            cairo_paint_with_alpha(cr, alpha);
        }
    }
    cairo_restore(cr);
    cairo_pattern_destroy(group);
}

FilterSpace StageRenderer::StageFilterSpace() const {
    // Filters work in the stage's pixels: they follow the stage's scale, not the object's.
    FilterSpace space;
    space.scaleX = scaleX_;
    space.scaleY = scaleY_;
    space.wholePixelMoves = true;
    return space;
}

FilterSpread StageRenderer::SpreadOfFilters(const DisplayObject& object) const {
    if (object.filters.empty()) return {};
    return SpreadOf(BitmapFiltersOf(object.filters), StageFilterSpace());
}

Bounds StageRenderer::PaintedBounds(const DisplayObject& object, const Matrix& toDevice, int nesting) const {
    Bounds b;
    if (nesting > movie_->limits.maxNesting || !object.visible) return b;
    if (object.isClip && !object.scrollRect) {
        if (object.drawing && !object.drawing->Empty()) {
            const TwipsRect& r = object.drawing->Geometry().bounds;
            Bounds d;
            d.Add(r.xMin, r.yMin);
            d.Add(r.xMax, r.yMax);
            b = d.Transformed(toDevice);
        }
        for (const DisplayObject& child : object.children) {
            Bounds c = PaintedBounds(child, Matrix::Concat(toDevice, child.matrix), nesting + 1);
            FilterSpread s = SpreadOfFilters(child);
            if (!c.empty) {
                c.Add(c.x0 - s.left, c.y0 - s.top);
                c.Add(c.x1 + s.right, c.y1 + s.bottom);
            }
            b.Add(c);
        }
        return b;
    }
    return ContentBounds(*movie_, object).Transformed(toDevice);
}

cairo_pattern_t* StageRenderer::RenderFiltered(cairo_t* cr, const DisplayObject& object, const Frame& frame) {
    // The object's pixels, with what the filters of its children spread.
    Bounds b = PaintedBounds(object, frame.matrix, frame.nesting);
    if (b.empty) return nullptr;
    const std::vector<BitmapFilter> filters = BitmapFiltersOf(object.filters);
    FilterSpace space = StageFilterSpace();
    const FilterSpread spread = SpreadOf(filters, space);
    // The filtered bitmap holds the object's whole pixels and what the filters spread;
    // the reference player draws none too large, and shows the object unfiltered instead.
    const double sx0 = std::floor(b.x0), sy0 = std::floor(b.y0), sx1 = std::ceil(b.x1), sy1 = std::ceil(b.y1);
    const double x0 = sx0 - spread.left, y0 = sy0 - spread.top, x1 = sx1 + spread.right, y1 = sy1 + spread.bottom;
    if (!(x1 - x0 < 1e9 && y1 - y0 < 1e9) || !FilterLimits::BitmapFits(int64_t(x1 - x0), int64_t(y1 - y0)))
        return nullptr;
    // Only the part that can reach what is visible is drawn.
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    const int reach = std::max({spread.left, spread.top, spread.right, spread.bottom});
    const int left = static_cast<int>(std::max(x0, std::floor(cx0) - reach));
    const int top = static_cast<int>(std::max(y0, std::floor(cy0) - reach));
    const int width = static_cast<int>(std::min(x1, std::ceil(cx1) + reach)) - left;
    const int height = static_cast<int>(std::min(y1, std::ceil(cy1) + reach)) - top;
    if (width <= 0 || height <= 0) return nullptr;
    // The filters as asked when they fit what is left of the frame's work; else worked
    // economically; else only as many of them as fit.
    const int64_t area = int64_t(width) * height;
    const int64_t room = budget_->PixelWorkLeft() - area;
    std::vector<BitmapFilter> worked = filters;
    int64_t work = FilterWork(worked, area);
    if (work > room) {
        worked = EconomicalFilters(filters, limits_.economyPasses, space);
        work = FilterWork(worked, area);
    }
    while (!worked.empty() && work > room) {
        worked.pop_back();
        work = FilterWork(worked, area);
    }
    if (worked.empty()) return nullptr;
    budget_->SpendPixelWork(area + work);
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
    PixelView pixels{width, height, cairo_image_surface_get_stride(image) / 4,
                     reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image))};
    space.sourceX = static_cast<int>(sx0) - left;
    space.sourceY = static_cast<int>(sy0) - top;
    space.sourceWidth = static_cast<int>(sx1 - sx0);
    space.sourceHeight = static_cast<int>(sy1 - sy0);
    for (const BitmapFilter& f : worked) {
        // A stop is looked at between filters: the picture is not wanted any more.
        if (budget_->Interrupted()) break;
        ApplyFilter(pixels, f, space);
    }
    cairo_surface_mark_dirty(image);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_surface_destroy(image);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -left, -top);
    cairo_pattern_set_matrix(pattern, &m);
    return pattern;
}

void StageRenderer::RenderContent(cairo_t* cr, const DisplayObject& object, const Frame& frame) {
    MovieScope scope(*this, object);
    if (object.opaqueBackground && !frame.mask) {
        Bounds b = ContentBounds(*movie_, object);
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
            DrawShape(cr, object.drawing->Geometry(), PaintFor(frame), *bitmaps_);
        }
        RenderRange(cr, object.children, 0, object.children.size(), frame);
        return;
    }
    if (object.bitmap) {
        if (cairo_surface_t* s = bitmaps_->ScriptSurface(object.bitmap, frame.mask ? ColorTransform{} : frame.colorTransform))
            DrawPicture(cr, s, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), frame,
                        object.bitmapSmoothing ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        return;
    }
    if (object.field) {
        DrawEditText(cr, *movie_, *object.field, object.fieldContent.get(),
                     EditTextPaint{frame.matrix, frame.colorTransform, frame.mask, budget_, object.hasFocus}, *bitmaps_);
        return;
    }
    const Character* c = movie_->Find(object.characterId);
    if (!c) return;
    const ShapePaint paint = PaintFor(frame);
    if (const auto* shape = std::get_if<ShapeCharacter>(c)) {
        DrawShape(cr, shape->geometry, paint, *bitmaps_);
    } else if (const auto* morph = std::get_if<MorphCharacter>(c)) {
        if (const ShapeGeometry* g = MorphAt(object.characterId, *morph, object.ratio)) DrawShape(cr, *g, paint, *bitmaps_);
    } else if (const auto* text = std::get_if<TextCharacter>(c)) {
        RenderText(cr, *text, frame);
    } else if (const auto* field = std::get_if<EditTextCharacter>(c)) {
        DrawEditText(cr, *movie_, *field, object.fieldContent.get(),
                     EditTextPaint{frame.matrix, frame.colorTransform, frame.mask, budget_, object.hasFocus}, *bitmaps_);
    } else if (std::holds_alternative<BitmapCharacter>(*c)) {
        RenderBitmap(cr, object.characterId, frame);
    } else if (const auto* video = std::get_if<VideoCharacter>(c)) {
        RenderVideo(cr, object, *video, frame);
    }
}

namespace {

// A font whose glyphs carry no outlines only names the system font to draw with.
bool DeviceOnly(const FontCharacter& font) {
    if (font.font.codes.empty() || font.font.name.empty()) return false;
    for (const ShapeGeometry& g : font.glyphs)
        if (!g.items.empty()) return false;
    return true;
}

}  // namespace

void StageRenderer::RenderText(cairo_t* cr, const TextCharacter& text, const Frame& frame) {
    Matrix base = Matrix::Concat(frame.matrix, text.text.matrix);
    for (const TextRecord& record : text.text.records) {
        const Character* c = movie_->Find(record.fontId);
        const auto* font = c ? std::get_if<FontCharacter>(c) : nullptr;
        if (!font) continue;
        double scale = record.height / font->font.emSquare;
        double x = record.x;
        if (DeviceOnly(*font)) {
            // The font names a system font; the text keeps its own pen positions.
            std::vector<DeviceGlyph> glyphs;
            for (const GlyphEntry& g : record.glyphs) {
                if (g.index < font->font.codes.size()) glyphs.push_back({font->font.codes[g.index], x});
                x += g.advance;
            }
            ColorTransform opaque = frame.colorTransform;  // device text takes no transparency
            opaque.aMult = 1;
            opaque.aAdd = 0;
            Rgba colour = opaque.Apply(record.color);
            DrawDeviceText(cr, font->font.name, font->font.bold, font->font.italic, record.height / 20.0, colour, base,
                           record.y, glyphs, frame.mask);
            continue;
        }
        for (const GlyphEntry& g : record.glyphs) {
            if (g.index < font->glyphs.size()) {
                ShapePaint paint = PaintFor(frame);
                paint.toDevice = Matrix::Concat(base, Matrix{scale, 0, 0, scale, x, record.y});
                paint.solid = &record.color;
                DrawShape(cr, font->glyphs[g.index], paint, *bitmaps_);
            }
            x += g.advance;
        }
    }
}

void StageRenderer::RenderBitmap(cairo_t* cr, uint16_t id, const Frame& frame) {
    cairo_surface_t* s = bitmaps_->Surface(id, frame.colorTransform);
    if (!s) return;
    DrawPicture(cr, s, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), frame,
                CAIRO_FILTER_BILINEAR);
}

void StageRenderer::RenderVideo(cairo_t* cr, const DisplayObject& object, const VideoCharacter& video,
                                const Frame& frame) {
    const VideoStreamInfo& info = video.stream.info;
    // On the timeline the placement's ratio names the video frame shown.
    cairo_surface_t* s = frame.mask ? nullptr : videos_->Surface(object.characterId, object.ratio, frame.colorTransform);
    if (!s && !frame.mask) return;
    DrawPicture(cr, s, info.width, info.height, frame, info.smoothing ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
}

void StageRenderer::DrawPicture(cairo_t* cr, cairo_surface_t* picture, int width, int height, const Frame& frame,
                                cairo_filter_t filter) {
    Matrix m = Matrix::Concat(frame.matrix, Matrix{20, 0, 0, 20, 0, 0});
    if (!Invertible(m) || width <= 0 || height <= 0) return;
    // A picture costs the pixels it covers.
    if (!AffordPixels(cr, std::fabs(m.Determinant()) * width * height)) return;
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

const ShapeGeometry* StageRenderer::MorphAt(uint16_t id, const MorphCharacter& morph, uint16_t ratio) {
    auto key = std::make_tuple(movie_, id, ratio);
    auto it = morphs_.find(key);
    if (it != morphs_.end()) return &it->second;
    // Building costs as much as drawing the edges once; the cache holds a few frames' worth.
    const int64_t edges = static_cast<int64_t>(morph.data.startRecords.size());
    if (!budget_->SpendShapeWork(edges)) return nullptr;
    if (morphs_.size() >= 256 || morphSegments_ > size_t(limits_.frameShapeWork)) {
        morphs_.clear();
        morphSegments_ = 0;
    }
    auto& g = morphs_.emplace(key, BuildMorphGeometry(morph.data, ratio / 65535.0)).first->second;
    morphSegments_ += g.segments;
    return &g;
}

}  // namespace flash
