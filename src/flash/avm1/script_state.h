#pragma once
// Everything scripts keep between frames: the heap with the global object and the
// built-in prototypes, the seeded random generator, the playback clock, interval timers
// and the registered classes. Plain values, so a snapshot of the stage copies it whole.
#include <algorithm>
#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "flash/avm1/script_object.h"
#include "flash/display/stage_state.h"

namespace flash {

struct Prototypes {
    ObjectId object = 0, function = 0, array = 0, string = 0, number = 0, boolean = 0, date = 0, clip = 0,
             color = 0, error = 0, textField = 0;
    ObjectId button = 0;  // Button.prototype, from version 6
    ObjectId broadcaster = 0;  // AsBroadcaster, whose methods event sources share
    ObjectId xmlNode = 0, xml = 0;
    // The constructors the player made for String, Number and Boolean: a primitive is made an
    // object without asking the script while _global still holds these.
    ObjectId stringClass = 0, numberClass = 0, booleanClass = 0;
};

struct IntervalTimer {
    uint32_t id = 0;
    Value function;      // the function called, or the object whose method is named
    std::string method;  // the method's name, when called by name
    std::vector<Value> args;
    double period = 0, due = 0;  // milliseconds of playback
    bool once = false;           // setTimeout
};

// startDrag: the clip that follows the mouse, and how.
struct DragState {
    std::string path;  // empty: no drag
    uint32_t serial = 0;
    bool lockCenter = false;
    bool constrained = false;
    double left = 0, top = 0, right = 0, bottom = 0;  // twips of the parent's space
    double offsetX = 0, offsetY = 0;                  // from the mouse to the clip, twips
};

// The generator restarts from this seed on every load, so seeks and conversions repeat.
constexpr uint64_t kRandomSeed = 0x2545F4914F6CDD1Dull;

// What scripts set through Sound objects for the sounds of one clip: the volume and how
// much of each channel goes to each speaker, in percent.
struct SoundSettings {
    double volume = 100;
    double leftToLeft = 100, leftToRight = 0, rightToRight = 100, rightToLeft = 0;
};

// A text field bound to a variable: the value it last showed, so that it follows the
// variable only when the value itself changes (an object stays as first shown whatever it
// prints later), and the text it had of its own before, shown again when the field is
// bound to a variable that does not exist.
struct FieldBinding {
    std::optional<Value> shown;
    std::optional<std::string> ownText;
};

// Scales and rotation as scripts last gave a clip them: read back as given while the
// clip's matrix keeps the turn and size they made.
struct GivenTransform {
    double a = 1, b = 0, c = 0, d = 1;  // the matrix they made, without its move
    std::optional<double> xScale, yScale, rotation;
};

// Entries a table kept by clip serial holds before those of clips gone from the stage are
// dropped.
constexpr size_t kClipTableRoom = 256;

inline void AddShownSerials(const DisplayObject& o, std::set<uint32_t>& into) {
    into.insert(o.serial);
    for (const DisplayObject& child : o.children) AddShownSerials(child, into);
}

// Clips leave the stage without telling the tables scripts keep by their serials: once a
// table is about to outgrow its room, what it kept for clips gone goes and the room becomes
// twice what is left, so the table stays within twice the clips shown. Serial 0 is no clip
// and stays.
template <typename T>
void DropGoneClips(std::map<uint32_t, T>& table, size_t& room, const DisplayObject& root) {
    if (table.size() < room) return;
    std::set<uint32_t> shown;
    AddShownSerials(root, shown);
    std::erase_if(table, [&](const auto& entry) { return entry.first != 0 && !shown.count(entry.first); });
    room = std::max(kClipTableRoom, 2 * table.size());
}

struct ScriptState {
    ScriptState() : heap(false, 0) {}
    ScriptState(bool ignoreCase, size_t maxObjects) : heap(ignoreCase, maxObjects) {}

    ObjectHeap heap;
    ObjectId global = 0;
    Prototypes protos;
    uint64_t random = kRandomSeed;
    std::map<uint32_t, GivenTransform> givenTransforms;  // by the serial of the clip
    size_t givenTransformsRoom = kClipTableRoom;  // entries before those of clips gone are dropped
    std::map<uint32_t, SoundSettings> sounds;  // by the serial of the clip a Sound controls; 0: all
    size_t soundsRoom = kClipTableRoom;
    Value focus;                              // the clip Selection.setFocus gave the focus to
    // Selection.setSelection in the focused text field; -1 until a script sets one.
    int32_t selectionBegin = -1, selectionEnd = -1, selectionCaret = -1;
    bool fullScreen = false;                  // Stage.displayState as scripts set it
    int8_t boundFields = -1;                  // whether a text field may show a variable; -1 not yet known
    std::map<uint32_t, FieldBinding> fieldBindings;  // by the field's serial
    std::map<std::string, ObjectId> classes;  // Object.registerClass: linkage name -> constructor
    std::vector<IntervalTimer> intervals;
    uint32_t nextInterval = 1;
    uint64_t frames = 0;  // frames of playback since load
    uint32_t rootFrameReached = 0;  // the furthest frame of the main timeline shown so far (0-based)
    double clock = 0;     // the same in milliseconds
    size_t liveAfterCollect = 0;
    size_t drawingRoom = 0;  // edges scripts may still draw in this frame
    DragState drag;
    // The main timeline's _name as scripts set it: paths still reach it as _level0.
    std::string rootName;
    // Settings of the whole player that scripts read and write through any clip:
    // _quality (0 LOW, 1 MEDIUM, 2 HIGH, 3 BEST), _focusrect and _soundbuftime.
    uint8_t quality = 2;
    bool focusRect = true;
    int32_t soundBufTime = 5;
    // _droptarget of the clip dragged last: the clip under it when it was let go.
    uint32_t droppedSerial = 0;
    std::string dropTarget;
    // A script ran out of a frame's instructions: as when the reference player's slow-script
    // prompt is answered, none of the movie's scripts runs again.
    bool stopped = false;
    // fscommand("quit"): the host closes the player once the frame is over; nothing runs after.
    bool quitAsked = false;
    bool quit = false;
    bool Halted() const { return stopped || quit; }
};

// The scripts' part of a stage's state; null until the machine has loaded the movie.
inline ScriptState* ScriptStateOf(StageState& state) { return std::any_cast<ScriptState>(&state.script); }
inline const ScriptState* ScriptStateOf(const StageState& state) { return std::any_cast<ScriptState>(&state.script); }

}  // namespace flash
