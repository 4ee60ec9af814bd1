// Quiet stand-ins for what needs a network, sound or storage: scripts that use them run
// on, hearing no sound and loading nothing.
#include <cctype>
#include <cmath>
#include <cstring>

#include "flash/avm1/script_builtins.h"
#include "flash/display/hit_test.h"

namespace flash {
namespace {

using namespace builtins;

// Each of these five bodies ignores its arguments and gives one fixed answer: undefined, false, 0
// or null, so one function can back many methods.
Value Nothing(ActionInterpreter&, NativeCall&) { return Value{}; }
Value False(ActionInterpreter&, NativeCall&) { return Value::Bool(false); }
Value Zero(ActionInterpreter&, NativeCall&) { return Value::Num(0); }
Value NullValue(ActionInterpreter&, NativeCall&) { return Value::NullValue(); }
// Under construction this returns the new object as is; called as a plain function it gives
// undefined, so every class built on it makes empty objects.
Value Self(ActionInterpreter&, NativeCall& c) { return c.construct ? c.self : Value{}; }

// Selection.setFocus(clip): a clip that takes the focus shows the yellow focus frame.
Value SetFocus(ActionInterpreter& vm, NativeCall& c) {
    // A string argument is a path resolved from _level0; a path that finds nothing becomes
    // undefined, which is nullish and so clears the focus below.
    Value target = c.Arg(0);
    if (target.kind == Value::String) {
        auto path = vm.ResolveTarget("_level0", target);
        target = path ? Value::ClipAt(*path) : Value{};
    }
    // A clip takes the focus if it is a text field or a button, or if the script has set its
    // focusEnabled to something true.
    bool takes = false;
    if (DisplayObject* d = vm.FindClip(target)) {
        bool field = TextFieldOf(vm.movie(), *d) != nullptr;
        takes = field || IsButton(vm.movie(), *d) || vm.ToBoolean(vm.Get(target, "focusEnabled"));
    }
    // A clip that cannot take the focus gets false and changes nothing, while null, undefined or
    // an unresolved path go on to clear the focus.
    if (!takes && !target.IsNullish()) return Value::Bool(false);
    // The old focus is read before anything changes; if its clip has since gone, listeners are
    // told it was null.
    Value before = vm.FindClip(vm.script().focus) ? vm.script().focus : Value::NullValue();
    if (DisplayObject* old = vm.FindClip(vm.script().focus)) old->focused = false;
    vm.script().focus = target;
    // Every accepted call clears the selection to -1, even one that focuses the clip that already
    // had the focus.
    vm.script().selectionBegin = vm.script().selectionEnd = vm.script().selectionCaret = -1;
    DisplayObject* d = vm.FindClip(target);
    // A text field gets the focus but never the focused flag, so only other clips are marked.
    if (d) d->focused = !TextFieldOf(vm.movie(), *d);
    // Selection's listeners hear of each change, with the old focus and the new.
    Value after = d ? target : Value::NullValue();
    // Two clips count as the same when they lead to the same display object, so naming one clip by
    // two paths sends no message; two nulls also send none.
    bool same = before.kind == after.kind && (before.kind != Value::Clip || vm.FindClip(before) == d);
    if (!same) {
        // Selection is looked up on the global object at the moment of the change, so the message
        // goes through whatever the script holds there then.
        Value selection = vm.Get(Value::Obj(vm.script().global), "Selection");
        vm.CallMethod(selection, "broadcastMessage", {Value::Str("onSetFocus"), before, after});
    }
    // True is returned both when a clip takes the focus and when the focus is cleared.
    return Value::Bool(true);
}

// Stage.displayState: scripts may ask for full screen, which only tells Stage's listeners;
// the picture stays as it is.
Value GetDisplayState(ActionInterpreter& vm, NativeCall&) {
    return Value::Str(vm.script().fullScreen ? "fullScreen" : "normal");
}

Value SetDisplayState(ActionInterpreter& vm, NativeCall& c) {
    // The name is matched in any case: "FullScreen" is lowered to "fullscreen" and accepted, while
    // any other word is ignored without an error.
    std::string s = vm.ToString(c.Arg(0));
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (s != "fullscreen" && s != "normal") return Value{};
    bool full = s == "fullscreen";
    // Asking for the state already in force does nothing, so listeners hear only real changes.
    if (full == vm.script().fullScreen) return Value{};
    // The flag is stored before the broadcast, so a listener that reads displayState sees the new
    // state.
    vm.script().fullScreen = full;
    Value stage = vm.Get(Value::Obj(vm.script().global), "Stage");
    vm.CallMethod(stage, "broadcastMessage", {Value::Str("onFullScreen"), Value::Bool(full)});
    return Value{};
}

Value GetFocus(ActionInterpreter& vm, NativeCall&) {
    const Value& focus = vm.script().focus;
    // The focus is reported as the path text it holds; null when nothing is focused or its clip
    // has gone.
    return vm.FindClip(focus) ? Value::Str(focus.text) : Value::NullValue();
}

// The selection in the focused text field; -1 without one.
template <int32_t ScriptState::*Index>
Value SelectionIndex(ActionInterpreter& vm, NativeCall&) {
    DisplayObject* d = vm.FindClip(vm.script().focus);
    // The pointer to member picks which stored index one instance reads; the stored value is
    // hidden behind -1 whenever the focus is not a text field.
    return Value::Num(d && TextFieldOf(vm.movie(), *d) ? vm.script().*Index : -1);
}

// setSelection(from, to): the caret goes to to, a missing to is the end of the text.
Value SetSelection(ActionInterpreter& vm, NativeCall& c) {
    DisplayObject* d = vm.FindClip(vm.script().focus);
    // Without a focused text field, or with no arguments at all, the call does nothing.
    if (!d || !TextFieldOf(vm.movie(), *d) || c.Count() == 0) return Value{};
    // The length comes from the field's text as the script sees it; a non-finite result is taken
    // as 0.
    double length = vm.ToNumber(vm.Get(vm.Get(vm.script().focus, "text"), "length"));
    if (!std::isfinite(length)) length = 0;
    // With a length of 5, 2.7 becomes 2, -3 becomes 0, 9 becomes 5 and NaN becomes 5.
    auto index = [&](const Value& v) {
        double n = vm.ToNumber(v);
        if (std::isnan(n)) return static_cast<int32_t>(length);
        return static_cast<int32_t>(std::clamp(std::trunc(n), 0.0, length));
    };
    // For setSelection(4, 1) on five characters, from is 4 and to is 1, so begin is 1, end is 4
    // and the caret is 1.
    int32_t from = index(c.Arg(0)), to = c.Count() < 2 ? static_cast<int32_t>(length) : index(c.Arg(1));
    ScriptState& s = vm.script();
    s.selectionBegin = std::min(from, to);
    s.selectionEnd = std::max(from, to);
    s.selectionCaret = to;
    return Value{};
}

// Each call makes a fresh object, so two calls with the same name share no data.
Value SharedObjectGetLocal(ActionInterpreter& vm, NativeCall&) {
    // Nothing is stored between runs: every movie starts with empty data.
    Value so = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    vm.Set(so, "data", Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object)));
    // flush answers false, as nothing is ever written.
    Method(vm, so.object, "flush", False);
    Method(vm, so.object, "clear", Nothing);
    return so;
}

ObjectId Singleton(ActionInterpreter& vm, const char* name) {
    // The object inherits from Object's prototype and is bound on the global object as a constant.
    ObjectId o = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    Constant(vm, vm.script().global, name, Value::Obj(o));
    return o;
}

// A class whose methods all answer nothing.
ObjectId QuietClass(ActionInterpreter& vm, const char* name, std::initializer_list<const char*> methods) {
    // The prototype is returned so callers can add members or flags to it afterwards.
    ObjectId proto = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    Class(vm, name, Self, proto);
    for (const char* m : methods) Method(vm, proto, m, Nothing);
    return proto;
}

// ContextMenu and ContextMenuItem: menus are never shown, but scripts build and copy them.
constexpr const char* kBuiltInItems[] = {"print", "forward_back", "rewind", "loop", "play", "quality", "zoom", "save"};

// Each call puts a new builtInItems object on the menu, so a copy never shares it with the menu it
// came from. Without a source every flag is all; with one, each of the eight names is read from
// the source.
void SetBuiltInItems(ActionInterpreter& vm, const Value& menu, const Value& from, bool all) {
    Value items = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    vm.Set(menu, "builtInItems", items);
    for (const char* name : kBuiltInItems)
        vm.Set(items, name, from.IsUndefined() ? Value::Bool(all) : vm.Get(from, name));
}

Value ContextMenuConstructor(ActionInterpreter& vm, NativeCall& c) {
    if (!c.construct) return Value{};
    // The first argument is kept as the handler, even when it is undefined.
    vm.Set(c.self, "onSelect", c.Arg(0));
    SetBuiltInItems(vm, c.self, Value{}, true);
    vm.Set(c.self, "customItems", Value::Obj(vm.NewArray({})));
    return c.self;
}

Value HideBuiltInItems(ActionInterpreter& vm, NativeCall& c) {
    // Hiding replaces the items object with one whose eight flags are all false.
    SetBuiltInItems(vm, c.self, Value{}, false);
    return Value{};
}

// A new menu with the same handler and built-in items, and copies of the custom items.
Value CopyContextMenu(ActionInterpreter& vm, NativeCall& c) {
    // The copy is built through the ContextMenu found on the global object at call time; if that
    // gives no object, the call answers undefined.
    Value menu = vm.Construct(vm.Get(Value::Obj(vm.script().global), "ContextMenu"), {vm.Get(c.self, "onSelect")});
    if (!vm.FindObject(menu)) return Value{};
    // If this menu has no builtInItems object, the lookups give undefined and the copy's flags end
    // up undefined.
    SetBuiltInItems(vm, menu, vm.Get(c.self, "builtInItems"), true);
    std::vector<Value> items;
    Value custom = vm.Get(c.self, "customItems");
    double count = vm.ToNumber(vm.Get(custom, "length"));
    // A NaN length runs no rounds, and the count is capped at the interpreter's array length
    // limit.
    for (double i = 0; i < count && i < vm.Limits().arrayLength; ++i) {
        Value item = vm.Get(custom, vm.ToString(Value::Num(i)));
        // Each item is copied through its own copy method; an item that is not an object, or whose
        // copy gives no object, goes into the new list as it is.
        Value copy = vm.FindObject(item) ? vm.CallMethod(item, "copy", {}) : Value{};
        items.push_back(vm.FindObject(copy) ? copy : item);
    }
    vm.Set(menu, "customItems", Value::Obj(vm.NewArray(std::move(items))));
    return menu;
}

// These are in the order of the item constructor's arguments, which CopyContextMenuItem relies on.
constexpr const char* kItemFields[] = {"caption", "onSelect", "separatorBefore", "enabled", "visible"};

Value ContextMenuItemConstructor(ActionInterpreter& vm, NativeCall& c) {
    if (!c.construct) return Value{};
    vm.Set(c.self, "caption", c.Arg(0));
    vm.Set(c.self, "onSelect", c.Arg(1));
    // A flag that is given is converted to a boolean, for example 1 becomes true; only undefined
    // takes the default.
    vm.Set(c.self, "separatorBefore", c.Arg(2).IsUndefined() ? Value::Bool(false) : Value::Bool(vm.ToBoolean(c.Arg(2))));
    vm.Set(c.self, "enabled", c.Arg(3).IsUndefined() ? Value::Bool(true) : Value::Bool(vm.ToBoolean(c.Arg(3))));
    vm.Set(c.self, "visible", c.Arg(4).IsUndefined() ? Value::Bool(true) : Value::Bool(vm.ToBoolean(c.Arg(4))));
    return c.self;
}

Value CopyContextMenuItem(ActionInterpreter& vm, NativeCall& c) {
    std::vector<Value> fields;
    // The fields are read in constructor order and passed back as arguments, so the copy goes
    // through the same defaults and conversions as a new item.
    for (const char* f : kItemFields) fields.push_back(vm.Get(c.self, f));
    return vm.Construct(vm.Get(Value::Obj(vm.script().global), "ContextMenuItem"), std::move(fields));
}

void InstallContextMenu(ActionInterpreter& vm) {
    ObjectId menu = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    Class(vm, "ContextMenu", ContextMenuConstructor, menu);
    Method(vm, menu, "hideBuiltInItems", HideBuiltInItems);
    Method(vm, menu, "copy", CopyContextMenu);
    ObjectId item = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    Class(vm, "ContextMenuItem", ContextMenuItemConstructor, item);
    Method(vm, item, "copy", CopyContextMenuItem);
}

// ExternalInterface: no host page is ever there, but its helpers that write values as
// the XML the host reads, and read such text back, work as in the reference player.
std::string EscapeXml(const std::string& s) {
    // Each of the five special characters becomes its entity, for example a<b becomes a&lt;b;
    // every other byte is copied as it is.
    std::string out;
    for (char ch : s) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += ch;
        }
    }
    return out;
}

// Only the five entities, spelt in lower case, and in a single pass.
std::string UnescapeXml(const std::string& s) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // Because the text is read once from left to right, "&amp;lt;" becomes "&lt;" and not "<";
    // "&AMP;" and any unknown "&" are copied as they stand.
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == '&') {
            for (const auto& [entity, ch] : kEntities) {
                // compare limits the length to what is left of the string, so a trailing "&am"
                // simply fails to match.
                if (s.compare(i, std::strlen(entity), entity) == 0) {
                    out += ch;
                    i += std::strlen(entity);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += s[i++];
    }
    return out;
}

class XmlWriter {
public:
    explicit XmlWriter(ActionInterpreter& vm) : vm_(vm) {}

    std::string Write(const Value& v) {
        // Undefined, null, booleans and numbers are written from their kind; everything else is
        // sorted by its typeof.
        switch (v.kind) {
        case Value::Undefined: return "<undefined/>";
        case Value::Null: return "<null/>";
        case Value::Boolean: return v.boolean ? "<true/>" : "<false/>";
        case Value::Number: return "<number>" + NumberToString(v.number) + "</number>";
        default: break;
        }
        std::string type = vm_.TypeOf(v);
        if (type == "string") {
            std::string s = vm_.ToString(v);
            // An empty string is written as the word null inside the string element.
            return "<string>" + (s.empty() ? std::string("null") : EscapeXml(s)) + "</string>";
        }
        // Functions are written as null.
        if (type == "function") return "<null/>";
        const ScriptObject* o = vm_.FindObject(v);
        // Only an object of array kind is written as an array; anything else, even a value that
        // has no object, is written as an object, which then has no properties.
        return o && o->kind == ObjectKind::Array ? WriteArray(v) : WriteObject(v);
    }

    // Each index up to the length is written with its number as the id, and holes as undefined; a
    // NaN length gives an empty array.
    std::string WriteArray(const Value& v) {
        Nest nest(*this);
        std::string out = "<array>";
        double length = vm_.ToNumber(vm_.Get(v, "length"));
        for (double i = 0; i < length; ++i) {
            std::string id = NumberToString(i);
            Append(out, "<property id=\"" + id + "\">" + Write(vm_.Get(v, id)) + "</property>");
        }
        return out + "</array>";
    }

    // The elements after the first, as the host's call arguments.
    std::string WriteArguments(const Value& v) {
        Nest nest(*this);
        std::string out = "<arguments>";
        double length = vm_.ToNumber(vm_.Get(v, "length"));
        for (double i = 1; i < length; ++i) Append(out, Write(vm_.Get(v, NumberToString(i))));
        return out + "</arguments>";
    }

    // Names go into the id as they are, unescaped, as the reference writes them.
    std::string WriteObject(const Value& v) {
        Nest nest(*this);
        std::string out = "<object>";
        // Properties are listed only when an object is found; other values give an empty object
        // element.
        if (vm_.FindObject(v))
            for (const std::string& name : vm_.Keys(v))
                Append(out, "<property id=\"" + name + "\">" + Write(vm_.Get(v, name)) + "</property>");
        return out + "</object>";
    }

private:
    // An object that holds itself would nest for ever.
    struct Nest {
        // Each array or object write raises the depth for as long as it runs, and the destructor
        // lowers it again even when a throw unwinds it; going past kMaxDepth aborts the script.
        explicit Nest(XmlWriter& w) : w(w) {
            if (++w.depth_ > kMaxDepth) throw ScriptAbort{};
        }
        ~Nest() { --w.depth_; }
        XmlWriter& w;
    };
    static constexpr int kMaxDepth = 256;

    // After each part the output is checked against the interpreter's string size limit and one
    // unit of work is charged, so a huge or endless write aborts the script.
    void Append(std::string& out, const std::string& part) {
        out += part;
        if (out.size() > vm_.Limits().stringBytes) throw ScriptAbort{};
        vm_.SpendWork(1);
    }

    ActionInterpreter& vm_;
    // Each call from a script makes its own writer, so the depth starts at 0 every time.
    int depth_ = 0;
};

void InstallExternalInterface(ActionInterpreter& vm) {
    // ExternalInterface exists only from version 8 on.
    if (vm.Version() < 8) return;
    ObjectId package = FlashPackage(vm, "external");
    ObjectId cls = vm.NewNative(Self, package, "ExternalInterface");
    // The interface reports itself unavailable: addCallback answers false and call answers null.
    Constant(vm, cls, "available", Value::Bool(false));
    Method(vm, cls, "addCallback", False);
    Method(vm, cls, "call", NullValue);
    Method(vm, cls, "_escapeXML", [](ActionInterpreter& vm, NativeCall& c) {
        // With no argument the answer is null; an argument that is given, even undefined, goes
        // through ToString.
        return c.args.empty() ? Value::NullValue() : Value::Str(EscapeXml(vm.ToString(c.Arg(0))));
    });
    Method(vm, cls, "_unescapeXML", [](ActionInterpreter& vm, NativeCall& c) {
        std::string s = c.args.empty() ? std::string() : vm.ToString(c.Arg(0));
        // No argument, or text that converts to nothing, gives null.
        return s.empty() ? Value::NullValue() : Value::Str(UnescapeXml(s));
    });
    Method(vm, cls, "_toXML", [](ActionInterpreter& vm, NativeCall& c) { return Value::Str(XmlWriter(vm).Write(c.Arg(0))); });
    Method(vm, cls, "_arrayToXML", [](ActionInterpreter& vm, NativeCall& c) { return Value::Str(XmlWriter(vm).WriteArray(c.Arg(0))); });
    Method(vm, cls, "_argumentsToXML",
           [](ActionInterpreter& vm, NativeCall& c) { return Value::Str(XmlWriter(vm).WriteArguments(c.Arg(0))); });
    Method(vm, cls, "_objectToXML", [](ActionInterpreter& vm, NativeCall& c) { return Value::Str(XmlWriter(vm).WriteObject(c.Arg(0))); });
}

// FileReferenceList.browse: no one is there to pick files, but the filters are checked as
// the reference player checks them, and a valid call reports the dialog as shown. Each
// filter is an object with its own non-empty description and extension (getters too); a
// getter that throws makes the list invalid, while a toString that throws is the caller's.
bool FilterListValid(ActionInterpreter& vm, const Value& filters) {
    // The list must be an object with a length of at least 1; the negated test also turns away a
    // NaN length.
    if (!vm.FindObject(filters)) return false;
    double length = vm.ToNumber(vm.Get(filters, "length"));
    if (!(length >= 1)) return false;
    for (double i = 0; i < length; ++i) {
        Value filter = vm.Get(filters, NumberToString(i));
        // Each entry must be an object whose typeof is "object", so a function fails.
        if (!vm.FindObject(filter) || vm.TypeOf(filter) != "object") return false;
        auto own = [&](const char* name, Value& out) {
            const ScriptObject* o = vm.FindObject(filter);
            // Only properties held by the filter itself count, so one inherited from a prototype
            // fails the test; a getter passes because it is stored as a property.
            if (!o || !o->properties.count(name)) return false;
            try {
                out = vm.Get(filter, name);
            } catch (const ScriptThrow&) {
                return false;
            }
            return true;
        };
        Value description, extension, macType;
        if (!own("description", description) || !own("extension", extension)) return false;
        if (vm.ToString(description).empty() || vm.ToString(extension).empty()) return false;
        // macType is optional; if present it is converted only so that its toString runs, and the
        // result is dropped.
        if (own("macType", macType)) vm.ToString(macType);
    }
    return true;
}

Value BrowseFiles(ActionInterpreter& vm, NativeCall& c) {
    // With no argument the browse succeeds.
    if (c.args.empty()) return Value::Bool(true);
    return Value::Bool(FilterListValid(vm, c.Arg(0)));
}

void InstallFileReferenceList(ActionInterpreter& vm) {
    if (vm.Version() < 8) return;
    ObjectId package = FlashPackage(vm, "net");
    ObjectId proto = vm.NewObject(ObjectKind::Plain, vm.script().protos.object);
    // The class is wired up by hand, with prototype and constructor set as constants that point at
    // each other.
    ObjectId cls = vm.NewNative(Self, package, "FileReferenceList");
    Constant(vm, cls, "prototype", Value::Obj(proto));
    Constant(vm, proto, "constructor", Value::Obj(cls));
    Method(vm, proto, "browse", BrowseFiles);
}

// PrintJob never prints. Its page sizes are read-only and stay 0; its prototype does not
// inherit from Object, and its methods came with SWF 7.
void InstallPrintJob(ActionInterpreter& vm) {
    ObjectId proto = vm.NewObject(ObjectKind::Plain, 0);
    Class(vm, "PrintJob", Self, proto);
    for (const char* name : {"paperHeight", "paperWidth", "pageHeight", "pageWidth", "orientation"}) {
        Property p;
        p.getter = vm.NewNative(Zero);
        // Without a setter or ReadOnly, assignments do not replace the getter's 0, and DontDelete
        // keeps the properties in place.
        p.flags = Property::DontDelete;
        vm.Object(proto).properties[name] = p;
    }
    for (const char* m : {"start", "addPage", "send"}) Method(vm, proto, m, Nothing, 7);
}

}  // namespace

void builtins::InstallStandIns(ActionInterpreter& vm) {
    ObjectId stage = Singleton(vm, "Stage");
    const TwipsRect& frame = vm.movie().header.frame;
    // The frame is in twips, 20 to a pixel: a frame from 0 to 11000 twips gives a width of 550.
    vm.Set(Value::Obj(stage), "width", Value::Num((frame.xMax - frame.xMin) / 20));
    vm.Set(Value::Obj(stage), "height", Value::Num((frame.yMax - frame.yMin) / 20));
    vm.Set(Value::Obj(stage), "scaleMode", Value::Str("showAll"));
    vm.Set(Value::Obj(stage), "align", Value::Str(""));
    // Stage is made a broadcaster, which SetDisplayState relies on when it calls broadcastMessage.
    InitializeBroadcaster(vm, Value::Obj(stage));
    Property displayState;
    displayState.getter = vm.NewNative(GetDisplayState);
    displayState.setter = vm.NewNative(SetDisplayState);
    displayState.flags = Property::DontEnum | Property::DontDelete;
    vm.Object(stage).properties["displayState"] = displayState;

    ObjectId selection = Singleton(vm, "Selection");
    Method(vm, selection, "getFocus", GetFocus);
    Method(vm, selection, "setFocus", SetFocus);
    // One template serves all three index getters, each bound to its own field of ScriptState.
    Method(vm, selection, "getBeginIndex", SelectionIndex<&ScriptState::selectionBegin>);
    Method(vm, selection, "getEndIndex", SelectionIndex<&ScriptState::selectionEnd>);
    Method(vm, selection, "getCaretIndex", SelectionIndex<&ScriptState::selectionCaret>);
    Method(vm, selection, "setSelection", SetSelection);
    // Selection is made a broadcaster so that SetFocus can send onSetFocus to it.
    InitializeBroadcaster(vm, Value::Obj(selection));

    ObjectId system = Singleton(vm, "System");
    Value capabilities = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    vm.Set(Value::Obj(system), "capabilities", capabilities);
    vm.Set(capabilities, "version", Value::Str("LNX 10,0,0,0"));
    vm.Set(capabilities, "os", Value::Str("Linux"));
    vm.Set(capabilities, "screenResolutionX", Value::Num(1920));
    vm.Set(capabilities, "screenResolutionY", Value::Num(1080));
    vm.Set(capabilities, "hasAudio", Value::Bool(false));
    Value security = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    vm.Set(Value::Obj(system), "security", security);
    vm.Set(security, "sandboxType", Value::Str("localWithFile"));  // a movie played from a file
    // The security calls all do nothing.
    for (const char* m : {"allowDomain", "allowInsecureDomain", "loadPolicyFile"}) Method(vm, security.object, m, Nothing);
    Method(vm, system, "showSettings", Nothing);
    Value ime = Value::Obj(vm.NewObject(ObjectKind::Plain, vm.script().protos.object));
    vm.Set(Value::Obj(system), "IME", ime);
    InitializeBroadcaster(vm, ime);
    Method(vm, system, "setClipboard", False);

    InstallSound(vm);

    ObjectId sharedObject = Class(vm, "SharedObject", Self, 0);
    Method(vm, sharedObject, "getLocal", SharedObjectGetLocal);

    // Loading and connections never fetch or open anything.
    QuietClass(vm, "LoadVars", {"load", "sendAndLoad", "send", "addRequestHeader", "decode"});
    QuietClass(vm, "NetConnection", {"connect", "close", "call", "addHeader"});
    QuietClass(vm, "NetStream", {"play", "pause", "seek", "close", "setBufferTime"});
    // After the methods are installed, four of them are made undeletable; allowDomain stays
    // deletable.
    ObjectId connection = QuietClass(vm, "LocalConnection", {"connect", "send", "close", "allowDomain", "domain"});
    for (const char* m : {"connect", "send", "close", "domain"})
        vm.Object(connection).properties[m].flags |= Property::DontDelete;
    QuietClass(vm, "XMLSocket", {"connect", "send", "close"});
    InstallContextMenu(vm);
    InstallPrintJob(vm);
    InstallTextSnapshot(vm);
    InstallExternalInterface(vm);
    InstallFileReferenceList(vm);
    ObjectId camera = Class(vm, "Camera", Self, 0);
    // get answers null, as if no camera were present; Microphone.get does the same.
    Method(vm, camera, "get", NullValue);
    ObjectId microphone = Class(vm, "Microphone", Self, 0);
    Method(vm, microphone, "get", NullValue);
    QuietClass(vm, "Video", {"attachVideo", "clear"});
    // Buttons are objects of their own class from version 6 on; they tell their depth
    // and keep a tab index.
    ObjectId button = QuietClass(vm, "Button", {});
    if (vm.Version() >= 6) {
        // From version 6 on, buttons use this prototype.
        vm.script().protos.button = button;
        // The clip prototype's getDepth property is copied as it is, flags included, so buttons
        // and clips share the same function; if clips have none, buttons get none.
        if (auto depth = vm.Object(vm.script().protos.clip).properties.find("getDepth");
            depth != vm.Object(vm.script().protos.clip).properties.end())
            vm.Object(button).properties["getDepth"] = depth->second;
        // The button prototype gets a tabIndex, installed with 0 as its last argument.
        InstallTabIndex(vm, button, 0);
    }
    // No screen reader is ever active.
    ObjectId accessibility = Singleton(vm, "Accessibility");
    // isActive answers false and updateProperties does nothing.
    Method(vm, accessibility, "isActive", False);
    Method(vm, accessibility, "updateProperties", Nothing);
}

}  // namespace flash
