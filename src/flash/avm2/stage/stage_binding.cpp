#include "flash/avm2/stage/stage_binding.h"

#include <algorithm>
#include <unordered_set>

#include "flash/avm2/abc/abc_reader.h"
#include "flash/avm2/vm/abc_unit.h"
#include "flash/display/hit_test.h"

namespace flash::avm2 {

namespace {

constexpr int kMaxNesting = 64;
// Frame-script passes per frame: a script that jumps its clip runs the new frame's
// script in the next pass.
constexpr int kMaxScriptPasses = 16;
// Scripts added during one pass that may join it; more wait for the next pass.
constexpr size_t kMaxQueuedScripts = 1 << 16;
// Jumps made while a jump's own frame runs that get frames of their own.
constexpr int kMaxNestedGotoFrames = 8;

// Counts a construction pass in progress while it lasts.
struct Building {
    int& depth;
    explicit Building(int& d) : depth(d) { ++depth; }
    ~Building() { --depth; }
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;
};

MachineLimits LimitsFor(const Movie& movie) {
    // The movie's script limits are counted in ActionScript 1 actions; bytecode does less
    // per instruction.
    const ScriptLimits& s = movie.limits.script;
    MachineLimits l;
    l.instructionsPerFrame = s.instructionsPerFrame * 12;
    l.callDepth = std::max(16, s.callDepth);  // the same depth as ActionScript 1 gets
    l.liveObjects = s.heapObjects * 4;
    l.stringLength = s.stringBytes;
    l.arrayLength = s.arrayLength * 16;
    l.valueStack = std::max<size_t>(s.stackValues * 4, 4096);
    return l;
}

void TraceValue(Tracer& t, const Value& v) {
    if (v.IsObject()) t.Visit(v.AsObject());
}

// Objects of a loaded movie of ActionScript 1 or 2: they show, but this machine makes
// no objects for them.
bool ForeignScripts(const flash::DisplayObject& n) { return n.movie && !n.movie->actionScript3; }

}  // namespace

std::u16string QualifiedFromDotted(const std::string& name) {
    std::u16string q = Utf8ToUtf16(name);
    if (q.find(u"::") == std::u16string::npos) {
        size_t dot = q.rfind(u'.');
        if (dot != std::u16string::npos) q = q.substr(0, dot) + u"::" + q.substr(dot + 1);
    }
    return q;
}

// --- Objects ---

bool EventDispatcherObject::HasListener(const std::u16string& type, bool capture) const {
    auto it = listeners.find(type);
    if (it == listeners.end()) return false;
    for (const Listener& l : it->second)
        if (l.capture == capture) return true;
    return false;
}

void EventDispatcherObject::Trace(Tracer& t) {
    TraceBase(t);
    for (auto& [type, list] : listeners)
        for (const Listener& l : list) TraceValue(t, l.function);
    TraceValue(t, target);
}

void EventDispatcherObject::ClearRefs() {
    ClearBase();
    listeners.clear();
    target = Value();
}

void DisplayObjectObject::Trace(Tracer& t) {
    EventDispatcherObject::Trace(t);
    for (auto& [frame, f] : frameScripts) TraceValue(t, f);
    TraceValue(t, graphics);
    TraceValue(t, soundTransform);
    for (Value& v : buttonStates) TraceValue(t, v);
}

void DisplayObjectObject::ClearRefs() {
    EventDispatcherObject::ClearRefs();
    frameScripts.clear();
    graphics = Value();
    soundTransform = Value();
    buttonStates = {};
}

void EventObject::Trace(Tracer& t) {
    TraceBase(t);
    TraceValue(t, target);
    TraceValue(t, currentTarget);
}

void EventObject::ClearRefs() {
    ClearBase();
    target = Value();
    currentTarget = Value();
}

// --- StageBinding ---

StageBinding::StageBinding(const Movie& movie) : movie_(movie), machine_(std::make_unique<Machine>(LimitsFor(movie))) {
    machine_->host = this;
    // Classes are built with the members the movie's version has.
    machine_->swfVersion = movie.header.version;
    machine_->AddNatives(StageNatives());
    machine_->embeddedBytes = [this](ClassObject* cls) -> const std::vector<uint8_t>* {
        for (ClassObject* c = cls; c; c = c->base()) {
            uint16_t id = LinkedCharacterOf(c);
            auto it = id ? movie_.binaryData.find(id) : movie_.binaryData.end();
            if (it != movie_.binaryData.end()) return &it->second;
        }
        return nullptr;
    };
    drawingRoom = movie.limits.script.drawingEdges;
}

StageBinding::~StageBinding() {
    // The machine frees every object; the references held here go first.
    timers_.clear();
    calls_.clear();
    stage_ = nullptr;
    objects_.clear();
    broadcasters_.clear();
    eventTypes_.clear();
    pointer = PointerTargets{};
    stage3Ds.clear();
    afterFrame.clear();
    rootLoaderInfo = nullptr;
    loadedMovies = LoadedMovies{};
    focus = nullptr;
    machine_.reset();
}

void StageBinding::Bind(StageState& state, TimelineExecutor& timeline, ScriptQueue& queue) {
    state_ = &state;
    timeline_ = &timeline;
    queue_ = &queue;
    TreeChanged();
    timeline.showButtonState = [this](flash::DisplayObject& node, uint8_t shown) {
        auto it = objects_.find(node.serial);
        if (it == objects_.end() || !IsButton(it->second->classObject())) return false;
        node.buttonState = shown;
        ShowButtonState(it->second.get());
        return true;
    };
}

DisplayObjectObject* StageBinding::Stage() {
    if (!stage_) {
        ClassObject* cls = machine_->FindClass(std::string_view("flash.display::Stage"));
        Ref<Object> o = machine_->Allocate(cls);
        stage_ = dynamic_cast<DisplayObjectObject*>(o.get());
    }
    return stage_.get();
}

void StageBinding::BuildIndex(flash::DisplayObject& node, flash::DisplayObject* parent, int nesting) {
    index_[node.serial] = {&node, parent};
    if (nesting > kMaxNesting) return;
    for (flash::DisplayObject& child : node.children) BuildIndex(child, &node, nesting + 1);
    // What scripts added to the stage has no parent node: the stage is above it.
    if (node.isRoot)
        for (flash::DisplayObject& child : node.stageChildren) BuildIndex(child, nullptr, nesting + 1);
}

flash::DisplayObject* StageBinding::NodeOf(DisplayObjectObject* o) {
    if (!o) return nullptr;
    if (o->detached) return o->detached.get();
    if (!o->serial || !state_) return nullptr;
    if (index_.empty()) BuildIndex(state_->root, nullptr, 0);
    auto it = index_.find(o->serial);
    if (it != index_.end()) return it->second.first;
    // A child inside an object that is on no list (made by a script, not yet added).
    struct Walk {
        uint32_t serial;
        flash::DisplayObject* Find(flash::DisplayObject& n, int depth) {
            if (depth > kMaxNesting) return nullptr;
            for (flash::DisplayObject& c : n.children) {
                if (c.serial == serial) return &c;
                if (flash::DisplayObject* found = Find(c, depth + 1)) return found;
            }
            return nullptr;
        }
    } walk{o->serial};
    for (auto& [serial, obj] : objects_)
        if (obj->detached)
            if (flash::DisplayObject* found = walk.Find(*obj->detached, 0)) return found;
    return nullptr;
}

flash::DisplayObject* StageBinding::ParentOf(const flash::DisplayObject& node) {
    if (index_.empty()) BuildIndex(state_->root, nullptr, 0);
    auto it = index_.find(node.serial);
    if (it != index_.end() && it->second.first == &node) return it->second.second;
    // A node inside a detached one: its parent is found by walking that subtree.
    for (auto& [serial, obj] : objects_) {
        if (!obj->detached) continue;
        struct Walk {
            const flash::DisplayObject& target;
            flash::DisplayObject* Find(flash::DisplayObject& n, int depth) {
                if (depth > kMaxNesting) return nullptr;
                for (flash::DisplayObject& c : n.children) {
                    if (&c == &target) return &n;
                    if (flash::DisplayObject* p = Find(c, depth + 1)) return p;
                }
                return nullptr;
            }
        } walk{node};
        if (flash::DisplayObject* p = walk.Find(*obj->detached, 0)) return p;
    }
    return nullptr;
}

bool StageBinding::OnStageList(const flash::DisplayObject& node) const {
    if (!state_) return false;
    for (const flash::DisplayObject& c : state_->root.stageChildren)
        if (&c == &node) return true;
    return false;
}

bool StageBinding::OnStage(const flash::DisplayObject& node) {
    if (index_.empty()) BuildIndex(state_->root, nullptr, 0);
    auto it = index_.find(node.serial);
    if (it == index_.end() || it->second.first != &node) return false;
    if (!rootOffStage_) return true;
    // Off the stage with the main timeline, unless under what scripts added to the stage.
    const flash::DisplayObject* top = &node;
    for (int i = 0; i < kMaxNesting; ++i) {
        const flash::DisplayObject* up = ParentOf(*top);
        if (!up) break;
        top = up;
    }
    return top != &state_->root;
}

std::string StageBinding::PathOf(const flash::DisplayObject& node) {
    std::vector<const flash::DisplayObject*> chain;
    const flash::DisplayObject* n = &node;
    for (int i = 0; n && i < kMaxNesting; ++i) {
        chain.push_back(n);
        n = ParentOf(*n);
    }
    std::string path = "_level0";
    for (size_t i = chain.size(); i-- > 0;)
        if (!chain[i]->isRoot) path = ChildPath(path, chain[i]->name);
    return path;
}

ClassObject* StageBinding::LinkedClass(uint16_t characterId, const Movie* movie) {
    if (movie && movie != &movie_) {
        auto links = loadedLinks_.find(movie);
        if (links == loadedLinks_.end()) return nullptr;
        MovieLinks& l = links->second;
        auto known = l.classes.find(characterId);
        if (known != l.classes.end()) return known->second;
        auto name = l.names.find(characterId);
        if (name == l.names.end()) return nullptr;
        ClassObject* cls = nullptr;
        try {
            cls = machine_->FindClass(std::u16string_view(QualifiedFromDotted(name->second)));
        } catch (const ScriptError& e) {
            Uncaught(e.value);
        } catch (const ScriptAbort&) {
        }
        if (cls) l.classes[characterId] = cls;
        return cls;
    }
    auto cached = linkedClasses_.find(characterId);
    if (cached != linkedClasses_.end()) return cached->second;
    auto link = links_.find(characterId);
    // Without a class for the main timeline, one linked to a character the movie never
    // defines is taken for it, as the reference does.
    if (link == links_.end() && characterId == 0)
        link = std::find_if(links_.begin(), links_.end(), [&](const auto& l) {
            return l.first && !movie_.Find(l.first) && !movie_.binaryData.count(l.first) && !movie_.sounds.count(l.first);
        });
    if (link == links_.end()) return nullptr;
    ClassObject* cls = nullptr;
    try {
        cls = machine_->FindClass(std::u16string_view(QualifiedFromDotted(link->second)));
    } catch (const ScriptError& e) {
        Uncaught(e.value);
    } catch (const ScriptAbort&) {
        // Defining the class spent the budget and stopped the scripts: no class.
    }
    if (cls) linkedClasses_[characterId] = cls;
    // A document class the bytecode never defined (it failed to load) is reported once.
    if (!cls && characterId == 0 && !missingRootReported_) {
        missingRootReported_ = true;
        std::u16string name = QualifiedFromDotted(link->second);
        size_t sep = name.rfind(u"::");
        Guarded([&] {
            machine_->Throw(ErrorType::ReferenceError, 1065, {sep == std::u16string::npos ? name : name.substr(sep + 2)});
        });
    }
    return cls;
}

void StageBinding::LinkLoadedSymbols(const Movie& movie, const SymbolClassCommand& links) {
    MovieLinks& l = loadedLinks_[&movie];
    for (const auto& [id, name] : links.symbols) {
        l.names[id] = name;
        l.classes.erase(id);
    }
    for (const auto& [id, name] : links.symbols)
        if (id) LinkedClass(id, &movie);
}

uint16_t StageBinding::LinkedCharacterOf(ClassObject* cls) {
    if (!cls || links_.empty()) return 0;
    const std::u16string name = machine_->ClassName(cls, true);
    for (const auto& [id, linked] : links_)
        if (id && QualifiedFromDotted(linked) == name) return id;
    return 0;
}

void StageBinding::ReleaseBitmaps() {
    if (!state_) return;
    for (uint32_t id : *releasedBitmaps) state_->bitmaps.erase(id);
    releasedBitmaps->clear();
}

ClassObject* StageBinding::ClassForNode(const flash::DisplayObject& node) {
    if (node.isRoot) {
        ClassObject* movieClip = machine_->FindClass(std::string_view("flash.display::MovieClip"));
        ClassObject* c = LinkedClass(0);
        if (!c) return movieClip;
        // A document class must be a Sprite; the reference player says so and the root
        // stays a plain movie clip.
        ClassObject* sprite = machine_->FindClass(std::string_view("flash.display::Sprite"));
        if (sprite && c->instanceTraits()->IsSubtypeOf(sprite->instanceTraits())) return c;
        Guarded([&] { machine_->Throw(ErrorType::TypeError, 2023, {machine_->Describe(Value::Obj(c))}); });
        return movieClip;
    }
    if (node.characterId)
        if (ClassObject* c = LinkedClass(node.characterId, node.movie)) return c;
    const char* name = "flash.display::DisplayObject";
    if (node.isClip || node.characterId == 0) name = "flash.display::MovieClip";
    if (const Character* c = node.MovieOr(movie_).Find(node.characterId)) {
        if (std::holds_alternative<ShapeCharacter>(*c))
            name = "flash.display::Shape";
        else if (std::holds_alternative<MorphCharacter>(*c))
            name = "flash.display::MorphShape";
        else if (std::holds_alternative<VideoCharacter>(*c))
            name = "flash.media::Video";
        else if (std::holds_alternative<EditTextCharacter>(*c))
            name = "flash.text::TextField";
        else if (std::holds_alternative<TextCharacter>(*c))
            name = "flash.text::StaticText";
        else if (const auto* s = std::get_if<SpriteCharacter>(c))
            name = s->button ? "flash.display::SimpleButton" : "flash.display::MovieClip";
    } else if (node.field) {
        name = "flash.text::TextField";
    }
    ClassObject* cls = machine_->FindClass(std::string_view(name));
    return cls ? cls : machine_->FindClass(std::string_view("flash.display::DisplayObject"));
}

bool StageBinding::IsButton(ClassObject* cls) {
    // Asked for every ancestor an event passes and every parent read: looked up once.
    if (!buttonClass_) buttonClass_ = machine_->FindClass(std::string_view("flash.display::SimpleButton"));
    return cls && buttonClass_ && cls->instanceTraits()->IsSubtypeOf(buttonClass_->instanceTraits());
}

DisplayObjectObject* StageBinding::ObjectOf(flash::DisplayObject& node) {
    auto it = objects_.find(node.serial);
    if (it != objects_.end()) return it->second.get();
    ClassObject* cls = ClassForNode(node);
    Ref<Object> made = machine_->Allocate(cls);
    auto* d = dynamic_cast<DisplayObjectObject*>(made.get());
    if (!d) return nullptr;
    uint32_t serial = node.serial;
    std::string name = node.name;
    d->serial = serial;
    d->timelinePlaced = !node.createdByScript && !node.isRoot;
    objects_[serial] = d;
    Value self = Value::Obj(d);
    // A timeline button has its states built before its constructor runs.
    if (!node.createdByScript && IsButton(cls)) BuildButtonStates(d);
    Guarded([&] { machine_->Invoke(cls->init, cls->scope(), self, Args()); });
    // From version 10 on, a button made during the frame-script phase runs the scripts
    // due in the tree it was made in.
    if (inFrameScripts_ && movie_.header.version >= 10 && IsButton(cls)) {
        flash::DisplayObject* top = NodeOf(d);
        for (int i = 0; top && i < kMaxNesting; ++i) {
            flash::DisplayObject* up = ParentOf(*top);
            if (!up) break;
            top = up;
        }
        if (top) RunFrameScripts(*top, 0);
    }
    // The parent names its timeline child as a property.
    flash::DisplayObject* now = NodeOf(d);
    flash::DisplayObject* parent = now ? ParentOf(*now) : nullptr;
    if (parent && !name.empty()) {
        auto p = objects_.find(parent->serial);
        if (p != objects_.end()) {
            StringRef key = machine_->NewString(Utf8ToUtf16(name));
            PropName n = machine_->Public(key.get());
            try {
                machine_->SetProperty(Value::Obj(p->second), n, self);
            } catch (const ScriptError&) {
                // A sealed parent without a property of that name does not hold it.
            }
        }
    }
    return d;
}

void StageBinding::MakeNode(DisplayObjectObject* o) {
    auto node = std::make_unique<flash::DisplayObject>();
    node->serial = NewSerial();
    node->isClip = true;
    node->createdByScript = true;
    node->name = timeline_->NewInstanceName();
    // The root of a movie a Loader loaded plays that movie's main timeline.
    const Movie* loaded = loadedMovies.pendingRoot;
    loadedMovies.pendingRoot = nullptr;
    // A symbol's class made by a script shows the symbol: its timeline starts here.
    // The symbol linked to the class itself, else to its nearest linked base class, in
    // the movie played or one loaded.
    uint16_t symbol = 0;
    auto find = [&](const std::map<uint16_t, std::string>& links, const std::u16string& name) {
        for (const auto& [id, linked] : links)
            if (id && QualifiedFromDotted(linked) == name) return id;
        return uint16_t(0);
    };
    for (ClassObject* c = o->classObject(); c && !symbol && !loaded; c = c->base()) {
        std::u16string name = machine_->ClassName(c, true);
        symbol = find(links_, name);
        for (auto it = loadedLinks_.begin(); it != loadedLinks_.end() && !symbol; ++it)
            if ((symbol = find(it->second.names, name)) != 0) loaded = it->first;
    }
    if (symbol || loaded) {
        flash::DisplayObject holder;
        holder.isClip = true;
        holder.movie = loaded;
        holder.serial = NewSerial();
        if (flash::DisplayObject* made = timeline_->CreateClip(holder, "_level0", symbol, 0, node->name)) {
            *node = std::move(*made);
            node->createdByScript = true;
        }
    }
    o->serial = node->serial;
    o->detached = std::move(node);
    objects_[o->serial] = o;
    ConstructChildren(o);
}

void StageBinding::ConstructChildren(DisplayObjectObject* o) {
    flash::DisplayObject* node = NodeOf(o);
    if (!node || ForeignScripts(*node)) return;
    if (IsButton(o->classObject())) {
        if (!o->statesBuilt) BuildButtonStates(o);
        return;
    }
    std::vector<uint32_t> serials;
    for (const flash::DisplayObject& child : node->children) serials.push_back(child.serial);
    Building building(constructing_);
    for (uint32_t serial : serials) {
        // Constructors may change the list; find each child again.
        node = NodeOf(o);
        if (!node) return;
        auto it = std::find_if(node->children.begin(), node->children.end(),
                               [&](const flash::DisplayObject& c) { return c.serial == serial; });
        if (it == node->children.end() || objects_.count(serial)) continue;
        // Each child joins its parent as the parent is built: added, and addedToStage when
        // the parent is on the stage already (its own children heard theirs as it was built).
        DisplayObjectObject* child = ObjectOf(*it);
        if (!child) continue;
        DispatchSimple(child, "added", true);
        if (flash::DisplayObject* n = NodeOf(child); n && OnStage(*n)) DispatchSimple(child, "addedToStage", false);
    }
}

void StageBinding::ConstructNew(flash::DisplayObject& root, int nesting) {
    // Objects the timelines placed since the last frame get theirs, parents first (a
    // parent's constructor builds its children's).
    std::vector<uint32_t> pending;
    struct Walk {
        StageBinding& b;
        std::vector<uint32_t>& pending;
        void Visit(flash::DisplayObject& n, int depth) {
            if (depth > kMaxNesting || ForeignScripts(n)) return;
            if (!b.objects_.count(n.serial)) {
                pending.push_back(n.serial);
                return;
            }
            for (flash::DisplayObject& c : n.children) Visit(c, depth + 1);
            if (n.isRoot)
                for (flash::DisplayObject& c : n.stageChildren) Visit(c, depth + 1);
        }
    } walk{*this, pending};
    walk.Visit(root, nesting);
    Building building(constructing_);
    for (uint32_t serial : pending) {
        TreeChanged();
        flash::DisplayObject* node = objects_.count(serial) ? nullptr : FindNode(serial);
        if (!node) continue;
        DisplayObjectObject* o = ObjectOf(*node);
        if (!o) continue;
        DispatchSimple(o, "added", true);
        flash::DisplayObject* n = NodeOf(o);
        if (n && OnStage(*n)) DispatchSimple(o, "addedToStage", false);
    }
}

void StageBinding::LoadFrameCode(const Movie& movie, uint32_t frame) {
    if (frame >= movie.root.frames.size()) return;
    // The entry scripts of bytecode that is not lazy run once the frame's tags are read,
    // after the classes SymbolClass names.
    std::vector<ScriptObject*> entries;
    for (const FrameCommand& command : movie.root.frames[frame]) {
        if (const auto* abc = std::get_if<AbcCommand>(&command)) {
            Guarded([&] {
                try {
                    DoAbcTag tag = ReadDoAbcTag(abc->tagCode, *abc->tag);
                    AbcUnit* unit = machine_->Load(ReadAbc(tag.abc), true);
                    if (!(tag.flags & 1) && unit && !unit->scripts().empty())
                        entries.push_back(unit->scripts().back().get());
                } catch (const EAbcFormat&) {
                    // Bytecode that does not read is passed over, as the tag would be.
                }
            });
        } else if (const auto* links = std::get_if<SymbolClassCommand>(&command); links && &movie != &movie_) {
            LinkLoadedSymbols(movie, *links);
        } else if (links) {
            for (const auto& [id, name] : links->symbols) {
                links_[id] = name;
                linkedClasses_.erase(id);
            }
            // Each class named is looked up as the tag loads, which runs the script that
            // defines it; the document class waits for the root's construction.
            for (const auto& [id, name] : links->symbols)
                if (id) LinkedClass(id);
        }
    }
    for (ScriptObject* entry : entries) Guarded([&] { machine_->EnsureInitialized(entry); });
}

void StageBinding::LoadLoadedFrameCode() {
    for (size_t i = 0; i < loadedMovies.code.size(); ++i) {
        flash::DisplayObject* node = NodeOf(loadedMovies.code[i].root.get());
        if (!node) continue;
        const Movie& movie = *loadedMovies.code[i].movie;
        const uint32_t reached = node->frame;
        // Loading may run scripts that load further movies: the entry is found anew.
        while (i < loadedMovies.code.size() && loadedMovies.code[i].frames <= reached &&
               loadedMovies.code[i].frames < movie.root.frames.size())
            LoadFrameCode(movie, loadedMovies.code[i].frames++);
    }
}

void StageBinding::ConstructRoot() {
    rootConstructed_ = true;
    flash::DisplayObject& root = state_->root;
    Building building(constructing_);
    DisplayObjectObject* o = ObjectOf(root);
    if (!o) return;
    Guarded([&] {
        DispatchSimple(o, "added", true);
        // The children its constructor built heard addedToStage as they joined it.
        DispatchSimple(o, "addedToStage", false);
    });
}

flash::DisplayObject* StageBinding::FindNode(uint32_t serial) {
    if (index_.empty()) BuildIndex(state_->root, nullptr, 0);
    if (auto it = index_.find(serial); it != index_.end()) return it->second.first;
    struct Walk {
        uint32_t serial;
        flash::DisplayObject* Find(flash::DisplayObject& n, int depth) {
            if (n.serial == serial) return &n;
            if (depth > kMaxNesting) return nullptr;
            for (flash::DisplayObject& c : n.children)
                if (flash::DisplayObject* found = Find(c, depth + 1)) return found;
            return nullptr;
        }
    } walk{serial};
    for (auto& [s, obj] : objects_)
        if (obj->detached)
            if (flash::DisplayObject* found = walk.Find(*obj->detached, 0)) return found;
    return nullptr;
}

std::vector<Ref<DisplayObjectObject>> StageBinding::Orphans() {
    std::vector<Ref<DisplayObjectObject>> out;
    for (auto& [serial, o] : objects_) {
        const flash::DisplayObject* n = o->detached.get();
        // Only a timeline or children give a clip anything to do; one a timeline took away
        // has nothing more once its frame had its turn, unless a script moves it.
        if (n && n->isClip && (!n->children.empty() || movie_.TimelineOf(n->characterId)) &&
            !removedByTimeline_.count(serial) && !IsStage(o.get()) && !(o->timelineRemoved && o->RanScriptOf(*n)))
            out.push_back(o);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->serial > b->serial; });
    return out;
}

void StageBinding::AdvanceOrphans() {
    for (const Ref<DisplayObjectObject>& o : Orphans()) {
        flash::DisplayObject* n = o->detached.get();
        if (!n || o->timelineRemoved) continue;
        // A clip a script made plays from the frame after the next one (one a timeline
        // placed moves on with the next frame wherever it is); a button's hidden states
        // play with the button.
        if (n->placedThisTick && n->createdByScript && !o->stateOf) {
            n->placedThisTick = false;
            continue;
        }
        timeline_->AdvanceDetached(*n, ChildPath("_level0", n->name));
    }
    // What the timelines took away in this move still moves on with it, once; what that
    // takes away in turn joins the list.
    for (size_t i = 0; i < removalOrder_.size(); ++i) {
        auto it = objects_.find(removalOrder_[i]);
        if (it == objects_.end() || !it->second->detached) continue;
        flash::DisplayObject& n = *it->second->detached;
        if (n.isClip && !n.placedThisTick) timeline_->AdvanceDetached(n, ChildPath("_level0", n.name));
    }
}

void StageBinding::RunFrameScripts(flash::DisplayObject& start, int) {
    std::vector<uint32_t>* outer = scriptQueue_;
    size_t* outerWalked = scriptQueueWalked_;
    // A pass inside another (a jump's own frame) runs what the outer pass had queued in
    // tree order: those entries are walked ones now, run only if their turn has not come.
    if (outer && outerWalked) *outerWalked = outer->size();
    // Scripts may move the node (onto a list or off it): it is found again by serial.
    const uint32_t rootSerial = start.serial;
    bool anyRan = false;
    for (int pass = 0; pass < kMaxScriptPasses; ++pass) {
        flash::DisplayObject* top = pass == 0 ? &start : FindNode(rootSerial);
        if (!top) break;
        flash::DisplayObject& root = *top;
        // Clips with a script for a frame they moved to, parents before children; scripts
        // given during the phase for a clip's frame join the end in the order given.
        std::vector<uint32_t> due;
        struct Walk {
            StageBinding& b;
            std::vector<uint32_t>& due;
            void Visit(flash::DisplayObject& n, int depth) {
                if (depth > kMaxNesting) return;
                auto it = b.objects_.find(n.serial);
                if (it != b.objects_.end() && n.isClip && !it->second->RanScriptOf(n) &&
                    it->second->frameScripts.count(n.frame))
                    due.push_back(n.serial);
                for (flash::DisplayObject& c : n.children) Visit(c, depth + 1);
                if (n.isRoot)
                    for (flash::DisplayObject& c : n.stageChildren) Visit(c, depth + 1);
            }
        } walk{*this, due};
        walk.Visit(root, 0);
        if (due.empty()) break;
        scriptQueue_ = &due;
        // Those given a script during the pass run it when their queued turn comes, even
        // when the walk reached them first and ran the same script.
        size_t walked = due.size();
        scriptQueueWalked_ = &walked;
        bool ran = false;
        for (size_t i = 0; i < due.size(); ++i) {
            auto it = objects_.find(due[i]);
            if (it == objects_.end()) continue;
            Ref<DisplayObjectObject> o = it->second;
            flash::DisplayObject* n = NodeOf(o.get());
            if (!n || (i < walked && o->RanScriptOf(*n))) continue;
            auto script = o->frameScripts.find(n->frame);
            if (script == o->frameScripts.end()) continue;
            o->lastScriptFrame = n->frame;
            o->lastScriptMoves = n->moves;
            Value f = script->second;
            ran = true;
            runningScripts_.push_back(o.get());
            Guarded([&] { machine_->Call(f, Value::Obj(o), Args()); });
            runningScripts_.pop_back();
            if (o->queuedGoto >= 0) {
                auto target = static_cast<uint32_t>(o->queuedGoto);
                o->queuedGoto = -1;
                Guarded([&] { Goto(o.get(), target, o->queuedPlay); });
            }
        }
        scriptQueue_ = outer;
        scriptQueueWalked_ = outerWalked;
        if (!ran) break;
        anyRan = true;
    }
    // The frames every clip shows have had their turn, with a script or without.
    flash::DisplayObject* top = anyRan ? FindNode(rootSerial) : &start;
    if (!top) return;
    flash::DisplayObject& root = *top;
    struct Done {
        StageBinding& b;
        void Visit(flash::DisplayObject& n, int depth) {
            if (depth > kMaxNesting) return;
            auto it = b.objects_.find(n.serial);
            if (it != b.objects_.end() && n.isClip) {
                it->second->lastScriptFrame = n.frame;
                it->second->lastScriptMoves = n.moves;
            }
            for (flash::DisplayObject& c : n.children) Visit(c, depth + 1);
            if (n.isRoot)
                for (flash::DisplayObject& c : n.stageChildren) Visit(c, depth + 1);
        }
    } done{*this};
    done.Visit(root, 0);
}

void StageBinding::FrameScriptAdded(DisplayObjectObject* clip) {
    if (!scriptQueue_ || !clip->serial || scriptQueue_->size() >= kMaxQueuedScripts) return;
    scriptQueue_->push_back(clip->serial);
}

namespace {
// Timers that fall due several times in one frame fire at most this often.
constexpr int kMaxTimerRunsPerFrame = 10;
// And all of them together, with those their callbacks start.
constexpr int kMaxTimerFiringsPerFrame = 1000;
}  // namespace

void StageBinding::Schedule(TimerObject* t) {
    for (const auto& x : timers_)
        if (x.get() == t) return;
    timers_.emplace_back(t);
}

uint32_t StageBinding::ScheduleCall(Value function, std::vector<Value> args, double delay, bool repeat) {
    if (calls_.size() >= 65536) machine_->Throw(ErrorType::Error, 1000);
    uint32_t id = nextCallId_++;
    double period = std::max(delay, 1.0);
    calls_.push_back({id, std::move(function), std::move(args), period, machine_->clockMs + period, repeat});
    return id;
}

void StageBinding::CancelCall(uint32_t id) {
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.id == id; }), calls_.end());
}

std::vector<MethodInfo*> StageBinding::TimerFrames(bool call) {
    if (timerFrames_.empty()) {
        Machine& m = *machine_;
        auto frame = [&](const char* name, ClassObject* declaring) {
            MethodInfo* mi = m.NativeMethod(nullptr, String::FromAscii(name), 0);
            mi->role = MethodInfo::Role::Method;
            mi->declaringClass = declaring;
            return mi;
        };
        ClassObject* timer = m.FindClass("flash.utils::Timer");
        timerFrames_ = {frame("tick", timer), frame("_timerDispatch", timer),
                        frame("SetIntervalTimer/onTimer", nullptr)};
        MethodInfo* apply = nullptr;
        Traits* ft = m.functionClass()->instanceTraits();
        StringRef applyName = m.Str("apply");
        if (const Binding* b = ft->FindQ(applyName.get(), m.as3Ns()); b && b->kind == BindingKind::Method)
            apply = ft->vtable[b->index];
        timerFrames_.push_back(apply ? apply : frame("apply", nullptr));
    }
    return call ? timerFrames_ : std::vector<MethodInfo*>(timerFrames_.begin(), timerFrames_.begin() + 2);
}

void StageBinding::RunTimers() {
    // Timers and calls fall due between frames: each fires in the order of its time, with
    // the clock at that time, so a timer a callback starts counts from there.
    const double now = machine_->clockMs;
    std::unordered_map<const TimerObject*, int> timerRuns;
    std::unordered_map<uint32_t, int> callRuns;
    for (int fired = 0; fired < kMaxTimerFiringsPerFrame; ++fired) {
        TimerObject* timer = nullptr;
        uint32_t callId = 0;
        double due = now;
        for (const auto& t : timers_)
            if (t->running && t->due <= due && (!timer || t->due < due) && timerRuns[t.get()] < kMaxTimerRunsPerFrame) {
                timer = t.get();
                due = t->due;
            }
        for (const Call& c : calls_)
            if (c.due <= due && ((!timer && !callId) || c.due < due) && callRuns[c.id] < kMaxTimerRunsPerFrame) {
                timer = nullptr;
                callId = c.id;
                due = c.due;
            }
        if (!timer && !callId) break;
        machine_->clockMs = due;
        std::vector<MethodInfo*> frames = TimerFrames(!timer);
        std::vector<std::unique_ptr<CallGuard>> below;
        for (MethodInfo* f : frames) below.push_back(std::make_unique<CallGuard>(*machine_, f));
        if (timer) {
            Ref<TimerObject> t = timer;
            ++timerRuns[t.get()];
            t->due += std::max(t->delay, 1.0);
            ++t->currentCount;
            Ref<EventObject> e = NewEvent("timer", false, "flash.events::TimerEvent");
            Guarded([&] { Dispatch(t.get(), e.get()); });
            if (t->repeatCount > 0 && t->currentCount >= t->repeatCount) {
                t->running = false;
                Ref<EventObject> done = NewEvent("timerComplete", false, "flash.events::TimerEvent");
                Guarded([&] { Dispatch(t.get(), done.get()); });
            }
        } else {
            ++callRuns[callId];
            auto it = std::find_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.id == callId; });
            Call call = *it;
            if (call.repeat) it->due += it->period;
            else calls_.erase(it);
            Guarded([&] { machine_->Call(call.function, Value::Null(), Args(call.args)); });
        }
        if (machine_->Halted()) break;
    }
    machine_->clockMs = now;
    // One far behind starts again from now rather than catching up.
    for (const auto& t : timers_)
        if (t->running && t->due <= now) t->due = now + std::max(t->delay, 1.0);
    for (Call& c : calls_)
        if (c.due <= now) c.due = now + c.period;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->running; }),
                  timers_.end());
}

void StageBinding::FrameStart() {
    drawingRoom = movie_.limits.script.drawingEdges;
    RunTimers();
    lastParents_.clear();
    lastFrames_.clear();
    if (index_.empty()) BuildIndex(state_->root, nullptr, 0);
    for (const auto& [serial, entry] : index_) {
        if (entry.second && objects_.count(serial)) lastParents_[serial] = entry.second->serial;
        if (entry.first->isClip) lastFrames_[serial] = entry.first->frame;
    }
    timelinesMoving_ = true;
}

uint32_t StageBinding::ShownFrame(const flash::DisplayObject& clip) const {
    if (!removing_) return clip.frame;
    uint32_t before = clip.frame;
    if (jumpFrom_.serial) {
        if (clip.serial == jumpFrom_.serial) before = jumpFrom_.frame;
    } else if (auto it = lastFrames_.find(clip.serial); it != lastFrames_.end()) {
        before = it->second;
    }
    // A move ahead takes objects away before the playhead moves; a move back, after it.
    return std::min(before, clip.frame);
}

void StageBinding::DispatchRemovals() {
    if (index_.empty()) BuildIndex(state_->root, nullptr, 0);
    std::vector<std::pair<Ref<DisplayObjectObject>, uint32_t>> gone;
    // In the order the timelines took them away, then what was inside them.
    std::vector<uint32_t> serials;
    for (uint32_t serial : removalOrder_)
        if (lastParents_.count(serial)) serials.push_back(serial);
    std::vector<uint32_t> inside;
    for (const auto& [serial, parent] : lastParents_)
        if (!removedByTimeline_.count(serial)) inside.push_back(serial);
    std::sort(inside.begin(), inside.end());
    serials.insert(serials.end(), inside.begin(), inside.end());
    for (uint32_t serial : serials) {
        auto it = objects_.find(serial);
        if (it == objects_.end() || index_.count(serial)) continue;
        if (it->second->detached && !removedByTimeline_.count(serial)) continue;
        gone.emplace_back(it->second, lastParents_[serial]);
    }
    lastParents_.clear();
    // While they hear it, clips still show the frame they were on.
    removing_ = true;
    for (auto& entry : gone) {
        DisplayObjectObject* o = entry.first.get();
        uint32_t parentSerial = entry.second;
        // The timeline took it away: it hears removed with its old ancestors above it.
        std::vector<Ref<DisplayObjectObject>> chain;
        for (uint32_t p = parentSerial; p && chain.size() < kMaxNesting;) {
            auto at = index_.find(p);
            if (at == index_.end()) break;
            chain.push_back(ObjectOf(*at->second.first));
            p = at->second.second ? at->second.second->serial : 0;
        }
        chain.push_back(Stage());
        Ref<EventObject> e = NewEvent("removed", true);
        Guarded([&] { Dispatch(o, e.get(), chain); });
        Ref<EventObject> r = NewEvent("removedFromStage", false);
        Guarded([&] { Dispatch(o, r.get(), {}); });
        if (!chain.empty()) ForgetName(chain.front().get(), o);
    }
    removing_ = false;
    ReleaseRemoved();
    FocusLeftStage();
}

void StageBinding::ForgetName(DisplayObjectObject* parent, DisplayObjectObject* o) {
    // The parent's property of its name is emptied, whatever a script put there since.
    if (!o->detached || !removedByTimeline_.count(o->serial) || IsStage(parent) || o->detached->name.empty()) return;
    StringRef key = machine_->NewString(Utf8ToUtf16(o->detached->name));
    PropName n = machine_->Public(key.get());
    Value holder = Value::Obj(parent);
    try {
        Value held;
        if (machine_->TryGetProperty(holder, n, held) && !held.IsNullish()) machine_->SetProperty(holder, n, Value::Null());
    } catch (const ScriptError&) {
        // A property that throws keeps what it has.
    }
}

void StageBinding::DispatchJumpRemovals(DisplayObjectObject* clip, uint32_t fromFrame) {
    std::vector<Ref<DisplayObjectObject>> gone;
    for (uint32_t serial : removalOrder_) {
        auto it = objects_.find(serial);
        if (it != objects_.end() && it->second->detached) gone.emplace_back(it->second);
    }
    // The clip and its ancestors hear them bubble.
    std::vector<Ref<DisplayObjectObject>> chain;
    bool onStage = false;
    if (flash::DisplayObject* n = NodeOf(clip)) {
        onStage = OnStage(*n);
        chain.emplace_back(clip);
        for (flash::DisplayObject* p = ParentOf(*n); p && chain.size() < kMaxNesting; p = ParentOf(*p))
            chain.push_back(ObjectOf(*p));
        if (onStage) chain.push_back(Stage());
    }
    removing_ = true;
    jumpFrom_ = {clip->serial, fromFrame};
    for (auto& o : gone) {
        Ref<EventObject> e = NewEvent("removed", true);
        Guarded([&] { Dispatch(o.get(), e.get(), chain); });
        if (onStage) {
            Ref<EventObject> r = NewEvent("removedFromStage", false);
            Guarded([&] { Dispatch(o.get(), r.get(), {}); });
        }
        ForgetName(clip, o.get());
    }
    removing_ = false;
    jumpFrom_ = {};
    ReleaseRemoved();
    FocusLeftStage();
}

void StageBinding::ReleaseRemoved() {
    // What the timelines took away, once told, stays as it was while scripts can still
    // reach it (see Collect), unless a script put it back on a list.
    for (uint32_t serial : removedByTimeline_) {
        auto it = objects_.find(serial);
        if (it != objects_.end() && it->second->detached) it->second->timelineRemoved = true;
    }
    removedByTimeline_.clear();
    removalOrder_.clear();
}

void StageBinding::FrameEnd() {
    AdvanceOrphans();
    // The timelines moved: every node is looked up afresh.
    timelinesMoving_ = false;
    TreeChanged();
    awaitingConstruction_ = true;
    if (rootConstructed_) DispatchRemovals();
    // The bytecode of the frames reached loads as their tags are read, before enterFrame.
    uint32_t reached = state_->root.frame;
    while (codeFrames_ <= reached && codeFrames_ < movie_.root.frames.size()) LoadFrameCode(movie_, codeFrames_++);
    LoadLoadedFrameCode();
    // enterFrame comes with the playhead moved and the new frame's objects placed, but
    // not yet constructed.
    if (rootConstructed_) Broadcast("enterFrame");
    awaitingConstruction_ = false;
    if (!rootConstructed_) ConstructRoot();
    TreeChanged();
    ConstructNew(state_->root, 0);
    std::vector<Ref<DisplayObjectObject>> orphans = Orphans();
    for (const Ref<DisplayObjectObject>& o : orphans)
        if (o->detached) ConstructNew(*o->detached, 0);
    Broadcast("frameConstructed");
    inFrameScripts_ = true;
    RunFrameScripts(state_->root, 0);
    // Then the clips on no list.
    for (const Ref<DisplayObjectObject>& o : orphans)
        if (o->detached) RunFrameScripts(*o->detached, 0);
    inFrameScripts_ = false;
    Broadcast("exitFrame");
    std::vector<std::function<void()>> due;
    due.swap(afterFrame);
    for (auto& work : due) Guarded(work);
    // stage.invalidate() asks for render before the frame is drawn.
    if (invalidated) {
        invalidated = false;
        Broadcast("render");
    }
}

void StageBinding::Collect() {
    // Objects whose nodes the timelines removed are no longer held by serial; those inside
    // an object off the list (a script's sprite and its children) still are.
    if (index_.empty()) BuildIndex(state_->root, nullptr, 0);
    ReleaseRemoved();
    std::unordered_set<uint32_t> offList;
    struct Walk {
        std::unordered_set<uint32_t>& serials;
        void Visit(const flash::DisplayObject& n, int depth) {
            if (depth > kMaxNesting) return;
            for (const flash::DisplayObject& c : n.children) {
                serials.insert(c.serial);
                Visit(c, depth + 1);
            }
        }
    } walk{offList};
    for (const auto& [serial, obj] : objects_)
        if (obj->detached) walk.Visit(*obj->detached, 0);
    for (auto it = objects_.begin(); it != objects_.end();) {
        if (!it->second->detached && !index_.count(it->first) && !offList.count(it->first)) it = objects_.erase(it);
        else ++it;
    }
    // The states a timeline button built go with the button (scripts holding one keep it).
    for (auto it = objects_.begin(); it != objects_.end();) {
        DisplayObjectObject* o = it->second.get();
        if (o->stateOf && o->detached && !objects_.count(o->stateOf)) it = objects_.erase(it);
        else ++it;
    }
    // Scripts may have collected in the middle of the frame, where objects were in use:
    // the clips that collection would have freed go now.
    if (machine_->CollectDue() || machine_->Collections() != collectionsSeen_) {
        DropUnreachedOrphans();
        machine_->Collect();
        collectionsSeen_ = machine_->Collections();
    }
    ReleaseBitmaps();
}

void StageBinding::DropUnreachedOrphans() {
    // Clips on no list run on (their timelines, frame scripts, listeners) until the player
    // frees them with the rest of its garbage: once nothing but this table and the list of
    // those hearing enterFrame refers to them. An object on no list and the objects of the
    // nodes inside it keep each other alive, as parent and getChildAt reach either way.
    std::vector<Cell*> roots;
    std::vector<std::vector<uint32_t>> trees;
    std::unordered_map<const Cell*, size_t> treeOf;
    std::vector<Cell*> weak;
    struct Walk {
        std::vector<uint32_t>& serials;
        void Visit(const flash::DisplayObject& n, int depth) {
            serials.push_back(n.serial);
            if (depth > kMaxNesting) return;
            for (const flash::DisplayObject& c : n.children) Visit(c, depth + 1);
        }
    };
    for (const auto& [serial, o] : objects_) {
        if (!o->detached || IsStage(o.get())) continue;
        std::vector<uint32_t> serials;
        Walk{serials}.Visit(*o->detached, 0);
        for (uint32_t s : serials) {
            auto it = objects_.find(s);
            if (it == objects_.end()) continue;
            treeOf[it->second.get()] = trees.size();
            weak.push_back(it->second.get());
        }
        roots.push_back(o.get());
        trees.push_back(std::move(serials));
    }
    if (roots.empty()) return;
    for (const auto& b : broadcasters_)
        if (treeOf.count(b.get())) weak.push_back(b.get());
    auto tie = [&](Cell* c, Tracer& t) {
        auto it = treeOf.find(c);
        if (it == treeOf.end()) return;
        for (uint32_t s : trees[it->second])
            if (auto o = objects_.find(s); o != objects_.end()) t.Visit(o->second.get());
    };
    std::vector<bool> reached = machine_->heap().Reached(roots, weak, tie);
    // A mask is held by what it masks, which names it by serial only.
    std::unordered_set<uint32_t> masks;
    if (index_.empty()) BuildIndex(state_->root, nullptr, 0);
    for (const auto& [serial, entry] : index_)
        if (entry.first->maskSerial) masks.insert(entry.first->maskSerial);
    struct Masks {
        std::unordered_set<uint32_t>& masks;
        void Visit(const flash::DisplayObject& n, int depth) {
            if (n.maskSerial) masks.insert(n.maskSerial);
            if (depth > kMaxNesting) return;
            for (const flash::DisplayObject& c : n.children) Visit(c, depth + 1);
        }
    };
    for (const auto& [serial, o] : objects_)
        if (o->detached) Masks{masks}.Visit(*o->detached, 0);
    std::unordered_set<const Cell*> dropped;
    for (size_t i = 0; i < roots.size(); ++i) {
        if (reached[i] || std::any_of(trees[i].begin(), trees[i].end(), [&](uint32_t s) { return masks.count(s) > 0; }))
            continue;
        for (uint32_t s : trees[i]) {
            auto it = objects_.find(s);
            if (it == objects_.end()) continue;
            dropped.insert(it->second.get());
            objects_.erase(it);
        }
    }
    std::erase_if(broadcasters_, [&](const auto& b) { return dropped.count(b.get()) > 0; });
}

void StageBinding::Goto(DisplayObjectObject* clip, uint32_t frame, bool play) {
    flash::DisplayObject* node = NodeOf(clip);
    if (!node || !node->isClip) return;
    // A clip whose frame script is running (in the frame-script phase or in a jump's own
    // frame) jumps when it returns; the last jump asked wins.
    bool queueing = inFrameScripts_ && movie_.header.version >= 10;
    if (std::find(runningScripts_.begin(), runningScripts_.end(), clip) != runningScripts_.end()) {
        clip->queuedGoto = frame;
        clip->queuedPlay = play;
        return;
    }
    // A jump of the root ahead loads the bytecode of the frames it reaches first.
    if (node->isRoot && codeFrames_ <= frame) {
        while (codeFrames_ <= frame && codeFrames_ < movie_.root.frames.size()) LoadFrameCode(movie_, codeFrames_++);
        // The scripts that ran may have changed the tree.
        TreeChanged();
        node = NodeOf(clip);
        if (!node) return;
    }
    // So does a loaded movie's root.
    if (node->IsLoadedRoot()) {
        auto& code = loadedMovies.code;
        for (size_t i = 0; i < code.size(); ++i) {
            if (code[i].root.get() != clip) continue;
            const Movie& movie = *code[i].movie;
            while (i < code.size() && code[i].frames <= frame && code[i].frames < movie.root.frames.size())
                LoadFrameCode(movie, code[i].frames++);
            break;
        }
        TreeChanged();
        node = NodeOf(clip);
        if (!node) return;
    }
    node->playing = play;
    // A clip a script made and set on a frame plays on from there at the next frame.
    node->placedThisTick = false;
    if (node->frame != frame) {
        std::string path = PathOf(*node);
        uint32_t fromFrame = node->frame;
        // What the jump takes away hears removed before what it brings is built.
        bool wasMoving = timelinesMoving_;
        timelinesMoving_ = true;
        timeline_->Goto(*node, path, frame);
        timelinesMoving_ = wasMoving;
        TreeChanged();
        bool wasAwaiting = awaitingConstruction_;
        awaitingConstruction_ = true;
        if (!wasMoving) DispatchJumpRemovals(clip, fromFrame);
        awaitingConstruction_ = wasAwaiting;
        if (flash::DisplayObject* n = NodeOf(clip)) ConstructNew(*n, 0);
    }
    // From version 10 on, a jump is a frame of its own: what the timelines placed anywhere
    // is built, frameConstructed, the scripts due anywhere, exitFrame.
    // A clip off the stage jumping while objects are being built (in its constructor) has no
    // frame of its own.
    bool ownFrame = movie_.header.version >= 10 && rootConstructed_ && gotoFrames_ < kMaxNestedGotoFrames;
    if (ownFrame && constructing_ > 0) {
        if (flash::DisplayObject* n = NodeOf(clip); !n || !OnStage(*n)) ownFrame = false;
    }
    if (ownFrame) {
        ++gotoFrames_;
        // While objects are being built, only what the jump placed is (above).
        if (!inFrameScripts_ && constructing_ == 0) {
            bool wasAwaiting = awaitingConstruction_;
            awaitingConstruction_ = false;
            ConstructNew(state_->root, 0);
            for (const Ref<DisplayObjectObject>& o : Orphans())
                if (o->detached) ConstructNew(*o->detached, 0);
            awaitingConstruction_ = wasAwaiting;
        }
        Broadcast("frameConstructed");
    }
    // A jump outside the frame-script phase has its frame's script run in this frame (before
    // version 10, one made while objects are built waits for the phase). Inside it, from
    // version 10 on, the scripts still due anywhere run now, in tree order.
    if (!inFrameScripts_ && rootConstructed_ && (ownFrame || constructing_ == 0)) {
        if (ownFrame) {
            RunFrameScripts(state_->root, 0);
            for (const Ref<DisplayObjectObject>& o : Orphans())
                if (o->detached) RunFrameScripts(*o->detached, 0);
        } else if (flash::DisplayObject* n = NodeOf(clip)) {
            RunFrameScripts(*n, 0);
        }
    } else if (queueing) {
        RunFrameScripts(state_->root, 0);
    }
    if (ownFrame) {
        Broadcast("exitFrame");
        --gotoFrames_;
    }
}

void StageBinding::AddChild(DisplayObjectObject* parent, DisplayObjectObject* child, size_t index) {
    flash::DisplayObject* parentNode = IsStage(parent) ? &state_->root : NodeOf(parent);
    if (!parentNode) return;
    // The main timeline only comes back to the stage, under what scripts added there.
    if (NodeOf(child) == &state_->root) {
        if (!IsStage(parent) || !rootOffStage_) return;
        rootOffStage_ = false;
        DispatchSimple(child, "added", true);
        DispatchAddedToStage(state_->root, 0);
        return;
    }
    // A child on another list leaves it first.
    if (!child->detached) {
        flash::DisplayObject* n = NodeOf(child);
        const bool onStageList = n && OnStageList(*n);
        flash::DisplayObject* old = n ? ParentOf(*n) : nullptr;
        if ((old && old == parentNode && !IsStage(parent)) || (onStageList && IsStage(parent))) {
            // Already a child here: it only moves, and hears nothing.
            auto& list = IsStage(parent) ? parentNode->stageChildren : parentNode->children;
            auto at = std::find_if(list.begin(), list.end(), [&](const flash::DisplayObject& c) { return &c == n; });
            if (at == list.end()) return;
            flash::DisplayObject moved = std::move(*at);
            list.erase(at);
            index = std::min(index, list.size());
            moved.depth = index > 0 ? list[index - 1].depth + 1 : -16383;
            moved.depthSwapped = true;
            list.insert(list.begin() + static_cast<ptrdiff_t>(index), std::move(moved));
            TreeChanged();
            return;
        }
        if (onStageList) {
            RemoveChild(Stage(), child);
        } else if (old) {
            auto it = objects_.find(old->serial);
            if (it != objects_.end()) RemoveChild(it->second.get(), child);
        }
        parentNode = IsStage(parent) ? &state_->root : NodeOf(parent);
        if (!parentNode || !child->detached) return;
    }
    std::vector<flash::DisplayObject>& list = IsStage(parent) ? parentNode->stageChildren : parentNode->children;
    index = std::min(index, list.size());
    // The list's order is what counts; the depth is only the timeline's name for the
    // children it placed, which a script's child never takes.
    int32_t depth = index > 0 ? list[index - 1].depth + 1 : -16383;
    flash::DisplayObject node = std::move(*child->detached);
    child->detached.reset();
    child->timelineRemoved = false;
    node.depth = depth;
    node.createdByScript = true;
    node.scriptTransformed = true;
    list.insert(list.begin() + static_cast<ptrdiff_t>(index), std::move(node));
    TreeChanged();
    DispatchSimple(child, "added", true);
    flash::DisplayObject* n = NodeOf(child);
    if (n && OnStage(*n)) DispatchAddedToStage(*n, 0);
}

void StageBinding::TimelineRemoving(const flash::DisplayObject& node) {
    if (!timelinesMoving_) return;
    auto it = objects_.find(node.serial);
    if (it == objects_.end() || it->second->detached) return;
    it->second->detached = std::make_unique<flash::DisplayObject>(node);
    removedByTimeline_.insert(node.serial);
    removalOrder_.push_back(node.serial);
}

void StageBinding::FocusLeftStage() {
    if (!focus || IsStage(focus.get())) return;
    flash::DisplayObject* n = NodeOf(focus.get());
    if (n && OnStage(*n)) return;
    if (n) n->focused = n->hasFocus = false;
    focus = nullptr;
}

void StageBinding::RemoveChild(DisplayObjectObject* parent, DisplayObjectObject* child) {
    DispatchSimple(child, "removed", true);
    if (flash::DisplayObject* n = NodeOf(child); n && OnStage(*n)) DispatchRemovedFromStage(*n, 0);
    if (IsStage(parent) && NodeOf(child) == &state_->root) {
        rootOffStage_ = true;
        FocusLeftStage();
        return;
    }
    flash::DisplayObject* parentNode = IsStage(parent) ? &state_->root : NodeOf(parent);
    if (!parentNode || child->detached) return;
    auto& list = IsStage(parent) ? parentNode->stageChildren : parentNode->children;
    auto it = std::find_if(list.begin(), list.end(), [&](const flash::DisplayObject& c) { return c.serial == child->serial; });
    if (it == list.end()) return;
    child->detached = std::make_unique<flash::DisplayObject>(std::move(*it));
    list.erase(it);
    TreeChanged();
    FocusLeftStage();
}

void StageBinding::DispatchAddedToStage(flash::DisplayObject& node, int nesting) {
    uint32_t serial = node.serial;
    std::vector<uint32_t> children;
    for (const flash::DisplayObject& c : node.children) children.push_back(c.serial);
    auto it = objects_.find(serial);
    if (it != objects_.end()) DispatchSimple(it->second.get(), "addedToStage", false);
    if (nesting > kMaxNesting) return;
    for (uint32_t c : children) {
        auto child = objects_.find(c);
        if (child == objects_.end()) continue;
        if (flash::DisplayObject* n = NodeOf(child->second.get())) DispatchAddedToStage(*n, nesting + 1);
    }
}

void StageBinding::DispatchRemovedFromStage(flash::DisplayObject& node, int nesting) {
    std::vector<uint32_t> children;
    for (const flash::DisplayObject& c : node.children) children.push_back(c.serial);
    auto it = objects_.find(node.serial);
    if (it != objects_.end()) DispatchSimple(it->second.get(), "removedFromStage", false);
    if (nesting > kMaxNesting) return;
    for (uint32_t c : children) {
        auto child = objects_.find(c);
        if (child == objects_.end()) continue;
        if (flash::DisplayObject* n = NodeOf(child->second.get())) DispatchRemovedFromStage(*n, nesting + 1);
    }
}

// --- Events ---

Ref<EventObject> StageBinding::NewEvent(const char* type, bool bubbles, const char* className) {
    // Broadcasts make an event for every listening object each frame: the class is looked
    // up by name once. The player's own classes come first in every lookup and stay bound.
    auto known = eventClasses_.find(std::string_view(className));
    ClassObject* cls = known != eventClasses_.end() ? known->second : machine_->FindClass(std::string_view(className));
    if (cls && known == eventClasses_.end()) eventClasses_.emplace(className, cls);
    Ref<Object> o = machine_->Allocate(cls);
    Ref<EventObject> e(dynamic_cast<EventObject*>(o.get()));
    // Strings never change: every event of a type shares its type's.
    auto typeName = eventTypes_.find(std::string_view(type));
    if (typeName == eventTypes_.end()) typeName = eventTypes_.emplace(type, machine_->Str(type)).first;
    e->type = Value::Str(typeName->second);
    e->bubbles = bubbles;
    return e;
}

void StageBinding::DispatchSimple(DisplayObjectObject* target, const char* type, bool bubbles) {
    if (!target) return;
    Ref<EventObject> e = NewEvent(type, bubbles);
    Guarded([&] { Dispatch(target, e.get()); });
}

namespace {

// Calls the listeners found for one object and one phase; false once propagation stopped.
// The list is copied first: handlers may change it.
bool CallListenerList(Machine& m, EventDispatcherObject* current, EventObject* e, bool capture,
                      const std::vector<EventDispatcherObject::Listener>& found) {
    e->currentTarget = Value::Obj(current);
    Value ev = Value::Obj(e);
    // A listener that is no method is called on the built-ins' global, not its script's.
    Value self = m.builtins() ? Value::Obj(m.builtins()) : Value::Null();
    if (found.size() == 1) {
        // The usual single listener, kept without copying a list.
        EventDispatcherObject::Listener l = found.front();
        if (l.capture == capture) m.Call(l.function, self, Args(&ev, 1));
        return !e->stopped;
    }
    std::vector<EventDispatcherObject::Listener> list = found;
    for (const auto& l : list) {
        if (l.capture != capture) continue;
        m.Call(l.function, self, Args(&ev, 1));
        if (e->stoppedNow) break;
    }
    return !e->stopped;
}

// Calls the listeners of one object for one phase; false once propagation stopped.
bool CallListeners(Machine& m, EventDispatcherObject* current, EventObject* e, bool capture) {
    if (!e->type.IsString()) return true;
    auto it = current->listeners.find(e->type.AsString()->text());
    if (it == current->listeners.end()) return !e->stopped;
    return CallListenerList(m, current, e, capture, it->second);
}

}  // namespace

bool StageBinding::Dispatch(EventDispatcherObject* target, EventObject* e) {
    if (auto* d = dynamic_cast<DisplayObjectObject*>(target)) return Dispatch(d, e);
    // Off the display list, an event no listener hears is left as it was, and one that was
    // heard keeps its target and currentTarget afterwards.
    auto heard = e->type.IsString() ? target->listeners.find(e->type.AsString()->text()) : target->listeners.end();
    if (heard == target->listeners.end() || heard->second.empty()) return !e->defaultPrevented;
    e->target = Value::Obj(target->target.IsObject() ? target->target.AsObject() : target);
    e->phase = 2;
    CallListeners(*machine_, target, e, false);
    return !e->defaultPrevented;
}

bool StageBinding::Dispatch(DisplayObjectObject* target, EventObject* e) {
    // The ancestors, nearest first; the stage is above the root.
    std::vector<Ref<DisplayObjectObject>> chain;
    if (flash::DisplayObject* n = NodeOf(target)) {
        bool onStage = OnStage(*n);
        flash::DisplayObject* p = ParentOf(*n);
        for (int i = 0; p && i < kMaxNesting; ++i) {
            // Events in a button's state go no further than the state.
            if (HoldsStates(*p)) {
                onStage = false;
                break;
            }
            chain.push_back(ObjectOf(*p));
            p = ParentOf(*p);
        }
        if (onStage && !IsStage(target)) chain.push_back(Stage());
    }
    return Dispatch(target, e, std::move(chain));
}

bool StageBinding::Dispatch(DisplayObjectObject* target, EventObject* e, std::vector<Ref<DisplayObjectObject>> chain) {
    e->target = Value::Obj(target);
    e->stopped = e->stoppedNow = false;
    Machine& m = *machine_;
    e->phase = 1;
    for (size_t i = chain.size(); i-- > 0;)
        if (chain[i] && !CallListeners(m, chain[i].get(), e, true)) goto done;
    e->phase = 2;
    if (!CallListeners(m, target, e, false)) goto done;
    if (e->bubbles) {
        e->phase = 3;
        for (const auto& a : chain)
            if (a && !CallListeners(m, a.get(), e, false)) break;
    }
done:
    e->currentTarget = Value::Null();
    return !e->defaultPrevented;
}

void StageBinding::ListenersChanged(EventDispatcherObject* o) {
    static const char16_t* kBroadcast[] = {u"enterFrame", u"exitFrame", u"frameConstructed", u"render",
                                           u"activate", u"deactivate"};
    bool hears = false;
    for (const char16_t* t : kBroadcast) hears = hears || o->listeners.count(t);
    auto it = std::find_if(broadcasters_.begin(), broadcasters_.end(), [&](const auto& r) { return r.get() == o; });
    if (hears && it == broadcasters_.end()) broadcasters_.emplace_back(o);
    if (!hears && it != broadcasters_.end()) broadcasters_.erase(it);
}

void StageBinding::Broadcast(const char* type) {
    if (broadcasters_.empty()) return;
    std::u16string t = AsciiToUtf16(type);
    std::vector<Ref<EventDispatcherObject>> targets = broadcasters_;
    for (const auto& o : targets) {
        auto found = o->listeners.find(t);
        if (found == o->listeners.end()) continue;
        Ref<EventObject> e = NewEvent(type, false);
        e->target = Value::Obj(o);
        e->phase = 2;
        Guarded([&] { CallListenerList(*machine_, o.get(), e.get(), false, found->second); });
        if (machine_->Halted()) return;
    }
}

void StageBinding::Uncaught(const Value& error) {
    if (std::optional<std::string> printed = machine_->UncaughtText(error)) {
        const std::string& text = *printed;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            machine_->Trace(text.substr(start, end - start));
            start = end + 1;
        }
    }
    machine_->UncaughtShown(error);
}

// The registry of the classes above, from the files the build lists.
void RegisterStageNatives(NativeRegistry& registry);

const NativeRegistry& StageNatives() {
    static const NativeRegistry registry = [] {
        NativeRegistry r;
        RegisterStageNatives(r);
        return r;
    }();
    return registry;
}

bool StageBinding::HoldsStates(const flash::DisplayObject& node) {
    auto it = objects_.find(node.serial);
    return it != objects_.end() && IsButton(it->second->classObject());
}

bool StageBinding::HitsButtonState(const flash::DisplayObject& button, double x, double y, int nesting) {
    auto it = objects_.find(button.serial);
    if (it == objects_.end() || !button.visible || !flash::InvertPoint(button.matrix, x, y)) return false;
    const Value& state = it->second->buttonStates[3];
    auto* o = dynamic_cast<DisplayObjectObject*>(state.IsObject() ? state.AsObject() : nullptr);
    flash::DisplayObject* n = o && o != it->second.get() ? NodeOf(o) : nullptr;
    return n && nesting < kMaxNesting && flash::HitsObject(movie_, *n, x, y, nesting + 1);
}

void StageBinding::BuildButtonStates(DisplayObjectObject* button) {
    button->statesBuilt = true;
    flash::DisplayObject* node = NodeOf(button);
    const Character* c = node ? node->MovieOr(movie_).Find(node->characterId) : nullptr;
    const auto* sprite = c ? std::get_if<SpriteCharacter>(c) : nullptr;
    if (!sprite || !sprite->button) return;
    // The records of every state, each its own object: up's the timeline placed already,
    // the others are placed now, in the order up, over, down, hit.
    std::array<std::vector<uint32_t>, 4> records;
    for (const flash::DisplayObject& child : node->children) records[0].push_back(child.serial);
    std::vector<flash::DisplayObject> made;
    const std::string path = PathOf(*node);
    for (size_t state = 1; state < 4; ++state)
        for (const ButtonRecord& r : sprite->buttonRecords) {
            bool in = state == 1 ? r.over : state == 2 ? r.down : r.hitTest;
            if (!in) continue;
            flash::DisplayObject holder;
            holder.isClip = true;
            holder.movie = node->movie;
            holder.serial = NewSerial();
            if (flash::DisplayObject* placed = timeline_->PlaceButtonRecord(holder, path, r, 1)) {
                records[state].push_back(placed->serial);
                made.push_back(std::move(*placed));
            }
        }
    // While they are built every record is on the stage with the button.
    node = NodeOf(button);
    if (!node) return;
    for (flash::DisplayObject& m : made) node->children.push_back(std::move(m));
    TreeChanged();
    Building building(constructing_);
    auto find = [&](uint32_t serial) -> flash::DisplayObject* {
        flash::DisplayObject* n = NodeOf(button);
        if (!n) return nullptr;
        for (flash::DisplayObject& child : n->children)
            if (child.serial == serial) return &child;
        return nullptr;
    };
    for (size_t state = 0; state < 4; ++state)
        for (uint32_t serial : records[state]) {
            flash::DisplayObject* n = find(serial);
            if (!n || objects_.count(serial)) continue;
            DisplayObjectObject* child = ObjectOf(*n);
            if (!child || records[state].size() > 1) continue;
            DispatchSimple(child, "added", true);
            if (flash::DisplayObject* now = NodeOf(child); now && OnStage(*now)) DispatchSimple(child, "addedToStage", false);
        }
    // Every record leaves the button; a state of several records is a Sprite holding them.
    std::map<uint32_t, flash::DisplayObject> taken;
    if ((node = NodeOf(button)) == nullptr) return;
    for (flash::DisplayObject& child : node->children) {
        uint32_t serial = child.serial;
        taken.emplace(serial, std::move(child));
    }
    node->children.clear();
    TreeChanged();
    ClassObject* spriteClass = machine_->FindClass(std::string_view("flash.display::Sprite"));
    for (size_t state = 0; state < 4; ++state) {
        std::vector<std::pair<DisplayObjectObject*, flash::DisplayObject>> parts;
        for (uint32_t serial : records[state]) {
            auto n = taken.find(serial);
            auto o = objects_.find(serial);
            if (n == taken.end() || o == objects_.end()) continue;
            parts.emplace_back(o->second.get(), std::move(n->second));
            taken.erase(n);
        }
        if (parts.empty()) continue;
        if (parts.size() == 1) {
            parts[0].first->stateOf = button->serial;
            parts[0].first->detached = std::make_unique<flash::DisplayObject>(std::move(parts[0].second));
            button->buttonStates[state] = Value::Obj(parts[0].first);
            continue;
        }
        Value holder;
        Guarded([&] { holder = machine_->Construct(Value::Obj(spriteClass), Args()); });
        auto* h = dynamic_cast<DisplayObjectObject*>(holder.AsObject());
        if (!h || !h->detached) continue;
        h->stateOf = button->serial;
        for (auto& [o, n] : parts) h->detached->Put(std::move(n));
        TreeChanged();
        for (auto& [o, n] : parts) DispatchSimple(o, "added", true);
        button->buttonStates[state] = holder;
    }
    ShowButtonState(button);
    // Each state, shown or not, runs its first frame's scripts as the button is built.
    std::array<Value, 4> states = button->buttonStates;
    // From version 10 on, states holding a movie clip have a frame of their own as they are
    // built: frameConstructed and exitFrame are heard everywhere, and the scripts due
    // anywhere run with theirs.
    ClassObject* movieClip = machine_->FindClass(std::string_view("flash.display::MovieClip"));
    auto isMovieClip = [&](const DisplayObjectObject* o) {
        return o && movieClip && o->classObject() && o->classObject()->instanceTraits()->IsSubtypeOf(movieClip->instanceTraits());
    };
    bool clipState = false;
    for (const Value& state : states) {
        auto* o = state.IsObject() ? dynamic_cast<DisplayObjectObject*>(state.AsObject()) : nullptr;
        flash::DisplayObject* n = o ? NodeOf(o) : nullptr;
        if (!n) continue;
        clipState = clipState || isMovieClip(o);
        for (const flash::DisplayObject& c : n->children) clipState = clipState || isMovieClip(ExistingObject(c.serial));
    }
    const bool ownFrame = clipState && movie_.header.version >= 10 && rootConstructed_;
    if (ownFrame) Broadcast("frameConstructed");
    for (const Value& state : states) {
        auto* o = state.IsObject() ? dynamic_cast<DisplayObjectObject*>(state.AsObject()) : nullptr;
        if (flash::DisplayObject* n = o ? NodeOf(o) : nullptr) RunFrameScripts(*n, 0);
    }
    if (!ownFrame) return;
    RunFrameScripts(state_->root, 0);
    Broadcast("exitFrame");
}

void StageBinding::SetButtonStateObject(DisplayObjectObject* button, size_t which, const Value& state) {
    if (which >= button->buttonStates.size()) return;
    auto* o = dynamic_cast<DisplayObjectObject*>(state.IsObject() ? state.AsObject() : nullptr);
    if (o && !o->detached) {
        // It leaves the list it is on, or the button showing it.
        flash::DisplayObject* n = NodeOf(o);
        flash::DisplayObject* parent = n ? ParentOf(*n) : nullptr;
        if (parent && HoldsStates(*parent)) {
            auto& list = parent->children;
            auto it = std::find_if(list.begin(), list.end(), [&](const flash::DisplayObject& c) { return &c == n; });
            if (it != list.end()) {
                o->detached = std::make_unique<flash::DisplayObject>(std::move(*it));
                list.erase(it);
                TreeChanged();
            }
        } else if (parent) {
            auto p = objects_.find(parent->serial);
            if (p != objects_.end()) RemoveChild(p->second.get(), o);
        }
    }
    button->buttonStates[which] = o ? state : Value::Null();
    ShowButtonState(button);
}

void StageBinding::ShowButtonState(DisplayObjectObject* button) {
    flash::DisplayObject* node = NodeOf(button);
    if (!node) return;
    size_t shown = node->buttonState < 3 ? node->buttonState : 0;
    auto* want = dynamic_cast<DisplayObjectObject*>(
        button->buttonStates[shown].IsObject() ? button->buttonStates[shown].AsObject() : nullptr);
    // What showed before goes back to its object.
    std::vector<flash::DisplayObject> old = std::move(node->children);
    node->children.clear();
    for (flash::DisplayObject& child : old) {
        auto it = objects_.find(child.serial);
        if (it == objects_.end() || it->second.get() == want) {
            if (it != objects_.end()) node->children.push_back(std::move(child));
            continue;
        }
        if (!it->second->detached) it->second->detached = std::make_unique<flash::DisplayObject>(std::move(child));
    }
    // An object holding the button cannot show inside it.
    struct Holds {
        uint32_t serial;
        bool In(const flash::DisplayObject& n, int depth) const {
            if (n.serial == serial) return true;
            if (depth > kMaxNesting) return true;
            for (const flash::DisplayObject& c : n.children)
                if (In(c, depth + 1)) return true;
            return false;
        }
    };
    if (want && want->detached && !Holds{node->serial}.In(*want->detached, 0)) {
        flash::DisplayObject moved = std::move(*want->detached);
        want->detached.reset();
        node->children.push_back(std::move(moved));
    }
    TreeChanged();
}

}  // namespace flash::avm2
