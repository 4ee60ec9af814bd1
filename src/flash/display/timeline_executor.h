#pragma once
// Runs timelines on display objects: entering a clip's first frame, one frame of
// playback for a clip and every clip inside it, jumps to any frame (a backward jump
// rebuilds the frame from the start, keeping the objects that stay), and the clips
// scripts create and remove. Scripts the frames carry are handed on in order, not run here.
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "flash/display/display_list.h"
#include "flash/display/stage_state.h"
#include "flash/movie/movie.h"

namespace flash {

// Work for the interpreter, run in order once the display lists have changed.
struct PendingScript {
    enum Kind : uint8_t {
        Frame,      // a frame's DoAction, in the clip
        Event,      // a clip event handler, in the clip
        Construct,  // the registered class's constructor called on a new clip; without a linkage
                // name, the class registered for its symbol by then, else its on(construct)
        Method,     // the clip's own method by name (onLoad, onUnload), when it has one
    };
    Kind kind = Frame;
    std::string path;       // the clip's target path
    uint32_t serial = 0;    // and its serial
    ActionProgram program;  // Frame, Event
    std::string method;     // Method; Construct: the linkage name
    // ActionScript 1/2: a new clip's initialize and construct handlers and its class's
    // constructor run ahead of every other script still waiting.
    bool early = false;
    // Event, Method: runs only while the clip is still on the stage (enterFrame).
    bool whileShown = false;
    // Early scripts run init actions first, then initialize handlers, then what builds clips.
    uint8_t rank = 0;
};
using ScriptQueue = std::deque<PendingScript>;

// What the executor asks of the machine that runs the movie's scripts.
class TimelineScripts {
public:
    // ActionScript 3 movies' init actions; those of ActionScript 1/2 are queued, ahead of all.
    virtual void RunInitActions(const ActionProgram& program) = 0;
    // Whether a script registered a class (Object.registerClass) under the linkage name.
    virtual bool ClassRegistered(const std::string& linkage) const = 0;
    // A child the timeline is about to take away, while it still stands as it was.
    virtual void Removing(const DisplayObject&) {}
    // Whether a script gave the clip an onUnload method.
    virtual bool HasUnloadMethod(const DisplayObject&) const { return false; }
    // What the reference player's debug log says of the timeline (a placement refused).
    virtual void Warn(const std::string&) {}
    // ActionScript 1/2: a clip that was on the stage when the frame began is about to move
    // on; its enterFrame handlers go ahead of what its frame brings.
    virtual void EnteringFrame(const DisplayObject&, const std::string&) {}

protected:
    ~TimelineScripts() = default;
};

class TimelineExecutor {
public:
    explicit TimelineExecutor(const Movie& movie) : movie_(movie) {}

    // Binds the state the following calls change, where scripts go, and the machine that
    // runs them (none for a movie without scripts).
    void Bind(StageState& state, ScriptQueue& queue, TimelineScripts* scripts);

    // The root showing frame 1, its frame scripts queued.
    void StartRoot();
    // One frame of playback for the whole stage: every playing clip goes to its next frame
    // (timelines loop) and every clip already inside it advances once. rootFrame, when given,
    // is where the main timeline goes instead (the control's explicit seek).
    void Advance(std::optional<uint32_t> rootFrame);
    // One frame of playback for a clip on no display list that scripts still hold: it and
    // the clips inside it move on as they would on the stage.
    void AdvanceDetached(DisplayObject& clip, const std::string& path);
    // A jump of one clip's timeline (0-based frame, clamped to the timeline); the target
    // frame's scripts are queued. Jumping to the frame shown does nothing.
    void Goto(DisplayObject& clip, const std::string& path, uint32_t frame);
    uint32_t FrameCount(const DisplayObject& clip) const;
    // The frame a label names, case-insensitively.
    std::optional<uint32_t> LabelFrame(const DisplayObject& clip, const std::string& label) const;

    // A new clip made by a script at depth inside parent: of a character (attachMovie), or
    // empty (characterId 0). Replaces what the depth held. Null when the stage is full.
    DisplayObject* CreateClip(DisplayObject& parent, const std::string& parentPath, uint16_t characterId,
                              int32_t depth, const std::string& name);
    // A text field made by a script (createTextField): field is its definition.
    DisplayObject* CreateTextField(DisplayObject& parent, int32_t depth, const std::string& name,
                                   const Matrix& matrix, std::shared_ptr<const EditTextCharacter> field);
    // A copy of a clip as its parent's child at depth, started afresh (duplicateMovieClip).
    DisplayObject* Duplicate(DisplayObject& parent, const std::string& parentPath, const DisplayObject& source,
                             int32_t depth, const std::string& name);
    // Removes a child, handing on its unload handlers.
    void Remove(DisplayObject& parent, const std::string& parentPath, int32_t depth);
    // A name for an object placed without one.
    std::string NewInstanceName();
    // Shows a button's state (button_state): the characters of the new state replace those
    // of the old one, a character at the same depth in both staying as it is.
    void SetButtonState(DisplayObject& button, const std::string& path, int nesting, uint8_t state);
    // Where set, shows a button's new state in place of its records (ActionScript 3 keeps
    // each state as an object of its own); returns whether it did.
    std::function<bool(DisplayObject& button, uint8_t state)> showButtonState;
    // One of a button's records as a new child of holder, started as a placement would.
    DisplayObject* PlaceButtonRecord(DisplayObject& holder, const std::string& path, const ButtonRecord& record,
                                     int nesting);
    // The linkage name a registered class (Object.registerClass) has for the character.
    std::optional<std::string> RegisteredClass(uint16_t characterId) const;

private:
    const Timeline* TimelineFor(const DisplayObject& clip) const;
    // Whether the movie exports the character under some linkage name.
    bool Exported(uint16_t characterId) const;
    void Start(DisplayObject& object, const std::string& path, int nesting);
    // full: queue the frame's scripts; otherwise only its display commands.
    void RunFrame(DisplayObject& clip, const std::string& path, const Timeline& timeline, uint32_t frame,
                  int nesting, bool full);
    // dry: only records what goes where, without starting the clips placed.
    void Place(DisplayObject& clip, const std::string& path, const PlaceCommand& place, int nesting, bool dry);
    void Rebuild(DisplayObject& clip, const std::string& path, const Timeline& timeline, uint32_t frame, int nesting);
    // ActionScript 3: the rebuild that keeps the children's order, from what the frame wants.
    void RebuildInOrder(DisplayObject& clip, const std::string& path, DisplayObject& target,
                        std::vector<DisplayObject>& old, int nesting);
    // The child at a depth the timeline names, and where a child the timeline places goes.
    DisplayObject* TimelineChild(DisplayObject& clip, int32_t depth) const;
    DisplayObject& PutPlaced(DisplayObject& clip, DisplayObject&& object);
    void AdvanceClip(DisplayObject& clip, const std::string& path, int nesting, std::optional<uint32_t> target);
    // ActionScript 1/2: every clip on the stage, newest first whatever its nesting, hears
    // enterFrame and moves its own timeline on.
    void AdvanceNewestFirst(std::optional<uint32_t> rootFrame);
    void StepTimeline(DisplayObject& clip, const std::string& path, int nesting, std::optional<uint32_t> target);
    void GotoAt(DisplayObject& clip, const std::string& path, const Timeline& timeline, uint32_t frame, int nesting);
    void QueueUnload(const DisplayObject& object, const std::string& path, int nesting);
    // ActionScript 1/2: whether a clip taken away stays for its unload handlers until the next frame.
    bool Lingers(const DisplayObject& object) const;
    void Linger(DisplayObject& parent, DisplayObject&& object);
    void DropUnloaded(DisplayObject& clip);
    // Puts s after the early scripts of its rank or before still waiting, ahead of all the others.
    enum EarlyRank : uint8_t { kInitActions, kInitialize, kBuild };
    void QueueEarly(PendingScript s, EarlyRank rank);
    void RunInitActions(const std::vector<FrameCommand>& commands);
    void QueueFrameActions(const std::vector<FrameCommand>& commands, const std::string& path, uint32_t serial);
    bool Scriptable(const Movie& movie, uint16_t characterId) const;
    std::string PathOf(const std::string& parentPath, const std::string& name) const;
    void ResetBudget();

    const Movie& movie_;
    StageState* state_ = nullptr;
    ScriptQueue* queue_ = nullptr;
    TimelineScripts* scripts_ = nullptr;
    // Objects that may still be created in the current operation, so that clips placing
    // clips placing clips cannot grow the stage without bound.
    size_t budget_ = 0;
};

// path + "." + name: the target path of a child.
std::string ChildPath(const std::string& parentPath, const std::string& name);

}  // namespace flash
