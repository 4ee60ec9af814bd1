#include "flash/display/timeline_executor.h"

#include <algorithm>

#include "flash/display/hit_test.h"

namespace flash {
namespace {

void ApplyProperties(DisplayObject& o, const PlaceCommand& p) {
    // A transform a script has set is no longer the timeline's to change.
    if (!o.scriptTransformed) {
        if (p.matrix) o.matrix = *p.matrix;
        if (p.colorTransform) o.colorTransform = *p.colorTransform;
    }
    if (p.ratio) o.ratio = *p.ratio;
    if (p.clipDepth) o.clipDepth = *p.clipDepth;
    if (p.name) o.name = *p.name;
    if (p.blendMode) o.blendMode = *p.blendMode;
    if (p.filters) o.filters = *p.filters;
    if (p.cacheAsBitmap) o.cacheAsBitmap = *p.cacheAsBitmap;
    if (p.visible) o.visible = *p.visible;
    if (p.backgroundColor) o.opaqueBackground = *p.backgroundColor;
    if (p.events) o.events = p.events;
}

// Properties a backward jump gives back to an object that stays. An ActionScript 1/2 clip
// keeps the name it has: scripts still reach it by that name.
// ActionScript 3 keeps a container's children in the order scripts leave them; the depths
// the timeline names reach only the children it placed and no script moved or added.
bool TimelineOwned(const DisplayObject& c) { return !c.createdByScript && !c.depthSwapped; }

void CopyPlacement(DisplayObject& to, const DisplayObject& from, bool keepName) {
    if (!to.scriptTransformed) {
        to.matrix = from.matrix;
        to.colorTransform = from.colorTransform;
    }
    to.ratio = from.ratio;
    to.clipDepth = from.clipDepth;
    if (!from.name.empty() && !keepName) to.name = from.name;
    to.blendMode = from.blendMode;
    to.filters = from.filters;
    to.cacheAsBitmap = from.cacheAsBitmap;
    to.visible = from.visible;
    to.opaqueBackground = from.opaqueBackground;
}

size_t CountObjects(const DisplayObject& o) {
    size_t n = o.children.size() + o.stageChildren.size();
    for (const DisplayObject& c : o.children) n += CountObjects(c);
    for (const DisplayObject& c : o.stageChildren) n += CountObjects(c);
    return n;
}

int NestingOf(const std::string& path) { return static_cast<int>(std::count(path.begin(), path.end(), '.')); }

void QueueEvents(ScriptQueue& queue, const DisplayObject& o, const std::string& path, uint32_t event) {
    if (!o.events) return;
    for (const ClipEventAction& e : *o.events)
        if (e.events & event) queue.push_back({PendingScript::Event, path, o.serial, e.program, {}});
}

}  // namespace

std::string ChildPath(const std::string& parentPath, const std::string& name) { return parentPath + "." + name; }

std::string TimelineExecutor::PathOf(const std::string& parentPath, const std::string& name) const {
    // Paths only name clips to scripts: a movie without any needs none.
    return movie_.hasScripts ? ChildPath(parentPath, name) : std::string();
}

void TimelineExecutor::Bind(StageState& state, ScriptQueue& queue, TimelineScripts* scripts) {
    state_ = &state;
    queue_ = &queue;
    scripts_ = scripts;
}

void TimelineExecutor::ResetBudget() {
    size_t live = CountObjects(state_->root);
    budget_ = live < movie_.limits.maxDisplayObjects ? movie_.limits.maxDisplayObjects - live : 0;
}

std::string TimelineExecutor::NewInstanceName() { return "instance" + std::to_string(++state_->instances); }

bool TimelineExecutor::Scriptable(const Movie& movie, uint16_t characterId) const {
    const Character* c = movie.Find(characterId);
    // ActionScript 3 names every display object; older scripts only reach clips and fields.
    if (c && movie_.actionScript3) return true;
    return c && (std::holds_alternative<SpriteCharacter>(*c) || std::holds_alternative<EditTextCharacter>(*c));
}

bool TimelineExecutor::Exported(uint16_t characterId) const {
    for (const auto& [linkage, id] : movie_.exports)
        if (id == characterId) return true;
    return false;
}

std::optional<std::string> TimelineExecutor::RegisteredClass(uint16_t characterId) const {
    for (const auto& [linkage, id] : movie_.exports)
        if (id == characterId && scripts_ && scripts_->ClassRegistered(linkage)) return linkage;
    return std::nullopt;
}

const Timeline* TimelineExecutor::TimelineFor(const DisplayObject& clip) const {
    if (clip.isRoot) return &movie_.root;
    if (clip.IsLoadedRoot()) return &clip.movie->root;
    return clip.isClip ? clip.MovieOr(movie_).TimelineOf(clip.characterId) : nullptr;
}

uint32_t TimelineExecutor::FrameCount(const DisplayObject& clip) const {
    const Timeline* t = TimelineFor(clip);
    return t ? t->frameCount : 1;
}

std::optional<uint32_t> TimelineExecutor::LabelFrame(const DisplayObject& clip, const std::string& label) const {
    const Timeline* t = TimelineFor(clip);
    if (!t) return std::nullopt;
    for (const auto& [frame, name] : t->labels)
        if (SameName(name, label, true)) return frame;
    return std::nullopt;
}

void TimelineExecutor::StartRoot() {
    budget_ = movie_.limits.maxDisplayObjects;
    DisplayObject& root = state_->root;
    root = DisplayObject{};
    root.isClip = true;
    root.isRoot = true;
    root.name = "_level0";
    Start(root, "_level0", 0);
    // The main timeline hears onLoad once its first frame's scripts have run.
    if (movie_.hasScripts && !movie_.actionScript3)
        queue_->push_back({PendingScript::Method, "_level0", root.serial, nullptr, "onLoad"});
}

void TimelineExecutor::Start(DisplayObject& object, const std::string& path, int nesting) {
    object.placedThisTick = true;
    if (object.serial == 0) object.serial = ++state_->serials;
    if (!object.isRoot && object.characterId != 0)
        object.isClip = object.MovieOr(movie_).TimelineOf(object.characterId) != nullptr;
    object.frame = 0;
    object.playing = true;
    object.children.clear();
    const Timeline* timeline = TimelineFor(object);
    // Clips nested deeper than the limit stay empty, which also ends self-containing clips.
    if (nesting > movie_.limits.maxNesting) return;
    // Clip event handlers belong to movie clips: a button placed with some never runs them.
    if (object.events && IsButton(movie_, object)) object.events.reset();
    if (object.isClip && !object.isRoot) {
        // A registered class builds the clip before its events and frame scripts; clips a
        // script makes are built by the script at once.
        // on(construct) comes first: within the class's construction when it has one.
        if (movie_.actionScript3) {
            std::optional<std::string> linkage;
            if (!object.createdByScript) linkage = RegisteredClass(object.characterId);
            if (linkage) queue_->push_back({PendingScript::Construct, path, object.serial, nullptr, *linkage});
        } else if (!object.createdByScript) {
            // A clip the timeline places is initialized, then built, before the scripts
            // already waiting (its frame's own actions among them) run. Its class is the one
            // registered by then: init actions waiting ahead may still register it.
            if (object.events)
                for (const ClipEventAction& e : *object.events)
                    if (e.events & clip_event::Initialize)
                        QueueEarly({PendingScript::Event, path, object.serial, e.program, {}}, kInitialize);
            if (Exported(object.characterId)) {
                QueueEarly({PendingScript::Construct, path, object.serial, nullptr, {}}, kBuild);
            } else if (object.events) {
                for (const ClipEventAction& e : *object.events)
                    if (e.events & clip_event::Construct)
                        QueueEarly({PendingScript::Event, path, object.serial, e.program, {}}, kBuild);
            }
        }
        // A clip a script makes has its on(construct) run by that script, at once.
        QueueEvents(*queue_, object, path, clip_event::Load);
        if (movie_.hasScripts) queue_->push_back({PendingScript::Method, path, object.serial, nullptr, "onLoad"});
    }
    if (timeline) RunFrame(object, path, *timeline, 0, nesting, true);
}

void TimelineExecutor::RunFrame(DisplayObject& clip, const std::string& path, const Timeline& timeline,
                                uint32_t frame, int nesting, bool full) {
    if (frame >= timeline.frames.size()) return;
    const std::vector<FrameCommand>& commands = timeline.frames[frame];
    // A loaded movie's own scripts are not this machine's to run.
    const uint8_t scripts = clip.movie ? 0 : timeline.ScriptsIn(frame);
    if (scripts & Timeline::kInitActions) RunInitActions(commands);
    // ActionScript 1/2 queue a frame's actions where their tag stands among the placements,
    // so that clips placed before them run their first frame first; ActionScript 3 queues
    // them ahead.
    const bool inOrder = !movie_.actionScript3;
    if (full && !inOrder && (scripts & Timeline::kFrameActions)) QueueFrameActions(commands, path, clip.serial);
    for (const FrameCommand& command : commands) {
        if (const auto* place = std::get_if<PlaceCommand>(&command)) {
            Place(clip, path, *place, nesting, false);
        } else if (const auto* remove = std::get_if<RemoveCommand>(&command)) {
            Remove(clip, path, remove->depth);
        } else if (const auto* action = std::get_if<ActionCommand>(&command); action && full && inOrder && !clip.movie) {
            queue_->push_back({PendingScript::Frame, path, clip.serial, action->program, {}});
        }
    }
}

void TimelineExecutor::RunInitActions(const std::vector<FrameCommand>& commands) {
    for (const FrameCommand& command : commands) {
        const auto* init = std::get_if<InitActionCommand>(&command);
        if (!init) continue;
        auto& done = state_->initialized;
        auto at = std::lower_bound(done.begin(), done.end(), init->spriteId);
        if (at != done.end() && *at == init->spriteId) continue;
        done.insert(at, init->spriteId);
        // ActionScript 1/2 run them once the display list has changed, whatever placed
        // before or after them in the frame, and after the script that jumped to them.
        if (!movie_.actionScript3)
            QueueEarly({PendingScript::Frame, "_level0", state_->root.serial, init->program, {}}, kInitActions);
        else if (scripts_)
            scripts_->RunInitActions(init->program);
    }
}

void TimelineExecutor::QueueFrameActions(const std::vector<FrameCommand>& commands, const std::string& path,
                                         uint32_t serial) {
    for (const FrameCommand& command : commands)
        if (const auto* action = std::get_if<ActionCommand>(&command))
            queue_->push_back({PendingScript::Frame, path, serial, action->program, {}});
}

void TimelineExecutor::Place(DisplayObject& clip, const std::string& path, const PlaceCommand& p, int nesting,
                             bool dry) {
    DisplayObject* existing = TimelineChild(clip, p.depth);
    const Movie& movie = clip.MovieOr(movie_);
    if (p.move && existing) {
        // A clip swapDepths moved, even back where it was, is the script's: moves of the
        // timeline pass it by.
        if (existing->depthSwapped) return;
        // The player changes the character only between shapes, texts and the like; a movie
        // clip or button on either side stays what it is.
        const bool otherCharacter = p.characterId && *p.characterId != existing->characterId;
        if (otherCharacter && !existing->isClip && !movie.TimelineOf(existing->characterId) &&
            !movie.TimelineOf(*p.characterId)) {
            // Replacing keeps the placement and starts the new character afresh.
            existing->characterId = *p.characterId;
            if (!dry) {
                if (existing->name.empty() && Scriptable(movie, existing->characterId)) existing->name = NewInstanceName();
                Start(*existing, PathOf(path, existing->name), nesting + 1);
            }
        } else if (otherCharacter && !movie_.actionScript3 && p.name) {
            // An ActionScript 1/2 clip that stays keeps its name: scripts still reach it by it.
            PlaceCommand moved = p;
            moved.name.reset();
            ApplyProperties(*existing, moved);
            return;
        }
        ApplyProperties(*existing, p);
        if (existing->events && IsButton(movie, *existing)) existing->events.reset();
        return;
    }
    // A new object for a depth already taken is refused: the one there stays. Movies of
    // SWF 5 and before get both, the new one under the one there.
    const bool under = existing && !dry && movie.Version() <= 5;
    // The reference's warning for it starts with SWF 7; SWF 6 refuses silently.
    if (p.characterId && existing && !under && !dry && scripts_ && !movie_.actionScript3 && movie.Version() >= 7)
        scripts_->Warn("Failed to place object at depth " + std::to_string(p.depth) + ".");
    if (!p.characterId || (existing && !under)) return;
    if (!dry) {
        if (budget_ == 0) return;
        --budget_;
    }
    DisplayObject object;
    object.depth = p.depth;
    object.characterId = *p.characterId;
    object.movie = clip.movie;
    object.placedFrame = clip.frame;
    ApplyProperties(object, p);
    // An ActionScript 1/2 placement that gives a name, even an empty one, takes no instance name.
    bool named = p.name && !movie_.actionScript3;
    if (!dry && object.name.empty() && !named && Scriptable(movie, object.characterId)) object.name = NewInstanceName();
    DisplayObject& placed = under ? clip.PutBelow(std::move(object)) : PutPlaced(clip, std::move(object));
    if (!dry) Start(placed, PathOf(path, placed.name), nesting + 1);
}

void TimelineExecutor::Rebuild(DisplayObject& clip, const std::string& path, const Timeline& timeline,
                               uint32_t frame, int nesting) {
    // What the timeline alone shows at frame, built without starting anything.
    DisplayObject target;
    target.movie = clip.movie;
    for (uint32_t f = 0; f <= frame && f < timeline.frames.size(); ++f) {
        target.frame = f;
        for (const FrameCommand& command : timeline.frames[f]) {
            if (const auto* place = std::get_if<PlaceCommand>(&command)) Place(target, path, *place, nesting, true);
            else if (const auto* remove = std::get_if<RemoveCommand>(&command)) target.RemoveAt(remove->depth);
        }
    }
    // Init actions of frames never run (a jump passed them) come before their sprites.
    for (uint32_t f = 0; f <= frame && f < timeline.frames.size() && !clip.movie; ++f)
        if (timeline.ScriptsIn(f) & Timeline::kInitActions) RunInitActions(timeline.frames[f]);
    std::vector<DisplayObject> old = std::move(clip.children);
    clip.children.clear();
    if (movie_.actionScript3) {
        RebuildInOrder(clip, path, target, old, nesting);
        return;
    }
    std::vector<bool> kept(old.size(), false);
    auto findOld = [&](int32_t depth) -> size_t {
        auto it = std::lower_bound(old.begin(), old.end(), depth,
                                   [](const DisplayObject& o, int32_t d) { return o.depth < d; });
        return it != old.end() && it->depth == depth ? size_t(it - old.begin()) : old.size();
    };
    // Objects scripts created, and those waiting for their unload handlers, stay where they are;
    // ActionScript 1/2 keep those at the timeline's depths only when a swap put them at a depth
    // the frame also fills.
    for (size_t i = 0; i < old.size(); ++i) {
        bool scripts = old[i].createdByScript && (movie_.actionScript3 || old[i].depth >= kScriptDepthOffset ||
                                                  (old[i].depthSwapped && target.ChildAt(old[i].depth)));
        if (scripts || old[i].unloading) {
            kept[i] = true;
            if (old[i].unloading) clip.PutBeside(std::move(old[i]));
            else clip.Put(std::move(old[i]));
        }
    }
    for (DisplayObject& wanted : target.children) {
        if (clip.ChildAt(wanted.depth)) continue;
        size_t i = findOld(wanted.depth);
        // An object of the same character stays as long as its ratio, which authoring tools
        // give each timeline instance, is the one the frame wants: a later placement with
        // another ratio is made anew.
        bool samePlacement = i < old.size() && old[i].ratio == wanted.ratio;
        if (i < old.size() && !kept[i] && !old[i].createdByScript && old[i].characterId == wanted.characterId &&
            samePlacement) {
            kept[i] = true;
            DisplayObject stays = std::move(old[i]);
            CopyPlacement(stays, wanted, !movie_.actionScript3);
            clip.Put(std::move(stays));
        } else if (budget_ > 0) {
            --budget_;
            if (wanted.name.empty() && Scriptable(clip.MovieOr(movie_), wanted.characterId)) wanted.name = NewInstanceName();
            std::string name = wanted.name;
            DisplayObject& placed = clip.Put(std::move(wanted));
            Start(placed, PathOf(path, name), nesting + 1);
        }
    }
    for (size_t i = 0; i < old.size(); ++i) {
        if (kept[i]) continue;
        QueueUnload(old[i], PathOf(path, old[i].name), nesting + 1);
        if (scripts_) scripts_->Removing(old[i]);
        if (Lingers(old[i])) Linger(clip, std::move(old[i]));
    }
}

void TimelineExecutor::RebuildInOrder(DisplayObject& clip, const std::string& path, DisplayObject& target,
                                      std::vector<DisplayObject>& old, int nesting) {
    // What scripts own stays, and so does what the timeline placed that the frame still
    // wants as it is; all of it keeps its place in the list. The rest is placed anew.
    std::vector<bool> kept(old.size(), false);
    for (size_t i = 0; i < old.size(); ++i) kept[i] = !TimelineOwned(old[i]);
    std::vector<DisplayObject*> fresh;
    for (DisplayObject& wanted : target.children) {
        size_t i = 0;
        while (i < old.size() && !(old[i].depth == wanted.depth && TimelineOwned(old[i]))) ++i;
        // As for the older players: the same character with the ratio the frame wants.
        if (i < old.size() && !kept[i] && old[i].characterId == wanted.characterId && old[i].ratio == wanted.ratio) {
            kept[i] = true;
            CopyPlacement(old[i], wanted, false);
        } else {
            fresh.push_back(&wanted);
        }
    }
    for (size_t i = 0; i < old.size(); ++i)
        if (kept[i]) clip.children.push_back(std::move(old[i]));
    for (DisplayObject* wanted : fresh) {
        if (budget_ == 0) break;
        --budget_;
        if (wanted->name.empty() && Scriptable(clip.MovieOr(movie_), wanted->characterId)) wanted->name = NewInstanceName();
        std::string name = wanted->name;
        DisplayObject& placed = PutPlaced(clip, std::move(*wanted));
        Start(placed, PathOf(path, name), nesting + 1);
    }
    for (size_t i = 0; i < old.size(); ++i) {
        if (kept[i]) continue;
        QueueUnload(old[i], PathOf(path, old[i].name), nesting + 1);
        if (scripts_) scripts_->Removing(old[i]);
    }
}

DisplayObject* TimelineExecutor::TimelineChild(DisplayObject& clip, int32_t depth) const {
    if (!movie_.actionScript3) return clip.ChildAt(depth);
    for (DisplayObject& c : clip.children)
        if (c.depth == depth && TimelineOwned(c)) return &c;
    return nullptr;
}

DisplayObject& TimelineExecutor::PutPlaced(DisplayObject& clip, DisplayObject&& object) {
    if (!movie_.actionScript3) return clip.Put(std::move(object));
    // Before the first of the timeline's own children deeper than it, else on top.
    auto& list = clip.children;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!TimelineOwned(*it)) continue;
        if (it->depth == object.depth) {
            *it = std::move(object);
            return *it;
        }
        if (it->depth > object.depth) return *list.insert(it, std::move(object));
    }
    list.push_back(std::move(object));
    return list.back();
}

void TimelineExecutor::GotoAt(DisplayObject& clip, const std::string& path, const Timeline& timeline,
                              uint32_t frame, int nesting) {
    const uint32_t last = std::max<uint32_t>(timeline.ReachableFrames(), 1) - 1;
    // ActionScript 1/2: a jump past the end stops at the last frame without running its actions.
    const bool past = frame > last && !movie_.actionScript3;
    frame = std::min(frame, last);
    if (frame == clip.frame) return;
    ++clip.moves;
    if (frame > clip.frame) {
        // Frames jumped over change the display list; only the target's scripts run.
        for (uint32_t f = clip.frame + 1; f <= frame; ++f) {
            clip.frame = f;
            RunFrame(clip, path, timeline, f, nesting, f == frame && !past);
        }
        return;
    }
    clip.frame = frame;
    Rebuild(clip, path, timeline, frame, nesting);
    if (!clip.movie && (timeline.ScriptsIn(frame) & Timeline::kFrameActions))
        QueueFrameActions(timeline.frames[frame], path, clip.serial);
}

void TimelineExecutor::Goto(DisplayObject& clip, const std::string& path, uint32_t frame) {
    const Timeline* timeline = TimelineFor(clip);
    if (!timeline) return;
    GotoAt(clip, path, *timeline, frame, NestingOf(path));
}

void TimelineExecutor::Advance(std::optional<uint32_t> rootFrame) {
    if (state_->unloading) {
        DropUnloaded(state_->root);
        state_->unloading = 0;
    }
    ResetBudget();
    if (movie_.actionScript3) AdvanceClip(state_->root, "_level0", 0, rootFrame);
    else AdvanceNewestFirst(rootFrame);
    // Clips scripts added to the stage itself play as the root's children do.
    for (size_t i = 0; i < state_->root.stageChildren.size(); ++i) {
        DisplayObject& child = state_->root.stageChildren[i];
        child.placedThisTick = false;
        if (child.isClip) AdvanceClip(child, PathOf("_level0", child.name), 1, {});
    }
}

void TimelineExecutor::AdvanceNewestFirst(std::optional<uint32_t> rootFrame) {
    // The player keeps one list of its clips, the newest at the front, and walks it once a
    // frame. Clips the walk places join at the front and wait for the next frame.
    struct Entry {
        uint32_t serial;
        uint32_t way, wayLength;  // the depths leading down from the root, in ways
        std::string path;
        int nesting;
        bool hears;  // neither it nor a clip holding it is leaving the stage
    };
    std::vector<Entry> entries;
    std::vector<int32_t> ways, way;
    auto collect = [&](auto& self, DisplayObject& clip, const std::string& path, int nesting, bool hears) -> void {
        clip.placedThisTick = false;
        hears = hears && !clip.unloading && (clip.isRoot || !clip.name.empty());
        entries.push_back({clip.serial, uint32_t(ways.size()), uint32_t(way.size()), path, nesting, hears});
        ways.insert(ways.end(), way.begin(), way.end());
        if (nesting >= movie_.limits.maxNesting) return;
        for (DisplayObject& child : clip.children) {
            if (!child.isClip) {
                child.placedThisTick = false;
                continue;
            }
            way.push_back(child.depth);
            self(self, child, PathOf(path, child.name), nesting + 1, hears);
            way.pop_back();
        }
    };
    collect(collect, state_->root, "_level0", 0, true);
    std::vector<std::pair<uint32_t, uint32_t>> order;  // serial, entry
    order.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) order.emplace_back(entries[i].serial, uint32_t(i));
    std::sort(order.begin(), order.end(), std::greater<>());
    for (const auto& [serial, index] : order) {
        const Entry& e = entries[index];
        // What moved before may have taken the clip, or its parent, away.
        DisplayObject* clip = &state_->root;
        for (uint32_t i = 0; i < e.wayLength && clip; ++i) clip = clip->ChildAt(ways[e.way + i]);
        if (!clip || clip->serial != serial) continue;
        if (e.hears && scripts_) scripts_->EnteringFrame(*clip, e.path);
        StepTimeline(*clip, e.path, e.nesting, clip->isRoot ? rootFrame : std::nullopt);
    }
}

void TimelineExecutor::StepTimeline(DisplayObject& clip, const std::string& path, int nesting,
                                    std::optional<uint32_t> target) {
    const Timeline* timeline = TimelineFor(clip);
    if (!timeline || !clip.isClip || nesting > movie_.limits.maxNesting) return;
    if (target) {
        GotoAt(clip, path, *timeline, *target, nesting);
    } else if (clip.playing && timeline->frameCount > 1) {
        uint32_t next = clip.frame + 1 < timeline->frameCount ? clip.frame + 1 : 0;
        // A timeline read only in part stays at the last frame it has.
        bool waits = !timeline->complete && !movie_.actionScript3 && (next == 0 || next >= timeline->frames.size());
        if (!waits) GotoAt(clip, path, *timeline, next, nesting);
    }
}

void TimelineExecutor::AdvanceDetached(DisplayObject& clip, const std::string& path) {
    AdvanceClip(clip, path, NestingOf(path), {});
}

void TimelineExecutor::AdvanceClip(DisplayObject& clip, const std::string& path, int nesting,
                                   std::optional<uint32_t> target) {
    const Timeline* timeline = TimelineFor(clip);
    if (!clip.isClip || nesting > movie_.limits.maxNesting) return;
    // ActionScript 3 clips a script made keep theirs until the frame after the next one.
    for (DisplayObject& child : clip.children)
        if (!movie_.actionScript3 || !child.createdByScript) child.placedThisTick = false;
    if (!movie_.actionScript3) {
        // ActionScript 1/2 players keep clips newest first: children that were there
        // already move on (and queue their scripts) before their parent does.
        std::vector<std::pair<uint32_t, int32_t>> order;  // serial, depth
        for (const DisplayObject& child : clip.children)
            if (child.isClip) order.emplace_back(child.serial, child.depth);
        std::sort(order.begin(), order.end(), std::greater<>());
        for (const auto& [serial, depth] : order) {
            DisplayObject* child = clip.ChildAt(depth);
            if (child && child->serial == serial) AdvanceClip(*child, PathOf(path, child->name), nesting + 1, {});
        }
    }
    if (timeline) StepTimeline(clip, path, nesting, target);
    if (!movie_.actionScript3) return;
    for (size_t i = 0; i < clip.children.size(); ++i) {
        DisplayObject& child = clip.children[i];
        if (child.isClip && !child.placedThisTick) AdvanceClip(child, PathOf(path, child.name), nesting + 1, {});
        else child.placedThisTick = false;
    }
}

DisplayObject* TimelineExecutor::CreateClip(DisplayObject& parent, const std::string& parentPath,
                                            uint16_t characterId, int32_t depth, const std::string& name) {
    if (characterId != 0 && !parent.MovieOr(movie_).TimelineOf(characterId)) return nullptr;
    if (budget_ == 0) return nullptr;
    --budget_;
    if (DisplayObject* old = parent.ChildAt(depth)) QueueUnload(*old, ChildPath(parentPath, old->name), 0);
    DisplayObject object;
    object.depth = depth;
    object.characterId = characterId;
    object.movie = parent.movie;
    object.name = name;
    object.isClip = true;
    object.createdByScript = true;
    DisplayObject& placed = parent.Put(std::move(object));
    std::string path = ChildPath(parentPath, name);
    Start(placed, path, NestingOf(path));
    return &placed;
}

DisplayObject* TimelineExecutor::CreateTextField(DisplayObject& parent, int32_t depth, const std::string& name,
                                                 const Matrix& matrix, std::shared_ptr<const EditTextCharacter> field) {
    if (budget_ == 0) return nullptr;
    --budget_;
    DisplayObject object;
    object.depth = depth;
    object.name = name;
    object.matrix = matrix;
    object.field = std::move(field);
    object.createdByScript = true;
    object.serial = ++state_->serials;
    return &parent.Put(std::move(object));
}

DisplayObject* TimelineExecutor::Duplicate(DisplayObject& parent, const std::string& parentPath,
                                           const DisplayObject& source, int32_t depth, const std::string& name) {
    if (budget_ == 0) return nullptr;
    --budget_;
    DisplayObject copy;
    copy.depth = depth;
    copy.characterId = source.characterId;
    copy.movie = source.movie;
    copy.matrix = source.matrix;
    copy.colorTransform = source.colorTransform;
    copy.ratio = source.ratio;
    copy.blendMode = source.blendMode;
    copy.filters = source.filters;
    copy.cacheAsBitmap = source.cacheAsBitmap;
    copy.visible = source.visible;
    copy.opaqueBackground = source.opaqueBackground;
    copy.events = source.events;
    copy.drawing = source.drawing;
    // A copy of a field the movie defines is a new instance of that definition: what
    // scripts changed in the source's settings and text stays with the source.
    const Character* defined = source.isClip ? nullptr : source.MovieOr(movie_).Find(source.characterId);
    if (!defined || !std::holds_alternative<EditTextCharacter>(*defined)) {
        copy.field = source.field;
        copy.fieldContent = source.fieldContent;
    } else {
        copy.filters.clear();
    }
    copy.isClip = source.isClip;
    copy.scriptTransformed = source.scriptTransformed;
    copy.name = name;
    copy.createdByScript = true;
    if (DisplayObject* old = parent.ChildAt(depth)) QueueUnload(*old, ChildPath(parentPath, old->name), 0);
    DisplayObject& placed = parent.Put(std::move(copy));
    std::string path = ChildPath(parentPath, name);
    Start(placed, path, NestingOf(path));
    return &placed;
}

void TimelineExecutor::Remove(DisplayObject& parent, const std::string& parentPath, int32_t depth) {
    DisplayObject* child = TimelineChild(parent, depth);
    if (!child) return;
    QueueUnload(*child, ChildPath(parentPath, child->name), 0);
    if (scripts_) scripts_->Removing(*child);
    if (movie_.actionScript3) {
        parent.children.erase(parent.children.begin() + (child - parent.children.data()));
        return;
    }
    if (Lingers(*child)) {
        DisplayObject gone = std::move(*child);
        parent.RemoveAt(depth);
        Linger(parent, std::move(gone));
        return;
    }
    parent.RemoveAt(depth);
}

bool TimelineExecutor::Lingers(const DisplayObject& object) const {
    if (movie_.actionScript3 || !object.isClip || object.isRoot || object.unloading) return false;
    if (object.events)
        for (const ClipEventAction& e : *object.events)
            if (e.events & clip_event::Unload) return true;
    return scripts_ && object.object && scripts_->HasUnloadMethod(object);
}

void TimelineExecutor::Linger(DisplayObject& parent, DisplayObject&& object) {
    object.depth = -1 - object.depth;
    object.unloading = true;
    object.playing = false;
    ++state_->unloading;
    // Clips taken from the same depth in one frame all linger there.
    parent.PutBeside(std::move(object));
}

void TimelineExecutor::DropUnloaded(DisplayObject& clip) {
    std::erase_if(clip.children, [](const DisplayObject& child) { return child.unloading; });
    for (DisplayObject& child : clip.children)
        if (!child.children.empty()) DropUnloaded(child);
}

void TimelineExecutor::QueueEarly(PendingScript s, EarlyRank rank) {
    s.early = true;
    s.rank = rank;
    auto at = queue_->begin();
    while (at != queue_->end() && at->early && at->rank <= rank) ++at;
    queue_->insert(at, std::move(s));
}

void TimelineExecutor::QueueUnload(const DisplayObject& object, const std::string& path, int nesting) {
    if (!object.isClip || nesting > movie_.limits.maxNesting) return;
    // Children hear it before their parent.
    for (const DisplayObject& child : object.children) QueueUnload(child, PathOf(path, child.name), nesting + 1);
    QueueEvents(*queue_, object, path, clip_event::Unload);
    if (object.object) queue_->push_back({PendingScript::Method, path, object.serial, nullptr, "onUnload"});
}

}  // namespace flash
