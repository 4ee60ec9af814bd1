#pragma once
// The binding between the ActionScript 3 machine and the player's display model.
//
// How it fits together:
// - The display list stays the display layer's own tree of DisplayObject nodes, owned by
//   value, as the timelines and the renderer know it. A script object of a display class
//   (DisplayObjectObject and subclasses) names its node by serial; StageBinding finds the
//   node again (NodeOf) and the object of a node (ObjectOf), making objects for timeline
//   nodes when scripts first meet them.
// - An object made by a script (new Sprite()) owns its node while it is off the display
//   list (DisplayObjectObject::detached); addChild moves the node into its parent's
//   children, removeChild moves it back.
// - The classes bound here (display_object_class.cpp, container_classes.cpp,
//   event_classes.cpp, text_field_class.cpp) register like the core classes, from their
//   own files listed in CMakeLists.txt (RegisterStageNatives). To add a display class,
//   write its file with AVM2_NATIVES, derive its instance data from DisplayObjectObject
//   when it shows on the stage, reach the binding with StageBinding::Of(machine) and
//   list the file there.
// - A frame runs in the reference player's order: the timelines move, the bytecode of
//   the frames reached loads, enterFrame is broadcast, new timeline objects are
//   constructed (children inside their parent's constructor), frameConstructed is
//   broadcast, frame scripts run parent first, and exitFrame is broadcast.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "flash/avm2/vm/machine.h"
#include "flash/display/stage_state.h"
#include "flash/display/timeline_executor.h"
#include "flash/movie/movie.h"

namespace flash::avm2 {

// An object that can have event listeners.
class EventDispatcherObject : public Object {
public:
    using Object::Object;
    struct Listener {
        Value function;
        bool capture = false;
        int32_t priority = 0;
        uint64_t order = 0;
    };
    std::map<std::u16string, std::vector<Listener>> listeners;
    // The dispatcher events go to instead of this one (IEventDispatcher composition).
    Value target;
    bool HasListener(const std::u16string& type, bool capture) const;
    void Trace(Tracer& t) override;
    void ClearRefs() override;
};

// Any display object: it names its node in the display list.
class DisplayObjectObject : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    uint32_t serial = 0;
    // The node while the object is on no display list (made by a script, or removed).
    std::unique_ptr<flash::DisplayObject> detached;
    // MovieClip: functions addFrameScript gave for frames (0-based), and the frame whose
    // script last ran.
    std::map<uint32_t, Value> frameScripts;
    int64_t lastScriptFrame = -1;
    uint32_t lastScriptMoves = 0;  // and how often the playhead had moved then
    bool RanScriptOf(const flash::DisplayObject& n) const {
        return lastScriptFrame == int64_t(n.frame) && lastScriptMoves == n.moves;
    }
    // A jump asked while the clip's own frame script ran, made when it returns (-1: none).
    int64_t queuedGoto = -1;
    bool queuedPlay = false;
    bool playAsked = false;  // play() or gotoAndPlay was called last, not stop() or gotoAndStop
    bool constructed = false;
    // A timeline took its node away: the node stays as it was then, and its own timeline
    // moves no more, until a script puts it on a list again.
    bool timelineRemoved = false;
    bool timelinePlaced = false;  // placed by a timeline, not made by a script: its name is fixed
    int64_t stageColor = -1;  // Stage: the colour a script set, or -1
    Value graphics;  // the Graphics of a Shape or Sprite, made on first use
    Value soundTransform;  // a Sprite's, once a script sets one
    // scaleX, scaleY and rotation set to NaN read back as NaN while the matrix they left
    // stays as it was (bits by property, see the DisplayObject class).
    uint8_t nanGeometry = 0;
    flash::Matrix nanMatrix;
    // A 3D transform (transform.matrix3D) replaces the 2D one: its own numbers, of which the
    // node's matrix keeps the 2D part (scale, skew, x and y).
    bool is3D = false;
    std::array<double, 16> raw3D{};
    bool hasProjection = false;  // a script gave its transform a PerspectiveProjection
    // SimpleButton: what shows when up, over and down, and what takes the mouse. The state
    // shown has its node among the button's children (on the stage with it, though no
    // script sees the button as its parent); the others keep theirs detached.
    std::array<Value, 4> buttonStates;
    uint32_t stateOf = 0;  // serial of the timeline button whose state this object was built as
    bool statesBuilt = false;  // a timeline button's records became its states' objects
    void Trace(Tracer& t) override;
    void ClearRefs() override;
};

// A flash.utils.Timer.
class TimerObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    double delay = 0;
    int32_t repeatCount = 0;
    int32_t currentCount = 0;
    bool running = false;
    double due = 0;  // milliseconds on the movie's clock
};

// An Event: its type, flags and the dispatch state.
class EventObject final : public Object {
public:
    using Object::Object;
    Value type;
    bool bubbles = false, cancelable = false, defaultPrevented = false;
    bool stopped = false, stoppedNow = false;
    uint32_t phase = 2;  // 1 capturing, 2 at target, 3 bubbling
    Value target, currentTarget;
    void Trace(Tracer& t) override;
    void ClearRefs() override;
};

class StageBinding {
public:
    explicit StageBinding(const Movie& movie);
    ~StageBinding();
    StageBinding(const StageBinding&) = delete;
    StageBinding& operator=(const StageBinding&) = delete;

    static StageBinding& Of(Machine& m) { return *static_cast<StageBinding*>(m.host); }
    Machine& machine() { return *machine_; }
    const Movie& movie() const { return movie_; }
    StageState& state() { return *state_; }
    TimelineExecutor& timeline() { return *timeline_; }
    ScriptQueue& queue() { return *queue_; }

    // The stage and timeline the next calls work on (once per frame).
    void Bind(StageState& state, TimelineExecutor& timeline, ScriptQueue& queue);

    // --- Frame phases (the script machine calls these) ---
    void FrameStart();  // before the timelines move: where objects are, for removed events
    // After they moved: removed, enterFrame, bytecode, construction, frameConstructed,
    // frame scripts, exitFrame.
    void FrameEnd();
    void Collect();

    // --- Nodes and objects ---
    flash::DisplayObject* NodeOf(DisplayObjectObject* o);
    // The node's parent and the node's index among its siblings; null for the root.
    flash::DisplayObject* ParentOf(const flash::DisplayObject& node);
    // The script object of a node, made (and constructed) on first use.
    DisplayObjectObject* ObjectOf(flash::DisplayObject& node);
    // The script object of a node when one was made; never makes one.
    DisplayObjectObject* ExistingObject(uint32_t serial) const {
        auto it = objects_.find(serial);
        return it == objects_.end() ? nullptr : it->second.get();
    }
    Value ObjectValue(flash::DisplayObject& node) { return Value::Obj(ObjectOf(node)); }
    DisplayObjectObject* Stage();
    bool IsStage(const DisplayObjectObject* o) const { return o == stage_.get(); }
    // From a move of the timelines until timeline objects are constructed, those whose turn
    // has not come yet are null to scripts, though they count among their parent's children.
    bool Unbuilt(const flash::DisplayObject& child) const {
        return (constructing_ > 0 || awaitingConstruction_) && !child.createdByScript && !objects_.count(child.serial);
    }
    // The frame a clip shows to scripts (while removals are heard, the frame it left when it
    // moved ahead).
    uint32_t ShownFrame(const flash::DisplayObject& clip) const;
    // Whether a node is in the tree under the root (on the stage).
    bool OnStage(const flash::DisplayObject& node);
    // Whether the node is one scripts added to the stage itself, beside the root.
    bool OnStageList(const flash::DisplayObject& node) const;
    // The dotted path of a node as the timelines name it ("_level0.a.b").
    std::string PathOf(const flash::DisplayObject& node);
    // The tree changed; nodes are looked up afresh.
    void TreeChanged() { index_.clear(); }
    uint32_t NewSerial() { return ++state_->serials; }

    // Makes a detached node for an object a script made; a linked symbol's timeline
    // starts in it.
    void MakeNode(DisplayObjectObject* o);
    // Runs the construction a display object's constructor implies: its timeline
    // children get objects, each constructed (children before their parent finishes).
    void ConstructChildren(DisplayObjectObject* o);
    // Moves child (with its node) into parent at index; events added/addedToStage follow.
    void AddChild(DisplayObjectObject* parent, DisplayObjectObject* child, size_t index);
    void RemoveChild(DisplayObjectObject* parent, DisplayObjectObject* child);
    // A frame's move takes node away: its object keeps a copy of it until removed was heard,
    // so that what hears it still sees the object as it was.
    void TimelineRemoving(const flash::DisplayObject& node);
    // addFrameScript gave a clip a script for the frame it shows: during the frame-script
    // phase it runs after those queued before it.
    void FrameScriptAdded(DisplayObjectObject* clip);
    bool InFrameScripts() const { return inFrameScripts_; }
    // A jump of a clip's timeline (0-based); new children are constructed.
    void Goto(DisplayObjectObject* clip, uint32_t frame, bool play);
    // Whether node is a SimpleButton's, whose children are its shown state.
    bool HoldsStates(const flash::DisplayObject& node);
    // Whether the point, in the button's parent's space, is in its hitTestState.
    bool HitsButtonState(const flash::DisplayObject& button, double x, double y, int nesting);
    // upState (0), overState, downState, hitTestState set by a script: the object leaves
    // where it was, and the button shows it when that is its state.
    void SetButtonStateObject(DisplayObjectObject* button, size_t which, const Value& state);
    // Makes the button's children the object of the state it shows.
    void ShowButtonState(DisplayObjectObject* button);

    // --- Timers ---
    // A started Timer is kept and fired while it runs.
    void Schedule(TimerObject* t);
    // setTimeout and setInterval: a call after delay milliseconds; returns its id.
    uint32_t ScheduleCall(Value function, std::vector<Value> args, double delay, bool repeat);
    void CancelCall(uint32_t id);

    // --- Events ---
    // Dispatches through the display list's capture, target and bubble phases.
    bool Dispatch(DisplayObjectObject* target, EventObject* event);
    // With the ancestors given (nearest first), for an object already gone from the list.
    bool Dispatch(DisplayObjectObject* target, EventObject* event, std::vector<Ref<DisplayObjectObject>> chain);
    bool Dispatch(EventDispatcherObject* target, EventObject* event);
    // A new Event of a type (of the class named, flash.events::Event by default).
    Ref<EventObject> NewEvent(const char* type, bool bubbles, const char* cls = "flash.events::Event");
    void DispatchSimple(DisplayObjectObject* target, const char* type, bool bubbles);
    // Objects with listeners of enterFrame and the other broadcast events.
    void ListenersChanged(EventDispatcherObject* o);
    // The class a character is linked to by SymbolClass, or null; movie: a loaded movie
    // whose character it is (null: the movie played).
    ClassObject* LinkedClass(uint16_t characterId, const Movie* movie = nullptr);
    // A loaded movie's SymbolClass tag: its characters' classes, looked up in the machine.
    void LinkLoadedSymbols(const Movie& movie, const SymbolClassCommand& links);
    // The character SymbolClass links to this very class by name, or 0.
    uint16_t LinkedCharacterOf(ClassObject* cls);
    // Drops the pixels of BitmapData objects collected since the last call.
    void ReleaseBitmaps();
    // Errors scripts leave uncaught are printed as the debug player prints them.
    void Uncaught(const Value& error);
    // Runs f, printing what scripts leave uncaught; stops on a spent budget.
    template <typename F>
    void Guarded(F&& f);

private:
    // A script took the main timeline off the stage: it plays on, seen by nothing there.
    bool rootOffStage_ = false;
    void LoadFrameCode(const Movie& movie, uint32_t frame);
    // The bytecode and links of the frames loaded movies' timelines reached.
    void LoadLoadedFrameCode();
    void ConstructRoot();
    void ConstructNew(flash::DisplayObject& node, int nesting);
    void RunFrameScripts(flash::DisplayObject& node, int nesting);
    // The node of a serial, on the stage or inside an object on no list.
    flash::DisplayObject* FindNode(uint32_t serial);
    // Clips on no list that scripts hold (made by scripts, or taken off by them), newest first.
    std::vector<Ref<DisplayObjectObject>> Orphans();
    void AdvanceOrphans();
    // Lets go of the clips on no list that scripts can no longer reach.
    void DropUnreachedOrphans();
    uint64_t collectionsSeen_ = 0;  // the machine's collections when orphans were last looked at
    void Broadcast(const char* type);
    void BuildIndex(flash::DisplayObject& node, flash::DisplayObject* parent, int nesting);
    ClassObject* ClassForNode(const flash::DisplayObject& node);
    bool IsButton(ClassObject* cls);
    // A timeline button's records become its states' objects, as its construction builds them.
    void BuildButtonStates(DisplayObjectObject* button);
    void DispatchAddedToStage(flash::DisplayObject& node, int nesting);
    void DispatchRemovedFromStage(flash::DisplayObject& node, int nesting);

    const Movie& movie_;
    std::unique_ptr<Machine> machine_;
    StageState* state_ = nullptr;
    TimelineExecutor* timeline_ = nullptr;
    ScriptQueue* queue_ = nullptr;
    Ref<DisplayObjectObject> stage_;
    std::unordered_map<uint32_t, Ref<DisplayObjectObject>> objects_;  // serial -> object
    std::unordered_map<uint32_t, std::pair<flash::DisplayObject*, flash::DisplayObject*>> index_;  // node, parent
    std::map<uint16_t, std::string> links_;  // SymbolClass
    std::map<uint16_t, ClassObject*> linkedClasses_;
    struct MovieLinks {
        std::map<uint16_t, std::string> names;
        std::map<uint16_t, ClassObject*> classes;
    };
    std::map<const Movie*, MovieLinks> loadedLinks_;  // the same for loaded movies
    std::map<std::string, ClassObject*, std::less<>> eventClasses_;  // by qualified name, for NewEvent
    std::map<std::string, StringRef, std::less<>> eventTypes_;       // the same, event types
    ClassObject* buttonClass_ = nullptr;  // flash.display::SimpleButton
    bool missingRootReported_ = false;
    uint32_t codeFrames_ = 0;  // root frames whose bytecode has loaded
    bool rootConstructed_ = false;
    std::vector<Ref<EventDispatcherObject>> broadcasters_;
    uint64_t listenerOrder_ = 0;
    bool inFrameScripts_ = false;
    std::vector<uint32_t>* scriptQueue_ = nullptr;
    size_t* scriptQueueWalked_ = nullptr;  // how many of its entries the tree walk gave
    std::vector<DisplayObjectObject*> runningScripts_;  // clips whose frame script is running  // the running pass's clips, while one runs
    int constructing_ = 0;  // construction passes in progress
    std::unordered_map<uint32_t, uint32_t> lastParents_;  // serial -> parent serial, before the move
    std::unordered_map<uint32_t, uint32_t> lastFrames_;   // serial -> frame, before the move
    bool removing_ = false;
    std::unordered_set<uint32_t> removedByTimeline_;  // serials whose objects hold a copy until Collect
    int gotoFrames_ = 0;  // jumps whose own frame is running
    bool timelinesMoving_ = false;
    bool awaitingConstruction_ = false;  // the timelines moved; what they placed is not yet built  // between FrameStart and FrameEnd, when only the timelines work
    std::vector<uint32_t> removalOrder_;               // the same, in the order the timelines took them
    void RunTimers();
    std::vector<Ref<TimerObject>> timers_;
    struct Call {
        uint32_t id;
        Value function;
        std::vector<Value> args;
        double period, due;
        bool repeat;
    };
    std::vector<Call> calls_;
    uint32_t nextCallId_ = 1;
    // The reference's timers are script code of its own; stack traces of what they call show
    // their methods: Timer/tick and Timer/_timerDispatch, then for setTimeout and
    // setInterval SetIntervalTimer/onTimer and Function.apply. Made on first use.
    std::vector<MethodInfo*> TimerFrames(bool call);
    std::vector<MethodInfo*> timerFrames_;
    void DispatchRemovals();
    void ReleaseRemoved();
    void DispatchJumpRemovals(DisplayObjectObject* clip, uint32_t fromFrame);
    // A timeline took o away from parent: the parent's property of its name is emptied.
    void ForgetName(DisplayObjectObject* parent, DisplayObjectObject* o);
    // The clip whose jump took objects away, and the frame it left, while they hear removed.
    struct JumpFrom {
        uint32_t serial = 0, frame = 0;
    };
    JumpFrom jumpFrom_;

public:
    uint64_t NextListenerOrder() { return ++listenerOrder_; }
    uint64_t frames = 0;  // frames of playback since load, for the clock
    // Ids of collected BitmapData objects whose pixels are still in the stage's table.
    std::shared_ptr<std::vector<uint32_t>> releasedBitmaps = std::make_shared<std::vector<uint32_t>>();
    size_t drawingRoom = 0;  // edges scripts may still draw in this frame
    // The object the mouse is over and the one a press went to (stage_input.cpp).
    struct PointerTargets {
        Ref<DisplayObjectObject> over, pressed;
    };
    PointerTargets pointer;
    std::set<uint16_t> registeredFonts;  // Font.registerFont, by font character
    // Stage3D (stage3d_classes.cpp): the stage's Stage3D objects, made on first use, and
    // work due once the frame's exitFrame is heard (contexts a script asked for).
    std::vector<Ref<EventDispatcherObject>> stage3Ds;
    std::vector<std::function<void()>> afterFrame;
    Ref<Object> rootLoaderInfo;          // the main movie's LoaderInfo, made on first use
    uint32_t bytesLoads = 0;             // Loader.loadBytes calls so far, which name what they load
    // Movies of ActionScript 3 that Loaders loaded: the LoaderInfo of each one's root object
    // by serial, and of the root object a loaded movie's document class is making now.
    struct LoadedMovies {
        std::map<uint32_t, Ref<Object>> roots;
        Ref<Object> constructing;
        ClassObject* constructingClass = nullptr;
        uint32_t withCode = 0;  // loaded movies whose bytecode was run
        // The loaded movie whose root the next node made shows (its main timeline plays there).
        const Movie* pendingRoot = nullptr;
        uint64_t keptBytes = 0;  // of the movies the stage keeps for them
        // Loaded movies of ActionScript 3 with their root object and how many of their
        // frames had their bytecode loaded.
        struct Code {
            Ref<DisplayObjectObject> root;
            const Movie* movie = nullptr;
            uint32_t frames = 1;
        };
        std::vector<Code> code;
    };
    LoadedMovies loadedMovies;
    Ref<DisplayObjectObject> focus;      // stage.focus
    // Focus is lost when its object leaves the stage.
    void FocusLeftStage();
    bool invalidated = false;            // stage.invalidate() was called since the last render
};

template <typename F>
void StageBinding::Guarded(F&& f) {
    if (machine_->Halted()) return;
    try {
        f();
    } catch (const ScriptError& e) {
        Uncaught(e.value);
    } catch (const ScriptAbort&) {
    }
}

// DisplayObject's transform and its methods across coordinate spaces.
std::vector<NativeMember> DisplayGeometryMembers();

// The loaderInfo property of display objects.
Value GetLoaderInfo(Machine& m, const Value& self, Args args);

// The graphics property of Shape and Sprite.
Value GraphicsOf(Machine& m, const Value& self, Args args);

// The soundTransform property of Sprite and SimpleButton: kept as a copy, given out as one.
Value GetSoundTransform(Machine& m, const Value& self, Args args);
Value SetSoundTransform(Machine& m, const Value& self, Args args);

// DisplayObjectContainer.textSnapshot: the static text of the container's children.
Value TextSnapshotOf(Machine& m, const Value& self, Args args);

// A class name as a linkage or SymbolClass tag gives it ("pkg.Name") in the machine's
// qualified form ("pkg::Name").
std::u16string QualifiedFromDotted(const std::string& name);

// An event's clone that passes the named fields after (type, bubbles, cancelable), as its
// constructor takes them.
Value CloneEventWith(Machine& m, const Value& self, std::initializer_list<const char*> fields);

// Registers the display, event and text classes of the binding.
const NativeRegistry& StageNatives();

}  // namespace flash::avm2
