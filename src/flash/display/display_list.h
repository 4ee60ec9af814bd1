#pragma once
// What the movie shows at one moment: placed objects by depth, each with its own
// display list and frame when it is a movie clip (sprite or button). Plain values, so
// a whole state can be copied as a snapshot.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flash/display/drawing.h"
#include "flash/movie/movie.h"
#include "flash/movie/swf_records.h"
#include "flash/text/field_model.h"

namespace flash {

// Depths scripts give (attachMovie, swapDepths) sit above the timeline's: script depth 0 is
// timeline depth 16384.
constexpr int32_t kScriptDepthOffset = 16384;

// scrollRect: the part of a clip's own space (twips) it shows, moved to its origin; nothing
// outside it shows.
struct ScrollRect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct DisplayObject {
    int32_t depth = 0;
    uint16_t characterId = 0;
    // The movie whose dictionary characterId names, when a Loader loaded it; null: the
    // movie being played. The stage state keeps such movies alive.
    const Movie* movie = nullptr;
    Matrix matrix;
    ColorTransform colorTransform;
    uint16_t ratio = 0;
    uint16_t clipDepth = 0;
    std::string name;
    BlendMode blendMode = BlendMode::Normal;
    std::shared_ptr<const ShaderSetup> blendShader;  // what BlendMode::Shader runs
    std::vector<FilterRecord> filters;
    bool cacheAsBitmap = false;
    bool visible = true;
    std::optional<Rgba> opaqueBackground;  // fills the object's bounds behind it
    std::optional<ScrollRect> scrollRect;

    // Movie clips only: the frame shown (0-based) and the children, sorted by depth.
    bool isClip = false;
    bool isRoot = false;
    uint32_t frame = 0;
    uint32_t moves = 0;  // times the playhead went to another frame: a frame left and entered again is new
    uint32_t placedFrame = 0;  // the parent's frame whose placement made the object
    std::vector<DisplayObject> children;
    bool placedThisTick = false;

    // Scripting: whether the clip's timeline plays, the script object holding its variables,
    // its clip event handlers; a transform set by a script is no longer the timeline's to
    // change, and objects a script created stay when the timeline rewinds.
    bool playing = true;
    uint32_t serial = 0;  // tells apart objects of the same name
    bool scriptTransformed = false;
    bool createdByScript = false;
    // A script moved it among its siblings (swapDepths, or ActionScript 3 reordering): the
    // timeline's moves pass it by, a backward jump keeps an ActionScript 1/2 clip where it is and
    // ActionScript 3 removals leave it.
    bool depthSwapped = false;
    // ActionScript 1/2: taken away while it had an unload handler; it stays until the next
    // frame at depth -1 - its depth, below everything, so that the handler still reaches it.
    bool unloading = false;
    uint32_t object = 0;  // the script machine's object for the clip (0: none yet)
    std::shared_ptr<const ClipEventList> events;
    // What scripts drew into the clip, shared with snapshots until it changes (see Draw).
    std::shared_ptr<Drawing> drawing;
    // setMask: the target path of the clip that masks this one; a clip that masks another
    // is not drawn itself.
    std::string maskPath;
    uint32_t maskSerial = 0;
    // A text field's own definition once a script made the field or changed it (text,
    // colours, format), shared with snapshots until it changes again.
    std::shared_ptr<const EditTextCharacter> field;
    // A text field's text and formats once a script set them; null: the definition's text.
    std::shared_ptr<const FieldContent> fieldContent;
    bool isMask = false;
    bool focused = false;  // Selection.setFocus: drawn with the yellow focus frame
    bool hasFocus = false;  // the stage's focus is on it: a text field shows its selection
    uint8_t buttonState = 0;  // buttons: the state shown (button_state)
    // attachBitmap: the script bitmap (its id in the stage's bitmaps) this object shows,
    // whatever its pixels are when drawn.
    uint32_t bitmap = 0;
    bool bitmapSmoothing = false;
    // Its size in pixels, for bounds (the pixels themselves are the stage's).
    int32_t bitmapWidth = 0, bitmapHeight = 0;
    // A Video a script made: the box it takes, in pixels (it shows no stream).
    int32_t videoWidth = 0, videoHeight = 0;
    // The root only: what Stage3D contexts last presented, drawn beneath everything else
    // in the order of the stage's Stage3D list (script bitmap ids, at stage pixels x, y).
    struct Stage3DLayer {
        uint32_t bitmap = 0;
        double x = 0, y = 0;
    };
    std::vector<Stage3DLayer> stage3DLayers;
    // The root only: objects scripts added to the stage itself, drawn above the root in
    // order and placed on the stage alone.
    std::vector<DisplayObject> stageChildren;

    // The drawing to change, copied first when a snapshot still shares it.
    Drawing& Draw(size_t maxEdges);

    DisplayObject* ChildAt(int32_t d);
    // The movie whose characters this object shows: its own, or main's.
    const Movie& MovieOr(const Movie& main) const { return movie ? *movie : main; }
    // The root of a loaded movie: its timeline is that movie's main timeline.
    bool IsLoadedRoot() const { return movie && isClip && characterId == 0 && !isRoot; }
    // Inserts keeping depth order, replacing any object at the same depth.
    DisplayObject& Put(DisplayObject&& object);
    // Inserts keeping depth order after any objects at the same depth, replacing none.
    DisplayObject& PutBeside(DisplayObject&& object);
    // Inserts keeping depth order before any objects at the same depth, replacing none.
    DisplayObject& PutBelow(DisplayObject&& object);
    void RemoveAt(int32_t d);
};

// Names of clips, labels and properties compare exactly from SWF 7 on, ignoring ASCII
// case before.
bool SameName(std::string_view a, std::string_view b, bool ignoreCase);

// The object at a target path ("_level0.a.b") below root, or null; toStage, when given,
// receives the matrix from the object's own space to the root's (its own matrix included).
// Of several children with the same name the one with serial is taken (0: the first).
const DisplayObject* FindDisplayObject(const DisplayObject& root, std::string_view path, bool ignoreCase,
                                       uint32_t serial = 0, Matrix* toStage = nullptr);

}  // namespace flash
