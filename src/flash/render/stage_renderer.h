#pragma once
// Draws a display list with Cairo: shapes, morphs, texts, bitmaps and clips, with
// nested matrices and colour transforms, clipping layers and blend modes.
#include <cairo.h>

#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "flash/display/display_bounds.h"
#include "flash/display/display_list.h"
#include "flash/movie/movie.h"
#include "flash/render/bitmap_cache.h"
#include "flash/render/bitmap_filters.h"
#include "flash/render/drawing_limits.h"
#include "flash/render/shape_renderer.h"
#include "flash/render/video_surfaces.h"

namespace flash {

class StageRenderer {
public:
    // store: decoded bitmaps shared with renderers on other threads (null: this one's own).
    explicit StageRenderer(const Movie& movie, const DrawingLimits& limits = {}, DecodedBitmapStore* store = nullptr)
        : main_(movie), limits_(limits), store_(store), mainBitmaps_(movie, store), mainVideos_(movie) {}

    // stage: twips of the stage to device pixels. The frame's work is counted in budget (a
    // fresh one of the renderer's limits when none is given); false when its asker gave up
    // on the picture, which is then unfinished. scriptBitmaps: the bitmaps scripts made,
    // which attached bitmaps and bitmap fills show; they are only read.
    bool Render(cairo_t* cr, const DisplayObject& root, const Matrix& stage, DrawingBudget* budget = nullptr,
                const ScriptBitmaps* scriptBitmaps = nullptr);
    const DrawingLimits& Limits() const { return limits_; }
    // A picture for a script (BitmapData.draw) shows no focus frame.
    void LeaveOutFocusFrame() { showFocus_ = false; }
    // Drawing a detached copy (BitmapData.draw): the clips that mask it (setMask) are
    // looked up in scene, whose twips rootToDevice maps; applies to the next Render.
    void UseMaskScene(const DisplayObject* scene, const Matrix& rootToDevice) {
        maskScene_ = scene;
        maskStage_ = rootToDevice;
    }

private:
    bool RenderStage(cairo_t* cr, const DisplayObject& root, const Matrix& stage, DrawingBudget* budget);
    struct Frame {
        Matrix matrix;
        ColorTransform colorTransform;
        bool mask = false;
        bool inLayer = false;  // drawn into the group of an ancestor with a blend mode
        bool inScriptMask = false;  // this object's own setMask is being applied
        bool asBitmap = false;      // the object is drawn as a cached bitmap
        int nesting = 0;
    };
    void RenderRange(cairo_t* cr, const std::vector<DisplayObject>& list, size_t begin, size_t end, const Frame& parent);
    void RenderObject(cairo_t* cr, const DisplayObject& object, const Frame& parent);
    // The object in its layer (blend mode, filters) or straight onto cr.
    void RenderPlaced(cairo_t* cr, const DisplayObject& object, const Frame& parent, Frame frame);
    // Moves matrix (the object's space to the device) to the content of the object's
    // scrollRect and, unless drawing a mask, clips cr to it. True when it clipped: the
    // caller then owes a cairo_restore.
    bool PushScrollRect(cairo_t* cr, const DisplayObject& object, Matrix& matrix, bool mask);
    void RenderContent(cairo_t* cr, const DisplayObject& object, const Frame& frame);
    // Device pixels the object may paint (the spread of its children's filters included, its
    // own filters not); toDevice: its own space to the device.
    Bounds PaintedBounds(const DisplayObject& object, const Matrix& toDevice, int nesting) const;
    FilterSpace StageFilterSpace() const;
    FilterSpread SpreadOfFilters(const DisplayObject& object) const;
    // The object drawn with its filters, as a pattern in device space; nullptr when its
    // bitmap would be too large or no filter fits what is left of the frame's work.
    cairo_pattern_t* RenderFiltered(cairo_t* cr, const DisplayObject& object, const Frame& frame);
    void RenderText(cairo_t* cr, const TextCharacter& text, const Frame& frame);
    void RenderBitmap(cairo_t* cr, uint16_t id, const Frame& frame);
    void RenderVideo(cairo_t* cr, const DisplayObject& object, const VideoCharacter& video, const Frame& frame);
    // A picture placed as itself (a pixel to 20 twips), or its box when drawn as a mask.
    void DrawPicture(cairo_t* cr, cairo_surface_t* picture, int width, int height, const Frame& frame,
                     cairo_filter_t filter);
    // The morph's geometry at ratio; nullptr when building it would pass the frame's work.
    const ShapeGeometry* MorphAt(uint16_t id, const MorphCharacter& morph, uint16_t ratio);
    // Takes area device pixels (at most the clip's; a layer is the clip's) from the frame's
    // pixel work; false, taking nothing, when they do not fit.
    bool AffordPixels(cairo_t* cr, double area = 1e300);
    ShapePaint PaintFor(const Frame& frame) const;

    // The clip masking object (setMask) drawn as a mask; false when there is none.
    bool PushScriptMask(cairo_t* cr, const DisplayObject& object);
    void DrawFocusFrame(cairo_t* cr);

    // Objects of a movie a Loader loaded show that movie's characters: while they are drawn
    // movie_, bitmaps_ and videos_ are that movie's.
    class MovieScope;
    struct LoadedCaches {
        LoadedCaches(const Movie& movie, DecodedBitmapStore* store) : bitmaps(movie, store), videos(movie) {}
        BitmapCache bitmaps;
        VideoSurfaces videos;
    };
    LoadedCaches& CachesFor(const Movie& movie);

    const Movie& main_;
    const Movie* movie_ = &main_;
    DrawingLimits limits_;
    DecodedBitmapStore* store_;
    DrawingBudget* budget_ = nullptr;  // the frame being drawn
    const DisplayObject* root_ = nullptr;
    const DisplayObject* maskScene_ = nullptr;
    Matrix maskStage_;
    Bounds focusFrame_;  // device pixels of the object with the focus, found while drawing
    bool showFocus_ = true;
    Matrix stage_;
    BitmapCache mainBitmaps_;
    VideoSurfaces mainVideos_;
    BitmapCache* bitmaps_ = &mainBitmaps_;
    VideoSurfaces* videos_ = &mainVideos_;
    std::map<uint64_t, std::unique_ptr<LoadedCaches>> loadedCaches_;  // by Movie::loadId
    const ScriptBitmaps* scriptBitmaps_ = nullptr;
    std::map<std::tuple<const Movie*, uint16_t, uint16_t>, ShapeGeometry> morphs_;
    size_t morphSegments_ = 0;  // kept in morphs_
    double pixelScale_ = 1;  // device pixels per stage pixel
    double scaleX_ = 1, scaleY_ = 1;  // the same along each axis
};

}  // namespace flash
