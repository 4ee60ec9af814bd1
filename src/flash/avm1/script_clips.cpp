// Movie clips as scripts see them: target paths, clip members and properties, and the
// timeline jumps scripts ask for.
#include <algorithm>
#include <cmath>
#include <limits>

#include "flash/avm1/script_activation.h"
#include "flash/avm1/script_builtins.h"
#include "flash/avm1/script_input.h"
#include "flash/display/clip_properties.h"
#include "flash/display/hit_test.h"
#include "flash/movie/placement_parser.h"

namespace flash {
namespace {

// The full path of the root clip. A target that starts with "/", a "_root" step and level 0 all
// resolve to this path.
constexpr const char* kRoot = "_level0";
// script_.quality indexes this table, so it must stay in 0..3. The setters below store only 0, 2,
// 3 or the index of a matching name.
constexpr const char* kQualityNames[] = {"LOW", "MEDIUM", "HIGH", "BEST"};

}  // namespace

namespace {
// Only the four fields a, b, c and d are compared. A change to the matrix's other fields therefore
// keeps the values script gave for _xscale, _yscale and _rotation readable.
bool SameTurnAndSize(const GivenTransform& given, const Matrix& m) {
    return given.a == m.a && given.b == m.b && given.c == m.c && given.d == m.d;
}

// Searches depth first, checking a parent before its children, and returns the first object with
// that serial, or nullptr when none has it.
DisplayObject* FindSerial(DisplayObject& o, uint32_t serial) {
    if (o.serial == serial) return &o;
    for (DisplayObject& child : o.children)
        if (DisplayObject* found = FindSerial(child, serial)) return found;
    return nullptr;
}
}  // namespace

// Looks the clip up by path first, using the heap's case rule. Callers look a clip up again after
// anything that may run script, as SetClipMember does, rather than keep the pointer.
DisplayObject* ActionInterpreter::FindClip(const std::string& path, uint32_t serial) {
    const DisplayObject* found = FindDisplayObject(state_.root, path, script_.heap.IgnoreCase(), serial);
    // A reference to a clip that was renamed since still reaches it while it is on the stage.
    if (!found && serial != 0) return FindSerial(state_.root, serial);
    // found points into state_.root, which this non-const method may hand out as mutable.
    return const_cast<DisplayObject*>(found);
}

// Only a Clip value carries a path in text and a serial in object; any other kind names no clip.
DisplayObject* ActionInterpreter::FindClip(const Value& v) {
    return v.kind == Value::Clip ? FindClip(v.text, v.object) : nullptr;
}

// Drops the last dotted step: "_level0.a.b" gives "_level0.a". "_level0" gives "", which callers
// read as no parent.
std::string ActionInterpreter::ParentPath(const std::string& path) const {
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(0, dot);
}

// Drops the level step and turns dots into slashes: "_level0.a.b" gives "/a/b", and the root gives
// "/".
std::string ActionInterpreter::SlashPath(const std::string& path) const {
    size_t dot = path.find('.');
    if (dot == std::string::npos) return "/";
    std::string out = path.substr(dot);
    for (char& c : out)
        if (c == '.') c = '/';
    return out;
}

// Shapes, static text and pictures are no script objects: a name given to one stands for
// the clip that holds it, as in the reference player.
bool ActionInterpreter::StandsForItsParent(const DisplayObject& child) const {
    // The root and text fields always stay script objects of their own.
    if (child.isRoot || TextFieldOf(movie_, child)) return false;
    const Character* c = movie_.Find(child.characterId);
    // Buttons became script objects in SWF 6.
    if (child.isClip) return Version() < 6 && IsButton(movie_, child);
    // A character id that is not in the movie (c is null) does not stand for its parent.
    return c && (std::holds_alternative<ShapeCharacter>(*c) || std::holds_alternative<MorphCharacter>(*c) ||
                 std::holds_alternative<BitmapCharacter>(*c) || std::holds_alternative<TextCharacter>(*c));
}

// Returns the full dotted path of a clip on stage, relative to base, or none. Example: with base
// "_level0.a", the target "../b" splits into "..", "b". The path then goes to "_level0" and to
// "_level0.b" if the root has a child named b.
std::optional<std::string> ActionInterpreter::ResolveTarget(const std::string& base, const Value& target) {
    if (target.kind == Value::Clip) {
        // A clip value resolves only while FindClip still reaches it, by path or by serial.
        if (!FindClip(target)) return std::nullopt;
        return target.text;
    }
    std::string s = ToString(target);
    // Empty text names base itself, as long as base is still on stage.
    if (s.empty()) return FindClip(base) ? std::optional<std::string>(base) : std::nullopt;
    if (s.find("//") != std::string::npos) return std::nullopt;  // a nameless step names nothing
    // Parts separated by "/" or ".", with ".." a step up.
    std::vector<std::string> parts;
    size_t i = 0;
    std::string path = base;
    // A leading slash starts from the root and switches on slash mode.
    if (s[0] == '/') {
        path = kRoot;
        i = 1;
    }
    // After the first slash, dots separate nothing.
    bool slashes = i == 1;
    while (i < s.size()) {
        // ".." uses two characters plus one following separator. A slash after it switches on
        // slash mode, so "../x.y" reads "x.y" as one step.
        if (s.compare(i, 2, "..") == 0) {
            parts.push_back("..");
            i += 2;
            if (i < s.size() && s[i] == '/') slashes = true;
            if (i < s.size() && (s[i] == '/' || s[i] == '.')) ++i;
            continue;
        }
        // A colon inside a target separates like a slash.
        size_t next = s.find_first_of(slashes ? "/:" : "/.:", i);
        // The first slash met switches to slash mode for the rest of the text. So "a.b/c.d" splits
        // into "a", "b" and "c.d".
        if (next != std::string::npos && s[next] == '/') slashes = true;
        // The last part runs to the end. A trailing separator adds no empty step: "a/" gives only
        // "a".
        parts.push_back(s.substr(i, next == std::string::npos ? std::string::npos : next - i));
        if (next == std::string::npos) break;
        i = next + 1;
    }
    const bool ignoreCase = script_.heap.IgnoreCase();
    // Empty and "this" steps stay where they are. ".." and "_parent" go up. "_root", or "_level0"
    // in any case, jumps to the root. Any other step must name a child of the current clip.
    for (const std::string& part : parts) {
        if (part.empty() || SameName(part, "this", ignoreCase)) continue;
        if (part == ".." || SameName(part, "_parent", ignoreCase)) {
            path = ParentPath(path);
            // Going up from the root leaves "", which names nothing.
            if (path.empty()) return std::nullopt;
            continue;
        }
        if (SameName(part, "_root", ignoreCase) || SameName(part, kRoot, true)) {
            path = kRoot;
            continue;
        }
        // The current path must still name a clip at every step.
        DisplayObject* clip = FindClip(path);
        if (!clip) return std::nullopt;
        const DisplayObject* child = nullptr;
        // The first child in the children list with a matching non-empty name wins.
        for (const DisplayObject& c : clip->children) {
            if (!c.name.empty() && SameName(c.name, part, ignoreCase)) {
                child = &c;
                break;
            }
        }
        if (!child) return std::nullopt;
        // A named shape or similar child leaves the path at its holder, so "a.shape1" resolves to
        // the path of a.
        if (!StandsForItsParent(*child)) path = ChildPath(path, child->name);
    }
    // The final check also covers paths made only of "..", "this" or "_root" steps.
    if (!FindClip(path)) return std::nullopt;
    return path;
}

// Chooses the prototype a stage object's script object links to. Text fields come before buttons,
// and buttons count only when a button prototype is installed; everything else gets the clip
// prototype.
ObjectId ActionInterpreter::StageProto(const DisplayObject& d) const {
    const Prototypes& p = script_.protos;
    if (TextFieldOf(movie_, d)) return p.textField;
    if (p.button && IsButton(movie_, d)) return p.button;
    return p.clip;
}

// Each step goes through Get, so variables, getters and children are all followed, and ".."
// becomes "_parent". The result is an object-like value, or undefined as soon as any step, the
// last included, yields none.
Value ActionInterpreter::ObjectAtPath(const std::string& base, const std::string& path) {
    // The steps of a target path (see ResolveTarget), each read as a member of the one before.
    if (path.find("//") != std::string::npos) return Value{};
    Value current = Value::ClipAt(base);
    size_t i = 0;
    bool slashes = false;
    if (!path.empty() && path[0] == '/') {
        current = Value::ClipAt("_level0");
        i = 1;
        slashes = true;
    }
    // Every step counts toward the cap, empty and "this" steps included. A path of more than 64
    // steps gives undefined.
    constexpr int kMostSteps = 64;
    for (int steps = 0; i < path.size(); ++steps) {
        if (steps == kMostSteps) return Value{};
        std::string part;
        if (path.compare(i, 2, "..") == 0) {
            part = "_parent";
            i += 2;
            if (i < path.size() && path[i] == '/') slashes = true;
            if (i < path.size() && (path[i] == '/' || path[i] == '.')) ++i;
        } else {
            // After the first slash, dots separate nothing.
            size_t next = path.find_first_of(slashes ? "/:" : "/.:", i);
            if (next != std::string::npos && path[next] == '/') slashes = true;
            part = path.substr(i, next == std::string::npos ? std::string::npos : next - i);
            // With no separator left, i jumps to the end and the loop stops after this step.
            i = next == std::string::npos ? path.size() : next + 1;
        }
        if (part.empty() || SameName(part, "this", script_.heap.IgnoreCase())) continue;
        current = Get(current, part);
        if (!current.IsObjectLike()) return Value{};
    }
    return current;
}

std::optional<int32_t> ActionInterpreter::LevelNamed(const std::string& name) const {
    // "_level" or "_flash" and a number read as parseInt would, wrapping to 32 bits:
    // "_level", "_flash0a" and "_level4294967296" all name level 0.
    if (name.size() < 6 || name[0] != '_') return std::nullopt;
    const bool ignoreCase = script_.heap.IgnoreCase();
    // Only the first six characters are compared, by the heap's case rule. Digits after them are
    // read up to the first character that is not a digit.
    const std::string_view head(name.data(), 6);
    if (!SameName(head, "_level", ignoreCase) && !SameName(head, "_flash", ignoreCase)) return std::nullopt;
    size_t i = 6;
    bool negative = false;
    // A sign is taken once. "_level-1" reads n = 1, and 0u - 1 turns back into -1 as a 32-bit
    // integer.
    if (i < name.size() && (name[i] == '-' || name[i] == '+')) negative = name[i++] == '-';
    uint32_t n = 0;
    // Overflow wraps modulo 2^32, so "_level4294967297" names level 1.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) n = n * 10u + uint32_t(name[i] - '0');
    return static_cast<int32_t>(negative ? 0u - n : n);
}

// Makes a clip's script object on first need. A stored id the heap no longer holds counts as none,
// and a new object replaces it.
ObjectId ActionInterpreter::ClipObject(const Value& clip) {
    DisplayObject* d = FindClip(clip);
    if (!d) return 0;
    if (script_.heap.Find(d->object)) return d->object;
    ObjectId id = NewObject(ObjectKind::Clip, StageProto(*d));
    // The pointer from before NewObject is not reused. The clip is found again, and if it is gone,
    // the id is returned without being stored on any clip.
    d = FindClip(clip);
    if (d) d->object = id;
    return id;
}

// Lookup order: level names, clip properties, _parent, _root, _global, then transform and display
// members (version 8), text field members, the object's own properties, named children, __proto__,
// and last the prototype chain. found tells the caller whether anything answered, which separates
// a missing member from one that holds undefined.
Value ActionInterpreter::GetClipMember(const Value& clip, const std::string& name, bool& found, bool propertyOnly) {
    found = false;
    DisplayObject* d = FindClip(clip);
    const std::string& path = clip.text;
    if (!d) return Value{};
    const bool ignoreCase = script_.heap.IgnoreCase();
    const bool textField = TextFieldOf(movie_, *d) != nullptr;
    if (std::optional<int32_t> level = LevelNamed(name)) {
        // A variable of that name comes first; otherwise a level answers, or nothing does,
        // whatever children or prototypes hold.
        if (const ScriptObject* o = script_.heap.Find(d->object))
            if (auto it = o->properties.find(name); it != o->properties.end()) {
                found = true;
                // A getter runs with the clip as this and no arguments.
                return it->second.getter ? Call(Value::Obj(it->second.getter), clip, {}) : it->second.value;
            }
        found = true;
        // Only level 0 answers here. Any other level number gives undefined, yet still counts as
        // found, so nothing further is searched.
        return *level == 0 ? Value::ClipAt(kRoot) : Value{};
    }
    if (auto property = ClipPropertyNamed(name)) {
        // A child named like a property stands before it.
        if (!propertyOnly)
            for (const DisplayObject& child : d->children)
                if (!child.name.empty() && child.name[0] == '_' && SameName(child.name, name, ignoreCase) &&
                    !StandsForItsParent(child)) {
                    found = true;
                    return Value::ClipAt(ChildPath(path, child.name), child.serial);
                }
        found = true;
        // From version 5, the scale and rotation values read back what script last gave, as long
        // as the matrix's four size and turn fields are unchanged. SetClipMember records these
        // values: setting _rotation to 370 reads back 10.
        if (Version() >= 5 && (*property == ClipProperty::XScale || *property == ClipProperty::YScale ||
                               *property == ClipProperty::Rotation)) {
            auto it = script_.givenTransforms.find(d->serial);
            if (it != script_.givenTransforms.end() && SameTurnAndSize(it->second, d->matrix)) {
                const GivenTransform& given = it->second;
                const std::optional<double>& kept = *property == ClipProperty::XScale   ? given.xScale
                                                    : *property == ClipProperty::YScale ? given.yScale
                                                                                        : given.rotation;
                // A property never given falls through to the matrix, even when others were given.
                if (kept) return Value::Num(*kept);
            }
        }
        // ClipGeometry answers the geometric properties; _visible comes back as a boolean.
        if (auto geometry = ClipGeometry(movie_, *d, *property))
            return *property == ClipProperty::Visible ? Value::Bool(*geometry != 0) : Value::Num(*geometry);
        switch (*property) {
        // d->frame counts from 0; scripts count from 1.
        case ClipProperty::CurrentFrame: return Value::Num(d->frame + 1);
        case ClipProperty::TotalFrames:
        case ClipProperty::FramesLoaded: return Value::Num(timeline_.FrameCount(*d));
        // The root's name lives in script_.rootName, which setting _name on the root changes.
        case ClipProperty::Name: return Value::Str(d->isRoot ? script_.rootName : d->name);
        case ClipProperty::Target: return Value::Str(SlashPath(path));
        case ClipProperty::Url: return Value::Str("");
        case ClipProperty::DropTarget: return Value::Str(ClipDropTarget(*this, *d));
        case ClipProperty::XMouse: return Value::Num(ClipMouse(*this, path, d->serial, false));
        case ClipProperty::YMouse: return Value::Num(ClipMouse(*this, path, d->serial, true));
        // LOW (0) reads 0, BEST (3) reads 2, and MEDIUM and HIGH read 1.
        case ClipProperty::HighQuality: return Value::Num(script_.quality == 0 ? 0 : script_.quality == 3 ? 2 : 1);
        // SWF 5 reads the focus rectangle's switch as a number.
        case ClipProperty::FocusRect:
            return Version() >= 6 ? Value::Bool(script_.focusRect) : Value::Num(script_.focusRect ? 1 : 0);
        case ClipProperty::SoundBufTime: return Value::Num(script_.soundBufTime);
        case ClipProperty::Quality: return Value::Str(kQualityNames[script_.quality]);
        // Any other property reads as 0.
        default: return Value::Num(0);
        }
    }
    // Going up skips holders that stand for their own parents. The root's parent path is "", so
    // the root has no _parent and found stays false.
    if (SameName(name, "_parent", ignoreCase)) {
        std::string parent = ParentPath(path);
        for (const DisplayObject* p = FindClip(parent); p && StandsForItsParent(*p); p = FindClip(parent))
            parent = ParentPath(parent);
        found = !parent.empty();
        return found ? Value::ClipAt(parent) : Value{};
    }
    if (SameName(name, "_root", ignoreCase)) {
        found = true;
        return Value::ClipAt(kRoot);
    }
    // Before version 6, "_global" falls through and is looked up like any other member.
    if (Version() >= 6 && SameName(name, "_global", ignoreCase)) {
        found = true;
        return Value::Obj(script_.global);
    }
    if (Version() >= 8 && SameName(name, "transform", ignoreCase)) {
        found = true;
        return builtins::TransformOfClip(*this, clip);
    }
    if (Version() >= 8) {
        Value v;
        if (GetDisplayMember(*d, name, v)) {
            found = true;
            return v;
        }
    }
    if (textField) {
        Value v;
        if (GetTextFieldMember(clip, name, v)) {
            found = true;
            return v;
        }
    }
    // A stored id the heap no longer holds counts as no object.
    ObjectId object = script_.heap.Find(d->object) ? d->object : 0;
    if (object) {
        const ScriptObject& o = Object(object);
        auto it = o.properties.find(name);
        if (it != o.properties.end()) {
            found = true;
            if (it->second.getter) return Call(Value::Obj(it->second.getter), clip, {});
            return it->second.value;
        }
    }
    // Children come after variables, so a variable hides a child of the same name.
    for (const DisplayObject& child : d->children) {
        if (!child.name.empty() && SameName(child.name, name, ignoreCase)) {
            found = true;
            // A shape or similar child's name answers with the clip that holds it.
            if (StandsForItsParent(child)) return clip;
            return Value::ClipAt(ChildPath(path, child.name), child.serial);
        }
    }
    // Without a made object, the stage prototype stands in, so class members are found without
    // making one.
    ObjectId proto = object ? Object(object).proto : StageProto(*d);
    // A clip whose object is not made yet still links to its class's prototype.
    if (name == "__proto__") {
        found = true;
        return proto ? Value::Obj(proto) : Value{};
    }
    // Members found on the prototype chain run with the clip as this.
    return GetObjectMember(proto, name, clip, found);
}

namespace {

// A number cut toward zero to 32 bits the way the reference player stores it: out of
// range and not-a-number give the lowest value.
int32_t Truncated32(double v) {
    // Examples: -2.7 gives -2; 3e9, -3e9 and NaN all give INT32_MIN.
    double t = std::trunc(v);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(t);
}

}  // namespace

// For a property, the result says whether the clip exists. Other names go to text field members,
// then transform and the display members (version 8), and last to the clip's script object, made
// on demand.
bool ActionInterpreter::SetClipMember(const Value& clip, const std::string& name, const Value& value) {
    if (auto property = ClipPropertyNamed(name)) {
        // Convert first: a conversion may run script that changes the stage.
        if (*property == ClipProperty::Name) {
            std::string newName = ToString(value);
            DisplayObject* d = FindClip(clip);
            // Renaming a clip changes its path. Clip values that still hold the old path find it
            // by serial through FindClip.
            if (d && d->isRoot) script_.rootName = newName;
            else if (d) d->name = newName;
            return d != nullptr;
        }
        if (*property == ClipProperty::Quality) {
            // Only a quality's name changes it.
            std::string name = ToString(value);
            // The name is matched regardless of case. A name that matches none leaves the quality
            // as it was, and only the clip's existence is reported.
            for (uint8_t q = 0; q < std::size(kQualityNames); ++q)
                if (SameName(name, kQualityNames[q], true)) script_.quality = q;
            return FindClip(clip) != nullptr;
        }
        // An object switches the focus rectangle off without being asked for its value.
        if (*property == ClipProperty::FocusRect && value.kind == Value::Object) {
            if (!FindClip(clip)) return false;
            script_.focusRect = false;
            return true;
        }
        // Nothing, empty text and text that is not wholly a number give no number here,
        // whatever the movie's version.
        double number = value.IsNullish() || (value.kind == Value::String && value.text.empty())
                            ? std::numeric_limits<double>::quiet_NaN()
                        : value.kind == Value::String ? StringToNumber(value.text, Version())
                                                      : ToNumber(value);
        // The clip is looked up only after converting, since conversion can run script.
        DisplayObject* d = FindClip(clip);
        if (!d) return false;
        // What cannot be read as a number leaves the property as it was; SWF 4 movies also
        // pass over the infinities.
        if (std::isnan(number) || (Version() < 5 && std::isinf(number))) return true;
        // ResizeTextField handles width and height for text fields. When it does so, the
        // assignment ends here; otherwise the geometry path below sets the size.
        if ((*property == ClipProperty::Width || *property == ClipProperty::Height) &&
            ResizeTextField(clip, *property == ClipProperty::Width, number))
            return true;
        // The clip is found again, as resizing came between the last lookup and this use.
        d = FindClip(clip);
        if (!d) return false;
        switch (*property) {
        case ClipProperty::X:
        case ClipProperty::Y:
            // Positions are 32-bit twips; what does not fit lands on the lowest one.
            SetClipGeometry(movie_, *d, *property, Truncated32(number * 20) / 20.0);
            break;
        case ClipProperty::Alpha:
            // Alpha is kept in 8.8 fixed point, cut toward zero.
            d->colorTransform.aMult = static_cast<int16_t>(Truncated32(number * 2.56)) / 256.0;
            d->scriptTransformed = true;
            break;
        case ClipProperty::XScale:
        case ClipProperty::YScale:
        case ClipProperty::Rotation: {
            if (Version() < 5) {
                // SWF 4 reads these back from the matrix, which holds 16.16 fixed point.
                if (*property != ClipProperty::Rotation) number = Truncated32(number / 100 * 65536) / 655.36;
                SetClipGeometry(movie_, *d, *property, number);
                break;
            }
            // Later movies read back what was given; a value with no finite size leaves
            // the matrix alone.
            if (!script_.givenTransforms.count(d->serial))
                DropGoneClips(script_.givenTransforms, script_.givenTransformsRoom, state_.root);
            GivenTransform& given = script_.givenTransforms[d->serial];
            // If the matrix's size and turn changed since the last record, the values given before
            // are forgotten, so they do not outlive the matrix they described.
            if (!SameTurnAndSize(given, d->matrix)) given = GivenTransform{};
            if (std::isfinite(number)) SetClipGeometry(movie_, *d, *property, number);
            if (*property == ClipProperty::XScale) given.xScale = number;
            if (*property == ClipProperty::YScale) given.yScale = number;
            if (*property == ClipProperty::Rotation) {
                // The turn is brought into -180..180: 370 gives 10, 270 gives -90, and -190 gives
                // 170.
                double turn = std::fmod(number, 360.0);
                given.rotation = turn > 180 ? turn - 360 : turn < -180 ? turn + 360 : turn;
            }
            // The record is taken after the change, so the next read compares against the matrix
            // this assignment produced.
            given.a = d->matrix.a;
            given.b = d->matrix.b;
            given.c = d->matrix.c;
            given.d = d->matrix.d;
            break;
        }
        case ClipProperty::HighQuality:
            // 2 or more gives BEST. A value that cuts to 0, such as 0.5, gives LOW. Anything else,
            // including 1 and negatives, gives HIGH.
            script_.quality = number >= 2 ? 3 : std::trunc(number) == 0 ? 0 : 2;
            break;
        case ClipProperty::FocusRect: script_.focusRect = number != 0; break;
        // Out of range buffer times land on INT32_MIN, as Truncated32 does.
        case ClipProperty::SoundBufTime: script_.soundBufTime = Truncated32(number); break;
        default: SetClipGeometry(movie_, *d, *property, number); break;
        }
        return true;
    }
    // Text field members come before everything below.
    if (SetTextFieldMember(clip, name, value)) return true;
    if (Version() >= 8 && SameName(name, "transform", script_.heap.IgnoreCase())) {
        builtins::SetTransformOfClip(*this, clip, value);
        return true;
    }
    // In version 8 movies, these display names never become variables on the clip.
    if (Version() >= 8 && SetDisplayMember(clip, name, value)) return true;
    // false comes back only when the clip is gone.
    ObjectId object = ClipObject(clip);
    if (!object) return false;
    SetObjectMember(object, name, value, clip);
    return true;
}

// The display properties SWF 8 added: opaqueBackground, cacheAsBitmap, blendMode, scrollRect,
// filters.
bool ActionInterpreter::GetDisplayMember(const DisplayObject& d, const std::string& name, Value& out) {
    if (name == "scrollRect") {
        // A new flash.geom.Rectangle each time, in pixels.
        out = Value{};
        if (!d.scrollRect) return true;
        // The class is looked up through _global.flash.geom.Rectangle each time, so a script that
        // replaced it gets its own class.
        Value rectangle = Get(Get(Get(Value::Obj(script().global), "flash"), "geom"), "Rectangle");
        // Twips become pixels by dividing by 20: 200 twips reads 10.
        out = Construct(rectangle, {Value::Num(d.scrollRect->x / 20), Value::Num(d.scrollRect->y / 20),
                                    Value::Num(d.scrollRect->width / 20), Value::Num(d.scrollRect->height / 20)});
    } else if (name == "filters") {
        std::vector<FilterRecord> filters = d.filters;  // the clip may go while objects are made
        out = builtins::FiltersToScript(*this, filters);
    } else if (name == "opaqueBackground") {
        const auto& c = d.opaqueBackground;
        // The colour reads as 0xRRGGBB without alpha. For example, r=255, g=0, b=128 gives
        // 16711808.
        out = c ? Value::Num(uint32_t(c->r) << 16 | uint32_t(c->g) << 8 | c->b) : Value{};
    } else if (name == "cacheAsBitmap") {
        out = Value::Bool(d.cacheAsBitmap);
    } else if (name == "blendMode") {
        out = Value::Str(BlendModeName(d.blendMode));
    } else {
        return false;
    }
    return true;
}

// Each member converts its value before finding the clip, so a clip removed by that conversion is
// simply not changed.
bool ActionInterpreter::SetDisplayMember(const Value& clip, const std::string& name, const Value& value) {
    if (name == "scrollRect") {
        // Any object with a position and a size; anything else takes the rectangle away.
        std::optional<ScrollRect> rect;
        // Any value that is not an object takes the rectangle away, leaving rect empty.
        if (FindObject(value)) {
            auto field = [&](const char* n) {
                // Pixels become twips by multiplying by 20. Values that are not finite give 0, and
                // the result is clamped to ±1e9; width and height below 0 become 0.
                double v = ToNumber(Get(value, n)) * 20;
                return std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 0.0;
            };
            rect = ScrollRect{field("x"), field("y"), std::max(0.0, field("width")), std::max(0.0, field("height"))};
        }
        if (DisplayObject* d = FindClip(clip)) d->scrollRect = rect;
    } else if (name == "filters") {
        std::vector<FilterRecord> filters = builtins::FiltersFromScript(*this, value);
        if (DisplayObject* d = FindClip(clip)) d->filters = std::move(filters);
    } else if (name == "opaqueBackground") {
        std::optional<Rgba> colour;
        if (!value.IsNullish()) {
            // The number is cut to 32 bits and split into bytes, with alpha always 255. For
            // example, -1 gives 0xFFFFFFFF, which is white.
            uint32_t rgb = static_cast<uint32_t>(ToInt32(ToNumber(value)));
            colour = Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
        }
        if (DisplayObject* d = FindClip(clip)) d->opaqueBackground = colour;
    } else if (name == "cacheAsBitmap") {
        bool on = ToBoolean(value);
        if (DisplayObject* d = FindClip(clip)) d->cacheAsBitmap = on;
    } else if (name == "blendMode") {
        std::optional<BlendMode> mode;
        if (value.kind == Value::Number) {
            // A number picks a mode by index, clamped to 0..255; text picks one by name. When
            // neither yields a mode, the clip's mode stays as it was.
            mode = BlendModeOf(static_cast<uint8_t>(std::clamp(value.number, 0.0, 255.0)));
        } else {
            mode = BlendModeNamed(ToString(value));
        }
        DisplayObject* d = FindClip(clip);
        if (d && mode) d->blendMode = *mode;
    } else {
        return false;
    }
    return true;
}

// The indexed property read action. kNames must list the names in ClipProperty's order, because
// the enum's value indexes it.
Value ActionInterpreter::GetPropertyByIndex(const Value& target, int index, Activation& a) {
    auto property = ClipPropertyAt(index);
    if (!property) return Value{};
    // An object target is turned into text once, so its conversion runs once.
    Value named = target.kind == Value::Object ? MakeString(ToString(target)) : target;  // read once
    // A target whose text is empty means the activation's current target.
    bool empty = named.kind != Value::Clip && ToString(named).empty();
    auto path = empty ? std::optional<std::string>(a.target) : ResolveTarget(a.target, named);
    if (!path) return Value{};
    bool found = false;
    static constexpr const char* kNames[] = {
        "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible", "_width",
        "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url", "_highquality",
        "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",
    };
    // A clip value is used as it stands, keeping its serial; a text target becomes a clip at the
    // resolved path.
    Value clip = empty ? a.TargetClip() : named.kind == Value::Clip ? named : Value::ClipAt(*path);
    // propertyOnly keeps a child named like the property from answering in its place.
    return GetClipMember(clip, kNames[static_cast<int>(*property)], found, true);
}

void ActionInterpreter::SetPropertyByIndex(const Value& target, int index, const Value& given, Activation& a) {
    auto property = ClipPropertyAt(index);
    if (!property) return;
    // The target is read as text once, then the value is converted as the property takes
    // it, whether or not the target names a clip.
    Value named = target.kind == Value::Object ? MakeString(ToString(target)) : target;
    Value value = given;
    // An object value is converted by the kind the property takes, before the target is resolved.
    // Target, DropTarget, FocusRect and Url keep the object; for FocusRect this means
    // SetClipMember switches the rectangle off.
    if (value.kind == Value::Object) {
        switch (*property) {
        case ClipProperty::Name:
        case ClipProperty::Quality: value = MakeString(ToString(given)); break;
        case ClipProperty::Target:
        case ClipProperty::DropTarget:
        case ClipProperty::FocusRect:
        case ClipProperty::Url: break;
        default: value = Value::Num(ToNumber(given)); break;
        }
    }
    // From SWF 7 the action names a clip "0" for a number that is none.
    if (*property == ClipProperty::Name && Version() >= 7 && value.kind == Value::Number && std::isnan(value.number))
        value = Value::Str("0");
    // The same target rule as GetPropertyByIndex applies.
    bool empty = named.kind != Value::Clip && ToString(named).empty();
    auto path = empty ? std::optional<std::string>(a.target) : ResolveTarget(a.target, named);
    if (!path) return;
    // This list must follow ClipProperty's order, like the one in GetPropertyByIndex.
    static constexpr const char* kNames[] = {
        "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible", "_width",
        "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url", "_highquality",
        "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",
    };
    Value clip = empty ? a.TargetClip() : named.kind == Value::Clip ? named : Value::ClipAt(*path);
    SetClipMember(clip, kNames[static_cast<int>(*property)], value);
}

// Splits the text at its last dot into a resolved target and a frame. For example, "_root.mc.3"
// gives ("_level0.mc", "3") when mc exists. No dot, a dot at either end, or any slash gives none.
std::optional<std::pair<std::string, std::string>> ActionInterpreter::DottedFrame(const std::string& base,
                                                                                 const std::string& frame) {
    size_t dot = frame.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= frame.size() || frame.find('/') != std::string::npos)
        return std::nullopt;
    auto resolved = ResolveTarget(base, Value::Str(frame.substr(0, dot)));
    if (!resolved) return std::nullopt;
    return std::pair{*resolved, frame.substr(dot + 1)};
}

// The frame may be a number, text with a "target:frame" or "target.frame" prefix, or an object,
// which is read as text once.
void ActionInterpreter::GotoClip(const Value& clip, const Value& frame, bool play) {
    Value target = clip;
    // A frame number wraps to 32 bits as the reference player's integers do; counted from
    // 1, so that 0 and what lies below name no frame and the jump does nothing.
    auto numbered = [](double n) -> std::optional<uint32_t> {
        // Examples: 1 gives index 0, and 0 gives none. 4294967297 wraps to 1 and gives index 0. -5
        // gives none.
        int32_t index = static_cast<int32_t>(static_cast<uint32_t>(ToInt32(n)) - 1u);
        if (index < 0) return std::nullopt;
        return static_cast<uint32_t>(index);
    };
    std::optional<uint32_t> index;
    Value given = frame.kind == Value::Object ? Value::Str(ToString(frame)) : frame;
    if (given.kind == Value::String) {
        std::string s = given.text;
        // The split is at the last colon, so in "a:b:5" the target "a:b" resolves with its colon
        // read as a separator.
        size_t colon = s.rfind(':');
        if (colon != std::string::npos) {
            auto resolved = ResolveTarget(clip.text, Value::Str(s.substr(0, colon)));
            if (!resolved) return;
            target = Value::ClipAt(*resolved);
            s = s.substr(colon + 1);
        } else if (auto dotted = DottedFrame(clip.text, s)) {
            target = Value::ClipAt(dotted->first);
            s = dotted->second;
        }
        DisplayObject* d = FindClip(target);
        if (!d) return;
        // A whole number names a frame before any label written the same; anything else
        // names only a label.
        double n = StringToNumber(s);
        // "5" jumps to frame 5 (index 4), even when a label "5" exists; "5.5" and "intro" are
        // looked up only as labels.
        if (std::isfinite(n) && n == std::trunc(n)) {
            index = numbered(n);
        } else {
            index = timeline_.LabelFrame(*d, s);
            if (!index) return;  // no such label: the jump does nothing
        }
    } else {
        // A value that is not text goes straight through numbered; true reads as 1, the first
        // frame.
        index = numbered(ToNumber(given));
    }
    if (!index) return;
    DisplayObject* d = FindClip(target);
    if (!d) return;
    // The play state is set on the clip that jumps, which a path prefix may have made different
    // from clip.
    d->playing = play;
    timeline_.Goto(*d, target.text, *index);
}

void ActionInterpreter::GotoFrameNumber(Activation& a, int64_t frame, bool play) {
    // Here frames count from 0: 0 becomes 1, which is index 0, and negative frames clamp to the
    // first frame.
    GotoClip(a.TargetClip(), Value::Num(static_cast<double>(std::max<int64_t>(frame, 0) + 1)), play);
}

// The name is used only as a label on the current target, with no path or number reading; an
// unknown label does nothing.
void ActionInterpreter::GotoLabel(Activation& a, const std::string& label, bool play) {
    Value target = a.TargetClip();
    DisplayObject* d = FindClip(target);
    if (!d) return;
    auto frame = timeline_.LabelFrame(*d, label);
    if (!frame) return;
    d->playing = play;
    timeline_.Goto(*d, target.text, *frame);
}

// Runs another frame's actions at once, without moving any playhead.
void ActionInterpreter::CallFrame(Activation& a, const Value& frame) {
    Value clip = a.TargetClip();
    Value which = frame;
    if (frame.kind == Value::String) {
        size_t colon = frame.text.rfind(':');
        if (colon != std::string::npos) {
            auto resolved = ResolveTarget(a.target, Value::Str(frame.text.substr(0, colon)));
            if (!resolved) return;
            clip = Value::ClipAt(*resolved);
            which = Value::Str(frame.text.substr(colon + 1));
        } else if (auto dotted = DottedFrame(a.target, frame.text)) {
            clip = Value::ClipAt(dotted->first);
            which = Value::Str(dotted->second);
        }
    }
    DisplayObject* d = FindClip(clip);
    // A colon path that names no clip runs nothing. Otherwise, when KeepTargetLive(a) returns
    // true, the activation's target clip is looked up again.
    if (!d && frame.kind == Value::String && frame.text.find(':') != std::string::npos) return;
    if (!d && KeepTargetLive(a)) d = FindClip(clip = a.TargetClip());
    if (!d) return;
    std::optional<uint32_t> index;
    // Text is tried as a label first and then as a number. "3" runs the frame labelled "3" if
    // there is one, else frame 3, the reverse of GotoClip's order.
    if (which.kind == Value::String) index = timeline_.LabelFrame(*d, which.text);
    if (!index) {
        double n = ToNumber(which);
        if (!std::isfinite(n) || n < 1) return;
        // Example: 2.9 cuts to 2, which is index 1; very large values are capped before the cast.
        index = static_cast<uint32_t>(std::min(n, 4294967295.0)) - 1;
    }
    // The root's frames come from movie_.root and other clips' frames from their character. A
    // character with no timeline, or an index past its last frame, runs nothing.
    const Timeline* timeline = d->isRoot ? &movie_.root : movie_.TimelineOf(d->characterId);
    if (!timeline || *index >= timeline->frames.size()) return;
    // The frame's actions run now, as a subroutine, in that clip; frames that call
    // themselves or each other nest as deep as function calls may.
    if (depth_ >= maxDepth_) throw ScriptAbort{};
    ++depth_;
    // Leave restores depth_ however the loop ends, including when ScriptAbort or another exception
    // leaves RunInClip.
    struct Leave {
        int& d;
        ~Leave() { --d; }
    } leave{depth_};
    // Only action commands run, in frame order, with clip as their target; all other commands are
    // passed over.
    for (const FrameCommand& command : timeline->frames[*index])
        if (const auto* action = std::get_if<ActionCommand>(&command)) RunInClip(action->program, clip);
}

}  // namespace flash
