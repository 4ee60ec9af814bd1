// DisplayObjectContainer, Sprite, MovieClip and Stage: children, timelines and frame
// scripts.
#include <algorithm>
#include <cmath>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage3d_objects.h"
#include "flash/avm2/stage/scene_objects.h"
#include "flash/avm2/stage/stage_binding.h"
#include "flash/display/hit_test.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Resolves the receiver with Machine::This, naming DisplayObjectContainer for that check. Every
// container method below starts here.
DisplayObjectObject* Self(Machine& m, const Value& self) { return m.This<DisplayObjectObject>(self, "DisplayObjectContainer"); }

// The children of a container as nodes; the stage's are the root and what scripts added
// to it (StageChildren).
std::vector<flash::DisplayObject>* Children(Machine& m, DisplayObjectObject* d) {
    StageBinding& b = StageBinding::Of(m);
    // The stage keeps no node list here. A null result therefore means either the stage or an
    // object with no node. Callers that accept the stage test IsStage and count the root plus
    // StageChildren themselves.
    if (b.IsStage(d)) return nullptr;
    flash::DisplayObject* n = b.NodeOf(d);
    return n ? &n->children : nullptr;
}

// The children scripts see now, in order.
std::vector<flash::DisplayObject*> Visible(Machine& m, DisplayObjectObject* d) {
    // The pointers point into the node vector. Any insert or erase on that vector leaves them
    // dangling, so they must not be held across a call that changes the tree.
    std::vector<flash::DisplayObject*> out;
    if (auto* list = Children(m, d))
        for (flash::DisplayObject& c : *list) out.push_back(&c);
    return out;
}

DisplayObjectObject* ChildArg(Machine& m, const Value& v) {
    // A null or undefined argument throws TypeError 2007 naming "child". Any other value that is
    // not a display object throws 1034.
    if (v.IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"child"});
    auto* c = v.IsObject() ? dynamic_cast<DisplayObjectObject*>(v.AsObject()) : nullptr;
    if (!c) m.Throw(ErrorType::TypeError, 1034, {m.Describe(v), u"flash.display.DisplayObject"});
    return c;
}

// The stage's children after the root.
std::vector<flash::DisplayObject>& StageChildren(Machine& m) { return StageBinding::Of(m).state().root.stageChildren; }

Value NumChildren(Machine& m, const Value& self, Args) {
    DisplayObjectObject* d = Self(m, self);
    // The root counts as the stage's child 0. A root with two script-added siblings gives 3.
    if (StageBinding::Of(m).IsStage(d)) return Value::Int(static_cast<int32_t>(1 + StageChildren(m).size()));
    return Value::Int(static_cast<int32_t>(Visible(m, d).size()));
}

Value ChildAtIndex(Machine& m, DisplayObjectObject* d, int64_t i) {
    StageBinding& b = StageBinding::Of(m);
    if (b.IsStage(d)) {
        std::vector<flash::DisplayObject>& added = StageChildren(m);
        // The bound is size(), not size()-1, because index 0 is the root. With two added children,
        // the valid indices are 0, 1 and 2, and index 2 reads added[1].
        if (i < 0 || i > static_cast<int64_t>(added.size())) m.Throw(ErrorType::RangeError, 2006);
        return b.ObjectValue(i == 0 ? b.state().root : added[static_cast<size_t>(i - 1)]);
    }
    std::vector<flash::DisplayObject*> list = Visible(m, d);
    if (i < 0 || i >= static_cast<int64_t>(list.size())) m.Throw(ErrorType::RangeError, 2006);
    flash::DisplayObject& child = *list[static_cast<size_t>(i)];
    // A child whose node has no script object built yet reads as null, not as a new object.
    return b.Unbuilt(child) ? Value::Null() : b.ObjectValue(child);
}

Value GetChildAt(Machine& m, const Value& self, Args args) { return ChildAtIndex(m, Self(m, self), m.ToInt32(args[0])); }

Value GetChildByName(Machine& m, const Value& self, Args args) {
    DisplayObjectObject* d = Self(m, self);
    // Names are compared as UTF-8, and the first child in display order with that name wins. No
    // match gives null, not an error.
    std::string name = m.ToString(args[0])->ToUtf8();
    for (flash::DisplayObject* c : Visible(m, d))
        if (c->name == name) return StageBinding::Of(m).ObjectValue(*c);
    return Value::Null();
}

int64_t IndexOf(Machine& m, DisplayObjectObject* parent, DisplayObjectObject* child) {
    StageBinding& b = StageBinding::Of(m);
    if (b.IsStage(parent)) {
        flash::DisplayObject* n = b.NodeOf(child);
        // On the stage, the root is found by node address and always sits at 0. Script-added
        // children count from 1, and a detached child gives -1 even while its node is still
        // listed.
        if (n == &b.state().root) return 0;
        std::vector<flash::DisplayObject>& added = StageChildren(m);
        for (size_t i = 0; n && !child->detached && i < added.size(); ++i)
            if (&added[i] == n) return static_cast<int64_t>(i + 1);
        return -1;
    }
    auto* list = Children(m, parent);
    // For other containers, children match by serial. A child with serial 0 never matches, and a
    // detached child gives -1.
    if (!list || !child->serial) return -1;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].serial == child->serial && !child->detached) return static_cast<int64_t>(i);
    return -1;
}

void CheckNotAncestor(Machine& m, DisplayObjectObject* parent, DisplayObjectObject* child) {
    // Adding a container to itself is ArgumentError 2024. Adding one of its ancestors is 2150,
    // found by walking up from the parent. The walk stops after 64 levels or at a node with no
    // parent.
    if (parent == child) m.Throw(ErrorType::ArgumentError, 2024);
    StageBinding& b = StageBinding::Of(m);
    flash::DisplayObject* n = b.NodeOf(parent);
    for (int i = 0; n && i < 64; ++i) {
        if (n->serial == child->serial) m.Throw(ErrorType::ArgumentError, 2150);
        n = b.ParentOf(*n);
    }
}

Value AddChildAt(Machine& m, DisplayObjectObject* d, DisplayObjectObject* c, int64_t index) {
    CheckNotAncestor(m, d, c);
    StageBinding& b = StageBinding::Of(m);
    auto* list = Children(m, d);
    size_t count = list ? list->size() : 0;
    if (b.IsStage(d)) count = 1 + StageChildren(m).size();
    // A child already here leaves first, then goes to the index.
    int64_t last = static_cast<int64_t>(count) - (IndexOf(m, d, c) >= 0 ? 1 : 0);
    if (index < 0 || index > last) m.Throw(ErrorType::RangeError, 2006);
    // The stage's own list starts above the root, which stays its first child.
    if (b.IsStage(d)) index = std::max<int64_t>(index - 1, 0);
    b.AddChild(d, c, static_cast<size_t>(index));
    return Value::Obj(c);
}

Value AddChild(Machine& m, const Value& self, Args args) {
    DisplayObjectObject* d = Self(m, self);
    DisplayObjectObject* c = ChildArg(m, args[0]);
    auto* list = Children(m, d);
    int64_t end = list ? static_cast<int64_t>(list->size()) : 0;
    if (StageBinding::Of(m).IsStage(d)) end = static_cast<int64_t>(1 + StageChildren(m).size());
    // A present child is moved to the last index rather than past the end. With three children
    // including c, end becomes 2.
    if (IndexOf(m, d, c) >= 0) --end;
    return AddChildAt(m, d, c, end);
}

Value AddChildAtMethod(Machine& m, const Value& self, Args args) {
    return AddChildAt(m, Self(m, self), ChildArg(m, args[0]), m.ToInt32(args[1]));
}

Value RemoveChild(Machine& m, const Value& self, Args args) {
    DisplayObjectObject* d = Self(m, self);
    DisplayObjectObject* c = ChildArg(m, args[0]);
    // Throws ArgumentError 2025 unless IndexOf finds the child under this container, which also
    // covers detached children.
    if (IndexOf(m, d, c) < 0) m.Throw(ErrorType::ArgumentError, 2025);
    StageBinding::Of(m).RemoveChild(d, c);
    return Value::Obj(c);
}

Value RemoveChildAt(Machine& m, const Value& self, Args args) {
    DisplayObjectObject* d = Self(m, self);
    // ChildAtIndex checks the range and resolves stage index 0 to the root before anything is
    // removed.
    Value child = ChildAtIndex(m, d, m.ToInt32(args[0]));
    StageBinding::Of(m).RemoveChild(d, dynamic_cast<DisplayObjectObject*>(child.AsObject()));
    return child;
}

Value RemoveChildren(Machine& m, const Value& self, Args args) {
    DisplayObjectObject* d = Self(m, self);
    auto* list = Children(m, d);
    int64_t count = list ? static_cast<int64_t>(list->size()) : 0;
    int64_t from = args.size() > 0 ? m.ToInt32(args[0]) : 0;
    int64_t to = args.size() > 1 ? m.ToInt32(args[1]) : 0x7FFFFFFF;
    // 0x7FFFFFFF, whether left as the default or passed by a script, means up to the last child.
    if (to == 0x7FFFFFFF) to = count - 1;
    // A range that starts past its end removes nothing; only an end past the list is wrong.
    if (from > to) return Value();
    if (from < 0 || to >= count) m.Throw(ErrorType::RangeError, 2006);
    // Removal runs from the end backwards, so indices not yet visited keep their positions. With
    // five children, removeChildren(1, 3) removes 3, then 2, then 1.
    for (int64_t i = to; i >= from; --i) {
        Value child = ChildAtIndex(m, d, i);
        StageBinding::Of(m).RemoveChild(d, dynamic_cast<DisplayObjectObject*>(child.AsObject()));
    }
    return Value();
}

Value GetChildIndex(Machine& m, const Value& self, Args args) {
    DisplayObjectObject* d = Self(m, self);
    int64_t i = IndexOf(m, d, ChildArg(m, args[0]));
    if (i < 0) m.Throw(ErrorType::ArgumentError, 2025);
    return Value::Int(static_cast<int32_t>(i));
}

Value SetChildIndex(Machine& m, const Value& self, Args args) {
    DisplayObjectObject* d = Self(m, self);
    DisplayObjectObject* c = ChildArg(m, args[0]);
    int64_t current = IndexOf(m, d, c);
    if (current < 0) m.Throw(ErrorType::ArgumentError, 2025);
    int64_t index = m.ToInt32(args[1]);
    auto* list = Children(m, d);
    // The bound is size()-1 because the node stays in the list; with four children, index 0..3 is
    // valid.
    if (index < 0 || !list || index >= static_cast<int64_t>(list->size())) m.Throw(ErrorType::RangeError, 2006);
    if (index == current) return Value();
    // Taken out and put back quietly: no added or removed events.
    flash::DisplayObject node = std::move((*list)[static_cast<size_t>(current)]);
    list->erase(list->begin() + current);
    // It is the script's now: the timeline no longer finds it by its depth.
    node.depthSwapped = true;
    list->insert(list->begin() + index, std::move(node));
    // The list was edited directly rather than through AddChild or RemoveChild, so the binding is
    // told the tree changed.
    StageBinding::Of(m).TreeChanged();
    return Value();
}

Value SwapChildrenAt(Machine& m, DisplayObjectObject* d, int64_t a, int64_t b) {
    auto* list = Children(m, d);
    int64_t n = list ? static_cast<int64_t>(list->size()) : 0;
    // Both indices must lie inside the current list. A missing list counts as empty, so any index
    // throws RangeError 2006.
    if (a < 0 || b < 0 || a >= n || b >= n) m.Throw(ErrorType::RangeError, 2006);
    if (a == b) return Value();
    // std::swap exchanges the whole nodes, so the flags below are set on each node at its new
    // position.
    std::swap((*list)[static_cast<size_t>(a)], (*list)[static_cast<size_t>(b)]);
    // Both are the script's now: the timeline no longer finds them by their depths.
    (*list)[static_cast<size_t>(a)].depthSwapped = (*list)[static_cast<size_t>(b)].depthSwapped = true;
    StageBinding::Of(m).TreeChanged();
    return Value();
}

Value SwapChildren(Machine& m, const Value& self, Args args) {
    DisplayObjectObject* d = Self(m, self);
    int64_t a = IndexOf(m, d, ChildArg(m, args[0]));
    int64_t b = IndexOf(m, d, ChildArg(m, args[1]));
    // Both children are looked up before either is checked, so the second argument's type error
    // comes before a missing first child's 2025.
    if (a < 0 || b < 0) m.Throw(ErrorType::ArgumentError, 2025);
    return SwapChildrenAt(m, d, a, b);
}

Value SwapChildrenAtMethod(Machine& m, const Value& self, Args args) {
    return SwapChildrenAt(m, Self(m, self), m.ToInt32(args[0]), m.ToInt32(args[1]));
}

Value Contains(Machine& m, const Value& self, Args args) {
    DisplayObjectObject* d = Self(m, self);
    // Null or undefined gives false without throwing, unlike the other methods that take a child.
    if (args[0].IsNullish()) return Value::Bool(false);
    DisplayObjectObject* c = ChildArg(m, args[0]);
    StageBinding& b = StageBinding::Of(m);
    flash::DisplayObject* n = b.NodeOf(c);
    // For the stage, contains means the node is on stage. For other containers, the walk starts at
    // the child itself, so contains(this) is true. The walk is capped at 64 levels.
    if (b.IsStage(d)) return Value::Bool(n && b.OnStage(*n));
    for (int i = 0; n && i < 64; ++i) {
        if (n->serial == d->serial) return Value::Bool(true);
        n = b.ParentOf(*n);
    }
    return Value::Bool(false);
}

// Stops this clip and every clip inside it.
Value StopAllMovieClips(Machine& m, const Value& self, Args) {
    StageBinding& b = StageBinding::Of(m);
    DisplayObjectObject* d = Self(m, self);
    // From the stage the walk begins at the root. Only nodes marked isClip are stopped, and their
    // playAsked flags are left as they are.
    flash::DisplayObject* n = b.IsStage(d) ? &b.state().root : b.NodeOf(d);
    struct Walk {
        void Stop(flash::DisplayObject& node, int depth) {
            // Recursion stops below depth 64, so clips nested deeper keep playing.
            if (depth > 64) return;
            if (node.isClip) node.playing = false;
            for (flash::DisplayObject& c : node.children) Stop(c, depth + 1);
        }
    };
    if (n) Walk{}.Stop(*n, 0);
    return Value();
}

// Value functions for the Variable defaults in the class tables below.
Value True(Machine&) { return Value::Bool(true); }
Value False(Machine&) { return Value::Bool(false); }
Value Null(Machine&) { return Value::Null(); }

// --- MovieClip ---

flash::DisplayObject* Clip(Machine& m, const Value& self) {
    return StageBinding::Of(m).NodeOf(m.This<DisplayObjectObject>(self, "MovieClip"));
}

const Timeline* TimelineOf(Machine& m, const flash::DisplayObject& n) {
    const Movie& movie = StageBinding::Of(m).movie();
    // The main root uses the movie's own timeline, and a loaded movie's root uses that movie's
    // timeline. Any other node looks up its character in the movie it came from. A clip made by
    // script with no symbol gets null.
    if (n.isRoot) return &movie.root;
    if (n.IsLoadedRoot()) return &n.movie->root;
    return n.MovieOr(movie).TimelineOf(n.characterId);
}

// A stretch of a timeline's frames under one name; a clip without scenes has one
// nameless scene over all its frames.
struct SceneSpan {
    std::string name;
    uint32_t start = 0, count = 1;
};

std::vector<SceneSpan> ScenesOf(const Timeline* t) {
    // With no timeline, a single one-frame scene is returned. Offsets are clamped to the frame
    // count, and a scene ends where the next begins. With 10 frames and scenes at 0 and 4, the
    // spans are {0,4} and {4,6}. A later offset that is smaller gives a zero count.
    uint32_t total = t ? t->frameCount : 1;
    std::vector<SceneSpan> out;
    if (t)
        for (size_t i = 0; i < t->scenes.size(); ++i) {
            uint32_t start = std::min(t->scenes[i].offset, total);
            uint32_t end = i + 1 < t->scenes.size() ? std::min(t->scenes[i + 1].offset, total) : total;
            out.push_back({t->scenes[i].name, start, end > start ? end - start : 0});
        }
    if (out.empty()) out.push_back({"", 0, total});
    return out;
}

// The scene a 0-based frame lies in: the last that starts at or before it.
SceneSpan SceneAt(const Timeline* t, uint32_t frame) {
    std::vector<SceneSpan> scenes = ScenesOf(t);
    // The first scene is the fallback. After that, the last scene in list order whose start is at
    // or before the frame wins. In the example above, frame 5 lies in the scene starting at 4.
    SceneSpan found = scenes.front();
    for (const SceneSpan& s : scenes)
        if (s.start <= frame) found = s;
    return found;
}

// The scene's labels as FrameLabel objects, frames counted from the scene's start.
Value SceneLabels(Machine& m, const Timeline* t, const SceneSpan& scene) {
    std::vector<std::pair<uint32_t, const std::string*>> in;
    if (t)
        for (const auto& [frame, name] : t->labelList)
            if (frame >= scene.start && frame - scene.start < scene.count) in.emplace_back(frame, &name);
    // stable_sort orders labels by frame while keeping the timeline's list order for labels on the
    // same frame. Frames are reported from 1 within the scene, so a label at 6 in a scene starting
    // at 4 reads as frame 3.
    std::stable_sort(in.begin(), in.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Value> labels;
    for (const auto& [frame, name] : in)
        labels.push_back(NewFrameLabel(m, Utf8ToUtf16(*name), static_cast<int32_t>(frame - scene.start + 1)));
    return Value::Obj(m.NewArray(std::move(labels)).get());
}

Value SceneValue(Machine& m, const Timeline* t, const SceneSpan& scene) {
    return NewScene(m, Utf8ToUtf16(scene.name), SceneLabels(m, t, scene), static_cast<int32_t>(scene.count));
}

Value CurrentFrame(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Clip(m, self);
    // Without a node the answer is 1. Otherwise the shown frame is made relative to its scene:
    // shown frame 5 in a scene starting at 4 gives 2.
    if (!n) return Value::Int(1);
    // A clip a script made without a symbol has no frames to be on.
    if (!n->isRoot && !TimelineOf(m, *n)) return Value::Int(0);
    uint32_t shown = StageBinding::Of(m).ShownFrame(*n);
    return Value::Int(static_cast<int32_t>(shown - SceneAt(TimelineOf(m, *n), shown).start) + 1);
}

Value TotalFrames(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Clip(m, self);
    const Timeline* t = n ? TimelineOf(m, *n) : nullptr;
    // A clip stored with no frames says so, though it shows one.
    return Value::Int(t ? (t->declaredFrames ? static_cast<int32_t>(t->frameCount) : 0) : 1);
}

Value CurrentScene(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Clip(m, self);
    const Timeline* t = n ? TimelineOf(m, *n) : nullptr;
    // Without a node, the scene holding frame 0 is returned.
    return SceneValue(m, t, SceneAt(t, n ? StageBinding::Of(m).ShownFrame(*n) : 0));
}

Value Scenes(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Clip(m, self);
    const Timeline* t = n ? TimelineOf(m, *n) : nullptr;
    std::vector<Value> scenes;
    for (const SceneSpan& s : ScenesOf(t)) scenes.push_back(SceneValue(m, t, s));
    return Value::Obj(m.NewArray(std::move(scenes)).get());
}

Value CurrentLabels(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Clip(m, self);
    const Timeline* t = n ? TimelineOf(m, *n) : nullptr;
    return SceneLabels(m, t, SceneAt(t, n ? StageBinding::Of(m).ShownFrame(*n) : 0));
}

// The label of the latest labelled frame up to the one shown (exactly it with exact).
Value LabelUpTo(Machine& m, const Value& self, bool exact) {
    flash::DisplayObject* n = Clip(m, self);
    const Timeline* t = n ? TimelineOf(m, *n) : nullptr;
    if (!t) return Value::Null();
    uint32_t shown = StageBinding::Of(m).ShownFrame(*n);
    const std::pair<uint32_t, std::string>* label = nullptr;
    // Takes the greatest labelled frame not after the shown one. On ties the first label in the
    // list is kept, since later ones must be strictly greater. With exact, only a label on the
    // shown frame itself counts.
    for (const auto& entry : t->labelList)
        if (entry.first <= shown && (!exact || entry.first == shown) && (!label || entry.first > label->first))
            label = &entry;
    return label ? Str(m, Utf8ToUtf16(label->second)) : Value::Null();
}

Value CurrentLabel(Machine& m, const Value& self, Args) { return LabelUpTo(m, self, false); }
Value CurrentFrameLabel(Machine& m, const Value& self, Args) { return LabelUpTo(m, self, true); }

// The player answers true only for a clip a script set playing that has not stopped since.
Value IsPlaying(Machine& m, const Value& self, Args) {
    flash::DisplayObject* n = Clip(m, self);
    auto* d = self.IsObject() ? dynamic_cast<DisplayObjectObject*>(self.AsObject()) : nullptr;
    // Needs both the node playing and playAsked set on the object.
    return Value::Bool(n && n->playing && d && d->playAsked);
}

Value Play(Machine& m, const Value& self, Args) {
    // playAsked is recorded even when the object has no node, so it holds once a node exists.
    if (auto* d = self.IsObject() ? dynamic_cast<DisplayObjectObject*>(self.AsObject()) : nullptr) d->playAsked = true;
    if (flash::DisplayObject* n = Clip(m, self)) n->playing = true;
    return Value();
}

Value Stop(Machine& m, const Value& self, Args) {
    if (auto* d = self.IsObject() ? dynamic_cast<DisplayObjectObject*>(self.AsObject()) : nullptr) d->playAsked = false;
    if (flash::DisplayObject* n = Clip(m, self)) n->playing = false;
    return Value();
}

// The 0-based frame a frame argument names: a number from 1 counted in the scene named
// (the current one by default), or a label.
uint32_t FrameArg(Machine& m, const flash::DisplayObject& n, const Value& frame, const Value& sceneName) {
    const Timeline* t = TimelineOf(m, n);
    // Numbers are clamped to the frames the timeline can reach. The default scene is the one
    // holding the shown frame.
    uint32_t count = t ? t->ReachableFrames() : 1;
    SceneSpan scene = SceneAt(t, StageBinding::Of(m).ShownFrame(n));
    bool named = !sceneName.IsNullish();
    if (named) {
        std::string wanted = m.ToString(sceneName)->ToUtf8();
        std::vector<SceneSpan> scenes = ScenesOf(t);
        auto it = std::find_if(scenes.begin(), scenes.end(), [&](const SceneSpan& s) { return s.name == wanted; });
        // An unknown scene name throws ArgumentError 2108 carrying that name.
        if (it == scenes.end()) m.Throw(ErrorType::ArgumentError, 2108, {m.ToString(sceneName)->text()});
        scene = *it;
    }
    // A frame number is counted from the scene's start and then clamped to 1..count before
    // becoming 0-based. With a scene starting at 4, frame 2 gives 6, which becomes index 5.
    auto numbered = [&](double d) { return static_cast<uint32_t>(std::clamp(d + scene.start, 1.0, double(count))) - 1; };
    auto labelled = [&](const std::string& label, uint32_t& out) {
        if (t)
            for (const auto& [f, name] : t->labelList)
                if (name == label && (!named || (f >= scene.start && f - scene.start < scene.count))) {
                    out = f;
                    return true;
                }
        return false;
    };
    uint32_t found = 0;
    if (frame.IsString()) {
        // Text that reads as a number names a frame by number before any label.
        double d = TextToNumber(frame.AsString()->view());
        // Numeric text is floored, so "3.9" goes to frame 3 of the scene.
        if (!std::isnan(d)) return numbered(std::floor(d));
        if (labelled(frame.AsString()->ToUtf8(), found)) return found;
        // An unknown label throws ArgumentError 2109 with the label and the scene name, or "null"
        // when none was given.
        m.Throw(ErrorType::ArgumentError, 2109,
                {frame.AsString()->text(), named ? m.ToString(sceneName)->text() : u"null"});
    }
    double d = m.ToNumber(frame);
    // A value that converts to NaN counts as frame 1.
    if (std::isnan(d)) d = 1;
    // A fractional number is looked up as a label first.
    if (d != std::floor(d) && labelled(m.ToString(frame)->ToUtf8(), found)) return found;
    return numbered(std::floor(d));
}

template <bool PlayAfter>
Value GotoFrame(Machine& m, const Value& self, Args args) {
    auto* d = m.This<DisplayObjectObject>(self, "MovieClip");
    flash::DisplayObject* n = StageBinding::Of(m).NodeOf(d);
    // A clip without a node ignores the call and keeps its playAsked unchanged.
    if (!n) return Value();
    d->playAsked = PlayAfter;
    // The frame is resolved to 0-based before Goto. A missing scene argument passes undefined,
    // which means the current scene.
    StageBinding::Of(m).Goto(d, FrameArg(m, *n, args[0], args.size() > 1 ? args[1] : Value()), PlayAfter);
    return Value();
}

template <int Step>
Value StepFrame(Machine& m, const Value& self, Args) {
    auto* d = m.This<DisplayObjectObject>(self, "MovieClip");
    flash::DisplayObject* n = StageBinding::Of(m).NodeOf(d);
    if (!n) return Value();
    const Timeline* t = TimelineOf(m, *n);
    d->playAsked = false;
    // The step is taken from the node's frame, not from ShownFrame.
    int64_t target = int64_t(n->frame) + Step;
    // A step past either end stops the clip instead of moving it. Without a timeline, only the
    // lower bound applies.
    if (target < 0 || (t && target >= int64_t(t->frameCount))) {
        n->playing = false;
        return Value();
    }
    StageBinding::Of(m).Goto(d, static_cast<uint32_t>(target), false);
    return Value();
}

// nextScene and prevScene: to the first frame of the scene after or before, playing.
template <int Step>
Value StepScene(Machine& m, const Value& self, Args) {
    auto* d = m.This<DisplayObjectObject>(self, "MovieClip");
    flash::DisplayObject* n = StageBinding::Of(m).NodeOf(d);
    if (!n) return Value();
    const Timeline* t = TimelineOf(m, *n);
    std::vector<SceneSpan> scenes = ScenesOf(t);
    uint32_t start = SceneAt(t, StageBinding::Of(m).ShownFrame(*n)).start;
    size_t i = 0;
    while (i + 1 < scenes.size() && scenes[i].start != start) ++i;
    // From the first scene prevScene does nothing, and from the last scene nextScene does nothing;
    // neither changes playAsked.
    if ((Step < 0 && i == 0) || (Step > 0 && i + 1 >= scenes.size())) return Value();
    d->playAsked = true;
    StageBinding::Of(m).Goto(d, scenes[Step > 0 ? i + 1 : i - 1].start, true);
    return Value();
}

Value AddFrameScript(Machine& m, const Value& self, Args args) {
    auto* d = m.This<DisplayObjectObject>(self, "MovieClip");
    // Arguments are read in frame/function pairs, and an unpaired last argument is ignored.
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        double frame = m.ToNumber(args[i]);
        // The negated test also skips NaN. Frames are 0-based and truncated, so 2.7 becomes 2.
        if (!(frame >= 0 && frame < 65536)) continue;
        uint32_t f = static_cast<uint32_t>(frame);
        // Anything but a function takes the frame's script away.
        bool callable = args[i + 1].IsObject() && args[i + 1].AsObject()->IsCallable();
        if (!callable) d->frameScripts.erase(f);
        else d->frameScripts[f] = args[i + 1];
        // A script given for the frame shown, before that frame had its turn, runs in this
        // frame's script phase.
        if (flash::DisplayObject* n = StageBinding::Of(m).NodeOf(d); n && n->frame == f && callable) {
            // The binding is told only when the script is for the shown frame and that frame's
            // script has not run yet, as recorded in lastScriptFrame.
            if (d->lastScriptFrame != f) StageBinding::Of(m).FrameScriptAdded(d);
            // Outside the phase, a script given for the frame shown is due in the coming
            // phase even when that frame's script ran already.
            else if (!StageBinding::Of(m).InFrameScripts()) d->lastScriptFrame = -1;
        }
    }
    return Value();
}


// Reads the same value as totalFrames.
Value FramesLoaded(Machine& m, const Value& self, Args a) { return TotalFrames(m, self, a); }

// --- Stage ---

Value StageWidth(Machine& m, const Value&, Args) {
    // The header frame is in twips, and integer division by 20 truncates: an xMax of 11000 gives
    // 550. Only xMax and yMax are read, never the minimums.
    return Value::Int(StageBinding::Of(m).movie().header.frame.xMax / 20);
}
Value StageHeight(Machine& m, const Value&, Args) {
    return Value::Int(StageBinding::Of(m).movie().header.frame.yMax / 20);
}
Value FrameRate(Machine& m, const Value&, Args) {
    // The header rate is 8.8 fixed point, so 6144 reads as 24.
    return Value::Number(StageBinding::Of(m).movie().header.frameRate / 256.0);
}
// Accepts the call and changes nothing. Used here for startDrag, stopDrag and the frameRate and
// constructor setters.
Value Ignore(Machine&, const Value&, Args) { return Value(); }
// The serials of the objects under a point (in the node's own space) among the node's
// descendants, back to front: what draws there, and containers whose own graphics do.
void CollectUnder(StageBinding& b, const flash::DisplayObject& node, double x, double y, int nesting,
                  std::vector<uint32_t>& out) {
    const Movie& movie = b.movie();
    // Recursion stops past the movie's maxNesting.
    if (nesting > movie.limits.maxNesting) return;
    for (const flash::DisplayObject& child : node.children) {
        // Invisible children, masks and children with a clip depth are never reported, and nothing
        // inside them is searched.
        if (!child.visible || child.isMask || child.clipDepth) continue;
        if (!child.isClip || flash::IsButton(movie, child)) {
            if (!flash::IsButton(movie, child)) {
                // Children that are neither clips nor buttons are tested by HitsContent with the
                // parent-space point, and their descendants are not walked.
                if (flash::HitsContent(movie, child, x, y, nesting + 1)) out.push_back(child.serial);
                continue;
            }
        }
        double cx = x, cy = y;
        // A child whose matrix cannot be inverted is skipped along with its descendants.
        if (!flash::InvertPoint(child.matrix, cx, cy)) continue;
        if (child.scrollRect) {
            const ScrollRect& r = *child.scrollRect;
            // The point must fall inside the scroll rectangle in the child's space. It is then
            // offset by the rectangle's origin into the content's space.
            if (cx < 0 || cy < 0 || cx > r.width || cy > r.height) continue;
            cx += r.x;
            cy += r.y;
        }
        if (child.drawing && !child.drawing->Empty() && flash::HitsShape(child.drawing->Geometry(), cx, cy))
            out.push_back(child.serial);
        CollectUnder(b, child, cx, cy, nesting + 1, out);
    }
}

flash::DisplayObject* FindDescendant(const Movie& movie, flash::DisplayObject& node, uint32_t serial, int nesting) {
    // A depth-first search in child order, bounded by maxNesting, giving the first node with that
    // serial.
    if (nesting > movie.limits.maxNesting) return nullptr;
    for (flash::DisplayObject& child : node.children) {
        if (child.serial == serial) return &child;
        if (flash::DisplayObject* found = FindDescendant(movie, child, serial, nesting + 1)) return found;
    }
    return nullptr;
}

// getObjectsUnderPoint: the point is on the stage; the objects are this container's
// descendants that show something there, back to front.
Value GetObjectsUnderPoint(Machine& m, const Value& self, Args args) {
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"point"});
    StageBinding& b = StageBinding::Of(m);
    DisplayObjectObject* d = Self(m, self);
    // The point is scaled to twips, the unit the node matrices and shapes use.
    double x = m.ToNumber(m.Get(args[0], "x")) * 20, y = m.ToNumber(m.Get(args[0], "y")) * 20;
    std::vector<uint32_t> serials;
    flash::DisplayObject* n = b.IsStage(d) ? &b.state().root : b.NodeOf(d);
    // A container that is not on stage returns an empty array.
    if (n && (b.IsStage(d) || b.OnStage(*n))) {
        if (b.IsStage(d)) {
            flash::DisplayObject& root = *n;
            // On the stage the point is already in root space, so the root's own drawing is tested
            // directly before its descendants.
            if (root.drawing && !root.drawing->Empty() && flash::HitsShape(root.drawing->Geometry(), x, y))
                serials.push_back(root.serial);
            CollectUnder(b, root, x, y, 0, serials);
        } else {
            // Into the container's own space through it and its ancestors.
            flash::Matrix toStage = n->matrix;
            // Each ancestor's matrix, up to and including the root's, is concatenated in front of
            // the node's own.
            for (flash::DisplayObject* p = n; !p->isRoot && (p = b.ParentOf(*p));)
                toStage = flash::Matrix::Concat(p->matrix, toStage);
            // For the root itself, the stage point is used unchanged.
            if (n->isRoot) toStage = flash::Matrix{};
            if (flash::InvertPoint(toStage, x, y)) CollectUnder(b, *n, x, y, 0, serials);
        }
    }
    std::vector<Value> found;
    for (uint32_t serial : serials) {
        DisplayObjectObject* o = b.ExistingObject(serial);
        if (!o) {
            // Made now: its constructor may have changed the tree, so the node is found again.
            flash::DisplayObject* top = b.IsStage(d) ? &b.state().root : b.NodeOf(d);
            flash::DisplayObject* node = !top ? nullptr : top->serial == serial ? top : FindDescendant(b.movie(), *top, serial, 0);
            if (node) o = b.ObjectOf(*node);
        }
        if (o) found.push_back(Value::Obj(o));
    }
    return Value::Obj(m.NewArray(std::move(found)).get());
}

// A button, or a sprite acting as one, that takes the focus shows the yellow focus frame
// unless its focusRect, or when that is null the stage's stageFocusRect, says not to.
bool ShowsFocusFrame(Machine& m, DisplayObjectObject* o, const flash::DisplayObject& node) {
    // Both buttonMode and focusRect are read with Machine::Get, so a script's override of either
    // property counts.
    StageBinding& b = StageBinding::Of(m);
    if (!flash::IsButton(b.movie(), node) && !Machine::ToBoolean(m.Get(Value::Obj(o), "buttonMode"))) return false;
    Value own = m.Get(Value::Obj(o), "focusRect");
    if (!own.IsNullish()) return Machine::ToBoolean(own);
    return Machine::ToBoolean(m.Get(Value::Obj(b.Stage()), "stageFocusRect"));
}

// Every call throws IllegalOperationError 2071. Used by the Stage setters registered below.
Value StageCannot(Machine& m, const Value&, Args) { m.Throw(ErrorType::IllegalOperationError, 2071); }
Value StageNull(Machine&, const Value&, Args) { return Value::Null(); }
Value StageTrue(Machine&, const Value&, Args) { return Value::Bool(true); }
Value StageFalse(Machine&, const Value&, Args) { return Value::Bool(false); }
Value StageZero(Machine&, const Value&, Args) { return Value::Number(0); }
Value StageOne(Machine&, const Value&, Args) { return Value::Number(1); }
// A tabIndex of -1 means no tab order.
Value StageNoTab(Machine&, const Value&, Args) { return Value::Int(-1); }

Value GetFocus(Machine& m, const Value&, Args) {
    StageBinding& b = StageBinding::Of(m);
    return b.focus ? Value::Obj(b.focus.get()) : Value::Null();
}
// A focus change: focusOut on what had it, then focusIn on what takes it, each naming the
// other.
void FocusEventOn(Machine& m, DisplayObjectObject* target, const char* type, DisplayObjectObject* related) {
    StageBinding& b = StageBinding::Of(m);
    // The event is built as a FocusEvent by class name, and relatedObject is set before dispatch
    // so listeners see it.
    Ref<EventObject> e = b.NewEvent(type, true, "flash.events::FocusEvent");
    m.Set(Value::Obj(e.get()), "relatedObject", related ? Value::Obj(related) : Value::Null());
    b.Dispatch(target, e.get());
}

Value SetFocus(Machine& m, const Value&, Args args) {
    StageBinding& b = StageBinding::Of(m);
    Ref<DisplayObjectObject> next;
    if (!args[0].IsNullish()) {
        ClassObject* interactive = m.FindClass(std::string_view("flash.display::InteractiveObject"));
        auto* d = args[0].IsObject() ? dynamic_cast<DisplayObjectObject*>(args[0].AsObject()) : nullptr;
        // Anything that is not a display object whose traits derive from InteractiveObject throws
        // TypeError 1034. So does any value when that class cannot be found.
        if (!d || !interactive || !d->traits()->IsSubtypeOf(interactive->instanceTraits()))
            m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[0]), u"flash.display.InteractiveObject"});
        next = d;
    }
    Ref<DisplayObjectObject> old = b.focus;
    // Setting the focus it already has sends no events.
    if (old.get() == next.get()) return Value();
    bool frame = false;
    if (next && !b.IsStage(next.get()))
        if (flash::DisplayObject* n = b.NodeOf(next.get())) frame = ShowsFocusFrame(m, next.get(), *n);
    if (old)
        if (flash::DisplayObject* n = b.NodeOf(old.get())) n->focused = n->hasFocus = false;
    b.focus = next;
    if (next && !b.IsStage(next.get()))
        if (flash::DisplayObject* n = b.NodeOf(next.get())) {
            n->focused = frame;
            n->hasFocus = true;
        }
    b.FocusLeftStage();
    if (old) FocusEventOn(m, old.get(), "focusOut", next.get());
    // focusIn is sent only if focus still points at the new object, since a focusOut listener may
    // have moved it.
    if (next && b.focus.get() == next.get()) FocusEventOn(m, next.get(), "focusIn", old.get());
    return Value();
}

// The stage's colour: the movie's background until a script sets one; always opaque.
Value StageColor(Machine& m, const Value& self, Args) {
    auto* d = m.This<DisplayObjectObject>(self, "Stage");
    // A negative stageColor means no script has set one.
    if (d->stageColor >= 0) return Value::UInt(static_cast<uint32_t>(d->stageColor));
    const Movie& movie = StageBinding::Of(m).movie();
    // Without a movie background, white is used. The alpha byte is always forced to FF, giving
    // 0xFFFFFFFF.
    Rgba c = movie.backgroundColor.value_or(Rgba{255, 255, 255, 255});
    return Value::UInt(0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
}
Value SetStageColor(Machine& m, const Value& self, Args args) {
    auto* d = m.This<DisplayObjectObject>(self, "Stage");
    // Only the low 24 bits are kept, and alpha is forced opaque: 0x12345678 is stored as
    // 0xFF345678.
    d->stageColor = 0xFF000000u | (m.ToUint32(args[0]) & 0xFFFFFFu);
    return Value();
}

// The stage takes no scroll rectangle, but the argument is still checked for its type first.
Value StageScrollRect(Machine& m, const Value& self, Args args) {
    ClassObject* rect = m.FindClass(std::string_view("flash.geom::Rectangle"));
    if (!args[0].IsNullish() &&
        !(args[0].IsObject() && rect && args[0].AsObject()->traits()->IsSubtypeOf(rect->instanceTraits())))
        m.Throw(ErrorType::TypeError, 1034, {m.Describe(args[0]), u"flash.geom.Rectangle"});
    return StageCannot(m, self, args);
}

Value StageColorCorrection(Machine& m, const Value&, Args args) {
    // Null or undefined throws TypeError 2007. Any other value is accepted and then ignored.
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"colorCorrection"});
    return Value();
}

}  // namespace

// Always builds a new SoundTransform, so the getter hands out a copy that scripts can change
// without touching the stored one. A null source yields the constructor's defaults.
static Value CopySoundTransform(Machine& m, const Value& from) {
    ClassObject* c = m.FindClass(std::string_view("flash.media::SoundTransform"));
    Value copy = m.Construct(Value::Obj(c), Args());
    if (!from.IsNullish())
        for (const char* field : {"volume", "leftToLeft", "leftToRight", "rightToLeft", "rightToRight"})
            m.Set(copy, field, m.Get(from, field));
    return copy;
}

Value GetSoundTransform(Machine& m, const Value& self, Args) {
    return CopySoundTransform(m, m.This<DisplayObjectObject>(self, "Sprite")->soundTransform);
}

Value SetSoundTransform(Machine& m, const Value& self, Args args) {
    auto* d = m.This<DisplayObjectObject>(self, "Sprite");
    // Null throws TypeError 2007. Any other value is copied, so the caller's object stays
    // unchanged.
    if (args[0].IsNullish()) m.Throw(ErrorType::TypeError, 2007, {u"soundTransform"});
    // The player keeps the levels in whole hundredths.
    Value copy = CopySoundTransform(m, args[0]);
    // ToInt32 truncates toward zero: a volume of 0.555 becomes 55.5, then 55, then 0.55.
    for (const char* field : {"volume", "leftToLeft", "leftToRight", "rightToLeft", "rightToRight"})
        m.Set(copy, field, Value::Number(m.ToInt32(Value::Number(m.ToNumber(m.Get(copy, field)) * 100)) / 100.0));
    d->soundTransform = copy;
    return Value();
}

AVM2_NATIVES(container_classes) {
    NativeClass c;
    c.qname = "flash.display::DisplayObjectContainer";
    // Abstract, so scripts construct Sprite, MovieClip or their subclasses rather than this class.
    c.flags |= kAbstract;
    c.base = "flash.display::InteractiveObject";
    c.members = {
        Returns(Getter("numChildren", NumChildren), "int"),
        Declared(Method("addChild", AddChild, 1), "flash.display::DisplayObject", "flash.display::DisplayObject"),
        Declared(Method("addChildAt", AddChildAtMethod, 2), "flash.display::DisplayObject", "flash.display::DisplayObject,int"),
        Declared(Method("removeChild", RemoveChild, 1), "flash.display::DisplayObject", "flash.display::DisplayObject"),
        Declared(Method("removeChildAt", RemoveChildAt, 1), "flash.display::DisplayObject", "int"),
        Since(Method("removeChildren", RemoveChildren, 2), 13),
        Declared(Method("getChildAt", GetChildAt, 1), "flash.display::DisplayObject", "int"),
        Declared(Method("getChildByName", GetChildByName, 1), "flash.display::DisplayObject", "String"),
        Declared(Method("getChildIndex", GetChildIndex, 1), "int", "flash.display::DisplayObject"),
        Declared(Method("setChildIndex", SetChildIndex, 2), "void", "flash.display::DisplayObject,int"),
        Declared(Method("swapChildren", SwapChildren, 2), "void", "flash.display::DisplayObject,flash.display::DisplayObject"),
        Declared(Method("swapChildrenAt", SwapChildrenAtMethod, 2), "void", "int,int"),
        Declared(Method("contains", Contains, 1), "Boolean", "flash.display::DisplayObject"),
        Declared(Method("getObjectsUnderPoint", GetObjectsUnderPoint, 1), "Array", "flash.geom::Point"),
        Declared(Method("areInaccessibleObjectsUnderPoint", [](Machine&, const Value&, Args) { return Value::Bool(false); }, 1), "Boolean", "flash.geom::Point"),
        Since(Method("stopAllMovieClips", StopAllMovieClips), 21),
        Variable("mouseChildren", True, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("tabChildren", True, BuiltinType::Boolean, kDeclaredAccessor),
        Returns(Getter("textSnapshot", TextSnapshotOf), "flash.text::TextSnapshot"),
    };
    registry.Add(std::move(c));
    NativeClass s;
    s.qname = "flash.display::Sprite";
    s.base = "flash.display::DisplayObjectContainer";
    s.members = {
        Returns(Getter("graphics", GraphicsOf), "flash.display::Graphics"),
        Variable("buttonMode", False, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("useHandCursor", True, BuiltinType::Boolean, kDeclaredAccessor),
        Returns(Variable("hitArea", Null, BuiltinType::Any, kDeclaredAccessor), "flash.display::Sprite"),
        Declared(Method("startDrag", Ignore, 2), "void", "Boolean=,flash.geom::Rectangle="),
        Declared(Method("stopDrag", Ignore, 0), "void", ""),
        Returns(Getter("soundTransform", GetSoundTransform), "flash.media::SoundTransform"),
        Setter("soundTransform", SetSoundTransform),
        // Nothing is dragged here, so nothing is dropped on.
        Returns(Getter("dropTarget", StageNull), "flash.display::DisplayObject"),
    };
    registry.Add(std::move(s));
    NativeClass mc;
    mc.qname = "flash.display::MovieClip";
    mc.base = "flash.display::Sprite";
    // Dynamic, so scripts can add properties to clips.
    mc.flags = kDynamic;
    mc.members = {
        Returns(Getter("currentFrame", CurrentFrame), "int"),
        Returns(Getter("totalFrames", TotalFrames), "int"),
        Returns(Getter("framesLoaded", FramesLoaded), "int"),
        Returns(Getter("currentLabel", CurrentLabel), "String"),
        Since(Getter("currentFrameLabel", CurrentFrameLabel), 10),
        Returns(Getter("currentLabels", CurrentLabels), "Array"),
        Returns(Getter("currentScene", CurrentScene), "flash.display::Scene"),
        Returns(Getter("scenes", Scenes), "Array"),
        Since(Getter("isPlaying", IsPlaying), 10),
        Declared(Method("play", Play), "void", ""),
        Declared(Method("stop", Stop), "void", ""),
        Declared(Method("gotoAndPlay", GotoFrame<true>, 2), "void", "Object,String="),
        Declared(Method("gotoAndStop", GotoFrame<false>, 2), "void", "Object,String="),
        Declared(Method("nextFrame", StepFrame<1>), "void", ""),
        Declared(Method("prevFrame", StepFrame<-1>), "void", ""),
        Declared(Method("nextScene", StepScene<1>), "void", ""),
        Declared(Method("prevScene", StepScene<-1>), "void", ""),
        Declared(Method("addFrameScript", AddFrameScript, 2), "void", ""),
        Variable("enabled", True, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("trackAsMenu", False, BuiltinType::Boolean, kDeclaredAccessor),
    };
    registry.Add(std::move(mc));
    NativeClass st;
    st.qname = "flash.display::Stage";
    st.flags |= kAbstract;
    st.base = "flash.display::DisplayObjectContainer";
    st.members = {
        Returns(Getter("stageWidth", StageWidth), "int"),
        Setter("stageWidth", StageCannot),
        Returns(Getter("stageHeight", StageHeight), "int"),
        Setter("stageHeight", StageCannot),
        Since(Getter("color", StageColor), 10),
        Since(Setter("color", SetStageColor), 10),
        Since(Getter("allowsFullScreen", StageTrue), 16),
        Since(Getter("allowsFullScreenInteractive", StageFalse), 16),
        Since(Getter("browserZoomFactor", StageOne), 26),
        Since(Getter("contentsScaleFactor", StageOne), 18),
        Since(Getter("colorCorrection", [](Machine& m, const Value&, Args) { return Value::Str(m.Str("default")); }), 10),
        Since(Setter("colorCorrection", StageColorCorrection), 10),
        Since(Getter("colorCorrectionSupport", [](Machine& m, const Value&, Args) {
            return Value::Str(m.Str("unsupported"));
        }), 10),
        Getter("scrollRect", StageNull, kUndeclared),
        Setter("scrollRect", StageScrollRect, kScripted | kUndeclared),
        Returns(Getter("textSnapshot", StageCannot, kScripted), "flash.text::TextSnapshot"),
        Returns(Getter("frameRate", FrameRate), "Number"),
        Setter("frameRate", Ignore),
        Variable("scaleMode", [](Machine& m) { return Value::Str(m.Str("showAll")); }, BuiltinType::Any, kDeclaredAccessor),
        Variable("align", [](Machine& m) { return Value::Str(m.Str("")); }, BuiltinType::Any, kDeclaredAccessor),
        Variable("quality", [](Machine& m) { return Value::Str(m.Str("HIGH")); }, BuiltinType::Any, kDeclaredAccessor),
        Variable("displayState", [](Machine& m) { return Value::Str(m.Str("normal")); }, BuiltinType::Any,
                 kDeclaredAccessor),
        Returns(Getter("focus", GetFocus), "flash.display::InteractiveObject"),
        Setter("focus", SetFocus),
        Variable("stageFocusRect", True, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("showDefaultContextMenu", True, BuiltinType::Boolean, kDeclaredAccessor),
        // No full-screen mode here: its size is the stage's.
        Returns(Getter("fullScreenWidth", StageWidth), "uint"),
        Returns(Getter("fullScreenHeight", StageHeight), "uint"),
        Returns(Variable("fullScreenSourceRect", Null, BuiltinType::Any, kDeclaredAccessor), "flash.geom::Rectangle"),
        Getter("constructor", [](Machine& m, const Value& self, Args) { return Value::Obj(m.ClassOf(self)); }),
        Setter("constructor", Ignore),
        Since(Getter("stage3Ds", Stage3DList), 13),
        Declared(Method("invalidate", [](Machine& m, const Value&, Args) {
            // Only sets the flag, which the binding reads later; no event is sent here.
            StageBinding::Of(m).invalidated = true;
            return Value();
        }), "void", ""),
        Declared(Method("isFocusInaccessible", [](Machine&, const Value&, Args) { return Value::Bool(false); }),
                 "Boolean", ""),
    };
    // Members the Stage declares again though its bases already provide them.
    st.redeclares = {"numChildren", "mouseChildren", "tabChildren", "addChild", "addChildAt", "removeChildAt",
                     "setChildIndex", "swapChildrenAt", "addEventListener", "dispatchEvent", "hasEventListener",
                     "willTrigger"};
    // What the stage does not implement: the properties it inherits throw when set, and those
    // its bases keep as plain values read as the defaults.
    for (const char* name : {"height", "width"}) st.members.push_back(Setter(name, StageCannot, kScripted));
    for (const char* name : {"alpha", "blendMode", "cacheAsBitmap", "filters", "mask", "name", "opaqueBackground",
                             "rotation", "scaleX", "scaleY", "transform", "visible", "x", "y", "z"})
        st.members.push_back(Setter(name, StageCannot, kScripted | kUndeclared));
    struct Plain {
        const char* name;
        NativeFn get;
    };
    // Each inherited property listed here reads as a fixed default, and setting it throws
    // IllegalOperationError 2071 through StageCannot.
    for (const Plain& p : {Plain{"accessibilityImplementation", StageNull}, Plain{"accessibilityProperties", StageNull},
                           Plain{"contextMenu", StageNull}, Plain{"focusRect", StageNull},
                           Plain{"mouseEnabled", StageTrue}, Plain{"tabEnabled", StageFalse},
                           Plain{"tabIndex", StageNoTab}, Plain{"rotationX", StageZero},
                           Plain{"rotationY", StageZero}, Plain{"rotationZ", StageZero},
                           Plain{"scaleZ", StageOne}, Plain{"scale9Grid", StageNull}}) {
        st.members.push_back(Getter(p.name, p.get, kUndeclared));
        st.members.push_back(Setter(p.name, StageCannot, kScripted | kUndeclared));
    }
    registry.Add(std::move(st));
}

}  // namespace flash::avm2
